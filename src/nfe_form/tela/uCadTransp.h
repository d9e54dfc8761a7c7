#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace kalvo {

class TBotaoBS;
class TCampoListaDB;
class TEditDB;
class TGradeBS;
class TKvCEP;

// The boxes the form shows, replaceable by tests; the shell's by default.
struct TCaixasTransp {
    std::function<void(const QString&titulo, const QString&texto)> info, aviso, erro;
    // True for "Sim".
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    TCaixasTransp();
};

// "Cadastro de Transportadora / Motorista": one carrier of the shared carrier dataset, which
// the caller puts into insertion or edit before showing it, with its drivers typed in a grid.
// F2 in the CNPJ or the CEP fills the rest, F5 saves, Esc asks before leaving.
class TfrmCadTransp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCadTransp(QWidget* pai = nullptr);
    ~TfrmCadTransp() override;

    TKvCEP& KvCEP1() const;

    void TrocouPessoa();
    void BitBtn2Click();
    void btnBuscaCNPJClick();
    void cxGravarClick();
    void cxSairClick();

    TCampoListaDB *DBComboBox1, *cbCidade, *cbUF;
    TEditDB *edtCNPJ, *edtIE, *edtCodigo, *edtNome, *DBEdit22, *edtCEP, *edtEndereco, *edtNumero, *edtBairro,
        *edtCodCidade;
    TBotaoBS *btnBuscaCNPJ, *BitBtn2, *btnGravar, *btnSair;
    TGradeBS* grdMotoristas;
    TCaixasTransp caixas;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void KvCEP1BuscaEfetuada();
    void AbrirListas();
    // The typed texts that are not yet in their fields.
    void Consolidar();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The window of the start-up's module table, kept until exit; no screen shows it.
extern TfrmCadTransp* frmCadTransp;
void CriarFrmCadTransp();
void LiberarFrmCadTransp();

} // namespace kalvo
