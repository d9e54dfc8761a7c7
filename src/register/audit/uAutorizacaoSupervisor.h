#pragma once

#include <QString>

#include <vector>

namespace kalvo {

// Who may answer the supervisor window and whose password it takes, over the central data
// module; the window only gathers the choice and shows the outcome.
enum TModoAutorizacao {
    maSupervisor = 0, // a supervisor authorises one guarded action
    maOperador = 1,   // the terminal is taken back after the idle lock
};

struct TQuemAutoriza {
    int Codigo = 0;
    QString Login;
};

// maSupervisor: the active supervisors. maOperador: the logged-in user (when active) and the
// active supervisors; another operator never takes over this session, open register or not.
// Ordered by login, each person once.
std::vector<TQuemAutoriza> ListarQuemAutoriza(TModoAutorizacao modo);

// True when the person of that code may answer in that mode (still active, still a supervisor
// or the logged-in user) and the password, as typed, is theirs. Throws on a database failure.
bool ConferirQuemAutoriza(TModoAutorizacao modo, int codigo, const QString& senha);

// The refusals one window accepts before it gives up.
inline constexpr int kTentativasSupervisor = 3;

// The error line after refusal n of fewer than kTentativasSupervisor.
QString TextoSenhaRecusada(const QString& login, int tentativa);
// The warning text after the last refusal.
QString TextoAutorizacaoAbandonada(int tentativas);

} // namespace kalvo
