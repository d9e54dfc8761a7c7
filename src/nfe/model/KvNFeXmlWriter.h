#pragma once

// Writes one NF-e or NFC-e model as the XML of the national layout (4.00, honouring the rules of
// the earlier layouts where the document's version asks for them).

#include "dfe/config/KvDFeFusoHorario.h"
#include "dfe/codes/KvDFeTipos.h"
#include "nfe/model/KvDFeRTCXmlWriter.h"
#include "nfe/model/KvNFeTipos.h"

#include <QString>
#include <span>
#include <vector>

namespace kalvo::nfe {

class TNFe;
struct TNFrefCollectionItem;
struct TRefNF;
struct TRefNFP;
struct TRefECF;
struct TEndereco;
struct TLocal;
struct TProd;
struct TDICollectionItem;
struct TPlaca;
namespace campos {
template <class T>
struct TCampo;
}

inline constexpr char NAME_SPACE_NFE[] = "http://www.portalfiscal.inf.br/nfe";

class TNFeXmlWriterOptions : public TKvXmlWriterOptions {
public:
    bool AjustarTagNro = false;
    bool GerarTagIPIparaNaoTributado = true;
    bool NormatizarMunicipios = false;
    TKvTagAssinatura GerarTagAssinatura = TKvTagAssinatura::taSomenteSeAssinada;
    QString PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;
    // gPgtoVinc only where the layout's schema in use defines it (the shipped one does not).
    bool GerarPgtoVinc = false;
};

class TNFeXmlWriter : public TDFeRTCXmlWriter {
public:
    // The model stays the caller's.
    explicit TNFeXmlWriter(TNFe& AOwner);
    ~TNFeXmlWriter() override;

    TNFe& NFe() { return FNFe; }
    TNFeXmlWriterOptions& Opcoes() { return static_cast<TNFeXmlWriterOptions&>(TKvXmlWriter::Opcoes()); }

    TVersaoDF VersaoDF = TVersaoDF::ve400;
    TModeloDF ModeloDF = TModeloDF::moNFe;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taProducao;
    TKvTipoEmissao tpEmis = TKvTipoEmissao::teNormal;
    int IdCSRT = 0;
    QString CSRT;
    // How the offset after local date-times is found; the component copies its own setting.
    TTimeZoneConf TimeZoneConf;

    // Builds the whole document; content problems only become alerts.
    bool GerarXml() override;
    // After GerarXml, when only the QR code group, the signature or the protocol changed in the
    // model: writes again what follows infNFe and keeps infNFe as written, the same document a
    // new GerarXml makes. Without that earlier document, the whole one.
    bool GerarXmlDoFechamento();
    // The access key followed by "-nfe.xml".
    QString ObterNomeArquivo() const override;

    const QString& ChaveNFe() const { return FpChaveNFe; }
    bool Usar_tcDe4() const { return FpUsar_tcDe4; }
    TKvTipoCampo FormatoValor4ou2 = TKvTipoCampo::tcDe4;
    TKvTipoCampo FormatoValor10ou4 = TKvTipoCampo::tcDe10;
    TKvTipoCampo FormatoAliq4ou2 = TKvTipoCampo::tcDe4;

protected:
    std::unique_ptr<TKvXmlWriterOptions> CriarOpcoes() override;

private:
    // At least that layout version, by the document's own version.
    bool VersaoMinima(double versao) const;
    QString VersaoTexto() const;
    // Date, time and the issuer's state offset, or date and time alone.
    QString DataHoraUTC(const QDateTime& quando) const;

    void GerarChave();
    TKvXmlNode* GerarInfNFe();
    TKvXmlNode* GerarIde();
    std::vector<TKvXmlNode*> GerarNFref();
    TKvXmlNode* GerarRefNFe(const TNFrefCollectionItem& item);
    TKvXmlNode* GerarRefNF(const TRefNF& ref);
    TKvXmlNode* GerarRefNFP(const TRefNFP& ref);
    TKvXmlNode* GerarRefCTe(const TNFrefCollectionItem& item);
    TKvXmlNode* GerarRefECF(const TRefECF& ref);
    // Parties and places.
    struct TMunicipioEndereco {
        int cMun = 0;
        QString xMun;
        QString UF;
    };
    TMunicipioEndereco AjustarEnderecoMunicipio(int cMun, const QString& xMun, const QString& UF, int cPais);
    void ValidarPais(const QString& ID, int cPais);
    TKvXmlNode* GerarEmit();
    TKvXmlNode* GerarEnderEmit();
    TKvXmlNode* GerarAvulsa();
    TKvXmlNode* GerarDest();
    TKvXmlNode* GerarEnderDest(QString& UFEscrita);
    // Pick-up (letter "F") or delivery ("G") place.
    TKvXmlNode* GerarLocal(const QString& nome, QChar letra, const TLocal& local);
    TKvXmlNode* GerarRetirada();
    TKvXmlNode* GerarEntrega();
    std::vector<TKvXmlNode*> GerarAutXML();
    // Items; the writer puts "SEM GTIN" and the homologation description into the model.
    std::vector<TKvXmlNode*> GerarDet();
    TKvXmlNode* GerarProd(TProd& prod);
    void AjustarGTIN(QString& codigo) const;
    void ValidarGTINItem(const char* ID, const char* TAG, const char* descricao, const QString& codigo);
    void ValidarDrawback(const QString& ID, const QString& nDraw);
    std::vector<TKvXmlNode*> GerarNVE(const TProd& prod);
    std::vector<TKvXmlNode*> GerarDI(const TProd& prod, bool de300);
    std::vector<TKvXmlNode*> GerarAdi(const TDICollectionItem& di);
    std::vector<TKvXmlNode*> GerarDetExport(const TProd& prod);
    std::vector<TKvXmlNode*> GerarRastro(const TProd& prod);
    // Product-specific groups of prod: vehicle, medicines, weapons, fuel.
    TKvXmlNode* GerarVeicProd(const TProd& prod);
    std::vector<TKvXmlNode*> GerarMed(const TProd& prod);
    std::vector<TKvXmlNode*> GerarArma(const TProd& prod);
    TKvXmlNode* GerarComb(const TProd& prod);
    TKvXmlNode* GerarCIDE(const TProd& prod);
    TKvXmlNode* GerarEncerrante(const TProd& prod);
    std::vector<TKvXmlNode*> GerarOrigComb(const TProd& prod);
    TKvXmlNode* GerarICMSComb(const TProd& prod);
    TKvXmlNode* GerarICMSInter(const TProd& prod);
    TKvXmlNode* GerarICMSCons(const TProd& prod);
    // Item taxes, by the item's position in Det; each gives its element or none.
    TKvXmlNode* GerarImposto(int i);
    TKvXmlNode* GerarICMS(int i);
    TKvXmlNode* GerarIPI(int i);
    TKvXmlNode* GerarII(int i);
    TKvXmlNode* GerarPIS(int i);
    TKvXmlNode* GerarPISST(int i);
    TKvXmlNode* GerarCOFINS(int i);
    TKvXmlNode* GerarCOFINSST(int i);
    TKvXmlNode* GerarISSQN(int i);
    TKvXmlNode* GerarICMSUFDest(int i);
    TKvXmlNode* GerarImpostoDevol(int i);
    TKvXmlNode* GerarObsItem(int i);
    // One gCred per presumed-credit entry of the product, in list order.
    void GerarCredPresumido(const TProd& prod, std::vector<TKvXmlNode*>& lista);

    // Totals, billing and payment.
    TKvXmlNode* GerarTotal();
    TKvXmlNode* GerarICMSTot();
    TKvXmlNode* GerarISSQNtot();
    TKvXmlNode* GerarRetTrib();
    TKvXmlNode* GerarCobr();
    TKvXmlNode* GerarFat();
    std::vector<TKvXmlNode*> GerarDup();
    // One pag holding every detPag from 4.00, one pag per payment before.
    std::vector<TKvXmlNode*> GerarPag();
    TKvXmlNode* GerarDetPag(int i, const QString& nome, bool de400);
    // Transport.
    TKvXmlNode* GerarTransp();
    TKvXmlNode* GerarTransporta();
    TKvXmlNode* GerarRetTransp();
    // A vehicle or trailer: placa, UF and RNTC with the rows of its group.
    TKvXmlNode* GerarPlaca(const QString& nome, std::span<const campos::TCampo<TPlaca>> tabela, const TPlaca& placa);
    TKvXmlNode* GerarVeicTransp();
    std::vector<TKvXmlNode*> GerarReboque();
    std::vector<TKvXmlNode*> GerarVol();
    std::vector<TKvXmlNode*> GerarLacres(int iVol);
    // Additional information and closing groups.
    TKvXmlNode* GerarInfIntermed();
    TKvXmlNode* GerarInfAdic();
    std::vector<TKvXmlNode*> GerarObsCont();
    std::vector<TKvXmlNode*> GerarObsFisco();
    std::vector<TKvXmlNode*> GerarProcRef();
    TKvXmlNode* GerarExporta();
    TKvXmlNode* GerarCompra();
    TKvXmlNode* GerarCana();
    std::vector<TKvXmlNode*> GerarForDia();
    std::vector<TKvXmlNode*> GerarDeduc();
    TKvXmlNode* GerarInfRespTec();
    TKvXmlNode* GerarAgropecuario();
    std::vector<TKvXmlNode*> GerarDefensivo();

    TKvXmlNode* GerarInfNFeSupl();
    bool DeveGerarAssinatura() const;
    TKvXmlNode* GerarProtNFe();
    void AnexarFechamento();

    TNFe& FNFe;
    QString FpChaveNFe;
    bool FpUsar_tcDe4 = true;
    // What the last GerarXml left: the root, the NFe element, the alerts up to infNFe.
    TKvXmlNode* FpRaiz = nullptr;
    TKvXmlNode* FpNoNFe = nullptr;
    qsizetype FpAlertasDoInfNFe = 0;
};

} // namespace kalvo::nfe
