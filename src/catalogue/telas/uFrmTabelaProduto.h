#pragma once

#include "catalogue/telas/uTabelasProduto.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;

namespace kalvo {

namespace db {
class ConsultaDados;
class ModeloDados;
}
class TBotaoBS;
class TRodapeBS;
struct TRelatorioPreparado;

// The boxes and the preview the lookup windows show, replaceable by tests; the shell's by default.
struct TCaixasTabela {
    std::function<void(const QString& titulo, const QString& texto)> aviso;
    std::function<void(const QString& titulo, const QString& texto)> info;
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    std::function<void(const TRelatorioPreparado& relatorio, const QString& titulo)> previa;
    TCaixasTabela();
};

// One lookup window of the product registry (groups, brands, active ingredients, units) over
// its shared dataset of the data module, which stays open on the row the operator stopped on.
// Shown modally by the product form; its object name is the member's class name.
class TfrmTabelaProduto : public QDialog {
public:
    explicit TfrmTabelaProduto(TTabelaProduto tabela, QWidget* dono = nullptr);
    ~TfrmTabelaProduto() override;

    const TMembroTabela& Membro() const { return FMembro; }
    const TOrdemTabela& Ordem() const { return FOrdem; }
    db::ConsultaDados& Dados() const { return FDados; }
    bool NoCadastro() const;

    void Pesquisar();
    void DBGrid1TitleClick(int coluna); // 0 the code, 1 the description
    void bbNovoClick();
    void bbAlterarClick();
    void btnGravarClick();
    void btnCancelarClick();
    void btnImpClick();

    TCaixasTabela caixas;

    QStackedWidget* pgcPrincipal = nullptr;
    QLabel* lblLoc = nullptr;
    QLineEdit* edtLoc = nullptr;
    QLabel* lblNota = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLineEdit* edtCodigo = nullptr;
    QLineEdit* edtNome = nullptr;
    QCheckBox* chkAtivo = nullptr;
    TBotaoBS* bbNovo = nullptr;
    TBotaoBS* bbAlterar = nullptr;
    TBotaoBS* btnImp = nullptr;
    TBotaoBS* bbSair = nullptr;
    TBotaoBS* btnGravar = nullptr;
    TBotaoBS* btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void MontarLista(QWidget* lista);
    void MontarCadastro(QWidget* cadastro);
    void MontarRodape();
    void LigarSinais();
    bool FormKeyDown(QKeyEvent* e);
    void AplicarPermissoes();
    void MostrarPagina(bool cadastro);
    void AtualizarTitulos();

    const TMembroTabela& FMembro;
    db::ConsultaDados& FDados;
    TOrdemTabela FOrdem;
    bool FTituloClicado = false;
    bool FPodeIncluir = true;
    bool FPodeAlterar = true;
    TRodapeBS* FRodape = nullptr;
    db::ModeloDados* FModelo = nullptr;
    class Cores;
    Cores* FCores = nullptr;
};

} // namespace kalvo
