#pragma once

// A free-form exchange: the caller gives the address, the action and the message; the answer
// is the whole SOAP body. Nothing in the system calls it; kept for support work by hand.

#include "nfe/services/KvNFeWebService.h"

#include <QString>

namespace kalvo::nfe {

class TNFeEnvioWebService : public TNFeWebService {
public:
    explicit TNFeEnvioWebService(TKvNFe& AOwner);
    // Also empties Versao; the other inputs stay.
    void Clear() override;

    QString XMLEnvio;
    QString URLEnvio;
    // Also the namespace of the body element.
    QString SoapActionEnvio;
    // What the header's versaoDados carries (layouts that still send a header).
    QString Versao;

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeEnvioWebService"); }
    void PrepararServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString GerarVersaoDadosSoap() override;
    bool TratarResposta() override;
    QString MontarMsgErro() override;
};

} // namespace kalvo::nfe
