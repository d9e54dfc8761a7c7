#pragma once

// Reads the documents events come back in: SEFAZ's answer to a batch (retEnvEvento), the
// processed event (procEventoNFe), a batch as sent (envEvento), a lone evento and a processed
// event wrapped in NFeDFe.

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/xml/KvXmlBase.h"
#include "nfe/model/KvNFeEventoClasses.h"

#include <QByteArray>
#include <QString>

namespace kalvo {
class TKvXmlNode;
}

namespace kalvo::nfe {

class TRetEventoNFe {
public:
    qint64 idLote = 0;
    QString versao;
    TKvTipoAmbiente tpAmb{};
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEventoCollection retEvento;
    QByteArray XML;
    QString XmlRetorno;

    // False for an empty text, one that is not XML or any failure on the way; what was read
    // up to the failure stays. Results are appended, nothing is cleared first.
    bool LerXml();

private:
    void LerEvento(const TKvXmlNode* no);
    void LerDetalhe(const TKvXmlNode* no);
    void LerLote(const TKvXmlNode* no);
    void LerResultado(const TKvXmlNode* no);
};

} // namespace kalvo::nfe
