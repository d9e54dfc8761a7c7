#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kalvo {

// The sales and purchase history window's rules, without widgets: its four kinds ("1" sales by
// customer, "2" by seller, "3" purchases by supplier, "4" sales by customer and seller; any
// other value behaves as "1" without lists), the filter summary and the report's select.

struct TTipoHistorico {
    QString titulo;
    QString subtitulo;
    QStringList ordens; // items of "Ordenado por"
    bool clientes = false, vendedores = false, fornecedores = false;
};
TTipoHistorico TipoDoHistorico(const QString& vtipo);

struct TFiltrosHistorico {
    QString vtipo;
    qint64 cliente = 0, vendedor = 0, fornecedor = 0; // 0: all
    QString nomeCliente, nomeVendedor, nomeFornecedor;
    bool periodo = false;
    QDate inicio, fim;
    QString ordem; // "DATA", "VALOR", "EMISSÃO", "ENTRADA"
    bool detalhado = false;
};

// "Cliente: ...   |   Período: 01/12/2026 a 16/12/2026" and the like.
QString ResumoDosFiltros(const TFiltrosHistorico& f);
// Both bounds inclusive; 01/01/1900 to 31/12/9999 without the period box.
QDate InicioDoPeriodo(const TFiltrosHistorico& f);
QDate FimDoPeriodo(const TFiltrosHistorico& f);

// The select of the chosen kind with its parameter values, in the order they appear. Only
// fixed text goes into the statement; the codes and dates are parameters.
struct TConsultaHistorico {
    QString sql;
    QVariantList parametros;
};
TConsultaHistorico ConsultaDoHistorico(const TFiltrosHistorico& f);

} // namespace kalvo
