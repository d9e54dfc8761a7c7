/*
 * Draws the borderless dialog and turns clicks and keys into one answer. A button click, Enter or
 * Space leads to Escolher, which stores the index and accepts; Escape and the close icon lead to
 * Cancelar, which stores -1 and rejects. Keys are examined by TeclaPressionada whether they arrive
 * through the event filter or at the form itself. FTagPadrao is the shared state that says what
 * Enter answers when no button has the focus: MontarBotoes sets it and Validar changes it as the
 * text becomes acceptable or not.
 */
#include "shell/uDialogo.h"

#include "shell/uDialogoInterno.h"
#include "shell/uGanchoErro.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace kalvo {

namespace {

// Also the height of the strip that drags the window.
constexpr int kAlturaCabecalho = 72;
// MontarBotoes relies on this height through its own numbers: buttons 46 high starting 59 above
// the bottom edge leave 13 pixels free above and below.
constexpr int kAlturaRodape = 72;

} // namespace

QLabel* NovoRotulo(QWidget* pai, const QString& texto, const QFont& fonte, const QColor& cor)
{
    auto* r = new QLabel(texto, pai);
    r->setFont(fonte);
    r->setWordWrap(true);
    r->setTextFormat(Qt::PlainText); // messages carry operator and database text, never markup
    r->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    return r;
}

TFormDialogo::TFormDialogo(TTipoDialogo tipo)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), FTipo(tipo)
{
    // Owned by the window in front (not itself a dialog being torn down), else the main one.
    QWidget* dono = QApplication::activeWindow();
    if (dono)
        dono = dono->window();
    // No window of the program is active, for example while another program is in front.
    if (!dono)
        dono = JanelaPrincipal();
    // The flags are passed again because setParent without them would clear the window type and
    // embed the form inside its owner. With no owner at all the form stays a free window.
    if (dono)
        setParent(dono, windowFlags());
    // Exibir reads the result after the dialog closes and its caller's unique_ptr deletes the
    // form, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(true);
    setWindowTitle(LegendaDosDialogos());
    // paintEvent chooses the font with the same test; glyph and font have to agree or the wrong
    // character is drawn.
    FGlifo = TemFonteGlifos() ? AparenciaDoTipo(tipo).glifo : AparenciaDoTipo(tipo).glifoAlt;
    setFont(FonteDoTema(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorBranca);
    setPalette(pal);
}

// These three give null until the field or validator is set, and again if the widget is destroyed,
// since the members are QPointers.
QLineEdit* TFormDialogo::Campo() const { return FCampo; }
QLabel* TFormDialogo::Estado() const { return FEstado; }
TBotaoBS* TFormDialogo::BotaoOk() const { return FBotaoOk; }

void TFormDialogo::MontarCabecalho(const QString& titulo, int largura)
{
    const QFont fonte = FonteDoTema(16, true);
    // Leaves room for the badge at the left and the close icon at the right. In a 620 pixel form
    // the title runs from 86 to 562 and the icon starts at 566; a longer title is cut with an
    // ellipsis.
    const int larguraTitulo = largura - 144;
    auto* r = NovoRotulo(this, QFontMetrics(fonte).elidedText(titulo, Qt::ElideRight, larguraTitulo), fonte, CorTexto);
    r->setObjectName(QStringLiteral("rotuloTitulo"));
    r->setWordWrap(false);
    r->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    r->setGeometry(86, 4, larguraTitulo, 68);
    auto* fechar = new TBotaoIcone(this);
    fechar->setObjectName(QStringLiteral("botaoFechar"));
    fechar->setGeometry(largura - 54, 23, 30, 30);
    fechar->SetHint(QStringLiteral("Fechar (Esc)"));
    fechar->SetShowHint(true);
    connect(fechar, &TBotaoIcone::OnClick, this, &TFormDialogo::Cancelar);
}

namespace {
// Used both to measure and to place the buttons, so the form's width always matches the row. A 60
// pixel caption falls under the minimum and gives 118 + 8 = 126; a 100 pixel one gives 148.
int LarguraDoBotao(const QFontMetrics& fm, const QString& legenda)
{
    return std::max(fm.horizontalAdvance(legenda) + 40, 118) + 8;
}
} // namespace

int TFormDialogo::LarguraDosBotoes(const QStringList& legendas)
{
    const QFontMetrics fm(FonteDoTema(13));
    int total = 0;
    for (const QString& legenda : legendas)
        total += LarguraDoBotao(fm, legenda) + 10;
    // Takes off the gap counted after the last button; an empty list must give 0, not -10.
    return legendas.isEmpty() ? 0 : total - 10;
}

void TFormDialogo::MontarBotoes(const QStringList& legendas, int direita, int alturaCliente, int padrao,
                                bool perigo)
{
    const QFont fonte = FonteDoTema(13);
    const QFontMetrics fm(fonte);
    FBotoes.clear();
    // Filled with nulls first because the next loop creates the buttons from the last to the first
    // and stores each at its own index.
    for (int i = 0; i < legendas.size(); ++i)
        FBotoes.append(nullptr);
    // direita is the right edge still free. Starting at 596 with two buttons of 126, button 1
    // lands at 470 and button 0 at 334.
    for (int i = int(legendas.size()) - 1; i >= 0; --i) {
        auto* b = new TBotaoBS(this);
        b->setObjectName(QStringLiteral("botao%1").arg(i));
        b->setFont(fonte);
        b->SetCaption(legendas[i]);
        b->SetCorFundo(CorRodape);
        const int largura = LarguraDoBotao(fm, legendas[i]);
        direita -= largura;
        b->setGeometry(direita, alturaCliente - 59, largura, 46);
        direita -= 10;
        // Danger wins over the kind, and an error dialog counts as danger by itself. Only the
        // default button is coloured, so with padrao at -1 all are secondary.
        if (i == padrao)
            b->SetEstilo((perigo || FTipo == tdErro) ? ebPerigo : FTipo == tdSucesso ? ebSucesso : ebPrimario);
        else
            b->SetEstilo(ebSecundario);
        connect(b, &TBotaoBS::OnClick, this, [this, i] { Escolher(i); });
        FBotoes[i] = b;
    }
    // Tab walks the buttons left to right.
    for (int i = 0; i + 1 < FBotoes.size(); ++i)
        setTabOrder(FBotoes[i], FBotoes[i + 1]);
    FTagPadrao = padrao;
    if (padrao >= 0 && padrao < FBotoes.size())
        FBotoes[padrao]->setFocus();
    else
        setFocus(); // nothing focused to answer Enter
}

void TFormDialogo::DefinirDetalhe(int topo, int altura)
{
    // A height of 0, the initial value, means no box is painted.
    FTopoDetalhe = topo;
    FAltDetalhe = altura;
}

void TFormDialogo::DefinirCaixaCampo(const QRect& caixa, QLineEdit* campo)
{
    FCaixaCampo = caixa;
    FCampo = campo;
}

void TFormDialogo::DefinirValidador(TValidarCampo validar, QLabel* estado, TBotaoBS* ok)
{
    FValidar = std::move(validar);
    FEstado = estado;
    FBotaoOk = ok;
    // The field must already be set by DefinirCaixaCampo, otherwise nothing is connected and
    // typing never validates.
    if (FCampo && FValidar)
        connect(FCampo, &QLineEdit::textChanged, this, [this] {
            // Runs inside a Qt signal while the operator types, so a failing validator is offered
            // to TratarFalha first and only goes on up when that returns false.
            try {
                Validar();
            } catch (const std::exception& erro) {
                if (!TAplicacao::TratarFalha(FCampo, erro))
                    throw;
            }
        });
}

void TFormDialogo::Validar()
{
    // Without a validator the button and FTagPadrao stay as they were, so confirming remains
    // possible.
    if (!FValidar || !FCampo)
        return;
    // Starts fresh on every run: a validator that sets nothing gives an empty grey line and an
    // enabled button.
    TEstadoCampo estado;
    FValidar(FCampo->text(), estado);
    if (FEstado) {
        FEstado->setText(estado.Texto);
        QPalette pal = FEstado->palette();
        pal.setColor(QPalette::WindowText,
                     estado.Nivel == tdInfo ? CorTextoSecundario : AparenciaDoTipo(estado.Nivel).forte);
        FEstado->setPalette(pal);
    }
    if (FBotaoOk)
        FBotaoOk->setEnabled(estado.Libera);
    // Index 1 is the confirm button of PedirTexto. While the text is refused, -1 makes Enter in
    // the field do nothing. Any other form with a validator must keep its OK at index 1.
    FTagPadrao = estado.Libera ? 1 : -1;
}

void TFormDialogo::Escolher(int indice)
{
    // Enter and Space arrive here without a click, so the disabled state has to be checked here as
    // well.
    if (indice >= 0 && indice < FBotoes.size() && FBotoes[indice] && !FBotoes[indice]->isEnabled())
        return;
    FResultado = indice;
    accept();
}

void TFormDialogo::Cancelar()
{
    FResultado = -1;
    reject();
}

bool TFormDialogo::TeclaPressionada(QKeyEvent* e)
{
    auto* botao = qobject_cast<TBotaoBS*>(focusWidget());
    // -1 when the focus is on the field, a text box, the close icon or the form itself.
    const int indice = botao ? int(FBotoes.indexOf(botao)) : -1;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A focused button beats the default: in Confirmar with the focus moved to the no button,
        // Enter answers 0 although FTagPadrao is 1.
        const int resposta = indice >= 0 ? indice : FTagPadrao;
        if (resposta >= 0)
            Escolher(resposta);
        return true; // the platform's default-button handling stays out
    }
    case Qt::Key_Escape:
        Cancelar();
        return true;
    case Qt::Key_Space:
        // Not on a button: the key goes on, so a space can be typed in the field. The arrows below
        // do the same to move the cursor.
        if (indice < 0)
            return false;
        Escolher(indice);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (indice < 0)
            return false;
        // A copy is sorted by position, because the order of FBotoes is the meaning of the
        // answers.
        QList<TBotaoBS*> ordem = FBotoes;
        std::sort(ordem.begin(), ordem.end(), [](TBotaoBS* a, TBotaoBS* b) { return a->x() < b->x(); });
        const int n = int(ordem.size());
        const int aqui = int(ordem.indexOf(botao));
        const int passo = e->key() == Qt::Key_Left ? -1 : 1;
        // Adding n keeps the remainder from going negative, so the focus wraps: with two buttons,
        // Left on the first gives (0 - 1 + 2) % 2 = 1, the last.
        ordem[(aqui + passo + n) % n]->setFocus(Qt::TabFocusReason);
        return true;
    }
    default:
        return false;
    }
}

void TFormDialogo::keyPressEvent(QKeyEvent* e)
{
    if (!TeclaPressionada(e))
        QDialog::keyPressEvent(e);
}

// Returning true keeps the key from the control; false lets it through as usual.
bool TFormDialogo::eventFilter(QObject* alvo, QEvent* e)
{
    // Key preview: the form sees the keys before its controls.
    if (e->type() == QEvent::KeyPress && alvo->isWidgetType() && static_cast<QWidget*>(alvo)->window() == this)
        return TeclaPressionada(static_cast<QKeyEvent*>(e));
    return QDialog::eventFilter(alvo, e);
}

void TFormDialogo::mousePressEvent(QMouseEvent* e)
{
    // The header drags the window, as a caption would.
    if (e->button() == Qt::LeftButton && e->position().y() < kAlturaCabecalho) {
        // The platform moves the window when it can; the manual drag below is only for when it
        // declines.
        if (windowHandle() && windowHandle()->startSystemMove())
            return;
        FArrastando = true;
        // Distance from the window's corner to the cursor, held constant during the drag. A press
        // at (500, 300) on a window at (400, 280) keeps (100, 20).
        FArrasto = e->globalPosition().toPoint() - pos();
        return;
    }
    QDialog::mousePressEvent(e);
}

void TFormDialogo::mouseMoveEvent(QMouseEvent* e)
{
    if (FArrastando)
        move(e->globalPosition().toPoint() - FArrasto);
    else
        QDialog::mouseMoveEvent(e);
}

void TFormDialogo::mouseReleaseEvent(QMouseEvent* e)
{
    FArrastando = false;
    QDialog::mouseReleaseEvent(e);
}

void TFormDialogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    const TAparenciaDialogo& ap = AparenciaDoTipo(FTipo);
    p.fillRect(rect(), CorBranca);
    p.fillRect(QRect(0, 0, w, 4), ap.forte);

    PintarElipse(p, QRect(24, 15, 46, 46), ap.clara);
    p.setPen(ap.forte);
    if (TemFonteGlifos())
        p.setFont(FonteDeGlifos(20));
    else
        p.setFont(FonteDoTema(21, true));
    EscreverCentrado(p, QString(FGlifo), QRect(24, 15, 46, 46));

    p.fillRect(QRect(0, kAlturaCabecalho, w, 1), CorLinha);
    // One pixel larger than the area given to DefinirDetalhe, so the outline falls outside it.
    if (FAltDetalhe > 0)
        PintarRetanguloArredondado(p, Retangulo(23, FTopoDetalhe - 1, w - 23, FTopoDetalhe + FAltDetalhe + 1), 8,
                                   CorRodape, CorLinha);
    if (!FCaixaCampo.isEmpty())
        PintarRetanguloArredondado(p, FCaixaCampo, 8, CorBranca, CorLinha);
    p.fillRect(QRect(0, h - kAlturaRodape, w, kAlturaRodape), CorRodape);
    p.fillRect(QRect(0, h - kAlturaRodape, w, 1), CorLinha);
    // Last, because the white, the top strip and the footer all reach the window's edges and would
    // cover the outline.
    PintarRetanguloArredondado(p, rect(), 10, clNone, CorLinha);
}

} // namespace kalvo
