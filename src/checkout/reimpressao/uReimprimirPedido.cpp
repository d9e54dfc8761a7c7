/*
 * The order variant of the reprint window: it lists the sales of one company in the period and
 * prints the chosen one's DAV again. The base class supplies the layout, the keys and the query.
 * Unlike the NFC-e window, printing reports its outcome as a returned notice, which ImprimirDAV
 * passes to aoAvisar.
 */
#include "checkout/reimpressao/uReimprimirPedido.h"

#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/uDialogo.h"

namespace kalvo {

TfrmReimprimirPedido::TfrmReimprimirPedido(QWidget* pai)
    : TJanelaDeReimpressao(QStringLiteral("frmReimprimirPedido"), QStringLiteral("Reimprimir Pedido (DAV)"),
                           QStringLiteral("As vendas do período sem documento fiscal: escolha o pedido e reimprima."),
                           QStringLiteral("F2 · Pesquisar Vendas"), QStringLiteral("F3 · Imprimir Pedido"), pai)
{
    Colunas({{QStringLiteral("NUMERO"), QStringLiteral("Venda")},
             {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão")},
             {QStringLiteral("RAZAO"), QStringLiteral("Cliente")},
             {QStringLiteral("SITUACAO"), QStringLiteral("Sit.")},
             {QStringLiteral("TOTAL"), QStringLiteral("Total")}});
    // Default presentation, one dialog for each kind of notice; Nenhum shows nothing. Assigning
    // another function replaces the dialogs.
    aoAvisar = [](const TAvisoDaReimpressao& a) {
        switch (a.Tipo) {
        case TAvisoDaReimpressao::Info:
            MostrarInfo(a.Titulo, a.Texto);
            break;
        case TAvisoDaReimpressao::Aviso:
            MostrarAviso(a.Titulo, a.Texto);
            break;
        case TAvisoDaReimpressao::Erro:
            MostrarErro(a.Titulo, a.Texto);
            break;
        case TAvisoDaReimpressao::Nenhum:
            break;
        }
    };
    // A double click prints through the same path as F3 and the button.
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, [this] { btnPedidoClick(); });
}

void TfrmReimprimirPedido::btnFiltrarClick()
{
    const auto& e = Dados->qryEmpresa();
    // The company comes from the open company query; when that is closed or empty, the id kept in
    // the data module is used instead.
    const qint64 empresa =
        e.ativo() && !e.vazio() ? e.campo(QStringLiteral("CODIGO")).valor().comoInteiro() : qint64(Dados->idEmpresa);
    FiltrarVendasDoPeriodo(qryVenda(), maskInicio->Data(), maskFim->Data(), empresa);
    MostrarNaGrade();
}

void TfrmReimprimirPedido::btnPedidoClick()
{
    auto& q = qryVenda();
    if (!q.ativo() || q.vazio() || q.linhaAtual() < 0)
        return;
    // The sale is identified by NUMERO here, not by CODIGO as in the NFC-e window.
    ImprimirDAV(q.campo(QStringLiteral("NUMERO")).valor().comoInteiro());
}

void TfrmReimprimirPedido::ImprimirDAV(qint64 venda)
{
    const TAvisoDaReimpressao a = ReimprimirDAV(venda);
    // An empty notice means there is nothing to tell the user.
    if (!a.Vazio() && aoAvisar)
        aoAvisar(a);
}

void MostrarReimprimirPedido(QWidget* pai)
{
    TfrmReimprimirPedido janela(pai);
    janela.exec();
}

} // namespace kalvo
