/*
 * Asks the distribution service for fiscal documents and unpacks those in its answer. GerarXML
 * chooses one kind of query. LerXml reads the answer's header and then takes each docZip through
 * Base64, gzip and XML parsing; the type found from the schema name selects the fields that
 * LerDocumento fills. A failure at one of these stages is recorded in that entry's Recusa and the
 * loop carries on with the next.
 */
#include "nfe/services/KvDistDFeInt.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFeRetornoXml.h"

#include <zlib.h>

namespace kalvo::nfe {

using namespace retorno;

bool DescompactarGZip(const QByteArray& AGzip, QByteArray& ASaida, qsizetype ALimite, bool* AExcedeu)
{
    ASaida.clear();
    if (AExcedeu)
        *AExcedeu = false;
    if (AGzip.isEmpty())
        return false;
    z_stream z{};
    // The 15 allows the largest window, and adding 16 makes zlib accept a gzip wrapper only, not a
    // zlib or raw stream.
    if (inflateInit2(&z, 15 + 16) != Z_OK) // gzip only
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AGzip.constData()));
    z.avail_in = uInt(AGzip.size());
    char bloco[65536];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        const qsizetype n = qsizetype(sizeof bloco - z.avail_out);
        // Checked per block, so a bomb never grows the buffer far past the limit.
        if (ASaida.size() + n > ALimite) {
            if (AExcedeu)
                *AExcedeu = true;
            // Overwrites r because the block that passes the limit may also be the last one; a
            // Z_STREAM_END left here would count as success. Exactly ALimite bytes are still
            // accepted.
            r = Z_MEM_ERROR;
            break;
        }
        ASaida.append(bloco, n);
        if (r == Z_OK && n == 0 && z.avail_in == 0) {
            r = Z_BUF_ERROR; // input ended before the stream did
            break;
        }
    }
    // The loop is left by break rather than return, so zlib's state is released here in each case.
    inflateEnd(&z);
    // Only a stream that reached its end counts; partial output is dropped so the caller cannot
    // take it for the whole.
    if (r != Z_STREAM_END) {
        ASaida.clear();
        return false;
    }
    return true;
}

// "123" becomes 000000000000123. Empty text gives fifteen zeros, so a request without ultNSU
// starts from zero; longer text is not cut.
QString FormatarNSU(const QString& ANSU)
{
    return ANSU.trimmed().rightJustified(15, QLatin1Char('0'));
}

QString TDistDFeInt::GerarXML() const
{
    const QString doc = ApenasDigitos(CNPJCPF);
    // Punctuation is already gone, so the length decides: 11 digits or fewer go out as CPF, 14 as
    // CNPJ.
    const QString autor = doc.size() <= 11 ? QStringLiteral("<CPF>%1</CPF>").arg(doc)
                                           : QStringLiteral("<CNPJ>%1</CNPJ>").arg(doc);
    QString grupo;
    if (!chNFe.trimmed().isEmpty())
        grupo = QStringLiteral("<consChNFe><chNFe>%1</chNFe></consChNFe>").arg(chNFe.trimmed());
    else if (!NSU.trimmed().isEmpty())
        grupo = QStringLiteral("<consNSU><NSU>%1</NSU></consNSU>").arg(FormatarNSU(NSU));
    else
        grupo = QStringLiteral("<distNSU><ultNSU>%1</ultNSU></distNSU>").arg(FormatarNSU(ultNSU));
    // A cUFAutor of 0 leaves its element out instead of sending a zero.
    return QStringLiteral("<distDFeInt xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb>%4%5%6</distDFeInt>")
        .arg(QString::fromLatin1(NAME_SPACE_NFE), Versao, TipoAmbienteParaCodigo(tpAmb),
             cUFAutor > 0 ? QStringLiteral("<cUFAutor>%1</cUFAutor>").arg(cUFAutor) : QString(), autor, grupo);
}

TTipoDocDFe TipoDocPeloSchema(const QString& ASchema)
{
    // Only the part before the first underscore is compared, and as a whole:
    // procEventoNFe_v1.00.xsd gives procEventoNFe, whatever the version.
    const QString nome = ASchema.trimmed().section(QLatin1Char('_'), 0, 0);
    if (nome.compare(QLatin1String("resNFe"), Qt::CaseInsensitive) == 0)
        return TTipoDocDFe::tdResNFe;
    if (nome.compare(QLatin1String("resEvento"), Qt::CaseInsensitive) == 0)
        return TTipoDocDFe::tdResEvento;
    if (nome.compare(QLatin1String("procNFe"), Qt::CaseInsensitive) == 0)
        return TTipoDocDFe::tdProcNFe;
    if (nome.compare(QLatin1String("procEventoNFe"), Qt::CaseInsensitive) == 0)
        return TTipoDocDFe::tdProcEventoNFe;
    return TTipoDocDFe::tdDesconhecido;
}

namespace {

QString Autor(const TKvXmlNode* no)
{
    const QString cnpj = Texto(no, "CNPJ");
    return cnpj.isEmpty() ? Texto(no, "CPF") : cnpj;
}

// Shared by the event summary, where these fields sit in the root, and the full event, where they
// sit in infEvento.
void LerEvento(TDocZipDFe& d, const TKvXmlNode* inf)
{
    d.CNPJCPF = Autor(inf);
    d.chDFe = Texto(inf, "chNFe");
    d.dhEvento = DataHora(inf, "dhEvento");
    d.tpEvento = Texto(inf, "tpEvento");
    d.nSeqEvento = Inteiro(inf, "nSeqEvento");
}

// The fields that name and place the file, by the kind of document.
void LerDocumento(TDocZipDFe& d, const TKvXmlNode* raiz)
{
    switch (d.Tipo) {
    case TTipoDocDFe::tdResNFe:
        d.chDFe = Texto(raiz, "chNFe");
        d.CNPJCPF = Autor(raiz);
        d.xNome = Texto(raiz, "xNome");
        d.IE = Texto(raiz, "IE");
        d.dhEmi = DataHora(raiz, "dhEmi");
        d.dhRecbto = DataHora(raiz, "dhRecbto");
        break;
    case TTipoDocDFe::tdResEvento:
        LerEvento(d, raiz);
        d.dhRecbto = DataHora(raiz, "dhRecbto");
        break;
    case TTipoDocDFe::tdProcNFe: {
        const TKvXmlNode* inf = Filho(Filho(raiz, "NFe"), "infNFe");
        const TKvXmlNode* emitente = Filho(inf, "emit");
        d.CNPJCPF = Autor(emitente);
        d.xNome = Texto(emitente, "xNome");
        d.IE = Texto(emitente, "IE");
        d.dhEmi = DataHora(Filho(inf, "ide"), "dhEmi");
        const TKvXmlNode* prot = Filho(Filho(raiz, "protNFe"), "infProt");
        d.chDFe = Texto(prot, "chNFe");
        d.dhRecbto = DataHora(prot, "dhRecbto");
        // Without a key in the protocol, the key comes from the Id attribute of infNFe, less its
        // three-letter NFe prefix.
        if (d.chDFe.isEmpty()) {
            d.chDFe = Atributo(inf, "Id");
            if (d.chDFe.startsWith(QLatin1String("NFe")))
                d.chDFe = d.chDFe.mid(3);
        }
        break;
    }
    case TTipoDocDFe::tdProcEventoNFe: {
        const TKvXmlNode* inf = Filho(Filho(raiz, "evento"), "infEvento");
        LerEvento(d, inf);
        d.Id = Atributo(inf, "Id");
        // The receipt time of a full event is the registration time in retEvento, not a field of
        // the event itself.
        d.dhRecbto = DataHora(Filho(Filho(raiz, "retEvento"), "infEvento"), "dhRegEvento");
        break;
    }
    case TTipoDocDFe::tdDesconhecido:
        break;
    }
}

} // namespace

bool TRetDistDFeInt::LerXml()
{
    docZip.clear();
    TKvXmlDocument doc;
    const TKvXmlNode* raiz = CarregarRetorno(doc, XmlRetorno);
    if (!raiz)
        return false;
    versao = Atributo(raiz, "versao");
    tpAmb = Ambiente(raiz, "tpAmb");
    verAplic = Texto(raiz, "verAplic");
    cStat = Inteiro(raiz, "cStat");
    xMotivo = Texto(raiz, "xMotivo");
    dhResp = DataHora(raiz, "dhResp");
    ultNSU = Texto(raiz, "ultNSU");
    maxNSU = Texto(raiz, "maxNSU");

    const TKvXmlNode* lote = Filho(raiz, "loteDistDFeInt");
    // An answer without a batch is still a successful read: docZip stays empty, and cStat and
    // xMotivo tell why.
    if (!lote)
        return true;
    for (const TKvXmlNode* no : lote->Childrens().FindAllAnyNs(QStringLiteral("docZip"))) {
        TDocZipDFe d;
        d.NSU = Atributo(no, "NSU").trimmed();
        d.schema = Atributo(no, "schema").trimmed();
        d.Tipo = TipoDocPeloSchema(d.schema);
        // Line breaks inside the Base64 text are allowed; any other stray character refuses it.
        QByteArray texto = no->Content().toLatin1();
        texto.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
        const auto base64 = QByteArray::fromBase64Encoding(texto, QByteArray::AbortOnBase64DecodingErrors);
        QByteArray xml;
        bool excedeu = false;
        // The Base64 result is tested first because it may be dereferenced only when decoding
        // worked. In that case excedeu is still false, so bad Base64 shares the message for
        // invalid gzip.
        if (!base64 || !DescompactarGZip(*base64, xml, kLimiteDocZip, &excedeu))
            d.Recusa = excedeu ? QString::fromUtf8("passa de 10 MiB descompactado")
                               : QString::fromUtf8("conteúdo não é gzip válido");
        else {
            d.XML = QString::fromUtf8(xml);
            TKvXmlDocument interno;
            const TKvXmlNode* r = CarregarRetorno(interno, d.XML);
            if (!r) {
                // Emptied again so that a refused entry does not carry text; XML and Recusa are
                // not both filled.
                d.XML.clear();
                d.Recusa = QString::fromUtf8("conteúdo não é um documento XML");
            } else
                LerDocumento(d, r);
        }
        // Refused entries are added too, with their NSU, schema and type, so the caller can see
        // which ones failed.
        docZip << d;
    }
    return true;
}

} // namespace kalvo::nfe
