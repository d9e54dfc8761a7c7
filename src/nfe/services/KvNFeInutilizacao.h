#pragma once

// Number voiding: a range of one model and series voided at the authority, and the processed
// voiding kept and saved when it is granted, or when the range was voided already.

#include "dfe/codes/KvDFeTipos.h"
#include "nfe/services/KvNFeWebService.h"

#include <QDateTime>
#include <QString>

namespace kalvo::nfe {

class TNFeInutilizacao : public TNFeWebService {
public:
    explicit TNFeInutilizacao(TKvNFe& AOwner);
    void Clear() override;

    QString CNPJ;
    int Modelo = 0, Serie = 0, Ano = 0, NumeroInicial = 0, NumeroFinal = 0;
    const QString& Justificativa() const { return FJustificativa; }
    // Trimmed; empty or shorter than 15 characters is refused.
    void SetJustificativa(const QString& AValue);
    const QString& ID() const { return FID; }
    QString Protocolo;
    QString NomeArquivo;

    QString versao, verAplic, xMotivo;
    TKvTipoAmbiente TpAmb = TKvTipoAmbiente::taHomologacao;
    int cStat = 0, cUF = 0;
    QDateTime dhRecbto;
    const QString& XML_ProcInutNFe() const { return FXML_ProcInutNFe; }

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeInutilizacao"); }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgRetorno() override;
    QString PrefixoNomeArquivo() override;

private:
    QString PastaInutilizacao();

    QString FJustificativa, FID, FXML_ProcInutNFe;
};

} // namespace kalvo::nfe
