/*
 * Gives sale and purchase returns their common ground: checks before a write, statement execution
 * with key retries, fiscal document lookups and the customer's credit. The finalising and
 * reversing methods call the checks first, then run their statements through Impl on the data
 * module's write transaction. Lookups go through LerNoModulo, which chooses the connection, so
 * that a read made during an open write sees that write's rows. Spending credit is a unit of its
 * own: lock, balance, insert, and a commit only when the caller has no level open. The shared
 * state is the global data module with its transactions, and the prepared queries held in Impl.
 */
#include "register/credit/uDevolucaoController.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "register/credit/uDevolucaoInterno.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QDate>
#include <QTime>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");
// Limit for both retry loops of this unit: rounds 1 to 4 may log a warning and go on, the fifth
// failure is raised.
constexpr int kTentativas = 5;

// The sum gives one row even for a customer without credit rows, so eof is not tested. A 'G' of
// 100.00 and a 'U' of 30.00 give 70.00. The caller passes the transaction, so the balance can be
// read inside the same unit that spends it.
Currency SaldoNaTransacao(db::Transacao& tr, qint64 cliente)
{
    db::Consulta q(tr, QStringLiteral("select coalesce(sum(case when TIPO = 'G' then VALOR else -VALOR end), 0) "
                                      "from CLIENTE_CREDITO where FK_CLIENTE = :C"));
    q.param(QStringLiteral("C"), cliente);
    q.executar();
    return q.campo(0).comoMoeda();
}

TDados& Modulo() { return ModuloDaDevolucao(); }

// A read on the given connection, else in the central write transaction when one is open,
// else in the read-only one.
db::Valor LerNoModulo(db::Conexao* conexao, const QString& sql, const std::function<void(db::Consulta&)>& ligar)
{
    if (conexao)
        return db::LerValor(*conexao, sql, ligar);
    TDados& dm = Modulo();
    // Rows written but not yet committed are visible only inside their own transaction; the
    // read-only one would miss them.
    if (dm.Transacao().ativa())
        return db::LerValor(dm.Transacao(), sql, ligar);
    // The read-only transaction has to be made ready before it is used in the next line.
    dm.GarantirTransacaoLeitura();
    return db::LerValor(dm.TransacaoLeitura(), sql, ligar);
}

// The abatements of finished returns on a title; never raises.
Currency AbatimentoDeDevolucao(qint64 titulo, db::Conexao* conexao, const QString& sql, const QString& falha,
                               const QString& detalhe) noexcept
{
    // A code below 1 is no title: answered without touching the database or the log.
    if (titulo < 1)
        return {};
    try {
        return LerNoModulo(conexao, sql, [titulo](db::Consulta& q) { q.param(QStringLiteral("T"), titulo); })
            .comoMoeda();
    } catch (const std::exception& e) {
        // Nothing may leave a noexcept function, or the program would terminate. The caller gets
        // the same 0 as for a title without abatements, so the log line is the only trace of the
        // failure.
        LogErro(kArea, falha, detalhe.arg(titulo).arg(MensagemDaExcecao(e)));
    } catch (...) {
        LogErro(kArea, falha, detalhe.arg(titulo).arg(QStringLiteral("?")));
    }
    return {};
}

// A trimmed key of 44 characters, else empty.
QString Chave44(const QString& chave)
{
    const QString c = chave.trimmed();
    return c.size() == 44 ? c : QString();
}

} // namespace

// Turns a missing data module into an exception that callers can report, instead of a null pointer
// being followed.
TDados& ModuloDaDevolucao()
{
    if (!Dados)
        throw Exception(QStringLiteral("Módulo de dados não criado."));
    return *Dados;
}

QString TextoMoedaDevolucao(Currency aValor)
{
    return FormatFloatBR(QStringLiteral(",0.00"), aValor);
}

// Looks at the nesting level, not at whether a transaction is active: the checks before a write
// already read through this same transaction, and those reads must not count as a pending
// operation.
void RecusarEmTransacao(const QString& aTexto)
{
    if (ModuloDaDevolucao().Transacao().nivel() > 0)
        throw Exception(aTexto);
}

// Works for either kind of return, with the queries and wording supplied in aItens. Soma must give
// total, line count and unlinked count in that order; Excesso gives a product code only when some
// item goes over its balance. Returns the total for the caller to settle.
Currency ConferirItensDaDevolucao(TDevolucaoController::Impl& d, const TItensDaDevolucao& aItens, qint64 aDevolucao,
                                  qint64 aOrigem)
{
    db::Consulta& t = d.Aux(aItens.Soma);
    t.param(QStringLiteral("D"), aDevolucao);
    t.executar();
    const Currency total = t.campo(0).comoMoeda();
    // The sum is 0 both for no lines and for lines worth nothing, so the count decides.
    if (t.campo(1).comoInteiro() == 0)
        throw Exception(QStringLiteral("Informe a quantidade a devolver em ao menos um item."));
    // Has to be refused here: an item without the link is invisible to the excess query, which
    // finds returned quantities through that link.
    if (t.campo(2).comoInteiro() > 0)
        throw Exception(QStringLiteral("Ha item digitado sem vinculo com a %1 de origem (ID_ITEM_ORIGEM). Remova-o e "
                                       "use o %2.")
                            .arg(aItens.Origem, aItens.Botao));
    db::Consulta& s = d.Aux(aItens.Excesso);
    s.param(QStringLiteral("O"), aOrigem);
    s.executar();
    if (!s.eof())
        throw Exception(QStringLiteral("Produto %1: quantidade a devolver excede o saldo devolvivel da %2.")
                            .arg(s.campo(0).comoInteiro())
                            .arg(aItens.Origem));
    return total;
}

// Built on the first call, so it can be bound at start-up whatever the order in which units are
// initialised. The reference lets the caller set the hook in place.
TLigacoesDevolucao& LigacoesDevolucao()
{
    static TLigacoesDevolucao l;
    return l;
}

TDevolucaoController::TDevolucaoController() : d(std::make_unique<Impl>()) {}

// Defined here, where Impl is a complete type; the unique_ptr could not delete it from the header.
TDevolucaoController::~TDevolucaoController() = default;

// Replaces the query held in the given slot. A reference obtained earlier from the same slot is
// dead after this, so its fields must be copied out first.
db::Consulta& TDevolucaoController::Impl::Preparar(std::unique_ptr<db::Consulta>& q, const QString& sql)
{
    // The old query is released before the new one is built; the assignment alone would have both
    // alive for a moment.
    q.reset();
    q = std::make_unique<db::Consulta>(ModuloDaDevolucao().Transacao(), sql);
    return *q;
}

// Binds the parameters between preparing and running; ligar may be empty for a statement without
// any. Returns the affected rows and lets database errors through, so that the caller's unit is
// undone.
qint64 TDevolucaoController::Impl::Executar(const QString& sql, const std::function<void(db::Consulta&)>& ligar)
{
    db::Consulta& q = Exec(sql);
    if (ligar)
        ligar(q);
    q.executar();
    return q.linhasAfetadas();
}

// Draws a code and inserts with it until the insert goes through; the loop ends only by returning
// or raising. Only a unique violation earns another round, any other database error is raised at
// once. inserir must be fit to run again with a different code.
qint64 TDevolucaoController::Impl::InserirComChaveNova(const QString& tabela,
                                                        const std::function<void(qint64 codigo)>& inserir)
{
    TDados& dm = ModuloDaDevolucao();
    for (int tentativa = 1;; ++tentativa) {
        const qint64 codigo = dm.Numerador(tabela, QStringLiteral("CODIGO"));
        try {
            inserir(codigo);
            return codigo;
        } catch (const db::ErroBanco& e) {
            // A failed statement leaves the transaction as it was: the next draw sees the key taken.
            if (!e.eh(db::TipoErroBanco::ViolacaoUnica) || tentativa >= kTentativas)
                throw;
            LogAviso(QStringLiteral("Devolucao"), QStringLiteral("chave tomada por outro terminal"),
                     QStringLiteral("%1 %2: tentativa %3").arg(tabela).arg(codigo).arg(tentativa));
        }
    }
}

bool TDevolucaoController::VendaTemDocFiscal(qint64 aVenda, QString& oModelo, QString& oChave)
{
    oModelo.clear();
    oChave.clear();
    const auto venda = [aVenda](db::Consulta& q) { q.param(QStringLiteral("V"), aVenda); };
    // An empty key is the signal to go on to the NFC-e, so an NF-e that is not in situation '2' or
    // has an incomplete key does not stop the search.
    const QString nfe = Chave44(
        LerNoModulo(nullptr,
                    QStringLiteral("select first 1 trim(n.CHAVE) from VENDAS_MASTER v join NFE_MASTER n on n.CODIGO = "
                                   "v.FK_NFE where v.CODIGO = :V and n.SITUACAO = '2' and char_length(trim(n.CHAVE)) = 44"),
                    venda)
            .comoTexto());
    if (!nfe.isEmpty()) {
        oModelo = QStringLiteral("NF-e 55");
        oChave = nfe;
        return true;
    }
    // A sale may have several notes: with codes 10 and 15 both in 'T', the descending order gives
    // the key of 15.
    const QString nfce = Chave44(
        LerNoModulo(nullptr,
                    QStringLiteral("select first 1 trim(CHAVE) from NFCE_MASTER where FK_VENDA = :V and SITUACAO = 'T' "
                                   "and char_length(trim(CHAVE)) = 44 order by CODIGO desc"),
                    venda)
            .comoTexto());
    if (nfce.isEmpty())
        return false;
    oModelo = QStringLiteral("NFC-e 65");
    oChave = nfce;
    return true;
}

// oChave receives whatever was read even when the answer is false, so callers must test the result
// before using the key.
bool TDevolucaoController::CompraTemChave(qint64 aCompra, QString& oChave)
{
    oChave = LerNoModulo(nullptr, QStringLiteral("select trim(CHAVE) from COMPRA where ID = :C"),
                         [aCompra](db::Consulta& q) { q.param(QStringLiteral("C"), aCompra); })
                 .comoTexto()
                 .trimmed();
    return oChave.size() == 44;
}

Currency TDevolucaoController::SaldoCreditoCliente(qint64 aCliente)
{
    TDados& dm = Modulo();
    if (dm.Transacao().ativa())
        return SaldoNaTransacao(dm.Transacao(), aCliente);
    dm.GarantirTransacaoLeitura();
    return SaldoNaTransacao(dm.TransacaoLeitura(), aCliente);
}

qint64 TDevolucaoController::UtilizarCreditoCliente(qint64 aCliente, qint64 aVenda, Currency aValor, int aEmpresa)
{
    // A 'U' row is subtracted from the balance, so a negative value would add to it: -50.00 would
    // raise the credit by 50.00.
    if (aValor <= Currency())
        throw Exception(QStringLiteral("Valor de credito invalido."));
    TDados& dm = Modulo();
    auto& tr = dm.Transacao();
    // A level open here is the caller's unit: the row waits for its commit.
    const bool naUnidadeDoChamador = tr.nivel() > 0;
    qint64 codigo = 0;
    for (int tentativa = 1;; ++tentativa) {
        try {
            // Lock, balance, key and insert share one level: a conflict at any of these steps
            // undoes the round as a whole, and the next one starts again from the lock.
            db::EmUmNivel(tr, [&] {
                // A terminal that spent the credit while this one waited for the row shows up as
                // a conflict; the next round reads the balance it left.
                db::Consulta t(tr, QStringLiteral("select CODIGO from PESSOA where CODIGO = :C with lock"));
                t.param(QStringLiteral("C"), aCliente);
                t.executar();
                // Read after the lock step and in the same transaction. The margin forgives half a
                // cent: a balance of 100.00 allows 100.00 but not 100.01. This refusal is not a
                // database error, so it leaves the loop without a retry.
                if (aValor > SaldoNaTransacao(tr, aCliente) + Currency::FromRaw(50))
                    throw Exception(QStringLiteral("Saldo de credito do cliente insuficiente."));
                codigo = dm.Numerador(QStringLiteral("CLIENTE_CREDITO"), QStringLiteral("CODIGO"));
                db::Consulta i(tr, QStringLiteral(
                    "insert into CLIENTE_CREDITO (CODIGO, FK_CLIENTE, FKEMPRESA, DATA, HORA, TIPO, VALOR, FK_VENDA, "
                    "FK_USUARIO, HISTORICO) values (:CODIGO, :CLIENTE, :EMPRESA, :DATA, :HORA, 'U', :VALOR, :VENDA, "
                    ":USUARIO, :HISTORICO)"));
                // The value is stored positive; the 'U' in the statement is what makes it a
                // deduction.
                i.param(QStringLiteral("CODIGO"), codigo)
                    .param(QStringLiteral("CLIENTE"), aCliente)
                    .param(QStringLiteral("EMPRESA"), aEmpresa)
                    .param(QStringLiteral("DATA"), QDate::currentDate())
                    .param(QStringLiteral("HORA"), QTime::currentTime())
                    .paramMoeda(QStringLiteral("VALOR"), aValor.Arredondado(2))
                    .param(QStringLiteral("VENDA"), aVenda)
                    .param(QStringLiteral("USUARIO"), dm.idUsuario)
                    .param(QStringLiteral("HISTORICO"), QStringLiteral("CREDITO UTILIZADO NA VENDA No.%1").arg(aVenda));
                i.executar();
            });
            break;
        } catch (const db::ErroBanco& e) {
            // Only these two come from another terminal's work and may pass: a code already taken,
            // or the customer's row held or changed meanwhile.
            const bool denovo = e.eh(db::TipoErroBanco::ViolacaoUnica) || e.eh(db::TipoErroBanco::RegistroTravado);
            // With the transaction no longer active, whatever the caller had written in it is gone
            // too, so another round would write the credit row on its own.
            if (!denovo || tentativa >= kTentativas || !tr.ativa()) {
                LogErro(kArea, QStringLiteral("credito do cliente nao utilizado"),
                        QStringLiteral("cliente %1 | venda %2 | %3").arg(aCliente).arg(aVenda).arg(MensagemDaExcecao(e)));
                throw;
            }
            LogAviso(kArea, QStringLiteral("credito do cliente: nova tentativa"),
                     QStringLiteral("cliente %1 | venda %2 | tentativa %3 | %4")
                         .arg(aCliente).arg(aVenda).arg(tentativa).arg(MensagemDaExcecao(e)));
        }
    }
    if (!naUnidadeDoChamador)
        dm.ComitarConexao();
    return codigo;
}

// ORIGEM is part of the key: sale and purchase returns share DEVOLUCAO_ABATIMENTO, where the same
// title and return codes may occur for both. The join on the header leaves out returns that are
// not in 'F'.
Currency TDevolucaoController::AbatimentoDeDevolucaoVenda(qint64 aTitulo, db::Conexao* aConexao) noexcept
{
    return AbatimentoDeDevolucao(aTitulo, aConexao,
                                 QStringLiteral("select coalesce(sum(a.VALOR), 0) from DEVOLUCAO_ABATIMENTO a "
                                                "join DEVOLUCAO_MASTER d on d.CODIGO = a.FK_DEVOLUCAO "
                                                "where a.ORIGEM = 'V' and a.FK_TITULO = :T and d.SITUACAO = 'F'"),
                                 QStringLiteral("abatimento de devolucao nao lido"), QStringLiteral("titulo %1: %2"));
}

// Twin of the sale version for payables: 'C' rows, joined to the purchase return's header.
// Changing only the letter or only the join would match abatements with headers of the wrong kind.
Currency TDevolucaoController::AbatimentoDeDevolucaoCompra(qint64 aTitulo, db::Conexao* aConexao) noexcept
{
    return AbatimentoDeDevolucao(aTitulo, aConexao,
                                 QStringLiteral("select coalesce(sum(a.VALOR), 0) from DEVOLUCAO_ABATIMENTO a "
                                                "join DEVOLUCA_COMPRA_M d on d.CODIGO = a.FK_DEVOLUCAO "
                                                "where a.ORIGEM = 'C' and a.FK_TITULO = :T and d.SITUACAO = 'F'"),
                                 QStringLiteral("abatimento de devolucao de compra nao lido"),
                                 QStringLiteral("titulo a pagar %1: %2"));
}

} // namespace kalvo
