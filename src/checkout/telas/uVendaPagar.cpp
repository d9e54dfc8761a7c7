/*
 * Dialog for the instalments of one credit line of a sale: it generates them, lets them be edited
 * in a grid or deleted, and checks their sum before the sale goes on. AbrirParcelasDaLinha hands
 * over the line, runs the dialog and reads the outcome from dados.vChamaImpressao, which Concluir
 * sets to true and both ways of cancelling set to false. DefinirLinha has to come before the
 * dialog is shown, since showEvent opens the query with the line's keys and then queues Gerar.
 * Generating and deleting are delegated to GerarParcelasCR and ExcluirParcelasCR, and boletos and
 * booklets to the hooks in LigacoesBoletoParcelas.
 */
#include "checkout/telas/uVendaPagar.h"

#include "base/Excecoes.h"
#include "checkout/uParcelasCR.h"
#include "checkout/uRegrasFinanceiro.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioExcecao.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kalvo {

// One set of hooks shared by the whole program, returned by reference so that it can be filled in.
// The dialog decides which buttons to show while it is being built, so the hooks must be set
// before that; an empty Carne or PrepararEmissao hides its button.
TLigacoesBoletoParcelas& LigacoesBoletoParcelas()
{
    static TLigacoesBoletoParcelas l;
    return l;
}

// Holds a reference to the data module, which must outlive the dialog, and the instalment query
// bound to that module's transaction.
struct TfrmCRParcela::Impl {
    explicit Impl(TDados& d) : dados(d), parcelas(d.Transacao()) {}
    TDados& dados;
    db::ConsultaDados parcelas;
    bool fechando = false; // F4 or F7 closed it
    QWidget* fundo = nullptr;
};

namespace {

// Accepts a dot or a comma as decimal separator: "150.50" becomes "150,50" before it is parsed.
// Every dot is replaced, so the text must carry no thousands separator. Blank text counts as zero.
Currency Moeda(const QString& texto)
{
    QString t = texto.trimmed();
    t.replace(u'.', u',');
    return t.isEmpty() ? Currency() : Currency::FromString(t);
}

} // namespace

TfrmCRParcela::TfrmCRParcela(TDados& dados, QWidget* pai) : QDialog(pai), d(std::make_unique<Impl>(dados))
{
    setObjectName(QStringLiteral("frmCRParcela"));
    setWindowTitle(QStringLiteral("Contas a Receber · Parcelas"));
    resize(560, 460);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Contas a Receber · Parcelas"), this));
    l->addWidget(new QLabel(
        QStringLiteral("As parcelas a prazo desta venda: quantidade, intervalo, valores e vencimentos."), this));
    MontarCampos(l);
    MontarLista(l);
    MontarBotoes(l);
    MontarPainelDoCarne();
    // Needs the grid that MontarLista made, because it binds the query to it. The query itself
    // stays closed until the first show.
    PrepararParcelas();

    // The messages go through replaceable members. The handlers look them up when they run, so one
    // replaced after construction still takes effect.
    confirmar = [](const QString& t, const QString& x) { return kalvo::Confirmar(t, x); };
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    erro = [](const QString& t, const QString& x) { MostrarErro(t, x); };
    info = [](const QString& t, const QString& x) { MostrarInfo(t, x); };
    pedirTexto = [](const QString& t, const QString& p, QString& v) { return PedirTexto(t, p, v); };
    AplicarTema(this);
}

void TfrmCRParcela::MontarCampos(QVBoxLayout* l)
{
    auto* campos = new QHBoxLayout;
    const auto campo = [&](const QString& rotulo, const QString& nome) {
        campos->addWidget(new QLabel(rotulo, this));
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        campos->addWidget(e);
        return e;
    };
    edtTotal = campo(QStringLiteral("Total"), QStringLiteral("edtTotal"));
    // Read-only because TotalDasParcelasDiverge parses this text back as the amount the
    // instalments have to match.
    edtTotal->setReadOnly(true);
    // The validator allows empty text and sets no length. toInt() gives 0 for an empty field and
    // for a number too large for an int, and Gerar refuses 0 in both fields.
    edtParcela = campo(QStringLiteral("Parcelas"), QStringLiteral("edtParcela"));
    edtIntervalo = campo(QStringLiteral("Intervalo (dias)"), QStringLiteral("edtIntervalo"));
    // Digits only; the editing keys reach the field as usual.
    for (QLineEdit* e : {edtParcela, edtIntervalo})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    l->addLayout(campos);
}

void TfrmCRParcela::MontarLista(QVBoxLayout* l)
{
    grade = new TGradeBS(this);
    grade->setObjectName(QStringLiteral("grdParcelas"));
    grade->SetEnterComoTab(true);
    grade->SetTextoVazio(QStringLiteral("Nenhuma parcela gerada"));
    l->addWidget(grade, 1);
    lblTotalParcelas = new QLabel(this);
    lblTotalParcelas->setObjectName(QStringLiteral("lblTotalParcelas"));
    l->addWidget(lblTotalParcelas);
}

void TfrmCRParcela::MontarBotoes(QVBoxLayout* l)
{
    auto* botoes = new QHBoxLayout;
    const auto botao = [&](const QString& texto, const QString& nome, auto acao) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nome);
        // With autoDefault off, a focused button lets Enter through to the dialog, where
        // keyPressEvent moves the focus on; otherwise Enter would press the button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, acao);
        botoes->addWidget(b);
        return b;
    };
    btnGerar = botao(QStringLiteral("F2 · Gerar"), QStringLiteral("btnGerar"), [this] { Gerar(); });
    // The question is asked here and not in ExcluirParcelas, which deletes at once. F3 therefore
    // goes through this button's click.
    btnExcluir = botao(QStringLiteral("F3 · Excluir"), QStringLiteral("btnExcluir"), [this] {
        if (confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem certeza de que deseja excluir parcelas?")))
            ExcluirParcelas();
    });
    btnCancelar = botao(QStringLiteral("F4 · Cancelar"), QStringLiteral("btnCancelar"), [this] { Cancelar(); });
    btnBoleto = botao(QStringLiteral("F5 · Boleto"), QStringLiteral("btnBoleto"), [this] { Boleto(); });
    btnCarne = botao(QString::fromUtf8("F6 · Carnê"), QStringLiteral("btnCarne"), [this] { Carne(); });
    btnConcluir = botao(QStringLiteral("F7 · Concluir"), QStringLiteral("btnConcluir"), [this] { Concluir(); });
    btnCarne->setVisible(bool(LigacoesBoletoParcelas().Carne));
    btnBoleto->setVisible(bool(LigacoesBoletoParcelas().PrepararEmissao));
    // Read once, while the dialog is built; Boleto asks again in case the mode has changed since.
    btnBoleto->setEnabled(!TModoLocal::NaCopia());
    l->addLayout(botoes);
}

// "Impressão | Orçamento": a floating panel over the list, hidden until F6.
void TfrmCRParcela::MontarPainelDoCarne()
{
    // Left out of the dialog's layout so it can float over the list; Carne sizes and centres it
    // each time it opens.
    pnlCarne = new QFrame(this);
    pnlCarne->setObjectName(QStringLiteral("pnlCarne"));
    pnlCarne->setStyleSheet(QStringLiteral("QFrame#pnlCarne { background: white; border: 1px solid #adb5bd; }"));
    auto* lp = new QVBoxLayout(pnlCarne);
    lp->addWidget(new QLabel(QString::fromUtf8("Impressão | Orçamento"), pnlCarne));
    auto* bp = new QHBoxLayout;
    const auto botaoDoPainel = [&](const QString& texto, const QString& nome, auto acao) {
        auto* b = new QPushButton(texto, pnlCarne);
        b->setObjectName(nome);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, acao);
        bp->addWidget(b);
        return b;
    };
    // Reads the hook and the line's keys at the click, so it uses the line set by DefinirLinha
    // after construction. The buttons hold copies of this lambda, as it goes out of scope with
    // this method. Printing leaves the panel open; Sair hides it.
    const auto carne = [this](bool bobina) {
        if (const auto& c = LigacoesBoletoParcelas().Carne)
            c(idVenda, eOpcao, idForma, bobina);
    };
    btnCarneVisualizar =
        botaoDoPainel(QStringLiteral("Visualizar"), QStringLiteral("btnCarneVisualizar"), [carne] { carne(false); });
    btnCarneBobina =
        botaoDoPainel(QStringLiteral("Bobina"), QStringLiteral("btnCarneBobina"), [carne] { carne(true); });
    btnCarneSair = botaoDoPainel(QStringLiteral("Sair"), QStringLiteral("btnCarneSair"), [this] { pnlCarne->hide(); });
    lp->addLayout(bp);
    pnlCarne->adjustSize();
    pnlCarne->hide();
}

// The sale's instalments of the line, edited in the list.
void TfrmCRParcela::PrepararParcelas()
{
    auto& q = d->parcelas;
    q.definirNome(QStringLiteral("qryParcelas"));
    // Sale, letter and payment form together pick one line, so instalments of the sale's other
    // credit lines stay out of the list and of the total.
    q.definirSql(
        QStringLiteral("select CODIGO, DOC, DTVENCIMENTO, VALOR, VL_RESTANTE from CRECEBER where FK_VENDA = :ID "
                       "and CARTAO = :CARTAO and FPG_VENDA = :FORMA order by CODIGO"));
    // Edited rows are written back to CRECEBER by this key, so CODIGO must stay in the select even
    // though the grid hides it.
    q.definirAtualizacao(QStringLiteral("CRECEBER"), {QStringLiteral("CODIGO")});
    q.depoisDeAbrir = [](db::ConjuntoDados& c) {
        c.campo(QStringLiteral("DOC")).definirTitulo(QStringLiteral("Documento"));
        c.campo(QStringLiteral("DOC")).definirSomenteLeitura(true);
        c.campo(QStringLiteral("DTVENCIMENTO")).definirTitulo(QStringLiteral("Vencimento"));
        c.campo(QStringLiteral("VALOR")).definirTitulo(QStringLiteral("Valor"));
    };
    // What is still owed follows every edit of the value.
    q.antesDeGravar = [](db::ConjuntoDados& c) {
        c.campo(QStringLiteral("VL_RESTANTE")).definirMoeda(c.campo(QStringLiteral("VALOR")).comoMoeda());
    };
    // Each posted row is committed at once, so Cancelar can drop only the edit still pending; rows
    // already posted stay changed.
    q.depoisDeGravar = [this](db::ConjuntoDados&) {
        d->dados.ComitarConexao();
        MostrarTotal();
    };
    grade->DefinirConjunto(&q);
}

TfrmCRParcela::~TfrmCRParcela()
{
    ClarearFundo(d->fundo);
}

db::ConsultaDados& TfrmCRParcela::Parcelas() const
{
    return d->parcelas;
}

// Must run before the dialog is shown. The letter is kept as a one-character string, the form in
// which the queries take it for CARTAO.
void TfrmCRParcela::DefinirLinha(const TParcelamentoCR& l)
{
    vValor = l.Valor;
    idVenda = l.Venda;
    idForma = l.Forma;
    idCliente = l.Cliente;
    idvendedor = l.Vendedor;
    eOpcao = QString(l.Letra);
    edtTotal->setText(l.Valor.ToString(2, false));
    edtParcela->setText(QString::number(l.Parcelas));
    edtIntervalo->setText(QString::number(l.Intervalo));
}

// The reverse of DefinirLinha, except that the count and the interval come from the fields as they
// stand now: a line opened with 3 instalments where the operator typed 5 goes out with 5. The
// value is the one handed in, not the field's text.
TParcelamentoCR TfrmCRParcela::Linha() const
{
    TParcelamentoCR l;
    l.Venda = idVenda;
    l.Forma = idForma;
    l.Cliente = idCliente;
    l.Vendedor = idvendedor;
    // at(0) needs a character, so an empty option becomes a null QChar instead.
    l.Letra = eOpcao.isEmpty() ? QChar() : eOpcao.at(0);
    l.Valor = vValor;
    l.Parcelas = edtParcela->text().toInt();
    l.Intervalo = edtIntervalo->text().toInt();
    return l;
}

// Reloads the list for the current line. It closes the query first, so it serves both the first
// show and the return from generating or deleting. The hidden column numbers follow the order of
// the select: CODIGO is 0 and VL_RESTANTE is 4, so a change of that order has to be made here too.
void TfrmCRParcela::AbrirParcelas()
{
    auto& q = d->parcelas;
    q.fechar();
    q.param(QStringLiteral("ID"), idVenda)
        .param(QStringLiteral("CARTAO"), eOpcao)
        .param(QStringLiteral("FORMA"), idForma);
    q.abrir();
    // Hidden in the view, not as fields: the grid keeps one column per field across reopens.
    grade->setColumnHidden(0, true); // CODIGO
    grade->setColumnHidden(4, true); // VL_RESTANTE
    MostrarTotal();
}

// Sums by row index, without moving the grid's current record. A closed query shows a total of
// zero.
void TfrmCRParcela::MostrarTotal()
{
    Currency soma;
    const auto& q = d->parcelas;
    if (q.ativo()) {
        const int coluna = q.campo(QStringLiteral("VALOR")).indice();
        for (int i = 0; i < q.quantidade(); ++i)
            soma += q.valorEm(i, coluna).comoMoeda();
    }
    lblTotalParcelas->setText(QStringLiteral("Total Parcelas: ") + soma.ToString(2));
}

// Runs from F2, from its button and once by itself after the first show. It asks first and checks
// the fields afterwards, so declining brings no complaint about empty ones.
void TfrmCRParcela::Gerar()
{
    if (!confirmar(QStringLiteral("Confirmação"), QStringLiteral("Deseja Gerar Parcelas?")))
        return;
    if (edtParcela->text().toInt() == 0) {
        aviso(QStringLiteral("Falta preencher"), QStringLiteral("Digite o numero de parcelas "));
        return;
    }
    if (edtIntervalo->text().toInt() == 0) {
        aviso(QStringLiteral("Falta preencher"), QStringLiteral("Digite o Intervalo entre parcelas "));
        return;
    }
    btnGerar->setEnabled(false);
    try {
        // Closed while the rows are replaced underneath it. AbrirParcelas after the try block
        // opens it again on success, refusal and exception alike, so the grid shows what the
        // database really holds.
        d->parcelas.fechar();
        const QString recusa = GerarParcelasCR(d->dados, Linha());
        // A non-empty return is the reason for a refusal, not an exception; it is shown with the
        // advice to settle the charge at the bank.
        if (!recusa.isEmpty())
            erro(QStringLiteral("Parcela não excluída"),
                 recusa
                     + QStringLiteral("\r\n\r\nA parcela NÃO foi excluída. "
                                      "Resolva a cobrança no banco (ou tente de novo)."));
    } catch (const std::exception& x) {
        RegistrarExcecao(QStringLiteral("TfrmCRParcela.Gerar"), x);
        erro(QStringLiteral("Erro"), MensagemDaExcecao(x));
    }
    AbrirParcelas();
    btnGerar->setEnabled(true);
}

// Deletes without asking, since btnExcluir has already done so. It closes and reopens the query as
// Gerar does, whatever the outcome.
void TfrmCRParcela::ExcluirParcelas()
{
    btnExcluir->setEnabled(false);
    try {
        d->parcelas.fechar();
        const QString recusa = ExcluirParcelasCR(d->dados, Linha());
        if (!recusa.isEmpty())
            erro(QStringLiteral("Parcela não excluída"),
                 recusa
                     + QStringLiteral("\r\n\r\nA parcela NÃO foi excluída. "
                                      "Resolva a cobrança no banco (ou tente de novo)."));
    } catch (const std::exception& x) {
        RegistrarExcecao(QStringLiteral("TfrmCRParcela.ExcluirParcelas"), x);
        erro(QStringLiteral("Erro"), MensagemDaExcecao(x));
    }
    AbrirParcelas();
    btnExcluir->setEnabled(true);
}

// Returns true after telling the operator, so callers only have to stop. Concluir, Boleto and
// Carne all pass through here before going on.
bool TfrmCRParcela::TotalDasParcelasDiverge()
{
    auto& q = d->parcelas;
    // Posts the row still being edited, so that its new value counts in the sum. This also runs
    // the query's hooks, which update VL_RESTANTE and commit. The database may refuse the row with
    // an exception.
    if (q.ativo() && q.editando())
        q.gravar();
    std::vector<Currency> valores;
    if (q.ativo()) {
        const int coluna = q.campo(QStringLiteral("VALOR")).indice();
        for (int i = 0; i < q.quantidade(); ++i)
            valores.push_back(q.valorEm(i, coluna).comoMoeda());
    }
    // Qualified because this method has the same name and would hide the free function that does
    // the comparison.
    if (!kalvo::TotalDasParcelasDiverge(valores, Moeda(edtTotal->text())))
        return false;
    aviso(QStringLiteral("Atenção"),
          QStringLiteral("Atenção!Não é possivel avançar. Total das parcelas difere do Valor total da venda!"));
    return true;
}

void TfrmCRParcela::Concluir()
{
    try {
        if (TotalDasParcelasDiverge())
            return;
    } catch (const std::exception& x) {
        // A value the database refused stays in the grid for the operator to fix.
        RegistrarExcecao(QStringLiteral("TfrmCRParcela.Concluir"), x);
        erro(QStringLiteral("Erro"), MensagemDaExcecao(x));
        return;
    }
    d->dados.vChamaImpressao = true;
    // Set before accept(), so that a close event raised by the closing finds it true and does not
    // turn vChamaImpressao back to false.
    d->fechando = true;
    accept();
}

void TfrmCRParcela::Boleto()
{
    const TLigacoesBoletoParcelas& l = LigacoesBoletoParcelas();
    // F5 calls this method directly, so the button's disabled state has to be tested here as well.
    if (!l.PrepararEmissao || !btnBoleto->isEnabled())
        return;
    try {
        if (TotalDasParcelasDiverge())
            return;
    } catch (const std::exception& x) {
        RegistrarExcecao(QStringLiteral("TfrmCRParcela.Boleto"), x);
        erro(QStringLiteral("Erro"), MensagemDaExcecao(x));
        return;
    }
    if (TModoLocal::NaCopia()) {
        aviso(QStringLiteral("Boleto"), QStringLiteral("Sem o servidor o caixa vende a prazo, mas o boleto fica para "
                                                       "quando o servidor voltar: emita pelo Contas a Receber."));
        return;
    }
    // Together with the isEnabled() test above, this stops a second F5 from starting another issue
    // while this one has a dialog open.
    btnBoleto->setEnabled(false);
    try {
        // The left join keeps a title whose customer record is missing; it is still issued, with
        // an empty name and e-mail.
        db::Consulta q(d->dados.Transacao(),
                       QStringLiteral("select r.CODIGO, p.RAZAO, p.EMAIL1 from CRECEBER r left join PESSOA p on "
                                      "p.CODIGO = r.FKCLIENTE where r.FK_VENDA = :ID and r.CARTAO = :CARTAO and "
                                      "r.FPG_VENDA = :FORMA order by r.CODIGO"));
        q.param(QStringLiteral("ID"), idVenda)
            .param(QStringLiteral("CARTAO"), eOpcao)
            .param(QStringLiteral("FORMA"), idForma);
        q.executar();
        QList<qint64> titulos;
        QString nome, email;
        // Collects every title of the line; the name and e-mail kept are those of the last row.
        for (; !q.eof(); q.proximo()) {
            titulos << q.campo(0).comoInteiro();
            nome = q.campo(1).comoTexto();
            email = q.campo(2).comoTexto().trimmed();
        }
        if (titulos.isEmpty())
            info(QStringLiteral("Nada encontrado"), QStringLiteral("Não existem contas a serem baixadas"));
        else {
            QString msg;
            // On failure msg carries the reason, and an empty one ends without a message. Imprimir
            // and EnviarEmail are optional and tested separately, so either can be absent.
            if (l.PrepararEmissao(titulos, QStringLiteral("Fechamento"), msg)) {
                if (l.Imprimir)
                    l.Imprimir();
                // Each condition runs only if the one before held: the hook exists, the operator
                // agrees, and the prompt, which starts from the customer's address, is confirmed
                // with text that is not blank.
                if (l.EnviarEmail
                    && confirmar(QStringLiteral("Confirmação"),
                                 QStringLiteral("Deseja enviar boleto(s) para o email do cliente?"))
                    && pedirTexto(QStringLiteral("Email do Cliente"), QStringLiteral("Email:"), email)
                    && !email.trimmed().isEmpty())
                    l.EnviarEmail(email.trimmed(), nome);
            } else if (!msg.isEmpty())
                erro(QStringLiteral("Registro Online"), msg);
        }
    } catch (const std::exception& x) {
        RegistrarExcecao(QStringLiteral("TfrmCRParcela.Boleto"), x);
        erro(QStringLiteral("Boleto"), MensagemDaExcecao(x));
    }
    btnBoleto->setEnabled(true);
}

// Only opens the panel; its buttons do the printing. It does nothing when the hook is missing, the
// total diverges or the list is empty.
void TfrmCRParcela::Carne()
{
    if (!LigacoesBoletoParcelas().Carne || TotalDasParcelasDiverge())
        return;
    if (!d->parcelas.ativo() || d->parcelas.vazio())
        return;
    pnlCarne->adjustSize();
    // Centres the panel: in a dialog 560 wide, a panel of 300 starts at x = 130.
    pnlCarne->move((width() - pnlCarne->width()) / 2, (height() - pnlCarne->height()) / 2);
    pnlCarne->show();
    pnlCarne->raise();
    btnCarneVisualizar->setFocus();
}

// Discards the row being edited but not those already posted or generated, then leaves with
// vChamaImpressao false so the caller does not go on.
void TfrmCRParcela::Cancelar()
{
    auto& q = d->parcelas;
    if (q.ativo() && q.editando())
        q.cancelar();
    d->dados.vChamaImpressao = false;
    d->fechando = true;
    reject();
}

void TfrmCRParcela::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // An open query means that this is not the first show, so the list and the question are not
    // repeated.
    if (d->parcelas.ativo())
        return;
    d->dados.vForm = this;
    // Asked at once whether to generate, as the operator expects on a new line.
    AbrirParcelas();
    // Queued so that the question comes up after the show event has finished; called directly, its
    // modal dialog would run inside the event, before the window was fully shown.
    QMetaObject::invokeMethod(
        this, [this] { Gerar(); }, Qt::QueuedConnection);
}

void TfrmCRParcela::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        Gerar();
        return;
    case Qt::Key_F3:
        // Through the button, to get its confirmation and to do nothing while it is disabled.
        btnExcluir->click();
        return;
    case Qt::Key_F4:
    case Qt::Key_Escape:
        Cancelar();
        return;
    case Qt::Key_F5:
        Boleto();
        return;
    case Qt::Key_F6:
        Carne();
        return;
    case Qt::Key_F7:
        Concluir();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves to the next field, except in the grid, where moving the focus would take the
        // operator out of the list.
        if (!grade->hasFocus())
            focusNextChild();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TfrmCRParcela::closeEvent(QCloseEvent* e)
{
    // The title bar's close is a cancel: the caller still learns what happened.
    if (!d->fechando) {
        d->dados.vChamaImpressao = false;
        d->fechando = true;
    }
    QDialog::closeEvent(e);
}

// Returns true only when the operator concluded. The flag is cleared first, so that a true left by
// an earlier line cannot pass for this one's result; the value returned by exec() is not used.
bool AbrirParcelasDaLinha(TDados& dados, const TParcelamentoCR& linha, QWidget* pai)
{
    dados.vChamaImpressao = false;
    TfrmCRParcela f(dados, pai);
    f.DefinirLinha(linha);
    f.exec();
    return dados.vChamaImpressao;
}

} // namespace kalvo
