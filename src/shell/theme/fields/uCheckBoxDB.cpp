/*
 * Ties a tick box to a field that holds one text for ticked and another for clear. A click writes
 * nothing yet: it makes sure the row is in edit and marks the change as pending in FModificado.
 * Escrever delivers the value later, when the box loses focus or the link asks for the data, while
 * Ler shows the field's value in the box.
 */
#include "shell/theme/fields/uTemaDB.h"

#include "platform/db/LigacaoCampo.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/fields/uTemaDBInterno.h"

#include <exception>

namespace kalvo {

namespace {

bool Igual(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

} // namespace

TCheckBoxDB::TCheckBoxDB(QWidget* pai) : QCheckBox(pai), FLink(std::make_unique<db::LigacaoCampo>())
{
    FLink->aoMudarDados = [this] { Ler(); };
    FLink->aoAtualizarDados = [this] { Escrever(); };
    // clicked, not toggled: a tick set by code is no choice of the operator.
    connect(this, &QCheckBox::clicked, this, [this] { Clicou(); });
}

TCheckBoxDB::~TCheckBoxDB()
{
    FLink->aoMudarDados = nullptr;
    FLink->aoAtualizarDados = nullptr;
}

void TCheckBoxDB::SetValores(const QString& aMarcado, const QString& aDesmarcado)
{
    FMarcado = aMarcado;
    FDesmarcado = aDesmarcado;
    // A click still pending was made under the old pair of texts, so it is given up and the field
    // is read afresh under the new pair.
    FModificado = false;
    Ler();
}

QString TCheckBoxDB::DataField() const { return FLink->nomeDoCampo(); }
void TCheckBoxDB::SetDataField(const QString& valor) { FLink->definirCampo(valor); }
db::ConjuntoDados* TCheckBoxDB::DataSource() const { return FLink->conjunto(); }
void TCheckBoxDB::SetDataSource(db::ConjuntoDados* valor) { FLink->definirConjunto(valor); }
db::Campo* TCheckBoxDB::Campo() const { return FLink->campo(); }

void TCheckBoxDB::Ler()
{
    if (FGravando || ManterPendente(*FLink, FModificado))
        return;
    FModificado = false;
    const db::Campo* c = Campo();
    // Only the ticked text gives a tick: a missing field, a null or an unknown text shows a clear
    // box. setChecked does not emit clicked, so reading never counts as a choice.
    setChecked(c && !c->nulo() && Igual(c->comoTexto(), FMarcado));
}

void TCheckBoxDB::Clicou()
{
    if (FGravando || !FLink->podeEscrever())
        return;
    if (FLink->conjunto()->editando() || EditarSemLer(*FLink, FGravando))
        FModificado = true;
    else
        Ler(); // the row cannot take it: show what it holds
}

void TCheckBoxDB::Escrever()
{
    db::Campo* c = Campo();
    if (!FModificado || !c || FGravando)
        return;
    const QString valor = isChecked() ? FMarcado : FDesmarcado;
    // A clear box over null, or the value already there, is no change.
    if ((c->nulo() && !isChecked()) || (!c->nulo() && Igual(c->comoTexto(), valor))) {
        FModificado = false;
        return;
    }
    // If the row cannot enter edit, the change stays pending and the next call tries again.
    if (!FLink->conjunto()->editando() && !EditarSemLer(*FLink, FGravando))
        return;
    TGravando gravando(FGravando);
    // If this throws, FModificado stays set. The exception reaches the link when the link asked
    // for the data, while focusOutEvent catches and logs it.
    c->definir(QVariant(valor));
    FModificado = false;
}

void TCheckBoxDB::focusOutEvent(QFocusEvent* e)
{
    QCheckBox::focusOutEvent(e);
    try {
        Escrever();
    } catch (const std::exception& ex) {
        ErroTema(QStringLiteral("TCheckBoxDB ") + FLink->nomeDoCampo(), ex);
    }
}

} // namespace kalvo
