/*
 * Binds one control to one named field of a dataset and passes the dataset's notices on as two
 * callbacks. The field is looked up by name at each use and no pointer to it is kept, so closing
 * or reopening the dataset leaves nothing stale.
 */
#include "platform/db/LigacaoCampo.h"

#include "base/Excecoes.h"

namespace kalvo::db {

LigacaoCampo::LigacaoCampo() = default;

LigacaoCampo::~LigacaoCampo()
{
    // Leaves the dataset's observers, or it would later notify a dead object.
    if (conjunto_)
        conjunto_->deixarDeObservar(this);
}

void LigacaoCampo::definirConjunto(ConjuntoDados* conjunto)
{
    if (conjunto_)
        conjunto_->deixarDeObservar(this);
    conjunto_ = conjunto;
    if (conjunto_)
        conjunto_->observar(this);
    if (aoMudarDados)
        aoMudarDados();
}

void LigacaoCampo::definirCampo(const QString& nome)
{
    nome_ = nome;
    if (aoMudarDados)
        aoMudarDados();
}

Campo* LigacaoCampo::campo() const
{
    if (!conjunto_ || !conjunto_->ativo() || nome_.isEmpty())
        return nullptr;
    return conjunto_->acharCampo(nome_);
}

bool LigacaoCampo::podeEscrever() const
{
    const Campo* c = campo();
    // An empty dataset has no row to edit, so it accepts a value only when it is already in edit.
    return c && !c->somenteLeitura() && !c->calculado() && conjunto_->podeModificar()
        && (conjunto_->editando() || !conjunto_->vazio());
}

bool LigacaoCampo::editar()
{
    if (!podeEscrever())
        return false;
    // A refusal by the dataset becomes false here, so the control needs no handling of its own.
    try {
        conjunto_->editar();
    } catch (const kalvo::Exception&) {
        return false;
    }
    return conjunto_->editando();
}

void LigacaoCampo::avisar(ConjuntoDados&, const AvisoDados& aviso)
{
    using T = AvisoDados::Tipo;
    switch (aviso.tipo) {
    case T::Destruido:
        // The dataset is going away, so it is only forgotten. The callback below then finds no
        // field and the control can clear itself.
        conjunto_ = nullptr;
        break;
    case T::AtualizarDados:
        if (aoAtualizarDados && campo())
            aoAtualizarDados();
        return;
    case T::CampoAlterado:
        // A calculated field follows every change of its row.
        if (const Campo* c = campo(); !c || (!c->calculado() && aviso.campo != c))
            return;
        break;
    case T::LinhaIncluida:
    case T::LinhaExcluida:
    case T::LinhaAlterada:
        // Changes to rows other than the current one are ignored; inserted and deleted rows pass,
        // as they can change which row is current.
        if (conjunto_ && aviso.linha != conjunto_->linhaAtual() && aviso.tipo == T::LinhaAlterada)
            return;
        break;
    default:
        break;
    }
    if (aoMudarDados)
        aoMudarDados();
}

} // namespace kalvo::db
