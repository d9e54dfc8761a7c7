#pragma once

#include "catalogue/embalagem/uRegrasEmbalagem.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace kalvo {

// "Layouts de Etiqueta": the packaging label layouts of their folder, the selected one drawn
// with the packaging's data; answers a layout to print, one to edit, or nothing.
class TfrmLayoutsEtiqueta : public QDialog {
    Q_OBJECT
public:
    enum class TEscolha { Nada, Imprimir, Editar };

    TfrmLayoutsEtiqueta(const QString& pasta, const TEtiquetaEmbalagem& etiqueta, QWidget* pai = nullptr);

    TEscolha Escolha() const { return FEscolha; }
    QString Arquivo() const { return FArquivo; }

    void Imprimir();
    void Editar();
    void NovoLayout();
    void Excluir();
    void Listar();

    // The shell's dialogs by default.
    std::function<void(const QString& titulo, const QString& texto)> avisar;
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    std::function<bool(QString& nome)> pedirNome;
    // Runs a button's action, showing its failure; the window stays open. By default the failure
    // goes to the program's error hook. It never crosses Qt's frames, which are built without
    // exception cleanup (the click's weak pointer would never be dropped).
    std::function<void(const std::function<void()>& acao)> executar;

    QListWidget* lstLayouts;
    QLabel* imgPrevia;
    QPushButton *btnImprimir, *btnEditar, *btnNovo, *btnExcluir, *btnCancelar;

private:
    QString Selecionado() const;
    void MostrarPrevia();
    void Aviso(const QString& titulo, const QString& texto);
    void Ligar(QPushButton* botao, void (TfrmLayoutsEtiqueta::*acao)());

    QString FPasta;
    TEtiquetaEmbalagem FEtiqueta;
    TEscolha FEscolha = TEscolha::Nada;
    QString FArquivo;
};

} // namespace kalvo
