#pragma once

// The event service: sends the component's event batch signed event by event, each detail
// checked against its own kind's schema, and gives every registered event its processed
// document.

#include "dfe/codes/KvDFeTipos.h"
#include "nfe/model/KvNFeTipos.h"
#include "nfe/services/KvNFeWebService.h"

#include <QString>
#include <memory>

namespace kalvo::nfe {

class TEventoNFe;
class TRetEventoNFe;

// The detail schema of a kind; schErro for the kinds the service cannot send.
TSchemaNFe SchemaDoEvento(TKvTipoEvento tipo);

class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TKvNFe& AOwner, TEventoNFe& AEvento);
    ~TNFeEnvEvento() override;
    void Clear() override;

    qint64 idLote = 0;
    int cStat = 0;
    QString xMotivo;
    TKvTipoAmbiente TpAmb = TKvTipoAmbiente::taHomologacao;
    TRetEventoNFe& EventoRetorno() { return *FEventoRetorno; }

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeEnvEvento"); }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgRetorno() override;
    QString PrefixoNomeArquivo() override;

private:
    TEventoNFe& FEvento;
    std::unique_ptr<TRetEventoNFe> FEventoRetorno;
    QString FCNPJ, FIE;
};

} // namespace kalvo::nfe
