/*
 * Asks the operator for one piece of data, filtered, formatted and checked for length. Keys come
 * in through Tecla, which lets FiltrarDigitacao refuse or convert characters; each text change
 * then passes through TextoMudou, which formats a value or applies the mask. Resposta gives the
 * answer drawn from the shown text, and the length limits are measured on it. Type, mask and
 * limits must be set before showing, because showEvent prepares the text or the limits from them.
 */
#include "payments/tef/telas/frObtemCampo.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/uDialogo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

using namespace campotef;

TFormObtemCampo::TFormObtemCampo(QWidget* pai)
    : TTelaTEF(pai, QStringLiteral("Entre com a Informação"),
               QStringLiteral("O TEF pede este dado para seguir com a operação."))
{
    setObjectName(QStringLiteral("FormObtemCampo"));
    setWindowTitle(QStringLiteral("Entre com a Informação"));
    setMinimumSize(420, 170);
    FAlturaBase = 250;
    resize(460, FAlturaBase);
    lblTitulo = new QLabel(Cartao());
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setWordWrap(true);
    lblTitulo->setFont(FonteDoTema(15));
    DefinirAlinhamento(lblTitulo, alClient);
    edtResposta = new QLineEdit(Cartao());
    edtResposta->setObjectName(QStringLiteral("edtResposta"));
    edtResposta->setFont(FonteDoTema(17));
    edtResposta->setFixedHeight(34);
    DefinirAlinhamento(edtResposta, alBottom);
    connect(edtResposta, &QLineEdit::textChanged, this, [this] { TextoMudou(); });
    btVoltar = CriarBotaoTEF(QStringLiteral("btVoltar"), QStringLiteral("Voltar"), mrVoltar);
    btCancelar = CriarBotaoTEF(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), mrCancelar);
    btOK = CriarBotaoTEF(QStringLiteral("btOK"), QStringLiteral("OK"), mrOk);
    Terminar();
}

QString TFormObtemCampo::Titulo() const
{
    return FTitulo;
}

void TFormObtemCampo::SetTitulo(const QString& valor)
{
    FTitulo = valor;
    QString texto = valor;
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    lblTitulo->setText(texto);
    // Starts from the base height each time, so a new title does not add to the last: two CRs give
    // 250 plus two lines.
    resize(width(), FAlturaBase + int(valor.count(u'\r')) * AlturaDeLinha(lblTitulo));
}

QString TFormObtemCampo::Resposta() const
{
    return campotef::Resposta(FTipo, FMascara, edtResposta->text());
}

// Passes through TextoMudou by way of textChanged, so it is formatted by the type and mask known
// at that moment.
void TFormObtemCampo::SetResposta(const QString& valor)
{
    edtResposta->setText(valor);
}

// Only the display changes, to asterisks (character 42); Resposta still reads the real text.
void TFormObtemCampo::SetOcultar(bool valor)
{
    FOcultar = valor;
    edtResposta->setEchoMode(valor ? QLineEdit::Password : QLineEdit::Normal);
    edtResposta->setStyleSheet(valor ? QStringLiteral("lineedit-password-character: 42;") : QString());
}

void TFormObtemCampo::showEvent(QShowEvent* e)
{
    if (EhValor(FTipo)) {
        // Formats a text that may have been set before the type was. The flag keeps TextoMudou
        // from formatting it a second time.
        FFormatando = true;
        edtResposta->setText(FormatarValor(FTipo, edtResposta->text()));
        FFormatando = false;
        edtResposta->deselect();
        edtResposta->end(false);
        if (FMaximo > 0)
            ++FMaximo;
    } else if (!FMascara.isEmpty()) {
        // A limit of 0 means not set, and the mask then supplies it. With 8 positions and both
        // limits at 0, the answer must have exactly 8 characters; limits given by the caller
        // stand.
        const int posicoes = PosicoesDaMascara(FMascara);
        if (FMaximo == 0)
            FMaximo = posicoes;
        if (FMinimo == 0)
            FMinimo = posicoes;
    }
    TTelaTEF::showEvent(e);
    edtResposta->setFocus();
}

void TFormObtemCampo::TextoMudou()
{
    if (FFormatando)
        return;
    QString novo;
    if (EhValor(FTipo))
        novo = FormatarValor(FTipo, edtResposta->text());
    else if (!FMascara.isEmpty())
        novo = AplicarMascara(FMascara, SemLiterais(FMascara, edtResposta->text()));
    else
        return;
    // setText emits textChanged again; without the flag this method would call itself.
    FFormatando = true;
    edtResposta->setText(novo);
    edtResposta->end(false);
    FFormatando = false;
}

// True means the key is used up. Pasted text does not pass through here character by character, so
// the check of the maximum in PressionarOk is what catches one that is too long.
bool TFormObtemCampo::FiltrarDigitacao(QKeyEvent* e)
{
    const QString t = e->text();
    if (t.size() != 1 || !t[0].isPrint())
        return false; // Backspace, Enter, Esc and the other keys pass
    const QChar c = FiltrarCaractere(FTipo, t[0]);
    const bool cheio = FMaximo > 0 && Resposta().size() >= FMaximo;
    if (c.isNull() || cheio)
        return true;
    // A converted character is inserted here in place of the typed one; an unchanged one is left
    // for the field to type itself.
    if (c != t[0]) {
        edtResposta->insert(QString(c));
        return true;
    }
    return false;
}

bool TFormObtemCampo::Tecla(QKeyEvent* e)
{
    // With a minimum of 4 and 3 characters typed, Enter is swallowed without a message; the
    // warning comes from PressionarOk.
    if (focusWidget() == edtResposta) {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // Enter waits for the least the field needs.
        if (enter && FMinimo > 0 && Resposta().size() < FMinimo)
            return true;
        if (!enter && e->key() != Qt::Key_Escape && !edtResposta->isReadOnly() && FiltrarDigitacao(e))
            return true;
    }
    return TTelaTEF::Tecla(e);
}

void TFormObtemCampo::PressionarOk()
{
    // Either warning leaves the form open with the focus back in the field; mrOk is given only
    // when both limits hold.
    const int n = int(Resposta().size());
    if (FMinimo > 0 && n < FMinimo) {
        MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("O Tamanho Mínimo para este campo e: %1").arg(FMinimo));
        edtResposta->setFocus();
        return;
    }
    if (FMaximo > 0 && n > FMaximo) {
        MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("O Tamanho Maximo para este campo e: %1").arg(FMaximo));
        edtResposta->setFocus();
        return;
    }
    done(mrOk);
}

} // namespace kalvo
