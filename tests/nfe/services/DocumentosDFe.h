/*
 * Builds the XML of a distribution answer from the inside out. The document makers take an access
 * key, usually one from ChaveFornecedor, and return a summary, an event or a full note; DocZip
 * wraps that text with its NSU and schema name, and RetDistDFeInt puts the joined docZips into the
 * answer with its status. Values are inserted without XML escaping, so a caller passes text that
 * is already valid XML. No state is kept between calls.
 */
#pragma once

// Documents of the DF-e distribution as the national environment returns them, gzip and
// Base64 made here, for scripting the fake authority.

#include "RespostasSefaz.h"
#include "SefazFalsa.h"

#include <QString>

namespace kalvo::nfe::teste {

// A 44-digit key of an NF-e of the supplier, numbered n.
inline QString ChaveFornecedor(int n)
{
    // The fixed prefix has 25 digits and n is padded to 19, which makes 44: n = 7 ends in eighteen
    // zeros and a 7. No check digit is calculated.
    return QStringLiteral("3526111122233300018155001%1").arg(n, 19, 10, QLatin1Char('0'));
}

inline QString ResNFe(const QString& chave, const QString& dhEmi = QStringLiteral("2026-11-03T09:00:00-03:00"))
{
    // The three values go in through one arg call, so a percent sign inside one of them is not
    // taken for a placeholder.
    return QStringLiteral("<resNFe xmlns=\"%1\" versao=\"1.01\"><chNFe>%2</chNFe><CNPJ>11222333000181</CNPJ>"
                          "<xNome>FORNECEDOR LTDA</xNome><IE>110042490114</IE><dhEmi>%3</dhEmi><tpNF>1</tpNF>"
                          "<vNF>150.00</vNF><digVal>cXdlcnR5</digVal><dhRecbto>2026-11-03T09:01:00-03:00</dhRecbto>"
                          "<nProt>135260000000010</nProt><cSitNFe>1</cSitNFe></resNFe>")
        .arg(kNs, chave, dhEmi);
}

inline QString ResEvento(const QString& chave)
{
    return QStringLiteral("<resEvento xmlns=\"%1\" versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>11222333000181</CNPJ>"
                          "<chNFe>%2</chNFe><dhEvento>2026-11-04T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
                          "<nSeqEvento>1</nSeqEvento><xEvento>Cancelamento</xEvento>"
                          "<dhRecbto>2026-11-04T10:00:05-03:00</dhRecbto><nProt>135260000000011</nProt></resEvento>")
        .arg(kNs, chave);
}

inline QString ProcNFe(const QString& chave)
{
    // %2 stands twice, so the Id of the note and the key in its protocol agree.
    return QStringLiteral("<nfeProc xmlns=\"%1\" versao=\"4.00\"><NFe><infNFe Id=\"NFe%2\" versao=\"4.00\"><ide>"
                          "<dhEmi>2026-10-05T08:00:00-03:00</dhEmi></ide><emit><CNPJ>11222333000181</CNPJ>"
                          "<xNome>FORNECEDOR LTDA</xNome></emit></infNFe></NFe><protNFe versao=\"4.00\"><infProt>"
                          "<chNFe>%2</chNFe><dhRecbto>2026-10-05T08:00:09-03:00</dhRecbto></infProt></protNFe>"
                          "</nfeProc>")
        .arg(kNs, chave);
}

inline QString ProcEventoNFe(const QString& id, const QString& chave)
{
    // The id is written as given, including any "ID" prefix, and is not derived from the key.
    return QStringLiteral("<procEventoNFe xmlns=\"%1\" versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"%2\">"
                          "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>%3</chNFe>"
                          "<dhEvento>2026-09-06T07:00:00-03:00</dhEvento><tpEvento>110110</tpEvento>"
                          "<nSeqEvento>1</nSeqEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento>"
                          "<dhRegEvento>2026-09-06T07:00:04-03:00</dhRegEvento></infEvento></retEvento></procEventoNFe>")
        .arg(kNs, id, chave);
}

// One docZip; an empty NSU leaves the attribute out.
inline QString DocZip(const QString& nsu, const QString& schema, const QByteArray& base64)
{
    // The leading space belongs to the optional attribute, so an empty NSU leaves no gap. The
    // content is inserted untouched, which lets a test send bytes that are not a valid packed
    // document.
    return QStringLiteral("<docZip%1 schema=\"%2\">%3</docZip>")
        .arg(nsu.isEmpty() ? QString() : QStringLiteral(" NSU=\"%1\"").arg(nsu), schema, QString::fromLatin1(base64));
}

inline QString DocZip(const QString& nsu, const QString& schema, const QString& xml)
{
    // The type of the third argument picks the overload: a QString is XML still to be packed, a
    // QByteArray is content already in Base64.
    return DocZip(nsu, schema, kalvo::teste::SefazFalsa::Compactar(xml.toUtf8()));
}

inline QString RetDistDFeInt(int cStat, const QString& xMotivo, const QString& docs = {})
{
    // The NSU pair stays at 4 and 9 whatever documents are passed, so the answer reads as one with
    // more to fetch. Without documents the loteDistDFeInt element is left out altogether, not
    // written empty.
    return QStringLiteral("<retDistDFeInt xmlns=\"%1\" versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>1.4.0</verAplic>"
                          "<cStat>%2</cStat><xMotivo>%3</xMotivo><dhResp>2026-12-15T10:31:00-03:00</dhResp>"
                          "<ultNSU>000000000000004</ultNSU><maxNSU>000000000000009</maxNSU>%4</retDistDFeInt>")
        .arg(kNs)
        .arg(cStat)
        .arg(xMotivo,
             docs.isEmpty() ? QString() : QStringLiteral("<loteDistDFeInt>%1</loteDistDFeInt>").arg(docs));
}

} // namespace kalvo::nfe::teste
