#pragma once

#include "register/audit/uRelatoriosAuditoria.h"

#include <QDialog>

#include <memory>

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TCampoData;
class TRelatorioHtml;

// The report of one audit view for a period, read on the central connection; nullptr with the
// operator's warning when the period is inverted or has no rows.
std::unique_ptr<TRelatorioHtml> MontarRelatorioAuditoria(TRelatorioAuditoria tipo, const QDate& inicio,
                                                         const QDate& fim, int lote, QString& aviso);

// The audit reports of a period: cancellations and deletions, who cancels most, the items
// that left the coupons, money reversals and withdrawals; restricted to one cash-register
// shift when LoteFiltro is above 0 (the summary opens it so).
class TfrmAuditoriaCancelamentos : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAuditoriaCancelamentos(QWidget* pai = nullptr);

    int LoteFiltro() const { return FLoteFiltro; }
    void SetLoteFiltro(int valor);
    void AjustaFiltro();

    // One report button: warns or opens the report.
    void Gerar(TRelatorioAuditoria tipo);

    TCabecalhoBS* Cabecalho() const { return FCabecalho; }
    TCampoData* dtIni;
    TCampoData* dtFim;
    TBotaoBS* btnCancelamentos;
    TBotaoBS* btnRanking;
    TBotaoBS* btnItens;
    TBotaoBS* btnEstornos;
    TBotaoBS* btnSangrias;
    TBotaoBS* btnFechar;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TCabecalhoBS* FCabecalho;
    int FLoteFiltro = 0;
};

} // namespace kalvo
