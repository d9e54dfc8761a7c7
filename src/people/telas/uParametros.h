#pragma once

#include "people/telas/uMolduraReceber.h"

#include <QDialog>

class QCheckBox;
class QLabel;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TCampoData;
class TCampoLista;
class TPainelBS;
class TRelatorioHtml;
struct TFiltrosHistorico;

// The sales and purchase history window: the filters of one of four kinds (`vtipo`) and the
// HTML report they produce. Created at start-up, shown by no screen of this program.
class TFrmParametros : public QDialog {
    Q_OBJECT
public:
    explicit TFrmParametros(QWidget* pai = nullptr);
    ~TFrmParametros() override;

    // "1" sales by customer, "2" by seller, "3" purchases by supplier, "4" sales by customer
    // and seller; set by the opener before showing.
    QString vtipo;
    // Chosen in the customer and supplier lists at the first activation (0: all).
    qint64 CodigoInicial = 0;

    // F4: runs the report of the chosen filters.
    void GerarRelatorio();
    TFiltrosHistorico Filtros() const;
    // The code of the list's chosen row; 0 (all) when nothing is chosen.
    static qint64 CodigoEscolhido(const TCampoLista* lista);

    TCabecalhoBS* pnCabecalhoPar;
    TPainelBS* pnFiltros;
    QLabel* lblCliente;
    TCampoLista* cpCliente;
    QLabel* lblVendedor;
    TCampoLista* cpVendedor;
    QLabel* lblFornecedor;
    TCampoLista* cpFornecedor;
    QCheckBox* chkPeriodo;
    TCampoData* cpDtIni;
    QLabel* lblAte;
    TCampoData* cpDtFim;
    QLabel* lblOrdem;
    TCampoLista* cpOrdem;
    QLabel* lblTipo;
    TCampoLista* cpTipo;
    TBotaoBS* btnImprimir;
    TBotaoBS* btnFechar;
    TCaixasReceber caixas;
    // The finished report; opens it in the viewer by default.
    std::function<void(TRelatorioHtml& relatorio)> abrir;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Ativar();
    void ArrumarFiltros();
    void PeriodoMudou();

    bool FPrimeiraAtivacao = true;
};

// The start-up's module: the one window, created once and kept until exit.
void CriarFrmParametros();
void LiberarFrmParametros();
TFrmParametros* FrmParametros();

} // namespace kalvo
