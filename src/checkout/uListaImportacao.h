#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QString>
#include <vector>

// The import window's three sources as data (page, queries, texts, keys) and the sale-order
// status table with its badge colours; the list and its footer over a store database.
namespace kalvo {

namespace db {
class ConsultaDados;
class Transacao;
} // namespace db

enum class TFonteImportacao { Pedido, Orcamento, PreVenda };

struct TDadosDaFonte {
    TFonteImportacao fonte;
    int indice; // the page index the log names
    QString aba, titulo, subtitulo, botao;
    int teclaImportar; // the page's own import key besides F2 (a Qt::Key value)
    QString tipo, tipoPlural; // "pedido", "pedidos"
    const char* sqlLista;
    const char* sqlContagem;
    std::vector<std::pair<QString, int>> proporcoes; // column -> share of the free width
    std::vector<std::pair<QString, QString>> titulos; // the shown columns and their titles
};

const std::vector<TDadosDaFonte>& FontesDeImportacao();
const TDadosDaFonte& DadosDaFonte(TFonteImportacao f);

struct TStatusDaVenda {
    QString texto, cor; // empty: no badge
};
// The status of a listed sale: its SITUACAO, OBSERVACOES and the number of its first NFC-e
// that is neither a draft nor offline.
TStatusDaVenda StatusDaVenda(const QString& situacao, const QString& observacoes, qint64 numeroNFCe);

struct TFiltroImportacao {
    QString numero;
    QDate de, ate; // both included
};

// "1 pedido na lista", "2.345 pedidos na lista".
QString TextoDaContagem(qint64 quantidade, const TDadosDaFonte& f);
// "R$ 1.234,56".
QString TextoDoTotalDaLista(Currency total);

// Opens the page's list on q with the filter (the number as a prefix); the columns without a
// title are read but not shown.
void AtualizarLista(db::ConsultaDados& q, const TDadosDaFonte& f, const TFiltroImportacao& filtro);

struct TRotulosDaContagem {
    QString contagem, total;
};
// The footer's labels; a failing count is logged and gives both empty.
TRotulosDaContagem AtualizarContagem(db::Transacao& tr, const TDadosDaFonte& f, const TFiltroImportacao& filtro);

} // namespace kalvo
