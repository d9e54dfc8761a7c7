#pragma once

#include "base/Currency.h"

#include <QString>

#include <array>
#include <memory>

// A product's movement history: the seven sources that move it, each read as a list by
// product, their one-line summaries, the headline cards and totals, and the table the printed
// history is built from. No widgets.
namespace kalvo {

namespace db {
class ConsultaDados;
class TabelaMemoria;
class Transacao;
} // namespace db

enum TFonteHistorico {
    fhEntradaXml,
    fhEntradaManual,
    fhVendas,
    fhNFe,
    fhNFCe,
    fhSaidaManual,
    fhPerdas,
};
constexpr int kFontesHistorico = 7;

struct TInfoFonteHistorico {
    QString aba;     // the tab's caption
    QString origem;  // the report's group
    QString dataset; // the list's name
};
const TInfoFonteHistorico& InfoFonteHistorico(int fonte);
// The list's select; one parameter, :PRODUTO.
QString SqlFonteHistorico(int fonte);

// "1 lançamento", otherwise the number and " lançamentos" (0 included).
QString TextoLancamentos(int n);
QString TextoQtdHistorico(double qtd);       // ",0.###"
QString TextoMoedaHistorico(Currency valor); // "R$ " + ",0.00"
// An NF-e in contingency left with its goods; an NFC-e only when transmitted.
bool NFeContaComoTransmitida(const QString& situacao);
bool NFCeContaComoTransmitida(const QString& situacao);

struct TCorRgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const TCorRgb&, const TCorRgb&) = default;
};
// The badge colour of a status text (trimmed, upper case).
TCorRgb CorDoSeloHistorico(const QString& texto);

// The header: the caller's caption (trimmed; "PRODUTO" counts as not given), else the barcode
// and description, else "Produto " and the code; the stock appended when the product was read.
// A failed read is logged and the header keeps what it has.
QString CabecalhoDoHistorico(db::Transacao& tr, int produto, const QString& legenda);

class THistoricoProduto {
public:
    explicit THistoricoProduto(db::Transacao& tr);
    ~THistoricoProduto();
    THistoricoProduto(const THistoricoProduto&) = delete;
    THistoricoProduto& operator=(const THistoricoProduto&) = delete;

    // (Re)opens the seven lists for the product and rebuilds the summaries and sums.
    void Abrir(int produto);
    int Produto() const { return FProduto; }

    db::ConsultaDados& Lista(int fonte) const;
    const QString& Resumo(int fonte) const { return FResumo.at(fonte); }

    double CardCompras() const { return FCardCompras; }
    double CardVendas() const { return FCardVendas; }
    double CardPerdas() const { return FCardPerdas; }
    Currency TotalCompras() const { return FTotalCompras; }
    Currency TotalVendas() const { return FTotalVendas; }

    // The printed history's rows, source by source in list order; each list is left on its
    // first row.
    std::unique_ptr<db::TabelaMemoria> TabelaDoRelatorio() const;

private:
    void Resumir();

    struct Impl;
    std::unique_ptr<Impl> d;
    int FProduto = 0;
    std::array<QString, kFontesHistorico> FResumo;
    double FCardCompras = 0, FCardVendas = 0, FCardPerdas = 0;
    Currency FTotalCompras, FTotalVendas;
};

} // namespace kalvo
