/*
 * Sends a batch of signed notes for authorisation and applies the answer to them. PrepararServico
 * checks the batch size, DefinirURL and DefinirServicoEAction settle where it goes, and
 * DefinirDadosMsg wraps the notes in enviNFe, compressed if Zipado. TratarResposta has two paths,
 * chosen by LeituraAssincrona: an asynchronous answer yields a receipt number in FRecibo, while a
 * synchronous one brings the protocol, which is stored in the matching note and, if authorised,
 * merged into its XML and saved. The message and file-name methods ask the same question, so they
 * describe the result object that was really filled.
 */
#include "nfe/services/KvNFeRecepcao.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeException.h"
#include "dfe/codes/dfeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeProtocolo.h"
#include "nfe/services/KvNFeRetConsSit.h"
#include "nfe/services/KvNFeRetornoXml.h"

#include <zlib.h>

namespace kalvo::nfe {

using namespace retorno;

QByteArray CompactarGZipBase64(const QByteArray& ADados)
{
    z_stream z{};
    // 16 over the window bits asks zlib for the gzip wrapper instead of its own.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EKvDFeException(QString::fromUtf8("Não foi possível compactar o lote."));
    // Without a header of its own, zlib writes the code of the platform it was built for; the
    // fixed 255 keeps that byte the same everywhere. zlib stores only the pointer, so cabecalho
    // must live until deflate has run.
    gz_header cabecalho{};
    cabecalho.os = 255;
    deflateSetHeader(&z, &cabecalho);
    // deflateBound is asked after the header is set and gives the worst-case size, which lets a
    // single deflate call with Z_FINISH complete the stream.
    QByteArray saida(int(deflateBound(&z, uLong(ADados.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(ADados.constData()));
    z.avail_in = uInt(ADados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    const int r = deflate(&z, Z_FINISH);
    // The size is read while the stream is still open, and the result is tested only after
    // deflateEnd, so the stream's memory is freed on failure too.
    const qsizetype tamanho = qsizetype(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        throw EKvDFeException(QString::fromUtf8("Não foi possível compactar o lote."));
    saida.truncate(tamanho);
    return saida.toBase64();
}

bool UsoDenegado(int AcStat)
{
    return AcStat == 110 || AcStat == 301 || AcStat == 302 || AcStat == 303;
}

// Returns false before touching a field when no root can be loaded, so the earlier values stay.
bool TretEnvDFe::LerXml()
{
    TKvXmlDocument doc;
    const TKvXmlNode* raiz = CarregarRetorno(doc, XmlRetorno);
    if (!raiz)
        return false;
    versao = Atributo(raiz, "versao");
    tpAmb = Ambiente(raiz, "tpAmb");
    cUF = Inteiro(raiz, "cUF");
    verAplic = Texto(raiz, "verAplic");
    cStat = Inteiro(raiz, "cStat");
    xMotivo = Texto(raiz, "xMotivo");
    // dhRecbto stands beside infRec, where the schema puts it; one inside infRec is still taken.
    infRec.dhRecbto = DataHora(raiz, "dhRecbto");
    if (const TKvXmlNode* rec = Filho(raiz, "infRec")) {
        infRec.nRec = Texto(rec, "nRec");
        if (!infRec.dhRecbto.isValid())
            infRec.dhRecbto = DataHora(rec, "dhRecbto");
        infRec.tMed = Inteiro(rec, "tMed");
    }
    return true;
}

TNFeRecepcao::TNFeRecepcao(TKvNFe& AOwner, TNotasFiscais& ANotasFiscais) : TNFeWebServiceLote(AOwner, ANotasFiscais)
{
    TNFeRecepcao::Clear();
}

TNFeRecepcao::~TNFeRecepcao() = default;

// Environment and state start from the configuration and are overwritten by the answer. Both
// result objects are created anew, so nothing read from an earlier batch remains in them.
void TNFeRecepcao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stNFeRecepcao;
    FPLayout = TLayOut::LayNfeRecepcao;
    ArqEnv = QStringLiteral("env-lot");
    ArqResp = QStringLiteral("rec");
    FRecibo.clear();
    versao.clear();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    dhRecbto = {};
    TMed = 0;
    Protocolo.clear();
    TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    FRetornoSincrono = std::make_unique<TRetConsSitNFe>(VersaoServico);
    FRetornoAssincrono = std::make_unique<TretEnvDFe>();
}

// The limits are checked before the base class prepares the service: one NFC-e, or 50 NF-e, with
// 50 itself still accepted. NFC-e forces Sincrono on, which later makes LeituraAssincrona false
// for that model.
void TNFeRecepcao::PrepararServico()
{
    const int quantidade = FNotasFiscais.Count();
    if (FPConfiguracoesNFe.Geral().ModeloDF() == TModeloDF::moNFCe) {
        Sincrono = true;
        if (quantidade > 1)
            LevantarErro(QString::fromUtf8("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. "
                                           "Quantidade atual: %1")
                             .arg(quantidade));
    } else if (quantidade > 50) {
        LevantarErro(QString::fromUtf8("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. "
                                       "Quantidade atual: %1")
                         .arg(quantidade));
    }
    TNFeWebServiceLote::PrepararServico();
}

void TNFeRecepcao::DefinirURL()
{
    DefinirURLDoLote(TLayOut::LayNfeAutorizacao, TLayOut::LayNfeRecepcao, true);
    TpAmb = FTpAmb;
}

void TNFeRecepcao::DefinirServicoEAction()
{
    const bool v400 = FVersaoDF == TVersaoDF::ve400;
    if (v400) {
        ServicoEActionPadrao(QStringLiteral("NFeAutorizacao4"), QStringLiteral("/nfeAutorizacaoLote"));
    } else {
        // Before 4.00, names already set are kept and only empty ones are filled in, with FPLayout
        // choosing between the two services.
        if (Servico.isEmpty())
            Servico = GetPrefixoWsdl()
                      + (FPLayout == TLayOut::LayNfeRecepcao ? QStringLiteral("NfeRecepcao2")
                                                             : QStringLiteral("NfeAutorizacao"));
        if (SoapAction.isEmpty())
            SoapAction = Servico;
    }
    if (Zipado) {
        // The suffix is appended to what SoapAction holds. Before 4.00 a filled action is kept, so
        // running this twice without resetting it would add the suffix twice.
        SoapAction += v400 ? QStringLiteral("ZIP") : QStringLiteral("LoteZip");
        BodyElement = QStringLiteral("nfeDadosMsgZip");
    } else {
        BodyElement = QStringLiteral("nfeDadosMsg");
    }
}

void TNFeRecepcao::DefinirDadosMsg()
{
    QString indSinc;
    // The tag is left out only when none of the three conditions holds, that is, for an NF-e up to
    // 3.00 sent with another layout.
    if (FPLayout == TLayOut::LayNfeAutorizacao || FPConfiguracoesNFe.Geral().ModeloDF() == TModeloDF::moNFCe
        || FVersaoDF > TVersaoDF::ve300)
        indSinc = QStringLiteral("<indSinc>%1</indSinc>").arg(Sincrono ? 1 : 0);

    QString notas;
    const QString abre = QStringLiteral("<NFe");
    const QString fecha = QStringLiteral("</NFe>");
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        // Only the span from "<NFe" to its closing tag is copied, which drops a declaration or
        // wrapper around it. The search is case-sensitive, so "<nfeProc" does not match. The text
        // itself is not altered, as that would break the signature.
        const QString xml = FNotasFiscais.Items(i).XMLAssinado();
        const qsizetype ini = xml.indexOf(abre);
        const qsizetype fim = ini < 0 ? -1 : xml.indexOf(fecha, ini);
        // The length includes the six characters of the closing tag: with ini 10 and fim 500, 496
        // characters are taken.
        if (fim >= 0)
            notas += xml.mid(ini, fim + fecha.size() - ini);
    }

    QString lote = QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"%2\"><idLote>%3</idLote>")
                       .arg(QString::fromLatin1(NAME_SPACE_NFE), VersaoServico, Lote())
                   + indSinc + notas + QStringLiteral("</enviNFe>");
    // The XML declaration is added only to the text that gets compressed; an uncompressed batch
    // goes on without one.
    if (Zipado)
        lote = QString::fromLatin1(
            CompactarGZipBase64((QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + lote).toUtf8()));
    // Measured after compression, so a zipped batch is judged by its Base64 length. The message
    // divides in whole numbers: 600000 is reported as 585.
    if (lote.size() > TamanhoMaximoDadosMsg)
        LevantarErro(QString::fromUtf8("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: %1 Kbytes")
                         .arg(lote.size() / 1024));
    DadosMsg = lote;
    // PrefixoNomeArquivo names files by FRecibo when it is filled, so an earlier batch's receipt
    // must not survive into this one.
    FRecibo.clear();
}

// An NF-e below 3.10 is read as asynchronous whatever Sincrono says; otherwise Sincrono alone
// decides.
bool TNFeRecepcao::LeituraAssincrona() const
{
    return (FPConfiguracoesNFe.Geral().ModeloDF() == TModeloDF::moNFe && FVersaoDF < TVersaoDF::ve310) || !Sincrono;
}

bool TNFeRecepcao::TratarResposta()
{
    RetWS = ConteudoDoPrimeiroElemento(
        RetornoWS, {QStringLiteral("nfeAutorizacaoLoteResult"), QStringLiteral("nfeAutorizacaoResult"),
                    QStringLiteral("nfeAutorizacaoLoteZipResult"), QStringLiteral("nfeResultMsg"),
                    QStringLiteral("nfeResultMsgZip"), QStringLiteral("nfeRecepcaoLote2Result")});
    ConferirRetornoWS();

    if (LeituraAssincrona()) {
        TretEnvDFe& r = *FRetornoAssincrono;
        r.XmlRetorno = RetWS;
        r.LerXml();
        versao = r.versao;
        TpAmb = r.tpAmb;
        verAplic = r.verAplic;
        cStat = r.cStat;
        xMotivo = r.xMotivo;
        cUF = r.cUF;
        dhRecbto = r.infRec.dhRecbto;
        TMed = r.infRec.tMed;
        Msg = xMotivo;
        FRecibo = r.infRec.nRec.trimmed();
        // On this path success means only that the batch was taken in with status 103; no note has
        // been given a protocol yet.
        return cStat == 103;
    }

    // The synchronous answer is read as a protocol query's, whose root it is renamed to.
    QString texto = RetWS;
    if (texto.contains(QLatin1String("retEnviNFe"), Qt::CaseInsensitive))
        texto.replace(QStringLiteral("retEnviNFe"), QStringLiteral("retConsSitNFe"), Qt::CaseInsensitive);
    else if (texto.contains(QLatin1String("retConsReciNFe"), Qt::CaseInsensitive))
        texto.replace(QStringLiteral("retConsReciNFe"), QStringLiteral("retConsSitNFe"), Qt::CaseInsensitive);
    TRetConsSitNFe& r = *FRetornoSincrono;
    r.XmlRetorno = texto;
    r.LerXml();
    const TProcDFe& prot = r.protNFe;
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    dhRecbto = r.dhRecbto;
    cUF = r.cUF;
    FRecibo = r.nRec.trimmed();
    // The protocol's status and reason win over the batch's. A batch status of 104 with protocol
    // status 302 gives cStat 302, while an answer without a protocol status shows the batch's own.
    cStat = prot.cStat > 0 ? prot.cStat : r.cStat;
    xMotivo = prot.xMotivo.isEmpty() ? r.xMotivo : prot.xMotivo;
    Msg = xMotivo;

    // A protocol counts only inside a batch with status 104; with another batch status neither
    // flag can be true and no note is touched.
    const bool processado = r.cStat == 104;
    const bool autorizada = processado && TKvNFe::CstatProcessado(prot.cStat);
    // A denial is final: the note keeps its protocol, though it is not authorised.
    const bool denegada = processado && UsoDenegado(prot.cStat);
    if (!autorizada && !denegada)
        return false;
    if (autorizada)
        Protocolo = prot.nProt;

    NotaFiscal* nota = NotaDaChave(prot.chDFe);
    // With no note for that key there is nothing to update, yet the result still tells whether the
    // authority authorised it.
    if (!nota)
        return autorizada;
    // The digest is compared before the first write to the note's procNFe.
    ConferirDigest(*nota, prot.digVal);

    TProcDFe& proc = nota->NFe().procNFe;
    proc.tpAmb = r.tpAmb;
    proc.verAplic = r.verAplic;
    proc.chDFe = prot.chDFe;
    proc.dhRecbto = prot.dhRecbto;
    proc.nProt = prot.nProt;
    proc.digVal = prot.digVal;
    proc.cStat = prot.cStat;
    proc.xMotivo = prot.xMotivo;
    proc.cMsg = prot.cMsg;
    proc.xMsg = prot.xMsg;
    proc.XML_prot = r.XMLprotNFe;
    // A denied note leaves here with its protocol data stored, but its XML is neither merged nor
    // saved by the steps below.
    if (!autorizada)
        return false;

    // The merge comes first because GravarNotaProcessada writes XMLOriginal, which this call
    // replaces. If the merge fails the result is still true, since the authorisation stands.
    AnexarNFeProc(*nota, VersaoServico, nota->XMLAssinado(), r.XMLprotNFe);
    GravarNotaProcessada(*nota);
    return true;
}

QString TNFeRecepcao::MontarMsgRetorno()
{
    const auto data = [](const QDateTime& d) {
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
    };
    const QString uf = dfeConversao::CodigoUFParaSigla(cUF);
    if (!LeituraAssincrona()) {
        const TRetConsSitNFe& r = *FRetornoSincrono;
        // The key comes from the answer itself when it has one, otherwise from the protocol.
        const QString chave = r.chNfe.isEmpty() ? r.protNFe.chDFe : r.chNfe;
        return QString::fromUtf8("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 "
                                 "\r\nStatus Descrição: %5 \r\nUF: %6 \r\ndhRecbto: %7 \r\nchNFe: %8 \r\n")
            .arg(versao, TipoAmbienteParaCodigo(TpAmb), verAplic, QString::number(r.protNFe.cStat), r.protNFe.xMotivo,
                 uf, data(dhRecbto), chave);
    }
    return QString::fromUtf8("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                             "Status Descrição: %5 \r\nUF: %6 \r\nRecibo: %7 \r\nRecebimento: %8 \r\nTempo Médio: %9 "
                             "\r\n")
        .arg(versao, TipoAmbienteParaCodigo(TpAmb), verAplic, QString::number(cStat), xMotivo, uf, FRecibo,
             data(dhRecbto), QString::number(TMed));
}

// Also sets ArqResp on the synchronous path, so calling it changes the name of the answer file:
// "pro-rec" with a receipt number, "pro-lot" with the batch number. The asynchronous path leaves
// ArqResp alone.
QString TNFeRecepcao::PrefixoNomeArquivo()
{
    if (LeituraAssincrona())
        return Lote();
    if (!FRecibo.isEmpty()) {
        ArqResp = QStringLiteral("pro-rec");
        return FRecibo;
    }
    ArqResp = QStringLiteral("pro-lot");
    return Lote();
}

} // namespace kalvo::nfe
