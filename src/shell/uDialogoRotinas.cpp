/*
 * Sizes and fills the dialogs, runs them modally and turns the button pressed into a return value.
 * The four notices, Confirmar and Escolher all go through MostrarDialogo; PedirTexto lays out its
 * own form around a text field. Both builders work downwards with a running topo, fix the form's
 * size once the content is measured, then add the buttons, which hang from the bottom edge, and
 * hand over to Exibir. The dimming and the form live in an inner block, so both are gone before
 * the log line is written.
 */
#include "shell/uDialogo.h"

#include "shell/uDialogoInterno.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/theme/base/uLogTema.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace kalvo {

namespace {

// Narrowest and widest form, in pixels. PedirTexto always takes the narrow one and its literals
// depend on it: 572 is 620 less 24 at each side, and 596 is the right edge of that column.
constexpr int kLargura = 620;
constexpr int kLarguraMaxima = 940;

// "Consolas" 9 for the details; the monospaced font of the system stands in.
QFont FonteMono()
{
    QFont f;
    f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    return f;
}

QFont FonteItalica(int pixels)
{
    QFont f = FonteDoTema(pixels);
    f.setItalic(true);
    return f;
}

// Height of the text once wrapped at largura. The 100000 only keeps the rectangle from limiting
// the height; callers add a few pixels of slack to the result.
int AlturaQuebrada(const QFont& fonte, const QString& texto, int largura)
{
    return QFontMetrics(fonte).boundingRect(QRect(0, 0, largura, 100000), Qt::TextWordWrap, texto).height();
}

// Tints the plain editors: white or the footer grey behind, the kit's text colour.
void Colorir(QWidget* w, const QColor& fundo)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, fundo);
    pal.setColor(QPalette::Window, fundo);
    pal.setColor(QPalette::Text, CorTexto);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// A label of the footnote at the running top; returns the new top.
int PorNota(QWidget* form, const QString& nota, int esquerda, int largura, int topo)
{
    // A blank note takes no room: topo comes back unchanged, without the gap. A note 15 pixels
    // high moves it by 15 + 6 + 14 = 35.
    if (nota.trimmed().isEmpty())
        return topo;
    const QFont fonte = FonteItalica(12);
    auto* r = NovoRotulo(form, nota, fonte, CorTextoSecundario);
    r->setObjectName(QStringLiteral("rotuloNota"));
    const int altura = AlturaQuebrada(fonte, nota, largura) + 6;
    r->setGeometry(esquerda, topo, largura, altura);
    return topo + altura + 14;
}

// Log level of a kind: 1 for a warning, 2 for an error, 0 for the rest.
int NivelDoTipo(TTipoDialogo tipo)
{
    return tipo == tdAviso ? 1 : tipo == tdErro ? 2 : 0;
}

// Where the dialog goes: centred on the main window, else on its owner, else on the screen.
void Centralizar(QWidget* form)
{
    // A main window that is absent or hidden gives way to the form's owner, and a hidden owner to
    // the free area of the primary screen. With none of them area stays invalid and the form is
    // not moved.
    QWidget* sobre = JanelaPrincipal();
    if (!sobre || !sobre->isVisible())
        sobre = form->parentWidget() ? form->parentWidget()->window() : nullptr;
    QRect area;
    if (sobre && sobre->isVisible())
        area = sobre->frameGeometry();
    else if (QScreen* tela = QGuiApplication::primaryScreen())
        area = tela->availableGeometry();
    if (area.isValid())
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}

// Dims and undims around one dialog, on every way out.
class TFundoEscuro {
public:
    TFundoEscuro()
    {
        // Copied before the dimming call, so a change to EscurecerDialogos counts from the next
        // dialog on.
        EscurecimentoAtivo = EscurecerDialogos;
        FSombra = EscurecerFundo();
    }
    ~TFundoEscuro() { ClarearFundo(FSombra); }
    // A copy would hand the same shadow to ClarearFundo twice.
    TFundoEscuro(const TFundoEscuro&) = delete;
    TFundoEscuro& operator=(const TFundoEscuro&) = delete;

private:
    QWidget* FSombra = nullptr;
};

// Only dialogs with a choice log an answer; with a single button the text alone is logged.
// Confirmar answered with a yes button named "Excluir" gives "Excluir o item? | respondeu:
// Excluir"; a result of -1 gives "saiu sem responder".
void RegistrarResposta(TTipoDialogo tipo, const QString& titulo, const QString& texto,
                       const QStringList& botoes, int resultado)
{
    QString detalhe = texto;
    if (botoes.size() > 1) {
        if (resultado >= 0 && resultado < botoes.size())
            detalhe += QStringLiteral(" | respondeu: ") + botoes[resultado];
        else
            detalhe += QStringLiteral(" | saiu sem responder");
    }
    LogTema(NivelDoTipo(tipo), QStringLiteral("Tela"), titulo, detalhe);
}

// Shows the built form and gives its result; the form goes on every way out.
int Exibir(std::unique_ptr<TFormDialogo>& form)
{
    // The search is recursive, so controls inside controls are covered too. A widget created after
    // this loop would receive its keys without the form seeing them first, so build everything
    // before calling Exibir.
    for (QWidget* filho : form->findChildren<QWidget*>())
        filho->installEventFilter(form.get());
    // Needs the final size, which the builders fix before they get here.
    Centralizar(form.get());
    ArredondarJanela(form.get());
    // Blocks until Escolher or Cancelar ends the dialog. The form is still alive afterwards
    // because the caller's unique_ptr owns it, so its result can be read.
    form->exec();
    return form->Resultado();
}

} // namespace

int MostrarDialogo(TTipoDialogo tipo, const QString& titulo, const QString& texto, const QStringList& botoes,
                   const QStringList& detalhes, const QString& nota, int padrao, bool perigo)
{
    int resultado = -1;
    {
        // Declared before the form so that it is destroyed after it: the dialog disappears first,
        // then the dimming, also when an exception passes through.
        TFundoEscuro fundo;
        auto form = std::make_unique<TFormDialogo>(tipo);

        const QFont mono = FonteMono();
        const QFontMetrics fmMono(mono);
        int maisLarga = 0;
        for (const QString& linha : detalhes)
            maisLarga = std::max(maisLarga, fmMono.horizontalAdvance(linha));
        // Wide enough for the details and for every button, up to the screen's limit.
        const int precisa = std::max(detalhes.isEmpty() ? kLargura : maisLarga + 76,
                                     TFormDialogo::LarguraDosBotoes(botoes) + 48);
        // The 76 added to the widest line is the 48 of side margins plus the 28 that
        // barraHorizontal allows for. A 700 pixel line gives a form of 776, interna 728 and 728 -
        // 28 = 700, so no horizontal bar. A 900 pixel line asks for 976, is held at 940, and 892 -
        // 28 = 864 is too little, so the bar appears.
        const int largura = std::clamp(precisa, kLargura, kLarguraMaxima);
        const int interna = largura - 48;
        form->MontarCabecalho(titulo, largura);

        // 20 pixels below the 72 pixel header that the form paints.
        int topo = 92;
        const QFont fonteTexto = FonteDoTema(13);
        const int alturaTexto = AlturaQuebrada(fonteTexto, texto, interna) + 6;
        // Past 300 pixels the text moves into a read-only scrolling box of that height, so a long
        // message cannot push the buttons off the screen.
        if (alturaTexto > 300) {
            auto* memo = new QPlainTextEdit(form.get());
            memo->setObjectName(QStringLiteral("memoTexto"));
            memo->setReadOnly(true);
            memo->setFrameShape(QFrame::NoFrame);
            memo->setFont(fonteTexto);
            memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setPlainText(texto);
            Colorir(memo, CorBranca);
            memo->setGeometry(24, topo, interna, 300);
            topo += 300;
        } else {
            auto* r = NovoRotulo(form.get(), texto, fonteTexto, CorTexto);
            r->setObjectName(QStringLiteral("rotuloTexto"));
            r->setGeometry(24, topo, interna, alturaTexto);
            topo += alturaTexto;
        }
        topo += 14;

        if (!detalhes.isEmpty()) {
            const bool barraHorizontal = maisLarga > interna - 28;
            // Line height plus 2 for each line, plus the 5 pixels left free above and below the
            // editor. Four lines of 14 pixels need 74 and are raised to 90; thirty need 490 and
            // are cut to 360, where the vertical bar serves.
            int caixa = (fmMono.boundingRect(QStringLiteral("Wg")).height() + 2) * int(detalhes.size()) + 10;
            if (barraHorizontal)
                caixa += 18;
            caixa = std::clamp(caixa, 90, 360);
            auto* memo = new QPlainTextEdit(form.get());
            memo->setObjectName(QStringLiteral("memoDetalhes"));
            memo->setReadOnly(true);
            memo->setFrameShape(QFrame::NoFrame);
            memo->setFont(mono);
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setHorizontalScrollBarPolicy(barraHorizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            memo->setPlainText(detalhes.join(QLatin1Char('\n')));
            Colorir(memo, CorRodape);
            memo->setGeometry(30, topo + 5, interna - 12, caixa - 10);
            // The editor has no frame of its own; the form paints the rounded box around it from
            // these two numbers.
            form->DefinirDetalhe(topo, caixa);
            topo += caixa + 14;
        }

        topo = PorNota(form.get(), nota, 24, interna, topo);
        // The footer is 72 high and topo already includes a 14 pixel gap, so 64 leaves 6 pixels
        // between content and footer. With topo at 150 the form is 214 high, the footer starts at
        // 142 and the content ended at 136.
        const int altura = topo + 64;
        form->setFixedSize(largura, altura);
        form->MontarBotoes(botoes, largura - 24, altura, padrao, perigo);
        resultado = Exibir(form);
    }
    // Reached only on a normal return: an exception while building or showing leaves no log entry.
    RegistrarResposta(tipo, titulo, texto, botoes, resultado);
    return resultado;
}

int MostrarInfo(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes)
{
    // The single button is index 0 and also the default, so Enter acknowledges the message. The
    // result is 0, or -1 when closed.
    return MostrarDialogo(tdInfo, titulo, texto, {QStringLiteral("Entendi")}, opcoes.detalhes, opcoes.nota, 0, false);
}

int MostrarAviso(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes)
{
    return MostrarDialogo(tdAviso, titulo, texto, {QStringLiteral("Entendi")}, opcoes.detalhes, opcoes.nota, 0, false);
}

int MostrarErro(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes)
{
    // The kind alone makes MontarBotoes give the default button the danger style, with perigo
    // false.
    return MostrarDialogo(tdErro, titulo, texto, {QStringLiteral("Fechar")}, opcoes.detalhes, opcoes.nota, 0, false);
}

int MostrarSucesso(const QString& titulo, const QString& texto, const TOpcoesMensagem& opcoes)
{
    return MostrarDialogo(tdSucesso, titulo, texto, {QStringLiteral("Entendi")}, opcoes.detalhes, opcoes.nota, 0,
                          false);
}

bool Confirmar(const QString& titulo, const QString& texto, const TOpcoesConfirmar& opcoes)
{
    // No is index 0 and yes is index 1, the default. Comparing with 1 makes closing the dialog,
    // which gives -1, count as a no.
    return MostrarDialogo(tdPergunta, titulo, texto, {opcoes.nao, opcoes.sim}, opcoes.detalhes, opcoes.nota, 1,
                          opcoes.perigo)
           == 1;
}

int Escolher(const QString& titulo, const QString& texto, const QStringList& botoes, const TOpcoesEscolher& opcoes)
{
    // With padrao at -1 no button starts with the focus, and Enter does nothing until the operator
    // moves to one.
    return MostrarDialogo(tdPergunta, titulo, texto, botoes, opcoes.detalhes, opcoes.nota, opcoes.padrao, false);
}

// Writes valor only on confirmation; after a cancel or an exception the caller's text is as it
// was.
bool PedirTexto(const QString& titulo, const QString& pergunta, QString& valor, const TOpcoesPedirTexto& opcoes)
{
    bool confirmado = false;
    QString resposta;
    {
        TFundoEscuro fundo;
        auto form = std::make_unique<TFormDialogo>(tdPergunta);
        form->MontarCabecalho(titulo, kLargura);
        const QFont fonte = FonteDoTema(13);
        int topo = 92;
        if (!opcoes.destaque.trimmed().isEmpty()) {
            const QFont negrito = FonteDoTema(13, true);
            auto* r = NovoRotulo(form.get(), opcoes.destaque, negrito, CorTexto);
            r->setObjectName(QStringLiteral("rotuloDestaque"));
            const int h = AlturaQuebrada(negrito, opcoes.destaque, 572) + 4;
            r->setGeometry(24, topo, 572, h);
            topo += h + 8;
        }
        auto* rotulo = NovoRotulo(form.get(), pergunta, fonte, CorTexto);
        rotulo->setObjectName(QStringLiteral("rotuloPergunta"));
        const int alturaPergunta = AlturaQuebrada(fonte, pergunta, 572) + 4;
        rotulo->setGeometry(24, topo, 572, alturaPergunta);
        topo += alturaPergunta + 14;

        const QRect caixa(24, topo, 572, 44);
        auto* campo = new QLineEdit(form.get());
        campo->setObjectName(QStringLiteral("campoTexto"));
        campo->setFrame(false);
        campo->setFont(FonteDoTema(15));
        Colorir(campo, CorBranca);
        if (opcoes.tamanhoMaximo > 0)
            campo->setMaxLength(opcoes.tamanhoMaximo);
        // The star accepts an empty field. Whether an answer is required rests with
        // opcoes.validar; without it an empty text can be confirmed.
        if (opcoes.soDigitos)
            campo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), campo));
        // A longer starting value loses its tail: 20 characters with a limit of 15 open as the
        // first 15. The validator is not connected yet, so this change does not run it.
        campo->setText(opcoes.tamanhoMaximo > 0 ? valor.left(opcoes.tamanhoMaximo) : valor);
        // Inset by 10 pixels on every side of caixa, which the form paints as the visible border
        // of the field.
        campo->setGeometry(34, topo + 10, 552, 24);
        form->DefinirCaixaCampo(caixa, campo);
        topo += 44;

        QLabel* estado = nullptr;
        // The 32 pixels are reserved from the start, so the form keeps its size as the validator's
        // message changes.
        if (opcoes.validar) {
            estado = NovoRotulo(form.get(), QString(), FonteDoTema(12), CorTextoSecundario);
            estado->setObjectName(QStringLiteral("rotuloEstado"));
            estado->setGeometry(26, topo + 8, 568, 32);
            topo += 8 + 32;
        }
        topo += 14;
        topo = PorNota(form.get(), opcoes.nota, 24, 572, topo);
        const int altura = topo + 64;
        form->setFixedSize(kLargura, altura);
        const QString ok = opcoes.botaoOk.trimmed().isEmpty() ? QStringLiteral("Confirmar") : opcoes.botaoOk;
        form->MontarBotoes({QStringLiteral("Esc · Cancelar"), QStringLiteral("Enter · ") + ok}, 596, altura, 1, false);
        form->Botoes()[1]->SetEstilo(ebPrimario);
        // Comes after DefinirCaixaCampo, which supplies the field it connects to, and after
        // MontarBotoes, which creates the button it enables and disables.
        form->DefinirValidador(opcoes.validar, estado, form->Botoes()[1]);
        // MontarBotoes has just focused the confirm button; this returns the focus to the field,
        // so typing works at once.
        campo->setFocus();
        // Enter in the field answers button 1. Set before Validar, which may replace it with -1
        // for a refused text; the other order would lose that.
        form->DefinirTagPadrao(1);
        // A validator's failure here leaves PedirTexto: the form and the dimming go with it.
        form->Validar();
        const int r = Exibir(form);
        // The cancel button also ends in accept(), with index 0, so Accepted alone does not mean
        // confirmed; the index has to be 1.
        confirmado = form->result() == QDialog::Accepted && r == 1;
        if (confirmado) {
            valor = campo->text().trimmed();
            resposta = valor;
        }
    }
    // Here the answer travels with the title and the detail stays empty, unlike RegistrarResposta.
    LogTema(0, QStringLiteral("Tela"),
            confirmado ? titulo + QStringLiteral(" | resposta: ") + resposta.left(80) : titulo + QStringLiteral(" | cancelado"),
            QString());
    return confirmado;
}

} // namespace kalvo
