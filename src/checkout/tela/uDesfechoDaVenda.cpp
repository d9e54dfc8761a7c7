// The outcome page's actions: every one ends by closing the sale, with or without a document.

#include "checkout/tela/uDesfechoDaVenda.h"

#include "checkout/cupom/uPedidoRelatorio.h"
#include "checkout/nfce/uNFeDaVenda.h"
#include "checkout/nfce/uPdfDaNFCe.h"
#include "checkout/nfce/uRegrasNFCe.h"
#include "checkout/uFechaVenda.h"
#include "base/Excecoes.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "fiscal/uDmNFe.h"
#include "fiscal/uDocumentoFiscalDaVenda.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

// Takes a concluded sale to its ending: an NFC-e, a printed order, no document at all, or an NF-e
// 55. DesfechoAutomatico picks an ending from the terminal's flag, and otherwise the click
// handlers run it. Each talks to the screen only through the callbacks in ch_, which may be unset,
// and shares vFinalizou in emissao_ as the mark of a finished sale. The order prints first and
// then joins FinalizarSemNota; both NF-e routes join FecharComNFe, and only once the note is
// issued.
const QString kArea = QStringLiteral("Fechamento");

bool Sim(const db::Valor& v)
{
    return v.comoTexto().trimmed().toUpper() == QLatin1String("S");
}

// Steps that enable their button again however they end.
struct THabilitarAoSair {
    // Kept by reference, so the function handed in must outlive the guard; the callers pass
    // members of ch_.
    const std::function<void(bool)>& habilitar;
    explicit THabilitarAoSair(const std::function<void(bool)>& h) : habilitar(h)
    {
        if (habilitar)
            habilitar(false);
    }
    // Also runs while an exception unwinds, so the button comes back after a failure. The callback
    // must not throw here, since a throw from a destructor ends the program.
    ~THabilitarAoSair()
    {
        if (habilitar)
            habilitar(true);
    }
};

// What the central connection has not committed goes; a failing rollback is only logged.
void DesfazerConexao()
{
    // Callers are already handling an error; a throw from here would leave their handler before it
    // logs and shows the first failure.
    try {
        if (Dados->Conexao().emTransacao())
            Dados->Conexao().desfazerTransacao();
    } catch (const std::exception& e) {
        LogErro(QStringLiteral("Fiscal"), QStringLiteral("rollback falhou apos erro ao preparar a NFe"),
                DetalheDaExcecao(e));
    }
}

} // namespace

// One instance for the whole program, built on the first call and handed out for writing.
// LigarRecibosDoPedido copies the functions out of it, so a binding made later does not reach an
// outcome already wired.
TLigacoesDesfecho& LigacoesDesfecho()
{
    static TLigacoesDesfecho l;
    return l;
}

void LigarRecibosDoPedido(TChamadasDoDesfecho& ch, qint64 venda, std::function<bool()> endereco)
{
    const TLigacoesDesfecho& l = LigacoesDesfecho();
    // The left test matters: calling an empty std::function throws std::bad_function_call.
    const auto comEndereco = [endereco = std::move(endereco)] { return endereco && endereco(); };
    if (l.ResumoDosPagamentos)
        ch.ResumoDosPagamentos = [f = l.ResumoDosPagamentos, venda] { return f(venda); };
    if (l.RelatorioDoPedido)
        ch.RelatorioDoPedido = [f = l.RelatorioDoPedido, venda, comEndereco](TImpressaoNFCe i) {
            return f(venda, i, comEndereco());
        };
    if (l.ImprimirDAV)
        ch.ImprimirDAV = [f = l.ImprimirDAV, venda, comEndereco] { return f(venda, comEndereco()); };
    if (l.ImprimirTickets)
        ch.ImprimirTickets = [f = l.ImprimirTickets, venda] { f(venda); };
    if (l.EnviarPorWhatsApp) {
        // The PDF is made when the operator asks for it, not when the calls are bound, so it shows
        // the sale as it is then.
        ch.EnviarPedidoPorWhatsApp = [f = l.EnviarPorWhatsApp, venda, comEndereco] {
            f(venda, GerarPdfDoPedido(venda, comEndereco()), QStringLiteral("pedido"));
        };
        ch.EnviarNFCePorWhatsApp = [f = l.EnviarPorWhatsApp, venda](const QString& documento) {
            f(venda, GerarPdfDaNFCe(venda), documento);
        };
    }
    // The editor and the registry keep a function the screen has already set, while the receipts
    // above replace theirs whenever one is bound.
    if (l.AbrirNFe && !ch.AbrirNFe)
        ch.AbrirNFe = l.AbrirNFe;
    if (l.AbrirCadastroCliente && !ch.AbrirCadastroCliente)
        ch.AbrirCadastroCliente = l.AbrirCadastroCliente;
}

// Reads company and terminal in one row. The left join keeps the company's columns for a computer
// that has no terminal row; with no company row the defaults stand: one copy, no drawer, no second
// copy.
TOpcoesDoDesfecho OpcoesDoDesfecho()
{
    TOpcoesDoDesfecho o;
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select t.FLAG, t.TIPOIMPRESSORA, t.USAGAVETA, t.NVIAS, t.USA_TEF, t.USA_POS, "
                                  "e.TRANSMITIR_CARTAO_AUTO, e.SEGUNDA_VIA_NFCE from EMPRESA e "
                                  "left join VENDAS_TERMINAIS t on t.NOME = :N where e.CODIGO = :E"));
    q.param(QStringLiteral("N"), TDados::Getcomputer()).param(QStringLiteral("E"), Dados->idEmpresa);
    q.executar();
    if (q.vazia())
        return o;
    o.Flag = q.campo(0).comoTexto().trimmed().toUpper();
    o.TipoImpressora = q.campo(1).comoTexto().trimmed();
    o.UsaGaveta = Sim(q.campo(2));
    // ImprimirPedido counts on at least one: with 0 its loop would not run, and the order would go
    // unprinted without an error. A stored 0 or -2 gives 1, a stored 3 stays 3.
    o.Vias = std::max(1, int(q.campo(3).comoInteiro())); // no copies set: one
    o.SemAutomatico = Sim(q.campo(4)) && Sim(q.campo(5)) && Sim(q.campo(6));
    o.SegundaVia = Sim(q.campo(7));
    return o;
}

// Members are built in the order the class declares them, and ch_ comes before emissao_, which
// reads ch_.Emissao. Swapping the two declarations would hand it calls not yet built. The
// TFechaVenda is held by reference and must outlive this object.
TDesfechoDaVenda::TDesfechoDaVenda(TFechaVenda& fechamento, qint64 venda, TChamadasDoDesfecho chamadas, nfe::TKvNFe* kv)
    : fv_(fechamento), venda_(venda), ch_(std::move(chamadas)), emissao_(fechamento, venda, ch_.Emissao, kv)
{
}

void TDesfechoDaVenda::Progresso(const QString& texto, int porcento) const
{
    if (ch_.Emissao.MostrarProgresso)
        ch_.Emissao.MostrarProgresso(texto, porcento);
}

void TDesfechoDaVenda::Aviso(const QString& texto) const
{
    if (ch_.Emissao.MostrarAviso)
        ch_.Emissao.MostrarAviso(QStringLiteral("Atenção"), texto);
}

// With neither callback set the text is dropped, so a failure that must leave a trace needs its
// own log entry.
void TDesfechoDaVenda::Falha(const QString& texto) const
{
    if (ch_.MostrarFalha)
        ch_.MostrarFalha(texto);
    else if (ch_.Emissao.MostrarAviso)
        ch_.Emissao.MostrarAviso(QStringLiteral("Falha"), texto);
}

void TDesfechoDaVenda::cxTransmitirClick()
{
    if (OferecerNFeAberta())
        return;
    emissao_.cxTransmitirClick();
}

// True means F4 has been answered and no NFC-e may start, whatever came of the note; false lets
// cxTransmitirClick go on to the issue.
bool TDesfechoDaVenda::OferecerNFeAberta()
{
    if (!Dados->TerminalCaixa || emissao_.vFinalizou || !ch_.AbrirNFe)
        return false;
    const qint64 nota = NFeAbertaSemEnvio(DocumentosFiscaisDaVenda(Dados->Transacao(), venda_));
    if (nota <= 0)
        return false;
    // An F7 by mistake: the note never left, so emptying it in its editor frees the sale.
    const QString recusa = RecusaDaNFCeDaVenda(Dados->Transacao(), venda_);
    // A "no" and an unset Confirmar count alike: still true, because the open note goes on holding
    // the sale and an NFC-e must not be issued over it.
    if (!ch_.Emissao.Confirmar
        || !ch_.Emissao.Confirmar(QStringLiteral("NF-e aberta"), recusa + QStringLiteral("\r\n\r\nAbrir a NF-e agora?")))
        return true;
    try {
        // The sale closes only if the note comes back from the editor issued; otherwise it stays
        // open, as it was.
        if (AbrirNFeParaRevisao(nota))
            FecharComNFe(nota);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        LogErro(QStringLiteral("Fiscal"), QStringLiteral("falha ao abrir a NF-e aberta da venda"),
                QStringLiteral("venda %1 | nfe %2 | %3").arg(venda_).arg(nota).arg(DetalheDaExcecao(e)));
        Falha(MensagemDaExcecao(e));
    }
    return true;
}

// Call only after NFeDaVendaEmitida has confirmed the note, as both callers do through
// AbrirNFeParaRevisao. The sale is tied to its note before FecharVenda runs, and "S" stands where
// FinalizarSemNota passes "N".
void TDesfechoDaVenda::FecharComNFe(qint64 nota)
{
    MarcarVendaComNFe(venda_, nota);
    emissao_.vFinalizou = true;
    fv_.FecharVenda(QStringLiteral("S"));
    fv_.ApagarLinhasZeradas();
    if (ch_.Emissao.FecharTela)
        ch_.Emissao.FecharTela();
}

// Without a Confirmar callback the answer is no, so an ending that needs consent cannot run
// unasked.
bool TDesfechoDaVenda::ConfirmarDesfecho(const QString& texto)
{
    if (ch_.Emissao.Confirmar && ch_.Emissao.Confirmar(QStringLiteral("Confirmação"), texto))
        return true;
    LogInfo(kArea, QStringLiteral("desfecho recusado na confirmacao"), QStringLiteral("venda %1 | %2").arg(venda_).arg(texto));
    return false;
}

// Asks nothing itself: F6 confirms beforehand and F5 has its destination question. Both switches
// are set before FecharVenda, so the sale closes with sending off.
void TDesfechoDaVenda::FinalizarSemNota()
{
    Dados->vEnviarSefa = QStringLiteral("N");
    emissao_.TipoEmissao = QStringLiteral("OFF");
    THabilitarAoSair botao(ch_.HabilitarFinalizar);
    // The order has already taken the bar to 85 by now; showing 35 would send it backwards.
    if (!ClicouPedido)
        Progresso(QStringLiteral("Gravando a venda"), 35);
    fv_.FecharVenda(QStringLiteral("N"));
    if (!ClicouPedido)
        Progresso(QStringLiteral("Conferindo as formas de pagamento"), 75);
    fv_.ApagarLinhasZeradas();
    if (!ClicouPedido)
        Progresso(QStringLiteral("Venda finalizada"), 100);
    // Set only once both calls above have returned. If either throws, the sale is not marked
    // finished and the operator can try again.
    emissao_.vFinalizou = true;
    // The screen may close here but must not destroy this object yet: the button guard still calls
    // into ch_ on the way out.
    if (ch_.Emissao.FecharTela)
        ch_.Emissao.FecharTela();
}

void TDesfechoDaVenda::cxFinalizarClick()
{
    if (ConfirmarDesfecho(QStringLiteral("Finalizar esta venda sem emitir nota fiscal?")))
        FinalizarSemNota();
    else
        emissao_.vFinalizou = false;
}

// Failures that the receipts return as text are shown and go no further, so the caller closes the
// sale anyway. ddCancelar only skips the paper; what stops the sale from closing is a false from
// PerguntarDestinoCupom.
void TDesfechoDaVenda::ImprimirPedido(const TOpcoesDoDesfecho& op)
{
    const QString faltaPedido = QStringLiteral("A impressão do pedido ainda não está disponível neste caixa.");
    switch (emissao_.FDestinoCupom) {
    case TDestinoDocumento::ddCancelar:
        return;
    case TDestinoDocumento::ddWhatsApp:
        if (ch_.EnviarPedidoPorWhatsApp)
            ch_.EnviarPedidoPorWhatsApp();
        else
            Aviso(QStringLiteral("O envio do pedido pelo WhatsApp ainda não está disponível neste caixa. "
                                 "Nada foi enviado."));
        return;
    case TDestinoDocumento::ddImprimir:
        break;
    }
    // Kinds 1 and 3 print through the report and return from this block; the others get the text
    // receipt below, with its copies and tickets.
    if (op.TipoImpressora == QLatin1String("1") || op.TipoImpressora == QLatin1String("3")) {
        if (ch_.ResumoDosPagamentos) {
            // Committed before the report is made, so the report can read the new summary from the
            // sale, and a report that fails does not undo it.
            db::Consulta q(Dados->Transacao(),
                           QStringLiteral("update VENDAS_MASTER set FORMA_PAGAMENTO = :F where CODIGO = :V"));
            q.param(QStringLiteral("F"), ch_.ResumoDosPagamentos()).param(QStringLiteral("V"), venda_);
            q.executar();
            Dados->ComitarConexao();
        }
        if (ch_.RelatorioDoPedido) {
            if (const QString aviso = ch_.RelatorioDoPedido(ImpressaoPeloTipo(op.TipoImpressora)); !aviso.isEmpty())
                Aviso(aviso);
        } else
            Aviso(faltaPedido);
        return;
    }
    if (!ch_.ImprimirDAV)
        return Aviso(faltaPedido);
    // A printer that stays off fails every copy alike: shown once, and the sale still closes.
    QString erro;
    for (int i = 0; i < op.Vias && erro.isEmpty(); ++i)
        erro = ch_.ImprimirDAV();
    // Offered only to a terminal set to one copy and only after that copy came out; with two or
    // more copies the question never shows.
    if (erro.isEmpty() && op.Vias == 1 && op.SegundaVia && ch_.Emissao.Confirmar &&
        ch_.Emissao.Confirmar(QStringLiteral("Confirmação"), QStringLiteral("Deseja Imprimir Segunda Via NFC-e?")))
        erro = ch_.ImprimirDAV();
    if (!erro.isEmpty())
        Falha(erro);
    // Sent even when the receipt failed, because the tickets are a separate print.
    if (ch_.ImprimirTickets)
        ch_.ImprimirTickets();
}

// Nothing is changed until the destination is answered, so leaving the question keeps the sale
// open with its flags untouched.
void TDesfechoDaVenda::cxPedidoClick()
{
    if (!emissao_.PerguntarDestinoCupom(QStringLiteral("Pedido"),
                                        QStringLiteral("Finalizar esta venda sem nota fiscal. O que fazer com o pedido?")))
        return;
    ClicouPedido = true;
    // Clears ClicouPedido on every way out, exceptions included; left set, it would hide the
    // progress of a later F6.
    struct TFim {
        TDesfechoDaVenda& d;
        ~TFim() { d.ClicouPedido = false; }
    } fim{*this};
    Progresso(QStringLiteral("Preparando a impressora"), 15);
    Dados->vEnviarSefa = QStringLiteral("N");
    emissao_.TipoEmissao = QStringLiteral("OFF");
    THabilitarAoSair botao(ch_.HabilitarPedido);
    const TOpcoesDoDesfecho op = OpcoesDoDesfecho();
    const TImpressaoNFCe impressao = ImpressaoPeloTipo(op.TipoImpressora);
    PrepararImpressoraDaNFCe(ch_.Emissao.PrepararImpressora, impressao);
    if (ch_.Emissao.ProcessarMensagens)
        ch_.Emissao.ProcessarMensagens();
    // Opened before printing, so a printer that fails does not keep the drawer shut. The screen's
    // own call wins over the fiscal module's, and with neither the step is skipped.
    if (op.UsaGaveta) {
        if (ch_.AbrirGaveta)
            ch_.AbrirGaveta();
        else if (dmNFe)
            dmNFe->AbrirGaveta();
    }
    Progresso(QStringLiteral("Imprimindo o pedido"), 45);
    ImprimirPedido(op);
    Progresso(QStringLiteral("Gravando a venda"), 85);
    // Reached whatever ImprimirPedido had to report; only an exception above keeps the sale from
    // closing.
    FinalizarSemNota();
}

// AbrirNFe has to block until the editor is closed, because the note's state is read right after
// it and decides whether the sale closes.
bool TDesfechoDaVenda::AbrirNFeParaRevisao(qint64 nota)
{
    if (!ch_.AbrirNFe)
        throw Exception(QStringLiteral("A tela de NF-e não está disponível neste caixa."));
    ch_.AbrirNFe(nota);
    return NFeDaVendaEmitida(nota);
}

// Consent, the check of the sale and the refusal all come before the first write, so a sale turned
// away leaves no note behind.
void TDesfechoDaVenda::cxNFeClick()
{
    if (!Dados->TerminalCaixa)
        return;
    if (!ConfirmarDesfecho(QStringLiteral("Emitir a NF-e (modelo 55) desta venda?")))
        return;
    const TConferenciaNFeDaVenda c = ConferirVendaParaNFe(venda_, TModoLocal::NaCopia());
    switch (c.Recusa) {
    case TRecusaNFeDaVenda::Nenhuma:
        break;
    // Opening the registry does not resume the NF-e: the operator corrects the customer and
    // presses F7 again, which runs the whole check anew.
    case TRecusaNFeDaVenda::CadastroIncompleto:
        if (ch_.Emissao.Confirmar && ch_.Emissao.Confirmar(c.Titulo, c.Texto) && ch_.AbrirCadastroCliente)
            ch_.AbrirCadastroCliente(c.Cliente);
        return;
    default:
        if (ch_.Emissao.MostrarAviso)
            ch_.Emissao.MostrarAviso(c.Titulo, c.Texto);
        return;
    }
    if (const QString recusa = RecusaDaNFeDaVenda(Dados->Transacao(), venda_); !recusa.isEmpty()) {
        if (ch_.Emissao.MostrarAviso)
            ch_.Emissao.MostrarAviso(QStringLiteral("Atenção"), recusa);
        return;
    }
    THabilitarAoSair botao(ch_.HabilitarNFe);
    // Hides the progress strip on every exit from here on. Declared after the button guard, it is
    // destroyed first, so the strip goes before the button comes back.
    struct TEsconder {
        const std::function<void()>& esconder;
        ~TEsconder()
        {
            if (esconder)
                esconder();
        }
    } esconder{ch_.EsconderProgresso};
    Progresso(QStringLiteral("Conferindo a venda"), 10);
    try {
        Progresso(QStringLiteral("Preparando a NF-e"), 25);
        // The header is written first because its number is what the items are attached to.
        const qint64 nota = GravarNFeDaVenda(venda_, TModoLocal::NaCopia());
        Progresso(QStringLiteral("Levando a venda para a nota"), 40);
        GravarItensDaNFe(venda_, nota);
        Progresso(QStringLiteral("Levando os itens para a nota"), 55);
        const bool emitida = AbrirNFeParaRevisao(nota);
        Progresso(QStringLiteral("Abrindo a nota para revisão"), 90);
        // Leaving the editor without issuing is no error: the sale stays open and a later F4 can
        // offer this same note through OferecerNFeAberta.
        if (!emitida) {
            LogInfo(kArea, QStringLiteral("NF-e 55 da venda deixada sem emitir"),
                    QStringLiteral("venda %1 | nfe %2").arg(venda_).arg(nota));
            return;
        }
        FecharComNFe(nota);
    } catch (const EAbort&) {
        DesfazerConexao();
    } catch (const std::exception& e) {
        // Only the uncommitted item rows go; the header stays open in the editor's list.
        DesfazerConexao();
        LogErro(QStringLiteral("Fiscal"), QStringLiteral("falha ao preparar a NF-e 55 a partir da venda"),
                QStringLiteral("venda %1 | %2").arg(venda_).arg(DetalheDaExcecao(e)));
        Falha(QStringLiteral("Erro ao preparar NFe: ") + MensagemDaExcecao(e));
    }
}

// A finished sale leaves before anything is touched. With SemAutomatico the zeroed lines are still
// cleared, but the operator chooses the ending.
void TDesfechoDaVenda::DesfechoAutomatico()
{
    if (emissao_.vFinalizou)
        return;
    fv_.ApagarLinhasZeradas();
    const TOpcoesDoDesfecho op = OpcoesDoDesfecho();
    if (op.SemAutomatico)
        return;
    if (op.Flag == QLatin1String("N"))
        cxTransmitirClick();
    // vTelaPEDIDO "S" asks for the order whatever the terminal's flag says.
    if (op.Flag == QLatin1String("P") || vTelaPEDIDO == QLatin1String("S"))
        cxPedidoClick();
    if (op.Flag == QLatin1String("F"))
        cxFinalizarClick();
}

} // namespace kalvo
