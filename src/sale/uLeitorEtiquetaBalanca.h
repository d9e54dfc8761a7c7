#pragma once

#include <QChar>
#include <QString>

// An EAN-13 label printed by a shop scale (prefix digit, PLU, price or weight, check digit)
// read against a fixed layout. Pure functions: the sale screen only logs what they find.
namespace kalvo {

enum TModoValorBalanca { mvbPreco, mvbPeso }; // price in cents, weight in grams

struct TLayoutEtiquetaBalanca {
    QChar Prefixo = QLatin1Char('2');
    int Tamanho = 13;
    int InicioPLU = 2; // positions count from 1
    int TamanhoPLU = 4;
    int InicioValor = 8;
    int TamanhoValor = 5;
    TModoValorBalanca Modo = mvbPeso;
    bool ExigirDV = false; // shop scales print check digits the sale does not need
};

struct TResultadoEtiqueta {
    bool Reconhecida = false;
    QString Motivo; // why not, empty when recognised
    QString PLU;
    int CodigoProduto = 0;
    QString ValorBrutoTexto;
    TModoValorBalanca Modo = mvbPeso;
    int Divisor = 1000;
    QChar DvInformado;
    QChar DvCalculado; // null when the first twelve are not digits
    bool DvOk = false;

    // "1,500 kg" or "15,00 (R$)"; empty without a value.
    QString ValorParaExibicao() const;
    // One line for the operation log.
    QString Resumo() const;
};

// The EAN-13 check digit of exactly twelve digits; null for anything else.
QChar DigitoVerificadorEAN13(const QString& texto);
int DivisorDoModo(const TLayoutEtiquetaBalanca& layout); // 1000 weight, 100 price
// The fixed layout; model code 2 has a five-digit PLU.
TLayoutEtiquetaBalanca NovoLayoutEtiqueta(int modeloBalanca, TModoValorBalanca modo, QChar prefixo);
TResultadoEtiqueta LerEtiquetaBalanca(const QString& texto, const TLayoutEtiquetaBalanca& layout);

} // namespace kalvo
