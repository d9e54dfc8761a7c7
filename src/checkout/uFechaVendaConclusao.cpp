// The conclusion of the payment: the checks in their order, the finance of the lines, the
// charges and the outcome page. A stop after the finance reverses it: the rows commit one
// writer at a time (dialogs run in between), so the reversal is what keeps no half finance.

#include "base/Excecoes.h"
#include "checkout/uFechaVenda.h"
#include "checkout/uFechaVendaEstado.h"
#include "checkout/uFinanceiroVenda.h"
#include "checkout/uParcelasCR.h"
#include "checkout/uRegrasConclusao.h"
#include "checkout/uRegrasConsumidor.h"
#include "checkout/uTelaDePagamento.h"
#include "data/module/uDados.h"
#include "data/services/uServicosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "register/credit/uDevolucaoController.h"

#include <QDate>
#include <optional>

namespace kalvo {

using namespace fechamento;

namespace {

// This text names the operation in both the start and the end record of btnConcluirClick, so the
// two can be paired in the log.
const QString kConcluir = QStringLiteral("concluir o pagamento");
const QString kBarrado = QStringLiteral("pagamento barrado");

// What the conclusion reads of the company, once per conclusion.
struct TEmpresaDaConclusao {
    double DescontoMaximo = 0, AcrescimoMaximo = 0;
    QString Uf;
    // Empty means that the column is null, which is not the same as 0: ConferirNotinhas stops the
    // sale on an empty value but passes it on 0 or less.
    std::optional<int> PrazoMaximo;
    bool ChecaLimite = false, TransmitirCartaoAuto = false, SuperTef = false;
    qint64 ClientePadrao = 0;
};

// Flags are compared as trimmed capitals, so a stored "s " still matches "S".
QString Sn(const db::Valor& v) { return v.comoTexto().trimmed().toUpper(); }

// The left join keeps the company's row even when VENDAS_PARAMETROS has none for it. The fields
// are read by position, so the order of the select list and the indexes below must change
// together.
TEmpresaDaConclusao EmpresaDaConclusao()
{
    TEmpresaDaConclusao e;
    db::Consulta q(Tr(), QStringLiteral(
        "select e.DESCONTO_MAXIMO, e.ACRESCIMO_MAXIMO, e.UF, e.PRAZO_MAXIMO, e.CHECA_LIMITE, e.TRANSMITIR_CARTAO_AUTO, "
        "e.SUPER_TEF_ATIVO, p.CLIENTE_PADRAO from EMPRESA e left join VENDAS_PARAMETROS p on p.EMPRESA = e.CODIGO "
        "where e.CODIGO = :E"));
    q.param(QStringLiteral("E"), Dados->idEmpresa);
    q.executar();
    // With no company row the defaults stand: the credit limit is not checked, and the empty
    // PrazoMaximo stops a sale with 'N' lines.
    if (q.vazia())
        return e;
    e.DescontoMaximo = q.campo(0).comoMoeda().ToDouble();
    e.AcrescimoMaximo = q.campo(1).comoMoeda().ToDouble();
    e.Uf = q.campo(2).comoTexto().trimmed();
    // The null test comes first because it is what keeps "not filled in" apart from a stored 0.
    if (!q.campo(3).nulo())
        e.PrazoMaximo = int(q.campo(3).comoInteiro());
    e.ChecaLimite = Sn(q.campo(4)) == QLatin1String("S");
    e.TransmitirCartaoAuto = Sn(q.campo(5)) == QLatin1String("S");
    e.SuperTef = Sn(q.campo(6)) == QLatin1String("1");
    e.ClientePadrao = q.campo(7).comoInteiro();
    return e;
}

struct TTerminalDaConclusao {
    QString UsaTef, Flag, F3, F4, F5, F6, F7;
};

// False means that no row carries this computer's name. LerTerminalEEntrega turns that into a
// warning and ends the conclusion.
bool TerminalDaConclusao(TTerminalDaConclusao& t)
{
    db::Consulta q(Tr(), QStringLiteral("select USA_TEF, FLAG, EXIBE_F3, EXIBE_F4, EXIBE_F5, EXIBE_F6, EXIBE_F7 "
                                        "from VENDAS_TERMINAIS where NOME = :N"));
    q.param(QStringLiteral("N"), TDados::Getcomputer());
    q.executar();
    if (q.vazia())
        return false;
    // This fills the struct by position: the select list and the members of TTerminalDaConclusao
    // must keep the same order, since a swap would still compile, all of them being texts.
    t = {Sn(q.campo(0)), Sn(q.campo(1)), Sn(q.campo(2)), Sn(q.campo(3)), Sn(q.campo(4)), Sn(q.campo(5)), Sn(q.campo(6))};
    return true;
}

// Runs a query that yields one amount. The callers' coalesce makes a sum over no rows come back as
// 0 instead of null.
Currency Soma(const QString& sql, qint64 a, qint64 b = 0)
{
    return db::LerValor(Tr(), sql, [&](db::Consulta& q) {
               q.param(QStringLiteral("A"), a);
               // B is bound only when the query mentions it, so the same helper serves queries
               // with one or two parameters.
               if (sql.contains(QLatin1String(":B")))
                   q.param(QStringLiteral("B"), b);
           })
        .comoMoeda();
}

// The supervisor at the keyboard is asked; anyone else needs the supervisor's authorisation.
bool SupervisorDeixa(ITelaDePagamento& tela, const QString& motivo)
{
    // A supervisor only confirms. For anyone else the answer also stays in Dados->vAutorizar, not
    // just in the return value.
    if (Dados->eSupervisor)
        return tela.Confirmar(QStringLiteral("Confirmação"), QStringLiteral("Deseja continuar a venda?"));
    Dados->vAutorizar = true;
    Dados->vAutorizar = tela.AutorizarSupervisor(motivo);
    return Dados->vAutorizar;
}

} // namespace

// Reads the flag that btnConcluirClick raises on entry and that its Fechar lowers on the way out.
bool TFechaVenda::ConcluirHabilitado() const { return !d->concluindo; }

// Unlike the checks that return false, this one puts the focus on the document field and raises
// the refusal. It runs inside the try of btnConcluirClick, and it needs the final d->v.Total, so
// it must come after GravarDinheiroETroco.
void TFechaVenda::ConferirCPFNota()
{
    const QString recusa = ConferirDocumentoDoConsumidor(d->v.CpfNota, EmpresaDaConclusao().Uf, d->v.Total);
    if (recusa.isEmpty())
        return;
    d->tela.FocarDocumento();
    throw Exception(recusa);
}

// Looks at the customer's overdue instalments only when this sale has 'Q' or 'F' lines. The
// default customer cannot carry such lines and raises; a real customer with arrears passes only if
// SupervisorDeixa agrees.
bool TFechaVenda::ConferirFaturasVencidas()
{
    const Currency aPrazo = Soma(QStringLiteral("select coalesce(sum(VALOR), 0) from VENDAS_FPG where VENDAS_MASTER = :A "
                                                "and TIPO in ('Q', 'F') and VALOR > 0"), d->venda);
    if (aPrazo.EhZero())
        return true;
    if (d->v.IdCliente == EmpresaDaConclusao().ClientePadrao)
        throw Exception(QStringLiteral("Selecione o CLIENTE!"));
    // "is distinct from" leaves out this sale's own instalments from an earlier conclusion, yet
    // keeps rows whose FK_VENDA is null, which a plain <> would drop. An instalment due today is
    // not overdue.
    const Currency vencido = Soma(QStringLiteral(
        "select coalesce(sum(VL_RESTANTE), 0) from CRECEBER where FKCLIENTE = :A and DTVENCIMENTO < current_date "
        "and SITUACAO <> 'T' and FK_VENDA is distinct from :B"), d->v.IdCliente, d->venda);
    if (vencido.EhZero())
        return true;
    d->tela.MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("ATENÇÃO! Existem parcelas em atraso!"));
    return SupervisorDeixa(d->tela, QStringLiteral("Concluir a venda com parcelas em atraso no nome do cliente."));
}

// Guards the 'N' lines. The customer passes when there is no earlier debt or when some payment
// came in within PrazoMaximo days; otherwise the supervisor decides. With 30 days on 31 March the
// cut-off is 1 March, and a customer who owes 50 and paid nothing after it gets the warning.
bool TFechaVenda::ConferirNotinhas()
{
    const Currency naFicha = Soma(QStringLiteral("select coalesce(sum(VALOR), 0) from VENDAS_FPG where VENDAS_MASTER = :A "
                                                 "and TIPO = 'N' and VALOR > 0"), d->venda);
    if (naFicha.EhZero())
        return true;
    const TEmpresaDaConclusao e = EmpresaDaConclusao();
    if (d->v.IdCliente == e.ClientePadrao)
        throw Exception(QStringLiteral("Selecione o CLIENTE!"));
    // No supervisor can wave this through: the company setting has to be filled in first.
    if (!e.PrazoMaximo) {
        d->tela.MostrarAviso(QStringLiteral("Falta preencher"),
                             QStringLiteral("Atenção! Vá em cadastro de empresa, configurações e informe o Prazo Máximo da Nota!"));
        return false;
    }
    const Currency debito = DebitoDaFicha(Soma(QStringLiteral(
        "select coalesce(sum(ENTRADA - SAIDA), 0) from PESSOA_CONTA where FKPESSOA = :A and FKVENDA is distinct from :B"),
        d->v.IdCliente, d->venda));
    // A period of 0 or less switches the age check off, and without a debt there is nothing to
    // age.
    if (*e.PrazoMaximo <= 0 || debito <= Currency())
        return true;
    const Currency pagos = db::LerValor(Tr(), QStringLiteral(
        "select coalesce(sum(ENTRADA), 0) from PESSOA_CONTA where ENTRADA > 0 and FKPESSOA = :A and DATA_EMISSAO > :DATA"),
        [&](db::Consulta& q) {
            q.param(QStringLiteral("A"), d->v.IdCliente).param(QStringLiteral("DATA"), QDate::currentDate().addDays(-*e.PrazoMaximo));
        }).comoMoeda();
    // One entry after the cut-off is enough, whatever its amount; it is not compared with the
    // debt.
    if (!pagos.EhZero())
        return true;
    d->tela.MostrarAviso(QStringLiteral("Atenção"), TextoDebitoAntigoNaFicha(*e.PrazoMaximo, debito));
    return SupervisorDeixa(d->tela, QStringLiteral("Concluir a venda com o cliente tendo débito em aberto."));
}

// Adds this sale's credit lines to what the customer already owes and compares the result with the
// limit. With a limit of 500, 300 open and 50 on the account, a sale of 150 reaches exactly 500
// and passes, while 200 makes 550 and goes to the supervisor.
bool TFechaVenda::ConferirLimiteCredito()
{
    const TEmpresaDaConclusao e = EmpresaDaConclusao();
    if (d->v.IdCliente == e.ClientePadrao || !e.ChecaLimite)
        return true;
    const Currency aPrazo = Soma(QStringLiteral(
        "select coalesce(sum(v.VALOR), 0) from VENDAS_FPG v join FORMA_PAGAMENTO f on f.CODIGO = v.ID_FORMA "
        "where v.VENDAS_MASTER = :A and v.VALOR > 0 and f.GERACR in ('C', 'R') "
        "and coalesce(f.TIPO, '') not in ('C', 'E', 'A', 'I')"), d->venda);
    if (aPrazo <= Currency())
        return true;
    // A null LIMITE counts as a limit of 0.
    const Currency limite = Soma(QStringLiteral("select coalesce(LIMITE, 0) from PESSOA where CODIGO = :A"), d->v.IdCliente);
    const Currency emAberto = Soma(QStringLiteral(
        "select coalesce(sum(VL_RESTANTE), 0) from CRECEBER where FKCLIENTE = :A and FK_VENDA is distinct from :B"),
        d->v.IdCliente, d->venda);
    // An account in the customer's favour counts as 0: a balance of -80 does not stretch the limit
    // by 80. This sale's own entries stay out, since aPrazo already carries them.
    const Currency naFicha = std::max(Currency(), Soma(QStringLiteral(
        "select coalesce(sum(SAIDA - ENTRADA), 0) from PESSOA_CONTA where FKPESSOA = :A and FKVENDA is distinct from :B"),
        d->v.IdCliente, d->venda));
    const Currency debitos = emAberto + naFicha;
    if (aPrazo + debitos <= limite)
        return true;
    d->tela.MostrarAviso(QStringLiteral("Atenção"), TextoLimiteDeCredito(limite, debitos, aPrazo));
    return SupervisorDeixa(d->tela, QStringLiteral("Concluir a venda acima do limite de crédito do cliente."));
}

// Checks that the customer's credit covers the lines that spend it. Both refusals are final here;
// unlike the debt checks, no supervisor is asked.
bool TFechaVenda::ConferirCreditoCliente()
{
    const Currency usado = Soma(QStringLiteral(
        "select coalesce(sum(v.VALOR), 0) from VENDAS_FPG v join FORMA_PAGAMENTO f on f.CODIGO = v.ID_FORMA "
        "where v.VENDAS_MASTER = :A and v.VALOR > 0 and coalesce(f.USA_CREDITO_CLIENTE, 'N') = 'S'"), d->venda);
    if (usado <= Currency())
        return true;
    if (d->v.IdCliente <= 0 || d->v.IdCliente == EmpresaDaConclusao().ClientePadrao) {
        d->tela.MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("CREDITO DE CLIENTE exige cliente identificado na "
                                                                       "venda\r\n(nao pode ser o consumidor padrao)."));
        return false;
    }
    // What this sale used in an earlier conclusion is about to be given back by the reversal.
    const Currency meu = Soma(QStringLiteral("select coalesce(sum(VALOR), 0) from CLIENTE_CREDITO where FK_CLIENTE = :A "
                                             "and FK_VENDA = :B and TIPO = 'U'"), d->v.IdCliente, d->venda);
    // With a balance of 10 after an earlier conclusion of this sale took 40, the sale may use up
    // to 50. This holds because GerarFinanceiroDaConclusao reverses the old finance before it uses
    // the credit again.
    const Currency saldo = TDevolucaoController::SaldoCreditoCliente(d->v.IdCliente) + meu;
    if (CreditoDoClienteCabe(usado, saldo))
        return true;
    d->tela.MostrarAviso(QStringLiteral("Atenção"), TextoSaldoDeCreditoInsuficiente(saldo, usado));
    return false;
}

// Does nothing when no finance is standing, so a repeated call is harmless. The flag falls only
// after the reversal has worked: if that raises, the flag stays up and a later call tries again.
void TFechaVenda::EstornarAoSair()
{
    if (!d->temFinanceiro)
        return;
    Dados->EstornaFinanceiro(d->venda);
    d->temFinanceiro = false;
}

// What the steps of one conclusion share.
struct TFechaVenda::TConclusao {
    // Starts as the payment page, so an early return keeps the user there. It becomes Desfecho
    // only once the outcome page has been shown.
    TFimDaConclusao fim = TFimDaConclusao::Pagamento;
    // Says that this very conclusion made the finance. d->temFinanceiro may still be up from an
    // earlier one, and a stop before the new finance must leave that alone.
    bool financeiroDestaVez = false;
    Currency totalCartao;
    TEmpresaDaConclusao empresa;
    TTerminalDaConclusao terminal;
    TDesfecho desfecho;
};

// Runs the conclusion in a fixed order: post and reread the sale, check header and terminal,
// apportion and compare the sums, check the customer, make the finance, then charge PIX and cards.
// The charges come last so that money is taken only for a sale whose finance is already written
// and checked.
TFechaVenda::TFimDaConclusao TFechaVenda::btnConcluirClick()
{
    // A second click while a dialog is open ends here. The test must stay above the Fechar object,
    // whose destructor would otherwise lower the flag of the conclusion still running.
    if (d->concluindo)
        return TFimDaConclusao::Pagamento;
    const TInicioPasso inicio = LogInicio(kArea, kConcluir);
    d->concluindo = true;
    // Always, whatever ended the conclusion.
    struct Fechar {
        TFechaVenda::Impl& d;
        const TInicioPasso& inicio;
        ~Fechar()
        {
            d.concluindo = false;
            LogFim(kArea, kConcluir, QString(), inicio);
        }
    } fechar{*d, inicio};
    TConclusao c;

    // A pending edit is posted first, so that the reread and the queries below work on what the
    // user typed.
    if (d->editando)
        GravarVenda();
    RelerVenda();
    c.totalCartao = TotalEmCartao();
    if (!ConferirCabecalhoEPercentuais(c))
        return c.fim;
    // Raised again for each conclusion: a false left by an earlier one would make the test after
    // the finance undo this one as if a dialog had been closed.
    Dados->vChamaImpressao = true;
    if (!LerTerminalEEntrega(c))
        return c.fim;
    // A pre-sale terminal leaves before the try: it apportions nothing, makes no finance and
    // charges nothing.
    if (!Dados->TerminalCaixa)
        return DesfechoDaPreVenda(c);

    try {
        // The order matters: the first step recomputes the total that the consumer check then
        // reads, and the short circuit spares the customer dialogs when the sums do not match.
        if (!RatearEConferirSoma(c) || !ConferirConsumidorECliente(c))
            return c.fim;
        GerarFinanceiroDaConclusao(c);
        // A dialog closed without confirming ends here, without a message.
        if (!Dados->vChamaImpressao) {
            // By now the finance is already committed, so leaving without the reversal would keep
            // it for a sale that was not concluded.
            DesfazerConclusao(c);
            return c.fim;
        }
        MontarBotoesDoDesfecho(c);
        // A PIX left or refused raises, so no PIX line concludes uncharged.
        CobrarPix();
        if (!CobrarCartoesDaConclusao(c))
            return c.fim;
        d->tela.DesfechoAutomatico();
        d->tela.MostrarDesfecho(c.desfecho);
        // Set last, so an exception from either screen call above still returns the payment page.
        c.fim = TFimDaConclusao::Desfecho;
    } catch (const EAbort&) {
        // An abort is a silent stop: the finance is reversed just as on an error, but nothing is
        // logged as a failure and no message appears.
        DesfazerConclusao(c);
    } catch (const std::exception& e) {
        const QString texto = MensagemDaExcecao(e);
        LogErro(kArea, QStringLiteral("falha ao concluir o pagamento"),
                QStringLiteral("venda %1 | %2").arg(d->venda).arg(DetalheDaExcecao(e)));
        // The reversal runs before the message, so the finance does not stay in place while the
        // user has the dialog open.
        DesfazerConclusao(c);
        d->tela.MostrarFalha(texto);
    }
    return c.fim;
}

// A stop after the finance takes it back: nothing of a conclusion that did not end stays.
void TFechaVenda::DesfazerConclusao(TConclusao& c)
{
    // Stops before GerarFinanceiroDaConclusao pass here without touching the database.
    if (!c.financeiroDestaVez)
        return;
    // This runs inside the catch blocks of btnConcluirClick, so a failing reversal is logged and
    // not raised; otherwise it would escape and hide the first error from the user.
    // d->temFinanceiro then stays up for the next EstornarAoSair.
    try {
        EstornarAoSair();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("financeiro da conclusao parada nao estornado"),
                QStringLiteral("venda %1 | %2").arg(d->venda).arg(MensagemDaExcecao(e)));
    }
}

// Logs the reason, reverses what this conclusion made and returns false, so a check can end with a
// single return.
bool TFechaVenda::PararConclusao(TConclusao& c, const QString& detalhe)
{
    LogAviso(kArea, kBarrado, detalhe);
    DesfazerConclusao(c);
    return false;
}

// The header's customer and seller, then the discount and surcharge against their maximums.
bool TFechaVenda::ConferirCabecalhoEPercentuais(TConclusao& c)
{
    ITelaDePagamento& tela = d->tela;
    // Both names come through inner joins from the stored header, so a customer or seller code
    // that is empty or points at no record finds no name.
    const db::Valor nomes[2] = {
        db::LerValor(Tr(), QStringLiteral("select p.RAZAO from VENDAS_MASTER m join PESSOA p on p.CODIGO = m.ID_CLIENTE "
                                          "where m.CODIGO = :V"), [&](db::Consulta& q) { q.param(QStringLiteral("V"), d->venda); }),
        db::LerValor(Tr(), QStringLiteral("select s.NOME from VENDAS_MASTER m join VENDEDORES s on s.CODIGO = m.FK_VENDEDOR "
                                          "where m.CODIGO = :V"), [&](db::Consulta& q) { q.param(QStringLiteral("V"), d->venda); }),
    };
    const QString falta = FaltaNoCabecalho(nomes[0].comoTexto().trimmed(), nomes[1].comoTexto().trimmed());
    if (!falta.isEmpty()) {
        tela.MostrarAviso(QStringLiteral("Falta preencher"), falta);
        return false;
    }
    c.empresa = EmpresaDaConclusao();
    // Discounts given on the items themselves are not put to the supervisor again as a discount of
    // the whole sale.
    const bool descontoDosItens = DescontoSoDosItens();
    const struct {
        Currency percentual;
        double maximo;
        bool jaAutorizado;
        const char* aviso;
        const char* motivo;
    } limites[] = {
        {d->v.Percentual, c.empresa.DescontoMaximo, descontoDosItens, "ATENÇÃO! Desconto maior que o máximo permitido!",
         "Dar desconto acima do máximo permitido."},
        {d->v.PercentualAcrescimo, c.empresa.AcrescimoMaximo, false, "ATENÇÃO! Acrescimo maior que o máximo permitido!",
         "Lançar acréscimo acima do máximo permitido."},
    };
    // Each limit is judged alone, so a sale over both maximums can ask twice. The first refusal
    // ends the conclusion.
    for (const auto& l : limites) {
        if (l.jaAutorizado || !PercentualPedeSupervisor(l.percentual.ToDouble(), l.maximo))
            continue;
        tela.MostrarAviso(QStringLiteral("Atenção"), QString::fromUtf8(l.aviso));
        // A supervisor at the keyboard is not asked for their own password.
        Dados->vAutorizar = true;
        if (!Dados->eSupervisor)
            Dados->vAutorizar = tela.AutorizarSupervisor(QString::fromUtf8(l.motivo));
        if (!Dados->vAutorizar)
            return false;
    }
    return true;
}

// The terminal row and the delivery box.
bool TFechaVenda::LerTerminalEEntrega(TConclusao& c)
{
    // Without its row the terminal's buttons and its use of TEF are unknown, so the conclusion
    // cannot go on.
    if (!TerminalDaConclusao(c.terminal)) {
        d->tela.MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("Terminal não cadastrado!"));
        return false;
    }
    const bool delivery = Dados->FTIpoKalvo.trimmed().toUpper() == QLatin1String("DELIVERY");
    // In DELIVERY mode the box is ticked and locked; in other modes it starts unticked and the
    // user may change it.
    c.desfecho.EntregaMarcada = delivery;
    c.desfecho.EntregaHabilitada = !delivery;
    // The automatic outcome may print the order before the page shows: the box counts already.
    d->tela.MarcarEntrega(c.desfecho.EntregaMarcada, c.desfecho.EntregaHabilitada);
    return true;
}

// A pre-sale terminal takes no payment here.
TFechaVenda::TFimDaConclusao TFechaVenda::DesfechoDaPreVenda(TConclusao& c)
{
    // Returns the outcome page although nothing was paid: only the order and the finish are
    // switched on here.
    c.desfecho.PreVenda = true;
    c.desfecho.NFCeOnline = false;
    c.desfecho.Pedido = c.desfecho.Finalizar = true;
    d->tela.MostrarDesfecho(c.desfecho);
    return TFimDaConclusao::Desfecho;
}

// The sums, the apportioning and the payment sum.
bool TFechaVenda::RatearEConferirSoma(TConclusao& c)
{
    ITelaDePagamento& tela = d->tela;
    // Apportions only when the items carry nothing yet, so amounts already on them are not
    // overwritten. The surcharge goes first because the discount's shares are computed on item
    // value plus surcharge.
    if (SomaAcrescimosDosItens().EhZero())
        RatearAcrescimo();
    if (DescontoDosItens().EhZero())
        RatearDesconto();
    GravarDinheiroETroco(); // posts the sale with its total recomputed
    if (const QString zero = RecusaDoTotalZero(d->v.Total); !zero.isEmpty()) {
        tela.MostrarAviso(QStringLiteral("Atenção"), zero);
        return PararConclusao(c, QStringLiteral("total da venda zero"));
    }
    // A refusal splits in two: with a total of 100 and lines of 90 the focus goes to the value
    // field to add the rest, while any other mismatch only shows the message.
    const TSomasDasLinhas soma = SomaFPG();
    const QString recusa = RecusaDaSomaDoPagamento(d->v.Total, soma.Total, soma.Outros);
    if (recusa.isEmpty())
        return true;
    // Both sides are rounded to cents first, so lines adding up to 99.996 do not count as short of
    // 100.00.
    if (soma.Total.Arredondado(2) < d->v.Total.Arredondado(2)) {
        LogAviso(kArea, kBarrado, QStringLiteral("total da venda %1 e o somatorio das formas %2")
                                      .arg(Log2(d->v.Total), Log2(soma.Total)));
        tela.MostrarAviso(QStringLiteral("Atenção"), recusa);
        tela.FocarValor();
    } else {
        tela.MostrarAviso(QStringLiteral("Atenção"), recusa);
    }
    // A plain false is enough here, since no finance of this conclusion exists yet.
    return false;
}

// The consumer, the customer's debts and credit.
bool TFechaVenda::ConferirConsumidorECliente(TConclusao& c)
{
    ConferirCPFNota();
    // The checks run in this order and the first refusal ends the loop, so the user meets one
    // problem at a time. The second column is the reason written to the log.
    const struct {
        bool (TFechaVenda::*conferir)();
        const char* detalhe;
    } conferencias[] = {
        {&TFechaVenda::ConferirFaturasVencidas, "faturas do cliente"},
        {&TFechaVenda::ConferirNotinhas, "notinhas do cliente"},
        {&TFechaVenda::ConferirLimiteCredito, "limite de credito do cliente"},
        {&TFechaVenda::ConferirCreditoCliente, "saldo de credito do cliente"},
    };
    for (const auto& k : conferencias)
        if (!(this->*k.conferir)())
            return PararConclusao(c, QString::fromLatin1(k.detalhe));
    return true;
}

// The finance, from scratch.
void TFechaVenda::GerarFinanceiroDaConclusao(TConclusao& c)
{
    ITelaDePagamento& tela = d->tela;
    LogPasso(kArea, QStringLiteral("gerando o financeiro da venda"), QStringLiteral("venda %1").arg(d->venda));
    // Concluding the same sale again must first take back the earlier finance, or its entries
    // would stand twice.
    Dados->EstornaFinanceiro(d->venda);
    // Both flags go up before anything is generated, so a failure halfway through is reversed too.
    d->temFinanceiro = c.financeiroDestaVez = true;
    TDialogosDoFinanceiro dialogos;
    // The callbacks hold the screen by reference and live only during this call. They are how
    // GerarFinanceiro opens dialogs without knowing the screen.
    dialogos.Parcelas = [&](const TParcelamentoCR& p) { return tela.AbrirParcelas(p); };
    dialogos.Deposito = [&](const TDepositoDaLinha& p) { return tela.AbrirDeposito(p); };
    GerarFinanceiro(*Dados, d->venda, dialogos);
    UsarCreditoCliente(*Dados, d->venda);
    GravarTrocoNasLinhas();
    Comitar();
    // An optional hook that runs after the commit and before the check, so the check also sees
    // what the hook changed.
    if (depoisDoFinanceiro)
        depoisDoFinanceiro();
    // No result is read here, so this check can stop the conclusion only by raising, which leads
    // to the reversal in btnConcluirClick.
    ConferirFinanceiro(*Dados, d->venda);
}

// The outcome page's buttons and the TEF availability.
void TFechaVenda::MontarBotoesDoDesfecho(TConclusao& c)
{
    const TTerminalDaConclusao& terminal = c.terminal;
    // When F3 is "S", NFCeOnline keeps the value TDesfecho was created with, and F4 is ignored.
    if (terminal.F3 != QLatin1String("S"))
        c.desfecho.NFCeOnline = terminal.F4 == QLatin1String("S");
    c.desfecho.Pedido = terminal.F5 == QLatin1String("S");
    c.desfecho.Finalizar = terminal.F6 == QLatin1String("S");
    c.desfecho.NFeOnline = terminal.F7 == QLatin1String("S");
    // Either the terminal or the company setting is enough. The result is the text "S" or "N",
    // which CobrarCartoesDaConclusao hands on as it is.
    c.desfecho.TefDisponivel =
        terminal.UsaTef == QLatin1String("S") || c.empresa.SuperTef ? QStringLiteral("S") : QStringLiteral("N");
}

// The cards, and the NFC-e started at once.
bool TFechaVenda::CobrarCartoesDaConclusao(TConclusao& c)
{
    ITelaDePagamento& tela = d->tela;
    // With cards for the TEF, the NFC-e waits until they are charged; a failed charge stops the
    // conclusion and reverses the finance. Cards that do not go through the TEF take the other
    // branch and need only the company's automatic setting.
    if (VendaTemCartaoParaTEF(d->venda, c.desfecho.TefDisponivel)) {
        LogPasso(kArea, QStringLiteral("chamando o TEF"), QStringLiteral("cartao %1 | forma 0").arg(Log2(c.totalCartao)));
        if (!tela.CobrarCartoes(c.desfecho.TefDisponivel))
            return PararConclusao(c, QStringLiteral("o TEF nao concluiu a transacao"));
        if (c.empresa.TransmitirCartaoAuto)
            tela.IniciarNFCe();
    } else if (c.totalCartao > Currency() && c.empresa.TransmitirCartaoAuto) {
        tela.IniciarNFCe();
    }
    // Flag "N" starts the NFC-e for sales without any card too.
    if (c.terminal.Flag == QLatin1String("N"))
        tela.IniciarNFCe();
    return true;
}

} // namespace kalvo
