#pragma once

#include "base/Currency.h"

#include <QString>
#include <functional>

// The PIX charge of a sale's PIX lines before it concludes: what it gives the charge window,
// and what it reaches of the PIX module, bound at start-up.
namespace kalvo {

// The dynamic charge window's inputs for one sale.
struct TCobrancaPixDaVenda {
    Currency rValorTotalPix;
    qint64 iCodVenda = 0;
    int iBanco = 0;
    QString sDescricao;
    QString sNome, sDoc; // empty unless the sale carries a valid consumer document
};

// The static code window's inputs for one sale.
struct TPixEstaticoDaVenda {
    Currency rValorTotalPix;
    QString iCodVenda; // the sale code, the code's txid
    QString nVenda;    // "PV" + the sale code
};

// Unset: the terminal has no PIX module, and a sale with PIX lines cannot conclude.
struct TLigacoesPixDaVenda {
    // The provider's settings can be used; otherwise the module's text in msg.
    std::function<bool(int banco, QString& msg)> ConfiguracaoValida;
    // Shows the dynamic charge window modally; true when it approved the whole PIX total.
    std::function<bool(const TCobrancaPixDaVenda& cobranca)> CobrarDinamico;
    // Shows the static code window modally; true when the operator confirmed the PIX received.
    // sDirQrCodePNG comes back as the window's picture file.
    std::function<bool(const TPixEstaticoDaVenda& pix, QString& sDirQrCodePNG)> CobrarEstatico;
};
TLigacoesPixDaVenda& LigacoesPixDaVenda();

// The consumer document without blanks, "(", ")", ",", "-", "." and "/".
QString DocumentoSemSeparadores(const QString& texto);
// 11 characters checked as a CPF, 14 as a CNPJ; empty or any other length is not valid.
bool DocumentoValido(const QString& texto);
// EMPRESA.API_PIX_BANCO as text: 0 when empty or not a number.
int BancoPixDaEmpresa(const QString& valor);

} // namespace kalvo
