#pragma once

#include <QDialog>
#include <QStyle>
#include <functional>
#include <memory>

// The import window: the filter, one list per source, the footer, and the import of the chosen
// row into the open sale.
class QLabel;
class QLineEdit;

namespace kalvo {

class TAbasBS;
class TBotaoBS;
class TCabecalhoBS;
class TCampoData;
class TGradeBS;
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

    TCabecalhoBS* Cabecalho = nullptr;
    QLabel* lblTitulo = nullptr;
    QLabel* lblSubtitulo = nullptr;
    QLineEdit* edtNumero = nullptr;
    TCampoData* dtDe = nullptr;
    TCampoData* dtAte = nullptr;
    TBotaoBS* btnFiltrar = nullptr;
    TAbasBS* abas = nullptr;
    TGradeBS* grade = nullptr;
    QLabel* lblContagem = nullptr;
    QLabel* lblTotal = nullptr;
    TBotaoBS* btnImportar = nullptr;
    TBotaoBS* btnAtualizar = nullptr;
    TBotaoBS* btnFechar = nullptr;
    // Tests: shows the import's messages in place of the shell's dialogs.
    std::function<void(int tipo, const QString& titulo, const QString& texto)> mostrarMensagem;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The window's parts, made in the order their docking and tabbing need.
    void MontarCabecalho();
    void MontarRodape();
    void MontarTotais();
    void MontarFiltro();
    void MontarAbas();
    void MontarLista();
    void LigarSinais();
    void AjustarColunas();
    void PintarStatus(QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State estado);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
