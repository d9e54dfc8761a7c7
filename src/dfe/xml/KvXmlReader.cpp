/*
 * Holds the XML text to read and the document that goes with it, and hands typed node reading to
 * shared functions, while LerXml is left to the subclass.
 */
#include "dfe/xml/KvXmlReader.h"

#include "dfe/codes/EKvException.h"
#include "dfe/xml/KvXmlBase.h"
#include "dfe/xml/KvXmlDocument.h"

#include <QFile>

namespace kalvo {

TKvXmlReader::TKvXmlReader()
    : FDocument(std::make_unique<TKvXmlDocument>())
{
}

TKvXmlReader::~TKvXmlReader() = default;

bool TKvXmlReader::CarregarArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKvException(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(caminho));
    // Assigned only after the file has opened, so a failed open leaves the previous text in place.
    Arquivo = DecodificarUtf8OuCp1252(arquivo.readAll());
    return true;
}

bool TKvXmlReader::CarregarArquivo(QIODevice& stream)
{
    Arquivo = DecodificarUtf8OuCp1252(stream.readAll());
    return true;
}

QVariant TKvXmlReader::ObterConteudo(const TKvXmlNode* no, TKvTipoCampo tipo) const
{
    return ObterConteudoTag(no, tipo);
}

QString TKvXmlReader::ObterCNPJCPF(const TKvXmlNode* no) const
{
    return ObterCNPJCPFNo(no);
}

} // namespace kalvo
