#pragma once

// The NFC-e security code (CSC) administration documents: the request (admCscNFCe) and the
// answer (retAdmCscNFCe). The codes are secrets: MascararCodigoCsc hides them in any text
// that leaves the program's memory.

#include "dfe/codes/KvDFeTipos.h"
#include "nfe/model/KvNFeTipos.h"

#include <QList>
#include <QString>

namespace kalvo::nfe {

// Every codigoCsc element's content replaced by asterisks.
QString MascararCodigoCsc(const QString& AXml);

struct TAdmCscNFCe {
    QString Versao;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    TIndOperacao indOp = TIndOperacao::ioConsultaCSC;
    QString RaizCNPJ; // its first eight digits go out
    int idCsc = 0;
    QString codigoCsc;
    // The code pair goes only with a revocation.
    QString GerarXML() const;
};

struct TDadosCsc {
    int idCsc = 0;
    QString codigoCsc;
};

class TRetAdmCscNFCe {
public:
    QString XmlRetorno;

    QString versao, xMotivo;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    TIndOperacao indOp = TIndOperacao::ioConsultaCSC;
    int cStat = 0;
    QList<TDadosCsc> dadosCsc;

    // False for a text that is no XML or has no cStat.
    bool LerXml();
};

} // namespace kalvo::nfe
