/*
 * Supplies the field table shared by the location classes and the checked setters for the two
 * identifiers. A setter trims, checks under IsBacen when the text is not empty, and assigns last,
 * so a refusal keeps the old value.
 */
#include "payments/pix/api/KvPIXSchemasLocation.h"

#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXUtil.h"

namespace kalvo::pix {

TKvPIXLocationBase::TKvPIXLocationBase(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

// Covers the fields of all the derived classes, including those a given class offers no getter
// for.
TKvPIXCampos TKvPIXLocationBase::Campos()
{
    // Written in table order, read as "id", "txid", "location", "tipoCob", "criacao", "idRec".
    return {
        {"id", &id, TKvPIXCampo::escSeDefinido, 0},
        {"tipoCob", CampoEnumPIX<TipoCobrancaParaTexto, TextoParaTipoCobranca>(tipoCob), TKvPIXCampo::escSeDefinido, 3},
        {"criacao", &criacao_, TKvPIXCampo::escSeDefinido, 4},
        {"txid", &txId_, TKvPIXCampo::escSeDefinido, 1},
        {"location", &location_, TKvPIXCampo::escSeDefinido, 2},
        {"idRec", &idRec_, TKvPIXCampo::escSeDefinido, 5}};
}

void TKvPIXLocationCompleta::SettxId(const QString& valor)
{
    const QString t = AparadoPIX(valor);
    // The minimum is 26, so an identifier of 20 characters is refused under IsBacen and stored as
    // it is otherwise.
    if (IsBacen() && !t.isEmpty())
        LevantarSeErroPIX(ConferirTxId(t, 35, 26));
    txId_ = t;
}

void TKvPIXRecLocation::SetidRec(const QString& valor)
{
    const QString t = AparadoPIX(valor);
    if (IsBacen() && !t.isEmpty())
        LevantarSeErroPIX(ConferirIdRec(t));
    idRec_ = t;
}

void TKvPIXRecLocation::AssignSchema(const TKvPIXSchema& Source)
{
    // A source that is not a TKvPIXRecLocation changes nothing and raises nothing.
    if (const auto* l = dynamic_cast<const TKvPIXRecLocation*>(&Source))
        Assign(*l);
}

} // namespace kalvo::pix
