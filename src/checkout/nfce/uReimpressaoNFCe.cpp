/*
 * Reprints one stored NFC-e: a single read by CODIGO fetches the document's XML, status and tax
 * amounts, and the fiscal module prints from them. The checks run in order, first the code, then
 * the row, then the fiscal module, and each raises an exception with a message for the user.
 * Failures from the printing step are logged here and raised again, so the caller decides how to
 * show them.
 */
#include "checkout/nfce/uReimpressaoNFCe.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "fiscal/uDmNFe.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Reimpressao");

} // namespace

void ReimprimirNFCe(qint64 codigo, qint64 numero)
{
    if (codigo == 0)
        throw Exception(QStringLiteral("Selecione a NFC-e que deseja reimprimir."));
    LogPasso(kArea, QStringLiteral("reimprimir NFCe"), QStringLiteral("codigo=%1 numero=%2").arg(codigo).arg(numero));

    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select NUMERO, SERIE, SITUACAO, XML, TRIB_FED, TRIB_MUN, TRIB_EST, XML_CANCELAMENTO "
                                  "from NFCE_MASTER where CODIGO = :C"));
    q.param(QStringLiteral("C"), codigo);
    q.executar();
    if (q.vazia())
        throw Exception(QStringLiteral("NFC-e não encontrado!"));
    // From here on the logs use the number stored in the row; the numero argument appears only in
    // the first log line.
    const qint64 nota = q.campo(0).comoInteiro();
    const QString serie = q.campo(1).comoTexto();
    const QString situacao = q.campo(2).comoTexto();
    const QString xml = q.campo(3).comoTexto();
    try {
        // Checked inside the try so that an unloaded fiscal module is logged like a failed print.
        if (!dmNFe)
            throw Exception(QStringLiteral("O módulo fiscal não está carregado."));
        dmNFe->ImprimirNFe(xml, situacao, QStringLiteral("NFCe"), q.campo(4).comoMoeda(), q.campo(5).comoMoeda(),
                           q.campo(6).comoMoeda(), q.campo(7).comoTexto());
    } catch (const EAbort&) {
        // An abort goes up to the caller without an error entry in the log. This handler must stay
        // ahead of the general one.
        throw;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("falha ao reimprimir NFCe"),
                QStringLiteral("codigo=%1 numero=%2 serie=%3 situacao=%4 xml=%5 bytes | %6")
                    .arg(codigo)
                    .arg(nota)
                    .arg(serie, situacao)
                    .arg(xml.size())
                    .arg(MensagemDaExcecao(e)));
        throw;
    }
    LogInfo(kArea, QStringLiteral("NFCe reimpressa"),
            QStringLiteral("codigo=%1 numero=%2 serie=%3").arg(codigo).arg(nota).arg(serie));
}

} // namespace kalvo
