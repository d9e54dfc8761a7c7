#pragma once

#include "catalogue/embalagem/uRegrasEmbalagem.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace kalvo {

class TBotaoBS;
class TfrmLayoutsEtiqueta;

// "Cadastro de Embalagem": the packagings of a product per company, their activation, a unique
// auxiliary code on request, and the packaging label through the layouts of its folder.
class TfrmEmbalagem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEmbalagem(QWidget* pai = nullptr);
    ~TfrmEmbalagem() override;

    int FProdutoInicial = 0;
    int FEmpresaInicial = 0;
    bool FEditando = false;
    qint64 FCodigoEditando = 0;
    std::vector<int> FCodProduto;
    std::vector<int> FCodEmpresa;

    void CarregarListas();
    void Novo();
    void Editar();
    void Salvar();
    void MudarSituacao(bool ativo);
    void ImprimirEtiqueta();
    void GerarAuxiliar();
    void CarregarEmbalagens();
    // The code of the list's current row; 0 when none.
    qint64 CodigoAtual() const;
    int ProdutoEscolhido() const;
    int EmpresaEscolhida() const;
    void EscolherProduto(int codigo);
    void EscolherEmpresa(int codigo);

    // What a test stands in for: the random draw, the messages, the chooser and what follows it.
    TSorteioAuxiliar sortear;
    std::function<void(const QString& tipo, const QString& titulo, const QString& texto)> mostrarMensagem;
    std::function<void(TfrmLayoutsEtiqueta& escolha)> escolherLayout; // default: exec()
    std::function<void(const QString& arquivo)> abrirNoEditor;        // default: QDesktopServices
    std::function<void(const QString& arquivo, const TEtiquetaEmbalagem& e)> mostrarEtiqueta; // default: preview

    QLabel* lblTitulo;
    QLineEdit* edtCodigo;
    QLineEdit* edtEmbalagem;
    QLineEdit* edtUniMedida;
    QLineEdit* edtAuxiliar;
    QLineEdit* edtQuantidade;
    QLineEdit* edtPreco;
    QComboBox* cbProduto;
    QComboBox* cbEmpresa;
    QCheckBox* chkEanTributavel;
    QTableWidget* DBGridLista;
    TBotaoBS *btnSalvar, *btnNovo, *btnEditar, *btnAtivar, *btnDesativar, *btnImprimirEtiquetas, *btnFechar;
    QWidget* btnGerarAuxiliar;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Mensagem(const QString& tipo, const QString& titulo, const QString& texto);
    void Executar(const std::function<void()>& acao);
    bool FSincronizando = false;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Dims the window behind, shows the form modally for the product and company (0 = none) and frees it.
void AbrirCadastroEmbalagem(int aProduto, int aEmpresa);

// The form created once at start-up.
extern TfrmEmbalagem* frmEmbalagem;
void CriarFrmEmbalagem();
void LiberarFrmEmbalagem();

} // namespace kalvo
