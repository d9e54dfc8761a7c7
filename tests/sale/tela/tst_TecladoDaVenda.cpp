// The sale screen's keyboard map, without a window.
#include "sale/tela/uTecladoDaVenda.h"
#include <QKeySequence>
#include <gtest/gtest.h>

using namespace kalvo;
using A = TAcaoDoTeclado;

namespace {

// A single enumerator, which converts to the flag set the tables use; joined with Shift or Keypad
// by "|" it becomes a set of several modifiers.
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kNada = Qt::NoModifier;

// Flattens a dispatch into one line of text, so a single comparison covers both the taken flag and
// the ordered action list, and a failure prints readable names. A taken key with no action gives
// just "consumida:", a free one just "livre:". Equality is judged on the names from NomeDaAcao, so
// two actions must not share a name or a swap between them would pass.
std::string Descrever(const TDespachoDaTecla& d)
{
    std::string s = d.consumida ? "consumida:" : "livre:";
    // The order of the list is kept in the text, so the same actions in another order compare as
    // different.
    for (auto a : d.acoes)
        s += " " + NomeDaAcao(a).toStdString();
    return s;
}

// Builds the expected dispatch and sends it through the same Descrever as the actual one, so the
// two strings can differ only in their data and not in their format.
std::string Esperado(bool consumida, std::initializer_list<A> acoes)
{
    TDespachoDaTecla d;
    d.consumida = consumida;
    d.acoes = acoes;
    return Descrever(d);
}

} // namespace

// Each key on a counter page with everything enabled.
TEST(TecladoDaVenda, CadaTeclaNoCaixa)
{
    // The initializer_list member is only a view of its elements. Their storage lives as long as
    // the table because each row is brace-initialized in place; filling rows by later assignment
    // would leave the views dangling.
    struct Caso { int tecla; Qt::KeyboardModifiers mod; std::initializer_list<A> acoes; bool consumida; };
    // The last column tells whether the dispatcher takes the key, apart from whether it acts:
    // function keys and Esc yield an action and stay free, while the Ctrl shortcuts that act are
    // taken, except Ctrl+P. Shift counts on a Ctrl chord, so Ctrl+D is the discount, Ctrl+Shift+D
    // the return and Ctrl+Shift+A nothing.
    const Caso casos[] = {
        {Qt::Key_D, kCtrl | Qt::ShiftModifier, {A::DevolucaoRapida}, true},
        {Qt::Key_Escape, kNada, {A::Fechar}, false},
        {Qt::Key_F12, kNada, {A::Espera}, false},
        {Qt::Key_F1, kNada, {A::Opcoes}, false},
        {Qt::Key_F2, kNada, {A::Caixa}, false},
        {Qt::Key_F3, kNada, {A::Vendedor}, false},
        {Qt::Key_F4, kNada, {A::BuscaAvancada}, false},
        {Qt::Key_F5, kNada, {A::Importar}, false},
        {Qt::Key_F6, kNada, {A::CancelarVenda}, false},
        {Qt::Key_F7, kNada, {A::Finalizar}, false},
        {Qt::Key_F8, kNada, {A::ResumoDoCaixa}, false},
        {Qt::Key_F9, kNada, {A::Sangria}, false},
        {Qt::Key_F10, kNada, {A::Suprimento}, false},
        {Qt::Key_F11, kNada, {A::RemoverItens}, false},
        {Qt::Key_P, kCtrl, {A::ReimprimirPedido}, false}, // no handler on its action: reaches the form
        {Qt::Key_U, kCtrl, {A::MudarPreco}, true},
        {Qt::Key_A, kCtrl, {A::AbrirGaveta}, true},
        {Qt::Key_R, kCtrl, {A::Receber}, true},
        {Qt::Key_L, kCtrl, {A::BuscaPreco}, true},
        {Qt::Key_C, kCtrl, {A::Cliente}, true},
        {Qt::Key_I, kCtrl, {A::ReimprimirNfce}, true},
        {Qt::Key_T, kCtrl, {A::Tef}, true},
        {Qt::Key_D, kCtrl, {A::Desconto}, true},
        // Shift does not change a function key; Ctrl or Alt make another chord.
        {Qt::Key_F7, Qt::ShiftModifier, {A::Finalizar}, false},
        {Qt::Key_F7, kCtrl, {}, false},
        {Qt::Key_F2, Qt::AltModifier, {}, false},
        {Qt::Key_P, kNada, {}, false},
        {Qt::Key_D, kNada, {}, false},
        {Qt::Key_A, kCtrl | Qt::ShiftModifier, {}, false},
        // Keys of the numeric keypad are the same keys.
        {Qt::Key_D, kCtrl | Qt::ShiftModifier | Qt::KeypadModifier, {A::DevolucaoRapida}, true},
        {Qt::Key_Return, kNada, {}, false},
    };
    // The whole table rests on the defaults of this struct: counter page, buttons enabled, search
    // grid hidden and the counter's flags on. Changing a default shows up here as failing rows.
    const TEstadoDoTeclado estado;
    for (const auto& c : casos) {
        // Key code and modifiers occupy separate bits, so joining them gives the combined value
        // QKeySequence turns into readable text, and a failing row names its chord.
        SCOPED_TRACE(QKeySequence(c.tecla | c.mod.toInt()).toString().toStdString());
        EXPECT_EQ(Descrever(DespacharTecla(c.tecla, c.mod, estado)), Esperado(c.consumida, c.acoes));
    }
}

// Conditions of the lines: the page, the search grid, the focus, the buttons and the flags.
TEST(TecladoDaVenda, CondicoesDasLinhas)
{
    struct Caso {
        const char* nome;
        int tecla;
        Qt::KeyboardModifiers mod;
        // A plain function pointer, so the lambdas in the rows cannot capture; what a row needs
        // must be written into the state it receives.
        void (*preparar)(TEstadoDoTeclado&);
        std::initializer_list<A> acoes;
        bool consumida;
    };
    // Each row changes only what differs from the default state. A disabled button leaves its
    // function key free with no action. Del is taken only when it deletes: with text in the
    // product field it stays free, so the field can erase its own character. Locking the
    // register's actions stops Del, F3 and F11 but not F1.
    const Caso casos[] = {
        {"Esc com a grade de busca aberta", Qt::Key_Escape, kNada, [](TEstadoDoTeclado& e) { e.gradeDeBuscaVisivel = true; }, {}, false},
        {"F12 nas mesas", Qt::Key_F12, kNada, [](TEstadoDoTeclado& e) { e.pagina = TPaginaVenda::Mesas; }, {A::FocarProdutoR}, false},
        {"F12 no delivery", Qt::Key_F12, kNada, [](TEstadoDoTeclado& e) { e.pagina = TPaginaVenda::Delivery; }, {A::FocarProdutoD}, false},
        {"Del na grade de itens", Qt::Key_Delete, kNada, [](TEstadoDoTeclado& e) { e.foco = TFocoDoTeclado::GradeDeItens; }, {A::ExcluirItem}, true},
        {"Del do teclado numerico na grade", Qt::Key_Delete, Qt::KeypadModifier, [](TEstadoDoTeclado& e) { e.foco = TFocoDoTeclado::GradeDeItens; }, {A::ExcluirItem}, true},
        {"Del no produto vazio", Qt::Key_Delete, kNada, [](TEstadoDoTeclado& e) { e.foco = TFocoDoTeclado::CampoProdutoVazio; }, {A::ExcluirItem}, true},
        {"Del no produto com texto", Qt::Key_Delete, kNada, [](TEstadoDoTeclado& e) { e.foco = TFocoDoTeclado::CampoProdutoComTexto; }, {}, false},
        {"Del fora das grades e do produto", Qt::Key_Delete, kNada, [](TEstadoDoTeclado&) {}, {}, false},
        {"Del na grade sem as acoes do caixa", Qt::Key_Delete, kNada,
         [](TEstadoDoTeclado& e) { e.foco = TFocoDoTeclado::GradeDeItens; e.acoesDoCaixaLiberadas = false; }, {}, false},
        {"Del no produto vazio sem as acoes do caixa", Qt::Key_Delete, kNada,
         [](TEstadoDoTeclado& e) { e.foco = TFocoDoTeclado::CampoProdutoVazio; e.acoesDoCaixaLiberadas = false; }, {}, false},
        {"F3 sem as acoes do caixa", Qt::Key_F3, kNada, [](TEstadoDoTeclado& e) { e.acoesDoCaixaLiberadas = false; }, {}, false},
        {"F11 sem as acoes do caixa", Qt::Key_F11, kNada, [](TEstadoDoTeclado& e) { e.acoesDoCaixaLiberadas = false; }, {}, false},
        {"F1 sem as acoes do caixa", Qt::Key_F1, kNada, [](TEstadoDoTeclado& e) { e.acoesDoCaixaLiberadas = false; }, {A::Opcoes}, false},
        {"F2 com o botao desabilitado", Qt::Key_F2, kNada, [](TEstadoDoTeclado& e) { e.caixa = false; }, {}, false},
        {"F4 com o botao desabilitado", Qt::Key_F4, kNada, [](TEstadoDoTeclado& e) { e.avancada = false; }, {}, false},
        {"F5 com o botao desabilitado", Qt::Key_F5, kNada, [](TEstadoDoTeclado& e) { e.importar = false; }, {}, false},
        {"F6 com o botao desabilitado", Qt::Key_F6, kNada, [](TEstadoDoTeclado& e) { e.cancVenda = false; }, {}, false},
        {"F7 com o botao desabilitado", Qt::Key_F7, kNada, [](TEstadoDoTeclado& e) { e.finaliza = false; }, {}, false},
        {"F8 com o botao desabilitado", Qt::Key_F8, kNada, [](TEstadoDoTeclado& e) { e.resumo = false; }, {}, false},
        {"F9 com o botao desabilitado", Qt::Key_F9, kNada, [](TEstadoDoTeclado& e) { e.sangria = false; }, {}, false},
        {"F10 com o botao desabilitado", Qt::Key_F10, kNada, [](TEstadoDoTeclado& e) { e.suprimento = false; }, {}, false},
        // A shortcut whose flag is off still takes the key, and does nothing.
        {"Ctrl+A sem gaveta", Qt::Key_A, kCtrl, [](TEstadoDoTeclado& e) { e.gaveta = false; }, {}, true},
        {"Ctrl+R sem receber", Qt::Key_R, kCtrl, [](TEstadoDoTeclado& e) { e.receber = false; }, {}, true},
        {"Ctrl+L sem busca de preco", Qt::Key_L, kCtrl, [](TEstadoDoTeclado& e) { e.buscaPreco = false; }, {}, true},
        {"Ctrl+C sem clientes", Qt::Key_C, kCtrl, [](TEstadoDoTeclado& e) { e.clientes = false; }, {}, true},
        {"Ctrl+I sem reimprimir", Qt::Key_I, kCtrl, [](TEstadoDoTeclado& e) { e.reimprimir = false; }, {}, true},
        {"Ctrl+T sem TEF", Qt::Key_T, kCtrl, [](TEstadoDoTeclado& e) { e.tef = false; }, {}, true},
        {"Ctrl+N no caixa", Qt::Key_N, kCtrl, [](TEstadoDoTeclado&) {}, {}, true},
        {"Ctrl+N nas mesas", Qt::Key_N, kCtrl, [](TEstadoDoTeclado& e) { e.abrirMesa = true; }, {A::AbrirMesa}, true},
        {"Ctrl+M nas mesas", Qt::Key_M, kCtrl, [](TEstadoDoTeclado& e) { e.atualizaMesa = true; }, {A::AtualizarMesas}, true},
        {"Ctrl+B nas mesas", Qt::Key_B, kCtrl, [](TEstadoDoTeclado& e) { e.transferirMesa = true; }, {A::TransferirMesa}, true},
        {"Ctrl+S nas mesas", Qt::Key_S, kCtrl, [](TEstadoDoTeclado& e) { e.imprimirPedidos = true; }, {A::ImprimirPedidos}, true},
        {"Ctrl+E nas mesas", Qt::Key_E, kCtrl, [](TEstadoDoTeclado& e) { e.imprimeItem = true; }, {A::ImprimirItem}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh state for each row, so a flag or focus set by one case cannot decide the result
        // of a later one.
        TEstadoDoTeclado estado;
        // Called without a null check, so a row that tests the defaults passes an empty lambda.
        c.preparar(estado);
        EXPECT_EQ(Descrever(DespacharTecla(c.tecla, c.mod, estado)), Esperado(c.consumida, c.acoes));
    }
}

// Every seam answers in Portuguese with a title; the wired actions have none; the copy refuses
// receivables and returns with their own texts.
TEST(TecladoDaVenda, CosturasComSeusTextos)
{
    // This list and the wired one below are disjoint and together hold each action used in the
    // tables above. An action that gains a real handler moves from here to there; a new one is
    // checked only once it is added by hand.
    const A costuras[] = {A::Vendedor, A::BuscaPreco, A::Cliente, A::AbrirMesa, A::AtualizarMesas,
                          A::TransferirMesa, A::ImprimirPedidos, A::ImprimirItem, A::ReimprimirPedido,
                          A::ReimprimirNfce, A::AbrirGaveta, A::BuscaAvancada, A::Importar, A::Tef, A::Receber,
                          A::DevolucaoRapida};
    for (auto a : costuras) {
        SCOPED_TRACE(NomeDaAcao(a).toStdString());
        // With false, receivables and returns also give the common text; their special refusals
        // appear only with true.
        const auto c = CosturaDaAcao(a, false);
        EXPECT_FALSE(c.titulo.isEmpty());
        // Only the ending is fixed, which leaves the start of the sentence free to name the
        // action.
        EXPECT_TRUE(c.texto.endsWith(QStringLiteral("ainda não está disponível neste caixa."))) << c.texto.toStdString();
    }
    const A ligadas[] = {A::Fechar, A::Espera, A::Opcoes, A::Caixa, A::CancelarVenda, A::Finalizar,
                         A::ResumoDoCaixa, A::Sangria, A::Suprimento, A::RemoverItens, A::ExcluirItem,
                         A::MudarPreco, A::Desconto, A::FocarProdutoR, A::FocarProdutoD};
    // An empty seam is how a wired action is told apart from one that only shows a notice.
    for (auto a : ligadas)
        EXPECT_TRUE(CosturaDaAcao(a, false).Vazia()) << NomeDaAcao(a).toStdString();

    // The full sentence is compared, accents and final period included, so a change of wording
    // must be made here too.
    EXPECT_EQ(CosturaDaAcao(A::Receber, true).texto,
              QStringLiteral("Sem o servidor não dá para receber conta: o recebimento fica para quando o servidor voltar."));
    // The form's test also depends on this title and the text below: it looks for a notice
    // starting with "Devolução:" and, on the copy, for the opening words of the refusal.
    EXPECT_EQ(CosturaDaAcao(A::DevolucaoRapida, true).titulo, QStringLiteral("Devolução"));
    EXPECT_EQ(CosturaDaAcao(A::DevolucaoRapida, true).texto,
              QStringLiteral("Sem o servidor não dá para fazer devolução: a devolução fica para quando o servidor voltar."));
}
