#pragma once

// The boleto print module: the boleto component that sale and NF-e invoice boletos are built on,
// with its print layout, and the routines every issuing screen shares: the component's settings,
// a title added for a customer, the batch registered at the bank, the PDF produced and the
// issued boleto recorded in the boleto manager. Each routine reports its own failure (a dialog
// titled "Boleto", or the error text of GerarBoleto). Main thread only.

#include "base/Currency.h"

#include <QDate>
#include <QString>

#include <memory>

namespace kalvo {

class TDados;
class TKvBoleto;
class TKvBoletoFC;

// One title as IncluiBoleto takes it; the dates of interest, discount, rebate and protest as
// text ("dd/MM/yyyy"; a text that is not a date leaves the date unset).
struct TBoletoIncluido {
    qint64 iCodCliente = 0;
    QDate dtVencimento;
    QString NumDocumento;
    Currency rValor;
    Currency rVlrJuros;
    Currency rVlrDesconto;
    Currency rVlrAbatimento;
    double rPercMulta = 0;
    QString dtJuros, dtDesconto, dtAbatimento, dtProtesto;
    QString sInstrucao01, sInstrucao02;
    QDate dtEmissao;
};

class TdmForte {
public:
    explicit TdmForte(TDados& dados);
    ~TdmForte();
    TdmForte(const TdmForte&) = delete;
    TdmForte& operator=(const TdmForte&) = delete;

    TKvBoleto& KvBoleto() const;
    TKvBoletoFC& KvBoletoReport() const;

    // The settings file "<executable>_Boleto.ini" when it exists, the print layout bound and the
    // registration log folder "Boleto/Logs".
    void CarregarParametrosBoleto();
    void ZerarListaBoleto();
    // True when the title was added; CodBarras the barcode it will carry. A customer that does
    // not exist adds nothing and answers False.
    bool IncluiBoleto(const TBoletoIncluido& ATitulo, QString& CodBarras);
    // True when the bank accepted the batch; the answer written to "Boleto/RetornoRegistro.txt".
    bool RegistraBoleto();
    // The first title's PDF in "Boleto/MMyyyy" (or the bank's own PDF), printed or opened when
    // bImprimir; a failure leaves its text in sErro.
    void GerarBoleto(QString& sPath, QString& sErro, bool bImprimir);
    // Records the first title of the list; the caller commits. False after the error dialog.
    bool GravarNoGerenciadorBoleto(const QString& sOrigem, const QString& sPath, qint64 iCodCReceber,
                                   qint64 iCodNFeFatura, const QString& CodigoBarras, const QString& AStatus);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The module created at start-up; null before and after.
extern TdmForte* dmForte;
void CriarDmForte();
void LiberarDmForte() noexcept;

// The print layouts by index, as BOLETO_PARAMETROS names them; -1 for another name.
int IndiceDoLayoutBoleto(const QString& nome);

} // namespace kalvo
