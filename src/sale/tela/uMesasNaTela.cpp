/*
 * Runs the tables page of the sale screen: it lists the tables, opens, names and frees them, and
 * ties each one to its sale. Ligar joins the card grid to the dataset and to the handlers. A click
 * loads the current table's sale; a double click first occupies a free table, then loads or
 * creates the sale and links it. The handlers work on the dataset's current row, so refreshes find
 * the same table again by its code. Table changes share the connection in Dados, where a commit or
 * rollback also ends a table's reservation.
 */
#include "sale/tela/uMesasNaTela.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/Valor.h"
#include "sale/tela/uTelaKalvo.h"
#include "sale/tela/uGradeDeCartoes.h"
#include "sale/tela/uTimerDasMesas.h"
#include "sale/uMesasDaVenda.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QString kAbrirMesa = QStringLiteral("Abrir mesa");

// Reads one column of this terminal's row, matching the name without regard to case. A failure is
// logged and gives a default value, so a missing setting does not stop the sale screen.
db::Valor LerDoTerminal(const QString& coluna, const QString& falha)
{
    try {
        // The column is one of two fixed names, never typed text.
        return db::LerValor(Dados->Transacao(),
                            QStringLiteral("select %1 from VENDAS_TERMINAIS where upper(NOME) = upper(:NOME)").arg(coluna),
                            [](db::Consulta& q) { q.param(QStringLiteral("NOME"), Dados->nometerminal); });
    } catch (const std::exception& e) {
        LogErro(kArea, falha, MensagemDaExcecao(e));
        return {};
    }
}

int ModaisAbertas()
{
    int n = 0;
    // The condition adds 1 for a window that is both visible and modal, and 0 otherwise.
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->isModal();
    return n;
}

// The connection's open work is dropped (a reservation that failed leaves nothing to keep).
void Desfazer()
{
    db::Transacao& tr = Dados->Transacao();
    // Work at a deeper nesting level is left alone, since a rollback there would also undo what
    // the outer level has begun.
    if (tr.ativa() && tr.nivel() <= 1)
        tr.rollback();
}

} // namespace

TDesenhoDaMesa DesenhoDaMesa(const QString& situacao, const QString& nome)
{
    TDesenhoDaMesa r;
    // Any state other than L, a blank one included, is drawn as occupied.
    r.ocupada = situacao.trimmed() != u"L";
    r.mostraNome = r.ocupada && !nome.trimmed().isEmpty();
    // A name takes the place of the state word. State O with the name Ana shows no figure, O with
    // a blank name shows Ocupada, and L shows Livre even if a name is stored.
    r.figura = !r.ocupada ? TFiguraDaMesa::Livre : r.mostraNome ? TFiguraDaMesa::Nenhuma : TFiguraDaMesa::Ocupada;
    r.fundoDoNumero = r.ocupada ? QColor(255, 243, 205) : QColor(209, 231, 221);
    r.corDoNumero = r.ocupada ? AjustarLuz(QColor(185, 137, 0), 55) : AjustarLuz(QColor(25, 135, 84), 30);
    return r;
}

bool PedeNomeDaMesa()
{
    if (!Dados)
        return false;
    return LerDoTerminal(QStringLiteral("PEDE_NOME_MESA"), QStringLiteral("ler PEDE_NOME_MESA")).comoTexto().trimmed() ==
           u"S";
}

int SegundosAtualizaMesas()
{
    if (!Dados)
        return 0;
    const db::Valor v = LerDoTerminal(QStringLiteral("SEGUNDOS_ATUALIZA_MESAS"), QStringLiteral("ler SEGUNDOS_ATUALIZA_MESAS"));
    // A null setting counts as 0 seconds, the same value the timer gets while the tables tab is
    // hidden.
    return v.nulo() ? 0 : int(v.comoInteiro());
}

struct TMesasNaTela::Impl {
    // The timer's action looks up atualizar when it runs, not when it is built. The member is
    // still empty here, and the TMesasNaTela constructor must fill it before the first tick.
    Impl(ITelaKalvo& t, TVendaKalvo& v, os::IFonteDeOcio& ocio, QObject* dono)
        : tela(t), venda(v),
          timer(ocio, [this] { return tela.PaginaAtiva() == TPaginaVenda::Mesas; }, [this] { atualizar(); }, dono)
    {
        // Only a window above those open at the first showing holds the refresh back.
        timer.janelaModal = [this] { return ModaisAbertas() > tela.ModalLevelBase(); };
    }

    ITelaKalvo& tela;
    TVendaKalvo& venda;
    TTimerDasMesas timer;
    std::function<void()> atualizar;

    db::ConsultaDados& Mesas() const { return Dados->Conjuntos().qryMesas; }
    // Dados is tested first because Mesas() dereferences it. The handlers that read Codigo or
    // Situacao go through this check or one like it, as both need a current row.
    bool NaMesa() const
    {
        return Dados && tela.PaginaAtiva() == TPaginaVenda::Mesas && Mesas().ativo() && !Mesas().vazio() &&
               Mesas().linhaAtual() >= 0;
    }
    int Codigo() const { return int(Mesas().campo(QStringLiteral("CODIGO")).comoInteiro()); }
    QString Situacao() const { return Mesas().campo(QStringLiteral("SITUACAO")).comoTexto().trimmed(); }
    // Code 0 means there was no table to return to, so the search is skipped. The grid is
    // repainted either way.
    void Relocalizar(int codigo)
    {
        if (codigo > 0 && Mesas().ativo())
            Mesas().localizar(QStringLiteral("CODIGO"), codigo);
        if (tela.DBCtrlGrid1)
            tela.DBCtrlGrid1->update();
    }
    void FocarSeLiberado()
    {
        if (tela.PainelHabilitado())
            tela.FocarProduto();
    }
};

TMesasNaTela::TMesasNaTela(ITelaKalvo& tela, TVendaKalvo& venda, os::IFonteDeOcio& ocio)
    : QObject(&tela), d(std::make_unique<Impl>(tela, venda, ocio, this))
{
    d->atualizar = [this] { AtualizarMesas(); };
    // The prompt and the warning are called through these members, so assigning another function
    // replaces the dialog without touching the handlers.
    pedirTexto = [](const QString& titulo, const QString& pergunta, QString& valor, const TOpcoesPedirTexto& o) {
        return kalvo::PedirTexto(titulo, pergunta, valor, o);
    };
    aviso = [this](const QString& titulo, const QString& texto) { d->tela.MostrarAviso(titulo, texto); };
}

TMesasNaTela::~TMesasNaTela() = default;

TTimerDasMesas& TMesasNaTela::Timer() { return d->timer; }

// Meant to run once: connections to lambdas are not merged, so a second call would make one click
// run its handler twice. The dataset is set before the reload so that the grid observes it from
// the start.
void TMesasNaTela::Ligar()
{
    if (!Dados || !d->tela.DBCtrlGrid1)
        return;
    d->tela.DBCtrlGrid1->DefinirConjunto(&d->Mesas());
    d->tela.DBCtrlGrid1->MostrarNome = true;
    connect(d->tela.DBCtrlGrid1, &TGradeDeCartoes::OnClicar, this, [this] { ImgOcupadoClick(); });
    connect(d->tela.DBCtrlGrid1, &TGradeDeCartoes::OnDuploClique, this, [this] { imgLivreDblClick(); });
    connect(d->tela.DBCtrlGrid1, &TGradeDeCartoes::OnDesenharCartao, this,
            [this](QPainter* p, const QRect& cartao, int registro) { DBCtrlGrid1PaintPanel(*p, cartao, registro); });
    RecarregarMesas();
}

void TMesasNaTela::DBCtrlGrid1PaintPanel(QPainter& p, const QRect& cartao, int registro)
{
    auto& m = d->Mesas();
    const db::Campo* codigo = m.acharCampo(QStringLiteral("CODIGO"));
    const db::Campo* situacao = m.acharCampo(QStringLiteral("SITUACAO"));
    const db::Campo* nome = m.acharCampo(QStringLiteral("NOME"));
    // On another page, or with a field missing, the card stays as the grid drew it.
    if (d->tela.PaginaAtiva() != TPaginaVenda::Mesas || !codigo || !situacao || !nome)
        return;
    const TDesenhoDaMesa c = DesenhoDaMesa(m.valorEm(registro, situacao->indice()).comoTexto(),
                                           m.valorEm(registro, nome->indice()).comoTexto());
    // The same 22-pixel strip in which the grid has already written the number; filling it hides
    // that text before the coloured one is drawn.
    const QRect numero(cartao.left(), cartao.top(), cartao.width(), 22);
    p.fillRect(numero, c.fundoDoNumero);
    p.setPen(c.corDoNumero);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    // The number is padded to three digits: 7 shows as 007, while 1234 keeps its four digits.
    p.drawText(numero, Qt::AlignCenter | Qt::TextSingleLine,
               QStringLiteral("%1").arg(m.valorEm(registro, codigo->indice()).comoInteiro(), 3, 10, QLatin1Char('0')));
    // No picture files ship with the program: the state word stands in for the pictures.
    if (c.figura != TFiguraDaMesa::Nenhuma) {
        f.setBold(false);
        p.setFont(f);
        p.setPen(c.corDoNumero);
        p.drawText(cartao.adjusted(0, 22, 0, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   c.figura == TFiguraDaMesa::Livre ? QStringLiteral("LIVRE") : QStringLiteral("OCUPADA"));
    }
}

// Closes and reopens the query, so it also serves when the dataset is not open yet. AtualizarMesas
// instead refreshes an open one in place.
void TMesasNaTela::RecarregarMesas()
{
    if (!Dados)
        return;
    auto& m = d->Mesas();
    // The code is read before closing, because the current row is lost with the old result.
    const int codigo = m.ativo() && !m.vazio() ? d->Codigo() : 0;
    // Controls stay off until the old table is current again, so the screen does not follow the
    // rows in between. Both ways out must turn them back on, hence the catch that rethrows.
    m.desligarControles();
    try {
        m.fechar();
        m.abrir();
        d->Relocalizar(codigo);
    } catch (...) {
        m.religarControles();
        throw;
    }
    m.religarControles();
    ContarMesas();
}

void TMesasNaTela::AtualizarMesas()
{
    auto& m = d->Mesas();
    // Outside the browsing state nothing is refreshed, so a timer tick does not disturb a row
    // being edited.
    if (!Dados || !m.ativo() || m.estado() != db::EstadoDados::Navegando)
        return;
    const int codigo = m.vazio() ? 0 : d->Codigo();
    m.desligarControles();
    try {
        m.atualizar();
        d->Relocalizar(codigo);
    } catch (...) {
        m.religarControles();
        throw;
    }
    m.religarControles();
    // Another terminal may have changed the current table's state, so the panel is worked out
    // again from the fresh row.
    AtualizarPainelDaMesa();
    ContarMesas();
}

void TMesasNaTela::btnAtualizaMesaClick()
{
    if (d->tela.PaginaAtiva() != TPaginaVenda::Mesas)
        return;
    RecarregarMesas();
    AtualizarPainelDaMesa();
}

void TMesasNaTela::ContarMesas()
{
    auto* conta = d->tela.findChild<QLabel*>(QStringLiteral("rotContaMesas"));
    if (!conta || !Dados)
        return;
    TContagemDasMesas c;
    try {
        c = kalvo::ContarMesas(Dados->Transacao());
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("contador de mesas"), MensagemDaExcecao(e));
        // The counts go back to their defaults, so the label does not keep figures from an earlier
        // reading.
        c = {};
    }
    conta->setText(TextoDaContagem(c));
}

// Brings the controls beside the cards in line with the current row. Widgets are looked up by
// object name and skipped when absent, so renaming one in the form silently stops its update.
void TMesasNaTela::AtualizarPainelDaMesa()
{
    const bool temMesa = Dados && d->Mesas().ativo() && !d->Mesas().vazio();
    const bool ocupada = temMesa && d->Situacao() == u"O";
    // The sale panel is usable only for a table in state O; with a free table or none it is
    // disabled.
    if (auto* painel = d->tela.findChild<QWidget*>(QStringLiteral("PanelRestaurante")))
        painel->setEnabled(ocupada);
    const TCabecalhoDaMesa c = CabecalhoDaMesa(
        temMesa, temMesa ? d->Situacao() : QString(), temMesa ? d->Mesas().campo(QStringLiteral("NOME")).comoTexto() : QString());
    if (auto* pilula = d->tela.findChild<TPainelBS*>(QStringLiteral("pnlPilulaMesa"))) {
        // The pill's text also picks its colour below: changing the word OCUPADA in that text
        // would turn an occupied table green.
        pilula->setVisible(c.pilulaVisivel);
        pilula->setAccessibleName(c.pilula);
        // Amber for an occupied table, green for a free one.
        const QColor base = c.pilula.contains(QStringLiteral("OCUPADA")) ? QColor(185, 137, 0) : QColor(25, 135, 84);
        pilula->SetCorFundo(AjustarLuz(base, -82));
        pilula->SetCorBorda(AjustarLuz(base, -35));
        pilula->setToolTip(c.pilula);
        pilula->update();
    }
    if (auto* dica = d->tela.findChild<QLabel*>(QStringLiteral("rotDicaMesa")))
        dica->setText(c.dica);
    if (auto* nome = d->tela.findChild<QLabel*>(QStringLiteral("DBText3")))
        nome->setText(temMesa ? QStringLiteral("Mesa %1").arg(d->Codigo(), 3, 10, QLatin1Char('0')) : QString());
}

// Recalculates a table's total when the stored one no longer matches. It acts only on the sale now
// loaded, so it has to follow CarregarVendaDaMesa; a sale of 0 ends here.
void TMesasNaTela::ConferirTotalDaMesa(qint64 venda)
{
    if (venda <= 0 || venda != d->venda.VendaCarregada())
        return;
    if (!TotalDaMesaDesatualizado(Dados->Transacao(), venda))
        return;
    d->venda.RecalcularTotaisDaVenda(venda);
    LogInfo(kArea, QStringLiteral("mesa: total refeito pelos itens"), QStringLiteral("venda %1").arg(venda));
}

// Returns the current table's sale, creating it if the table is occupied but has none. The result
// is 0 when there is no current table, when the table is free without a sale, or when another
// terminal holds it.
qint64 TMesasNaTela::CarregarVendaDaMesa()
{
    if (!d->NaMesa())
        return 0;
    qint64 venda = d->venda.UltimaVendaAberta();
    if (venda == 0 && d->Situacao() == u"O") {
        const int mesa = d->Codigo();
        // Another terminal may be making this table's sale right now: hold the table, then look again.
        if (!ReservarMesa(Dados->Transacao(), mesa)) {
            // The failed reservation is rolled back before the second look. If the other terminal
            // has finished its sale by then, that sale is opened; otherwise the operator is asked
            // to click again.
            Desfazer();
            venda = d->venda.UltimaVendaAberta();
            if (venda == 0) {
                LogAviso(kArea, QStringLiteral("mesa presa por outro caixa"), QStringLiteral("mesa %1").arg(mesa));
                aviso(kAbrirMesa, QStringLiteral("A mesa %1 está sendo aberta em outro caixa. Clique nela de novo "
                                                 "em instantes.")
                                      .arg(mesa));
                return 0;
            }
        } else if ((venda = d->venda.UltimaVendaAberta()) == 0) {
            d->venda.inserevenda(); // commits, which lets the table go
            venda = d->venda.VendaCarregada();
        } else {
            // The sale appeared between the first look and the reservation. Nothing has to be
            // inserted, and the commit ends the reservation.
            Dados->ComitarConexao();
        }
    }
    // This also runs with 0 for a free table that has no sale.
    d->venda.AbrirVenda(venda, Dados->FTIpoKalvo);
    return venda;
}

void TMesasNaTela::ImgOcupadoClick()
{
    if (!d->NaMesa())
        return;
    // The sale is loaded first because the total check compares with the loaded sale, and the
    // panel and number then show the outcome.
    const qint64 venda = CarregarVendaDaMesa();
    ConferirTotalDaMesa(venda);
    AtualizarPainelDaMesa();
    d->tela.MostrarNumeroDaVenda(venda);
    d->FocarSeLiberado();
}

void TMesasNaTela::imgLivreDblClick()
{
    if (!d->NaMesa())
        return;
    // The code is kept for the whole handler, because the refreshes below reload the rows.
    const int mesa = d->Codigo();
    const bool livre = d->Situacao() != u"O";
    QString nome;
    if (livre && PedeNomeDaMesa()) {
        TOpcoesPedirTexto o;
        o.destaque = QStringLiteral("Nome para identificar a mesa");
        o.nota = QStringLiteral("Enter em branco abre a mesa sem nome.");
        o.tamanhoMaximo = kTamanhoNomeDaMesa;
        const QString pergunta = QStringLiteral("Quem está na mesa %1? O nome aparece no cartão da mesa até ela ser "
                                                "liberada.")
                                     .arg(mesa, 3, 10, QLatin1Char('0'));
        // Cancelling leaves before anything is written. An empty answer goes on and opens the
        // table without a name.
        if (!pedirTexto(kAbrirMesa, pergunta, nome, o))
            return;
        nome = nome.trimmed();
        LogInfo(kArea, nome.isEmpty() ? QStringLiteral("mesa aberta sem nome (Enter em branco)") : QStringLiteral("mesa aberta com nome"),
                QStringLiteral("mesa %1").arg(mesa));
    }
    if (livre) {
        TAberturaDaMesa r;
        try {
            r = OcuparMesa(Dados->Transacao(), mesa, nome);
            // The occupation is committed before a sale exists, so other terminals can see the
            // table as taken while the sale is being made.
            Dados->ComitarConexao();
        } catch (...) {
            Desfazer();
            throw;
        }
        // A table that another terminal has just opened gets a warning and then goes on, so that
        // terminal's sale is loaded below. Only a table that no longer exists ends the handler.
        if (r != TAberturaDaMesa::Aberta) {
            // Another terminal opened it first (or it is gone): its sale, never a second one.
            AtualizarMesas();
            aviso(kAbrirMesa, r == TAberturaDaMesa::NaoExiste ? TextoMesaInexistente(mesa) : TextoMesaJaOcupada(mesa));
            if (r == TAberturaDaMesa::NaoExiste)
                return;
        }
        // CarregarVendaDaMesa reads the state from the dataset. Without this refresh it would
        // still find the table free and would not create the sale.
        AtualizarMesas();
    }
    const qint64 venda = CarregarVendaDaMesa();
    // The sale may be 0 if another terminal held the table, and the refresh may have left no
    // current row; then nothing is linked.
    if (venda > 0 && d->NaMesa()) {
        LigarVendaNaMesa(Dados->Transacao(), mesa, venda);
        Dados->ComitarConexao();
        AtualizarMesas();
    }
    AtualizarPainelDaMesa();
    d->tela.MostrarNumeroDaVenda(venda);
    d->FocarSeLiberado();
}

// Opens a table by its typed number, then follows the same path as a double click on its card.
void TMesasNaTela::btnAbrirMesaClick()
{
    if (d->tela.PaginaAtiva() != TPaginaVenda::Mesas || !Dados)
        return;
    TOpcoesPedirTexto o;
    o.destaque = QStringLiteral("Número da mesa");
    o.soDigitos = true;
    o.tamanhoMaximo = 5;
    QString texto;
    if (!pedirTexto(kAbrirMesa, QStringLiteral("Digite o número da mesa que vai ser aberta."), texto, o))
        return;
    bool ok = false;
    const int mesa = texto.trimmed().toInt(&ok);
    // Blank text fails the conversion and 0 is no table number, so both end without a message.
    if (!ok || mesa <= 0)
        return;
    auto& m = d->Mesas();
    if (!m.ativo())
        RecarregarMesas();
    // A successful search also makes the table current, which imgLivreDblClick depends on.
    if (!m.localizar(QStringLiteral("CODIGO"), mesa)) {
        aviso(kAbrirMesa, TextoMesaInexistente(mesa));
        return;
    }
    // This looks at the loaded list, which may be behind the database; OcuparMesa decides again
    // when the table is really taken.
    if (d->Situacao() == u"O") {
        aviso(kAbrirMesa, TextoMesaJaOcupada(mesa));
        return;
    }
    imgLivreDblClick();
}

// Frees the table after a finished sale and commits at once. The cancellation path below passes
// false and leaves the commit to its caller.
void TMesasNaTela::LiberarMesaConcluida()
{
    if (!d->NaMesa())
        return;
    LiberarMesa(Dados->Transacao(), d->Codigo(), true);
    Dados->ComitarConexao();
    AtualizarMesas();
}

void TMesasNaTela::LiberarMesaCancelada()
{
    // Inside the cancellation's own commit: FK_VENDA stays until the table is opened again.
    if (!d->NaMesa())
        return;
    LiberarMesa(Dados->Transacao(), d->Codigo(), false);
}

void TMesasNaTela::ConfigurarAtualizacaoDasMesas()
{
    // The timer is set to 0 first, so a hidden tables tab leaves it there and the terminal's
    // setting is not even read.
    d->timer.Configurar(0);
    if (d->tela.AbaVisivel(d->tela.tabRestaurante))
        d->timer.Configurar(SegundosAtualizaMesas());
}

} // namespace kalvo
