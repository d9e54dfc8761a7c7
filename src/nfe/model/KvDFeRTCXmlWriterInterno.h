#pragma once

// What the reform writer's units share: rows and groups written from their tables, file-local
// to each unit.

#include "nfe/model/KvDFeRTCXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeCamposReforma.h"

#include <initializer_list>

namespace kalvo::nfe {

namespace {

using namespace escrita;

constexpr int cMaxOcorrencias = 99;

using campos::TCampoRTC;

TC Tipo(campos::TFormato formato)
{
    switch (formato) {
    case campos::TFormato::Dec4:
        return TC::tcDe4;
    case campos::TFormato::Texto:
        return TC::tcStr;
    case campos::TFormato::Inteiro:
        return TC::tcInt;
    default:
        return TC::tcDe2;
    }
}

template <class T>
TKvValor ValorDe(const TCampoRTC<T>& c, const T& grupo)
{
    return c.decimal   ? TKvValor(grupo.*c.decimal)
           : c.inteiro ? TKvValor(grupo.*c.inteiro)
           : c.texto   ? TKvValor(grupo.*c.texto)
                       : TKvValor(c.codigo.paraCodigo(grupo));
}

// One row with a value the writer chose (trimmed, digits only, a fixed code).
template <class T>
TKvXmlNode* Linha(TKvXmlWriter& w, const TCampoRTC<T>& c, const TKvValor& valor)
{
    return w.GerarCampo(Tipo(c.formato), QLatin1StringView(c.id), QLatin1StringView(c.tag), c.min, c.max,
                        c.ocorrencias, valor, QUtf8StringView(c.descricao));
}

// The rows of those tags, in that order.
template <class T>
void Linhas(TKvXmlWriter& w, TKvXmlNode* no, std::span<const TCampoRTC<T>> tabela, const T& grupo,
            std::initializer_list<const char*> tags)
{
    for (const char* tag : tags) {
        const TCampoRTC<T>& c = campos::Campo(tabela, tag);
        Anexar(no, Linha(w, c, ValorDe(c, grupo)));
    }
}

// A group of every row of its table, in the table's order.
template <class T>
TKvXmlNode* Grupo(TKvXmlWriter& w, const char* nome, std::span<const TCampoRTC<T>> tabela, const T& grupo)
{
    TKvXmlNode* no = w.CriarElemento(QLatin1StringView(nome));
    for (const TCampoRTC<T>& c : tabela)
        Anexar(no, Linha(w, c, ValorDe(c, grupo)));
    return no;
}

} // namespace

} // namespace kalvo::nfe
