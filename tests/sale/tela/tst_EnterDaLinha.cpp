// The Enter flow of the entry line over a recorded screen: which steps run and what is left
// in the fields.
#include "sale/tela/uEnterDaLinha.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

using namespace kalvo;

namespace {

// Keeps the entry fields in a map, where a field not yet written reads as empty. Only the focus on
// the product and the notices are recorded as steps; the other calls are accepted silently.
struct TelaFalsa : ITelaDeVenda {
    std::map<TCampoEntrada, QString> campos;
    TPaginaVenda pagina = TPaginaVenda::Caixa;
    // Null until Mundo sets it, and written through without a check, so this screen has to be used
    // from inside a Mundo.
    QStringList* passos = nullptr;
    TPaginaVenda PaginaAtiva() const override { return pagina; }
    QString TextoDoCampo(TCampoEntrada c) const override { auto i = campos.find(c); return i == campos.end() ? QString() : i->second; }
    void DefinirCampo(TCampoEntrada c, const QString& t) override { campos[c] = t; }
    bool PainelHabilitado() const override { return true; }
    void FocarProduto() override { *passos << QStringLiteral("foco produto"); }
    void MostrarNumeroDaVenda(qint64) override {}
    void AtualizarItensETotais() override {}
    void DefinirTextoDeStatus(int, const QString&) override {}
    void MostrarTotaisLaterais(const QString&, const QString&, const QString&, const QString&) override {}
    void MostrarAviso(const QString& t, const QString& x) override { *passos << t + QStringLiteral(": ") + x; }
    void MostrarErro(const QString&, const QString&) override {}
    int EscolherCliente() override { return 0; }
};

// One scripted run: the members hold the answers that the lookups will give, and passos collects
// the steps in the order they run.
struct Mundo {
    QStringList passos;
    TelaFalsa tela;
    TAchadoDoEnter achado;
    bool descricaoAchou = true;
    TProdutoDoEnter produto;
    bool parado = false;
    bool falharInsercao = false;

    // The screen points at this object's own list, and the steps capture this, so a Mundo has to
    // stay in place and outlive the TEnterDaLinha built on it.
    Mundo() { tela.passos = &passos; }
    TPassosDoEnter Passos()
    {
        TPassosDoEnter p;
        p.paradaSemServidor = [this] { return parado; };
        p.antesDaBusca = [this] { passos << QStringLiteral("antes"); };
        // Records just the text searched for. The answer is whatever achado holds at that moment,
        // so a test decides beforehand whether the code is found.
        p.localizar = [this](const QString& pesquisa, const QString&) {
            passos << QStringLiteral("localizar ") + pesquisa;
            return achado;
        };
        p.buscarDescricao = [this](const QString& e) {
            passos << QStringLiteral("descricao ") + e;
            return descricaoAchou;
        };
        p.selecionar = [this](const QString& e) { passos << QStringLiteral("selecionar ") + e; };
        // Read at each call, so a test can change the product between two Enters on the same
        // object.
        p.produto = [this] { return produto; };
        p.inserir = [this](const QString& e) {
            // Recorded before the failure, so a trace would show the attempt even when the
            // insertion throws.
            passos << QStringLiteral("inserir ") + e;
            if (falharInsercao)
                throw std::runtime_error("falhou");
        };
        p.finalizar = [this] { passos << QStringLiteral("F7"); };
        p.naoEncontrado = [this] { passos << QStringLiteral("nao encontrado"); };
        p.escolherGrade = [this] { passos << QStringLiteral("grade"); };
        p.pedirSerie = [this] { passos << QStringLiteral("serie"); };
        p.focarQuantidade = [this] { passos << QStringLiteral("foco quantidade"); };
        return p;
    }
};

// The entry returned may differ from the text typed: a package barcode can come back as 6*12, and
// that is what is then selected and inserted.
TAchadoDoEnter Achou(const char* entrada, bool embalagem = false) { return {true, embalagem, QString::fromUtf8(entrada)}; }

} // namespace

TEST(EnterDaLinha, CaminhosDoEnter)
{
    // passos is the expected trace joined by bars, and produtoDepois is what must be left in the
    // product field.
    struct Caso {
        const char* nome;
        bool rapido;
        const char* texto;
        TAchadoDoEnter achado;
        bool descricaoAchou;
        // The three flags of the product are, in order, grid, serial number and variable price;
        // empty braces mean a plain product.
        TProdutoDoEnter produto;
        const char* passos;
        const char* produtoDepois;
    };
    // The quantity is cut off for the lookup but kept afterwards: 3*7891000100103 looks up
    // 7891000100103 and inserts 3*7891000100103. A package goes in at once even without quick
    // cash, unless the product has a grid. When nothing is found, 999 being all digits ends as not
    // found, while coca is tried as a description first. A blank line goes to payment, but 3*
    // alone does not.
    const Caso casos[] = {
        {"rapido: codigo de barras entra e limpa", true, "7891000100103", Achou("7891000100103"), true, {},
         "antes|localizar 7891000100103|selecionar 7891000100103|foco produto|inserir 7891000100103", ""},
        {"sem rapido: para na quantidade", false, "7891000100103", Achou("7891000100103"), true, {},
         "antes|localizar 7891000100103|selecionar 7891000100103|foco quantidade", "7891000100103"},
        {"embalagem entra ja sem rapido", false, "17891000100100", Achou("6*12", true), true, {},
         "antes|localizar 17891000100100|selecionar 6*12|inserir 6*12", "17891000100100"},
        {"embalagem com grade escolhe a grade", true, "17891000100100", Achou("6*12", true), true, {true, false, false},
         "antes|localizar 17891000100100|selecionar 6*12|grade", "17891000100100"},
        {"rapido: preco variavel para no preco", true, "2001", Achou("2001"), true, {false, false, true},
         "antes|localizar 2001|selecionar 2001|foco quantidade", "2001"},
        {"rapido: produto com grade escolhe a grade e nao limpa", true, "55", Achou("55"), true, {true, false, false},
         "antes|localizar 55|selecionar 55|grade", "55"},
        {"rapido: produto com serie pede a serie", true, "56", Achou("56"), true, {false, true, false},
         "antes|localizar 56|selecionar 56|serie", ""},
        {"quantidade e codigo", true, "3*7891000100103", Achou("3*7891000100103"), true, {},
         "antes|localizar 7891000100103|selecionar 3*7891000100103|foco produto|inserir 3*7891000100103", ""},
        {"vazio vai ao pagamento", false, "", {}, true, {}, "antes|F7|foco produto", ""},
        {"vazio vai ao pagamento no rapido", true, "   ", {}, true, {}, "antes|F7", ""},
        {"3* sozinho nao paga nem insere", true, "3*", {}, true, {}, "antes", ""},
        {"3* sozinho sem rapido volta ao produto", false, "3*", {}, true, {}, "antes|foco produto", "3*"},
        {"numero que nao existe", false, "999", {}, true, {}, "antes|localizar 999|nao encontrado|foco produto", ""},
        {"texto cai na descricao", true, "coca", {}, true, {},
         "antes|localizar coca|descricao coca|selecionar coca|foco produto|inserir coca", ""},
        {"texto sem descricao nao encontrado", false, "xyz", {}, false, {},
         "antes|localizar xyz|descricao xyz|nao encontrado|foco produto", ""},
        // Letters before the "*" are refused before any lookup, and the text stays to be mended.
        {"letras na quantidade", true, "abc*7891234567895", Achou("abc*7891234567895"), true, {},
         "Quantidade inválida: \"abc\" não é uma quantidade. Digite a quantidade, o * e o código (por exemplo "
         "3*7891234567895).|foco produto",
         "abc*7891234567895"},
        {"quantidade decimal passa", true, "2,5*7891234567895", Achou("2,5*7891234567895"), true, {},
         "antes|localizar 7891234567895|selecionar 2,5*7891234567895|foco produto|inserir 2,5*7891234567895", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new world for each case, so neither steps nor field text carry over from the one
        // before.
        Mundo m;
        m.achado = c.achado;
        m.descricaoAchou = c.descricaoAchou;
        m.produto = c.produto;
        m.tela.campos[TCampoEntrada::Produto] = QString::fromUtf8(c.texto);
        TEnterDaLinha enter(m.tela, m.Passos(), c.rapido);
        enter.Enter();
        // The whole trace is compared, so an extra step or a changed order fails as much as a
        // missing one.
        EXPECT_EQ(m.passos.join(u'|').toStdString(), c.passos);
        EXPECT_EQ(m.tela.campos[TCampoEntrada::Produto].toStdString(), c.produtoDepois);
    }
}

// Outside quick cash the item enters when the price field is left; a variable-price product
// switches quick cash off only for itself.
TEST(EnterDaLinha, SemRapidoEntraAoSairDoPreco)
{
    // Starts in quick cash with a variable-price product, so Enter stops for the price and
    // CaixaRapido turns false.
    Mundo m;
    m.achado = Achou("2001");
    m.produto.precoVariavel = true;
    m.tela.campos[TCampoEntrada::Produto] = QStringLiteral("2001");
    TEnterDaLinha enter(m.tela, m.Passos(), true);
    enter.Enter();
    EXPECT_FALSE(enter.CaixaRapido());
    // Drops the steps of Enter so that the next check sees just what leaving the price field does:
    // focus back on the product, then the insertion.
    m.passos.clear();
    enter.SaiuDoPreco();
    EXPECT_EQ(m.passos.join(u'|'), QStringLiteral("foco produto|inserir 2001"));

    // The same object goes on with a fixed-price product: quick cash has to come back by itself,
    // as CaixaRapido shows after this Enter.
    m.produto.precoVariavel = false;
    m.achado = Achou("7891000100103");
    m.tela.campos[TCampoEntrada::Produto] = QStringLiteral("7891000100103");
    enter.Enter();
    EXPECT_TRUE(enter.CaixaRapido());
    m.passos.clear();
    enter.SaiuDoPreco(); // quick cash already entered it
    // Only the focus moves. A second inserir here would put the same item into the sale twice.
    EXPECT_EQ(m.passos.join(u'|'), QStringLiteral("foco produto"));
}

// An exception inside the insertion still clears the line (tables: the note too) and goes on;
// the server guard stops before anything and keeps the field.
TEST(EnterDaLinha, ExcecaoLimpaEGuardaDoServidorNao)
{
    Mundo m;
    // On the tables page the line also has a note, and both fields have to be empty after the
    // failure, or the note would go along with the next item.
    m.tela.pagina = TPaginaVenda::Mesas;
    m.achado = Achou("7891000100103");
    m.falharInsercao = true;
    m.tela.campos[TCampoEntrada::Produto] = QStringLiteral("7891000100103");
    m.tela.campos[TCampoEntrada::Observacao] = QStringLiteral("sem gelo");
    TEnterDaLinha enter(m.tela, m.Passos(), true);
    // The exception still reaches the caller after the fields are cleared; it is not swallowed.
    EXPECT_THROW(enter.Enter(), std::runtime_error);
    EXPECT_TRUE(m.tela.campos[TCampoEntrada::Produto].isEmpty());
    EXPECT_TRUE(m.tela.campos[TCampoEntrada::Observacao].isEmpty());

    Mundo g;
    // The guard answers before the first step, so not even "antes" is recorded, and the code typed
    // stays to be tried again.
    g.parado = true;
    g.tela.campos[TCampoEntrada::Produto] = QStringLiteral("7891000100103");
    TEnterDaLinha parado(g.tela, g.Passos(), true);
    parado.Enter();
    EXPECT_TRUE(g.passos.isEmpty());
    EXPECT_EQ(g.tela.campos[TCampoEntrada::Produto], QStringLiteral("7891000100103"));
}
