#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>
#include <memory>

namespace kalvo {

namespace db {
class ConjuntoDados;
}

// A grid of cards, one per record of a dataset, `Colunas` x `Linhas` at a time: the page that
// holds the current record shows. Each card is a white panel inside its cell with the number
// field at its top; the current record's cell shows in the selected colour around it. A click
// makes that record current.
class TGradeDeCartoes : public QWidget {
    Q_OBJECT
public:
    explicit TGradeDeCartoes(QWidget* pai = nullptr);
    ~TGradeDeCartoes() override;

    void DefinirConjunto(db::ConjuntoDados* conjunto);
    db::ConjuntoDados* Conjunto() const;
    int Colunas() const { return FColunas; }
    int Linhas() const { return FLinhas; }
    void DefinirTamanho(int colunas, int linhas);
    QColor CorSelecionada = QColor(0x0D, 0x6E, 0xFD);
    QString CampoNumero = QStringLiteral("CODIGO");
    QString CampoNome = QStringLiteral("NOME");
    bool MostrarNome = false;

    // The first record of the page on screen.
    int PrimeiroDaPagina() const;
    // The cell of the i-th record of the page, and the card (the panel inside it).
    QRect Celula(int i) const;
    QRect Cartao(int i) const;
    // The record under a point, -1 for none.
    int RegistroEm(const QPoint& p) const;

signals:
    void OnClicar(int registro);
    void OnDuploClique(int registro);
    // After the card is drawn (the owner adds its state pictures).
    void OnDesenharCartao(QPainter* p, const QRect& cartao, int registro);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    int FColunas = 3, FLinhas = 9;
};

} // namespace kalvo
