/*
 * Asks the national distribution service for documents of interest to a taxpayer and stores those
 * it returns. The request is built from the NSU or key fields, with the version DefinirURL has
 * settled. TratarResposta parses the reply into a list of documents and passes each one not
 * already refused to NomearESalvar, which picks a file name, a folder and whether to write.
 * Refusals travel in the document's Recusa field and end up in the log and in Msg, without
 * stopping the remaining documents.
 */
#include "nfe/services/KvNFeDistribuicaoDFe.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeUtil.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/model/KvNFeTipoEvento.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/services/KvNFe.h"

#include <QRegularExpression>

namespace kalvo::nfe {

namespace {

// The pattern must cover the whole text, so "\\d{44}" rejects 45 digits as well as a key with
// anything before or after it.
bool Casa(const char* padrao, const QString& texto)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(padrao))).match(texto).hasMatch();
}

QString TextoDataHora(const QDateTime& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

} // namespace

TDistribuicaoDFe::TDistribuicaoDFe(TKvNFe& AOwner)
    : TNFeWebService(AOwner), FretDistDFeInt(std::make_unique<TRetDistDFeInt>())
{
    TDistribuicaoDFe::Clear();
}

TDistribuicaoDFe::~TDistribuicaoDFe() = default;

void TDistribuicaoDFe::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stDistDFeInt;
    FPLayout = TLayOut::LayDistDFeInt;
    ArqEnv = QStringLiteral("con-dist-dfe");
    ArqResp = QStringLiteral("dist-dfe");
    BodyElement = QStringLiteral("nfeDistDFeInteresse");
    HeaderElement.clear();
    // A new object drops the documents of the previous answer; references to the old one end here.
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>();
    FListaArqs.clear();
}

void TDistribuicaoDFe::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    // The national environment serves every state.
    double versao = VersaoDFParaNumero(FPConfiguracoesNFe.Geral().VersaoDF());
    static_cast<TKvDFe&>(FPKvNFe).LerServicoDeParams(ModeloDFParaPrefixo(ModeloPelaChave(chNFe)), QStringLiteral("AN"),
                                                     FPConfiguracoesNFe.WebServices().Ambiente,
                                                     LayOutParaServico(FPLayout), versao, URL, Servico, SoapAction);
    VersaoServico = QString::number(versao, 'f', 2);
}

void TDistribuicaoDFe::DefinirServicoEAction()
{
    // Set outright, so whatever names the endpoint lookup left in Servico and SoapAction are
    // replaced; only the URL and version of that lookup are used.
    Servico = GetPrefixoWsdl() + QStringLiteral("NFeDistribuicaoDFe");
    SoapAction = Servico + QStringLiteral("/nfeDistDFeInteresse");
}

void TDistribuicaoDFe::DefinirDadosMsg()
{
    TDistDFeInt pedido;
    pedido.Versao = VersaoServico;
    pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    pedido.cUFAutor = cUFAutor;
    pedido.CNPJCPF = CNPJCPF;
    pedido.ultNSU = ultNSU.trimmed();
    pedido.NSU = NSU.trimmed();
    pedido.chNFe = chNFe.trimmed();
    // This service expects the message inside one more nfeDadosMsg element within the body.
    DadosMsg = QStringLiteral("<nfeDadosMsg>") + pedido.GerarXML() + QStringLiteral("</nfeDadosMsg>");
}

// Returns false only when no usable name exists, with the reason in d.Recusa; the caller looks at
// that field and not at the result. An unknown document type is logged and counts as handled, with
// no file and no refusal.
bool TDistribuicaoDFe::NomearESalvar(TDocZipDFe& d)
{
    // Names taken from the answer only in their expected form; otherwise the NSU names the file.
    QString stem, sufixo;
    bool evento = false;
    switch (d.Tipo) {
    case TTipoDocDFe::tdResNFe:
        sufixo = QStringLiteral("-resNFe.xml");
        if (Casa("\\d{44}", d.chDFe))
            stem = d.chDFe;
        break;
    case TTipoDocDFe::tdResEvento: {
        evento = true;
        sufixo = QStringLiteral("-resEventoNFe.xml");
        // Event type, key and a sequence of at least two digits make up the name: type 110111 and
        // sequence 1 give "110111", the 44 digits and "01", 52 digits in all.
        const QString nome = ApenasLetrasEDigitos(d.tpEvento + d.chDFe
                                                  + QString::number(d.nSeqEvento).rightJustified(2, QLatin1Char('0')));
        // The total length alone is not enough: a 7-digit type with a 43-digit key also adds up to
        // 52, and the second test rejects it.
        if (Casa("\\d{52}", nome) && Casa("\\d{44}", d.chDFe))
            stem = nome;
        break;
    }
    case TTipoDocDFe::tdProcNFe:
        sufixo = QStringLiteral("-nfe.xml");
        if (Casa("\\d{44}", d.chDFe))
            stem = d.chDFe;
        break;
    case TTipoDocDFe::tdProcEventoNFe:
        evento = true;
        sufixo = QStringLiteral("-procEventoNFe.xml");
        // Dropping the two letters leaves 52 digits, the same stem form as the event summary
        // above.
        if (Casa("[A-Za-z]{2}\\d{52}", d.Id))
            stem = d.Id.mid(2);
        break;
    case TTipoDocDFe::tdDesconhecido:
        RegistrarLog(QString::fromUtf8("Documento NSU %1 de schema \"%2\" não tratado").arg(d.NSU, d.schema));
        return true;
    }
    if (stem.isEmpty()) {
        // The NSU is the last resort and must itself be exactly 15 digits; failing that, the
        // document is refused before any folder is worked out.
        if (!Casa("\\d{15}", d.NSU)) {
            d.Recusa = QString::fromUtf8("sem NSU válido para nomear o arquivo");
            return false;
        }
        stem = d.NSU;
    }

    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    QDateTime data;
    // The first valid date wins, in the order issue, event, receipt. An event without an issue
    // date is thus filed by the event's date. With the switch off, or with none valid, the current
    // time is used.
    if (arquivos.EmissaoPathNFe)
        for (const QDateTime& dt : {d.dhEmi, d.dhEvento, d.dhRecbto})
            if (dt.isValid()) {
                data = dt;
                break;
            }
    if (!data.isValid())
        data = Agora();
    QString pasta;
    if (evento) {
        bool ok = false;
        const TKvTipoEvento tipo = CodigoParaTipoEventoNFe(ok, d.tpEvento);
        pasta = arquivos.GetPathDownloadEvento(tipo, d.xNome, d.CNPJCPF, d.IE, data);
    } else
        pasta = arquivos.GetPathDownload(d.xNome, d.CNPJCPF, d.IE, data);
    // NomeArq is made by joining folder and name, so the separator has to be there exactly once.
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    const QString nome = stem + sufixo;
    // The path is recorded before the save switches are tested, so an entry in FListaArqs does not
    // prove that the file was written.
    d.NomeArq = pasta + nome;
    FNomeArq = d.NomeArq;
    FListaArqs << d.NomeArq;
    // An event needs both switches, Salvar and SalvarEvento; other documents need Salvar alone.
    if (arquivos.Salvar && (!evento || arquivos.SalvarEvento))
        FPKvNFe.Gravar(nome, d.XML, pasta);
    return true;
}

bool TDistribuicaoDFe::TratarResposta()
{
    RetWS = ConteudoDoPrimeiroElemento(RetornoWS, {QStringLiteral("nfeDistDFeInteresseResult"),
                                                   QStringLiteral("nfeResultMsg")});
    ConferirRetornoWS();
    TRetDistDFeInt& ret = *FretDistDFeInt;
    ret.XmlRetorno = RetWS;
    const bool lido = ret.LerXml();
    Msg = lido ? ret.xMotivo : QString::fromUtf8("Retorno da Distribuição de DFe não é um XML legível");

    QStringList recusas;
    for (TDocZipDFe& d : ret.docZip) {
        // A document may arrive from parsing with Recusa already set and is then not named or
        // saved. The second test catches those as well as the ones NomearESalvar has just refused.
        if (d.Recusa.isEmpty())
            NomearESalvar(d);
        if (!d.Recusa.isEmpty()) {
            const QString linha = d.NSU.isEmpty()
                                      ? QString::fromUtf8("Documento sem NSU recusado: %1").arg(d.Recusa)
                                      : QString::fromUtf8("Documento NSU %1 recusado: %2").arg(d.NSU, d.Recusa);
            recusas << linha;
            RegistrarLog(linha);
        }
    }
    // Refusals are added to the service's message, one per line, and do not change the result
    // below.
    if (!recusas.isEmpty())
        Msg += QStringLiteral("\r\n") + recusas.join(QStringLiteral("\r\n"));
    // Only 137 and 138 count as success, judged by the status of the answer as a whole and not by
    // what happened to single documents.
    return ret.cStat == 137 || ret.cStat == 138;
}

QString TDistribuicaoDFe::MontarMsgRetorno()
{
    const TRetDistDFeInt& r = *FretDistDFeInt;
    return QString::fromUtf8("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                             "Status Descrição: %5 \r\nResposta: %6 \r\nÚltimo NSU: %7 \r\nMáximo NSU: %8 \r\n")
        .arg(r.versao, TipoAmbienteParaCodigo(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo,
             TextoDataHora(r.dhResp), r.ultNSU, r.maxNSU);
}

QString TDistribuicaoDFe::MontarMsgErro()
{
    return QString::fromUtf8("WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace kalvo::nfe
