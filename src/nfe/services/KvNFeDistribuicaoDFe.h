#pragma once

// The distribution of documents of interest by the national environment: by last NSU, by one
// NSU or by access key, each returned document saved in the download folders.

#include "nfe/services/KvDistDFeInt.h"
#include "nfe/services/KvNFeWebService.h"

#include <QStringList>
#include <memory>

namespace kalvo::nfe {

class TDistribuicaoDFe : public TNFeWebService {
public:
    explicit TDistribuicaoDFe(TKvNFe& AOwner);
    ~TDistribuicaoDFe() override;
    void Clear() override;

    int cUFAutor = 0;
    QString CNPJCPF, ultNSU, NSU, chNFe;
    // The last file name built, and every name built from the last answer (saved or not).
    const QString& NomeArq() const { return FNomeArq; }
    const QStringList& ListaArqs() const { return FListaArqs; }
    TRetDistDFeInt& retDistDFeInt() { return *FretDistDFeInt; }

protected:
    QString NomeClasse() const override { return QStringLiteral("TDistribuicaoDFe"); }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgRetorno() override;
    QString MontarMsgErro() override;

private:
    // False (with the refusal filled in) when the document cannot be named safely.
    bool NomearESalvar(TDocZipDFe& ADoc);

    std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
    QStringList FListaArqs;
    QString FNomeArq;
};

} // namespace kalvo::nfe
