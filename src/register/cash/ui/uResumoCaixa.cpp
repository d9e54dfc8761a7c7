/*
 * Shows a shift's summary for one lot and user, and closes the cash from it. The first show runs
 * Preparar, which builds the summary, fills the grid and decides from the company's setting and
 * VwResumo which figures, buttons and fields appear. F10 records the closing, sets
 * Dados->vPodeFecharCaixa and prints; F2 records a provisional closing and prints without setting
 * that flag. The grid is read again after each of these writes. Actions run through Executar, so
 * an exception ends in the erro callback and the form stays open.
 */
#include "register/cash/ui/uResumoCaixa.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "data/services/uServicosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"
#include "platform/report/ServicosRelatorio.h"
#include "register/audit/ui/uAuditoriaCancelamentos.h"
#include "register/audit/ui/uSupervisor.h"
#include "register/cash/uFechamentoDoCaixa.h"
#include "register/cash/uFechamentoSemServidor.h"
#include "register/cash/uImpressaoDoResumo.h"
#include "register/cash/uResumoCaixa.h"
#include "register/cash/ui/uFormDoCaixa.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uPreviaRelatorio.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

QString Formatado(Currency v) { return v.ToString(2, true); }

// Anything but S hides the figures, and so does a company record that is not found: the blind
// closing is the fallback.
bool ExibeResumo()
{
    db::Consulta q(Dados->Transacao(), QStringLiteral("select EXIBE_RESUMO_CAIXA from EMPRESA where CODIGO = :E"));
    q.param(QStringLiteral("E"), Dados->idEmpresa);
    q.executar();
    return !q.vazia() && q.campo(0).comoTexto().trimmed() == u"S";
}

// The sale keeps no customer name of its own here: it comes from the customer's record.
const char* const kVendasDoTurno =
    "SELECT VM.CODIGO, VM.DATA_EMISSAO AS DATA,\nVM.DESCONTO, VM.ACRESCIMO,\n"
    "(SELECT FIRST 1 P.RAZAO FROM PESSOA P WHERE P.CODIGO = VM.ID_CLIENTE) AS RAZAO, VM.TOTAL,\n"
    "COUNT(VD.ID_PRODUTO)    AS ITENS,\nSUM(VD.TOTAL)   AS TOTAL_GERAL\nFROM   VENDAS_MASTER VM\n"
    "JOIN   VENDAS_DETALHE VD ON VD.FKVENDA = VM.CODIGO\nWHERE  VM.LOTE = :LOTE\nAND  VM.FK_USUARIO = :USUARIO\n"
    "AND  VM.SITUACAO = 'F'\nGROUP BY VM.CODIGO, VM.DATA_EMISSAO , VM.DESCONTO, VM.ACRESCIMO, VM.ID_CLIENTE, VM.total\n"
    "ORDER BY VM.DATA_EMISSAO";

} // namespace

// The two flags choose one of four texts: with exibeValores false and soConsulta false, for
// example, the operator is told to count the drawer without seeing the totals.
QString SubtituloDoResumo(bool exibeValores, bool soConsulta)
{
    if (exibeValores)
        return soConsulta ? QStringLiteral("O que entrou por forma de pagamento, suprimentos, sangrias e o saldo do caixa.")
                          : QStringLiteral("O fechamento do caixa: o que entrou por forma de pagamento, suprimentos, "
                                           "sangrias e o saldo.");
    return soConsulta ? QStringLiteral("As formas de pagamento do turno; os valores ficam para a conferência do fechamento.")
                      : QStringLiteral("Fechamento às cegas: conte o dinheiro da gaveta e informe o valor; os totais "
                                       "não aparecem aqui.");
}

TfrmResumoCaixa::TfrmResumoCaixa(int lote, int usuario, bool vwResumo, QWidget* pai)
    : QDialog(pai), VwResumo(vwResumo), FLote(lote), FUsuario(usuario)
{
    setObjectName(QStringLiteral("frmResumoCaixa"));
    setWindowTitle(QStringLiteral("Resumo Caixa - Usuário:") + (Dados ? Dados->vUsuario : QString()));
    // This subtitle only stands until Preparar replaces it with the one that fits the mode.
    const TMolduraDoCaixa m = MontarMolduraDoCaixa(
        this, QStringLiteral("Resumo do Caixa"),
        QStringLiteral("O fechamento do caixa: o que entrou por forma de pagamento, suprimentos, sangrias e o saldo."),
        760, 600);
    Cabecalho = m.Cabecalho;

    grdResumo = new QTableWidget(0, 3, this);
    grdResumo->setObjectName(QStringLiteral("grdResumo"));
    grdResumo->setHorizontalHeaderLabels({QStringLiteral("Histórico"), QStringLiteral("Entrada"), QStringLiteral("Saída")});
    grdResumo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResumo->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdResumo->verticalHeader()->hide();
    grdResumo->setGeometry(20, 96, 720, 300);

    // The four totals share one panel so that a blind closing hides them with a single call.
    pnlTotais = new QWidget(this);
    pnlTotais->setObjectName(QStringLiteral("pnlTotais"));
    pnlTotais->setGeometry(20, 404, 720, 60);
    auto rotulo = [this](const QString& nome, int x, int y) {
        auto* l = new QLabel(pnlTotais);
        l->setObjectName(nome);
        l->setGeometry(x, y, 350, 24);
        return l;
    };
    lblSaldoDinheiro = rotulo(QStringLiteral("lblSaldoDinheiro"), 0, 0);
    lblEntrada = rotulo(QStringLiteral("lblEntrada"), 360, 0);
    lblSaida = rotulo(QStringLiteral("lblSaida"), 360, 28);
    lblSaldoTotal = rotulo(QStringLiteral("lblSaldoTotal"), 0, 28);

    lblContado = RotuloDoCaixa(this, QStringLiteral("Dinheiro contado no caixa:"), 24, 472, 300);
    edtContado = EditDoCaixa(this, QStringLiteral("edtContado"), 24, 498, 260);
    edtContado->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // This button and btnImprimir both answer to F2; Preparar leaves at most one of them visible.
    // The clicks go through Executar because Qt does not support exceptions thrown through its
    // event loop.
    btnRecibo = CriarBotaoFuncao(m.Rodape, QStringLiteral("F2 · Recibo"), QStringLiteral("Imprime o recibo do fechamento"),
                                 fnImprimir, [this] { Executar([this] { btnReciboClick(); }); });
    btnImprimir = CriarBotaoFuncao(m.Rodape, QStringLiteral("F2 · Imprimir"), QStringLiteral("Imprime o resumo do caixa"),
                                   fnImprimir, [this] { Executar([this] { btnImprimirClick(); }); });
    btnFinalizar = CriarBotaoFuncao(m.Rodape, QStringLiteral("F10 · Finalizar"), QStringLiteral("Fecha o caixa"),
                                    fnGravar, [this] { Executar([this] { btnFinalizarClick(); }); });
    btnAuditoria = CriarBotaoFuncao(m.Rodape, QStringLiteral("F6 · Auditoria"),
                                    QStringLiteral("Cancelamentos e estornos deste caixa (exige supervisor)"), fnConsultar,
                                    [this] { Executar([this] { AbrirAuditoriaCanc(); }); });
    btnFechar = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Fechar"), QStringLiteral("Fecha o resumo"), fnSair,
                                 [this] { reject(); });
    btnRecibo->setObjectName(QStringLiteral("btnRecibo"));
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnFinalizar->setObjectName(QStringLiteral("btnFinalizar"));
    btnAuditoria->setObjectName(QStringLiteral("btnAuditoria"));

    // These callbacks are defaults that can be replaced; each is tested for being empty before it
    // is called.
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    erro = [](std::exception& e) {
        if (auto& tratador = TratadorDeExcecaoDaAplicacao())
            tratador(e);
        else
            MostrarErro(QStringLiteral("Erro"), MensagemDaExcecao(e));
    };
    autorizar = [](const QString& motivo) { return TFrmSupervisor::Autorizar(motivo); };
    // The lot is set before AjustaFiltro runs, so the audit opens on this cash's lot.
    auditoria = [this](int l) {
        TfrmAuditoriaCancelamentos f(this);
        f.SetLoteFiltro(l);
        f.AjustaFiltro();
        f.exec();
    };
    previa = [](const TRelatorioPreparado& r, const QString& titulo, int copias) {
        TfrmPreviaRelatorio::Exibir(r, titulo, {}, copias);
    };
    AplicarTema(this);
    FFundo = EscurecerFundo();
}

TfrmResumoCaixa::~TfrmResumoCaixa() { ClarearFundo(FFundo); }

// The logged-in user's name stands in while FNomeUsuario is empty.
QString TfrmResumoCaixa::NomeDoUsuario() const { return FNomeUsuario.isEmpty() ? Dados->vUsuario : FNomeUsuario; }

// Blank or unreadable text counts as zero, so callers cannot tell an empty field from a typed 0.
Currency TfrmResumoCaixa::Contado() const
{
    return TentarLerValorBR(edtContado->text().trimmed()).value_or(Currency());
}

// Runs an action and turns an exception into a false result. EAbort ends the action silently; any
// other standard exception goes to erro first.
bool TfrmResumoCaixa::Executar(const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (std::exception& x) {
        if (erro && !dynamic_cast<const EAbort*>(&x))
            erro(x);
        return false;
    }
}

void TfrmResumoCaixa::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A form can be shown more than once, but the summary is built on the first show only.
    if (!FPreparado)
        Executar([this] { Preparar(); });
}

void TfrmResumoCaixa::Preparar()
{
    // Set before the work starts: a preparation that fails is not repeated at the next show, and
    // message boxes opened on the way cannot start it again.
    FPreparado = true;
    const TResumo r(FLote, FUsuario);
    // Must come before AbrirGrade, which reads whatever rows resumo_caixa holds at that moment.
    r.MontarResumo();
    AbrirGrade();
    const TPeriodoDoLote p = r.LerPeriodoDoLote();
    FPeriodo = p.Texto;
    FNomeCaixa = p.NomeCaixa;
    QString titulo = windowTitle();
    if (!FPeriodo.isEmpty())
        titulo += QStringLiteral("  |  ") + FPeriodo;
    // CopiaPermanente is asked first, here and for the notices below, so its text wins if both
    // modes hold.
    const auto& modo = *Dados->Ganchos().ModoLocal;
    if (modo.CopiaPermanente())
        titulo += QStringLiteral("  |  SEM O SERVIDOR: só o que o caixa fez neste computador");
    else if (modo.NaCopia())
        titulo += QStringLiteral("  |  SEM O SERVIDOR: só o que o caixa fez depois da queda");
    setWindowTitle(titulo);

    const bool exibe = ExibeResumo();
    // The subtitle says what this screen shows: a blind closing hides the figures.
    Cabecalho->SetSubtitulo(SubtituloDoResumo(exibe, VwResumo));
    pnlTotais->setVisible(exibe);
    // The columns are hidden, not emptied: the cells still hold the amounts, and the history
    // column stays visible.
    grdResumo->setColumnHidden(1, !exibe);
    grdResumo->setColumnHidden(2, !exibe);
    // With figures shown, a closing offers Imprimir; without them, Recibo. In view-only mode
    // neither appears, nor do F10 and the counted money.
    btnImprimir->setVisible(exibe && !VwResumo);
    btnRecibo->setVisible(!exibe && !VwResumo);
    btnFinalizar->setVisible(!VwResumo);
    lblContado->setVisible(!VwResumo);
    edtContado->setVisible(!VwResumo);
    // The field sits in its themed box: the box goes with it.
    if (auto* caixa = qobject_cast<TCaixaCampo*>(edtContado->parentWidget()))
        caixa->setVisible(!VwResumo);
    // The notices tell the operator how to close, so a view-only summary skips them.
    if (VwResumo || !aviso)
        return;
    if (modo.CopiaPermanente())
        aviso(QStringLiteral("Fechamento neste computador"),
              QStringLiteral("Este resumo mostra só o que o caixa fez neste computador: o recebimento de conta, o caixa "
                             "da O.S. e o que outro computador lançou neste caixa estão no servidor.\r\n\r\nConte o "
                             "dinheiro da gaveta e feche como sempre. Na próxima vez que o caixa abrir pelo servidor, o "
                             "fechamento é concluído com o movimento do turno inteiro e o valor que você informar."));
    else if (modo.NaCopia())
        aviso(QStringLiteral("Sem o servidor"),
              QStringLiteral("Este resumo mostra só o que o caixa fez depois que o servidor caiu: o que foi vendido "
                             "antes está no servidor.\r\n\r\nConte o dinheiro da gaveta e feche como sempre. Quando o "
                             "servidor voltar, o fechamento é concluído com o movimento do turno inteiro e o valor que "
                             "você informar."));
}

// Replaces the whole grid and the totals, so it can be called again after a closing is written. It
// reads rows already stored and does not rebuild them.
void TfrmResumoCaixa::AbrirGrade()
{
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select HISTORICO, ENTRADA, SAIDA from resumo_caixa\nwhere\nlote=:lote and\n"
                                  "usuario=:usuario\norder by flag,historico"));
    q.param(QStringLiteral("lote"), FLote).param(QStringLiteral("usuario"), FUsuario);
    q.executar();
    grdResumo->setRowCount(q.quantidadeDeLinhas());
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i) {
        const auto& l = q.linha(i);
        grdResumo->setItem(i, 0, new QTableWidgetItem(l[0].comoTexto()));
        // Columns 1 and 2 match ENTRADA and SAIDA in the select; changing its order would swap the
        // amounts under the headings.
        for (int c = 1; c <= 2; ++c) {
            auto* item = new QTableWidgetItem(Formatado(l[size_t(c)].comoMoeda()));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdResumo->setItem(i, c, item);
        }
    }
    // The totals come from TResumo and are not added up from the cells.
    const TResumo r(FLote, FUsuario);
    const TTotaisDaGrade t = r.TotaisDaGrade();
    lblSaldoDinheiro->setText(QStringLiteral("Saldo em Dinheiro: ") + Formatado(r.SaldoEmDinheiro()));
    lblEntrada->setText(QStringLiteral("Total de Entrada: ") + Formatado(t.Entrada));
    lblSaida->setText(QStringLiteral("Total de Saída: ") + Formatado(t.Saida));
    lblSaldoTotal->setText(QStringLiteral("Saldo Total: ") + Formatado(t.Saldo));
}

// Records the final closing, by one path when working on the local copy and by another otherwise.
// Missing configuration returns before vPodeFecharCaixa is set, so the form stays open and the
// sale screen gets no permission to close.
void TfrmResumoCaixa::btnFinalizarClick()
{
    if (VwResumo)
        return;
    const TResumo r(FLote, FUsuario);
    if (Dados->Ganchos().ModoLocal->NaCopia()) {
        const QString falta = FecharSemServidor(r, Contado());
        if (!falta.isEmpty()) {
            if (aviso)
                aviso(QStringLiteral("Falta configurar"), falta);
            return;
        }
    } else {
        const TFechamentoDoCaixa f = FinalizarFechamento(r, Contado());
        if (!f.FaltaConfigurar.isEmpty()) {
            if (aviso)
                aviso(QStringLiteral("Falta configurar"), f.FaltaConfigurar);
            return;
        }
        // Unlike missing configuration, a failed settlement is only reported: the closing carries
        // on to the flag and the report.
        if (!f.Acerto.Falha.isEmpty() && aviso)
            aviso(QStringLiteral("Atenção"), f.Acerto.Falha);
    }
    // Set before printing, so that a report failure cannot take back the permission for a closing
    // already recorded.
    Dados->vPodeFecharCaixa = true;
    AbrirGrade();
    // A report that fails leaves the form open; Esc lets the sale screen finish the closing.
    ImprimirResumo();
    // Reached only when printing raised nothing, because an exception goes straight to Executar.
    accept();
}

// Writes the closing that F2 needs for its report and leaves vPodeFecharCaixa alone, so printing
// does not release the cash. True means there is something to print.
bool TfrmResumoCaixa::GravarFechamentoProvisorio(bool conferirTerminal)
{
    // The receipt skips this check because its layout is fixed and does not depend on the
    // terminal's closing type.
    if (conferirTerminal) {
        const QString falta = ConferirTipoFechamento();
        if (!falta.isEmpty()) {
            if (aviso)
                aviso(QStringLiteral("Falta configurar"), falta);
            return false;
        }
    }
    const TResumo r(FLote, FUsuario);
    // With a cash balance of 0,00, a counted 50,00 is refused and nothing is written; a counted
    // 0,00 goes on.
    if (r.SaldoEmDinheiro().EhZero() && !Contado().EhZero())
        throw Exception(QStringLiteral("Atenção! Total em dinheiro no caixa é zero!!"));
    const Currency contado = Contado();
    Dados->GravarAtomico(QStringLiteral("fechamento provisorio lote %1").arg(FLote),
                         [&] { r.GravarFechamento(contado, kFechamentoDeCaixa); });
    AbrirGrade();
    // With no rows the caller prints nothing and no message appears; the provisional closing has
    // been written all the same.
    return grdResumo->rowCount() > 0;
}

void TfrmResumoCaixa::btnImprimirClick()
{
    if (GravarFechamentoProvisorio(true))
        ImprimirResumo();
}

void TfrmResumoCaixa::btnReciboClick()
{
    if (GravarFechamentoProvisorio(false))
        ImprimirResumo(true);
}

void TfrmResumoCaixa::AbrirAuditoriaCanc()
{
    // Reset first so that the supervisor of an earlier authorisation is not taken for the one
    // behind this access.
    Dados->idSupervisorAutorizou = 0;
    if (!Dados->eSupervisor) {
        // Both the callback's answer and Dados->vAutorizar must be true; a logged-in supervisor
        // skips the question.
        if (!autorizar || !autorizar(QStringLiteral("Abrir a auditoria de cancelamentos deste caixa.")) ||
            !Dados->vAutorizar)
            return;
    }
    if (auditoria)
        auditoria(FLote);
}

// Loads the layout, runs the queries and prepares the report, which then goes to previa. Failures
// are raised, so callers need Executar around it.
void TfrmResumoCaixa::ImprimirResumo(bool recibo)
{
    // For the receipt this keeps its default values, and the copies and the Detalhado test below
    // use those.
    TModeloDoResumo modelo;
    QString nome = kReciboDoCaixa;
    if (!recibo) {
        modelo = ModeloDoResumo(TipoFechamentoDoTerminal(), MeiaFolhaDoTerminal());
        nome = NomeDoModeloDoResumo(modelo);
    }
    TLayoutRelatorio layout;
    CarregarLayoutOuFalhar(layout, nome);
    layout.pagina.copias = modelo.Copias;

    db::ConsultaDados resumo(Dados->Transacao());
    QString mensagem;
    // The summary is indispensable, so its failure stops every report, the receipt included.
    if (!ConsultarResumoDoCaixa(0, FLote, FUsuario, resumo, mensagem))
        throw Exception(mensagem);
    db::ConsultaDados produtos(Dados->Transacao());
    db::ConsultaDados vendas(Dados->Transacao(), QString::fromLatin1(kVendasDoTurno));
    vendas.param(QStringLiteral("LOTE"), FLote);
    vendas.param(QStringLiteral("USUARIO"), FUsuario);
    vendas.abrir();
    // The products query runs for every model, but its failure matters only to a detailed one. An
    // open, empty result means the shift sold nothing: that is logged and the summary prints
    // alone. A query that did not open is a real error and is raised.
    if (!ConsultarResumoDoCaixa(1, FLote, FUsuario, produtos, mensagem) && modelo.Detalhado) {
        if (produtos.ativo() && produtos.vazio())
            LogAviso(kArea, QStringLiteral("fechamento detalhado sem venda do caixa no lote - sai so o resumo"),
                     QStringLiteral("lote %1 usuario %2 modelo %3").arg(FLote).arg(FUsuario).arg(modelo.Sufixo));
        else
            throw Exception(QStringLiteral("Erro ao executar fechamento de produtos: ") + mensagem);
    }
    // A reference to the data module's own company query, not a copy: its state is shared with
    // other users of Dados.
    auto& empresa = Dados->qryEmpresa();
    TMotorRelatorio motor;
    motor.OferecerDados(QStringLiteral("frxDBResumo"), resumo);
    motor.OferecerDados(QStringLiteral("frxDBEmpresa"), empresa);
    motor.OferecerDados(QStringLiteral("frxDBDProdutos"), produtos);
    motor.OferecerDados(QStringLiteral("frxDBqrVenda"), vendas);
    const TResumo r(FLote, FUsuario);
    const TVariaveisDoResumo v{NomeDoUsuario(), Contado(), FPeriodo};
    // The lambda holds references to locals, as r and v live only in this function; the report
    // therefore has to be prepared before it returns.
    motor.AoObterValor = [&r, &v](const QString& n) { return VariavelDoResumo(n, r, v); };
    const TRelatorioPreparado preparado = motor.Preparar(layout);
    if (previa)
        previa(preparado, windowTitle(), 1);
}

// Button visibility, set by Preparar, decides what the keys may do: F2 runs whichever print button
// is showing, and F10 is ignored in a view-only summary. F6 works in both modes because
// AbrirAuditoriaCanc asks for the supervisor itself.
void TfrmResumoCaixa::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_F2:
        if (btnImprimir->isVisible())
            Executar([this] { btnImprimirClick(); });
        else if (btnRecibo->isVisible())
            Executar([this] { btnReciboClick(); });
        return;
    case Qt::Key_F10:
        if (btnFinalizar->isVisible())
            Executar([this] { btnFinalizarClick(); });
        return;
    case Qt::Key_F6:
        Executar([this] { AbrirAuditoriaCanc(); });
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// Needs Dados to exist, as the lot and user are read from it directly. Nothing is returned: after
// a closing, the caller learns the outcome from Dados->vPodeFecharCaixa.
void MostrarResumoDoCaixa(bool visao, QWidget* pai)
{
    TfrmResumoCaixa f(Dados->Lote, Dados->idUsuario, visao, pai);
    f.exec();
}

} // namespace kalvo
