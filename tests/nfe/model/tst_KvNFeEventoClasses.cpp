/*
 * Exercises the in-memory model of NF-e events, without writing any XML. The tests read back
 * values that the model derives: the receiving agency taken from the access key, the code and two
 * descriptions looked up from the event type, and the fixed condition text stored when an empty
 * one is set. The last test follows an event list through creation, replacement and clearing, with
 * nested lists filled inside the replaced item.
 */
#include "nfe/model/KvNFeEventoClasses.h"

#include <gtest/gtest.h>

#include <memory>

namespace kalvo::nfe {
namespace {

const QString kChave = QStringLiteral("35240112345678000195550010000001231000001236");

TEST(ModeloEvento, OrgaoRecebedorVemDoValorGuardadoOuDaChave)
{
    struct Caso {
        QString chave;
        int guardado;
        int esperado;
    };
    // A stored 0 counts as not set, and the agency then comes from the first two digits of the
    // key: 3524... gives 35. A stored 91 wins over the key, and with neither of them the result is
    // 0.
    const Caso casos[] = {
        {kChave, 0, 35},
        {QStringLiteral("NFe") + kChave, 0, 35}, // the state is the key's, past its prefix
        {kChave, 91, 91},
        {QString(), 0, 0},
    };
    for (const Caso& c : casos) {
        TInfEvento inf;
        inf.chNFe = c.chave;
        inf.SetcOrgao(c.guardado);
        EXPECT_EQ(inf.cOrgao(), c.esperado) << c.chave.toStdString() << " " << c.guardado;
    }
}

TEST(ModeloEvento, CodigoEDescricoesDoTipo)
{
    struct Caso {
        TKvTipoEvento tipo;
        const char* codigo;
        const char* curta;
        const char* impressa;
    };
    using enum TKvTipoEvento;
    // The short and the printed descriptions are independent of each other: teVinculoPgto has
    // neither, so it gives an empty text and "Não Definido", while
    // teAtualizacaoDataPrevisaoEntrega has the short one alone. A change to one text must not be
    // assumed to reach the other.
    const Caso casos[] = {
        {teCancelamento, "110111", "Cancelamento", "CANCELAMENTO DE NF-e"},
        {teNaoMapeado, "-99999", "", "Não Definido"},
        {teCCe, "110110", "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
        {teCancSubst, "110112", "Cancelamento por substituicao", "Cancelamento por substituicao"},
        {teVinculoPgto, "110300", "", "Não Definido"},
        {teCancGenerico, "110001", "Cancelamento de Evento", "Evento de Cancelamento"},
        {teAtualizacaoDataPrevisaoEntrega, "112150", "Atualização da Data de Previsão de Entrega", "Não Definido"},
        {teCancConcFinanceira, "110751", "Cancelamento Conciliação Financeira",
         "Cancelamento Conciliação Financeira"},
    };
    for (const Caso& c : casos) {
        TInfEvento inf;
        inf.tpEvento = c.tipo;
        EXPECT_EQ(inf.TipoEvento(), QString::fromUtf8(c.codigo)) << c.codigo;
        EXPECT_EQ(inf.DescEvento(), QString::fromUtf8(c.curta)) << c.codigo;
        EXPECT_EQ(TInfEvento::DescricaoTipoEvento(c.tipo), QString::fromUtf8(c.impressa)) << c.codigo;
    }
}

TEST(ModeloEvento, CondicaoDeUsoVaziaGuardaATextoFixo)
{
    TDetEvento det;
    EXPECT_TRUE(det.xCondUso().isEmpty());
    // Setting an empty text is what brings in the fixed one; a detail whose setter was never
    // called stays empty, as the check above shows. The length of 525 characters catches a change
    // in the middle of the text, which the start and end checks would miss.
    det.SetxCondUso(QString());
    EXPECT_EQ(det.xCondUso().size(), 525);
    EXPECT_TRUE(det.xCondUso().startsWith(QStringLiteral("A Carta de Correcao e disciplinada")));
    EXPECT_TRUE(det.xCondUso().endsWith(QStringLiteral("III - a data de emissao ou de saida.")));
    det.SetxCondUso(QStringLiteral("outra"));
    EXPECT_EQ(det.xCondUso(), "outra");
}

TEST(ModeloEvento, ItemNovoComecaVazioESubstituirLibertaOAnterior)
{
    TInfEventoCollection lote;
    TInfEventoCollectionItem& item = lote.New();
    EXPECT_TRUE(item.InfEvento.id.isEmpty());
    EXPECT_EQ(item.InfEvento.nSeqEvento, 0);
    EXPECT_EQ(item.InfEvento.tpEvento, TKvTipoEvento{});
    EXPECT_EQ(item.InfEvento.detEvento.gCredPres.Count(), 0);
    EXPECT_EQ(item.RetInfEvento.chNFePend.Count(), 0);

    // Every list of the detail belongs to it: a detail with filled lists goes away whole.
    auto outro = std::make_unique<TInfEventoCollectionItem>();
    outro->InfEvento.detEvento.gConsumo.New().DFeReferenciado.nItem = 4;
    outro->InfEvento.detEvento.detPag.New().vPag = Currency::FromString(QStringLiteral("1,50"));
    outro->RetInfEvento.chNFePend.New().ChavePend = kChave;
    // The list takes ownership of outro and drops the element it held at index 0. The reference
    // item pointed to that element, so it must not be read from here on.
    lote.SetItems(0, std::move(outro));
    EXPECT_EQ(lote.Items(0).InfEvento.detEvento.gConsumo.Items(0).DFeReferenciado.nItem, 4);
    EXPECT_EQ(lote.Items(0).RetInfEvento.chNFePend.Items(0).ChavePend, kChave);
    lote.Clear();
    EXPECT_EQ(lote.Count(), 0);
}

} // namespace
} // namespace kalvo::nfe
