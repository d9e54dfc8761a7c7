/*
 * Closes a cash register shift. FinalizarFechamento runs the optional checks first, then saves the
 * summary, moves the totals to their destination accounts, frees the account and runs the caller's
 * extra step in one atomic write. The settlement of the general cash account follows in a write of
 * its own. A refusal by the database that carries the CAIXA_PRESO mark is turned into a message
 * for the operator, while other errors pass through unchanged.
 */
#include "register/cash/uFechamentoDoCaixa.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "register/cash/uLivroCaixa.h"
#include "register/cash/uResumoCaixa.h"

#include <QDateTime>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
// Must stay in capitals, because it is searched for in upper-cased text.
const QString kCaixaPreso = QStringLiteral("CAIXA_PRESO");

} // namespace

// Looks in the exception's message first and then, for a database error, in the engine's own text,
// so the mark is found in either place.
bool EhCaixaPreso(const std::exception& e)
{
    if (MensagemDaExcecao(e).toUpper().contains(kCaixaPreso))
        return true;
    const auto* b = dynamic_cast<const db::ErroBanco*>(&e);
    return b && b->textoDoMotor().toUpper().contains(kCaixaPreso);
}

// Sets only zero against non-zero: 100.00 expected with 90.00 counted passes, and so does zero on
// both sides. A difference between two non-zero amounts is not refused here.
void ConferirDinheiroContado(Currency esperado, Currency contado)
{
    if (esperado.EhZero() && !contado.EhZero())
        throw Exception(QStringLiteral("Atenção! Total em dinheiro no caixa é zero!!"));
    if (!esperado.EhZero() && contado.EhZero())
        throw Exception(QStringLiteral("Atenção! Informe o total em dinheiro no caixa!!"));
}

// Writes one ledger row per payment form and destination account, from the totals in RESUMO_CAIXA,
// which must already hold the shift's lines. Returns the rows written by this call, so it is also
// 0 when an earlier closing had moved them. Cash forms whose destination is the general account
// are the ones AcertarCaixaGeral counts as money coming back.
int TransferirPorForma(const TResumo& resumo)
{
    // The DOC names only the account, which serves many shifts, so the guard below also needs the
    // shift number.
    const QString doc = QStringLiteral("CX.%1").arg(Dados->idCaixa);
    // The guard per shift: a closing repeated after a refusal or an error never moves twice.
    const qint64 feitas =
        db::LerValor(Dados->Transacao(),
                     QStringLiteral("select count(*) from CAIXA where DOC = :DOC and ID_SUBCAIXA = :LOTE and "
                                    "TIPO_MOVIMENTO = 'VA' and ID_USUARIO = :USU"),
                     [&](db::Consulta& q) {
                         q.param(QStringLiteral("DOC"), doc)
                             .param(QStringLiteral("LOTE"), resumo.Lote)
                             .param(QStringLiteral("USU"), Dados->idUsuario);
                     })
            .comoInteiro();
    if (feitas > 0) {
        LogAviso(kArea, QStringLiteral("transferencia do fechamento ja lancada neste lote"),
                 QStringLiteral("lote %1 | %2 linha(s) -- nao repeti").arg(resumo.Lote).arg(feitas));
        return 0;
    }
    // Each summary line joins only the lowest code of its description.
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("SELECT r.FPG, SUM(r.ENTRADA) AS ENTRADA, SUM(r.SAIDA) AS SAIDA, f.FKCONTADESTINO "
                                  "FROM RESUMO_CAIXA r JOIN FORMA_PAGAMENTO f ON f.CODIGO = (select min(f2.CODIGO) from "
                                  "FORMA_PAGAMENTO f2 where f2.DESCRICAO = r.HISTORICO) WHERE r.LOTE = :LOTE AND "
                                  "r.USUARIO = :USUARIO AND f.GERACR = 'X' GROUP BY r.FPG, f.FKCONTADESTINO"));
    q.param(QStringLiteral("LOTE"), resumo.Lote).param(QStringLiteral("USUARIO"), resumo.Usuario);
    q.executar();
    const QString historico = QStringLiteral("FECHAMENTO DO CX:") + Dados->vConta + u'-' + Dados->vUsuario + u'-' +
                              QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // Stays 0 when the company's row is not found.
    int plano = 0;
    {
        db::Consulta e(Dados->Transacao(), QStringLiteral("select ID_PLANO_VENDA from EMPRESA where CODIGO = :E"));
        e.param(QStringLiteral("E"), Dados->idEmpresa);
        e.executar();
        if (!e.vazia())
            plano = int(e.campo(0).comoInteiro());
    }
    int n = 0;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i) {
        const auto& l = q.linha(i);
        TLinhaDoLivroCaixa linha{doc, historico, l[1].comoMoeda(), l[2].comoMoeda(), plano};
        linha.Conta = int(l[3].comoInteiro());
        linha.Fpg = int(l[0].comoInteiro());
        linha.Turno = resumo.Lote;
        GravarNoLivroCaixa(linha);
        ++n;
    }
    return n;
}

// The shift number in the condition leaves an account alone once it belongs to another shift; the
// update then matches no row.
void LiberarContaDoTurno(int conta, int lote)
{
    db::Consulta u(Dados->Transacao(),
                   QStringLiteral("UPDATE CONTAS SET ID_USUARIO=NULL, DATA_ABERTURA=NULL, SITUACAO='F', LOTE=0 WHERE "
                                  "CODIGO=:COD AND LOTE=:LOTE"));
    u.param(QStringLiteral("COD"), conta).param(QStringLiteral("LOTE"), lote);
    u.executar();
}

TFechamentoDoCaixa FinalizarFechamento(const TResumo& resumo, Currency contado, const TOpcoesDoFechamento& opcoes)
{
    TFechamentoDoCaixa f;
    // The checks stand before the write: a wrong count raises, and a terminal with something left
    // to configure returns with just FaltaConfigurar filled in.
    if (opcoes.ConferirContado)
        ConferirDinheiroContado(resumo.SaldoEmDinheiro(), contado);
    if (opcoes.ConferirTerminal) {
        f.FaltaConfigurar = ConferirTipoFechamento();
        if (!f.FaltaConfigurar.isEmpty())
            return f;
    }
    FormasComDescricaoRepetida();
    const int conta = Dados->idCaixa;
    try {
        // These steps hold or fall together, so the account is not freed while its money is still
        // unmoved. GravarFechamento has to come before TransferirPorForma, which reads the shift's
        // summary from the database.
        Dados->GravarAtomico(QStringLiteral("fechamento do caixa %1 lote %2").arg(conta).arg(resumo.Lote), [&] {
            resumo.GravarFechamento(contado, opcoes.Historico.isEmpty() ? kFechamentoDeCaixa : opcoes.Historico);
            f.Esperado = resumo.SaldoEmDinheiro();
            f.Transferencias = TransferirPorForma(resumo);
            if (opcoes.LiberarConta)
                LiberarContaDoTurno(conta, resumo.Lote);
            // Runs last and inside the write, so an exception from the caller's step undoes the
            // closing as well.
            if (opcoes.NaMesmaGravacao)
                opcoes.NaMesmaGravacao(f.Esperado);
        });
    } catch (const std::exception& e) {
        if (!EhCaixaPreso(e))
            throw;
        // Nothing of the closing was written; the next one moves the whole shift once.
        LogAviso(kArea, QStringLiteral("fechamento de caixa recusado pelo banco"),
                 QStringLiteral("caixa %1 | lote %2 | %3").arg(conta).arg(resumo.Lote).arg(MensagemDaExcecao(e)));
        throw Exception(QStringLiteral("Este caixa não pode ser fechado agora: outro computador ainda tem vendas deste "
                                       "turno por subir ao servidor. Espere a cópia daquele computador subir e feche de "
                                       "novo.\r\n\r\n") +
                        MensagemDaExcecao(e));
    }
    LogInfo(kArea, QStringLiteral("fechamento do caixa gravado"),
            QStringLiteral("caixa %1 | lote %2 | dinheiro contado %3 | esperado %4 | %5 transferencia(s)")
                .arg(conta)
                .arg(resumo.Lote)
                .arg(contado.Arredondado(2).ToStringPonto(2), f.Esperado.ToStringPonto(2))
                .arg(f.Transferencias));
    // Called once the closing is written: a failure here leaves the closing in place and reaches
    // the caller through f.Acerto.Falha.
    f.Acerto = AcertarCaixaGeral(resumo);
    return f;
}

} // namespace kalvo
