// SEFAZ silent before the issue, on the real program: the status service fails, so F4 builds
// the note directly offline under the record's own number, signs and stores it with its trail
// before the receipt prints, once; what is left is the back office's transmission. Also the
// store with no endpoint table of the fake, as `make run` has it: the program's own table and
// nobody answering.

#include "AmbienteSefaz.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "VendaE2E.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// What the store held when the receipt first reached the port: the contingency flag and
// whether the stored XML was signed.
struct AoImprimir {
    bool visto = false;
    QString flag;
    bool assinado = false;
};

std::function<bool()> VigiarOCupom(LojaE2E& loja, AoImprimir& ao)
{
    return [&loja, &ao] {
        if (!ao.visto && !Cupom(loja).isEmpty()) {
            ao.visto = true;
            ao.flag = loja.Ler(T("select coalesce(max(FLAG_CONTINGENCIA), '') from NFCE_MASTER")).comoTexto();
            ao.assinado =
                loja.Ler(T("select count(*) from NFCE_MASTER where XML containing '<Signature'")).comoInteiro() == 1;
        }
        return NaVenda();
    };
}

// One sale on the store, F4 with SEFAZ not answering; the run's outcome checked.
void VenderSemSefaz(LojaE2E& loja, qint64& vendasAntes, AoImprimir& ao)
{
    vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v, VigiarOCupom(loja, ao));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelaDaVenda;
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    // Nothing asked of the operator: the contingency is the road, not an error.
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();
}

// The note as the back office finds it: closed sale, stored contingency note under the
// record's own number, signed, its trail once, no pending number; the receipt printed once.
void ConferirContingencia(LojaE2E& loja, qint64 vendasAntes, const AoImprimir& ao)
{
    const QString venda = VendaDepoisDe(vendasAntes);
    EXPECT_EQ(loja.Ler(T("select SITUACAO || FLAG_NFCE from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoTexto(),
              T("FS"));
    const QString nota = T("from NFCE_MASTER where FK_VENDA = %1").arg(venda);
    EXPECT_EQ(loja.Ler(T("select SITUACAO || FLAG_CONTINGENCIA ") + nota).comoTexto(), T("OS"));
    // No number beyond the record's own was drawn.
    const qint64 numero = loja.Ler(T("select NUMERO ") + nota).comoInteiro();
    EXPECT_EQ(numero, loja.Ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL where MODELO = '65'")).comoInteiro());
    EXPECT_EQ(loja.Ler(T("select count(*) from NFCE_NUMERO_PENDENTE")).comoInteiro(), 0);
    const QString chave = loja.Ler(T("select CHAVE ") + nota).comoTexto();
    ASSERT_EQ(chave.size(), 44) << chave.toStdString();
    EXPECT_EQ(chave.mid(34, 1), T("9")); // the emission type of the key
    const QString xml = loja.Ler(T("select XML ") + nota).comoTexto();
    EXPECT_TRUE(xml.contains(T("<tpEmis>9</tpEmis>")));
    EXPECT_TRUE(xml.contains(T("<nNF>%1</nNF>").arg(numero)));
    EXPECT_TRUE(xml.contains(T("Id=\"NFe%1\"").arg(chave)));
    EXPECT_EQ(loja.Ler(T("select X_JUST ") + nota).comoTexto(), T("Problema com conexão de Internet"));
    EXPECT_FALSE(loja.Ler(T("select DH_CONTINGENCIA ") + nota).nulo());
    const ConferenciaXml c = ConferirXml(loja, xml, T("contingencia.xml"));
    EXPECT_TRUE(c.esquema.isEmpty()) << c.esquema.toStdString();
    EXPECT_TRUE(c.assinatura.isEmpty()) << c.assinatura.toStdString();
    // The trail: the contingency once, no send.
    EXPECT_EQ(
        loja.Ler(T("select list(trim(EVENTO) || '/' || TIPO_EMISSAO || '/' || CHAVE, ' ') from LOG_NFCE")).comoTexto(),
        T("CONTINGENCIA/CT/") + chave);
    // Stored before the receipt reached the port.
    EXPECT_TRUE(ao.visto);
    EXPECT_EQ(ao.flag, T("S"));
    EXPECT_TRUE(ao.assinado);
    // The receipt once, saying what it is.
    const QByteArray cupom = Cupom(loja);
    EXPECT_EQ(cupom.count("Documento Auxiliar da Nota Fiscal"), 1) << cupom.left(600).toStdString();
    EXPECT_TRUE(cupom.contains("EMITIDA EM CONTING"));
    EXPECT_TRUE(cupom.contains("Pendente de autoriza"));
    EXPECT_EQ(loja.LinhasDoLog(T("Fiscal"), T("NFC-e em contingencia gravada")), 1);
}

} // namespace

TEST(SefazMudaNoStatus, NotaEmContingenciaNoProprioNumero)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.Sefaz().Resetar(T("SP"), T("NfeStatusServico"));
    qint64 antes = 0;
    AoImprimir ao;
    VenderSemSefaz(loja, antes, ao);
    ConferirContingencia(loja, antes, ao);
    EXPECT_EQ(loja.LinhasDoLog(T("Fiscal"), T("Sefaz sem resposta na consulta de status")), 1);
    int autorizacoes = 0;
    for (const auto& p : loja.Sefaz().Servidor().Pedidos())
        autorizacoes += p.caminho.contains("NfeAutorizacao");
    EXPECT_EQ(autorizacoes, 0);
}

// The program's own endpoint table, every request sent through a proxy on a closed loopback
// port: as far as the program can tell, SEFAZ is out of reach, and nothing leaves this machine.
TEST(SefazMudaNoStatus, SemATabelaDaFalsaSaiEmContingencia)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    ASSERT_TRUE(QFile::remove(loja.Pasta() + T("/REViVEzUdoveviz.ini")));
    qputenv("https_proxy", "http://127.0.0.1:9");
    qputenv("HTTPS_PROXY", "http://127.0.0.1:9");
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    qint64 antes = 0;
    AoImprimir ao;
    VenderSemSefaz(loja, antes, ao);
    qunsetenv("https_proxy");
    qunsetenv("HTTPS_PROXY");
    ConferirContingencia(loja, antes, ao);
    EXPECT_TRUE(loja.Sefaz().Servidor().Pedidos().isEmpty());
    // The status was asked at the address of the program's own table.
    EXPECT_EQ(loja.LinhasDoLog(T("Fiscal"), T("fazenda.sp.gov.br/ws/NFeStatusServico4")), 1);
}
