#pragma once

// Each bank's part of the boleto: the 25-digit free field as a table of positions, the nosso
// número with the bank's own check digit, and what the printed boleto shows of the bank.

#include "people/boleto/KvBoletoTipos.h"

#include <QString>

namespace kalvo {

class TKvBoleto;
struct TKvTitulo;

// False for the banks that number and build their boletos themselves (Cora, Asaas): no local
// barcode, line or print.
bool BancoMontaBoletoLocal(TKvTipoCobranca tipo);

// The digits of the nosso número the bank's layout holds, without its check digit (the Banco
// do Brasil's by the size of the agreement: 4 and 6 digits leave 7 and 5, 7 digits leave 10).
int TamanhoDoNossoNumero(TKvTipoCobranca tipo, const QString& convenio = {});

// Throws Exception naming the field: a letter where digits go, a field longer than the
// layout's place for it, an agreement of a size the layout does not know.
QString CampoLivreDoBanco(const TKvBoleto& boleto, const TKvTitulo& titulo);
QString NossoNumeroImpresso(const TKvBoleto& boleto, const TKvTitulo& titulo);
QString CampoCedenteImpresso(const TKvBoleto& boleto, const TKvTitulo& titulo);

// "001-9": the number and its mod-11 digit (10 is X).
QString NumeroDoBancoImpresso(int numero);
// The name printed beside the bank's logo when there is no logo file.
QString NomeDoBancoImpresso(TKvTipoCobranca tipo);

} // namespace kalvo
