// Fiscal numbers: one counter per company, model and series in CONTADOR_FISCAL, drawn in a
// short transaction of its own, and given back only while still the top of the series.

#include "data/module/uDados.h"
#include "data/module/uNomesSql.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "log/uLogOperacao.h"

#include <QDateTime>

namespace kalvo {

namespace {

// Issues fiscal numbers and takes them back. ProximoNumeroFiscal first asks the local mode whether
// the series may be used, then moves the counter and commits, and only afterwards reports the
// number to the watcher and the local mode. The two return methods check the note table and then
// step the counter back through RecuarContador, one of them also deleting the note;
// DevolverNumeroNFCeDaVenda feeds a sale's notes to that one, highest number first. Lock conflicts
// are retried after a random pause, a limited number of times.
const QString kFiscal = QStringLiteral("Fiscal");
// Marker looked for in error texts that were put in upper case first, so it must itself stay in
// upper case.
const QString kSerieDeOutro = QStringLiteral("SERIE_DE_OUTRO_COMPUTADOR");

// The counter's transaction: waits a little for a locked row, never ends by itself.
db::OpcoesTransacao OpcoesDoContador() { return {false, true, 5, false}; }

// The marker may be in the exception's message or only in the engine's own text, so both are
// searched.
bool EhSerieDeOutroComputador(const std::exception& e)
{
    if (MensagemDe(e).toUpper().contains(kSerieDeOutro))
        return true;
    // The cast gives null for exceptions that did not come from the database layer.
    const auto* b = dynamic_cast<const db::ErroBanco*>(&e);
    return b && b->textoDoMotor().toUpper().contains(kSerieDeOutro);
}

// Only these two models have a note table whose numbers can go back.
QString TabelaDaNota(const QString& modelo)
{
    if (modelo == QStringLiteral("55"))
        return QStringLiteral("NFE_MASTER");
    if (modelo == QStringLiteral("65"))
        return QStringLiteral("NFCE_MASTER");
    // An empty name is the signal for an unsupported model; each return method tests it before
    // opening a transaction.
    return {};
}

// Takes the counter back by one, only while it still stands at this number.
bool RecuarContador(db::Transacao& tr, int empresa, const QString& modelo, const QString& serie, int numero)
{
    // The expected number is part of the WHERE, so the test and the step back are one statement
    // and no draw can slip in between. With the counter at 120, returning 120 leaves 119, while
    // returning 118 matches no row and gives false.
    db::Consulta contador(tr, QStringLiteral("UPDATE CONTADOR_FISCAL SET ULTIMO_NUMERO = ULTIMO_NUMERO - 1 WHERE "
                                             "FKEMPRESA = :E AND MODELO = :M AND SERIE = :S AND ULTIMO_NUMERO = :N"));
    contador.param(QStringLiteral("E"), empresa).param(QStringLiteral("M"), modelo);
    contador.param(QStringLiteral("S"), serie).param(QStringLiteral("N"), numero);
    contador.executar();
    return contador.linhasAfetadas() == 1;
}

} // namespace

// A unique violation counts as a lock conflict because two computers can both find no counter row
// and both insert one. The loser's next attempt finds the row and simply increments it.
bool TDados::ErroDeTrava(const std::exception& E)
{
    return db::EhErroDoTipo(E, db::TipoErroBanco::RegistroTravado) || db::EhErroDoTipo(E, db::TipoErroBanco::ViolacaoUnica);
}

// Swallows a failure of the log itself: an exception leaving a noexcept method would end the
// program, and callers use this inside their own catch blocks.
void TDados::RegistrarErro(const QString& area, const QString& texto) noexcept
{
    try {
        LogErro(area, QStringLiteral("erro"), texto);
    } catch (...) {
    }
}

// The number is committed before it is returned, whatever the caller's own transaction does later,
// so a note that fails afterwards leaves it used unless it is given back. `aNumeroInicial` counts
// only together with `aForcarReinicio`. Refusals, unsupported models and errors that outlast the
// retries are thrown.
int TDados::ProximoNumeroFiscal(const QString& aModelo, int aEmpresa, const QString& aSerie, int aNumeroInicial,
                                bool aForcarReinicio)
{
    const QString modelo = aModelo.trimmed();
    const QString serie = aSerie.trimmed();
    // An empty text means the series may be used. The question comes before the counter is
    // touched, so a refusal consumes no number.
    const QString recusa = g_.ModoLocal->ConferirSerieSemServidor(Conexao(), modelo, aEmpresa, serie);
    if (!recusa.isEmpty()) {
        LogAviso(kFiscal, QStringLiteral("numero recusado sem o servidor"),
                 QStringLiteral("modelo %1 | empresa %2 | serie %3").arg(modelo).arg(aEmpresa).arg(serie));
        throw Exception(recusa);
    }

    // One transaction object serves all attempts; each failure rolls it back so that the next pass
    // can begin it again.
    db::Transacao tr(Conexao(), OpcoesDoContador());
    int numero = 0;
    for (int tentativa = 1;; ++tentativa) {
        try {
            tr.iniciar();
            if (aForcarReinicio) {
                // The starting number is itself issued: with 500, this call returns 500 and the
                // next ordinary one 501. Zero or a negative value becomes 1.
                numero = aNumeroInicial > 0 ? aNumeroInicial : 1;
                db::Consulta u(tr, QStringLiteral("UPDATE CONTADOR_FISCAL SET ULTIMO_NUMERO = :N, NUMERO_INICIAL = :NI "
                                                  "WHERE FKEMPRESA = :E AND MODELO = :M AND SERIE = :S"));
                u.param(QStringLiteral("N"), numero).param(QStringLiteral("NI"), numero);
                u.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("M"), modelo).param(QStringLiteral("S"), serie);
                u.executar();
                // No row updated means this company, model and series has no counter yet, so it is
                // created with the same values.
                if (u.linhasAfetadas() == 0) {
                    db::Consulta i(tr, QStringLiteral("INSERT INTO CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO, "
                                                      "NUMERO_INICIAL) VALUES (:E, :M, :S, :N, :NI)"));
                    i.param(QStringLiteral("N"), numero).param(QStringLiteral("NI"), numero);
                    i.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("M"), modelo).param(QStringLiteral("S"), serie);
                    i.executar();
                }
            } else {
                // The update locks the row until the commit and RETURNING gives the value it
                // wrote, so two callers on one series cannot get the same number.
                db::Consulta u(tr, QStringLiteral("UPDATE CONTADOR_FISCAL SET ULTIMO_NUMERO = ULTIMO_NUMERO + 1 "
                                                  "WHERE FKEMPRESA = :E AND MODELO = :M AND SERIE = :S "
                                                  "RETURNING ULTIMO_NUMERO"));
                u.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("M"), modelo).param(QStringLiteral("S"), serie);
                u.executar();
                const bool existe = !u.eof() && !u.campo(0).nulo(); // no row: a null (or no) result
                numero = u.eof() ? 0 : int(u.campo(0).comoInteiro());
                // Reached when the row is missing, or when the number is still not positive after
                // the increment: a counter at -3 has become -2 and is replaced.
                if (numero <= 0) {
                    // A new counter starts above the highest number already issued.
                    QString sql;
                    if (modelo == QStringLiteral("55"))
                        sql = QStringLiteral("SELECT COALESCE(MAX(NUMERO),0) MX FROM NFE_MASTER WHERE SERIE = :S AND FKEMPRESA = :E");
                    else if (modelo == QStringLiteral("65"))
                        sql = QStringLiteral("SELECT COALESCE(MAX(NUMERO),0) MX FROM NFCE_MASTER WHERE SERIE = :S AND FKEMPRESA = :E");
                    else if (modelo == QStringLiteral("RPS"))
                        sql = QStringLiteral("SELECT COALESCE(MAX(NUMERO_RPS),0) MX FROM NFSE_MASTER WHERE SERIE_RPS = :S "
                                             "AND FKEMPRESA = :E");
                    else
                        throw Exception(QStringLiteral("ProximoNumeroFiscal: modelo %1 nao suportado (apenas 55, 65 e RPS).")
                                            .arg(modelo));
                    // The maximum is taken per company and series. If the highest note is 870 the
                    // counter starts at 871; with no notes COALESCE gives 0 and the first number
                    // is 1.
                    const qint64 maior =
                        db::LerValor(tr, sql, [&](db::Consulta& q) {
                            q.param(QStringLiteral("S"), serie).param(QStringLiteral("E"), aEmpresa);
                        }).comoInteiro();
                    numero = maior > 0 ? int(maior + 1) : 1;
                    // Catches a maximum so high that adding one no longer fits an int and turns
                    // negative, before such a number is written to the counter.
                    if (numero <= 0)
                        throw Exception(QStringLiteral("ProximoNumeroFiscal: numero invalido (<=0) gerado p/ modelo %1 serie %2.")
                                            .arg(modelo, serie));
                    // A row left at 0 or below is set, not inserted again (it would only collide).
                    db::Consulta g(tr, existe
                        ? QStringLiteral("UPDATE CONTADOR_FISCAL SET ULTIMO_NUMERO = :N WHERE FKEMPRESA = :E AND MODELO = :M "
                                         "AND SERIE = :S")
                        : QStringLiteral("INSERT INTO CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO, NUMERO_INICIAL) "
                                         "VALUES (:E, :M, :S, :N, NULL)"));
                    // Both statements use the same parameter names, so one set of bindings serves
                    // either.
                    g.param(QStringLiteral("N"), numero);
                    g.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("M"), modelo).param(QStringLiteral("S"), serie);
                    g.executar();
                }
            }
            tr.commit();
            break;
        } catch (const std::exception& e) {
            // Must come first: it releases the counter row before the pause and leaves `tr` ready
            // to begin again.
            tr.rollback();
            // Tested before the lock errors because trying again cannot change who owns the
            // series; the raw error is replaced by a text the user can act on.
            if (EhSerieDeOutroComputador(e))
                throw Exception(TextoDaSerieDeOutroComputador(modelo, aEmpresa, serie));
            // Failures of attempts 1 to 11 are retried and the twelfth is thrown on. The random
            // part of the pause keeps two waiting computers from colliding again in step.
            if (ErroDeTrava(e) && tentativa < 12) {
                Dormir(10 + Sortear(40));
                continue;
            }
            throw;
        }
    }
    // The number is committed: a failure past this point must not lose it to a retry.
    try {
        g_.Sentinela->NumeroFiscalUsado(modelo, aEmpresa, serie, numero);
    } catch (const std::exception& e) {
        LogAviso(kFiscal, QStringLiteral("numero fiscal nao avisado ao vigia"), MensagemDe(e));
    }
    // Has a try of its own so that a failed notice to the watcher does not skip it. A failure here
    // is logged and the number is still returned.
    try {
        g_.ModoLocal->GuardarNumeroSemServidor(modelo, aEmpresa, serie, numero);
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("numero fiscal nao guardado para numerar sem o servidor"),
                QStringLiteral("modelo %1 | empresa %2 | serie %3 | numero %4: %5")
                    .arg(modelo).arg(aEmpresa).arg(serie).arg(numero).arg(MensagemDe(e)));
    }
    return numero;
}

// Chooses among three messages: owner unknown, owner on another computer, or another installation
// on this same computer. It runs inside the catch of ProximoNumeroFiscal, so a failed owner lookup
// is logged and leads to the first message instead of a new exception.
QString TDados::TextoDaSerieDeOutroComputador(const QString& aModelo, int aEmpresa, const QString& aSerie)
{
    QString serie = aSerie.trimmed();
    // "001" becomes "1" and "000" becomes "0"; the size test keeps the last digit. The owner
    // lookup below uses this shortened form.
    while (serie.size() >= 2 && serie.startsWith(u'0'))
        serie.remove(0, 1);
    const QString documento = aModelo == QStringLiteral("65") ? QStringLiteral("da NFC-e")
        : aModelo == QStringLiteral("55")                     ? QStringLiteral("da NF-e")
                                                              : QStringLiteral("do modelo ") + aModelo;
    QString dono;
    try {
        // The left join keeps an ownership row that has no matching SYNC_NO row; its computer name
        // is then null.
        dono = db::LerValor(TransacaoLeitura(),
                            QStringLiteral("select trim(n.COMPUTADOR) from SYNC_SERIE_DONO d left join SYNC_NO n on "
                                           "n.NO_ID = d.NO_ID where d.FKEMPRESA = :E and d.MODELO = :M and d.SERIE = :S"),
                            [&](db::Consulta& q) {
                                q.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("M"), aModelo);
                                q.param(QStringLiteral("S"), serie);
                            })
                   .comoTexto()
                   .trimmed();
    } catch (const std::exception& e) {
        LogAviso(kFiscal, QStringLiteral("dono da serie nao lido"), MensagemDe(e));
        dono.clear();
    }
    LogAviso(kFiscal, QStringLiteral("numero recusado: a serie e de outro computador"),
             QStringLiteral("modelo %1 | empresa %2 | serie %3 | dono %4").arg(aModelo).arg(aEmpresa).arg(serie, dono));
    if (dono.isEmpty())
        return QStringLiteral("A série %1 %2 é de outro computador, e só ele numera nela. Escolha outra série para este "
                              "computador na Central de Configurações, em Este computador.")
            .arg(serie, documento);
    // A name that differs from this computer's only by case counts as this computer, which leaves
    // another installation on it as the owner.
    if (dono.compare(Getcomputer(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("A série %1 %2 é do computador %3, que emite sozinho quando o servidor cai, e por isso só ele "
                              "numera nela. Escolha outra série para este computador na Central de Configurações, em Este "
                              "computador.")
            .arg(serie, documento, dono);
    return QStringLiteral("A série %1 %2 é de outra instalação do sistema neste mesmo computador (%3), que emite sozinha "
                          "quando o servidor cai, e por isso só ela numera nela. Emita pela instalação dona da série ou "
                          "escolha outra série para esta, na Central de Configurações, em Este computador.")
        .arg(serie, documento, dono);
}

// Deletes the note and takes its number back in one transaction, so either both happen or neither
// does. False means nothing was changed: the number is shared, the note has a protocol or is gone,
// the counter has moved on, or the database failed. Only an unsupported model throws.
bool TDados::DevolverNumeroFiscal(const QString& aModelo, int aEmpresa, const QString& aSerie, int aNumero,
                                  qint64 aCodigoNota)
{
    const QString modelo = aModelo.trimmed();
    const QString tabela = TabelaDaNota(modelo);
    if (tabela.isEmpty())
        throw Exception(QStringLiteral("DevolverNumeroFiscal: implementado apenas para NF-e (55) e NFC-e (65)."));
    for (int tentativa = 1;; ++tentativa) {
        db::Transacao tr(Conexao(), OpcoesDoContador());
        try {
            tr.iniciar();
            // If another note carries the same number, stepping the counter back would issue that
            // number again while it is in use.
            const qint64 outras =
                db::LerValor(tr, QStringLiteral("select count(*) from %1 where SERIE = :S and FKEMPRESA = :E and NUMERO = :N "
                                                "and CODIGO <> :C").arg(tabela),
                             [&](db::Consulta& q) {
                                 q.param(QStringLiteral("S"), aSerie).param(QStringLiteral("E"), aEmpresa);
                                 q.param(QStringLiteral("N"), aNumero).param(QStringLiteral("C"), aCodigoNota);
                             })
                    .comoInteiro();
            if (outras > 0) {
                tr.rollback();
                return false;
            }
            const qint64 semProtocolo =
                db::LerValor(tr, QStringLiteral("select count(*) from %1 where CODIGO = :C and coalesce(PROTOCOLO, '') = ''")
                                     .arg(tabela),
                             [&](db::Consulta& q) { q.param(QStringLiteral("C"), aCodigoNota); })
                    .comoInteiro();
            // The count is 1 only when the note exists and has no protocol. Zero covers both a
            // missing note and one that already has its protocol.
            if (semProtocolo != 1) {
                tr.rollback();
                return false;
            }
            // Comes before the deletes for two reasons: a number that is no longer the top leaves
            // every row in place, and the updated counter row stays locked, so nobody draws from
            // the series until this transaction ends.
            if (!RecuarContador(tr, aEmpresa, modelo, aSerie, aNumero)) {
                tr.rollback();
                return false;
            }
            // Table and column names go straight into the SQL text, so they must come from the
            // fixed lists below and not from a caller.
            struct Dependente {
                const char* tabela;
                const char* coluna;
            };
            static const Dependente nfce[] = {{"NFCE_DETALHE", "FKVENDA"}, {"NFCE_CARTA", "FK_NFCE"}};
            static const Dependente nfe[] = {
                {"NFE_DETALHE", "FKNFE"}, {"NFE_FATURA", "FKNFE"}, {"NFE_REFERENCIA", "FK_NFE"}};
            auto apagar = [&](const Dependente& dep) {
                db::Consulta q(tr, QStringLiteral("delete from %1 where %2 = :C")
                                       .arg(QString::fromLatin1(dep.tabela), QString::fromLatin1(dep.coluna)));
                q.param(QStringLiteral("C"), aCodigoNota);
                q.executar();
            };
            QString vinculos;
            // Dependent rows go before the note, since they refer to it by its code. For model 55,
            // documents that merely point to the note are kept and only unlinked, in this same
            // transaction, so a later rollback restores the links too.
            if (modelo == QStringLiteral("65")) {
                for (const auto& dep : nfce)
                    apagar(dep);
            } else {
                for (const auto& dep : nfe)
                    apagar(dep);
                vinculos = DesligarVinculosDaNota(tr, aCodigoNota, aNumero, aSerie);
            }
            db::Consulta apaga(tr, QStringLiteral("delete from %1 where CODIGO = :C").arg(tabela));
            apaga.param(QStringLiteral("C"), aCodigoNota);
            apaga.executar();
            // If the note vanished in the meantime, the rollback also undoes the counter step, the
            // dependent deletes and the unlinking.
            if (apaga.linhasAfetadas() != 1) {
                tr.rollback();
                return false;
            }
            tr.commit();
            // Logged after the commit, so the log does not report links that a rollback has
            // restored.
            if (!vinculos.isEmpty())
                LogInfo(QStringLiteral("NFe"), QStringLiteral("vinculos da nota apagada desligados"),
                        QStringLiteral("nota %1 numero %2 serie %3: %4").arg(aCodigoNota).arg(aNumero).arg(aSerie, vinculos));
            return true;
        } catch (const std::exception& e) {
            tr.rollback();
            // Two retries at most, each with a new transaction. After that, or on any other error,
            // the failure is logged and reported as false.
            if (ErroDeTrava(e) && tentativa < 3) {
                Dormir(10 + Sortear(40));
                continue;
            }
            RegistrarErro(QStringLiteral("DevolverNumeroFiscal"),
                          QStringLiteral("numero %1 serie %2: %3").arg(aNumero).arg(aSerie, MensagemDe(e)));
            return false;
        }
    }
}

// Works inside the caller's transaction and neither commits nor rolls back. Returns a summary for
// the log, such as "devolucao de venda 12,15; O.S. 7", or an empty text when nothing was linked.
QString TDados::DesligarVinculosDaNota(db::Transacao& tr, qint64 aCodigoNota, int aNumero, const QString& aSerie)
{
    struct Vinculo {
        const char* tabela;
        const char* palavras;
    };
    static const Vinculo vinculos[] = {{"DEVOLUCAO_MASTER", "devolucao de venda"},
                                       {"DEVOLUCA_COMPRA_M", "devolucao de compra"},
                                       {"OS_MASTER", "O.S."},
                                       {"CRECEBER", "contas a receber"}};
    QString texto;
    for (const auto& v : vinculos) {
        const QString tabela = QString::fromLatin1(v.tabela);
        // A database whose table lacks this column is passed over; querying it would raise an
        // error and stop the whole return.
        if (!ColunaExiste(tr, tabela, QStringLiteral("FK_NFE")))
            continue;
        db::Consulta q(tr, QStringLiteral("select CODIGO from %1 where FK_NFE = :C order by CODIGO").arg(tabela));
        q.param(QStringLiteral("C"), aCodigoNota);
        q.executar();
        QStringList codigos;
        // The codes are collected before the update, because once FK_NFE is null nothing tells
        // which rows were linked.
        for (; !q.eof(); q.proximo())
            codigos << q.campo(0).comoTexto();
        if (codigos.isEmpty())
            continue;
        db::Consulta solta(tr, QStringLiteral("update %1 set FK_NFE = null where FK_NFE = :C").arg(tabela));
        solta.param(QStringLiteral("C"), aCodigoNota);
        solta.executar();
        if (!texto.isEmpty())
            texto += QStringLiteral("; ");
        texto += QString::fromLatin1(v.palavras) + u' ' + codigos.join(u',');
        // Only service orders get an event row; for the other tables the work ends with the
        // unlinking.
        if (tabela != QStringLiteral("OS_MASTER"))
            continue;
        for (const QString& os : codigos) {
            // The event is a side record: if one insert fails it is logged, and the remaining
            // orders and the note's deletion go on.
            try {
                // The key is computed inside each insert, which sees the rows this transaction has
                // already added, so several orders in a row get successive codes.
                db::Consulta ev(tr, QStringLiteral(
                    "insert into OS_EVENTO (CODIGO, FK_OS, DATA_HORA, FK_USUARIO, TIPO, DESCRICAO) "
                    "values ((select coalesce(max(CODIGO), 0) + 1 from OS_EVENTO), :OS, :AGORA, :USUARIO, 'FATURAMENTO', :D)"));
                ev.param(QStringLiteral("OS"), os.toLongLong());
                ev.param(QStringLiteral("AGORA"), QDateTime::currentDateTime());
                ev.param(QStringLiteral("USUARIO"), idUsuario);
                ev.param(QStringLiteral("D"), QStringLiteral("NF-e n. %1 série %2 excluída antes da transmissão (número "
                                                             "devolvido ao contador) e desvinculada da OS")
                                                  .arg(aNumero).arg(aSerie));
                ev.executar();
            } catch (const std::exception& e) {
                LogAviso(QStringLiteral("NFe"), QStringLiteral("evento da O.S. nao gravado na exclusao da nota"),
                         QStringLiteral("OS %1: %2").arg(os, MensagemDe(e)));
            }
        }
    }
    return texto;
}

// For a number that was drawn but has no stored note, so nothing is deleted. A model without a
// note table, or a number of 0 or below, gives false here, where DevolverNumeroFiscal throws for
// such a model.
bool TDados::DevolverNumeroFiscalSemNota(const QString& aModelo, int aEmpresa, const QString& aSerie, int aNumero)
{
    const QString modelo = aModelo.trimmed();
    const QString tabela = TabelaDaNota(modelo);
    if (aNumero <= 0 || tabela.isEmpty())
        return false;
    for (int tentativa = 1;; ++tentativa) {
        db::Transacao tr(Conexao(), OpcoesDoContador());
        try {
            tr.iniciar();
            // Any note with this number blocks the return. There is no code to exclude, since the
            // caller has no note of its own.
            const qint64 notas =
                db::LerValor(tr, QStringLiteral("select count(*) from %1 where SERIE = :S and FKEMPRESA = :E and NUMERO = :N")
                                     .arg(tabela),
                             [&](db::Consulta& q) {
                                 q.param(QStringLiteral("S"), aSerie).param(QStringLiteral("E"), aEmpresa);
                                 q.param(QStringLiteral("N"), aNumero);
                             })
                    .comoInteiro();
            if (notas > 0) {
                tr.rollback();
                return false;
            }
            // False also when a later number was drawn meanwhile: the gap stays, because the
            // counter moves back only from the top.
            if (!RecuarContador(tr, aEmpresa, modelo, aSerie, aNumero)) {
                tr.rollback();
                return false;
            }
            tr.commit();
            return true;
        } catch (const std::exception& e) {
            tr.rollback();
            if (ErroDeTrava(e) && tentativa < 3) {
                Dormir(10 + Sortear(40));
                continue;
            }
            RegistrarErro(QStringLiteral("DevolverNumeroFiscalSemNota"),
                          QStringLiteral("numero %1 serie %2: %3").arg(aNumero).arg(aSerie, MensagemDe(e)));
            return false;
        }
    }
}

// True means at least one number went back, not that all did; each note that was kept is logged on
// its own.
bool TDados::DevolverNumeroNFCeDaVenda(qint64 aVenda)
{
    std::vector<std::vector<db::Valor>> notas;
    {
        // The rows are copied to memory and the read transaction closes with this block, before
        // DevolverNumeroFiscal opens its writing ones.
        db::Transacao tr(Conexao(), db::OpcoesTransacao::Leitura());
        // Takes notes with no protocol, key or XML. The descending order matters: with notes 101
        // and 102 and the counter at 102, returning 102 leaves 101 on top, which can then go back
        // as well. In ascending order 101 would be refused first.
        db::Consulta q(tr, QStringLiteral("SELECT CODIGO, NUMERO, SERIE, FKEMPRESA, SITUACAO FROM NFCE_MASTER WHERE FK_VENDA = :V "
                                          "AND COALESCE(PROTOCOLO, '') = '' AND COALESCE(CHAVE, '') = '' AND XML IS NULL "
                                          "ORDER BY NUMERO DESC"));
        q.param(QStringLiteral("V"), aVenda);
        q.executar();
        notas = q.tomarLinhas();
    }
    bool algum = false;
    for (const auto& n : notas) {
        // Values are read by position, so these indexes must follow the order of the SELECT list:
        // CODIGO, NUMERO, SERIE, FKEMPRESA, SITUACAO.
        const qint64 codigo = n[0].comoInteiro();
        const int numero = int(n[1].comoInteiro());
        const QString serie = n[2].comoTexto();
        if (DevolverNumeroFiscal(QStringLiteral("65"), int(n[3].comoInteiro()), serie, numero, codigo)) {
            algum = true;
            LogInfo(kFiscal, QStringLiteral("numero da NFC-e devolvido ao contador"),
                    QStringLiteral("venda %1 numero %2 serie %3 (nunca autorizada)").arg(aVenda).arg(numero).arg(serie));
        } else {
            LogAviso(kFiscal, QStringLiteral("NFC-e da venda cancelada mantida"),
                     QStringLiteral("venda %1 numero %2 situacao %3: nao e o topo da serie - inutilize pela tela de NFC-e")
                         .arg(aVenda).arg(numero).arg(n[4].comoTexto()));
        }
    }
    return algum;
}

} // namespace kalvo
