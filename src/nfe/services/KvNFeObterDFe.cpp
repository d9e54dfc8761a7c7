/*
 * Asks a state service for NFC-e data, either the keys of a period or the XML of one key, and
 * keeps the answer in FretObterDFe. Tipo drives the steps: AplicarLayout turns it into a layout
 * and file names, DefinirURL looks up the address and version, and DefinirDadosMsg builds the
 * request with that version and validates it, so the URL step must come first. TratarResposta then
 * reads the answer and passes a successful download to SalvarDocumentos, which collects the
 * written paths in FListaArqs.
 */
#include "nfe/services/KvNFeObterDFe.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/config/KvDFeFusoHorario.h"
#include "nfe/model/KvNFeException.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/model/KvNFeTipoEvento.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/services/KvNFe.h"

#include <QRegularExpression>

namespace kalvo::nfe {

namespace {

// anchoredPattern makes the pattern cover the whole text, so \d{44} accepts a 44-digit key but
// neither 45 digits nor a key with something after it.
bool Casa(const char* padrao, const QString& texto)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(padrao))).match(texto).hasMatch();
}

QString TextoDataHora(const QDateTime& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

} // namespace

TNFeObterDFe::TNFeObterDFe(TKvNFe& AOwner) : TNFeWebService(AOwner), FretObterDFe(std::make_unique<TRetObterDFe>())
{
    TNFeObterDFe::Clear();
}

TNFeObterDFe::~TNFeObterDFe() = default;

// Runs from Clear and again from DefinirURL, because Tipo is a public field the caller may set
// between the two. aotNenhum borrows the listing layout just to leave FPLayout with a value;
// DefinirURL refuses that type before the lookup.
void TNFeObterDFe::AplicarLayout()
{
    switch (Tipo) {
    case TKvObterTipo::aotListaChaves:
        FPLayout = TLayOut::LayNFCeListagemChaves;
        ArqEnv = QStringLiteral("ped-obter-lst");
        ArqResp = QStringLiteral("obter-lst");
        break;
    case TKvObterTipo::aotDownloadXml:
        FPLayout = TLayOut::LayNFCeDownloadXML;
        ArqEnv = QStringLiteral("ped-obter-xml");
        ArqResp = QStringLiteral("obter-xml");
        break;
    case TKvObterTipo::aotNenhum:
        FPLayout = TLayOut::LayNFCeListagemChaves;
        ArqEnv = QStringLiteral("ped-obter");
        ArqResp = QStringLiteral("obter");
        break;
    }
}

// Tipo, both dates and ChNFCe keep what the caller set. The result object is replaced, not
// emptied, so a reference taken earlier from retObterDFe() dangles after this call.
void TNFeObterDFe::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stObterDFe;
    BodyElement = QStringLiteral("nfeDadosMsg");
    HeaderElement.clear();
    AplicarLayout();
    FretObterDFe = std::make_unique<TRetObterDFe>();
    FListaArqs.clear();
}

void TNFeObterDFe::DefinirURL()
{
    AplicarLayout();
    if (Tipo == TKvObterTipo::aotNenhum) {
        LevantarErro(QStringLiteral("Obter DFe: informe o tipo da consulta (aotListaChaves ou aotDownloadXml)"));
        // Keeps the lookup from going on with the borrowed listing layout, even if LevantarErro
        // were to come back.
        return;
    }
    VersaoServico.clear();
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    double versao = VersaoDFParaNumero(FPConfiguracoesNFe.Geral().VersaoDF());
    static_cast<TKvDFe&>(FPKvNFe).LerServicoDeParams(QStringLiteral("NFCe"), FPConfiguracoesNFe.WebServices().UF(),
                                                     FPConfiguracoesNFe.WebServices().Ambiente,
                                                     LayOutParaServico(FPLayout), versao, URL, Servico, SoapAction);
    // Taken from versao after the lookup, with two decimals, so 4 becomes "4.00". DefinirDadosMsg
    // writes this text into the request and converts it back to a number to find the schema file.
    VersaoServico = QString::number(versao, 'f', 2);
}

// Assigns both values outright from Tipo, so whatever the lookup in DefinirURL left in Servico and
// SoapAction is replaced once this runs.
void TNFeObterDFe::DefinirServicoEAction()
{
    if (Tipo == TKvObterTipo::aotDownloadXml) {
        Servico = GetPrefixoWsdl() + QStringLiteral("NFCeDownloadXML");
        SoapAction = Servico + QStringLiteral("/nfceDownloadXML");
    } else {
        Servico = GetPrefixoWsdl() + QStringLiteral("NFCeListagemChaves");
        SoapAction = Servico + QStringLiteral("/nfceListagemChaves");
    }
}

void TNFeObterDFe::DefinirDadosMsg()
{
    const QString chave = ChNFCe.trimmed();
    if (Tipo == TKvObterTipo::aotDownloadXml && !chave.isEmpty() && ExtrairModeloChaveAcesso(chave) != QLatin1String("65"))
        throw EKvNFeException(QStringLiteral("A chave informada nao e de uma NFC-e (modelo 65)"));

    const TSchemaNFe schema = LayOutParaSchemaNFe(FPLayout);
    const QString nomeSchema = SchemaNFeParaTexto(schema);
    const TTimeZoneConf& fuso = FPConfiguracoesNFe.WebServices().TimeZoneConf;
    const QString uf = FPConfiguracoesNFe.WebServices().UF();
    TObterDFe pedido;
    pedido.Raiz = nomeSchema;
    pedido.Versao = VersaoServico;
    pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    pedido.Tipo = Tipo;
    // An unset date leaves its field in pedido untouched, so a period may be sent with one end or
    // none.
    if (DataHoraInicial.isValid())
        pedido.dhInicial = DataHoraComUTC(fuso, uf, DataHoraInicial);
    if (DataHoraFinal.isValid())
        pedido.dhFinal = DataHoraComUTC(fuso, uf, DataHoraFinal);
    pedido.chNFCe = chave;
    DadosMsg = pedido.GerarXML();

    // A schema file that is not found and data that fail validation raise separate errors, so a
    // request that does not match its schema stops here.
    const QString arquivo = FPKvNFe.GerarNomeArqSchema(FPLayout, VersaoServico.toDouble());
    if (arquivo.isEmpty())
        throw EKvNFeException(QStringLiteral("Arquivo de Schema \"%1_v%2.xsd\" nao encontrado na pasta de Schemas: \r\n%3")
                                  .arg(nomeSchema, VersaoServico, FPConfiguracoesNFe.Arquivos().PathSchemas()));
    QString erro;
    if (!FPKvNFe.SSLRef().Validar(DadosMsg, arquivo, erro))
        throw EKvNFeException(QStringLiteral("Falha na validacao dos dados do servico Obter DFe: ") + erro);
}

bool TNFeObterDFe::TratarResposta()
{
    RetWS = ConteudoDoPrimeiroElemento(RetornoWS, {QStringLiteral("nfeResultMsg")});
    ConferirRetornoWS();
    TRetObterDFe& ret = *FretObterDFe;
    ret.XmlRetorno = RetWS;
    // The error carries the raw RetornoWS and not the extracted RetWS, so the full answer can
    // still be read when the extraction is what went wrong.
    if (!ret.LerXml())
        throw EKvNFeException(QStringLiteral("Nao foi possivel interpretar o retorno do servico Obter DFe\r\n")
                              + RetornoWS);
    Msg = ret.xMotivo;
    // Files are written only for a download answered with 200. The other accepted codes also make
    // the call succeed, but save nothing: a download answered with 101 returns true and leaves
    // FListaArqs as it was.
    if (Tipo == TKvObterTipo::aotDownloadXml && ret.cStat == 200)
        SalvarDocumentos();
    return ret.cStat == 100 || ret.cStat == 101 || ret.cStat == 107 || ret.cStat == 200;
}

void TNFeObterDFe::SalvarDocumentos()
{
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    if (!arquivos.Salvar)
        return;
    // Names from the answer only in their expected form; otherwise the asked key and the
    // position name them.
    QString reserva = ApenasDigitos(ChNFCe);
    if (reserva.isEmpty())
        reserva = PrefixoNomeArquivo();
    // The date that chooses the folder is the document's own only when EmissaoPathNFe is on and
    // that date is valid; otherwise it is the current time.
    const auto dataDe = [&](const QDateTime& d) { return arquivos.EmissaoPathNFe && d.isValid() ? d : Agora(); };
    // NomeArq and FListaArqs are filled only after Gravar reports success, so the list names no
    // file whose writing failed.
    const auto gravar = [&](TDocObtido& doc, const QString& pasta, const QString& nome) {
        const QString p = pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/');
        if (FPKvNFe.Gravar(nome, doc.XML, p)) {
            doc.NomeArq = p + nome;
            FListaArqs << doc.NomeArq;
        }
    };
    for (int i = 0; i < FretObterDFe->NFe.size(); ++i) {
        TDocObtido& nota = FretObterDFe->NFe[i];
        // With its position, so two notes without a key do not overwrite each other.
        const QString stem = Casa("\\d{44}", nota.Chave) ? nota.Chave : reserva + QLatin1Char('-') + QString::number(i + 1);
        gravar(nota, arquivos.GetPathNFe(dataDe(nota.Data), nota.CNPJCPF, {}, 65), stem + QStringLiteral("-nfe.xml"));
    }
    if (!arquivos.SalvarEvento)
        return;
    for (int i = 0; i < FretObterDFe->Eventos.size(); ++i) {
        TDocObtido& ev = FretObterDFe->Eventos[i];
        // A well-formed Id is two letters and 52 digits, and mid(2) drops the letters so the
        // digits name the file. With an Id in another form, the second event is saved as reserva
        // plus "-2-ped-eve.xml".
        const QString stem = Casa("[A-Za-z]{2}\\d{52}", ev.Id) ? ev.Id.mid(2) : reserva + QLatin1Char('-') + QString::number(i + 1);
        bool ok = false;
        const TKvTipoEvento tipo = CodigoParaTipoEventoNFe(ok, ev.tpEvento);
        gravar(ev, arquivos.GetPathEvento(tipo, ev.CNPJCPF, {}, dataDe(ev.Data)), stem + QStringLiteral("-ped-eve.xml"));
    }
}

QString TNFeObterDFe::MontarMsgRetorno()
{
    const TRetObterDFe& r = *FretObterDFe;
    // The texts go in through one arg call, which fills the markers in a single pass; with chained
    // calls, a "%1" inside xMotivo would be taken for a marker.
    QString texto = QStringLiteral("Versao Layout: %1 \r\nAmbiente: %2 \r\nVersao Aplicativo: %3 \r\nStatus Codigo: %4 \r\n"
                                   "Status Descricao: %5 \r\nData/Hora Requisicao: %6 \r\n")
                        .arg(r.versao, TipoAmbienteParaCodigo(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo,
                             TextoDataHora(r.dhReq));
    if (Tipo == TKvObterTipo::aotListaChaves)
        texto += QStringLiteral("Chaves retornadas: %1 \r\nEmissao da ultima NFC-e: %2 \r\n")
                     .arg(r.Chaves.size())
                     .arg(TextoDataHora(r.dhEmisUltNFCe));
    else if (Tipo == TKvObterTipo::aotDownloadXml)
        texto += QStringLiteral("Eventos retornados: %1 \r\n").arg(r.Eventos.size());
    return texto;
}

QString TNFeObterDFe::MontarMsgErro()
{
    return QStringLiteral("WebService Obter DFe (SAE NFC-e):\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace kalvo::nfe
