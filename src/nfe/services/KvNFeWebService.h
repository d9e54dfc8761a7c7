#pragma once

// What every NF-e web service shares: endpoint lookup by state, contingency and environment,
// no SOAP header in layout 4.00, and the component's status while an exchange runs.

#include "dfe/crypto/KvDFeSSLTipos.h"
#include "nfe/model/KvNFeTipos.h"
#include "nfe/services/KvDFeWebService.h"

#include <QStringList>

namespace kalvo::nfe {

class TKvNFe;
class TConfiguracoesNFe;

// The content of the first of the elements present (any prefix), or empty: how every service
// cuts its answer document out of the SOAP answer.
QString ConteudoDoPrimeiroElemento(const QString& Xml, const QStringList& Nomes);

class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TKvNFe& AOwner);

    void Clear() override;
    TStatusKvNFe Status() const { return FPStatus; }
    TLayOut Layout() const { return FPLayout; }
    // The model of an access key; the configured one for an empty key or other digits.
    TModeloDF ModeloPelaChave(const QString& AChave) const;

protected:
    void PrepararServico() override;
    void DefinirURL() override;
    QString GerarVersaoDadosSoap() override;
    void EncerrarServico() override;
    // Layout 4.00: Servico and SoapAction from the operation and method when the endpoint
    // table gave none.
    void ServicoEActionPadrao(const QString& Operacao, const QString& Metodo);
    // The header element as it was when the exchange started.
    const QString& HeaderElementAnterior() const { return FOldHeaderElement; }
    // The SSL type and header element of before the exchange, the status left alone.
    void RestaurarTransporte();

    TKvNFe& FPKvNFe;
    TConfiguracoesNFe& FPConfiguracoesNFe;
    TStatusKvNFe FPStatus = TStatusKvNFe::stIdle;
    TLayOut FPLayout = TLayOut::LayNfeStatusServico;

private:
    TSSLType FOldSSLType = TSSLType::LT_TLSv1_2;
    QString FOldHeaderElement;
};

} // namespace kalvo::nfe
