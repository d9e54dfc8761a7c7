#pragma once

#include "dfe/crypto/KvDFeSSLTipos.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace kalvo {

// What the system reads of one certificate.
class TDadosCertificado {
public:
    QString ThumbPrint;
    QString NumeroSerie;
    QDateTime DataVenc;
    QDateTime DataInicioValidade;
    TSSLTipoCertificado Tipo = TSSLTipoCertificado::tpcDesconhecido;
    QString DERBase64; // the DER bytes in Base64

    const QString& SubjectName() const { return FSubjectName; }
    // A new subject also gives RazaoSocial (after "CN=" up to ":", else ",", else the end) and
    // CNPJ (14 characters after the ":" that follows "CN=", letters and digits upper-cased,
    // kept only when they are a valid CNPJ or CPF).
    void SetSubjectName(const QString& valor);
    const QString& RazaoSocial() const { return FRazaoSocial; }
    const QString& CNPJ() const { return FCNPJ; }
    // The back ends fill it from the certificate's own fields when the subject gave none.
    void SetCNPJ(const QString& valor) { FCNPJ = valor; }

    const QString& IssuerName() const { return FIssuerName; }
    // A new issuer also gives Certificadora: after "CN=" up to "RFB", else ",", else the end.
    void SetIssuerName(const QString& valor);
    const QString& Certificadora() const { return FCertificadora; }

    void Clear();

private:
    QString FSubjectName;
    QString FRazaoSocial;
    QString FCNPJ;
    QString FIssuerName;
    QString FCertificadora;
};

// The certificates of a store, in the order read.
class TListaCertificados {
public:
    TDadosCertificado& New();
    void Add(std::unique_ptr<TDadosCertificado> item);
    // Raises EKvDFeException for an index outside the list.
    TDadosCertificado& Objects(int indice);
    const TDadosCertificado& Objects(int indice) const;
    int Count() const { return int(FItens.size()); }
    void Clear() { FItens.clear(); }

private:
    std::vector<std::unique_ptr<TDadosCertificado>> FItens;
};

} // namespace kalvo
