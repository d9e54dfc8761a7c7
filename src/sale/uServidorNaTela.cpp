/*
 * Keeps the till selling when the server falls: a pill shows the state of the connection, and
 * dialogs offer to reopen the program on this computer's copy or back on the server.
 * AcompanharServidor is the periodic tick, with one path for the copy and another for the server;
 * PilulaServidorClick and AcaoParadaSemServidor bring in clicks and stopped actions. Changing
 * sides goes through ReabrirPrograma, so a return is first checked for items on the screen.
 * Between ticks the object keeps the last queue reading, the pending offers and whether the return
 * is free, which the pill update sets before a return is offered.
 */
#include "sale/uServidorNaTela.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uCancelamentoDaVenda.h"
#include "sale/uTelaDeVenda.h"
#include "sale/uVendaKalvo.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QString kDuas = QStringLiteral("\r\n\r\n");
const QString kQuebra = QStringLiteral("\r\n");
// How long a refused return offer stays quiet, in seconds.
constexpr qint64 kSilencioDaVoltaS = 10 * 60;

QString S(const char* s)
{
    return QString::fromUtf8(s);
}

QString Desde(const TLeituraServidor& l)
{
    return S("O servidor não responde desde ") + l.Desde.toString(QStringLiteral("hh:mm")) + QLatin1Char('.') + kDuas;
}

QString MarvestoMudo()
{
    return QStringLiteral("O Marvesto ") + S("deste computador não responde: feche e abra o sistema.");
}

} // namespace

// Whole units, rounded down: 59 gives "59 s", 119 gives "1 min" and 7199 gives "1 h".
QString TextoDeDuracao(qint64 segundos)
{
    if (segundos < 60)
        return QStringLiteral("%1 s").arg(segundos);
    if (segundos < 3600)
        return QStringLiteral("%1 min").arg(segundos / 60);
    return QStringLiteral("%1 h").arg(segundos / 3600);
}

// In situacao, 1 counts down faltamSeg, 2 waits for fila to go up and 3 leaves the return to a
// click; other values get the text for selling without the server. The explanation of the server's
// state enters the hint only for 0, since the other hints describe a server that already answers.
TPilula PilulaNaCopia(int situacao, int faltamSeg, int fila, const QString& explicacao)
{
    TPilula p;
    switch (situacao) {
    case 1: p.Texto = S("Servidor de volta · volta em %1 s").arg(faltamSeg); break;
    case 2: p.Texto = S("Servidor de volta · %1 por subir").arg(fila); break;
    case 3: p.Texto = S("Servidor de volta · clique para voltar"); break;
    default: p.Texto = QStringLiteral("Vendendo sem o servidor"); break;
    }
    p.Dica = situacao != 0
                 ? S("O caixa vende pela cópia deste computador, e o servidor já responde.\r\nA volta fica liberada quando "
                     "ele responde sem falhar por 1 minuto e tudo o que foi vendido sem ele já subiu. O caixa oferece a "
                     "volta sozinho; também dá pelo F1 > Voltar ao servidor, ou clicando aqui.")
                 : S("O caixa vende pela cópia deste computador.\r\n") + explicacao;
    return p;
}

bool MarvestoCalado(const TEstadoDaCopia& e)
{
    // Without a pulse nothing can be said, so the answer is false. With one, a negative VistoS
    // counts as silent; 60 s still passes and 61 s does not.
    return e.TemPulso && (e.VistoS < 0 || e.VistoS > 60);
}

// The first state that matches wins, so the order of the tests is the order of importance. Palavra
// is the fixed key of the state, which AtualizarPilulaDaCopiaPermanente compares to decide what to
// log; a count or a duration in it would put a new log line on almost every tick.
TPilula PilulaDaCopiaPermanente(const TEstadoDaCopia& e)
{
    const QString vermelho = QStringLiteral("#DC3545"), amarelo = QStringLiteral("#B98900");
    const QString semServidor = S("O caixa vende normalmente: as vendas ficam guardadas neste computador e vão para o "
                                  "servidor sozinhas quando ele voltar.\r\n") + e.Explicacao;
    if (e.Respondendo) {
        // Sales that do not go up come before every other state. A silent Marvesto is named
        // instead of the queue's error, because the operator can act on it by reopening the
        // system; the error text is cut at 200 characters.
        if (e.ParadoS > 120) {
            QString dica = S("%1 gravação(ões) deste caixa não sobem há %2. A venda segue normal, mas o servidor ainda "
                             "não as tem: avise o suporte.")
                               .arg(e.Fila)
                               .arg(TextoDeDuracao(e.ParadoS));
            if (MarvestoCalado(e))
                dica += kQuebra + MarvestoMudo();
            else if (!e.Erro.isEmpty())
                dica += kQuebra + QStringLiteral("Erro: ") + e.Erro.left(200);
            return {QStringLiteral("nao envia"), vermelho, QStringLiteral("Não consegue enviar ao servidor"), dica};
        }
        // Conflicts wait for a manager and do not clear with time, so they are shown ahead of any
        // delay in receiving.
        if (e.Paradas >= 1)
            return {QStringLiteral("gerente"), vermelho, QStringLiteral("Envio esperando o gerente"),
                    S("%1 gravação(ões) deste caixa não subiram por conflito com o servidor (mesa, pré-venda ou caixa "
                      "mexidos em outro computador). O gerente resolve no Tarvela, em Configurações > Painel dos "
                      "Terminais > Pendências.")
                        .arg(e.Paradas)};
        // The delay counts only with a pulse. With one, 121 s is red here, 11 to 120 s is amber
        // below, and up to 10 s falls through to the queue test.
        if (e.TemPulso && e.EmDiaS > 120) {
            QString dica = S("Preço, estoque e cadastro novos do servidor não chegam a este caixa. A venda segue normal.");
            if (MarvestoCalado(e))
                dica += kQuebra + MarvestoMudo();
            return {QStringLiteral("sem receber"), vermelho, S("Sem receber o servidor há ") + TextoDeDuracao(e.EmDiaS),
                    dica};
        }
        if (e.TemPulso && e.EmDiaS > 10)
            return {QStringLiteral("atrasado"), amarelo, S("Recebendo com atraso · ") + TextoDeDuracao(e.EmDiaS),
                    S("O que muda no servidor (preço, estoque, cadastro) chega a este caixa com atraso. A venda segue "
                      "normal.")};
        // By now nothing is stuck or in conflict and no delay is known, so a queue here just means
        // that sending is under way.
        if (e.Fila < 1)
            return {QStringLiteral("em dia"), QStringLiteral("#198754"), QStringLiteral("Servidor em dia"),
                    S("Tudo o que este caixa vendeu já está no servidor.")};
        return {QStringLiteral("enviando"), QStringLiteral("#0B7CA8"), QStringLiteral("Enviando ao servidor"),
                S("O que o caixa vendeu está indo para o servidor, por trás. A venda não espera por isso.")};
    }
    // The server is not responding from here on. A pulse more than 120 s old turns the pill red
    // and gives the length of the gap; a shorter gap, or no pulse, stays amber.
    if (e.TemPulso && e.EmDiaS > 120)
        return {QStringLiteral("sem servidor ha mais de 2 min"), vermelho,
                S("Sem servidor há ") + TextoDeDuracao(e.EmDiaS) + S(" · vendendo normal"),
                semServidor + kQuebra + S("Preço, estoque e ") +
                    S("cadastro novos do servidor não chegam a este caixa enquanto isso.")};
    return {QStringLiteral("sem servidor"), amarelo, S("Sem servidor · vendendo normal"), semServidor};
}

bool TModoLocalDaTela::NaCopia() { return TModoLocal::NaCopia(); }
bool TModoLocalDaTela::CopiaPermanente() { return TModoLocal::CopiaPermanente(); }
bool TModoLocalDaTela::CopiaDeCaixaDisponivel() { return TModoLocal::CopiaDeCaixaDisponivel(); }
bool TModoLocalDaTela::PodeVenderNaCopia(QString& motivo) { return TModoLocal::PodeVenderNaCopia(motivo); }
int TModoLocalDaTela::SituacaoDaVolta(bool comConexao, int& faltamSeg, int& pendentes)
{
    // With comConexao false a null connection goes in. The pill update asks that way on each tick,
    // and AcompanharServidor asks with the connection only on its reading ticks while the server
    // responds.
    return TModoLocal::SituacaoDaVolta(comConexao ? &Dados->Conexao() : nullptr, faltamSeg, pendentes);
}
bool TModoLocalDaTela::ConferirVoltaAoServidor(QString& mensagem)
{
    return TModoLocal::ConferirVoltaAoServidor(&Dados->Conexao(), mensagem);
}
void TModoLocalDaTela::PedirVoltaAoServidor() { TModoLocal::PedirVoltaAoServidor(Dados->Conexao()); }
bool TModoLocalDaTela::ReabrirPrograma(bool naCopia) { return TModoLocal::ReabrirPrograma(naCopia); }
void TModoLocalDaTela::LerFilaDaCopia(TSincronizacaoLocal& fila) { TModoLocal::LerFilaDaCopia(Dados->Conexao(), fila); }

// An empty agora falls back to the system clock. The silence after a refused return and the age of
// the queue's head both use this clock, so a clock passed in moves them together.
TServidorNaTela::TServidorNaTela(ITelaDeVenda& tela, ITelaDoServidor& servidor, TVendaKalvo& venda,
                                 TCancelamentoDaVenda& cancelamento, TSentinela& sentinela, IModoLocalDaTela& modoLocal,
                                 std::function<QDateTime()> agora)
    : FTela(tela), FServidor(servidor), FVenda(venda), FCancelamento(cancelamento), FSentinela(sentinela),
      FModoLocal(modoLocal), FAgora(agora ? std::move(agora) : [] { return QDateTime::currentDateTime(); })
{
}

// Judged on the stored reading, with a slow server counted as responding. AcaoParadaSemServidor
// and the copy offers ask the sentinel for a new reading instead.
bool TServidorNaTela::Respondendo() const
{
    return FLeituraServidor.Estado == esConectado || FLeituraServidor.Estado == esLento;
}

bool TServidorNaTela::VendaComItens() const
{
    auto& itens = FVenda.qryItem();
    // The dataset is asked whether it is empty only when it is active; an inactive one counts as a
    // sale without items.
    return itens.ativo() && !itens.vazio();
}

// True tells the caller to give up its action, and the operator has then already seen a dialog or
// a warning. On the copy it is false at once, because work there does not wait for the server.
bool TServidorNaTela::AcaoParadaSemServidor()
{
    if (FModoLocal.NaCopia())
        return false;
    const TLeituraServidor l = FSentinela.Ler();
    // Only a confirmed absence stops the action; a slow server or any other state lets it go on.
    if (l.Estado != esSemServidor)
        return false;
    LogAviso(kArea, QStringLiteral("acao parada sem o servidor"), TextoDoEstadoServidor(l));
    if (FModoLocal.CopiaDeCaixaDisponivel())
        OferecerVenderNaCopia(l);
    else
        FTela.MostrarAviso(QStringLiteral("Sem o servidor"), Desde(l) + ExplicacaoDoEstadoServidor(l) + kDuas +
                                                                 QStringLiteral("Assim que ele voltar, o caixa ") +
                                                                 QStringLiteral("segue normalmente."));
    return true;
}

void TServidorNaTela::OferecerVenderNaCopia(const TLeituraServidor& leitura)
{
    // Both flags change before the first dialog, so the offer is spent whatever the outcome. A
    // pending offer left standing would make AcompanharServidor ask the same question again on a
    // later tick.
    FOfertaCopiaFeita = true;
    FOfertaCopiaPendente = false;
    LogPasso(kArea, QStringLiteral("vender sem o servidor"));
    // The offer can also be opened while the server answers, and then there is no time of failure
    // to quote, so the text starts without it.
    const QString lead = leitura.Estado == esSemServidor ? Desde(leitura) : QString();
    QString motivo;
    if (!FModoLocal.PodeVenderNaCopia(motivo)) {
        LogAviso(kArea, QStringLiteral("modo local indisponivel"), motivo);
        FTela.MostrarAviso(QStringLiteral("Vender sem o servidor"), lead + motivo);
        return;
    }
    const QString texto = lead + QStringLiteral("O caixa vai ") +
                          S("fechar e abrir de novo vendendo pela cópia do banco deste computador.") + kDuas +
                          QStringLiteral("A venda que estiver na tela é refeita. O que for ") +
                          QStringLiteral("vendido sobe para o servidor quando ele voltar.");
    if (FServidor.Confirmar(QStringLiteral("Vender sem o servidor"), texto,
                            QStringLiteral("Vender sem o servidor"), QStringLiteral("Continuar esperando"))) {
        LogInfo(kArea, QStringLiteral("modo local escolhido pelo operador"));
        // True reopens on the copy. When that fails this run simply goes on, and the message asks
        // the operator to reopen by hand.
        if (!FModoLocal.ReabrirPrograma(true))
            FTela.MostrarErro(QStringLiteral("Vender sem o servidor"),
                              S("O caixa não conseguiu abrir de novo pela cópia. Feche e abra o sistema."));
    } else {
        LogInfo(kArea, QStringLiteral("operador preferiu esperar o servidor"));
    }
}

void TServidorNaTela::OferecerVenderNaCopiaAgora()
{
    // A new reading, so the dialog quotes the state at the moment of the request and not the one
    // of the last tick.
    OferecerVenderNaCopia(FSentinela.Ler());
}

void TServidorNaTela::VoltarAoServidor()
{
    LogPasso(kArea, QStringLiteral("voltar ao servidor"));
    // Checked before the question, so the operator is not asked to confirm a return that would be
    // refused; the check has already shown its reason.
    if (!PodeVoltarAoServidor())
        return;
    bool voltar;
    // On a permanent copy the server is just a visit for tasks that need it, so the question has
    // other words. The request that follows is the same for both.
    if (FModoLocal.CopiaPermanente())
        voltar = FServidor.Confirmar(
            QStringLiteral("Abrir pelo servidor"),
            S("O caixa vai fechar e abrir de novo pelo servidor (mais lento), para o que só dá por ele: receber conta, "
              "devolução, cadastrar cliente ou produto.\r\n\r\nDepois ele volta a trabalhar neste computador sozinho, "
              "numa próxima abertura."),
            QStringLiteral("Abrir pelo servidor"), QStringLiteral("Continuar aqui"));
    else
        voltar = FServidor.Confirmar(QStringLiteral("Voltar ao servidor"),
                                     QStringLiteral("O caixa vai fechar e abrir de novo pelo servidor."),
                                     QStringLiteral("Voltar ao servidor"), QStringLiteral("Continuar sem o servidor"));
    if (voltar)
        PedirVoltaAoServidor();
}

// Shows the reason for a refusal itself, so callers just stop on false. The items are tested
// first, because reopening the program would take the sale off the screen.
bool TServidorNaTela::PodeVoltarAoServidor()
{
    if (VendaComItens()) {
        FTela.MostrarAviso(QStringLiteral("Voltar ao servidor"),
                           QStringLiteral("Finalize ou cancele a venda da tela antes de voltar ao servidor."));
        return false;
    }
    QString mensagem;
    if (!FModoLocal.ConferirVoltaAoServidor(mensagem)) {
        LogAviso(kArea, QStringLiteral("volta ao servidor recusada"), mensagem);
        FTela.MostrarAviso(QStringLiteral("Voltar ao servidor"), mensagem);
        return false;
    }
    return true;
}

void TServidorNaTela::PedirVoltaAoServidor()
{
    // The request has to be recorded in the copy before the program reopens. If recording fails,
    // the method ends here and the till goes on selling from the copy.
    try {
        FModoLocal.PedirVoltaAoServidor();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("pedir a volta ao servidor"), MensagemDaExcecao(e));
        FTela.MostrarErro(QStringLiteral("Voltar ao servidor"),
                          S("A cópia não registrou o pedido de volta.\r\n\r\n") + MensagemDaExcecao(e));
        return;
    }
    if (!FModoLocal.ReabrirPrograma(false))
        FTela.MostrarErro(QStringLiteral("Voltar ao servidor"),
                          S("O caixa não conseguiu abrir de novo pelo servidor. Feche e abra o sistema."));
}

void TServidorNaTela::OferecerVoltaAoServidor()
{
    LogPasso(kArea, QStringLiteral("oferecer a volta ao servidor"));
    if (FServidor.Confirmar(
            QStringLiteral("O servidor voltou"),
            S("O caixa está vendendo pela cópia deste computador. O servidor já responde há mais de 1 minuto, e tudo o "
              "que foi vendido sem ele já subiu.\r\n\r\nVoltar a vender pelo servidor agora? O caixa fecha e abre de "
              "novo."),
            QStringLiteral("Voltar ao servidor"), QStringLiteral("Continuar na cópia"))) {
        LogInfo(kArea, QStringLiteral("volta ao servidor aceita na oferta"));
        // The offer rests on the state of the last tick, and the dialog may have been open for a
        // while, so the conditions are checked again before the request.
        if (PodeVoltarAoServidor())
            PedirVoltaAoServidor();
        return;
    }
    // Starts the silence. FVoltaLiberada can remain true, and without this time the next free tick
    // would ask again at once.
    FVoltaRecusadaEm = FAgora();
    LogInfo(kArea, QStringLiteral("volta ao servidor recusada na oferta"), QStringLiteral("pergunta de novo em 10 minutos"));
}

// Looks for a sale left open on the server by a fall that the operator may have redone on the
// copy. The sign is a later sale of the same till that came up from the copy; without one it
// returns without a word.
void TServidorNaTela::ConferirVendaDaQueda()
{
    try {
        // Only a sale found open from before can have been left behind by a fall; one begun in
        // this run asks nothing of the server, which may have frozen since the last tick (a
        // read then would hold the screen until the server comes back).
        if (FTela.PaginaAtiva() != TPaginaVenda::Caixa || FVenda.VendaCarregada() <= 0 || FVenda.VendaCriadaAqui()
            || !VendaComItens())
            return;
        const qint64 v = FVenda.VendaCarregada();
        // The query below runs on the read transaction, which has to be open first.
        Dados->GarantirTransacaoLeitura();
        // Codes grow with time here: with sale 500 on the screen and the till's sales 501 and 503
        // in the upload map, the count is 2. Sales of other tills do not count, as they prove
        // nothing about this one.
        db::Consulta q(Dados->TransacaoLeitura(),
                       QStringLiteral("select count(*) from SYNC_SUBIDA_MAPA m join VENDAS_MASTER v on v.CODIGO = "
                                      "m.CODIGO_SERVIDOR where m.TABELA = 'VENDAS_MASTER' and m.CODIGO_SERVIDOR > :V "
                                      "and v.FK_CAIXA = :CX"));
        q.param(QStringLiteral("V"), v).param(QStringLiteral("CX"), Dados->idCaixa);
        q.executar();
        const qint64 depois = q.campo(0).comoInteiro();
        if (depois == 0)
            return;
        const QString total = FVenda.qryVenda().campo(QStringLiteral("TOTAL")).comoMoeda().ToString(2, true);
        LogAviso(kArea, QStringLiteral("venda aberta antes da queda"),
                 QStringLiteral("venda %1 | total %2 | %3 venda(s) do caixa feitas depois dela subiram da copia")
                     .arg(v)
                     .arg(total)
                     .arg(depois));
        const QString texto =
            S("A venda %1 ficou aberta no servidor quando ele caiu, com item lançado (total R$ %2), e o caixa seguiu "
              "vendendo pela cópia.\r\n\r\nQuando o caixa foi para a cópia, a venda da tela foi refeita lá: esta pode "
              "estar repetida. Se ela foi refeita, ou o cliente desistiu, cancele-a agora.")
                .arg(v)
                .arg(total);
        if (!FServidor.Confirmar(QStringLiteral("Venda aberta antes da queda"), texto,
                                 QStringLiteral("Cancelar esta venda"), QStringLiteral("Continuar nela"))) {
            LogInfo(kArea, QStringLiteral("venda aberta antes da queda"), QStringLiteral("o operador continuou nela"));
            return;
        }
        LogInfo(kArea, QStringLiteral("venda aberta antes da queda"), QStringLiteral("o operador escolheu cancelar"));
        // Lowers the flag on every way out of the block, an exception in the cancellation
        // included. Left raised, it would make a later cancellation pass as already confirmed.
        struct Confirmado {
            bool& f;
            ~Confirmado() { f = false; }
        } confirmado{FCancelamento.FCancelarJaConfirmado};
        FCancelamento.FCancelarJaConfirmado = true;
        // Goes through the cancel button's own handler, so the sale is cancelled by the same path
        // as when the operator presses it.
        FCancelamento.btnCancVendaClick();
    } catch (const std::exception& e) {
        // A failure here is only logged: the sale stays on the screen and selling goes on.
        LogErro(kArea, QStringLiteral("venda aberta antes da queda"),
                NomeDaClasse(e) + QStringLiteral(": ") + MensagemDaExcecao(e));
    }
}

bool TServidorNaTela::TelaLivre() const
{
    // Blank text in the entry is required too, so that a question does not take the keys of an
    // operator in the middle of an item.
    return FServidor.JanelaLivre() && FServidor.TextoDaEntradaDoCaixa().trimmed().isEmpty();
}

void TServidorNaTela::AcompanharServidor()
{
    // Without a pill the whole tick is skipped, offers included.
    if (!FServidor.PilulaExiste())
        return;
    try {
        if (FModoLocal.NaCopia()) {
            ++FTiquesVolta;
            // The first tick on the copy reads, then every fifth.
            const bool ler = FTiquesVolta % 5 == 1;
            if (!FModoLocal.CopiaPermanente()) {
                // A temporary copy needs just the number still to go up. It drops to 0 while the
                // server is silent, and between reading ticks the last count stands.
                if (!Respondendo()) {
                    FFilaVolta = 0;
                } else if (ler) {
                    int faltam = 0, pendentes = 0;
                    FModoLocal.SituacaoDaVolta(true, faltam, pendentes);
                    FFilaVolta = pendentes;
                }
            } else if (ler) {
                LerSincronizacao();
            }
            // Has to run before the test below, because it sets FVoltaLiberada. On a permanent
            // copy it clears the flag, so the return is not offered there.
            AtualizarPilulaNaCopia();
            if (FVoltaLiberada && TelaLivre() && !VendaComItens()) {
                // Refused at 14:00, the offer is quiet until 14:10. An invalid time means that
                // there has been no refusal yet.
                const bool silenciada = FVoltaRecusadaEm.isValid() &&
                                        FVoltaRecusadaEm.secsTo(FAgora()) < kSilencioDaVoltaS;
                if (!silenciada)
                    OferecerVoltaAoServidor();
            }
            return;
        }
        // At most one of these runs per tick, so their dialogs do not pile up. Each flag changes
        // before its action, so a failure or a refusal does not bring the same action back on the
        // next tick.
        if (!FVendaDaQuedaConferida && TelaLivre() && Respondendo()) {
            FVendaDaQuedaConferida = true;
            ConferirVendaDaQueda();
        } else if (FFecharNaVoltaPendente && TelaLivre()) {
            FFecharNaVoltaPendente = false;
            FServidor.ConcluirFechamentoPeloServidor();
        } else if (FOfertaCopiaPendente && TelaLivre()) {
            FOfertaCopiaPendente = false;
            const TLeituraServidor l = FSentinela.Ler();
            // The offer may have waited for a free screen, and the server may have come back
            // meanwhile; then it is dropped without asking.
            if (l.Estado == esSemServidor)
                OferecerVenderNaCopia(l);
        }
    } catch (const std::exception& e) {
        const QString mensagem = MensagemDaExcecao(e);
        // The same failure can repeat on every tick, so a message equal to the last one logged is
        // not written again.
        if (mensagem != FAvisoServidor) {
            FAvisoServidor = mensagem;
            LogErro(kArea, QStringLiteral("acompanhar o servidor"), NomeDaClasse(e) + QStringLiteral(": ") + mensagem);
        }
    }
}

void TServidorNaTela::AtualizarPilulaNaCopia()
{
    if (FModoLocal.CopiaPermanente()) {
        AtualizarPilulaDaCopiaPermanente();
        return;
    }
    int faltam = 0, pendentes = 0;
    // Asked without the connection, so the number shown comes from FFilaVolta, kept by the reading
    // ticks, and not from pendentes.
    int s = FModoLocal.SituacaoDaVolta(false, faltam, pendentes);
    // The copy may already count the return free while its own queue still holds transactions.
    if (s == 3 && FFilaVolta > 0)
        s = 2;
    // Decided after the correction above: state 3 with 4 still queued becomes 2, the pill says 4
    // are to go up, and no return is offered.
    FVoltaLiberada = s == 3;
    FServidor.MostrarPilula(PilulaNaCopia(s, faltam, FFilaVolta, ExplicacaoDoEstadoServidor(FLeituraServidor)), true);
}

TEstadoDaCopia TServidorNaTela::EstadoDaCopia() const
{
    TEstadoDaCopia e;
    e.Respondendo = Respondendo();
    // The head's age is worked out only with the server responding and something at the head, so
    // an outage is not reported as a failure to send.
    if (e.Respondendo && FSinc.Cabeca > 0 && FCabecaDesde.isValid())
        e.ParadoS = FCabecaDesde.secsTo(FAgora());
    e.Fila = FSinc.Fila;
    e.Paradas = FSinc.Paradas;
    e.Erro = FSinc.ErroCabeca;
    e.TemPulso = FSinc.TemPulso;
    e.EmDiaS = FSinc.EmDiaHaS;
    e.VistoS = FSinc.VistoHaS;
    e.Explicacao = ExplicacaoDoEstadoServidor(FLeituraServidor);
    return e;
}

void TServidorNaTela::AtualizarPilulaDaCopiaPermanente()
{
    // The offer made by the tick belongs to the temporary copy; here the operator opens the server
    // by choice, through VoltarAoServidor.
    FVoltaLiberada = false;
    const TPilula p = PilulaDaCopiaPermanente(EstadoDaCopia());
    FCorSempre = p.Cor;
    FServidor.MostrarPilula(p, false);
    // Each change of state is logged, not each tick.
    if (p.Palavra != FEstadoPilula) {
        FEstadoPilula = p.Palavra;
        LogInfo(kArea, QStringLiteral("pilula do servidor"), p.Palavra + QStringLiteral(" | ") + p.Texto);
    }
}

void TServidorNaTela::LerSincronizacao()
{
    TSincronizacaoLocal n;
    FModoLocal.LerFilaDaCopia(n);
    // The age restarts when the head changes, on the first reading and on each reading without the
    // server. Head 812 seen at 10:00 and still there at 10:03, with the server up, gives ParadoS
    // 180 and the red "nao envia" pill.
    if (n.Cabeca != FSinc.Cabeca || !FCabecaDesde.isValid() || !Respondendo())
        FCabecaDesde = FAgora();
    // Replaced only after the comparison above, which needs the previous head.
    FSinc = n;
    FFilaVolta = n.Fila;
}

void TServidorNaTela::PilulaServidorClick()
{
    // On a temporary copy the click asks to return even when the return is not free yet, and
    // PodeVoltarAoServidor explains the refusal. On a permanent copy it does nothing. On the
    // server it acts only during an outage, and only with a till copy available.
    if (FModoLocal.NaCopia()) {
        if (!FModoLocal.CopiaPermanente())
            VoltarAoServidor();
        return;
    }
    if (FLeituraServidor.Estado == esSemServidor && FModoLocal.CopiaDeCaixaDisponivel())
        OferecerVenderNaCopiaAgora();
}

} // namespace kalvo
