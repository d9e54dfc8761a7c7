/*
 * Moves a table's sale to another table in three steps: check the typed numbers, obtain the
 * destination's sale, write the transfer as one unit. A refusal by the check and an exception on
 * the way both come back as text for the operator, and an empty text means success.
 */
#include "sale/uTransferenciaDeMesa.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "sale/uMesasDaVenda.h"

namespace kalvo {

QString TextoTransferenciaNaCopia()
{
    return QStringLiteral("Sem o servidor não dá para transferir nem juntar mesas: outro computador pode estar "
                          "lançando nelas agora. Faça isso quando o servidor voltar.");
}

TTransferenciaDeMesa::TTransferenciaDeMesa(std::function<qint64(int)> vendaDoDestino)
    : FVendaDoDestino(std::move(vendaDoDestino))
{
}

QString TTransferenciaDeMesa::Transferir(const QString& origem, const QString& destino)
{
    try {
        db::Transacao& tr = Dados->Transacao();
        // The check asks through this callback whether a table exists; no row in MESAS reads as a
        // null value.
        const QString recusa = ConferirTransferencia(origem, destino, [&](int mesa) {
            return !db::LerValor(tr, QStringLiteral("select 1 from MESAS where CODIGO = :M"), [&](db::Consulta& c) {
                        c.param(QStringLiteral("M"), mesa);
                    }).nulo();
        });
        if (!recusa.isEmpty())
            return recusa;
        const int o = origem.trimmed().toInt(), d = destino.trimmed().toInt();
        qint64 vendaDestino = 0;
        // With no open sale at the origin, or no callback given, the destination's sale stays 0
        // and the write receives that 0.
        if (UltimaVendaDaMesa(tr, o).Aberta() && FVendaDoDestino)
            vendaDestino = FVendaDoDestino(d);
        Dados->GravarAtomico(QStringLiteral("transferencia da mesa %1 para a mesa %2").arg(o).arg(d),
                             [&] { GravarTransferencia(Dados->Transacao(), o, d, vendaDestino); });
        LogInfo(QStringLiteral("Kalvo"), QStringLiteral("mesa transferida"),
                QStringLiteral("mesa %1 para a mesa %2 | venda %3").arg(o).arg(d).arg(vendaDestino));
        return {};
    } catch (const Exception& e) {
        // Failures of the callback that opens the destination's sale also end here, not only those
        // of the write.
        LogAviso(QStringLiteral("Kalvo"), QStringLiteral("transferencia de mesa recusada"), e.mensagem());
        return e.mensagem();
    }
}

} // namespace kalvo
