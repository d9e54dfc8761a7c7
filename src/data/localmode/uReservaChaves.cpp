/*
 * Takes the next free key for a table from the number blocks stored on the copy. Each attempt runs
 * in its own no-wait transaction, where a single update both picks and consumes the number; a
 * locked row leads to a short pause and another try. When no block has a number left, the operator
 * gets an error that names the kind of record.
 */
#include "data/localmode/uReservaChaves.h"

#include "base/Excecoes.h"
#include "data/localmode/uPoliticaLocal.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "log/uLogOperacao.h"

#include <chrono>
#include <thread>

namespace kalvo {

qint64 ProximaChaveReservada(db::Conexao* copia, const QString& tabela, const std::function<void(int ms)>& dormir)
{
    if (!copia)
        throw Exception(QStringLiteral("A cópia deste computador ainda não está pronta para criar cadastro. Feche e abra "
                                       "o sistema."));
    const QString nome = tabela.trimmed().toUpper();
    for (int tentativa = 1;; ++tentativa) {
        db::Transacao tr(*copia, db::OpcoesTransacao::SemEspera());
        try {
            tr.iniciar();
            // The lowest block with PROXIMO <= FIM is used and the value before the increment is
            // returned. With FIM = 150 and PROXIMO = 150 the call gives 150 and leaves 151, so the
            // next call moves to the following block.
            db::Consulta q(tr, QStringLiteral(
                "update SYNC_LOCAL_RESERVA set PROXIMO = PROXIMO + 1 where TABELA = :T and INICIO = "
                "(select min(INICIO) from SYNC_LOCAL_RESERVA where TABELA = :T and PROXIMO <= FIM) "
                "returning old.PROXIMO"));
            q.param(QStringLiteral("T"), nome);
            q.executar();
            if (!q.eof() && !q.campo(0).nulo()) {
                const qint64 chave = q.campo(0).comoInteiro();
                // Committed before the key is handed out, apart from the caller's own work. If the
                // caller's insert fails later, the number is lost and leaves a gap, but it is not
                // given out twice.
                tr.commit();
                return chave;
            }
            tr.rollback();
        } catch (const db::ErroBanco& e) {
            tr.rollback();
            if (!e.eh(db::TipoErroBanco::RegistroTravado))
                throw;
            // Four pauses of 50, 100, 150 and 200 ms, half a second in all, come before the fifth
            // failure gives up.
            if (tentativa >= 5)
                throw Exception(QStringLiteral("A reserva de números deste computador está ocupada. Tente de novo."));
            const int ms = 50 * tentativa;
            if (dormir)
                dormir(ms);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            continue;
        }
        // Reached only when the update found no usable block. The table name in lower case stands
        // in when the reservation list has no word for it.
        QString palavra = nome.toLower();
        for (const auto& r : ListaDeReservas())
            if (r.Tabela == nome) {
                palavra = r.Palavra;
                break;
            }
        LogAviso(QStringLiteral("Marvesto"), QStringLiteral("reserva esgotada"),
                 nome + QStringLiteral(": nenhum bloco com numero livre"));
        throw Exception(QStringLiteral("Os números que este computador reservou no servidor para criar %1 acabaram, e o "
                                       "servidor não respondeu para reservar mais.\r\nCom a rede (ou a VPN) de volta, o "
                                       "sistema reserva sozinho em alguns segundos; se precisar agora, use Acesso > Abrir "
                                       "pelo servidor.")
                            .arg(palavra));
    }
}

} // namespace kalvo
