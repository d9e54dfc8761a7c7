#pragma once

// The registration query's request (ConsCad) and the registry's answer (retConsCad) with one
// record per registration found.

#include "nfe/model/KvNFeColecao.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kalvo::nfe {

struct TConsCad {
    QString UF, IE, CNPJ, CPF, Versao;
    // One line, no declaration; the first key given, CPF when none is.
    QString GerarXML() const;
};

struct TInfCadCollectionItem {
    QString IE, CNPJ, CPF, UF;
    int cSit = 0, indCredNFe = 0, indCredCTe = 0;
    QString xNome, xFant, xRegApur;
    int CNAE = 0;
    QDate dIniAtiv, dUltSit, dBaixa;
    QString IEUnica, IEAtual;
    QString xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    QString xMun, CEP;
};
using TInfCadCollection = TColecao<TInfCadCollectionItem>;

class TRetConsCad {
public:
    QString XmlRetorno;
    QString versao, verAplic, xMotivo, UF, IE, CNPJ, CPF;
    int cStat = 0, cUF = 0;
    QDateTime dhCons;
    TInfCadCollection InfCad;

    // False for an empty text or one that is no XML. A CNPJ comes back padded to 14 digits and
    // a CPF to 11: registries drop the leading zeros.
    bool LerXML();
};

} // namespace kalvo::nfe
