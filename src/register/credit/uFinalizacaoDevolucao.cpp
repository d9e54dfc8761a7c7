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

const Currency kMeioCentavo = Currency::FromRaw(50);
const QString kFechamento = QStringLiteral("Fechamento");

QVariant NuloSeZero(qint64 v)
{
    return v < 1 ? QVariant() : QVariant(v);
}

bool ExigeClienteIdentificado(TDestinoFinanceiroDevolucao d)
{
    return d == dfEstornaParcela || d == dfGeraCredito || d == dfReembolsoCPagar;
}

} // namespace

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

void TDevolucaoController::RegistrarSaidaDinheiro(qint64 aDevolucao, int aEmpresa, qint64 aVenda, Currency aValor)
{
    TDados& dm = ModuloDaDevolucao();
    int conta = 0, lote = 0;
    if (dm.idCaixa < 1 && CaixaAbertoDoOperador(conta, lote)) {
        dm.idCaixa = conta;
        if (dm.Lote < 1)
            dm.Lote = lote;
    }
    const int L = dm.vidLote >= 1 ? dm.vidLote : dm.Lote;
    db::Consulta& e =
        d->Aux(QStringLiteral("select coalesce(ID_PLANO_CONTA_DEVOLUCAO, 0), coalesce(ID_CAIXA_GERAL, 0), "
                              "coalesce(COD_FPG_DINHEIRO, 0) from EMPRESA where CODIGO = :E"));
    e.param(QStringLiteral("E"), aEmpresa);
    e.executar();
    const qint64 plano = e.eof() ? 0 : e.campo(0).comoInteiro();
    const qint64 geral = e.eof() ? 0 : e.campo(1).comoInteiro();
    const qint64 fpg = e.eof() ? 0 : e.campo(2).comoInteiro();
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
        if (j.campo(0).comoInteiro() > 0) {
            LogAviso(kFechamento, QStringLiteral("Espelho de devolucao ja existia"),
                     QStringLiteral("devolucao %1: CONTAS_MOVIMENTO nao foi gravado duas vezes").arg(n));
            return;
        }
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
    FSaiuNoCaixaGeral = true;
    LogAviso(kFechamento, QStringLiteral("Devolucao em dinheiro sem caixa aberto"),
             QStringLiteral("devolucao %1: a saida de R$%2 entrou no caixa geral e NAO na gaveta do operador")
                 .arg(n, TextoMoedaDevolucao(aValor)));
}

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
                q.param(QStringLiteral("F"), aCliente);
                q.param(QStringLiteral("DOC"), QStringLiteral("DEV.") + QString::number(aDevolucao));
                q.paramMoeda(QStringLiteral("V"), aValor.Arredondado(2));
                q.param(QStringLiteral("HIST"),
                        (QStringLiteral("REEMBOLSO DEVOLUCAO No.") + QString::number(aDevolucao)).left(50));
                q.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("U"), dm.idUsuario);
            });
    });
}

TResultadoDevolucao TDevolucaoController::FinalizarDevolucaoVenda(qint64 aDevolucao,
                                                                  TDestinoFinanceiroDevolucao aDestino, bool aEmitirNFe)
{
    TResultadoDevolucao r;
    r.Clear();
    TDados& dm = ModuloDaDevolucao();
    const QString jaEmTransacao = QStringLiteral(
        "Ja existe transacao ativa na conexao; feche a operacao pendente antes de finalizar a devolucao.");

    // 1-2. The return and its sale.
    db::Consulta& q = d->Aux(QStringLiteral("select SITUACAO, coalesce(FK_VENDA, 0), coalesce(FK_CLIENTE, 0), "
                                            "coalesce(FKEMPRESA, 0), coalesce(FK_VENDEDOR, 0) from DEVOLUCAO_MASTER "
                                            "where CODIGO = :D"));
    q.param(QStringLiteral("D"), aDevolucao);
    q.executar();
    if (q.eof())
        throw Exception(QStringLiteral("Devolucao %1 nao encontrada.").arg(aDevolucao));
    if (q.campo(0).comoTexto().trimmed() != QLatin1String("A"))
        throw Exception(QStringLiteral("Somente devolucao ABERTA pode ser finalizada."));
    const qint64 V = q.campo(1).comoInteiro(), C = q.campo(2).comoInteiro();
    const int E = int(q.campo(3).comoInteiro());
    const qint64 vendedor = q.campo(4).comoInteiro();
    if (V < 1)
        throw Exception(QStringLiteral("Devolucao sem venda de origem vinculada (rastreabilidade obrigatoria). Use o "
                                       "botao Importar Venda."));

    // 3. Credit, refund and abatement need a real holder.
    if (ExigeClienteIdentificado(aDestino)) {
        db::Consulta& p = d->Aux(QStringLiteral("select CLIENTE_PADRAO from VENDAS_PARAMETROS where EMPRESA = :E"));
        p.param(QStringLiteral("E"), E);
        p.executar();
        if (!p.eof() && !p.campo(0).nulo() && p.campo(0).comoInteiro() == C)
            throw Exception(QStringLiteral(
                "O destino financeiro escolhido exige CLIENTE IDENTIFICADO: credito, reembolso ou estorno de parcela "
                "em nome do consumidor final nao tem titular. Use o botao F8 | Identificar na tela de devolucao."));
    }

    // 4. The sale and its net cash.
    db::Consulta& v = d->Aux(QStringLiteral("select SITUACAO, coalesce(DINHEIRO, 0) - coalesce(TROCO, 0) from "
                                            "VENDAS_MASTER where CODIGO = :V"));
    v.param(QStringLiteral("V"), V);
    v.executar();
    if (v.eof())
        throw Exception(QStringLiteral("Venda de origem %1 nao encontrada.").arg(V));
    if (v.campo(0).comoTexto().trimmed() != QLatin1String("F"))
        throw Exception(QStringLiteral("Venda de origem nao esta FINALIZADA."));
    const Currency DIN = v.campo(1).comoMoeda();

    // 5-7. The items.
    static const TItensDaDevolucao itens{
        QStringLiteral("select coalesce(sum(TOTAL), 0), count(*), coalesce(sum(case when FK_DEVOLUCAO_ITEM is null "
                       "then 1 else 0 end), 0) from DEVOLUCAO_DETALHE where FK_DEVOLUCAO = :D and QTD > 0"),
        QStringLiteral("select first 1 vd.ID_PRODUTO from VENDAS_DETALHE vd where vd.FKVENDA = :O and (select "
                       "coalesce(sum(dd.QTD), 0) from DEVOLUCAO_DETALHE dd join DEVOLUCAO_MASTER m on m.CODIGO = "
                       "dd.FK_DEVOLUCAO where dd.FK_DEVOLUCAO_ITEM = vd.CODIGO and m.SITUACAO in ('A', 'F')) > "
                       "coalesce(vd.QTD, 0) + 0.0005 order by vd.ITEM, vd.CODIGO"),
        QStringLiteral("venda"), QStringLiteral("Importar Venda")};
    const Currency TOT = ConferirItensDaDevolucao(*d, itens, aDevolucao, V);

    // 8-9. The NF-e and the holder of a credit or refund.
    if (aEmitirNFe) {
        QString modelo, chave;
        if (!VendaTemDocFiscal(V, modelo, chave))
            throw Exception(
                QStringLiteral("Venda sem documento fiscal autorizado. Finalize sem emissao de NFe (estorno "
                               "interno)."));
        if (C < 1)
            throw Exception(QStringLiteral("NFe de devolucao exige cliente identificado na devolucao."));
    }
    if ((aDestino == dfGeraCredito || aDestino == dfReembolsoCPagar) && C < 1)
        throw Exception(QStringLiteral("Credito/Reembolso exige cliente identificado."));

    // 10. Cash goes back only up to what the sale took in cash less what earlier cash returns
    // of it already paid out.
    if (aDestino == dfDevolveDinheiro) {
        if (DIN <= Currency())
            throw Exception(QStringLiteral("Venda nao foi recebida em dinheiro; use Gera Credito ou Reembolso."));
        db::Consulta& o = d->Aux(QStringLiteral(
            "select coalesce(sum(TOTAL), 0) from DEVOLUCAO_MASTER where FK_VENDA = :V and CODIGO <> :D and SITUACAO = "
            "'F' and trim(TIPO_DEVOLUCAO) = :T"));
        o.param(QStringLiteral("V"), V).param(QStringLiteral("D"), aDevolucao);
        o.param(QStringLiteral("T"), TextoTipoDevolucao(dfDevolveDinheiro));
        o.executar();
        const Currency teto = std::max(Currency(), DIN - o.campo(0).comoMoeda());
        if (TOT > teto + kMeioCentavo)
            throw Exception(
                QStringLiteral("Valor devolvido maior que o valor pago em dinheiro (R$%1).").arg(TextoMoedaDevolucao(teto)));
    }
    FSaiuNoCaixaGeral = false;

    // 12. The boletos of the titles to abate, at the bank, before anything is written here.
    QString PLANO;
    if (aDestino == dfEstornaParcela) {
        RecusarEmTransacao(jaEmTransacao);
        PLANO = SimularAbatimentoVenda(V, TOT);
        BaixarBoletosAbatidos(aDevolucao, PLANO, r);
    }
    RecusarEmTransacao(jaEmTransacao);

    // 13-14. One write; a redo after a lost commit starts again from here, with the NF-e number
    // already drawn.
    const TResultadoDevolucao antes = r;
    TNumeroNFeDevolucao numero;
    qint64 nota = 0;
    try {
        dm.GravarAtomico(
            QStringLiteral("finalizacao da devolucao %1").arg(aDevolucao),
            [&] {
                r = antes;
                nota = 0;
                qint64 cred = 0, cpg = 0;
                FSaiuNoCaixaGeral = false;
                DevolverEstoqueVenda(aDevolucao);
                switch (aDestino) {
                case dfTrocaMercadoria:
                    break;
                case dfDevolveDinheiro:
                    RegistrarSaidaDinheiro(aDevolucao, E, V, TOT);
                    r.ValorCaixa = TOT;
                    break;
                case dfEstornaParcela: {
                    QString executado;
                    r.ValorAbatidoParcelas = AbaterParcelasVenda(V, aDevolucao, TOT, executado);
                    if (executado != PLANO)
                        throw Exception(QString::fromUtf8(
                            "As parcelas da venda mudaram durante a devolução (outro terminal?). Finalize de novo."));
                    const Currency excesso = TOT - r.ValorAbatidoParcelas;
                    if (excesso > kMeioCentavo) {
                        if (C < 1)
                            throw Exception(QStringLiteral("Parcelas em aberto (R$%1) nao cobrem o valor devolvido; "
                                                           "identifique o cliente na devolucao para gerar credito do "
                                                           "excedente.")
                                                .arg(TextoMoedaDevolucao(r.ValorAbatidoParcelas)));
                        cred = GerarCreditoCliente(C, E, aDevolucao, excesso);
                        r.ValorCredito = excesso;
                    }
                    break;
                }
                case dfGeraCredito:
                    cred = GerarCreditoCliente(C, E, aDevolucao, TOT);
                    r.ValorCredito = TOT;
                    break;
                case dfReembolsoCPagar:
                    cpg = GerarReembolsoCPagar(C, E, aDevolucao, TOT);
                    r.ValorReembolso = TOT;
                    break;
                }
                if (aEmitirNFe)
                    nota = InserirItensNFeDevolucaoVenda(aDevolucao, V, C, E, vendedor, numero);
                d->Executar(
                    QStringLiteral("update DEVOLUCAO_MASTER set SITUACAO = 'F', TOTAL = :T, FK_NFE = :N, "
                                   "FK_CREDITO = :CR, FK_CPAGAR = :CP, DATA_FINALIZACAO = :D, HORA_FINALIZACAO "
                                   "= :H, FK_USUARIO_FINALIZACAO = :U where CODIGO = :C"),
                    [&](db::Consulta& u) {
                        u.paramMoeda(QStringLiteral("T"), TOT).param(QStringLiteral("N"), NuloSeZero(nota));
                        u.param(QStringLiteral("CR"), NuloSeZero(cred)).param(QStringLiteral("CP"), NuloSeZero(cpg));
                        u.param(QStringLiteral("D"), QDate::currentDate());
                        u.param(QStringLiteral("H"), QTime::currentTime());
                        u.param(QStringLiteral("U"), dm.idUsuario).param(QStringLiteral("C"), aDevolucao);
                    });
                d->Executar(
                    QStringLiteral("delete from DEVOLUCAO_DETALHE where FK_DEVOLUCAO = :D and coalesce(QTD, 0) = 0"),
                    [&](db::Consulta& x) { x.param(QStringLiteral("D"), aDevolucao); });
                if (AntesDoCommit)
                    AntesDoCommit();
            },
            [&] {
                return db::LerValor(dm.Conexao(),
                                    QStringLiteral("select SITUACAO from DEVOLUCAO_MASTER where CODIGO = :D"),
                                    [&](db::Consulta& c) { c.param(QStringLiteral("D"), aDevolucao); })
                           .comoTexto()
                           .trimmed()
                       == QLatin1String("F");
            });
    } catch (const EGravacaoIncerta&) {
        // The server may hold the finalisation: neither "nothing written" nor the number back.
        throw;
    } catch (const std::exception& e) {
        const QString aviso = DevolverNumeroNFe(numero, E);
        throw Exception(QStringLiteral("Devolucao NAO finalizada (nenhum dado foi gravado): ") + MensagemDaExcecao(e)
                        + aviso);
    }

    // 16. The summary.
    r.ValorDevolucao = TOT;
    r.CodigoNFe = nota;
    if (nota > 0) {
        r.NumeroNFe = numero.Numero;
        r.SerieNFe = numero.Serie;
    }
    r.SaiuNoCaixaGeral = FSaiuNoCaixaGeral;
    QString& o = r.Resumo;
    o = QStringLiteral("\r\nValor devolvido: R$") + TextoMoedaDevolucao(TOT);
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
        o +=
            QStringLiteral("\r\nATENCAO: sem caixa aberto, a saida entrou no caixa GERAL e nao na gaveta do operador.");
    if (r.CodigoNFe > 0)
        o += QStringLiteral("\r\nNF-e de devolucao gerada: No.%1 serie %2 (ABERTA - transmita pela tela de NFe).")
                 .arg(r.NumeroNFe)
                 .arg(r.SerieNFe);
    return r;
}

} // namespace kalvo
