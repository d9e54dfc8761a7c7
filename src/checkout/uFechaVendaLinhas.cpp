// The payment lines of the sale: their creation in one atomic write, the sums and probes, the
// undoing of payments after a total change, the change and the card binding.

#include "base/Excecoes.h"
#include "checkout/uFechaVenda.h"
#include "checkout/uFechaVendaEstado.h"
#include "checkout/uTelaDePagamento.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

namespace kalvo {

using namespace fechamento;

namespace {

// Two registers numbering VENDAS_FPG at the same moment: the loser draws again.
constexpr int kTentativasDeCodigo = 5;

// The query must name its sale parameter :V and return the sum in its first column. The callers
// wrap the sum in coalesce, so a sale without matching lines gives zero.
Currency SomaDe(const QString& sql, qint64 venda)
{
    return db::LerValor(Tr(), sql, [&](db::Consulta& q) { q.param(QStringLiteral("V"), venda); }).comoMoeda();
}

// What was decided for one payment form before the write starts. The list stays unchanged between
// attempts, so a repeated write inserts the same forms and amounts under new codes.
struct TFormaEscolhida {
    int forma;
    Currency valor;
    QString tipo;
};

} // namespace

// Reads the lines in code order, which RefazerPagamentos relies on when it takes the first one.
// The left join keeps a line whose payment form no longer exists.
std::vector<TLinhaPagamento> TFechaVenda::Linhas() const
{
    db::Consulta q(Tr(), QStringLiteral(
        "select v.CODIGO, v.ID_FORMA, v.TIPO, v.VALOR, v.TROCO, v.FEZ_TEF, f.DESCRICAO, f.ATALHO from VENDAS_FPG v "
        "left join FORMA_PAGAMENTO f on f.CODIGO = v.ID_FORMA where v.VENDAS_MASTER = :V order by v.CODIGO"));
    q.param(QStringLiteral("V"), d->venda);
    q.executar();
    std::vector<TLinhaPagamento> r;
    for (; !q.eof(); q.proximo()) {
        TLinhaPagamento l;
        l.Codigo = q.campo(0).comoInteiro();
        l.IdForma = int(q.campo(1).comoInteiro());
        l.Tipo = q.campo(2).comoTexto();
        l.Valor = q.campo(3).comoMoeda();
        l.Troco = q.campo(4).comoMoeda();
        l.FezTef = q.campo(5).comoTexto().trimmed().toUpper() == QLatin1String("S");
        l.Forma = q.campo(6).comoTexto();
        l.Atalho = q.campo(7).comoTexto();
        // Taken before the push, so size plus one is the line's position counted from 1. The
        // letter belongs to the position, not to the code: deleting an earlier line shifts the
        // letters after it.
        l.Flag = LetraDaLinha(int(r.size()) + 1);
        r.push_back(l);
    }
    return r;
}

// True just while CadastraFPG is on the stack; lines are not meant to be inserted by any other
// route.
bool TFechaVenda::PodeInserirLinha() const
{
    return d->inserindo;
}

// Gives the sale a line for every usable payment form that has none yet, so calling it again adds
// just what is missing. Forms and amounts are chosen first, then written as one block, which is
// retried when another register took the same codes.
void TFechaVenda::CadastraFPG()
{
    d->inserindo = true;
    // The destructor lowers the flag on every way out, including the early return and an
    // exception; otherwise PodeInserirLinha would stay true after a failure.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{d->inserindo};
    // A pending edit of the sale goes first: the lines' write is a transaction of its own.
    if (d->editando)
        GravarVenda();

    const TConfigDoFechamento cfg = ConfigDoFechamento();
    const TTotaisDaOS os = cfg.LojaRoupa ? TotaisDaOS(d->v.FkOs) : TTotaisDaOS{};
    // The subquery counts the lines this sale already has for the form; a count above zero skips
    // the form below, which keeps one line per form.
    db::Consulta formas(Tr(), QStringLiteral(
        "select f.CODIGO, f.TIPO, f.ATIVO, f.USAVD, (select count(*) from VENDAS_FPG v where v.VENDAS_MASTER = :V "
        "and v.ID_FORMA = f.CODIGO) from FORMA_PAGAMENTO f order by f.CODIGO"));
    formas.param(QStringLiteral("V"), d->venda);
    formas.executar();
    std::vector<TFormaEscolhida> escolhidas;
    for (; !formas.eof(); formas.proximo()) {
        // The two switches treat null differently: ATIVO must be S, so null excludes the form,
        // while USAVD excludes it just when it is N, so null lets it through.
        if (formas.campo(2).comoTexto().trimmed() != QLatin1String("S")
            || formas.campo(3).comoTexto().trimmed().toUpper() == QLatin1String("N") || formas.campo(4).comoInteiro() > 0)
            continue;
        const QString tipo = formas.campo(1).comoTexto();
        // Stays zero unless a case below applies. With a sale total of 150, PagamentoDinheiro on
        // and LojaRoupa off, a D form starts at 150 and the rest at 0. With LojaRoupa on and order
        // totals of 200 general and 150 products, D starts at 150 and F at 50; the max stops F
        // going negative.
        Currency valor;
        if (cfg.PagamentoDinheiro && tipo == QLatin1String("D"))
            valor = cfg.LojaRoupa ? os.TotalProdutos : d->v.Total;
        else if (tipo == QLatin1String("F") && cfg.LojaRoupa)
            valor = std::max(Currency(), os.TotalGeral - os.TotalProdutos);
        // A null type is carried as a null string, which the insert tells apart from an empty one
        // and writes back as null.
        escolhidas.push_back({int(formas.campo(0).comoInteiro()), valor, formas.campo(1).nulo() ? QString() : tipo});
    }
    if (escolhidas.empty())
        return;

    const int n = int(escolhidas.size());
    LogPasso(kArea, QStringLiteral("gravar as linhas de pagamento"), QStringLiteral("venda %1 | %2 forma(s)").arg(d->venda).arg(n));
    // The hook may be unset, so it is tested before the call; without it the lines count as being
    // on the main database.
    const bool naCopia = Dados->Ganchos().ModoLocal && Dados->Ganchos().ModoLocal->NaCopia();
    qint64 primeiro = 0;
    // Runs from the start on each attempt, so the first code is drawn again. If the numbering
    // gives 500 for three forms, the lines get 500, 501 and 502, and just the first number was
    // asked for; another register can therefore hold one of the later codes.
    const auto gravar = [&] {
        qint64 codigo = 0;
        for (size_t i = 0; i < escolhidas.size(); ++i) {
            // On the copy every line asks the copy's own numbering.
            codigo = i == 0 || naCopia ? Dados->Numerador(QStringLiteral("VENDAS_FPG"), QStringLiteral("CODIGO")) : codigo + 1;
            if (i == 0) {
                primeiro = codigo;
                LogPasso(kArea, QStringLiteral("primeiro codigo das linhas de pagamento"),
                         QStringLiteral("venda %1 | codigo %2").arg(d->venda).arg(codigo));
                // An optional hook that runs between drawing the number and the first insert, the
                // moment at which another register could take the same code.
                if (depoisDoNumero)
                    depoisDoNumero(codigo);
            }
            const TFormaEscolhida& f = escolhidas[i];
            db::Consulta ins(Tr(), QStringLiteral(
                "insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TROCO, FK_USUARIO, SITUACAO, FEZ_TEF, TIPO) "
                "values (:CODIGO, :VENDAS_MASTER, :ID_FORMA, :VALOR, :TROCO, :FK_USUARIO, :SITUACAO, :FEZ_TEF, :TIPO)"));
            ins.param(QStringLiteral("CODIGO"), codigo)
                .param(QStringLiteral("VENDAS_MASTER"), d->venda)
                .param(QStringLiteral("ID_FORMA"), f.forma)
                .paramMoeda(QStringLiteral("VALOR"), f.valor)
                .paramMoeda(QStringLiteral("TROCO"), {})
                .param(QStringLiteral("FK_USUARIO"), Dados->idUsuario)
                .param(QStringLiteral("SITUACAO"), QVariant())
                .param(QStringLiteral("FEZ_TEF"), QStringLiteral("N"))
                .param(QStringLiteral("TIPO"), f.tipo.isNull() ? QVariant() : QVariant(f.tipo));
            ins.executar();
        }
        // Also optional, and still inside the block: an exception thrown here fails the write just
        // as a failed insert does.
        if (depoisDasLinhas)
            depoisDasLinhas();
    };
    const int primeiraForma = escolhidas.front().forma;
    // Answers whether the lines are already in the table. Looking for the first chosen form is
    // enough: it had no line before, and the block is written whole or not at all. It reads
    // through Conexao() instead of the transaction that did the writing.
    const auto conferir = [&] {
        return db::LerValor(Dados->Conexao(),
                            QStringLiteral("select count(*) from VENDAS_FPG where VENDAS_MASTER = :V and ID_FORMA = :F"),
                            [&](db::Consulta& q) {
                                q.param(QStringLiteral("V"), d->venda).param(QStringLiteral("F"), primeiraForma);
                            })
                   .comoInteiro()
            > 0;
    };
    const QString assunto = QStringLiteral("linhas de pagamento da venda %1").arg(d->venda);
    // Leaves by break on success or by throw. A clash on the primary key is retried after attempts
    // 1 to 4; on the fifth, or for another error, the failure is logged and passed to the caller.
    for (int tentativa = 1;; ++tentativa) {
        try {
            Dados->GravarAtomico(assunto, gravar, conferir);
            break;
        } catch (const db::ErroBanco& e) {
            // The block is all or nothing: the whole write goes again with new codes.
            if (e.eh(db::TipoErroBanco::ViolacaoUnica) && tentativa < kTentativasDeCodigo
                && MensagemDaExcecao(e).toUpper().contains(QStringLiteral("PK_VENDAS_FPG"))) {
                LogAviso(kArea, QStringLiteral("codigo da linha de pagamento ja usado"),
                         QStringLiteral("venda %1 | codigo a partir de %2 | tentativa %3").arg(d->venda).arg(primeiro).arg(tentativa));
                continue;
            }
            LogErro(kArea, QStringLiteral("linhas de pagamento nao gravadas"),
                    QStringLiteral("venda %1 | %2 forma(s) | %3: %4").arg(d->venda).arg(n).arg(NomeDaClasse(e), MensagemDaExcecao(e)));
            throw;
        } catch (const std::exception& e) {
            LogErro(kArea, QStringLiteral("linhas de pagamento nao gravadas"),
                    QStringLiteral("venda %1 | %2 forma(s) | %3: %4").arg(d->venda).arg(n).arg(NomeDaClasse(e), MensagemDaExcecao(e)));
            throw;
        }
    }
    LogInfo(kArea, QStringLiteral("linhas de pagamento gravadas"),
            QStringLiteral("venda %1 | %2 forma(s) | codigos a partir de %3").arg(d->venda).arg(n).arg(primeiro));
}

// The sale is part of the condition, so a code from another sale changes nothing. The change and
// the received sum are read back from the table, which is why they come after the write.
void TFechaVenda::GravarValorDaLinha(qint64 codigo, Currency valor)
{
    db::Consulta u(Tr(), QStringLiteral("update VENDAS_FPG set VALOR = :VALOR where CODIGO = :C and VENDAS_MASTER = :V"));
    u.paramMoeda(QStringLiteral("VALOR"), valor).param(QStringLiteral("C"), codigo).param(QStringLiteral("V"), d->venda);
    u.executar();
    Comitar();
    MostrarTroco();
    AtualizarRecebido();
}

// Lines marked as done by TEF keep their amount; a null mark counts as not done. The screen is not
// refreshed here, so the caller must do it.
void TFechaVenda::ZerarPagamentos()
{
    db::Consulta u(Tr(), QStringLiteral(
        "update VENDAS_FPG set VALOR = 0 where VENDAS_MASTER = :V and coalesce(FEZ_TEF, 'N') = 'N'"));
    u.param(QStringLiteral("V"), d->venda);
    u.executar();
    Comitar();
}

// Clears the payments after the total changed and, where the settings ask for it, puts the new
// total on the first line. The order matters: FRecebido is saved first because
// AvisarPagamentosDesfeitos overwrites it, and the sum is taken after the clearing so that it
// holds just what TEF kept.
void TFechaVenda::RefazerPagamentos()
{
    const Currency havia = FRecebido;
    ZerarPagamentos();
    const TSomasDasLinhas soma = SomaFPG();
    // TEF lines that already cover the sale leave nothing for the first line.
    if (soma.Total.Arredondado(2) != d->v.Total.Arredondado(2)) {
        const TConfigDoFechamento cfg = ConfigDoFechamento();
        const TTotaisDaOS os = cfg.LojaRoupa ? TotaisDaOS(d->v.FkOs) : TTotaisDaOS{};
        const std::vector<TLinhaPagamento> linhas = Linhas();
        if (cfg.PagamentoDinheiro && !linhas.empty()) {
            // Starting from the line's own amount makes the update leave it as it is when no case
            // below applies. With a new total of 120 and nothing kept by TEF, the line gets 120;
            // with 50 kept by TEF and LojaRoupa off, it does not change.
            Currency valor = linhas.front().Valor;
            if (soma.Total <= Currency())
                valor = d->v.Total;
            if (cfg.LojaRoupa)
                valor = os.TotalProdutos;
            db::Consulta u(Tr(), QStringLiteral("update VENDAS_FPG set VALOR = :VALOR where CODIGO = :C"));
            u.paramMoeda(QStringLiteral("VALOR"), valor).param(QStringLiteral("C"), linhas.front().Codigo);
            u.executar();
            Comitar();
            MostrarTroco();
        }
    }
    AvisarPagamentosDesfeitos(havia);
}

// Refreshes the received sum and compares it with the sum before. The log records any payments
// there were, but the operator is warned just when less is received now: 100 before and 100 again
// stays silent, 100 before and 40 now shows the message.
void TFechaVenda::AvisarPagamentosDesfeitos(Currency havia)
{
    const Currency recebido = AtualizarRecebido();
    if (havia > Currency())
        LogAviso(kArea, QStringLiteral("pagamentos desfeitos pela mudanca de total"),
                 QStringLiteral("venda %1 | havia %2 | total agora %3").arg(d->venda).arg(Log2(havia), Log2(d->v.Total)));
    // The small margin keeps a mere rounding difference from raising the message.
    if (recebido < havia - Currency::FromScaled(1, -3))
        d->tela.MostrarAviso(QStringLiteral("O total mudou"),
                             QStringLiteral("Os pagamentos lançados foram desfeitos porque o total da venda mudou.\r\n\r\n"
                                            "Lance novamente sobre os R$ %1.")
                                 .arg(d->v.Total.ToString(2, true)));
}

// Removes the lines left without an amount, except those done by TEF. A positive code spares the
// line being edited, which may be zero for the moment; zero or less spares none.
void TFechaVenda::ApagarLinhasZeradas(qint64 linhaEmEdicao)
{
    const QString base = QStringLiteral(
        "delete from VENDAS_FPG where VENDAS_MASTER = :V and VALOR = 0 and coalesce(FEZ_TEF, 'N') = 'N'");
    db::Consulta q(Tr(), linhaEmEdicao > 0 ? base + QStringLiteral(" and CODIGO <> :ATUAL") : base);
    q.param(QStringLiteral("V"), d->venda);
    // The parameter exists just in the longer statement, so it is bound under the same condition
    // that added it.
    if (linhaEmEdicao > 0)
        q.param(QStringLiteral("ATUAL"), linhaEmEdicao);
    q.executar();
    Comitar();
}

// Splits the lines into cash (type D) and the rest: D 30 and C 70 give 30, 70 and 100. A line with
// a null type falls into the second sum, so the total still covers it, and a sale without lines
// gives zeros.
TSomasDasLinhas TFechaVenda::SomaFPG() const
{
    db::Consulta q(Tr(), QStringLiteral(
        "select coalesce(sum(case when TIPO = 'D' then VALOR end), 0), "
        "coalesce(sum(case when TIPO = 'D' then 0 else VALOR end), 0) from VENDAS_FPG where VENDAS_MASTER = :V"));
    q.param(QStringLiteral("V"), d->venda);
    q.executar();
    TSomasDasLinhas s;
    s.Dinheiro = q.campo(0).comoMoeda();
    s.Outros = q.campo(1).comoMoeda();
    s.Total = s.Dinheiro + s.Outros;
    return s;
}

// Touches just lines with a zero amount, so a line that holds a captured payment keeps its mark. A
// failure is logged and not passed on; the caller cannot tell that the mark stayed.
void TFechaVenda::DesmarcarTefDaForma(int idForma)
{
    try {
        db::Consulta u(Tr(), QStringLiteral("update VENDAS_FPG set FEZ_TEF = 'N' where VENDAS_MASTER = :V and "
                                            "ID_FORMA = :F and VALOR = 0"));
        u.param(QStringLiteral("V"), d->venda).param(QStringLiteral("F"), idForma);
        u.executar();
        Comitar();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("nao desmarquei o TEF da forma"), MensagemDaExcecao(e));
    }
}

bool TFechaVenda::PersonalizacaoBloqueada() const
{
    return db::LerValor(Tr(), QStringLiteral("select first 1 BLOQUEAR_PERSONALIZACAO from CONFIG")).comoTexto().trimmed()
        == QLatin1String("S");
}

// There is no condition, so the path goes into every row of CONFIG.
void TFechaVenda::GravarLogoDaTela(const QString& caminho)
{
    db::Consulta u(Tr(), QStringLiteral("update CONFIG set CAMINHO_LOGO_FPG = :C"));
    u.param(QStringLiteral("C"), caminho);
    u.executar();
    Comitar();
}

// A null SUGERE_CEDULAS counts as S, so a form is listed just when the field holds something else.
std::vector<int> TFechaVenda::FormasSemCedulas() const
{
    db::Consulta q(Tr(), QStringLiteral("select CODIGO from FORMA_PAGAMENTO where coalesce(SUGERE_CEDULAS, 'S') <> 'S'"));
    std::vector<int> r;
    for (q.executar(); !q.eof(); q.proximo())
        r.push_back(int(q.campo(0).comoInteiro()));
    return r;
}

std::vector<TItemDaPrevia> TFechaVenda::ItensDaPrevia() const
{
    db::Consulta q(Tr(), QStringLiteral(
        "select p.DESCRICAO, g.CODIGO, g.TAMANHO, g.COR, p.MEDIDAS, i.QTD, i.TOTAL from VENDAS_DETALHE i "
        "left join PRODUTO p on p.CODIGO = i.ID_PRODUTO left join PRODUTO_GRADE g on g.CODIGO = i.FK_GRADE "
        "where i.FKVENDA = :V order by i.ITEM"));
    q.param(QStringLiteral("V"), d->venda);
    std::vector<TItemDaPrevia> r;
    for (q.executar(); !q.eof(); q.proximo()) {
        TItemDaPrevia i;
        // The outer trim drops the space left over when one part is blank: M and AZUL give "M
        // AZUL", M alone gives "M".
        const QString grade = (q.campo(2).comoTexto().trimmed() + u' ' + q.campo(3).comoTexto().trimmed()).trimmed();
        // A null grade code means the join found no grade for the item, and the product's MEDIDAS
        // is used instead. When the chosen text is blank, the description stands without the dash.
        const QString extra = q.campo(1).nulo() ? q.campo(4).comoTexto().trimmed() : grade;
        i.Descricao = q.campo(0).comoTexto().trimmed();
        if (!extra.isEmpty())
            i.Descricao += QStringLiteral(" - ") + extra;
        i.Qtd = q.campo(5).comoReal();
        i.Total = q.campo(6).comoMoeda();
        r.push_back(i);
    }
    return r;
}

Currency TFechaVenda::TotalEmCartao() const
{
    return SomaDe(QStringLiteral("select coalesce(sum(VALOR), 0) from VENDAS_FPG where VENDAS_MASTER = :V "
                                 "and TIPO in ('C', 'E', 'I')"),
                  d->venda);
}

// Includes lines already done by TEF as well as those still to do. The condition on the form's
// switches also drops lines whose form no longer exists, in spite of the left join.
Currency TFechaVenda::TotalParaTEF() const
{
    return SomaDe(QStringLiteral("select coalesce(sum(v.VALOR), 0) from VENDAS_FPG v left join FORMA_PAGAMENTO f "
                                 "on f.CODIGO = v.ID_FORMA where v.VENDAS_MASTER = :V and v.TIPO in ('C', 'E', 'I', 'R', "
                                 "'O', 'P', 'A') and (f.USA_TEF = 'S' or f.USA_SUPERTEF = 'S')"),
                  d->venda);
}

// Goes by the mark on the line alone, whatever its type or the form's switches.
Currency TFechaVenda::TotalFeitoNoTEF() const
{
    return SomaDe(QStringLiteral("select coalesce(sum(VALOR), 0) from VENDAS_FPG where VENDAS_MASTER = :V and FEZ_TEF = 'S'"),
                  d->venda);
}

// Counts what is still to be sent: amount above zero and not yet marked. With two TEF lines, 50
// done and 30 pending, TotalParaTEF gives 80, TotalFeitoNoTEF gives 50 and this gives 1.
int TFechaVenda::LinhasParaTEF() const
{
    return int(db::LerValor(Tr(),
                            QStringLiteral("select count(*) from VENDAS_FPG v left join FORMA_PAGAMENTO f on f.CODIGO = "
                                           "v.ID_FORMA where v.VENDAS_MASTER = :V and v.TIPO in ('C', 'E', 'I', 'R', 'O', "
                                           "'P', 'A') and v.VALOR > 0 and coalesce(v.FEZ_TEF, 'N') = 'N' and "
                                           "(f.USA_TEF = 'S' or f.USA_SUPERTEF = 'S')"),
                            [&](db::Consulta& q) { q.param(QStringLiteral("V"), d->venda); })
                   .comoInteiro());
}

bool TFechaVenda::TEFEmPagamento() const
{
    const auto& tef = LigacoesFechamento().TefEmPagamento;
    // The hook may be unset; that, or its answer of no, ends the check before the database is
    // asked. Both must agree: a payment under way in the hook and a captured line of a form that
    // uses TEF but not SUPERTEF.
    if (!tef || !tef())
        return false;
    return db::LerValor(Tr(),
                        QStringLiteral("select count(*) from VENDAS_FPG v left join FORMA_PAGAMENTO f on f.CODIGO = "
                                       "v.ID_FORMA where v.VENDAS_MASTER = :V and v.VALOR > 0 and v.FEZ_TEF = 'S' and "
                                       "f.USA_TEF = 'S' and coalesce(f.USA_SUPERTEF, 'N') <> 'S'"),
                        [&](db::Consulta& q) { q.param(QStringLiteral("V"), d->venda); })
               .comoInteiro()
        > 0;
}

// A failed read is logged and answered with false, so false means either no captured line or no
// answer from the database.
bool TFechaVenda::TemCartaoCapturado() const
{
    try {
        return db::LerValor(Tr(),
                            QStringLiteral("select count(*) from VENDAS_FPG where VENDAS_MASTER = :V and FEZ_TEF = 'S' "
                                           "and VALOR > 0"),
                            [&](db::Consulta& q) { q.param(QStringLiteral("V"), d->venda); })
                   .comoInteiro()
            > 0;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("nao li o TEF da venda"), MensagemDaExcecao(e));
        return false;
    }
}

// The result says whether a captured line exists for the form, not whether it has a number: a line
// with a null NSU returns true with an empty text. On false the text is empty too, as it is
// cleared first.
bool TFechaVenda::NSUDaForma(int idForma, QString& nsu) const
{
    nsu.clear();
    try {
        db::Consulta q(Tr(), QStringLiteral(
            "select first 1 coalesce(NSU, '') from VENDAS_FPG where VENDAS_MASTER = :V and ID_FORMA = :F "
            "and FEZ_TEF = 'S' and VALOR > 0"));
        q.param(QStringLiteral("V"), d->venda).param(QStringLiteral("F"), idForma);
        q.executar();
        if (q.vazia())
            return false;
        nsu = q.campo(0).comoTexto();
        return true;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("nao li o TEF da forma"), MensagemDaExcecao(e));
        return false;
    }
}

// The change counts all lines against the total but is kept just when there is cash: total 100,
// card 40 and cash 80 give Dinheiro 80 and Troco 20. An underpaid sale with cash gives a negative
// Troco here, which GravarTrocoNasLinhas treats as zero.
void TFechaVenda::GravarDinheiroETroco()
{
    const TSomasDasLinhas soma = SomaFPG();
    TVendaDaTela& v = EditarVenda();
    if (!soma.Dinheiro.EhZero()) {
        v.Dinheiro = soma.Dinheiro;
        v.Troco = soma.Total - v.Total;
    } else {
        v.Dinheiro = Currency();
        v.Troco = Currency();
    }
    GravarVenda();
}

// Puts the whole change on the first cash line with an amount and clears it from the others. It
// takes the change from d->v, so GravarDinheiroETroco has to run before it.
void TFechaVenda::GravarTrocoNasLinhas()
{
    const Currency troco = std::max(Currency(), d->v.Troco);
    // Zero stands for no line: the update then sets nothing and just clears change left from
    // before.
    qint64 linha = 0;
    if (troco > Currency()) {
        linha = db::LerValor(Tr(),
                             QStringLiteral("select first 1 CODIGO from VENDAS_FPG where VENDAS_MASTER = :VENDA and "
                                            "TIPO = 'D' and VALOR > 0 order by CODIGO"),
                             [&](db::Consulta& q) { q.param(QStringLiteral("VENDA"), d->venda); })
                    .comoInteiro();
        if (linha == 0)
            LogAviso(kArea, QStringLiteral("troco sem linha em dinheiro para guarda-lo"),
                     QStringLiteral("venda %1 | troco %2").arg(d->venda).arg(Log2(troco)));
    }
    db::Consulta u(Tr(), QStringLiteral(
        "update VENDAS_FPG set TROCO = case when CODIGO = :LINHA then cast(:TROCO as numeric(15,4)) else 0 end "
        "where VENDAS_MASTER = :VENDA and (CODIGO = :LINHA or TROCO <> 0)"));
    u.param(QStringLiteral("LINHA"), linha).paramMoeda(QStringLiteral("TROCO"), troco).param(QStringLiteral("VENDA"), d->venda);
    u.executar();
    LogInfo(kArea, QStringLiteral("troco da venda nas linhas de pagamento"),
            QStringLiteral("venda %1 | troco %2 | linha %3 | linhas gravadas %4")
                .arg(d->venda)
                .arg(Log2(troco))
                .arg(linha)
                .arg(u.linhasAfetadas()));
    Comitar();
}

// Asks the operator for the card data of each line that needs it and commits line by line. If a
// later line is cancelled, the earlier ones stay bound, and the next run skips those that have an
// authorisation code.
void TFechaVenda::VincularCartoesCE()
{
    if (!Dados->VinculacaoPagObrigatoriaCE())
        return;
    // Selects card lines paid outside TEF, whose form demands the capture and which have no
    // authorisation code yet. Null TEF switches count as off, but a null EXIGE_CAPTURA_CART leaves
    // the line out.
    db::Consulta q(Tr(), QStringLiteral(
        "select v.CODIGO, v.VALOR, f.DESCRICAO from VENDAS_FPG v left join FORMA_PAGAMENTO f on f.CODIGO = v.ID_FORMA "
        "where v.VENDAS_MASTER = :V and v.VALOR > 0 and v.TIPO in ('C', 'E') and coalesce(v.FEZ_TEF, 'N') <> 'S' "
        "and coalesce(f.USA_TEF, 'N') <> 'S' and coalesce(f.USA_SUPERTEF, 'N') <> 'S' and f.EXIGE_CAPTURA_CART = 'S' "
        "and (v.CODIGOAUTORIZACAO is null or trim(v.CODIGOAUTORIZACAO) = '') order by v.CODIGO"));
    q.param(QStringLiteral("V"), d->venda);
    q.executar();
    for (; !q.eof(); q.proximo()) {
        const QString texto = q.campo(2).comoTexto() + QStringLiteral("    Valor: R$ ") + q.campo(1).comoMoeda().ToString(2, true);
        TVinculoCartao vinculo;
        // Cancelling is raised as an exception so that the conclusion of the sale stops here
        // instead of going on with an unbound card.
        if (!d->tela.CapturarVinculoDoCartao(texto, vinculo))
            throw Exception(QStringLiteral("Vinculacao do pagamento (CE) cancelada. Finalizacao abortada."));
        db::Consulta u(Tr(), QStringLiteral(
            "update VENDAS_FPG set CODIGOAUTORIZACAO = :CAUT, CNPJ_ADQUIRENTE = :CNPJ, ID_TERM_PAG = :IDTERM, "
            "BANDEIRA = :BAND, DT_PAGAMENTO = current_timestamp, TP_INTEGRA = '2' where CODIGO = :COD"));
        u.param(QStringLiteral("CAUT"), vinculo.CodigoAutorizacao)
            .param(QStringLiteral("CNPJ"), vinculo.CnpjAdquirente)
            .param(QStringLiteral("IDTERM"), vinculo.IdTerminal)
            .param(QStringLiteral("BAND"), vinculo.Bandeira)
            .param(QStringLiteral("COD"), q.campo(0).comoInteiro());
        u.executar();
        Comitar();
    }
}

// Change is shown just when some of the payment is cash. For a total of 100, cash 50 and card 70
// show 20,00, while card 120 alone shows 0,00.
void TFechaVenda::MostrarTroco()
{
    const TSomasDasLinhas soma = SomaFPG();
    if (!soma.Dinheiro.EhZero() && soma.Total > d->v.Total)
        d->tela.MostrarTroco((soma.Total - d->v.Total).ToString(2, false));
    else
        d->tela.MostrarTroco(QStringLiteral("0,00"));
}

void TFechaVenda::MostrarRestante()
{
    const auto linhas = Linhas();
    const Currency pago = SomaFPG().Total;
    // Starts at zero and stays there when the lines cover or exceed the total, so an overpaid sale
    // never shows a negative remainder.
    Currency restante;
    if (linhas.empty())
        restante = d->v.Total;
    else if (pago < d->v.Total)
        restante = d->v.Total - pago;
    d->tela.MostrarRestante(restante.ToString(2, false));
}

// Call it after the lines are written, since it sums the table and not the screen. The stored sum
// is what RefazerPagamentos later takes as the amount received before a change of total.
Currency TFechaVenda::AtualizarRecebido()
{
    FRecebido = SomaFPG().Total;
    d->tela.AtualizarCartoes();
    MostrarRestante();
    return FRecebido;
}

} // namespace kalvo
