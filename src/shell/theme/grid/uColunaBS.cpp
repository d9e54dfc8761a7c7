/*
 * Resolves a grid column's settings against the grid's dataset and translates stored keys into
 * shown texts. The field is looked up by name on each use, so a closed or replaced dataset leaves
 * no stale pointer behind. KeyList and PickList run in parallel, one position per entry, and
 * lookup columns fill them from the list source on first need. The column observes that source in
 * order to forget it when it is destroyed.
 */
#include "shell/theme/grid/uGradeBS.h"

#include "platform/db/ConjuntoDados.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/grid/uGradeBSInterno.h"

#include <exception>

namespace kalvo {

using db::Campo;

TColunaBS::TColunaBS(TGradeBS* grade, const QString& nomeDoCampo)
    : QObject(grade), FGrade(grade), FNomeDoCampo(nomeDoCampo)
{
}

TColunaBS::~TColunaBS()
{
    if (FListaFonte)
        FListaFonte->deixarDeObservar(this);
}

Campo* TColunaBS::Field() const
{
    db::ConjuntoDados* c = FGrade->Conjunto();
    return c && c->ativo() ? c->acharCampo(FNomeDoCampo) : nullptr;
}

void TColunaBS::SetListaFonte(db::ConjuntoDados* fonte)
{
    if (FListaFonte == fonte)
        return;
    if (FListaFonte)
        FListaFonte->deixarDeObservar(this);
    FListaFonte = fonte;
    if (FListaFonte)
        FListaFonte->observar(this);
}

void TColunaBS::avisar(db::ConjuntoDados&, const db::AvisoDados& aviso)
{
    // A freed source is forgotten.
    if (aviso.tipo == db::AvisoDados::Tipo::Destruido)
        FListaFonte = nullptr;
}

// An explicit horizontal alignment wins; otherwise numeric fields go right and the rest left, as
// does a column whose field is not found.
Qt::Alignment TColunaBS::AlinhamentoEfetivo() const
{
    if (Horizontal(Alignment))
        return Horizontal(Alignment);
    const Campo* c = Field();
    const bool numero = c && (c->tipo() == db::TipoCampo::Inteiro || c->tipo() == db::TipoCampo::Decimal ||
                              c->tipo() == db::TipoCampo::Real);
    return numero ? Qt::AlignRight : Qt::AlignLeft;
}

QString TColunaBS::Titulo() const
{
    if (!TitleCaption.isEmpty())
        return TitleCaption;
    const Campo* c = Field();
    return c ? c->titulo() : FNomeDoCampo;
}

bool TColunaBS::EhLookup() const
{
    return FListaFonte && !ListaChave.isEmpty() && !ListaTexto.isEmpty() && !ListaViva;
}

// ListaViva keeps this apart from EhLookup: a column is one or the other. A live list also needs a
// field that can be written.
bool TColunaBS::EhListaViva() const
{
    const Campo* c = Field();
    return ListaViva && FListaFonte && !ListaChave.isEmpty() && !ListaTexto.isEmpty() && c && !c->calculado() &&
           !ReadOnly && !c->somenteLeitura();
}

// Fills the lists only while KeyList is empty, so later changes in the source do not show until
// KeyList is cleared. A source that was closed or empty is tried again on the next call.
bool TColunaBS::TemMapa()
{
    if (KeyList.isEmpty() && EhLookup())
        EncherDaLista();
    return !KeyList.isEmpty();
}

// With keys 1, 2 and texts A, B, key 2 gives B, while an unknown 9 comes back as 9. The first
// match counts when keys repeat.
QString TColunaBS::TextoDe(const QString& chave) const
{
    const qsizetype i = KeyList.indexOf(chave);
    return i >= 0 && i < PickList.size() ? PickList[i] : chave;
}

QString TColunaBS::ChaveDe(const QString& texto) const
{
    const qsizetype i = PickList.indexOf(texto);
    return i >= 0 && i < KeyList.size() ? KeyList[i] : texto;
}

QString TColunaBS::TextoNaLinha(int linha) const
{
    const Campo* c = Field();
    if (!c || linha < 0 || linha >= c->conjunto().quantidade())
        return {};
    return TextoDe(c->conjunto().valorEm(linha, c->indice()).comoTexto());
}

bool TColunaBS::Marcado(int linha) const
{
    const Campo* c = Field();
    if (!c)
        return false;
    const db::ConjuntoDados& d = c->conjunto();
    // A row outside the dataset falls back to the field's current value.
    const db::Valor& v = (linha >= 0 && linha < d.quantidade()) ? d.valorEm(linha, c->indice()) : c->valor();
    if (c->tipo() == db::TipoCampo::Logico)
        return !v.nulo() && v.comoLogico();
    return v.comoTexto().compare(ValorMarcado, Qt::CaseInsensitive) == 0;
}

void TColunaBS::EncherDaLista()
{
    if (!EhLookup() || !FListaFonte->ativo())
        return;
    Campo* chave = FListaFonte->acharCampo(ListaChave);
    Campo* texto = FListaFonte->acharCampo(ListaTexto);
    if (!chave || !texto)
        return;
    // Paired with religarControles at the end; the catch in between keeps a standard exception
    // from skipping it.
    FListaFonte->desligarControles();
    PickList.clear();
    KeyList.clear();
    const int onde = FListaFonte->linhaAtual();
    try {
        for (int l = 0; l < FListaFonte->quantidade(); ++l) {
            PickList << FListaFonte->textoExibidoEm(l, texto->indice());
            KeyList << FListaFonte->valorEm(l, chave->indice()).comoTexto();
        }
        if (onde >= 0 && onde < FListaFonte->quantidade())
            FListaFonte->irPara(onde);
    } catch (const std::exception& e) {
        ErroTema(QStringLiteral("TColunaBS.EncherDaLista"), e);
    }
    FListaFonte->religarControles();
}

} // namespace kalvo
