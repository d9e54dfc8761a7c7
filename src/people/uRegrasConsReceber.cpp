/*
 * Builds and runs the receivables list: one filter becomes SQL conditions with their parameters,
 * which feed both the grid's query and the totals on the status cards. The card index,
 * TFiltroReceber::situacao, runs through it all, choosing the extra condition, the date column of
 * the period and the elements shown. Column positions do the same for search, order and hints, so
 * the tables here must keep the order of the cr constants. The last functions mark titles in the
 * open list, recording which user marked them.
 */
#include "people/uRegrasConsReceber.h"

#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
#include "people/consulta/uBuscaDePessoas.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QLocale>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");

// 0xffRRGGBB, as QColor reads it.
constexpr quint32 Rgb(int r, int g, int b)
{
    return 0xff000000u | quint32(r) << 16 | quint32(g) << 8 | quint32(b);
}

struct TCobranca {
    const char* letra;
    const char* nome;
};
// Order matters to the search by name, which takes the first entry whose name begins with the
// typed text.
const TCobranca kCobrancas[] = {{"T", "Carteira"}, {"C", "Cheque"}, {"R", "Cartão"}, {"B", "Boleto"}};

constexpr quint32 kVerde = Rgb(0x19, 0x87, 0x54);
constexpr quint32 kVermelho = Rgb(0xDC, 0x35, 0x45);
constexpr quint32 kAmbar = Rgb(0xB9, 0x89, 0x00);
constexpr quint32 kAzul = Rgb(0x0D, 0x6E, 0xFD);

QString L(const char* t)
{
    return QString::fromUtf8(t);
}

// The column a numeric search compares, for the value columns.
const char* ColunaDeValor(int idx)
{
    // Null does double duty: ColunaDeValorReceber reads it as "not a value column", and the search
    // then adds no condition.
    switch (idx) {
    case crValor:
        return "CR.VALOR";
    case crDesconto:
        return "CR.DESCONTO";
    case crJuros:
        return "CR.JUROS";
    case crVRecebido:
        return "CR.VRECEBIDO";
    case crSaldo:
        return "CR.VL_RESTANTE";
    default:
        return nullptr;
    }
}

// A template because the list and the totals use different query classes. Money takes its own
// call, so that it is bound as Currency and not through a QVariant.
template <typename Q>
void Aplicar(Q& q, const std::vector<TParametroReceber>& ps)
{
    for (const auto& p : ps) {
        if (p.moeda)
            q.paramMoeda(p.nome, *p.moeda);
        else
            q.param(p.nome, p.valor);
    }
}

} // namespace

// The position is the card index used by the filter. The conditions are pasted into SQL as they
// are, so they must stay constants and use the alias CR. A title due today is in neither A VENCER
// nor VENCIDAS.
const std::array<TCartaoReceber, kQtdCartoesReceber>& CartoesReceber()
{
    static const std::array<TCartaoReceber, kQtdCartoesReceber> c{{
        {"TODAS", "1 = 1", Rgb(0x6C, 0x75, 0x7D)},
        {"A VENCER", "CR.DTVENCIMENTO > current_date and CR.SITUACAO <> 'T'", kAzul},
        {"VENCE HOJE", "CR.DTVENCIMENTO = current_date and CR.SITUACAO <> 'T'", kAmbar},
        {"VENCIDAS", "CR.DTVENCIMENTO < current_date and CR.SITUACAO <> 'T'", kVermelho},
        {"RECEBIDAS", "CR.SITUACAO = 'T'", kVerde},
    }};
    return c;
}

QString NomeDaCobrancaReceber(const QString& letra)
{
    for (const auto& c : kCobrancas)
        if (letra == QLatin1String(c.letra))
            return L(c.nome);
    return {};
}

// Indexed by the cr constants, so a new column needs the same place here, in the constants and in
// SqlBaseReceber. "Atraso" names the due date because the delay is not stored.
const std::array<TColunaGradeReceber, kQtdColunasReceber>& ColunasReceber()
{
    static const std::array<TColunaGradeReceber, kQtdColunasReceber> c{{
        {" ", "FLAG"},
        {"Número", "CODIGO"},
        {"Situação", "SITUACAO"},
        {"Emissão", "DATA"},
        {"Histórico", "HISTORICO"},
        {"Doc.", "DOC"},
        {"Cobrança", "TIPO"},
        {"Cliente", "RAZAO"},
        {"Vencimento", "DTVENCIMENTO"},
        {"Atraso", "DTVENCIMENTO"},
        {"Valor", "VALOR"},
        {"Desconto", "DESCONTO"},
        {"Juros", "JUROS"},
        {"Vl.Recebido", "VRECEBIDO"},
        {"Recebido Em", "DATA_RECEBIMENTO"},
        {"Saldo", "VL_RESTANTE"},
    }};
    return c;
}

bool ColunaDeDataReceber(int coluna)
{
    return coluna == crEmissao || coluna == crVencimento || coluna == crRecebidoEm;
}
bool ColunaDeValorReceber(int coluna)
{
    return ColunaDeValor(coluna) != nullptr;
}

// Marking is offered on cards 0 to 3, as received titles cannot be marked; the boleto and carnê
// elements also leave out card 0, which mixes in received titles.
TElementosDaSituacao ElementosDaSituacaoReceber(int situacao)
{
    TElementosDaSituacao e;
    e.marcar = situacao >= 0 && situacao <= 3;
    e.aviso = situacao == 3;
    e.boletoCarne = situacao >= 1 && situacao <= 3;
    e.atraso = situacao != kCartaoRecebidas;
    e.recebimento = situacao == 0 || situacao == kCartaoRecebidas;
    return e;
}

QString RotuloDoPeriodoReceber(int situacao)
{
    return situacao == kCartaoRecebidas ? QStringLiteral("Período (recebimento)")
                                        : QStringLiteral("Período (vencimento)");
}

// Both tests are needed: a title not flagged "T" may still have nothing left to receive.
bool TituloMarcavel(const QString& situacao, Currency restante)
{
    return situacao != QLatin1String("T") && restante > Currency();
}

int DiasDeAtraso(const QString& situacao, const QDate& vencimento, const QDate& hoje)
{
    if (situacao == QLatin1String("T") || !vencimento.isValid())
        return 0;
    // Negative before the due date: due on the 10th and seen on the 7th gives -3.
    return int(vencimento.daysTo(hoje));
}

quint32 CorDoAtrasoReceber(int dias)
{
    // Thirty days is still amber; red starts at 31.
    return dias > 30 ? kVermelho : kAmbar;
}

namespace {
// The values index kSelos, so both must keep the same order.
enum class TEstadoTitulo { Recebido, Vencido, Parcial, Aberto };
TEstadoTitulo EstadoDoTitulo(const QString& situacao, const QDate& vencimento, const QDate& hoje)
{
    if (situacao == QLatin1String("T"))
        return TEstadoTitulo::Recebido;
    // Tested before "P", so a part-paid title past its due date shows VENCIDO and not PARCIAL. One
    // due today is not overdue yet.
    if (vencimento.isValid() && vencimento < hoje)
        return TEstadoTitulo::Vencido;
    if (situacao == QLatin1String("P"))
        return TEstadoTitulo::Parcial;
    return TEstadoTitulo::Aberto;
}
struct TSelo {
    const char* texto;
    quint32 cor;
};
const TSelo kSelos[] = {{"RECEBIDO", kVerde}, {"VENCIDO", kVermelho}, {"PARCIAL", kAmbar}, {"EM ABERTO", kAzul}};
} // namespace

QString TextoDaSituacao(const QString& situacao, const QDate& vencimento, const QDate& hoje)
{
    return L(kSelos[int(EstadoDoTitulo(situacao, vencimento, hoje))].texto);
}

quint32 CorDaSituacaoDoTitulo(const QString& situacao, const QDate& vencimento, const QDate& hoje)
{
    return kSelos[int(EstadoDoTitulo(situacao, vencimento, hoje))].cor;
}

QString DicaDaBuscaReceber(int coluna)
{
    // Guards the array access below, where an index out of range would be undefined behaviour.
    if (coluna < 0 || coluna >= kQtdColunasReceber)
        return {};
    const QString titulo = L(ColunasReceber()[coluna].titulo);
    if (ColunaDeDataReceber(coluna))
        return QStringLiteral("Ordenado por ") + titulo
               + QStringLiteral(" -- para estreitar por data, use o período ao lado");
    return QStringLiteral("Localizar por ") + titulo;
}

// Conditions and parameters are added in pairs, since a name without a value, or the reverse,
// would break the query. The card's own condition is left out, so that ContadoresReceber can count
// all the cards from one result.
TCondicoesReceber CondicoesReceber(const TFiltroReceber& f)
{
    TCondicoesReceber c;
    // Starting with a condition keeps the where clause from being empty.
    QStringList w{QStringLiteral("CR.CODIGO > 0")};
    auto par = [&](const QString& nome, const QVariant& v) { c.parametros.push_back({nome, v, std::nullopt}); };
    if (f.cliente > 0) {
        w << QStringLiteral("CR.FKCLIENTE = :CLIENTE");
        par(QStringLiteral("CLIENTE"), f.cliente);
    }
    w << QStringLiteral("CR.FKEMPRESA = :EMPRESA");
    par(QStringLiteral("EMPRESA"), f.empresa);

    const QString texto = f.texto.trimmed();
    if (!texto.isEmpty()) {
        // "silva" becomes "silva%", or "%silva%" when searching by part. The escape character
        // declared in porLike has to match the one EscaparParaLike puts in.
        const QString like =
            (f.porParte ? QStringLiteral("%") : QString()) + EscaparParaLike(texto) + QStringLiteral("%");
        auto porLike = [&](const char* coluna) {
            w << QStringLiteral("%1 like :TEXTO escape '\\'").arg(QLatin1String(coluna));
            par(QStringLiteral("TEXTO"), like);
        };
        switch (f.idx) {
        case crNumero:
            w << QStringLiteral("CR.CODIGO = :TEXTO");
            par(QStringLiteral("TEXTO"), DigitosOuMenosUm(texto).toLongLong());
            break;
        case crHistorico:
            porLike("CR.HISTORICO");
            break;
        case crDoc:
            porLike("CR.DOC");
            break;
        case crCliente:
            porLike("P.RAZAO");
            break;
        case crCobranca:
            // "cart" fits both Carteira and Cartão and finds Carteira, the earlier entry; "cartã"
            // finds Cartão. A text that fits no name adds no condition, leaving the list as wide
            // as before. The inner break leaves this loop, the outer one the switch.
            for (const auto& k : kCobrancas)
                if (L(k.nome).toUpper().startsWith(texto.toUpper())) {
                    w << QStringLiteral("CR.TIPO = :TEXTO");
                    par(QStringLiteral("TEXTO"), QString::fromLatin1(k.letra));
                    break;
                }
            break;
        default:
            // Value columns search from the typed amount upwards: 100 also lists 250.00. Date and
            // status columns have no text search and add nothing.
            if (const char* coluna = ColunaDeValor(f.idx)) {
                const QString numero = TextoNumericoParaFiltro(texto);
                if (!numero.isEmpty()) {
                    w << QStringLiteral("%1 >= :TEXTO").arg(QLatin1String(coluna));
                    // The filter's text has a point for the decimals.
                    c.parametros.push_back(
                        {QStringLiteral("TEXTO"), {}, Currency::FromString(QString(numero).replace(u'.', u','))});
                }
            }
        }
    }

    // Received titles are filtered by the day the money came in, the others by due date, matching
    // RotuloDoPeriodoReceber.
    const QString periodo =
        f.situacao == kCartaoRecebidas ? QStringLiteral("CR.DATA_RECEBIMENTO") : QStringLiteral("CR.DTVENCIMENTO");
    // Either end may be missing, which leaves the period open on that side; both days are
    // included.
    if (f.inicial.isValid()) {
        w << periodo + QStringLiteral(" >= :DATA_INICIAL");
        par(QStringLiteral("DATA_INICIAL"), f.inicial);
    }
    if (f.final.isValid()) {
        w << periodo + QStringLiteral(" <= :DATA_FINAL");
        par(QStringLiteral("DATA_FINAL"), f.final);
    }
    c.where = w.join(QStringLiteral(" and "));
    return c;
}

// The direction applies to the first column only, and the tie-breaker stays ascending. The
// fragments come from this table and never from typed text; a column outside it yields no order
// by.
QString OrdemReceber(int idx, const QString& vOrdem)
{
    struct TOrdem {
        int idx;
        const char* primeira;
        const char* resto;
    };
    static const TOrdem ordens[] = {
        {crNumero, "CR.CODIGO", ""},
        {crSituacao, "CR.SITUACAO", ", CR.DTVENCIMENTO"},
        {crEmissao, "CR.DATA", ", CR.CODIGO"},
        {crHistorico, "CR.HISTORICO", ""},
        {crDoc, "CR.DOC", ""},
        {crCobranca, "CR.TIPO", ", CR.DTVENCIMENTO"},
        {crCliente, "P.RAZAO", ""},
        {crVencimento, "CR.DTVENCIMENTO", ", CR.CODIGO"},
        {crAtraso, "CR.DTVENCIMENTO", ", CR.CODIGO"},
        {crValor, "CR.VALOR", ""},
        {crDesconto, "CR.DESCONTO", ""},
        {crJuros, "CR.JUROS", ""},
        {crVRecebido, "CR.VRECEBIDO", ""},
        {crRecebidoEm, "CR.DATA_RECEBIMENTO", ""},
        {crSaldo, "CR.VL_RESTANTE", ""},
    };
    // Anything other than DESC, empty text included, means ascending.
    const bool desc = vOrdem.trimmed().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    for (const auto& o : ordens) {
        if (o.idx != idx)
            continue;
        // A longer delay is an earlier due date.
        const bool descer = idx == crAtraso ? !desc : desc;
        return QStringLiteral(" order by %1%2%3")
            .arg(QLatin1String(o.primeira), descer ? QStringLiteral(" DESC") : QStringLiteral(" ASC"),
                 QLatin1String(o.resto));
    }
    return {};
}

const QString& SqlBaseReceber()
{
    // Conditions and orders refer to the aliases CR and P, so renaming them here breaks both. The
    // left joins keep titles whose customer or seller is not found.
    static const QString sql = QStringLiteral(
        // The grid's columns first, in its order ("Atraso" reads the due date again).
        "select CR.FLAG, CR.CODIGO, CR.SITUACAO, CR.DATA, CR.HISTORICO, CR.DOC, CR.TIPO, P.RAZAO, CR.DTVENCIMENTO, "
        "CR.DTVENCIMENTO as ATRASO, CR.VALOR, CR.DESCONTO, CR.JUROS, CR.VRECEBIDO, CR.DATA_RECEBIMENTO, "
        "CR.VL_RESTANTE, CR.FKEMPRESA, CR.FKCLIENTE, CR.FK_USUARIO, CR.FK_VENDA, CR.FK_NFE, CR.ID_VENDEDOR, "
        "V.NOME as VENDEDOR, CR.NBOLETO, CR.REGISTRO_STATUS, CR.OBS from CRECEBER CR "
        "left join PESSOA P on P.CODIGO = CR.FKCLIENTE left join VENDEDORES V on V.CODIGO = CR.ID_VENDEDOR");
    return sql;
}

QString SqlDaListaReceber(const TFiltroReceber& f, const TCondicoesReceber& c)
{
    QString sql = SqlBaseReceber() + QStringLiteral(" where ") + c.where;
    // Card 0 and an index out of range add no condition. The parentheses keep a card's condition
    // whole beside the others.
    if (f.situacao > 0 && f.situacao < kQtdCartoesReceber)
        sql += QStringLiteral(" and (%1)").arg(QLatin1String(CartoesReceber()[f.situacao].condicao));
    return sql + OrdemReceber(f.idx, f.vOrdem);
}

void FiltrarReceber(db::ConsultaDados& lista, const TFiltroReceber& f)
{
    const auto c = CondicoesReceber(f);
    // The list is closed before its SQL changes, and the parameters are set only after the
    // statement that names them.
    lista.fechar();
    lista.definirSql(SqlDaListaReceber(f, c));
    Aplicar(lista, c.parametros);
    lista.abrir();
}

// Reads all the cards in one pass over the table. It uses the same conditions as the list, so the
// chosen card still decides which date the period applies to. A failure is logged and reported
// through `falhou` instead of being thrown, so the caller must test it before showing zeros.
TContadoresReceber ContadoresReceber(db::Transacao& tr, const TFiltroReceber& f)
{
    TContadoresReceber r;
    try {
        const auto c = CondicoesReceber(f);
        QStringList colunas;
        // Three columns per card, in this order: count, amount still open, amount received.
        // Received titles are kept out of the open amount even on TODAS, and coalesce counts a
        // null value as 0.
        for (const auto& k : CartoesReceber()) {
            const QString cond = QLatin1String(k.condicao);
            colunas << QStringLiteral("sum(case when %1 then 1 else 0 end)").arg(cond)
                    << QStringLiteral("sum(case when (%1) and CR.SITUACAO <> 'T' then coalesce(CR.VL_RESTANTE, 0) "
                                      "else 0 end)")
                           .arg(cond)
                    << QStringLiteral("sum(case when %1 then coalesce(CR.VRECEBIDO, 0) else 0 end)").arg(cond);
        }
        // The seller join is dropped because no condition uses it; the customer join stays for the
        // search by name.
        db::Consulta q(tr, QStringLiteral("select %1 from CRECEBER CR left join PESSOA P on P.CODIGO = CR.FKCLIENTE "
                                          "where %2")
                               .arg(colunas.join(QStringLiteral(", ")), c.where));
        Aplicar(q, c.parametros);
        q.executar();
        // Card i starts at column i * 3, so VENCIDAS, card 3, reads columns 9, 10 and 11.
        for (int i = 0; i < kQtdCartoesReceber; ++i) {
            r.cartoes[i].qtd = int(q.campo(i * 3).comoInteiro());
            r.cartoes[i].aReceber = q.campo(i * 3 + 1).comoMoeda();
            r.cartoes[i].recebido = q.campo(i * 3 + 2).comoMoeda();
        }
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("contadores do contas a receber"), MensagemDaExcecao(e));
        // Throws away cards already filled, so totals are not shown in part.
        r = {};
        r.falhou = true;
    }
    return r;
}

// `situacao` must be a valid card index, as it is not checked. The Brazilian locale groups
// thousands: 1234 reads "1.234 títulos em vencidas".
QString TextoDaContagemReceber(int qtd, int situacao)
{
    const QString nome = L(CartoesReceber()[situacao].nome).toLower();
    if (qtd == 1)
        return QStringLiteral("1 título em ") + nome;
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(qtd) + QStringLiteral(" títulos em ") + nome;
}

namespace {
// Trimmed because TituloMarcavel compares the status exactly, and padding would make a received
// title look open.
bool Marcavel(const db::ConjuntoDados& l)
{
    return TituloMarcavel(l.campo(QStringLiteral("SITUACAO")).comoTexto().trimmed(),
                          l.campo(QStringLiteral("VL_RESTANTE")).comoMoeda());
}
// Marking records the user as owner. Unmarking clears the owner only if it is that same user, so a
// title marked by user 5 and unmarked by user 7 keeps 5.
void Marcar(db::ConjuntoDados& l, bool marcar, int usuario)
{
    auto& flag = l.campo(QStringLiteral("FLAG"));
    auto& dono = l.campo(QStringLiteral("FK_USUARIO"));
    l.editar();
    flag.definir(QVariant(marcar ? QStringLiteral("S") : QStringLiteral("N")));
    if (marcar)
        dono.definir(QVariant(usuario));
    else if (!dono.nulo() && dono.comoInteiro() == usuario)
        dono.limpar();
    l.gravar();
}
} // namespace

bool AlternarMarcaReceber(db::ConjuntoDados& lista, int usuario)
{
    // The test covers unmarking too: a marked title that has since been received is refused here,
    // whereas MarcarTodosReceber can still unmark it.
    if (lista.vazio() || !Marcavel(lista))
        return false;
    Marcar(lista, lista.campo(QStringLiteral("FLAG")).comoTexto() != QLatin1String("S"), usuario);
    return true;
}

void MarcarTodosReceber(db::ConjuntoDados& lista, bool marcar, int usuario)
{
    // Kept because the loop moves the list's current row, and the operator should return to the
    // same one.
    const int atual = lista.linhaAtual();
    lista.desligarControles();
    try {
        for (lista.primeiro(); !lista.eof(); lista.proximo()) {
            const bool marcado = lista.campo(QStringLiteral("FLAG")).comoTexto() == QLatin1String("S");
            // Marking skips titles already marked, so another user's ownership is not overwritten.
            // Unmarking takes any marked row, even one that could no longer be marked.
            if (marcar ? (!marcado && Marcavel(lista)) : marcado)
                Marcar(lista, marcar, usuario);
        }
    } catch (...) {
        // Without this an exception would leave the screen detached from the list. Rows changed
        // before the failure are not undone here.
        lista.religarControles();
        throw;
    }
    // The row is restored before the controls are reconnected, so the grid does not show the jump,
    // and the bounds test covers a list that has shrunk meanwhile.
    if (atual >= 0 && atual < lista.quantidade())
        lista.irPara(atual);
    lista.religarControles();
}

} // namespace kalvo
