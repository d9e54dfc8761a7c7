#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// The CF-e pass of the outcome page's issue on a SAT or MF-e terminal: the device's status, the
// coupon built and sent, recorded on the sale's fiscal record and committed before its extract
// prints. A sale-data command's session is on the record before the device is called, so an
// answer lost on the way is asked for again instead of issuing a second coupon.
namespace kalvo {

class TFechaVenda;
class TKvSAT;
class TDMSat;
struct TChamadasDaEmissao;

// What the pass shows; unset, nothing is shown.
struct TChamadasDaEmissaoCFe {
    std::function<void(const QString& titulo, const QString& texto)> MostrarInfo;
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    std::function<void(const QString& texto, int porcento)> MostrarProgresso;
};

class TEmissaoCFe {
public:
    TEmissaoCFe(TFechaVenda& fechamento, qint64 venda, TKvSAT& sat, TChamadasDaEmissaoCFe chamadas);

    // Right after the issue prepared the sale's record and rows. True when the sale's coupon is
    // recorded and the sale closed; false when the record has no item and nothing was sent. Raises the operator's text on every failure before the record;
    // a printer that fails after it is only told.
    bool Emitir();
    // The coupon in the component on the sale's record, committed; then the sale closed.
    void GravarCFe();

private:
    void Progresso(const QString& texto, int porcento) const;
    void ConferirEquipamento();
    void GravarSessao(int sessao);
    void ImprimirExtrato();

    TFechaVenda& fv_;
    qint64 venda_;
    TKvSAT& sat_;
    TChamadasDaEmissaoCFe ch_;
    qint64 registro_ = 0;
};

// Binds the SAT set-up and CF-e pass to the SAT data module; the messages and progress
// go through `ch`'s own calls, set before this one.
void LigarEmissaoCFe(TChamadasDaEmissao& ch, TFechaVenda& fechamento, qint64 venda, TDMSat& sat);

} // namespace kalvo
