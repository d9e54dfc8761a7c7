/*
 * Runs the updater's steps when the sale screen opens and closes, and turns a std::exception from
 * them into a log warning so that it does not reach the screen.
 */
#include "admin/update/uAtualizadorNaVenda.h"

#include "admin/update/uAtualizador.h"
#include "base/Excecoes.h"
#include "log/uLogOperacao.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Atualizacao");

} // namespace

void AtualizarAoAbrirAVenda(TAtualizador& aAtualizador, bool aOffline)
{
    try {
        // Both steps come before the offline test, so they run offline too. An exception in either
        // one also skips the search for a newer package.
        aAtualizador.LimparRestos();
        aAtualizador.RegistrarVersaoDoTerminal();
        if (!aOffline)
            aAtualizador.VerificarEBaixar();
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("abertura do Kalvo"), MensagemDaExcecao(e));
    }
}

void AtualizarAoFecharAVenda(TAtualizador& aAtualizador, const TPodeTrocarExecutavel& aPodeTrocar)
{
    try {
        // Comes first, so aPodeTrocar is asked only when there is something to install.
        if (!aAtualizador.TemPacotePronto())
            return;
        QString motivo;
        if (aPodeTrocar && !aPodeTrocar(motivo)) {
            LogAviso(kArea, QStringLiteral("versao nova fica para o proximo fechamento"), motivo);
            return;
        }
        QString erro;
        // A failure can come back as False or as an exception; both are logged under the same
        // heading.
        if (!aAtualizador.Aplicar(erro))
            LogAviso(kArea, QStringLiteral("nao aplicada no fechamento do Kalvo"), erro);
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("nao aplicada no fechamento do Kalvo"), MensagemDaExcecao(e));
    }
}

} // namespace kalvo
