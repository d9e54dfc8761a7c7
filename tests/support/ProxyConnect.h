#pragma once

// An HTTP CONNECT proxy on 127.0.0.1 that checks its Basic credentials and relays the tunnel
// to a loopback port: right credentials get "200", wrong or missing ones "407".

#include <QByteArray>
#include <memory>

namespace kalvo::teste {

class ProxyConnect {
public:
    ProxyConnect(const QByteArray& usuario, const QByteArray& senha);
    ~ProxyConnect();
    ProxyConnect(const ProxyConnect&) = delete;
    ProxyConnect& operator=(const ProxyConnect&) = delete;

    int porta() const;
    int TuneisAbertos() const; // CONNECTs accepted so far
    int Recusas() const;       // CONNECTs refused with 407
    // The CONNECT heads as they came.
    QList<QByteArray> Pedidos() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo::teste
