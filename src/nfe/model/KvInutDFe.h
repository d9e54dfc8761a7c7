#pragma once

// The voiding request (inutNFe) and the authority's answer (retInutNFe), also read back from
// a processed voiding.

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/xml/KvXmlBase.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace kalvo::nfe {

class TRetInutDFe {
public:
    TRetInutDFe(QString ASufixo, QString ATagNumIni, QString ATagNumFin);

    QString XmlRetorno;
    QString versao, Id, verAplic, xMotivo, xJust, CNPJ, nProt;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    int cStat = 0, cUF = 0, ano = 0, Modelo = 0, Serie = 0, nNumIni = 0, nNumFin = 0;
    QDateTime dhRecbto;

    // False only for an empty text or one that is no XML.
    bool LerXml();

private:
    QString FSufixo, FTagNumIni, FTagNumFin;
};

class TinutDFe {
public:
    TinutDFe(QString ANameSpace, QString ATagNumIni, QString ATagNumFin, QString ASufixo);
    ~TinutDFe();

    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    int cUF = 0, ano = 0, modelo = 0, serie = 0, nNumIni = 0, nNumFin = 0;
    QString CNPJ, xJust, Versao, XML;
    const QString& ID() const { return FID; }
    TRetInutDFe& RetInutDFe() { return *FRetInutDFe; }
    const TRetInutDFe& RetInutDFe() const { return *FRetInutDFe; }
    TSignature signature;

    // One line, no declaration; computes ID.
    QString GerarXML();
    QString ObterNomeArquivo() const;
    bool LerXML(const QString& CaminhoArquivo);
    bool LerXMLFromString(const QString& AXML);

private:
    QString FNameSpace, FTagNumIni, FTagNumFin, FSufixo, FID;
    std::unique_ptr<TRetInutDFe> FRetInutDFe;
};

} // namespace kalvo::nfe
