// A whole sale on a SAT terminal of the real program over the demo store, the fake SAT library
// named in the terminal's row: login, register opened, three scans, cash with change, F10, F4.
// The device authorises the first sale data but its answer comes back cut; the operator reads
// the failure over the outcome page and presses F4 again: the session kept on the record is
// asked for, the coupon is recorded once, the sale closed and the extract printed on the FILE
// port, with one sale-data command in the device's journal.

#include "CFeTeste.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RenderizadorEscPos.h"
#include "VendaE2E.h"

#include "checkout/tela/uFechaVendaTela.h"
#include "shell/uDialogo.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kRespostaCortada = T("Ocorreu o seguinte erro ao tentar enviar o CF-e:");

QByteArray Ler(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int Chamadas(const QByteArray& diario, const char* funcao)
{
    int n = 0;
    for (const QByteArray& l : diario.split('\n'))
        n += l.startsWith(QByteArray(funcao) + '|');
    return n;
}

} // namespace

TEST(VendaSAT, RespostaPerdidaRecuperadaNoSegundoF4)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    const QString diario = loja.Pasta() + T("/sat-diario.txt");
    const QString roteiro = loja.Pasta() + T("/sat-roteiro.txt");
    {
        QFile f(roteiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray autorizado = "{sessao}|06000|0000|Emitido com sucesso + conteudo notas.|||"
                                      + cfe::teste::LerAmostra("cfe_autorizado_008.xml").toBase64() + "|20260315143207|"
                                      + cfe::teste::ChaveAutorizado.toLatin1() + "|141.49||sig";
        f.write("ConsultarSAT={sessao}|08000|SAT em operacao||\n"
                "EnviarDadosVenda#1={sessao}|06000|0000|Emitido com sucesso\n"
                "EnviarDadosVenda="
                + autorizado
                + "\n"
                  "ConsultarNumeroSessao="
                + autorizado + "\n");
    }
    qputenv("KALVO_SAT_DIARIO", QFile::encodeName(diario));
    qputenv("KALVO_SAT_ROTEIRO", QFile::encodeName(roteiro));
    loja.Executar(T("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'S', CFE_VERSAO = '0,08', "
                    "CODIGO_ATIVACAO = 'Ativa#8812'"));
    loja.Executar(T("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'satDinamico_cdecl', CAMINHO_SAT_DLL = '%1'")
                      .arg(qEnvironmentVariable("KALVO_SAT_FALSO")));
    // The demo's products as a Simples company registers them for the coupon.
    loja.Executar(T("update PRODUTO set CSTICMS = '000', CSOSN = '102', CSTS = '49'"));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    const QString telas = qEnvironmentVariable("KALVO_E2E_TELAS", QDir::tempPath());

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v, [] { return Pergunta(kRespostaCortada) != nullptr; });
    passos.push_back(Acao(
        "ciente da resposta cortada", [] { return Pergunta(kRespostaCortada) != nullptr; },
        [&v, telas] {
            // The outcome page as the operator sees it, and the failure over it.
            v.pagamento->grab().save(telas + T("/desfecho-cfe.png"));
            Pergunta(kRespostaCortada)->grab().save(telas + T("/desfecho-cfe-aviso.png"));
            Pergunta(kRespostaCortada)->Escolher(0);
        },
        [&v] { return Modal<TfrmFechaVenda>() == v.pagamento; }));
    passos.push_back(Acao(
        "F4 de novo", [&v] { return Modal<TfrmFechaVenda>() == v.pagamento; },
        [&v] { QTest::keyClick(v.pagamento, Qt::Key_F4); }, NaVenda));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) { return JanelaDaVenda(w) || Pergunta(kRespostaCortada) == w; };
    EXPECT_EQ(RodarKalvo(loja), 0);
    qunsetenv("KALVO_SAT_DIARIO");
    qunsetenv("KALVO_SAT_ROTEIRO");
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    // The coupon on the sale's record, once; the sale closed.
    const QString venda = VendaDepoisDe(vendasAntes);
    const QString nota = T("from NFCE_MASTER where FK_VENDA = %1").arg(venda);
    EXPECT_EQ(loja.Ler(T("select count(*) ") + nota).comoInteiro(), 1);
    EXPECT_EQ(loja.Ler(T("select SITUACAO || MODELO || FLAG || ABERTO ") + nota).comoTexto(), T("T59NN"));
    EXPECT_EQ(loja.Ler(T("select CHAVE ") + nota).comoTexto(), cfe::teste::ChaveAutorizado);
    EXPECT_EQ(loja.Ler(T("select SAT_NUMERO_CFE || '/' || SAT_NUMERO_SERIE ") + nota).comoTexto(), T("123/900004019"));
    EXPECT_TRUE(loja.Ler(T("select XML ") + nota).comoTexto().contains(T("<nCFe>000123</nCFe>")));
    EXPECT_EQ(loja.Ler(T("select SITUACAO || FLAG_NFCE from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoTexto(),
              T("FS"));
    // The device got the sale data once and was asked for its session once, the one on the record.
    const QByteArray d = Ler(diario);
    EXPECT_EQ(Chamadas(d, "EnviarDadosVenda"), 1) << d.toStdString();
    EXPECT_EQ(Chamadas(d, "ConsultarNumeroSessao"), 1);
    const QByteArray sessao = loja.Ler(T("select SAT_SESSAO ") + nota).comoTexto().toLatin1();
    EXPECT_TRUE(d.contains("ConsultarNumeroSessao|") && d.contains("|Ativa#8812|" + sessao + "\n")) << d.toStdString();
    // The extract on the FILE port, once, drawn for a look.
    const QByteArray bytes = Cupom(loja);
    EXPECT_EQ(bytes.count("EXTRATO No."), 1) << bytes.left(400).toStdString();
    EXPECT_TRUE(DesenharEscPos(bytes).save(telas + T("/extrato-cfe.png")));
    EXPECT_EQ(loja.LinhasDoLog(T("Fiscal"), T("CF-e gravado")), 1);
}
