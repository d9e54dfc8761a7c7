#pragma once

#include "checkout/uTelaDePagamento.h"

#include <QStringList>
#include <vector>

namespace kalvo::teste {

// The payment screen without a window: the fields are texts, the warnings are recorded and the
// card binding answers from a list (an empty answer list cancels).
struct TelaDePagamentoDeTeste : ITelaDePagamento {
    struct Aviso {
        QString titulo, texto;
    };
    std::vector<Aviso> avisos;
    QString troco, restante, porPessoa;
    int pessoas = 1;
    std::vector<TVinculoCartao> vinculos; // answers in order; when used up, cancelled
    QStringList pedidosDeVinculo;

    void MostrarAviso(const QString& titulo, const QString& texto) override { avisos.push_back({titulo, texto}); }
    void MostrarTroco(const QString& texto) override { troco = texto; }
    void MostrarRestante(const QString& texto) override { restante = texto; }
    void MostrarValorPorPessoa(const QString& texto) override { porPessoa = texto; }
    int NumeroDePessoas() const override { return pessoas; }
    bool CapturarVinculoDoCartao(const QString& texto, TVinculoCartao& vinculo) override
    {
        pedidosDeVinculo << texto;
        if (vinculos.empty())
            return false;
        vinculo = vinculos.front();
        vinculos.erase(vinculos.begin());
        return true;
    }
};

} // namespace kalvo::teste
