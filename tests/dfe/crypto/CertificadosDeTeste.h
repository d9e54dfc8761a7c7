#pragma once

// Certificates made for the tests with OpenSSL, once per test program: a CA and, signed by
// it, company certificates shaped as the ICP-Brasil ones (CNPJ in the subject and in the
// otherName fields), an expired one and one under an old PKCS#12 encryption.

#include <QByteArray>
#include <QString>

struct CertificadoDeTeste {
    QByteArray pfx;      // PKCS#12 with key, certificate and CA, password `Senha`
    QByteArray certPem;
    QByteArray chavePem;
    QByteArray der;
};

typedef struct evp_pkey_st EVP_PKEY;

struct CertificadosDeTeste {
    static constexpr const char* Senha = "segredo123";
    static const CertificadosDeTeste& Instancia();

    // A company certificate of the CA for a key made elsewhere (on a token), as DER: CN, the
    // CNPJ of its otherName (empty: none), serial number, validity in days from today; with
    // `outraAC`, issued by the second authority.
    QByteArray Emitir(EVP_PKEY* chavePublica, const char* cn, const QByteArray& cnpj, long serie,
                      long inicioDias = -1, long fimDias = 365, bool outraAC = false) const;

    QByteArray caPem;
    QByteArray caDer;
    QByteArray caChavePem;
    QByteArray outraCaPem; // a second authority ("AC SEGUNDA KALVO"), which issues on request
    QByteArray outraCaChavePem;
    CertificadoDeTeste empresa;       // CN "LOJA EXEMPLO LTDA:11222333000181", otherName CNPJ
    CertificadoDeTeste filial;        // same root 11222333, branch 0002-62
    CertificadoDeTeste outraEmpresa;  // CN "OUTRA LOJA:45723174000110"
    CertificadoDeTeste semCnpjNoCN;   // CNPJ only in otherName 2.16.76.1.3.3
    CertificadoDeTeste ecpf;          // e-CPF: CPF in 2.16.76.1.3.1 after the birth date
    CertificadoDeTeste vencido;       // expired yesterday
    CertificadoDeTeste legado;        // PKCS#12 under RC2-40 and 3DES (legacy provider)
    CertificadoDeTeste servidor;      // TLS server "localhost" / 127.0.0.1, same CA
    CertificadoDeTeste servidorOutraCA; // the same names under a CA nobody trusts
};
