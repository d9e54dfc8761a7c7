/*
 * Turns amounts, counts and texts into what the payment screen shows, with no state between calls.
 * Money goes through Centavos into whole cents, is split or rounded as integers, and DeCentavos
 * turns it back, so banknote and drawer sums carry no fraction. Layout functions take sizes and
 * return rectangles or widths; BordaDoGrupoEsquerdo yields the edge LarguraDosBotoesFinais needs.
 * TextoDoCupomSimulado builds the coupon line by line on the 40-column helpers near the end.
 */
#include "checkout/tela/uRegrasDaTelaDePagamento.h"

#include "base/TextoBR.h"

#include <algorithm>

namespace kalvo {

namespace {

// Rounds to two places first, so the division drops nothing. DeCentavos is the inverse, and both
// need Escala to be a multiple of 100.
qint64 Centavos(Currency v)
{
    return v.Arredondado(2).Raw() / (Currency::Escala / 100);
}

Currency DeCentavos(qint64 c)
{
    return Currency::FromRaw(c * (Currency::Escala / 100));
}

// Division rounded up, for a >= 0 and b > 0: Teto(3701, 500) is 8.
qint64 Teto(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

} // namespace

// Candidates are tried in order of preference and sorted only at the end, because the cap of five
// keeps the first ones found. A base of 37,00 gives 40, 50, 100 and 200; 37,50 also gives 38.
std::vector<Currency> CedulasSugeridas(Currency base)
{
    std::vector<qint64> lista;
    const qint64 b = Centavos(base);
    const qint64 k = b + 1; // every candidate must exceed the base
    auto tentar = [&](qint64 c) {
        if (c > b && lista.size() < 5 && std::find(lista.begin(), lista.end(), c) == lista.end())
            lista.push_back(c);
    };
    for (qint64 g : {1, 5, 10, 20, 50, 100}) {
        if (g == 1 && k % 100 == 1)
            continue; // a whole base: one real more is no banknote anyone hands over
        // The next multiple of g reais above the base: for 37,00 and g = 5, 500 * 8 = 4000 cents.
        tentar(100 * g * Teto(k, 100 * g));
    }
    for (qint64 n : {2, 5, 10, 20, 50, 100, 200})
        tentar(n * 100);
    // From 200 reais up no single note exceeds the base, so the next multiple of 200 is offered:
    // 250,00 gives 400.
    tentar(20000 * Teto(k, 20000));
    std::sort(lista.begin(), lista.end());
    std::vector<Currency> r;
    for (qint64 c : lista)
        r.push_back(DeCentavos(c));
    return r;
}

QString TextoDaCedula(Currency valor)
{
    const bool inteiro = Centavos(valor) % 100 == 0;
    return FormatarNumero(valor, inteiro ? 0 : 2);
}

// 8,75 gives one each of 5, 2, 1,00, 0,50 and 0,25. Zero or negative change gives an empty list.
QStringList LinhasDaGaveta(Currency troco)
{
    static const qint64 notas[] = {20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 25, 10, 5, 1};
    QStringList r;
    qint64 resto = Centavos(troco);
    for (qint64 n : notas) {
        if (r.size() == 6 || resto <= 0)
            break;
        const qint64 q = resto / n;
        if (q == 0)
            continue;
        resto -= q * n;
        const QString nota = FormatarNumero(DeCentavos(n), n >= 200 ? 0 : 2);
        r << QStringLiteral("%1 x  R$ %2").arg(q).arg(nota);
    }
    return r;
}

// The result has one entry per input, so positions match. Only the first letter is tried:
// "Dinheiro", "Desconto", "Cartao" give "D", "", "C".
QStringList TeclasDosAtalhos(const QStringList& atalhos)
{
    QStringList r;
    QString dadas;
    for (const QString& a : atalhos) {
        const QString t = a.trimmed();
        QString tecla;
        if (!t.isEmpty()) {
            const QChar c = t.at(0).toUpper();
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z') && !dadas.contains(c)) {
                tecla = c;
                dadas += c;
            }
        }
        r << tecla;
    }
    return r;
}

// Matching is case-sensitive. A, C and E match on the first letter alone, so longer codes starting
// with them count too; the others must match whole.
QString GlifoDoTipo(const QString& tipo)
{
    const QString t = tipo.trimmed();
    auto g = [](char16_t c) { return QString(QChar(c)); };
    if (t.isEmpty() || t == QLatin1String("T"))
        return g(0xE719);
    if (t == QLatin1String("D"))
        return g(0xE1D7);
    if (t == QLatin1String("I"))
        return g(0xED14);
    const QChar p = t.at(0);
    if (p == QLatin1Char('A') || p == QLatin1Char('C') || p == QLatin1Char('E'))
        return g(0xE8C7);
    if (t == QLatin1String("O") || t == QLatin1String("P") || t == QLatin1String("R"))
        return g(0xE8EC);
    if (t == QLatin1String("B") || t == QLatin1String("Q") || t == QLatin1String("X"))
        return g(0xE825);
    if (t == QLatin1String("F") || t == QLatin1String("V"))
        return g(0xE77B);
    return g(0xE13C);
}

// Five cards in 500 x 200 make three rows of height 60, 235 wide, at x 10 and 255. An odd last
// card stands on the left.
std::vector<QRect> ArrumarCartoes(int quantos, int largura, int altura, int larguraDaBarra)
{
    std::vector<QRect> r;
    if (quantos <= 0)
        return r;
    const int gap = 10;
    const int linhas = (quantos + 1) / 2;
    const int h = std::clamp((altura - (linhas - 1) * gap) / linhas, 42, 72);
    // At the minimum height of 42 the rows may still overflow; the scroll bar then takes its width
    // before the columns are measured.
    int util = largura;
    if (linhas * h + (linhas - 1) * gap > altura)
        util -= larguraDaBarra + 2;
    const int w = std::min((util - gap) / 2, 235);
    const int esq = std::max((util - 2 * w - gap) / 2, 0);
    const int topo = std::max((altura - linhas * h - (linhas - 1) * gap) / 2, 0);
    for (int i = 0; i < quantos; ++i)
        r.emplace_back(esq + (i % 2) * (w + gap), topo + (i / 2) * (h + gap), w, h);
    return r;
}

int IndiceSelecionado(int indice, int quantos)
{
    if (quantos <= 0)
        return -1;
    // % keeps the sign of a negative number, so the index is raised first: -1 of 5 becomes 4.
    while (indice < 0)
        indice += quantos;
    return indice % quantos;
}

// A missing amount is tested first and wins over any change. Only change makes the field read-only
// and filled.
TVestidoDoCampo VestidoDoCampo(Currency falta, Currency recebido, Currency troco)
{
    const Currency zero;
    if (falta > zero)
        return recebido > zero ? TVestidoDoCampo{QStringLiteral("AINDA FALTA"), QColor(0xDC3545), false, false, falta, true}
                               : TVestidoDoCampo{QStringLiteral("A RECEBER"), QColor(0x0D6EFD), false, false, falta, true};
    if (troco > zero)
        return {QStringLiteral("TROCO"), QColor(0x0D6EFD), true, true, troco, false};
    return {QStringLiteral("A RECEBER"), QColor(0x198754), false, false, zero, true};
}

// With values 10, 0, 5 and the current card at 1, the answer is 2. The range test must come before
// the indexing.
std::optional<int> CartaoADesfazer(const std::vector<Currency>& valores, int corrente)
{
    const Currency zero;
    if (corrente >= 0 && corrente < int(valores.size()) && valores[corrente] > zero)
        return corrente;
    for (int i = int(valores.size()) - 1; i >= 0; --i)
        if (valores[i] > zero)
            return i;
    return std::nullopt;
}

std::optional<Currency> ExcessoRecusado(const QString& tipo, Currency digitado, Currency falta, Currency naForma)
{
    // The typed value replaces what the card holds, so that part is free again: 20 missing plus 10
    // on the card leaves room for 30.
    const Currency cabe = falta + naForma;
    if (tipo.trimmed() != QLatin1String("D") && digitado > cabe + Currency::FromRaw(50))
        return cabe;
    return std::nullopt;
}

int LarguraDosBotoesFinais(int larguraDoRodape, int borda)
{
    borda = std::max(borda, 12);
    // The floor of 86 is applied last and wins in a narrow footer. A footer of 440 with the edge
    // at 200 gives 103.
    return std::max(std::min(131, (larguraDoRodape - borda - 34) / 2), 86);
}

// Two panels give 44 + 2 * 54 + 8 = 160; none gives 44.
int AlturaDoResumo(int paineisVisiveis)
{
    int topo = paineisVisiveis > 0 ? 44 : 36;
    topo += paineisVisiveis * (50 + 4);
    return topo + 8;
}

double ProgressoDoRecebido(Currency recebido, Currency total)
{
    // Keeps a zero total out of the division.
    if (total <= Currency())
        return 0;
    return std::min(1.0, double(recebido.Raw()) / double(total.Raw()));
}

int PercentualLimitado(int percentual)
{
    return std::clamp(percentual, 0, 100);
}

QColor CorDoProgresso(int percentual)
{
    return PercentualLimitado(percentual) >= 100 ? QColor(0x198754) : QColor(0x0D6EFD);
}

QString SubtituloDaVenda(qint64 venda, const QString& cliente, const QString& nome)
{
    QString quem = cliente.trimmed();
    if (quem.isEmpty())
        quem = nome.trimmed();
    if (quem.isEmpty())
        quem = QStringLiteral("Consumidor Final");
    // The name is inserted last, so a "%1" inside it stays plain text.
    return QStringLiteral("Venda nº %1  ·  %2  ·  F2 troca o cliente").arg(venda).arg(quem);
}

namespace {

const int kColunas = 40;

QString Regua()
{
    return QString(kColunas, u'-');
}

// Left and right texts on one line 40 wide, at least one blank between them.
QString Par(const QString& esquerda, const QString& direita)
{
    // Nothing is cut here: texts longer than 39 together push the line past 40, so callers shorten
    // names first.
    const int brancos = std::max(1, kColunas - int(esquerda.size()) - int(direita.size()));
    return esquerda + QString(brancos, u' ') + direita;
}

QString Dinheiro(Currency v)
{
    return FormatFloatBR(QStringLiteral("#,##0.00"), v);
}

} // namespace

QString TextoDoCupomSimulado(const TCupomSimulado& c)
{
    QStringList l;
    l << c.Razao.trimmed().left(kColunas);
    l << QStringLiteral("CNPJ ") + c.Cnpj;
    l << Regua() << QStringLiteral("CUPOM NAO FISCAL - SIMULACAO");
    l << Par(QStringLiteral("Venda %1").arg(c.Venda), c.Quando.toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    // The label takes 9 columns, leaving 31 of the 40.
    l << QStringLiteral("Cliente: ") + c.Cliente.trimmed().left(31);
    l << Regua() << QStringLiteral("ITEM DESCRICAO            QTD    VALOR") << Regua();
    int n = 0;
    // Widths 3, 20, 5 and 8 plus three blanks make 39 columns; a longer number widens its line
    // instead of being cut.
    for (const auto& i : c.Itens)
        // Pieces joined, not arg(): a description may hold "%2".
        l << QString::number(++n).rightJustified(3) + u' ' + i.Descricao.trimmed().left(20).leftJustified(20) + u' ' +
                 FormatFloatBR(QStringLiteral("#,##0.##"), i.Qtd).rightJustified(5) + u' ' +
                 Dinheiro(i.Total).rightJustified(8);
    l << Regua() << Par(QStringLiteral("SUBTOTAL"), Dinheiro(c.Subtotal));
    if (c.Desconto > Currency())
        l << Par(QStringLiteral("DESCONTO"), QStringLiteral("-") + Dinheiro(c.Desconto));
    if (c.Acrescimo > Currency())
        l << Par(QStringLiteral("ACRESCIMO"), Dinheiro(c.Acrescimo));
    l << Par(QStringLiteral("TOTAL"), Dinheiro(c.Total));
    l << QString();
    for (const auto& p : c.Pagamentos)
        if (p.Valor > Currency())
            l << Par(p.Forma.trimmed().left(24), Dinheiro(p.Valor));
    if (c.Troco > Currency())
        l << Par(QStringLiteral("TROCO"), Dinheiro(c.Troco));
    l << Regua() << QStringLiteral("    Obrigado pela preferencia!");
    return l.join(u'\n');
}

QString DestinoDoCupom(bool terminalImprime)
{
    return terminalImprime
               ? QStringLiteral("Ao fechar a venda, o cupom sai na impressora deste caixa.")
               : QStringLiteral("Ao fechar a venda, o caixa pergunta: imprimir, mandar por WhatsApp ou nenhum dos dois.");
}

int BordaDoGrupoEsquerdo(const std::vector<QRect>& botoesVisiveis)
{
    int borda = 12;
    // x + width is used because QRect::right() is one less.
    for (const auto& r : botoesVisiveis)
        borda = std::max(borda, r.x() + r.width());
    return borda;
}

} // namespace kalvo
