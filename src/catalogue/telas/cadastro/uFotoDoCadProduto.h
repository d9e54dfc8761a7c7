#pragma once

// The photo box of the product form: the photo or, without one, the panel that invites a
// choice; "Limpar", "Buscar foto", the copy to the products of the same reference and the
// download the barcode lookup asks for.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;
class QUrl;

namespace kalvo {

class TBotaoBS;
class TFrmCadProduto;

// The panel shown when the product has no photo; a click chooses one.
class TPainelFotoVazia : public QWidget {
    Q_OBJECT
public:
    explicit TPainelFotoVazia(QWidget* pai = nullptr);
    static QString TextoDoGlifo(); // the camera glyph, or "FOTO" without the glyph font
signals:
    void clicado();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TFotoDoCadProduto : public QObject {
    Q_OBJECT
public:
    TFotoDoCadProduto(TFrmCadProduto& form, QWidget* pai);

    // The photo box, the empty panel and the two buttons, for the form's layout.
    QWidget* Painel() const { return FPainel; }

    // The photo of the record shown, or the empty panel.
    void MostrarDoProduto();
    void MostrarFotoVazia(bool vazia);
    bool FotoVazia() const;

    void DBImage1Click();
    void BitBtn2Click(); // "Limpar"
    void cxfotoClick();  // "Foto na referência"
    void BitBtn4Click(); // "Buscar foto"
    // The lookup's photo: from the cache or downloaded, shown and, while editing, stored.
    bool BaixarFotoDoProduto(const QString& url, const QString& gtin, QString& arquivo);

    // Replaceable by tests: the file chooser (empty: none), the browser, the boxes.
    std::function<QString(const QString& filtro)> escolherArquivo;
    std::function<bool(const QUrl& endereco)> abrirNavegador;
    std::function<void(const QString& titulo, const QString& texto)> aviso;
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;

    QLabel* DBImage1 = nullptr;
    TPainelFotoVazia* pnlFotoVazia = nullptr;
    TBotaoBS* BitBtn2 = nullptr;
    TBotaoBS* BitBtn4 = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Mostrar(const QImage& imagem);
    void DefinirFoto(const QByteArray& bytes);

    TFrmCadProduto& FForm;
    QWidget* FPainel = nullptr;
    QStackedWidget* FPilha = nullptr;
    QByteArray FBytes; // what FOTO gets from this box
};

} // namespace kalvo
