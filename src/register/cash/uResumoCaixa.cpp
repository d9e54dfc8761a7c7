/*
 * Builds and reads the stored summary of one operator's shift. MontarResumo gathers movements,
 * service-order cash, settlements and sales through one union query and saves them as "A" lines;
 * GravarFechamento adds the counted cash as a "B" line, and the balance and totals are sums over
 * what was saved. MontarResumo also removes the "B" line, so it has to run before GravarFechamento
 * and before the balance is read. The free functions check the terminal's report kind, warn of
 * repeated payment descriptions and compose the report's parameter line.
 */
#include "register/cash/uResumoCaixa.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDateTime>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

// Histories of the service-order part and of reversals stay out of the movements' parts.
const char* const kResumo =
    // opening float; the opening's history ends with a blank
    "select cast('ABERTURA DE CAIXA' as varchar(200)) as HISTORICO, cast('D' as char(1)) as TIPO, "
    "  sum(m.ENTRADA) as ENTRADA, cast(0 as numeric(15,2)) as SAIDA from CONTAS_MOVIMENTO m "
    "  where m.ID_USUARIO = :U1 and m.LOTE = :L1 and coalesce(m.FKVENDA, 0) = 0 "
    "  and trim(m.HISTORICO) = 'ABERTURA DE CAIXA' having sum(m.ENTRADA) > 0 "
    "union all "
    // supplies and other entries without a sale
    "select m.HISTORICO, 'D', sum(m.ENTRADA), 0 from CONTAS_MOVIMENTO m "
    "  where m.ID_USUARIO = :U2 and m.LOTE = :L2 and coalesce(m.FKVENDA, 0) = 0 "
    "  and trim(m.HISTORICO) <> 'ABERTURA DE CAIXA' and not (m.HISTORICO starting with 'RECEBIMENTO OS' "
    "  or m.HISTORICO starting with 'SINAL OS' or m.HISTORICO starting with 'ESTORNO') "
    "  group by m.HISTORICO having sum(m.ENTRADA) > 0 "
    "union all "
    // service-order cash in the ledger
    "select c.HISTORICO, coalesce(f.TIPO, 'D'), sum(c.ENTRADA), sum(c.SAIDA) from CAIXA c "
    "  left join FORMA_PAGAMENTO f on f.CODIGO = c.FPG "
    "  where c.ID_USUARIO = :U3 and c.ID_SUBCAIXA = :L3 and c.TIPO_MOVIMENTO = 'OS' "
    "  group by c.HISTORICO, coalesce(f.TIPO, 'D') having sum(c.ENTRADA) > 0 or sum(c.SAIDA) > 0 "
    "union all "
    // withdrawals and other exits without a sale
    "select m.HISTORICO, 'D', 0, sum(m.SAIDA) from CONTAS_MOVIMENTO m "
    "  where m.ID_USUARIO = :U4 and m.LOTE = :L4 and coalesce(m.FKVENDA, 0) = 0 "
    "  and not (m.HISTORICO starting with 'RECEBIMENTO OS' or m.HISTORICO starting with 'SINAL OS' "
    "  or m.HISTORICO starting with 'ESTORNO PAGTO OS' or m.HISTORICO starting with 'ESTORNO RECEB. OS') "
    "  group by m.HISTORICO having sum(m.SAIDA) > 0 "
    "union all "
    // receivable settlements
    "select substring(('REC. ' || coalesce(f.DESCRICAO || ' - ', '') || coalesce(p.RAZAO, '')) from 1 for 100), "
    "  coalesce(f.TIPO, 'D'), sum(r.VALOR_RECEBIDO), 0 from CRRECEBIMENTO r "
    "  left join FORMA_PAGAMENTO f on f.CODIGO = r.FK_FPG left join CRECEBER cr on cr.CODIGO = r.FKRECEBER "
    "  left join PESSOA p on p.CODIGO = cr.FKCLIENTE "
    "  where r.FKUSUARIO = :U5 and r.ID_SUBCAIXA = :L5 "
    "  group by 1, 2 having sum(r.VALOR_RECEBIDO) > 0 "
    "union all "
    // sales by payment form: what was paid less the change
    "select f.DESCRICAO, f.TIPO, sum(p.VALOR - coalesce(p.TROCO, 0)), 0 from VENDAS_FPG p "
    "  join FORMA_PAGAMENTO f on f.CODIGO = p.ID_FORMA "
    "  where p.VALOR > 0 and p.SITUACAO = 'F' and exists (select 1 from CONTAS_MOVIMENTO m "
    "  where m.FKVENDA = p.VENDAS_MASTER and m.FKVENDA > 0 and m.ID_USUARIO = :U6 and m.LOTE = :L6) "
    "  group by f.DESCRICAO, f.TIPO having sum(p.VALOR - coalesce(p.TROCO, 0)) > 0";

// Inserts one line with a code from Numerador, stamped with the current register, company and
// time. It works in the current transaction and leaves the commit to the caller. The history is
// cut to 100 characters and the type to its first letter.
void GravarLinha(int lote, int usuario, const QString& flag, const QString& historico, const QString& tipo, int fpg,
                 Currency entrada, Currency saida)
{
    const qint64 codigo = Dados->Numerador(QStringLiteral("RESUMO_CAIXA"), QStringLiteral("CODIGO"));
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("INSERT INTO RESUMO_CAIXA (CODIGO, LOTE, FPG, USUARIO, CAIXA, DATA_HORA, HISTORICO, "
                                  "ENTRADA, SAIDA, TIPO, FLAG, FKEMPRESA) VALUES (:CODIGO, :LOTE, :FPG, :USUARIO, "
                                  ":CAIXA, :DATA_HORA, :HISTORICO, :ENTRADA, :SAIDA, :TIPO, :FLAG, :FKEMPRESA)"));
    q.param(QStringLiteral("CODIGO"), codigo)
        .param(QStringLiteral("LOTE"), lote)
        .param(QStringLiteral("FPG"), fpg)
        .param(QStringLiteral("USUARIO"), usuario)
        .param(QStringLiteral("CAIXA"), Dados->idCaixa)
        .param(QStringLiteral("DATA_HORA"), QDateTime::currentDateTime())
        .param(QStringLiteral("HISTORICO"), historico.left(100))
        .paramMoeda(QStringLiteral("ENTRADA"), entrada)
        .paramMoeda(QStringLiteral("SAIDA"), saida)
        .param(QStringLiteral("TIPO"), tipo.left(1))
        .param(QStringLiteral("FLAG"), flag)
        .param(QStringLiteral("FKEMPRESA"), Dados->idEmpresa);
    q.executar();
}

} // namespace

// Each part of the query has its own numbered pair, :U1/:L1 to :U6/:L6, so a seventh part needs
// the loop bound raised too. Lines are groups, not single movements: two supplies of 50.00 with
// the same history become one line of 100.00. The query sets no order, so callers can't rely on
// the sequence.
std::vector<TLinhaDoResumo> TResumo::LinhasDoTurno() const
{
    db::Consulta q(Dados->Transacao(), QString::fromLatin1(kResumo));
    for (int i = 1; i <= 6; ++i)
        q.param(QStringLiteral("U%1").arg(i), Usuario).param(QStringLiteral("L%1").arg(i), Lote);
    q.executar();
    std::vector<TLinhaDoResumo> r;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i) {
        // Columns follow the union: history, type, entry, exit. A sale paid with 100.00 and given
        // 12.50 of change arrives as 87.50, and the exists test in that part keeps a sale with
        // several movements from being counted twice.
        const auto& l = q.linha(i);
        r.push_back({l[0].comoTexto(), l[1].comoTexto().trimmed(), l[2].comoMoeda(), l[3].comoMoeda()});
    }
    return r;
}

void TResumo::MontarResumo() const
{
    // Called for its log warnings alone; the returned list is not used.
    FormasComDescricaoRepetida();
    Dados->GravarAtomico(QStringLiteral("resumo do caixa lote %1").arg(Lote), [this] {
        const auto linhas = LinhasDoTurno();
        // The delete does not look at FLAG, so a closing line already written goes too and has to
        // be written again by GravarFechamento.
        db::Consulta d(Dados->Transacao(),
                       QStringLiteral("delete from RESUMO_CAIXA where LOTE = :LOTE and USUARIO = :USUARIO"));
        d.param(QStringLiteral("LOTE"), Lote).param(QStringLiteral("USUARIO"), Usuario);
        d.executar();
        // An empty type is stored as "D" and so counts in the expected cash. FPG is 0 because the
        // grouped lines carry no form code.
        for (const auto& l : linhas)
            GravarLinha(Lote, Usuario, QStringLiteral("A"), l.Historico, l.Tipo.isEmpty() ? QStringLiteral("D") : l.Tipo,
                        0, l.Entrada, l.Saida);
    });
}

// Leaves the "A" lines alone, so the expected cash does not change.
void TResumo::ApagarFechamento() const
{
    db::Consulta d(Dados->Transacao(), QStringLiteral("delete from RESUMO_CAIXA where LOTE = :LOTE and USUARIO = "
                                                      ":USUARIO and FLAG = 'B'"));
    d.param(QStringLiteral("LOTE"), Lote).param(QStringLiteral("USUARIO"), Usuario);
    d.executar();
}

// The counted cash is stored as a cash exit, which lets CalcularTotais set it against the entries.
// Deleting first keeps a repeated closing from adding a second "B" line.
void TResumo::GravarFechamento(Currency contado, const QString& historico) const
{
    ApagarFechamento();
    GravarLinha(Lote, Usuario, QStringLiteral("B"), historico, QStringLiteral("D"),
                Dados->buscafpg(QStringLiteral("D")), Currency(), contado.Arredondado(2));
}

// Only "A" lines count, so the result is the same before and after the closing line is written. An
// opening of 100.00, cash sales of 450.00 and a withdrawal of 150.00 give 400.00; a shift without
// lines gives 0.
Currency TResumo::SaldoEmDinheiro() const
{
    return db::LerValor(Dados->Transacao(),
                        QStringLiteral("select coalesce(sum(ENTRADA - SAIDA), 0) from RESUMO_CAIXA where LOTE = :L "
                                       "and USUARIO = :U and TIPO = 'D' and FLAG = 'A'"),
                        [this](db::Consulta& q) { q.param(QStringLiteral("L"), Lote).param(QStringLiteral("U"), Usuario); })
        .comoMoeda();
}

// Summing both flags is what makes TotalD the difference after closing: with entries of 550.00,
// exits of 150.00 and a counted 390.00, it is 540.00 - 550.00 = -10.00, ten short. Before the
// closing line exists it is the expected cash with its sign reversed.
TTotaisDoResumo TResumo::CalcularTotais() const
{
    // A null TIPO becomes '' and joins the non-cash group instead of forming a third one. At most
    // two rows come back, and a group without rows leaves its totals at their initial value.
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select coalesce(TIPO, '') = 'D', coalesce(sum(ENTRADA), 0), coalesce(sum(SAIDA), 0) "
                                  "from RESUMO_CAIXA where LOTE = :L and USUARIO = :U group by 1"));
    q.param(QStringLiteral("L"), Lote).param(QStringLiteral("U"), Usuario);
    q.executar();
    TTotaisDoResumo t;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i) {
        const auto& l = q.linha(i);
        if (l[0].comoLogico()) {
            t.EntradaD = l[1].comoMoeda();
            t.SaidaD = l[2].comoMoeda();
        } else {
            t.EntradaT = l[1].comoMoeda();
            t.SaidaT = l[2].comoMoeda();
        }
    }
    t.TotalD = t.SaidaD - t.EntradaD;
    t.TotalT = t.EntradaT - t.SaidaT;
    return t;
}

// Mixes all types and both flags, so the balance drops by the counted cash once the closing line
// exists. An aggregate without group by returns one row even for an empty shift, which is why the
// fields are read without an empty check.
TTotaisDaGrade TResumo::TotaisDaGrade() const
{
    db::Consulta q(Dados->Transacao(), QStringLiteral("select coalesce(sum(ENTRADA), 0), coalesce(sum(SAIDA), 0) from "
                                                      "RESUMO_CAIXA where LOTE = :L and USUARIO = :U"));
    q.param(QStringLiteral("L"), Lote).param(QStringLiteral("U"), Usuario);
    q.executar();
    const Currency e = q.campo(0).comoMoeda(), s = q.campo(1).comoMoeda();
    return {e, s, e - s};
}

TPeriodoDoLote TResumo::LerPeriodoDoLote() const
{
    // A movement without an hour counts as midnight and can pull the start back to 00:00. When the
    // shift used several cash accounts, the lowest code gives the name.
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select min(cm.DATA + coalesce(cm.HORA, time '00:00')) as DE, "
                                  "max(cm.DATA + coalesce(cm.HORA, time '00:00')) as ATE, "
                                  "(select first 1 co.DESCRICAO from CONTAS co where co.CODIGO = min(cm.ID_CONTA_CAIXA)) "
                                  "as CAIXA from CONTAS_MOVIMENTO cm where cm.LOTE = :LOTE and cm.ID_USUARIO = :USUARIO"));
    q.param(QStringLiteral("LOTE"), Lote).param(QStringLiteral("USUARIO"), Usuario);
    q.executar();
    TPeriodoDoLote p;
    if (q.vazia())
        return p;
    p.NomeCaixa = q.campo(2).comoTexto().trimmed();
    // The aggregate returns a row even when the shift has no movement; the null start tells that
    // case, and Texto stays empty.
    if (q.campo(0).nulo())
        return p;
    const QDateTime de = q.campo(0).comoDataHora(), ate = q.campo(1).comoDataHora();
    const QString formato = QStringLiteral("dd/MM/yyyy HH:mm");
    // Within one day the end shows only its time, as in "08:10 a 18:30" after the date; across
    // days both ends carry the date.
    if (de.date() == ate.date()) {
        p.Texto = de.toString(formato) + QStringLiteral(" a ") + ate.toString(QStringLiteral("HH:mm"));
    } else {
        p.Texto = de.toString(formato) + QStringLiteral(" a ") + ate.toString(formato);
        LogAviso(kArea, QStringLiteral("resumo de caixa com mais de um dia"),
                 QStringLiteral("lote %1 | usuario %2 | %3").arg(Lote).arg(Usuario).arg(p.Texto));
    }
    return p;
}

// A failed read becomes an empty kind, so ConferirTipoFechamento answers with its refusal text
// instead of an exception.
QString TipoFechamentoDoTerminal()
{
    try {
        auto& t = Dados->qryTerminal();
        if (!t.ativo())
            Dados->AbreTerminal();
        return t.vazio() ? QString() : t.campo(QStringLiteral("TIPOFECHAMENTO")).comoTexto().trimmed();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("nao consegui ler o tipo de fechamento do terminal"), MensagemDaExcecao(e));
        return {};
    }
}

// The kinds accepted here must match the table in ModeloDoResumo, which raises for any other.
// Checking before the write avoids a closing that is recorded but has no report layout.
QString ConferirTipoFechamento()
{
    const QString tipo = TipoFechamentoDoTerminal();
    if (tipo == u"0" || tipo == u"1" || tipo == u"2" || tipo == u"3")
        return {};
    const QString terminal = Dados->nometerminal.trimmed();
    LogAviso(kArea, QStringLiteral("fechamento de caixa barrado antes de gravar"),
             QStringLiteral("TIPOFECHAMENTO=\"%1\" terminal %2").arg(tipo, terminal));
    return QStringLiteral("O terminal ") + terminal + QStringLiteral(" esta sem um tipo de fechamento valido") +
           (tipo.isEmpty() ? QStringLiteral(" (o campo esta vazio).") : QStringLiteral(" (esta \"%1\").").arg(tipo)) +
           QStringLiteral("\r\n\r\nConfigure em Configurações > Central de Configurações > Este computador > Modo do "
                          "caixa, no campo \"Relatório do fechamento de caixa\", e feche o caixa de novo. Nada foi "
                          "gravado.");
}

QStringList FormasComDescricaoRepetida()
{
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select DESCRICAO, list(CODIGO) from FORMA_PAGAMENTO group by DESCRICAO "
                                  "having count(*) > 1"));
    q.executar();
    QStringList r;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i) {
        r << q.linha(i)[0].comoTexto();
        // MontarResumo runs this at each rebuild, so the warning is repeated in the log for as
        // long as the descriptions coincide.
        LogAviso(kArea, QStringLiteral("formas de pagamento com a mesma descricao"),
                 QStringLiteral("\"%1\" codigos %2: o fechamento usa so o menor")
                     .arg(q.linha(i)[0].comoTexto(), q.linha(i)[1].comoTexto()));
    }
    return r;
}

// Without a period today's date takes its place, and without an account name the register number
// does: with both empty and idCaixa 3, the text starts with "DATA: " and ends with "CAIXA: 3".
QString TextoDosParametros(const QString& periodo, const QString& usuario, const QString& conta, int idCaixa)
{
    return (periodo.isEmpty() ? QStringLiteral("DATA: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))
                              : QStringLiteral("PERÍODO: ") + periodo) +
           QStringLiteral(" | USUÁRIO: ") + usuario + QStringLiteral(" | CAIXA: ") +
           (conta.isEmpty() ? QString::number(idCaixa) : conta);
}

} // namespace kalvo
