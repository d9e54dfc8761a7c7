/*
 * Declares the dialog that gathers the sizes, colour, balance and storage mode for the automatic
 * grid and keeps a live preview of the outcome. Abrir is the usual way in; the click handlers,
 * controls and Entrada are public, so the dialog can also be driven from code. FTipoTam and FModo
 * hold the two choices, and the rest of the input is read from the controls when needed.
 */
#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TCadastroProduto;
class TGradeAutomatica;
struct TEntradaGrade;

// "Gerar Grade Automática": every size of the product open in the registry in one go, as rows
// of its grade or as products of their own.
class Tfrmgradeauto : public QDialog {
    Q_OBJECT
public:
    Tfrmgradeauto(TCadastroProduto& cadastro, QWidget* pai = nullptr);
    // Defined in the .cpp because TGradeAutomatica is incomplete here and the unique_ptr needs the
    // full type to delete it.
    ~Tfrmgradeauto() override;

    // Created, shown modally and released.
    static void Abrir(TCadastroProduto& cadastro, QWidget* pai);

    TGradeAutomatica& Gerador() const { return *FGerador; }
    TEntradaGrade Entrada() const;

    void TipoClick(int tag);
    void ModoClick(int tag);
    void CampoMudou();
    void GerarClick();
    void SairClick();

    TBotaoBS *btnTipo0 = nullptr, *btnTipo1 = nullptr, *btnModo0 = nullptr, *btnModo1 = nullptr, *btnGerar = nullptr,
             *btnSair = nullptr;
    QLineEdit *edTamInicial = nullptr, *edTamFinal = nullptr, *edTamLista = nullptr, *edCor = nullptr,
              *edSaldo = nullptr;
    QComboBox* cbDupla = nullptr;
    QLabel *lblDicaModo = nullptr, *lblPreviaTitulo = nullptr, *lblPreviaPrincipal = nullptr,
           *lblPreviaDetalhe = nullptr, *lblProduto = nullptr, *lblCodigo = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void LigarCaixas();
    QWidget* MontarProduto(QWidget* corpo);
    QWidget* MontarTamanhos(QWidget* corpo);
    QWidget* MontarModo(QWidget* corpo);
    QWidget* MontarPrevia(QWidget* corpo);
    void MontarRodape(QVBoxLayout* raiz);
    TBotaoBS* Opcao(QWidget* pai, const char* nome, const char* texto, const char* dica, int tag,
                    void (Tfrmgradeauto::*clique)(int));
    QLineEdit* Edit(QWidget* pai, const char* nome, const char* texto, bool soDigito);
    void FormShow();
    void AtualizarPrevia();

    // Held by reference, so the registry must outlive the dialog.
    TCadastroProduto& FCadastro;
    std::unique_ptr<TGradeAutomatica> FGerador;
    // 0 for a range of numbers, 1 for a written list; also the page index in FPilhaTipo.
    int FTipoTam = 0;
    int FModo = 0;
    // The same buttons as btnTipo0 and btnTipo1, placed so that the tag is the index; nothing is
    // owned here.
    TBotaoBS* FBtTipo[2] = {};
    TBotaoBS* FBtModo[2] = {};
    QWidget* FFundo = nullptr;
    TCabecalhoBS* FCabecalho = nullptr;
    QStackedWidget* FPilhaTipo = nullptr;
};

} // namespace kalvo
