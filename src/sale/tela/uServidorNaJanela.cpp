/*
 * Ties the logic for a lost server to the sale form. The constructor registers FServidor with the
 * form and starts a timer that calls AcompanharServidor each second; FServidor gets this object as
 * its view, whose overrides read the form or pass the call on to it. The form must outlive this
 * object, as the destructor still uses it.
 */
#include "sale/tela/uServidorNaJanela.h"

#include "sale/tela/uTelaKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/uDialogo.h"
#include "shell/ufrmStatus.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace kalvo {

namespace {

int ModaisAbertas()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->isModal();
    return n;
}

} // namespace

TServidorNaJanela::TServidorNaJanela(ITelaKalvo& tela, TVendaKalvo& venda, TCancelamentoDaVenda& cancelamento,
                                     IModoLocalDaTela& modoLocal, TSentinela& sentinela)
    : FTela(tela), FServidor(tela, *this, venda, cancelamento, sentinela, modoLocal)
{
    FTela.DefinirServidorNaTela(&FServidor);
    FServidor.FFecharNaVoltaPendente = FTela.FecharNaVoltaPendente();
    FTimer = new QTimer(&tela);
    FTimer->setObjectName(QStringLiteral("FTimerServidor"));
    FTimer->setInterval(1000);
    QObject::connect(FTimer, &QTimer::timeout, &tela, [this] { FServidor.AcompanharServidor(); });
    FTimer->start();
}

TServidorNaJanela::~TServidorNaJanela()
{
    FTela.DefinirServidorNaTela(nullptr);
    // The timer's callback captures `this`, so it must go now and not later with the form.
    // Deleting it also takes it off the form's children, so it is not deleted twice.
    delete FTimer;
}

bool TServidorNaJanela::Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao)
{
    TOpcoesConfirmar o;
    o.sim = sim;
    o.nao = nao;
    return kalvo::Confirmar(titulo, texto, o);
}

bool TServidorNaJanela::JanelaLivre() const
{
    // Modal windows up to the form's own base level do not count: with a base of 1, one open modal
    // leaves the window free and two do not.
    if (!FTela.isVisible() || !FTela.isActiveWindow() || ModaisAbertas() > FTela.ModalLevelBase())
        return false;
    if (FTela.DBGridBuscaP && FTela.DBGridBuscaP->isVisible())
        return false;
    TfrmStatus* espera = TfrmStatus::Compartilhado();
    return !(espera && espera->isVisible());
}

QString TServidorNaJanela::TextoDaEntradaDoCaixa() const
{
    return FTela.EdtProdutoP ? FTela.EdtProdutoP->text() : QString();
}

void TServidorNaJanela::MostrarPilula(const TPilula& pilula, bool mao)
{
    FTela.MostrarPilula(pilula, mao);
}

void TServidorNaJanela::ConcluirFechamentoPeloServidor()
{
    FTela.ConcluirFechamentoPeloServidor();
}

} // namespace kalvo
