#pragma once

#include "data/connection/uBaterNaPorta.h"

#include <QDateTime>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

namespace kalvo {

namespace db { class Conexao; }

// The rows through which every running copy of the program reports itself to the store's
// terminal panel (SYNC_TERMINAL, SYNC_NO, SYNC_QUEDA). Written by the watchdog's probe thread on
// its own connection, only after a good probe; a database without the tables is left alone.

// An outage seen by this program, kept until it is written into SYNC_QUEDA.
struct TQuedaPendente {
    QDateTime Inicio; // terminal clock
    QDateTime Fim;
    int DuracaoMs = 0;
    TMotivoQueda Motivo = mqNenhum;
    QString Detalhe;
};

inline constexpr int kMaximoQuedasPendentes = 50;

// What the rows report, copied from the watchdog's shared state under its lock.
struct TValoresPainel {
    QString Computador;
    QString Programa;
    QString Versao;
    QString Ip;
    int Sessao = 0;
    qint64 Pid = 0;
    QString NoId;
    QString Impressao;
    QString Origem;
    int IdUsuario = 0;
    QString Login;
    int Empresa = 0;
    int LatenciaMs = 0;
    std::optional<int> RelogioDifS; // seconds this computer is ahead of the server
    bool PedidoDeBatida = false;
    bool CertAReportar = false;
    QDateTime CertVencimento;
    QString CertOrigem;
    bool NfceAReportar = false;
    int NfceEmpresa = 0;
    QString NfceSerie;
    int NfceNumero = 0;
    QDateTime NfceEm;
};

// The watchdog's side of the panel.
class IFontePainel {
public:
    virtual ~IFontePainel() = default;
    // A copy of the values. With tomar: the heartbeat request is cleared and the certificate and
    // NFC-e flags are handed over with their values (and cleared in the shared state).
    virtual TValoresPainel CopiarValores(bool tomar) = 0;
    // The flags taken for a heartbeat that failed go back, so that they are retried.
    virtual void DevolverAReportar(bool cert, bool nfce) = 0;
    virtual void DefinirContagem(int conectados, int abertos) = 0;
};

class TPainelTerminal {
public:
    // tick: a monotonic millisecond counter.
    TPainelTerminal(IFontePainel& fonte, std::function<quint64()> tick);

    // The steps after a good probe, in order: enrolment, heartbeat (when requested, when none was
    // written yet, or 30 s after the last), the store's connection file, pending outages (oldest
    // first) and the count of connected computers (at most every 30 s).
    void AposSondagemBoa(db::Conexao& c, std::deque<TQuedaPendente>& pendentes);

    bool TemTabelasDoPainel(db::Conexao& c, bool avisar);
    void BaterPonto(db::Conexao& c);
    void InscreverComputador(db::Conexao& c);
    void GravarQuedas(db::Conexao& c, std::deque<TQuedaPendente>& pendentes);
    void ContarConectados(db::Conexao& c);
    // The program's end: only when the tables are known to be present.
    void RegistrarFechamento(db::Conexao& c);

    // An outage closed: the next good probe writes a heartbeat at once.
    void BaterNaProxima() { FUltimaBatida = 0; }
    // The probe connection changed: nothing known about the new database.
    void EsquecerTabelas() { FTemTabelas = -1; }

    // Following the store's connection file comes with the connection distribution.
    std::function<void(db::Conexao&)> SeguirConexaoDaLoja;

private:
    IFontePainel& fonte_;
    std::function<quint64()> tick_;
    bool FPrimeiraBatida = true;
    quint64 FUltimaBatida = 0;
    quint64 FUltimaContagem = 0;
    quint64 FUltimaTabela = 0;
    int FTemTabelas = -1; // -1 to check, 0 absent, 1 present
    bool FAvisouTabela = false;
    bool FAvisouGravacao = false;
    bool FAvisouInscricao = false;
    bool FAvisouRelogio = false;
    bool FInscrito = false;
    bool FContou = false;
};

} // namespace kalvo
