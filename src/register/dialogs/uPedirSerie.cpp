/*
 * Asks for one serial number of a product and answers with its code, or 0. Pedir dims the window
 * behind, runs the dialog modally and reads FEscolhida after it closes. A typed serial goes
 * through ConferirDigitada, a listed one through EscolherDaLista, and a new one through
 * btnCadastrarClick once a supervisor agrees; all three end in Escolher, the one place that
 * accepts. Anything refused stays on the message line with the dialog still open.
 */
#include "register/dialogs/uPedirSerie.h"

#include "base/Excecoes.h"
#include "catalogue/uSerieProduto.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "register/audit/ui/uSupervisor.h"
#include "register/dialogs/uMolduraDoItem.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

} // namespace

struct TfrmPedirSerie::Impl {
    // Owned here while the grid only points to it, so the destructor detaches the grid first.
    std::unique_ptr<db::ConsultaDados> qrySeries;
};

TfrmPedirSerie::TfrmPedirSerie(int aProduto, QWidget* pai) : QDialog(pai), FProduto(aProduto), d(std::make_unique<Impl>())
{
    setObjectName(QStringLiteral("frmPedirSerie"));
    setWindowTitle(QString::fromUtf8("Número de série"));
    setFixedSize(560, 470);
    // No title is passed, so no header is made here; the one below is kept in pnCabecalho for
    // Pedir to put the product's description in.
    VestirDialogo(this);

    pnCabecalho = CriarCabecalho(this, QString::fromUtf8("Número de série"),
                                 QString::fromUtf8("Informe a série da unidade que sai nesta venda."));
    pnCabecalho->setObjectName(QStringLiteral("pnCabecalho"));

    TRodapeBS* rodape = RodapeDoDialogo(this);
    btnConfirmar = BotaoDoRodape(rodape, "btnConfirmar", QString::fromUtf8("Enter · Confirmar"), cbSuccess);
    btnCadastrar = BotaoDoRodape(rodape, "btnCadastrar", QString::fromUtf8("F6 · Cadastrar esta série"), cbPrimary);
    btnCancelar = BotaoDoRodape(rodape, "btnCancelar", QString::fromUtf8("ESC · Cancelar"), cbSecondary);
    btnCancelar->SetFuncao(fnSair);
    // Stays hidden until ConferirDigitada finds that the typed serial is not registered for the
    // product.
    btnCadastrar->hide();

    auto* entrada = new TPainelBS(this);
    entrada->setObjectName(QStringLiteral("pnEntrada"));
    DefinirAlinhamento(entrada, alTop);
    DefinirMargens(entrada, QMargins(16, 12, 16, 0));
    entrada->resize(528, 128);
    entrada->ComoCartao(kFundoDoDialogo);
    RotuloDoDialogo(entrada, QStringLiteral("Bipe ou digite o número de série"), QRect(14, 10, 500, 20), 12, true);
    edtSerie = new QLineEdit(entrada);
    edtSerie->setObjectName(QStringLiteral("edtSerie"));
    edtSerie->setGeometry(14, 34, 500, 34);
    edtSerie->setFont(FonteDoTema(16));
    edtSerie->setMaxLength(TSerieProduto::kTamanhoMaximo);
    lblRetorno = new QLabel(entrada);
    lblRetorno->setObjectName(QStringLiteral("lblRetorno"));
    lblRetorno->setTextFormat(Qt::PlainText);
    lblRetorno->setWordWrap(true);
    lblRetorno->setGeometry(14, 72, 500, 50);

    auto* lista = new TPainelBS(this);
    lista->setObjectName(QStringLiteral("pnLista"));
    DefinirAlinhamento(lista, alClient);
    DefinirMargens(lista, QMargins(16, 12, 16, 12));
    lista->ComoCartao(kFundoDoDialogo);
    auto* rotLista = RotuloDoDialogo(lista, QString::fromUtf8("Séries disponíveis deste produto (seta para baixo e Enter, ou duplo clique)"),
                            QRect(14, 8, 500, 20), 12, true);
    DefinirAlinhamento(rotLista, alTop);
    DefinirMargens(rotLista, QMargins(14, 8, 14, 4));
    grdSeries = new TGradeBS(lista);
    grdSeries->setObjectName(QStringLiteral("grdSeries"));
    DefinirAlinhamento(grdSeries, alClient);
    DefinirMargens(grdSeries, QMargins(10, 0, 10, 10));
    grdSeries->SetModelo(gmLista);
    grdSeries->SetReadOnly(true);
    grdSeries->SetEdicao(false);
    grdSeries->SetBotaoIncluir(false);
    grdSeries->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSeries->SetTextoVazio(QString::fromUtf8("Nenhuma série disponível para este produto"));
    AplicarVisualGrade(grdSeries);

    // A null SITUACAO counts as available, the same as 'D'. The oldest entries come first, and
    // serials of the same date go by number.
    d->qrySeries = std::make_unique<db::ConsultaDados>(
        Dados->Transacao(),
        QStringLiteral("select CODIGO, NUMERO_SERIE, DATA_ENTRADA from PRODUTO_SERIAL where ID_PRODUTO = :P and "
                       "(SITUACAO = 'D' or SITUACAO is null) order by DATA_ENTRADA, NUMERO_SERIE"));
    d->qrySeries->definirNome(QStringLiteral("qrySeries"));
    d->qrySeries->definirSomenteLeitura(true);
    grdSeries->DefinirConjunto(d->qrySeries.get());

    // A replaceable function, so the supervisor's answer can be supplied without opening the real
    // window.
    autorizar = [](const QString& motivo) { return TFrmSupervisor::Autorizar(motivo); };
    connect(btnConfirmar, &TBotaoBS::OnClick, this, &TfrmPedirSerie::btnConfirmarClick);
    connect(btnCadastrar, &TBotaoBS::OnClick, this, &TfrmPedirSerie::btnCadastrarClick);
    connect(btnCancelar, &TBotaoBS::OnClick, this, &QDialog::reject);
    connect(grdSeries, &QAbstractItemView::doubleClicked, this, &TfrmPedirSerie::EscolherDaLista);
    connect(edtSerie, &QLineEdit::textChanged, this, [this] {
        // Upper case as typed; the cursor stays where it was.
        if (edtSerie->text() != edtSerie->text().toUpper()) {
            const int cursor = edtSerie->cursorPosition();
            edtSerie->setText(edtSerie->text().toUpper());
            edtSerie->setCursorPosition(cursor);
        }
        // A changed text makes the last answer stale. Hiding the button as well means F6 can
        // register only a text that was checked and not edited since.
        if (!lblRetorno->text().isEmpty())
            lblRetorno->clear();
        btnCadastrar->hide();
    });
    AplicarTema(this);
    // Runs once all the children exist, since a widget created later would miss the filter and its
    // Enter, Esc and F6 handling.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    ArrumarDialogo(this, rodape);
}

TfrmPedirSerie::~TfrmPedirSerie()
{
    // The query is destroyed with d, before the child grid is, so the grid must drop it here.
    grdSeries->DefinirConjunto(nullptr);
    ClarearFundo(FFundo);
}

void TfrmPedirSerie::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Each showing closes and reopens the query, so the list is read afresh for the product.
    d->qrySeries->fechar();
    d->qrySeries->param(QStringLiteral("P"), FProduto);
    d->qrySeries->abrir();
    for (const auto& [campo, titulo, largura] :
         {std::tuple{"NUMERO_SERIE", "SÉRIE", 360}, std::tuple{"DATA_ENTRADA", "ENTRADA", 90}})
        d->qrySeries->campo(QString::fromLatin1(campo)).definirTitulo(QString::fromUtf8(titulo));
    // Hiding the code leaves the serial as column 0 and the entry date as column 1, which the
    // widths below rely on.
    d->qrySeries->campo(QStringLiteral("CODIGO")).definirVisivel(false);
    d->qrySeries->religarControles();
    grdSeries->setColumnWidth(0, 360);
    grdSeries->setColumnWidth(1, 90);
    edtSerie->setFocus();
}

bool TfrmPedirSerie::ListaTemLinhas() const
{
    return d->qrySeries->ativo() && !d->qrySeries->vazio();
}

void TfrmPedirSerie::MostrarRetorno(const QString& aTexto, bool aErro)
{
    QPalette pal = lblRetorno->palette();
    pal.setColor(QPalette::WindowText, aErro ? CorHex(0xDC3545) : CorHex(0x6C757D));
    lblRetorno->setPalette(pal);
    lblRetorno->setText(aTexto);
}

void TfrmPedirSerie::btnConfirmarClick()
{
    // The order decides what Enter means: a focused grid takes its row even if text was typed,
    // then typed text is checked, then an empty field sends the operator to the list. With no list
    // either, the validator's message for an empty serial is shown.
    if (grdSeries->hasFocus()) {
        EscolherDaLista();
    } else if (!edtSerie->text().trimmed().isEmpty()) {
        ConferirDigitada(edtSerie->text());
    } else if (ListaTemLinhas()) {
        MostrarRetorno(QString::fromUtf8("Bipe a série, ou escolha uma na lista e tecle Enter."), false);
        grdSeries->setFocus();
    } else {
        MostrarRetorno(TSerieProduto::Validar(QString()), true);
    }
}

void TfrmPedirSerie::ConferirDigitada(const QString& aTexto)
{
    // Validar answers with the error text, and an empty string means the serial may be looked up.
    const QString erro = TSerieProduto::Validar(aTexto);
    if (!erro.isEmpty()) {
        MostrarRetorno(erro, true);
        edtSerie->setFocus();
        return;
    }
    TInfoSerie info;
    TSerieProduto::Localizar(FProduto, aTexto, info);
    switch (info.Situacao) {
    // Only an available serial leaves here; the other situations set a message and go on to the
    // shared log and reselection below.
    case ssDisponivel:
        Escolher(info.Codigo, info.Numero);
        return;
    case ssNaoCadastrada:
        MostrarRetorno(QString::fromUtf8("A série %1 não está cadastrada neste produto. Confira o número, ou cadastre com "
                                         "o supervisor (F6).").arg(info.Numero),
                       true);
        break;
    case ssVendida:
        MostrarRetorno(QString::fromUtf8("A série %1 já foi vendida (venda %2).").arg(info.Numero).arg(info.Venda), true);
        break;
    case ssGarantia:
        MostrarRetorno(QString::fromUtf8("A série %1 voltou como avaria ou garantia e está fora da venda. Quem libera é o "
                                         "cadastro de séries do produto.").arg(info.Numero),
                       true);
        break;
    }
    // After the message: the text change it causes must not hide the button again.
    btnCadastrar->setVisible(info.Situacao == ssNaoCadastrada);
    // Both strings go into one arg call, which replaces them in a single pass; a serial containing
    // "%3" is then not taken for a place marker.
    LogAviso(kArea, QStringLiteral("serie recusada"),
             QStringLiteral("produto %1 serie %2: %3").arg(FProduto).arg(info.Numero, TSerieProduto::TextoSituacao(info.Situacao)));
    // With the refused text selected, the next scan replaces it instead of being added to its end.
    edtSerie->selectAll();
    edtSerie->setFocus();
}

void TfrmPedirSerie::EscolherDaLista()
{
    // The grid's own current cell wins; without one, the query's current row is used. A negative
    // row or an empty list chooses nothing.
    const int linha = grdSeries->currentIndex().isValid() ? grdSeries->currentIndex().row() : d->qrySeries->linhaAtual();
    if (!ListaTemLinhas() || linha < 0)
        return;
    // The fields below are read from the query's current row, so it has to be moved first.
    d->qrySeries->irPara(linha);
    Escolher(d->qrySeries->campo(QStringLiteral("CODIGO")).comoInteiro(),
             d->qrySeries->campo(QStringLiteral("NUMERO_SERIE")).comoTexto());
}

void TfrmPedirSerie::Escolher(qint64 aCodigo, const QString& aNumero)
{
    // Set before accept, since Pedir reads it as soon as exec returns; on a rejected dialog Pedir
    // ignores it and answers 0.
    FEscolhida = int(aCodigo);
    LogInfo(kArea, QStringLiteral("serie escolhida"),
            QStringLiteral("produto %1 serie %2 codigo %3").arg(FProduto).arg(aNumero).arg(aCodigo));
    accept();
}

void TfrmPedirSerie::btnCadastrarClick()
{
    // F6 reaches this method through the event filter whether or not the button is showing, so the
    // check is repeated here.
    if (!btnCadastrar->isVisible())
        return;
    // The same normalised number goes to the supervisor's question, the registration and the log.
    const QString numero = TSerieProduto::Normalizar(edtSerie->text());
    // An empty function counts as a refusal. Nothing is written and the dialog stays open with the
    // text in place.
    if (!autorizar || !autorizar(QString::fromUtf8("Cadastrar a série %1 no produto e vendê-la agora.").arg(numero))) {
        LogAviso(kArea, QStringLiteral("cadastro de serie no caixa negado"), numero);
        return;
    }
    qint64 codigo = 0;
    // A failed registration becomes a message on the dialog, and returning here keeps Escolher
    // from accepting with code 0.
    try {
        codigo = TSerieProduto::Cadastrar(FProduto, numero, 0);
    } catch (const std::exception& e) {
        MostrarRetorno(MensagemDaExcecao(e), true);
        return;
    }
    LogInfo(kArea, QStringLiteral("serie cadastrada no caixa"),
            QStringLiteral("produto %1 serie %2 supervisor %3").arg(FProduto).arg(numero).arg(Dados->idSupervisorAutorizou));
    Escolher(codigo, numero);
}

bool TfrmPedirSerie::eventFilter(QObject* alvo, QEvent* e)
{
    // Keys are taken before the focused widget sees them, so Enter confirms from the field, the
    // list or a button alike. The window check leaves alone any child that is a window of its own.
    if (e->type() == QEvent::KeyPress && alvo->isWidgetType() && static_cast<QWidget*>(alvo)->window() == this) {
        const auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            btnConfirmarClick();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_F6:
            btnCadastrarClick();
            return true;
        case Qt::Key_Down:
            // Down leaves the field only when there is a row to land on; inside the grid it falls
            // through and moves the selection as usual.
            if (alvo == edtSerie && ListaTemLinhas()) {
                grdSeries->setFocus();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

int TfrmPedirSerie::Pedir(int aProduto, const QString& aDescricao)
{
    LogPasso(kArea, QStringLiteral("pedido da serie"), QStringLiteral("produto %1").arg(aProduto));
    std::unique_ptr<TfrmPedirSerie> f;
    QWidget* fundo = EscurecerFundo();
    try {
        f = std::make_unique<TfrmPedirSerie>(aProduto, JanelaPrincipal());
    } catch (const std::exception& e) {
        // When the constructor throws, the destructor does not run, so the dimming has to be
        // undone here before the exception goes on.
        ClarearFundo(fundo);
        LogErro(kArea, QStringLiteral("pedido da serie nao abriu"), MensagemDaExcecao(e));
        throw;
    }
    // From here on the dialog owns the dimming, and its destructor lifts it.
    f->DefinirFundo(fundo);
    f->pnCabecalho->SetSubtitulo(aDescricao.trimmed());
    const int r = f->exec() == QDialog::Accepted ? f->FEscolhida : 0;
    // Destroys the dialog now, so the window behind is already restored when the caller goes on
    // with the item.
    f.reset();
    // The caller must not write the item on 0; the log line records that it was left out.
    if (r == 0)
        LogAviso(kArea, QStringLiteral("serie nao informada"), QStringLiteral("produto %1: o item nao entrou").arg(aProduto));
    return r;
}

} // namespace kalvo
