#pragma once

// The NF-e component's holder of its web services, one object each, and the two composed
// operations the system calls directly: sending a batch and voiding a range of numbers.

#include "nfe/services/KvNFeEnvioWebService.h"
#include "nfe/services/KvNFeStatusServico.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace kalvo::nfe {

class TKvNFe;
class TNFeConsulta;
class TNFeEnvEvento;
class TNFeInutilizacao;
class TNFeConsultaCadastro;
class TNFeRecepcao;
class TNFeRetRecepcao;
class TDistribuicaoDFe;
class TAdministrarCSCNFCe;
class TNFeObterDFe;

// A service of the holder that this system leaves out: running it raises "Serviço <nome> não
// disponível neste sistema.".
class TServicoNFe {
public:
    explicit TServicoNFe(QString ANome) : FNome(std::move(ANome)) {}
    virtual ~TServicoNFe() = default;
    TServicoNFe(const TServicoNFe&) = delete;
    TServicoNFe& operator=(const TServicoNFe&) = delete;

    const QString& Nome() const { return FNome; }
    virtual void Clear() { Msg.clear(); }
    virtual bool Executar();
    QString Msg;

private:
    QString FNome;
};

class TWebServices {
public:
    explicit TWebServices(TKvNFe& AOwner);
    ~TWebServices();
    TWebServices(const TWebServices&) = delete;
    TWebServices& operator=(const TWebServices&) = delete;

    TKvNFe& KvNFe() const { return FKvNFe; }
    TNFeStatusServico& StatusServico() { return *FStatusServico; }
    TNFeRecepcao& Enviar() { return *FEnviar; }
    TNFeRetRecepcao& Retorno() { return *FRetorno; }
    // Nothing in the system asks for a receipt without applying it: kept out.
    TServicoNFe& Recibo() { return *FRecibo; }
    TNFeConsulta& Consulta() { return *FConsulta; }
    TNFeInutilizacao& Inutilizacao() { return *FInutilizacao; }
    TNFeConsultaCadastro& ConsultaCadastro() { return *FConsultaCadastro; }
    TNFeEnvEvento& EnvEvento() { return *FEnvEvento; }
    TAdministrarCSCNFCe& AdministrarCSCNFCe() { return *FAdministrarCSCNFCe; }
    TDistribuicaoDFe& DistribuicaoDFe() { return *FDistribuicaoDFe; }
    TNFeObterDFe& ObterDFe() { return *FObterDFe; }
    TNFeEnvioWebService& EnvioWebService() { return *FEnvioWebService; }

    // Authorisation, then the receipt query unless a synchronous answer settled it; true, or
    // the service's message raised.
    bool Envia(std::int64_t ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(const QString& ALote, bool ASincrono = false, bool AZipado = false);
    // The CNPJ is checked before anything is sent: "CNPJ: <digits>, inválido.".
    void Inutiliza(const QString& ACNPJ, const QString& AJustificativa, int Ano, int Modelo, int Serie,
                   int NumeroInicial, int NumeroFinal);

private:
    TKvNFe& FKvNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TServicoNFe> FRecibo;
    std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
    std::unique_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe;
    std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
    std::unique_ptr<TNFeObterDFe> FObterDFe;
    std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
};

} // namespace kalvo::nfe
