/*
 * Ties a line edit to a field, with a check between what is typed and what is stored. Typing makes
 * sure the row is in edit and marks the text as pending; Escrever then checks and stores it, and
 * Ler shows the field's own form of it. Escrever has two callers with different needs: the link
 * gets an exception for a bad value, while the end of editing shows the reason and puts the
 * field's value back.
 */
#include "shell/theme/fields/uTemaDB.h"

#include "base/Excecoes.h"
#include "platform/db/LigacaoCampo.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/fields/uTemaDBInterno.h"

#include "platform/db/Valor.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <exception>

namespace kalvo {

namespace {

bool Numerico(const db::Campo* c)
{
    return c && (c->tipo() == db::TipoCampo::Decimal || c->tipo() == db::TipoCampo::Real
                 || c->tipo() == db::TipoCampo::Inteiro);
}

} // namespace

TEditDB::TEditDB(QWidget* pai) : QLineEdit(pai), FLink(std::make_unique<db::LigacaoCampo>())
{
    FLink->aoMudarDados = [this] { Ler(); };
    FLink->aoAtualizarDados = [this] { Escrever(true); };
    // textEdited comes only from the user's typing, not from setText, so Ler does not mark its own
    // text as pending.
    connect(this, &QLineEdit::textEdited, this, [this] { Editou(); });
    connect(this, &QLineEdit::editingFinished, this, [this] { Escrever(false); });
}

TEditDB::~TEditDB()
{
    FLink->aoMudarDados = nullptr;
    FLink->aoAtualizarDados = nullptr;
}

QString TEditDB::DataField() const { return FLink->nomeDoCampo(); }
void TEditDB::SetDataField(const QString& valor) { FLink->definirCampo(valor); }
db::ConjuntoDados* TEditDB::DataSource() const { return FLink->conjunto(); }
void TEditDB::SetDataSource(db::ConjuntoDados* valor) { FLink->definirConjunto(valor); }
db::Campo* TEditDB::Campo() const { return FLink->campo(); }

void TEditDB::Ler()
{
    if (FGravando || ManterPendente(*FLink, FModificado))
        return;
    FModificado = false;
    const db::Campo* c = Campo();
    // The limit is set before the text, since setText cuts to the limit in force: going from a
    // field of 10 characters to one of 50, the old limit would cut the new value. 32767 is the
    // default of QLineEdit.
    setMaxLength(c && c->tipo() == db::TipoCampo::Texto && c->tamanho() > 0 ? c->tamanho() : 32767);
    setText(TextoDoCampo(c));
}

void TEditDB::Editou()
{
    if (FGravando || !FLink->podeEscrever())
        return;
    if (FLink->conjunto()->editando() || EditarSemLer(*FLink, FGravando))
        FModificado = true;
}

QString TEditDB::Motivo(const db::Campo& c, const QString& texto) const
{
    // The screen's own check runs first and also sees an empty text, so it can refuse a blank
    // before that passes as null.
    if (Conferir)
        if (QString m = Conferir(texto); !m.isEmpty())
            return m;
    if (texto.isEmpty())
        return {}; // null
    try {
        // A trial conversion: the result is dropped, and only whether it throws counts.
        db::ConverterPara(QVariant(texto), c.tipo(), c.escala(), c.nome());
        return {};
    } catch (const std::exception&) {
        if (Numerico(&c))
            return QStringLiteral("\"%1\" não é um número. Digite só algarismos e a vírgula, como 6,49.").arg(texto);
        return QStringLiteral("\"%1\" não serve para este campo.").arg(texto);
    }
}

void TEditDB::Escrever(bool aPropagar)
{
    db::Campo* c = Campo();
    if (!FModificado || !c || FGravando)
        return;
    if (text() == TextoDoCampo(c)) {
        FModificado = false;
        return;
    }
    const QString texto = text();
    if (const QString motivo = Motivo(*c, texto); !motivo.isEmpty()) {
        if (aPropagar)
            throw Exception(motivo); // the post stops; the text stays to be mended
        FRecusa = motivo;
        LogTema(1, QStringLiteral("Tela"), QStringLiteral("valor recusado no campo"),
                FLink->nomeDoCampo() + QStringLiteral(": \"") + texto + QStringLiteral("\" | ") + motivo);
        // The pending mark goes before Ler, so that the refused text gives way to the field's
        // value. texto was copied earlier and is not affected.
        FModificado = false;
        Ler();
        if (isVisible())
            QToolTip::showText(mapToGlobal(QPoint(0, height())), motivo, this, {}, 6000);
        emit Recusado(motivo);
        return;
    }
    // If the row cannot enter edit, the text stays in the box, still pending.
    if (!FLink->conjunto()->editando() && !EditarSemLer(*FLink, FGravando))
        return;
    {
        // The inner block ends this guard before the closing Ler, which would return at once while
        // FGravando is set.
        TGravando gravando(FGravando);
        try {
            GravarTexto(*c, texto);
        } catch (const std::exception& e) {
            if (aPropagar)
                throw;
            ErroTema(QStringLiteral("TEditDB ") + FLink->nomeDoCampo(), e);
            return; // the operator's text stays, still pending
        }
    }
    // The last refusal is kept until a write succeeds.
    FRecusa.clear();
    FModificado = false;
    Ler(); // the field's own form of what was typed
}

void TEditDB::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (!Numerico(Campo()) || isReadOnly())
        return;
    // A click places the cursor after the focus came: the text is selected when it is released.
    if (e->reason() == Qt::MouseFocusReason)
        FSelecionarAoSoltar = true;
    else
        selectAll();
}

void TEditDB::focusOutEvent(QFocusEvent* e)
{
    FSelecionarAoSoltar = false;
    QLineEdit::focusOutEvent(e);
}

void TEditDB::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    // A part of the number selected by dragging is kept; only a plain click selects it all.
    if (FSelecionarAoSoltar && !hasSelectedText())
        selectAll();
    FSelecionarAoSoltar = false;
}

} // namespace kalvo
