// The NF-e editor's rules without a database: each routine reads one of the form's tables.

#include "nfe_form/uRegrasEditorNFe.h"

#include <cmath>

namespace kalvo {

namespace {

// Quantities are doubles, so sums such as 0.1 + 0.2 and 0.3 differ in their last bits. Differences
// below this count as no change and produce no stock movement.
constexpr double kQuaseZero = 0.000001;

// The states whose note may still be saved. It does not trim, so callers pass the code already
// trimmed.
bool Editavel(const QString& s)
{
    return s == QLatin1String("1") || s == QLatin1String("4");
}

// Turns a change of quantity into a positive amount and a direction. On an exit note, 5 written
// off and 3 now gives 2 with "E", stock coming back; 3 and then 5 gives 2 with "S". Callers drop
// unchanged quantities first, since a zero difference would come out as a return of 0.
TMovimentoDoGravar Movimento(qint64 produto, qint64 grade, qint64 lote, double registrado, double atual, QChar direcao)
{
    const double diferenca = atual - registrado;
    const QChar volta = direcao == u'E' ? u'S' : u'E';
    return {produto, grade, lote, std::fabs(diferenca), diferenca > 0 ? direcao : volta, registrado, atual};
}

// Reads back what ChaveProdutoGrade writes: "1523|7" gives 1523 and 7. Without a bar, indexOf
// gives -1, for which left returns the whole text, and the grade is 0.
void ProdutoEGrade(const QString& chave, qint64& produto, qint64& grade)
{
    const int barra = chave.indexOf(u'|');
    produto = chave.left(barra).toLongLong();
    grade = barra < 0 ? 0 : chave.mid(barra + 1).toLongLong();
}

} // namespace

// An unknown or blank state falls to the locked side: nothing is open and the grids are read-only.
// For "4", NumeroESerie is true while Travado stays true as well.
TEdicaoDaSituacao EdicaoDaSituacao(const QString& situacao)
{
    const QString s = situacao.trimmed();
    TEdicaoDaSituacao e;
    e.Aberta = s == QLatin1String("1");
    e.NumeroESerie = Editavel(s);
    e.GradesSomenteLeitura = !e.Aberta;
    e.Travado = !e.Aberta;
    return e;
}

// The first case that fits wins. The saved message goes ahead of the key, so an editable note that
// was just saved shows it even if it already has a key; a note with unsaved changes falls through
// to the key texts.
TLinhaDaChave LinhaDaChave(const QString& situacao, bool precisaGravar, const QDateTime& gravadaEm,
                           const QString& chave, const QString& protocolo)
{
    const QString c = chave.trimmed(), p = protocolo.trimmed();
    const QString ponto = QStringLiteral("   ·   ");
    if (Editavel(situacao.trimmed()) && !precisaGravar && gravadaEm.isValid())
        return {QStringLiteral("Gravada às ") + gravadaEm.toString(QStringLiteral("hh:mm")) + ponto
                    + QStringLiteral("pronta para transmitir (F3)"),
                "#198754", true};
    if (c.isEmpty())
        return {QStringLiteral("Sem chave de acesso: a nota ainda não foi transmitida")};
    if (!p.isEmpty())
        return {QStringLiteral("Chave ") + c + ponto + QStringLiteral("Protocolo ") + p};
    return {QStringLiteral("Chave ") + c};
}

bool LinhaDeLancamentoPendente(bool painelHabilitado, const QString& textoDoProduto)
{
    return painelHabilitado && !textoDoProduto.trimmed().isEmpty();
}

// Returns the first reason not to save, or nothing when saving may go on. The state is tested
// first because the remaining advice is useless on a note that can no longer change.
std::optional<TRecusaDaGravacao> RecusaDaGravacao(const TNotaNaGravacao& n)
{
    const QString s = n.Situacao.trimmed();
    const QString abortada = QStringLiteral("gravacao abortada");
    if (!Editavel(s)) {
        TRecusaDaGravacao r{QStringLiteral("gravacao recusada"),
                            QStringLiteral("NF-e ") + n.Numero + QStringLiteral(" na situacao ") + s,
                            QStringLiteral("Nota já emitida"),
                            QStringLiteral("Esta NF-e já foi emitida e não pode ser alterada nem gravada de novo.")};
        r.Emitida = true;
        return r;
    }
    // Comes before the test for items, so an operator whose only product is still in the entry
    // pane is told to confirm it rather than that the note has no items.
    if (n.LancamentoPendente) {
        const QString texto = n.TextoDoLancamento.trimmed();
        TRecusaDaGravacao r{
            abortada, QStringLiteral("produto na linha de lancamento sem confirmar: ") + texto,
            QStringLiteral("Item sem confirmar"),
            QStringLiteral("O produto \"") + texto
                + QStringLiteral("\" está na linha de lançamento, mas ainda não entrou na nota.\r\n\r\n"
                                 "Tecle Enter no preço para lançá-lo, ou apague a linha, e grave de novo.")};
        r.FocarLancamento = true;
        return r;
    }
    if (!n.TemItens)
        return TRecusaDaGravacao{abortada, QStringLiteral("NF-e sem itens"), QStringLiteral("Falta preencher"),
                                 QStringLiteral("Informe os itens da NF-e")};
    // a blank finality is the column's default, a normal note
    const QString finalidade = n.Finalidade.trimmed();
    // Any finality other than blank or "0" needs a referenced key: "3" with an empty reference is
    // refused, "3" with one passes.
    if (!finalidade.isEmpty() && finalidade != QLatin1String("0") && n.Referencia.trimmed().isEmpty())
        return TRecusaDaGravacao{abortada,
                                 QStringLiteral("finalidade ") + finalidade + QStringLiteral(" sem chave referenciada"),
                                 QStringLiteral("Falta preencher"), QStringLiteral("Informe a chave referenciada")};
    return std::nullopt;
}

// Offers nothing unless both datasets are open and the note is being inserted or is in state "1".
TOfertaDeFechamento OfertaDeFechamento(const TNotaNoFechamento& n)
{
    if (!n.CabecalhoAberto || !n.ItensAbertos || !(n.Inserindo || n.Situacao.trimmed() == QLatin1String("1")))
        return ofNenhuma;
    // A refused note with items is offered for deletion only once it exists as a saved row; while
    // inserting, it falls through to no offer. A note without items is offered as empty in either
    // case.
    if (n.TemItens && n.Recusada && !n.Inserindo)
        return ofExcluirRecusada;
    return n.TemItens ? ofNenhuma : ofExcluirVazia;
}

// For an item of 30.00 in a sum of 90.00, a value of 10.00 gives 3.33. Each share is rounded
// alone, so three such items add up to 9.99 and the missing cent is left to the caller. The guard
// also avoids dividing by zero.
Currency ParcelaProporcional(Currency totalDoItem, Currency valor, Currency somaDosTotais)
{
    if (somaDosTotais <= Currency())
        return {};
    return Currency::Proporcao(valor, totalDoItem, somaDosTotais, 2);
}

// A grade of zero or below is written as 0, so items without size or colour share one key per
// product. ProdutoEGrade depends on this format.
QString ChaveProdutoGrade(qint64 produto, qint64 grade)
{
    return QString::number(produto) + u'|' + QString::number(grade > 0 ? grade : 0);
}

QChar DirecaoDaNota(const QString& movimento)
{
    const QString m = movimento.trimmed().toUpper();
    return m.startsWith(u'E') ? QChar(u'E') : QChar(u'S');
}

// Compares two snapshots and returns only the differences, so saving an unchanged note moves no
// stock. With {"1523|0": 5} written off, {"1523|0": 3, "40|2": 1} held now and direction "S", the
// result is 2 of product 1523 with "E", then 1 of product 40, grade 2, with "S".
std::vector<TMovimentoDoGravar> MovimentosDoGravar(const TBaixadoPorChave& registrado, const TBaixadoPorChave& atual,
                                                   QChar direcao)
{
    std::vector<TMovimentoDoGravar> r;
    qint64 produto = 0, grade = 0;
    for (const auto& [chave, antes] : registrado) {
        const auto it = atual.find(chave);
        const double agora = it == atual.end() ? 0 : it->second;
        if (std::fabs(agora - antes) < kQuaseZero)
            continue;
        ProdutoEGrade(chave, produto, grade);
        r.push_back(Movimento(produto, grade, 0, antes, agora, direcao));
    }
    for (const auto& [chave, agora] : atual) {
        // Keys written off before were settled by the first loop; without this test they would be
        // moved a second time, in full.
        if (registrado.count(chave) || std::fabs(agora) < kQuaseZero)
            continue;
        ProdutoEGrade(chave, produto, grade);
        r.push_back(Movimento(produto, grade, 0, 0, agora, direcao));
    }
    return r;
}

std::vector<TMovimentoDoGravar> MovimentosDosLotes(const TBaixadoPorLote& registrado, const TBaixadoPorLote& atual,
                                                   QChar direcao)
{
    // The union of lots from both sides. It supplies only the lot numbers and their product; its
    // Qtd is not used, because for a lot known to both it would still be the old quantity.
    std::map<qint64, TLoteBaixado> todos = registrado;
    for (const auto& [lote, l] : atual)
        todos[lote].Produto = l.Produto; // the items name the lot's product when they still hold it
    std::vector<TMovimentoDoGravar> r;
    for (const auto& [lote, l] : todos) {
        const auto a = atual.find(lote);
        const auto g = registrado.find(lote);
        // A lot absent from one side counts as 0 there, so a removed lot returns its whole
        // quantity and a new one moves all of it.
        const double agora = a == atual.end() ? 0 : a->second.Qtd;
        const double antes = g == registrado.end() ? 0 : g->second.Qtd;
        if (std::fabs(agora - antes) < kQuaseZero)
            continue;
        r.push_back(Movimento(l.Produto, 0, lote, antes, agora, direcao));
    }
    return r;
}

// " 3 " gives 3, while "", "0", "-1" and "2,5" give no value, which the caller must tell apart
// from a count.
std::optional<int> ContagemDeParcelas(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok || n < 1)
        return std::nullopt;
    return n;
}

QString TextoDaContagemInvalida()
{
    return QStringLiteral("Informe o número de parcelas: um número inteiro, de 1 para cima. As parcelas da nota "
                          "ficaram como estavam.");
}

// Dividing 100.00 by 3 gives 33.33, 33.33 and 33.34, due 30, 60 and 90 days after today. A count
// below 1 gives an empty list and avoids a division by zero.
std::vector<TParcelaNFe> DividirFatura(Currency total, int parcelas, const QDate& hoje)
{
    std::vector<TParcelaNFe> r;
    if (parcelas < 1)
        return r;
    const Currency parcela = Currency::Quociente(total, parcelas, 2, arABNT);
    Currency lancado;
    for (int i = 1; i <= parcelas; ++i) {
        // The last parcel is what remains of the total, not another quotient; otherwise the
        // rounded parcels would not add up to the invoice.
        const Currency valor = i == parcelas ? total - lancado : parcela;
        lancado += valor;
        r.push_back({QString::number(i).rightJustified(3, u'0'), hoje.addDays(30 * i), valor});
    }
    return r;
}

// Collects a line for every field that fails, so the operator sees them together, with at most one
// line per field. A title due today passes, and a value that is missing gets a different text from
// one that is zero or negative.
QStringList ErrosDoTitulo(const TTituloNFe& t, const QDate& hoje)
{
    QStringList e;
    if (!t.Cliente || *t.Cliente <= 0)
        e << QStringLiteral("• Cliente não informado");
    if (!t.Documento)
        e << QStringLiteral("• Número do documento não informado");
    else if (t.Documento->trimmed().isEmpty())
        e << QStringLiteral("• Documento não pode ser vazio");
    if (!t.Vencimento.isValid())
        e << QStringLiteral("• Data de vencimento não informada");
    else if (hoje > t.Vencimento)
        e << QStringLiteral("• Data de vencimento não pode ser retroativa");
    if (!t.Valor)
        e << QStringLiteral("• Valor não informado");
    else if (*t.Valor <= Currency())
        e << QStringLiteral("• Valor deve ser maior que zero");
    return e;
}

} // namespace kalvo
