/*
 * Settles the general cash account when a shift closes: the opening float and the supplies it paid
 * out come back as entries, and the withdrawals it already received during the shift are taken out
 * again. AcertarCaixaGeral wraps Acertar in one atomic write; Acertar pairs the shift's movements
 * with the general account's ledger rows, sums them per plan and posts the results through Lancar.
 * The DOC of each posted row carries the shift number, and a later run for that shift reads those
 * DOCs as marks that the kind was already written. RESUMO_CAIXA must be filled beforehand, since
 * the returning cash is read from it.
 */
#include "register/cash/uAcertoCaixaGeral.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "register/cash/uLivroCaixa.h"
#include "register/cash/uResumoCaixa.h"

#include <QDate>
#include <map>
#include <set>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

QString SimNao(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
QString Ponto(Currency v) { return v.ToStringPonto(2); }

struct TMovimentoSemVenda {
    Currency Entrada, Saida;
};

// Leaves the ledger line's Conta at its default, unlike the closing's transfers, which set it. The
// history is cut at 50 characters: "SANGRIA JA RECEBIDA NO TURNO CX:" takes 32 of them, so 18
// remain for the account name.
void Lancar(const QString& doc, const QString& historico, Currency entrada, Currency saida, int plano)
{
    GravarNoLivroCaixa({doc, historico.left(50), entrada, saida, plano});
}

void Acertar(const TResumo& r, TAcertoDoCaixaGeral& a)
{
    db::Consulta m(Dados->Transacao(),
                   QStringLiteral("select CODIGO, DATA, ENTRADA, SAIDA from CONTAS_MOVIMENTO where LOTE = :LOTE and "
                                  "ID_USUARIO = :USU and FKVENDA = 0 and (ENTRADA > 0 or SAIDA > 0)"));
    m.param(QStringLiteral("LOTE"), r.Lote).param(QStringLiteral("USU"), r.Usuario);
    m.executar();
    // With no such movement there is nothing to pair: the run ends with its totals at zero and no
    // row written.
    if (m.vazia())
        return;
    std::map<QString, TMovimentoSemVenda> movimentos;
    QDate inicio;
    for (int i = 0; i < m.quantidadeDeLinhas(); ++i) {
        const auto& l = m.linha(i);
        // Keyed by the code as text, because the ledger's DOC carries it as text after "SUP." or
        // "RET.".
        movimentos[l[0].comoTexto()] = {l[2].comoMoeda(), l[3].comoMoeda()};
        const QDate d = l[1].comoData();
        if (d.isValid() && (!inicio.isValid() || d < inicio))
            inicio = d;
    }
    const TEmpresaDoCaixa empresa = LerEmpresaDoCaixa();
    int planoDoFundo = empresa.PlanoAbertura;
    const QString lote = QString::number(r.Lote);
    // The ABRE, RFUNDO, RSUP and RSANG rows are tied to the shift by its number. SUP. and RET.
    // rows carry a movement code instead, so they are narrowed by operator here and matched to the
    // shift's movements in the loop. The earliest movement date keeps older ledger rows out.
    db::Consulta g(Dados->Transacao(),
                   QStringLiteral("select DOC, ENTRADA, SAIDA, FKPLANO from CAIXA where FKCONTA = :GERAL and EMISSAO >= "
                                  ":INI and (DOC = :ABRE or DOC = :RF or DOC = :RS or DOC = :RG or ((DOC starting with "
                                  "'SUP.' or DOC starting with 'RET.') and ID_USUARIO = :USU)) order by CODIGO"));
    g.param(QStringLiteral("GERAL"), empresa.CaixaGeral)
        .param(QStringLiteral("INI"), inicio)
        .param(QStringLiteral("ABRE"), QStringLiteral("ABRE.") + lote)
        .param(QStringLiteral("RF"), QStringLiteral("RFUNDO.") + lote)
        .param(QStringLiteral("RS"), QStringLiteral("RSUP.") + lote)
        .param(QStringLiteral("RG"), QStringLiteral("RSANG.") + lote)
        .param(QStringLiteral("USU"), r.Usuario);
    g.executar();
    std::set<QString> casados;
    std::map<int, Currency> suprimentos, sangrias; // walked in plan code order
    const Currency meioCentavo = Currency::FromRaw(50);
    for (int i = 0; i < g.quantidadeDeLinhas(); ++i) {
        const auto& l = g.linha(i);
        const QString doc = l[0].comoTexto().trimmed();
        const Currency entrada = l[1].comoMoeda(), saida = l[2].comoMoeda();
        const int plano = int(l[3].comoInteiro());
        if (doc == QStringLiteral("RFUNDO.") + lote) {
            a.FundoJaLancado = true;
        } else if (doc == QStringLiteral("RSUP.") + lote) {
            a.SuprimentoJaLancado = true;
        } else if (doc == QStringLiteral("RSANG.") + lote) {
            a.SangriaJaLancada = true;
        } else if (doc == QStringLiteral("ABRE.") + lote) {
            // The last opening row that has a plan decides the plan of the returned float; without
            // one the company's PlanoAbertura stays.
            if (saida > Currency()) {
                a.Fundo += saida;
                if (!l[3].nulo())
                    planoDoFundo = plano;
            }
        } else {
            // For "SUP.123" the code is "123". A row whose code is no movement of this shift, or
            // whose movement is already paired, is passed over, so no movement counts twice.
            const QString codigo = doc.mid(4);
            const auto mov = movimentos.find(codigo);
            if (mov == movimentos.end() || casados.count(codigo))
                continue;
            // A supply leaves the general account and enters the register, so this row's SAIDA is
            // compared with the movement's ENTRADA; withdrawals compare the other way round. A gap
            // of up to half a cent still matches, while a larger one leaves the row out of the
            // totals.
            if (doc.startsWith(QStringLiteral("SUP."), Qt::CaseInsensitive) && saida > Currency() &&
                (saida - mov->second.Entrada).Abs() <= meioCentavo) {
                casados.insert(codigo);
                a.Suprimento += saida;
                suprimentos[plano] += saida;
            } else if (doc.startsWith(QStringLiteral("RET."), Qt::CaseInsensitive) && entrada > Currency() &&
                       (entrada - mov->second.Saida).Abs() <= meioCentavo) {
                casados.insert(codigo);
                a.Sangria += entrada;
                sangrias[plano] += entrada;
            }
        }
    }
    // Only the lowest code of a description: forms sharing one never count twice.
    a.VoltaPelaForma =
        db::LerValor(Dados->Transacao(),
                     QStringLiteral("select coalesce(sum(r.ENTRADA - r.SAIDA), 0) from RESUMO_CAIXA r join "
                                    "FORMA_PAGAMENTO f on f.CODIGO = (select min(f2.CODIGO) from FORMA_PAGAMENTO f2 "
                                    "where f2.DESCRICAO = r.HISTORICO) where r.LOTE = :LOTE and r.USUARIO = :USU and "
                                    "f.TIPO = 'D' and f.GERACR = 'X' and f.FKCONTADESTINO = :GERAL"),
                     [&](db::Consulta& q) {
                         q.param(QStringLiteral("LOTE"), r.Lote)
                             .param(QStringLiteral("USU"), r.Usuario)
                             .param(QStringLiteral("GERAL"), empresa.CaixaGeral);
                     })
            .comoMoeda();
    if (a.FundoJaLancado || a.SuprimentoJaLancado || a.SangriaJaLancada)
        LogAviso(kArea, QStringLiteral("acerto do caixa geral ja lancado neste lote"),
                 QStringLiteral("lote %1 | fundo %2 | suprimento %3 | sangria %4 -- nao repeti")
                     .arg(r.Lote)
                     .arg(SimNao(a.FundoJaLancado), SimNao(a.SuprimentoJaLancado), SimNao(a.SangriaJaLancada)));
    const QString conta = Dados->vConta;
    if (!a.FundoJaLancado && a.Fundo > Currency()) {
        Lancar(QStringLiteral("RFUNDO.") + lote, QStringLiteral("RETORNO DO FUNDO DE CAIXA CX:") + conta, a.Fundo,
               Currency(), planoDoFundo);
        ++a.Linhas;
    }
    // Writes one row per plan under the same DOC. They have to share the atomic write, since a
    // partial set would be read as complete by the next run.
    if (!a.SuprimentoJaLancado)
        for (const auto& [plano, valor] : suprimentos) {
            Lancar(QStringLiteral("RSUP.") + lote, QStringLiteral("RETORNO DE SUPRIMENTO CX:") + conta, valor,
                   Currency(), plano);
            ++a.Linhas;
        }
    // Withdrawals are deducted only up to the money that comes back. With 200.00 through the
    // payment form, 100.00 of float and 50.00 of supplies, withdrawals of 500.00 are cut to
    // 350.00. A float or supply posted by an earlier run still counts, because its total is summed
    // from the original rows whatever the flags say.
    const Currency disponivel = a.VoltaPelaForma + a.Fundo + a.Suprimento;
    a.SangriaDescontada = std::min(a.Sangria, disponivel).Arredondado(2);
    if (!a.SangriaJaLancada && a.SangriaDescontada > Currency()) {
        // The map yields ascending plan codes, so a capped deduction uses up the lower codes
        // first.
        std::vector<TDeducaoNoPlano> porPlano;
        for (const auto& [plano, valor] : sangrias)
            porPlano.push_back({plano, valor});
        for (const auto& d : DistribuirDeducao(porPlano, a.SangriaDescontada)) {
            Lancar(QStringLiteral("RSANG.") + lote, QStringLiteral("SANGRIA JA RECEBIDA NO TURNO CX:") + conta,
                   Currency(), d.Valor, d.Plano);
            ++a.Linhas;
        }
    }
}

} // namespace

// Works down the list in the order given. A deduction of 70.00 over plan 1 with 50.00 and plan 2
// with 40.00 gives rows of 50.00 and 20.00. A plan with a zero or negative amount yields no row,
// and whatever exceeds the plans' total is left out of the result.
std::vector<TDeducaoNoPlano> DistribuirDeducao(const std::vector<TDeducaoNoPlano>& porPlano, Currency deducao)
{
    std::vector<TDeducaoNoPlano> r;
    Currency resta = deducao.Arredondado(2);
    for (const auto& p : porPlano) {
        if (resta <= Currency())
            break;
        const Currency v = std::min(resta, p.Valor);
        if (v <= Currency())
            continue;
        r.push_back({p.Plano, v});
        resta = (resta - v).Arredondado(2);
    }
    return r;
}

TAcertoDoCaixaGeral AcertarCaixaGeral(const TResumo& resumo)
{
    LogPasso(kArea, QStringLiteral("acertar o caixa geral no fechamento"),
             QStringLiteral("lote %1 | usuario %2").arg(resumo.Lote).arg(resumo.Usuario));
    TAcertoDoCaixaGeral a;
    try {
        Dados->GravarAtomico(QStringLiteral("acerto do caixa geral lote %1").arg(resumo.Lote), [&] {
            // Cleared inside the block, so that running the block again would not add to sums from
            // an earlier pass.
            a = {};
            Acertar(resumo, a);
        });
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("falha ao acertar o caixa geral no fechamento"),
                QStringLiteral("lote %1 | %2: %3").arg(resumo.Lote).arg(NomeDaClasse(e), MensagemDaExcecao(e)));
        // A fresh result, so the totals and row count gathered before the failure do not reach the
        // caller as if they had been written.
        TAcertoDoCaixaGeral falhou;
        falhou.Falha = QStringLiteral("O caixa foi fechado, mas o acerto do caixa geral (fundo de troco, suprimento e "
                                      "sangria) não foi lançado. Confira o Livro Caixa ou avise o suporte.\r\n") +
                       MensagemDaExcecao(e);
        return falhou;
    }
    LogInfo(kArea, QStringLiteral("caixa geral acertado no fechamento"),
            QStringLiteral("lote %1 | fundo %2 | suprimento %3 | sangria p/ geral %4 | dinheiro que volta pela forma %5 "
                           "| sangria descontada %6 | ja lancado antes: fundo %7, suprimento %8, sangria %9")
                .arg(resumo.Lote)
                .arg(Ponto(a.Fundo), Ponto(a.Suprimento), Ponto(a.Sangria), Ponto(a.VoltaPelaForma),
                     Ponto(std::min(a.Sangria, a.VoltaPelaForma + a.Fundo + a.Suprimento)), SimNao(a.FundoJaLancado),
                     SimNao(a.SuprimentoJaLancado), SimNao(a.SangriaJaLancada)));
    return a;
}

} // namespace kalvo
