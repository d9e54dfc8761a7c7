// SEFAZ answers the status, then is silent on the send, and the query by key fails too, on
// the real program: the old number is kept pending with its key and signed XML, and the note
// goes out offline under a new number. Then the test plays the back office: it transmits the
// contingency note and resolves the old number with the clock past the wait; SEFAZ not knowing
// the old key voids the number, SEFAZ having authorised it cancels it by substitution.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "BancoDeTeste.h"
#include "ComponenteDeTeste.h"
#include "EventosDeTeste.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "VendaE2E.h"

#include "checkout/nfce/uNumeroPendenteNFCe.h"
#include "nfe/services/KvNFe.h"
#include "platform/db/Conexao.h"
#include "shell/uDialogo.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kSemResposta = T("A SEFAZ não respondeu ao envio da NFC-e.");

int PedidosA(LojaE2E& loja, const char* servico)
{
    int n = 0;
    for (const auto& p : loja.Sefaz().Servidor().Pedidos())
        n += p.caminho.endsWith(QByteArray("/") + servico);
    return n;
}

// The back office's engine: the store's certificate, endpoint table, schemas and root.
void ConfigurarRetaguarda(nfe::TKvNFe& kv, const LojaE2E& loja)
{
    nfe::teste::Configurar(kv, nfe::TModeloDF::moNFCe);
    auto& c = kv.Configuracoes();
    c.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    c.Arquivos().SetIniServicos(loja.Pasta() + T("/REViVEzUdoveviz.ini"));
    c.Arquivos().SetPathSchemas(loja.Pasta() + T("/Schemas"));
    c.Geral().Salvar = false;
    c.WebServices().Salvar = false;
    kv.SSLRef().SetArquivoCA(loja.Pasta() + T("/ca.pem"));
}

QString Inutilizacao(int cStat)
{
    return T("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb>"
             "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>%1</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo>"
             "<cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>1</nNFIni>"
             "<nNFFin>1</nNFFin><dhRecbto>2026-12-15T11:00:00-03:00</dhRecbto><nProt>135260000000900</nProt>"
             "</infInut></retInutNFe>")
        .arg(cStat);
}

} // namespace

TEST(SefazMudaNoEnvio, NumeroPendenteResolvidoPelaRetaguarda)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Silenciar(T("SP"), T("NfeAutorizacao"));
    loja.Sefaz().Resetar(T("SP"), T("NfeConsultaProtocolo"));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v, [] { return Pergunta(kSemResposta) != nullptr; });
    passos.push_back(Acao(
        "ciente da falta de resposta", [] { return Pergunta(kSemResposta) != nullptr; },
        [] { Pergunta(kSemResposta)->Escolher(0); }, NaVenda));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) { return JanelaDaVenda(w) || Pergunta(kSemResposta) == w; };
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    // The old number: pending, with its key (normal emission) and the signed XML it was sent with.
    const QString venda = VendaDepoisDe(vendasAntes);
    const QString nota = T("from NFCE_MASTER where FK_VENDA = %1").arg(venda);
    const qint64 novo = loja.Ler(T("select NUMERO ") + nota).comoInteiro();
    EXPECT_EQ(novo, loja.Ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL where MODELO = '65'")).comoInteiro());
    EXPECT_EQ(loja.Ler(T("select count(*) from NFCE_NUMERO_PENDENTE")).comoInteiro(), 1);
    const QString pendente = T("from NFCE_NUMERO_PENDENTE");
    EXPECT_EQ(loja.Ler(T("select SITUACAO || '/' || NUMERO || '/' || FK_VENDA || '/' || FK_NFCE_MASTER ") + pendente)
                  .comoTexto(),
              T("P/%1/%2/%3")
                  .arg(novo - 1)
                  .arg(loja.Ler(T("select %1 from RDB$DATABASE").arg(venda)).comoInteiro())
                  .arg(loja.Ler(T("select CODIGO ") + nota).comoInteiro()));
    const QString antiga = loja.Ler(T("select CHAVE ") + pendente).comoTexto();
    ASSERT_EQ(antiga.size(), 44) << antiga.toStdString();
    EXPECT_EQ(antiga.mid(34, 1), T("1"));
    const QString xmlAntigo = loja.Ler(T("select XML ") + pendente).comoTexto();
    EXPECT_TRUE(xmlAntigo.contains(T("Id=\"NFe%1\"").arg(antiga)));
    EXPECT_TRUE(xmlAntigo.contains(T("<nNF>%1</nNF>").arg(novo - 1)));
    const ConferenciaXml ca = ConferirXml(loja, xmlAntigo, T("antiga.xml"));
    EXPECT_TRUE(ca.assinatura.isEmpty()) << ca.assinatura.toStdString();
    // The note rebuilt offline under the new number, stored and printed once.
    EXPECT_EQ(loja.Ler(T("select SITUACAO || FLAG_NFCE from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoTexto(),
              T("FS"));
    EXPECT_EQ(loja.Ler(T("select SITUACAO || FLAG_CONTINGENCIA ") + nota).comoTexto(), T("OS"));
    const QString nova = loja.Ler(T("select CHAVE ") + nota).comoTexto();
    ASSERT_EQ(nova.size(), 44) << nova.toStdString();
    EXPECT_EQ(nova.mid(34, 1), T("9"));
    const QString xmlNovo = loja.Ler(T("select XML ") + nota).comoTexto();
    EXPECT_TRUE(xmlNovo.contains(T("<tpEmis>9</tpEmis>")));
    EXPECT_TRUE(xmlNovo.contains(T("<nNF>%1</nNF>").arg(novo)));
    const ConferenciaXml cn = ConferirXml(loja, xmlNovo, T("contingencia.xml"));
    EXPECT_TRUE(cn.esquema.isEmpty()) << cn.esquema.toStdString();
    EXPECT_TRUE(cn.assinatura.isEmpty()) << cn.assinatura.toStdString();
    EXPECT_EQ(
        loja.Ler(T("select list(trim(EVENTO) || '/' || coalesce(TIPO_EMISSAO, '') || '/' || coalesce(CSTAT, -1), ' ') "
                   "from (select EVENTO, TIPO_EMISSAO, CSTAT from LOG_NFCE order by CODIGO)"))
            .comoTexto(),
        T("ENVIO/ON/-1 EXCECAO//0 NUMERO_PENDENTE//-1 CONTINGENCIA/CT/-1"));
    const QByteArray cupom = Cupom(loja);
    EXPECT_EQ(cupom.count("Documento Auxiliar da Nota Fiscal"), 1) << cupom.left(600).toStdString();
    EXPECT_TRUE(cupom.contains("EMITIDA EM CONTING"));
    EXPECT_EQ(PedidosA(loja, "NfeAutorizacao"), 1);
    EXPECT_EQ(PedidosA(loja, "NfeConsultaProtocolo"), 1);

    // The back office, on a copy of the store for each answer of SEFAZ about the old key.
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
    struct Caso {
        int consulta;      // SEFAZ's answer to the old key
        const char* linha; // the pending row's state
        const char* notaAntiga;
        const char* pedido; // the request that settled it
    };
    const Caso casos[] = {
        {217, "I", "I/INUTILIZADA", "NfeInutilizacao"},
        {100, "C", "C/", "RecepcaoEvento"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.consulta);
        const QString banco = loja.Pasta() + T("/retaguarda-%1.fdb").arg(c.consulta);
        ASSERT_TRUE(QFile::copy(loja.Banco(), banco));
        QFile::setPermissions(banco, QFile::ReadOwner | QFile::WriteOwner);
        db::Conexao conexao;
        db::ParametrosConexao p;
        p.banco = banco;
        p.usuario = T("SYSDBA");
        conexao.conectar(p);

        // The contingency note transmitted and marked as the back office marks it.
        nfe::TKvNFe kv;
        ConfigurarRetaguarda(kv, loja);
        ASSERT_TRUE(kv.NotasFiscais().LoadFromString(xmlNovo));
        ASSERT_TRUE(kv.Enviar(T("1"), false, true));
        const QString protocolo = kv.NotasFiscais().Items(0).NFe().procNFe.nProt;
        ASSERT_FALSE(protocolo.isEmpty());
        teste::Executar(
            conexao,
            T("update NFCE_MASTER set SITUACAO = 'T', PROTOCOLO = '%1' where CHAVE = '%2'").arg(protocolo, nova));

        nfe::teste::Protocolo prot;
        prot.chave = antiga;
        prot.nProt = T("135260000000042");
        loja.Sefaz().Responder(
            T("SP"), T("NfeConsultaProtocolo"),
            SefazFalsa::RespostaSoap(T("nfeResultMsg"),
                                     nfe::teste::RetConsSitNFe(c.consulta, T("Motivo"), antiga,
                                                               c.consulta == 100 ? prot.Xml() : QString())));
        if (c.consulta == 217)
            loja.Sefaz().Responder(T("SP"), T("NfeInutilizacao"),
                                   SefazFalsa::RespostaSoap(T("nfeResultMsg"), Inutilizacao(102)));
        else
            loja.Sefaz().Responder(T("SP"), T("RecepcaoEvento"),
                                   nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(
                                       128, {nfe::teste::ResultadoEvento{antiga, T("110112"), 1, 135}})));
        const int antes = PedidosA(loja, c.pedido);
        // Before the wait is over nothing is asked; past it, the number is settled.
        const QDateTime agora = QDateTime::currentDateTime();
        {
            db::Transacao tr(conexao);
            EXPECT_EQ(TNumeroPendenteNFCe::Resolver(tr, &kv, T("11.222.333/0001-81"), [&] { return agora; }), 0);
        }
        EXPECT_EQ(teste::Ler(conexao, T("select SITUACAO from NFCE_NUMERO_PENDENTE")).comoTexto(), T("P"));
        {
            db::Transacao tr(conexao);
            EXPECT_EQ(
                TNumeroPendenteNFCe::Resolver(tr, &kv, T("11.222.333/0001-81"), [&] { return agora.addSecs(11 * 60); }),
                1);
        }
        EXPECT_EQ(teste::Ler(conexao, T("select SITUACAO from NFCE_NUMERO_PENDENTE")).comoTexto(), T(c.linha))
            << teste::Ler(conexao, T("select MOTIVO from NFCE_NUMERO_PENDENTE")).comoTexto().toStdString();
        EXPECT_FALSE(teste::Ler(conexao, T("select RESOLVIDO_EM from NFCE_NUMERO_PENDENTE")).nulo());
        // The old number as a note of its own, the new one untouched.
        EXPECT_TRUE(
            teste::Ler(conexao, T("select SITUACAO || '/' || CHAVE from NFCE_MASTER where NUMERO = %1").arg(novo - 1))
                .comoTexto()
                .startsWith(T(c.notaAntiga)));
        EXPECT_EQ(teste::Ler(conexao, T("select SITUACAO from NFCE_MASTER where CHAVE = '%1'").arg(nova)).comoTexto(),
                  T("T"));
        EXPECT_EQ(PedidosA(loja, c.pedido), antes + 1);
        if (c.consulta == 100) {
            // The cancellation by substitution names the contingency note.
            const auto pedidos = loja.Sefaz().Servidor().Pedidos();
            const QByteArray evento = pedidos.back().corpo;
            EXPECT_TRUE(evento.contains("<tpEvento>110112</tpEvento>"));
            EXPECT_TRUE(evento.contains(("<chNFeRef>" + nova + "</chNFeRef>").toLatin1()));
            EXPECT_TRUE(evento.contains(("<chNFe>" + antiga + "</chNFe>").toLatin1()));
        }
        conexao.desconectar();
    }
}
