/*
 * Keeps the serial numbers of one product in a modal dialog: it lists them, registers new ones and
 * deletes or releases the selected one. Abrir builds the dialog and calls Preparar before showing
 * it, because the first load in showEvent already needs the product and the purchase. Each action
 * hands the change to TSerieProduto and then reads the grid and the count again from the database.
 * An exception during an action becomes red text under the input field, so the dialog stays open.
 * Enter in the field arrives through the event filter, while F3, F4 and Esc arrive through the
 * dialog's own key handler.
 */
#include "catalogue/telas/uFrmSeriesProduto.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/uSerieProduto.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <memory>

namespace kalvo {

namespace {

constexpr int kLargura = 720, kAltura = 560;

// A null or invalid date becomes empty text, so a serial without an exit date shows a blank cell.
QString Data(const db::Valor& v)
{
    const QDate d = v.nulo() ? QDate() : v.comoData();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Whatever is neither V nor G reads as available, blank included; the query in Carregar likewise
// sorts a null situation as 'D'.
QString SituacaoNaLista(const QString& letra)
{
    const QString l = letra.trimmed();
    if (l == QLatin1String("V"))
        return QStringLiteral("Vendida");
    if (l == QLatin1String("G"))
        return QStringLiteral("Garantia ou avaria");
    return QStringLiteral("Disponível");
}

// Changes one role in a copy of the label's own palette, so its other colours stay as they were.
void Cor(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

} // namespace

// Builds the widgets and wires them; no data is read here. The product is still 0 at this point,
// so the queries wait for Preparar and showEvent.
TfrmSeriesProduto::TfrmSeriesProduto(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("frmSeriesProduto"));
    setWindowTitle(QStringLiteral("Séries do produto"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Séries do produto"),
        QStringLiteral("Os números de série cadastrados e a venda que levou cada um."), kLargura, kAltura, true);
    Cabecalho = m.Cabecalho;
    QWidget* corpo = m.Corpo;
    RotuloDeFormulario(corpo, QStringLiteral("Bipe ou digite a série que entrou (Enter cadastra e espera a próxima)"), 24,
                       84, kLargura - 48, 10, 20);
    edtNova = EditDeFormulario(corpo, QStringLiteral("edtNova"), 24, 106, 380, 14, 30);
    edtNova->setMaxLength(TSerieProduto::kTamanhoMaximo);
    // textEdited fires for the user's input and not for setText, so the upper-casing does not call
    // itself. setText sends the cursor to the end; saving and restoring the position lets a letter
    // be inserted in the middle of a serial.
    connect(edtNova, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int p = edtNova->cursorPosition();
        edtNova->setText(t.toUpper());
        edtNova->setCursorPosition(p);
    });
    // Unlike textEdited, textChanged also fires when code changes the field, so edtNova->clear()
    // wipes the message as well. A message meant to stay must be written after the field is
    // cleared.
    connect(edtNova, &QLineEdit::textChanged, this, [this] { lblRetorno->clear(); });
    edtNova->installEventFilter(this);
    lblRetorno = new QLabel(corpo);
    lblRetorno->setObjectName(QStringLiteral("lblRetorno"));
    lblRetorno->setFont(FonteDoTema(11, true));
    lblRetorno->setGeometry(24, 142, 400, 20);
    lblContagem = new QLabel(corpo);
    lblContagem->setObjectName(QStringLiteral("lblContagem"));
    lblContagem->setFont(FonteDoTema(11, true));
    lblContagem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Spans from 420 to 696 (720 - 444 = 276 wide), which leaves the same 24 pixel margin as the
    // grid below.
    lblContagem->setGeometry(420, 112, kLargura - 444, 20);

    grdSeries = new QTableWidget(0, 5, corpo);
    grdSeries->setObjectName(QStringLiteral("grdSeries"));
    // The height is 560 - 172 - 76 = 312, which keeps the last 76 pixels free for the footer.
    grdSeries->setGeometry(24, 172, kLargura - 48, kAltura - 172 - 76);
    grdSeries->setHorizontalHeaderLabels({QStringLiteral("SÉRIE"), QStringLiteral("SITUAÇÃO"), QStringLiteral("VENDA"),
                                          QStringLiteral("ENTRADA"), QStringLiteral("SAÍDA")});
    grdSeries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSeries->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSeries->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSeries->verticalHeader()->hide();
    grdSeries->setFont(FonteDoTema(12));
    // The serial column takes what the fixed ones leave: 160 for the situation and 3 x 96 for the
    // others use 448 of the grid's 672.
    grdSeries->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 5; ++c)
        grdSeries->setColumnWidth(c, c == 1 ? 160 : 96);
    // A child of the grid, so it lies over the empty rows area; Carregar shows it when the product
    // has no serial.
    lblVazia = new QLabel(QStringLiteral("Nenhuma série cadastrada: bipe a primeira no campo acima"), grdSeries);
    lblVazia->setObjectName(QStringLiteral("lblVazia"));
    lblVazia->setAlignment(Qt::AlignCenter);
    lblVazia->setGeometry(0, 40, grdSeries->width(), 30);
    Cor(lblVazia, kCinza);

    btnExcluir = CriarBotao(m.Rodape, QStringLiteral("F3 · Excluir"), QStringLiteral("Exclui a série que nunca foi vendida"),
                            ebPerigo, [this] { ExcluirAtual(); });
    btnExcluir->setObjectName(QStringLiteral("btnExcluir"));
    btnLiberar = CriarBotao(m.Rodape, QStringLiteral("F4 · Liberar para venda"),
                            QStringLiteral("Devolve à venda a série em garantia ou avaria"), ebAviso,
                            [this] { LiberarAtual(); });
    btnLiberar->setObjectName(QStringLiteral("btnLiberar"));
    btnFechar = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Fechar"), QStringLiteral("Fecha a janela"), fnSair,
                                 [this] { reject(); });
    btnFechar->setObjectName(QStringLiteral("btnFechar"));

    // ExcluirAtual calls this without testing it, so a replacement must be a callable function;
    // returning false cancels the deletion.
    confirmarExclusao = [](const QString& serie) {
        return Confirmar(QStringLiteral("Excluir série"), QStringLiteral("Excluir a série %1 deste produto?").arg(serie),
                         {.nota = QStringLiteral("Só sai a série que nunca foi vendida."),
                          .sim = QStringLiteral("Excluir"), .perigo = true});
    };
    AplicarTema(this);
    lblRetorno->clear();
    lblContagem->clear();
}

TfrmSeriesProduto::~TfrmSeriesProduto()
{
    // Clears the module's form pointer when it still points here, so it does not outlive the
    // dialog; a pointer to another form is left alone.
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
}

// The dialog lives as long as this call: it has no parent, and the unique_ptr destroys it on
// return or when an exception passes.
void TfrmSeriesProduto::Abrir(qint64 aProduto, qint64 aFkCompra, int aEsperadas)
{
    const QString area = QStringLiteral("Produtos");
    LogPasso(area, QStringLiteral("series do produto"), QStringLiteral("produto %1 compra %2").arg(aProduto).arg(aFkCompra));
    std::unique_ptr<TfrmSeriesProduto> f;
    try {
        f = std::make_unique<TfrmSeriesProduto>();
        f->Preparar(aProduto, aFkCompra, aEsperadas);
    } catch (const std::exception& e) {
        LogErro(area, QStringLiteral("series do produto nao abriu"), MensagemDaExcecao(e));
        // Logged and thrown on, so the caller still learns that the dialog did not open. The exec
        // below is outside this try.
        throw;
    }
    f->exec();
}

// Must run before the dialog is shown, since Carregar and AtualizarContagem filter by the values
// stored here. An unknown product is no error: the subtitle then has the code and an empty
// description.
void TfrmSeriesProduto::Preparar(qint64 aProduto, qint64 aFkCompra, int aEsperadas)
{
    FProduto = aProduto;
    FCompra = aFkCompra;
    FEsperadas = aEsperadas;
    db::Consulta q(Dados->Transacao(), QStringLiteral("select DESCRICAO from PRODUTO where CODIGO = :P"));
    q.param(QStringLiteral("P"), aProduto);
    q.executar();
    Cabecalho->SetSubtitulo(
        QStringLiteral("%1 · %2").arg(aProduto).arg(q.vazia() ? QString() : q.campo(0).comoTexto().trimmed()));
}

void TfrmSeriesProduto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore after minimising.
    // Skipping it keeps the selected row and the typed text.
    if (e->spontaneous())
        return;
    Carregar();
    AtualizarContagem();
    // Last, so the reader's first scan goes to the input field and not to the grid.
    edtNova->setFocus();
}

// Refills the whole grid and picks the current row. The left join keeps serials without a sale
// item; their sale number becomes 0 and the cell stays blank. Available serials come first, then
// those in G, then the rest, by number within each group.
void TfrmSeriesProduto::Carregar(qint64 aNaSerie)
{
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select s.CODIGO, s.NUMERO_SERIE, s.SITUACAO, s.DATA_ENTRADA, s.DATA_BAIXA, "
                                  "coalesce(v.FKVENDA, 0) as VENDA from PRODUTO_SERIAL s "
                                  "left join VENDAS_DETALHE v on v.CODIGO = s.FK_VENDA_ITEM where s.ID_PRODUTO = :P "
                                  "order by case when coalesce(trim(s.SITUACAO), 'D') = 'D' then 0 "
                                  "when s.SITUACAO = 'G' then 1 else 2 end, s.NUMERO_SERIE"));
    q.param(QStringLiteral("P"), FProduto);
    q.executar();
    const int n = q.quantidadeDeLinhas();
    grdSeries->setRowCount(n);
    // Starts on the first row, or on -1 when there is none. With three rows and aNaSerie matching
    // the third, it ends as 2; a code of 0, or one not in the list, leaves the first row current.
    int atual = n > 0 ? 0 : -1;
    for (int l = 0; l < n; ++l) {
        const auto& r = q.linha(l);
        auto* serie = new QTableWidgetItem(r[1].comoTexto());
        // The record's code travels hidden in the first column; SerieAtual reads it back from
        // there, so this role and column must match in both places.
        serie->setData(Qt::UserRole, r[0].comoInteiro());
        grdSeries->setItem(l, 0, serie);
        grdSeries->setItem(l, 1, new QTableWidgetItem(SituacaoNaLista(r[2].comoTexto())));
        const qint64 venda = r[5].comoInteiro();
        grdSeries->setItem(l, 2, new QTableWidgetItem(venda >= 1 ? QString::number(venda) : QString()));
        grdSeries->setItem(l, 3, new QTableWidgetItem(Data(r[3])));
        grdSeries->setItem(l, 4, new QTableWidgetItem(Data(r[4])));
        if (aNaSerie > 0 && r[0].comoInteiro() == aNaSerie)
            atual = l;
    }
    if (atual >= 0)
        grdSeries->setCurrentCell(atual, 0);
    lblVazia->setVisible(n == 0);
}

// Compares the available serials with the stock and writes the result at the top right. For a
// purchase the text also tells how many were registered, for example "12 disponível(is) · estoque
// 15 · desta compra: 3 de 5".
void TfrmSeriesProduto::AtualizarContagem()
{
    const int disponiveis = TSerieProduto::ContarDisponiveis(FProduto);
    db::Consulta q(Dados->Transacao(), QStringLiteral("select coalesce(QTD_ATUAL, 0) from PRODUTO where CODIGO = :P"));
    q.param(QStringLiteral("P"), FProduto);
    q.executar();
    // A product that is not found counts as zero stock.
    const Currency estoque = q.vazia() ? Currency() : q.campo(0).comoMoeda();
    QString texto = QStringLiteral("%1 disponível(is) · estoque %2")
                        .arg(disponiveis)
                        .arg(FormatFloatBR(QStringLiteral("#,##0.###"), estoque));
    // Without a purchase FCompra is 0 and this part of the text is left out.
    if (FCompra > 0) {
        db::Consulta c(Dados->Transacao(),
                       QStringLiteral("select count(*) from PRODUTO_SERIAL where ID_PRODUTO = :P and FK_COMPRA = :C"));
        c.param(QStringLiteral("P"), FProduto).param(QStringLiteral("C"), FCompra);
        c.executar();
        texto += QStringLiteral(" · desta compra: %1 de %2").arg(c.campo(0).comoInteiro()).arg(FEsperadas);
    }
    lblContagem->setText(texto);
    // Fewer serials than whole units in stock: the cash register cannot sell them all.
    const qint64 inteiras = estoque.Raw() / 10000;
    // Raw holds ten thousandths and the division drops the fraction: a stock of 3.5 is 35000,
    // which gives 3 whole units. Three available serials stay grey and two turn red.
    Cor(lblContagem, disponiveis < inteiras ? kVermelho : kCinza);
}

// Text and colour are set together, so a success does not inherit the red of an earlier failure.
void TfrmSeriesProduto::Retorno(const QString& texto, const QColor& cor)
{
    lblRetorno->setText(texto);
    Cor(lblRetorno, cor);
}

qint64 TfrmSeriesProduto::SerieAtual(QString* numero) const
{
    const int l = grdSeries->currentRow();
    // With no current row, or no item in it, the result is 0 and numero is left untouched; callers
    // must test the code before using the number.
    if (l < 0 || l >= grdSeries->rowCount() || !grdSeries->item(l, 0))
        return 0;
    if (numero)
        *numero = grdSeries->item(l, 0)->text();
    return grdSeries->item(l, 0)->data(Qt::UserRole).toLongLong();
}

// Registers what is in the field and gets ready for the next scan. The number is normalised once,
// so the message shows the same text that was handed to Cadastrar.
void TfrmSeriesProduto::CadastrarDigitada()
{
    const QString n = TSerieProduto::Normalizar(edtNova->text());
    try {
        const qint64 codigo = TSerieProduto::Cadastrar(FProduto, n, FCompra);
        // Comes before Retorno, because the change of text clears the message label.
        edtNova->clear();
        Retorno(QStringLiteral("Série %1 cadastrada.").arg(n), kVerde);
        // Places the grid on the new serial, wherever the sort order put it.
        Carregar(codigo);
        AtualizarContagem();
        edtNova->setFocus();
    } catch (const std::exception& e) {
        Retorno(MensagemDaExcecao(e), kVermelho);
        edtNova->setFocus();
        // The refused text stays selected, so the next scan replaces it. Selecting does not change
        // the text, which keeps the red message visible.
        edtNova->selectAll();
    }
}

// Deletes the current serial after the question. With no row selected nothing is asked, and an
// exception leaves the serial's row in the list with the reason in red.
void TfrmSeriesProduto::ExcluirAtual()
{
    QString numero;
    const qint64 codigo = SerieAtual(&numero);
    if (codigo <= 0 || !confirmarExclusao(numero))
        return;
    try {
        TSerieProduto::Excluir(codigo);
        Retorno(QStringLiteral("Série %1 excluída.").arg(numero), kVerde);
        // The deleted code can no longer be found, so the grid goes back to its first row.
        Carregar();
        AtualizarContagem();
    } catch (const std::exception& e) {
        Retorno(MensagemDaExcecao(e), kVermelho);
    }
}

// Asks no question, unlike the deletion. A refusal from LiberarDaGarantia arrives as an exception
// and is shown in red.
void TfrmSeriesProduto::LiberarAtual()
{
    QString numero;
    const qint64 codigo = SerieAtual(&numero);
    if (codigo <= 0)
        return;
    try {
        TSerieProduto::LiberarDaGarantia(codigo);
        Retorno(QStringLiteral("Série %1 liberada para venda.").arg(numero), kVerde);
        // The new situation can move the serial to another group of the sort, so it is located
        // again by its code.
        Carregar(codigo);
        AtualizarContagem();
    } catch (const std::exception& e) {
        Retorno(MensagemDaExcecao(e), kVermelho);
    }
}

// Receives the keys that the focused child did not consume.
void TfrmSeriesProduto::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_F3:
        ExcluirAtual();
        return;
    case Qt::Key_F4:
        LiberarAtual();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return; // swallowed everywhere: no beep, no default button
    default:
        QDialog::keyPressEvent(e);
    }
}

// Sees Enter before the field does. Returning true ends the event here, so the serial is
// registered once and keyPressEvent does not receive the key.
bool TfrmSeriesProduto::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == edtNova && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            CadastrarDigitada();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

} // namespace kalvo
