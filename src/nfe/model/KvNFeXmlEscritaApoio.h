#pragma once

// Small pieces shared by every part of the fiscal document writers.

#include "dfe/xml/KvXmlDocument.h"
#include "dfe/xml/KvXmlWriter.h"
#include "nfe/model/KvNFeCampos.h"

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

// One row as the writer's layout writes it, with `valor` in place of the member: a rate with 4
// decimals, size 1-7, or with 2, 1-5.
template <class W, class T>
TKvXmlNode* GerarLinha(W& w, const campos::TCampo<T>& c, const TKvValor& valor)
{
    TC tipo = TC::tcDe2;
    int min = c.min;
    int max = c.max;
    switch (c.formato) {
    case campos::TFormato::Taxa:
        tipo = w.FormatoValor4ou2;
        min = 1;
        max = w.Usar_tcDe4() ? 7 : 5;
        break;
    case campos::TFormato::Dec4: tipo = TC::tcDe4; break;
    case campos::TFormato::Texto: tipo = TC::tcStr; break;
    case campos::TFormato::Inteiro: tipo = TC::tcInt; break;
    case campos::TFormato::Dec3:
        tipo = TC::tcDe3;
        break;
    case campos::TFormato::Data:
        tipo = TC::tcDat;
        break;
    case campos::TFormato::Digitos:
        tipo = TC::tcEsp;
        break;
    default: break;
    }
    return w.GerarCampo(tipo, QLatin1StringView(c.id), QLatin1StringView(c.tag), min, max, c.ocorrencias, valor,
                        QUtf8StringView(c.descricao));
}

// One row with its member's value.
template <class W, class T>
TKvXmlNode* GerarLinha(W& w, const campos::TCampo<T>& c, const T& grupo)
{
    const TKvValor valor = c.valor     ? TKvValor(grupo.*c.valor)
                           : c.inteiro ? TKvValor(grupo.*c.inteiro)
                           : c.texto   ? TKvValor(grupo.*c.texto)
                           : c.data    ? TKvValor(grupo.*c.data)
                                       : TKvValor(c.codigo.paraCodigo(grupo));
    return GerarLinha(w, c, valor);
}

// Every row in order; `temVersao(v)` says whether the layout has a row first seen in v.
template <class W, class T, class FVersao>
void GerarLinhas(W& w, TKvXmlNode* no, std::span<const campos::TCampo<T>> tabela, const T& grupo,
                 FVersao&& temVersao)
{
    for (const campos::TCampo<T>& c : tabela)
        if (c.desde == 0 || temVersao(c.desde))
            Anexar(no, GerarLinha(w, c, grupo));
}

} // namespace kalvo::nfe::escrita
