#include "shell/theme/fields/uTemaDB.h"

#include "platform/db/LigacaoCampo.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/fields/uTemaDBInterno.h"

#include <exception>

namespace kalvo {

TEditDB::TEditDB(QWidget* pai) : QLineEdit(pai), FLink(std::make_unique<db::LigacaoCampo>())
{
    FLink->aoMudarDados = [this] { Ler(); };
    FLink->aoAtualizarDados = [this] { Escrever(true); };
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

void TEditDB::Escrever(bool aPropagar)
{
    db::Campo* c = Campo();
    if (!FModificado || !c || FGravando)
        return;
    if (text() == TextoDoCampo(c)) {
        FModificado = false;
        return;
    }
    if (!FLink->conjunto()->editando() && !EditarSemLer(*FLink, FGravando))
        return;
    {
        TGravando gravando(FGravando);
        try {
            GravarTexto(*c, text());
        } catch (const std::exception& e) {
            if (aPropagar)
                throw;
            ErroTema(QStringLiteral("TEditDB ") + FLink->nomeDoCampo(), e);
            return; // the operator's text stays, still pending
        }
    }
    FModificado = false;
    Ler(); // the field's own form of what was typed
}

} // namespace kalvo
