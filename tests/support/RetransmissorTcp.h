#pragma once

#include <QString>
#include <chrono>
#include <memory>

namespace kalvo::teste {

// A TCP relay on 127.0.0.1 in front of a server, to cut a test's own path to it without
// touching the server: forward, go silent, or refuse; and to put a network's delay on it.
class RetransmissorTcp {
public:
    RetransmissorTcp(const QString& hostDestino, int portaDestino);
    ~RetransmissorTcp();
    RetransmissorTcp(const RetransmissorTcp&) = delete;
    RetransmissorTcp& operator=(const RetransmissorTcp&) = delete;

    int porta() const;

    // Each returns once the mode is in force.
    void encaminhar(); // bytes flow both ways; new connections are relayed
    void silenciar();  // nothing flows; new connects hang (the listener's backlog is full)
    void recusar();    // new connects are refused and open connections are reset

    int conexoesAbertas() const;
    // Every byte reaches the other side that long after it arrived, in each direction (0: at once).
    void definirAtraso(std::chrono::microseconds cadaSentido);
    // Round trips so far, over every connection: a client's bytes that follow an answer (or
    // open the connection) start one, however many packets they take.
    long long idasEVoltas() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo::teste
