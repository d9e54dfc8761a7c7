// The product lookup of the sale screen over a store database: the Enter chain, the label
// prefix, the preview and the description search, and what each costs in statements.

#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "base/Excecoes.h"
#include "platform/db/Conexao.h"
#include "platform/db/Valor.h"
#include "sale/uLinhaDoProduto.h"
#include "sale/uPesquisaProduto.h"
#include "sale/uPrecoVenda.h"

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The test data and the lookup share one connection, which is why the statement counter of direto
// can show what a search costs. The rows are chosen to collide: codes equal to other products'
// barcodes, label prefixes that contain each other, and a second company with the same prefix.
class PesquisaDoCaixa : public ::testing::Test {
protected:
    void SetUp() override
    {
        direto.conectar(banco.parametros());
        teste::InserirEmpresa(direto, 1, T("Loja"));
        teste::InserirEmpresa(direto, 2, T("Filial"));
        // The position of the value differs between the companies on purpose, 20 here and 6 in
        // company 2, for the label prefix test.
        teste::Executar(direto, T("insert into VENDAS_PARAMETROS (EMPRESA, BAL_POS_VALOR) values (1, 20)"));
        teste::Executar(direto, T("insert into VENDAS_PARAMETROS (EMPRESA, BAL_POS_VALOR) values (2, 6)"));
        // code, company, description, barcode, label prefix, stock
        Produto(1, 1, "OLEO DE SOJA", "7891000100103", nullptr, 10);
        // This barcode is also the code of the box of product 1, so the two compete for the same
        // entry and the box has to win.
        Produto(2, 1, "ARROZ 5KG", "7890000000017", nullptr, 10);
        // Barcode "5" equals the internal code of the next product, which shows which of the two
        // is tried first.
        Produto(3, 1, "AREIA FINA", "5", nullptr, 10);
        Produto(5, 1, "CARRO DE MAO", nullptr, nullptr, 10);
        Produto(6, 1, "SEM ESTOQUE", "7890000000055", nullptr, 0);
        Produto(7, 1, "QUEIJO KG", nullptr, "200123", 5);
        Produto(8, 1, "PRESUNTO KG", nullptr, "2001234", 5);
        // Code 11 goes in before code 10 with the same prefix, so a tie settled by insertion order
        // would pick the wrong one.
        Produto(11, 1, "MORTADELA KG", nullptr, "2005555", 5);
        Produto(10, 1, "SALAME KG", nullptr, "2005555", 5);
        Produto(12, 1, "PAO CASEIRO", "200123456789", nullptr, 5);
        Produto(13, 1, "PATE KG", nullptr, "20077", 5);
        Produto(14, 2, "PATE KG", nullptr, "20077", 5);
        Produto(15, 1, "INATIVO", "7890000000154", nullptr, 5, "N");
        // packagings: a box of 12 oils whose code is the rice's barcode, an inactive one
        teste::Executar(direto, T("insert into EMBALAGEM (CODIGO, FK_CODPRO, QUANTIDADE, AUXILIAR, EAN_TRIBUTAVEL, "
                                  "PRECO, ATIVO) values (1, 1, 12, ' 7890000000017 ', 's', 30.00, null)"));
        teste::Executar(direto, T("insert into EMBALAGEM (CODIGO, FK_CODPRO, QUANTIDADE, AUXILIAR, PRECO, ATIVO) "
                                  "values (2, 1, 6, 'CXINATIVA', 15.00, 'N')"));
        // "S" keeps products without stock in the results, and the sale then gives the company to
        // search in. Both calls are needed before a lookup: without the first, loading a product
        // throws, and with company 0 nothing is found.
        pesquisa.GeraSqlProduto(T("S"));
        pesquisa.DefinirVenda({1, 1});
    }

    void Produto(int codigo, int empresa, const char* descricao, const char* barra, const char* prefixo, int estoque,
                 const char* ativo = "S")
    {
        // A null pointer becomes SQL null and other text is quoted, so a product without a barcode
        // is stored as null and not as an empty string.
        const auto texto = [](const char* s) { return s ? T("'%1'").arg(T(s)) : T("null"); };
        teste::Executar(direto, T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, PREFIXO_BALANCA, "
                                  "QTD_ATUAL, PR_VENDA, ATIVO) values (%1, %2, '%3', %4, %5, %6, 10, '%7')")
                                    .arg(codigo)
                                    .arg(empresa)
                                    .arg(T(descricao), texto(barra), texto(prefixo))
                                    .arg(estoque)
                                    .arg(T(ativo)));
    }
    // Gives 0 when no row is loaded, the same value the tables use for "not found".
    int Atual() const { return pesquisa.Linhas() ? int(pesquisa.Campo(T("CODIGO")).comoInteiro()) : 0; }
    // The counter also includes the inserts of the tests, so callers compare two readings instead
    // of using the absolute value.
    quint64 Comandos() const { return direto.comandosExecutados(); }

    // Members are built in this order and destroyed in reverse. The lookup uses the transaction
    // and the transaction uses the connection, so the database has to come first and go last.
    teste::BancoDeTeste banco;
    db::Conexao direto;
    db::Transacao leitura{direto, db::OpcoesTransacao::Leitura()};
    TPesquisaProduto pesquisa{leitura};
};

} // namespace

TEST_F(PesquisaDoCaixa, CadeiaDoEnter)
{
    struct Caso {
        const char* nome;
        const char* entrada;
        const char* busca;
        int produto; // 0: not found
        bool porEmbalagem;
        // A box rewrites the entry to units and product: "2*7890000000017" with a box of 12
        // becomes "24*1", that is 24 units of code 1. Without a box the entry comes back as typed.
        const char* entradaAUsar;
    };
    // The rows fix the order of the chain: packaging code, then barcode, then internal code.
    // Twelve digits are not a label even when they start with a label prefix, so 200123456789 goes
    // to product 12 by barcode and not to product 7, whose prefix is 200123.
    const Caso casos[] = {
        {"embalagem com o codigo de barras de outro produto", "7890000000017", "7890000000017", 1, true, "12*1"},
        {"multiplicador vezes a embalagem", "2*7890000000017", "7890000000017", 1, true, "24*1"},
        {"multiplicador que nao le conta 1", "x*7890000000017", "7890000000017", 1, true, "12*1"},
        {"codigo da embalagem sem caixa nem espacos", "7890000000017", " 7890000000017 ", 1, true, "12*1"},
        {"codigo de barras antes do codigo interno", "5", "5", 3, false, "5"},
        {"codigo interno", "3*2", "2", 2, false, "3*2"},
        {"codigo de barras", "7891000100103", "7891000100103", 1, false, "7891000100103"},
        {"embalagem inativa", "CXINATIVA", "CXINATIVA", 0, false, "CXINATIVA"},
        {"produto inativo", "7890000000154", "7890000000154", 0, false, "7890000000154"},
        {"prefixo da balanca com 12 caracteres segue a cadeia", "200123456789", "200123456789", 12, false,
         "200123456789"},
        {"etiqueta", "2001234015008", "2001234015008", 8, false, "2001234015008"},
        {"produto de outra empresa", "14", "14", 0, false, "14"},
        {"vazio", "", "  ", 0, false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = pesquisa.LocalizarProdutoPorEntrada(T(c.busca), T(c.entrada), T("2"));
        EXPECT_EQ(r.Achou, c.produto != 0);
        // The current product is compared on a hit only, because a miss leaves the previous one
        // loaded.
        if (c.produto) {
            EXPECT_EQ(Atual(), c.produto);
        }
        EXPECT_EQ(r.PorEmbalagem, c.porEmbalagem);
        EXPECT_EQ(r.Entrada, T(c.entradaAUsar));
    }
}

TEST_F(PesquisaDoCaixa, EmbalagemDaPrecoEQuantidadeDaLinha)
{
    const auto r = pesquisa.LocalizarProdutoPorEntrada(T("7890000000017"), T("2*7890000000017"), T("2"));
    // Embalagem is tested together with Achou because it is dereferenced below, and a product
    // found without a box has none.
    ASSERT_TRUE(r.Achou && r.Embalagem);
    EXPECT_EQ(r.Entrada, T("24*1"));
    // The code was stored with a space at each end and comes back trimmed. The lower-case 's' in
    // the next check counts as yes, and the null ATIVO did not stop the box from being found.
    EXPECT_EQ(r.Embalagem->Auxiliar, T("7890000000017"));
    EXPECT_TRUE(r.Embalagem->EANTributavel);
    EXPECT_EQ(r.Embalagem->Quantidade, 12);
    TProdutoDaLinha produto;
    // This is the product's own price, 10,00 a unit. The box has to replace it: 30,00 / 12 = 2,50
    // each, and 24 × 2,50 = 60,00.
    produto.Preco = pesquisa.PrecoVirtual(0, r.Entrada, T("1"));
    const TEmbalagemDaLinha embalagem{r.Embalagem->Auxiliar, r.Embalagem->Preco, r.Embalagem->Quantidade};
    const auto linha = PreencherLinhaDoProduto(produto, r.Entrada, avCaixa, {}, {}, embalagem);
    EXPECT_EQ(linha.Campos.Quantidade, T("24"));
    EXPECT_EQ(linha.Campos.Preco, T("2,50"));
    EXPECT_EQ(linha.Campos.Total, T("60,00"));
}

TEST_F(PesquisaDoCaixa, FalhaCustaSoAsSondagens)
{
    // Loads product 2 first, so that a miss which cleared or replaced the current row would show.
    ASSERT_TRUE(pesquisa.CarregarProdutoPorCodigo(2));
    struct Caso {
        const char* nome;
        const char* busca;
        quint64 comandos;
    };
    // The row that finds a product has to stay last. It loads product 6, and a miss after it would
    // leave 6 in place where the loop expects 2.
    const Caso casos[] = {
        {"codigo de barras desconhecido", "7899999999999", 2}, // packaging or barcode at once, code 0
        {"texto", "XPTO", 1},                                  // packaging or barcode
        {"21 digitos so como codigo", "123456789012345678901", 1},
        {"embalagem de 17 caracteres sem consulta", "ABCDEFGHIJKLMNOPQ", 1}, // only the barcode probe
        {"produto sem estoque ainda se vende", "7890000000055", 1},           // packaging or barcode, loaded
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const quint64 antes = Comandos();
        const auto r = pesquisa.LocalizarProdutoPorEntrada(T(c.busca), T(c.busca), T("2"));
        EXPECT_EQ(Comandos() - antes, c.comandos);
        EXPECT_EQ(Atual(), r.Achou ? 6 : 2); // a miss leaves the product that was there
    }
    // A 17-character code and a blank one are refused before any statement is sent, so the counter
    // must not move.
    const quint64 antes = Comandos();
    EXPECT_FALSE(pesquisa.BuscarEmbalagemPorAuxiliar(T("ABCDEFGHIJKLMNOPQ")));
    EXPECT_FALSE(pesquisa.BuscarEmbalagemPorAuxiliar(T("   ")));
    EXPECT_EQ(Comandos(), antes);
}

TEST_F(PesquisaDoCaixa, EstoqueFiscalEEmpresaDaVenda)
{
    // With "N" a product whose stock is 0 is no longer found, while one with 10 in stock still is.
    pesquisa.GeraSqlProduto(T("N"));
    EXPECT_FALSE(pesquisa.LocalizarProdutoPorEntrada(T("7890000000055"), T("7890000000055"), T("2")).Achou);
    EXPECT_TRUE(pesquisa.LocalizarProdutoPorEntrada(T("7891000100103"), T("7891000100103"), T("2")).Achou);
    // no sale loaded: company 0 sells nothing
    pesquisa.DefinirVenda({});
    // A barcode, an internal code and a packaging code, so that each step of the chain is shown to
    // respect the company.
    for (const char* busca : {"7891000100103", "1", "7890000000017"}) {
        SCOPED_TRACE(busca);
        EXPECT_FALSE(pesquisa.LocalizarProdutoPorEntrada(T(busca), T(busca), T("2")).Achou);
    }
}

TEST_F(PesquisaDoCaixa, PrefixoDaEtiqueta)
{
    struct Caso {
        const char* nome;
        int empresa; // BAL_POS_VALOR 20 in 1, 6 in 2
        const char* etiqueta;
        int produto;
    };
    // 2001234015008 fits both 200123 and 2001234, and the longer prefix wins. With position 20,
    // six digits of 2007712345678 are compared, and 200771 is not the stored 20077. With position
    // 6 the five digits before the value are used, and those match.
    const Caso casos[] = {
        {"o prefixo mais longo", 1, "2001234015008", 8},
        {"seis digitos", 1, "2001239015008", 7},
        {"mesmo tamanho: o menor codigo", 1, "2005555015008", 10},
        {"posicao 20 usa seis digitos", 1, "2007712345678", 0},
        {"digitos antes do valor", 2, "2007712345678", 14},
        {"nenhum prefixo", 1, "2999999015008", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new lookup for each case, so that a miss shows no rows instead of the product of the
        // case before.
        TPesquisaProduto p(leitura);
        p.GeraSqlProduto(T("S"));
        p.DefinirVenda({c.empresa, 1});
        EXPECT_EQ(p.LocalizarPorPrefixoBalanca(T(c.etiqueta)), c.produto != 0);
        EXPECT_EQ(p.Linhas() ? int(p.Campo(T("CODIGO")).comoInteiro()) : 0, c.produto);
    }
}

TEST_F(PesquisaDoCaixa, ConsultaDeProdutoQueNaoFoiMontada)
{
    // Sets a statement by hand with its marker still in it, which GeraSqlProduto would have filled
    // in. Loading must stop with a clear message and not run a search without its filters.
    pesquisa.DefinirSqlProduto(T("select CODIGO from PRODUTO /*where*/"));
    try {
        pesquisa.CarregarProdutoPorCodigo(1);
        FAIL() << "sem exceção";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), T("A consulta de produtos do caixa nao foi montada (GeraSqlProduto)."));
    }
}

TEST_F(PesquisaDoCaixa, PreviaEnquantoDigita)
{
    // Three rows made to clash: code 7890 against a barcode 7890, and a barcode "99" that the
    // preview must not reach with so few digits.
    Produto(7890, 1, "CODIGO DE QUATRO DIGITOS", "99", nullptr, 5);
    Produto(20, 1, "BARRA CURTA", "7890", nullptr, 5);
    Produto(21, 1, "BARRA DE 4", "4321", nullptr, 5);
    struct Caso {
        const char* nome;
        const char* entrada;
        int produto;
    };
    // The number of digits decides what is tried. Four digits go to the code first and then to the
    // barcode, so "4321" finds product 21, while "99" is tried as a code and finds nothing. A
    // leading "3*" is left out of the search.
    const Caso casos[] = {
        {"codigo antes do codigo de barras", "7890", 7890},
        {"quatro digitos caem no codigo de barras", "4321", 21},
        {"tres digitos so como codigo", "99", 0},
        {"nove digitos ou mais so como barras", "3*7891000100103", 1},
        {"embalagem", "7890000000017", 1},
        {"mais de 19 caracteres", "12345678901234567890", 0},
        {"so a quantidade", "3*", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(pesquisa.PreverProduto(T(c.entrada)), c.produto != 0);
        // Unlike the Enter search, a preview that finds nothing clears the current product: after
        // "4321" loads 21, "99" must leave 0.
        EXPECT_EQ(Atual(), c.produto);
    }
}

TEST_F(PesquisaDoCaixa, BuscaPorDescricao)
{
    // Two-digit numbers make the alphabetical order equal the numeric one. With 60 matches and a
    // limit of 50, the last row listed is therefore ITEM 49.
    for (int i = 0; i < 60; ++i)
        Produto(100 + i, 1, QStringLiteral("ITEM %1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData(), nullptr,
                nullptr, 1);
    struct Caso {
        const char* texto;
        const char* porParte;
        QStringList descricoes;
    };
    // Without "S" the text must open the description, and a null flag behaves like "N". With "S"
    // it may stand anywhere, which adds CARRO DE MAO for "AR". The underscore stands for one
    // character, so "A_R" fits ARROZ but not AREIA.
    const Caso casos[] = {
        {"AR", "N", {T("AREIA FINA"), T("ARROZ 5KG")}},
        {"AR", nullptr, {T("AREIA FINA"), T("ARROZ 5KG")}},
        {"AR", "S", {T("AREIA FINA"), T("ARROZ 5KG"), T("CARRO DE MAO")}},
        {"PATE", "S", {T("PATE KG")}}, // the other company's is not listed
        {"A_R", "N", {T("ARROZ 5KG")}},  // the operator's wildcards still work
        {"%OZ", "N", {T("ARROZ 5KG")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // ASSERT and not EXPECT, because the loop below reads rows by index and needs that many to
        // exist.
        ASSERT_EQ(pesquisa.BuscarPorDescricao(T(c.texto), T(c.porParte)), c.descricoes.size());
        for (int i = 0; i < c.descricoes.size(); ++i)
            EXPECT_EQ(pesquisa.Campo(T("DESCRICAO"), i).comoTexto(), c.descricoes.at(i));
    }
    // one round trip for the first 50, in description order
    const quint64 antes = Comandos();
    ASSERT_EQ(pesquisa.BuscarPorDescricao(T("ITEM"), T("N")), 50);
    EXPECT_EQ(Comandos() - antes, 1u);
    EXPECT_EQ(pesquisa.Campo(T("DESCRICAO"), 49).comoTexto(), T("ITEM 49"));
}

TEST(BuscaPorDescricao, InicioFixoDoPadrao)
{
    struct Caso {
        const char* descricao;
        const char* porParte;
        const char* padrao;
        const char* inicio;
    };
    // The fixed start is the part of the pattern before its first wildcard: "A_R%" gives "A" and
    // "50%OFF%" gives "50". A search by part opens with %, so nothing is fixed. The pattern is in
    // upper case, accents included.
    const Caso casos[] = {
        {"AR", "N", "AR%", "AR"},
        {"AR", "S", "%AR%", ""},
        {"A_R", "", "A_R%", "A"},
        {"50%OFF", "N", "50%OFF%", "50"},
        {"arroz", "N", "ARROZ%", "ARROZ"}, // typed in lower case
        {"feijão", "S", "%FEIJÃO%", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descricao);
        const QString padrao = TextoDaBuscaPorDescricao(T(c.descricao), T(c.porParte));
        EXPECT_EQ(padrao, T(c.padrao));
        EXPECT_EQ(InicioFixoDaBusca(padrao), T(c.inicio));
    }
}

TEST_F(PesquisaDoCaixa, FotosGuardadasPorVenda)
{
    teste::Executar(direto, T("update PRODUTO set FOTO = 'png' where CODIGO = 1"));
    for (int i = 0; i < 30; ++i)
        Produto(200 + i, 1, "SEM FOTO", nullptr, nullptr, 1);
    struct Passo {
        const char* nome;
        int produto;
        qint64 venda;
        quint64 comandos;
        const char* foto;
    };
    // The steps share one cache and depend on their order. A product without a photo is remembered
    // too, so asking again costs no statement. Passing another sale empties the cache, which is
    // why product 1 is read again for sale 2, and code 0 is answered without a query.
    const Passo passos[] = {
        {"primeira vez", 1, 1, 1, "png"},
        {"guardada", 1, 1, 0, "png"},
        {"sem foto tambem fica guardada", 200, 1, 1, ""},
        {"sem foto guardada", 200, 1, 0, ""},
        {"outra venda esvazia", 1, 2, 1, "png"},
        {"codigo invalido", 0, 2, 0, ""},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        const quint64 antes = Comandos();
        EXPECT_EQ(pesquisa.FotoDoProduto(p.produto, p.venda), QByteArray(p.foto));
        EXPECT_EQ(Comandos() - antes, p.comandos);
    }
    // 30 photos of a sale: the next one empties the cache first
    for (int i = 1; i < 30; ++i)
        pesquisa.FotoDoProduto(200 + i, 2);
    // Product 1 and the 29 products of the loop make 30 stored photos for sale 2. The next request
    // empties the cache before looking, so even product 1, which was in it, costs a statement
    // again.
    const quint64 antes = Comandos();
    pesquisa.FotoDoProduto(1, 2);
    EXPECT_EQ(Comandos() - antes, 1u);
}
