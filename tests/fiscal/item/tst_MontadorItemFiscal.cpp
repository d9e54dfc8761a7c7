// The item builder over a real NF-e model and an embedded store database: each case fills
// one item and reads its groups back.

#include "BancoDeTeste.h"
#include "base/Excecoes.h"
#include "fiscal/item/uMontadorItemFiscal.h"
#include "nfe/model/KvNFeClasses.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

#include <QLocale>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace kalvo;
using nfe::TDetCollectionItem;

namespace {

Currency R(const char* v) { return Currency::FromString(QString::fromUtf8(v)); }

// Each case starts from a valid NF-e line worth 100, sold by a normal-regime company in SP, and
// changes what it needs. The totals are cleared once per case and grow with each item built, so
// the order and number of builds in a case decide the sums it expects.
class MontadorItemFiscal : public ::testing::Test {
protected:
    void SetUp() override
    {
        banco = std::make_unique<teste::BancoDeTeste>();
        conexao.conectar(banco->parametros());
        // Rates by origin row and destination column: 18 inside SP, 12 from SP to RJ and 20 inside
        // RJ. The relieved ICMS and ST cases below rest on the 18 and the 20.
        exec("insert into TABELA_ICMS (ORIGEM, SP, RJ) values ('SP', 18, 12)");
        exec("insert into TABELA_ICMS (ORIGEM, RJ) values ('RJ', 20)");
        // 200003 cuts both IBS and CBS by 60%, 550020 asks for regular taxation, and 620001 is the
        // fuel class.
        exec("insert into CCLASSTRIB_OFICIAL (CCLASSTRIB, CST_IBSCBS, P_RED_IBS, P_RED_CBS, IND_GTRIB_REGULAR, IND_GMONO_RET) "
             "values ('200003', '200', 60, 60, 0, 0)");
        exec("insert into CCLASSTRIB_OFICIAL (CCLASSTRIB, CST_IBSCBS, IND_GTRIB_REGULAR) values ('550020', '550', 1)");
        exec("insert into CCLASSTRIB_OFICIAL (CCLASSTRIB, CST_IBSCBS, IND_GMONO_RET) values ('620001', '620', 0)");
        // The inserts above ran while this pointer was still null, so exec had no reading
        // transaction to close or reopen around them.
        leitura = std::make_unique<db::Transacao>(conexao);
        leitura->iniciar();
        ctx.Conexao = leitura.get();
        ctx.CRT = 3;
        ctx.UFEmitente = QStringLiteral("SP");
        ctx.UFClienteST = QStringLiteral("RJ");
        ZerarTotaisFiscais(totais);
        LimparItemFiscalEntrada(item);
        item.Item = 1;
        item.IdProduto = 1;
        item.Descricao = QStringLiteral("PRODUTO");
        item.CST = QStringLiteral("000");
        item.CFOP = QStringLiteral("5.102");
        item.Unidade = QStringLiteral("UN");
        item.Qtd = 1;
        item.ValorItem = R("100");
    }
    void TearDown() override
    {
        leitura.reset();
        conexao.desconectar();
        banco.reset();
    }
    // Writes in the middle of a case. The reading transaction is committed first and started again
    // afterwards, so the next build sees the new rows even if a transaction keeps the view it had
    // when it began.
    void exec(const char* sql)
    {
        if (leitura && leitura->ativa())
            leitura->commit();
        teste::Executar(conexao, QString::fromUtf8(sql));
        if (leitura)
            leitura->iniciar();
    }
    // Both texts start with their own comma, because they are pasted after the fixed code and
    // description. Two empty strings give a product with nothing else set.
    void produto(const char* colunas, const char* valores, int codigo = 1)
    {
        const QString sql = QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO%1) values (%2, 'PRODUTO'%3)")
                                .arg(QString::fromUtf8(colunas))
                                .arg(codigo)
                                .arg(QString::fromUtf8(valores));
        exec(sql.toUtf8().constData());
    }
    // Adds another item to the note and its amounts to the running totals. A case that builds
    // twice has to expect both in the sums.
    TDetCollectionItem& montar()
    {
        auto& det = nota.Det.New();
        MontarItemNFe(det, item, ctx, saida, totais);
        return det;
    }
    // Returns the refusal text, or an empty string when the item is accepted, in which case its
    // amounts are already in the totals.
    QString falha()
    {
        try {
            montar();
        } catch (const Exception& e) {
            return e.mensagem();
        }
        return {};
    }

    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao conexao;
    std::unique_ptr<db::Transacao> leitura;
    nfe::TNFe nota;
    TContextoEmissao ctx;
    TItemFiscalEntrada item;
    TItemFiscalSaida saida;
    TTotaisFiscais totais;
};

} // namespace

// A bad code never stops these notes: it turns into "SEM GTIN", whereas the CF-e item is refused
// with a message.
TEST(MontadorItemFiscalRegras, GTINDoItem)
{
    using M = TModeloItem;
    struct Caso { M modelo; const char* codigo; const char* cEAN; };
    const Caso casos[] = {
        {M::miNFe55, "7891000315507", "7891000315507"},
        {M::miNFe55, "789100", "SEM GTIN"},           // length
        {M::miNFCe65, "96385074", "0000096385074"},   // padded to 13
        {M::miNFCe65, "7891000315507", "7891000315507"},
        {M::miNFCe65, "78910A0315507", "SEM GTIN"},   // a letter no longer stops the note
        {M::miNFCe65, "7891000315508", "SEM GTIN"},   // wrong check digit
        {M::miNFCe65, "SEM GTIN", "SEM GTIN"},
        {M::miNFCe65, "777", "SEM GTIN"},
        {M::miNFe55, "777", "SEM GTIN"},
        {M::miNFCe65, "", "SEM GTIN"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(GTINDoItem(c.modelo, c.codigo, true), c.cEAN);
    }
    // With the last argument false, even a code that passed above goes out as "SEM GTIN".
    EXPECT_EQ(GTINDoItem(M::miNFCe65, "7891000315507", false), "SEM GTIN");
}

TEST(MontadorItemFiscalRegras, ValoresDoItem)
{
    // The first argument is the number of decimals of the unit price: 10 over 3 gives 3,3333 with
    // four and 3,33 with two.
    EXPECT_DOUBLE_EQ(ValoresDoItem(4, R("10"), {}, 3).vUnCom, 3.3333);
    EXPECT_DOUBLE_EQ(ValoresDoItem(2, R("10"), {}, 3).vUnCom, 3.33);
    // With quantity zero there is nothing to divide by, so the given price is taken as it is.
    EXPECT_DOUBLE_EQ(ValoresDoItem(4, {}, R("3,5"), 0).vUnCom, 3.5);
    // A negative total becomes zero here and raises nothing.
    EXPECT_EQ(ValoresDoItem(4, R("-1"), {}, 1).vProd, Currency());

    // With the authority's tolerance the price stands while quantity x price gives the total.
    struct Caso { const char* total; const char* preco; double qtd; double vUnCom; };
    // In the third case 0,75 x 5,99 is 4,4925, too far from 4,48, so the price becomes 4,48 / 0,75
    // = 5,9733. A price of zero does not give the total either, and 5 over 2 is used.
    const Caso casos[] = {
        {"5,39", "5,99", 0.9, 5.99},    // a scale label: 5,391 printed as 5,39
        {"4,49", "5,99", 0.75, 5.99},   // 4,4925 within the cent
        {"4,48", "5,99", 0.75, 5.9733}, // 0,0125 off: the total over the quantity
        {"10", "3,3333", 3, 3.3333},
        {"42,50", "21,25", 2, 21.25},
        {"9", "3,50", 3, 3},            // a price the line no longer holds
        {"5", "0", 2, 2.5},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.total);
        EXPECT_DOUBLE_EQ(ValoresDoItem(4, R(c.total), R(c.preco), c.qtd, kToleranciaValorDoItem).vUnCom, c.vUnCom);
    }
}

// The rates are text and may carry a comma or a point. Both must read the same whatever the
// machine's language, or 0.9 could be taken as another number or as none.
TEST(MontadorItemFiscalRegras, AliquotasDaReformaComPontoEmQualquerLocal)
{
    for (const char* local : {"pt_BR.UTF-8", "C"}) {
        SCOPED_TRACE(local);
        setenv("LANG", local, 1);
        setenv("LC_ALL", local, 1);
        std::setlocale(LC_ALL, local);
        // QLocale takes the name without the encoding, so "pt_BR.UTF-8" is cut to "pt_BR".
        QLocale::setDefault(QLocale(QString::fromLatin1(local).section(QLatin1Char('.'), 0, 0)));
        const auto a = AliquotasReforma(QStringLiteral("0,1"), QStringLiteral("0.9"));
        EXPECT_DOUBLE_EQ(a.IBS, 0.1);
        EXPECT_DOUBLE_EQ(a.CBS, 0.9);
        // Text that is no number falls back to 0,1 for IBS, and 0,88888 is rounded to four
        // decimals.
        const auto b = AliquotasReforma(QStringLiteral("x"), QStringLiteral("0,88888"));
        EXPECT_DOUBLE_EQ(b.IBS, 0.1);
        EXPECT_DOUBLE_EQ(b.CBS, 0.8889);
    }
    // The default locale belongs to the whole process, so it is put back for the cases that run
    // after this one.
    QLocale::setDefault(QLocale::c());
}

TEST_F(MontadorItemFiscal, ProdutoLoteEValores)
{
    produto(", MEDIDAS", ", '2L'");
    // The batch number is trimmed before it is cut to 20 characters. Cut first, the leading space
    // would take one place and the last 8 would be lost.
    exec("insert into ESTOQUE_LOTE (CODIGO, FK_PRODUTO, NUMERO_LOTE, DT_VALIDADE) values (7, 1, ' L0123456789012345678999 ', '2027-01-31')");
    exec("insert into ESTOQUE_LOTE (CODIGO, FK_PRODUTO, NUMERO_LOTE) values (8, 2, 'OUTRO')");
    item.Qtd = 3;
    item.ValorItem = R("10");
    item.FkLote = 7;
    auto& d = montar();
    EXPECT_EQ(d.Prod.xProd, "PRODUTO - 2L");
    EXPECT_DOUBLE_EQ(d.Prod.vUnCom, 3.3333);
    EXPECT_EQ(d.Prod.CFOP, "5102");
    ASSERT_EQ(d.Prod.rastro.Count(), 1);
    EXPECT_EQ(d.Prod.rastro.Items(0).nLote, "L0123456789012345678");
    EXPECT_EQ(d.Prod.rastro.Items(0).qLote, R("3"));
    EXPECT_EQ(d.Prod.rastro.Items(0).dVal, QDate(2027, 1, 31));
    // The batch row has no manufacturing date, and the item carries a null one instead of a
    // made-up day.
    EXPECT_TRUE(d.Prod.rastro.Items(0).dFab.isNull());

    item.FkLote = 8; // another product's batch
    EXPECT_EQ(montar().Prod.rastro.Count(), 0);
}

TEST_F(MontadorItemFiscal, DesoneracaoDaNFCe)
{
    ctx.Modelo = TModeloItem::miNFCe65;
    // The product's origin 2 wins over the leading 0 of the CST "040", as the expected origin
    // shows.
    produto(", COD_BENEFICIO, MOTIVO_DESONERACAO, ORIGEM", ", 'SP123', '12', '2'");
    item.CST = QStringLiteral("040");
    // 82 is the price already without the ICMS. At the 18% inside SP the full price would be 82 /
    // 0,82 = 100, so the relieved tax is 18.
    item.TotalItem = R("82");
    auto& d = montar();
    EXPECT_EQ(d.Imposto.ICMS.CST, TCSTIcms::cst40);
    EXPECT_EQ(d.Imposto.ICMS.vICMSDeson, R("18"));
    EXPECT_EQ(d.Imposto.ICMS.motDesICMS, nfe::TMotivoDesoneracaoICMS::mdiOlimpiadaRio2016); // index 12, code 16
    EXPECT_EQ(d.Imposto.ICMS.indDeduzDeson, TIndicadorEx::tieNao);
    EXPECT_EQ(d.Imposto.ICMS.orig, TOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(d.Imposto.ICMS.modBCST, nfe::TDeterminacaoBaseIcmsST::dbisMargemValorAgregado);
    EXPECT_EQ(totais.VICMSDeson, R("18"));
}

TEST_F(MontadorItemFiscal, DesoneracaoPelasLinhasDaNFCe)
{
    ctx.Modelo = TModeloItem::miNFCe65;
    produto(", COD_BENEFICIO, MOTIVO_DESONERACAO", ", 'SP123', '12'");
    produto(", COD_BENEFICIO, MOTIVO_DESONERACAO", ", 'SP123', '2'", 2);
    // As the NFC-e record writes them: TOTAL only on a service-fee row.
    exec("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, OUTROS, CST, CFOP) "
         "values (1, 9, 1, 1, 1, 90, 90, 10, 2, '040', '5102')");
    exec("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, P_REDUCAO_ICMS, CST, CFOP) "
         "values (2, 9, 2, 2, 1, 100, 100, 20, '020', '5102')");
    db::ConsultaDados q(*leitura, QStringLiteral("select d.*, p.DESCRICAO from NFCE_DETALHE d left join PRODUTO p on "
                                                 "p.CODIGO = d.ID_PRODUTO where d.FKVENDA = :FKVENDA order by d.ITEM"));
    q.param(QStringLiteral("FKVENDA"), 9);
    q.abrir();
    // The loader works out the total itself from the row: 90 - 10 of discount + 2 of other charges
    // = 82, the same amount as in the case above.
    CarregarItemFiscalDaNFCe(item, q);
    EXPECT_EQ(item.TotalItem, R("82"));
    EXPECT_EQ(montar().Imposto.ICMS.vICMSDeson, R("18"));
    q.proximo();
    // The same item is loaded again for the second row, so whatever the first row left in it must
    // be overwritten.
    CarregarItemFiscalDaNFCe(item, q);
    EXPECT_DOUBLE_EQ(item.ReducaoBase, 20);
    auto& d = montar();
    // With the base cut by 20%, the tax weighs 18% x 0,80 = 14,4%. The full price is 100 x (1 -
    // 0,144) / 0,82 = 104,39, and the 4,39 above the price paid is the relief.
    EXPECT_EQ(d.Imposto.ICMS.vICMSDeson, R("4,39"));
    EXPECT_FALSE(saida.MsgCST20.isEmpty());
    EXPECT_EQ(totais.VICMSDeson, R("22,39"));
}

TEST_F(MontadorItemFiscal, CreditoDoSimplesESTDaNFe)
{
    // Under the Simples the credit is the rate over the line: 2,5% of 200 is 5.
    ctx.CRT = 1;
    item.CSOSN = QStringLiteral("101");
    item.AliqICMS = 2.5;
    item.ValorItem = R("200");
    EXPECT_EQ(montar().Imposto.ICMS.vCredICMSSN, R("5"));

    // ST with a non-MVA modality: the item's modality, never the model's first value.
    ctx.CRT = 3;
    item.CST = QStringLiteral("010");
    item.BaseICMSST = R("150");
    item.ValorICMSST = R("12");
    // Modality 6 is the value of the operation, so the margin of 40 given below must stay out of
    // the item.
    item.ModBCST = 6;
    item.MVA = 40;
    item.MVAInformado = true;
    auto& d = montar();
    EXPECT_EQ(d.Imposto.ICMS.modBCST, nfe::TDeterminacaoBaseIcmsST::dbisValordaOperacao);
    EXPECT_EQ(d.Imposto.ICMS.pMVAST, Currency());
    EXPECT_EQ(d.Imposto.ICMS.pICMSST, R("20")); // RJ internal rate
    // 9 ends up as the margin modality, and now the 40% is written.
    item.ModBCST = 9;
    auto& e = montar();
    EXPECT_EQ(e.Imposto.ICMS.modBCST, nfe::TDeterminacaoBaseIcmsST::dbisMargemValorAgregado);
    EXPECT_EQ(e.Imposto.ICMS.pMVAST, R("40"));
}

TEST_F(MontadorItemFiscal, CombustivelMonofasico)
{
    // The product's fuel CST takes the place of the item's "000", and "0.61" is read as 61.
    // Product 2 has no retained rate of its own, yet 1,2571 is expected for it.
    produto(", COMBUSTIVEL, ANP, CSTICMS, ADREMICMSRET", ", 'S', '320102001', '0.61', 1.12");
    produto(", COMBUSTIVEL, ANP, CSTICMS", ", 'S', '210203001', '60'", 2);
    produto(", COMBUSTIVEL, ANP, CSTICMS, ADREMICMSRET, PERC_DIF_MONO", ", 'S', '320102001', '53', 1, 40", 3);
    ctx.Modelo = TModeloItem::miNFCe65;
    item.Qtd = 10;
    auto& a = montar();
    EXPECT_EQ(a.Imposto.ICMS.CST, TCSTIcms::cst61);
    EXPECT_EQ(a.Imposto.ICMS.vICMSMonoRet, R("11,2"));
    EXPECT_EQ(a.Prod.qTrib, R("10"));
    EXPECT_EQ(a.Prod.uTrib, "L");
    EXPECT_TRUE(a.infAdProd.contains("ICMS retido anteriormente: R$ 11,20"));

    item.IdProduto = 2;
    auto& b = montar();
    EXPECT_EQ(b.Prod.comb.descANP, "GLP");
    EXPECT_EQ(b.Imposto.ICMS.adRemICMSRet, R("1,2571"));
    EXPECT_EQ(b.Prod.uTrib, "KG");

    ctx.Modelo = TModeloItem::miNFe55;
    item.IdProduto = 3;
    item.Qtd = 100;
    auto& c = montar();
    EXPECT_EQ(c.Imposto.ICMS.CST, TCSTIcms::cst53);
    // 100 litres at 1 make 100 of tax: 40% is deferred and the other 60 is due.
    EXPECT_EQ(c.Imposto.ICMS.vICMSMonoDif, R("40"));
    EXPECT_EQ(c.Imposto.ICMS.vICMSMono, R("60"));
    EXPECT_EQ(c.Prod.comb.origComb.Count(), 1); // NF-e and a fuel whose origin is written
}

TEST_F(MontadorItemFiscal, EntradaRecusadaComSeuTexto)
{
    produto(", COMBUSTIVEL, ANP, CSTICMS", ", 'S', '210203001', '02'", 2);
    produto(", CCLASSTRIB, CST_IBS_CBS", ", '620001', '620'", 3);
    struct Caso { const char* nome; std::function<void()> preparar; const char* trecho; };
    // Each case spoils one thing in an accepted item. CST 02 is refused because the model is
    // NFC-e, and class 620001 because product 3 is not marked as fuel.
    const Caso casos[] = {
        {"CST vazio", [&] { item.CST.clear(); }, "CST do ICMS \"\" invalido no produto \"1 - PRODUTO\"."},
        {"N12-30", [&] { ctx.Modelo = TModeloItem::miNFCe65; item.IdProduto = 2; },
         "NFC-e nao aceita o CST 02 (ICMS monofasico proprio"},
        {"negativo", [&] { item.Desconto = R("-0,01"); },
         "O campo vDesc (Desconto) do item ficou NEGATIVO (-0,01) e documento fiscal nao aceita valor negativo."},
        {"LA01-30", [&] { ctx.AtivarReforma = true; item.IdProduto = 3; },
         "O produto \"3 - PRODUTO\" tem a classificação tributária 620001, que é de combustível"},
    };
    // Product 1, used by the cases that leave the product alone, has to exist before the first
    // build.
    produto("", "");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Model, product and the reform switch are changed by some cases, so item and context both
        // go back to their former values after each one.
        const TItemFiscalEntrada antes = item;
        const TContextoEmissao ctxAntes = ctx;
        c.preparar();
        EXPECT_TRUE(falha().contains(QString::fromUtf8(c.trecho))) << falha().toStdString();
        item = antes;
        ctx = ctxAntes;
    }
}

TEST_F(MontadorItemFiscal, PisCofinsDigitadosNaNFe)
{
    produto("", "");
    struct Caso { const char* pis; const char* cofins; const char* valor; TCSTPis cstPis; TCSTCofins cstCofins; };
    // "04" and "06" are crossed between the two taxes to show that each reads its own field. An
    // unknown code is decided by the value: 1 gives 01 and 0 gives 07.
    const Caso casos[] = {
        {"04", "06", "0", TCSTPis::pis04, TCSTCofins::cof06},
        {"06", "04", "0", TCSTPis::pis06, TCSTCofins::cof04},
        {"1", "1", "0", TCSTPis::pis01, TCSTCofins::cof01}, // the same rule for both
        {"X", "X", "1", TCSTPis::pis01, TCSTCofins::cof01}, // unknown: taxed by its value
        {"X", "X", "0", TCSTPis::pis07, TCSTCofins::cof07},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pis);
        item.CST_PIS = c.pis;
        item.CST_COFINS = c.cofins;
        item.ValorPIS = item.ValorCOFINS = R(c.valor);
        auto& d = montar();
        EXPECT_EQ(d.Imposto.PIS.CST, c.cstPis);
        EXPECT_EQ(d.Imposto.COFINS.CST, c.cstCofins);
    }
    // On the NFC-e a PIS of 50 becomes 01 even though the value is still zero from the last case,
    // while 49 is kept.
    ctx.Modelo = TModeloItem::miNFCe65;
    item.CST_PIS = QStringLiteral("50");
    item.CST_COFINS = QStringLiteral("49");
    auto& d = montar();
    EXPECT_EQ(d.Imposto.PIS.CST, TCSTPis::pis01);
    EXPECT_EQ(d.Imposto.COFINS.CST, TCSTCofins::cof49);
}

TEST_F(MontadorItemFiscal, TributosAproximadosEIPI)
{
    produto("", "");
    item.TribFed = R("1");
    item.TribEst = R("2");
    item.CST_IPI = QStringLiteral("99");
    EXPECT_EQ(montar().Imposto.vTotTrib, R("3"));
    // IPI 99 goes out as 53 on this sale.
    EXPECT_EQ(nota.Det.Items(0).Imposto.IPI.CST, nfe::TCstIpi::ipi53);
    // A return (purpose 3) and then CFOP 5910 each drop the approximate taxes. The total at the
    // end stays at the 3 of the first item.
    ctx.Finalidade = QStringLiteral("3");
    EXPECT_EQ(montar().Imposto.vTotTrib, Currency());
    ctx.Finalidade.clear();
    item.CFOP = QStringLiteral("5910");
    EXPECT_EQ(montar().Imposto.vTotTrib, Currency());
    EXPECT_EQ(totais.VTotTrib, R("3"));
}

TEST_F(MontadorItemFiscal, ClassePeloProcedimento)
{
    produto(", CCLASSTRIB, CST_IBS_CBS", ", '200003', '200'");
    produto(", CCLASSTRIB, CST_IBS_CBS", ", '550020', '550'", 2);
    produto("", "", 3);
    const TReformaInfo a = LerReformaInfo(leitura.get(), 1, true);
    EXPECT_EQ(a.cClassTrib, "200003");
    EXPECT_EQ(a.CST, TCSTIBSCBS::cst200);
    EXPECT_DOUBLE_EQ(a.RedIBS, 60);
    EXPECT_DOUBLE_EQ(a.RedCBS, 60);
    EXPECT_FALSE(a.ExigeTribRegular);
    EXPECT_TRUE(LerReformaInfo(leitura.get(), 2, false).ExigeTribRegular);
    // With no class on the product, the standard one is assumed: 000001, CST 000 and no reduction.
    const TReformaInfo c = LerReformaInfo(leitura.get(), 3, false); // nothing set
    EXPECT_EQ(c.cClassTrib, "000001");
    EXPECT_EQ(c.CST, TCSTIBSCBS::cst000);
    EXPECT_DOUBLE_EQ(c.RedIBS, 0);
}

TEST_F(MontadorItemFiscal, IBSCBSPorCST)
{
    produto("", "");                                                    // 000 by default
    produto(", CCLASSTRIB, CST_IBS_CBS", ", '200003', '200'", 2);
    produto(", CCLASSTRIB, CST_IBS_CBS", ", '510001', '510'", 3);
    produto(", CCLASSTRIB, CST_IBS_CBS, AD_REM_CBS", ", '620001', '620', 0.9", 4);
    ctx.AtivarReforma = true;
    ctx.AliqIBSTexto = QStringLiteral("0,1");
    ctx.AliqCBSTexto = QStringLiteral("0.9");
    // The year matters to the single-phase CBS, which has an amount in 2027 and none in 2026, as
    // the last build shows.
    ctx.AnoEmissao = 2027;

    auto& a = montar();
    EXPECT_DOUBLE_EQ(a.Imposto.IBSCBS.gIBSCBS.gIBSUF.vIBSUF, 0.1);
    EXPECT_DOUBLE_EQ(a.Imposto.IBSCBS.gIBSCBS.gCBS.vCBS, 0.9);
    EXPECT_DOUBLE_EQ(a.Imposto.IBSCBS.gIBSCBS.vIBS, 0.1);
    EXPECT_EQ(a.vItem, R("100"));

    item.IdProduto = 2;
    item.ValorItem = R("1000");
    auto& b = montar();
    // A 60% cut leaves 0,1 x 0,4 = 0,04 and 0,9 x 0,4 = 0,36, which over 1000 give 0,40 and 3,60.
    // The full rate stays in its own field beside the effective one.
    EXPECT_DOUBLE_EQ(b.Imposto.IBSCBS.gIBSCBS.gIBSUF.gRed.pAliqEfet, 0.04);
    EXPECT_DOUBLE_EQ(b.Imposto.IBSCBS.gIBSCBS.gCBS.gRed.pAliqEfet, 0.36);
    EXPECT_DOUBLE_EQ(b.Imposto.IBSCBS.gIBSCBS.gIBSUF.vIBSUF, 0.4);
    EXPECT_DOUBLE_EQ(b.Imposto.IBSCBS.gIBSCBS.gCBS.vCBS, 3.6);
    EXPECT_DOUBLE_EQ(b.Imposto.IBSCBS.gIBSCBS.gIBSUF.pIBSUF, 0.1);

    item.IdProduto = 3;
    auto& c = montar();
    // CST 510 defers the whole tax: the CBS of 9 (0,9% of 1000) moves to the deferred amount and
    // nothing is due.
    EXPECT_DOUBLE_EQ(c.Imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif, 100);
    EXPECT_DOUBLE_EQ(c.Imposto.IBSCBS.gIBSCBS.gIBSUF.vIBSUF, 0);
    EXPECT_DOUBLE_EQ(c.Imposto.IBSCBS.gIBSCBS.gCBS.gDif.vDif, 9);
    EXPECT_DOUBLE_EQ(totais.VDifCBS, 9);

    ctx.Modelo = TModeloItem::miNFCe65; // 510 on the NFC-e: nothing
    const double antes = totais.VBCIBSCBS;
    EXPECT_DOUBLE_EQ(montar().Imposto.IBSCBS.gIBSCBS.vBC, 0);
    EXPECT_DOUBLE_EQ(totais.VBCIBSCBS, antes);
    // The bases of the three NF-e items built so far; the NFC-e build added none.
    EXPECT_DOUBLE_EQ(totais.VBCIBSCBS, 100 + 1000 + 1000);

    ctx.Modelo = TModeloItem::miNFe55;
    item.IdProduto = 4;
    item.Qtd = 10;
    item.ValorItem = R("100");
    // Without the fuel mark, class 620001 would be refused. The update goes through exec so that
    // the next build reads it.
    exec("update PRODUTO set COMBUSTIVEL = 'S', ANP = '320102001' where CODIGO = 4");
    auto& m = montar();
    const auto& mono = m.Imposto.IBSCBS.gIBSCBSMono;
    // IBS goes by value, 0,1% of 100, and CBS by quantity, 10 x 0,9 = 9.
    EXPECT_DOUBLE_EQ(mono.gIBSMonoAdValorem.gMonoPadrao.vIBSMono, 0.1);
    EXPECT_DOUBLE_EQ(mono.gCBSMonoAdRem.gMonoPadrao.vCBSMono, 9);
    EXPECT_DOUBLE_EQ(totais.VCBSMono, 9);

    ctx.AnoEmissao = 2026;
    EXPECT_DOUBLE_EQ(montar().Imposto.IBSCBS.gIBSCBSMono.vTotCBSMonoItem, 0);
}

TEST_F(MontadorItemFiscal, CompraGovernamental)
{
    produto("", "");
    ctx.AtivarReforma = true;
    ctx.AliqIBSTexto = QStringLiteral("0.1");
    ctx.AliqCBSTexto = QStringLiteral("0.9");
    ctx.CompraGovernamental = true;
    ctx.TipoEnteGov = static_cast<int>(TtpEnteGov::tcgEstados);
    // The government reducer halves both rates, 0,1 to 0,05 and 0,9 to 0,45, and the tax over 1000
    // follows the halved ones.
    ctx.RedutorGov = 50;
    ctx.AnoEmissao = 2028;
    item.ValorItem = R("1000");
    nfe::TgIBSCBS g = montar().Imposto.IBSCBS.gIBSCBS;
    EXPECT_DOUBLE_EQ(g.gTribCompraGov.pAliqIBSUF, 0.05);
    EXPECT_DOUBLE_EQ(g.gTribCompraGov.pAliqCBS, 0.45);
    EXPECT_DOUBLE_EQ(g.gCBS.vCBS, 4.5);
    EXPECT_DOUBLE_EQ(g.gIBSUF.vIBSUF, 0.5);
}

// Three products share one item whose fields carry over from build to build, so each later item
// also has the values set for the earlier ones unless they are changed: the 1,5 of approximate tax
// counts three times and gives 4,5.
TEST_F(MontadorItemFiscal, SomasDeTresItens)
{
    produto("", "");
    produto(", COMBUSTIVEL, ANP, CSTICMS, ADREMICMSRET", ", 'S', '320102001', '61', 1.12", 2);
    produto(", COMBUSTIVEL, ANP, CSTICMS, ADREMICMSRET", ", 'S', '320102001', '02', 1", 3);
    ctx.AtivarReforma = true;
    ctx.AliqIBSTexto = QStringLiteral("0.1");
    ctx.AliqCBSTexto = QStringLiteral("0.9");
    item.TribFed = R("1,5");
    item.CST = QStringLiteral("060");
    item.BaseICMSST = R("50");
    item.VFCPSTRet = R("0,75");
    montar();
    item.IdProduto = 2;
    item.Qtd = 10;
    montar();
    item.IdProduto = 3;
    item.Qtd = 5;
    item.VICMSDeson = R("3");
    item.MotDesOrdinal = 8; // code 9, allowed on CST 40
    item.DeduzDeson = true;
    item.CST = QStringLiteral("040");
    item.BaseICMSST = {};
    montar();
    EXPECT_DOUBLE_EQ(totais.QBCMonoRet, 10);
    EXPECT_EQ(totais.VICMSMonoRet, R("11,2"));
    EXPECT_DOUBLE_EQ(totais.QBCMono, 5);
    EXPECT_EQ(totais.VICMSMono, R("5"));
    // 10 units of retained tax and 5 of own tax.
    EXPECT_DOUBLE_EQ(totais.QTribMono, 15);
    EXPECT_EQ(totais.VICMSDeson, R("3"));
    EXPECT_EQ(totais.VICMSDesonDeduzido, R("3"));
    EXPECT_EQ(totais.VTotTrib, R("4,5"));
    EXPECT_EQ(totais.VFCPSTRet, Currency()); // the NF-e's retained ST adds no sum
    // The third base is 100 less the 5 of its own single-phase ICMS. The 11,2 retained on the
    // second item and the 3 of relief do not lower a base.
    EXPECT_DOUBLE_EQ(totais.VBCIBSCBS, 100 + 100 + 95);
    // Each item is rounded before it is added: 0,9% of 95 is 0,855, which enters as 0,86.
    EXPECT_DOUBLE_EQ(totais.VCBS, 0.9 + 0.9 + 0.86);
    EXPECT_DOUBLE_EQ(totais.VIBS, 0.1 + 0.1 + 0.1);
}

TEST_F(MontadorItemFiscal, ResumoTributarioEDevolucao)
{
    produto("", "");
    ctx.AtivarReforma = true;
    ctx.AliqIBSTexto = QStringLiteral("0.1");
    ctx.AliqCBSTexto = QStringLiteral("0.9");
    ctx.InfAdProdAtivo = true;
    item.TribFed = R("2");
    EXPECT_EQ(montar().infAdProd, "CST:00 cTrib:000001 IBS:R$ 0,10 CBS:R$ 0,90 Trib.Aprox:R$ 2,00");

    ctx.InfAdProdAtivo = false;
    ctx.Finalidade = QStringLiteral("3");
    item.VIPIDevol = R("5");
    // An amount of returned IPI with a percentage of zero is refused. The 5 expected in the total
    // at the end shows that this refused build added nothing to it.
    EXPECT_TRUE(falha().contains("mas o percentual devolvido está em 0,00"));
    item.PDevol = 100;
    auto& d = montar();
    EXPECT_EQ(d.pDevol, R("100"));
    EXPECT_EQ(d.infAdProd, "DEVOLUCAO DE MERCADORIA");
    EXPECT_EQ(totais.VIPIDevol, R("5"));
}
