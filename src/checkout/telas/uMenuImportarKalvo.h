#pragma once

#include <QDialog>
#include <functional>

// The import menu: where what enters the open sale comes from.
namespace kalvo {

class TVendaKalvo;

class TfrmImportarKalvo : public QDialog {
public:
    TfrmImportarKalvo(TVendaKalvo& venda, QWidget* pai = nullptr);

    // Creates, shows modally and frees the import window on the page, then closes the menu.
    void AbrirImportacao(int pagina);
    // Tests: replaces the modal showing of the import window.
    std::function<void(QDialog&)> mostrar;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TVendaKalvo& FVenda;
};

} // namespace kalvo
