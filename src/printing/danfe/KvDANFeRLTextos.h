#pragma once

// The texts of a note that the A4 DANFE layouts share: number, series, key, protocol, the
// parties' lines and the approximate taxes.

#include "base/Currency.h"

#include <QString>
#include <QStringList>

namespace kalvo {
class TKvNFeDANFEClass;
namespace nfe {
class TNFe;
}
} // namespace kalvo

namespace kalvo::danfe {

// "000.000.123" with FormatarNumeroDocumento, else the plain number.
QString NumeroDaNota(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota);
QString SerieDaNota(const nfe::TNFe& nota); // "001"
QString ChaveDaNota(const nfe::TNFe& nota); // the 44 digits
// The caller's protocol text when set, else the note's protocol with its date and time.
QString TextoDoProtocolo(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota);
// Street, number and complement; district and postal code; town and state; phone.
QStringList EnderecoDoEmitente(const nfe::TNFe& nota);
QString EnderecoDoDestinatario(const nfe::TNFe& nota); // street, number and complement
QString Dinheiro(Currency valor);                      // "1.234,50"
// The caller's federal, state and municipal values when any is set, else the note's total.
Currency TotalDosTributos(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota);
// What goes to the additional data: the builders' boxes, then the taxes shown apart.
QString DadosAdicionais(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota);

} // namespace kalvo::danfe
