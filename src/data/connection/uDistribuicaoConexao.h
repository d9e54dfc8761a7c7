#pragma once

#include "data/connection/uConfigConexao.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kalvo {

namespace db { class Conexao; }

// Session context read by the database's triggers and the terminal panel.

// SYNC_NO_ID: this computer's node identity, trimmed; null when blank.
void DefinirNoDaSessao(db::Conexao& conexao, const QString& no);
// CONEXAO_LOJA: the identity of the connection file in use; "BANCO.INI" when empty (the
// connection came from Banco.ini).
void DefinirConexaoDaSessao(db::Conexao& conexao, const QString& identidade);

// Distribution of the store's connection file (uDistribuicaoConexaoLoja.cpp): the file the
// configuration tool publishes in CONEXAO_LOJA comes into the program folder, first as
// Conexao.novo while it is only prepared ("P"), then as Conexao.dat once it is in force ("V").

struct TDistribuicaoConexao {
    QString Vigente;  // Id of the folder's Conexao.dat; empty when none reads
    QString Pendente; // Id of the folder's Conexao.novo; empty when none reads
    bool Promoveu = false;
    TConfigConexao NovaVigente;
    QString Evento;   // for the log; empty when nothing happened
};

void IdsDaConexao(const QString& pasta, QString& vigente, QString& pendente);
bool BaixarConexaoPublicada(db::Conexao& conexao, const QString& identidade, QByteArray& bytes, QString& motivo);
void SincronizarConexaoPublicada(db::Conexao& conexao, const QString& pasta, TDistribuicaoConexao& resultado);

// Where the watchdog's probe writes the files each program holds (its SYNC_TERMINAL row).
struct TLinhaDoPainel {
    QString Computador;
    QString Programa;
    int Sessao = 0;
    qint64 Pid = 0;
};

// The watchdog's step after a good probe, on the probe thread, at most every 30 s.
class TAcompanhamentoConexaoLoja {
public:
    // parametros: the probe's own connection parameters, re-pointed when a new file takes effect.
    void Acompanhar(db::Conexao& conexao, const QString& pasta, quint64 tickMs, const TLinhaDoPainel& linha,
                    QStringList* parametros);

private:
    enum TPresenca { tpConferir, tpPresente, tpAusente };
    TPresenca presenca_ = tpConferir;
    bool rodou_ = false;
    quint64 ultima_ = 0;
    quint64 ausenteEm_ = 0;
    QString evento_;
    QString erro_;
    QString painel_;
};

} // namespace kalvo
