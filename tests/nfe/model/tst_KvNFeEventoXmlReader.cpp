/*
 * Feeds event documents to the reader and checks the typed model that comes out. A reply goes
 * through TRetEventoNFe: its text is put in XmlRetorno, LerXml parses it, the request part lands
 * in InfEvento and the results in the retEvento list. The round trips use TEventoNFe: one event is
 * written with GerarXml, its evento element is cut out of the batch, read into a second object
 * with LerXMLFromString and written again, and the two batch texts must be equal. Resultado and
 * Resposta assemble reply texts, so one result can vary while the batch around it stays the same.
 */
#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using enum TKvTipoEvento;

// A key of 44 digits whose first two, 35, are the state. ItensDaReformaPelaPosicao depends on
// them: its text has no cOrgao element, yet cOrgao() must answer 35.
const char* kChave = "35240112345678000195550010000001231000001239";

// Builds one retEvento. `dest` and `extra` are XML fragments pasted in without escaping, so they
// must be empty or whole elements: `dest` lands between nSeqEvento and dhRegEvento, `extra` after
// nProt. `nProt` is used twice, in the Id and in its own element.
QString Resultado(int cStat, const char* nProt, const char* dest, const char* extra = "")
{
    // The placeholders are filled by number, not by place in the text. The first arg takes %1 for
    // cStat; the call with four texts then fills %2 to %5 in one pass, so a percent sign inside
    // one of those values is not taken for another placeholder.
    return QStringLiteral("<retEvento versao=\"1.00\"><infEvento Id=\"ID%2\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS</verAplic>"
                          "<cOrgao>35</cOrgao><cStat>%1</cStat><xMotivo>Evento registrado &amp; vinculado &lt;ok&gt;"
                          "</xMotivo><chNFe>%3</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento>"
                          "<nSeqEvento>1</nSeqEvento>%4<dhRegEvento>2024-01-15T10:31:00-03:00</dhRegEvento>"
                          "<nProt>%2</nProt>%5</infEvento></retEvento>")
        .arg(cStat)
        .arg(QString::fromLatin1(nProt), QString::fromLatin1(kChave), QString::fromLatin1(dest),
             QString::fromLatin1(extra));
}

// Wraps results in a processed batch. The header uses element names that also occur inside a
// result, such as tpAmb, cStat and xMotivo, with cStat 128 here against 135 or 573 in a result, so
// the tests pass only if the reader keeps the two levels apart.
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
    // The second result differs in two ways: its recipient is a CPF, and it carries a pending key
    // in a chNFePend element nested in another of the same name. The outer one is the list entry,
    // the inner one holds the 44 digits.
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
    // The text holds &amp; and &lt;ok&gt;; the model must hold the decoded characters.
    EXPECT_EQ(a.xMotivo, "Evento registrado & vinculado <ok>");
    EXPECT_EQ(a.dhRegEvento.toString(Qt::ISODate), QStringLiteral("2024-01-15T10:31:00-03:00"));
    // The result keeps its own source text, starting at infEvento and not at the retEvento around
    // it.
    EXPECT_TRUE(a.XML.startsWith("<infEvento"));
    EXPECT_EQ(b.cStat, 573);
    EXPECT_EQ(b.nProt, "135240000000011");
    // CPFDest is stored in the same field as CNPJDest, so 11 digits here against 14 in the first
    // result tell the two apart.
    EXPECT_EQ(b.CNPJDest, "12345678909");
    ASSERT_EQ(b.chNFePend.Count(), 1);
    EXPECT_EQ(b.chNFePend.Items(0).ChavePend, "35240112345678000195550010000001241000001240");
}

// A result without its ambient is read whole; the ambient stays unset, as the batch's does.
TEST(RespostaDeEventos, ResultadoSemAmbiente)
{
    QString resultado = Resultado(135, "135240000000010", "<CNPJDest>12345678000195</CNPJDest>");
    // Makes sure the removal below has one element to take out. If the wording in Resultado
    // changed, the ambient would silently stay and the test would prove nothing. The removal runs
    // before Resposta adds the batch's own tpAmb, which must survive.
    ASSERT_EQ(resultado.count(QStringLiteral("<tpAmb>2</tpAmb>")), 1);
    resultado.remove(QStringLiteral("<tpAmb>2</tpAmb>"));
    TRetEventoNFe r;
    r.XmlRetorno = Resposta(resultado);
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.tpAmb, TKvTipoAmbiente::taHomologacao); // the batch's own
    ASSERT_EQ(r.retEvento.Count(), 1);
    const TRetInfEvento& a = r.retEvento.Items(0).RetInfEvento;
    // Compared with a freshly built result, so the test holds whatever value the type starts with.
    EXPECT_EQ(a.tpAmb, TRetInfEvento().tpAmb);
    EXPECT_EQ(a.cStat, 135);
    EXPECT_EQ(a.nProt, "135240000000010");
    EXPECT_EQ(a.tpEvento, teCancelamento);
}

TEST(RespostaDeEventos, TextoInvalidoNaoMudaNada)
{
    // Three kinds of refusal: nothing at all, text that is not markup, and a well-formed document
    // that declares an entity in a DOCTYPE and uses it in cStat. The last one must be refused too,
    // not read with the entity expanded.
    const QString textos[] = {
        QString(),
        QStringLiteral("isto nao e XML"),
        QStringLiteral("<!DOCTYPE r [<!ENTITY e \"x\">]><retEnvEvento><cStat>&e;</cStat></retEnvEvento>"),
    };
    for (const QString& t : textos) {
        TRetEventoNFe r;
        r.XmlRetorno = t;
        EXPECT_FALSE(r.LerXml()) << t.toStdString();
        // A refused text leaves the object as it was built: status zero and no results. A fresh
        // object per text keeps one case from hiding the next.
        EXPECT_EQ(r.cStat, 0);
        EXPECT_EQ(r.retEvento.Count(), 0);
    }
}

TEST(RespostaDeEventos, EventoProcessadoDaCartaDeCorrecao)
{
    TRetEventoNFe r;
    // One arg call fills the three %1 marks: the Id, chNFe and the signature's Reference. It
    // applies to this literal alone; the result and the closing tag are appended afterwards, so
    // the event and its answer stand side by side under procEventoNFe.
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
    // The items are numbered 5 and 9 in the text but come back as 1 and 2. The nItem inside
    // DFeReferenciado points into another document, so its 4 is kept.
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
    // The text says "nan", which a plain number parser may accept; the reader must give zero and
    // not let it into the model.
    EXPECT_DOUBLE_EQ(g.Items(0).vCBS, 0.0);
    EXPECT_EQ(g.Items(1).DFeReferenciado.nItem, 4);
    EXPECT_EQ(r.InfEvento.cOrgao(), 35);
}

TEST(RespostaDeEventos, EventoAssinadoLidoEEscritoDeNovoSaiIgual)
{
    TEventoNFe original;
    original.Versao = QStringLiteral("1.00");
    // dhEvento below has no offset of its own, so the writer takes the one of the state, -03:00
    // for São Paulo. The text then does not depend on the time zone of the computer running the
    // test.
    original.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    TInfEventoCollectionItem& item = original.Evento.New();
    item.InfEvento.tpEvento = teCancelamento;
    item.InfEvento.tpAmb = TKvTipoAmbiente::taHomologacao;
    item.InfEvento.chNFe = QString::fromLatin1(kChave);
    item.InfEvento.nSeqEvento = 1;
    item.InfEvento.dhEvento = QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0));
    item.InfEvento.detEvento.nProt = QStringLiteral("135240000000001");
    item.InfEvento.detEvento.xJust = QStringLiteral("Erro na digitacao do pedido");
    // The URI is "#" and the event's Id: ID, the kind 110111, the key and the sequence in two
    // digits. Nothing here computes a signature; the four values are carried through as text.
    item.signature.URI = QStringLiteral("#ID110111") + QString::fromLatin1(kChave) + QStringLiteral("01");
    item.signature.DigestValue = QStringLiteral("ZGlnZXN0");
    item.signature.SignatureValue = QStringLiteral("YXNzaW5hdHVyYQ==");
    item.signature.X509Certificate = QStringLiteral("Y2VydGlmaWNhZG8=");
    ASSERT_TRUE(original.GerarXml());
    const qsizetype i = original.XmlEnvio.indexOf(QStringLiteral("<evento "));
    // Cuts from the start of the evento element up to the closing tag of the batch, so the second
    // object is given a single event without its envelope.
    const QString evento = original.XmlEnvio.mid(i, original.XmlEnvio.indexOf(QStringLiteral("</envEvento>")) - i);

    TEventoNFe copia;
    // The version and the zone mode are set again because the whole batches are compared at the
    // end, envelope included, and the copy is given only the event.
    copia.Versao = QStringLiteral("1.00");
    copia.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    ASSERT_TRUE(copia.LerXMLFromString(evento));
    // The item keeps the text it was read from character for character.
    EXPECT_EQ(copia.Evento.Items(0).XML, evento);
    EXPECT_EQ(copia.Evento.Items(0).signature.DigestValue, "ZGlnZXN0");
    ASSERT_TRUE(copia.GerarXml());
    EXPECT_EQ(copia.XmlEnvio, original.XmlEnvio);
}

// Fills the detail of one kind with values of every field that kind writes.
using Preencher = void (*)(TDetEvento&);

TEST(RespostaDeEventos, CadaTipoLidoEEscritoDeNovoSaiIgual)
{
    // `nome` goes into the failure message, `tipo` decides which detail the writer produces, and
    // `preencher` fills the fields of that detail.
    struct Caso {
        const char* nome;
        TKvTipoEvento tipo;
        Preencher preencher;
    };
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // Preencher. A case that needs outside data has to take it from a constant such as kChave.
    const Caso casos[] = {
        {"importacao ZFM", teImporALCZFM,
         [](TDetEvento& d) {
             for (int i = 1; i <= 2; ++i) {
                 TgConsumoZFMCollectionItem& e = d.gConsumoZFM.New();
                 // The values go in by position, in the order the fields are declared, so moving a
                 // field there changes the meaning here without a compile error. The first pass
                 // gives item 1 with 1.25 and 1.5 KG, the second item 2 with 2.5 and 3 KG. The
                 // numbers equal the positions because the reader renumbers such items.
                 e = {i, 1.25 * i, 0.75, {1.5 * i, QStringLiteral("KG")}};
             }
         }},
        {"perecimento do fornecedor", tePerecPerdaRouboFurtoTranspContratFornec,
         [](TDetEvento& d) { d.gPerecimentoForn.New() = {1, 2.5, 1.5, {3.25, QStringLiteral("CX"), 0.4, 0.6}}; }},
        {"perecimento do adquirente", tePerecPerdaRouboFurtoTranspContratAqu,
         [](TDetEvento& d) { d.gPerecimento.New() = {1, 2.5, 1.5, {3.25, QStringLiteral("CX")}}; }},
        {"fornecimento nao realizado", teFornecNaoRealizPagAntec,
         [](TDetEvento& d) { d.gItemNaoFornecido.New() = {1, 4.1, 2.2, {7.125, QStringLiteral("UN")}}; }},
        {"imobilizacao", teImobilizacaoItem,
         [](TDetEvento& d) { d.gImobilizacao.New() = {1, 10, 5, {1, QStringLiteral("PC")}}; }},
        {"combustivel", teSolicApropCredCombustivel,
         [](TDetEvento& d) {
             d.gConsumoComb.New() = {1, 3.3, 1.1, {40.5, QStringLiteral("L")}};
             d.gConsumoComb.New() = {2, 0.5, 0.25, {12, QStringLiteral("L")}};
         }},
        {"credito de bens e servicos", teSolicApropCredBensServicos,
         [](TDetEvento& d) { d.gCredito.New() = {1, 8.75, 4.5}; }},
        {"credito presumido", teSolicApropCredPres,
         [](TDetEvento& d) { d.gCredPres.New() = {1, 100, TcCredPres::cp01, {1.5, 1.5}, {0.9, 0.9}}; }},
        {"consumo pessoal", teDestItemConsPessoal,
         [](TDetEvento& d) {
             TgConsumoCollectionItem& e = d.gConsumo.New();
             // The whole-item assignment comes first: its last pair of braces resets
             // DFeReferenciado, so values put there earlier would be lost.
             e = {1, 1.25, 0.5, {3, QStringLiteral("UN")}, {}};
             e.DFeReferenciado.chaveAcesso = QString::fromLatin1(kChave);
             e.DFeReferenciado.nItem = 7;
         }},
        {"sucessao", teManifPedTransfCredCBSSucessao, [](TDetEvento& d) { d.indAceitacao = TIndAceitacao::iaAceite; }},
        {"previsao de entrega", teAtualizacaoDataPrevisaoEntrega,
         [](TDetEvento& d) { d.dPrevEntrega = QDate(2026, 2, 1); }},
        // The request's item numbers are the document's own, not positions.
        {"pedido de prorrogacao", tePedProrrog2,
         [](TDetEvento& d) {
             d.nProt = QStringLiteral("135240000000001");
             d.itemPedido.New() = {4, Currency::FromString(QStringLiteral("2,5"))};
             d.itemPedido.New() = {7, Currency::FromString(QStringLiteral("1"))};
         }},
        {"comprovante de entrega", teComprEntregaNFe,
         [](TDetEvento& d) {
             d.dhEntrega = QDateTime(QDate(2024, 1, 15), QTime(14, 0, 0));
             d.nDoc = QStringLiteral("12345678909");
             d.xNome = QStringLiteral("Maria da Silva");
             d.latGPS = -23.55052;
             d.longGPS = -46.633308;
             d.hashComprovante = QStringLiteral("YWJjZGVmZ2hpamtsbW5vcHFyc3Q=");
             d.dhHashComprovante = QDateTime(QDate(2024, 1, 15), QTime(14, 5, 0));
         }},
        {"ator interessado", teAtorInteressadoNFe,
         [](TDetEvento& d) {
             d.tpAutor = TTipoAutor::taEmpresa;
             d.autXML.New().CNPJCPF = QStringLiteral("11222333000181");
             d.tpAutorizacao = TAutorizacao::taNaoPermite;
         }},
        {"insucesso na entrega", teInsucessoEntregaNFe,
         [](TDetEvento& d) {
             d.dhTentativaEntrega = QDateTime(QDate(2024, 1, 15), QTime(9, 0, 0));
             d.nTentativa = 12;
             d.tpMotivo = TtpMotivo::tmOutro;
             d.xJustMotivo = QStringLiteral("Destinatario ausente nas tres visitas");
             d.latGPS = -23.55052;
             d.hashTentativaEntrega = QStringLiteral("abcdefghijklmnopqrstuvwxyz0=");
             d.dhHashTentativaEntrega = QDateTime(QDate(2024, 1, 15), QTime(9, 1, 0));
         }},
    };
    for (const Caso& c : casos) {
        TEventoNFe original;
        original.Versao = QStringLiteral("1.00");
        original.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
        TInfEvento& inf = original.Evento.New().InfEvento;
        inf.tpEvento = c.tipo;
        inf.tpAmb = TKvTipoAmbiente::taHomologacao;
        inf.chNFe = QString::fromLatin1(kChave);
        inf.nSeqEvento = 1;
        inf.dhEvento = QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0));
        inf.detEvento.cOrgaoAutor = 35;
        inf.detEvento.tpAutor = TTipoAutor::taEmpresaDestinataria;
        inf.detEvento.verAplic = QStringLiteral("Kalvo 1.0");
        // Runs after the common fields, so a case may replace them, as the "ator interessado" case
        // does with tpAutor.
        c.preencher(inf.detEvento);
        ASSERT_TRUE(original.GerarXml());
        const qsizetype i = original.XmlEnvio.indexOf(QStringLiteral("<evento "));
        const QString evento = original.XmlEnvio.mid(i, original.XmlEnvio.indexOf(QStringLiteral("</envEvento>")) - i);

        TEventoNFe copia;
        copia.Versao = QStringLiteral("1.00");
        copia.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
        ASSERT_TRUE(copia.LerXMLFromString(evento)) << c.nome;
        ASSERT_TRUE(copia.GerarXml());
        // Comparing text and not fields also catches a value the reader drops: the second batch
        // would lack its element.
        EXPECT_EQ(copia.XmlEnvio, original.XmlEnvio) << c.nome;
    }
}

TEST(RespostaDeEventos, InsucessoEPerdasDoFornecedorLidos)
{
    TRetEventoNFe r;
    // One detail mixes elements of several kinds, and the reader takes them together. The kind
    // 112130 matters for gPerecimento: the element name is shared with another kind, and the kind
    // decides which list receives it. vIBS and vCBS occur both in the item and in its stock
    // control group, with different values.
    r.XmlRetorno = QStringLiteral(
        "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"x\"><tpAmb>2</tpAmb>"
        "<chNFe>%1</chNFe><tpEvento>112130</tpEvento><detEvento versao=\"1.00\">"
        "<tpAutorizacao>1</tpAutorizacao><nTentativa>003</nTentativa><tpMotivo>7</tpMotivo>"
        "<xJustMotivo>Endereco nao localizado pelo entregador</xJustMotivo>"
        "<dhTentativaEntrega>2024-01-15T09:00:00-03:00</dhTentativaEntrega>"
        "<itemPedido numItem=\"12\"><qtdeItem>2.5</qtdeItem></itemPedido>"
        "<gPerecimento nItem=\"8\"><vIBS>1.00</vIBS><vCBS>2.00</vCBS><gControleEstoque><qPerecimento>1.2345"
        "</qPerecimento><uPerecimento>KG</uPerecimento><vIBS>0.30</vIBS><vCBS>inf</vCBS></gControleEstoque>"
        "</gPerecimento><gPerecimento nItem=\"3\"><vIBS>4.00</vIBS></gPerecimento></detEvento></infEvento></evento>")
                       .arg(QString::fromLatin1(kChave));
    ASSERT_TRUE(r.LerXml());
    const TDetEvento& d = r.InfEvento.detEvento;
    EXPECT_EQ(d.tpAutorizacao, TAutorizacao::taPermite);
    // The text is "003"; leading zeros do not count.
    EXPECT_EQ(d.nTentativa, 3);
    EXPECT_EQ(d.tpMotivo, TtpMotivo::tmNaoEncontrado); // a code outside the table
    EXPECT_EQ(d.xJustMotivo, "Endereco nao localizado pelo entregador");
    EXPECT_EQ(d.dhTentativaEntrega.toString(Qt::ISODate), QStringLiteral("2024-01-15T09:00:00-03:00"));
    ASSERT_EQ(d.itemPedido.Count(), 1);
    EXPECT_EQ(d.itemPedido.Items(0).numItem, 12);
    EXPECT_EQ(d.itemPedido.Items(0).qtdeItem, Currency::FromString(QStringLiteral("2,5")));
    // The supplier's losses go to their own list, numbered by position.
    EXPECT_EQ(d.gPerecimento.Count(), 0);
    ASSERT_EQ(d.gPerecimentoForn.Count(), 2);
    const TgPerecimentoFornCollectionItem& a = d.gPerecimentoForn.Items(0);
    // Written as items 8 and 3, read as 1 and 2.
    EXPECT_EQ(a.nItem, 1);
    EXPECT_EQ(d.gPerecimentoForn.Items(1).nItem, 2);
    EXPECT_DOUBLE_EQ(a.vCBS, 2.0);
    EXPECT_DOUBLE_EQ(a.gControleEstoque.qPerecimento, 1.2345);
    EXPECT_EQ(a.gControleEstoque.uPerecimento, "KG");
    EXPECT_DOUBLE_EQ(a.gControleEstoque.vIBS, 0.3);
    // "inf" in the text is treated like "nan" in the item values: it gives zero.
    EXPECT_DOUBLE_EQ(a.gControleEstoque.vCBS, 0.0);
    EXPECT_DOUBLE_EQ(d.gPerecimentoForn.Items(1).vIBS, 4.0);
}

} // namespace
} // namespace kalvo::nfe
