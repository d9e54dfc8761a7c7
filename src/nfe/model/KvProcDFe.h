#pragma once

#include "dfe/codes/KvDFeTipos.h"

#include <QDateTime>
#include <QString>
#include <utility>

namespace kalvo::nfe {

// What an authorisation protocol holds; `TProcDFe::Assign` copies exactly this.
struct TProcDFeRegistro {
    QString PathDFe;            // signed document (building from files only)
    QString PathRetConsReciDFe; // receipt-query answer (building from files only)
    QString PathRetConsSitDFe;  // protocol-query answer (building from files only)
    QString Id;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taProducao;
    QString verAplic;
    QString chDFe; // access key
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    int cMsg = 0; // the authority's message to the taxpayer
    QString xMsg;
    QString XML_DFe;  // the signed document, without declaration
    QString XML_prot; // the protocol group (protNFe for the NF-e)
};

// The protocol of a processed document. The four construction texts (version, namespace
// attribute, wrapper and document element names) are fixed for the object's life: neither
// Assign nor an assignment changes them.
class TProcDFe : public TProcDFeRegistro {
public:
    TProcDFe() = default;
    TProcDFe(QString AVersao, QString ANameSpace, QString AtagGrupo, QString AtagDFe)
        : versao_(std::move(AVersao)), nameSpace_(std::move(ANameSpace)),
          tagGrupo_(std::move(AtagGrupo)), tagDFe_(std::move(AtagDFe))
    {
    }
    TProcDFe(const TProcDFe&) = default;
    TProcDFe& operator=(const TProcDFe& origem)
    {
        Assign(origem);
        return *this;
    }
    ~TProcDFe() = default;

    void Assign(const TProcDFe& origem) { TProcDFeRegistro::operator=(origem); }

    // The processed document: the group element around the signed document and its protocol,
    // with no declaration and nothing added between them. Empty when either part is missing.
    // With both XML texts empty they are first built from the files and the fields, and that
    // way raises "Arquivo não encontrado" or "Nenhum valor informado".
    QString GerarXML();

    const QString& Versao() const noexcept { return versao_; }
    const QString& NameSpace() const noexcept { return nameSpace_; }
    const QString& TagGrupo() const noexcept { return tagGrupo_; }
    const QString& TagDFe() const noexcept { return tagDFe_; }

private:
    QString versao_;
    QString nameSpace_;
    QString tagGrupo_;
    QString tagDFe_;
};

} // namespace kalvo::nfe
