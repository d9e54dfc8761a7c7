/*
 * Runs a search-as-you-type list of names over a table given by the subclass. The constructor
 * builds the window and binds a read-only query to the grid, but the query first opens when the
 * dialog is shown. After that, each change of the text reopens it through Pesquisar, and the
 * subclass hooks decide what a row, Enter or the closing means. The query's current row is the
 * shared state: arrows and double clicks move it, and CodigoAtual and NomeAtual read from it.
 */
#include "register/dialogs/uListaDeNomes.h"

#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "register/dialogs/uMolduraDoItem.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace kalvo {

struct TListaDeNomes::Impl {
    std::unique_ptr<db::ConsultaDados> consulta;
    bool fechando = false;
};

TListaDeNomes::TListaDeNomes(QWidget* pai, const char* nome, const QString& titulo, const QString& subtitulo,
                             const QString& tabela, const QSize& area)
    : QDialog(pai), d(std::make_unique<Impl>())
{
    setObjectName(QLatin1String(nome));
    setWindowTitle(titulo);
    setFixedSize(area);
    VestirDialogo(this, titulo, subtitulo);
    TRodapeBS* rodape = RodapeDoDialogo(this);
    BotaoDoRodape(rodape, "btnEscolher", QString::fromUtf8("Enter · Escolher"), cbSuccess);
    BotaoDoRodape(rodape, "btnSair", QString::fromUtf8("ESC · Sair"), cbSecondary);

    TPainelBS* cartao = CartaoDoDialogo(this);
    edtLoc = new QLineEdit(cartao);
    edtLoc->setObjectName(QStringLiteral("edtLoc"));
    edtLoc->setPlaceholderText(QStringLiteral("pesquisar..."));
    edtLoc->setFont(FonteDoTema(14));
    edtLoc->setFixedHeight(32);
    DefinirAlinhamento(edtLoc, alTop);
    DefinirMargens(edtLoc, QMargins(10, 10, 10, 6));
    DBGrid1 = new TGradeBS(cartao);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DefinirAlinhamento(DBGrid1, alClient);
    DefinirMargens(DBGrid1, QMargins(10, 0, 10, 10));
    DBGrid1->SetModelo(gmLista);
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetEdicao(false);
    DBGrid1->SetBotaoIncluir(false);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without focus on the grid the keyboard stays in edtLoc, whose event filter turns the arrows
    // into moves of the query.
    DBGrid1->setFocusPolicy(Qt::NoFocus);
    AplicarVisualGrade(DBGrid1);
    DBGrid1->horizontalHeader()->hide();

    // Names are data: the statement only takes the table the subclass names.
    d->consulta = std::make_unique<db::ConsultaDados>(
        Dados->Transacao(),
        QStringLiteral("select CODIGO, NOME from %1 where NOME like :NOME order by NOME").arg(tabela));
    d->consulta->definirSomenteLeitura(true);
    DBGrid1->DefinirConjunto(d->consulta.get());

    connect(edtLoc, &QLineEdit::textChanged, this, [this] {
        // setText fires textChanged again, so the nested call does the search and this one
        // returns. Typing "a" becomes "A" and queries once, not twice.
        if (edtLoc->text() != edtLoc->text().toUpper()) {
            const int cursor = edtLoc->cursorPosition();
            edtLoc->setText(edtLoc->text().toUpper());
            edtLoc->setCursorPosition(cursor);
            return;
        }
        // Text set before the dialog is shown does not query; showEvent runs the first search.
        if (isVisible())
            Pesquisar();
    });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        // The hook reads the query's current row, so the query is moved to the clicked one first.
        if (i.isValid())
            d->consulta->irPara(i.row());
        AoDuploClique();
    });
    AplicarTema(this);
    edtLoc->installEventFilter(this);
    ArrumarDialogo(this, rodape);
}

TListaDeNomes::~TListaDeNomes()
{
    // The grid is a child widget and outlives d, which goes right after this body; it must let go
    // of the query before that.
    DBGrid1->DefinirConjunto(nullptr);
}

db::ConsultaDados& TListaDeNomes::Consulta() const
{
    return *d->consulta;
}

void TListaDeNomes::Pesquisar()
{
    auto& q = *d->consulta;
    q.fechar();
    // An empty field gives "%", which lists every row that has a name; "AN" gives "AN%".
    q.param(QStringLiteral("NOME"), edtLoc->text() + QStringLiteral("%"));
    q.abrir();
    // With CODIGO hidden the grid's column 0 is NOME, the one widened below.
    q.campo(QStringLiteral("CODIGO")).definirVisivel(false);
    q.religarControles();
    DBGrid1->setColumnWidth(0, 300);
    DepoisDePesquisar();
}

bool TListaDeNomes::TemLinha() const
{
    return d->consulta->ativo() && d->consulta->linhaAtual() >= 0;
}

int TListaDeNomes::CodigoAtual() const
{
    return TemLinha() ? int(d->consulta->campo(QStringLiteral("CODIGO")).comoInteiro()) : 0;
}

QString TListaDeNomes::NomeAtual() const
{
    return TemLinha() ? d->consulta->campo(QStringLiteral("NOME")).comoTexto() : QString();
}

void TListaDeNomes::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Pesquisar();
    edtLoc->setFocus();
}

void TListaDeNomes::done(int r)
{
    // AoFechar runs once, even if the hook itself ends in done again. The flag is never reset.
    if (!d->fechando) {
        d->fechando = true;
        AoFechar();
    }
    QDialog::done(r);
}

bool TListaDeNomes::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == edtLoc && e->type() == QEvent::KeyPress) {
        auto& q = *d->consulta;
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Down:
            // Stops at the last row, so the query does not run past the end and leave no current
            // name.
            if (q.ativo() && q.linhaAtual() < q.quantidade() - 1)
                q.proximo();
            return true;
        case Qt::Key_Up:
            if (q.ativo())
                q.anterior();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            AoEnter();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

} // namespace kalvo
