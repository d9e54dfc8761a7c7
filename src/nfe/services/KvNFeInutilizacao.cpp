/*
 * Asks the authority to void a range of note numbers and keeps request and answer together as one
 * document. DefinirURL checks the model and sets VersaoServico, which DefinirDadosMsg then writes
 * into the signed request. TratarResposta joins that request, still in DadosMsg, with the answer.
 * The id of the request, held in FID, names the file.
 */
#include "nfe/services/KvNFeInutilizacao.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/dfeConversao.h"
#include "nfe/model/KvNFeException.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvInutDFe.h"
#include "nfe/services/KvNFe.h"

namespace kalvo::nfe {

TNFeInutilizacao::TNFeInutilizacao(TKvNFe& AOwner) : TNFeWebService(AOwner)
{
    TNFeInutilizacao::Clear();
}

// Resets the answer fields; the number range, year, model and justification are not touched and
// carry over to the next request unless they are set again.
void TNFeInutilizacao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stNFeInutilizacao;
    FPLayout = TLayOut::LayNfeInutilizacao;
    ArqEnv = QStringLiteral("ped-inu");
    ArqResp = QStringLiteral("inu");
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    versao.clear();
    dhRecbto = {};
    Protocolo.clear();
    FXML_ProcInutNFe.clear();
    TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeInutilizacao::SetJustificativa(const QString& AValue)
{
    // The length is counted after trimming, so padding with blanks does not help: 14 characters
    // between blanks are refused, 15 pass. A refused text leaves the earlier justification in
    // place.
    const QString texto = AValue.trimmed();
    if (texto.isEmpty()) {
        LevantarErro(QString::fromUtf8("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"));
        return;
    }
    if (texto.size() < 15) {
        LevantarErro(QString::fromUtf8(
            "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres"));
        return;
    }
    FJustificativa = texto;
}

void TNFeInutilizacao::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    // Comes before the conversion below, so only 55 and 65 reach it; that is why ok is not looked
    // at afterwards.
    if (Modelo != 55 && Modelo != 65)
        throw EKvNFeException(QString::fromUtf8("Modelo Inválido: %1").arg(Modelo));
    bool ok = false;
    const QString modelo = ModeloDFParaPrefixo(CodigoParaModeloDF(ok, QString::number(Modelo)));
    // No contingency authority voids numbers: always the configured state.
    double versao = VersaoDFParaNumero(FPConfiguracoesNFe.Geral().VersaoDF());
    static_cast<TKvDFe&>(FPKvNFe).LerServicoDeParams(modelo, FPConfiguracoesNFe.WebServices().UF(),
                                                     FPConfiguracoesNFe.WebServices().Ambiente,
                                                     LayOutParaServico(FPLayout), versao, URL, Servico, SoapAction);
    // Always two decimals with a point, so 4 becomes "4.00"; request and processed document both
    // carry this text.
    VersaoServico = QString::number(versao, 'f', 2);
}

void TNFeInutilizacao::DefinirServicoEAction()
{
    const TGeralConfNFe& g = FPConfiguracoesNFe.Geral();
    if (g.VersaoDF() == TVersaoDF::ve400) {
        ServicoEActionPadrao(QStringLiteral("NFeInutilizacao4"), QStringLiteral("/nfeInutilizacaoNF"));
        return;
    }
    // All four conditions must hold. This case then uses the service name without the final 2 and
    // an action that ends in the operation name; elsewhere below 4.00 the action equals the
    // service.
    const bool bahia = FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && Modelo == 55
                       && g.VersaoDF() == TVersaoDF::ve310 && g.FormaEmissao == TKvTipoEmissao::teNormal;
    if (bahia) {
        // Values found by the lookup win over these defaults. Servico is settled first because the
        // action is built from it.
        if (Servico.isEmpty())
            Servico = GetPrefixoWsdl() + QStringLiteral("NfeInutilizacao");
        if (SoapAction.isEmpty())
            SoapAction = Servico + QStringLiteral("/NfeInutilizacao");
        return;
    }
    if (Servico.isEmpty())
        Servico = GetPrefixoWsdl() + QStringLiteral("NfeInutilizacao2");
    if (SoapAction.isEmpty())
        SoapAction = Servico;
}

void TNFeInutilizacao::DefinirDadosMsg()
{
    TinutDFe inut(QStringLiteral("xmlns=\"%1\"").arg(QString::fromLatin1(NAME_SPACE_NFE)), QStringLiteral("nNFIni"),
                  QStringLiteral("nNFFin"), QStringLiteral("NFe"));
    // Environment and state come from the configuration, not from TpAmb and cUF, because
    // TratarResposta overwrites those two with the values of the answer.
    inut.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    inut.cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    inut.ano = Ano;
    inut.CNPJ = CNPJ;
    inut.modelo = Modelo;
    inut.serie = Serie;
    inut.nNumIni = NumeroInicial;
    inut.nNumFin = NumeroFinal;
    inut.xJust = FJustificativa;
    inut.Versao = VersaoServico;
    const QString xml = inut.GerarXML();
    // Leaves the signed request in DadosMsg, where TratarResposta picks it up again.
    AssinarDadosMsg(xml, QStringLiteral("inutNFe"), QStringLiteral("infInut"), {}, {}, {},
                    QString::fromUtf8("Falha ao assinar Inutilização Nota Fiscal Eletrônica "));
    // inut ends with this method, but the file name is still needed when the answer arrives.
    FID = inut.ID();
}

bool TNFeInutilizacao::TratarResposta()
{
    RetWS = ConteudoDoPrimeiroElemento(RetornoWS, {QStringLiteral("nfeInutilizacaoNF2Result"),
                                                   QStringLiteral("nfeInutilizacaoNFResult"),
                                                   QStringLiteral("nfeResultMsg")});
    ConferirRetornoWS();
    TRetInutDFe ret(QStringLiteral("NFe"), QStringLiteral("nNFIni"), QStringLiteral("nNFFin"));
    ret.XmlRetorno = RetWS;
    ret.LerXml();
    // Copied before the status is judged, so that the reason and the return message are available
    // for a refusal too.
    versao = ret.versao;
    TpAmb = ret.tpAmb;
    verAplic = ret.verAplic;
    cStat = ret.cStat;
    xMotivo = ret.xMotivo;
    cUF = ret.cUF;
    dhRecbto = ret.dhRecbto;
    Protocolo = ret.nProt;
    Msg = xMotivo;

    // 563: the range is voided already, which is what the caller wanted; a repeated voiding
    // of a pending number must not fail.
    const bool inutilizada = cStat == 102 || cStat == 563;
    // A refusal ends here: no processed document is built and nothing is saved.
    if (!inutilizada)
        return false;
    // The request is placed inside ProcInutNFe, where a second XML declaration would make the
    // document malformed. The added 2 steps over "?>".
    QString dados = DadosMsg;
    if (dados.startsWith(QLatin1String("<?xml")))
        dados = dados.mid(dados.indexOf(QLatin1String("?>")) + 2);
    FXML_ProcInutNFe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"%1\" xmlns=\"%2\">")
                           .arg(VersaoServico, QString::fromLatin1(NAME_SPACE_NFE))
                       + dados + RetWS + QStringLiteral("</ProcInutNFe>");
    QString pasta = PastaInutilizacao();
    const QString nome = PrefixoNomeArquivo() + QStringLiteral("-procInutNFe.xml");
    // Filled in even when Salvar is off, so a name here does not prove that the file was written.
    NomeArquivo = (pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/')) + nome;
    if (FPConfiguracoesNFe.Arquivos().Salvar)
        FPKvNFe.Gravar(nome, FXML_ProcInutNFe, pasta);
    return true;
}

QString TNFeInutilizacao::PastaInutilizacao()
{
    TArquivosConfNFe& a = FPConfiguracoesNFe.Arquivos();
    bool ok = false;
    const QString modelo = ModeloDFParaPrefixo(CodigoParaModeloDF(ok, QString::number(Modelo)));
    // The CNPJ takes part in the folder only when folders are separated by CNPJ; otherwise an
    // empty one is passed.
    return a.GetPathInu(a.SepararPorCNPJ ? CNPJ : QString(), {}, modelo);
}

QString TNFeInutilizacao::MontarMsgRetorno()
{
    // All markers are replaced in one pass, so a percent sign in the authority's text cannot
    // disturb the later ones. An invalid date is shown as blank.
    return QString::fromUtf8("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                             "Status Descrição: %5 \r\nUF: %6 \r\nRecebimento: %7 \r\n")
        .arg(versao, TipoAmbienteParaCodigo(TpAmb), verAplic, QString::number(cStat), xMotivo,
             dfeConversao::CodigoUFParaSigla(cUF),
             dhRecbto.isValid() ? dhRecbto.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString());
}

QString TNFeInutilizacao::PrefixoNomeArquivo()
{
    // Drops the leading letters, so "ID3526" becomes "3526"; an id without them is used whole. FID
    // is set by DefinirDadosMsg, so the name belongs to the last request built.
    QString id = FID;
    if (id.startsWith(QLatin1String("ID")))
        id = id.mid(2);
    return id.trimmed();
}

} // namespace kalvo::nfe
