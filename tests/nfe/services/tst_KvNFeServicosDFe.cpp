// What the three services no screen calls share: the holder's objects are real services, an
// unexpected failure carries each one's own text, and the component's operations hand their
// inputs over.

#include "AmbienteEnvio.h"
#include "DocumentosDFe.h"
#include "SchemasObterDFe.h"

#include "nfe/services/KvNFeAdministrarCSC.h"
#include "nfe/services/KvNFeDistribuicaoDFe.h"
#include "nfe/services/KvNFeObterDFe.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// Nothing is sent here: the states, layouts and file names come from the freshly built holder, and
// later from Clear.
TEST(ServicosDFe, ServicosDoDetentorComSeusEstados)
{
    TKvNFe kv;
    TWebServices& ws = kv.WebServices();
    EXPECT_EQ(ws.AdministrarCSCNFCe().Status(), TStatusKvNFe::stAdmCSCNFCe);
    EXPECT_EQ(ws.AdministrarCSCNFCe().Layout(), TLayOut::LayAdministrarCSCNFCe);
    EXPECT_EQ(ws.DistribuicaoDFe().Status(), TStatusKvNFe::stDistDFeInt);
    EXPECT_EQ(ws.DistribuicaoDFe().Layout(), TLayOut::LayDistDFeInt);
    EXPECT_EQ(ws.ObterDFe().Status(), TStatusKvNFe::stObterDFe);
    EXPECT_EQ(ws.ObterDFe().Tipo, TKvObterTipo::aotNenhum);
    EXPECT_EQ(ws.AdministrarCSCNFCe().ArqEnv, QStringLiteral("ped-csc"));
    EXPECT_EQ(ws.DistribuicaoDFe().ArqResp, QStringLiteral("dist-dfe"));
    EXPECT_EQ(ws.ObterDFe().ArqEnv, QStringLiteral("ped-obter"));
    // Clear comes after the new Tipo, because the layout and file names are checked for the
    // download type once both steps have run.
    ws.ObterDFe().Tipo = TKvObterTipo::aotDownloadXml;
    ws.ObterDFe().Clear();
    EXPECT_EQ(ws.ObterDFe().Layout(), TLayOut::LayNFCeDownloadXML);
    EXPECT_EQ(ws.ObterDFe().ArqResp, QStringLiteral("obter-xml"));
}

// The operations take different arguments, so each case wraps its call in a lambda and the loop
// treats them alike.
TEST(ServicosDFe, FalhaInesperadaComOTextoDeCadaServico)
{
    struct Caso {
        const char* texto;
        std::function<void(TKvNFe&)> executar;
    };
    const Caso casos[] = {
        {"WebService Administrar CSC da NFC-e:\r\n",
         [](TKvNFe& kv) { kv.AdministrarCSC(QStringLiteral("01222333"), TIndOperacao::ioConsultaCSC, 0, {}); }},
        {"WebService Distribuição de DFe:\r\n",
         [](TKvNFe& kv) { kv.DistribuicaoDFePorUltNSU(35, QStringLiteral("01222333000181"), QStringLiteral("0")); }},
        {"WebService Obter DFe (SAE NFC-e):\r\n", [](TKvNFe& kv) { kv.ObterListaChaves({}, {}); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // A new environment for each case keeps the hook, the status and the schema path of one
        // case out of the next.
        AmbienteEnvio a;
        PastaSchemasObterDFe schemas;
        a.kv.Configuracoes().Arquivos().SetPathSchemas(schemas.Caminho());
        // The hook takes the place of the transport and throws a plain std::runtime_error, a type
        // that is not one of the component's own exceptions.
        a.kv.OnTransmit = [](const QByteArray&, const QString&, const QString&, const QString&, QByteArray&, int&,
                             int&) { throw std::runtime_error("quebrou"); };
        // The expected message has three parts: the service's heading, the fixed line and the text
        // of the exception. The headings have accents, hence fromUtf8.
        EXPECT_EQ(Ambiente::Mensagem([&] { c.executar(a.kv); }),
                  QString::fromUtf8(c.texto) + QStringLiteral("- Inativo ou Inoperante tente novamente.\r\nquebrou"));
        // The status must be back to idle even though the operation left by an exception.
        EXPECT_EQ(a.kv.Status(), TStatusKvNFe::stIdle);
    }
}

// The three forms fill the same service object, which has one field for each kind of query. A form
// must write its own field and blank the other two.
TEST(ServicosDFe, FormasDaDistribuicaoDeixamVazioOQueNaoTem)
{
    struct Caso {
        std::function<bool(TKvNFe&)> chamar;
        const char* ultNSU;
        const char* NSU;
        // "KEY" marks the place of the access key, which is built at run time and so cannot sit in
        // a const char* field.
        const char* chNFe;
    };
    // Declared before the table because the third lambda captures it by reference.
    const QString chave = ChaveFornecedor(9);
    const Caso casos[] = {
        {[](TKvNFe& kv) { return kv.DistribuicaoDFePorUltNSU(35, QStringLiteral("01222333000181"), QStringLiteral("7")); },
         "7", "", ""},
        {[](TKvNFe& kv) { return kv.DistribuicaoDFePorNSU(35, QStringLiteral("01222333000181"), QStringLiteral("8")); },
         "", "8", ""},
        {[&](TKvNFe& kv) { return kv.DistribuicaoDFePorChaveNFe(35, QStringLiteral("01222333000181"), chave); }, "", "",
         "KEY"},
    };
    for (const Caso& c : casos) {
        AmbienteEnvio a(TModeloDF::moNFe);
        TDistribuicaoDFe& d = a.kv.WebServices().DistribuicaoDFe();
        // Old text in all three fields makes a missed reset visible. The form by last NSU, called
        // with "7", must end with "7", "" and "", not with "sobra" in the other two.
        d.ultNSU = d.NSU = d.chNFe = QStringLiteral("sobra");
        // Code 137 says that no document was found, and the operation still returns true: an empty
        // result is not a failure.
        a.sefaz.Responder(QStringLiteral("AN"), QStringLiteral("NFeDistribuicaoDFe"),
                          SefazFalsa::RespostaSoap(QStringLiteral("nfeDistDFeInteresseResult"),
                                                   RetDistDFeInt(137, QStringLiteral("Nenhum documento localizado"))));
        EXPECT_TRUE(c.chamar(a.kv));
        EXPECT_EQ(d.ultNSU, QString::fromLatin1(c.ultNSU));
        EXPECT_EQ(d.NSU, QString::fromLatin1(c.NSU));
        // For the first two cases the text is empty and replace finds nothing, so the field must
        // be empty. For the third, "KEY" becomes the full key.
        EXPECT_EQ(d.chNFe, QString::fromLatin1(c.chNFe).replace(QLatin1String("KEY"), chave));
        EXPECT_EQ(d.cUFAutor, 35);
    }
    // a false result raises the service's message
    AmbienteEnvio a(TModeloDF::moNFe);
    // This reply comes in nfeResultMsg while the loop used nfeDistDFeInteresseResult, so the
    // service has to read its result from either element.
    a.sefaz.Responder(QStringLiteral("AN"), QStringLiteral("NFeDistribuicaoDFe"),
                      SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"),
                                               RetDistDFeInt(656, QStringLiteral("Rejeicao: Consumo Indevido"))));
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.DistribuicaoDFePorNSU(35, QStringLiteral("01222333000181"), {}); }),
              QStringLiteral("Rejeicao: Consumo Indevido"));
}

// The service object keeps its fields between calls, so a listing must overwrite both dates and
// drop a key left there before.
TEST(ServicosDFe, DownloadZeraAsDatasEListagemAChave)
{
    AmbienteEnvio a;
    PastaSchemasObterDFe schemas;
    a.kv.Configuracoes().Arquivos().SetPathSchemas(schemas.Caminho());
    TNFeObterDFe& o = a.kv.WebServices().ObterDFe();
    o.DataHoraInicial = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    o.ChNFCe = QStringLiteral("sobra");
    // The refusal makes the operation raise the reply's xMotivo. The fields are read after that,
    // so they must hold the new values even when the call fails.
    a.sefaz.Responder(QStringLiteral("SP"), QStringLiteral("NFCeListagemChaves"),
                      SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"),
                                               QStringLiteral("<ret><cStat>215</cStat><xMotivo>Rejeicao: periodo</xMotivo></ret>")));
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.ObterListaChaves({}, QDateTime(QDate(2026, 1, 2), QTime(0, 0))); }),
              QStringLiteral("Rejeicao: periodo"));
    EXPECT_EQ(o.Tipo, TKvObterTipo::aotListaChaves);
    EXPECT_TRUE(o.ChNFCe.isEmpty());
    // The empty start passed to the operation replaces the date of 1 January set above. It stays
    // invalid, with no default put in its place.
    EXPECT_FALSE(o.DataHoraInicial.isValid());
    EXPECT_TRUE(o.DataHoraFinal.isValid());
}

} // namespace
