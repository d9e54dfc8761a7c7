/*
 * Ties a multi-line text box to a field. A change of text makes sure the row is in edit and marks
 * the text as pending, and Escrever stores it when the box loses focus or the link asks for the
 * data. A failed write reaches the link as an exception, but is only logged on leaving the box.
 */
#include "shell/theme/fields/uTemaDB.h"

#include "platform/db/LigacaoCampo.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/fields/uTemaDBInterno.h"

#include <exception>

namespace kalvo {

TMemoDB::TMemoDB(QWidget* pai) : QPlainTextEdit(pai), FLink(std::make_unique<db::LigacaoCampo>())
{
    FLink->aoMudarDados = [this] { Ler(); };
    FLink->aoAtualizarDados = [this] { Escrever(true); };
    // textChanged also fires for text set by code, so Editou relies on FGravando to tell typing
    // from loading.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { Editou(); });
}

TMemoDB::~TMemoDB()
{
    FLink->aoMudarDados = nullptr;
    FLink->aoAtualizarDados = nullptr;
}

QString TMemoDB::DataField() const { return FLink->nomeDoCampo(); }
void TMemoDB::SetDataField(const QString& valor) { FLink->definirCampo(valor); }
db::ConjuntoDados* TMemoDB::DataSource() const { return FLink->conjunto(); }
void TMemoDB::SetDataSource(db::ConjuntoDados* valor) { FLink->definirConjunto(valor); }
db::Campo* TMemoDB::Campo() const { return FLink->campo(); }

void TMemoDB::Ler()
{
    if (FGravando || ManterPendente(*FLink, FModificado))
        return;
    FModificado = false;
    TGravando gravando(FGravando); // textChanged of our own setting is no typing
    setPlainText(TextoDoCampo(Campo()));
}

void TMemoDB::Editou()
{
    if (FGravando || !FLink->podeEscrever())
        return;
    if (FLink->conjunto()->editando() || EditarSemLer(*FLink, FGravando))
        FModificado = true;
}

void TMemoDB::Escrever(bool aPropagar)
{
    db::Campo* c = Campo();
    if (!FModificado || !c || FGravando)
        return;
    const QString texto = toPlainText();
    // Text typed and then undone matches the field again, so nothing is written.
    if (texto == TextoDoCampo(c)) {
        FModificado = false;
        return;
    }
    if (!FLink->conjunto()->editando() && !EditarSemLer(*FLink, FGravando))
        return;
    TGravando gravando(FGravando);
    try {
        GravarTexto(*c, texto);
        // Cleared only after the write went through: on failure the text stays pending and a later
        // call tries again.
        FModificado = false;
    } catch (const std::exception& e) {
        if (aPropagar)
            throw;
        ErroTema(QStringLiteral("TMemoDB ") + FLink->nomeDoCampo(), e);
    }
}

void TMemoDB::focusOutEvent(QFocusEvent* e)
{
    // QPlainTextEdit has no editingFinished signal, so the loss of focus is the moment to store.
    QPlainTextEdit::focusOutEvent(e);
    Escrever(false);
}

} // namespace kalvo
