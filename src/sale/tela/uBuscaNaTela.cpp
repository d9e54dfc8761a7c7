/*
 * Runs the typing search on a real QTimer and wires the screen's product fields and the tick to
 * it; busca must outlive tela, because the connections hold it by reference.
 */
#include "sale/tela/uBuscaNaTela.h"

#include "sale/tela/uTelaKalvo.h"
#include <QLineEdit>
#include <QTimer>

namespace kalvo {

TTimerDaBusca::TTimerDaBusca(QObject* dono) : FTimer(new QTimer(dono))
{
    FTimer->setObjectName(QStringLiteral("FTimerBusca"));
    // The timer repeats by default; Disparou stops it at the first tick.
    FTimer->setInterval(300);
}

void TTimerDaBusca::Reiniciar() { FTimer->start(); }
void TTimerDaBusca::Parar() { FTimer->stop(); }
bool TTimerDaBusca::Ativo() const { return FTimer->isActive(); }

void LigarBuscaNaTela(ITelaKalvo& tela, TBuscaAoDigitar& busca, QTimer* tick)
{
    for (QLineEdit* campo : {tela.EdtProdutoP, tela.edtProdutoR, tela.edtProdutoD})
        if (campo)
            QObject::connect(campo, &QLineEdit::textChanged, &tela, [&busca](const QString& t) { busca.Mudou(t); });
    if (tick)
        QObject::connect(tick, &QTimer::timeout, &tela, [&busca] { busca.Disparou(); });
}

} // namespace kalvo
