/*
 * Decides how the cells of a data grid look and how its free width is shared among the columns. A
 * cell is painted in two steps: a background routine fills it and leaves pen and bold setting on
 * the painter, then a text routine writes with them, so the background has to come first. The text
 * step finds the field through the grid's model, reads it at the cell's row, and picks a style
 * from the field's kind and the column's alignment. The width routines stand apart from the
 * painting: they measure the grid, split the free width by weight and set the column widths.
 */
#include "shell/theme/grid/uPintoresGrade.h"

#include "base/TextoBR.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"

#include <QCursor>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace kalvo {

using db::Campo;
using db::TipoCampo;

namespace {

// Searched for a name wrapped in semicolons, so each entry, also at the joins between the literals
// and at both ends, needs one on either side.
const QString kCamposDeDinheiro = QStringLiteral(
    ";TOTAL;TOTAL_GERAL;TOTAL_PRODUTOS;TOTAL_SERVICOS;VALOR;VALOR_ITEM;VALOR_PARCELA;VALOR_RECEBIDO;"
    "VALOR_SERVICOS;VALOR_ISS;VRECEBIDO;VLPAGO;VL_RESTANTE;VL_DESCONTO;VDESCONTO;DESCONTO;JUROS;"
    "ACRESCIMO;TROCO;PRECO;PRECO_VENDA;PR_VENDA;PR_CUSTO;PR_CUSTO_ANTERIOR;CUSTO_MEDIO;ENTRADA;SAIDA;"
    "SALDO;");

constexpr int kMargemTexto = 2;
constexpr int kIndicador = 12;
constexpr int kMinimoPorColuna = 60;
constexpr int kLivrePorColuna = 90;

const Qt::Alignment kEstiloDireita = Qt::AlignRight | Qt::AlignVCenter;
const Qt::Alignment kEstiloCentro = Qt::AlignHCenter | Qt::AlignVCenter;

// One line with an end ellipsis.
void Escrever(QPainter& p, const QRect& r, const QString& texto, Qt::Alignment alinhamento)
{
    // A cell narrower than its margins gives a negative width, which is raised to 0 before the
    // text is cut.
    const QString cabe = p.fontMetrics().elidedText(texto, Qt::ElideRight, std::max(0, r.width()));
    p.drawText(r, int(alinhamento | Qt::TextSingleLine), cabe);
}

// An alignment without a horizontal flag is not left, so a column that sets none still gets the
// numeric styles.
bool AlinhadoAEsquerda(Qt::Alignment a)
{
    const Qt::Alignment h = a & Qt::AlignHorizontal_Mask;
    return h == Qt::AlignLeft || h == Qt::AlignLeading;
}

// A row outside the dataset, -1 included, falls back to the current record. The result is null
// only when the field is missing, so callers with a field may use it unchecked.
const db::Valor* ValorNaLinha(const Campo* campo, int linha)
{
    if (!campo)
        return nullptr;
    const auto& c = campo->conjunto();
    if (linha < 0 || linha >= c.quantidade())
        return &campo->valor();
    return &c.valorEm(linha, campo->indice());
}

bool NuloOuZero(const Campo* campo, int linha)
{
    const db::Valor* v = ValorNaLinha(campo, linha);
    // Null is tested before the conversion to money; a missing field counts as zero too.
    return !v || v->nulo() || v->comoMoeda() == Currency();
}

QString TextoExibido(const Campo* campo, int linha)
{
    if (!campo)
        return {};
    const auto& c = campo->conjunto();
    if (linha < 0 || linha >= c.quantidade())
        return campo->textoExibido();
    return c.textoExibidoEm(linha, campo->indice());
}

// The record number counts from 1, and 0 means no row lies there. The rectangle must be in
// viewport coordinates; its middle is probed, which keeps the lookup off the row's borders.
int RegistroDaCelula(const QTableView* grade, const QRect& celula)
{
    const int linha = grade->rowAt(celula.top() + celula.height() / 2);
    return linha < 0 ? 0 : linha + 1;
}

void FundoDaGrade(QPainter& canvas, const QTableView* grade, const QRect& celula, int colunaDados,
                  bool negritoNaAtual, bool atual, bool comRealce)
{
    const bool vazia = FonteVaziaDaGrade(grade);
    const int registro = vazia ? 0 : RegistroDaCelula(grade, celula);
    const bool sobre = comRealce && !vazia && MouseNaLinha(grade->viewport(), celula);
    PintarFundoLinha(canvas, celula, colunaDados, negritoNaAtual, registro, sobre, atual, vazia);
}

void TextoPadraoComMarca(QPainter& canvas, const QRect& celula, const QModelIndex& indice,
                         Qt::Alignment alinhamento, bool atual)
{
    DesenharTextoPadrao(canvas, celula, indice.data(Qt::DisplayRole).toString(), alinhamento);
    // The mark goes on after the text: it is 4 px wide and the text margin only 2, so it stays on
    // top where they meet.
    MarcarLinhaAtual(canvas, celula, indice.column(), atual);
}

// A decimal's display text in the right style, grey when null or 0.
void DecimalADireita(QPainter& canvas, const QRect& celula, const Campo* campo, int linha)
{
    canvas.save();
    if (NuloOuZero(campo, linha))
        canvas.setPen(CorZeroGrade);
    Escrever(canvas, celula.adjusted(kMargemTexto, kMargemTexto, -kMargemTexto, -kMargemTexto),
             TextoExibido(campo, linha), kEstiloDireita);
    canvas.restore();
}

} // namespace

// The order matters: the dataset is asked whether it has rows only once it is known to exist and
// to be open.
bool FonteVazia(const db::ConjuntoDados* fonte) { return !fonte || !fonte->ativo() || fonte->vazio(); }

db::ConjuntoDados* ConjuntoDaGrade(const QTableView* grade)
{
    auto* modelo = grade ? qobject_cast<const db::ModeloDados*>(grade->model()) : nullptr;
    return modelo ? modelo->conjunto() : nullptr;
}

db::Campo* CampoDaColuna(const QTableView* grade, int coluna)
{
    auto* modelo = grade ? qobject_cast<const db::ModeloDados*>(grade->model()) : nullptr;
    return modelo ? modelo->campoDaColuna(coluna) : nullptr;
}

bool FonteVaziaDaGrade(const QTableView* grade) { return FonteVazia(ConjuntoDaGrade(grade)); }

bool CelulaNaLinhaAtual(const QTableView* grade, const QRect& celula, QStyle::State estado)
{
    if (!grade || FonteVaziaDaGrade(grade))
        return false;
    // With whole-row selection every selected row counts as current, so several can if the grid
    // allows multiple selection.
    if (grade->selectionBehavior() == QAbstractItemView::SelectRows)
        return estado & QStyle::State_Selected;
    const QModelIndex atual = grade->currentIndex();
    if (!atual.isValid())
        return false;
    // Cells of one row share their top edge, so comparing tops is enough. A current cell in a
    // hidden column has an empty rectangle, and then no row counts as current.
    const QRect r = grade->visualRect(atual);
    return !r.isEmpty() && r.top() == celula.top();
}

// Only the height is compared with the cell, so all cells of the row light up together. The
// pointer is read at the moment of painting; a hover change shows only once the row is painted
// again.
bool MouseNaLinha(const QWidget* controle, const QRect& celula)
{
    if (!controle)
        return false;
    const QPoint p = controle->mapFromGlobal(QCursor::pos());
    return controle->rect().contains(p) && p.y() >= celula.top() && p.y() <= celula.bottom();
}

bool EhCampoDecimal(const Campo* campo)
{
    return campo && (campo->tipo() == TipoCampo::Decimal || campo->tipo() == TipoCampo::Real);
}

bool EhCampoInteiro(const Campo* campo) { return campo && campo->tipo() == TipoCampo::Inteiro; }

bool EhCampoData(const Campo* campo)
{
    return campo && (campo->tipo() == TipoCampo::Data || campo->tipo() == TipoCampo::DataHora ||
                     campo->tipo() == TipoCampo::Hora);
}

bool EhCampoNumericoOuData(const Campo* campo)
{
    return EhCampoDecimal(campo) || EhCampoInteiro(campo) || EhCampoData(campo);
}

bool EhCampoDeDinheiro(const Campo* campo)
{
    // The added semicolons force a whole-name match: "total" becomes ";TOTAL;" and is found, while
    // ";SUBTOTAL;" is not. An integer field is not money even under a listed name.
    return EhCampoDecimal(campo) &&
           kCamposDeDinheiro.contains(QLatin1Char(';') + campo->nome().toUpper() + QLatin1Char(';'));
}

QString FormatoDoCampo(const Campo* campo)
{
    if (!campo || campo->aoObterTexto || campo->tipo() != TipoCampo::Decimal)
        return {};
    // The scale holds decimal places as a negative number: -2 gives ",0.00", 0 gives ",0", and -6
    // is held to four places.
    const int casas = std::clamp(-campo->escala(), 0, 4);
    return casas == 0 ? QStringLiteral(",0") : QStringLiteral(",0.") + QString(casas, QLatin1Char('0'));
}

TTextoCelula TextoDaCelula(const Campo* campo, int linha)
{
    TTextoCelula r;
    if (!campo)
        return r;
    r.texto = TextoExibido(campo, linha);
    // Empty text stays empty, and text that already carries "R$" is not given a second one.
    if (!r.texto.isEmpty() && EhCampoDeDinheiro(campo) && !r.texto.contains(QStringLiteral("R$"))) {
        const db::Valor* v = ValorNaLinha(campo, linha);
        // A float without a text handler is formatted again from its value, to get two decimals.
        // Other text keeps its digits and only gains the symbol, placed after a minus sign:
        // "-5,00" becomes "-R$ 5,00".
        if (campo->tipo() == TipoCampo::Real && !campo->aoObterTexto)
            r.texto = FormatFloatBR(QStringLiteral("R$ ,0.00"), v->comoReal());
        else if (r.texto.startsWith(QLatin1Char('-')))
            r.texto = QStringLiteral("-R$ ") + r.texto.mid(1);
        else
            r.texto = QStringLiteral("R$ ") + r.texto;
    }
    r.zero = EhCampoDecimal(campo) && NuloOuZero(campo, linha);
    return r;
}

// Pen and font are left changed on purpose for the text drawn next. Bold is set both ways, since
// the painter may still carry it from a cell of the current row.
void PintarFundoLinha(QPainter& canvas, const QRect& celula, int colunaDados, bool negritoNaAtual,
                      int registro, bool sobre, bool atual, bool vazia)
{
    QFont f = canvas.font();
    if (vazia) {
        canvas.fillRect(celula, CorBranca);
        canvas.setPen(CorTexto);
        f.setBold(false);
        canvas.setFont(f);
        return;
    }
    // Current row wins over hover, and hover over the zebra. Records 1, 3, 5 take the odd colour;
    // record 0, no row, stays white.
    const QColor fundo = atual ? CorLinhaAtual : sobre ? CorLinhaSobre : (registro % 2 == 1) ? CorLinhaImpar : CorBranca;
    canvas.fillRect(celula, fundo);
    canvas.setPen(CorTexto);
    f.setBold(negritoNaAtual && atual);
    canvas.setFont(f);
    MarcarLinhaAtual(canvas, celula, colunaDados, atual);
}

void PintarFundoLinhaComRealce(QPainter& canvas, const QTableView* grade, const QRect& celula,
                               int colunaDados, bool negritoNaAtual, bool atual)
{
    FundoDaGrade(canvas, grade, celula, colunaDados, negritoNaAtual, atual, true);
}

void PintarFundoLinhaSemRealce(QPainter& canvas, const QTableView* grade, const QRect& celula,
                               int colunaDados, bool negritoNaAtual, bool atual)
{
    FundoDaGrade(canvas, grade, celula, colunaDados, negritoNaAtual, atual, false);
}

void MarcarLinhaAtual(QPainter& canvas, const QRect& celula, int colunaDados, bool atual)
{
    if (atual && colunaDados == 0)
        canvas.fillRect(QRect(celula.left(), celula.top(), kLarguraMarca, celula.height()), CorFoco);
}

void DesenharTextoPadrao(QPainter& canvas, const QRect& celula, const QString& texto, Qt::Alignment alinhamento)
{
    // Only the horizontal part of the column's alignment is used; the text is centred vertically
    // whatever the column says.
    Escrever(canvas, celula.adjusted(kMargemTexto, kMargemTexto, -kMargemTexto, -kMargemTexto), texto,
             (alinhamento & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void DesenharCelulaNumerica(QPainter& canvas, const QTableView* grade, const QRect& celula,
                            const QModelIndex& indice, QStyle::State estado, Qt::Alignment alinhamento)
{
    const Campo* campo = CampoDaColuna(grade, indice.column());
    if (!EhCampoDecimal(campo) || AlinhadoAEsquerda(alinhamento)) {
        TextoPadraoComMarca(canvas, celula, indice, alinhamento, CelulaNaLinhaAtual(grade, celula, estado));
        return;
    }
    // No mark is drawn on this path; in the first column it is the one the background routine
    // painted.
    DecimalADireita(canvas, celula, campo, indice.row());
}

void DesenharCelulaFormatada(QPainter& canvas, const QTableView* grade, const QRect& celula,
                             const QModelIndex& indice, QStyle::State estado, Qt::Alignment alinhamento)
{
    const Campo* campo = CampoDaColuna(grade, indice.column());
    if (!EhCampoNumericoOuData(campo) || AlinhadoAEsquerda(alinhamento)) {
        TextoPadraoComMarca(canvas, celula, indice, alinhamento, CelulaNaLinhaAtual(grade, celula, estado));
        return;
    }
    const TTextoCelula t = TextoDaCelula(campo, indice.row());
    canvas.save();
    if (t.zero)
        canvas.setPen(CorZeroGrade);
    // Money goes right; other decimals, integers and dates are centred, even in a right-aligned
    // column.
    Escrever(canvas, celula.adjusted(kMargemTexto, kMargemTexto, -kMargemTexto, -kMargemTexto), t.texto, EhCampoDeDinheiro(campo) ? kEstiloDireita : kEstiloCentro);
    canvas.restore();
}

void DesenharCelulaEh(QPainter& canvas, const QTableView* grade, const QRect& celula,
                      const QModelIndex& indice, QStyle::State estado, Qt::Alignment alinhamento,
                      const QString* textoDaLista)
{
    const bool atual = CelulaNaLinhaAtualEh(grade, celula, estado);
    // A lookup text comes before the field's kind, so a column with a decimal key shows its list
    // text and not the number.
    if (textoDaLista) {
        DesenharTextoPadrao(canvas, celula, *textoDaLista, alinhamento);
        MarcarLinhaAtual(canvas, celula, indice.column(), atual);
        return;
    }
    const Campo* campo = CampoDaColuna(grade, indice.column());
    if (EhCampoDecimal(campo) && !AlinhadoAEsquerda(alinhamento)) {
        DecimalADireita(canvas, celula, campo, indice.row());
        return;
    }
    TextoPadraoComMarca(canvas, celula, indice, alinhamento, atual);
}

Qt::Alignment AlinhamentoDoTitulo(const Campo* campo, Qt::Alignment alinhamentoDaColuna)
{
    if (!EhCampoNumericoOuData(campo) || AlinhadoAEsquerda(alinhamentoDaColuna))
        return {};
    return (EhCampoDeDinheiro(campo) ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter;
}

void PintarSeloNaCelula(QPainter& canvas, const QRect& celula, const QString& texto, const QColor& cor)
{
    const QRect r = celula.adjusted(4, 3, -4, -3);
    canvas.save();
    PintarRetanguloArredondado(canvas, r, 6, cor, cor, 255, 1); // corner 12: a radius of 6
    canvas.setPen(CorBranca);
    canvas.setFont(FonteDoTema(10, true));
    Escrever(canvas, r, texto, kEstiloCentro);
    canvas.restore();
}

// The grid must not be null here; DistribuirLarguras checks it first.
int LarguraDisponivel(const QTableView* grade)
{
    const QHeaderView* indicador = grade->verticalHeader();
    const int larguraIndicador = indicador->isVisible() ? indicador->width() : 0;
    const int cliente = grade->viewport()->width() + larguraIndicador;
    // A client width of 50 or less is taken as not laid out yet, and the grid's own width is used
    // instead.
    int disponivel = cliente <= 50 ? grade->width() : cliente;
    const int barra = grade->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grade);
    // Less than a bar's width between grid and client means no bar is showing, so its room is set
    // aside now. With a grid of 800, a client of 798 and a bar of 17, 781 remain.
    if (grade->width() - cliente < barra)
        disponivel -= barra;
    if (larguraIndicador > 0)
        disponivel -= kIndicador;
    return disponivel;
}

std::vector<int> LargurasPorPeso(int livre, const std::vector<int>& pesos)
{
    std::vector<int> larguras;
    const int n = int(pesos.size());
    int soma = 0;
    for (int p : pesos)
        soma += p;
    if (n == 0 || soma <= 0)
        return larguras;
    // In a narrow grid the free width is raised: three columns with 100 free share 270 and run
    // past the visible area.
    livre = std::max(livre, n * kLivrePorColuna);
    int resto = livre;
    for (int i = 0; i < n; ++i) {
        // The last column takes what rounding left over: 301 over weights 1, 1, 1 gives 100, 100,
        // 101. The 64-bit product keeps a large weight from overflowing.
        int w = (i == n - 1) ? resto : int(qint64(pesos[size_t(i)]) * livre / soma);
        // The floor can push the sum above the free width: 180 over weights 10 and 1 gives 163 and
        // 60.
        w = std::max(w, kMinimoPorColuna);
        resto -= w;
        larguras.push_back(w);
    }
    return larguras;
}

void DistribuirLarguras(QTableView* grade, const QString& pesos)
{
    if (!grade || !grade->model() || grade->model()->columnCount() == 0)
        return;
    const int disponivel = LarguraDisponivel(grade);
    QHash<QString, QString> lista;
    for (const QString& par : pesos.split(QLatin1Char(';'))) {
        const int igual = par.indexOf(QLatin1Char('='));
        // A pair without a name or an equals sign is skipped; when a name is repeated, the last
        // weight counts.
        if (igual > 0)
            lista.insert(par.left(igual).trimmed().toUpper(), par.mid(igual + 1));
    }
    int fixo = 0;
    std::vector<int> colunas, valores;
    for (int c = 0; c < grade->model()->columnCount(); ++c) {
        if (grade->isColumnHidden(c))
            continue;
        const Campo* campo = CampoDaColuna(grade, c);
        const QString chave = campo ? campo->nome().trimmed().toUpper() : QString();
        const auto it = lista.constFind(chave);
        // Columns not listed, or without a field, keep their width, plus one pixel for the grid
        // line. Hidden ones take no part at all.
        if (chave.isEmpty() || it == lista.constEnd()) {
            fixo += grade->columnWidth(c) + 1;
            continue;
        }
        bool ok = false;
        const int peso = it->trimmed().toInt(&ok);
        colunas.push_back(c);
        // A weight that is not a whole number counts as 1, so "NOME=" still gives the column a
        // share.
        valores.push_back(ok ? peso : 1);
    }
    // One more pixel per shared column is held back for its line. With 761 available, one unlisted
    // column of 100 and weights 3 and 1, 658 are shared as 493 and 165.
    const std::vector<int> larguras =
        LargurasPorPeso(disponivel - fixo - int(colunas.size()), valores);
    // The loop runs over the widths, not the columns, because the list comes back empty when no
    // column matched or the weights add up to 0 or less; the columns then stay as they are.
    for (size_t i = 0; i < larguras.size(); ++i)
        grade->setColumnWidth(colunas[i], larguras[i]);
}

} // namespace kalvo
