/*
 * Ties a typed phone number to a customer and that customer's delivery order. Typing runs a timed
 * search that fills a pick list; choosing from the list, or leaving the field with a single match,
 * opens the customer's pending order or starts a new one. A number without a match leads to the
 * quick registration or to a "not found" panel. The search result set is shared by these steps, so
 * its current row decides which customer is used. Registration and authorisation go through
 * functions bound from outside, and registering is refused while the register works on the copy.
 */
#include "sale/uClienteDoDelivery.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uVendaKalvo.h"

#include <QtCore/qnamespace.h>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

// A stored number as the search compares it: without the separators people type.
QString SemSeparadores(const char* coluna)
{
    // Stored numbers lose their punctuation inside the query, so "(11) 98765-4321" is compared as
    // 11987654321. The column name becomes part of the SQL text and must therefore be a constant
    // from the code.
    return QStringLiteral(
               "replace(replace(replace(replace(replace(%1, '(', ''), ')', ''), '-', ''), ' ', ''), '.', '')")
        .arg(QLatin1String(coluna));
}

// Only writes the log; telling the operator is left to the caller.
void RecusaNaCopia()
{
    LogAviso(kArea, QStringLiteral("cadastro de cliente recusado"), QStringLiteral("o caixa esta sem o servidor"));
}

bool NaCopia()
{
    const auto& f = LigacoesClienteDoDelivery().NaCopia;
    // With no function bound, the register counts as connected to the server.
    return f && f();
}

} // namespace

TLigacoesClienteDoDelivery& LigacoesClienteDoDelivery()
{
    static TLigacoesClienteDoDelivery l;
    return l;
}

// Picks the customer's newest pending delivery order on this register; one opened on another
// register is not found. max() returns a row even when nothing matches, with a null in it, hence
// the null test beside the empty one.
qint64 PedidoDoCliente(db::Transacao& tr, qint64 cliente, int caixa)
{
    db::Consulta q(tr,
                   QStringLiteral("select max(CODIGO) from VENDAS_MASTER where ID_CLIENTE = :CODIGO and SITUACAO = 'X' "
                                  "and TELA = :TELA and FK_CAIXA = :CAIXA"));
    q.param(QStringLiteral("CODIGO"), cliente)
        .param(QStringLiteral("TELA"), kModoDelivery)
        .param(QStringLiteral("CAIXA"), caixa);
    q.executar();
    return q.vazia() || q.campo(0).nulo() ? 0 : q.campo(0).comoInteiro();
}

QString SqlBuscaPorFone()
{
    // One :FONE parameter serves the four columns. The where clause holds nothing but "or" terms;
    // a further "and" condition would need parentheses around them.
    QString onde;
    for (const char* c : {"CELULAR1", "CELULAR2", "FONE1", "WHATSAPP"})
        onde +=
            (onde.isEmpty() ? QString() : QStringLiteral(" or ")) + SemSeparadores(c) + QStringLiteral(" like :FONE");
    return QStringLiteral(
               "select first 50 CODIGO, FANTASIA, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, UF, CEP, COMPLEMENTO, "
               "CELULAR1 from PESSOA where ")
           + onde + QStringLiteral(" order by FANTASIA");
}

struct TClienteDoDelivery::Impl {
    // The SQL is fixed here and later searches change only the parameter. The search uses the
    // transaction handed in, while orders are looked up on the central module's.
    Impl(ITelaDoDelivery& t, TVendaKalvo& v, db::Transacao& leitura)
        : tela(t), venda(v), busca(leitura, SqlBuscaPorFone())
    {
        busca.definirNome(QStringLiteral("qryBuscaFone"));
        busca.definirSomenteLeitura(true);
    }
    ITelaDoDelivery& tela;
    TVendaKalvo& venda;
    db::ConsultaDados busca;
    // Set when a customer is picked from the list and consumed by the next edtFoneExit, which
    // would otherwise search again and reopen the order as the focus moves on.
    bool FClienteEscolhido = false;

    bool ComLinhas() const { return busca.ativo() && !busca.vazio(); }
};

TClienteDoDelivery::TClienteDoDelivery(ITelaDoDelivery& tela, TVendaKalvo& venda, db::Transacao& leitura)
    : d(std::make_unique<Impl>(tela, venda, leitura))
{
}

// Defined where Impl is complete, as unique_ptr needs in order to delete it.
TClienteDoDelivery::~TClienteDoDelivery() = default;

db::ConjuntoDados& TClienteDoDelivery::qryBuscaFone() const
{
    return d->busca;
}
bool TClienteDoDelivery::ClienteEscolhido() const
{
    return d->FClienteEscolhido;
}

void TClienteDoDelivery::timerBuscaFoneTimer()
{
    // Stopped first, so one pause in typing gives one search.
    d->tela.PararTimer();
    if (DigitosDoCelular(d->tela.Fone()).size() >= kDigitosDaBusca) {
        BuscarClientePorFone();
        d->tela.MostrarListaDeClientes(true);
    } else {
        // Hides the list but keeps the rows of the previous search, which is why the key handlers
        // test the list's visibility as well as its rows.
        d->tela.MostrarListaDeClientes(false);
    }
}

void TClienteDoDelivery::BuscarClientePorFone()
{
    // Closed before the pattern is checked, so a number too poor to search leaves no old rows that
    // ComLinhas could take for a match.
    d->busca.fechar();
    const QString padrao = PadraoDaBuscaPorFone(d->tela.Fone());
    if (padrao.isEmpty())
        return;
    d->busca.param(QStringLiteral("FONE"), padrao.left(20));
    d->busca.abrir();
}

// Returns true when the key was used up by the list; false leaves it to the field.
bool TClienteDoDelivery::edtFoneKeyDown(int tecla)
{
    if (!d->tela.ListaVisivel() || !d->ComLinhas())
        return false;
    switch (tecla) {
    case Qt::Key_Down:
        // Stops on the last row: with three rows the position goes 0, 1, 2 and stays at 2, so
        // there is always a current customer to choose.
        if (d->busca.linhaAtual() < d->busca.quantidade() - 1)
            d->busca.proximo();
        return true;
    case Qt::Key_Up:
        d->busca.anterior();
        return true;
    case Qt::Key_Escape:
        d->tela.MostrarListaDeClientes(false);
        return true;
    default:
        return false;
    }
}

void TClienteDoDelivery::Enter()
{
    if (d->tela.ListaVisivel() && d->ComLinhas())
        EscolherClienteDaLista();
    else
        d->tela.FocarProduto();
}

// Also moves to the first row, so a single match is already the current one when
// AbrirPedidoDoCliente reads it.
bool TClienteDoDelivery::MaisDeUmCliente()
{
    if (!d->ComLinhas())
        return false;
    d->busca.primeiro();
    return d->busca.quantidade() > 1;
}

// Several matches show the list and wait for a choice, one match opens its order, and none leads
// to registration or the "not found" panel. A number shorter than kDigitosAoSair ends quietly.
void TClienteDoDelivery::edtFoneExit()
{
    if (d->FClienteEscolhido) {
        d->FClienteEscolhido = false;
        return;
    }
    // Posts a pending edit of the current sale before another one may be loaded over it.
    auto& v = d->venda.qryVenda();
    if (v.ativo() && v.editando())
        v.gravar();
    d->tela.MostrarListaDeClientes(false);
    d->tela.PararTimer();
    const QString fone = d->tela.Fone();
    if (DigitosDoCelular(fone).size() < kDigitosAoSair)
        return;
    BuscarClientePorFone();
    if (MaisDeUmCliente()) {
        d->tela.MostrarListaDeClientes(true);
        d->tela.MostrarPainel(PainelAmbiguo());
        return;
    }
    // Does nothing without rows, so the test after it separates "order opened" from "customer not
    // found".
    AbrirPedidoDoCliente();
    if (d->ComLinhas())
        return;
    d->tela.MostrarPainel({});
    const bool naCopia = NaCopia();
    const TPainelDoCliente p = PainelNaoEncontrado(fone, naCopia);
    // An empty customer text in the panel is the signal to go straight to registration, with 0 for
    // a new customer.
    if (p.cliente.isEmpty()) {
        CadastrarClienteRapido(0);
        return;
    }
    // Fewer than 10 digits still shows the panel but is not logged as a refused registration.
    if (naCopia && ApenasDigitos(fone).size() >= 10)
        RecusaNaCopia();
    d->tela.MostrarPainel(p);
}

void TClienteDoDelivery::AbrirPedidoDoCliente()
{
    if (!d->ComLinhas() || d->busca.linhaAtual() < 0)
        return;
    const qint64 cliente = d->busca.campo(QStringLiteral("CODIGO")).comoInteiro();
    const qint64 pedido = PedidoDoCliente(Dados->Transacao(), cliente, Dados->idCaixa);
    if (pedido > 0) {
        d->venda.AbrirVenda(pedido, kModoDelivery);
        AtualizarPainel();
        d->tela.Repintar();
        LogInfo(kArea, QStringLiteral("pedido do cliente aberto"),
                QStringLiteral("cliente %1 | venda %2").arg(cliente).arg(pedido));
        return;
    }
    // No pending order exists on this register, so a new sale is started for the customer. The
    // focus returns to the phone field here; after a choice from the list, the caller then moves
    // it to the product.
    d->venda.inserevenda(cliente);
    AtualizarPainel();
    LogInfo(kArea, QStringLiteral("pedido novo do cliente"),
            QStringLiteral("cliente %1 | venda %2").arg(cliente).arg(d->venda.VendaCarregada()));
    d->tela.FocarFone();
}

void TClienteDoDelivery::EscolherClienteDaLista()
{
    if (!d->ComLinhas())
        return;
    // Must be set before the focus moves at the end, since that is what makes the phone field run
    // its exit handler.
    d->FClienteEscolhido = true;
    QString p = ApenasDigitos(d->busca.campo(QStringLiteral("CELULAR1")).comoTexto());
    // Keeps the last 11 digits, so a stored 5511987654321 becomes 11987654321. An empty mobile
    // leaves what the operator typed.
    if (p.size() > 11)
        p = p.right(11);
    if (!p.isEmpty())
        d->tela.DefinirFoneSemBusca(p);
    d->tela.MostrarListaDeClientes(false);
    AbrirPedidoDoCliente();
    d->tela.FocarProduto();
}

void TClienteDoDelivery::LimparClienteDelivery()
{
    if (!d->tela.AbaDeliveryAtiva())
        return;
    // A leftover flag would make the next exit from the phone field ignore a newly typed number.
    d->FClienteEscolhido = false;
    d->tela.MostrarListaDeClientes(false);
    d->busca.fechar();
    d->tela.DefinirFoneSemBusca({});
    d->tela.MostrarPainel(PainelNaoIdentificado());
}

void TClienteDoDelivery::AtualizarPainel()
{
    const auto& v = d->venda.qryVenda();
    if (!v.ativo() || v.vazio())
        return;
    const auto& cfg = Dados->qryConfig();
    // Customer 1 is the default when there is no configuration row. A sale carrying the default
    // customer is shown as unidentified and the phone field is cleared.
    const qint64 padrao = cfg.ativo() && !cfg.vazio() ? cfg.campo(QStringLiteral("CLIENTE_PADRAO")).comoInteiro() : 1;
    if (v.campo(QStringLiteral("ID_CLIENTE")).comoInteiro() == padrao) {
        d->tela.MostrarPainel(PainelNaoIdentificado());
        d->tela.LimparFone();
        return;
    }
    const auto texto = [&v](const char* c) { return v.campo(QLatin1String(c)).comoTexto(); };
    d->tela.MostrarPainel(
        {texto("VIRTUAL_CLIENTE").trimmed(), EnderecoDoCliente(texto("VIRTUAL_ENDERECO"), texto("VIRTUAL_NUMERO"),
                                                               texto("VIRTUAL_BAIRRO"), texto("VIRTUAL_COMPLEMENTO"))});
}

void TClienteDoDelivery::ConferirCelular()
{
    const QString falha = FalhaDoCelular(d->tela.Fone());
    if (falha.isEmpty())
        return;
    // The focus goes back before the exception leaves, so the operator lands on the number to
    // correct.
    d->tela.FocarFone();
    throw Exception(falha);
}

// A codigo of 0 registers a new customer, a positive one opens an existing record. The copy is
// tested before the number, so nobody is asked to correct a phone that could not be registered
// anyway.
void TClienteDoDelivery::CadastrarClienteRapido(int codigo)
{
    if (NaCopia()) {
        RecusaNaCopia();
        d->tela.MostrarAviso(QStringLiteral("Cliente"), TextoCadastroNaCopia(codigo));
        return;
    }
    ConferirCelular();
    const QString celular = ApenasDigitos(d->tela.Fone());
    const auto& cadastro = LigacoesClienteDoDelivery().CadastroRapido;
    if (!cadastro) {
        d->tela.MostrarAviso(QStringLiteral("Cliente"),
                             QString::fromUtf8("O cadastro rápido de cliente ainda não está disponível neste caixa."));
        return;
    }
    LogPasso(kArea, QStringLiteral("cadastro rapido do cliente"), QStringLiteral("codigo %1").arg(codigo));
    // What the registry saved shows on the sale that carries the customer; the phone field keeps
    // the number, so leaving it again finds who was just registered.
    const auto depois = [this, codigo] {
        auto& v = d->venda.qryVenda();
        // Only a sale that already carries the edited customer is refreshed; a new customer (0)
        // just gets the focus back. An edit in progress is posted before the reload.
        if (codigo > 0 && v.ativo() && !v.vazio() && v.campo(QStringLiteral("ID_CLIENTE")).comoInteiro() == codigo) {
            if (v.editando())
                v.gravar();
            v.atualizar();
            AtualizarPainel();
        }
        d->tela.FocarFone();
    };
    try {
        cadastro(codigo, celular);
    } catch (...) {
        // The screen is brought up to date even when the registry fails, and the original
        // exception goes on to the caller.
        depois();
        throw;
    }
    depois();
}

void TClienteDoDelivery::CadastrarPeloFone()
{
    if (SemSeparadoresDeFone(d->tela.Fone()).size() < kCaracteresDoCadastro) {
        d->tela.MostrarAviso(
            QStringLiteral("Cliente do delivery"),
            QString::fromUtf8("Digite o celular do cliente (nove dígitos, sem DDD) antes de abrir o cadastro."));
        d->tela.FocarFone();
        return;
    }
    BuscarClientePorFone();
    // A match opens that customer's record instead of creating a duplicate; no match passes 0.
    CadastrarClienteRapido(d->ComLinhas() ? int(d->busca.campo(QStringLiteral("CODIGO")).comoInteiro()) : 0);
}

// In delivery mode the phone leads to the quick registration, otherwise the full person registry
// opens; both need a supervisor's approval first.
void TClienteDoDelivery::actClienteExecute(bool delivery)
{
    const auto& cadastro = LigacoesClienteDoDelivery().CadastroDePessoa;
    // Without the person registry there is nothing to authorise.
    if (!delivery && !cadastro) {
        d->tela.MostrarAviso(QStringLiteral("Cadastrar cliente"),
                             QString::fromUtf8("O cadastro de cliente ainda não está disponível neste caixa."));
        return;
    }
    // Raised before asking, because a refusal can come in two ways: the function returns false, or
    // the flag is found lowered afterwards.
    Dados->vAutorizar = true;
    if (!Dados->eSupervisor) {
        const auto& autorizar = LigacoesClienteDoDelivery().Autorizar;
        if (autorizar && !autorizar(QStringLiteral("Trocar o cliente da venda.")))
            return;
        if (!Dados->vAutorizar)
            return;
    }
    if (delivery) {
        CadastrarPeloFone();
        return;
    }
    if (NaCopia()) {
        RecusaNaCopia();
        d->tela.MostrarAviso(
            QStringLiteral("Cliente"),
            QString::fromUtf8("Sem o servidor não dá para cadastrar cliente novo: o cadastro fica para "
                              "quando o servidor voltar. Escolha um cliente já cadastrado, ou siga com o "
                              "CPF na nota."));
        return;
    }
    const auto depois = [this] {
        auto& v = d->venda.qryVenda();
        // Unlike the quick registration, an edit in progress is neither posted nor reloaded here,
        // so its typed values stay.
        if (v.ativo() && !v.editando())
            v.atualizar();
    };
    try {
        // Known to be bound: the unbound case outside delivery returned at the top, and delivery
        // has already left.
        cadastro();
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

} // namespace kalvo
