/*
 * Closes a shift while the server is out of reach and completes that closing later.
 * FecharSemServidor writes the counted cash and a row of SYNC_FECHAMENTO_LOCAL with SITUACAO 'P'.
 * ConcluirPendentesSemServidor, which does nothing on the copy, picks up this computer's rows,
 * claims each one by moving it to 'E', and runs the full closing, which turns it into 'C'. A
 * completion works through the logged-in values in Dados, so it borrows and restores them.
 * Failures become messages for the screen instead of exceptions.
 */
#include "register/cash/uFechamentoSemServidor.h"

#include "base/Excecoes.h"
#include "data/connection/uNoComputador.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "register/cash/uFechamentoDoCaixa.h"
#include "register/cash/uResumoCaixa.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QString kTitulo = QStringLiteral("Fechamento sem o servidor");
const QString kPorConcluir = QStringLiteral("fechamento sem o servidor por concluir");

// Ponto writes amounts for the log, BR for the texts the operator reads.
QString Ponto(Currency v) { return v.ToStringPonto(2); }
QString BR(Currency v) { return v.ToString(2, true); }

// The logged-in values a completion borrows, put back on the way out.
class ValoresGuardados {
public:
    ValoresGuardados()
        : caixa_(Dados->idCaixa), lote_(Dados->Lote), usuario_(Dados->idUsuario), nome_(Dados->vUsuario),
          conta_(Dados->vConta)
    {
    }
    // Runs on both ways out of Concluir. The object is created outside the try block, so the catch
    // handler still works with the borrowed values, and they are restored only after it.
    ~ValoresGuardados()
    {
        Dados->idCaixa = caixa_;
        Dados->Lote = lote_;
        Dados->idUsuario = usuario_;
        Dados->vUsuario = nome_;
        Dados->vConta = conta_;
    }
    // A copy would put the values back a second time, at a moment nobody expects.
    ValoresGuardados(const ValoresGuardados&) = delete;
    ValoresGuardados& operator=(const ValoresGuardados&) = delete;

private:
    int caixa_, lote_, usuario_;
    QString nome_, conta_;
};

// Reads only the rows this computer wrote, oldest code first. The columns are taken by position,
// so the select list and the indexes below must change together.
std::vector<TFechamentoPendente> LerPendentes()
{
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select CODIGO, LOTE, USUARIO, CAIXA, DECLARADO from SYNC_FECHAMENTO_LOCAL where "
                                  "SITUACAO = 'P' and NO_ID = :N order by CODIGO"));
    q.param(QStringLiteral("N"), IdDoComputador());
    q.executar();
    std::vector<TFechamentoPendente> r;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i) {
        const auto& l = q.linha(i);
        r.push_back({int(l[0].comoInteiro()), int(l[1].comoInteiro()), int(l[2].comoInteiro()),
                     int(l[3].comoInteiro()), l[4].comoMoeda()});
    }
    // The rows are already copied into r, so the read can end here, before the claims open writes
    // of their own.
    Dados->ComitarConexao();
    return r;
}

// The condition on 'P' makes the claim exclusive: if two runs read the same row, the first update
// affects 1 row and the second affects 0, and the second run skips it. Without it the same shift
// could be closed twice.
bool Tomar(const TFechamentoPendente& p)
{
    bool tomada = false;
    Dados->GravarAtomico(QStringLiteral("tomar o fechamento sem o servidor %1").arg(p.Codigo), [&] {
        db::Consulta u(Dados->Transacao(), QStringLiteral("update SYNC_FECHAMENTO_LOCAL set SITUACAO = 'E' where "
                                                          "CODIGO = :C and SITUACAO = 'P'"));
        u.param(QStringLiteral("C"), p.Codigo);
        u.executar();
        tomada = u.linhasAfetadas() > 0;
    });
    return tomada;
}

// Called from a catch handler, so a failure to store the reason is logged and goes no further.
// Only ERRO changes: the row keeps 'E', and since LerPendentes looks for 'P', the next start does
// not try it again.
void GuardarErro(const TFechamentoPendente& p, const QString& motivo) noexcept
{
    try {
        Dados->GravarAtomico(QStringLiteral("erro do fechamento sem o servidor %1").arg(p.Codigo), [&] {
            db::Consulta u(Dados->Transacao(),
                           QStringLiteral("update SYNC_FECHAMENTO_LOCAL set ERRO = :R where CODIGO = :C"));
            u.param(QStringLiteral("R"), motivo.left(500)).param(QStringLiteral("C"), p.Codigo);
            u.executar();
        });
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("concluir o fechamento sem o servidor: guardar o erro"), MensagemDaExcecao(e));
    }
}

std::vector<TMensagemDaConclusao> Concluir(const TFechamentoPendente& p)
{
    std::vector<TMensagemDaConclusao> r;
    LogPasso(kArea, QStringLiteral("concluir o fechamento sem o servidor"),
             QStringLiteral("lote %1 | usuario %2 | caixa %3 | dinheiro contado %4")
                 .arg(p.Lote)
                 .arg(p.Usuario)
                 .arg(p.Caixa)
                 .arg(Ponto(p.Declarado)));
    ValoresGuardados guardados;
    try {
        // The shift may belong to another register and user than the ones logged in now, so its
        // values replace them before the summary is built and written.
        Dados->idCaixa = p.Caixa;
        Dados->Lote = p.Lote;
        Dados->idUsuario = p.Usuario;
        // RDB$DATABASE holds exactly one row, so both names come back in one row even when one of
        // the lookups finds nothing.
        db::Consulta n(Dados->Transacao(),
                       QStringLiteral("select (select first 1 LOGIN from USUARIOS where CODIGO = :U), (select first 1 "
                                      "DESCRICAO from CONTAS where CODIGO = :C) from RDB$DATABASE"));
        n.param(QStringLiteral("U"), p.Usuario).param(QStringLiteral("C"), p.Caixa);
        n.executar();
        Dados->vUsuario = n.campo(0).comoTexto().trimmed();
        Dados->vConta = n.campo(1).comoTexto().trimmed();

        const TResumo resumo(p.Lote, p.Usuario);
        resumo.MontarResumo();
        // The copy already freed the account, and the terminal's kind never stops a completion.
        TOpcoesDoFechamento o;
        o.Historico = kFechamentoConcluido;
        // The counted cash was declared at the closing and cannot be counted again now, so a
        // mismatch is recorded as the difference instead of refusing the completion.
        o.ConferirContado = false;
        o.ConferirTerminal = false;
        o.LiberarConta = false;
        Currency esperado, diferenca;
        // Runs inside the closing's own write, so the row becomes 'C' only if the closing line is
        // stored too. Both amounts are captured by reference because the log and the message below
        // use them.
        o.NaMesmaGravacao = [&](Currency e) {
            esperado = e.Arredondado(2);
            // Negative when cash is missing: 150.00 declared against 162.50 expected gives -12.50.
            diferenca = (p.Declarado - e).Arredondado(2);
            db::Consulta u(Dados->Transacao(),
                           QStringLiteral("update SYNC_FECHAMENTO_LOCAL set SITUACAO = 'C', CONCLUIDO_EM = "
                                          "cast(current_timestamp as timestamp), ESPERADO = :E, DIFERENCA = :D, ERRO = "
                                          "null where CODIGO = :C"));
            u.paramMoeda(QStringLiteral("E"), esperado)
                .paramMoeda(QStringLiteral("D"), diferenca)
                .param(QStringLiteral("C"), p.Codigo);
            u.executar();
        };
        const TFechamentoDoCaixa f = FinalizarFechamento(resumo, p.Declarado, o);
        // The general reconciliation runs after the closing is written, so its failure adds a
        // warning and the completion still counts as done.
        if (!f.Acerto.Falha.isEmpty())
            r.push_back({false, QStringLiteral("Atenção"), f.Acerto.Falha});
        LogInfo(kArea, QStringLiteral("fechamento sem o servidor concluido"),
                QStringLiteral("lote %1 | dinheiro contado %2 | esperado %3 | diferenca %4")
                    .arg(p.Lote)
                    .arg(Ponto(p.Declarado), Ponto(esperado), Ponto(diferenca)));
        r.push_back({true, kTitulo,
                QStringLiteral("O fechamento do caixa (lote %1) feito sem o servidor foi concluído com o movimento do "
                               "turno inteiro.\r\n\r\nDinheiro contado: %2\r\nDinheiro esperado: %3\r\nDiferença: %4")
                    .arg(p.Lote)
                    .arg(BR(p.Declarado), BR(esperado), BR(diferenca))});
        return r;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("concluir o fechamento sem o servidor"),
                QStringLiteral("lote %1 | %2: %3").arg(p.Lote).arg(NomeDaClasse(e), MensagemDaExcecao(e)));
        GuardarErro(p, MensagemDaExcecao(e));
        r.push_back({false, kTitulo,
                QStringLiteral("O fechamento do caixa (lote %1) feito sem o servidor não pôde ser concluído. Confira o "
                               "Livro Caixa desse lote ou chame o suporte: o motivo está no log do dia.")
                    .arg(p.Lote)});
        return r;
    }
}

} // namespace

// Returns the reason when the terminal check refuses, with nothing written, and an empty text once
// the closing is stored. A database failure raises to the caller.
QString FecharSemServidor(const TResumo& resumo, Currency contado, bool liberarConta)
{
    const QString falta = ConferirTipoFechamento();
    if (!falta.isEmpty())
        return falta;
    // Rounded once, so the closing line, the pending row and the log all carry the same amount.
    const Currency declarado = contado.Arredondado(2);
    LogPasso(kArea, QStringLiteral("fechar o caixa sem o servidor"),
             QStringLiteral("lote %1 | usuario %2 | dinheiro contado %3")
                 .arg(resumo.Lote)
                 .arg(resumo.Usuario)
                 .arg(Ponto(declarado)));
    const int conta = Dados->idCaixa;
    // One write for the closing line, the pending row and the freeing of the account. Split up, a
    // failure could leave a closed shift that no later run would complete.
    Dados->GravarAtomico(QStringLiteral("fechamento sem o servidor do caixa %1 lote %2").arg(conta).arg(resumo.Lote),
                         [&] {
                             resumo.GravarFechamento(declarado, kFechamentoSemServidor);
                             db::Consulta i(
                                 Dados->Transacao(),
                                 QStringLiteral("insert into SYNC_FECHAMENTO_LOCAL (CODIGO, LOTE, USUARIO, CAIXA, "
                                                "FKEMPRESA, DECLARADO, FECHADO_EM, NO_ID, COMPUTADOR, SITUACAO) values "
                                                "(gen_id(GEN_SYNC_FECHAMENTO_LOCAL, 1), :L, :U, :C, :E, :D, "
                                                "cast(current_timestamp as timestamp), :N, :M, 'P')"));
                             // NO_ID must hold the same identifier that LerPendentes filters by,
                             // and 'P' is the state it looks for; otherwise the row would not be
                             // found again.
                             i.param(QStringLiteral("L"), resumo.Lote)
                                 .param(QStringLiteral("U"), resumo.Usuario)
                                 .param(QStringLiteral("C"), conta)
                                 .param(QStringLiteral("E"), Dados->idEmpresa)
                                 .paramMoeda(QStringLiteral("D"), declarado)
                                 .param(QStringLiteral("N"), IdDoComputador())
                                 .param(QStringLiteral("M"), Dados->nometerminal.trimmed().left(35));
                             i.executar();
                             if (liberarConta)
                                 LiberarContaDoTurno(conta, resumo.Lote);
                         });
    LogInfo(kArea, QStringLiteral("caixa fechado sem o servidor"),
            QStringLiteral("lote %1 | dinheiro contado %2: o resumo completo sai quando o servidor voltar")
                .arg(resumo.Lote)
                .arg(Ponto(declarado)));
    return {};
}

// Each condition that is not met returns an empty list and leaves the rows at 'P', so a later
// start tries again. Members of fila that are set replace the real calls.
std::vector<TMensagemDaConclusao> ConcluirPendentesSemServidor(const TFilaDaConclusao& fila)
{
    const bool naCopia = fila.NaCopia ? fila.NaCopia() : Dados->Ganchos().ModoLocal->NaCopia();
    if (naCopia)
        return {};
    std::vector<TFechamentoPendente> pendentes;
    try {
        pendentes = LerPendentes();
    } catch (const std::exception& e) {
        LogAviso(kArea, kPorConcluir, MensagemDaExcecao(e));
        return {};
    }
    if (pendentes.empty())
        return {};
    // An armed copy may still hold movements of the shift. Completing before they arrive would
    // compute the expected cash from part of the shift.
    const bool armada = fila.CopiaArmada ? fila.CopiaArmada() : TModoLocal::CopiaArmada();
    if (armada) {
        int paradas = 0;
        const int n = fila.ContarFila ? fila.ContarFila(paradas) : TModoLocal::ContarFilaDaCopia(paradas);
        if (n < 0) {
            LogAviso(kArea, kPorConcluir,
                     QStringLiteral("nao deu para ler a fila da copia armada: fica para a proxima abertura pelo "
                                    "servidor"));
            return {};
        }
        // Parked entries block as well: with 0 waiting and 2 parked, the completion is still put
        // off.
        if (n > 0 || paradas > 0) {
            LogAviso(kArea, kPorConcluir,
                     QStringLiteral("a copia armada tem %1 gravacao(oes) por subir (%2 estacionada(s)): fica para a "
                                    "proxima abertura pelo servidor")
                         .arg(n)
                         .arg(paradas));
            return {};
        }
    }
    std::vector<TMensagemDaConclusao> r;
    // Rows are handled independently: one that cannot be claimed, or whose completion fails, does
    // not stop the ones after it.
    for (const auto& p : pendentes) {
        try {
            if (!Tomar(p))
                continue;
        } catch (const std::exception& e) {
            LogAviso(kArea, kPorConcluir, MensagemDaExcecao(e));
            continue;
        }
        for (auto& m : Concluir(p))
            r.push_back(std::move(m));
    }
    return r;
}

} // namespace kalvo
