/*
 * Checks the detail written for event types about tax credits, personal consumption, delivery
 * forecast and acceptance. Evento puts an event with shared data into a batch, the test fills the
 * part its type uses, GerarXml writes the XML, and Detalhe extracts the detEvento element. One
 * test compares a whole detail; the table test looks for a fragment that must be there, one that
 * must not, and the alerts. Alerts about descEvento are set aside, so that what remains belongs to
 * the case.
 */
#include "nfe/model/KvNFeEventoXmlWriter.h"

#include "dfe/codes/KvDFeChaveAcesso.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using enum TKvTipoEvento;

QString Chave()
{
    const QString base = QStringLiteral("3524011234567800019555001000000123100000123");
    int digito = 0;
    // The digit is calculated over the 43 digits of the base and returned through the second
    // argument, which completes the key.
    CalcularDigitoChaveAcesso(base, digito);
    return base + QString::number(digito);
}

TInfEventoCollectionItem& Evento(TEventoNFe& lote, TKvTipoEvento tipo)
{
    lote.Versao = QStringLiteral("1.00");
    TInfEventoCollectionItem& item = lote.Evento.New();
    item.InfEvento.tpEvento = tipo;
    item.InfEvento.chNFe = Chave();
    item.InfEvento.nSeqEvento = 1;
    item.InfEvento.dhEvento = QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0));
    item.InfEvento.detEvento.cOrgaoAutor = 35;
    // Written as 2 where the type carries an author. The generic cancellation relies on this value
    // being set, as it proves that the tag is left out for that type.
    item.InfEvento.detEvento.tpAutor = TTipoAutor::taEmpresaDestinataria;
    item.InfEvento.detEvento.verAplic = QStringLiteral("Kalvo 1.0");
    return item;
}

QString Detalhe(const TEventoNFe& lote)
{
    const qsizetype i = lote.XmlEnvio.indexOf(QStringLiteral("<detEvento"));
    const qsizetype f = lote.XmlEnvio.indexOf(QStringLiteral("</detEvento>"));
    // The 12 added to the end position is the length of the closing tag. With no detail in the XML
    // the result is empty, so the comparisons fail with a readable message.
    return i < 0 ? QString() : lote.XmlEnvio.mid(i, f + 12 - i);
}

TEST(DetalhesDaReforma, CreditoPresumidoDeUmItem)
{
    TEventoNFe lote;
    // The list is called gCredPres in the model, but each of its entries goes out as a
    // gCredPresOper element with nItem as an attribute.
    TgCredPresCollectionItem& e = Evento(lote, teSolicApropCredPres).InfEvento.detEvento.gCredPres.New();
    e.nItem = 3;
    e.vBCCredPres = 100;
    e.cCredPres = TcCredPres::cp01;
    // The pair is the percentage and then the value: 1.5 percent of the base of 100 is 1.50. Both
    // are written with two decimals.
    e.gIBSCredPres = {1.5, 1.5};
    e.gCBSCredPres = {0.9, 0.9};
    lote.GerarXml();
    // The whole text is compared, so the order of the elements matters as much as their values.
    EXPECT_EQ(Detalhe(lote),
              "<detEvento versao=\"1.00\"><descEvento>Solicitação de Apropriação de crédito presumido</descEvento>"
              "<cOrgaoAutor>35</cOrgaoAutor><tpAutor>2</tpAutor><verAplic>Kalvo 1.0</verAplic>"
              "<gCredPresOper nItem=\"3\"><vBCCredPres>100.00</vBCCredPres><cCredPres>01</cCredPres>"
              "<gIBSCredPres><pCredPres>1.50</pCredPres><vCredPres>1.50</vCredPres></gIBSCredPres>"
              "<gCBSCredPres><pCredPres>0.90</pCredPres><vCredPres>0.90</vCredPres></gCBSCredPres>"
              "</gCredPresOper></detEvento>");
}

TEST(DetalhesDaReforma, CasosDeBorda)
{
    struct Caso {
        const char* nome;
        TKvTipoEvento tipo;
        void (*preparar)(TDetEvento&);
        QString trecho;      // in the detail
        // Left empty when the case has nothing to rule out.
        QString ausente;     // never in the detail
        const char* alerta;  // an alert that must come, or none at all
    };
    const Caso casos[] = {
        {"lista vazia", teImobilizacaoItem, [](TDetEvento&) {},
         QStringLiteral("<verAplic>Kalvo 1.0</verAplic></detEvento>"), QStringLiteral("<gImobilizacao"), nullptr},
        {"991 creditos", teSolicApropCredBensServicos,
         [](TDetEvento& d) {
             // One entry above the limit of 990. Looking for number 991 shows that the last one is
             // still written, and its unset amounts appear as 0.00 instead of being left out.
             for (int i = 1; i <= 991; ++i)
                 d.gCredito.New().nItem = i;
         },
         QStringLiteral("<gCredito nItem=\"991\"><vCredIBS>0.00</vCredIBS>"), QString(), "gCredito"},
        {"cancelamento generico", teCancGenerico,
         [](TDetEvento& d) {
             // The type code of the event being cancelled, which goes out in tpEventoAut next to
             // the protocol of that event.
             d.tpEventoAut = QStringLiteral("211110");
             d.nProtEvento = QStringLiteral("135260000000001");
         },
         QStringLiteral("<descEvento>Cancelamento de Evento</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
                        "<verAplic>Kalvo 1.0</verAplic><tpEventoAut>211110</tpEventoAut>"),
         QStringLiteral("<tpAutor>"), nullptr},
        {"data de previsao", teAtualizacaoDataPrevisaoEntrega,
         [](TDetEvento& d) { d.dPrevEntrega = QDate(2026, 2, 1); },
         QStringLiteral("<dPrevEntrega>2026-02-01</dPrevEntrega>"), QString(), nullptr},
        {"consumo pessoal", teDestItemConsPessoal,
         [](TDetEvento& d) {
             TgConsumoCollectionItem& e = d.gConsumo.New();
             // Two item numbers are in play: this 2 becomes the attribute of gConsumo, while the 7
             // below is the item inside the referenced document and goes out as an element.
             e.nItem = 2;
             e.vIBS = 1.25;
             // The quantity is written with four decimals, 3 as 3.0000, unlike the amounts, which
             // have two.
             e.gControleEstoque = {3, QStringLiteral("UN")};
             e.DFeReferenciado.chaveAcesso = QStringLiteral("35260112345678000195550010000001231000001236");
             e.DFeReferenciado.nItem = 7;
         },
         QStringLiteral("<gConsumo nItem=\"2\"><vIBS>1.25</vIBS><vCBS>0.00</vCBS><gControleEstoque>"
                        "<qConsumo>3.0000</qConsumo><uConsumo>UN</uConsumo></gControleEstoque><DFeReferenciado>"
                        "<chaveAcesso>35260112345678000195550010000001231000001236</chaveAcesso><nItem>7</nItem>"
                        "</DFeReferenciado></gConsumo>"),
         QString(), nullptr},
        {"aceite", teAceiteDebitoApuracaoNotaCredito,
         [](TDetEvento& d) { d.indAceitacao = TIndAceitacao::iaAceite; },
         QStringLiteral("<indAceitacao>1</indAceitacao>"), QString(), nullptr},
    };
    for (const Caso& c : casos) {
        TEventoNFe lote;
        // The shared data goes in first, then the case adds its own; the batch is new on each
        // pass, so no alerts carry over.
        c.preparar(Evento(lote, c.tipo).InfEvento.detEvento);
        lote.GerarXml();
        const QString det = Detalhe(lote);
        // The message is cut to 600 characters because the case with 991 credits would otherwise
        // flood the output.
        EXPECT_TRUE(det.contains(c.trecho)) << c.nome << "\n" << det.left(600).toStdString();
        // Each string contains the empty string, so without this test the cases that rule nothing
        // out would fail.
        if (!c.ausente.isEmpty()) {
            EXPECT_FALSE(det.contains(c.ausente)) << c.nome;
        }
        // Long descriptions give their size alert; nothing else may come.
        QStringList outros;
        for (const QString& a : lote.ListaDeAlertas())
            if (!a.contains(QStringLiteral("descEvento")))
                outros << a;
        if (c.alerta) {
            // Reading outros[0] needs at least one alert, hence an ASSERT, which ends the test at
            // once.
            ASSERT_EQ(outros.size(), 1) << c.nome << outros.join('\n').toStdString();
            EXPECT_TRUE(outros[0].contains(QString::fromUtf8(c.alerta))) << outros[0].toStdString();
            // Holds for each case that expects an alert; one added for a different kind of alert
            // would need this text moved into the table.
            EXPECT_TRUE(outros[0].contains(QStringLiteral("Máximo 990")));
        } else {
            EXPECT_TRUE(outros.isEmpty()) << c.nome << "\n" << outros.join('\n').toStdString();
        }
    }
}

} // namespace
} // namespace kalvo::nfe
