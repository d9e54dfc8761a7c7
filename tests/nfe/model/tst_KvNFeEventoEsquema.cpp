/*
 * Takes events through the whole way to a signed document and checks the result from outside the
 * writer. For each type, a batch is filled, written as XML, signed with the test company's
 * certificate, validated against its XSD schema and verified by the xmlsec1 program. Where the
 * envelope schema accepts any detail, the detail is also cut out and validated against its own
 * schema. The schema folder comes from the KALVO_SCHEMAS_NFE environment variable, and xmlsec1
 * must be installed.
 */
#include "CertificadosDeTeste.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using enum TKvTipoEvento;

QString Esquema(const char* nome)
{
    return QDir(QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE"))).filePath(QString::fromLatin1(nome));
}

// Returns true when xmlsec1 accepts the signature with the test authority as its trusted root. The
// text in saida explains a refusal; it stays as the caller passed it if the program does not start
// or does not finish in time.
bool VerificarComXmlSec(const QString& xml, QString& saida)
{
    // The folder and its files are removed when dir goes out of scope, so the process has to end
    // before the function returns.
    QTemporaryDir dir;
    const auto gravar = [&](const QString& nome, const QByteArray& dados) {
        QFile f(dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(dados);
        // The file is closed as the lambda returns, which flushes the data to disk before xmlsec1
        // opens it.
        return f.fileName();
    };
    const QString ca = gravar(QStringLiteral("ca.pem"), CertificadosDeTeste::Instancia().caPem);
    const QString arq = gravar(QStringLiteral("evento.xml"), xml.toUtf8());
    QProcess p;
    // Joins the error output to the normal one, so that the diagnostics of xmlsec1 reach saida
    // too.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The signature refers to the signed element by its Id. Without a DTD, xmlsec1 does not know
    // that this attribute is an identifier, so it is told so for infEvento; otherwise the
    // reference would not resolve.
    p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), ca,
                                        QStringLiteral("--id-attr:Id"), QStringLiteral("infEvento"), arq});
    if (!p.waitForFinished(30000))
        return false;
    saida = QString::fromLocal8Bit(p.readAll());
    // The exit code has a meaning only after a normal exit, so a crash has to be ruled out as
    // well.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The emission key of the test company.
QString Chave(const char* modelo = "55")
{
    // The modelo must have two digits: 20 digits before it and 21 after it make the 43 that the
    // check digit is calculated over.
    const QString base = QStringLiteral("35240112345678000195") + QString::fromLatin1(modelo)
        + QStringLiteral("001000000123100000123");
    int digito = 0;
    CalcularDigitoChaveAcesso(base, digito);
    return base + QString::number(digito);
}

TEST(EsquemaDosEventos, AssinadosValidamEVerificam)
{
    // A missing variable fails the test instead of skipping it. Without this check, Esquema would
    // build paths relative to the current folder.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("KALVO_SCHEMAS_NFE"));
    struct Caso {
        TKvTipoEvento tipo;
        const char* esquema;
        const char* modelo = "55";
        // Rows that give just a type and a schema get model 55 and no separate detail check.
        const char* detalhe = nullptr; // the detail's own schema, when the envelope takes any detail
    };
    // teEPECNFe appears twice because the schema depends on the model in the key: 55 has an
    // envelope of its own, while 65 uses the general one plus a detail schema.
    const Caso casos[] = {
        {teCancelamento, "envEventoCancNFe_v1.00.xsd"},
        {teCancSubst, "envEventoCancSubst_v1.00.xsd"},
        {teConcFinanceira, "envEventoEConf_v1.00.xsd"},
        {teEPECNFe, "envEPEC_v1.00.xsd"},
        {teEPECNFe, "envEvento_v1.00.xsd", "65", "e110140NFCe_v1.00.xsd"},
        {tePedProrrog1, "envEvento_v1.00.xsd", "55", "e111500_v1.00.xsd"},
        {teCanPedProrrog1, "envEvento_v1.00.xsd", "55", "e111502_v1.00.xsd"},
        {teComprEntregaNFe, "envEventoEntregaNFe_v1.00.xsd"},
        {teCancComprEntregaNFe, "envEventoCancEntregaNFe_v1.00.xsd"},
        {teAtorInteressadoNFe, "envEventoAtorInteressado_v1.00.xsd"},
        {teInsucessoEntregaNFe, "envEventoInsucessoNFe_v1.00.xsd"},
        {teCancInsucessoEntregaNFe, "envEventoCancInsucessoNFe_v1.00.xsd"},
    };
    for (const Caso& c : casos) {
        TEventoNFe lote;
        lote.idLote = 1;
        lote.Versao = QStringLiteral("1.00");
        lote.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
        TInfEventoCollectionItem& item = lote.Evento.New();
        TInfEvento& inf = item.InfEvento;
        inf.tpEvento = c.tipo;
        inf.tpAmb = TKvTipoAmbiente::taHomologacao;
        inf.chNFe = Chave(c.modelo);
        inf.nSeqEvento = 1;
        inf.dhEvento = QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0));
        // From here the same detail is filled for each type, with fields of many of them. The
        // writer picks those that belong to the type, so a new type may need its own fields added
        // here.
        inf.detEvento.cOrgaoAutor = 35;
        inf.detEvento.verAplic = QStringLiteral("Kalvo 1.0");
        inf.detEvento.nProt = QStringLiteral("135240000000001");
        inf.detEvento.xJust = QStringLiteral("Erro na digitacao do pedido");
        // The referenced key keeps model 55 even when the event's own key has model 65.
        inf.detEvento.chNFeRef = Chave();
        inf.detEvento.dhEmi = QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0));
        inf.detEvento.tpNF = TTipoNFe::tnSaida;
        inf.detEvento.IE = QStringLiteral("123456789012");
        inf.detEvento.dest = {QStringLiteral("SP"), QStringLiteral("12345678909"), {}, {}};
        inf.detEvento.vNF = Currency::FromString(QStringLiteral("100,00"));
        inf.detEvento.vICMS = Currency::FromString(QStringLiteral("18,00"));
        TDetEvento& d = inf.detEvento;
        d.itemPedido.New() = {1, Currency::FromString(QStringLiteral("2,5"))};
        d.idPedidoCancelado = QStringLiteral("ID111500") + Chave() + QStringLiteral("01");
        d.dhEntrega = QDateTime(QDate(2024, 1, 15), QTime(14, 0, 0));
        d.nDoc = QStringLiteral("12345678909");
        d.xNome = QStringLiteral("Maria da Silva");
        d.latGPS = -23.55052;
        d.longGPS = -46.633308;
        d.hashComprovante = QStringLiteral("YWJjZGVmZ2hpamtsbW5vcHFyc3Q=");
        d.dhHashComprovante = QDateTime(QDate(2024, 1, 15), QTime(14, 5, 0));
        d.nProtEvento = QStringLiteral("135240000000002");
        d.autXML.New().CNPJCPF = QStringLiteral("11222333000181");
        d.tpAutorizacao = TAutorizacao::taPermite;
        d.UF = QStringLiteral("SP");
        d.dhTentativaEntrega = QDateTime(QDate(2024, 1, 15), QTime(9, 0, 0));
        d.nTentativa = 1;
        d.tpMotivo = TtpMotivo::tmOutro;
        d.xJustMotivo = QStringLiteral("Destinatario ausente nas tres visitas");
        d.hashTentativaEntrega = QStringLiteral("YWJjZGVmZ2hpamtsbW5vcHFyc3Q=");
        d.dhHashTentativaEntrega = QDateTime(QDate(2024, 1, 15), QTime(9, 1, 0));
        if (c.tipo == teConcFinanceira) {
            // Two payments: a card one with its transaction data and a cash one.
            TdetPagCollectionItem& cartao = inf.detEvento.detPag.New();
            cartao.indPag = TIndicadorPagamento::ipVista;
            cartao.tPag = TTipoPagamento::fpCartaoCredito;
            cartao.vPag = Currency::FromString(QStringLiteral("60,00"));
            cartao.dPag = QDate(2024, 1, 15);
            cartao.CNPJPag = QStringLiteral("12345678000195");
            cartao.UFPag = QStringLiteral("SP");
            cartao.cAut = QStringLiteral("123456");
            TdetPagCollectionItem& dinheiro = inf.detEvento.detPag.New();
            // The cash payment has no company, state or authorisation data, so the optional part
            // of the group is tested both present and absent.
            dinheiro.tPag = TTipoPagamento::fpDinheiro;
            dinheiro.indPag = TIndicadorPagamento::ipNenhum;
            dinheiro.vPag = Currency::FromString(QStringLiteral("40,00"));
            dinheiro.dPag = QDate(2024, 1, 15);
        }
        ASSERT_TRUE(lote.GerarXml());
        QString erro;
        if (c.detalhe) {
            // The detail on its own, as the event service checks it, in the namespace it inherits.
            const qsizetype i = lote.XmlEnvio.indexOf(QStringLiteral("<detEvento"));
            const qsizetype f = lote.XmlEnvio.indexOf(QStringLiteral("</detEvento>")) + 12;
            QString detalhe = lote.XmlEnvio.mid(i, f - i);
            // The 10 is the length of "<detEvento", so the namespace lands right after the tag
            // name and before versao. Cut out of the envelope, the element loses the namespace
            // declared above it, and the schema would not recognise it.
            detalhe.insert(10, QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
            TDFeSSL validador;
            // Validation needs the XML library alone; no certificate is loaded for this object.
            validador.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
            EXPECT_TRUE(validador.Validar(detalhe, Esquema(c.detalhe), erro))
                << c.detalhe << " " << erro.toStdString() << "\n" << detalhe.toStdString();
        }

        TDFeSSL ssl;
        // Both libraries, the certificate and its password are set before Assinar, which needs
        // them to sign.
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        ssl.SetDadosPFX(CertificadosDeTeste::Instancia().empresa.pfx);
        ssl.SetSenha(CertificadosDeTeste::Senha);
        // The signature covers infEvento and is placed within evento. The signed text is the one
        // validated and verified below; changing it after this point would break the signature.
        const QString assinado = ssl.Assinar(lote.XmlEnvio, QStringLiteral("evento"), QStringLiteral("infEvento"));
        EXPECT_TRUE(ssl.Validar(assinado, Esquema(c.esquema), erro)) << c.esquema << " " << erro.toStdString()
                                                                       << "\n" << assinado.toStdString();
        QString saida;
        // A second check by an independent program: the schema proves the structure, not that the
        // digest and signature values are right.
        EXPECT_TRUE(VerificarComXmlSec(assinado, saida)) << saida.toStdString();
    }
}

} // namespace
} // namespace kalvo::nfe
