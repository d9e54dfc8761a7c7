// The free-form exchange against the fake tax authority: the caller's address, action and
// message go out as given, and the whole SOAP body comes back.

#include "AmbienteSefaz.h"

#include "nfe/services/KvNFeEnvioWebService.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// Wraps a body in a SOAP 1.2 envelope under the prefix env, while the requests use soap12. Reading
// the answer therefore cannot depend on the prefix.
QByteArray Resposta(const QByteArray& corpo)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<env:Body>" + corpo + "</env:Body></env:Envelope>";
}

struct AmbienteLivre : Ambiente {
    // Fills in the caller's fields and returns the component's own service object. Calling it
    // again resets these inputs but leaves the last result, so RetWS can be read through it after
    // Executar.
    TNFeEnvioWebService& Livre()
    {
        TNFeEnvioWebService& s = kv.WebServices().EnvioWebService();
        s.URLEnvio = sefaz.Url(QStringLiteral("SP"), QStringLiteral("Livre"));
        s.SoapActionEnvio = QStringLiteral("urn:livre");
        s.XMLEnvio = QStringLiteral("<pedido><x>1</x></pedido>");
        s.Versao = QStringLiteral("3.10");
        return s;
    }
};

TEST(EnvioWebService, MandaOQueFoiDadoEDevolveOCorpo)
{
    AmbienteLivre a;
    a.kv.Configuracoes().Geral().Salvar = true;
    // Both saving switches are on, so the lack of files at the end is the service's doing and not
    // the configuration's.
    a.kv.Configuracoes().WebServices().Salvar = true;
    QList<TStatusKvNFe> vistos;
    a.kv.OnStatusChange = [&] { vistos << a.kv.Status(); };
    a.sefaz.Responder(Resposta("<qualquer><cStat>999</cStat></qualquer>"));
    EXPECT_TRUE(a.Livre().Executar());
    // The content of Body comes back without the envelope, and the unknown status 999 is passed on
    // without being judged.
    EXPECT_EQ(a.Livre().RetWS, QStringLiteral("<qualquer><cStat>999</cStat></qualquer>"));
    const auto pedidos = a.sefaz.Servidor().Pedidos();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].caminho, QByteArray("/SP/Livre"));
    // The quotation marks are part of the header's value.
    EXPECT_EQ(pedidos[0].Cabecalho("SOAPAction"), QByteArray("\"urn:livre\""));
    // The action doubles as the namespace of nfeDadosMsg, and the message is embedded unchanged.
    // There is no soap12:Header here; the next test gets one after switching to ve310.
    EXPECT_EQ(pedidos[0].corpo,
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
                         "xmlns=\"urn:livre\"><pedido><x>1</x></pedido></nfeDadosMsg></soap12:Body></soap12:Envelope>"));
    // The status must return to idle once the exchange is over.
    EXPECT_EQ(vistos, (QList<TStatusKvNFe>{TStatusKvNFe::stEnvioWebService, TStatusKvNFe::stIdle}));
    // no files of its own, whatever the switches
    EXPECT_EQ(QDir(a.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ca.pem")});
}

// Under ve310 the envelope gains a header, whose versaoDados is the text given in Versao. That is
// why Versao has to survive the clearing done within Executar.
TEST(EnvioWebService, CabecalhoLevaAVersaoDoChamador)
{
    AmbienteLivre a;
    a.kv.Configuracoes().Geral().SetVersaoDF(TVersaoDF::ve310);
    a.sefaz.Responder(Resposta("<ok/>"));
    TNFeEnvioWebService& s = a.Livre();
    EXPECT_TRUE(s.Executar());
    ASSERT_EQ(a.sefaz.Servidor().Pedidos().size(), 1);
    const QByteArray corpo = a.sefaz.Servidor().Pedidos().front().corpo;
    EXPECT_TRUE(corpo.contains("<soap12:Header><nfeCabecMsg xmlns=\"urn:livre\"><cUF>35</cUF><versaoDados>3.10"
                               "</versaoDados></nfeCabecMsg></soap12:Header>"))
        << corpo.constData();
    // the exchange's own clear kept it; the caller's clear does not
    EXPECT_EQ(s.Versao, QStringLiteral("3.10"));
    s.Clear();
    EXPECT_TRUE(s.Versao.isEmpty());
    // Clear leaves the message in place, so only the version has to be given again.
    EXPECT_EQ(s.XMLEnvio, QStringLiteral("<pedido><x>1</x></pedido>"));
}

TEST(EnvioWebService, Falhas)
{
    {
        AmbienteLivre a;
        // The reply has no Body to extract, so the raw reply is quoted in the error after a line
        // break.
        a.sefaz.Responder("<semCorpo/>");
        EXPECT_EQ(Ambiente::Mensagem([&] { a.Livre().Executar(); }),
                  QStringLiteral("Erro ao obter resposta do webservice.\r\n<semCorpo/>"));
    }
    {
        AmbienteLivre a;
        // The handler takes the place of the real transmission, and its exception acts as a broken
        // connection. The message names the action and ends with the original text.
        a.kv.OnTransmit = [](const QByteArray&, const QString&, const QString&, const QString&, QByteArray&, int&,
                             int&) { throw std::runtime_error("quebrou"); };
        EXPECT_EQ(Ambiente::Mensagem([&] { a.Livre().Executar(); }),
                  QStringLiteral("WebService: urn:livre\r\n- Inativo ou Inoperante tente novamente.\r\nquebrou"));
    }
    {
        AmbienteLivre a;
        a.Livre().URLEnvio.clear();
        // The service is fetched directly because Livre() would fill the address in again.
        EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.WebServices().EnvioWebService().Executar(); }),
                  QString::fromUtf8("URL não definida para: TNFeEnvioWebService"));
        EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
    }
}

} // namespace
