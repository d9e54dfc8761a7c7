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

bool VerificarComXmlSec(const QString& xml, QString& saida)
{
    QTemporaryDir dir;
    const auto gravar = [&](const QString& nome, const QByteArray& dados) {
        QFile f(dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(dados);
        return f.fileName();
    };
    const QString ca = gravar(QStringLiteral("ca.pem"), CertificadosDeTeste::Instancia().caPem);
    const QString arq = gravar(QStringLiteral("evento.xml"), xml.toUtf8());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), ca,
                                        QStringLiteral("--id-attr:Id"), QStringLiteral("infEvento"), arq});
    if (!p.waitForFinished(30000))
        return false;
    saida = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The emission key of the test company.
QString Chave()
{
    const QString base = QStringLiteral("3524011234567800019555001000000123100000123");
    int digito = 0;
    CalcularDigitoChaveAcesso(base, digito);
    return base + QString::number(digito);
}

TEST(EsquemaDosEventos, AssinadosValidamEVerificam)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("KALVO_SCHEMAS_NFE"));
    struct Caso {
        TKvTipoEvento tipo;
        const char* esquema;
    };
    const Caso casos[] = {
        {teCancelamento, "envEventoCancNFe_v1.00.xsd"},
        {teCancSubst, "envEventoCancSubst_v1.00.xsd"},
        {teConcFinanceira, "envEventoEConf_v1.00.xsd"},
        {teEPECNFe, "envEPEC_v1.00.xsd"},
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
        inf.chNFe = Chave();
        inf.nSeqEvento = 1;
        inf.dhEvento = QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0));
        inf.detEvento.cOrgaoAutor = 35;
        inf.detEvento.verAplic = QStringLiteral("Kalvo 1.0");
        inf.detEvento.nProt = QStringLiteral("135240000000001");
        inf.detEvento.xJust = QStringLiteral("Erro na digitacao do pedido");
        inf.detEvento.chNFeRef = Chave();
        inf.detEvento.dhEmi = QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0));
        inf.detEvento.tpNF = TTipoNFe::tnSaida;
        inf.detEvento.IE = QStringLiteral("123456789012");
        inf.detEvento.dest = {QStringLiteral("SP"), QStringLiteral("12345678909"), {}, {}};
        inf.detEvento.vNF = Currency::FromString(QStringLiteral("100,00"));
        inf.detEvento.vICMS = Currency::FromString(QStringLiteral("18,00"));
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
            dinheiro.tPag = TTipoPagamento::fpDinheiro;
            dinheiro.indPag = TIndicadorPagamento::ipNenhum;
            dinheiro.vPag = Currency::FromString(QStringLiteral("40,00"));
            dinheiro.dPag = QDate(2024, 1, 15);
        }
        ASSERT_TRUE(lote.GerarXml());

        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        ssl.SetDadosPFX(CertificadosDeTeste::Instancia().empresa.pfx);
        ssl.SetSenha(CertificadosDeTeste::Senha);
        const QString assinado = ssl.Assinar(lote.XmlEnvio, QStringLiteral("evento"), QStringLiteral("infEvento"));
        QString erro;
        EXPECT_TRUE(ssl.Validar(assinado, Esquema(c.esquema), erro)) << c.esquema << " " << erro.toStdString()
                                                                       << "\n" << assinado.toStdString();
        QString saida;
        EXPECT_TRUE(VerificarComXmlSec(assinado, saida)) << saida.toStdString();
    }
}

} // namespace
} // namespace kalvo::nfe
