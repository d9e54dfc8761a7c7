/*
 * Decides what a key press means without touching a window. DespacharTecla looks first in a flat
 * list of Ctrl shortcuts, then in the form's ordered map, and returns the actions to run and
 * whether the key is consumed; the caller supplies the screen's state and runs the actions.
 * CosturaDaAcao and NomeDaAcao turn an action into the operator's notice and the log's name. The
 * tables are constant, so the same key and state give the same result.
 */
#include "sale/tela/uTecladoDaVenda.h"

#include <functional>
#include <iterator>

namespace kalvo {

namespace {

using A = TAcaoDoTeclado;
using E = TEstadoDoTeclado;

// The numeric keypad's flag is not a modifier the operator chose.
Qt::KeyboardModifiers Limpos(Qt::KeyboardModifiers m)
{
    return m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// `bandeira` points to a member of TEstadoDoTeclado, so the table names which flag to read and
// DespacharTecla reads it from the state of that press.
struct TAtalho {
    int tecla;
    A acao;
    bool E::*bandeira; // null: always acts
};

// The action list: exact Ctrl chords.
const TAtalho kAtalhos[] = {
    {Qt::Key_A, A::AbrirGaveta, &E::gaveta},
    {Qt::Key_R, A::Receber, &E::receber},
    {Qt::Key_L, A::BuscaPreco, &E::buscaPreco},
    {Qt::Key_C, A::Cliente, &E::clientes},
    {Qt::Key_I, A::ReimprimirNfce, &E::reimprimir},
    {Qt::Key_T, A::Tef, &E::tef},
    {Qt::Key_D, A::Desconto, nullptr},
    {Qt::Key_S, A::ImprimirPedidos, &E::imprimirPedidos},
    {Qt::Key_E, A::ImprimirItem, &E::imprimeItem},
    {Qt::Key_B, A::TransferirMesa, &E::transferirMesa},
    {Qt::Key_M, A::AtualizarMesas, &E::atualizaMesa},
    {Qt::Key_N, A::AbrirMesa, &E::abrirMesa},
};

enum class TChord { Simples, Ctrl, CtrlShift };

// One row of the form's map. An empty `condicao` means the row applies in any state; `consome`
// keeps the key from the focused control, and `encerra` stops the search after this row. The two
// are independent: Ctrl+U consumes without ending, F12 on the counter page ends without consuming.
struct TLinha {
    int tecla;
    TChord chord;
    std::function<bool(const E&)> condicao;
    A acao;
    bool consome, encerra;
};

// Tests the focus it is given, whichever that is, together with the release of the counter's
// actions.
bool EmGradeOuCampoVazio(const E& e, TFocoDoTeclado foco) { return e.acoesDoCaixaLiberadas && e.foco == foco; }

// The form's map, tested top to bottom; a line that ends stops the rest.
const std::vector<TLinha>& Mapa()
{
    // Built on the first call and kept. Several rows may share a key, and then their conditions
    // choose: the three F12 rows test different pages, and the two Delete rows test different
    // focus places, so one press removes one item. With the focus in a product field that has
    // text, neither Delete row matches and the key stays with the field for editing.
    static const std::vector<TLinha> mapa = {
        {Qt::Key_D, TChord::CtrlShift, nullptr, A::DevolucaoRapida, true, true},
        {Qt::Key_Escape, TChord::Simples, [](const E& e) { return !e.gradeDeBuscaVisivel; }, A::Fechar, false, false},
        {Qt::Key_F12, TChord::Simples, [](const E& e) { return e.pagina == TPaginaVenda::Caixa; }, A::Espera, false,
         true},
        {Qt::Key_F12, TChord::Simples, [](const E& e) { return e.pagina == TPaginaVenda::Mesas; }, A::FocarProdutoR,
         false, false},
        {Qt::Key_F12, TChord::Simples, [](const E& e) { return e.pagina == TPaginaVenda::Delivery; },
         A::FocarProdutoD, false, false},
        {Qt::Key_F1, TChord::Simples, nullptr, A::Opcoes, false, false},
        {Qt::Key_F2, TChord::Simples, [](const E& e) { return e.caixa; }, A::Caixa, false, false},
        {Qt::Key_F3, TChord::Simples, [](const E& e) { return e.acoesDoCaixaLiberadas; }, A::Vendedor, false, false},
        {Qt::Key_F4, TChord::Simples, [](const E& e) { return e.avancada; }, A::BuscaAvancada, false, false},
        {Qt::Key_F5, TChord::Simples, [](const E& e) { return e.importar; }, A::Importar, false, false},
        {Qt::Key_F6, TChord::Simples, [](const E& e) { return e.cancVenda; }, A::CancelarVenda, false, false},
        {Qt::Key_F7, TChord::Simples, [](const E& e) { return e.finaliza; }, A::Finalizar, false, false},
        {Qt::Key_F8, TChord::Simples, [](const E& e) { return e.resumo; }, A::ResumoDoCaixa, false, false},
        {Qt::Key_F9, TChord::Simples, [](const E& e) { return e.sangria; }, A::Sangria, false, false},
        {Qt::Key_F10, TChord::Simples, [](const E& e) { return e.suprimento; }, A::Suprimento, false, false},
        {Qt::Key_F11, TChord::Simples, [](const E& e) { return e.acoesDoCaixaLiberadas; }, A::RemoverItens, false,
         false},
        {Qt::Key_Delete, TChord::Simples,
         [](const E& e) { return EmGradeOuCampoVazio(e, TFocoDoTeclado::GradeDeItens); }, A::ExcluirItem, true, true},
        {Qt::Key_Delete, TChord::Simples,
         [](const E& e) { return EmGradeOuCampoVazio(e, TFocoDoTeclado::CampoProdutoVazio); }, A::ExcluirItem, true,
         true},
        {Qt::Key_P, TChord::Ctrl, nullptr, A::ReimprimirPedido, false, false},
        {Qt::Key_U, TChord::Ctrl, nullptr, A::MudarPreco, true, false},
    };
    return mapa;
}

bool CasaChord(TChord chord, Qt::KeyboardModifiers m)
{
    switch (chord) {
    case TChord::Simples:
        // Shift does not change a function key; Ctrl or Alt make it another chord.
        return !(m & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    case TChord::Ctrl:
        // Exact match: Ctrl+Shift+P is not Ctrl+P. Shift+F7, by contrast, passes as Simples and
        // acts like F7.
        return m == Qt::ControlModifier;
    case TChord::CtrlShift:
        return m == (Qt::ControlModifier | Qt::ShiftModifier);
    }
    return false;
}

} // namespace

TDespachoDaTecla DespacharTecla(int tecla, Qt::KeyboardModifiers modificadores, const TEstadoDoTeclado& estado)
{
    TDespachoDaTecla d;
    // Cleaned before the comparisons: with the keypad flag left in, a Ctrl chord typed on the
    // numeric keypad would not equal ControlModifier.
    const auto m = Limpos(modificadores);
    if (m == Qt::ControlModifier) {
        for (const auto& a : kAtalhos) {
            if (a.tecla != tecla)
                continue;
            d.consumida = true;
            // Ctrl+S with imprimirPedidos off returns no action but consumida true; Ctrl+D has no
            // flag and gives Desconto in any state.
            if (!a.bandeira || estado.*a.bandeira)
                d.acoes.push_back(a.acao);
            // A key found in the list does not reach the map, so a Ctrl row added to the map for
            // one of these keys would have no effect.
            return d;
        }
    }
    for (const auto& l : Mapa()) {
        // Ctrl+Shift+D skips the shortcut list, since its modifiers are not Ctrl alone, and
        // matches the first row here. F7 with finaliza off fails its condition and leaves the
        // result empty.
        if (l.tecla != tecla || !CasaChord(l.chord, m) || (l.condicao && !l.condicao(estado)))
            continue;
        d.acoes.push_back(l.acao);
        // Accumulated with "or": once a row has consumed the key, a later matching row that does
        // not consume cannot give it back.
        d.consumida = d.consumida || l.consome;
        if (l.encerra)
            break;
    }
    return d;
}

namespace {

QString Ainda(const QString& oque) { return oque + QStringLiteral(" ainda não está disponível neste caixa."); }

} // namespace

// Gives the notice for an action that has no handler. `naCopia` changes the text for Receber and
// DevolucaoRapida alone, where the reason becomes the absent server.
TCosturaDoTeclado CosturaDaAcao(TAcaoDoTeclado acao, bool naCopia)
{
    switch (acao) {
    case A::Vendedor:
        return {QStringLiteral("Vendedor"), Ainda(QStringLiteral("A lista de vendedores"))};
    case A::BuscaPreco:
        return {QStringLiteral("Busca Preço"), Ainda(QStringLiteral("A consulta de preço"))};
    case A::Cliente:
        return {QStringLiteral("Cadastrar cliente"), Ainda(QStringLiteral("O cadastro de cliente"))};
    case A::AbrirMesa:
        return {QStringLiteral("Abrir Mesa"), Ainda(QStringLiteral("A abertura de mesa"))};
    case A::AtualizarMesas:
        return {QStringLiteral("Atualiza Mesas"), Ainda(QStringLiteral("A atualização das mesas"))};
    case A::TransferirMesa:
        return {QStringLiteral("Transferir Mesa"), Ainda(QStringLiteral("A transferência de mesa"))};
    case A::ImprimirPedidos:
        return {QStringLiteral("Imprimir Pedido"), Ainda(QStringLiteral("A impressão dos pedidos da mesa"))};
    case A::ImprimirItem:
        return {QStringLiteral("Imprimir Item"), Ainda(QStringLiteral("A impressão do item"))};
    case A::ReimprimirPedido:
        return {QStringLiteral("Reimprimir Pedido"), Ainda(QStringLiteral("A reimpressão de pedido"))};
    case A::ReimprimirNfce:
        return {QStringLiteral("Reimprimir NFCe"), Ainda(QStringLiteral("A reimpressão da NFC-e"))};
    case A::AbrirGaveta:
        return {QStringLiteral("Abrir Gaveta"), Ainda(QStringLiteral("A abertura da gaveta"))};
    case A::BuscaAvancada:
        return {QStringLiteral("Busca Avançada"), Ainda(QStringLiteral("A busca avançada"))};
    case A::Importar:
        return {QStringLiteral("Importar"), Ainda(QStringLiteral("A importação para a venda"))};
    case A::Tef:
        return {QStringLiteral("Administrativo TEF"), Ainda(QStringLiteral("A administração do TEF"))};
    case A::Receber:
        if (naCopia)
            return {QStringLiteral("Receber"),
                    QStringLiteral("Sem o servidor não dá para receber conta: o recebimento fica para quando o "
                                   "servidor voltar.")};
        return {QStringLiteral("Receber"), Ainda(QStringLiteral("O recebimento de contas"))};
    case A::DevolucaoRapida:
        if (naCopia)
            return {QStringLiteral("Devolução"),
                    QStringLiteral("Sem o servidor não dá para fazer devolução: a devolução fica para quando o "
                                   "servidor voltar.")};
        return {QStringLiteral("Devolução"), Ainda(QStringLiteral("A devolução rápida"))};
    // Actions without a case, such as Caixa or Sangria, give empty texts, which the caller takes
    // as nothing to show. A new action that needs a notice must get its own case above.
    default:
        return {};
    }
}

QString NomeDaAcao(TAcaoDoTeclado acao)
{
    // Indexed by the enum's value, so the names must stand in the order of TAcaoDoTeclado:
    // DevolucaoRapida is 0, Fechar is 1, AbrirGaveta is 19.
    static const char* const nomes[] = {
        "devolucao rapida", "fechar", "espera", "focar produto mesa", "focar produto delivery", "opcoes", "caixa",
        "vendedor", "busca avancada", "importar", "cancelar venda", "finalizar", "resumo do caixa", "sangria",
        "suprimento", "remover itens", "excluir item", "reimprimir pedido", "mudar preco", "abrir gaveta",
        "receber", "busca preco", "cliente", "reimprimir nfce", "tef", "desconto", "imprimir pedidos",
        "imprimir item", "transferir mesa", "atualizar mesas", "abrir mesa"};
    // Checks the number of names, not their order, and counts up to AbrirMesa. An action added
    // after AbrirMesa passes unnoticed and gets an empty name until both the list and this line
    // follow.
    static_assert(std::size(nomes) == static_cast<std::size_t>(A::AbrirMesa) + 1);
    const auto i = static_cast<std::size_t>(acao);
    return i < std::size(nomes) ? QString::fromLatin1(nomes[i]) : QString();
}

} // namespace kalvo
