/*
 * Produces the processed document by wrapping a signed document and its protocol group in one
 * outer element. Both parts may already be held as text; if neither is, GerarXML reads the
 * document from its file, takes the access key from it and builds the protocol from the object's
 * fields, a receipt answer or a protocol answer. The results stay in the object, so later calls
 * reuse them. Much of the work is done on plain text, which keeps the signed document exactly as
 * it was read.
 */
#include "nfe/model/KvProcDFe.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/config/KvDFeFusoHorario.h"
#include "dfe/xml/KvXmlDocument.h"

#include <QFile>
#include <QRegularExpression>

namespace kalvo::nfe {

namespace {

const QString kArquivoNaoEncontrado = QString::fromUtf8("Arquivo não encontrado");
const QString kNenhumValor = QString::fromUtf8("Nenhum valor informado");

// An empty path, a missing file and one that cannot be opened all raise the same exception, so
// callers never go on with the text of an unread file.
QString LerArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (caminho.isEmpty() || !f.exists() || !f.open(QIODevice::ReadOnly))
        throw Exception(kArquivoNaoEncontrado);
    return DecodificarUtf8OuCp1252(f.readAll());
}

// The content of the first element of that name in a text, as written there (escaped).
QString Conteudo(const QString& texto, const QString& tag)
{
    // An optional namespace prefix is accepted and the shortest content is taken, so
    // <ns:cStat>100</ns:cStat> gives 100. The tag enters the pattern unescaped and must therefore
    // be a plain name.
    const QRegularExpression re(
        QStringLiteral("<(?:[\\w.-]+:)?%1(?:\\s[^>]*)?(?:/>|>(.*?)</(?:[\\w.-]+:)?%1\\s*>)").arg(tag),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(texto);
    // A missing element and an empty one both give an empty text; callers cannot tell them apart.
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// From the first `abre` to the end of the next `fecha`; empty when either is missing.
QString Bloco(const QString& texto, const QString& abre, const QString& fecha)
{
    // The end mark is included in the result: a start at 10 and a 10-character end mark found at
    // 50 give 50 + 10 - 10 = 50 characters.
    const qsizetype ini = texto.indexOf(abre);
    if (ini < 0)
        return {};
    const qsizetype fim = texto.indexOf(fecha, ini);
    return fim < 0 ? QString() : texto.mid(ini, fim + fecha.size() - ini);
}

// Does not escape the content, so plain text must be escaped by the caller, while text cut from
// XML can go in as it is.
QString Elemento(const QString& nome, const QString& conteudo)
{
    return QLatin1Char('<') + nome + QLatin1Char('>') + conteudo + QStringLiteral("</") + nome + QLatin1Char('>');
}

} // namespace

// Files are used only when both XML texts are empty; if just one is filled, nothing is read and
// the result is empty. Building from files also changes chDFe and, depending on the source, nProt.
QString TProcDFe::GerarXML()
{
    if (XML_DFe.isEmpty() && XML_prot.isEmpty()) {
        // Done before the number is used in both the Id attribute and the nProt element.
        nProt = ApenasDigitos(nProt);
        const QString documento = LerArquivo(PathDFe);
        // The key is what stands between this mark and the next quote: with NFe as the document
        // tag, Id="NFe35..." gives a key that begins with 35. Without a closing quote the key
        // counts as missing.
        const QString marca = QStringLiteral("Id=\"") + tagDFe_;
        const qsizetype ini = documento.indexOf(marca);
        if (ini >= 0) {
            const qsizetype inicioChave = ini + marca.size();
            const qsizetype fimChave = documento.indexOf(QLatin1Char('"'), inicioChave);
            chDFe = fimChave < 0 ? QString() : documento.mid(inicioChave, fimChave - inicioChave);
        } else {
            chDFe.clear();
        }
        if (chDFe.isEmpty())
            throw Exception(QStringLiteral("Numero da chave da DFe:") + kNenhumValor);

        // With NFe as the document tag these become chNFe and protNFe.
        const QString chave = QStringLiteral("ch") + tagDFe_;
        const QString prot = QStringLiteral("prot") + tagDFe_;
        // Stays empty when both answer paths are given, since none of the branches below takes
        // that case, and the method then returns an empty text.
        QString grupo;
        const auto montar = [&](const QString& id, const QString& campos) {
            return QStringLiteral("<%1 versao=\"%2\"><infProt Id=\"ID%3\">").arg(prot, versao_, id) + campos
                   + QStringLiteral("</infProt></") + prot + QLatin1Char('>');
        };
        if (PathRetConsReciDFe.isEmpty() && PathRetConsSitDFe.isEmpty()) {
            // An offset carried by the receipt time itself comes first. Otherwise it is looked up
            // by SV when verAplic starts with those letters, or else by the first two characters
            // of the key.
            const std::optional<int> proprios = MinutosUTCProprios(dhRecbto);
            const QString utc = TextoUTC(proprios ? *proprios
                                                  : MinutosUTCDaUF(verAplic.startsWith(QLatin1String("SV"))
                                                                       ? QStringLiteral("SV")
                                                                       : chDFe.left(2)));
            // The free texts are escaped here because they come from plain fields and Elemento
            // inserts them unchanged.
            const QString campos =
                Elemento(QStringLiteral("tpAmb"), TipoAmbienteParaCodigo(tpAmb))
                + Elemento(QStringLiteral("verAplic"), verAplic.toHtmlEscaped()) + Elemento(chave, chDFe)
                + Elemento(QStringLiteral("dhRecbto"), dhRecbto.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + utc)
                + Elemento(QStringLiteral("nProt"), nProt) + Elemento(QStringLiteral("digVal"), digVal)
                + Elemento(QStringLiteral("cStat"), QString::number(cStat))
                + Elemento(QStringLiteral("xMotivo"), xMotivo.toHtmlEscaped())
                + Elemento(QStringLiteral("cMsg"), QString::number(cMsg))
                + Elemento(QStringLiteral("xMsg"), xMsg.toHtmlEscaped());
            grupo = montar(nProt, campos);
        } else if (PathRetConsSitDFe.isEmpty()) {
            // Read outside the try block, so a missing file still raises its exception, while an
            // answer that cannot be parsed only leaves the group empty.
            const QString resposta = LerArquivo(PathRetConsReciDFe);
            // A broken answer leaves the group empty, and so the processed document.
            try {
                TKvXmlDocument doc;
                doc.LoadFromXml(resposta);
                if (TKvXmlNode* raiz = doc.Root()) {
                    // One answer may carry protocols of several documents; the first whose key
                    // equals the key of this document is used.
                    for (TKvXmlNode* p : raiz->Childrens().FindAllAnyNs(prot)) {
                        TKvXmlNode* inf = p->Childrens().FindAnyNs(QStringLiteral("infProt"));
                        TKvXmlNode* ch = inf ? inf->Childrens().FindAnyNs(chave) : nullptr;
                        if (!ch || ch->Content().trimmed() != chDFe)
                            continue;
                        // The number in the answer replaces whatever the field held before.
                        TKvXmlNode* n = inf->Childrens().FindAnyNs(QStringLiteral("nProt"));
                        nProt = n ? n->Content().trimmed() : QString();
                        if (nProt.isEmpty())
                            throw Exception(kNenhumValor);
                        grupo = p->OuterXml();
                        // The number becomes the Id when the group has none: <infProt> turns into
                        // <infProt Id="ID135..."> for a number starting with 135.
                        if (!grupo.contains(QLatin1String("infProt Id")))
                            grupo.replace(QStringLiteral("<infProt>"),
                                          QStringLiteral("<infProt Id=\"ID%1\">").arg(nProt));
                        break;
                    }
                }
            } catch (const std::exception&) {
                grupo.clear();
            }
        } else if (PathRetConsReciDFe.isEmpty()) {
            const QString resposta = LerArquivo(PathRetConsSitDFe);
            // Takes the first cStat of the answer; a missing or non-numeric one gives 0, which
            // counts as not cancelled.
            const int stat = Conteudo(resposta, QStringLiteral("cStat")).toInt();
            const bool cancelada = stat == 101 || stat == 151 || stat == 155;
            // For a cancelled document the receipt time and number come from the cancellation
            // block, otherwise from the authorisation block.
            const QString bloco = cancelada ? Bloco(resposta, QStringLiteral("<infCanc"), QStringLiteral("</infCanc>"))
                                            : Bloco(resposta, QStringLiteral("<infProt"), QStringLiteral("</infProt>"));
            const QString numero = Conteudo(bloco, QStringLiteral("nProt"));
            QString campos;
            for (const char* nome :
                 {"tpAmb", "verAplic", "ch", "dhRecbto", "nProt", "digVal", "cStat", "xMotivo", "cMsg", "xMsg"}) {
                QString tag = QString::fromLatin1(nome);
                if (tag == QLatin1String("ch"))
                    tag = chave;
                const bool doBloco = tag == QLatin1String("dhRecbto") || tag == QLatin1String("nProt");
                // Apart from the time and number, each value is the first match in the whole
                // answer. Values are already escaped there, so escaping again would double it; a
                // missing one gives an empty element.
                campos += Elemento(tag, Conteudo(doBloco ? bloco : resposta, tag));
            }
            grupo = montar(numero, campos);
        }
        // Stored as a pair. Even if the group is empty, the document is now filled, so a later
        // call does not read the files again unless both texts are cleared.
        XML_DFe = documento;
        XML_prot = grupo;
    }

    if (XML_DFe.isEmpty() || XML_prot.isEmpty())
        return {};
    // The namespace must directly follow the element name after one space, or the document is not
    // found and the result is empty.
    const QString abre = QLatin1Char('<') + tagDFe_ + QStringLiteral(" xmlns");
    const QString fecha = QStringLiteral("</") + tagDFe_ + QLatin1Char('>');
    const qsizetype ini = XML_DFe.indexOf(abre);
    const qsizetype fim = ini < 0 ? -1 : XML_DFe.indexOf(fecha, ini + abre.size());
    if (fim < 0)
        return {};
    const qsizetype inicioCorpo = ini + abre.size();
    // The body is copied character for character, since any change to signed content could
    // invalidate its signature. Whatever stands before the opening tag, such as an XML
    // declaration, or after the closing one is left out.
    return QLatin1Char('<') + tagGrupo_ + QLatin1Char(' ') + nameSpace_ + QStringLiteral(" versao=\"") + versao_
           + QStringLiteral("\">") + abre + XML_DFe.mid(inicioCorpo, fim - inicioCorpo) + fecha + XML_prot
           + QStringLiteral("</") + tagGrupo_ + QLatin1Char('>');
}

} // namespace kalvo::nfe
