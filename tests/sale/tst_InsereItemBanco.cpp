// Item insertion over a store database: the edge list of merges, refusals, lots, serials, kits,
// the price origin, and the database's own refusals.

#include "CaixaDeTeste.h"
#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "TelaDeVendaDeTeste.h"
#include "catalogue/uDMEstoque.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uInsereItem.h"
#include "sale/uPrecoVenda.h"
#include "sale/uVendaKalvo.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}
// Amounts are written with a point in the tests and the point is swapped for a comma before
// parsing, so "10.00" reaches FromString as "10,00".
Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s).replace(QLatin1Char('.'), QLatin1Char(',')));
}

// These codes are the PRODUTO keys that SetUp inserts, and several SQL conditions below repeat
// them as plain numbers, such as ID_PRODUTO = 8 for kBalanca. Renumbering one means changing the
// insert and those conditions together.
enum : int {
    kSimples = 1, kSerial = 2, kKit = 3, kComponente = 4, kLoteVencido = 5, kSemLote = 6, kListaZero = 7,
    kBalanca = 8, kGrade = 9, kComDesconto = 10,
};

// Each test gets a fresh database with one open sale. Lancar plays the operator, while Linhas,
// Linha and Estoque read the outcome through a separate connection, so a test compares what was
// stored with what the sale and the screen hold.
class InsercaoDeItem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The price table cache is emptied here and again in TearDown, because prices kept from
        // one test's database must not answer for the next one.
        LimparCacheDeTabelaDePreco();
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // The odd values are deliberate. Product 1 has blanks around its barcode, product 5 has a
        // single lot that expired yesterday, product 6 controls lots but has none, product 7 has a
        // list price of 0 with a discount limit, size/colour row 21 holds 5 where its product
        // holds 10, and serial 33 differs from 31 and 32 by its status 'V'.
        const char* base[] = {
            "insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
            "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, BLOQUEAR_ESTOQUE_NEGATIVO) values (1, 'Loja', 'Loja LTDA', 'N')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO) values (1, 1, 1)",
            "insert into USUARIOS (CODIGO, LOGIN) values (10, 'ANA')",
            "insert into MESAS (CODIGO, NOME, SITUACAO) values (12, 'MESA 12', 'O')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, CODBARRA, UNIDADE, E_MEDIO, PR_CUSTO) "
            "values (1, 1, 'SIMPLES', 10, 100000, ' 7891000000017 ', 'UN', 4, 5)",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, SERIAL) values (2, 1, 'SERIAL', 100, 10, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, COMPOSICAO) values (3, 1, 'KIT', 30, 50, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL) values (4, 1, 'COMPONENTE', 3, 50)",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, CONTROLA_LOTE) values (5, 1, 'VENCIDO', 8, 10, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, CONTROLA_LOTE) values (6, 1, 'SEM LOTE', 8, 10, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, DESCONTO) values (7, 1, 'LISTA ZERO', 0, 10, 5)",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, PREFIXO_BALANCA) values (8, 1, 'QUEIJO', 40, 10, '200001')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, GRADE) values (9, 1, 'CAMISA', 50, 10, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, DESCONTO) values (10, 1, 'ATE 10%', 10, 10, 10)",
            "insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (1, 3, 1, 2)",
            "insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (2, 3, 4, 1)",
            "insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, QTD, PRECO) values (21, 9, 5, 55)",
            "insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO) values (31, 2, 'SN-31', 'D')",
            "insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO) values (32, 2, 'SN-32', 'D')",
            "insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO) values (33, 2, 'SN-33', 'V')",
            "insert into ESTOQUE_LOTE (CODIGO, FK_PRODUTO, QTD, DT_VALIDADE) values (41, 5, 3, current_date - 1)",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        // The module is opened after the rows are in, so the company and parameter rows it may
        // read at start already exist.
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, 4, 9, 10);
        CriarDMEstoque();
        venda = std::make_unique<TVendaKalvo>(tela);
        insercao = std::make_unique<TInsercaoDeItem>(tela, *venda);
        // The sale must be open before any item goes in: its number is the key that Linhas and
        // Linha filter on, so a sale number of 0 stops the test here.
        venda->inserevenda();
        ASSERT_GT(venda->VendaCarregada(), 0);
    }
    void TearDown() override
    {
        // Teardown runs against the order of construction: insercao was built on venda and the
        // screen, and both work through the module. The global Dados is cleared before the module
        // is destroyed so that it never points at a dead object, and the database goes after the
        // connections to it.
        insercao.reset();
        venda.reset();
        LiberarDMEstoque();
        LimparCacheDeTabelaDePreco();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    // The product is built from the database at each call, one select per column, so an update
    // made by a test, such as a promotion period or a negative stock, is seen by the next Lancar
    // without further work.
    TProdutoDoItem Produto(int codigo)
    {
        const auto v = [&](const char* c) {
            return teste::Ler(direto, T("select %1 from PRODUTO where CODIGO = %2").arg(T(c)).arg(codigo));
        };
        TProdutoDoItem p;
        p.Codigo = codigo;
        p.Descricao = v("DESCRICAO").comoTexto();
        p.CodBarra = v("CODBARRA").comoTexto();
        p.Unidade = v("UNIDADE").comoTexto();
        p.PrefixoBalanca = v("PREFIXO_BALANCA").comoTexto();
        p.EMedio = v("E_MEDIO").comoMoeda();
        p.PrCusto = v("PR_CUSTO").comoMoeda();
        // Both price fields start from the list price. The price actually charged travels
        // separately, as an argument of InsereItem.
        p.PrVenda = p.VirtualPreco = v("PR_VENDA").comoMoeda();
        p.QtdAtual = v("QTD_ATUAL").comoReal();
        p.Desconto = v("DESCONTO").comoReal();
        // Flags are trimmed before the comparison, so padding around the stored letter does not
        // turn an 'S' into a no.
        p.Serial = v("SERIAL").comoTexto().trimmed() == u"S";
        p.Grade = v("GRADE").comoTexto().trimmed() == u"S";
        p.Servico = v("SERVICO").comoTexto().trimmed() == u"S";
        p.InicioPromocao = v("INICIO_PROMOCAO").comoData();
        p.FimPromocao = v("FIM_PROMOCAO").comoData();
        return p;
    }
    // The operator passes the product with that quantity and price on the page in front.
    void Lancar(int produto, double qtd, const char* preco, const char* obs = "")
    {
        const TProdutoDoItem p = Produto(produto);
        const QString q = QString::number(qtd, 'f', 4).replace(u'.', u',');
        // The typed price is formatted to two decimals, while InsereItem below receives the
        // unrounded amount. That is how a price of 10.005 can reach the merge check although the
        // screen field cannot show it.
        tela.Digitar(QString::number(produto), q, M(preco).ToString(2, false), T(obs));
        // The total is computed from price and quantity here, as 9.50 times 2 gives 19.00, so
        // callers cannot pass a total that disagrees with them.
        insercao->InsereItem(&p, QString::number(produto), T(obs), M(preco), qtd,
                             Currency::Produto(M(preco), Currency::FromDouble(qtd)));
    }
    // The condition is pasted into the SQL as it stands and always joined to the current sale.
    // Rows written under another FKVENDA, such as the -1 used by the collision tests, are
    // therefore not counted.
    qint64 Linhas(const char* onde = "1 = 1")
    {
        return teste::Ler(direto, T("select count(*) from VENDAS_DETALHE where FKVENDA = %1 and %2")
                                      .arg(venda->VendaCarregada())
                                      .arg(T(onde)))
            .comoInteiro();
    }
    // Returns one column of the matching line with the highest CODIGO, which is the newest as long
    // as codes come from the generator. After a merge there may be a single line, and then it is
    // that one.
    db::Valor Linha(const char* coluna, const char* onde = "1 = 1")
    {
        return teste::Ler(direto, T("select first 1 %1 from VENDAS_DETALHE where FKVENDA = %2 and %3 order by CODIGO desc")
                                      .arg(T(coluna))
                                      .arg(venda->VendaCarregada())
                                      .arg(T(onde)));
    }
    double Estoque(int produto)
    {
        return teste::Ler(direto, T("select QTD_ATUAL from PRODUTO where CODIGO = %1").arg(produto)).comoReal();
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    teste::TelaDeVendaDeTeste tela;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TInsercaoDeItem> insercao;
};

// The second pass finds the first line with the same price and adds to it: 1 + 2 = 3 units and
// 30.00 in one row. The stock is still lowered at each pass, by 1 and then by 2, and the entry
// fields go back to quantity 1 and no product.
TEST_F(InsercaoDeItem, MesmoProdutoSomaNaLinhaEMexeNoEstoqueDuasVezes)
{
    Lancar(kSimples, 1, "10.00");
    Lancar(kSimples, 2, "10.00");
    EXPECT_EQ(Linhas(), 1);
    EXPECT_DOUBLE_EQ(Linha("QTD").comoReal(), 3);
    EXPECT_EQ(Linha("TOTAL").comoMoeda(), M("30.00"));
    EXPECT_DOUBLE_EQ(Estoque(kSimples), 100000 - 3);
    EXPECT_EQ(teste::Ler(direto, T("select TOTAL from VENDAS_MASTER where CODIGO = %1").arg(venda->VendaCarregada())).comoMoeda(),
              M("30.00"));
    EXPECT_EQ(tela.TextoDoCampo(TCampoEntrada::Quantidade), T("1"));
    EXPECT_EQ(tela.TextoDoCampo(TCampoEntrada::Produto), QString());
}

TEST_F(InsercaoDeItem, LinhaNovaGravaEMostraOsTotaisDasLinhas)
{
    // 10.00 less 1.00 of discount, then 5.00: 15.00, 1.00, 14.00 and 1 / 15 = 6.67 %.
    Lancar(kSimples, 1, "10.00");
    // The discount given as the program gives it: the line and the sale's totals.
    teste::Executar(direto, T("update VENDAS_DETALHE set VDESCONTO = 1, TOTAL = 9"));
    // PERCENTUAL is right for the first line alone, 1 out of 10. The next item has to recompute it
    // against the new subtotal instead of carrying the 10 along.
    teste::Executar(direto, T("update VENDAS_MASTER set DESCONTO = 1, TOTAL = 9, PERCENTUAL = 10 where CODIGO = %1")
                                .arg(venda->VendaCarregada()));
    Lancar(kComponente, 1, "5.00");
    ASSERT_EQ(Linhas(), 2);
    const qint64 v = venda->VendaCarregada();
    auto& registro = venda->qryVenda();
    // The record in memory must show the new totals without being left in edit or with fields
    // marked as changed, since the database already has them and a later save has nothing to
    // write. The loop therefore checks each column both in the table and in the record.
    EXPECT_FALSE(registro.editando());
    for (const auto& [coluna, valor] : {std::pair{"SUBTOTAL", "15.00"}, {"DESCONTO", "1.00"}, {"TOTAL", "14.00"},
                                        {"PERCENTUAL", "6.67"}}) {
        SCOPED_TRACE(coluna);
        EXPECT_EQ(teste::Ler(direto, T("select %1 from VENDAS_MASTER where CODIGO = %2").arg(T(coluna)).arg(v)).comoMoeda(),
                  M(valor));
        EXPECT_EQ(registro.campo(T(coluna)).comoMoeda(), M(valor));
        EXPECT_FALSE(registro.campo(T(coluna)).alterado());
    }
    auto& itens = venda->qryItem();
    ASSERT_EQ(itens.quantidade(), 2);
    EXPECT_EQ(itens.campo(T("ID_PRODUTO")).comoInteiro(), kComponente); // the new line is the current one
    EXPECT_EQ(itens.campo(T("VIRTUAL_PRODUTO")).comoTexto(), T("COMPONENTE"));
}

TEST_F(InsercaoDeItem, ItensMostradosSeguemOQueOServidorTem)
{
    // A new line joins the items shown alone; a line another hand wrote in between, even one
    // that adds nothing to the totals, makes them all be read again.
    Lancar(kSimples, 1, "10.00");
    Lancar(kComponente, 1, "5.00");
    auto& itens = venda->qryItem();
    ASSERT_EQ(itens.quantidade(), 2);
    const qint64 v = venda->VendaCarregada();
    // This line has price and total 0, so comparing the sale's totals with the lines cannot reveal
    // it. Its code comes from the same generator, which places it between the second and the last
    // line.
    teste::Executar(direto, T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, "
                              "VDESCONTO, TOTAL, SITUACAO) values (gen_id(GEN_VENDAS_DETALHE_ID, 1), %1, 3, %2, 1, 0, 0, 0, "
                              "0, 'X')").arg(v).arg(kSimples));
    Lancar(kComDesconto, 1, "10.00");
    // Two lines already shown, the foreign one and the new one make four. Had the new line merely
    // been appended to the items in memory, there would be three.
    ASSERT_EQ(itens.quantidade(), 4);
    QList<qint64> produtos;
    for (int i = 0; i < itens.quantidade(); ++i)
        produtos << itens.valorEm(i, itens.campo(T("ID_PRODUTO")).indice()).comoInteiro();
    EXPECT_EQ(produtos, (QList<qint64>{kSimples, kComponente, kSimples, kComDesconto}));
    EXPECT_EQ(itens.campo(T("ID_PRODUTO")).comoInteiro(), kComDesconto);
    // The zero line adds nothing: 10 + 5 + 0 + 10 = 25.
    EXPECT_EQ(venda->qryVenda().campo(T("SUBTOTAL")).comoMoeda(), M("25.00"));
}

// Each case enters a plain line at 10.00 and then a second pass that differs in one respect.
// Merging it would lose the price, the discount, the package or the note, so the expected count is
// two.
TEST_F(InsercaoDeItem, OQueFazUmaLinhaNova)
{
    struct Caso {
        const char* nome;
        std::function<void()> segunda;
    };
    const Caso casos[] = {
        {"meio centavo de diferenca", [this] { Lancar(kSimples, 1, "10.005"); }},
        {"desconto na primeira linha",
         [this] {
             // The first line is changed behind the program's back, so the merge must look at the
             // discount stored in the database and not just at product and price.
             teste::Executar(direto, T("update VENDAS_DETALHE set VDESCONTO = 1"));
             Lancar(kSimples, 1, "10.00");
         }},
        {"embalagem",
         [this] {
             // The package state is filled in before the call, the way InsereItem expects to find
             // it: a package of 12 at 100.00, sold as 12 units.
             auto& e = insercao->Estado();
             e.FEmbalagemAuxiliarAtual = T("DZ");
             e.FEmbalagemPrecoAtual = M("100.00");
             e.FEmbalagemQuantidadeAtual = 12;
             Lancar(kSimples, 12, "10.00");
         }},
        {"observacao no balcao", [this] { Lancar(kSimples, 1, "10.00", "sem sal"); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one sale, so the lines of the previous case are removed first. Otherwise
        // the first pass could merge into one of them and the count would mean nothing.
        teste::Executar(direto, T("delete from VENDAS_DETALHE"));
        Lancar(kSimples, 1, "10.00");
        c.segunda();
        EXPECT_EQ(Linhas(), 2);
    }
}

TEST_F(InsercaoDeItem, EtiquetaGradeSerieEKitNuncaSomam)
{
    // label
    for (int i = 0; i < 2; ++i) {
        // The label's total is put into the state before each pass. It outranks price times
        // quantity: 0.31 at 40.00 would be 12.40, but the line keeps the label's 12.345, stored as
        // 12.34 with the half cent dropped. The origin 'B' records where the amount came from.
        insercao->Estado().FTotalEtiquetaPreco = M("12.345");
        Lancar(kBalanca, 0.31, "40.00");
    }
    EXPECT_EQ(Linhas("ID_PRODUTO = 8"), 2);
    EXPECT_EQ(Linha("TOTAL", "ID_PRODUTO = 8").comoMoeda(), M("12.34"));
    EXPECT_EQ(Linha("ORIGEM_PRECO", "ID_PRODUTO = 8").comoTexto(), T("B"));
    // grade
    for (int i = 0; i < 2; ++i) {
        insercao->Estado().FGrade = 21;
        Lancar(kGrade, 1, "55.00");
    }
    EXPECT_EQ(Linhas("ID_PRODUTO = 9"), 2);
    EXPECT_EQ(Linha("FK_GRADE", "ID_PRODUTO = 9").comoInteiro(), 21);
    // Two units left the size/colour row: 5 - 2 = 3.
    EXPECT_EQ(teste::Ler(direto, T("select QTD from PRODUTO_GRADE where CODIGO = 21")).comoReal(), 3);
    // serial
    for (const char* s : {"31", "32"}) {
        // The state carries the CODIGO of the PRODUTO_SERIAL row, here 31 or 32, and not the
        // printed number SN-31. It goes back to "0" after the pass, so a serial cannot slip into
        // the next item.
        insercao->Estado().vSerie = T(s);
        Lancar(kSerial, 1, "100.00");
    }
    EXPECT_EQ(Linhas("ID_PRODUTO = 2"), 2);
    EXPECT_EQ(insercao->Estado().vSerie, T("0"));
    // kit
    Lancar(kKit, 1, "30.00");
    // The same kit at the same price still makes a second line, because the component rows in
    // VENDAS_COMPOSICAO hang from one line's code.
    Lancar(kKit, 1, "30.00");
    EXPECT_EQ(Linhas("ID_PRODUTO = 3"), 2);
}

TEST_F(InsercaoDeItem, MesasSomamPelaObservacao)
{
    // On the tables page a note no longer forces a new line; it becomes part of what must match.
    // The two "sem gelo" passes add up to 2 and "com limao" gets its own line, whereas on the
    // counter page a note is enough to split the lines.
    tela.pagina = TPaginaVenda::Mesas;
    Lancar(kSimples, 1, "10.00", "sem gelo");
    Lancar(kSimples, 1, "10.00", "sem gelo");
    Lancar(kSimples, 1, "10.00", "com limao");
    EXPECT_EQ(Linhas(), 2);
    EXPECT_DOUBLE_EQ(Linha("QTD", "OBSERVACAO = 'sem gelo'").comoReal(), 2);
}

TEST_F(InsercaoDeItem, QuantidadesAceitasERecusadas)
{
    struct Caso {
        int produto;
        double qtd;
        const char* serie;
        bool entra;
    };
    // The limits are tested from both sides. A serial item must be one unit, with a tolerance
    // below 0.0005, so 1.0004 passes and 1.0005 does not. The largest quantity is 9999 itself, and
    // 9999.001, zero and negative values are refused.
    const Caso casos[] = {
        {kSerial, 1.0004, "31", true}, {kSerial, 1.0005, "32", false}, {kSimples, 9999, "0", true},
        {kSimples, 9999.001, "0", false}, {kSimples, 0, "0", false},   {kSimples, -1, "0", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.qtd);
        teste::Executar(direto, T("delete from VENDAS_DETALHE"));
        // Messages pile up in the screen double, so they are cleared for each case; a refusal must
        // produce one and an accepted item none.
        tela.mensagens.clear();
        insercao->Estado().vSerie = T(c.serie);
        Lancar(c.produto, c.qtd, c.produto == kSerial ? "100.00" : "1.00");
        EXPECT_EQ(Linhas(), c.entra ? 1 : 0);
        EXPECT_EQ(tela.mensagens.empty(), c.entra) << tela.UltimoTexto().toStdString();
        // The serial is forgotten whether the item was accepted or refused.
        EXPECT_EQ(insercao->Estado().vSerie, T("0"));
    }
}

// The quantity limit holds for the merged line too. 9000 + 999 = 9999 still fits in one line,
// while 2 more would give 10001, so they open a second line and the first one stays at 9999.
// Nothing is refused.
TEST_F(InsercaoDeItem, SomaQuePassariaDoMaximoFazOutraLinha)
{
    Lancar(kSimples, 9000, "1.00");
    Lancar(kSimples, 999, "1.00");
    EXPECT_EQ(Linhas(), 1);
    Lancar(kSimples, 2, "1.00");
    EXPECT_EQ(Linhas(), 2);
    EXPECT_DOUBLE_EQ(teste::Ler(direto, T("select max(QTD) from VENDAS_DETALHE")).comoReal(), 9999);
}

// Lots that exist but are all expired stop the sale with a message. A product marked for lot
// control with no lot rows at all is sold, and its line carries lot 0.
TEST_F(InsercaoDeItem, LotesVencidosRecusamSemLoteVendeComLoteZero)
{
    Lancar(kLoteVencido, 1, "8.00");
    EXPECT_EQ(Linhas(), 0);
    ASSERT_FALSE(tela.mensagens.empty());
    EXPECT_TRUE(tela.UltimoTexto().contains(T("controla lote, mas não há")));
    Lancar(kSemLote, 1, "8.00");
    EXPECT_EQ(Linhas(), 1);
    EXPECT_EQ(Linha("FK_LOTE").comoInteiro(), 0);
}

TEST_F(InsercaoDeItem, TelaDePagamentoNaFrenteNaoLanca)
{
    // With the module's screen marker at "FPG" the call returns quietly: no line, and no message
    // either.
    dados->tela = T("FPG");
    Lancar(kSimples, 1, "10.00");
    EXPECT_EQ(Linhas(), 0);
    EXPECT_TRUE(tela.mensagens.empty());
}

TEST_F(InsercaoDeItem, VendaTravadaPelaNFCe)
{
    // A row in NFCE_MASTER pointing at the sale is enough to lock it. The test puts number 77
    // there to find it again in the error text.
    teste::Executar(direto, T("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, SERIE, SITUACAO) values (1, %1, 77, '1', 'T')")
                                .arg(venda->VendaCarregada()));
    try {
        Lancar(kSimples, 1, "10.00");
        // FAIL records the failure and returns from the test; it does not throw, so the catch
        // below handles just the program's own exception.
        FAIL() << "lancou";
    } catch (const std::exception& e) {
        // The message is compared whole, including the prefix InsereItem puts before the inner
        // error and the line breaks, since this is the text the caller receives.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  T("Erro ao inserir item no Kalvo: Operação não permitida! Já existe uma NFC-e gerada para esta venda."
                    "\r\nVenda Nº: %1\r\nNFC-e Número: 77")
                      .arg(venda->VendaCarregada()));
    }
    EXPECT_EQ(Linhas(), 0);
    // The price field is reset even though the call ended in an exception.
    EXPECT_EQ(tela.TextoDoCampo(TCampoEntrada::Preco), T("0,00"));
}

TEST_F(InsercaoDeItem, DescontosDoCadastro)
{
    // a list price of 0 has nothing to divide by: the check is skipped
    Lancar(kListaZero, 1, "3.00");
    EXPECT_EQ(Linhas("ID_PRODUTO = 7"), 1);
    // On a list price of 10.00, 8.99 is a discount of 10.1 % and goes past the product's 10 %,
    // while 9.00 below is exactly 10 % and is accepted: the limit itself is allowed.
    Lancar(kComDesconto, 1, "8.99");
    EXPECT_EQ(Linhas("ID_PRODUTO = 10"), 0);
    EXPECT_EQ(tela.UltimoTexto(), T("Desconto máximo para este produto é de10%"));
    Lancar(kComDesconto, 1, "9.00");
    EXPECT_EQ(Linhas("ID_PRODUTO = 10"), 1);
}

TEST_F(InsercaoDeItem, ColunasDaLinhaNova)
{
    // Selling below the list price separates the two amounts: PR_VENDA keeps the list price of
    // 10.00 while VALOR_ITEM is 2 times 9.50, or 19.00. The barcode is stored without its
    // surrounding blanks.
    Lancar(kSimples, 2, "9.50");
    EXPECT_EQ(Linha("COD_BARRA").comoTexto(), T("7891000000017"));
    EXPECT_EQ(Linha("UNIDADE").comoTexto(), T("UN"));
    EXPECT_EQ(Linha("E_MEDIO").comoMoeda(), M("4.00"));
    EXPECT_EQ(Linha("PR_CUSTO").comoMoeda(), M("5.00"));
    EXPECT_EQ(Linha("PR_VENDA").comoMoeda(), M("10.00"));
    // A price that differs from the list is marked 'V', and the same check on product 10, sold at
    // its list price, gives 'R'.
    EXPECT_EQ(Linha("ORIGEM_PRECO").comoTexto(), T("V"));
    EXPECT_EQ(Linha("VALOR_ITEM").comoMoeda(), M("19.00"));
    EXPECT_EQ(Linha("ITEM").comoInteiro(), 1);
    EXPECT_EQ(Linha("SITUACAO").comoTexto(), T("X"));
    EXPECT_EQ(Linha("EMPROMO").comoTexto(), T("N"));
    Lancar(kComDesconto, 1, "10.00");
    EXPECT_EQ(Linha("ORIGEM_PRECO", "ID_PRODUTO = 10").comoTexto(), T("R"));
    // ITEM numbers the lines within the sale, so the second product gets 2.
    EXPECT_EQ(Linha("ITEM", "ID_PRODUTO = 10").comoInteiro(), 2);
}

TEST_F(InsercaoDeItem, KitEntraUmaVezComSeusComponentes)
{
    // Component quantities are the recipe times the kits sold. Two kits take 2 x 2 = 4 of product
    // 1 and 1 x 2 = 2 of product 4, which leaves 48 of its 50 in stock. The sale itself shows one
    // line.
    Lancar(kKit, 2, "30.00");
    ASSERT_EQ(Linhas(), 1);
    const qint64 item = Linha("CODIGO").comoInteiro();
    EXPECT_EQ(teste::Ler(direto, T("select count(*) from VENDAS_COMPOSICAO where FK_VENDA_DETALHE = %1").arg(item)).comoInteiro(), 2);
    EXPECT_DOUBLE_EQ(
        teste::Ler(direto, T("select QTD from VENDAS_COMPOSICAO where FK_VENDA_DETALHE = %1 and ID_PRODUTO = 1").arg(item)).comoReal(),
        4);
    EXPECT_DOUBLE_EQ(Estoque(kComponente), 48);
}

TEST_F(InsercaoDeItem, FalhaDepoisDosComponentesNaoDeixaNada)
{
    // The hook runs once the line and its components are written but before the commit, so
    // throwing there shows that the rollback covers the component rows and their stock as well as
    // the line.
    insercao->depoisDasLinhasDoItem = [] { throw Exception(T("falha de teste")); };
    EXPECT_THROW(Lancar(kKit, 1, "30.00"), std::exception);
    EXPECT_EQ(Linhas(), 0);
    EXPECT_EQ(teste::Ler(direto, T("select count(*) from VENDAS_COMPOSICAO")).comoInteiro(), 0);
    EXPECT_DOUBLE_EQ(Estoque(kComponente), 50);
}

// The line, the stock, the size/colour row and the totals go in one statement: a refusal at any
// of its steps (the stock's table, the sale's record) or after it leaves none of them.
TEST_F(InsercaoDeItem, FalhaEmQualquerPassoDaGravacaoNaoDeixaNada)
{
    // A first line gives the sale totals other than zero, so a partial update of VENDAS_MASTER
    // would show up in the comparison with the saved text.
    Lancar(kSimples, 1, "10.00");
    ASSERT_EQ(Linhas(), 1);
    const auto totais = [&] {
        return teste::Ler(direto, T("select SUBTOTAL || '|' || TOTAL from VENDAS_MASTER where CODIGO = %1")
                                      .arg(venda->VendaCarregada()))
            .comoTexto();
    };
    const QString antes = totais();
    // Each table refuses a change while its name is in TESTE_FALHA_EM.
    teste::Executar(direto, T("create exception TESTE_FALHA 'falha de teste'"));
    teste::Executar(direto, T("create table TESTE_FALHA_EM (ONDE varchar(31))"));
    // The triggers stay in place and are switched by data: inserting a table's name makes its
    // updates fail, deleting it lets them through. One arg call fills every %1 in the text, so the
    // name lands in the trigger, the table and the condition alike.
    for (const char* tabela : {"PRODUTO", "PRODUTO_GRADE", "VENDAS_MASTER"})
        teste::Executar(direto, T("create trigger TESTE_RECUSA_%1 for %1 before update as begin "
                                  "if (exists(select 1 from TESTE_FALHA_EM where ONDE = '%1')) then exception TESTE_FALHA; end")
                                    .arg(T(tabela)));
    // The tables cover a refusal inside the statement; the null entry stands for a failure between
    // the written rows and the commit, raised by the hook instead of a trigger.
    const char* const casos[] = {"PRODUTO", "PRODUTO_GRADE", "VENDAS_MASTER", nullptr /* after the rows */};
    for (const char* tabela : casos) {
        SCOPED_TRACE(tabela ? tabela : "depois das linhas");
        if (tabela)
            teste::Executar(direto, T("insert into TESTE_FALHA_EM values ('%1')").arg(T(tabela)));
        else
            insercao->depoisDasLinhasDoItem = [] { throw Exception(T("falha de teste")); };
        // The chosen size/colour row is set again for each round, because the attempt may have
        // cleared it.
        insercao->Estado().FGrade = 21;
        EXPECT_THROW(Lancar(kGrade, 1, "55.00"), std::exception);
        // Both ways of failing are switched off before the checks, so they cannot leak into the
        // next round or into the final sale.
        insercao->depoisDasLinhasDoItem = nullptr;
        teste::Executar(direto, T("delete from TESTE_FALHA_EM"));
        EXPECT_EQ(Linhas(), 1);
        EXPECT_DOUBLE_EQ(Estoque(kGrade), 10);
        EXPECT_DOUBLE_EQ(teste::Ler(direto, T("select QTD from PRODUTO_GRADE where CODIGO = 21")).comoReal(), 5);
        EXPECT_EQ(totais(), antes);
    }
    // Nothing was left half-done: the same item goes in whole afterwards.
    insercao->Estado().FGrade = 21;
    Lancar(kGrade, 1, "55.00");
    EXPECT_EQ(Linhas(), 2);
    EXPECT_DOUBLE_EQ(Estoque(kGrade), 9);
    EXPECT_DOUBLE_EQ(teste::Ler(direto, T("select QTD from PRODUTO_GRADE where CODIGO = 21")).comoReal(), 4);
}

// The totals grow by each new line in the statement that writes it; totals that no longer add
// up to the lines (another hand changed them) are summed again when the line is shown.
TEST_F(InsercaoDeItem, TotaisCrescemComALinhaEConferemComAsLinhas)
{
    const qint64 v = venda->VendaCarregada();
    const auto totais = [&] {
        return teste::Ler(direto, T("select SUBTOTAL || '|' || DESCONTO || '|' || TOTAL || '|' || coalesce(PERCENTUAL, 0) "
                                    "from VENDAS_MASTER where CODIGO = %1").arg(v))
            .comoTexto();
    };
    // The surcharge is written straight to the table, so the sale's record in memory has to be
    // read again before items are added; it would otherwise still hold the old value.
    teste::Executar(direto, T("update VENDAS_MASTER set ACRESCIMO = 1.50 where CODIGO = %1").arg(v));
    venda->qryVenda().atualizar();
    Lancar(kSimples, 1, "10.00");
    Lancar(kComDesconto, 3, "9.99");
    // 10.00 plus 3 x 9.99 = 29.97 gives a subtotal of 39.97, and the surcharge of 1.50 brings the
    // total to 41.47.
    EXPECT_EQ(totais(), T("39.97|0.00|41.47|0.0000"));
    EXPECT_EQ(venda->qryVenda().campo(T("TOTAL")).comoMoeda(), M("41.47"));
    EXPECT_EQ(venda->qryItem().quantidade(), 2);

    // Someone else's line with a discount, written without the totals.
    teste::Executar(direto, T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, "
                              "VDESCONTO, TOTAL, SITUACAO) values (9001, %1, 9, 1, 1, 5, 5, 1, 4, 'X')").arg(v));
    insercao->Estado().FGrade = 21;
    Lancar(kGrade, 1, "55.00");
    // The resummed lines are 39.97 + 5 + 55 = 99.97. Less the discount of 1 and plus the surcharge
    // of 1.50 the total is 100.47, so the surcharge survives the resumming. The percentage, 1 /
    // 99.97, is rounded to two places and printed with the column's four.
    EXPECT_EQ(totais(), T("99.97|1.00|100.47|1.0000"));
    EXPECT_EQ(venda->qryVenda().campo(T("TOTAL")).comoMoeda(), M("100.47"));
    EXPECT_EQ(venda->qryItem().quantidade(), 4);
    // Exactly one entry: the first two items did not resum the totals, and the third did because
    // of the foreign line.
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("totais da venda refeitos pelas linhas")), 1);
}

TEST_F(InsercaoDeItem, SerieRecusadaPeloBancoNaoGravaNada)
{
    // The serial is passed as if it had been chosen, so the refusal has to come from its stored
    // status. Neither the line nor the stock may change, and the serial is cleared for the next
    // pass.
    insercao->Estado().vSerie = T("33"); // already sold
    Lancar(kSerial, 1, "100.00");
    EXPECT_EQ(Linhas(), 0);
    ASSERT_FALSE(tela.mensagens.empty());
    EXPECT_EQ(tela.mensagens.back().titulo, T("Número de série"));
    EXPECT_EQ(insercao->Estado().vSerie, T("0"));
    EXPECT_DOUBLE_EQ(Estoque(kSerial), 10);
}

TEST_F(InsercaoDeItem, SerieSemSerieAvisa)
{
    // No serial is put into the state beforehand. The item is refused with advice on how to go on,
    // not sold without a serial.
    Lancar(kSerial, 1, "100.00");
    EXPECT_EQ(Linhas(), 0);
    EXPECT_EQ(tela.UltimoTexto(),
              T("Este produto controla número de série: passe o código dele de novo e informe a série da unidade."));
}

TEST_F(InsercaoDeItem, CodigoDaLinhaTomadoPorOutroProgramaTomaOutro)
{
    // Another program writes the generator's next code and commits while our insert waits.
    const qint64 proximo = teste::Ler(direto, T("select gen_id(GEN_VENDAS_DETALHE_ID, 0) + 1 from rdb$database")).comoInteiro();
    db::Conexao outro;
    outro.conectar(banco->parametros());
    db::Transacao tr(outro);
    tr.iniciar();
    // The row takes that code but stays uncommitted. Our insert with the same key has to wait for
    // this transaction, and fails on the duplicate once it commits. FKVENDA -1 keeps the row out
    // of the sale's count.
    db::Consulta(tr, T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD) values (%1, -1, 1, 1, 1)")
                         .arg(proximo))
        .executar();
    // Lancar blocks this thread while it waits, so the commit must come from another one; the
    // pause gives the insert time to reach the conflict.
    std::thread confirma([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tr.commit();
    });
    Lancar(kSimples, 1, "10.00");
    // The thread uses tr by reference and must be joined before tr goes out of scope; destroying a
    // thread that is still joinable would end the program.
    confirma.join();
    EXPECT_EQ(Linhas(), 1);
    EXPECT_NE(Linha("CODIGO").comoInteiro(), proximo);
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("codigo do item ja usado por outro programa")), 1);
}

// Choosing size/colour 21 replaces the typed 50.00 by that row's price of 55.00. On the till page
// the item then waits for the operator with the total of 2 x 55 = 110.00 on screen, unless the
// quick till is on; the delivery page enters it at once.
TEST_F(InsercaoDeItem, GradeEscolhidaDaOPrecoELancaNoCaixaRapido)
{
    struct Caso {
        const char* caixaRapido;
        TPaginaVenda pagina;
        qint64 linhas;
    };
    const Caso casos[] = {{"", TPaginaVenda::Caixa, 0}, {"S", TPaginaVenda::Caixa, 1}, {"", TPaginaVenda::Delivery, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caixaRapido);
        teste::Executar(direto, T("delete from VENDAS_DETALHE"));
        tela.pagina = c.pagina;
        tela.grade = 21;
        tela.Digitar(T("9"), T("2"), T("50,00"));
        insercao->Estado().ehCaixaRapido = T(c.caixaRapido);
        insercao->EscolherGradeELancar(Produto(kGrade));
        EXPECT_EQ(Linhas(), c.linhas);
        if (c.linhas == 0) {
            EXPECT_EQ(tela.TextoDoCampo(TCampoEntrada::Preco), T("55,00"));
            EXPECT_EQ(tela.TextoDoCampo(TCampoEntrada::Total), T("110,00"));
            continue;
        }
        EXPECT_EQ(Linha("FK_GRADE").comoInteiro(), 21);
        EXPECT_EQ(Linha("PRECO").comoMoeda(), M("55.00"));
        // The origin 'G' tells that the price came from the size/colour row, not from the product.
        EXPECT_EQ(Linha("ORIGEM_PRECO").comoTexto(), T("G"));
        insercao->Estado().FGrade = 0;
    }
}

TEST_F(InsercaoDeItem, EmpresaQueBloqueiaEstoqueNegativo)
{
    teste::Executar(direto, T("update EMPRESA set BLOQUEAR_ESTOQUE_NEGATIVO = 'S'"));
    teste::Executar(direto, T("update PRODUTO set QTD_ATUAL = -1 where CODIGO = 4"));
    teste::Executar(direto, T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, SERVICO) "
                              "values (11, 1, 'SERVICO', 10, -5, 'S')"));
    // The module keeps the company row in memory, so the switch written above takes effect only
    // after this refresh.
    dados->qryEmpresa().atualizar();
    struct Caso {
        const char* nome;
        int produto;
        double qtd;
        int grade;
        const char* erro; // empty: a warning or nothing
        const char* aviso;
        qint64 linhas;
    };
    // The size/colour row is checked by its own balance: 6 is refused against its 5 although the
    // product has 10, and exactly 5 is accepted. A kit is stopped by its component, which stands
    // at -1, through a warning where the others raise an error. A service is sold with a balance
    // of -5, since stock does not bind it.
    const Caso casos[] = {
        {"saldo negativo", kComponente, 1, 0, "Estoque Negativo!", "", 0},
        {"saldo menor que o pedido", kSerial, 11, 0, "Estoque insuficiente!", "", 0},
        {"grade menor que o pedido", kGrade, 6, 21, "Quantidade Grade Insuficiente", "", 0},
        {"componente do kit", kKit, 1, 0, "", "Estoque insuficiente do componente \"COMPONENTE\" para montar o kit.", 0},
        {"servico sem saldo", 11, 3, 0, "", "", 1},
        {"grade com saldo", kGrade, 5, 21, "", "", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::Executar(direto, T("delete from VENDAS_DETALHE"));
        tela.mensagens.clear();
        insercao->Estado().FGrade = c.grade;
        QString erro;
        try {
            Lancar(c.produto, c.qtd, c.produto == kGrade ? "55.00" : "10.00");
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(erro, T(c.erro));
        EXPECT_EQ(tela.UltimoTexto(), T(c.aviso));
        EXPECT_EQ(Linhas(), c.linhas);
    }
}

TEST_F(InsercaoDeItem, PromocaoSemDescontoPermitido)
{
    // The period runs from yesterday to tomorrow so that today is inside it whatever day the test
    // runs.
    teste::Executar(direto, T("update PRODUTO set INICIO_PROMOCAO = current_date - 1, FIM_PROMOCAO = current_date + 1 "
                              "where CODIGO = 10"));
    Lancar(kComDesconto, 1, "9.99");
    EXPECT_EQ(Linhas(), 0);
    EXPECT_EQ(tela.UltimoTexto(), T("Não é permitido descontos para produtos em promoção!"));
    Lancar(kComDesconto, 1, "10.00");
    EXPECT_EQ(Linha("EMPROMO").comoTexto(), T("S"));
    // with discounts allowed on promotions, up to the product's largest
    teste::Executar(direto, T("update EMPRESA set DESCONTO_PROD_PROMO = 'S'"));
    dados->qryEmpresa().atualizar();
    tela.mensagens.clear();
    // With the company's switch on, the product's own limit of 10 % applies again: 9.00 is exactly
    // at it and passes, 8.00 is 20 % and is refused.
    Lancar(kComDesconto, 1, "9.00");
    EXPECT_TRUE(tela.mensagens.empty()) << tela.UltimoTexto().toStdString();
    Lancar(kComDesconto, 1, "8.00");
    EXPECT_EQ(tela.UltimoTexto(), T("Desconto máximo para este produto é de10%"));
}

TEST_F(InsercaoDeItem, CodigoDeComponenteTomadoPorOutroTerminalSorteiaDeNovo)
{
    // Code 5 is committed and visible, while code 6 is written below in a transaction still open.
    // The kit's component runs into that 6, waits, finds it taken after the commit and has to get
    // another code.
    teste::Executar(direto, T("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (5, -1, 4, 1)"));
    db::Conexao outro;
    outro.conectar(banco->parametros());
    db::Transacao tr(outro);
    tr.iniciar();
    db::Consulta(tr, T("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (6, -1, 4, 1)"))
        .executar();
    std::thread confirma([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tr.commit();
    });
    Lancar(kKit, 1, "30.00");
    confirma.join();
    ASSERT_EQ(Linhas(), 1);
    // The retry must neither lose nor repeat a component: the line still has its two, and the
    // collision is logged once.
    EXPECT_EQ(teste::Ler(direto, T("select count(*) from VENDAS_COMPOSICAO where FK_VENDA_DETALHE = %1")
                                     .arg(Linha("CODIGO").comoInteiro()))
                  .comoInteiro(),
              2);
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("codigo do componente do kit ja usado")), 1);
}

} // namespace
