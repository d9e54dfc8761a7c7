#pragma once

// Banco do Brasil (code 0): two API versions, the portal's partner CNPJ header and developer
// key, its own error formats, and the test portal's payment simulation.

#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

enum TKvBBAPIVersao { apiVersao1, apiVersao2 };

class TKvPSPBancoDoBrasil : public TKvPSPBanco {
public:
    TKvPSPBancoDoBrasil();

    TKvBBAPIVersao BBAPIVersao = apiVersao1;
    QString DeveloperApplicationKey;

    // Pays a charge in the provider's test portal; Code and Texto from its answer.
    void SimularPagamentoPIX(const QString& pixCopiaECola, int& Code, QString& Texto);

protected:
    QString ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const QString& Method, const QString& URL) override;
    void PrepararParametrosConsulta(const QString& Method, const QString& EndPoint) override;
    QString CaminhoDoEndPoint(const QString& Method, const QString& EndPoint) override;
    void TratarRetornoComErro(int ResultCode, const QByteArray& RespostaHttp, TKvPIXProblema& Problema) override;
    QStringList SegredosProprios() const override;
    void AntesDoPedidoDeToken() override;

private:
    // Version 2 in production needs a PFX or a whole certificate and key pair.
    void ConferirCertificado() const;
    void QuandoAcessarEndPoint(const QString& EndPoint, QString& URL, QString& Method);
    void QuandoReceberResposta(const QString& EndPoint, const QString& URL, const QString& Method, int& ResultCode,
                               QByteArray& RespostaHttp);
};

// The test portal's developer application key of the address table; empty until set.
QString ChaveAplicacaoPortalTestesBB();

} // namespace kalvo::pix
