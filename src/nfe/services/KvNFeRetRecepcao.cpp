/*
 * Asks for the result of an asynchronous batch by its receipt and hands each protocol to its note.
 * Executar repeats the base class's exchange through ConsultarEmTentativas while the batch is
 * still in processing, which TratarResposta reports for cStat 105. Once the answer is 104,
 * AplicarProtocolos matches protocols to loaded notes by key and puts the first note's result in
 * place of the batch's. FNFeRetorno keeps the answer between these steps, and Clear needs it to
 * find the notes it must empty before making a new one.
 */
#include "nfe/services/KvNFeRetRecepcao.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/dfeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeProtocolo.h"
#include "nfe/services/KvNFeRetornoXml.h"

#include <QThread>
#include <algorithm>

namespace kalvo::nfe {

using namespace retorno;

int ConsultarEmTentativas(int Tentativas, std::uint32_t Intervalo, const std::function<bool()>& Troca,
                          const std::function<void(std::uint32_t)>& Esperar)
{
    int trocas = 1;
    // Troca runs before the count is tested, so there is one exchange even with Tentativas 0. With
    // Tentativas 3 and an answer that stays true, Troca runs four times with three waits between,
    // and the result is 4.
    for (int feitas = 0; Troca() && Tentativas > feitas; ++feitas) {
        Esperar(Intervalo);
        ++trocas;
    }
    return trocas;
}

TConsReciDFe::TConsReciDFe(QString AVersao, QString AGrupo, QString ANameSpace)
    : FVersao(std::move(AVersao)), FGrupo(std::move(AGrupo)), FNameSpace(std::move(ANameSpace))
{
}

QString TConsReciDFe::GerarXML() const
{
    // The group is used twice, in the opening and the closing tag: "NFe" gives consReciNFe.
    // FNameSpace goes in as a whole attribute, so it must carry its own xmlns="...".
    return QStringLiteral("<consReci%1 %2 versao=\"%3\"><tpAmb>%4</tpAmb><nRec>%5</nRec></consReci%1>")
        .arg(FGrupo, FNameSpace, FVersao, TipoAmbienteParaCodigo(tpAmb), nRec);
}

QString TConsReciDFe::ObterNomeArquivo() const
{
    QString digitos;
    // Only the digits go into the name; spaces or separators typed with the receipt are dropped.
    for (const QChar c : nRec)
        if (c.isDigit())
            digitos += c;
    return digitos + QStringLiteral("-ped-rec.xml");
}

bool TRetConsReciDFe::LerXML()
{
    // Tested here because CarregarRetorno gives null both for an empty text and for one that is no
    // XML, and this method answers true to the first. No field is changed in that case.
    if (XmlRetorno.trimmed().isEmpty())
        return true;
    TKvXmlDocument doc;
    const TKvXmlNode* raiz = CarregarRetorno(doc, XmlRetorno);
    if (!raiz)
        return false;
    versao = Atributo(raiz, "versao");
    tpAmb = Ambiente(raiz, "tpAmb");
    verAplic = Texto(raiz, "verAplic");
    nRec = Texto(raiz, "nRec");
    cStat = Inteiro(raiz, "cStat");
    xMotivo = Texto(raiz, "xMotivo");
    cUF = Inteiro(raiz, "cUF");
    cMsg = Inteiro(raiz, "cMsg");
    xMsg = Texto(raiz, "xMsg");
    // The key's tag follows the group: "NFe" gives chNFe inside protNFe. The bytes are held in a
    // variable because Texto takes a plain pointer into them.
    const QByteArray chave = (QStringLiteral("ch") + FGrupo).toLatin1();
    for (const TKvXmlNode* p : raiz->Childrens().FindAllAnyNs(QStringLiteral("prot") + FGrupo)) {
        TProtDFeCollectionItem& item = ProtDFe.New();
        item.XMLprotDFe = p->OuterXml();
        const TKvXmlNode* inf = Filho(p, "infProt");
        // A protocol without infProt stays in the list with its XML, an empty key and cStat 0.
        if (!inf)
            continue;
        item.Id = Atributo(inf, "Id");
        item.tpAmb = Ambiente(inf, "tpAmb");
        item.verAplic = Texto(inf, "verAplic");
        item.chDFe = Texto(inf, chave.constData());
        item.dhRecbto = DataHora(inf, "dhRecbto");
        item.nProt = Texto(inf, "nProt");
        item.digVal = Texto(inf, "digVal");
        item.cStat = Inteiro(inf, "cStat");
        item.xMotivo = Texto(inf, "xMotivo");
        item.cMsg = Inteiro(inf, "cMsg");
        item.xMsg = Texto(inf, "xMsg");
    }
    return true;
}

TNFeRetRecepcao::TNFeRetRecepcao(TKvNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebServiceLote(AOwner, ANotasFiscais), Esperar([](std::uint32_t ms) { QThread::msleep(ms); })
{
    // FNFeRetorno is still null here, so this first Clear touches no note and only creates the
    // empty answer that NFeRetorno() and TratarResposta dereference.
    TNFeRetRecepcao::Clear();
}

TNFeRetRecepcao::~TNFeRetRecepcao() = default;

void TNFeRetRecepcao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stNFeRetRecepcao;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    ArqEnv = QStringLiteral("ped-rec");
    ArqResp = QStringLiteral("pro-rec");
    versao.clear();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cMsg = 0;
    xMsg.clear();
    TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    // Must run before FNFeRetorno is replaced below: the old answer's keys are the only record of
    // which notes to empty. The inner loop does not stop at the first match, so a note loaded
    // twice is emptied in both places.
    if (FNFeRetorno)
        for (int i = 0; i < FNFeRetorno->ProtDFe.Count(); ++i) {
            const QString chave = RemoverPrefixoChaveAcesso(FNFeRetorno->ProtDFe.Items(i).chDFe);
            for (int j = 0; j < FNotasFiscais.Count(); ++j) {
                NotaFiscal& n = FNotasFiscais.Items(j);
                if (n.NumID() != chave)
                    continue;
                TProcDFe& p = n.NFe().procNFe;
                p.verAplic.clear();
                p.chDFe.clear();
                p.dhRecbto = {};
                p.nProt.clear();
                p.digVal.clear();
                p.cStat = 0;
                p.xMotivo.clear();
                p.cMsg = 0;
                p.xMsg.clear();
            }
        }
    FNFeRetorno = std::make_unique<TRetConsReciDFe>(QStringLiteral("NFe"));
}

bool TNFeRetRecepcao::Executar()
{
    TWebServicesConf& ws = FPConfiguracoesNFe.WebServices();
    FPKvNFe.SetStatus(TStatusKvNFe::stNFeRetRecepcao);
    try {
        // AguardarConsultaRet is in milliseconds, and 0 skips this wait. TNFeStatusServico can set
        // it from the service's mean time.
        if (ws.AguardarConsultaRet > 0)
            Esperar(ws.AguardarConsultaRet);
        // At least one second between rounds: a setting of 200 becomes 1000, and 5000 stays.
        const std::uint32_t intervalo = std::max<std::uint32_t>(ws.IntervaloTentativas(), 1000);
        // The qualified name is needed: a plain Executar() would call this override again without
        // end.
        ConsultarEmTentativas(
            ws.Tentativas(), intervalo, [this] { return TDFeWebService::Executar(); }, Esperar);
    } catch (...) {
        // EncerrarServico restores only the transport in this class, so the idle status has to be
        // set here as well as on the normal way out.
        FPKvNFe.SetStatus(TStatusKvNFe::stIdle);
        throw;
    }
    FPKvNFe.SetStatus(TStatusKvNFe::stIdle);
    // If the tries run out while cStat is still 105, the result is false and no note is touched.
    return cStat == 104 ? AplicarProtocolos() : false;
}

void TNFeRetRecepcao::DefinirURL()
{
    DefinirURLDoLote(TLayOut::LayNfeRetAutorizacao, TLayOut::LayNfeRetRecepcao, false);
    // TratarResposta overwrites TpAmb with the answer's environment; it is set again here because
    // DefinirDadosMsg writes it into the request.
    TpAmb = FTpAmb;
}

void TNFeRetRecepcao::DefinirServicoEAction()
{
    if (FVersaoDF == TVersaoDF::ve400) {
        ServicoEActionPadrao(QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("/nfeRetAutorizacaoLote"));
        return;
    }
    // A name already in Servico or SoapAction is kept. Otherwise the layout chooses between the
    // two older services, and the action equals the service name.
    if (Servico.isEmpty())
        Servico = GetPrefixoWsdl()
                  + (FPLayout == TLayOut::LayNfeRetRecepcao ? QStringLiteral("NfeRetRecepcao2")
                                                            : QStringLiteral("NfeRetAutorizacao"));
    if (SoapAction.isEmpty())
        SoapAction = Servico;
}

void TNFeRetRecepcao::DefinirDadosMsg()
{
    TConsReciDFe cons(VersaoServico, QStringLiteral("NFe"),
                      QStringLiteral("xmlns=\"%1\"").arg(QString::fromLatin1(NAME_SPACE_NFE)));
    cons.tpAmb = TpAmb;
    cons.nRec = Recibo();
    DadosMsg = cons.GerarXML();
}

bool TNFeRetRecepcao::TratarResposta()
{
    // The result element is named differently from one service version to another, so each known
    // name is tried.
    RetWS = ConteudoDoPrimeiroElemento(
        RetornoWS, {QStringLiteral("nfeRetAutorizacaoResult"), QStringLiteral("nfeRetAutorizacaoLoteResult"),
                    QStringLiteral("nfeResultMsg"), QStringLiteral("nfeRetRecepcao2Result")});
    ConferirRetornoWS();
    TRetConsReciDFe& r = *FNFeRetorno;
    r.XmlRetorno = RetWS;
    const bool lido = r.LerXML();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    cUF = r.cUF;
    xMotivo = r.xMotivo;
    cMsg = r.cMsg;
    xMsg = r.xMsg;
    Msg = lido ? xMotivo : QString::fromUtf8("Retorno da consulta do recibo %1 ilegível.").arg(Recibo());
    // True means "ask again", not success: it is what keeps the loop in Executar going.
    return cStat == 105;
}

// Works in three passes: protocols go to their notes, unconfirmed notes are listed in Msg, and the
// batch's fields take the first protocol's values. True when at least one loaded note is
// confirmed, so false with no notes.
bool TNFeRetRecepcao::AplicarProtocolos()
{
    const TColecao<TProtDFeCollectionItem>& protocolos = FNFeRetorno->ProtDFe;
    if (protocolos.Count() > 0) {
        Msg = protocolos.Items(0).xMotivo;
        xMotivo = Msg;
    }
    for (int i = 0; i < protocolos.Count(); ++i) {
        const TProtDFeCollectionItem& prot = protocolos.Items(i);
        NotaFiscal* nota = NotaDaChave(prot.chDFe);
        // A protocol whose key matches no loaded note is passed over.
        if (!nota)
            continue;
        // Comes before the copy, so if the check raises, this note has not yet received the
        // protocol.
        ConferirDigest(*nota, prot.digVal);
        TProcDFe& proc = nota->NFe().procNFe;
        proc.tpAmb = prot.tpAmb;
        proc.verAplic = prot.verAplic;
        proc.chDFe = prot.chDFe;
        proc.dhRecbto = prot.dhRecbto;
        proc.nProt = prot.nProt;
        proc.digVal = prot.digVal;
        proc.cStat = prot.cStat;
        proc.xMotivo = prot.xMotivo;
        proc.cMsg = prot.cMsg;
        proc.xMsg = prot.xMsg;
        proc.XML_prot = prot.XMLprotDFe;
        // Such a note keeps the protocol's data, which tells why it was refused, but gets no
        // processed document and no file.
        if (!TKvNFe::CstatProcessado(prot.cStat))
            continue;
        // The processed document joins the signed XML with the protocol element as received; it
        // has to be attached before the note is saved.
        AnexarNFeProc(*nota, VersaoServico, nota->XMLAssinado(), prot.XMLprotDFe);
        GravarNotaProcessada(*nota);
    }

    // Callers still look at each note: a batch counts as accepted when any of it is.
    bool algumaConfirmada = false, algumaNao = false;
    // The conditional picks which flag to set, so a mixed batch ends with both true.
    for (int i = 0; i < FNotasFiscais.Count(); ++i)
        (FNotasFiscais.Items(i).Confirmada() ? algumaConfirmada : algumaNao) = true;
    if (algumaNao) {
        Msg = QString::fromUtf8("Nota(s) não confirmadas:") + QStringLiteral("\r\n");
        for (int i = 0; i < FNotasFiscais.Count(); ++i) {
            const NotaFiscal& n = FNotasFiscais.Items(i);
            if (!n.Confirmada())
                Msg += QString::number(n.NFe().Ide.nNF) + QStringLiteral("->") + QString::number(n.cStat())
                       + QLatin1Char('-') + n.Msg() + QStringLiteral("\r\n");
        }
    }
    // Replaces the batch's 104 with the first note's own status. With the first note refused and
    // the second confirmed, cStat shows the refusal while the method still answers true.
    if (protocolos.Count() > 0) {
        ChaveNFe = protocolos.Items(0).chDFe;
        Protocolo = protocolos.Items(0).nProt;
        cStat = protocolos.Items(0).cStat;
    }
    return algumaConfirmada;
}

QString TNFeRetRecepcao::MontarMsgRetorno()
{
    return QString::fromUtf8("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\n"
                             "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\ncMsg: %8 \r\nxMsg: %9 \r\n")
        .arg(versao, TipoAmbienteParaCodigo(TpAmb), verAplic, FNFeRetorno->nRec, QString::number(cStat), xMotivo,
             dfeConversao::CodigoUFParaSigla(cUF), QString::number(cMsg), xMsg);
}

} // namespace kalvo::nfe
