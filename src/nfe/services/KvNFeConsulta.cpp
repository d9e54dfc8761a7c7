/*
 * Queries the tax authority for the situation of one document and applies the answer to the
 * matching loaded note. The access key drives the request: DefinirURL takes model and state from
 * it and settles TpAmb, cUF and VersaoServico, which the message builders then read.
 * TratarResposta reads the reply in fixed steps: LerRetorno fills RetWS, LerSituacao turns it into
 * cStat, Protocolo and DhRecbto, and AtualizarProtocolo relies on those three to rewrite the
 * note's protocol. Events are handled twice, as parsed objects to find a cancellation and as raw
 * text cut from RetWS to be stored.
 */
#include "nfe/services/KvNFeConsulta.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/dfeConversao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeException.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeProtocolo.h"
#include "nfe/services/KvNFeRecepcao.h"

#include <QRegularExpression>

namespace kalvo::nfe {

namespace {

// Both cancellation types count here, so LerSituacao passes over other events when it picks the
// deciding protocol.
bool Cancelamento(TKvTipoEvento tipo)
{
    return tipo == TKvTipoEvento::teCancelamento || tipo == TKvTipoEvento::teCancSubst;
}

// The events part of an answer: from its first procEventoNFe to the end of the answer's
// content, and the version of the first of them.
bool ParteDosEventos(const QString& ARetWS, QString& AParte, QString& AVersao)
{
    const qsizetype ini = ARetWS.indexOf(QLatin1String("<procEventoNFe"));
    if (ini < 0)
        return false;
    // The closing tag is accepted with or without a namespace prefix, so "</retConsSitNFe" and
    // "</ns2:retConsSitNFe" both end the events.
    static const QRegularExpression fimResposta(QStringLiteral("</(?:[\\w.-]+:)?retConsSitNFe"));
    const QRegularExpressionMatch m = fimResposta.match(ARetWS, ini);
    // Without a closing tag the length is -1, which makes mid() take everything up to the end of
    // the text.
    AParte = ARetWS.mid(ini, m.hasMatch() ? m.capturedStart() - ini : -1);
    static const QRegularExpression versao(QStringLiteral("versao\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch v = versao.match(AParte);
    AVersao = v.hasMatch() ? v.captured(1) : QString();
    return true;
}

// What lies inside the first element of that name.
QString ConteudoDoElemento(const QString& AXml, const QString& ATag)
{
    // Searching for "<" plus the name also finds a tag with attributes: with nfeProc, <nfeProc
    // versao="4.00"><NFe/></nfeProc> gives <NFe/>. The closing tag must match exactly, without a
    // prefix.
    const qsizetype ini = AXml.indexOf(QLatin1Char('<') + ATag);
    if (ini < 0)
        return {};
    const qsizetype fimAbertura = AXml.indexOf(QLatin1Char('>'), ini);
    const qsizetype fim = AXml.indexOf(QStringLiteral("</") + ATag + QLatin1Char('>'), ini);
    // A missing closing tag leaves fim at -1, which is below fimAbertura, so this one comparison
    // covers that case too.
    if (fimAbertura < 0 || fim < fimAbertura)
        return {};
    return AXml.mid(fimAbertura + 1, fim - fimAbertura - 1);
}

} // namespace

TNFeConsulta::TNFeConsulta(TKvNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais)
{
    // Clear creates the three result objects that the accessors dereference, so it has to run
    // before the constructor ends. The qualified name makes plain that this class's version is
    // called.
    TNFeConsulta::Clear();
}

TNFeConsulta::~TNFeConsulta() = default;

// Resets the results of the previous query but leaves FNFeChave and ExtrairEventos as they were.
// The result objects are replaced, not emptied, so a reference taken earlier from protNFe(),
// retCancNFe() or procEventoNFe() must not be used after this call.
void TNFeConsulta::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stNFeConsulta;
    FPLayout = TLayOut::LayNfeConsulta;
    ArqEnv = QStringLiteral("ped-sit");
    ArqResp = QStringLiteral("sit");
    Protocolo.clear();
    DhRecbto = {};
    XMotivo.clear();
    versao.clear();
    verAplic.clear();
    cStat = 0;
    RetNFeDFe.clear();
    TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    FprotNFe = std::make_unique<TProcDFe>(NovoProcNFe(VersaoServico));
    FretCancNFe = std::make_unique<TRetCancNFe>();
    FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
}

void TNFeConsulta::SetNFeChave(const QString& AValue)
{
    // A stored key has already passed validation, so setting it again costs nothing. An empty
    // value is likewise accepted without an error while no key is stored.
    if (AValue == FNFeChave)
        return;
    const QString chave = RemoverPrefixoChaveAcesso(AValue);
    // Validation comes before the assignment, so a rejected value leaves the former key in place.
    if (!ValidarChaveAcessoDFe(chave))
        throw EKvNFeException(QString::fromUtf8("Chave \"%1\" inválida.").arg(AValue));
    FNFeChave = chave;
}

void TNFeConsulta::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    // Model and state come from the key and not from the configuration, so a document of another
    // state or model can be queried without changing the settings.
    const TModeloDF modelo = ModeloPelaChave(FNFeChave);
    cUF = ExtrairCodigoUFChaveAcesso(FNFeChave);
    // With notes loaded the first one sets the environment; the configured environment applies
    // only when the list is empty.
    TpAmb =
        FNotasFiscais.Count() > 0 ? FNotasFiscais.Items(0).NFe().Ide.tpAmb : FPConfiguracoesNFe.WebServices().Ambiente;
    QString uf;
    // The two SVC contingency modes have their own entries in the endpoint table. Any other mode
    // uses the state of the key: a key starting with 35 looks up "SP".
    switch (FPConfiguracoesNFe.Geral().FormaEmissao) {
    case TKvTipoEmissao::teSVCAN:
        uf = QStringLiteral("SVC-AN");
        break;
    case TKvTipoEmissao::teSVCRS:
        uf = QStringLiteral("SVC-RS");
        break;
    default:
        uf = dfeConversao::CodigoUFParaSigla(cUF);
        break;
    }
    double versao = VersaoDFParaNumero(FPConfiguracoesNFe.Geral().VersaoDF());
    static_cast<TKvDFe&>(FPKvNFe).LerServicoDeParams(ModeloDFParaPrefixo(modelo), uf, TpAmb,
                                                     LayOutParaServico(FPLayout), versao, URL, Servico, SoapAction);
    // Two decimals with a point whatever the locale, so 4.0 becomes "4.00", the form written into
    // the request.
    VersaoServico = QString::number(versao, 'f', 2);
}

// Needs DefinirURL to have run: cUF must already be the state of the key, and Servico and
// SoapAction hold whatever the endpoint lookup delivered.
void TNFeConsulta::DefinirServicoEAction()
{
    const TGeralConfNFe& g = FPConfiguracoesNFe.Geral();
    if (g.VersaoDF() == TVersaoDF::ve400) {
        ServicoEActionPadrao(QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("/nfeConsultaNF"));
        return;
    }
    // Code 29 is Bahia. Only its model 55 service in layout 3.10 under normal emission gets the
    // name without the "2"; if one of the four conditions fails, "NfeConsulta2" is used.
    const bool bahia = cUF == 29 && g.ModeloDF() == TModeloDF::moNFe && g.VersaoDF() == TVersaoDF::ve310
                       && g.FormaEmissao == TKvTipoEmissao::teNormal;
    // Names found by the endpoint lookup win; the defaults only fill gaps. Servico is settled
    // first because SoapAction falls back to it.
    if (Servico.isEmpty())
        Servico = GetPrefixoWsdl() + (bahia ? QStringLiteral("NfeConsulta") : QStringLiteral("NfeConsulta2"));
    if (SoapAction.isEmpty())
        SoapAction = Servico;
}

QString TNFeConsulta::MontarUFSoap()
{
    return QStringLiteral("<cUF>%1</cUF>").arg(cUF);
}

// TpAmb and VersaoServico are the values DefinirURL has settled, so the message has to be built
// after it.
void TNFeConsulta::DefinirDadosMsg()
{
    TConsSitNFe cons;
    cons.tpAmb = TpAmb;
    cons.chNFe = FNFeChave;
    cons.Versao = VersaoServico;
    DadosMsg = cons.GerarXML();
}

// Returns true only for a processed or cancelled status. An update of the note and the saving of
// files happen only on that path; any other status can at most leave a denial protocol in the
// note.
bool TNFeConsulta::TratarResposta()
{
    TRetConsSitNFe ret(VersaoServico);
    LerRetorno(ret);
    LerSituacao(ret);
    if (!TKvNFe::CstatProcessado(cStat) && !TKvNFe::CstatCancelada(cStat)) {
        GuardarDenegacao(ret);
        return false;
    }

    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    QString eventos, versaoEventos;
    const bool temEventos = ParteDosEventos(RetWS, eventos, versaoEventos);
    // With no notes loaded there is nothing to update, so the events are the only thing that can
    // be saved.
    if (FNotasFiscais.Count() == 0) {
        if (ExtrairEventos && arquivos.SalvarEvento && temEventos)
            SalvarEventos(eventos, versaoEventos);
        return true;
    }
    // Notes are loaded but none may carry this key. The query still succeeds, yet nothing is
    // written, the events included.
    NotaFiscal* nota = NotaDaChave();
    if (!nota)
        return true;
    // This step comes first because it throws on a digest mismatch; RetNFeDFe is then not built
    // and no file is written.
    const bool atualizar = AtualizarProtocolo(ret, *nota);
    if (temEventos)
        MontarNFeDFe(*nota, eventos);
    if (arquivos.Salvar && atualizar)
        SalvarNotaConsultada(*nota, temEventos, eventos, versaoEventos);
    return true;
}

// Unwraps the service result into RetWS and parses that same text into ret. RetWS must stay as
// received, since TratarResposta cuts the events out of it afterwards.
void TNFeConsulta::LerRetorno(TRetConsSitNFe& ret)
{
    RetWS =
        ConteudoDoPrimeiroElemento(RetornoWS, {QStringLiteral("NfeConsultaNF2Result"),
                                               QStringLiteral("NfeConsultaNFResult"), QStringLiteral("nfeResultMsg")});
    ConferirRetornoWS();
    ret.XmlRetorno = RetWS;
    ret.LerXml();
}

// Chooses the deciding protocol by rising priority: a cancellation in retCancNFe is taken first, a
// cancellation event overwrites it, and the authorisation is used only when neither exists. TpAmb
// and cUF, until now the values of the request, are replaced by those of the answer.
void TNFeConsulta::LerSituacao(const TRetConsSitNFe& ret)
{
    versao = ret.versao;
    TpAmb = ret.tpAmb;
    verAplic = ret.verAplic;
    cStat = ret.cStat;
    XMotivo = ret.xMotivo;
    cUF = ret.cUF;
    Msg = XMotivo;
    bool cancelamento = false;

    if (ret.retCancNFe.cStat > 0) {
        *FretCancNFe = ret.retCancNFe;
        cancelamento = true;
        Protocolo = ret.retCancNFe.nProt;
        DhRecbto = ret.retCancNFe.dhRecbto;
        Msg = ret.xMotivo;
    }

    FprotNFe->Assign(ret.protNFe);
    // Only the fields are kept in FprotNFe; AtualizarProtocolo takes the protocol's XML text from
    // ret.XMLprotNFe.
    FprotNFe->XML_DFe.clear();
    FprotNFe->XML_prot.clear();

    // The last cancellation among the events decides the protocol.
    if (ret.procEventoNFe.Count() > 0) {
        FprocEventoNFe->Assign(ret.procEventoNFe);
        for (int i = 0; i < ret.procEventoNFe.Count(); ++i) {
            const TRetInfEventoCollection& resultados = ret.procEventoNFe.Items(i).RetEventoNFe.retEvento;
            for (int j = 0; j < resultados.Count(); ++j) {
                const TRetInfEvento& r = resultados.Items(j).RetInfEvento;
                if (!Cancelamento(r.tpEvento))
                    continue;
                // There is no early exit, so each later cancellation overwrites the one before:
                // with protocols A in retCancNFe and B then C among the events, C remains.
                cancelamento = true;
                Protocolo = r.nProt;
                DhRecbto = r.dhRegEvento;
                Msg = r.xMotivo;
            }
        }
    }

    // An authorised and later cancelled note brings both protocols; the flag keeps the
    // authorisation from replacing the cancellation.
    if (!cancelamento && !ret.protNFe.nProt.isEmpty()) {
        Protocolo = ret.protNFe.nProt;
        DhRecbto = ret.protNFe.dhRecbto;
        Msg = ret.protNFe.xMotivo;
    }
}

// Compares with the bare digits that SetNFeChave stored. The first match wins, and the pointer
// refers to an item owned by FNotasFiscais; nullptr means that no loaded note has the key.
NotaFiscal* TNFeConsulta::NotaDaChave()
{
    for (int i = 0; i < FNotasFiscais.Count(); ++i)
        if (FNotasFiscais.Items(i).NumID() == FNFeChave)
            return &FNotasFiscais.Items(i);
    return nullptr;
}

// A denied note recovered by the query keeps its denial protocol, as on sending.
void TNFeConsulta::GuardarDenegacao(const TRetConsSitNFe& ret)
{
    // The denial is judged by the status inside the protocol, not by cStat, which is the status of
    // the query itself.
    if (!UsoDenegado(ret.protNFe.cStat))
        return;
    if (NotaFiscal* nota = NotaDaChave()) {
        TProcDFe& proc = nota->NFe().procNFe;
        proc.Assign(ret.protNFe);
        proc.XML_prot = ret.XMLprotNFe;
    }
}

bool TNFeConsulta::AtualizarProtocolo(const TRetConsSitNFe& ret, NotaFiscal& nota)
{
    const bool cancelada = TKvNFe::CstatCancelada(cStat);
    const bool atualizarCancelado = FPConfiguracoesNFe.Geral().AtualizarXMLCancelado;
    bool atualizar = !ret.XMLprotNFe.isEmpty();
    if (cancelada && !atualizarCancelado)
        atualizar = false;
    // A processed protocol overrides the veto above. For a cancelled note with
    // AtualizarXMLCancelado off, atualizar goes from true to false and back to true, and the
    // authorisation data is then copied by the second path below.
    if (TKvNFe::CstatProcessado(ret.protNFe.cStat))
        atualizar = true;

    TNFe& nfe = nota.NFe();
    const QString digestNota = nfe.signature.DigestValue;
    // Skipped when either digest is empty, as with an unsigned note. It stands before the first
    // write to procNFe, so an exception leaves the note's protocol untouched.
    if (FPConfiguracoesNFe.Geral().ValidarDigest && !ret.protNFe.digVal.isEmpty() && !digestNota.isEmpty()
        && ret.protNFe.digVal.toUpper() != digestNota.toUpper())
        throw EKvNFeException(QString::fromUtf8("DigestValue do documento %1 não confere.").arg(nota.NumID()));

    TProcDFe& proc = nfe.procNFe;
    // The status of the query is stored even when the function then returns false and the other
    // protocol fields keep their values.
    proc.cStat = cStat;
    if (!atualizar)
        return false;
    if (cancelada && atualizarCancelado) {
        proc.tpAmb = ret.tpAmb;
        proc.verAplic = ret.verAplic;
        proc.chDFe = ret.chNfe;
        // DhRecbto and Protocolo were chosen by LerSituacao, so the note receives the
        // cancellation's date and number when the answer holds a cancellation. Its XML is then
        // generated anew instead of being joined with the protocol text.
        proc.dhRecbto = DhRecbto;
        proc.nProt = Protocolo;
        proc.digVal = ret.protNFe.digVal;
        proc.cStat = ret.cStat;
        proc.xMotivo = ret.xMotivo;
        nota.GerarXML();
        return true;
    }
    const TProcDFe& p = ret.protNFe;
    proc.PathDFe = p.PathDFe;
    proc.PathRetConsReciDFe = p.PathRetConsReciDFe;
    proc.PathRetConsSitDFe = p.PathRetConsSitDFe;
    proc.tpAmb = p.tpAmb;
    proc.verAplic = p.verAplic;
    proc.chDFe = p.chDFe;
    proc.dhRecbto = p.dhRecbto;
    proc.nProt = p.nProt;
    proc.digVal = p.digVal;
    proc.cStat = p.cStat;
    proc.xMotivo = p.xMotivo;
    proc.cMsg = p.cMsg;
    proc.xMsg = p.xMsg;
    QString xmlProt = ret.XMLprotNFe;
    // Single quotes become double ones once, and the same text goes into XML_prot and into the
    // processed document, so the two agree.
    xmlProt.replace(QLatin1Char('\''), QLatin1Char('"'));
    proc.XML_prot = xmlProt;
    AnexarNFeProc(nota, VersaoServico, nota.XMLOriginal(), xmlProt);
    return true;
}

void TNFeConsulta::MontarNFeDFe(NotaFiscal& nota, const QString& eventos)
{
    // arg() acts on the opening literal alone, before the XML is appended, so a "%1" inside the
    // documents is not replaced. A note whose XML has no nfeProc element gives an empty procNFe
    // followed by the events.
    RetNFeDFe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"%1\">").arg(versao)
                + ConteudoDoElemento(nota.XMLOriginal(), QStringLiteral("nfeProc")) + QStringLiteral("</procNFe>")
                + eventos + QStringLiteral("</NFeDFe>");
}

void TNFeConsulta::SalvarNotaConsultada(NotaFiscal& nota, bool temEventos, const QString& eventos,
                                        const QString& versaoEventos)
{
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    const TNFe& nfe = nota.NFe();
    // EmissaoPathNFe decides the date given to the folder: for a note issued on 31 January and
    // queried on 2 February, it is 31 January when set and 2 February otherwise.
    const QDateTime data = arquivos.EmissaoPathNFe ? nfe.Ide.dEmi : QDateTime::currentDateTime();
    const QString pasta = arquivos.GetPathNFe(data, nfe.Emit.CNPJCPF, nfe.Emit.IE, nfe.Ide.modelo);
    // RetNFeDFe is filled only when the answer had events, so without them this file is not
    // written.
    if (!RetNFeDFe.isEmpty())
        FPKvNFe.Gravar(FNFeChave + QStringLiteral("-NFeDFe.xml"), RetNFeDFe, pasta);
    GravarNotaProcessada(nota);
    if (ExtrairEventos && temEventos)
        SalvarEventos(eventos, versaoEventos);
}

void TNFeConsulta::SalvarEventos(const QString& ARetEventos, const QString& AVersao)
{
    static const QRegularExpression idEvento(QStringLiteral("Id\\s*=\\s*[\"']([^\"']*)[\"']"));
    // The capture drops the two letters: "ID" followed by 52 digits names the file by the digits
    // alone.
    static const QRegularExpression idValido(QStringLiteral("^[A-Za-z]{2}(\\d{52})$"));
    const QString abre = QStringLiteral("<procEventoNFe");
    const QString fecha = QStringLiteral("</procEventoNFe>");
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    qsizetype pos = 0;
    for (;;) {
        const qsizetype ini = ARetEventos.indexOf(abre, pos);
        if (ini < 0)
            break;
        const qsizetype fimAbertura = ARetEventos.indexOf(QLatin1Char('>'), ini);
        const qsizetype fim = ARetEventos.indexOf(fecha, ini);
        // An event cut off before its closing tag ends the loop; those already handled stay saved.
        if (fimAbertura < 0 || fim < fimAbertura)
            break;
        pos = fim + fecha.size();
        // The event's own opening tag is replaced, because once cut out of the answer it could
        // lose a namespace declared on an outer element.
        const QString documento = QStringLiteral("<procEventoNFe versao=\"%1\" xmlns=\"%2\">")
                                      .arg(AVersao, QString::fromLatin1(NAME_SPACE_NFE))
                                  + ARetEventos.mid(fimAbertura + 1, fim - fimAbertura - 1) + fecha;

        QString nome;
        const QRegularExpressionMatch id = idEvento.match(documento);
        const QRegularExpressionMatch valido =
            id.hasMatch() ? idValido.match(id.captured(1)) : QRegularExpressionMatch();
        if (valido.hasMatch())
            nome = valido.captured(1);
        else
            nome = Agora().toString(QStringLiteral("yyyyMMddHHmmss"));
        nome += QStringLiteral("-procEventoNFe.xml");

        // The rebuilt text is parsed only to learn the type, author and date that select the
        // folder; what gets written is the text itself.
        TRetEventoNFe evento;
        evento.XmlRetorno = documento;
        evento.LerXml();
        const TInfEvento& inf = evento.InfEvento;
        const QString pasta = arquivos.GetPathEvento(inf.tpEvento, inf.CNPJ, {}, inf.dhEvento);
        // Checked here as well because SalvarNotaConsultada calls without testing this switch.
        if (arquivos.SalvarEvento)
            FPKvNFe.Gravar(nome, documento, pasta);
    }
}

QString TNFeConsulta::MontarMsgRetorno()
{
    // All values go in through one arg() call, so a "%" sequence in a text from the service is not
    // taken for a placeholder. An invalid date prints as empty.
    return QString::fromUtf8("Versão Layout: %1 \r\nIdentificador: %2 \r\nAmbiente: %3 \r\nVersão Aplicativo: %4 \r\n"
                             "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\nChave Acesso: %8 \r\n"
                             "Recebimento: %9 \r\nProtocolo: %10 \r\nDigest Value: %11 \r\n")
        .arg(versao, FNFeChave, TipoAmbienteParaCodigo(TpAmb), verAplic, QString::number(cStat), XMotivo,
             dfeConversao::CodigoUFParaSigla(cUF), FNFeChave,
             DhRecbto.isValid() ? DhRecbto.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString(), Protocolo,
             FprotNFe->digVal);
}

QString TNFeConsulta::PrefixoNomeArquivo()
{
    return FNFeChave.trimmed();
}

} // namespace kalvo::nfe
