// The sale's fiscal record and rows over a store database: the number and its reuse, kits,
// similar products, the burden by origin, the service fee, Simples Nacional, the registry's
// product type, a product gone, an MF-e terminal and the reform rates under two locales.

#include "LojaDaNFCe.h"
#include "base/Excecoes.h"
#include "checkout/nfce/uPreparaNFCe.h"

#include <clocale>
#include <cstdlib>

using namespace kalvo;
using teste::M;
using teste::T;

namespace {

class PreparaNFCe : public teste::LojaDaNFCe {
protected:
    qint64 Preparar() { return PrepararNFCe(kVenda); }
    db::Valor Registro(const char* coluna)
    {
        return ler(T("select %1 from NFCE_MASTER where FK_VENDA = 10").arg(T(coluna)));
    }
    db::Valor Linha(int item, const char* coluna)
    {
        return ler(T("select d.%1 from NFCE_DETALHE d join NFCE_MASTER m on m.CODIGO = d.FKVENDA "
                     "where m.FK_VENDA = 10 and d.ITEM = %2")
                       .arg(T(coluna))
                       .arg(item));
    }
    qint64 Linhas()
    {
        return ler(T("select count(*) from NFCE_DETALHE d join NFCE_MASTER m on m.CODIGO = d.FKVENDA "
                     "where m.FK_VENDA = 10"))
            .comoInteiro();
    }
    qint64 Contador(const char* modelo = "65")
    {
        return ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL where MODELO = '%1'").arg(T(modelo))).comoInteiro();
    }
};

} // namespace

TEST_F(PreparaNFCe, NumeroDoContadorMantidoDepoisDaRecusa)
{
    Item(1, kRefri, "2", "5", "10");
    Totais("10");
    const qint64 registro = Preparar();
    EXPECT_EQ(Registro("NUMERO").comoInteiro(), 42);
    EXPECT_EQ(Registro("SERIE").comoTexto(), T("1"));
    EXPECT_EQ(Registro("MODELO").comoTexto(), T("65"));
    EXPECT_EQ(Registro("SITUACAO").comoTexto(), T("O"));
    const qint64 cnf = Registro("CNF").comoInteiro();
    EXPECT_TRUE(cnf > 0 && cnf < 100000000) << cnf;
    EXPECT_EQ(Registro("TOTAL").comoMoeda(), M("10,00"));
    EXPECT_EQ(Contador(), 42);

    // Refused by SEFAZ: the next attempt is the same number, its key and document gone.
    exec(T("update NFCE_MASTER set SITUACAO = 'R', CHAVE = '35261211222333000181650010000000421000000001', "
           "XML = '<NFe/>', PROTOCOLO = '135260000000001' where CODIGO = %1")
             .arg(registro));
    exec(T("update VENDAS_TERMINAIS set SERIE = '7'"));
    EXPECT_EQ(Preparar(), registro);
    EXPECT_EQ(Registro("NUMERO").comoInteiro(), 42);
    EXPECT_EQ(Registro("CNF").comoInteiro(), cnf);
    EXPECT_EQ(Registro("SERIE").comoTexto(), T("1")); // the terminal moved to series 7 meanwhile
    EXPECT_EQ(Registro("SITUACAO").comoTexto(), T("O"));
    for (const char* c : {"CHAVE", "XML", "PROTOCOLO"})
        EXPECT_TRUE(Registro(c).nulo()) << c;
    EXPECT_EQ(Contador(), 42);
    EXPECT_EQ(Linhas(), 1); // rewritten, not added to
    EXPECT_EQ(teste::LinhasDoLog(T("Fiscal"), T("NFC-e recusada volta a ser tentativa nova")), 1);
}

TEST_F(PreparaNFCe, KitSimilarEOrigemDaCarga)
{
    exec(T("update EMPRESA set EXIBE_ESTOQUE_FISCAL = 'S'"));
    Item(1, kImportado, "1", "10", "10");
    Item(2, kKit, "1", "20", "20");
    Item(3, kRefri, "3", "4", "12", "0", "0", "5");
    exec(T("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (1, 2, 1, 2)"));
    exec(T("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (2, 2, 4, 1)"));
    Totais("42");
    Preparar();
    // The kit's two components follow the first item; the similar product is the fourth row.
    ASSERT_EQ(Linhas(), 4);
    EXPECT_EQ(Linha(2, "ID_PRODUTO").comoInteiro(), kRefri);
    EXPECT_EQ(Linha(3, "ID_PRODUTO").comoInteiro(), kPeca);
    EXPECT_EQ(Linha(2, "VALOR_ITEM").comoMoeda() + Linha(3, "VALOR_ITEM").comoMoeda(), M("20,00"));
    EXPECT_EQ(Linha(4, "ID_PRODUTO").comoInteiro(), kSimilar);
    EXPECT_EQ(Linha(4, "QTD").comoReal(), 1.0);
    EXPECT_EQ(Linha(4, "PRECO").comoMoeda(), M("12,00"));
    // Origin 2 is imported: its federal burden is TRIB_IMP (20.25 with a point), not TRIB_FED.
    EXPECT_EQ(Linha(1, "TRIB_IMP").comoMoeda(), M("2,03"));
    EXPECT_EQ(Linha(1, "TRIB_FED").comoMoeda(), Currency());
    EXPECT_EQ(Linha(4, "TRIB_FED").comoMoeda(), M("1,26")); // 10,5 with a comma
    EXPECT_EQ(Linha(4, "TRIB_EST").comoMoeda(), M("2,16"));
    // The relieved component: NCM out of the burden table, base reduced by 33.33 %.
    EXPECT_EQ(Linha(3, "TRIB_FED").comoMoeda(), Currency());
    EXPECT_EQ(Linha(3, "BASE_ICMS").comoMoeda(),
              Currency::FromDouble(Linha(3, "VALOR_ITEM").comoMoeda().ToDouble() * 0.6667).Arredondado(2));
    EXPECT_GE(teste::LinhasDoLog(T("Fiscal"), T("NCM fora da tabela IBPT")), 1);
    EXPECT_EQ(Registro("SUBTOTAL").comoMoeda(), M("42,00"));
    EXPECT_EQ(Registro("TRIB_IMP").comoMoeda(), M("2,03"));
}

TEST_F(PreparaNFCe, TaxaDeServicoDoRestaurante)
{
    exec(T("update EMPRESA set ACRESCIMO_TAXA_SERVICO = 'S', PRODUTO_TAXA_SERVICO = 6"));
    Item(1, kRefri, "1", "100", "100", "0", "10");
    Totais("100", "0", "10");
    Preparar();
    ASSERT_EQ(Linhas(), 2);
    EXPECT_EQ(Linha(1, "OUTROS").comoMoeda(), Currency());
    EXPECT_EQ(Linha(2, "ID_PRODUTO").comoInteiro(), kTaxa);
    EXPECT_EQ(Linha(2, "TOTAL").comoMoeda(), M("10,00"));
    EXPECT_EQ(Linha(2, "VALOR_ITEM").comoMoeda(), M("10,00"));
    EXPECT_EQ(Linha(2, "CFOP").comoTexto(), T("5949"));
    EXPECT_EQ(Linha(2, "NCM").comoTexto(), T("00"));
    EXPECT_EQ(Linha(2, "VALOR_ICMS").comoMoeda(), Currency());
    EXPECT_EQ(Registro("OUTROS").comoMoeda(), Currency());
    EXPECT_EQ(Registro("TOTAL").comoMoeda(), M("110,00"));

    // With the reform on, the fee stays spread over the items.
    exec(T("update EMPRESA set ATIVAR_REFORMA = true"));
    Preparar();
    EXPECT_EQ(Linhas(), 1);
    EXPECT_EQ(Linha(1, "OUTROS").comoMoeda(), M("10,00"));
    EXPECT_EQ(Registro("TOTAL").comoMoeda(), M("110,00"));
    EXPECT_EQ(teste::LinhasDoLog(T("Fiscal"), T("taxa de servico ligada mas nao aplicada")), 1);
}

TEST_F(PreparaNFCe, SimplesSemICMSEmNenhumaLinha)
{
    exec(T("update EMPRESA set CRT = 1"));
    Item(1, kRefri, "1", "10", "10");
    Item(2, kPeca, "1", "30", "30");
    Totais("40");
    Preparar();
    for (int item : {1, 2})
        for (const char* c : {"ALIQ_ICMS", "BASE_ICMS", "VALOR_ICMS"})
            EXPECT_EQ(Linha(item, c).comoMoeda(), Currency()) << item << c;
    EXPECT_EQ(Registro("BASEICMS").comoMoeda(), Currency());
    EXPECT_EQ(Registro("TOTALICMS").comoMoeda(), Currency());
    EXPECT_EQ(Registro("TOTALICMSCOFINS").comoMoeda(), M("0,25")); // 3 % of 10 less the 18 % ICMS rate
}

// The product registry writes the type with its name; the row keeps it whole.
TEST_F(PreparaNFCe, TipoDoCadastroInteiroNaLinha)
{
    exec(T("update PRODUTO set TIPO = '00-MERCADORIA PARA REVENDA' where CODIGO = %1").arg(int(kRefri)));
    Item(1, kRefri, "1", "10", "10");
    Totais("10");
    Preparar();
    EXPECT_EQ(Linha(1, "TIPO").comoTexto(), T("00-MERCADORIA PARA REVENDA"));
}

TEST_F(PreparaNFCe, ProdutoExcluidoEModeloDoMFe)
{
    Item(1, 99, "1", "10", "10");
    Totais("10");
    try {
        Preparar();
        FAIL() << "preparou um produto que nao existe";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), T("Produto codigo 99 (\"\") nao esta mais cadastrado. Edite ou exclua o item antes de "
                                  "emitir a NFC-e."));
    }
    EXPECT_EQ(Registro("NUMERO").comoInteiro(), 42); // the record keeps its number for the next attempt

    // An MF-e terminal issues a CF-e: model 59 and no NFC-e number drawn.
    exec(T("delete from NFCE_MASTER"));
    exec(T("update VENDAS_DETALHE set ID_PRODUTO = 1"));
    exec(T("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'M'"));
    Preparar();
    EXPECT_EQ(Registro("MODELO").comoTexto(), T("59"));
    EXPECT_EQ(Registro("NUMERO").comoInteiro(), 1);
    EXPECT_EQ(Contador(), 42);
}

TEST_F(PreparaNFCe, AliquotasDaReformaIguaisEmQualquerLocal)
{
    exec(T("update EMPRESA set ATIVAR_REFORMA = true, ALIQ_IBS = '0.5', ALIQ_CBS = '1,25'"));
    Item(1, kRefri, "1", "100", "100");
    Totais("100");
    for (const char* local : {"pt_BR.UTF-8", "C"}) {
        SCOPED_TRACE(local);
        setenv("LC_ALL", local, 1);
        std::setlocale(LC_ALL, local);
        Preparar();
        EXPECT_DOUBLE_EQ(Linha(1, "ALIQ_IBS_UF").comoReal(), 0.5);
        EXPECT_DOUBLE_EQ(Linha(1, "ALIQ_CBS").comoReal(), 1.25);
        EXPECT_EQ(Linha(1, "CCLASS_TRIB").comoTexto().size(), 6);
        EXPECT_FALSE(Linha(1, "BASE_IBS_CBS").nulo());
        const Currency base = Linha(1, "BASE_IBS_CBS").comoMoeda();
        EXPECT_EQ(Linha(1, "VALOR_CBS").comoMoeda(), Currency::FromDouble(base.ToDouble() * 0.0125).Arredondado(2));
    }
    setenv("LC_ALL", "C", 1);
    std::setlocale(LC_ALL, "C");
}
