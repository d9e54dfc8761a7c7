// The CF-e item of the builder over the CF-e model and an embedded store database: each case
// fills one item and reads its groups back, or reads the refusal the operator gets.

#include "BancoDeTeste.h"
#include "base/Excecoes.h"
#include "fiscal/item/uMontadorItemFiscal.h"
#include "platform/db/Conexao.h"
#include "sat/cfe/dfeCFe.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace kalvo;

namespace {

// Expected amounts are written with a decimal comma, as in "1,50", so a case compares Currency
// with Currency and not a rounded double.
Currency R(const char* v)
{
    return Currency::FromString(QString::fromUtf8(v));
}
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Each case starts from the same product, context and valid item and changes just the fields it is
// about. The members depend on one another: the context borrows the transaction, the transaction
// the connection, and the connection the database, so setup builds them in that order and teardown
// undoes them in reverse.
class MontadorItemCFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        banco = std::make_unique<teste::BancoDeTeste>();
        conexao.conectar(banco->parametros());
        // Both rows go in before the reading transaction starts, so the builder finds them
        // whatever the isolation level.
        teste::Executar(conexao, U("insert into PRODUTO (CODIGO, DESCRICAO, MEDIDAS) values (1, 'CAMISA', '')"));
        teste::Executar(conexao,
                        U("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, TAMANHO, COR) values (9, 1, 'M', 'AZUL')"));
        leitura = std::make_unique<db::Transacao>(conexao);
        leitura->iniciar();
        ctx.Modelo = TModeloItem::miCFe59;
        // A borrowed pointer: it stays valid until TearDown resets the transaction, and so does
        // any copy of the context made inside a case.
        ctx.Conexao = leitura.get();
        ctx.RegTribSAT = TRegTrib::RTRegimeNormal;
        // The clearing comes first; run after the assignments below, it would wipe the defaults
        // they set.
        LimparItemFiscalEntrada(item);
        item.Item = 2;
        item.IdProduto = 1;
        item.Descricao = U("CAMISA");
        item.CST = U("000");
        item.CSOSN = U("102");
        item.CST_PIS = U("01");
        item.CST_COFINS = U("01");
        item.NCM = U("6105.10.00");
        item.CFOP = U("5102");
        item.Unidade = U("UN");
        item.Qtd = 3;
        item.ValorItem = R("10");
    }
    void TearDown() override
    {
        // The transaction ends before its connection closes, and the connection closes before the
        // database it uses goes away.
        leitura.reset();
        conexao.desconectar();
        banco.reset();
    }
    // Appends a new item to the coupon on every call, so a case that builds several times leaves
    // several items there. The reference returned belongs to the coupon.
    cfe::TDetCollectionItem& montar()
    {
        auto& det = cupom.Det.New();
        MontarItemCFe(det, item, ctx);
        return det;
    }
    // Builds the item just to get its refusal and gives back the text of the exception. An empty
    // string means the item was accepted; an exception of a type other than Exception still fails
    // the case.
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
    cfe::TCFe cupom;
    TContextoEmissao ctx;
    TItemFiscalEntrada item;
};

TEST_F(MontadorItemCFe, ProdutoEValores)
{
    // The grade row supplies the " - M AZUL" added to the description, since the product's own
    // MEDIDAS is empty.
    item.FkGrade = 9;
    // The code has 13 digits and a correct check digit once the spaces around it are trimmed.
    item.CodBarra = U(" 7891234567895 ");
    item.CEST = U("2800100");
    item.Desconto = R("1,50");
    item.Outros = R("0,25");
    item.NumeroSerie = U("  SN-77 ");
    item.TribFed = R("1,10");
    item.TribImp = R("0,20");
    item.TribEst = R("1,80");
    item.TribMun = R("0,05");
    const auto& d = montar();
    EXPECT_EQ(d.nItem, 2);
    EXPECT_EQ(d.Prod.cProd, U("1"));
    EXPECT_EQ(d.Prod.cEAN, U("7891234567895"));
    EXPECT_EQ(d.Prod.xProd, U("CAMISA - M AZUL"));
    // NCM and CFOP go as the row holds them; the CF-e takes no CEST from here
    EXPECT_EQ(d.Prod.NCM, U("6105.10.00"));
    EXPECT_EQ(d.Prod.CFOP, U("5102"));
    EXPECT_TRUE(d.Prod.CEST.isEmpty());
    EXPECT_EQ(d.Prod.indRegra, TindRegra::irTruncamento);
    EXPECT_DOUBLE_EQ(d.Prod.qCom, 3);
    EXPECT_EQ(d.Prod.vProd, R("10"));
    // 10 over 3 is 3,3333..., kept here with two decimals. The line total stays 10 even though 3 x
    // 3,33 gives 9,99.
    EXPECT_DOUBLE_EQ(d.Prod.vUnCom, 3.33);
    EXPECT_EQ(d.Prod.vDesc, R("1,50"));
    EXPECT_EQ(d.Prod.vOutro, R("0,25"));
    EXPECT_EQ(d.infAdProd, U("Numero de serie: SN-77"));
    // The four approximate taxes added up: 1,10 + 0,20 + 1,80 + 0,05.
    EXPECT_EQ(d.Imposto.vItem12741, R("3,15"));
}

TEST_F(MontadorItemCFe, ImpostosPeloRegime)
{
    struct Caso {
        const char* nome;
        TRegTrib regime;
        const char* cst;
        const char* csosn;
        double aliqIcms, aliqPis, aliqCofins;
        TOrigemMercadoria origem;
        TCSTIcms cstIcms;
        TCSOSNIcms csosnIcms;
        const char* pIcms;
        TCSTPis cstPis;
        const char* pPis;
        TCSTCofins cstCofins;
        const char* pCofins;
    };
    const auto N = TRegTrib::RTRegimeNormal, S = TRegTrib::RTSimplesNacional;
    // The first character of the CST is the origin and the other two the tax code, so "100" reads
    // as origin 1 and CST 00. PIS and COFINS rates come in as percentages and go out as fractions:
    // 1,65 becomes 0,0165. In the Simples case the ICMS rate of 18 is dropped, while the CST is
    // still filled beside the CSOSN.
    const Caso casos[] = {
        {"normal: CST dos caracteres 2 e 3", N, "100", "102", 18, 1.65, 7.6,
         TOrigemMercadoria::oeEstrangeiraImportacaoDireta, TCSTIcms::cst00, TCSOSNIcms::csosnVazio, "18",
         TCSTPis::pis01, "0,0165", TCSTCofins::cof01, "0,076"},
        {"normal sem aliquota de PIS", N, "060", "", 0, 0, 0, TOrigemMercadoria::oeNacional, TCSTIcms::cst60,
         TCSOSNIcms::csosnVazio, "0", TCSTPis::pis01, "0", TCSTCofins::cof01, "0"},
        {"normal com CSOSN 500: PIS e COFINS 49", N, "060", "500", 0, 1.65, 7.6, TOrigemMercadoria::oeNacional,
         TCSTIcms::cst60, TCSOSNIcms::csosnVazio, "0", TCSTPis::pis49, "0,0165", TCSTCofins::cof49, "0,076"},
        {"Simples: CSOSN, PIS e COFINS 49", S, "000", "102", 18, 0, 0, TOrigemMercadoria::oeNacional, TCSTIcms::cst00,
         TCSOSNIcms::csosn102, "0", TCSTPis::pis49, "0", TCSTCofins::cof49, "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ctx.RegTribSAT = c.regime;
        item.CST = U(c.cst);
        item.CSOSN = U(c.csosn);
        item.AliqICMS = c.aliqIcms;
        item.AliqPIS = c.aliqPis;
        item.AliqCOFINS = c.aliqCofins;
        // The base is filled in every case, so the zero base expected where the rate is zero comes
        // from the builder and not from an empty input.
        item.BasePIS = item.BaseCOFINS = R("9,99");
        const auto& d = montar();
        const auto& i = d.Imposto;
        EXPECT_EQ(i.ICMS.orig, c.origem);
        EXPECT_EQ(i.ICMS.CST, c.cstIcms);
        EXPECT_EQ(i.ICMS.CSOSN, c.csosnIcms);
        EXPECT_EQ(i.ICMS.pICMS, R(c.pIcms));
        EXPECT_EQ(i.PIS.CST, c.cstPis);
        EXPECT_EQ(i.PIS.pPIS, R(c.pPis));
        EXPECT_EQ(i.PIS.vBC, c.aliqPis > 0 ? R("9,99") : Currency());
        EXPECT_EQ(i.COFINS.CST, c.cstCofins);
        EXPECT_EQ(i.COFINS.pCOFINS, R(c.pCofins));
        EXPECT_EQ(i.COFINS.vBC, c.aliqCofins > 0 ? R("9,99") : Currency());
    }
}

TEST_F(MontadorItemCFe, RecusasComSeuTexto)
{
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        const char* texto;
    };
    // Each case spoils one field of a valid item, so the refusal can come from that field alone.
    // In "0X1" the origin 0 is accepted and "X1" is what the text quotes. In 7891234567890 the
    // last digit should be 5.
    const Caso casos[] = {
        {"GTIN com letra", [&] { item.CodBarra = U("78912A"); },
         "GTIN invalido: Código GTIN inválido, o código GTIN deve conter somente números."},
        {"GTIN de 10 digitos", [&] { item.CodBarra = U("7891234567"); },
         "GTIN invalido: Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
        {"GTIN com digito errado", [&] { item.CodBarra = U("7891234567890"); }, "GTIN invalido: Código GTIN inválido."},
        {"origem", [&] { item.CST = U("X00"); }, "Codigo origem \"X\" invalida para o item \"1 - CAMISA\""},
        {"CST", [&] { item.CST = U("0X1"); }, "Codigo do CST \"X1\" invalido para o item \"1 - CAMISA\""},
        {"CSOSN",
         [&] {
             // The regime has to change too: under the normal one the CSOSN is left out of the
             // item, as the tax cases above show with "102".
             ctx.RegTribSAT = TRegTrib::RTSimplesNacional;
             item.CSOSN = U("123");
         },
         "Codigo do CSOSN \"123\" invalido para o item \"1 - CAMISA\""},
        {"PIS", [&] { item.CST_PIS = U("48"); }, "Codigo CST do Pis \"48\" invalido para o item \"1 - CAMISA\""},
        {"COFINS", [&] { item.CST_COFINS = U(""); }, "Codigo CST do Cofins \"\" invalido para o item \"1 - CAMISA\""},
        {"desconto negativo", [&] { item.Desconto = R("-0,01"); },
         "O campo vDesc (Desconto) do item ficou NEGATIVO (-0,01) e documento fiscal nao aceita valor negativo."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Item and context are both saved, because a case may change either one, and a leftover
        // change would make the next case fail for the wrong reason.
        const TItemFiscalEntrada antes = item;
        const TContextoEmissao ctxAntes = ctx;
        c.preparar();
        EXPECT_TRUE(falha().startsWith(U(c.texto))) << falha().toStdString();
        item = antes;
        ctx = ctxAntes;
    }
    // without a code there is no GTIN to check
    item.CodBarra = U("  ");
    EXPECT_TRUE(montar().Prod.cEAN.isEmpty());
}

} // namespace
