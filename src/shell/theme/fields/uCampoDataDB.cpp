/*
 * Binds the date input to one field of a dataset. The link calls Ler to show the field's value and
 * Entregar to hand over the date; a new date or the operator's clearing is written at once when
 * the link allows it. FGravando marks a read or write in progress, so that neither sets off the
 * other.
 */
#include "shell/theme/fields/uTemaDB.h"

#include "platform/db/LigacaoCampo.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/fields/uTemaDBInterno.h"

#include <exception>

namespace kalvo {

TCampoDataDB::TCampoDataDB(QWidget* pai) : TCampoData(pai), FLink(std::make_unique<db::LigacaoCampo>())
{
    FLink->aoMudarDados = [this] { Ler(); };
    FLink->aoAtualizarDados = [this] { Entregar(); };
}

TCampoDataDB::~TCampoDataDB()
{
    // Both callbacks capture this, so they are dropped before the link is destroyed.
    FLink->aoMudarDados = nullptr;
    FLink->aoAtualizarDados = nullptr;
}

QString TCampoDataDB::DataField() const { return FLink->nomeDoCampo(); }
void TCampoDataDB::SetDataField(const QString& valor) { FLink->definirCampo(valor); }
db::ConjuntoDados* TCampoDataDB::DataSource() const { return FLink->conjunto(); }
void TCampoDataDB::SetDataSource(db::ConjuntoDados* valor) { FLink->definirConjunto(valor); }
db::Campo* TCampoDataDB::Campo() const { return FLink->campo(); }

void TCampoDataDB::Ler()
{
    if (FGravando)
        return;
    TGravando gravando(FGravando);
    const db::Campo* c = Campo();
    if (!c || c->nulo())
        Limpar();
    else
        TCampoData::SetData(c->comoData());
}

void TCampoDataDB::Escrever()
{
    db::Campo* c = Campo();
    // Writing the date a date-time already holds would drop its time of day.
    const bool igual = Vazio() ? c->nulo() : (!c->nulo() && c->comoData() == Data());
    if (igual || !EditarSemLer(*FLink, FGravando))
        return;
    bool gravou = true;
    {
        TGravando gravando(FGravando);
        try {
            if (Vazio())
                c->limpar();
            else
                c->definir(QVariant(Data()));
        } catch (const std::exception& e) {
            ErroTema(QStringLiteral("TCampoDataDB ") + FLink->nomeDoCampo(), e);
            gravou = false;
        }
    }
    // Tested outside the block above, since Ler returns at once while FGravando is set.
    if (!gravou)
        Ler(); // what the field really holds
}

void TCampoDataDB::SetData(const QDate& v)
{
    TCampoData::SetData(v);
    if (!FGravando && FLink->podeEscrever())
        Escrever();
}

void TCampoDataDB::LimpouPeloOperador()
{
    TCampoData::LimpouPeloOperador();
    if (!FGravando && FLink->podeEscrever())
        Escrever();
}

void TCampoDataDB::Entregar()
{
    // An empty box hands over nothing here; the operator's clearing is written in
    // LimpouPeloOperador.
    if (Campo() && !Vazio() && !FGravando)
        Escrever();
}

} // namespace kalvo
