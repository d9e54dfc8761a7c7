#pragma once

#include <QDialog>
#include <functional>
#include <memory>

// The import window: the filter, one list per source, the footer, and the import of the chosen
// row into the open sale.
class QLabel;
class QLineEdit;
class QDateEdit;
class QPushButton;
class QTabBar;
class QTableView;

namespace kalvo {

class TVendaKalvo;

class TfrmImportar : public QDialog {
public:
    TfrmImportar(TVendaKalvo& venda, QWidget* pai = nullptr);
    ~TfrmImportar() override;

    // 0 sale orders, 1 quotes, 4 pre-sales.
    void DefinirPagina(int indice);
    int Pagina() const;
    void AtualizarLista();
    void Importar();

    QLineEdit* edtNumero = nullptr;
    QDateEdit* dtDe = nullptr;
    QDateEdit* dtAte = nullptr;
    QTabBar* abas = nullptr;
    QTableView* grade = nullptr;
    QLabel* lblTitulo = nullptr;
    QLabel* lblSubtitulo = nullptr;
    QLabel* lblContagem = nullptr;
    QLabel* lblTotal = nullptr;
    QPushButton* btnImportar = nullptr;
    QPushButton* btnAtualizar = nullptr;
    QPushButton* btnFechar = nullptr;
    // Tests: shows the import's messages in place of the shell's dialogs.
    std::function<void(int tipo, const QString& titulo, const QString& texto)> mostrarMensagem;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void AjustarColunas();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
