/*
 * Turns a signed note and its protocol element into the nfeProc document and saves it.
 * AnexarNFeProc cleans the note's text, builds the document and puts it in XMLOriginal;
 * GravarNotaProcessada writes XMLOriginal to disk, so it has to come second.
 */
#include "nfe/services/KvNFeProtocolo.h"

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"

#include <QFileInfo>

namespace kalvo::nfe {

TProcDFe NovoProcNFe(const QString& AVersao)
{
    return TProcDFe(AVersao, QStringLiteral("xmlns=\"%1\"").arg(QString::fromLatin1(NAME_SPACE_NFE)),
                    QStringLiteral("nfeProc"), QStringLiteral("NFe"));
}

QString SemDeclaracaoXml(QString AXml)
{
    // The mark goes first: trimmed() does not count U+FEFF as a blank, and with it in front the
    // "<?xml" test would fail.
    if (AXml.startsWith(QChar(0xFEFF)))
        AXml.remove(0, 1);
    AXml = AXml.trimmed();
    if (AXml.startsWith(QLatin1String("<?xml"))) {
        const qsizetype fim = AXml.indexOf(QLatin1String("?>"));
        if (fim >= 0)
            AXml = AXml.mid(fim + 2).trimmed();
    }
    return AXml;
}

bool AnexarNFeProc(NotaFiscal& ANota, const QString& AVersao, const QString& AXmlDocumento, const QString& AXmlProt)
{
    TProcDFe proc = NovoProcNFe(AVersao);
    proc.XML_DFe = SemDeclaracaoXml(AXmlDocumento);
    proc.XML_prot = AXmlProt;
    const QString nfeProc = proc.GerarXML();
    if (!nfeProc.isEmpty()) {
        ANota.SetXMLOriginal(nfeProc);
        return true;
    }
    // GerarXML gives only an empty text, so the cause is worked out by elimination: no document,
    // no protocol, and otherwise no NFe group found in the document.
    QString motivo;
    if (proc.XML_DFe.isEmpty())
        motivo = QString::fromUtf8("a nota não tem XML assinado");
    else if (proc.XML_prot.isEmpty())
        motivo = QString::fromUtf8("a resposta não trouxe o grupo protNFe");
    else
        motivo = QString::fromUtf8("o grupo NFe não foi encontrado no XML da nota");
    bool tratado = false;
    ANota.Lista().KvNFe().FazerLog(QString::fromUtf8("nfeProc da nota %1 não montado: %2; mantido o XML que a nota "
                                                     "já tinha.")
                                       .arg(ANota.NumID(), motivo),
                                   tratado);
    return false;
}

void GravarNotaProcessada(NotaFiscal& ANota)
{
    TKvNFe& kv = ANota.Lista().KvNFe();
    const TArquivosConfNFe& a = kv.Configuracoes().Arquivos();
    if (!a.Salvar || (a.SalvarApenasNFeProcessadas && !ANota.Processada()))
        return;
    bool gravou = false;
    // Only a file that still exists is rewritten in place. If there is none, or its writing fails,
    // gravou stays false and GravarXML runs whatever the names are.
    if (!ANota.NomeArq.isEmpty() && QFileInfo::exists(ANota.NomeArq))
        gravou = kv.Gravar(ANota.NomeArq, ANota.XMLOriginal());
    if (!gravou || ANota.CalcularNomeArquivoCompleto() != ANota.NomeArq)
        ANota.GravarXML();
}

} // namespace kalvo::nfe
