/*
 * Looks up a taxpayer in a state registry and exposes the parsed answer through plain fields and
 * RetConsCad(). The setters keep a single search key, DefinirURL settles UF and VersaoServico, and
 * DefinirDadosMsg builds the request from them. Mato Grosso in layout 4.00 needs a different SOAP
 * body, so PrepararServico changes BodyElement and EncerrarServico puts it back; the two must stay
 * paired.
 */
#include "nfe/services/KvNFeConsultaCadastro.h"

#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/dfeConversao.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/services/KvNFe.h"

namespace kalvo::nfe {

TNFeConsultaCadastro::TNFeConsultaCadastro(TKvNFe& AOwner) : TNFeWebService(AOwner)
{
    TNFeConsultaCadastro::Clear();
}

TNFeConsultaCadastro::~TNFeConsultaCadastro() = default;

// The search key and UF are inputs and are not reset here. FRetConsCad is replaced by a new
// object, so a reference obtained earlier from RetConsCad() must not be used afterwards.
void TNFeConsultaCadastro::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stNFeCadastro;
    FPLayout = TLayOut::LayNfeCadastro;
    ArqEnv = QStringLiteral("ped-cad");
    ArqResp = QStringLiteral("cad");
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    versao.clear();
    DhCons = {};
    cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    FRetConsCad = std::make_unique<TRetConsCad>();
}

void TNFeConsultaCadastro::SetIE(const QString& AValue)
{
    FIE = AValue;
    // An empty value clears its own field only: after SetCNPJ with a number, SetIE("") leaves the
    // CNPJ in place.
    if (!AValue.isEmpty()) {
        FCNPJ.clear();
        FCPF.clear();
    }
}

void TNFeConsultaCadastro::SetCNPJ(const QString& AValue)
{
    FCNPJ = AValue;
    if (!AValue.isEmpty()) {
        FIE.clear();
        FCPF.clear();
    }
}

void TNFeConsultaCadastro::SetCPF(const QString& AValue)
{
    FCPF = AValue;
    if (!AValue.isEmpty()) {
        FIE.clear();
        FCNPJ.clear();
    }
}

// Mato Grosso's registry takes layout 4.00 in a body of its own, the message wrapped again.
bool TNFeConsultaCadastro::CorpoMT() const
{
    // Both the body element and the extra wrapping depend on this test, so they change together.
    // UF is compared in upper case, so "mt" counts too.
    return FPConfiguracoesNFe.Geral().VersaoDF() == TVersaoDF::ve400 && UF.toUpper() == QLatin1String("MT");
}

void TNFeConsultaCadastro::PrepararServico()
{
    TNFeWebService::PrepararServico();
    // Saved after the base class has prepared the service and before the change below, so
    // EncerrarServico can restore it.
    FOldBodyElement = BodyElement;
    if (CorpoMT())
        BodyElement = QStringLiteral("consultaCadastro");
}

void TNFeConsultaCadastro::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    // The configured state is written into UF itself, because MontarUFSoap and DefinirDadosMsg
    // read UF directly.
    if (UF.isEmpty())
        UF = FPConfiguracoesNFe.WebServices().UF();
    double versao = VersaoDFParaNumero(FPConfiguracoesNFe.Geral().VersaoDF());
    // There is no access key to give a model here, so the component's own model name selects the
    // endpoint.
    static_cast<TKvDFe&>(FPKvNFe).LerServicoDeParams(FPKvNFe.GetNomeModeloDFe(), UF,
                                                     FPConfiguracoesNFe.WebServices().Ambiente,
                                                     LayOutParaServico(FPLayout), versao, URL, Servico, SoapAction);
    VersaoServico = QString::number(versao, 'f', 2);
}

void TNFeConsultaCadastro::DefinirServicoEAction()
{
    if (FPConfiguracoesNFe.Geral().VersaoDF() == TVersaoDF::ve400) {
        ServicoEActionPadrao(QStringLiteral("CadConsultaCadastro4"), QStringLiteral("/consultaCadastro"));
        return;
    }
    // Older layouts keep a name found by the endpoint lookup. SoapAction copies Servico, so it has
    // to come second.
    if (Servico.isEmpty())
        Servico = GetPrefixoWsdl() + QStringLiteral("CadConsultaCadastro2");
    if (SoapAction.isEmpty())
        SoapAction = Servico;
}

QString TNFeConsultaCadastro::MontarUFSoap()
{
    // The code is derived from the state being asked, not from cUF, which Clear sets to the
    // configured state and the answer later overwrites.
    return QStringLiteral("<cUF>%1</cUF>").arg(CodigoDaUF(UF.toUpper()));
}

void TNFeConsultaCadastro::DefinirDadosMsg()
{
    TConsCad cons;
    // The setters leave at most one of IE, CNPJ and CPF filled, so all three can be copied without
    // choosing.
    cons.UF = UF;
    cons.IE = FIE;
    cons.CNPJ = FCNPJ;
    cons.CPF = FCPF;
    cons.Versao = VersaoServico;
    DadosMsg = cons.GerarXML();
    if (CorpoMT())
        DadosMsg = QStringLiteral("<nfeDadosMsg>") + DadosMsg + QStringLiteral("</nfeDadosMsg>");
}

bool TNFeConsultaCadastro::TratarResposta()
{
    RetWS = ConteudoDoPrimeiroElemento(RetornoWS, {QStringLiteral("consultaCadastroResult"),
                                                   QStringLiteral("consultaCadastro2Result"),
                                                   QStringLiteral("nfeResultMsg"),
                                                   QStringLiteral("consultaCadastro4Result")});
    ConferirRetornoWS();
    TRetConsCad& r = *FRetConsCad;
    r.XmlRetorno = RetWS;
    r.LerXML();
    versao = r.versao;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    DhCons = r.dhCons;
    cUF = r.cUF;
    Msg = xMotivo;
    // Only 111 and 112 count as success. The fields are filled before this test, so after a
    // refusal cStat and xMotivo still tell the reason.
    return cStat == 111 || cStat == 112;
}

QString TNFeConsultaCadastro::MontarMsgRetorno()
{
    return QString::fromUtf8("Versão Layout: %1 \r\nVersão Aplicativo: %2 \r\nStatus Código: %3 \r\n"
                             "Status Descrição: %4 \r\nUF: %5 \r\nConsulta: %6 \r\n")
        .arg(versao, verAplic, QString::number(cStat), xMotivo, dfeConversao::CodigoUFParaSigla(cUF),
             DhCons.isValid() ? DhCons.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString());
}

void TNFeConsultaCadastro::EncerrarServico()
{
    TNFeWebService::EncerrarServico();
    // Without this, the body element for Mato Grosso would carry over into a later query for
    // another state.
    BodyElement = FOldBodyElement;
}

} // namespace kalvo::nfe
