/*
 * Writes the title and cash-book sides of a settlement and reads the company and payment-form
 * values it needs. AtualizarTitulo sums the receipts already in the table, so a receipt must be
 * stored before it runs. Cash lines go through InserirComCodigoNovo, which repeats an insert whose
 * code was taken. The statements here share the transaction held by dados, and none of these
 * functions commits it.
 */
#include "people/uTituloReceber.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "register/credit/uDevolucaoController.h"

#include <QTime>

namespace kalvo {

namespace {

constexpr int kTentativas = 5;

// Zero or a negative id means "not set" and goes to the column as a typed null, not as key 0.
QVariant NuloSeZero(qint64 v) { return v > 0 ? QVariant(v) : QVariant(QMetaType::fromType<qint64>()); }

} // namespace

// The code has to be drawn inside `inserir`: the whole callable runs again on each attempt, and a
// code drawn outside it would collide again. It can run up to five times, so it should do nothing
// that must happen only once.
void InserirComCodigoNovo(TDados& dados, const QString& assunto, const std::function<void()>& inserir)
{
    auto& tr = dados.Transacao();
    for (int tentativa = 1;; ++tentativa) {
        try {
            db::EmUmNivel(tr, inserir);
            return;
        } catch (const db::ErroBanco& e) {
            // Codes are the highest plus one: the next draw sees the one another terminal took.
            const bool tomado = e.eh(db::TipoErroBanco::ViolacaoUnica) || e.eh(db::TipoErroBanco::RegistroTravado);
            // Only a duplicate key or a locked record earns another run. Any other error, the
            // fifth failure, or a transaction that is no longer active sends the original
            // exception on to the caller.
            if (!tomado || tentativa >= kTentativas || !tr.ativa())
                throw;
            LogAviso(QStringLiteral("Financeiro"), QStringLiteral("codigo tomado por outro terminal: nova tentativa"),
                     QStringLiteral("%1 | tentativa %2").arg(assunto).arg(tentativa));
        }
    }
}

TTotaisTitulo AtualizarTitulo(TDados& dados, qint64 titulo, const QDate& dataRecebimento)
{
    auto& tr = dados.Transacao();
    // The left join and coalesce give a title without receipts one row of zeros, so it can still
    // be recomputed. An unknown title gives no row, which raises the exception below.
    db::Consulta s(tr, QStringLiteral(
        "select t.VALOR, coalesce(sum(r.JUROS), 0), coalesce(sum(r.DESCONTO), 0), coalesce(sum(r.VALOR_RECEBIDO), 0) "
        "from CRECEBER t left join CRRECEBIMENTO r on r.FKRECEBER = t.CODIGO where t.CODIGO = :T group by t.VALOR"));
    s.param(QStringLiteral("T"), titulo);
    s.executar();
    if (s.vazia())
        throw Exception(QStringLiteral("Título %1 não encontrado.").arg(titulo));
    // The totals are derived again from the sums, not added to the stored ones, so repeating the
    // call does not count a receipt twice.
    const TTotaisTitulo t = TotaisDoTitulo(s.campo(0).comoMoeda(), s.campo(1).comoMoeda(), s.campo(2).comoMoeda(),
                                           s.campo(3).comoMoeda(),
                                           TDevolucaoController::AbatimentoDeDevolucaoVenda(titulo));
    db::Consulta u(tr, QStringLiteral(
        "update CRECEBER set DATA_RECEBIMENTO = :D, DESCONTO = :DESC, JUROS = :J, VRECEBIDO = :R, VL_RESTANTE = :REST, "
        "SITUACAO = :S where CODIGO = :T"));
    u.param(QStringLiteral("D"), dataRecebimento)
        .paramMoeda(QStringLiteral("DESC"), t.desconto)
        .paramMoeda(QStringLiteral("J"), t.juros)
        .paramMoeda(QStringLiteral("R"), t.vrecebido)
        .paramMoeda(QStringLiteral("REST"), t.vlRestante)
        .param(QStringLiteral("S"), QString(t.situacao))
        .param(QStringLiteral("T"), titulo);
    u.executar();
    return t;
}

void LancarNoCaixa(TDados& dados, const TLinhaDeCaixa& l)
{
    InserirComCodigoNovo(dados, QStringLiteral("caixa do recebimento %1").arg(l.recebimento), [&] {
        db::Consulta i(dados.Transacao(), QStringLiteral(
            "insert into CAIXA (CODIGO, EMISSAO, DOC, FKPLANO, FKCONTA, HISTORICO, ENTRADA, SAIDA, TRANSFERENCIA, "
            "FKRECEBER, DT_CADASTRO, EMPRESA, ID_USUARIO, FPG, TIPO_MOVIMENTO, HORA_EMISSAO, ID_SUBCAIXA, ECARTAO) "
            "values (:CODIGO, :EMISSAO, :DOC, :PLANO, :CONTA, :HIST, :ENTRADA, :SAIDA, 0, :REC, current_date, :EMPRESA, "
            ":USUARIO, :FPG, :TIPO, :HORA, :SUB, :ECARTAO)"));
        // Numerador is called inside the lambda so that a retry draws a fresh code. Title 12 with
        // receipt 34 gives DOC "REC.12/34". ID_SUBCAIXA is filled only while vLancamentoCaixa is
        // on and vidLote is above zero.
        i.param(QStringLiteral("CODIGO"), dados.Numerador(QStringLiteral("CAIXA"), QStringLiteral("CODIGO")))
            .param(QStringLiteral("EMISSAO"), l.emissao)
            .param(QStringLiteral("DOC"), QStringLiteral("REC.%1/%2").arg(l.titulo).arg(l.recebimento))
            .param(QStringLiteral("PLANO"), NuloSeZero(l.fkPlano))
            .param(QStringLiteral("CONTA"), NuloSeZero(l.fkConta))
            .param(QStringLiteral("HIST"), l.historico.left(200))
            .paramMoeda(QStringLiteral("ENTRADA"), l.entrada.Arredondado(2))
            .paramMoeda(QStringLiteral("SAIDA"), l.saida.Arredondado(2))
            .param(QStringLiteral("REC"), l.recebimento)
            .param(QStringLiteral("EMPRESA"), NuloSeZero(l.empresa))
            .param(QStringLiteral("USUARIO"), NuloSeZero(dados.idUsuario))
            .param(QStringLiteral("FPG"), NuloSeZero(l.fpg))
            .param(QStringLiteral("TIPO"), l.tipoMovimento)
            .param(QStringLiteral("HORA"), QTime::currentTime())
            .param(QStringLiteral("SUB"), dados.vLancamentoCaixa ? NuloSeZero(dados.vidLote)
                                                                 : QVariant(QMetaType::fromType<qint64>()))
            .param(QStringLiteral("ECARTAO"), l.ecartao.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                                  : QVariant(l.ecartao));
        i.executar();
    });
}

// A company without a row gives the struct's zeros, not an error.
TEmpresaDaBaixa LerEmpresaDaBaixa(TDados& dados)
{
    db::Consulta q(dados.Transacao(), QStringLiteral(
        "select ID_CAIXA_GERAL, ID_PLANO_TAXA_CARTAO, JUROS_DIA, CARENCIA_JUROS from EMPRESA where CODIGO = :E"));
    q.param(QStringLiteral("E"), dados.idEmpresa);
    q.executar();
    TEmpresaDaBaixa e;
    if (q.vazia())
        return e;
    e.caixaGeral = int(q.campo(0).comoInteiro());
    e.planoTaxaCartao = int(q.campo(1).comoInteiro());
    e.jurosDia = q.campo(2).comoReal();
    e.carencia = int(q.campo(3).comoInteiro());
    return e;
}

// An unknown payment form gives 0, the same answer as a form whose rate is zero.
double TaxaDaForma(TDados& dados, int forma)
{
    db::Consulta q(dados.Transacao(), QStringLiteral("select TAXA from FORMA_PAGAMENTO where CODIGO = :F"));
    q.param(QStringLiteral("F"), forma);
    q.executar();
    return q.vazia() ? 0 : q.campo(0).comoReal();
}

} // namespace kalvo
