#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using enum TKvTipoEvento;

const char* kChave = "35240112345678000195550010000001231000001239";

QString Resultado(int cStat, const char* nProt, const char* dest, const char* extra = "")
{
    return QStringLiteral("<retEvento versao=\"1.00\"><infEvento Id=\"ID%2\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS</verAplic>"
                          "<cOrgao>35</cOrgao><cStat>%1</cStat><xMotivo>Evento registrado &amp; vinculado &lt;ok&gt;"
                          "</xMotivo><chNFe>%3</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento>"
                          "<nSeqEvento>1</nSeqEvento>%4<dhRegEvento>2024-01-15T10:31:00-03:00</dhRegEvento>"
                          "<nProt>%2</nProt>%5</infEvento></retEvento>")
        .arg(cStat)
        .arg(QString::fromLatin1(nProt), QString::fromLatin1(kChave), QString::fromLatin1(dest),
             QString::fromLatin1(extra));
}

QString Resposta(const QString& resultados)
{
    return QStringLiteral("<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>7</idLote>"
                          "<tpAmb>2</tpAmb><verAplic>SP_EVENTOS</verAplic><cOrgao>35</cOrgao><cStat>128</cStat>"
                          "<xMotivo>Lote de Evento Processado</xMotivo>")
        + resultados + QStringLiteral("</retEnvEvento>");
}

TEST(RespostaDeEventos, LoteProcessadoComResultadosEmOrdem)
{
    TRetEventoNFe r;
    r.XmlRetorno = Resposta(Resultado(135, "135240000000010", "<CNPJDest>12345678000195</CNPJDest>")
                            + Resultado(573, "135240000000011", "<CPFDest>12345678909</CPFDest>",
                                        "<chNFePend><chNFePend>35240112345678000195550010000001241000001240"
                                        "</chNFePend></chNFePend>"));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 128);
    EXPECT_EQ(r.idLote, 7);
    ASSERT_EQ(r.retEvento.Count(), 2);
    const TRetInfEvento& a = r.retEvento.Items(0).RetInfEvento;
    const TRetInfEvento& b = r.retEvento.Items(1).RetInfEvento;
    EXPECT_EQ(a.cStat, 135);
    EXPECT_EQ(a.nProt, "135240000000010");
    EXPECT_EQ(a.CNPJDest, "12345678000195");
    EXPECT_EQ(a.tpEvento, teCancelamento);
    EXPECT_EQ(a.xMotivo, "Evento registrado & vinculado <ok>");
    EXPECT_EQ(a.dhRegEvento, QDateTime(QDate(2024, 1, 15), QTime(10, 31, 0)));
    EXPECT_TRUE(a.XML.startsWith("<infEvento"));
    EXPECT_EQ(b.cStat, 573);
    EXPECT_EQ(b.nProt, "135240000000011");
    EXPECT_EQ(b.CNPJDest, "12345678909");
    ASSERT_EQ(b.chNFePend.Count(), 1);
    EXPECT_EQ(b.chNFePend.Items(0).ChavePend, "35240112345678000195550010000001241000001240");
}

TEST(RespostaDeEventos, TextoInvalidoNaoMudaNada)
{
    const QString textos[] = {
        QString(),
        QStringLiteral("isto nao e XML"),
        QStringLiteral("<!DOCTYPE r [<!ENTITY e \"x\">]><retEnvEvento><cStat>&e;</cStat></retEnvEvento>"),
    };
    for (const QString& t : textos) {
        TRetEventoNFe r;
        r.XmlRetorno = t;
        EXPECT_FALSE(r.LerXml()) << t.toStdString();
        EXPECT_EQ(r.cStat, 0);
        EXPECT_EQ(r.retEvento.Count(), 0);
    }
}

TEST(RespostaDeEventos, EventoProcessadoDaCartaDeCorrecao)
{
    TRetEventoNFe r;
    r.XmlRetorno = QStringLiteral(
        "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
        "<infEvento Id=\"ID110110%1\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ>"
        "<chNFe>%1</chNFe><dhEvento>2024-01-15T10:30:00-03:00</dhEvento><tpEvento>110110</tpEvento>"
        "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
        "<descEvento>Carta de Correcao</descEvento><xCorrecao>Endereco de entrega errado</xCorrecao>"
        "</detEvento></infEvento><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<Reference URI=\"#ID110110%1\"/></SignedInfo></Signature></evento>")
                       .arg(QString::fromLatin1(kChave))
        + Resultado(135, "135240000000012", "") + QStringLiteral("</procEventoNFe>");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.InfEvento.tpEvento, teCCe);
    EXPECT_EQ(r.InfEvento.detEvento.xCorrecao, "Endereco de entrega errado");
    // No condition of use in the document: the fixed one.
    EXPECT_EQ(r.InfEvento.detEvento.xCondUso(), CondicaoDeUsoCCe());
    EXPECT_EQ(r.retEvento.Count(), 1);
    EXPECT_TRUE(r.signature.URI.isEmpty()); // it sits inside evento, not under the root
}

TEST(RespostaDeEventos, ItensDaReformaPelaPosicao)
{
    TRetEventoNFe r;
    r.XmlRetorno = QStringLiteral(
        "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"x\"><tpAmb>2</tpAmb>"
        "<chNFe>%1</chNFe><tpEvento>211120</tpEvento><detEvento versao=\"1.00\">"
        "<gConsumo nItem=\"5\"><vIBS>1.50</vIBS><vCBS>nan</vCBS></gConsumo>"
        "<gConsumo nItem=\"9\"><vIBS>2.00</vIBS><DFeReferenciado><chaveAcesso>%1</chaveAcesso><nItem>4</nItem>"
        "</DFeReferenciado></gConsumo></detEvento></infEvento></evento>")
                       .arg(QString::fromLatin1(kChave));
    ASSERT_TRUE(r.LerXml());
    const TgConsumoCollection& g = r.InfEvento.detEvento.gConsumo;
    ASSERT_EQ(g.Count(), 2);
    EXPECT_EQ(g.Items(0).nItem, 1);
    EXPECT_EQ(g.Items(1).nItem, 2);
    EXPECT_DOUBLE_EQ(g.Items(0).vIBS, 1.5);
    EXPECT_DOUBLE_EQ(g.Items(0).vCBS, 0.0);
    EXPECT_EQ(g.Items(1).DFeReferenciado.nItem, 4);
    EXPECT_EQ(r.InfEvento.cOrgao(), 35);
}

TEST(RespostaDeEventos, EventoAssinadoLidoEEscritoDeNovoSaiIgual)
{
    TEventoNFe original;
    original.Versao = QStringLiteral("1.00");
    original.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    TInfEventoCollectionItem& item = original.Evento.New();
    item.InfEvento.tpEvento = teCancelamento;
    item.InfEvento.tpAmb = TKvTipoAmbiente::taHomologacao;
    item.InfEvento.chNFe = QString::fromLatin1(kChave);
    item.InfEvento.nSeqEvento = 1;
    item.InfEvento.dhEvento = QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0));
    item.InfEvento.detEvento.nProt = QStringLiteral("135240000000001");
    item.InfEvento.detEvento.xJust = QStringLiteral("Erro na digitacao do pedido");
    item.signature.URI = QStringLiteral("#ID110111") + QString::fromLatin1(kChave) + QStringLiteral("01");
    item.signature.DigestValue = QStringLiteral("ZGlnZXN0");
    item.signature.SignatureValue = QStringLiteral("YXNzaW5hdHVyYQ==");
    item.signature.X509Certificate = QStringLiteral("Y2VydGlmaWNhZG8=");
    ASSERT_TRUE(original.GerarXml());
    const qsizetype i = original.XmlEnvio.indexOf(QStringLiteral("<evento "));
    const QString evento = original.XmlEnvio.mid(i, original.XmlEnvio.indexOf(QStringLiteral("</envEvento>")) - i);

    TEventoNFe copia;
    copia.Versao = QStringLiteral("1.00");
    copia.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    ASSERT_TRUE(copia.LerXMLFromString(evento));
    EXPECT_EQ(copia.Evento.Items(0).XML, evento);
    EXPECT_EQ(copia.Evento.Items(0).signature.DigestValue, "ZGlnZXN0");
    ASSERT_TRUE(copia.GerarXml());
    EXPECT_EQ(copia.XmlEnvio, original.XmlEnvio);
}

} // namespace
} // namespace kalvo::nfe
