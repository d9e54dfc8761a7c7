/*
 * Holds the options menu as plain data, apart from any widget. LinhasDasOpcoes turns a snapshot of
 * the screen's state into ordered rows, each with its text, enabled flag, separator flag and
 * option. AcaoDaOpcao then maps a chosen option to the keyboard action to run, or to nothing.
 * AcoesLiberadasNasOpcoes works out separately whether the register's actions are available. The
 * functions keep no state between calls.
 */
#include "sale/tela/uOpcoesDaVenda.h"

#include "sale/tela/uTecladoDaVenda.h"

namespace kalvo {

bool AcoesLiberadasNasOpcoes(bool semServidor, bool naCopia, bool anterior, bool caixaAberto)
{
    // The conditional binds last, so the test is (!semServidor || naCopia). With no server and off
    // the copy, caixaAberto is ignored and anterior is returned, so an earlier true stays true.
    return !semServidor || naCopia ? caixaAberto : anterior;
}

std::vector<TLinhaDasOpcoes> LinhasDasOpcoes(const TEstadoDasOpcoes& e)
{
    using O = TOpcaoDoMenu;
    const bool semCopia = !e.naCopia;
    const auto t = [](const char* s) { return QString::fromUtf8(s); };
    // The vector's order is the menu's order. Unavailable rows stay in the list with ligada false,
    // so positions do not shift as the state changes.
    std::vector<TLinhaDasOpcoes> l = {
        {t("F2 - Abrir/Fechar Caixa"), true, false, O::Caixa},
        {t("F3 - Vendedor"), e.ligado, false, O::Vendedor},
        {t("F4 - Busca Avançada"), e.ligado, false, O::BuscaAvancada},
        {t("F11 - Remover Itens"), e.ligado, false, O::RemoverItens},
        {t("DEL - Deleta Item"), e.ligado, false, O::ExcluirItem},
        {t("Ctrl+D - Desconto Item"), e.ligado, false, O::Desconto},
        {t("Ctrl+A - Abrir Gaveta"), true, false, O::AbrirGaveta},
        {t("Ctrl + R | Receber"), semCopia, false, O::Receber},
        {t("Ctrl+L - Busca Preço"), true, false, O::BuscaPreco},
        {t("Ctrl+T - Administrativo TEF"), true, false, O::Tef},
        {t("Ctrl+I - Reimprimir NFCe"), true, false, O::ReimprimirNfce},
        {t("Ctrl+C - Selecionar Cliente "), true, false, O::SelecionarCliente},
        {t("Ctrl+P - Reimprimir Pedido"), true, false, O::ReimprimirPedido},
        {t("Ctrl+Shift+D - Devolução Rápida"), semCopia, false, O::DevolucaoRapida},
        {t("Cadastrar produto"), semCopia, false, O::CadastrarProduto},
        {t("Cadastrar cliente"), semCopia, false, O::CadastrarCliente},
        {t("Atalhos p/ Módulo Mesas"), false, true, O::Nenhuma},
        {t("Ctrl+S - Imprimir Pedido"), e.mesas, false, O::ImprimirPedidos},
        {t("Ctrl+N - Abrir Mesa"), e.mesas, false, O::AbrirMesa},
        {t("Ctrl+E - Imprimir Item"), e.mesas, false, O::ImprimirItem},
        {t("Ctrl+B - Transferir Mesa"), e.mesas && semCopia, false, O::TransferirMesa},
        {t("Ctrl+M - Atualiza Mesas"), e.mesas, false, O::AtualizarMesas},
        {t("Configurar este computador"), true, true, O::ConfigurarComputador},
    };
    // At most one local-mode row is added, and the order of the tests decides which. A permanent
    // copy that also has naCopia set offers "Abrir pelo servidor", not "Voltar ao servidor". The
    // last case appears whenever a register copy is available, but is enabled only while
    // semServidor is true.
    if (e.copiaPermanente)
        l.push_back({t("Abrir pelo servidor"), true, false, O::AbrirPeloServidor});
    else if (e.naCopia)
        l.push_back({t("Voltar ao servidor"), true, false, O::VoltarAoServidor});
    else if (e.copiaDeCaixaDisponivel)
        l.push_back({t("Vender sem o servidor"), e.semServidor, false, O::VenderSemServidor});
    return l;
}

std::optional<TAcaoDoTeclado> AcaoDaOpcao(TOpcaoDoMenu opcao)
{
    using O = TOpcaoDoMenu;
    using A = TAcaoDoTeclado;
    // Without a default label, an option added to the enum can be reported by the compiler here.
    // Options that run no key action break out to the nullopt below.
    switch (opcao) {
    case O::Caixa: return A::Caixa;
    case O::Vendedor: return A::Vendedor;
    case O::BuscaAvancada: return A::BuscaAvancada;
    case O::RemoverItens: return A::RemoverItens;
    case O::ExcluirItem: return A::ExcluirItem;
    case O::Desconto: return A::Desconto;
    case O::AbrirGaveta: return A::AbrirGaveta;
    case O::Receber: return A::Receber;
    case O::BuscaPreco: return A::BuscaPreco;
    case O::Tef: return A::Tef;
    case O::ReimprimirNfce: return A::ReimprimirNfce;
    case O::ReimprimirPedido: return A::ReimprimirPedido;
    case O::DevolucaoRapida: return A::DevolucaoRapida;
    case O::ImprimirPedidos: return A::ImprimirPedidos;
    case O::AbrirMesa: return A::AbrirMesa;
    case O::ImprimirItem: return A::ImprimirItem;
    case O::TransferirMesa: return A::TransferirMesa;
    case O::AtualizarMesas: return A::AtualizarMesas;
    // The entry runs what Ctrl+C runs: the customer registration.
    case O::CadastrarCliente: return A::Cliente;
    // The sale card's customer identification, not the registration Ctrl+C opens.
    case O::SelecionarCliente:
    case O::Nenhuma:
    case O::CadastrarProduto:
    case O::ConfigurarComputador:
    case O::AbrirPeloServidor:
    case O::VoltarAoServidor:
    case O::VenderSemServidor: break;
    }
    return std::nullopt;
}

QString TextoDaOpcaoAusente() { return QStringLiteral("Esta opção ainda não está disponível neste caixa."); }

} // namespace kalvo
