#pragma once

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QTabWidget;

namespace kalvo {

enum TEstiloAbas {
    eaSublinha,    // underline
    eaPilula,      // filled pill
    eaPilulaSuave, // pale pill
    eaCartao,      // card tab opening into the page
    eaSegmento     // segmented control
};

// The kit's tab strip, drawn in one of five styles. Bound to a page control, it shows the
// pages' captions, hides the page control's own tabs and switches its pages.
class TAbasBS : public QWidget {
    Q_OBJECT
public:
    explicit TAbasBS(QWidget* pai = nullptr);

    int Indice() const { return FIndice; }
    // A valid index other than the current one selects that tab, shows the page of the same
    // index and fires OnTrocar; anything else is ignored.
    void SetIndice(int valor);
    const QStringList& Itens() const { return FItens; }
    void SetItens(const QStringList& valor);
    void Adicionar(const QString& aTexto);
    TEstiloAbas Estilo() const { return FEstilo; }
    void SetEstilo(TEstiloAbas valor);
    QColor CorRealce() const { return FCorRealce; }
    void SetCorRealce(const QColor& valor);
    int Recuo() const { return FRecuo; }
    void SetRecuo(int valor);
    QColor Color() const { return FColor; }
    void SetColor(const QColor& valor);
    QTabWidget* PageControl() const;
    void SetPageControl(QTabWidget* valor);

    // Width all tabs need: each caption in bold plus 32.
    int LarguraTotal() const;
    int LarguraDaAba(int i) const;
    // The tab at x; -1 past the last.
    int AbaEm(int x) const;
    int Sobre() const { return FSobre; }

signals:
    void OnTrocar();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void ItensMudaram();
    void Vincular();
    void PintarMarca(QPainter& p, int x, int w, bool selecionada, bool sobre) const;
    QColor CorDaLegenda(bool selecionada, bool sobre) const;

    QStringList FItens;
    int FIndice = 0;
    int FSobre = -1;
    TEstiloAbas FEstilo = eaPilula;
    QColor FCorRealce;
    int FRecuo = 0;
    QColor FColor;
    QPointer<QWidget> FPageControl; // the bound QTabWidget, cleared when it is destroyed
};

// Shows the page of the index when the page control has one.
void MostrarPagina(QTabWidget* paginas, int indice);
// The page control's own tabs hidden, then MostrarPagina.
void EsconderAbasDasPaginas(QTabWidget* paginas, int indice);

} // namespace kalvo
