// Reversal of what a sale generated in finance, and the small cash-entry services.

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kalvo {

namespace {

const QString kFinanceiro = QStringLiteral("Financeiro");

} // namespace

// Removes a remittance file, only inside a remittance folder of the billing settings: the path
// comes from a receivable row and must not reach any other file.
static void ApagarArquivoDeRemessa(db::Transacao& leitura, const QString& caminho)
{
    // Rows may hold Windows separators, so "rem\cb01.rem" becomes "rem/cb01.rem" before any test.
    // An empty path or a file that is already gone ends here without a log entry.
    QString c = caminho.trimmed();
    c.replace(u'\\', u'/');
    if (c.isEmpty() || !QFileInfo::exists(c))
        return;
    // The canonical form resolves links and "..", so "/rem/../outra/x.txt" is compared as
    // "/outra/x.txt". It is empty for a missing file, which is why existence is tested first.
    const QString arquivo = QFileInfo(c).canonicalFilePath();
    bool dentro = false;
    db::Consulta q(leitura, QStringLiteral("select DIRENVIA from CBR_CONFIG where DIRENVIA is not null"));
    q.executar();
    for (; !q.eof() && !dentro; q.proximo()) {
        QString pasta = q.campo(0).comoTexto().trimmed();
        pasta.replace(u'\\', u'/');
        if (pasta.isEmpty())
            continue;
        const QString canonica = QFileInfo(pasta).canonicalFilePath();
        // The added slash keeps "/dados/rem" from matching "/dados/remessa/x.txt", while files in
        // subfolders do match. An empty canonical path must be ruled out, because the prefix would
        // shrink to "/" and fit any absolute path.
        dentro = !canonica.isEmpty() && QFileInfo(canonica).isDir() && arquivo.startsWith(canonica + u'/');
    }
    if (!dentro) {
        LogAviso(QStringLiteral("Boleto"), QStringLiteral("arquivo de remessa fora da pasta de remessa nao apagado"), c);
        return;
    }
    // A failed removal is only logged; the caller gets no sign of it.
    if (!QFile::remove(arquivo))
        LogAviso(QStringLiteral("Boleto"), QStringLiteral("arquivo de remessa nao apagado"), arquivo);
}

// Arquivo is the remittance's id here, not a path. Nothing is committed, so callers run this
// inside their own db::EmUmNivel unit; an unknown id updates no row and raises nothing.
void TDados::CancelarRemessaNaTransacao(const QString& Arquivo)
{
    db::Consulta u(Transacao(), QStringLiteral("update CBR_REMESSA set CANCELADA = 'S' where ID_CBR_REMESSA_UUID = :ID"));
    u.param(QStringLiteral("ID"), Arquivo);
    u.executar();
}

// Caminho locates the file on disk and Arquivo is the id in CBR_REMESSA. Unlike
// ApagarRemessaDoEstorno, exceptions from the file step reach the caller.
void TDados::DeletaRemessa(const QString& Caminho, const QString& Arquivo)
{
    // The remittance is marked first: a file removed without its row marked would be lost.
    db::EmUmNivel(Transacao(), [&] { CancelarRemessaNaTransacao(Arquivo); });
    GarantirTransacaoLeitura();
    ApagarArquivoDeRemessa(TransacaoLeitura(), Caminho);
}

// The order is bank, database, file. A refused write-off throws before a row has changed, and once
// the bank has agreed all of the sale's receivables can go, hence the false.
void TDados::EstornaFinanceiro(qint64 Codigo)
{
    QString motivo;
    if (!BaixarBoletosDaVenda(Codigo, motivo))
        throw Exception(motivo + QStringLiteral("\r\n\r\nA venda NAO foi cancelada. Resolva a cobrança no banco (ou tente "
                                                "de novo) antes de cancelar."));
    ApagarRemessaDoEstorno(EstornarFinanceiroNoBanco(Codigo, false));
}

// Does the database part only, with no bank call and no file removal. Receivables with
// REGISTRO_STATUS 'R' or 'P' stay, and the result carries the sale and the file path to
// ConcluirEstornoFinanceiro, which does the rest.
TDados::TEstornoForaDoBanco TDados::EstornaFinanceiroNaGravacao(qint64 Codigo)
{
    return {Codigo, EstornarFinanceiroNoBanco(Codigo, true)};
}

// Second half of EstornaFinanceiroNaGravacao. An empty result means the write-off and the delete
// both went through; otherwise it is the reason, also logged, and a std::exception from those
// steps becomes that text instead of leaving the method.
QString TDados::ConcluirEstornoFinanceiro(const TEstornoForaDoBanco& AEstorno)
{
    QString motivo;
    try {
        if (BaixarBoletosDaVenda(AEstorno.Venda, motivo)) {
            // The hook may leave text even when it answers true, and below any text in motivo
            // counts as failure.
            motivo.clear();
            // Removes the receivables that the first half kept. They can go only now, since the
            // write-off looks its boletos up through them.
            db::EmUmNivel(Transacao(), [&] {
                db::Consulta d(Transacao(), QStringLiteral("delete from CRECEBER where FK_VENDA = :VENDA"));
                d.param(QStringLiteral("VENDA"), AEstorno.Venda);
                d.executar();
            });
            ComitarConexao();
        } else if (motivo.trimmed().isEmpty()) {
            // Without a substitute text, a refusal that gives no reason would return empty and
            // read as success.
            motivo = QStringLiteral("O banco não confirmou a baixa da cobrança.");
        }
    } catch (const std::exception& e) {
        motivo = MensagemDaExcecao(e);
    }
    if (!motivo.isEmpty())
        LogAviso(kFinanceiro, QStringLiteral("estorno sem a baixa dos boletos no banco"),
                 QStringLiteral("venda %1 | os titulos ficam no contas a receber | %2").arg(AEstorno.Venda).arg(motivo));
    ApagarRemessaDoEstorno(AEstorno.ArquivoDaRemessa);
    return motivo;
}

void TDados::ApagarRemessaDoEstorno(const QString& Arquivo)
{
    // Empty when the sale had no remittance, or when the remittance was kept for other sales'
    // titles.
    if (Arquivo.trimmed().isEmpty())
        return;
    try {
        GarantirTransacaoLeitura();
        ApagarArquivoDeRemessa(TransacaoLeitura(), Arquivo);
    } catch (const std::exception& e) {
        // The finance is already reversed; a file left behind does not undo that.
        LogErro(QStringLiteral("Boleto"), QStringLiteral("arquivo de remessa do estorno"), DetalheDaExcecao(e));
    }
}

// Returns the path of the remittance file that may now be deleted, or an empty string. The file is
// left to the caller because a rollback could bring back the rows but not the file.
QString TDados::EstornarFinanceiroNoBanco(qint64 Codigo, bool manterRegistrados)
{
    auto& tr = Transacao();
    QString arquivoDaRemessa;
    // One unit: a failure in the middle leaves the sale's finance whole.
    db::EmUmNivel(tr, [&] {
        // Must run before the deletes below, as the path and the remittance id exist here only on
        // the CRECEBER rows.
        db::Consulta r(tr, QStringLiteral("select first 1 REMESSA_ARQUIVO, ID_CBR_REMESSA_UUID from CRECEBER "
                                          "where FK_VENDA = :VENDA order by CODIGO"));
        r.param(QStringLiteral("VENDA"), Codigo);
        r.executar();
        const QString arquivo = r.vazia() ? QString() : r.campo(0).comoTexto();
        const QString remessa = r.vazia() ? QString() : r.campo(1).comoTexto();
        if (!remessa.trimmed().isEmpty()) {
            // A remittance that also carries other sales' titles stays: only this sale's titles leave it.
            db::Consulta o(tr, QStringLiteral("select count(*) from CRECEBER where ID_CBR_REMESSA_UUID = :ID "
                                              "and FK_VENDA is distinct from :VENDA"));
            o.param(QStringLiteral("ID"), remessa);
            o.param(QStringLiteral("VENDA"), Codigo);
            o.executar();
            // "is distinct from" also counts titles with a null FK_VENDA, which "<>" would skip.
            // With titles of sale 10, sale 10 and no sale, reversing sale 10 counts 1 and the
            // remittance stays.
            if (o.campo(0).comoInteiro() > 0) {
                LogAviso(kFinanceiro, QStringLiteral("remessa com titulos de outras vendas mantida"),
                         QStringLiteral("venda %1 | remessa %2 | %3 titulo(s) de outras vendas")
                             .arg(Codigo)
                             .arg(remessa)
                             .arg(o.campo(0).comoInteiro()));
            } else {
                // Marked in the same unit as the deletes, so a later failure undoes the
                // cancellation too.
                CancelarRemessaNaTransacao(remessa);
                arquivoDaRemessa = arquivo;
            }
        }
        // Inside the unit and before the deletes: the trail records the balances about to be
        // erased, and a reversal that fails later leaves no record either.
        RegistrarEstornoFinanceiro(Codigo, idUsuario, QString());
        // The bank's write-off finds its boletos by these rows.
        const char* const receber = manterRegistrados
                                        ? "delete from CRECEBER where FK_VENDA = :VENDA and "
                                          "coalesce(REGISTRO_STATUS, '') not in ('R', 'P')"
                                        : "delete from CRECEBER where FK_VENDA = :VENDA";
        // Each statement takes the same VENDA parameter, so one loop serves them all. In the
        // partial delete, coalesce makes a null status count as not registered; a bare "not in"
        // would yield null and leave the row. Customer credits go only when TIPO is 'U'.
        const char* const apagar[] = {
            "delete from CAIXA where FKVENDA = :VENDA",
            receber,
            "delete from PESSOA_CONTA where FKVENDA = :VENDA",
            "delete from CONTAS_MOVIMENTO where FKVENDA = :VENDA",
            "delete from CLIENTE_CREDITO where FK_VENDA = :VENDA and TIPO = 'U'",
        };
        for (const char* sql : apagar) {
            db::Consulta d(tr, QString::fromLatin1(sql));
            d.param(QStringLiteral("VENDA"), Codigo);
            d.executar();
        }
    });
    return arquivoDaRemessa;
}

// Only returns with SITUACAO 'A' or 'F' count. The shared qryConsulta is closed and reused, so a
// caller loses whatever it had open there.
bool TDados::VendaTemDevolucaoAtiva(qint64 aVenda)
{
    auto& q = qryConsulta();
    q.fechar();
    q.definirSql(QStringLiteral("SELECT COUNT(*) FROM DEVOLUCAO_MASTER WHERE FK_VENDA=:VD AND SITUACAO IN ('A','F')"));
    q.param(QStringLiteral("VD"), aVenda);
    q.abrir();
    return q.campo(0).comoInteiro() > 0;
}

// Deletes a sale only if it is in SITUACAO 'X', belongs to this register, has no table and has no
// item rows. With 118, 119 and 120 all empty and 120 current, the first two go. A null FK_MESA
// counts as no table, a register of zero or less does nothing, and the deletion is committed at
// once.
void TDados::LimpaReservadasVazias(qint64 ACaixa, qint64 ACodigoCorrente)
{
    if (ACaixa <= 0)
        return;
    db::Consulta d(Transacao(), QStringLiteral(
        "delete from VENDAS_MASTER vm where vm.SITUACAO = 'X' and vm.FK_CAIXA = :CAIXA and vm.CODIGO <> :CORRENTE "
        "and coalesce(vm.FK_MESA, 0) = 0 "
        "and not exists (select 1 from VENDAS_DETALHE vd where vd.FKVENDA = vm.CODIGO)"));
    d.param(QStringLiteral("CAIXA"), ACaixa);
    d.param(QStringLiteral("CORRENTE"), ACodigoCorrente);
    d.executar();
    ComitarConexao();
}

// Codigo is matched against fkcliente, so the flag is reset on all receivables of that customer,
// and the change is committed here.
void TDados::limpaFlagCR(qint64 Codigo)
{
    db::Consulta u(Transacao(), QStringLiteral("update creceber set flag='N' where fkcliente=:id"));
    u.param(QStringLiteral("id"), Codigo);
    u.executar();
    ComitarConexao();
}

} // namespace kalvo
