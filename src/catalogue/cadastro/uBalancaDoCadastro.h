#pragma once

#include <QChar>
#include <QString>

// The registry's scale card and its own barcodes: the scale code built on "Gerar automático",
// the days of validity the scale prints, and the internal barcodes given when leaving the
// barcode fields.
namespace kalvo {

class TCadastroProduto;
class TDados;
struct TConfigBalanca;
namespace db {
class ConjuntoDados;
}

// The scale settings of the logged-in company: its VENDAS_PARAMETROS row as the data module
// holds it, and the value's position read from that same company's row.
TConfigBalanca ConfigBalancaDaEmpresa(TDados& dados);

// "Gerar automático": the scale code of the open product, whatever it held. A code that cannot
// be stored shows why; with no scale model and the code still blank, the warning says where to
// configure one. True when a code was stored.
bool GerarCodigoBalancaAutomatico(TCadastroProduto& cadastro);

inline constexpr int kValidadeBalancaMaxima = 365;
// What the validity field lets through: digits and backspace.
bool TeclaDaValidadeBalanca(QChar c);
// Leaving the validity field: above 365 days while editing becomes 365, with a warning line in
// the log. True when it was limited.
bool LimitarValidadeBalanca(db::ConjuntoDados& produto);

// Leaving the barcode field (and the scale and nutrition fields): a weighed product with the
// field blank gets its "777" code; the field's text goes into CODBARRA. `texto` is the field's
// text and comes back as the field must show it.
void SairDoCodigoDeBarras(db::ConjuntoDados& produto, QString& texto);
// Leaving the box barcode: blank gets the "777" code of the product; it goes into
// COD_BARRA_ATACADO, and into CODBARRA too when that is blank.
void SairDoCodigoDeBarrasDaCaixa(db::ConjuntoDados& produto, QString& texto);

} // namespace kalvo
