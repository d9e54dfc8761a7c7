#pragma once

// The NF-e component's configuration: the fiscal document configuration with its general and
// file groups replaced by the NF-e ones (model, layout version, CSC, writer switches, folders).

#include "dfe/config/KvDFeConfiguracoes.h"
#include "nfe/model/KvNFeTipos.h"

#include <QDateTime>
#include <QString>

namespace kalvo::nfe {

class TGeralConfNFe : public TGeralConf {
public:
    using TGeralConf::TGeralConf;

    void Assign(const TGeralConf& de) override;

    TModeloDF ModeloDF() const { return FModeloDF; }
    void SetModeloDF(TModeloDF valor);
    int ModeloDFCodigo() const { return FModeloDFCodigo; } // 55 or 65
    TVersaoDF VersaoDF() const { return FVersaoDF; }
    void SetVersaoDF(TVersaoDF valor) { FVersaoDF = valor; }
    // Stored as the number of the text with 6 digits ("abc" gives "000000"); empty until written.
    QString IdCSC() const { return FIdCSC; }
    void SetIdCSC(const QString& valor);
    // Stored trimmed.
    QString CSC() const { return FCSC; }
    void SetCSC(const QString& valor);

    bool AtualizarXMLCancelado = false;
    TVersaoQrCode VersaoQRCode = TVersaoQrCode::veqr200;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;

private:
    TModeloDF FModeloDF = TModeloDF::moNFe;
    int FModeloDFCodigo = 55;
    TVersaoDF FVersaoDF = TVersaoDF::ve400;
    QString FIdCSC;
    QString FCSC;
};

class TArquivosConfNFe : public TArquivosConf {
public:
    using TArquivosConf::TArquivosConf;

    void Assign(const TArquivosConf& de) override;

    bool EmissaoPathNFe = false;
    bool SalvarEvento = false;
    bool SalvarApenasNFeProcessadas = false;
    bool NormatizarMunicipios = false;
    QString PathNFe, PathInu, PathEvento;
    QString PathArquivoMunicipios;

    // Folder of a document: model 55 "NFe", 65 "NFCe", 0 the component's model name, any
    // other an empty text, as both the literal and the model level.
    QString GetPathNFe(const QDateTime& Data = {}, const QString& CNPJ = {}, const QString& IE = {}, int Modelo = 0);
    QString GetPathInu(const QString& CNPJ = {}, const QString& IE = {}, const QString& AModelo = {});
    // With AdicionarLiteral, one more folder named after the event type ("Cancelamento").
    QString GetPathEvento(TKvTipoEvento tipoEvento, const QString& CNPJ = {}, const QString& IE = {},
                          const QDateTime& Data = {});
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
    // INI section "NFe"; the endpoint table compiled in from data/.
    explicit TConfiguracoesNFe(TDonoConfiguracoes* AOwner = nullptr);

    TGeralConfNFe& Geral() { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
    const TGeralConfNFe& Geral() const { return static_cast<const TGeralConfNFe&>(TConfiguracoes::Geral()); }
    TArquivosConfNFe& Arquivos() { return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos()); }
    const TArquivosConfNFe& Arquivos() const
    {
        return static_cast<const TArquivosConfNFe&>(TConfiguracoes::Arquivos());
    }

protected:
    std::unique_ptr<TGeralConf> CriarGeral() override;
    std::unique_ptr<TArquivosConf> CriarArquivos() override;
};

} // namespace kalvo::nfe
