#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QScrollArea;

// The preview of a prepared report, on the theme kit: the pages one under the other, the
// print queue to use and the print button. Main thread only.
namespace kalvo {

class ICatalogoImpressoras;
class TBotaoBS;
class TRodapeBS;
struct TRelatorioPreparado;

// What the preview needs of the modules bound at start-up; unbound entries take the default
// noted beside each.
struct TLigacoesPreviaRelatorio {
    // Default: CatalogoDoSistema.
    std::shared_ptr<ICatalogoImpressoras> Impressoras;
    // A failed print; default MostrarAviso.
    std::function<void(const QString& titulo, const QString& texto)> Aviso;
};
TLigacoesPreviaRelatorio& LigacoesPreviaRelatorio();

class TfrmPreviaRelatorio : public QDialog {
    Q_OBJECT
public:
    // Modal; returns when the preview closes. The printer offered first is the given one when
    // it is installed.
    static void Exibir(const TRelatorioPreparado& relatorio, const QString& titulo, const QString& impressora = {},
                       int copias = 1);

    TfrmPreviaRelatorio(const TRelatorioPreparado& relatorio, const QString& titulo, const QString& impressora = {},
                        int copias = 1, QWidget* dono = nullptr);
    ~TfrmPreviaRelatorio() override;

    // Prints on the chosen queue without a dialog; False (and the warning) when it failed.
    bool Imprimir();

    QComboBox* Impressoras() const { return FImpressoras; }
    TBotaoBS* BotaoImprimir() const { return FImprimir; }
    // The queue of the last successful print.
    const QString& ImpressoraUsada() const { return FImpressoraUsada; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    ICatalogoImpressoras& Catalogo() const;
    void AjustarFolhas();

    std::unique_ptr<TRelatorioPreparado> FRelatorio;
    int FCopias;
    QString FImpressoraUsada;
    QScrollArea* FRolagem;
    QWidget* FFolhas;
    QComboBox* FImpressoras;
    TRodapeBS* FRodape;
    TBotaoBS* FImprimir;
    TBotaoBS* FFechar;
};

} // namespace kalvo
