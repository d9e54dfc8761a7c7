#pragma once

// A software token (SoftHSM) in a folder of the test's own, with its own configuration file
// (SOFTHSM2_CONF, restored at the end), never the system's: the token is initialised with
// the PIN below, and each certificate added gets an RSA-2048 key generated on the token and a
// certificate of the test CA made for it; the CA certificate lies beside them, as on a real
// A3 token.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TokenDeTeste {
public:
    static constexpr const char* Pin = "4321";

    explicit TokenDeTeste(const char* rotulo = "TOKEN LOJA");
    ~TokenDeTeste();
    TokenDeTeste(const TokenDeTeste&) = delete;
    TokenDeTeste& operator=(const TokenDeTeste&) = delete;

    // Empty when the token is ready; else what went wrong.
    const QString& Falha() const { return FFalha; }
    // The SoftHSM module.
    static QString Modulo();

    // A certificate with its key on the token; its serial number as the certificate data shows
    // it (empty on failure). Without `comChave` the key is deleted again: the certificate stays
    // alone.
    QString Adicionar(const char* cn, const QByteArray& cnpj, long serie, long inicioDias = -1, long fimDias = 365,
                      bool comChave = true);
    // The DER of the last certificate added.
    const QByteArray& UltimoCertificado() const { return FUltimo; }

    // Pulls the token out: its files go (the module must not be in use, so it reads them anew).
    void Remover();

private:
    QTemporaryDir FPasta;
    QByteArray FConfAnterior;
    bool FTinhaConf = false;
    QByteArray FRotulo;
    QString FFalha;
    QByteArray FUltimo;
    int FProximoId = 1;
};
