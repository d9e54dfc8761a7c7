#pragma once

#include "base/Currency.h"

#include <QString>
#include <optional>

// Ctrl+L's price lookup: what the typed or scanned text searches, and the first product of the
// company it finds, without touching the sale.
namespace kalvo {

namespace db {
class Transacao;
}

// The LIKE pattern: the whole text and "%"; a scale label (first character the company's scale
// prefix) searches its first 6 characters and "%". Empty when the trimmed text is.
QString PadraoDaConsultaDePreco(const QString& texto, const QString& prefixoBalanca);

struct TPrecoConsultado {
    qint64 codigo = 0;
    QString descricao;
    Currency preco;
};
// The first product of the company whose barcode, description or reference matches.
std::optional<TPrecoConsultado> ConsultarPreco(db::Transacao& tr, int empresa, const QString& texto,
                                               const QString& prefixoBalanca);

// The result card's two lines: "code - description" and "R$ 1.234,56".
QString TextoDoCodigo(const TPrecoConsultado& p);
QString TextoDoPreco(const TPrecoConsultado& p);

} // namespace kalvo
