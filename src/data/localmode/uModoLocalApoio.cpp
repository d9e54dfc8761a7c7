/*
 * Supplies local mode with its small tools: values from the copy's ini file, command-line
 * switches, short reads and writes on SYNC_LOCAL_ESTADO, a wait and the lock names. Failures are
 * handled differently by group: IdadeDaCopia turns them into -1, while the database helpers let
 * them reach the caller. Arguments, clock and wait can be replaced through the environment held in
 * est().amb.
 */
#include "data/localmode/uModoLocal.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/localmode/uModoLocalEstado.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace kalvo {

using namespace modolocal;

namespace {

// Tries the formats in order and returns the first that fits, with ISO 8601 as the last resort.
// Empty or unreadable text gives an invalid QDateTime, so callers must test isValid(). The slashed
// forms put the day first: 03/04 is 3 April.
QDateTime lerDataHora(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "dd/MM/yyyy HH:mm:ss",
                          "dd/MM/yyyy HH:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return QDateTime::fromString(t, Qt::ISODate);
}

} // namespace

QString TModoLocal::PastaDaCopia() { return PastaDoPrograma() + QStringLiteral("Copia/"); }

// Reads Banco.ini again at each call; 3059 is the default handed to ReadInteger.
int TModoLocal::PortaDaCopia()
{
    const TIniFile ini(PastaDoPrograma() + QStringLiteral("Banco.ini"));
    return ini.ReadInteger(QStringLiteral("COPIA"), QStringLiteral("PORTA"), 3059);
}

QString TModoLocal::LerCopiaIni(const QString& secao, const QString& chave)
{
    const QString arquivo = arquivoNaCopia("copia.ini");
    if (!QFileInfo::exists(arquivo))
        return {};
    const TIniFile ini(arquivo);
    return ini.ReadString(secao, chave).trimmed();
}

// Matches the whole argument, with / or - and in either case: "/LOCAL" answers to "local", but
// "/local=1" does not. Switches that carry a value are read by ValorDaChave.
bool TModoLocal::TemChave(const QString& nome)
{
    for (const QString& a : argumentos())
        if (a.compare(u'/' + nome, Qt::CaseInsensitive) == 0 || a.compare(u'-' + nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns what follows the equals sign in the first match, so "/fecharcaixa=12" gives "12". An
// absent switch and one with nothing after the sign both give an empty string.
QString TModoLocal::ValorDaChave(const QString& nome)
{
    for (const QString& a : argumentos())
        for (QChar c : {QChar(u'/'), QChar(u'-')}) {
            const QString prefixo = c + nome + u'=';
            if (a.startsWith(prefixo, Qt::CaseInsensitive))
                return a.mid(prefixo.size());
        }
    return {};
}

bool TModoLocal::EhChaveDoModoLocal(const QString& argumento)
{
    for (const char* s : {"/local", "-local", "/servidor", "-servidor"})
        if (argumento.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    // Compared by prefix because this switch carries its lot, as in "/fecharcaixa=12".
    return argumento.startsWith(QLatin1String("/fecharcaixa"), Qt::CaseInsensitive)
        || argumento.startsWith(QLatin1String("-fecharcaixa"), Qt::CaseInsensitive);
}

void TModoLocal::LerEstadoDaCopia(db::Conexao& conexao, QString& estado, int& versao)
{
    db::Transacao tr(conexao, db::OpcoesTransacao::Leitura());
    tr.iniciar();
    db::Consulta q(tr, QStringLiteral("select ESTADO, VERSAO from SYNC_LOCAL_ESTADO where ID = 1"));
    q.executar();
    // Both outputs are reset first, so a table without row 1 yields an empty state and version 0
    // instead of the caller's old values.
    estado.clear();
    versao = 0;
    if (!q.vazia()) {
        estado = q.campo(0).comoTexto().trimmed();
        versao = int(q.campo(1).comoInteiro());
    }
    tr.commit();
}

int TModoLocal::ContarNaCopia(db::Conexao& conexao, const QString& sql) { return int(db::LerValor(conexao, sql).comoInteiro()); }

// Leaves the request in row 1 of SYNC_LOCAL_ESTADO, replacing any earlier one. It only writes: the
// caller wakes the other program with AcordarMarvesto. Errors are rethrown after the rollback.
void TModoLocal::PedirAoMarvesto(db::Conexao& conexao, const QString& pedido)
{
    db::Transacao tr(conexao, db::OpcoesTransacao::Gravacao());
    try {
        tr.iniciar();
        db::Consulta q(tr, QStringLiteral("update SYNC_LOCAL_ESTADO set PEDIDO = :P, PEDIDO_EM = current_timestamp, "
                                          "PEDIDO_POR = :Q where ID = 1"));
        q.param(QStringLiteral("P"), pedido);
        q.param(QStringLiteral("Q"), nomeDoExecutavel().left(100));
        q.executar();
        tr.commit();
    } catch (...) {
        tr.rollback();
        throw;
    }
}

void TModoLocal::Esperar(int ms)
{
    if (est().amb.Esperar) {
        est().amb.Esperar(ms);
        return;
    }
    QElapsedTimer t;
    t.start();
    const bool principal = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (t.elapsed() < ms) {
        // Sleeps in slices of at most 100 ms so the window can repaint between them: 250 ms
        // becomes about 100, 100 and 50. The clock may pass the limit after the loop test, hence
        // the minimum of 1 ms below.
        const int passo = int(std::min<qint64>(100, ms - t.elapsed()));
        QThread::msleep(ulong(std::max(passo, 1)));
        // Only repaints: no input or timer runs while the program waits.
        if (principal)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

// Age in hours, or -1 when there is no copia.ini, no readable date or an error. The output
// argument is written only when a date was found.
double TModoLocal::IdadeDaCopia(QDateTime* quando)
{
    try {
        if (!QFileInfo::exists(arquivoNaCopia("copia.ini")))
            return -1;
        QDateTime d = lerDataHora(LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("ATUALIZADA_EM")));
        // A copy that has no readable update time counts its age from its creation.
        if (!d.isValid())
            d = lerDataHora(LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("CRIADA_EM")));
        if (!d.isValid())
            return -1;
        if (quando)
            *quando = d;
        // Whole minutes first, then hours: 5430 s is 90 minutes, which gives 1.5.
        return double(d.secsTo(agora()) / 60) / 60.0;
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("idade da copia (copia.ini)"), MensagemDe(e));
        return -1;
    }
}

// The name is derived from the program folder, so processes started from the same folder agree on
// it.
QString TModoLocal::NomeDaTravaDaCopia() { return QStringLiteral("Global\\KALVO_Copia_") + HashDaPasta(PastaDoPrograma(), false); }
QString TModoLocal::NomeDaTravaDoTarvela() { return QStringLiteral("Global\\KALVO_Tarvela_") + HashDaPasta(PastaDoPrograma(), false); }

} // namespace kalvo
