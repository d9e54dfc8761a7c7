#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace kalvo {

namespace db {
class ConsultaDados;
class TabelaMemoria;
} // namespace db
class ICatalogoImpressoras;
class TBotaoBS;

// What both label forms share: the product search on the read-only transaction, the label
// list (one row per label), the printer list, the keys and the close question.
class TFormEtiquetas : public QDialog {
    Q_OBJECT
public:
    ~TFormEtiquetas() override;

    db::TabelaMemoria& cdsProduto() const { return *FLista; }
    // The print queues offered in "Impressora" (the system's by default).
    void DefinirCatalogo(std::shared_ptr<ICatalogoImpressoras> catalogo);

    // The dialogs, the shell's by default.
    std::function<bool(const QString& titulo, const QString& pergunta, QString& valor)> perguntarTexto;
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    enum TAviso { avAviso, avInfo, avErro };
    std::function<void(TAviso tipo, const QString& titulo, const QString& texto)> mostrar;

    void edtBuscaChange();
    void rgTipoBuscaClick();
    void gridBuscaDblClick();
    void gridProdutosDblClick();
    void btnLimparClick();
    virtual void btnImprimirClick() = 0;
    void AtualizarLista();
    int TipoBusca() const;

    QButtonGroup* rgTipoBusca;
    QLineEdit* edtBusca;
    QTableWidget* gridBusca;
    QLineEdit* edtQtdeEtq;
    QComboBox* cbImpressoras;
    QCheckBox* chkVisualizar;
    QTableWidget* gridProdutos;
    TBotaoBS* btnImprimir;
    TBotaoBS* btnLimpar;
    TBotaoBS* btnFechar;

protected:
    // The derived form applies the theme once its own controls are in place.
    TFormEtiquetas(const QString& nome, const QString& titulo, bool comDetalhes, const QStringList& tiposDeBusca,
                   QWidget* pai);
    // The collection stamped on the rows of one addition; false stops the addition.
    virtual bool ColecaoDaAdicao(QString& colecao);
    // Before the close question (the first form keeps its settings).
    virtual void AntesDePerguntarSeSai() {}
    void Falha(const std::exception& e);
    QWidget* Corpo() const { return FCorpo; }
    QWidget* Rodape() const { return FRodape; }
    std::shared_ptr<ICatalogoImpressoras> FCatalogo;
    bool FDetalhes = false;

    void reject() override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Adicionar();
    std::unique_ptr<db::TabelaMemoria> FLista;
    std::unique_ptr<db::ConsultaDados> qryProdutos;
    QWidget* FCorpo = nullptr;
    QWidget* FRodape = nullptr;
};

} // namespace kalvo
