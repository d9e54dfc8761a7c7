#pragma once

#include "people/uRegrasBaixaLote.h"

#include <optional>
#include <vector>

namespace kalvo {

class TDados;

// One payment of a customer spread over the titles marked in the browser ("Baixar Contas a
// Receber em Lote"), without widgets. The batch row, its receipts, the titles, the cash lines
// and the clearing of the marks are one unit of work.
class TBaixaReceberLote {
public:
    TBaixaReceberLote(TDados& dados, qint64 cliente);

    // Reads the marked open titles (by due date, then code) and starts the batch row. The
    // browser and its marked-titles action both open a batch through it.
    void Abrir();
    const std::vector<TTituloDoLote>& Titulos() const { return FTitulos; }
    qint64 Cliente() const { return FCliente; }
    TLoteDigitado& Lote() { return FLote; }
    const TLoteDigitado& Lote() const { return FLote; }
    // Read-only interest fields when the company charges interest per day.
    bool JurosSomenteLeitura() const { return FJurosDia > 0; }

    // Field rules, each when its field is left.
    void JurosPercDigitado();
    void JurosValorDigitado();
    void DescontoPercDigitado();
    void DescontoValorDigitado();

    std::optional<TRecusa> Conferir() const;
    // Writes everything and answers the batch's code; any failure is raised as
    // "Erro ao Baixar parcela!\r" + its text, with nothing written.
    qint64 Gravar();

private:
    std::vector<TTituloDoLote> LerMarcados() const;

    TDados& FDados;
    qint64 FCliente;
    std::vector<TTituloDoLote> FTitulos;
    TLoteDigitado FLote;
    double FJurosDia = 0;
};

} // namespace kalvo
