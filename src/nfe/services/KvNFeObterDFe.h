#pragma once

// The NFC-e key listing of a period and the XML download of one key, at the state's service
// for NFC-e issuers.

#include "nfe/services/KvNFeWebService.h"
#include "nfe/services/KvObterDFe.h"

#include <QDateTime>
#include <QStringList>
#include <memory>

namespace kalvo::nfe {

class TNFeObterDFe : public TNFeWebService {
public:
    explicit TNFeObterDFe(TKvNFe& AOwner);
    ~TNFeObterDFe() override;
    void Clear() override;

    TKvObterTipo Tipo = TKvObterTipo::aotNenhum;
    QDateTime DataHoraInicial, DataHoraFinal;
    QString ChNFCe;
    const QStringList& ListaArqs() const { return FListaArqs; }
    TRetObterDFe& retObterDFe() { return *FretObterDFe; }

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeObterDFe"); }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgRetorno() override;
    QString MontarMsgErro() override;

private:
    void AplicarLayout();
    void SalvarDocumentos();

    std::unique_ptr<TRetObterDFe> FretObterDFe;
    QStringList FListaArqs;
};

} // namespace kalvo::nfe
