#pragma once

#include "base/Currency.h"

#include <QString>
#include <QStringList>
#include <vector>

// The item list of the non-fiscal text receipts on the roll printer: the value columns, the
// receipt width, the header and the wrapping of descriptions, serial numbers and observations.
// Plain text lines; the caller adds the printer tags.
namespace kalvo {

struct TColuna {
    QString Titulo;
    qint32 Largura = 0;
    bool Esquerda = false; // otherwise right-aligned
};

TColuna NovaColuna(const QString& titulo, qint32 largura, bool esquerda);
// Both sets add up to 32 characters.
std::vector<TColuna> ColunasDoCupom(bool comDesconto);
// The terminal's COLUNAS: 42 when not a number, at least 32.
int LarguraDoCupom(const QString& configurado);
// A value that does not fit keeps whole (the cell grows).
QString CelulaDaColuna(const QString& valor, const TColuna& coluna);
QString MontarLinhaDeColunas(const QStringList& valores, const std::vector<TColuna>& colunas, int largura);
// "0.00" with the system's decimal comma.
QString FormatarValorDoCupom(Currency valor);
QStringList QuebrarTexto(const QString& prefixo, const QString& texto, int recuo, int largura);

QStringList CabecalhoDosItensDoCupom(int largura, bool comDesconto);
QStringList LinhasDaDescricaoDoItem(const QString& codigo, const QString& descricao, int largura);
QStringList LinhasDosValoresDoItem(const QString& quantidade, const QString& unidade, int largura, Currency preco,
                                   Currency desconto, Currency total, bool comDesconto);
QStringList LinhasDaSerieDoItem(const QString& series, int largura);
QStringList LinhasDaObsDoItem(const QString& observacao, int largura);

} // namespace kalvo
