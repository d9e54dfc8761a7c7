#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTimer;

// The receivables browser: situation cards with their counters, the filter line, the list with
// its marks and drawing, the drawer with the title's receipts and sale items, and the keys.
namespace kalvo {

class TBotaoBS;
class TCampoData;
class TCampoLista;
class TGradeBS;
class TRodapeBS;
struct TFiltroReceber;

class TfrmConsReceber;

// The actions on the titles, bound by their own units; a button whose action is not bound is
// disabled. Each gets the browser: its parent for dialogs and its F5 once titles changed.
struct TAcoesConsReceber {
    using TAcao = std::function<void(TfrmConsReceber&)>;
    TAcao carne, boleto, baixar, lote, aviso, estornar, recibo, pedido;
    TAcao posicao; // "Posição de Recebíveis"
};

class TfrmConsReceber : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConsReceber(QWidget* pai = nullptr, TAcoesConsReceber acoes = {});
    ~TfrmConsReceber() override;

    std::array<QFrame*, 5> FCartaoSit{};
    std::array<QLabel*, 5> FNumSit{}, FRotSit{};
    TCampoLista* cbCliente;
    QLineEdit* edtLoc;
    QLabel* lblPeriodo;
    TCampoData* edtDataIni;
    TCampoData* edtDataFim;
    TBotaoBS* btnFiltrar;
    QLabel* lblAReceberRotulo;
    QLabel* lblAReceber;
    QLabel* lblRecebido;
    QLabel* lblContagem;
    QCheckBox* ChckSeleciona;
    TGradeBS* dbGrid1;
    TBotaoBS* btGaveta;
    QTabWidget* pgGaveta;
    TGradeBS* DBGrid2;
    QLabel* lblSemRecebimento;
    QTableWidget* grdProdutos;
    TBotaoBS* btnRecibo;
    TBotaoBS* btnPedido;
    TBotaoBS *btnCarne, *btnBoleto, *btnBaixar, *btnLote, *btnAviso, *btnEstornar, *btnAtualizar, *cxSair;
    TBotaoBS* btnPosicao;

    // The search box's timer: restarted on every change; tests replace both and fire BuscaVenceu.
    std::function<void()> ReiniciarBusca, PararBusca;

    int idx = -1;
    QString vOrdem = QStringLiteral(" ASC");
    int Situacao() const { return FSituacao; }
    const QStringList& CodigosDosClientes() const { return FCodCliente; }
    // The customer chosen in the list, 0 for all.
    qint64 ClienteEscolhido() const;

    void Filtrar();
    void CartaoClick(int indice);
    void dbGrid1TitleClick(int coluna);
    void dbGrid1CellClick(int linha);
    void ChckSelecionaClick();
    void GavetaClick();
    void BuscaVenceu();
    void Atualizar(); // F5: filter again and keep the current title
    void TrocouCliente();
    // A double-click on a receipt: that receipt printed again.
    void DBGrid2DblClick(int linha);
    // The filter as the screen holds it now.
    TFiltroReceber FiltroAtual() const;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void done(int r) override;

private:
    // The constructor's steps, in the order the widgets are made.
    void MontarCartoes(QWidget* corpo, int largura);
    void MontarFiltro(QWidget* corpo);
    void MontarTotais(QWidget* corpo);
    void MontarLista(QWidget* corpo, int largura);
    void MontarGaveta(QWidget* corpo, int largura);
    void MontarRodape(TRodapeBS* rodape);
    void LigarSinais();
    void CarregarClientes();
    void AtualizarContadores();
    void AtualizarPorSituacao();
    void PintarCartoes();
    void PintarTitulos();
    void AtualizarPeriodo();
    void dsCRDataChange();
    void TabSheet3Show();
    void DesenharCelula(QPainter* p, const QRect& r, int linha, int coluna);
    bool AceitaTecla(QChar c) const;

    int FSituacao = 0;
    int FColPeriodo = -1;
    QStringList FCodCliente;
    TAcoesConsReceber FAcoes;
    QTimer* FTimer;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The sale screen's receivables: the browser over `pai`, modal, in cash mode on the open lot
// while it shows; the mode is reset after it, also when it fails.
void AbrirContasAReceberDoCaixa(QWidget* pai, TAcoesConsReceber acoes = {});

} // namespace kalvo
