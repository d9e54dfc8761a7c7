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
    // The fault-injecting module of the tests (in front of SoftHSM), from KALVO_P11_FALHO.
    static QString ModuloFalho();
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
    // `idDoCertificado` gives the certificate object that CKA_ID instead of its key's;
    // `outraAC` has it issued by a second authority.
    QString Adicionar(const char* cn, const QByteArray& cnpj, long serie, long inicioDias = -1, long fimDias = 365,
                      bool comChave = true, const QByteArray& idDoCertificado = {}, bool outraAC = false);
    // Another token in the same folder, which the next Adicionar fills (the module must not be
    // in use, so it reads the folder anew).
    void NovoToken(const char* rotulo);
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

// The fault-injecting module in front of SoftHSM (KALVO_P11_FALHO), steered through its own
// functions; made clean (no faults, counters at zero) on construction.
class ModuloFalhoDeTeste {
public:
    ModuloFalhoDeTeste();
    bool Pronto() const { return FConfigurar && FContador; }
    // "bloquearApos", "flags", "semX509", "zerar", "derrubar".
    void Configurar(const char* chave, long valor) const { FConfigurar(chave, valor); }
    // "falhas", "logins", "semPin".
    long Contador(const char* nome) const { return FContador(nome); }

private:
    void (*FConfigurar)(const char*, long) = nullptr;
    long (*FContador)(const char*) = nullptr;
};
