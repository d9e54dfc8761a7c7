#include "sale/tela/uPecasDaTela.h"

#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace kalvo::pecas {

// Docking puts the right-aligned control with the larger right edge nearer the edge, judged by
// where each sits now: a cell created or shown after the others lands outermost whatever its
// order. Each cell in turn is moved past all the docked ones, so the line reads by order from
// the left.
void OrdenarCelulas(QWidget* linha)
{
    std::vector<QWidget*> celulas;
    for (QObject* o : linha->children())
        if (o->isWidgetType() && o->property(kPropOrdem).isValid() && Alinhamento(static_cast<QWidget*>(o)) == alRight)
            celulas.push_back(static_cast<QWidget*>(o));
    std::stable_sort(celulas.begin(), celulas.end(), [](QWidget* a, QWidget* b) {
        return a->property(kPropOrdem).toInt() < b->property(kPropOrdem).toInt();
    });
    for (QWidget* c : celulas)
        c->move(linha->width() + 1000 * (1 + c->property(kPropOrdem).toInt()), c->y());
    AlinharControles(linha);
}

QFont Fonte(const QString& familia, int px, bool negrito)
{
    QFont f(familia);
    f.setPixelSize(px);
    f.setBold(negrito);
    return f;
}

void Alinhar(QWidget* w, TAlinhamento a, const QMargins& m)
{
    DefinirAlinhamento(w, a);
    DefinirMargens(w, m);
}

QLineEdit* NovoCampo(QWidget* pai, const char* nome, const QString& texto)
{
    auto* e = new QLineEdit(texto, pai);
    e->setObjectName(QLatin1String(nome));
    return e;
}

QLabel* NovoRotulo(QWidget* pai, const char* nome, const QString& texto)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QLatin1String(nome));
    return l;
}

QWidget* NovoPainel(QWidget* pai, const char* nome)
{
    auto* p = new QWidget(pai);
    p->setObjectName(QLatin1String(nome));
    return p;
}

} // namespace kalvo::pecas
