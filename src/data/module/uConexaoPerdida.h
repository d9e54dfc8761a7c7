#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kalvo {

namespace db {
class Conexao;
class Transacao;
} // namespace db

// Logger of the owner: level 0 information, 1 warning, 2 error; a message and a detail.
using TRegistroQueda = std::function<void(int nivel, const QString& mensagem, const QString& detalhe)>;

// Once the connection is declared lost (the layer gave up reconnecting), lets go of what the dead
// attachment left behind; once the server is back, checks the new connection and rebuilds it whole
// when needed. Main thread only: its deferred steps go through the main thread's event queue and
// are dropped with the object.
class TConexaoPerdida {
public:
    TConexaoPerdida(db::Conexao& AConexao, std::vector<db::Transacao*> ATransacoes, TRegistroQueda ARegistrar);
    ~TConexaoPerdida();
    TConexaoPerdida(const TConexaoPerdida&) = delete;
    TConexaoPerdida& operator=(const TConexaoPerdida&) = delete;

    // The connection's lost event.
    void AoPerder();
    // The connection's after-connect event.
    void AoConectar();

    // Run after the release, while still disconnected, to correct the parameters of the return.
    std::function<void()> FAntesDeVoltar;
    // The wait of a check that finds a transaction open.
    int IntervaloConferirMs = 1000;

    bool Perdida() const { return FPerdida; }
    bool Liberada() const { return FLiberada; }
    bool ConferenciaDevida() const { return FConferir; }
    bool CicloObrigatorio() const { return FCicloObrigatorio; }

private:
    void Liberar();
    void Conferir();
    void Refazer();
    bool ComandoMorto();
    QString SoltarTransacoes();
    bool TransacaoAberta() const;

    db::Conexao& FConexao;
    std::vector<db::Transacao*> FTransacoes;
    TRegistroQueda FRegistrar;
    bool FPerdida = false;
    bool FAutoConnect = false;
    bool FLiberada = false;
    bool FConferir = false;
    bool FCicloObrigatorio = false;
    bool FRefazendo = false;

    struct Fila;
    std::unique_ptr<Fila> fila_;
};

} // namespace kalvo
