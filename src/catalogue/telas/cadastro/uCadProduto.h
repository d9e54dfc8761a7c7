#pragma once

// "Cadastro de Produtos": the product registry's form over TCadastroProduto — the header, the
// always-visible card "Geral", the side navigation over a stack of sections whose inner sheets
// are chosen through tab strips, the status line and the footer keys.

#include "catalogue/cadastro/uNavegacaoProduto.h"
#include "catalogue/telas/uTabelasProduto.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace kalvo {

class TAbasBS;
class TGradeDoCadastro;
class TPainelPrecoPorTabela;
class TPerguntaNCM;
class TBotaoBS;
class TCadastroProduto;
class TCampoListaDB;
class TCartaoBalanca;
class TEtiquetasDoCadProduto;
class TCheckBoxDB;
class TConsultaDoCadProduto;
class TFotoDoCadProduto;
class TDados;
class TEditDB;
class TMemoDB;
class TPainelBS;
namespace db {
class ConsultaDados;
}

// The registries this form reaches that live in other modules, bound where they exist. Unbound,
// the supplier's quick registration says the person registry is missing and drops its row.
struct TLigacoesCadastroProduto {
    // The person registry on the shared people dataset's new row, modally.
    std::function<void(QWidget* pai)> CadastrarPessoa;
};
TLigacoesCadastroProduto& LigacoesCadastroProduto();

class TFrmCadProduto : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCadProduto(TDados& dados, QWidget* pai = nullptr);
    ~TFrmCadProduto() override;

    // The callers' openings: a product of the catalogue in edit, or a new one (the sale screen's
    // with its own defaults and its switches locked), shown modally and released.
    static void EditarProduto(qint64 codigo, QWidget* pai);
    static void NovoProduto(QWidget* pai);
    static void NovoProdutoPelaVenda(QWidget* pai);

    TCadastroProduto& Cadastro() const { return *FCadastro; }
    // The photo box and the barcode lookup.
    TFotoDoCadProduto& Foto() const { return *FFoto; }
    TConsultaDoCadProduto& Consulta() const { return *FConsulta; }
    db::ConsultaDados& qryProdutos() const;
    const TNavegacaoProduto& Navegacao() const { return FNavegacao; }
    // 1: the cost field gets the focus when the form shows.
    int Tag = 0;

    // The lookup windows, replaceable by tests; TfrmTabelaProduto modally by default.
    std::function<void(TTabelaProduto, QWidget* pai)> abrirTabela;

    // Handlers the other parts of the form and the tests reach.
    void cxGravarClick();
    void cxSairClick();
    void btnMenuLateralClick(int tag);
    void IrParaNav(int i);
    void AtualizarAbasPorOpcoes();
    void CarregarListas();
    void CadastrarTabela(TTabelaProduto tabela);
    void CadastrarFornecedor();
    void lblSeriesDoProdutoClick();
    void MovimentacaoClick();
    void EmbalagemClick();
    void DescricaoSaiu();
    QWidget* PaginaDaSecao(TSecaoProduto secao) const;
    QWidget* PaginaDaAba(TAbaProduto aba) const;
    TAbasBS* FaixaDaSecao(TSecaoProduto secao) const;
    QString TextoDoCabecalho(const char* nome) const;
    // The price-table panel, made on first use inside "Tab. Preço", on the product shown.
    TPainelPrecoPorTabela* CarregarPrecosPorTabela();
    // The lots' sheet: its grid with the four columns and the date masks.
    void CriarAbaLotes(QVBoxLayout* folha);
    // A stock sheet chosen: the grade or the lots read again for the product.
    void pcEstoqueChange();

    // Taxation: the NCM asked from the description and by the magnifier, the deferred
    // confirmation, the official description, the service sheet, the NAT_REC table and the copy
    // of another product's taxation.
    TPerguntaNCM& PerguntaNCM() const { return *FPerguntaNCM; }
    void verifica_ncm();
    void ConfirmarNCMPendente();
    void AtualizarDescricaoNCM();
    void AtualizaAbaServico();
    void btnAjudaNatRecClick();
    void cxReplicarTribClick();
    // The fiscal status line: refreshed 400 ms after the last change; a click with pending
    // findings goes to "Tributação".
    void AtualizarStatusFiscal();
    void StatusFiscalClick();
    int PendenciasFiscais() const { return FPendenciasFiscais; }
    // The validation the status line runs, replaceable by tests; the record's by default.
    std::function<bool(QString& mensagem)> validarTributacao;
    // The product search of the replication, replaceable by tests: answers in TDados::vCodProduto.
    std::function<void()> pesquisarProduto;
    QTimer* tmrStatusFiscal = nullptr;

    // The controls the callers and the other parts name.
    QLineEdit* DBEdit24 = nullptr; // the code in the header
    QLabel* Dtcadastro = nullptr;
    TEditDB* edtDescricao = nullptr;
    TEditDB* edtCodBarra = nullptr;
    TBotaoBS* btnCons = nullptr; // the barcode lookup
    TEditDB* edtReferencia = nullptr;
    TEditDB* edtPrCusto = nullptr; // "R$ Compra"
    TEditDB* edtEstoqueInicial = nullptr;
    TCampoListaDB* cbTipo = nullptr;
    TCampoListaDB* cbMarca = nullptr;
    TCampoListaDB* cbGrupo = nullptr;
    TCampoListaDB* cbFornecedor = nullptr;
    TCampoListaDB* cbUnidade = nullptr;
    TCampoListaDB* cbPrincipio = nullptr;
    TBotaoBS* btnNovaMarca = nullptr;
    TBotaoBS* btnNovoGrupo = nullptr;
    TBotaoBS* btnNovoFornecedor = nullptr;
    TBotaoBS* btnNovaUnidade = nullptr;
    TBotaoBS* btnNovoPrincipio = nullptr;
    TCheckBoxDB* DBCheckBox_GradeLote = nullptr;
    TCheckBoxDB* DBCheckBox_Composicao = nullptr;
    TCheckBoxDB* chkLote = nullptr;
    TCheckBoxDB* chkServico = nullptr;
    TCheckBoxDB* chkRemedio = nullptr;
    TCheckBoxDB* chkCombustivel = nullptr;
    TCheckBoxDB* chkTabPreco = nullptr;
    TCheckBoxDB* chkFabricado = nullptr;
    TCheckBoxDB* chkPesado = nullptr;
    QWidget* cardMedicamento = nullptr;
    QTableView* gradeComposicao = nullptr;
    QLabel* lblTotalCustoKit = nullptr;
    QTableView* gradeGrade = nullptr;
    QLabel* lblTotalGrade = nullptr;
    QTableView* DBGridLote = nullptr;
    TBotaoBS* btnValidadeIndefinida = nullptr;
    TBotaoBS* btnLimparPromocao = nullptr;
    TPainelPrecoPorTabela* FPainelPreco = nullptr;
    TMemoDB* memoAplicacao = nullptr;
    QLabel* lblStatusFiscal = nullptr;
    QWidget* pnlStatusFiscal = nullptr;
    QLineEdit* edtDescricaoNCM = nullptr;
    TBotaoBS* btnncm = nullptr;
    TBotaoBS* btnAjudaNatRec = nullptr;
    QLabel* lblServico1 = nullptr;
    QLabel* lblServico2 = nullptr;
    std::array<TBotaoBS*, 5> FNav{};
    TBotaoBS* cxGravar = nullptr;
    TBotaoBS* cxMovimentacao = nullptr;
    TBotaoBS* cxEtiquetas = nullptr;
    TBotaoBS* cxEmbalagem = nullptr;
    TBotaoBS* cxFotoReferencia = nullptr;
    TBotaoBS* cxReplicar = nullptr;
    TBotaoBS* cxSair = nullptr;
    // The scale card of "Balança" and the two label buttons' routines.
    TCartaoBalanca* cardBalanca = nullptr;
    std::unique_ptr<TEtiquetasDoCadProduto> Etiquetas;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override;

private:
    bool FormKeyDown(QObject* alvo, int tecla, Qt::KeyboardModifiers mod);
    friend class TMontagemCadProduto;
    void Montar();
    // A section's strip chose a sheet; an option of "Complementar" was clicked.
    void FaixaTrocada(TSecaoProduto secao);
    void OpcaoClicada(TCheckBoxDB* c);
    void PrepararNavegacao();
    void MarcarNavAtivo(int i);
    void MostrarEstado();
    void AtualizarAbas(TSecaoProduto secao);
    void AtualizarTodasAbas();
    void AtualizarCabecalho();
    void AjustarLargurasDasGrades();
    void FormShow();
    void RegistroMudou();
    void Ligar(QWidget* w);

    std::unique_ptr<TCadastroProduto> FCadastro;
    TDados& FDados;
    TNavegacaoProduto FNavegacao;
    std::array<QStackedWidget*, kSecoesProduto> FPCs{};
    std::array<TAbasBS*, kSecoesProduto> FAbas{};
    std::map<TAbaProduto, QWidget*> FPaginas;
    QStackedWidget* FCorpo = nullptr;
    std::map<QString, QLabel*> FCabecalho;
    std::vector<std::pair<QTableView*, QString>> FGrades;
    std::vector<std::pair<QTableView*, QStringList>> FColunas;
    TGradeDoCadastro* FGradeDoCadastro = nullptr; // owned by its grid
    std::unique_ptr<TPerguntaNCM> FPerguntaNCM;
    TFotoDoCadProduto* FFoto = nullptr;         // owned by the form
    TConsultaDoCadProduto* FConsulta = nullptr; // owned by the form
    QString FNCMMostrado;
    int FPendenciasFiscais = 0;
    bool FAtualizandoStatus = false;
    bool FSaindoDaDescricao = false;
    bool FLotesIndisponiveis = false;
    bool FCarregando = true;
    bool FMostrado = false;
    bool FFechando = false;
    struct Observador;
    std::unique_ptr<Observador> FObservador;
};

// The open registry form (the grade generator and the label routine reach it here).
extern TFrmCadProduto* FrmCadProduto;

} // namespace kalvo
