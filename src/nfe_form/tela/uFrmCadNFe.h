#pragma once

// "Emissão de NFe": the NF-e editor's form over TEditorNFe — the header with the state pill and
// the key line, the document and item tab strips, the item grid, the footer keys and the DANFE's
// print choice.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;

namespace kalvo {

class TAbasBS;
class TBotaoBS;
class TCaixaPercentualDesconto;
class TPainelLancamentoNFe;
class TCampoDataDB;
class TCampoListaDB;
class TCheckBoxDB;
class TEditDB;
class TDados;
class TEditorNFe;
class TEscolhaImpressaoNFe;
class TGradeBS;
class TMenuBS;
class TPainelBS;
class TRodapeBS;

// The registries the editor's buttons reach, bound where those registries exist. Unbound, or
// without the user's right to register (TDados.vLiberaProduto, vLiberaPessoa), F7 and F9 stay
// hidden.
struct TLigacoesCadastroNFe {
    std::function<void(QWidget* pai)> CadastrarProduto;              // a new product, modally
    std::function<void(QWidget* pai, qint64 produto)> EditarProduto; // the item's product
    std::function<void(QWidget* pai)> CadastrarPessoa;
    // The customer chosen in the search; nothing when the operator left without one.
    std::function<std::optional<qint64>(QWidget* pai)> ConsultarCliente;
};
TLigacoesCadastroNFe& LigacoesCadastroNFe();

// The boxes the form shows, replaceable by tests; the shell's by default.
struct TCaixasNFe {
    std::function<void(const QString&titulo, const QString&texto)> aviso, erro, info;
    std::function<bool(const QString&titulo, const QString&texto, const QString&nao, const QString&sim)> confirmar,
        confirmarPerigo;
    // The send's messages with their footnote or detail lines; `tipo` is a TTipoDialogo.
    std::function<void(int tipo, const QString& titulo, const QString& texto, const QString& nota,
                       const QStringList& detalhes)>
        mensagem;
    // True while the program works on the computer's copy of the database.
    std::function<bool()> naCopia;
    TCaixasNFe();
};

// The pill with the note's state: the text centred on its colour, no border.
class TPastilhaNFe : public QWidget {
    Q_OBJECT
public:
    explicit TPastilhaNFe(QWidget* pai);
    void Definir(const QString& texto, const QColor& cor);
    const QString& Texto() const { return FTexto; }
    const QColor& Cor() const { return FCor; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString FTexto;
    QColor FCor;
};

class TfrmCadNFe : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCadNFe(TDados& dados, QWidget* pai = nullptr);
    ~TfrmCadNFe() override;

    // The callers' openings: the form made, opened on the note and shown modally. The payment
    // screen's answers whether the note came out issued ("2" or "7").
    static bool AbrirDoPagamento(TDados& dados, qint64 nota, QWidget* pai = nullptr);
    // The returns' note: F2 on and F3 off until it is saved, items, header, number and pages open.
    static void AbrirDaDevolucao(TDados& dados, qint64 nota, QWidget* pai = nullptr);
    void AbrirParaConferir();

    // The note into the form (the caller's opening, before ShowModal).
    void Abrir(qint64 nota);
    TEditorNFe& Editor() const;

    void AtualizarBotoes();
    void AplicarSituacao();
    void TravarDocumento(bool travar);
    bool DocumentoTravado() const;
    void AtualizarPastilha();
    void SincronizarAbas();
    void AjustarColunasDosItens();
    void OrdenarColunasDosItens();
    // The client, natureza and carrier lists from the editor's datasets, and the CFOP box's place.
    void CarregarListas();
    void PosicionarCFOP();

    void MostrarEscolhaImpressao();
    void FecharEscolhaImpressao();
    bool EscolhaImpressaoVisivel() const;

    // Footer and registry actions.
    void btnGravarClick();
    void btnTransmitirClick();
    void btnProdutosClick();
    void btnPessoasClick();
    void SomenteViaTarvela();
    void btBuscarClienteClick();
    void Ajuda(const QString& referencia);
    void ExcluirItemDaGrade();
    void ItemClicadoDuasVezes();
    // The quick search list of the entry pane, shown by it; Esc hides it first.
    std::function<bool()> ListaDeBuscaVisivel;
    std::function<void()> EsconderListaDeBusca;

    TCaixasNFe caixas;
    // Runs the send, print and mirror; bound by whoever builds the NF-e component.
    std::function<void()> AoTransmitir, AoImprimirNormal, AoImprimirSimplificado, AoEspelho;

    TPainelBS *pnCabecalho, *cartaoCabecalhoNota;
    TPastilhaNFe* pastilhaSituacao;
    QLabel *lbTitulo, *lbChaveAcesso;
    TCampoListaDB *cbCliente, *cbFinalidade, *cbMovimento, *cbFormaPgto, *cbMeioPgto, *cbNatureza, *dbTransp, *cbFrete;
    // The card payment data of the note, on "Pagamento".
    TCampoListaDB *cbIntegra, *cbBandeira;
    TEditDB *edtCFOP, *edtNumero, *edtSerie, *edtUF, *edtCNPJ, *edtPedido, *dbDesconto, *dbReferencia;
    TCampoDataDB *dtEmissao, *dtSaida;
    QLabel *lbCFOP, *lbNatureza;
    QLineEdit* edtParcela;
    TCheckBoxDB* chkConsumidorFinal;
    QCheckBox* cbxGRECEBER;
    TBotaoBS *btBuscarCliente, *btAjudaConsumidor, *btAjudaBaseICMS, *btAjudaFinalidade, *btCadTransp, *btBoletos,
        *btGerarParcelas;
    QTabWidget *PageControl1, *PageControl2;
    TAbasBS *abasDocumento, *abasItens;
    QWidget *tsItens, *tsImpostos, *tsPagamento;
    // The quick item-entry pane's place, above the item grid.
    QWidget* Panel5;
    TPainelLancamentoNFe* painelLancamento;
    // The discount percentage box's place, beside dbDesconto on "Totais".
    QWidget* PanelPercentualDesconto;
    TCaixaPercentualDesconto* caixaPercentual;
    TGradeBS *DBGridEh1, *grdFatura;
    TRodapeBS* rodapeAcoes;
    TBotaoBS *btnGravar, *btnImportar, *btnTransmitir, *btnEspelho, *btnImprimir, *btnProdutos, *btnPessoas, *btnTransp,
        *btnSair;
    TMenuBS* menuFatura;
    TEscolhaImpressaoNFe* FCartaoImp = nullptr;
    QString pergunta;

    struct Impl;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void LigarChassi();
    // The chassis' steps, in the order the widgets are made (which is also the tab order).
    void MontarCabecalho(QVBoxLayout* raiz);
    void MontarCartaoDaNota(QVBoxLayout* raiz);
    void MontarAbasDoDocumento(QVBoxLayout* raiz);
    void MontarTotais();
    void MontarTransportadora();
    void MontarAbasDosItens(QVBoxLayout* raiz);
    void MontarLancamento(QVBoxLayout* pagina);
    void MontarGradeDosItens(QVBoxLayout* pagina);
    void MontarImpostos();
    void MontarPagamento();
    void MontarRodape(QVBoxLayout* raiz);
    void MontarEscolhaImpressao();
    void LigarEnvioEImpressao();
    bool Tecla(int tecla);
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
