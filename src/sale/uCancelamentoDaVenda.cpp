/*
 * Cancels the sale held by the sale screen, from the button click to the clean-up after the
 * commit. The click handler filters out sales that may not be cancelled, then gathers
 * confirmation, authorisation and reason. The cancellation itself runs in two stages: one atomic
 * block for stock, finance, audit and the sale's row, then follow-ups that cannot be rolled back
 * with it. An exception from the atomic block is logged and rethrown, so neither the follow-ups
 * nor the clearing of the screen happen. The pre-sale or quote behind the sale is released last,
 * in its own commit.
 */
#include "sale/uCancelamentoDaVenda.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "data/module/uExcecoesDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"
#include "register/audit/uAuditoriaKalvo.h"
#include "sale/uTelaDeVenda.h"
#include "sale/uVendaKalvo.h"

#include <QDate>
#include <QTime>
#include <vector>

namespace kalvo {

TLigacoesCancelamento& LigacoesCancelamento()
{
    // One shared instance, built on first use, so start-up code can bind the function through the
    // returned reference whatever the order of static initialisation.
    static TLigacoesCancelamento l;
    return l;
}

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QString kEvento = QStringLiteral("CANCELA_CUPOM");
// Limit, in characters, of the reason stored on the sale's row. The audit calls receive the uncut
// text: a reason of 250 characters reaches them whole and the row with its first 200.
constexpr int kMotivoNaVenda = 200;

QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// A closed or empty company dataset counts as "no", and so does a lower-case "s".
bool EmpresaDiz(const char* coluna)
{
    auto& e = Dados->qryEmpresa();
    return e.ativo() && !e.vazio() && e.campo(QString::fromLatin1(coluna)).comoTexto().trimmed() == u"S";
}

// What one sale line gives back to stock. The lines are copied here first, so the stock calls
// start after the reading loop has ended.
struct TLinhaDeEstoque {
    qint64 Produto = 0, Grade = 0, Lote = 0;
    double Qtd = 0;
};

} // namespace

QString AvisoDeNFCeDaVenda(qint64 venda)
{
    // A note whose SITUACAO is null counts as no note, just like a cancelled one, and yields an
    // empty text that the caller can append without a test.
    db::Consulta q(Dados->Transacao(), QStringLiteral("select NUMERO, SITUACAO from nfce_master where fk_venda=:venda"));
    q.param(QStringLiteral("venda"), venda);
    q.executar();
    if (q.vazia() || q.campo(1).nulo() || q.campo(1).comoTexto().trimmed() == u"C")
        return {};
    return S("Existe NFC-e emitida para esta venda!\r\nNúmero NFCe...:") + q.campo(0).comoTexto();
}

// Finds the first marker and takes the unbroken run of digits after it. In "Pre-venda: 123 ok" the
// marker starts at 3 and is 8 long, so reading starts at 11 and stops at the space, giving 123.
qint64 PrevendaDasObservacoes(const QString& observacoes)
{
    const QString marca = QStringLiteral("-venda: ");
    const int p = observacoes.indexOf(marca);
    if (p < 0)
        return 0;
    QString digitos;
    for (int i = p + marca.size(); i < observacoes.size() && observacoes[i].isDigit(); ++i)
        digitos += observacoes[i];
    // Eighteen digits always fit in a qint64, so a longer run is cut instead of overflowing to 0.
    // An empty run converts to 0, the same answer as a missing marker.
    return digitos.left(18).toLongLong();
}

TCancelamentoDaVenda::TCancelamentoDaVenda(ITelaDeVenda& tela, ITelaDoCancelamento& cancelamento, TVendaKalvo& venda)
    : FTela(tela), FCancelamento(cancelamento), FVenda(venda)
{
}

void TCancelamentoDaVenda::btnCancVendaClick()
{
    if (FTela.AcaoParadaSemServidor() || !FCancelamento.BotaoCancelarVisivel())
        return;
    const qint64 venda = FVenda.VendaCarregada();
    // A sale with a linked return is refused before any question is asked. With no sale loaded (0)
    // this check and the next are skipped, and the button then just clears the screen.
    if (venda > 0 && Dados->VendaTemDevolucaoAtiva(venda)) {
        LogAviso(kArea, QStringLiteral("cancelamento recusado"),
                 QStringLiteral("a venda tem devolucao vinculada (aberta ou finalizada)"));
        FTela.MostrarAviso(S("Atenção"), QStringLiteral("Esta venda possui DEVOLUCAO vinculada (aberta ou finalizada).\r\n"
                                                        "Estorne/cancele a devolucao antes de cancelar a venda (tela "
                                                        "Devolucao de Venda)."));
        return;
    }
    // The NFC-e blocks the cancellation only where stock would come back: outside "FPG", the same
    // test Cancelar uses for moveEstoque, and with at least one line whose OS is not 'S'. A sale
    // made up of OS lines alone yields no row, hence a null value, and passes even with a note
    // issued.
    if (venda > 0 && Dados->tela != QStringLiteral("FPG")) {
        const bool comEstoque = !db::LerValor(Dados->Transacao(),
                                              QStringLiteral("select first 1 1 from VENDAS_DETALHE where FKVENDA = :V "
                                                             "and coalesce(OS, '') <> 'S'"),
                                              [&](db::Consulta& q) { q.param(QStringLiteral("V"), venda); })
                                      .nulo();
        if (comEstoque && Dados->checanfce(venda)) {
            int numero = 0;
            QString serie, situacao;
            Dados->NFCeQueTravaVenda(venda, numero, serie, situacao);
            LogAviso(kArea, QStringLiteral("cancelamento recusado"), QStringLiteral("a venda tem NFC-e %1").arg(numero));
            FTela.MostrarAviso(S("Atenção"), S("Operação não permitida, já existe NFC-e gerada para esta venda!\r\n"
                                               "NFC-e número ") + QString::number(numero));
            return;
        }
    }
    // The flag spares the operator the question alone; authorisation and reason are still asked
    // for below.
    const bool perguntar = !FCancelarJaConfirmado;
    bool seguir = true;
    if (perguntar) {
        QString pergunta;
        switch (FTela.PaginaAtiva()) {
        case TPaginaVenda::Caixa: pergunta = QStringLiteral("Deseja Cancelar Venda?\r\n"); break;
        case TPaginaVenda::Mesas: pergunta = QStringLiteral("Deseja Cancelar Mesa?\r\n"); break;
        case TPaginaVenda::Delivery: pergunta = QStringLiteral("Deseja Cancelar Pedido?\r\n"); break;
        }
        // Sales that the check above lets through, such as those on "FPG", may still have a note,
        // so the operator is told within the question.
        if (venda > 0)
            pergunta += AvisoDeNFCeDaVenda(venda);
        seguir = FCancelamento.Confirmar(S("Confirmação"), pergunta, QStringLiteral("Sim"), S("Não"));
    }
    if (seguir) {
        // Cleared first, so that the supervisor of an earlier authorisation is not recorded as
        // having approved this cancellation.
        Dados->idSupervisorAutorizou = 0;
        if (EmpresaDiz("EXCLUI_KALVO")) {
            Dados->vAutorizar = true;
            // A logged-in supervisor needs no second approval. A refusal returns at once, leaving
            // the sale and the typed entry as they were.
            if (!Dados->eSupervisor && !FCancelamento.Autorizar(QStringLiteral("Cancelar a venda em andamento.")))
                return;
        }
        QString motivo;
        if (!FCancelamento.PedirMotivo(QStringLiteral("Cancelamento de cupom"),
                                       QStringLiteral("Informe o motivo do cancelamento desta venda:"), motivo))
            return;
        // The supervisor on record is the logged-in user when that user is one, otherwise whoever
        // authorised just now; 0 means no authorisation took place.
        const int supervisor = Dados->eSupervisor ? Dados->idUsuario : Dados->idSupervisorAutorizou;
        if (venda > 0)
            Cancelar(venda, motivo, supervisor);
        // Reached only when Cancelar returned normally or there was no sale to cancel; an
        // exception leaves the entry on the screen.
        FTela.LimparEntrada();
        FTela.Refocar();
        FCancelamento.RedefinirAba();
    }
    // Also runs after a "no" to the question, but not after a refused authorisation or a dismissed
    // reason.
    FVenda.VendaExiste();
}

// The caller guarantees venda > 0 and that the dataset in FVenda is on that sale, since the totals
// come from the dataset and the updates go by the code.
void TCancelamentoDaVenda::Cancelar(qint64 venda, const QString& motivo, int supervisor)
{
    auto& v = FVenda.qryVenda();
    // A pending edit is posted before the totals are read and before the atomic block starts.
    if (v.editando())
        v.gravar();
    // Taken before the finance and stock steps and written back by the update below, so the
    // cancelled row keeps these amounts whatever those steps do to it.
    const Currency subtotal = v.campo(QStringLiteral("SUBTOTAL")).comoMoeda();
    const Currency desconto = v.campo(QStringLiteral("DESCONTO")).comoMoeda();
    const Currency total = v.campo(QStringLiteral("TOTAL")).comoMoeda();
    const int operador = Dados->idUsuario;
    const bool moveEstoque = Dados->tela != QStringLiteral("FPG");
    int linhas = 0;
    TDados::TEstornoForaDoBanco estorno;
    try {
        Dados->GravarAtomico(
            QStringLiteral("cancelamento da venda %1 no Kalvo").arg(venda),
            [&] {
                db::Transacao& tr = Dados->Transacao();
                std::vector<TLinhaDeEstoque> estoque;
                db::Consulta l(tr, QStringLiteral("select ID_PRODUTO, coalesce(FK_GRADE, 0), coalesce(FK_LOTE, 0), QTD, "
                                                  "coalesce(OS, '') from VENDAS_DETALHE where FKVENDA = :V order by CODIGO"));
                l.param(QStringLiteral("V"), venda);
                // Reset inside the block, where the stock list is also created, so that the count
                // belongs to one run of the block and cannot add up over a repeated one.
                linhas = 0;
                for (l.executar(); !l.eof(); l.proximo()) {
                    ++linhas;
                    // OS lines count as items but move no stock. With three lines, one of them
                    // marked 'S', linhas is 3 and two entries go back to stock.
                    if (moveEstoque && l.campo(4).comoTexto().trimmed() != u"S")
                        estoque.push_back({l.campo(0).comoInteiro(), l.campo(1).comoInteiro(), l.campo(2).comoInteiro(),
                                           l.campo(3).comoReal()});
                }
                TAuditoriaKalvo& auditoria = ObterAuditoria();
                // The audit header comes first because its key ties the item records written
                // further down to this event.
                const qint64 cabecalho = auditoria.NovoEvento(kEvento, venda, operador, supervisor, Dados->Lote, linhas,
                                                              subtotal, desconto, total, Currency(), Currency(), motivo,
                                                              {}, {});
                // A nested level: a failure of the cancellation below takes the reversal with it;
                // the bank and the remittance file wait for the commit.
                estorno = Dados->EstornaFinanceiroNaGravacao(venda);
                // The quantity of the sale line goes to product, grid, lot and composition alike.
                // Grid and lot are 0 when the line has none, thanks to the coalesce in the query.
                for (const auto& e : estoque) {
                    DMEstoque->AtualizaEstoque(e.Produto, e.Qtd, 0, QStringLiteral("E"), QStringLiteral("R"), true);
                    DMEstoque->AtualizaGrade(e.Produto, e.Grade, e.Qtd, QStringLiteral("E"), Currency(), true);
                    DMEstoque->AtualizaLote(e.Produto, e.Lote, e.Qtd, QStringLiteral("E"), true);
                    DMEstoque->AtualizaComposicao(e.Produto, e.Qtd, 0, QStringLiteral("E"), QStringLiteral("R"), true);
                }
                // A negative result means the item snapshot failed. It is logged and the
                // cancellation carries on, unlike an exception, which abandons the block.
                if (auditoria.RegistrarItensDaVenda(cabecalho, venda, operador, supervisor, kEvento, motivo) < 0)
                    LogAviso(kArea, QStringLiteral("cancelamento sem retrato dos itens"),
                             QStringLiteral("a venda e cancelada assim mesmo; ver o erro acima"));
                db::Consulta u(tr, QStringLiteral(
                    "UPDATE VENDAS_MASTER SET SITUACAO = 'C',   SUBTOTAL = :S, DESCONTO = :D, TOTAL = :T,   "
                    "DATA_CANCELAMENTO = :DC, HORA_CANCELAMENTO = :HC,   FK_USUARIO_CANCELAMENTO = :UC, "
                    "MOTIVO_CANCELAMENTO = :MC WHERE CODIGO = :C"));
                u.paramMoeda(QStringLiteral("S"), subtotal)
                    .paramMoeda(QStringLiteral("D"), desconto)
                    .paramMoeda(QStringLiteral("T"), total)
                    .param(QStringLiteral("DC"), QDate::currentDate())
                    .param(QStringLiteral("HC"), QTime::currentTime())
                    .param(QStringLiteral("UC"), operador)
                    .param(QStringLiteral("MC"), motivo.left(kMotivoNaVenda))
                    .param(QStringLiteral("C"), venda);
                u.executar();
                if (depoisDoCancelamento)
                    depoisDoCancelamento();
            },
            [&] {
                // Tells from the stored row whether the cancellation was kept. It reads through
                // the connection instead of the block's transaction, because the question matters
                // when the fate of that transaction is in doubt.
                return db::LerValor(Dados->Conexao(), QStringLiteral("select SITUACAO from VENDAS_MASTER where CODIGO = :C"),
                                    [&](db::Consulta& q) { q.param(QStringLiteral("C"), venda); })
                           .comoTexto()
                           .trimmed() == u"C";
            });
    } catch (const EGravacaoIncerta& e) {
        // Nobody knows here whether the commit took effect, so the log must not say "undone" as
        // the next handler does. Keep this handler ahead of the general one.
        LogErro(kArea, QStringLiteral("cancelamento incerto (a conexao caiu no commit)"),
                QStringLiteral("venda %1: %2").arg(venda).arg(MensagemDaExcecao(e)));
        throw;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("cancelamento desfeito (estoque e itens intactos)"),
                QStringLiteral("venda %1: %2").arg(venda).arg(MensagemDaExcecao(e)));
        throw;
    }
    // The update went straight to the table, so the open dataset has to be reloaded to show the
    // new situation.
    if (v.ativo())
        v.atualizar();
    LogAviso(kArea, QStringLiteral("venda cancelada"),
             QStringLiteral("%1 itens | total %2 | motivo: %3 | supervisor %4")
                 .arg(linhas)
                 .arg(total.ToStringPonto(2), motivo)
                 .arg(supervisor));
    // Only a kept cancellation reaches what lies outside the store database, once.
    if (const QString recusa = Dados->ConcluirEstornoFinanceiro(estorno); !recusa.isEmpty())
        FTela.MostrarAviso(S("Atenção"), S("A venda foi cancelada, mas a cobrança dela não foi baixada no banco:\r\n")
                                             + recusa
                                             + S("\r\n\r\nOs títulos desta venda continuam no contas a receber: "
                                                 "baixe os boletos no banco por lá."));
    // A refusal by the bank was only reported, so the follow-ups from here on still run for the
    // cancelled sale.
    FCancelamento.OferecerDevolucaoPix(venda);
    Dados->DevolverNumeroNFCeDaVenda(venda);
    // The sale is already cancelled for good, so a failure to release the source document is
    // logged and swallowed; letting it out would skip freeing the table and clearing the screen.
    try {
        LiberarDocumentoImportado(venda);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("liberar documento importado"), MensagemDaExcecao(e));
    }
    if (FTela.PaginaAtiva() == TPaginaVenda::Mesas)
        FCancelamento.LiberarMesaCancelada();
    // LiberarDocumentoImportado commits only when it reaches its end; this also covers its early
    // return and its failure.
    Dados->ComitarConexao();
}

void TCancelamentoDaVenda::LiberarDocumentoImportado(qint64 venda)
{
    if (venda <= 0)
        return;
    db::Transacao& tr = Dados->Transacao();
    db::Consulta m(tr, QStringLiteral("select FKORCAMENTO, OBSERVACOES from VENDAS_MASTER where CODIGO = :C"));
    m.param(QStringLiteral("C"), venda);
    m.executar();
    if (m.vazia())
        return;
    const qint64 orcamento = m.campo(0).comoInteiro();
    const QString observacoes = m.campo(1).comoTexto();
    qint64 prevenda = 0;
    // Read in a query of its own so that a database without this column loses just this value. The
    // quote and the observations, already read, remain usable.
    try {
        db::Consulta p(tr, QStringLiteral("select FK_PRE_VENDA from VENDAS_MASTER where CODIGO = :C"));
        p.param(QStringLiteral("C"), venda);
        p.executar();
        prevenda = p.vazia() ? 0 : p.campo(0).comoInteiro();
    } catch (const db::ErroBanco& e) {
        LogAviso(kArea, QStringLiteral("vinculo da pre-venda indisponivel"),
                 QStringLiteral("a base ainda nao tem VENDAS_MASTER.FK_PRE_VENDA: ") + MensagemDaExcecao(e));
    }
    // Falls back to the number in the observations when the link is absent, null or 0, not just
    // when the column does not exist.
    if (prevenda <= 0)
        prevenda = PrevendaDasObservacoes(observacoes);
    struct Documento {
        qint64 codigo;
        const char* sql;
        const char* log;
        const char* detalhe;
    };
    // The condition on 'I' makes the release repeatable: a second run finds the document at 'F'
    // and changes nothing. With pre-sale 57 and quote 0, only the first statement runs.
    const Documento documentos[] = {
        {prevenda, "update PRE_VENDA_MASTER set SITUACAO = 'F' where CODIGO = :C and SITUACAO = 'I'", "pre-venda liberada",
         "a pre-venda %1 volta a aparecer na tela de importacao"},
        {orcamento, "update ORCAMENTO set SITUACAO = 'F' where CODIGO = :C and SITUACAO = 'I'", "orcamento liberado",
         "o orcamento %1 volta a aparecer na tela de importacao"},
    };
    for (const auto& d : documentos) {
        if (d.codigo <= 0)
            continue;
        db::Consulta u(tr, QString::fromLatin1(d.sql));
        u.param(QStringLiteral("C"), d.codigo);
        u.executar();
        // Logged only if a row really changed, so the log does not announce a release that did not
        // happen.
        if (u.linhasAfetadas() > 0)
            LogInfo(kArea, QString::fromLatin1(d.log), QString::fromLatin1(d.detalhe).arg(d.codigo));
    }
    Dados->ComitarConexao();
}

} // namespace kalvo
