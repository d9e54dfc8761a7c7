#pragma once

// The registration query: a taxpayer looked up in a state's registry by IE, CNPJ or CPF.

#include "nfe/services/KvConsCad.h"
#include "nfe/services/KvNFeWebService.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace kalvo::nfe {

class TNFeConsultaCadastro : public TNFeWebService {
public:
    explicit TNFeConsultaCadastro(TKvNFe& AOwner);
    ~TNFeConsultaCadastro() override;
    void Clear() override;

    // Empty: the configured state.
    QString UF;
    const QString& IE() const { return FIE; }
    const QString& CNPJ() const { return FCNPJ; }
    const QString& CPF() const { return FCPF; }
    // One key at a time: a non-empty value empties the other two.
    void SetIE(const QString& AValue);
    void SetCNPJ(const QString& AValue);
    void SetCPF(const QString& AValue);

    QString versao, verAplic, xMotivo;
    int cStat = 0, cUF = 0;
    QDateTime DhCons;
    TRetConsCad& RetConsCad() { return *FRetConsCad; }

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeConsultaCadastro"); }
    void PrepararServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    QString MontarUFSoap() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgRetorno() override;
    void EncerrarServico() override;

private:
    bool CorpoMT() const;

    QString FIE, FCNPJ, FCPF, FOldBodyElement;
    std::unique_ptr<TRetConsCad> FRetConsCad;
};

} // namespace kalvo::nfe
