/*
 * Turns the newest NFC-e record of a sale into an A4 PDF, loading its stored XML into the shared
 * fiscal module and printing it unless the file is already in the folder.
 */
#include "checkout/nfce/uPdfDaNFCe.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "fiscal/uDmNFe.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/Consulta.h"
#include "printing/danfe/KvNFeDANFCeRL.h"

#include <QFile>

namespace kalvo {

QString GerarPdfDaNFCe(qint64 venda) noexcept
{
    try {
        // Both modules are needed: one for the query, the other for the engine and the printout.
        if (!Dados || !dmNFe)
            return {};
        db::Consulta q(Dados->Transacao(),
                       QStringLiteral("select first 1 CHAVE, XML from NFCE_MASTER where FK_VENDA = :V "
                                      "order by CODIGO desc"));
        q.param(QStringLiteral("V"), venda);
        q.executar();
        const QString chave = q.vazia() ? QString() : q.campo(0).comoTexto().trimmed();
        if (chave.isEmpty())
            return {};
        const QString xml = q.campo(1).comoTexto();
        // The printout and the engine are set up before the load and before PathPDF is read below.
        dmNFe->ImpressoraA4NFCe(QStringLiteral("NFCe"));
        dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), QString());
        auto& notas = dmNFe->KvNFe().NotasFiscais();
        // Drops notes left by an earlier use of the shared engine.
        notas.Clear();
        notas.LoadFromString(xml);
        const QString arquivo = dmNFe->KvNFeDANFCeFortesA41().PathPDF() + chave + QStringLiteral("-nfe.PDF");
        if (!QFile::exists(arquivo))
            notas.ImprimirPDF();
        // Looks again, since printing may end without leaving a file.
        return QFile::exists(arquivo) ? arquivo : QString();
    } catch (const std::exception& e) {
        LogErro(QStringLiteral("Fechamento"), QStringLiteral("pdf da NFC-e nao foi gerado"),
                QStringLiteral("venda %1: %2").arg(venda).arg(MensagemDaExcecao(e)));
    } catch (...) {
    }
    return {};
}

} // namespace kalvo
