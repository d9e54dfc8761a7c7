#pragma once

// Whether the tax authority's web services are in operation: cStat 107 means running.

#include "nfe/services/KvNFeWebService.h"

#include "dfe/codes/KvDFeTipos.h"

#include <QDateTime>
#include <QString>

namespace kalvo::nfe {

// The request document, one line without a declaration.
QString GerarConsStatServ(const QString& Versao, TKvTipoAmbiente tpAmb, int cUF);

// The answer document; elements found by local name in any prefix, a missing one keeps its
// default.
struct TRetConsStatServ {
    QString versao;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    int tMed = 0;
    QDateTime dhRetorno;
    QString xObs;
    // False for an empty text or one that is no XML (nothing is read then).
    bool LerXml(const QString& XmlRetorno);
};

// Brazilian summer time of a state (none since March 2019).
bool HorarioDeVerao(const QDate& Data, const QString& UF);

// The authority's clock runs one hour ahead outside summer time: correct answers that are
// more than 50 minutes off the local clock, unless the answering state was in summer time.
QDateTime CorrigirHoraSVRS(const QDateTime& dhRecbto, const QDateTime& Agora, const QString& UF = {});

class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TKvNFe& AOwner);
    void Clear() override;

    QString versao;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    int TMed = 0;
    QDateTime dhRetorno;
    QString xObs;

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeStatusServico"); }
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgRetorno() override;
    QString MontarMsgErro() override;

private:
    bool RespostaDoSVRS() const;
};

} // namespace kalvo::nfe
