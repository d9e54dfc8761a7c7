#pragma once

// Hand-written NF-e documents and a reader over a fresh model, for the reader's tests.

#include "base/Excecoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeXmlReader.h"

#include <QString>
#include <gtest/gtest.h>

namespace kalvo::nfe::teste {

inline const QString Chave = QStringLiteral("35240511222333000181650010000001001123456789");

// The identification of a layout-4.00 NFC-e; every strict code present.
inline const char* const IdeMinima =
    "<cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>100</nNF>"
    "<dhEmi>2024-05-10T14:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
    "<tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>9</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal>"
    "<indPres>1</indPres><procEmi>0</procEmi><verProc>Kalvo 1.0</verProc>";

inline const char* const EmitMinimo =
    "<emit><CNPJ>11222333000181</CNPJ><xNome>MERCADO</xNome><enderEmit><xLgr>RUA A</xLgr><nro>1</nro>"
    "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP>"
    "</enderEmit><IE>ISENTO</IE><CRT>1</CRT></emit>";

// An NFe document: `corpo` follows ide inside infNFe, `depois` follows infNFe.
inline QString Documento(const QString& corpo, const QString& ide = QString::fromLatin1(IdeMinima),
                         const QString& versao = QStringLiteral("4.00"), const QString& depois = {})
{
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"%2\">"
                          "<ide>%3</ide>%4</infNFe>%5</NFe>")
        .arg(Chave, versao, ide, corpo, depois);
}

// One item with the given taxes.
inline QString Item(const QString& imposto, const QString& nItem = QStringLiteral("1"), const QString& prodExtra = {})
{
    return QStringLiteral("<det nItem=\"%1\"><prod><cProd>1</cProd><cEAN>SEM GTIN</cEAN><xProd>ARROZ</xProd>"
                          "<NCM>10063021</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
                          "<vUnCom>3.5000000000</vUnCom><vProd>7.00</vProd><cEANTrib>SEM GTIN</cEANTrib>"
                          "<uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>3.5000000000</vUnTrib>"
                          "<indTot>1</indTot>%3</prod><imposto>%2</imposto></det>")
        .arg(nItem, imposto, prodExtra);
}

struct Leitura {
    TNFe nfe;
    TNFeXmlReader r{&nfe};
    void Ler(const QString& xml)
    {
        r.Arquivo = xml;
        ASSERT_TRUE(r.LerXml());
    }
    // The failure's message, empty when the read went through.
    QString Falha(const QString& xml)
    {
        r.Arquivo = xml;
        try {
            r.LerXml();
        } catch (const Exception& e) {
            return e.mensagem();
        }
        return {};
    }
};

} // namespace kalvo::nfe::teste
