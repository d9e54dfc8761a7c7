#pragma once

#include <QDialog>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kalvo {

namespace db {
class ConsultaDados;
}
class TBotaoBS;
class TCabecalhoBS;
class TCampoData;
class TGradeBS;

// The frame both reprint windows share: a header, the period card with its two dates and the
// search, the list, and the print button. F2 searches, F3 prints, Esc closes, Enter moves on.
class TJanelaDeReimpressao : public QDialog {
    Q_OBJECT
public:
    ~TJanelaDeReimpressao() override;

    // Closes and reopens the list with the two dates.
    virtual void btnFiltrarClick() = 0;
    // Prints the selected row.
    virtual void btnPedidoClick() = 0;

    db::ConsultaDados& qryVenda() const;

    TCabecalhoBS* Cabecalho = nullptr;
    TCampoData* maskInicio = nullptr;
    TCampoData* maskFim = nullptr;
    TBotaoBS* btnFiltrar = nullptr;
    TBotaoBS* btnPedido = nullptr;
    TGradeBS* DBGrid2 = nullptr;

protected:
    TJanelaDeReimpressao(const QString& nome, const QString& titulo, const QString& subtitulo, const QString& pesquisar,
                         const QString& imprimir, QWidget* pai);
    // The list's titles and money column, set each time it opens.
    void Colunas(const std::vector<std::pair<QString, QString>>& titulos);
    // The list over the reopened query, its columns fitted to the window's width.
    void MostrarNaGrade();
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    // F2, F3, Esc and Enter of the window; false leaves the key to the control.
    bool Tecla(QKeyEvent* e, QWidget* alvo);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Ctrl+I of the sale screen: the NFC-e of the period printed again from their stored XML.
class TfrmReimprimir : public TJanelaDeReimpressao {
    Q_OBJECT
public:
    explicit TfrmReimprimir(QWidget* pai = nullptr);

    void btnFiltrarClick() override;
    void btnPedidoClick() override;

    // A failure of the print goes to the program's failure hook; tests see it here.
    std::function<void(const std::exception&)> aoFalhar;
};

// Shown modally and released, as the sale screen opens it.
void MostrarReimprimirNFCe(QWidget* pai);

} // namespace kalvo
