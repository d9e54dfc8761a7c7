// The authorisation of an NFC-e against the fake tax authority: the synchronous answer, the
// guards that stop a batch before it is sent or the note is changed, and the zipped batch.

#include "AmbienteEnvio.h"

#include "nfe/services/KvNFeProtocolo.h"
#include "nfe/services/KvNFeWebServices.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// Joins the folder named by the environment variable KALVO_SCHEMAS_NFE, a slash and the file name.
// With the variable unset qgetenv gives an empty array, so the path turns into
// "/procNFe_v4.00.xsd" and points at the root of the disk rather than at the schemas.
QString Schema(const char* nome)
{
    return QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE")) + QLatin1Char('/') + QString::fromLatin1(nome);
}

// Follows one accepted note from the send to the disk: the fake authority's answer is queued
// first, Enviar signs and sends, and then the note, the service object, the saved file and the
// recorded requests are each compared with that one exchange.
TEST(Autorizacao, NFCeAutorizadaGanhaONfeProcEOArquivo)
{
    AmbienteEnvio a;
    // Saving is switched on here and aimed at a folder below the fixture's own directory, which is
    // the folder listed further down to find the written file.
    a.kv.Configuracoes().Arquivos().Salvar = true;
    a.kv.Configuracoes().Arquivos().PathNFe = a.dir.filePath(QStringLiteral("nfce"));
    NotaFiscal& n = a.NovaNota();
    // the answer's protocol agrees with the signature the send is about to make
    n.Assinar();
    // The answer has two levels: 104 is the status of the batch, and the protocol inside it
    // carries the result of the note. ProtocoloDe without a code builds the accepting one.
    a.Responder("NfeAutorizacao", RetEnviNFe(104, AmbienteEnvio::ProtocoloDe(n).Xml()));

    // The arguments are the batch number, then whether to print, to send synchronously and to zip
    // the batch.
    EXPECT_TRUE(a.kv.Enviar(QStringLiteral("1"), false, true, false));
    EXPECT_TRUE(n.Confirmada());
    EXPECT_EQ(n.NFe().procNFe.nProt, QStringLiteral("135260000000001"));
    EXPECT_EQ(n.NFe().procNFe.verAplic, QStringLiteral("SP_NFE_PL009_V4"));
    // The service object keeps the protocol number as well as the note, so a caller can read it
    // from either place.
    EXPECT_EQ(a.kv.WebServices().Enviar().Protocolo, QStringLiteral("135260000000001"));

    const QString xml = n.XMLOriginal();
    // The nfeProc is built around a note that may carry an XML declaration of its own. One left in
    // the middle would make the result ill-formed, hence the exact count instead of a mere search.
    EXPECT_EQ(xml.count(QStringLiteral("<?xml")), 1);
    EXPECT_TRUE(SemDeclaracaoXml(xml).startsWith(
        QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe xmlns=")));
    QString erro;
    // The declaration is taken off before validating, and the validator's own message is shown on
    // failure through erro.
    EXPECT_TRUE(a.kv.SSLRef().Validar(SemDeclaracaoXml(xml), Schema("procNFe_v4.00.xsd"), erro)) << erro.toStdString();
    QString saida;
    // Wrapping must leave the signed content as it was: the signature has to verify inside the
    // nfeProc too, not only in the note by itself.
    EXPECT_TRUE(VerificarComXmlSec(xml, saida)) << saida.toStdString();

    const QStringList arquivos = AmbienteEnvio::Arquivos(a.dir.filePath(QStringLiteral("nfce")));
    // An ASSERT, because front() on an empty list in the next lines would be undefined behaviour.
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(arquivos.front().endsWith(n.NumID() + QStringLiteral("-nfe.xml")));
    QFile f(arquivos.front());
    f.open(QIODevice::ReadOnly);
    // Both sides lose their declaration first, so the comparison covers the document and not
    // whether the file or the note in memory carries that line.
    EXPECT_EQ(SemDeclaracaoXml(QString::fromUtf8(f.readAll())), SemDeclaracaoXml(xml));

    // one exchange: the synchronous answer settled it
    EXPECT_EQ(a.Pedidos("NfeAutorizacao").size(), 1);
    // Asking for a receipt after a synchronous answer would mean a second exchange for a batch
    // already settled.
    EXPECT_EQ(a.Pedidos("NfeRetAutorizacao").size(), 0);
    const QByteArray corpo = a.Pedidos("NfeAutorizacao").front().corpo;
    // Pins the order inside the batch: idLote, then indSinc with 1 for synchronous, then the note
    // itself with no declaration between them. The start of the body is printed on failure, as the
    // whole of it is long.
    EXPECT_TRUE(corpo.contains("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1"
                               "</idLote><indSinc>1</indSinc><NFe xmlns="))
        << corpo.left(600).constData();
}

// A refusal reaches the caller as a raised error, whose text Mensagem returns. The note must come
// out as it went in, ready to be corrected and sent again: same signed XML, no protocol number and
// status 0.
TEST(Autorizacao, NFCeRecusadaNaoMudaANota)
{
    AmbienteEnvio a;
    NotaFiscal& n = a.NovaNota();
    n.Assinar();
    // Copied before the send, to compare with the XML the note holds after the refusal.
    const QString assinado = n.XMLOriginal();
    a.Responder("NfeAutorizacao", RetEnviNFe(104, AmbienteEnvio::ProtocoloDe(n, 539).Xml()));
    // sent with Sincrono off, an NFC-e still goes as synchronous
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.Enviar(QStringLiteral("1"), false, false, false); }),
              QStringLiteral("Rejeicao: motivo 539"));
    // The service reports the status of the protocol, 539, and not the 104 of the batch around it.
    EXPECT_EQ(a.kv.WebServices().Enviar().cStat, 539);
    EXPECT_EQ(n.NFe().procNFe.cStat, 0);
    EXPECT_TRUE(n.NFe().procNFe.nProt.isEmpty());
    EXPECT_EQ(n.XMLOriginal(), assinado);
    EXPECT_TRUE(a.Pedidos("NfeAutorizacao").front().corpo.contains("<indSinc>1</indSinc>"));
    EXPECT_EQ(a.Pedidos("NfeRetAutorizacao").size(), 0);
}

// A denial lies between the two previous outcomes: the protocol is stored in the note, status and
// number included, but the note does not count as confirmed and its XML is not wrapped in nfeProc.
// The caller still gets an error.
TEST(Autorizacao, UsoDenegadoFicaComOProtocoloSemNfeProc)
{
    AmbienteEnvio a;
    NotaFiscal& n = a.NovaNota();
    n.Assinar();
    const QString assinado = n.XMLOriginal();
    Protocolo p = AmbienteEnvio::ProtocoloDe(n, 110);
    // Replaces the default reason of the fixture, so the error text below can only have come from
    // this protocol.
    p.xMotivo = QStringLiteral("Uso Denegado");
    a.Responder("NfeAutorizacao", RetEnviNFe(104, p.Xml()));
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.Enviar(QStringLiteral("1"), false, true, false); }),
              QStringLiteral("Uso Denegado"));
    EXPECT_EQ(n.NFe().procNFe.cStat, 110);
    EXPECT_EQ(n.NFe().procNFe.nProt, p.nProt);
    EXPECT_FALSE(n.Confirmada());
    EXPECT_EQ(n.XMLOriginal(), assinado);
}

// Drives the service object directly instead of going through Enviar or Envia, to see the plain
// false from Executar together with the state it leaves behind. In none of these cases may a
// protocol be attached to the note.
TEST(Autorizacao, OutrasRespostasDaoFalsoSemAnexar)
{
    struct Caso {
        int lote;
        int protocolo; // 0: no protocol in the answer
        int cStat;
        const char* xMotivo;
    };
    // The expected cStat shows which level wins. With batch 104 the protocol's code is taken, as
    // in 104 with 204 giving 204. With another batch status the batch's own code stands, so 225
    // with a protocol of 100 gives 225, and that 100 must not authorise the note.
    const Caso casos[] = {
        {104, 204, 204, "Rejeicao: motivo 204"},
        {104, 101, 101, "Rejeicao: motivo 101"},
        {103, 0, 103, "Lote recebido com sucesso"}, // processed asynchronously after all
        {215, 0, 215, "Rejeicao: Falha no schema XML"},
        {225, 100, 225, "Rejeicao: Lote nao processado"}, // a protocol in a batch not processed
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cStat);
        // A new environment for each case, so no queued answer, request or note state passes from
        // one to the next.
        AmbienteEnvio a;
        NotaFiscal& n = a.NovaNota();
        n.Assinar();
        const QString prot = c.protocolo ? AmbienteEnvio::ProtocoloDe(n, c.protocolo).Xml() : QString();
        a.Responder("NfeAutorizacao", RetEnviNFe(c.lote, prot, QString::fromLatin1(c.xMotivo)));
        TNFeRecepcao& envio = a.kv.WebServices().Enviar();
        // Clear comes before SetLote, so the number is set on an emptied service. Executar then
        // works on the notes already loaded in the component.
        envio.Clear();
        envio.SetLote(QStringLiteral("1"));
        EXPECT_FALSE(envio.Executar());
        EXPECT_EQ(envio.cStat, c.cStat);
        EXPECT_EQ(envio.xMotivo, QString::fromLatin1(c.xMotivo));
        EXPECT_EQ(envio.Msg, envio.xMotivo);
        EXPECT_EQ(n.NFe().procNFe.cStat, 0);
        EXPECT_FALSE(n.XMLOriginal().contains(QStringLiteral("nfeProc")));
        // A false result must also bring the component back to idle, or it would go on showing a
        // send in progress.
        EXPECT_EQ(a.kv.Status(), TStatusKvNFe::stIdle);
    }
}

// Each limit is tested on both sides of two facts: no note has been signed and the server has
// received no request at all. The limit depends on the model, 1 for NFC-e and 50 for NF-e.
TEST(Autorizacao, LimitesDoLoteAntesDeEnviar)
{
    {
        AmbienteEnvio a;
        a.NovaNota(100);
        a.NovaNota(101);
        // Two notes are one above the limit of the synchronous NFC-e batch, and the message quotes
        // the current count.
        EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.WebServices().Envia(QStringLiteral("1"), true); }),
                  QString::fromUtf8("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. "
                                    "Quantidade atual: 2"));
        EXPECT_TRUE(a.kv.NotasFiscais().Items(0).XMLAssinadoAtual().isEmpty());
        // Looks at every request the server recorded, not only those of the authorisation service,
        // so a call to another service would show as well.
        EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
    }
    const QString texto50 =
        QString::fromUtf8("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
    // the component refuses before signing; the service too, when reached by itself
    for (const bool peloComponente : {true, false}) {
        // A new environment for each route, since the second must not find notes or signatures
        // left by the first.
        AmbienteEnvio a(TModeloDF::moNFe);
        for (int i = 0; i < 51; ++i)
            a.NovaNota(100 + i);
        EXPECT_EQ(Ambiente::Mensagem([&] {
                      if (peloComponente)
                          a.kv.Enviar(QStringLiteral("9"), false);
                      else
                          a.kv.WebServices().Envia(QStringLiteral("9"));
                  }),
                  texto50);
        // All 51 notes are looked at: a guard placed inside the signing loop would leave the first
        // ones signed.
        for (int i = 0; i < 51; ++i)
            EXPECT_TRUE(a.kv.NotasFiscais().Items(i).XMLAssinadoAtual().isEmpty());
        EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
    }
    // fifty go out
    AmbienteEnvio a(TModeloDF::moNFe);
    for (int i = 0; i < 50; ++i)
        a.NovaNota(100 + i);
    // The batch is accepted with a receipt and the receipt query then refuses it. That refusal is
    // the expected error: it can only arrive if fifty notes passed the limit and were sent.
    a.Responder("NfeAutorizacao", RetEnviNFeRecibo(QStringLiteral("351000000000777")));
    a.Responder("NfeRetAutorizacao", RetConsReciNFe(225, QStringLiteral("351000000000777"), {},
                                                    QStringLiteral("Rejeicao: Falha no Schema")));
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.Enviar(QStringLiteral("9"), false); }),
              QStringLiteral("Rejeicao: Falha no Schema"));
    const QByteArray corpo = a.Pedidos("NfeAutorizacao").front().corpo;
    // Counts the opening tags of the notes. The root enviNFe is not counted, as its tag does not
    // begin with "<NFe".
    EXPECT_EQ(corpo.count("<NFe xmlns="), 50);
    EXPECT_TRUE(corpo.contains("<idLote>9</idLote><indSinc>0</indSinc>"));
}

// Finds the limit to the exact character. A first send measures a batch with an unpadded note, and
// the padding for the real cases is worked out from that size.
TEST(Autorizacao, TamanhoDoLoteAte512000Caracteres)
{
    AmbienteEnvio base;
    NotaFiscal& modelo = base.NovaNota();
    const QString assinado = modelo.XMLAssinado();
    base.Responder("NfeAutorizacao", RetEnviNFe(104, AmbienteEnvio::ProtocoloDe(modelo, 539).Xml()));
    // Sent only to have DadosMsg filled in. The queued refusal ends the exchange, and the error it
    // raises is dropped on purpose.
    Ambiente::Mensagem([&] { base.kv.WebServices().Envia(QStringLiteral("1"), true); });
    const qsizetype semNada = base.kv.WebServices().Enviar().DadosMsg.size();

    // a comment inside the note fills the batch to the size wanted
    const auto comPreenchimento = [&](qsizetype tamanho) {
        // sizeof counts the closing NUL, so "<!---->" gives 8 - 1 = 7 characters of comment marks.
        // Were the unpadded batch 5000 characters long, a target of 512000 would need 512000 -
        // 5000 - 7 = 506993 letters.
        const qsizetype falta = tamanho - semNada - qsizetype(sizeof("<!---->") - 1);
        return QString(assinado).replace(QStringLiteral("</NFe>"), QStringLiteral("<!--")
                                                                       + QString(falta, QLatin1Char('x'))
                                                                       + QStringLiteral("--></NFe>"));
    };
    struct Caso {
        qsizetype tamanho;
        const char* falha;
    };
    // 500 * 1024 is 512000, which still passes, so the limit is inclusive. One character more is
    // refused, and the message says 500 for the current size too because it is given in whole
    // Kbytes.
    for (const Caso& c : {Caso{512000, "Rejeicao: motivo 539"},
                          Caso{512001, "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes"}}) {
        SCOPED_TRACE(c.tamanho);
        AmbienteEnvio a;
        a.kv.NotasFiscais().LoadFromString(comPreenchimento(c.tamanho));
        // The protocol can be built from modelo because the note loaded here is the same document
        // with a comment added. It belongs to base, which lives until the end of the test.
        a.Responder("NfeAutorizacao", RetEnviNFe(104, AmbienteEnvio::ProtocoloDe(modelo, 539).Xml()));
        EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.WebServices().Envia(QStringLiteral("1"), true); }),
                  QString::fromUtf8(c.falha));
        if (c.tamanho == 512000) {
            // Confirms that the padding was worked out correctly. Without this the accepted case
            // could pass with a batch well below the limit.
            EXPECT_EQ(a.kv.WebServices().Enviar().DadosMsg.size(), 512000);
            EXPECT_EQ(a.Pedidos("NfeAutorizacao").size(), 1);
        } else {
            EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
        }
    }
}

// The environment is changed in the note's data after signing, so it no longer agrees with the
// configuration. The guard has to notice before anything is sent and still leave the component
// idle.
TEST(Autorizacao, AmbienteDaNotaDiferenteDoConfigurado)
{
    AmbienteEnvio a;
    NotaFiscal& n = a.NovaNota();
    n.Assinar();
    n.NFe().Ide.tpAmb = TKvTipoAmbiente::taProducao;
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.WebServices().Envia(QStringLiteral("1"), true); }),
              QString::fromUtf8("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                "(Configuracoes.WebServices.Ambiente)"));
    EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
    EXPECT_EQ(a.kv.Status(), TStatusKvNFe::stIdle);
}

// The choice of server depends first on the issuer's IE. An empty one leads to SVRS whatever the
// form of emission, while "ISENTO" counts as filled in, so the note follows the usual route: SP
// normally, SVC-AN under teSVCAN.
TEST(Autorizacao, EmissorSemIEVaiAoSVRSMesmoEmContingencia)
{
    struct Caso {
        TKvTipoEmissao emissao;
        const char* ie;
        QByteArray caminho;
    };
    for (const Caso& c : {Caso{TKvTipoEmissao::teNormal, "", "/SVRS/NfeAutorizacao"},
                          Caso{TKvTipoEmissao::teSVCAN, "", "/SVRS/NfeAutorizacao"},
                          Caso{TKvTipoEmissao::teSVCAN, "ISENTO", "/SVC-AN/NfeAutorizacao"},
                          Caso{TKvTipoEmissao::teNormal, "ISENTO", "/SP/NfeAutorizacao"}}) {
        SCOPED_TRACE(c.caminho.constData());
        AmbienteEnvio a;
        NotaFiscal& n = a.NovaNota();
        n.NFe().Emit.IE = QString::fromLatin1(c.ie);
        n.Assinar();
        // The form of emission is taken from the configuration, set after the note has been
        // signed.
        a.kv.Configuracoes().Geral().FormaEmissao = c.emissao;
        // No answer is queued, since only the address matters here. Whatever error the send raises
        // is ignored.
        Ambiente::Mensagem([&] { a.kv.WebServices().Envia(QStringLiteral("1"), true); });
        const auto pedidos = a.sefaz.Servidor().Pedidos();
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_EQ(pedidos.front().caminho, c.caminho);
    }
}

// The digest in the protocol is replaced by one that is not the note's. With ValidarDigest on, the
// send fails and the note keeps its signed XML and status 0. With it off, the same answer confirms
// the note.
TEST(Autorizacao, DigestDoProtocoloQueNaoConfere)
{
    for (const bool validar : {true, false}) {
        SCOPED_TRACE(validar);
        AmbienteEnvio a;
        a.kv.Configuracoes().Geral().ValidarDigest = validar;
        NotaFiscal& n = a.NovaNota();
        n.Assinar();
        const QString assinado = n.XMLOriginal();
        Protocolo p = AmbienteEnvio::ProtocoloDe(n);
        p.digVal = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
        a.Responder("NfeAutorizacao", RetEnviNFe(104, p.Xml()));
        const QString falha = Ambiente::Mensagem([&] { a.kv.WebServices().Envia(QStringLiteral("1"), true); });
        if (validar) {
            EXPECT_EQ(falha, QString::fromUtf8("DigestValue do documento %1 não confere.").arg(n.NumID()));
            EXPECT_EQ(n.NFe().procNFe.cStat, 0);
            EXPECT_EQ(n.XMLOriginal(), assinado);
        } else {
            // An empty text means that nothing was raised, so the differing digest went through
            // because the check was off.
            EXPECT_EQ(falha, QString());
            EXPECT_TRUE(n.Confirmada());
        }
    }
}

// Zipping changes the envelope, meaning the element, the SOAPAction and the method name, but not
// the batch: once unpacked it must equal the plain one character for character.
TEST(Autorizacao, LoteZipadoLevaOLoteCompactado)
{
    AmbienteEnvio a;
    NotaFiscal& n = a.NovaNota();
    n.Assinar();
    // The last argument names the element that wraps the result, as the zipped method answers in
    // one of its own.
    a.Responder("NfeAutorizacao", RetEnviNFe(104, AmbienteEnvio::ProtocoloDe(n).Xml()), "nfeResultMsgZip");
    EXPECT_TRUE(a.kv.Enviar(QStringLiteral("1"), false, true, true));
    EXPECT_TRUE(n.Confirmada());
    const auto pedido = a.Pedidos("NfeAutorizacao").front();
    EXPECT_TRUE(
        pedido.corpo.contains("<nfeDadosMsgZip xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">"));
    EXPECT_EQ(pedido.Cabecalho("SOAPAction"),
              QByteArray("\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLoteZIP\""));
    const QByteArray lote = SefazFalsa::Descompactar(SefazFalsa::ConteudoDe(pedido.corpo, "nfeDadosMsgZip"));
    // The signed XML is read here because XMLOriginal holds the nfeProc once the note is
    // authorised.
    const QString assinado = n.XMLAssinadoAtual();
    // Starting at "<NFe" drops the declaration, so the expected batch has only the one written at
    // its start.
    const QString grupo = assinado.mid(assinado.indexOf(QStringLiteral("<NFe")));
    // The 6 is the length of "</NFe>", kept so that the closing tag stays in the expected text.
    EXPECT_EQ(QString::fromUtf8(lote),
              QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                  "versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc>")
                  + grupo.left(grupo.indexOf(QStringLiteral("</NFe>")) + 6) + QStringLiteral("</enviNFe>"));
}

} // namespace
