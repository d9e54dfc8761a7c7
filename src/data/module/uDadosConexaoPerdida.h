#pragma once

#include "platform/db/Conexao.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo {

class TConexaoPerdida;
class TDados;

// The central connection while the server is gone: recovery that does not wait, the attach guard,
// and the release of a call that keeps the main thread blocked.

// The connection's recovery handler: while the watchdog already knows the server does not answer,
// an episode makes one immediate retry and fails at the third further one, instead of the layer's
// own series with its pauses. Main thread only.
class TRecuperacaoSemEspera : public db::RecuperacaoConexao {
public:
    TRecuperacaoSemEspera(std::function<bool()> naCopia, std::function<bool()> semResposta,
                          std::function<quint64()> tick = {});

    void recuperar(db::Conexao& conexao, const db::ErroBanco& erro, db::AcaoRecuperacao& acao) override;
    void restaurada(db::Conexao&) override { FRecuperando = false; }
    void perdida(db::Conexao&) override { FRecuperando = false; }

    bool Recuperando() const { return FRecuperando; }
    bool SemEspera() const { return FSemEspera; }

private:
    std::function<bool()> naCopia_;
    std::function<bool()> semResposta_;
    std::function<quint64()> tick_;
    bool FRecuperando = false;
    bool FSemEspera = false;
    int FTentativas = 0;
    quint64 FChamadaEm = 0;
};

// What the guard needs to know: whether the program is on the copy and whether the watchdog says
// the server does not answer. Set once at opening, on the main thread.
void DefinirVigiaDaConexao(std::function<bool()> naCopia, std::function<bool()> semResposta);

// After every connection and reconnection (main thread): the cancel entry of the attachment and
// the server prefix "host/port:" of the parameters as EnderecoDe reads them (the form the attach
// carries), empty on the copy or without a server. Never throws.
void PublicarConexaoParaVigia(db::Conexao& AConexao, const QStringList& parametros);
// The lost connection has nothing left to cancel.
void EsquecerConexaoDoVigia();
QString PrefixoPublicadoDoVigia();

// Called by the screen guard on its own thread: cuts the blocked call of the central connection
// (cancel with abort; the call fails as a lost connection). False on the copy or with nothing to
// cancel. Never throws.
bool SoltarConexaoPresa();

// Before each physical attach of the central connection: refuses at once, without network
// traffic, a main-thread attach to the published server while the watchdog says it does not
// answer (ErroBanco 335544721).
void AnexarBancoVigiado(const db::ParametrosConexao& p);

// The lost-connection handling of the central data module while it lives: the rebuild of its
// connection, the recovery that does not wait, the attach guard and what the screen guard cancels.
class TQuedaDoDados {
public:
    explicit TQuedaDoDados(TDados& dados);
    ~TQuedaDoDados(); // the screen guard forgets the connection
    TQuedaDoDados(const TQuedaDoDados&) = delete;
    TQuedaDoDados& operator=(const TQuedaDoDados&) = delete;

    void AoPerder();    // the connection's lost event
    void AoConectar();  // after every connect
    void AoRestaurar(); // after a reconnection inside a call
    TConexaoPerdida& Perdida() { return *perdida_; }

private:
    TDados& dados_;
    std::unique_ptr<TConexaoPerdida> perdida_;
};

} // namespace kalvo
