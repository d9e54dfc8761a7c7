#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>

namespace kalvo {

// Operation log: logs/yyyy-mm-dd/<area>.log beside the executable, one line per call,
// UTF-8 with CR LF. Callable from any thread; never throws, never shows anything.

enum TNivelLog { nlPasso, nlInfo, nlAviso, nlErro };

// Start of a timed step. The monotonic point measures the duration (a clock change
// cannot make it negative); the wall-clock time is kept for callers that show it.
struct TInicioPasso {
    std::chrono::steady_clock::time_point monotonico;
    QDateTime dataHora;
};

void EscreverLog(TNivelLog nivel, const QString& area, const QString& mensagem,
                 const QString& detalhe = {}) noexcept;

void LogPasso(const QString& area, const QString& mensagem, const QString& detalhe = {}) noexcept;
void LogInfo(const QString& area, const QString& mensagem, const QString& detalhe = {}) noexcept;
void LogAviso(const QString& area, const QString& mensagem, const QString& detalhe = {}) noexcept;
void LogErro(const QString& area, const QString& mensagem, const QString& detalhe = {}) noexcept;

// PASSO "<mensagem> (inicio)"; pass the result to LogFim when the step ends.
TInicioPasso LogInicio(const QString& area, const QString& mensagem) noexcept;
// PASSO "<mensagem> (fim)" with the detail "<ms> ms" and " | <extra>" when the extra is not blank.
void LogFim(const QString& area, const QString& mensagem, const QString& extra,
            const TInicioPasso& inicio) noexcept;

// Context written on every line: u=, e=, and t= / r= when not empty.
void DefinirContextoLog(int usuario, int empresa, const QString& terminal) noexcept;
void DefinirReferenciaLog(const QString& texto) noexcept;

// INFO "Sessao" "sistema aberto" "versao <versao> | exe <full path of the executable>".
void LogSessaoAberta(const QString& versao) noexcept;

// Moves old flat files of the log folder into their day folders and, when dias > 0,
// deletes day folders more than dias days old.
void ArrumarPastaLogs(int dias) noexcept;

// The log folder itself ("logs/" in the program folder), with a trailing "/".
QString PastaDosLogs();
// Today's day folder, with a trailing "/".
QString PastaDoDiaLog();
// Today's file of the area. The area is reduced to one safe file name inside the day folder.
QString ArquivoDoLog(const QString& area);

// One-line form of a text: CR LF, LF and CR become " / ", TAB becomes a blank.
QString LimparTextoLog(const QString& texto);

// Splits an old flat file name (without ".log") "<area>_yyyymmdd[_<resto>]".
// True only when an area precedes a valid date part; data comes out as "yyyy-mm-dd".
bool SepararNomeLogAntigo(const QString& nome, QString& area, QString& data, QString& resto);

// Clock of the log (time stamps, day folder, rotation name, housekeeping's today).
// An empty function restores the local system time. Meant for tests.
using TRelogioLog = std::function<QDateTime()>;
void DefinirRelogioLog(TRelogioLog relogio);

} // namespace kalvo
