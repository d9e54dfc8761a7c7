/*
 * Ties a drop-down list to one database field through a field link. The link drives both
 * directions: when the data change, Ler turns the field's value into an item index, and when the
 * link asks for data, Entregar writes the chosen item's key. A choice made in the list arrives at
 * SetItemIndex, which writes at once if the field can take it. All three respect FGravando,
 * directly or through Escrever, so that a write in progress is not read back halfway.
 */
#include "shell/theme/fields/uTemaDB.h"

#include "platform/db/LigacaoCampo.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/fields/uTemaDBInterno.h"

#include <exception>

namespace kalvo {

namespace {

bool EhTexto(const db::Campo& c) { return c.tipo() == db::TipoCampo::Texto || c.tipo() == db::TipoCampo::Memo; }

// The key as text; an empty key clears a field that holds no text (a number cannot be blank).
void GravarChave(db::Campo& c, const QString& chave)
{
    if (chave.isEmpty() && !EhTexto(c))
        c.limpar();
    else
        c.definir(chave);
}

bool MesmaChave(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

} // namespace

TCampoListaDB::TCampoListaDB(QWidget* pai) : TCampoLista(pai), FLink(std::make_unique<db::LigacaoCampo>())
{
    FLink->aoMudarDados = [this] { Ler(); };
    FLink->aoAtualizarDados = [this] { Entregar(); };
}

TCampoListaDB::~TCampoListaDB()
{
    // Both callbacks capture this, so they are cleared first: nothing the link does while being
    // destroyed may call into a half-destroyed control.
    FLink->aoMudarDados = nullptr;
    FLink->aoAtualizarDados = nullptr;
}

void TCampoListaDB::SetChaves(const QStringList& valor)
{
    FChaves = valor;
    Ler();
}

QString TCampoListaDB::DataField() const { return FLink->nomeDoCampo(); }
void TCampoListaDB::SetDataField(const QString& valor) { FLink->definirCampo(valor); }
db::ConjuntoDados* TCampoListaDB::DataSource() const { return FLink->conjunto(); }
void TCampoListaDB::SetDataSource(db::ConjuntoDados* valor) { FLink->definirConjunto(valor); }
db::Campo* TCampoListaDB::Campo() const { return FLink->campo(); }

void TCampoListaDB::Definir(const QStringList& aItens, const QStringList& aChaves)
{
    SetItens(aItens);
    SetChaves(aChaves);
}

void TCampoListaDB::Sincronizar() { Ler(); }

QString TCampoListaDB::ChaveDoItem(int i) const
{
    if (i < 0 || i >= Itens().size())
        return {};
    // Keys pair with items by position, and an item without a key is its own key: with items A, B,
    // C and keys 1, 2, index 2 answers "C".
    return i < FChaves.size() ? FChaves.at(i) : Itens().at(i);
}

void TCampoListaDB::Ler()
{
    if (FGravando)
        return;
    const db::Campo* c = Campo();
    int indice = -1;
    if (c && c->nulo()) {
        // A null field selects the item whose key is the empty string; without such a key, or with
        // no keys at all, the index stays -1.
        if (!FChaves.isEmpty())
            indice = FChaves.indexOf(QString());
    } else if (c) {
        const QString valor = c->comoTexto();
        // The first match wins when keys repeat, and a value that matches no key leaves -1, so
        // nothing is shown as chosen.
        for (int i = 0; i < Itens().size() && indice < 0; ++i)
            if (MesmaChave(ChaveDoItem(i), valor))
                indice = i;
    }
    MostrarIndice(indice);
}

bool TCampoListaDB::Escrever(int indice)
{
    TGravando gravando(FGravando);
    try {
        GravarChave(*Campo(), ChaveDoItem(indice));
        return true;
    } catch (const std::exception& e) {
        ErroTema(QStringLiteral("TCampoListaDB ") + FLink->nomeDoCampo(), e);
        return false;
    }
}

void TCampoListaDB::SetItemIndex(int v)
{
    // The tests run in this order so that the row is put into edit only when the link can write.
    // If one fails, only the list's own index changes.
    if (FGravando || !FLink->podeEscrever() || !EditarSemLer(*FLink, FGravando)) {
        TCampoLista::SetItemIndex(v);
        return;
    }
    if (Escrever(v)) {
        MostrarIndice(v);
        Trocou();
    } else {
        Ler(); // what the field really holds
    }
}

// Before a post: the chosen item's key goes in. With nothing chosen the field keeps what it
// has: a value the list does not know is not wiped by saving the screen.
void TCampoListaDB::Entregar()
{
    db::Campo* c = Campo();
    if (!c || ItemIndex() < 0 || ItemIndex() >= Itens().size())
        return;
    // This comparison is exact while Ler ignores case and outer blanks: a field holding "a" is
    // shown under the key "A" and becomes "A" here.
    if (!c->nulo() && c->comoTexto() == ChaveDoItem(ItemIndex()))
        return;
    Escrever(ItemIndex());
}

} // namespace kalvo
