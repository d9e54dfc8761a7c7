#pragma once

// The NFC-e security code administration at the state: the codes in force asked, a new one
// asked for, or one revoked. Requests and answers are saved and logged with the codes masked.

#include "nfe/services/KvAdmCscNFCe.h"
#include "nfe/services/KvNFeWebService.h"

#include <memory>

namespace kalvo::nfe {

class TAdministrarCSCNFCe : public TNFeWebService {
public:
    explicit TAdministrarCSCNFCe(TKvNFe& AOwner);
    ~TAdministrarCSCNFCe() override;
    void Clear() override;

    QString RaizCNPJ;
    TIndOperacao indOP = TIndOperacao::ioConsultaCSC;
    int idCsc = 0;
    QString codigoCsc;
    TRetAdmCscNFCe& retAdmCSCNFCe() { return *FretAdmCSCNFCe; }

protected:
    QString NomeClasse() const override { return QStringLiteral("TAdministrarCSCNFCe"); }
    void PrepararServico() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    void ConferirRetornoWS() override;
    void GravarArquivosEnvio() override;
    void GravarArquivosResposta() override;
    QString MontarMsgRetorno() override;
    QString MontarMsgErro() override;

private:
    std::unique_ptr<TRetAdmCscNFCe> FretAdmCSCNFCe;
};

} // namespace kalvo::nfe
