#pragma once

// The base of every fiscal XML reader: the text to read, its parsed document and the typed
// node reader.

#include "dfe/codes/KvDFeTipos.h"

#include <QString>
#include <QVariant>
#include <memory>

class QIODevice;

namespace kalvo {

class TKvXmlDocument;
class TKvXmlNode;

class TKvXmlReader {
public:
    TKvXmlReader();
    virtual ~TKvXmlReader();
    TKvXmlReader(const TKvXmlReader&) = delete;
    TKvXmlReader& operator=(const TKvXmlReader&) = delete;

    TKvXmlDocument& Document() { return *FDocument; }
    QString Arquivo; // the XML text to read

    // Arquivo from a file or from a stream's current position to its end (UTF-8, or the 8-bit
    // code page when the bytes are not UTF-8); true. An unreadable file throws.
    bool CarregarArquivo(const QString& caminho);
    bool CarregarArquivo(QIODevice& stream);

    virtual bool LerXml() = 0;
    virtual QVariant ObterConteudo(const TKvXmlNode* no, TKvTipoCampo tipo) const;
    // The node's CNPJ child, or its CPF child when that is empty.
    QString ObterCNPJCPF(const TKvXmlNode* no) const;

private:
    std::unique_ptr<TKvXmlDocument> FDocument;
};

} // namespace kalvo
