#pragma once

#include "shell/theme/base/uControleBS.h"
#include "shell/theme/base/uCoresTema.h"

#include <QPointer>

#include <memory>
#include <vector>

class QTabWidget;

namespace kalvo {

class TItensPilhaBS;
class TPilhaBS;

// One subject of a stacked navigation list.
class TItemPilhaBS {
public:
    QString Titulo() const { return FTitulo; }
    void SetTitulo(const QString& valor);
    QString Dica() const { return FDica; }
    void SetDica(const QString& valor);
    TCorBS Cor() const { return FCor; }
    void SetCor(TCorBS valor);
    QString Detalhe() const { return FDetalhe; }
    void SetDetalhe(const QString& valor);
    // Copies the four values.
    void Assign(const TItemPilhaBS& outro);

private:
    friend class TItensPilhaBS;
    explicit TItemPilhaBS(TItensPilhaBS* dono) : FDono(dono) {}
    template <typename T>
    void Mudar(T& campo, const T& valor);

    TItensPilhaBS* FDono;
    QString FTitulo;
    QString FDica;
    TCorBS FCor = cbPrimary;
    QString FDetalhe;
};

// The subjects of a TPilhaBS; every change repaints the list.
class TItensPilhaBS {
public:
    explicit TItensPilhaBS(TPilhaBS* dono) : FDono(dono) {}
    TItensPilhaBS(const TItensPilhaBS&) = delete;
    TItensPilhaBS& operator=(const TItensPilhaBS&) = delete;

    int Count() const { return int(FItens.size()); }
    TItemPilhaBS& GetItem(int aIndice) const { return *FItens.at(aIndice); }
    TItemPilhaBS& operator[](int aIndice) const { return GetItem(aIndice); }
    TItemPilhaBS& Add();
    TItemPilhaBS& Add(const QString& aTitulo, const QString& aDica = {}, TCorBS aCor = cbPrimary,
                      const QString& aDetalhe = {});
    void Delete(int aIndice);
    void Clear();
    void Mudou();

private:
    TPilhaBS* FDono;
    std::vector<std::unique_ptr<TItemPilhaBS>> FItens;
};

// A vertical navigation list of subjects in a white card: each row a title, a colour dot, an
// optional detail at the right and a hint. Bound to a page control, it hides the page
// control's tabs and shows the page of the selected row.
class TPilhaBS : public TControleBS {
    Q_OBJECT
public:
    explicit TPilhaBS(QWidget* pai = nullptr);
    ~TPilhaBS() override;

    TItensPilhaBS& Itens() { return FItens; }
    const TItensPilhaBS& Itens() const { return FItens; }
    int Indice() const { return FIndice; }
    // A valid index other than the current one selects that row, shows the page of the same
    // index and fires OnTrocar; anything else is ignored.
    void SetIndice(int valor);
    QString Cabecalho() const { return FCabecalho; }
    void SetCabecalho(const QString& valor);
    QTabWidget* PageControl() const;
    void SetPageControl(QTabWidget* valor);
    QColor Color() const { return FColor; }
    void SetColor(const QColor& valor);

    // The index falls back to 0 when past the last subject; repaints.
    void ItensMudaram();

    // Top of the first row: 32 under a heading, else 8.
    int TopoDaLista() const;
    QRect RetanguloDaLinha(int i) const;
    // The row at y; -1 above the list, in the gap between rows or past the last.
    int LinhaEm(int y) const;
    int Sobre() const { return FSobre; }

signals:
    void OnTrocar();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void MostrarDica(QHelpEvent* e) override;

private:
    void RepintarLinha(int i);
    void PintarLinha(QPainter& p, int i);

    TItensPilhaBS FItens;
    int FIndice = 0;
    int FSobre = -1;
    QString FCabecalho;
    QPointer<QWidget> FPageControl; // the bound QTabWidget, cleared when it is destroyed
    QColor FColor;
};

} // namespace kalvo
