// The NFC-e key listing and XML download against the fake state: the type and key checks,
// the schema the request needs, the keys of a listing, and the notes and events of a download
// saved by names that stay in their folders.

#include "AmbienteEnvio.h"
#include "SchemasObterDFe.h"

#include "nfe/services/KvNFeObterDFe.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// Builds a 44-digit key: 26 fixed digits, n padded with zeros to nine, and nine fixed digits. For
// n = 7 the middle is 000000007. Indexes 20 and 21 hold the model, 65; n must fit in nine digits
// or the key grows too long.
QString ChaveNFCe(int n)
{
    return QStringLiteral("35261211222333000181650010") + QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'))
           + QStringLiteral("112345679");
}

// Adds to the sending environment a folder with the schemas of this service. With comSchemas false
// the component keeps the folder it had, which is how the missing schema case is set up.
struct AmbienteObter : AmbienteEnvio {
    PastaSchemasObterDFe schemas;
    explicit AmbienteObter(bool comSchemas = true)
    {
        if (comSchemas)
            kv.Configuracoes().Arquivos().SetPathSchemas(schemas.Caminho());
    }
    TNFeObterDFe& Obter() { return kv.WebServices().ObterDFe(); }
    // Stores the SOAP reply that the fake server gives for this service in SP. It has to be called
    // before the request that needs it.
    void ResponderObter(const char* servico, const QString& doc)
    {
        sefaz.Responder(QStringLiteral("SP"), QString::fromLatin1(servico),
                        SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), doc));
    }
};

// Builds a reply with raiz as both opening and closing tag and extra just before the end. xMotivo
// and extra go into one arg call, so a percent sign with a number inside the first is not taken
// for a place to fill.
QString RetObter(const char* raiz, int cStat, const QString& xMotivo, const QString& extra = {})
{
    return QStringLiteral("<%1 xmlns=\"%2\" versao=\"1.00\"><tpAmb>2</tpAmb><verAplic>SP-NFCE-1.0</verAplic>"
                          "<cStat>%3</cStat><xMotivo>%4</xMotivo><dhReq>2026-12-15T10:31:00-03:00</dhReq>%5</%1>")
        .arg(QString::fromLatin1(raiz), kNs)
        .arg(cStat)
        .arg(xMotivo, extra);
}

// The protocol's key and the note's Id are given apart, so that a test can make them unusable as
// file names. The October issue date differs from the reply's December date, which shows which of
// them picks the month folder.
QString NfeProc(const QString& chave, const QString& id)
{
    return QStringLiteral("<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"%1\" versao=\"4.00\"><ide>"
                          "<dhEmi>2026-10-20T12:00:00-03:00</dhEmi></ide><emit><CNPJ>11222333000181</CNPJ></emit>"
                          "</infNFe></NFe><protNFe versao=\"4.00\"><infProt><chNFe>%2</chNFe></infProt></protNFe>"
                          "</nfeProc>")
        .arg(id, chave);
}

// Makes an event with the given Id, dated October and of type 110111, so its folder too can be
// told from the month of the reply.
QString ProcEvento(const QString& id)
{
    return QStringLiteral("<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"%1\">"
                          "<CNPJ>11222333000181</CNPJ><dhEvento>2026-10-21T12:00:00-03:00</dhEvento>"
                          "<tpEvento>110111</tpEvento></infEvento></evento></procEventoNFe>")
        .arg(id);
}

TEST(ObterDFe, TipoNaoInformado)
{
    AmbienteObter a;
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.ObterDFe(TKvObterTipo::aotNenhum, {}, {}, {}); }),
              QStringLiteral("Obter DFe: informe o tipo da consulta (aotListaChaves ou aotDownloadXml)"));
    // The type is checked before anything is sent: the fake server has seen no request.
    EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
}

TEST(ObterDFe, DownloadSoDeChaveDeNFCe)
{
    AmbienteObter a;
    // Puts 55 in the place of the model 65, leaving a key of the right length that belongs to the
    // other model.
    const QString nfe = ChaveNFCe(1).replace(20, 2, QStringLiteral("55"));
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.ObterDownloadXml(nfe); }),
              QStringLiteral("A chave informada nao e de uma NFC-e (modelo 65)"));
    EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
}

TEST(ObterDFe, SemArquivoDeSchemaNadaEEnviado)
{
    struct Caso {
        TKvObterTipo tipo;
        const char* schema;
    };
    for (const Caso& c : {Caso{TKvObterTipo::aotListaChaves, "nfceListagemChaves"},
                          Caso{TKvObterTipo::aotDownloadXml, "nfceDownloadXML"}}) {
        SCOPED_TRACE(c.schema);
        AmbienteObter a(false);
        // Read before the call because the expected message quotes the folder that was searched.
        const QString pasta = a.kv.Configuracoes().Arquivos().PathSchemas();
        EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.ObterDFe(c.tipo, ChaveNFCe(1), {}, {}); }),
                  QStringLiteral("Arquivo de Schema \"%1_v1.00.xsd\" nao encontrado na pasta de Schemas: \r\n%2")
                      .arg(QString::fromLatin1(c.schema), pasta));
        EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
    }
}

TEST(ObterDFe, PedidoForaDoSchemaNaoSai)
{
    AmbienteObter a;
    // The extra digit makes 45. The model digits stay in place, so the model check lets the key
    // through and it is the schema that stops the request.
    const QString falha = Ambiente::Mensagem([&] { a.kv.ObterDownloadXml(ChaveNFCe(1) + QStringLiteral("0")); });
    EXPECT_TRUE(falha.startsWith(QStringLiteral("Falha na validacao dos dados do servico Obter DFe: "))) << falha.toStdString();
    EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
}

TEST(ObterDFe, ListagemDevolveAsChavesSemSalvar)
{
    AmbienteObter a;
    // Saving is on, yet a listing brings only keys, so no XML file may appear in the folder.
    a.kv.Configuracoes().Arquivos().Salvar = true;
    a.ResponderObter("NFCeListagemChaves",
                     RetObter("retNfceListagemChaves", 100, QStringLiteral("Consulta realizada"),
                              QStringLiteral("<dhEmisUltNFCe>2026-12-14T18:05:00-03:00</dhEmisUltNFCe>"
                                             "<chNFCe>%1</chNFCe><chNFCe>%2</chNFCe>")
                                  .arg(ChaveNFCe(1), ChaveNFCe(2))));
    ASSERT_TRUE(a.kv.ObterListaChaves(QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
                                      QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59))));
    TNFeObterDFe& o = a.Obter();
    EXPECT_EQ(o.retObterDFe().Chaves, (QStringList{ChaveNFCe(1), ChaveNFCe(2)}));
    EXPECT_EQ(o.Msg, QStringLiteral("Consulta realizada"));
    EXPECT_TRUE(o.ListaArqs().isEmpty());
    EXPECT_TRUE(AmbienteEnvio::Arquivos(a.dir.path()).filter(QStringLiteral(".xml")).isEmpty());
    const QString log = a.log.join(QLatin1Char('\n'));
    // The log shows the date in day/month/year form and without the offset that came in the reply.
    EXPECT_TRUE(log.contains(QStringLiteral("Chaves retornadas: 2 \r\nEmissao da ultima NFC-e: 14/12/2026 18:05:00 \r\n")))
        << log.toStdString();

    const auto pedidos = a.Pedidos("NFCeListagemChaves");
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.front().Cabecalho("SOAPAction"),
              QByteArray("\"http://www.portalfiscal.inf.br/nfe/wsdl/NFCeListagemChaves/nfceListagemChaves\""));
    // The whole request is compared: type 1 is the listing, and both ends of the period are
    // written to the second with the offset -03:00. No declaration comes before the root element.
    EXPECT_EQ(QString::fromUtf8(SefazFalsa::ConteudoDe(pedidos.front().corpo, "nfeDadosMsg")),
              QStringLiteral("<nfceListagemChaves xmlns=\"%1\" versao=\"1.00\"><tpAmb>2</tpAmb><tpConsulta>1</tpConsulta>"
                             "<dhInicial>2026-12-01T00:00:00-03:00</dhInicial><dhFinal>2026-12-14T23:59:59-03:00</dhFinal>"
                             "</nfceListagemChaves>")
                  .arg(kNs));
}

TEST(ObterDFe, DownloadSalvaNotasEEventosPelosNomes)
{
    const QString chave = ChaveNFCe(7);
    const QString idValido = QStringLiteral("ID110111") + chave + QStringLiteral("01");
    // Two notes and two events, the second of each with path steps in its identifier. Used as they
    // stand, those names would lead out of the configured folders.
    const QString docs = NfeProc(chave, QStringLiteral("NFe") + chave)
                         + NfeProc(QStringLiteral("../../fora"), QStringLiteral("NFe../../fora"))
                         + ProcEvento(idValido) + ProcEvento(QStringLiteral("ID../") + chave);
    for (bool salvarEvento : {true, false}) {
        SCOPED_TRACE(salvarEvento);
        AmbienteObter a;
        TArquivosConfNFe& arq = a.kv.Configuracoes().Arquivos();
        arq.Salvar = true;
        arq.SalvarEvento = salvarEvento;
        // With this and the month setting the folder follows the document's own date: 202610,
        // although the reply is dated December.
        arq.EmissaoPathNFe = true;
        arq.SetSepararPorMes(true);
        arq.PathNFe = a.dir.filePath(QStringLiteral("nfce"));
        arq.PathEvento = a.dir.filePath(QStringLiteral("eventos"));
        a.ResponderObter("NFCeDownloadXML", RetObter("retNfceDownloadXML", 200, QStringLiteral("Download realizado"), docs));
        ASSERT_TRUE(a.kv.ObterDownloadXml(chave)) << a.Obter().Msg.toStdString();

        // The second note's key cannot serve as a name, so the requested key is used with the
        // note's position, giving "-2-nfe.xml". Without the position it would overwrite the first
        // file.
        QStringList esperados = {a.dir.filePath(QStringLiteral("nfce/202610/")) + chave + QStringLiteral("-nfe.xml"),
                                 a.dir.filePath(QStringLiteral("nfce/202610/")) + chave + QStringLiteral("-2-nfe.xml")};
        // A good event Id loses its "ID" prefix and keeps the rest as the name; the bad one falls
        // back to the requested key plus its position among the events.
        if (salvarEvento)
            esperados << a.dir.filePath(QStringLiteral("eventos/202610/110111")) + chave + QStringLiteral("01-ped-eve.xml")
                      << a.dir.filePath(QStringLiteral("eventos/202610/")) + chave + QStringLiteral("-2-ped-eve.xml");
        EXPECT_EQ(a.Obter().ListaArqs(), esperados);
        // ListaArqs() follows the order of the reply, while the folder listing is compared in
        // sorted order, hence this separate copy.
        QStringList ordenados = esperados;
        ordenados.sort();
        EXPECT_EQ(AmbienteEnvio::Arquivos(a.dir.path()).filter(QStringLiteral(".xml")), ordenados);
        EXPECT_EQ(a.Obter().retObterDFe().NFe[0].NomeArq, esperados[0]);
        // The log counts the events received, so it says 2 even in the round where they are not
        // saved.
        EXPECT_TRUE(a.log.join(QLatin1Char('\n')).contains(QStringLiteral("Eventos retornados: 2 \r\n")));
        const auto pedidos = a.Pedidos("NFCeDownloadXML");
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_TRUE(SefazFalsa::ConteudoDe(pedidos.front().corpo, "nfeDadosMsg")
                        .endsWith(QStringLiteral("<tpConsulta>2</tpConsulta><chNFCe>%1</chNFCe></nfceDownloadXML>")
                                      .arg(chave)
                                      .toUtf8()));
    }
}

TEST(ObterDFe, RespostaIlegivelVemComORetornoBruto)
{
    AmbienteObter a;
    // The reply has a reason but no cStat, so it cannot be read as a result. The error then
    // carries the raw reply, to let the user see what came.
    a.ResponderObter("NFCeListagemChaves", QStringLiteral("<retNfceListagemChaves><xMotivo>sem status</xMotivo>"
                                                          "</retNfceListagemChaves>"));
    const QString falha = Ambiente::Mensagem([&] { a.kv.ObterListaChaves({}, {}); });
    EXPECT_TRUE(falha.startsWith(QStringLiteral("Nao foi possivel interpretar o retorno do servico Obter DFe\r\n<?xml")))
        << falha.toStdString();
    EXPECT_TRUE(falha.contains(QStringLiteral("<xMotivo>sem status</xMotivo>")));
}

TEST(ObterDFe, CodigosDeResultado)
{
    // The first four codes count as success, and 215 makes Executar() return false without
    // throwing.
    for (int cStat : {100, 101, 107, 200, 215}) {
        SCOPED_TRACE(cStat);
        AmbienteObter a;
        a.ResponderObter("NFCeListagemChaves", RetObter("retNfceListagemChaves", cStat, QStringLiteral("Motivo")));
        TNFeObterDFe& o = a.Obter();
        // The service is run directly here, not through the component's shortcut, so the type has
        // to be set first; without it the call would be refused.
        o.Tipo = TKvObterTipo::aotListaChaves;
        EXPECT_EQ(o.Executar(), cStat != 215);
    }
}

} // namespace
