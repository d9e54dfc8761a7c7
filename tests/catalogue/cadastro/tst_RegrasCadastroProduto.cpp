// The product registry's rules on in-memory rows: defaults, the line of business, the untouched
// new product, the normalisation, the header, the supplier's defaults, and the sections and
// navigation of the form as data.
#include "catalogue/cadastro/uNavegacaoProduto.h"
#include "catalogue/cadastro/uRegrasCadastroProduto.h"
#include "platform/db/TabelaMemoria.h"

#include <gtest/gtest.h>

using namespace kalvo;
using db::TipoCampo;

namespace {

struct Coluna {
    const char* nome;
    TipoCampo tipo;
};

// A product row with the columns the cases read; `sem` leaves one out.
std::unique_ptr<db::TabelaMemoria> Produto(const QString& sem = {})
{
    // Names and types must match what the rules read and write: a column missing here may be
    // skipped in silence, as the missing-column test below shows for the normalisation.
    static const Coluna colunas[] = {
        {"CODIGO", TipoCampo::Inteiro}, {"DESCRICAO", TipoCampo::Texto}, {"REFERENCIA", TipoCampo::Texto},
        {"NCM", TipoCampo::Texto}, {"GRUPO", TipoCampo::Inteiro}, {"CODBARRA", TipoCampo::Texto},
        {"TIPO", TipoCampo::Texto}, {"SERVICO", TipoCampo::Texto}, {"SERIAL", TipoCampo::Texto},
        {"QTD_ATUAL", TipoCampo::Real}, {"ESTOQUE_INICIAL", TipoCampo::Real}, {"ALIQ_ICM", TipoCampo::Real},
        {"MVA_NORMAL", TipoCampo::Real}, {"CSTICMS", TipoCampo::Texto}, {"DEDUZ_DESONERACAO", TipoCampo::Texto},
        {"CFOP", TipoCampo::Texto}, {"CSOSN", TipoCampo::Texto}, {"CSTE", TipoCampo::Texto},
        {"CSTS", TipoCampo::Texto}, {"ALIQ_PIS", TipoCampo::Real}, {"ALIQ_COF", TipoCampo::Real},
        {"CSTIPI", TipoCampo::Texto}, {"ALIQ_IPI", TipoCampo::Real}, {"CFOP_EXTERNO", TipoCampo::Texto},
        {"CST_EXTERNO", TipoCampo::Texto}, {"CSOSN_EXTERNO", TipoCampo::Texto},
        {"ALIQ_ICMS_EXTERNO", TipoCampo::Real}, {"EMPRESA", TipoCampo::Inteiro}, {"COR", TipoCampo::Texto},
        {"MEDIDAS", TipoCampo::Texto}, {"CEST", TipoCampo::Texto}, {"DT_CADASTRO", TipoCampo::Data},
        {"DT_ULT_COMP", TipoCampo::Data}, {"ANTATU", TipoCampo::Texto}, {"QTD_MIN", TipoCampo::Real},
        {"PR_VENDA", TipoCampo::Real}, {"GRADE", TipoCampo::Texto}, {"COMPOSICAO", TipoCampo::Texto},
        {"CONTROLA_LOTE", TipoCampo::Texto}, {"ATIVO", TipoCampo::Texto}, {"IMPCOZ", TipoCampo::Texto},
        {"IMPBAR", TipoCampo::Texto}, {"USA_TAB_PRECO", TipoCampo::Texto}, {"PRODUTO_PESADO", TipoCampo::Texto},
        {"COMBUSTIVEL", TipoCampo::Texto}, {"ORIGEM", TipoCampo::Inteiro},
    };
    auto t = std::make_unique<db::TabelaMemoria>();
    // The default `sem` is empty and matches no name, so every column is added. Text columns get a
    // size of 100, the other types 0.
    for (const auto& c : colunas)
        if (sem != QLatin1String(c.nome))
            t->adicionarCampo(QLatin1String(c.nome), c.tipo, c.tipo == TipoCampo::Texto ? 100 : 0);
    // The table comes back open but without a row; each test starts one with incluir() and decides
    // itself whether to save it.
    t->abrir();
    return t;
}

// A company with one saved row. `ramo` goes into AUTOPECAS, the column from which the tests take
// the line of business.
std::unique_ptr<db::TabelaMemoria> Empresa(const char* ramo = "")
{
    auto e = std::make_unique<db::TabelaMemoria>();
    for (const char* c : {"CFOP", "CST_ICMS", "CSOSN", "CST_ENTRADA", "CST_SAIDA", "CST_IPI", "CFOP_EXTERNO",
                          "CST_EXTERNO", "CSOSN_EXTERNO", "AUTOPECAS", "UF", "CIDADE"})
        e->adicionarCampo(QLatin1String(c), TipoCampo::Texto, 60);
    for (const char* c : {"ALIQ_ICMS", "ALIQ_PIS", "ALIQ_COF", "ALIQ_IPI", "ALIQ_ICMS_EXTERNO"})
        e->adicionarCampo(QLatin1String(c), TipoCampo::Real);
    e->adicionarCampo(QStringLiteral("CODIGO"), TipoCampo::Inteiro);
    e->adicionarCampo(QStringLiteral("ID_CIDADE"), TipoCampo::Inteiro);
    e->abrir();
    e->acrescentar();
    // The inside and outside values differ on purpose, such as CFOP 5102 against 6102 and ICMS 18
    // against 12, so a rule that copied from the wrong column would fail.
    const std::pair<const char*, QVariant> valores[] = {
        {"CODIGO", 3}, {"CFOP", "5102"}, {"CST_ICMS", "041"}, {"CSOSN", "102"}, {"ALIQ_ICMS", 18.0},
        {"CST_ENTRADA", "50"}, {"CST_SAIDA", "01"}, {"ALIQ_PIS", 1.65}, {"ALIQ_COF", 7.6}, {"CST_IPI", "53"},
        {"ALIQ_IPI", 5.0}, {"CFOP_EXTERNO", "6102"}, {"CST_EXTERNO", "000"}, {"CSOSN_EXTERNO", "101"},
        {"ALIQ_ICMS_EXTERNO", 12.0}, {"AUTOPECAS", ramo}, {"UF", "SP"}, {"CIDADE", "CAMPINAS"}, {"ID_CIDADE", 3509502},
    };
    for (const auto& [c, v] : valores)
        e->campo(QLatin1String(c)).definir(v);
    e->gravar();
    return e;
}

// In Qt a null QString equals an empty one, so a comparison through this helper cannot prove that
// a field was filled. Tests that care about this also ask nulo().
QString T(const db::ConjuntoDados& d, const char* c)
{
    return d.campo(QLatin1String(c)).comoTexto();
}

} // namespace

TEST(PadroesDoProduto, NovoProdutoComOsPadroesDaEmpresa)
{
    auto p = Produto();
    auto e = Empresa();
    p->incluir();
    // 42 is the new product's code, while the company's CODIGO, 3, lands in EMPRESA. Some columns
    // change name on the way: CST_ICMS fills CSTICMS, CST_ENTRADA fills CSTE and CST_SAIDA fills
    // CSTS.
    AplicarPadroesNovoProduto(*p, *e, 42, QDate(2026, 12, 17));
    const std::pair<const char*, const char*> esperado[] = {
        {"CODIGO", "42"}, {"ATIVO", "S"}, {"IMPCOZ", "S"}, {"GRADE", "N"}, {"COMPOSICAO", "N"}, {"SERIAL", "N"},
        {"IMPBAR", "N"}, {"CONTROLA_LOTE", "N"}, {"SERVICO", "N"}, {"NCM", "00000000"}, {"EMPRESA", "3"},
        {"CFOP", "5102"}, {"CSTICMS", "041"}, {"CSOSN", "102"}, {"CSTE", "50"}, {"CSTS", "01"}, {"CSTIPI", "53"},
        {"CFOP_EXTERNO", "6102"}, {"CST_EXTERNO", "000"}, {"CSOSN_EXTERNO", "101"}, {"CEST", ""}, {"MEDIDAS", ""},
        {"COR", "DIVERSAS"}, {"TIPO", "00-MERCADORIA PARA REVENDA"},
    };
    for (const auto& [c, v] : esperado)
        EXPECT_EQ(T(*p, c), QString::fromUtf8(v)) << c;
    // Rates are compared as numbers, so the check does not depend on how a field formats its
    // decimals.
    EXPECT_DOUBLE_EQ(p->campo(QStringLiteral("ALIQ_ICM")).comoReal(), 18.0);
    EXPECT_DOUBLE_EQ(p->campo(QStringLiteral("ALIQ_PIS")).comoReal(), 1.65);
    EXPECT_DOUBLE_EQ(p->campo(QStringLiteral("ALIQ_COF")).comoReal(), 7.6);
    EXPECT_DOUBLE_EQ(p->campo(QStringLiteral("ALIQ_IPI")).comoReal(), 5.0);
    EXPECT_DOUBLE_EQ(p->campo(QStringLiteral("ALIQ_ICMS_EXTERNO")).comoReal(), 12.0);
    EXPECT_DOUBLE_EQ(p->campo(QStringLiteral("QTD_MIN")).comoReal(), 1.0);
    EXPECT_DOUBLE_EQ(p->campo(QStringLiteral("QTD_ATUAL")).comoReal(), 0.0);
    EXPECT_EQ(p->campo(QStringLiteral("DT_CADASTRO")).comoData(), QDate(2026, 12, 17));
    EXPECT_EQ(p->campo(QStringLiteral("ORIGEM")).comoInteiro(), 0);
}

TEST(PadroesDoProduto, RamoDaEmpresa)
{
    struct Caso {
        const char* ramo;
        const char* grade;
        const char* lote;
        const char* composicao;
    };
    // Surrounding blanks are ignored but case counts: "  Mercado/Mercearia  " turns the lot
    // control on, "mercado/mercearia" does not. A name outside the known ones, or an empty one,
    // leaves the three flags at "N".
    const Caso casos[] = {
        {"Restaurante/Lanchonete", "N", "S", "S"}, {"Calcados e Confeccao", "S", "N", "N"},
        {"Bazar/Armarinhos", "S", "N", "N"},       {"Caca e Pesca", "S", "N", "N"},
        {"Mercado/Mercearia", "N", "S", "N"},      {"Sitios e Fazendas", "N", "S", "N"},
        {"veterinaria", "N", "S", "N"},            {"  Mercado/Mercearia  ", "N", "S", "N"},
        {"mercado/mercearia", "N", "N", "N"},      {"Autopeças", "N", "N", "N"},
        {"", "N", "N", "N"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ramo);
        auto p = Produto();
        auto e = Empresa(c.ramo);
        p->incluir();
        // The general defaults run first and put the three flags at "N"; the line of business then
        // turns on the ones it needs. Keep this order when adding a case.
        AplicarPadroesNovoProduto(*p, *e, 1, QDate(2026, 1, 1));
        AplicarPadroesDoRamo(*p, T(*e, "AUTOPECAS"));
        EXPECT_EQ(T(*p, "GRADE"), QLatin1String(c.grade));
        EXPECT_EQ(T(*p, "CONTROLA_LOTE"), QLatin1String(c.lote));
        EXPECT_EQ(T(*p, "COMPOSICAO"), QLatin1String(c.composicao));
    }
}

TEST(PadroesDoProduto, ListasFixas)
{
    ASSERT_EQ(TiposDeProduto().size(), 12);
    // The trailing blank belongs to the text, so a comparison with this entry must either include
    // it or trim both sides.
    EXPECT_EQ(TiposDeProduto().at(1), QStringLiteral("01-MATÉRIA PRIMA "));
    EXPECT_EQ(TiposDeProduto().at(9), kTipoServico);
    const QStringList& o = OrdensTouch();
    // The alphabet without W gives 25 entries at positions 0 to 24, and the numbers 1 to 100
    // follow at 25 to 124. Leaving W out is why X sits right after V, at 22.
    ASSERT_EQ(o.size(), 25 + 100);
    EXPECT_FALSE(o.contains(QStringLiteral("W")));
    EXPECT_EQ(o.at(21), QStringLiteral("V"));
    EXPECT_EQ(o.at(22), QStringLiteral("X"));
    EXPECT_EQ(o.at(25), QStringLiteral("1"));
    EXPECT_EQ(o.last(), QStringLiteral("100"));
    // A blank before the code does not stop the type from being recognised as a service.
    EXPECT_TRUE(TipoEhServico(QStringLiteral(" 09-SERVIÇOS")));
    EXPECT_FALSE(TipoEhServico(QStringLiteral("00-MERCADORIA PARA REVENDA")));
}

TEST(CadastroNovoIntocado, SoONovoQueNinguemMexeu)
{
    struct Caso {
        const char* descricao;
        const char* referencia;
        const char* ncm;
        QVariant grupo;
        bool intocado;
    };
    // The row has code 7 in each case. A reference counts as untouched when it is blank or, once
    // trimmed, equal to that code, and a group of 0 counts like a null one. Each of the last four
    // cases changes a single field, which is enough to make the product touched.
    const Caso casos[] = {
        {"", "", "00000000", QVariant(), true},       // blank reference, null group
        {"  ", "7", "00000000", 0, true},             // the reference is the code
        {"", " 7 ", "00000000", QVariant(), true},
        {"CAFE", "", "00000000", QVariant(), false},
        {"", "A1", "00000000", QVariant(), false},
        {"", "", "09012100", QVariant(), false},
        {"", "", "00000000", 3, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.descricao) + "|" + c.referencia + "|" + c.ncm);
        auto p = Produto();
        p->incluir();
        p->campo(QStringLiteral("CODIGO")).definir(7);
        p->campo(QStringLiteral("DESCRICAO")).definir(QString::fromUtf8(c.descricao));
        p->campo(QStringLiteral("REFERENCIA")).definir(QString::fromUtf8(c.referencia));
        p->campo(QStringLiteral("NCM")).definir(QString::fromUtf8(c.ncm));
        // An empty QVariant leaves the group null, which the rule must treat the same as the 0 of
        // the second case.
        p->campo(QStringLiteral("GRUPO")).definir(c.grupo);
        EXPECT_EQ(CadastroNovoIntocado(*p), c.intocado);
    }
    // An existing product is never "untouched".
    auto p = Produto();
    p->incluir();
    p->campo(QStringLiteral("CODIGO")).definir(7);
    p->campo(QStringLiteral("NCM")).definir(QStringLiteral("00000000"));
    // Saving and reopening takes the row out of insertion. Its fields would still pass as
    // untouched, so the state of the row alone decides the answer.
    p->gravar();
    p->editar();
    EXPECT_FALSE(CadastroNovoIntocado(*p));
}

TEST(NormalizacaoDoProduto, CodigoDeBarrasReferenciaETipo)
{
    auto p = Produto();
    p->incluir();
    p->campo(QStringLiteral("CODIGO")).definir(15);
    // Three blanks count as no barcode, so the normalisation puts "SEM GTIN" there. REFERENCIA is
    // not set at all and takes the product's code, 15.
    p->campo(QStringLiteral("CODBARRA")).definir(QStringLiteral("   "));
    p->campo(QStringLiteral("TIPO")).definir(kTipoServico);
    p->campo(QStringLiteral("ESTOQUE_INICIAL")).definir(4.0);
    // Works on the row while it is still being inserted. The result tells the caller what
    // happened, here that this is an inclusion, and the corrected values stay in the row for the
    // caller to save.
    const TNormalizacaoProduto n = NormalizarProduto(*p);
    EXPECT_TRUE(n.Inclusao);
    EXPECT_EQ(T(*p, "CODBARRA"), QStringLiteral("SEM GTIN"));
    EXPECT_EQ(T(*p, "REFERENCIA"), QStringLiteral("15"));
    EXPECT_EQ(T(*p, "SERVICO"), QStringLiteral("S"));
    // The null list: numbers 0, texts empty, a blank deduction "N".
    EXPECT_FALSE(p->campo(QStringLiteral("ALIQ_ICM")).nulo());
    EXPECT_DOUBLE_EQ(p->campo(QStringLiteral("MVA_NORMAL")).comoReal(), 0.0);
    EXPECT_FALSE(p->campo(QStringLiteral("CSTICMS")).nulo());
    EXPECT_EQ(T(*p, "DEDUZ_DESONERACAO"), QStringLiteral("N"));
    // On a new product the balance is among the fields filled when null. The test below covers the
    // opposite rule for a saved one.
    EXPECT_FALSE(p->campo(QStringLiteral("QTD_ATUAL")).nulo());
    p->gravar();

    // Back to goods; a reference holding "." is kept through repeated edits.
    for (int i = 0; i < 2; ++i) {
        p->editar();
        p->campo(QStringLiteral("REFERENCIA")).definir(QStringLiteral("12.5"));
        // Only the first round changes the type. The second normalises a row whose type is already
        // goods, and SERVICO must still be "N" at the end.
        if (i == 0)
            p->campo(QStringLiteral("TIPO")).definir(kTipoRevenda);
        NormalizarProduto(*p);
        p->gravar();
        EXPECT_EQ(T(*p, "REFERENCIA"), QStringLiteral("12.5"));
    }
    EXPECT_EQ(T(*p, "SERVICO"), QStringLiteral("N"));
}

TEST(NormalizacaoDoProduto, SaldoDeProdutoExistenteNaoEToqueado)
{
    auto p = Produto();
    p->incluir();
    p->campo(QStringLiteral("CODIGO")).definir(1);
    p->gravar();
    p->editar();
    // Makes sure the balance really is null before the call; otherwise the checks below would say
    // nothing about the null list leaving it alone.
    ASSERT_TRUE(p->campo(QStringLiteral("QTD_ATUAL")).nulo());
    NormalizarProduto(*p);
    EXPECT_TRUE(p->campo(QStringLiteral("QTD_ATUAL")).nulo());
    // Being unaltered matters as much as being null: a field marked as changed could be written on
    // saving and overwrite a balance that moved in the meantime.
    EXPECT_FALSE(p->campo(QStringLiteral("QTD_ATUAL")).alterado());
}

TEST(NormalizacaoDoProduto, ColunaAusenteEPulada)
{
    // A database may lack one of the columns in the null list. The rule must pass over it and
    // still reach the others, which the CSTICMS checks show by finding empty text instead of null.
    auto p = Produto(QStringLiteral("MVA_NORMAL"));
    p->incluir();
    p->campo(QStringLiteral("CODIGO")).definir(1);
    EXPECT_NO_THROW(NormalizarProduto(*p));
    EXPECT_EQ(T(*p, "CSTICMS"), QString());
    EXPECT_FALSE(p->campo(QStringLiteral("CSTICMS")).nulo());
}

TEST(NormalizacaoDoProduto, SerieLigadaSoNaMudanca)
{
    auto p = Produto();
    p->incluir();
    p->campo(QStringLiteral("CODIGO")).definir(1);
    p->campo(QStringLiteral("SERIAL")).definir(QStringLiteral("N"));
    // Saving makes "N" the old value of the field, so the edit that follows has something to
    // differ from.
    p->gravar();
    p->editar();
    p->campo(QStringLiteral("SERIAL")).definir(QStringLiteral("S"));
    // True because this edit takes SERIAL from "N" to "S". After the save the old value is "S" as
    // well, so the next edit reports false although the serial control is still on.
    EXPECT_TRUE(NormalizarProduto(*p).SerieLigada);
    p->gravar();
    p->editar();
    EXPECT_FALSE(NormalizarProduto(*p).SerieLigada);
}

TEST(CabecalhoDoProduto, DatasESaldo)
{
    auto p = Produto();
    p->incluir();
    p->campo(QStringLiteral("CODIGO")).definir(9);
    p->campo(QStringLiteral("QTD_ATUAL")).definir(1234.5);
    // Today's date is passed in, so the days in stock do not depend on when the test runs. With
    // neither date filled, the dates and the time in stock show a dash.
    TCabecalhoProduto h = CabecalhoDoProduto(*p, QDate(2026, 12, 17));
    EXPECT_EQ(h.Codigo, QStringLiteral("9"));
    EXPECT_EQ(h.Cadastro, QStringLiteral("—"));
    EXPECT_EQ(h.UltimaCompra, QStringLiteral("—"));
    EXPECT_EQ(h.TempoEstocagem, QStringLiteral("—"));
    // With ANTATU empty the text is built as "0/" plus the current balance, written with a point
    // for thousands and a comma for decimals.
    EXPECT_EQ(h.EstoqueUltimaCompra, QStringLiteral("0/1.234,5"));

    p->campo(QStringLiteral("DT_CADASTRO")).definir(QDate(2026, 12, 1));
    h = CabecalhoDoProduto(*p, QDate(2026, 12, 17));
    EXPECT_EQ(h.Cadastro, QStringLiteral("01/12/2026"));
    // Without a purchase the days run from the registration: 1 to 17 December is 16.
    EXPECT_EQ(h.TempoEstocagem, QStringLiteral("16 dia(s)"));
    p->campo(QStringLiteral("DT_ULT_COMP")).definir(QDate(2026, 12, 10));
    p->campo(QStringLiteral("ANTATU")).definir(QStringLiteral("3/8"));
    h = CabecalhoDoProduto(*p, QDate(2026, 12, 17));
    EXPECT_EQ(h.UltimaCompra, QStringLiteral("10/12/2026"));
    // Once there is a purchase date it takes the place of the registration date: 10 to 17 December
    // is 7 days.
    EXPECT_EQ(h.TempoEstocagem, QStringLiteral("7 dia(s)"));
    // A filled ANTATU is shown as it is, and the balance of 1234.5 no longer appears.
    EXPECT_EQ(h.EstoqueUltimaCompra, QStringLiteral("3/8"));
}

TEST(FornecedorRapido, PessoaComOsPadroes)
{
    db::TabelaMemoria pessoa;
    for (const char* c : {"TIPO", "ATIVO", "CLI", "FORN", "FAB", "FUN", "ADM", "CCF", "SPC", "TRAN", "FATURA", "CHEQUE",
                          "TECNICO", "ATENDENTE", "IE", "ISENTO", "REGIME_TRIBUTARIO", "UF", "MUNICIPIO"})
        pessoa.adicionarCampo(QLatin1String(c), TipoCampo::Texto, 60);
    for (const char* c : {"CODIGO", "EMPRESA", "CODMUN"})
        pessoa.adicionarCampo(QLatin1String(c), TipoCampo::Inteiro);
    pessoa.adicionarCampo(QStringLiteral("LIMITE"), TipoCampo::Real);
    pessoa.adicionarCampo(QStringLiteral("DT_CADASTRO"), TipoCampo::Data);
    pessoa.abrir();
    // The caller opens the new row; the function fills the current one and the values are read
    // back before any save.
    pessoa.acrescentar();
    auto e = Empresa();
    // 77 is the person's own code. The rest of the identity comes from the company: CODIGO fills
    // EMPRESA, CIDADE fills MUNICIPIO and ID_CIDADE fills CODMUN. The quick supplier is also
    // marked as a customer, so both CLI and FORN are "S".
    AplicarPadroesFornecedorRapido(pessoa, *e, 77, QDate(2026, 12, 17));
    const std::pair<const char*, const char*> esperado[] = {
        {"CODIGO", "77"}, {"EMPRESA", "3"}, {"TIPO", "JURÍDICA"}, {"ATIVO", "S"}, {"CLI", "S"}, {"FORN", "S"},
        {"FAB", "N"}, {"TECNICO", "N"}, {"ATENDENTE", "N"}, {"CHEQUE", "N"}, {"IE", ""}, {"ISENTO", "2"},
        {"REGIME_TRIBUTARIO", "SIMPLES"}, {"UF", "SP"}, {"MUNICIPIO", "CAMPINAS"}, {"CODMUN", "3509502"},
    };
    for (const auto& [c, v] : esperado)
        EXPECT_EQ(T(pessoa, c), QString::fromUtf8(v)) << c;
    EXPECT_DOUBLE_EQ(pessoa.campo(QStringLiteral("LIMITE")).comoReal(), 0.0);
    EXPECT_EQ(pessoa.campo(QStringLiteral("DT_CADASTRO")).comoData(), QDate(2026, 12, 17));
}

// The form's sections as data.

TEST(NavegacaoDoProduto, CadaTagChegaASuaAba)
{
    TNavegacaoProduto n;
    // With every option on, no optional sheet is hidden, so each tag can reach its own.
    n.AplicarOpcoes({.TabPreco = true, .Pesado = true, .Combustivel = true, .Composicao = true, .Grade = true, .Lote = true});
    struct Caso {
        int tag;
        TSecaoProduto secao;
        TAbaProduto aba;
        // -1 means that no button is lit, for a sheet reached by a tag that has no button of its
        // own.
        int nav; // highlighted button afterwards
    };
    using S = TSecaoProduto;
    using A = TAbaProduto;
    // Tags and buttons are numbered apart: tag 6 lights button 3 and tag 8 lights button 4. Tags 2
    // and 5 both open Grade, but only tag 2 lights a button.
    const Caso casos[] = {
        {0, S::Complementar, A::Parametros, 0},        {1, S::Tributacao, A::IcmsEnquadramento, 1},
        {2, S::Estoque, A::Grade, 2},                  {3, S::Tributacao, A::ReformaClassificacao, -1},
        {4, S::Estoque, A::Composicao, -1},            {5, S::Estoque, A::Grade, -1},
        {6, S::Comercial, A::Promocao, 3},             {7, S::Complementar, A::Adicionais, -1},
        {8, S::Setorial, A::Balanca, 4},               {9, S::Setorial, A::Combustivel, -1},
        {10, S::Comercial, A::TabPreco, -1},           {11, S::Comercial, A::UltimosPrecos, -1},
        {12, S::Complementar, A::ReferenciasIguais, -1},
    };
    // One object goes through all the cases in order, so tag 3 after tag 2 also shows that the
    // earlier highlight is cleared.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tag);
        ASSERT_TRUE(n.IrParaTag(c.tag));
        EXPECT_EQ(n.SecaoMostrada(), c.secao);
        EXPECT_EQ(n.AbaAtiva(c.secao), c.aba);
        EXPECT_EQ(n.NavAtivo(), c.nav);
    }
    EXPECT_FALSE(n.IrParaTag(13));
}

TEST(NavegacaoDoProduto, OpcoesMostramAbasEHabilitamBotoes)
{
    struct Caso {
        TOpcoesProduto o;
        bool balanca, combustivel, tabPreco, nav2, nav4;
    };
    // Each case turns on at most one option, so a sheet or button that answers to the wrong one is
    // caught. Button 2 needs any of composition, grade or lot, button 4 needs weighed or fuel, and
    // the price table enables neither.
    const Caso casos[] = {
        {{}, false, false, false, false, false},
        {{.Pesado = true}, true, false, false, false, true},
        {{.Combustivel = true}, false, true, false, false, true},
        {{.TabPreco = true}, false, false, true, false, false},
        {{.Composicao = true}, false, false, false, true, false},
        {{.Grade = true}, false, false, false, true, false},
        {{.Lote = true}, false, false, false, true, false},
    };
    for (const auto& c : casos) {
        TNavegacaoProduto n;
        n.AplicarOpcoes(c.o);
        EXPECT_EQ(n.AbaVisivel(TAbaProduto::Balanca), c.balanca);
        EXPECT_EQ(n.AbaVisivel(TAbaProduto::Combustivel), c.combustivel);
        EXPECT_EQ(n.AbaVisivel(TAbaProduto::TabPreco), c.tabPreco);
        EXPECT_EQ(n.NavHabilitado(2), c.nav2);
        EXPECT_EQ(n.NavHabilitado(4), c.nav4);
        // An enabled button shows its own hint from the table; a disabled one tells the operator
        // which options would enable it.
        EXPECT_EQ(n.DicaDoNav(2), c.nav2 ? QString::fromUtf8(BotoesDaNavegacao()[2].dica)
                                         : QStringLiteral("Marque Composição, Usa grade ou Controla lote/validade em "
                                                          "Configuração > Parâmetros"));
        EXPECT_EQ(n.DicaDoNav(4), c.nav4 ? QString::fromUtf8(BotoesDaNavegacao()[4].dica)
                                         : QStringLiteral("Marque Produto pesado ou Combustível em Configuração > "
                                                          "Parâmetros"));
        // These three do not depend on the options and stay enabled even with the empty set.
        EXPECT_TRUE(n.NavHabilitado(0) && n.NavHabilitado(1) && n.NavHabilitado(3));
    }
}

TEST(NavegacaoDoProduto, UltimaOpcaoDeEstoqueDesmarcadaVoltaAConfiguracao)
{
    TNavegacaoProduto n;
    n.AplicarOpcoes({.Grade = true});
    ASSERT_TRUE(n.IrParaNav(2));
    EXPECT_EQ(n.SecaoMostrada(), TSecaoProduto::Estoque);
    EXPECT_EQ(n.AbaAtiva(TSecaoProduto::Estoque), TAbaProduto::Grade);
    // Each call replaces the whole set of options, so the empty one turns Grade off while its
    // sheet is on screen. The form cannot stay on a disabled button and returns to button 0 with
    // its Parametros sheet.
    n.AplicarOpcoes({});
    EXPECT_FALSE(n.NavHabilitado(2));
    EXPECT_EQ(n.NavAtivo(), 0);
    EXPECT_EQ(n.SecaoMostrada(), TSecaoProduto::Complementar);
    EXPECT_EQ(n.AbaAtiva(TSecaoProduto::Complementar), TAbaProduto::Parametros);
}

TEST(NavegacaoDoProduto, FaixaSoComMaisDeUmaAba)
{
    TNavegacaoProduto n;
    n.AplicarOpcoes({.Pesado = true});
    // A single visible sheet still has its title in the list, but the strip hides because there is
    // nothing to choose between.
    EXPECT_EQ(n.TitulosVisiveis(TSecaoProduto::Setorial), QStringList{QStringLiteral("Balança")});
    EXPECT_FALSE(n.FaixaVisivel(TSecaoProduto::Setorial));
    n.AplicarOpcoes({.Pesado = true, .Combustivel = true});
    EXPECT_TRUE(n.FaixaVisivel(TSecaoProduto::Setorial));
    // The hidden sheets never show; the stock strip lists only the options' sheets.
    EXPECT_EQ(n.TitulosVisiveis(TSecaoProduto::Tributacao).size(), 5);
    EXPECT_TRUE(n.AbasVisiveis(TSecaoProduto::Impostos).empty());
    // Gives the stock strip two sheets, Composição at position 0 and Lote / Validade at 1. Grade
    // lies between them in no position, since its option is off.
    n.AplicarOpcoes({.Composicao = true, .Lote = true});
    EXPECT_EQ(n.TitulosVisiveis(TSecaoProduto::Estoque),
              (QStringList{QStringLiteral("Composição"), QStringLiteral("Lote / Validade")}));
    // The hidden active sheet gives way to the first visible one; the strip points at it.
    n.EscolherNaFaixa(TSecaoProduto::Estoque, 1);
    // The 1 passed to the strip counts visible sheets only, so it must be mapped back to
    // LoteValidade before it becomes the active sheet.
    EXPECT_EQ(n.AbaAtiva(TSecaoProduto::Estoque), TAbaProduto::LoteValidade);
    n.AplicarOpcoes({.Composicao = true});
    EXPECT_EQ(n.AbaAtiva(TSecaoProduto::Estoque), TAbaProduto::Composicao);
    // With the lot off, one sheet is left and the position must drop from 1 to 0, or it would
    // point past the end of the strip.
    EXPECT_EQ(n.PosicaoNaFaixa(TSecaoProduto::Estoque), 0);
}

TEST(NavegacaoDoProduto, CtrlNumeroSoNosBotoesHabilitados)
{
    TNavegacaoProduto n;
    // With no option on, buttons 2 and 4 are disabled, so the loop meets both accepted and refused
    // numbers.
    n.AplicarOpcoes({});
    n.MarcarNavAtivo(0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const bool foi = n.IrParaNav(i);
        EXPECT_EQ(foi, i != 2 && i != 4);
        // The highlight is compared only after an accepted move; for a refused one the test asks
        // for nothing beyond the false result.
        if (foi)
            EXPECT_EQ(n.NavAtivo(), i);
    }
    EXPECT_FALSE(n.IrParaNav(5));  // a place without a button
    // Numbers on both sides of the range 0 to 4 must be refused before they are used as a position
    // in the buttons.
    EXPECT_FALSE(n.IrParaNav(-1));
}
