/*
 * Prints product labels with the layout that belongs to the model picked in a combo. Showing the
 * form restores the saved choices, brings in the products selected in the registry and refreshes
 * the list. Printing gathers the list, the company, the printer and the layout into one request
 * for ImprimirEtiquetas. The choices are saved again in AntesDePerguntarSeSai, so what FormShow
 * reads there and what that method writes must stay in step.
 */
#include "catalogue/etiquetas/telas/uEtiquetasFast.h"

#include "catalogue/etiquetas/uImpressaoEtiquetas.h"
#include "catalogue/etiquetas/uListaEtiquetas.h"
#include "catalogue/etiquetas/uRegrasEtiquetas.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uMolduraDeFormulario.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QAbstractButton>

namespace kalvo {

TfrmEtiquetasFast::TfrmEtiquetasFast(QWidget* pai)
    : TFormEtiquetas(QStringLiteral("frmEtiquetasFast"), QStringLiteral("Etiquetas de produtos"), false,
                     {QStringLiteral("Código de Barras"), QStringLiteral("Código"), QStringLiteral("Descrição")}, pai)
{
    RotuloDeFormulario(Corpo(), QStringLiteral("Modelo de etiqueta"), 494, 84, 300, 10, 20);
    cbModeloEtq = new QComboBox(Corpo());
    cbModeloEtq->setObjectName(QStringLiteral("cbModeloEtq"));
    cbModeloEtq->setGeometry(494, 106, 300, 30);
    cbModeloEtq->addItems(ModelosDeEtiqueta());
    AplicarTema(this);
}

// FormShow runs on each show event, not just the first, so the saved choices are read and the
// selection is fetched again.
void TfrmEtiquetasFast::showEvent(QShowEvent* e)
{
    TFormEtiquetas::showEvent(e);
    FormShow();
}

void TfrmEtiquetasFast::FormShow()
{
    // The combos' counts are passed along, so both have to be filled before this point.
    const TPosicaoEtiquetas p = LerPosicaoEtiquetas(ArquivoDePosicao(), cbModeloEtq->count(), cbImpressoras->count());
    cbModeloEtq->setCurrentIndex(p.modelo);
    cbImpressoras->setCurrentIndex(p.impressora);
    // tipoBusca must be an id of the group: button() returns null for any other, and the result is
    // used at once.
    rgTipoBusca->button(p.tipoBusca)->setChecked(true);
    chkVisualizar->setChecked(p.visualizar);
    edtQtdeEtq->setText(QString::number(p.quantidade));
    if (Dados) {
        const int n = TrazerDaSelecao(Dados->cdsProduto(), cdsProduto());
        LogInfo(QStringLiteral("Produtos"), QStringLiteral("etiquetas FastReport"),
                QStringLiteral("%1 etiqueta(s) vindas da selecao do cadastro").arg(n));
    }
    AtualizarLista();
    edtBusca->setFocus();
}

// Asks for a collection only for the "etiqueta 60" model, and only when the open company record
// has "S" in PEDIR_COLE_ETIQUETA; a missing field counts as no. The return value is true in every
// case, so the answer is found in colecao alone.
bool TfrmEtiquetasFast::ColecaoDaAdicao(QString& colecao)
{
    colecao.clear();
    if (cbModeloEtq->currentText() != QLatin1String("etiqueta 60") || !Dados || !Dados->qryEmpresa().ativo()
        || Dados->qryEmpresa().vazio())
        return true;
    const db::Campo* pedir = Dados->qryEmpresa().acharCampo(QStringLiteral("PEDIR_COLE_ETIQUETA"));
    if (!pedir || pedir->comoTexto().trimmed() != QLatin1String("S"))
        return true;
    // A cancelled box leaves the collection empty, as the plain input box did.
    if (!perguntarTexto(QStringLiteral("Coleção"), QStringLiteral("Digite a coleção para sair na Etiqueta."), colecao))
        colecao.clear();
    return true;
}

// Saves the five values FormShow restores. A quantity that cannot be read is saved as 0.
void TfrmEtiquetasFast::AntesDePerguntarSeSai()
{
    GravarPosicaoEtiquetas(ArquivoDePosicao(),
                           {cbModeloEtq->currentIndex(), cbImpressoras->currentIndex(), TipoBusca(),
                            chkVisualizar->isChecked(), LerQuantidadeDeEtiquetas(edtQtdeEtq->text()).value_or(0)});
}

void TfrmEtiquetasFast::btnImprimirClick()
{
    try {
        if (cdsProduto().vazio())
            return;
        TImpressaoEtiquetas i;
        i.layout = LayoutDoModelo(cbModeloEtq->currentText());
        i.previa = chkVisualizar->isChecked();
        // A preview uses the model's own preview layout if that file exists, and otherwise the
        // printing one.
        if (i.previa && QFileInfo::exists(LayoutDoModelo(cbModeloEtq->currentText(), true)))
            i.layout = LayoutDoModelo(cbModeloEtq->currentText(), true);
        i.lista = &cdsProduto();
        i.empresa = Dados ? &Dados->qryEmpresa() : nullptr;
        i.impressora = cbImpressoras->currentText();
        i.catalogo = FCatalogo.get();
        ImprimirEtiquetas(i);
    } catch (const std::exception& e) {
        // Failures are shown here because an exception must not travel through Qt's event
        // handling.
        Falha(e);
    }
}

} // namespace kalvo
