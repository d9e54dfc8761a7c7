#pragma once

// The protocol query's request (consSitNFe) and answer (retConsSitNFe). The answer reader also
// reads the synchronous authorisation answer, whose root is renamed to retConsSitNFe first.

#include "dfe/codes/KvDFeTipos.h"
#include "nfe/model/KvNFeColecao.h"
#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvProcDFe.h"

#include <QDateTime>
#include <QString>

namespace kalvo::nfe {

struct TConsSitNFe {
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    QString chNFe;
    QString Versao;
    // One line, no declaration.
    QString GerarXML() const;
    QString ObterNomeArquivo() const;
};

// The cancellation answer that old layouts put in the protocol query's answer.
struct TRetCancNFe {
    QString versao;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString chNFE;
    QDateTime dhRecbto;
    QString nProt;
};

struct TRetEventoNFeCollectionItem {
    TRetEventoNFe RetEventoNFe;
};
using TRetEventoNFeCollection = TColecao<TRetEventoNFeCollectionItem>;

class TRetConsSitNFe {
public:
    explicit TRetConsSitNFe(const QString& AVersao);

    QString XmlRetorno;

    QString versao;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    QString chNfe;
    QString nRec;
    TProcDFe protNFe;
    QString XMLprotNFe; // the protNFe element as it came
    TRetCancNFe retCancNFe;
    TRetEventoNFeCollection procEventoNFe;

    // False for an empty text, one without a root element, or one that is no XML.
    bool LerXml();
};

} // namespace kalvo::nfe
