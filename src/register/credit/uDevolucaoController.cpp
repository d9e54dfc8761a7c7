#include "register/credit/uDevolucaoController.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QDate>
#include <QTime>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");
constexpr int kTentativas = 5;

Currency SaldoNaTransacao(db::Transacao& tr, qint64 cliente)
{
    db::Consulta q(tr, QStringLiteral("select coalesce(sum(case when TIPO = 'G' then VALOR else -VALOR end), 0) "
                                      "from CLIENTE_CREDITO where FK_CLIENTE = :C"));
    q.param(QStringLiteral("C"), cliente);
    q.executar();
    return q.campo(0).comoMoeda();
}

TDados& Modulo()
{
    if (!Dados)
        throw Exception(QStringLiteral("Módulo de dados não criado."));
    return *Dados;
}

} // namespace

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
    if (aValor <= Currency())
        throw Exception(QStringLiteral("Valor de credito invalido."));
    TDados& dm = Modulo();
    auto& tr = dm.Transacao();
    // A level open here is the caller's unit: the row waits for its commit.
    const bool naUnidadeDoChamador = tr.nivel() > 0;
    qint64 codigo = 0;
    for (int tentativa = 1;; ++tentativa) {
        try {
            db::EmUmNivel(tr, [&] {
                // A terminal that spent the credit while this one waited for the row shows up as
                // a conflict; the next round reads the balance it left.
                db::Consulta t(tr, QStringLiteral("select CODIGO from PESSOA where CODIGO = :C with lock"));
                t.param(QStringLiteral("C"), aCliente);
                t.executar();
                if (aValor > SaldoNaTransacao(tr, aCliente) + Currency::FromRaw(50))
                    throw Exception(QStringLiteral("Saldo de credito do cliente insuficiente."));
                codigo = dm.Numerador(QStringLiteral("CLIENTE_CREDITO"), QStringLiteral("CODIGO"));
                db::Consulta i(tr, QStringLiteral(
                    "insert into CLIENTE_CREDITO (CODIGO, FK_CLIENTE, FKEMPRESA, DATA, HORA, TIPO, VALOR, FK_VENDA, "
                    "FK_USUARIO, HISTORICO) values (:CODIGO, :CLIENTE, :EMPRESA, :DATA, :HORA, 'U', :VALOR, :VENDA, "
                    ":USUARIO, :HISTORICO)"));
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
            const bool denovo = e.eh(db::TipoErroBanco::ViolacaoUnica) || e.eh(db::TipoErroBanco::RegistroTravado);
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

Currency TDevolucaoController::AbatimentoDeDevolucaoVenda(qint64 aTitulo, db::Conexao* aConexao) noexcept
{
    if (aTitulo < 1)
        return {};
    static const QString sql = QStringLiteral(
        "select coalesce(sum(a.VALOR), 0) from DEVOLUCAO_ABATIMENTO a "
        "join DEVOLUCAO_MASTER d on d.CODIGO = a.FK_DEVOLUCAO "
        "where a.ORIGEM = 'V' and a.FK_TITULO = :T and d.SITUACAO = 'F'");
    const auto ligar = [aTitulo](db::Consulta& q) { q.param(QStringLiteral("T"), aTitulo); };
    try {
        if (aConexao)
            return db::LerValor(*aConexao, sql, ligar).comoMoeda();
        TDados& dm = Modulo();
        if (dm.Transacao().ativa())
            return db::LerValor(dm.Transacao(), sql, ligar).comoMoeda();
        dm.GarantirTransacaoLeitura();
        return db::LerValor(dm.TransacaoLeitura(), sql, ligar).comoMoeda();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("abatimento de devolucao nao lido"),
                QStringLiteral("titulo %1: %2").arg(aTitulo).arg(MensagemDaExcecao(e)));
    } catch (...) {
        LogErro(kArea, QStringLiteral("abatimento de devolucao nao lido"), QStringLiteral("titulo %1: ?").arg(aTitulo));
    }
    return {};
}

} // namespace kalvo
