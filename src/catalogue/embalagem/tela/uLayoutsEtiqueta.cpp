/*
 * Lets the operator choose a label layout from a folder, with a preview drawn from the packaging's
 * real data. Listar fills the list, each row change redraws the preview, and the buttons run
 * through Ligar, which handles their exceptions. Nothing is printed or edited here: Imprimir,
 * Editar and NovoLayout record FEscolha and FArquivo and accept the dialog, and the caller reads
 * them after it closes.
 */
#include "catalogue/embalagem/tela/uLayoutsEtiqueta.h"

#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "shell/uDialogo.h"
#include "shell/uGanchoErro.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace kalvo {

// GarantirLayoutPadraoEmbalagem runs before Listar so that a layout it adds appears in the list.
// The row signal is connected earlier still, so the first selection already draws a preview. An
// exception here goes to whoever creates the dialog, as executar cannot be set yet.
TfrmLayoutsEtiqueta::TfrmLayoutsEtiqueta(const QString& pasta, const TEtiquetaEmbalagem& etiqueta, QWidget* pai)
    : QDialog(pai), FPasta(pasta), FEtiqueta(etiqueta)
{
    setObjectName(QStringLiteral("frmLayoutsEtiqueta"));
    setWindowTitle(QStringLiteral("Layouts de Etiqueta"));
    setFixedSize(900, 360);
    lstLayouts = new QListWidget(this);
    lstLayouts->setGeometry(10, 10, 300, 260);
    imgPrevia = new QLabel(this);
    imgPrevia->setGeometry(325, 10, 560, 260);
    imgPrevia->setAlignment(Qt::AlignCenter);
    imgPrevia->setStyleSheet(QStringLiteral("background: white; border: 1px solid #dee2e6;"));
    auto botao = [this](const QString& texto, int x, int largura) {
        auto* b = new QPushButton(texto, this);
        b->setGeometry(x, 285, largura, 32);
        return b;
    };
    btnImprimir = botao(QStringLiteral("Imprimir"), 320, 85);
    btnEditar = botao(QStringLiteral("Editar"), 411, 85);
    btnNovo = botao(QStringLiteral("Novo Layout"), 502, 90);
    btnExcluir = botao(QStringLiteral("Excluir"), 598, 85);
    btnCancelar = botao(QStringLiteral("Cancelar"), 689, 89);
    Ligar(btnImprimir, &TfrmLayoutsEtiqueta::Imprimir);
    Ligar(btnEditar, &TfrmLayoutsEtiqueta::Editar);
    Ligar(btnNovo, &TfrmLayoutsEtiqueta::NovoLayout);
    Ligar(btnExcluir, &TfrmLayoutsEtiqueta::Excluir);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstLayouts, &QListWidget::currentRowChanged, this, [this] { MostrarPrevia(); });
    GarantirLayoutPadraoEmbalagem(FPasta);
    Listar();
}

void TfrmLayoutsEtiqueta::Ligar(QPushButton* botao, void (TfrmLayoutsEtiqueta::*acao)())
{
    connect(botao, &QPushButton::clicked, this, [this, acao] {
        const std::function<void()> f = [this, acao] { (this->*acao)(); };
        // Checked at the click, not when connecting, because the caller assigns executar after
        // construction. With it set, error handling is left to it.
        if (executar)
            return executar(f);
        try {
            f();
        } catch (const std::exception& e) {
            if (GanchoErro())
                GanchoErro()->AoFalhar(this, e);
            else
                MostrarErro(QStringLiteral("Falha"), MensagemDaExcecao(e));
        }
    });
}

void TfrmLayoutsEtiqueta::Listar()
{
    lstLayouts->clear();
    lstLayouts->addItems(LayoutsDeEmbalagem(FPasta));
    if (lstLayouts->count() > 0)
        lstLayouts->setCurrentRow(0);
    // Called even when the list is empty, so that the preview of a layout just deleted does not
    // remain.
    MostrarPrevia();
}

// The full path of the selected layout, the folder joined with the row's text; an empty string
// means no selection.
QString TfrmLayoutsEtiqueta::Selecionado() const
{
    const QListWidgetItem* i = lstLayouts->currentItem();
    return i ? QDir(FPasta).filePath(i->text()) : QString();
}

// Draws the first page only. The old image goes first, so no selection or a report without pages
// leaves the preview blank.
void TfrmLayoutsEtiqueta::MostrarPrevia()
{
    const QString arquivo = Selecionado();
    imgPrevia->clear();
    if (arquivo.isEmpty())
        return;
    try {
        const TRelatorioPreparado r = PrepararEtiquetaEmbalagem(arquivo, FEtiqueta);
        if (r.paginas.empty())
            return;
        const auto& p = r.paginas[0];
        // The smaller ratio makes the page fit both ways with its proportions kept, inside the 560
        // by 260 label. A page of 100 by 50 gives 5.4 and 4.8, so 4.8 is used and the image is 480
        // by 240.
        const double escala = std::min(540.0 / p.tamanho.width(), 240.0 / p.tamanho.height());
        QImage img(QSize(int(p.tamanho.width() * escala), int(p.tamanho.height() * escala)), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The block ends the painter before the image is converted to a pixmap.
            QPainter pintor(&img);
            DesenharPagina(pintor, p, escala);
        }
        imgPrevia->setPixmap(QPixmap::fromImage(img));
    } catch (const std::exception& e) {
        // A layout that cannot be drawn still lists; the preview says why.
        imgPrevia->setText(MensagemDaExcecao(e));
    }
}

void TfrmLayoutsEtiqueta::Aviso(const QString& titulo, const QString& texto)
{
    if (avisar)
        avisar(titulo, texto);
    else
        MostrarAviso(titulo, texto);
}

// Without a selection it warns and stays open, leaving the recorded choice untouched.
void TfrmLayoutsEtiqueta::Imprimir()
{
    const QString arquivo = Selecionado();
    if (arquivo.isEmpty()) {
        Aviso(QStringLiteral("Falta escolher"), QStringLiteral("Selecione um layout para imprimir."));
        return;
    }
    FEscolha = TEscolha::Imprimir;
    FArquivo = arquivo;
    accept();
}

void TfrmLayoutsEtiqueta::Editar()
{
    const QString arquivo = Selecionado();
    if (arquivo.isEmpty()) {
        Aviso(QStringLiteral("Falta escolher"), QStringLiteral("Selecione um layout para editar."));
        return;
    }
    FEscolha = TEscolha::Editar;
    FArquivo = arquivo;
    accept();
}

void TfrmLayoutsEtiqueta::NovoLayout()
{
    QString nome;
    const bool ok = pedirNome ? pedirNome(nome)
                              : PedirTexto(QStringLiteral("Novo Layout"),
                                           QStringLiteral("Nome do novo layout (sem extensao):"), nome);
    // A cancelled prompt or a blank name returns to the list.
    if (!ok || nome.trimmed().isEmpty())
        return;
    // Created before the choice is recorded: if this throws, the dialog stays open with FEscolha
    // unchanged. On success the new layout is handed on for printing at once.
    FArquivo = NovoLayoutDeEmbalagem(FPasta, nome);
    FEscolha = TEscolha::Imprimir;
    accept();
}

// Deletes the file only after confirmation and keeps the dialog open. currentItem can be used
// without a check because a non-empty path means a row is selected.
void TfrmLayoutsEtiqueta::Excluir()
{
    const QString arquivo = Selecionado();
    if (arquivo.isEmpty()) {
        Aviso(QStringLiteral("Falta escolher"), QStringLiteral("Selecione um layout para excluir."));
        return;
    }
    const QString texto =
        QStringLiteral("Confirma excluir o layout \"") + lstLayouts->currentItem()->text() + QStringLiteral("\"?");
    const bool sim =
        confirmar ? confirmar(QStringLiteral("Confirmação"), texto) : Confirmar(QStringLiteral("Confirmação"), texto);
    if (!sim)
        return;
    // The exception goes to the handler in Ligar, so neither the log entry nor the success message
    // follows a failed removal.
    if (!QFile::remove(arquivo))
        throw Exception(QStringLiteral("Não foi possível excluir o layout ") + arquivo);
    LogPasso(QStringLiteral("Produtos"), QStringLiteral("layout de etiqueta excluido"), arquivo);
    if (avisar)
        avisar(QStringLiteral("Pronto"), QStringLiteral("Layout excluído com sucesso."));
    else
        MostrarSucesso(QStringLiteral("Pronto"), QStringLiteral("Layout excluído com sucesso."));
    // Rereads the folder, selects the first remaining layout and refreshes the preview.
    Listar();
}

} // namespace kalvo
