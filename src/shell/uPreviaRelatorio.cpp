/*
 * Shows a prepared report in a modal window and prints it on the chosen queue. The form keeps its
 * own copy of the report; TFolhas paints the pages from that copy, and Imprimir sends the same
 * copy to the printer. Each show or resize goes through AjustarFolhas, which gives TFolhas a new
 * width, and from that follow its scale and height. The printer catalogue and the warning come
 * from one set of bindings shared by all previews, with defaults when unbound.
 */
#include "shell/uPreviaRelatorio.h"

#include "log/uLogOperacao.h"
#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace kalvo {

namespace {

// In pixels and not scaled: the gap above, between and below the pages, and the least margin at
// the sides while the scale is within its limits.
constexpr int espacoEntrePaginas = 16;

// The pages one under the other, scaled to the width of the widest.
class TFolhas : public QWidget {
public:
    TFolhas(const TRelatorioPreparado& relatorio, QWidget* pai) : QWidget(pai), FRelatorio(relatorio) {}

    // Pixels per millimetre so that the widest page fills the width (up to a page about as
    // large as on paper).
    void Ajustar(int largura)
    {
        // Starting at 1 keeps the division below valid for a report without pages.
        double maior = 1;
        for (const TPaginaPreparada& p : FRelatorio.paginas)
            maior = std::max(maior, p.tamanho.width());
        // A page 210 mm wide in 662 pixels gives (662 - 32) / 210 = 3 pixels per millimetre. At
        // 1200 pixels the result would be 5.56 and is held at 4.
        FEscala = std::clamp((largura - 2.0 * espacoEntrePaginas) / maior, 1.0, 4.0);
        double altura = espacoEntrePaginas;
        // Two pages of 297 mm at scale 3 need 16 + 2 * (891 + 16) = 1830 pixels. paintEvent
        // advances by the same steps, so both must change together or the last page is cut.
        for (const TPaginaPreparada& p : FRelatorio.paginas)
            altura += p.tamanho.height() * FEscala + espacoEntrePaginas;
        setFixedSize(largura, int(std::ceil(altura)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter pintor(this);
        pintor.fillRect(rect(), CorPagina);
        double y = espacoEntrePaginas;
        for (const TPaginaPreparada& p : FRelatorio.paginas) {
            const QSizeF tam = p.tamanho * FEscala;
            // Centred, which matters once the scale is held at 4 and the page is narrower than the
            // widget.
            const QRectF folha((width() - tam.width()) / 2, y, tam.width(), tam.height());
            // The shadow goes first so that the white sheet covers all but its right and bottom
            // edges.
            pintor.fillRect(folha.translated(3, 3), QColor(0, 0, 0, 40));
            pintor.fillRect(folha, Qt::white);
            // DesenharPagina works from the page's own corner; restoring the painter brings back
            // widget coordinates for the next sheet.
            pintor.save();
            pintor.translate(folha.topLeft());
            DesenharPagina(pintor, p, FEscala);
            pintor.restore();
            y += tam.height() + espacoEntrePaginas;
        }
    }

private:
    // Refers to the form's copy. The form's members are destroyed before its child widgets, so
    // this class must not read the report in a destructor.
    const TRelatorioPreparado& FRelatorio;
    double FEscala = 3;
};

TLigacoesPreviaRelatorio& L()
{
    return LigacoesPreviaRelatorio();
}

} // namespace

TLigacoesPreviaRelatorio& LigacoesPreviaRelatorio()
{
    static TLigacoesPreviaRelatorio ligacoes;
    return ligacoes;
}

void TfrmPreviaRelatorio::Exibir(const TRelatorioPreparado& relatorio, const QString& titulo, const QString& impressora,
                                 int copias)
{
    TfrmPreviaRelatorio form(relatorio, titulo, impressora, copias, JanelaPrincipal());
    form.exec();
}

// Copying the report frees the form from the lifetime of the caller's object. A copy count of zero
// or less becomes 1.
TfrmPreviaRelatorio::TfrmPreviaRelatorio(const TRelatorioPreparado& relatorio, const QString& titulo,
                                         const QString& impressora, int copias, QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                        | Qt::WindowMaximizeButtonHint),
      FRelatorio(std::make_unique<TRelatorioPreparado>(relatorio)),
      FCopias(std::max(1, copias))
{
    setObjectName(QStringLiteral("frmPreviaRelatorio"));
    setWindowTitle(titulo);
    resize(900, 760);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorPagina);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(FonteDoTema(12));

    CriarCabecalho(this, QStringLiteral("Visualizar relatório"), titulo);

    FRodape = new TRodapeBS(this);
    FRodape->setObjectName(QStringLiteral("pnRodape"));
    FImprimir = CriarBotaoFuncao(FRodape, QStringLiteral("F2 · Imprimir"),
                                 QStringLiteral("Imprime na impressora escolhida, sem outra pergunta"), fnImprimir,
                                 [this] { Imprimir(); });
    FImprimir->setObjectName(QStringLiteral("btImprimir"));
    FFechar = CriarBotaoFuncao(FRodape, QStringLiteral("ESC · Fechar"), QStringLiteral("Fecha a visualização"), fnSair,
                               [this] { reject(); });
    FFechar->setObjectName(QStringLiteral("btFechar"));

    FImpressoras = new QComboBox(FRodape);
    FImpressoras->setObjectName(QStringLiteral("cbImpressoras"));
    FImpressoras->setMinimumWidth(240);
    FImpressoras->addItems(Catalogo().Instaladas());
    // findText gives -1 for a queue that is not in the list; the combo box then keeps its own
    // initial choice.
    const int i = FImpressoras->findText(impressora);
    if (i >= 0)
        FImpressoras->setCurrentIndex(i);
    FImpressoras->move(FImprimir->x() + FImprimir->width() + 16,
                       (FRodape->height() - FImpressoras->sizeHint().height()) / 2);
    FImpressoras->resize(FImpressoras->sizeHint().expandedTo(QSize(240, 0)));

    FRolagem = new QScrollArea(this);
    FRolagem->setObjectName(QStringLiteral("sbPaginas"));
    FRolagem->setFrameShape(QFrame::NoFrame);
    FFolhas = new TFolhas(*FRelatorio, FRolagem);
    FRolagem->setWidget(FFolhas);
    DefinirAlinhamento(FRolagem, alClient);
    AjustarFolhas();

    AplicarTema(this);
}

TfrmPreviaRelatorio::~TfrmPreviaRelatorio() = default;

ICatalogoImpressoras& TfrmPreviaRelatorio::Catalogo() const
{
    // Looked up on first need and stored in the shared bindings, so later previews reuse it. A
    // catalogue bound before that is kept.
    if (!L().Impressoras)
        L().Impressoras = CatalogoDoSistema();
    return *L().Impressoras;
}

bool TfrmPreviaRelatorio::Imprimir()
{
    const QString impressora = FImpressoras->currentText();
    try {
        ImprimirNaImpressora(*FRelatorio, impressora, FCopias, Catalogo());
        // Reached only when the print call did not throw, so a failed attempt leaves the previous
        // queue name in place.
        FImpressoraUsada = impressora;
        LogInfo(QStringLiteral("Relatorios"), QStringLiteral("relatorio impresso"),
                FRelatorio->nome + QStringLiteral(" | ") + impressora);
        return true;
    } catch (const std::exception& e) {
        // The log gets the detailed form of the failure, the operator only its message.
        LogAviso(QStringLiteral("Relatorios"), QStringLiteral("relatorio nao impresso"),
                 FRelatorio->nome + QStringLiteral(" | ") + DetalheDaExcecao(e));
        if (L().Aviso)
            L().Aviso(QStringLiteral("Impressão"), MensagemDaExcecao(e));
        else
            MostrarAviso(QStringLiteral("Impressão"), MensagemDaExcecao(e));
        return false;
    }
}

void TfrmPreviaRelatorio::AjustarFolhas()
{
    // The width left beside the vertical scroll bar, which long reports always show.
    const int largura = FRolagem->width() - FRolagem->verticalScrollBar()->sizeHint().width();
    // The floor of 300 pixels keeps pages legible in a narrow window; the area then scrolls
    // sideways.
    static_cast<TFolhas*>(FFolhas)->Ajustar(std::max(300, largura));
}

void TfrmPreviaRelatorio::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    AjustarFolhas();
}

void TfrmPreviaRelatorio::showEvent(QShowEvent* e)
{
    // The scroll area may have a different width now than in the constructor, so the pages are
    // fitted again.
    QDialog::showEvent(e);
    AjustarFolhas();
}

void TfrmPreviaRelatorio::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        e->accept();
        Imprimir();
        return;
    case Qt::Key_Escape:
        e->accept();
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace kalvo
