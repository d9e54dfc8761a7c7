#pragma once

#include <QSet>
#include <QString>

// The product's own barcodes and its scale code: EAN-13 check digits, the "777" code of a
// weighed product or a box, the "7898888" code of grade rows and generated sizes (free across
// every barcode column, so a grade row and a product never share one), the scale code and the
// sample scale label.
namespace kalvo {

namespace db {
class Transacao;
} // namespace db

// The check digit of the first 12 characters (decimal digits), as one character.
QString DigitoEAN13(const QString& texto);
// "777", n with at least 9 digits and the check digit: 13 digits below 1.000.000.000.
QString GerarCodBarrasInterno(qint64 n);

// "7898888", n in five digits (1 to 99999) and the check digit.
inline constexpr const char* kPrefixoCodigoInterno = "7898888";
QString CodigoInterno(int n);
// The code of that number when it fits and is not in use; otherwise the next free number after
// it, wrapping round. None free raises "Não há código de barras interno livre: digite o código
// de barras.".
QString CodigoInternoLivre(qint64 codigo, const QSet<QString>& emUso);
// The "7898888" codes in PRODUTO.CODBARRA, COD_BARRA_ATACADO, PRODUTO_GRADE.CODBARRAS and
// EMBALAGEM.AUXILIAR, trimmed.
QSet<QString> CodigosInternosEmUso(db::Transacao& transacao);
// A grade row's barcode and a generated product's: both draw from the same free codes.
QString GerarCodBarrasGrade(db::Transacao& transacao, qint64 codigoDaLinha);
QString GeraEANGD(db::Transacao& transacao, qint64 codigoDoProduto);

// The company's scale settings (VENDAS_PARAMETROS): model (0 none), the label's prefix digit,
// the digits of the product code and where the value starts on the label (from 1).
struct TConfigBalanca {
    int Modelo = 0;
    QString Prefixo;
    QString Zeros;
    int PosicaoValor = 8;
};
struct TCodigoBalanca {
    bool Gerado = false;
    QString Codigo; // PREFIXO_BALANCA when Gerado
    QString Erro;   // why a code was built but cannot be stored; empty otherwise
};
// The prefix digit, the product code padded to the digits asked and zeros up to the value's
// position. Nothing without a code or a scale model, or with the value before position 3; a code
// longer than the column's 8 characters is refused with Erro.
TCodigoBalanca Gera_prefixo(const QString& codigo, const TConfigBalanca& config);
// BAL_POS_VALOR of that company's row, read as the sale screen reads it; 8 on any failure.
int PosicaoValorBalanca(db::Transacao& transacao, int empresa) noexcept;

// The sample scale label of the registry: prefix, product code and its 13-digit barcode.
struct TEtiquetaModelo {
    QString Prefixo;
    QString Codigo;
    QString Barras;
};
TEtiquetaModelo EtiquetaModeloBalanca(const QString& codigoBalanca);

} // namespace kalvo
