#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QtGlobal>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

// The receivables browser without widgets: the situation cards, the list's statement (typed
// text only in parameters) and its order, the cards' counters in one query, the marks and the
// cell texts and colours.
namespace kalvo {

namespace db {
class ConjuntoDados;
class ConsultaDados;
class Transacao;
} // namespace db

struct TCartaoReceber {
    const char* nome;
    const char* condicao; // over CR
    quint32 cor;
};
inline constexpr int kQtdCartoesReceber = 5;
inline constexpr int kCartaoRecebidas = 4;
const std::array<TCartaoReceber, kQtdCartoesReceber>& CartoesReceber();

// "T" "Carteira", "C" "Cheque", "R" "Cartão", "B" "Boleto"; empty for other letters.
QString NomeDaCobrancaReceber(const QString& letra);

// Grid columns, in order.
enum TColunaReceber {
    crFlag,
    crNumero,
    crSituacao,
    crEmissao,
    crHistorico,
    crDoc,
    crCobranca,
    crCliente,
    crVencimento,
    crAtraso,
    crValor,
    crDesconto,
    crJuros,
    crVRecebido,
    crRecebidoEm,
    crSaldo,
    kQtdColunasReceber
};
struct TColunaGradeReceber {
    const char* titulo;
    const char* campo;
};
const std::array<TColunaGradeReceber, kQtdColunasReceber>& ColunasReceber();
bool ColunaDeDataReceber(int coluna);  // 3, 8 and 14: narrowed by the period
bool ColunaDeValorReceber(int coluna); // 10 to 13 and 15: the comma is typed too

// What the chosen card shows.
struct TElementosDaSituacao {
    bool marcar = false;      // marking column, the mark-all box, "Baixa em Lote"
    bool aviso = false;       // the overdue notice
    bool boletoCarne = false; // boleto and carnê
    bool atraso = false;      // column "Atraso"
    bool recebimento = false; // "Desconto", "Juros", "Vl.Recebido", "Recebido Em"
};
TElementosDaSituacao ElementosDaSituacaoReceber(int situacao);
QString RotuloDoPeriodoReceber(int situacao);

bool TituloMarcavel(const QString& situacao, Currency restante);
// Whole days past the due date; 0 for "T" titles or without a due date.
int DiasDeAtraso(const QString& situacao, const QDate& vencimento, const QDate& hoje);
quint32 CorDoAtrasoReceber(int dias);
QString TextoDaSituacao(const QString& situacao, const QDate& vencimento, const QDate& hoje);
quint32 CorDaSituacaoDoTitulo(const QString& situacao, const QDate& vencimento, const QDate& hoje);
// The search box's hint for the sort column.
QString DicaDaBuscaReceber(int coluna);

struct TParametroReceber {
    QString nome;
    QVariant valor;
    std::optional<Currency> moeda;
};

// What the list is filtered by.
struct TFiltroReceber {
    int empresa = 0;
    qint64 cliente = 0; // 0: all
    QString texto;      // the search box
    int idx = -1;       // sort column
    QString vOrdem = QStringLiteral(" ASC");
    int situacao = 0;
    QDate inicial, final;
    bool porParte = false; // EMPRESA.PESQUISA_POR_PARTE
};

struct TCondicoesReceber {
    QString where; // without the card's condition
    std::vector<TParametroReceber> parametros;
};
TCondicoesReceber CondicoesReceber(const TFiltroReceber& f);
QString OrdemReceber(int idx, const QString& vOrdem); // empty: no order
const QString& SqlBaseReceber();
// The list's statement: base, conditions, the chosen card's condition and the order.
QString SqlDaListaReceber(const TFiltroReceber& f, const TCondicoesReceber& c);
void FiltrarReceber(db::ConsultaDados& lista, const TFiltroReceber& f);

struct TContadorReceber {
    int qtd = 0;
    Currency aReceber, recebido;
};
struct TContadoresReceber {
    std::array<TContadorReceber, kQtdCartoesReceber> cartoes{};
    bool falhou = false;
};
// One query; a failure is logged and gives zeros.
TContadoresReceber ContadoresReceber(db::Transacao& tr, const TFiltroReceber& f);
QString TextoDaContagemReceber(int qtd, int situacao);

// Marks the current title (or unmarks it; FK_USUARIO is cleared only when it is the user's).
// False when the title cannot be marked. Posts the row.
bool AlternarMarcaReceber(db::ConjuntoDados& lista, int usuario);
// Unticked: every row "N"; ticked: every markable row "S". Posts each changed row.
void MarcarTodosReceber(db::ConjuntoDados& lista, bool marcar, int usuario);

} // namespace kalvo
