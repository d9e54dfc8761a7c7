#pragma once

// Small pieces shared by every part of the fiscal document writers.

#include "dfe/xml/KvXmlDocument.h"
#include "dfe/xml/KvXmlWriter.h"

#include <QString>

namespace kalvo::nfe::escrita {

using TC = TKvTipoCampo;

inline const QString cConteudoInvalido = QStringLiteral("Conteúdo inválido");
inline const QString cMaximoOcorrencias =
    QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ");

// A group that came out empty is simply not attached.
inline void Anexar(TKvXmlNode* pai, TKvXmlNode* filho)
{
    if (pai && filho)
        pai->AppendChild(filho);
}

inline bool Preenchido(const QString& texto)
{
    return !texto.trimmed().isEmpty();
}

} // namespace kalvo::nfe::escrita
