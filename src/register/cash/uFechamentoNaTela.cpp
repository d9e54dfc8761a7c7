/*
 * Drives the closing of a cash register from the sale screen. The button asks about held sales and
 * then closes either where the program is running or, on a terminal with a permanent copy, through
 * the server. The server route waits for the copy's queue to empty, reopens the program against
 * the server, finishes there in ConcluirFechamentoPeloServidor, and then waits for the copy to
 * receive the closed register. All routes meet in FecharCaixa, which learns from
 * Dados->vPodeFecharCaixa whether the operator finalised the summary. Screen and local mode are
 * reached through FTela and FModo, so both can be replaced.
 */
#include "register/cash/uFechamentoNaTela.h"

#include "base/Excecoes.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QString kFecharCaixa = QStringLiteral("Fechar caixa");
// Starts in the middle of a sentence: both messages that use it end with the article "o " just
// before appending it.
const QString kFechamentoDefinitivo =
    QStringLiteral("fechamento definitivo (o resumo do turno inteiro e o lançamento no caixa geral) sai sozinho na "
                   "próxima vez que o caixa abrir pelo servidor.");

QString CaixaELote() { return QStringLiteral("caixa %1 | lote %2").arg(Dados->idCaixa).arg(Dados->Lote); }

// Fills only the members left empty, so a caller may replace one call and keep the real others.
// The lambdas read Dados when they run, not when they are made. A member added to the struct needs
// its default here too, because calling an empty std::function throws.
TModoLocalDoFechamento ComOsReais(TModoLocalDoFechamento m)
{
    if (!m.CopiaPermanente)
        m.CopiaPermanente = [] { return TModoLocal::CopiaPermanente(); };
    if (!m.LoteParaFecharNoServidor)
        m.LoteParaFecharNoServidor = [] { return TModoLocal::LoteParaFecharNoServidor(); };
    if (!m.EsperarFilaParaFechar)
        m.EsperarFilaParaFechar = [](int ms, const std::function<void(const QString&)>& ao, QString& msg) {
            return TModoLocal::EsperarFilaParaFechar(&Dados->Conexao(), ms, ao, msg);
        };
    if (!m.ReabrirParaFecharCaixa)
        m.ReabrirParaFecharCaixa = [](int lote) { return TModoLocal::ReabrirParaFecharCaixa(lote); };
    if (!m.VoltarParaCopia)
        m.VoltarParaCopia = [] { return TModoLocal::VoltarParaCopia(); };
    if (!m.MarcarFechamentoPeloServidor)
        m.MarcarFechamentoPeloServidor = [](int conta, int lote) { TModoLocal::MarcarFechamentoPeloServidor(conta, lote); };
    if (!m.AguardarFechamentoNaCopia)
        m.AguardarFechamentoNaCopia = [](int conta, int ms, const std::function<void(const QString&)>& ao) {
            return TModoLocal::AguardarFechamentoNaCopia(conta, ms, ao);
        };
    if (!m.DesmarcarFechamentoPeloServidor)
        m.DesmarcarFechamentoPeloServidor = [](int conta) { TModoLocal::DesmarcarFechamentoPeloServidor(conta); };
    if (!m.NaCopia)
        m.NaCopia = [] { return Dados->Ganchos().ModoLocal->NaCopia(); };
    if (!m.ConferirFechamentosPeloServidor)
        m.ConferirFechamentosPeloServidor = [](int usuario, const std::function<void(const QString&)>& ao,
                                               QString& msg) {
            return TModoLocal::ConferirFechamentosPeloServidor(usuario, ao, msg);
        };
    return m;
}

} // namespace

// Firebird's CONTAINING ignores case and matches anywhere in the notes, so a sale counts as held
// even when other text surrounds the marker. An empty result means there is nothing to ask the
// operator.
std::vector<qint64> VendasEmEspera(int caixa)
{
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("SELECT CODIGO FROM VENDAS_MASTER WHERE SITUACAO = 'G'   AND FK_CAIXA = :CAIXA   AND "
                                  "OBSERVACOES CONTAINING 'ESPERA KALVO' ORDER BY CODIGO"));
    q.param(QStringLiteral("CAIXA"), caixa);
    q.executar();
    std::vector<qint64> r;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i)
        r.push_back(q.linha(i)[0].comoInteiro());
    return r;
}

// For codes 12 and 15 the text opens with "Existem 2 venda(s)" and lists "12, 15". An empty list
// would still produce a question, about 0 sales, so the caller checks for that first.
QString TextoDasVendasEmEspera(const std::vector<qint64>& codigos)
{
    QStringList c;
    for (const qint64 v : codigos)
        c << QString::number(v);
    return QStringLiteral("Existem %1 venda(s) em ESPERA neste caixa:\r\n").arg(codigos.size()) + c.join(QStringLiteral(", ")) +
           QStringLiteral("\r\n\r\nElas não entram no fechamento financeiro, mas continuarão\r\nvinculadas a este caixa e "
                          "podem ser importadas depois.\r\n\r\nDeseja continuar o fechamento mesmo assim?");
}

// The screen is held by reference and must outlive this object. The gaps in modo are filled once
// here, which is why the other methods call FModo's members without testing them.
TFechamentoNaTela::TFechamentoNaTela(ITelaDoFechamentoDeCaixa& tela, TModoLocalDoFechamento modo)
    : FTela(tela), FModo(ComOsReais(std::move(modo)))
{
}

// A hosted screen answers false without consulting local mode at all. Otherwise any lot from 1
// upwards marks the run; 0 or a negative number means that no closing was requested.
bool TFechamentoNaTela::AbertoParaFecharCaixa(bool hospedado, const TModoLocalDoFechamento& modo)
{
    return !hospedado && ComOsReais(modo).LoteParaFecharNoServidor() >= 1;
}

bool TFechamentoNaTela::RecusarAberturaSoParaFechar(bool hospedado)
{
    if (!AbertoParaFecharCaixa(hospedado, FModo))
        return false;
    FTela.MostrarAviso(QStringLiteral("Abrir caixa"), QStringLiteral("O caixa abriu pelo servidor só para o fechamento. "
                                                                     "Ele volta a trabalhar neste computador, e o caixa "
                                                                     "abre por lá."));
    // The answer stays true even when the return to the copy fails: that error is shown by
    // VoltarACopia, and the register must not be opened in this run either way.
    VoltarACopia();
    return true;
}

void TFechamentoNaTela::FecharPeloBotao()
{
    // Asked before the route is chosen, so held sales are confirmed once for both routes.
    // Declining leaves everything as it was.
    const auto espera = VendasEmEspera(Dados->idCaixa);
    if (!espera.empty() && !FTela.Confirmar(QStringLiteral("Vendas em Espera Pendentes"), TextoDasVendasEmEspera(espera)))
        return;
    if (FModo.CopiaPermanente())
        FecharCaixaPeloServidor();
    else
        FecharCaixa(false);
}

// ASemPerguntar is true when the operator has already agreed elsewhere, as in the server route,
// and skips only the first question. The summary can still be left without confirming, which
// abandons the closing before any clean-up.
void TFechamentoNaTela::FecharCaixa(bool ASemPerguntar)
{
    if (!ASemPerguntar &&
        !FTela.Confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem certeza de que deseja Fechar Caixa?")))
        return;
    // Cleared only after the question, so a "Não" leaves the request pending.
    FFecharNaVoltaPendente = false;
    LogPasso(kArea, QStringLiteral("fechando o caixa"), CaixaELote());
    // Taken before the summary runs, so that the log and the mark below name the shift that was
    // closed, whatever Dados holds afterwards.
    const int conta = Dados->idCaixa, lote = Dados->Lote;
    // Reset before the modal form: a true left by an earlier closing would otherwise pass for a
    // confirmation when the operator just leaves the summary.
    Dados->vPodeFecharCaixa = false;
    FTela.MostrarResumoParaFechar();
    if (!Dados->vPodeFecharCaixa) {
        LogAviso(kArea, QStringLiteral("fechamento de caixa abandonado"),
                 QStringLiteral("o operador saiu do resumo sem confirmar"));
        return;
    }
    // The summary freed the account together with its closing line.
    const qint64 venda = FTela.AbrirUltimaVendaAberta();
    if (venda > 0)
        Dados->EstornaFinanceiro(venda);
    LogInfo(kArea, QStringLiteral("caixa fechado"), QStringLiteral("caixa %1 | lote %2").arg(conta).arg(lote));
    // True only in a run started to close through the server. The mark is set before the open
    // sale's movements are deleted, so it is already in place if that write raises.
    const bool pedidoPelaCopia = AbertoParaFecharCaixa(Dados->vTarvela, FModo);
    if (pedidoPelaCopia)
        FModo.MarcarFechamentoPeloServidor(conta, lote);
    // The reversal above comes first and the movements are deleted afterwards, in a write of their
    // own. The closing is already done by now, so a failure here does not undo it.
    if (venda > 0) {
        Dados->GravarAtomico(QStringLiteral("movimentos da venda aberta %1").arg(venda), [venda] {
            db::Consulta d(Dados->Transacao(), QStringLiteral("delete from CONTAS_MOVIMENTO WHERE fkvenda=:COD"));
            d.param(QStringLiteral("COD"), venda);
            d.executar();
        });
    }
    // The wait comes before the screen closes, since its pop-up and warning are shown through that
    // screen. The exit question is then dropped, as this run existed only for the closing.
    if (pedidoPelaCopia) {
        EsperarCopiaComOCaixaFechado();
        FSairSemPerguntar = true;
    }
    FTela.FecharTela(FSairSemPerguntar);
}

void TFechamentoNaTela::FecharCaixaPeloServidor()
{
    // Checked before anything else because this route reopens the program, which cannot be done
    // with a sale still on the screen.
    if (FTela.VendaDaTelaTemItens()) {
        FTela.MostrarAviso(kFecharCaixa, QStringLiteral("Finalize ou cancele a venda da tela antes de fechar o caixa."));
        return;
    }
    if (!FTela.Confirmar(QStringLiteral("Confirmação"),
                         QStringLiteral("Tem certeza de que deseja Fechar Caixa?\r\n\r\nO fechamento é feito pelo "
                                        "servidor: o caixa abre por ele só para isso (mais lento) e volta a este "
                                        "computador na próxima abertura.")))
        return;
    LogPasso(kArea, QStringLiteral("fechar o caixa pelo servidor"), CaixaELote());
    // Each turn waits up to 30 seconds for the queue. Only "Esperar mais" starts another turn;
    // every other outcome leaves the method. The message is declared inside the loop, so no text
    // from the previous wait carries over.
    for (;;) {
        QString mensagem;
        bool mostrando = false;
        const int r = FModo.EsperarFilaParaFechar(
            30000,
            [&](const QString& texto) {
                mostrando = true;
                FTela.Espera(texto);
            },
            mensagem);
        // An empty text closes the pop-up, and it is sent only if the wait had something to show.
        if (mostrando)
            FTela.Espera(QString());
        // Nothing is closed at this point. The lot is handed to the reopening, and the closing
        // itself happens in the run on the server, through ConcluirFechamentoPeloServidor.
        if (r == 0) {
            LogInfo(kArea, QStringLiteral("nada por subir: reabrindo pelo servidor para fechar"));
            if (!FModo.ReabrirParaFecharCaixa(Dados->Lote))
                FTela.MostrarErro(kFecharCaixa,
                                  QStringLiteral("O caixa não conseguiu abrir pelo servidor. Feche e abra o sistema."));
            return;
        }
        // The only result that gives the operator a choice: 0 waits again, 1 closes on this
        // computer, and -1 (Esc) gives up with the register still open.
        if (r == 3) {
            LogAviso(kArea, mensagem);
            const int escolha = FTela.Escolher(
                kFecharCaixa,
                mensagem + QStringLiteral("\r\n\r\nEsperar mais um pouco, ou fechar agora neste computador? Fechado "
                                          "aqui, o ") +
                    kFechamentoDefinitivo,
                QStringLiteral("Esperar mais"), QStringLiteral("Fechar aqui"));
            if (escolha == 0) {
                LogInfo(kArea, QStringLiteral("o operador escolheu esperar mais"));
                continue;
            }
            if (escolha < 0) {
                LogInfo(kArea, QStringLiteral("o operador desistiu de fechar"));
                return;
            }
            LogInfo(kArea, QStringLiteral("o operador escolheu fechar aqui: fica o fechamento guardado neste computador"));
            // The operator has already confirmed above, so the question is not repeated.
            FecharCaixa(true);
            return;
        }
        // Any result other than 0 and 3 arrives here: waiting is not offered, the operator is told
        // why, and the register closes on this computer.
        LogAviso(kArea, mensagem + QStringLiteral(" | fica o fechamento guardado neste computador"));
        FTela.MostrarAviso(kFecharCaixa, mensagem + QStringLiteral("\r\n\r\nO caixa fecha neste computador, e o ") +
                                             kFechamentoDefinitivo);
        FecharCaixa(true);
        return;
    }
}

// Closes only the shift that was asked for. If lot 120 was requested and the server has lot 121
// open for this user, nothing is closed and the program returns to the copy.
void TFechamentoNaTela::ConcluirFechamentoPeloServidor(bool caixaAberto)
{
    const int pedido = FModo.LoteParaFecharNoServidor();
    LogPasso(kArea, QStringLiteral("fechamento pelo servidor"),
             QStringLiteral("lote pedido %1 | caixa %2 | lote %3 | aberto %4")
                 .arg(pedido)
                 .arg(Dados->idCaixa)
                 .arg(Dados->Lote)
                 .arg(caixaAberto ? QStringLiteral("True") : QStringLiteral("False")));
    try {
        if (caixaAberto && Dados->Lote == pedido) {
            FecharCaixa(true);
            // FecharCaixa returns nothing, so the flag tells a finished closing from an abandoned
            // one. After a finished one the screen has already been told to close, and no return
            // to the copy is started here.
            if (!Dados->vPodeFecharCaixa) {
                LogAviso(kArea, QStringLiteral("o operador saiu do resumo: volta a copia sem fechar"));
                VoltarACopia();
            }
            return;
        }
        LogAviso(kArea,
                 QStringLiteral("o caixa do lote pedido nao esta aberto para este usuario no servidor: volta a copia"));
        FTela.MostrarInfo(kFecharCaixa,
                          QStringLiteral("O caixa que este computador pediu para fechar (lote %1) não está aberto para "
                                         "este usuário no servidor.\r\n\r\nO sistema volta a trabalhar neste "
                                         "computador.")
                              .arg(pedido));
        // A failure caught below does not go back to the copy: the run stays on the server, and
        // the message sends the operator to F2.
        VoltarACopia();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("fechamento pelo servidor"), NomeDaClasse(e) + QStringLiteral(": ") +
                                                                     MensagemDaExcecao(e));
        FTela.MostrarErro(kFecharCaixa, QStringLiteral("O fechamento pelo servidor não terminou. Confira o caixa e tente "
                                                       "de novo pelo F2.\r\n\r\n") +
                                            MensagemDaExcecao(e));
    }
}

void TFechamentoNaTela::EsperarCopiaComOCaixaFechado()
{
    LogPasso(kArea, QStringLiteral("fechamento pelo servidor"), QStringLiteral("esperando a copia receber o caixa fechado"));
    const int conta = Dados->idCaixa;
    bool mostrando = false;
    // Waits up to 45 seconds. The log text further down repeats that figure as a literal, so the
    // two must change together.
    const bool recebido = FModo.AguardarFechamentoNaCopia(conta, 45000, [&](const QString& texto) {
        mostrando = true;
        FTela.Espera(texto);
    });
    if (mostrando)
        FTela.Espera(QString());
    if (recebido) {
        LogInfo(kArea, QStringLiteral("a copia ja tem o caixa fechado: a proxima abertura volta a ela"));
        // The mark is removed only once the copy has the closed register. After a timeout it
        // stays, so the next opening still knows that it has to wait for the closing.
        FModo.DesmarcarFechamentoPeloServidor(conta);
        return;
    }
    LogAviso(kArea, QStringLiteral("a copia nao recebeu o caixa fechado em %1 s: a marca fica para a proxima abertura")
                        .arg(45));
    FTela.MostrarAviso(kFecharCaixa,
                       QStringLiteral("O caixa foi fechado no servidor, mas este computador ainda não recebeu o "
                                      "fechamento.\r\n\r\nEle chega sozinho pelo Marvesto (o ícone ao lado do relógio do "
                                      "Windows), com o servidor no ar. Até chegar, este caixa não volta a abrir aqui: na "
                                      "próxima abertura o sistema espera o fechamento e avisa se ele ainda não tiver "
                                      "chegado."));
}

bool TFechamentoNaTela::ConferirFechamentosAoMostrar(bool hospedado, const TFilaDaConclusao& fila)
{
    // A completion that cannot run now is tried again at the next start; the screen still opens.
    try {
        // Pending closings come first, also on a hosted screen. With the default calls the two
        // halves serve opposite modes: completions do nothing on the copy, and the wait below
        // happens only there.
        for (const auto& m : ConcluirPendentesSemServidor(fila)) {
            if (m.Concluido)
                FTela.MostrarInfo(m.Titulo, m.Texto);
            else
                FTela.MostrarAviso(m.Titulo, m.Texto);
        }
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("concluir o fechamento sem o servidor"), MensagemDaExcecao(e));
    }
    if (hospedado || !FModo.NaCopia())
        return true;
    QString motivo;
    bool mostrando = false;
    const bool chegou = FModo.ConferirFechamentosPeloServidor(
        Dados->idUsuario,
        [&](const QString& texto) {
            mostrando = true;
            FTela.Espera(texto);
        },
        motivo);
    if (mostrando)
        FTela.Espera(QString());
    if (!chegou)
        FTela.MostrarAviso(QStringLiteral("Caixa fechado no servidor"), motivo);
    // False ends the program, so the register cannot be used again on a copy that does not yet
    // know it was closed.
    return chegou;
}

void TFechamentoNaTela::VoltarACopia()
{
    if (!FModo.VoltarParaCopia())
        FTela.MostrarErro(kFecharCaixa,
                          QStringLiteral("O caixa não conseguiu abrir de novo neste computador. Feche e abra o sistema."));
}

} // namespace kalvo
