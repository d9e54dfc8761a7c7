// The status service against the fake tax authority over mutual TLS.

#include "AmbienteSefaz.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeException.h"
#include "nfe/services/KvNFeStatusServico.h"
#include "nfe/services/KvNFeWebServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// An answered call can still return false. Code 107 gives true, 108 and 109 give false, and the
// code and the reason are filled in either way. The rows also vary the element that wraps the
// result.
TEST(StatusServico, LeOCodigoEOMotivo)
{
    struct Caso {
        int cStat;
        const char* resultado;
        const char* extra;
        bool esperado;
        const char* msg;
    };
    for (const Caso& c : {Caso{107, "nfeResultMsg", "", true, "Servico em Operacao\r\n"},
                          Caso{107, "NfeStatusServicoNFResult", "<xObs>ok</xObs>", true, "Servico em Operacao\r\nok"},
                          Caso{108, "nfeResultMsg", "", false, "Servico em Operacao\r\n"},
                          Caso{109, "nfeStatusServicoNF2Result", "", false, "Servico em Operacao\r\n"}}) {
        Ambiente a;
        a.sefaz.Responder(SefazFalsa::RespostaSoap(QString::fromLatin1(c.resultado),
                                                   Documento(c.cStat, QString::fromLatin1(c.extra))));
        EXPECT_EQ(a.Status().Executar(), c.esperado) << c.cStat;
        EXPECT_EQ(a.Status().cStat, c.cStat);
        EXPECT_EQ(a.Status().xMotivo, QStringLiteral("Servico em Operacao"));
        // Msg is the reason, a line break and then xObs. With xObs "ok" it ends in "\r\nok";
        // without it the line break stays at the end.
        EXPECT_EQ(a.Status().Msg, QString::fromLatin1(c.msg));
        EXPECT_EQ(a.kv.Status(), TStatusKvNFe::stIdle);
    }
}

// The average time in the reply may replace the configured wait, but only with the setting on. A
// tMed of 3 then gives 3000, and otherwise the 777 set beforehand must survive. TMed itself is
// filled in both cases.
TEST(StatusServico, TempoMedioAjustaAEsperaSoQuandoPedido)
{
    for (const bool ajusta : {true, false}) {
        Ambiente a;
        a.kv.Configuracoes().WebServices().AjustaAguardaConsultaRet = ajusta;
        a.kv.Configuracoes().WebServices().AguardarConsultaRet = 777;
        a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"),
                                                   Documento(107, QStringLiteral("<tMed>3</tMed>"))));
        a.Status().Executar();
        EXPECT_EQ(a.Status().TMed, 3);
        EXPECT_EQ(a.kv.Configuracoes().WebServices().AguardarConsultaRet, ajusta ? 3000u : 777u);
    }
}

// The correction needs both the right state and a large enough lead. A reply 120 minutes ahead
// loses an hour for AC but not for SP, and one 50 minutes ahead is left alone for AC too.
TEST(StatusServico, HoraDoSVRSCorrigidaSoDaqueleHost)
{
    const QDateTime agora = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00-03:00"), Qt::ISODate);
    struct Caso {
        const char* uf;
        int minutos;
        int corrigido;
    };
    for (const Caso& c : {Caso{"AC", 120, 1}, Caso{"SP", 120, 0}, Caso{"AC", 50, 0}}) {
        Ambiente a;
        a.kv.Configuracoes().WebServices().SetUF(QString::fromLatin1(c.uf));
        // The service asks this function for the present time. A fixed answer keeps the lead at
        // exactly the minutes of the case, however long the exchange takes.
        a.Status().Agora = [agora] { return agora; };
        // The instant was parsed with a -03:00 offset, which addSecs keeps and the ISO text writes
        // out, so the result does not depend on the time zone of the machine.
        const QDateTime resp = agora.addSecs(c.minutos * 60);
        a.sefaz.Responder(SefazFalsa::RespostaSoap(
            QStringLiteral("nfeResultMsg"),
            Documento(107, QStringLiteral("<dhRecbto>%1</dhRecbto>").arg(resp.toString(Qt::ISODate)))));
        a.Status().Executar();
        // For AC at 120 minutes the reply says 12:00 and the service must show 11:00. Where
        // corrigido is 0 nothing is subtracted.
        EXPECT_EQ(a.Status().dhRecbto, resp.addSecs(-3600 * c.corrigido)) << c.uf << c.minutos;
    }
}

// Calls the correction directly to pin its limit. A gap of up to 50 minutes either way is kept,
// and a larger one loses an hour whatever its sign: 51 becomes -9 and -120 becomes -180.
TEST(StatusServico, HoraCorrigidaPelaTabela)
{
    const QDateTime agora = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00-03:00"), Qt::ISODate);
    struct Caso {
        int minutos;
        int esperado;
    };
    for (const Caso& c : {Caso{120, 60}, Caso{-120, -180}, Caso{50, 50}, Caso{-50, -50}, Caso{51, -9}})
        EXPECT_EQ(agora.secsTo(CorrigirHoraSVRS(agora.addSecs(c.minutos * 60), agora)), c.esperado * 60) << c.minutos;
}

// Compares the whole body, so a change in spacing, in attribute order or in the order of the
// namespaces fails here even if the XML means the same.
TEST(StatusServico, EnvelopeGravadoByteAByte)
{
    Ambiente a;
    a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107)));
    a.Status().Executar();
    // The list is kept in a local so that the reference taken from its front stays valid below.
    const auto pedidos = a.sefaz.Servidor().Pedidos();
    // An ASSERT, not an EXPECT, because front on an empty list is undefined.
    ASSERT_EQ(pedidos.size(), 1);
    const auto& p = pedidos.front();
    EXPECT_EQ(p.caminho, QByteArray("/SP/NfeStatusServico"));
    EXPECT_EQ(p.corpo,
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
                         "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><consStatServ "
                         "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
                         "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>"));
    // The header must name the charset once; a second one, added by another layer, would make the
    // count 2.
    const QByteArray tipo = p.Cabecalho("Content-Type");
    EXPECT_EQ(tipo.count("charset"), 1) << tipo.constData();
    // The action is sent inside double quotes, and it is the namespace of nfeDadosMsg followed by
    // the operation name.
    EXPECT_EQ(p.Cabecalho("SOAPAction"),
              QByteArray("\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\""));
}

// Version 3.10 puts the state code and the data version in a SOAP header, which the 4.00 envelope
// of the test before does not have. The namespace also changes, to NfeStatusServico2.
TEST(StatusServico, CabecalhoNoLeiauteAntigo)
{
    Ambiente a;
    a.kv.Configuracoes().Geral().SetVersaoDF(TVersaoDF::ve310);
    a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107)));
    a.Status().Executar();
    ASSERT_EQ(a.sefaz.Servidor().Pedidos().size(), 1);
    const QByteArray corpo = a.sefaz.Servidor().Pedidos().front().corpo;
    EXPECT_TRUE(corpo.contains("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                               "NfeStatusServico2\"><cUF>35</cUF><versaoDados>"))
        << corpo.constData();
    EXPECT_EQ(a.Status().HeaderElement, QStringLiteral("nfeCabecMsg"));
}

// The services table can override the namespace and the action. An action of its own is sent in
// quotes, while "*" leaves the header empty, without even the quotes.
TEST(StatusServico, AcaoDaSecaoDaTabela)
{
    struct Caso {
        const char* acao;
        QByteArray enviada;
    };
    for (const Caso& c : {Caso{"urn:acao-propria", "\"urn:acao-propria\""}, Caso{"*", ""}}) {
        // The first argument adds the two sections and the second adds the keys that point to them
        // by name. Both are needed for the overrides to be found.
        Ambiente a(QStringLiteral("[WSDL_T]\nNfeStatusServico_4.00=urn:servico-proprio\n\n[SoapAction_T]\n"
                                  "NfeStatusServico_4.00=%1\n")
                       .arg(QString::fromLatin1(c.acao)),
                   QStringLiteral("WSDL=WSDL_T\nSoapAction=SoapAction_T\n"));
        a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107)));
        a.Status().Executar();
        ASSERT_EQ(a.sefaz.Servidor().Pedidos().size(), 1);
        const auto p = a.sefaz.Servidor().Pedidos().front(); // a copy: the list is a temporary
        EXPECT_EQ(p.Cabecalho("SOAPAction"), c.enviada) << c.acao;
        // The namespace override must hold in both cases, since "*" concerns the action alone.
        EXPECT_TRUE(p.corpo.contains("<nfeDadosMsg xmlns=\"urn:servico-proprio\">")) << p.corpo.constData();
    }
}

// An exception the service does not foresee is wrapped: its own heading, the fixed line, then the
// exception's text. The accent in the heading needs fromUtf8.
TEST(StatusServico, ExcecaoInesperadaLevaOTextoDoServico)
{
    Ambiente a;
    a.kv.OnTransmit = [](const QByteArray&, const QString&, const QString&, const QString&, QByteArray&, int&,
                         int&) { throw std::runtime_error("quebrou"); };
    EXPECT_EQ(a.Falha(),
              QString::fromUtf8("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\nquebrou"));
}

// Each block builds its own environment, so a scripted reply, a log line or a certificate cannot
// leak into the next failure.
TEST(StatusServico, FalhasDaTroca)
{
    {
        Ambiente a;
        a.sefaz.Responder("<soap:Fault>falhou</soap:Fault>", 500);
        const QString m = a.Falha();
        EXPECT_TRUE(m.contains(QStringLiteral("Erro HTTP: 500"))) << m.toStdString();
    }
    {
        // The exchange itself works here, but the body has no result element. The message then
        // carries the raw body, which shows what the server sent.
        Ambiente a;
        a.sefaz.Responder("<semResultado/>");
        EXPECT_EQ(a.Falha(), QString::fromUtf8("Erro ao obter resposta do webservice.\r\n<semResultado/>"));
    }
    {
        Ambiente a;
        a.sefaz.Silenciar();
        // A timeout has its own exception type, so the type is caught and not just the text. An
        // exception of another type would leave the block and fail the test.
        try {
            a.Status().Executar();
            ADD_FAILURE() << "sem falha";
        } catch (const EKvDFeExceptionTimeOut& e) {
            EXPECT_EQ(MensagemDaExcecao(e), QStringLiteral("Connection Time Out"));
        }
        EXPECT_TRUE(a.log.contains(QStringLiteral("ERRO: Connection Time Out"))) << a.log.join('|').toStdString();
    }
    {
        // An expired certificate must be caught before connecting. No request and no refused
        // handshake together show that the check was local and the server was never asked.
        Ambiente a;
        a.kv.Configuracoes().Certificados().SetDadosPFX(Certs().vencido.pfx);
        a.kv.Configuracoes().Certificados().SetSenha(CertificadosDeTeste::Senha);
        EXPECT_TRUE(a.Falha().startsWith(QString::fromUtf8("Data de Validade do Certificado já expirou: ")))
            << a.Falha().toStdString();
        EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
        EXPECT_EQ(a.sefaz.Servidor().HandshakesRecusados(), 0);
    }
}

TEST(StatusServico, SemCertificadoDoClienteRecusado)
{
    Ambiente a;
    // The service turns the client certificate on in its clear; turned off after it, the
    // handshake goes without one and the fake must refuse it.
    a.kv.OnStatusChange = [&] { a.kv.SSLRef().SetUseCertificateHTTP(false); };
    const QString m = a.Falha();
    EXPECT_TRUE(m.startsWith(QStringLiteral("Erro Interno: "))) << m.toStdString();
    // No request but one refused handshake: the connection was tried and TLS ended it. With an
    // expired certificate, in the test above, both counts are zero.
    EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
    EXPECT_EQ(a.sefaz.Servidor().HandshakesRecusados(), 1);
}

// The client must refuse a server whose certificate comes from another authority, before it sends
// the request.
TEST(StatusServico, ServidorDeOutraCARecusado)
{
    Ambiente a;
    // The second fake differs in its server certificate and key; the CA passed last is the usual
    // one.
    SefazFalsa falsa(Certs().servidorOutraCA.certPem, Certs().servidorOutraCA.chavePem, Certs().caPem);
    a.kv.Configuracoes().Arquivos().SetIniServicos(falsa.EscreverIniServicos());
    // The new path alone does not change the addresses in use. The table has to be loaded again
    // for the request to go to the second fake.
    a.kv.CarregarTabelaServicos(false);
    EXPECT_FALSE(a.Falha().isEmpty());
    EXPECT_TRUE(falsa.Servidor().Pedidos().isEmpty());
}

// A contingency form decides the address by itself, so SP goes to SVC-AN or SVC-RS. In normal
// emission the state decides: PR has its own address and RJ is served by SVRS.
TEST(StatusServico, EnderecoPorFormaDeEmissao)
{
    struct Caso {
        TKvTipoEmissao forma;
        const char* uf;
        const char* caminho;
    };
    for (const Caso& c : {Caso{TKvTipoEmissao::teSVCAN, "SP", "/SVC-AN/NfeStatusServico"},
                          Caso{TKvTipoEmissao::teSVCRS, "SP", "/SVC-RS/NfeStatusServico"},
                          Caso{TKvTipoEmissao::teNormal, "PR", "/PR/NfeStatusServico"},
                          Caso{TKvTipoEmissao::teNormal, "RJ", "/SVRS/NfeStatusServico"}}) {
        Ambiente a;
        a.kv.Configuracoes().Geral().FormaEmissao = c.forma;
        a.kv.Configuracoes().WebServices().SetUF(QString::fromLatin1(c.uf));
        a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107)));
        a.Status().Executar();
        ASSERT_EQ(a.sefaz.Servidor().Pedidos().size(), 1);
        EXPECT_EQ(a.sefaz.Servidor().Pedidos().front().caminho, QByteArray(c.caminho));
    }
}

// The request must be on disk even when no answer comes, so the fake stays silent and the failure
// is ignored.
TEST(StatusServico, ArquivosDoPedidoComUmCarimbo)
{
    Ambiente a;
    a.kv.Configuracoes().Geral().Salvar = true;
    a.kv.Configuracoes().WebServices().Salvar = true;
    a.sefaz.Silenciar();
    a.Falha();
    // Sorting by name fixes the order of the two files: after the common part, "-" sorts before
    // ".", so the SOAP envelope comes first.
    const QStringList arqs = QDir(a.dir.path()).entryList({QStringLiteral("*ped-sta*")}, QDir::Files, QDir::Name);
    ASSERT_EQ(arqs.size(), 2) << arqs.join(' ').toStdString();
    EXPECT_TRUE(arqs[0].endsWith(QStringLiteral("-ped-sta-soap.xml")));
    EXPECT_TRUE(arqs[1].endsWith(QStringLiteral("-ped-sta.xml")));
    // The first 14 characters are the time stamp. Both names must share one reading of the clock,
    // or a pair written across a change of second would no longer match.
    EXPECT_EQ(arqs[0].left(14), arqs[1].left(14));
}

} // namespace

namespace {

// Three different codes show which script answered. The status service must take its own reply,
// 109, and neither the 107 kept for another service nor the common 108.
TEST(SefazFalsa, CadaServicoRespondeDoSeuRoteiro)
{
    Ambiente a;
    kalvo::teste::RespostaRoteirizada propria;
    propria.corpo = SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107));
    a.sefaz.Roteirizar(QStringLiteral("SP"), QStringLiteral("NfeAutorizacao"), propria);
    propria.corpo = SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(109));
    a.sefaz.Roteirizar(QStringLiteral("SP"), QStringLiteral("NfeStatusServico"), propria);
    a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(108)));
    EXPECT_FALSE(a.Status().Executar());
    EXPECT_EQ(a.Status().cStat, 109);
    // A reply scripted for one service is used up by one call, so the second call falls back to
    // the common script and gets 108.
    EXPECT_FALSE(a.Status().Executar());
    EXPECT_EQ(a.Status().cStat, 108);
}

// The table has a section for NFe and none for NFC-e, the model in use here. The service must
// report the missing section and not borrow the address of the other model.
TEST(StatusServico, SecaoAusenteNaTabela)
{
    Ambiente a;
    QFile ini(a.dir.filePath(QStringLiteral("so-nfe.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[NFe_SP_H]\nNfeStatusServico_4.00=https://localhost:1/x\n");
    // Closing writes the buffered text to disk, which has to happen before the table is loaded
    // from the file.
    ini.close();
    a.kv.Configuracoes().Arquivos().SetIniServicos(ini.fileName());
    a.kv.CarregarTabelaServicos(false);
    const QString m = a.Falha();
    EXPECT_TRUE(m.startsWith(QString::fromUtf8("Sessão \"NFCe_SP_H\", não encontrada no arquivo "))) << m.toStdString();
    EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
}

} // namespace

namespace {

// The callback notes the status at each change. There must be exactly two, the service's own and
// then idle, whether the exchange works or ends in HTTP 500; otherwise a screen would go on
// showing a finished call.
TEST(StatusServico, ComponenteMostraOServicoDuranteATroca)
{
    for (const bool falha : {false, true}) {
        Ambiente a;
        QList<TStatusKvNFe> vistos;
        a.kv.OnStatusChange = [&] { vistos << a.kv.Status(); };
        if (falha)
            a.sefaz.Responder("<f/>", 500);
        else
            a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107)));
        a.Falha();
        EXPECT_EQ(vistos, (QList<TStatusKvNFe>{TStatusKvNFe::stNFeStatusServico, TStatusKvNFe::stIdle})) << falha;
    }
}

// The model is read from characters 21 and 22 of the access key: 55 gives NFe and 65 gives NFC-e,
// whatever is configured. Another value, such as 59, or an empty key falls back to the configured
// model.
TEST(ServicoNFe, ModeloPelaChave)
{
    struct Caso {
        const char* chave;
        TModeloDF configurado;
        TModeloDF esperado;
    };
    for (const Caso& c : {Caso{"35261211222333000181550010000000011000000019", TModeloDF::moNFCe, TModeloDF::moNFe},
                          Caso{" 35261211222333000181650010000000011000000019 ", TModeloDF::moNFe, TModeloDF::moNFCe},
                          Caso{"35261211222333000181590010000000011000000019", TModeloDF::moNFCe, TModeloDF::moNFCe},
                          Caso{"35261211222333000181590010000000011000000019", TModeloDF::moNFe, TModeloDF::moNFe},
                          Caso{"", TModeloDF::moNFCe, TModeloDF::moNFCe}}) {
        TKvNFe kv;
        kv.Configuracoes().Geral().SetModeloDF(c.configurado);
        EXPECT_EQ(kv.WebServices().StatusServico().ModeloPelaChave(QString::fromLatin1(c.chave)), c.esperado)
            << c.chave;
    }
}

} // namespace

namespace {

// The rows come in pairs of neighbouring days around a change. The first day of summer time counts
// as inside and the day it ends as outside: 2018-02-17 is true and 2018-02-18 is false.
TEST(StatusServico, HorarioDeVerao)
{
    struct Caso {
        const char* data;
        const char* uf;
        bool esperado;
    };
    // The start moves from the third Sunday of October in 2017 to the first Sunday of November in
    // 2018. From the end in February 2019 on, SP has no summer time.
    for (const Caso& c : {Caso{"2017-10-15", "SP", true}, Caso{"2017-10-14", "SP", false},
                          Caso{"2018-02-17", "SP", true}, Caso{"2018-02-18", "SP", false},
                          Caso{"2015-02-21", "RJ", true}, Caso{"2015-02-22", "RJ", false},
                          Caso{"2012-02-25", "PR", true}, Caso{"2012-02-26", "PR", false}, // carnival Sunday: a week later
                          Caso{"2018-11-04", "MG", true}, Caso{"2018-11-03", "MG", false},
                          Caso{"2019-02-16", "GO", true}, Caso{"2019-02-17", "GO", false},
                          Caso{"2019-11-10", "SP", false}, Caso{"2026-01-10", "SP", false},
                          Caso{"2017-12-01", "BA", false}, Caso{"2017-12-01", "RS", false}})
        EXPECT_EQ(HorarioDeVerao(QDate::fromString(QString::fromLatin1(c.data), Qt::ISODate), QString::fromLatin1(c.uf)),
                  c.esperado)
            << c.data << " " << c.uf;
    // With the state given, summer time matters. In December 2017 SP observes it, so a reply two
    // hours ahead is kept; BA does not, so 7200 seconds ahead become 3600.
    const QDateTime verao = QDateTime::fromString(QStringLiteral("2017-12-01T10:00:00-03:00"), Qt::ISODate);
    EXPECT_EQ(CorrigirHoraSVRS(verao.addSecs(7200), verao, QStringLiteral("SP")), verao.addSecs(7200));
    EXPECT_EQ(CorrigirHoraSVRS(verao.addSecs(7200), verao, QStringLiteral("BA")), verao.addSecs(3600));
}

} // namespace

namespace {

// In version 3.10, BA has its own service name and an action that includes the operation, but only
// for NFe in normal emission. Each later row changes one of model, form or state, and that is
// enough to return to NfeStatusServico2.
TEST(StatusServico, OperacaoDoLeiauteAntigo)
{
    const QString wsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");
    struct Caso {
        const char* uf;
        TModeloDF modelo;
        TKvTipoEmissao forma;
        const char* servico;
        const char* acao;
    };
    for (const Caso& c : {Caso{"BA", TModeloDF::moNFe, TKvTipoEmissao::teNormal, "NfeStatusServico",
                               "NfeStatusServico/NfeStatusServicoNF"},
                          Caso{"BA", TModeloDF::moNFCe, TKvTipoEmissao::teNormal, "NfeStatusServico2",
                               "NfeStatusServico2"},
                          Caso{"BA", TModeloDF::moNFe, TKvTipoEmissao::teSVCAN, "NfeStatusServico2",
                               "NfeStatusServico2"},
                          Caso{"SP", TModeloDF::moNFe, TKvTipoEmissao::teNormal, "NfeStatusServico2",
                               "NfeStatusServico2"}}) {
        SCOPED_TRACE(c.servico);
        Ambiente a;
        auto& cfg = a.kv.Configuracoes();
        cfg.Geral().SetVersaoDF(TVersaoDF::ve310);
        cfg.Geral().SetModeloDF(c.modelo);
        cfg.Geral().FormaEmissao = c.forma;
        cfg.WebServices().SetUF(QString::fromLatin1(c.uf));
        a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107)));
        a.Status().Executar();
        ASSERT_EQ(a.sefaz.Servidor().Pedidos().size(), 1);
        const auto p = a.sefaz.Servidor().Pedidos().front(); // a copy: the list is a temporary
        EXPECT_EQ(p.Cabecalho("SOAPAction"), ("\"" + wsdl + QString::fromLatin1(c.acao) + "\"").toUtf8());
        // The header and the data message must carry the same namespace, so it is built once and
        // looked for in both.
        const QByteArray ns = ("xmlns=\"" + wsdl + QString::fromLatin1(c.servico) + "\"").toUtf8();
        // The state code comes from the configuration, so the table need not repeat the number for
        // each state.
        EXPECT_TRUE(p.corpo.contains("<nfeCabecMsg " + ns + "><cUF>" +
                                     QByteArray::number(cfg.WebServices().UFCodigo()) +
                                     "</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg>"))
            << p.corpo.constData();
        EXPECT_TRUE(p.corpo.contains("<nfeDadosMsg " + ns + "><consStatServ "));
        EXPECT_TRUE(p.corpo.contains("versao=\"3.10\""));
    }
}

// Goes further than the earlier test of the same refusal by fixing the text the user sees: the
// transport's error number, an HTTP status of 0 because no reply was received, and the address
// tried.
TEST(StatusServico, ServidorDeOutraCARecusadoComOTextoDoTransporte)
{
    Ambiente a;
    SefazFalsa falsa(Certs().servidorOutraCA.certPem, Certs().servidorOutraCA.chavePem, Certs().caPem);
    a.kv.Configuracoes().Arquivos().SetIniServicos(falsa.EscreverIniServicos());
    a.kv.CarregarTabelaServicos(false);
    const QString m = a.Falha();
    const QString url = falsa.Url(QStringLiteral("SP"), QStringLiteral("NfeStatusServico"));
    EXPECT_TRUE(m.startsWith(QStringLiteral("Erro Interno: 12175\r\nErro HTTP: 0\r\nURL: ") + url + QStringLiteral("\r\n")))
        << m.toStdString();
    // The log must hold the very message that was raised, after its prefix, so the two can be
    // matched.
    EXPECT_TRUE(a.log.contains(QStringLiteral("ERRO: ") + m));
    EXPECT_TRUE(falsa.Servidor().Pedidos().isEmpty());
    // The fake counts the broken handshake on its side too, which proves that the client did reach
    // it and gave up during TLS.
    EXPECT_EQ(falsa.Servidor().HandshakesRecusados(), 1);
}

// Faults scripted for the status service alone: the common script still answers the next call.
TEST(SefazFalsa, FalhasPorServico)
{
    struct Caso {
        const char* nome;
        // The fault methods are overloaded, and this pointer type picks the form that takes a
        // state and a service.
        void (SefazFalsa::*falha)(const QString&, const QString&);
        const char* inicio;
    };
    for (const Caso& c : {Caso{"reset", &SefazFalsa::Resetar, "Erro Interno: 1203"},
                          Caso{"invalida", &SefazFalsa::ResponderInvalido, "Erro Interno: 12152\r\n"},
                          Caso{"silencio", &SefazFalsa::Silenciar, "Connection Time Out"}}) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        (a.sefaz.*c.falha)(QStringLiteral("SP"), QStringLiteral("NfeStatusServico"));
        // The common reply is set before the first call, yet the fault has to win because it is
        // scripted for this service. Once used up, it leaves the 107 to the second call.
        a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), Documento(107)));
        const QString m = a.Falha();
        EXPECT_TRUE(m.startsWith(QString::fromLatin1(c.inicio))) << m.toStdString();
        EXPECT_TRUE(a.Status().Executar());
        // One request for the failed call and one for the good one: the failure happened after the
        // request arrived, and the service did not retry by itself.
        EXPECT_EQ(a.sefaz.Servidor().Pedidos().size(), 2);
    }
}

} // namespace
