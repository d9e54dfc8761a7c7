#pragma once

#include <QDialog>
#include <functional>

// The import menu: where what enters the open sale comes from.
namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TVendaKalvo;

class TfrmImportarKalvo : public QDialog {
public:
    TfrmImportarKalvo(TVendaKalvo& venda, QWidget* pai = nullptr);
    ~TfrmImportarKalvo() override;

    // Creates, shows modally and frees the import window on the page, then closes the menu.
    void AbrirImportacao(int pagina);
    // Tests: replaces the modal showing of the import window.
    std::function<void(QDialog&)> mostrar;

    TCabecalhoBS* Cabecalho = nullptr;
    TBotaoBS* btnPedido = nullptr;
    TBotaoBS* btnOrcamento = nullptr;
    TBotaoBS* btnPreVenda = nullptr;
    TBotaoBS* btnFechar = nullptr;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TVendaKalvo& FVenda;
    QWidget* FFundo = nullptr;
};

} // namespace kalvo
