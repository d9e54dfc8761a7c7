#pragma once

#include "base/Currency.h"

#include <QString>

// How the entry line of a selling page is filled from the current product and the entry text:
// quantity, unit price and line total, a scale label's weight or price, a packaging's price.
namespace kalvo {

enum TAbaVenda { avCaixa, avMesas, avDelivery }; // counter sale, restaurant tables, delivery

// The columns of the current product that the line reads.
struct TProdutoDaLinha {
    Currency Preco;         // the unit price for this sale
    QString PrefixoBalanca; // the leading digits of its scale labels (blank: not sold by label)
    QString Unidade;
    bool Grade = false;    // sold by size
    Currency PrecoDaGrade; // the price of the chosen size (0: none)
};

// The company's label settings and the value's place in a label.
struct TEtiquetaDaEmpresa {
    QString Prefixo; // one character compared with the entry's first
    int Modelo = 0;  // 3 price; 1, 2 and 4 weight; anything else reads no value
    int PosicaoValor = 8;
    int TamanhoValor = 5;
};

// The packaging by which the product was found.
struct TEmbalagemDaLinha {
    QString Auxiliar;
    Currency Preco; // of the whole packaging
    double Quantidade = 0;
};

// The page's field texts as they are shown.
struct TCamposDaLinha {
    QString Quantidade = QStringLiteral("1");
    QString Preco = QStringLiteral("0,00");
    QString Total = QStringLiteral("0,00");
};

struct TLinhaPreenchida {
    TCamposDaLinha Campos;
    Currency TotalEtiquetaPreco; // the total a price label carries, 0 otherwise
};

// A field that does not read counts 1 as a quantity and 0 as money.
double QuantidadeDoCampo(const QString& texto);
Currency ValorDoCampo(const QString& texto);

// quantity x price as the page shows it: the counter page rounds by ABNT NBR 5891, the tables
// and delivery pages half away from zero.
Currency TotalDaLinha(double quantidade, Currency preco, TAbaVenda aba);

// price / quantity when both are above 0, else 0.
Currency PrecoUnitarioDaEmbalagem(Currency preco, double quantidade);

// Throws "Não foi possível Selecionar Produto!" when the line cannot be filled.
TLinhaPreenchida PreencherLinhaDoProduto(const TProdutoDaLinha& produto, const QString& entrada, TAbaVenda aba,
                                         const TCamposDaLinha& atuais, const TEtiquetaDaEmpresa& etiqueta,
                                         const TEmbalagemDaLinha& embalagem);

} // namespace kalvo
