// Finalising a sale return: the checks against its sale, then the stock, the value by its
// destination (cash, abatement, credit, refund payable) and the NF-e of return in one atomic
// write whose check reads the return's situation, so an unanswered commit is neither lost nor
// done twice.

#include "register/credit/uDevolucaoInterno.h"

#include "base/Excecoes.h"
#include "data/module/uExcecoesDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"

#include <QDate>
#include <QTime>
#include <QVariant>

namespace kalvo {

namespace {

// Carries one TFinalizacaoVenda through a fixed run of steps: read the return, check it against
// its sale, settle the boletos, write, summarise. Each step fills fields that later ones rely on,
// so their order matters. The checks throw before the bank or the database is touched, and the
// bank comes before the write because it cannot be rolled back with it. The destination chosen by
// the operator decides which checks apply and where the value goes; the codes it yields are stored
// in the return's header.
const Currency kMeioCentavo = Currency::FromRaw(50);
const QString kFechamento = QStringLiteral("Fechamento");

// Turns the 0 that the reads use for "none" back into null, so that no reference to a row 0 is
// stored.
QVariant NuloSeZero(qint64 v)
{
    return v < 1 ? QVariant() : QVariant(v);
}

// These destinations leave a claim or a debt in somebody's name; an exchange or cash does not.
bool ExigeClienteIdentificado(TDestinoFinanceiroDevolucao d)
{
    return d == dfEstornaParcela || d == dfGeraCredito || d == dfReembolsoCPagar;
}

} // namespace

// The lowest code wins when the user has several open. The outputs are written on success alone,
// so the caller sets them to 0 beforehand.
bool TDevolucaoController::CaixaAbertoDoOperador(int& oConta, int& oLote)
{
    db::Consulta& q =
        d->Aux(QStringLiteral("select first 1 CODIGO, coalesce(LOTE, 0) from CONTAS where ID_USUARIO = :U "
                              "and SITUACAO = 'A' order by CODIGO"));
    q.param(QStringLiteral("U"), ModuloDaDevolucao().idUsuario);
    q.executar();
    if (q.eof())
        return false;
    oConta = int(q.campo(0).comoInteiro());
    oLote = int(q.campo(1).comoInteiro());
    return true;
}

// Writes the outflow to CAIXA in each case, then mirrors it in CONTAS_MOVIMENTO when a drawer and
// a lot are known. Without them it raises a flag and a log warning instead. Both rows carry
// FK_DEVOLUCAO, by which CancelarDevolucaoVenda finds and deletes them.
void TDevolucaoController::RegistrarSaidaDinheiro(qint64 aDevolucao, int aEmpresa, qint64 aVenda, Currency aValor)
{
    TDados& dm = ModuloDaDevolucao();
    int conta = 0, lote = 0;
    // An open drawer found here is kept in the data module, so it stays in use after this return.
    // A lot already set there is not replaced.
    if (dm.idCaixa < 1 && CaixaAbertoDoOperador(conta, lote)) {
        dm.idCaixa = conta;
        if (dm.Lote < 1)
            dm.Lote = lote;
    }
    // vidLote goes first: with vidLote 7 and Lote 12 the lot is 7, with vidLote 0 it is 12.
    const int L = dm.vidLote >= 1 ? dm.vidLote : dm.Lote;
    db::Consulta& e =
        d->Aux(QStringLiteral("select coalesce(ID_PLANO_CONTA_DEVOLUCAO, 0), coalesce(ID_CAIXA_GERAL, 0), "
                              "coalesce(COD_FPG_DINHEIRO, 0) from EMPRESA where CODIGO = :E"));
    e.param(QStringLiteral("E"), aEmpresa);
    e.executar();
    // A company without a row gives 0, stored as null further down. The values are copied now
    // because the count on CONTAS_MOVIMENTO reuses FQryAux.
    const qint64 plano = e.eof() ? 0 : e.campo(0).comoInteiro();
    const qint64 geral = e.eof() ? 0 : e.campo(1).comoInteiro();
    const qint64 fpg = e.eof() ? 0 : e.campo(2).comoInteiro();
    // Taken once, so that both rows bear the same moment.
    const QDate hoje = QDate::currentDate();
    const QTime agora = QTime::currentTime();
    d->InserirComChaveNova(QStringLiteral("CAIXA"), [&](qint64 codigo) {
        d->Executar(QStringLiteral("insert into CAIXA (CODIGO, EMISSAO, EMPRESA, DOC, HISTORICO, ENTRADA, SAIDA, "
                                   "HORA_EMISSAO, ID_USUARIO, FKPLANO, FKCONTA, FPG, FK_DEVOLUCAO, TRANSFERENCIA, "
                                   "TIPO_MOVIMENTO, ID_SUBCAIXA) values (:C, :D, :E, :DOC, :HIST, 0, :S, :H, :U, :P, "
                                   ":CG, :F, :DEV, 0, 'DE', :L)"),
                    [&](db::Consulta& q) {
                        q.param(QStringLiteral("C"), codigo).param(QStringLiteral("D"), hoje);
                        q.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("DOC"), QString::number(aVenda));
                        q.param(QStringLiteral("HIST"),
                                (QStringLiteral("DEVOLUCAO DA VENDA No.") + QString::number(aVenda)).left(50));
                        q.paramMoeda(QStringLiteral("S"), aValor).param(QStringLiteral("H"), agora);
                        q.param(QStringLiteral("U"), dm.idUsuario).param(QStringLiteral("P"), NuloSeZero(plano));
                        q.param(QStringLiteral("CG"), NuloSeZero(geral)).param(QStringLiteral("F"), NuloSeZero(fpg));
                        q.param(QStringLiteral("DEV"), aDevolucao).param(QStringLiteral("L"), NuloSeZero(L));
                    });
    });
    const QString n = QString::number(aDevolucao);
    if (L > 0 && dm.idCaixa > 0) {
        db::Consulta& j = d->Aux(QStringLiteral("select count(*) from CONTAS_MOVIMENTO where FK_DEVOLUCAO = :D"));
        j.param(QStringLiteral("D"), aDevolucao);
        j.executar();
        // A mirror row for this return already exists, so a second one would take the money out of
        // the drawer twice.
        if (j.campo(0).comoInteiro() > 0) {
            LogAviso(kFechamento, QStringLiteral("Espelho de devolucao ja existia"),
                     QStringLiteral("devolucao %1: CONTAS_MOVIMENTO nao foi gravado duas vezes").arg(n));
            return;
        }
        // This key comes from the data module and not from InserirComChaveNova, so a collision is
        // not drawn again here but fails the insert.
        const qint64 codigo = dm.CodigoContasMovimento();
        d->Executar(
            QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, "
                           "HORA, ENTRADA, SAIDA, FKVENDA, LOTE, TROCA, TROCO, FK_DEVOLUCAO) values (:C, :CX, :U, "
                           ":HIST, :D, :H, 0, :S, 0, :L, 0, 0, :DEV)"),
            [&](db::Consulta& q) {
                q.param(QStringLiteral("C"), codigo).param(QStringLiteral("CX"), dm.idCaixa);
                q.param(QStringLiteral("U"), dm.idUsuario);
                q.param(QStringLiteral("HIST"),
                        (QStringLiteral("DEVOLUCAO VENDA No.") + QString::number(aVenda)).left(50));
                q.param(QStringLiteral("D"), hoje).param(QStringLiteral("H"), agora);
                q.paramMoeda(QStringLiteral("S"), aValor).param(QStringLiteral("L"), L);
                q.param(QStringLiteral("DEV"), aDevolucao);
            });
        return;
    }
    // ResumirFinalizacaoVenda reads this flag to warn the operator that the drawer was not
    // debited.
    FSaiuNoCaixaGeral = true;
    LogAviso(kFechamento, QStringLiteral("Devolucao em dinheiro sem caixa aberto"),
             QStringLiteral("devolucao %1: a saida de R$%2 entrou no caixa geral e NAO na gaveta do operador")
                 .arg(n, TextoMoedaDevolucao(aValor)));
}

// Opens a payable due today and returns its key for FK_CPAGAR. :D and :V each serve two columns,
// so the due date equals the issue date and the remaining value equals the full value. VPAGO
// starts at 0, which is what a later reversal requires before deleting the title.
qint64 TDevolucaoController::GerarReembolsoCPagar(qint64 aCliente, int aEmpresa, qint64 aDevolucao, Currency aValor)
{
    TDados& dm = ModuloDaDevolucao();
    return d->InserirComChaveNova(QStringLiteral("CPAGAR"), [&](qint64 codigo) {
        d->Executar(
            QStringLiteral("insert into CPAGAR (CODIGO, DATA, FKFORNECEDOR, DOC, VALOR, DTVENCIMENTO, HISTORICO, "
                           "VPAGO, VL_RESTANTE, SITUACAO, FKEMPRESA, FK_USUARIO) values (:C, :D, :F, :DOC, :V, "
                           ":D, :HIST, 0, :V, 'A', :E, :U)"),
            [&](db::Consulta& q) {
                q.param(QStringLiteral("C"), codigo).param(QStringLiteral("D"), QDate::currentDate());
                // The customer's code goes into the supplier column, since the refund is owed to
                // the customer.
                q.param(QStringLiteral("F"), aCliente);
                q.param(QStringLiteral("DOC"), QStringLiteral("DEV.") + QString::number(aDevolucao));
                q.paramMoeda(QStringLiteral("V"), aValor.Arredondado(2));
                q.param(QStringLiteral("HIST"),
                        (QStringLiteral("REEMBOLSO DEVOLUCAO No.") + QString::number(aDevolucao)).left(50));
                q.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("U"), dm.idUsuario);
            });
    });
}

// What the steps of one sale return's finalising share.
struct TDevolucaoController::TFinalizacaoVenda {
    // The first three fields are the arguments of the call. LerDevolucaoAberta fills the sale, the
    // people and the company, LerVendaDeOrigem the cash, and the item check the total.
    qint64 devolucao = 0;
    TDestinoFinanceiroDevolucao destino = dfTrocaMercadoria;
    bool emitirNFe = false;
    qint64 venda = 0, cliente = 0, vendedor = 0;
    int empresa = 0;
    Currency dinheiro; // the sale's net cash
    Currency total;    // what the return's items are worth
    QString plano;     // the abatement the bank's write-offs were made for
    TNumeroNFeDevolucao numero;
    // 0 means that no note was made; it is reset at each attempt of the write, while numero is
    // kept.
    qint64 nota = 0;
};

// The holder check needs the customer and company from the first read, and the cash ceiling needs
// both the sale's cash and the items' total. A new check belongs before
// BaixarBoletosDaFinalizacao, while a refusal still costs nothing.
TResultadoDevolucao TDevolucaoController::FinalizarDevolucaoVenda(qint64 aDevolucao,
                                                                  TDestinoFinanceiroDevolucao aDestino, bool aEmitirNFe)
{
    TResultadoDevolucao r;
    r.Clear();
    TFinalizacaoVenda f;
    f.devolucao = aDevolucao;
    f.destino = aDestino;
    f.emitirNFe = aEmitirNFe;
    LerDevolucaoAberta(f);
    ConferirTitularDoDestino(f);
    LerVendaDeOrigem(f);
    f.total = ConferirItensDaDevolucaoVenda(f);
    ConferirNotaETitular(f);
    ConferirTetoEmDinheiro(f);
    FSaiuNoCaixaGeral = false;
    BaixarBoletosDaFinalizacao(f, r);
    GravarFinalizacaoVenda(f, r);
    ResumirFinalizacaoVenda(f, r);
    return r;
}

// The return and its sale.
void TDevolucaoController::LerDevolucaoAberta(TFinalizacaoVenda& f)
{
    db::Consulta& q = d->Aux(QStringLiteral("select SITUACAO, coalesce(FK_VENDA, 0), coalesce(FK_CLIENTE, 0), "
                                            "coalesce(FKEMPRESA, 0), coalesce(FK_VENDEDOR, 0) from DEVOLUCAO_MASTER "
                                            "where CODIGO = :D"));
    q.param(QStringLiteral("D"), f.devolucao);
    q.executar();
    if (q.eof())
        throw Exception(QStringLiteral("Devolucao %1 nao encontrada.").arg(f.devolucao));
    // Also stops a second finalisation, which would move stock and money again.
    if (q.campo(0).comoTexto().trimmed() != QLatin1String("A"))
        throw Exception(QStringLiteral("Somente devolucao ABERTA pode ser finalizada."));
    f.venda = q.campo(1).comoInteiro();
    f.cliente = q.campo(2).comoInteiro();
    f.empresa = int(q.campo(3).comoInteiro());
    f.vendedor = q.campo(4).comoInteiro();
    if (f.venda < 1)
        throw Exception(QStringLiteral("Devolucao sem venda de origem vinculada (rastreabilidade obrigatoria). Use o "
                                       "botao Importar Venda."));
}

// Credit, refund and abatement need a real holder.
void TDevolucaoController::ConferirTitularDoDestino(const TFinalizacaoVenda& f)
{
    if (!ExigeClienteIdentificado(f.destino))
        return;
    db::Consulta& p = d->Aux(QStringLiteral("select CLIENTE_PADRAO from VENDAS_PARAMETROS where EMPRESA = :E"));
    p.param(QStringLiteral("E"), f.empresa);
    p.executar();
    // Without a parameter row or a default customer this refuses nothing. A return with no
    // customer at all also passes unless the default is 0; ConferirNotaETitular and the excess
    // branch of LiquidarPorDestino look at that case.
    if (!p.eof() && !p.campo(0).nulo() && p.campo(0).comoInteiro() == f.cliente)
        throw Exception(QStringLiteral(
            "O destino financeiro escolhido exige CLIENTE IDENTIFICADO: credito, reembolso ou estorno de parcela "
            "em nome do consumidor final nao tem titular. Use o botao F8 | Identificar na tela de devolucao."));
}

// The sale and its net cash.
void TDevolucaoController::LerVendaDeOrigem(TFinalizacaoVenda& f)
{
    // Change is taken off the cash received: 100.00 handed over with 12.00 change leaves 88.00.
    db::Consulta& v = d->Aux(QStringLiteral("select SITUACAO, coalesce(DINHEIRO, 0) - coalesce(TROCO, 0) from "
                                            "VENDAS_MASTER where CODIGO = :V"));
    v.param(QStringLiteral("V"), f.venda);
    v.executar();
    if (v.eof())
        throw Exception(QStringLiteral("Venda de origem %1 nao encontrada.").arg(f.venda));
    if (v.campo(0).comoTexto().trimmed() != QLatin1String("F"))
        throw Exception(QStringLiteral("Venda de origem nao esta FINALIZADA."));
    f.dinheiro = v.campo(1).comoMoeda();
}

Currency TDevolucaoController::ConferirItensDaDevolucaoVenda(const TFinalizacaoVenda& f)
{
    // The first select must keep its column order: total, item count, items without origin. The
    // second counts this return too, as it is still 'A'. With 3 sold, 2 in another return and 2 in
    // this one, 4 > 3.0005 names the product; the 0.0005 is slack for fractional quantities.
    static const TItensDaDevolucao itens{
        QStringLiteral("select coalesce(sum(TOTAL), 0), count(*), coalesce(sum(case when FK_DEVOLUCAO_ITEM is null "
                       "then 1 else 0 end), 0) from DEVOLUCAO_DETALHE where FK_DEVOLUCAO = :D and QTD > 0"),
        QStringLiteral("select first 1 vd.ID_PRODUTO from VENDAS_DETALHE vd where vd.FKVENDA = :O and (select "
                       "coalesce(sum(dd.QTD), 0) from DEVOLUCAO_DETALHE dd join DEVOLUCAO_MASTER m on m.CODIGO = "
                       "dd.FK_DEVOLUCAO where dd.FK_DEVOLUCAO_ITEM = vd.CODIGO and m.SITUACAO in ('A', 'F')) > "
                       "coalesce(vd.QTD, 0) + 0.0005 order by vd.ITEM, vd.CODIGO"),
        QStringLiteral("venda"), QStringLiteral("Importar Venda")};
    return ConferirItensDaDevolucao(*d, itens, f.devolucao, f.venda);
}

// The NF-e and the holder of a credit or refund.
void TDevolucaoController::ConferirNotaETitular(const TFinalizacaoVenda& f)
{
    // Asked here so that a note that cannot be issued stops the return before the bank step.
    // modelo and chave are outputs this check does not use.
    if (f.emitirNFe) {
        QString modelo, chave;
        if (!VendaTemDocFiscal(f.venda, modelo, chave))
            throw Exception(
                QStringLiteral("Venda sem documento fiscal autorizado. Finalize sem emissao de NFe (estorno "
                               "interno)."));
        if (f.cliente < 1)
            throw Exception(QStringLiteral("NFe de devolucao exige cliente identificado na devolucao."));
    }
    // Abatement is left out because it needs a customer only when the installments do not cover
    // the value, which is not known yet.
    if ((f.destino == dfGeraCredito || f.destino == dfReembolsoCPagar) && f.cliente < 1)
        throw Exception(QStringLiteral("Credito/Reembolso exige cliente identificado."));
}

// Cash goes back only up to what the sale took in cash less what earlier cash returns of it
// already paid out.
void TDevolucaoController::ConferirTetoEmDinheiro(const TFinalizacaoVenda& f)
{
    if (f.destino != dfDevolveDinheiro)
        return;
    if (f.dinheiro <= Currency())
        throw Exception(QStringLiteral("Venda nao foi recebida em dinheiro; use Gera Credito ou Reembolso."));
    db::Consulta& o = d->Aux(QStringLiteral(
        "select coalesce(sum(TOTAL), 0) from DEVOLUCAO_MASTER where FK_VENDA = :V and CODIGO <> :D and SITUACAO = "
        "'F' and trim(TIPO_DEVOLUCAO) = :T"));
    o.param(QStringLiteral("V"), f.venda).param(QStringLiteral("D"), f.devolucao);
    o.param(QStringLiteral("T"), TextoTipoDevolucao(dfDevolveDinheiro));
    o.executar();
    // With 88.00 net cash and 60.00 already paid back the ceiling is 28.00: a return of 28.00
    // passes, one of 28.01 does not. The lower bound of 0 keeps a negative amount out of the
    // message.
    const Currency teto = std::max(Currency(), f.dinheiro - o.campo(0).comoMoeda());
    if (f.total > teto + kMeioCentavo)
        throw Exception(
            QStringLiteral("Valor devolvido maior que o valor pago em dinheiro (R$%1).").arg(TextoMoedaDevolucao(teto)));
}

// The boletos of the titles to abate, at the bank, before anything is written here.
void TDevolucaoController::BaixarBoletosDaFinalizacao(TFinalizacaoVenda& f, TResultadoDevolucao& r)
{
    const QString jaEmTransacao = QStringLiteral(
        "Ja existe transacao ativa na conexao; feche a operacao pendente antes de finalizar a devolucao.");
    if (f.destino == dfEstornaParcela) {
        RecusarEmTransacao(jaEmTransacao);
        // The simulation fixes which installments would be abated, and the boletos are written off
        // from that text. It is kept in f.plano so that the real abatement can be compared with
        // it.
        f.plano = SimularAbatimentoVenda(f.venda, f.total);
        BaixarBoletosAbatidos(f.devolucao, f.plano, r);
    }
    // Covers the other destinations and, for an abatement, tests again after the bank step.
    RecusarEmTransacao(jaEmTransacao);
}

// The value by its destination; the credit's and the refund's codes for the return's row.
void TDevolucaoController::LiquidarPorDestino(const TFinalizacaoVenda& f, TResultadoDevolucao& r, qint64& cred,
                                              qint64& cpg)
{
    // Runs inside the write. cred and cpg keep the caller's 0 unless a credit or a payable is
    // created, and that 0 becomes null in the header.
    switch (f.destino) {
    case dfTrocaMercadoria:
        break;
    case dfDevolveDinheiro:
        RegistrarSaidaDinheiro(f.devolucao, f.empresa, f.venda, f.total);
        r.ValorCaixa = f.total;
        break;
    case dfEstornaParcela: {
        QString executado;
        r.ValorAbatidoParcelas = AbaterParcelasVenda(f.venda, f.devolucao, f.total, executado);
        // The bank acted on the planned abatement, so a different one must not be stored. Throwing
        // here leaves the write through its error path.
        if (executado != f.plano)
            throw Exception(
                QString::fromUtf8("As parcelas da venda mudaram durante a devolução (outro terminal?). Finalize de novo."));
        // What the installments could not absorb becomes credit. With 100.00 returned and 70.00
        // abated, 30.00 is credited; a difference up to half a centavo is dropped.
        const Currency excesso = f.total - r.ValorAbatidoParcelas;
        if (excesso > kMeioCentavo) {
            if (f.cliente < 1)
                throw Exception(QStringLiteral("Parcelas em aberto (R$%1) nao cobrem o valor devolvido; "
                                               "identifique o cliente na devolucao para gerar credito do "
                                               "excedente.")
                                    .arg(TextoMoedaDevolucao(r.ValorAbatidoParcelas)));
            cred = GerarCreditoCliente(f.cliente, f.empresa, f.devolucao, excesso);
            r.ValorCredito = excesso;
        }
        break;
    }
    case dfGeraCredito:
        cred = GerarCreditoCliente(f.cliente, f.empresa, f.devolucao, f.total);
        r.ValorCredito = f.total;
        break;
    case dfReembolsoCPagar:
        cpg = GerarReembolsoCPagar(f.cliente, f.empresa, f.devolucao, f.total);
        r.ValorReembolso = f.total;
        break;
    }
}

// One write; a redo after a lost commit starts again from here, with the NF-e number already
// drawn.
void TDevolucaoController::GravarFinalizacaoVenda(TFinalizacaoVenda& f, TResultadoDevolucao& r)
{
    TDados& dm = ModuloDaDevolucao();
    // Holds the results of the bank step. Each attempt starts from this copy, so amounts from an
    // attempt that was lost do not stay in the result.
    const TResultadoDevolucao antes = r;
    try {
        dm.GravarAtomico(
            QStringLiteral("finalizacao da devolucao %1").arg(f.devolucao),
            [&] {
                r = antes;
                f.nota = 0;
                qint64 cred = 0, cpg = 0;
                FSaiuNoCaixaGeral = false;
                // Reads the return's lines and updates the returned quantities, while the header
                // is still 'A'.
                DevolverEstoqueVenda(f.devolucao);
                LiquidarPorDestino(f, r, cred, cpg);
                if (f.emitirNFe)
                    f.nota = InserirItensNFeDevolucaoVenda(f.devolucao, f.venda, f.cliente, f.empresa, f.vendedor,
                                                           f.numero);
                // Comes after the steps that create the note, the credit and the refund, because
                // it stores their codes.
                d->Executar(
                    QStringLiteral("update DEVOLUCAO_MASTER set SITUACAO = 'F', TOTAL = :T, FK_NFE = :N, "
                                   "FK_CREDITO = :CR, FK_CPAGAR = :CP, DATA_FINALIZACAO = :D, HORA_FINALIZACAO "
                                   "= :H, FK_USUARIO_FINALIZACAO = :U where CODIGO = :C"),
                    [&](db::Consulta& u) {
                        u.paramMoeda(QStringLiteral("T"), f.total).param(QStringLiteral("N"), NuloSeZero(f.nota));
                        u.param(QStringLiteral("CR"), NuloSeZero(cred)).param(QStringLiteral("CP"), NuloSeZero(cpg));
                        u.param(QStringLiteral("D"), QDate::currentDate());
                        u.param(QStringLiteral("H"), QTime::currentTime());
                        u.param(QStringLiteral("U"), dm.idUsuario).param(QStringLiteral("C"), f.devolucao);
                    });
                // Lines at null or 0 took no part in the total or in the stock movement, so
                // removing them changes neither.
                d->Executar(
                    QStringLiteral("delete from DEVOLUCAO_DETALHE where FK_DEVOLUCAO = :D and coalesce(QTD, 0) = 0"),
                    [&](db::Consulta& x) { x.param(QStringLiteral("D"), f.devolucao); });
                // An optional hook, run as the last step of the unit; an exception from it fails
                // the finalisation like one from the steps above.
                if (AntesDoCommit)
                    AntesDoCommit();
            },
            [&] {
                // Asked on the central connection when the commit got no answer: 'F' means that it
                // arrived and must not be repeated.
                return db::LerValor(dm.Conexao(),
                                    QStringLiteral("select SITUACAO from DEVOLUCAO_MASTER where CODIGO = :D"),
                                    [&](db::Consulta& c) { c.param(QStringLiteral("D"), f.devolucao); })
                           .comoTexto()
                           .trimmed()
                       == QLatin1String("F");
            });
    } catch (const EGravacaoIncerta&) {
        // The server may hold the finalisation: neither "nothing written" nor the number back.
        throw;
    } catch (const std::exception& e) {
        // Reached when the write is known to have failed, so the note's number can be handed back;
        // the text about it closes the message.
        const QString aviso = DevolverNumeroNFe(f.numero, f.empresa);
        throw Exception(QStringLiteral("Devolucao NAO finalizada (nenhum dado foi gravado): ") + MensagemDaExcecao(e)
                        + aviso);
    }
}

// Turns the finished state into the result and the operator's text. A line appears only when its
// amount, count or flag is set, so an exchange without a note shows just the returned value.
void TDevolucaoController::ResumirFinalizacaoVenda(const TFinalizacaoVenda& f, TResultadoDevolucao& r) const
{
    r.ValorDevolucao = f.total;
    r.CodigoNFe = f.nota;
    // Number and series are reported only along with a note that was inserted.
    if (f.nota > 0) {
        r.NumeroNFe = f.numero.Numero;
        r.SerieNFe = f.numero.Serie;
    }
    r.SaiuNoCaixaGeral = FSaiuNoCaixaGeral;
    QString& o = r.Resumo;
    o = QStringLiteral("\r\nValor devolvido: R$") + TextoMoedaDevolucao(f.total);
    if (r.ValorAbatidoParcelas > Currency())
        o += QStringLiteral("\r\nAbatido nas parcelas em aberto: R$") + TextoMoedaDevolucao(r.ValorAbatidoParcelas);
    if (r.BoletosBaixados > 0)
        o += QStringLiteral("\r\nBoleto(s) da(s) parcela(s) baixado(s) no banco: %1").arg(r.BoletosBaixados);
    if (!r.AvisoBoleto.isEmpty())
        o += QString::fromUtf8("\r\nATENÇÃO:") + r.AvisoBoleto;
    if (r.ValorCredito > Currency())
        o += QStringLiteral("\r\nCredito gerado para o cliente: R$") + TextoMoedaDevolucao(r.ValorCredito);
    if (r.ValorReembolso > Currency())
        o += QStringLiteral("\r\nTitulo de reembolso no Contas a Pagar: R$") + TextoMoedaDevolucao(r.ValorReembolso);
    if (r.ValorCaixa > Currency())
        o += QStringLiteral("\r\nSaida de caixa (dinheiro): R$") + TextoMoedaDevolucao(r.ValorCaixa);
    if (r.SaiuNoCaixaGeral)
        o += QStringLiteral("\r\nATENCAO: sem caixa aberto, a saida entrou no caixa GERAL e nao na gaveta do operador.");
    if (r.CodigoNFe > 0)
        o += QStringLiteral("\r\nNF-e de devolucao gerada: No.%1 serie %2 (ABERTA - transmita pela tela de NFe).")
                 .arg(r.NumeroNFe)
                 .arg(r.SerieNFe);
}

} // namespace kalvo
