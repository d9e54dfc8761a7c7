#pragma once

// Reading the tax authority's answer documents: libxml2 decodes the XML entities itself, so
// only the names HTML has and XML lacks ("&aacute;", "&ccedil;") are put in before the parse.

#include "dfe/codes/KvDFeTipos.h"

#include <QDateTime>
#include <QString>

namespace kalvo {
class TKvXmlDocument;
class TKvXmlNode;
} // namespace kalvo

namespace kalvo::nfe {

// The accented letters of Portuguese (and a few signs) written as HTML entity names become
// the characters; every other reference is left for the parser.
QString TrocarEntidadesHtml(const QString& AXml);

// The answer parsed into the document (HTML names put in first); its root, or null for an
// empty text or one that is no XML.
TKvXmlNode* CarregarRetorno(TKvXmlDocument& ADoc, const QString& AXml);

namespace retorno {

// Children found by local name, whatever the prefix; an absent child reads as its empty value.
const TKvXmlNode* Filho(const TKvXmlNode* no, const char* nome);
QString Texto(const TKvXmlNode* no, const char* nome);
int Inteiro(const TKvXmlNode* no, const char* nome);
// The time as written, with its zone; null when absent or unreadable.
QDateTime DataHora(const TKvXmlNode* no, const char* nome);
// "1" production; anything else homologation.
TKvTipoAmbiente Ambiente(const TKvXmlNode* no, const char* nome);
QString Atributo(const TKvXmlNode* no, const char* nome);

} // namespace retorno

} // namespace kalvo::nfe
