/*
 * Prints product labels from built-in layouts chosen by size and column count, or sends them
 * straight to a Zebra printer on a port. The constructor adds its controls to the common label
 * form and sets the replaceable hooks hoje and pedirValidade. Showing the form brings in the
 * registry's selection, and a click on the first column removes an item. Normal printing picks the
 * layout, asks for an expiry date when the size is the lot one, stamps it on the list and then
 * prints; the Zebra button skips all of that and writes an EPL2 stream.
 */
#include "catalogue/etiquetas/telas/uEtiquetasForts.h"

#include "catalogue/etiquetas/uEtiquetaZebra.h"
#include "catalogue/etiquetas/uImpressaoEtiquetas.h"
#include "catalogue/etiquetas/uListaEtiquetas.h"
#include "catalogue/etiquetas/uRegrasEtiquetas.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/uDialogo.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uMolduraDeFormulario.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDate>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace kalvo {

namespace {

// The delete icon of the list's first column, 10 px from the cell's left edge.
class IconeExcluir : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the normal cell first and the red cross over it. The side is 12 px at most and leaves
    // 6 px of the row's height free: a 30 px row gives 12, a 14 px row gives 8. The painter is
    // shared with other cells, so its pen and hints are restored.
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QStyledItemDelegate::paint(p, o, i);
        const int lado = std::min(12, o.rect.height() - 6);
        const QRect r(o.rect.left() + 10, o.rect.center().y() - lado / 2, lado, lado);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPen caneta(QColor(220, 53, 69), 2.2);
        caneta.setCapStyle(Qt::RoundCap);
        p->setPen(caneta);
        p->drawLine(r.topLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomLeft());
        p->restore();
    }
};

// Info leaves the switch and shares the final return with any value outside the enum. With no
// default label, a compiler can warn when a new level is not handled.
TTipoDialogo Nivel(TNivelValidade n)
{
    switch (n) {
    case TNivelValidade::Erro:
        return tdErro;
    case TNivelValidade::Aviso:
        return tdAviso;
    case TNivelValidade::Sucesso:
        return tdSucesso;
    case TNivelValidade::Info:
        break;
    }
    return tdInfo;
}

} // namespace

TfrmEtiquetasForts::TfrmEtiquetasForts(QWidget* pai)
    : TFormEtiquetas(QStringLiteral("frmEtiquetasForts"), QStringLiteral("Etiquetas padrão do sistema"), true,
                     {QStringLiteral("Código EAN"), QStringLiteral("Código Reduzido"), QStringLiteral("Descrição")}, pai)
{
    RotuloDeFormulario(Corpo(), QStringLiteral("Tamanho / tipo"), 494, 84, 160, 10, 20);
    ComboBox1 = new QComboBox(Corpo());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(494, 106, 160, 30);
    ComboBox1->addItems(TamanhosDeEtiqueta());
    ComboBox1->setCurrentIndex(1); // "25x40"
    // Connected only after the initial size is set, because the handler may use cbColunas, which
    // is created further down.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    RotuloDeFormulario(Corpo(), QStringLiteral("Colunas"), 664, 84, 80, 10, 20);
    cbColunas = new QComboBox(Corpo());
    cbColunas->setObjectName(QStringLiteral("cbColunas"));
    cbColunas->setGeometry(664, 106, 70, 30);
    cbColunas->addItems({QStringLiteral("1"), QStringLiteral("2")});
    cbColunas->setCurrentIndex(1);
    cbColunas->setToolTip(QStringLiteral("1 Coluna = Gondola"));
    RotuloDeFormulario(Corpo(), QStringLiteral("Porta serial (Zebra):"), 744, 84, 190, 10, 20);
    cbPorta = new QComboBox(Corpo());
    cbPorta->setObjectName(QStringLiteral("cbPorta"));
    cbPorta->setGeometry(744, 106, 110, 30);
    cbPorta->addItems({QStringLiteral("Lpt1:"), QStringLiteral("Lpt2:"), QStringLiteral("Lpt3:"), QStringLiteral("com1:"),
                       QStringLiteral("com2:"), QStringLiteral("com3:"), QStringLiteral("com4:"), QStringLiteral("com5:")});
    Button1 = CriarBotao(Rodape(), QStringLiteral("Zebra Serial"),
                         QStringLiteral("Manda as etiquetas direto para a impressora Zebra da porta"), ebInfo,
                         [this] { Button1Click(); });
    Button1->setObjectName(QStringLiteral("Button1"));

    // The view does not take ownership of a delegate, so the grid is given as its parent to have
    // it deleted.
    gridProdutos->setItemDelegateForColumn(0, new IconeExcluir(gridProdutos));
    gridProdutos->setColumnWidth(0, 34);
    connect(gridProdutos, &QTableWidget::cellClicked, this,
            [this](int linha, int coluna) { gridProdutosCellClick(linha, coluna); });

    // Kept as a replaceable function and called at the moment of use, so a substituted date
    // reaches both the dialog and the check before printing.
    hoje = [] { return QDate::currentDate(); };
    pedirValidade = [this](QString& valor) {
        // Read once per dialog and copied into the validator, so each keystroke is judged against
        // the same day even if midnight passes.
        const QDate dia = hoje();
        return PedirTexto(QStringLiteral("Validade do lote"), QStringLiteral("Ela sai em todas as etiquetas desta impressão."),
                          valor,
                          {.destaque = QStringLiteral("Informe a data de validade do lote"),
                           .tamanhoMaximo = 10,
                           .validar =
                               [dia](const QString& texto, TEstadoCampo& estado) {
                                   // The same check that btnImprimirClick applies drives the
                                   // message, its level and whether the dialog may be confirmed.
                                   const TValidadeLote v = ChecarValidadeDoLote(texto, dia);
                                   estado.Texto = v.texto;
                                   estado.Nivel = Nivel(v.nivel);
                                   estado.Libera = v.aceita;
                               },
                           .botaoOk = QStringLiteral("Imprimir")});
    };
    AplicarTema(this);
}

void TfrmEtiquetasForts::showEvent(QShowEvent* e)
{
    TFormEtiquetas::showEvent(e);
    FormShow();
}

// An inactive selection is only opened, ready for later use, and nothing is fetched from it. The
// list is refreshed either way.
void TfrmEtiquetasForts::FormShow()
{
    if (Dados) {
        db::TabelaMemoria& selecao = Dados->cdsProduto();
        if (selecao.ativo())
            TrazerDaSelecao(selecao, cdsProduto());
        else
            selecao.abrir();
    }
    AtualizarLista();
    edtBusca->setFocus();
}

// The shelf size switches to one column, index 0. Other sizes leave the column choice alone, so
// going back to "25x40" does not bring back two.
void TfrmEtiquetasForts::ComboBox1Change()
{
    if (ComboBox1->currentText() == QLatin1String("25x40 Gondola"))
        cbColunas->setCurrentIndex(0);
}

// The grid row is used as the record position, so the rows must follow the table's order.
// Refreshing right after the deletion keeps the two aligned; otherwise the next click could remove
// the wrong item.
void TfrmEtiquetasForts::gridProdutosCellClick(int linha, int coluna)
{
    if (coluna != 0 || linha < 0 || linha >= cdsProduto().quantidade())
        return;
    if (!confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem certeza que Excluir Item ?")))
        return;
    try {
        cdsProduto().irPara(linha);
        cdsProduto().excluir();
        AtualizarLista();
    } catch (const std::exception& e) {
        Falha(e);
    }
}

void TfrmEtiquetasForts::btnImprimirClick()
{
    try {
        if (cdsProduto().vazio())
            return;
        // A size and column pair without a layout ends the print here, before any date is asked
        // for.
        const std::optional<QString> layout = LayoutEmbutido(ComboBox1->currentText(), cbColunas->currentText().toInt());
        if (!layout)
            return;
        if (ComboBox1->currentText() == QLatin1String("25x45 Lote")) {
            QString valor;
            if (!pedirValidade(valor))
                return;
            // Checked again because pedirValidade only delivers text and can be replaced. This
            // call also yields the parsed date used for the stamp.
            const TValidadeLote v = ChecarValidadeDoLote(valor, hoje());
            if (!v.aceita)
                return;
            // Stamped before the request is built, since printing reads this same table. The date
            // goes on the list itself, so the refreshed grid shows it too.
            CarimbarValidade(cdsProduto(), v.data);
            AtualizarLista();
        }
        TImpressaoEtiquetas i;
        i.layout = *layout;
        i.previa = chkVisualizar->isChecked();
        i.lista = &cdsProduto();
        i.empresa = Dados ? &Dados->qryEmpresa() : nullptr;
        // the printer chosen in the list, not whatever printer is the default
        i.impressora = cbImpressoras->currentText();
        i.catalogo = FCatalogo.get();
        ImprimirEtiquetas(i);
    } catch (const std::exception& e) {
        Falha(e);
    }
}

// The company's name stays empty when no company record is open or the field is missing, and the
// labels are still produced. Size, columns, preview and expiry date play no part here.
void TfrmEtiquetasForts::Button1Click()
{
    QString fantasia;
    if (Dados && Dados->qryEmpresa().ativo() && !Dados->qryEmpresa().vazio())
        if (const db::Campo* f = Dados->qryEmpresa().acharCampo(QStringLiteral("FANTASIA")))
            fantasia = f->comoTexto();
    try {
        // Converting the list, building the stream and writing to the port share one try, so a
        // failure in any of them skips the success message.
        GravarNaPortaZebra(cbPorta->currentText(), FluxoEpl2(EtiquetasParaZebra(cdsProduto()), fantasia));
    } catch (const std::exception& e) {
        mostrar(avErro, QStringLiteral("Falha"), MensagemDaExcecao(e));
        return;
    }
    // Puts the list back on its first record, which only exists when the list is not empty.
    if (!cdsProduto().vazio())
        cdsProduto().primeiro();
    mostrar(avInfo, QStringLiteral("Informação"), QStringLiteral("Etiquetas Geradas!"));
}

} // namespace kalvo
