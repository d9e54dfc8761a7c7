// The NF-e editor form's actions: the footer's and the registries' buttons, the grid's clicks
// and the keys the form takes before its controls.

#include "nfe_form/tela/uFrmCadNFe.h"
#include "nfe_form/tela/uFrmCadNFeInterno.h"

#include "log/uLogOperacao.h"
#include "nfe_form/tela/uPainelLancamentoNFe.h"
#include "shell/theme/fields/uAbasBS.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QTabWidget>
#include <QToolTip>

namespace kalvo {

namespace {

const QString kSomenteTarvela = QStringLiteral("Somente via Tarvela!");
const QString kDicaItemOrigem =
    QStringLiteral("Numero de ORDEM do item na nota que esta sendo devolvida: 1 para o primeiro item da nota, 2 para o "
                   "segundo, e assim por diante.\r\nNao e o codigo do produto nem o codigo de barras.");

} // namespace

void TfrmCadNFe::btnGravarClick()
{
    // Copied right before Gravar, so the editor works with the panel's state at this moment and
    // not an earlier one.
    d->editor->LancamentoHabilitado = Panel5->isEnabled();
    d->editor->Gravar();
    AtualizarBotoes();
}

void TfrmCadNFe::btnTransmitirClick()
{
    // The action is plugged in from outside; with none set the buttons are still refreshed.
    if (AoTransmitir)
        AoTransmitir();
    AtualizarBotoes();
}

void TfrmCadNFe::SomenteViaTarvela()
{
    caixas.aviso(QStringLiteral("Atenção"), kSomenteTarvela);
}

// Opens the product registry for the note. Working on the local copy, or having no registry
// plugged in, ends with a message before anything is logged or disabled.
void TfrmCadNFe::btnProdutosClick()
{
    if (caixas.naCopia()) {
        caixas.aviso(QStringLiteral("Sem o servidor"),
                     QStringLiteral("Sem o servidor não dá para cadastrar produto: a NF-e sai com os produtos que já "
                                    "estão no cadastro."));
        return;
    }
    const auto& cadastrar = LigacoesCadastroNFe().CadastrarProduto;
    if (!cadastrar) {
        caixas.aviso(QStringLiteral("Atenção"),
                     QStringLiteral("O cadastro de produtos ainda não faz parte deste programa."));
        return;
    }
    LogPasso(kAreaCadNFe, QStringLiteral("cadastro de produto pela nota (F7)"),
             QStringLiteral("NF-e ") + d->editor->qryVenda().campo(QStringLiteral("NUMERO")).comoTexto());
    // Disabled while the registry is open, so it has to be enabled again on the normal path and in
    // the handler before the rethrow.
    btnProdutos->setEnabled(false);
    try {
        cadastrar(this);
    } catch (const std::exception& e) {
        btnProdutos->setEnabled(true);
        LogErro(kAreaCadNFe, QStringLiteral("cadastro de produto pela nota (F7)"), QString::fromUtf8(e.what()));
        throw;
    }
    btnProdutos->setEnabled(true);
    // Reached only when the registry returned normally; the handler above rethrows.
    d->editor->FormActivate();
}

void TfrmCadNFe::btnPessoasClick()
{
    if (caixas.naCopia()) {
        caixas.aviso(QStringLiteral("Sem o servidor"),
                     QStringLiteral("Sem o servidor não dá para cadastrar cliente: a NF-e sai para um cliente que já "
                                    "está no cadastro."));
        return;
    }
    const auto& cadastrar = LigacoesCadastroNFe().CadastrarPessoa;
    if (!cadastrar) {
        caixas.aviso(QStringLiteral("Atenção"),
                     QStringLiteral("O cadastro de pessoas ainda não faz parte deste programa."));
        return;
    }
    btnPessoas->setEnabled(false);
    // Shared by both ways out: the client lists are read again and the button comes back even when
    // the registry throws, unlike in btnProdutosClick.
    const auto depois = [this] {
        d->editor->CarregarListaClientes();
        CarregarListas();
        btnPessoas->setEnabled(true);
    };
    try {
        cadastrar(this);
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

void TfrmCadNFe::btBuscarClienteClick()
{
    const auto& consultar = LigacoesCadastroNFe().ConsultarCliente;
    if (!consultar) {
        caixas.aviso(QStringLiteral("Atenção"),
                     QStringLiteral("A busca de clientes ainda não faz parte deste programa."));
        return;
    }
    const std::optional<qint64> cliente = consultar(this);
    db::ConsultaDados& v = d->editor->qryVenda();
    // An empty result, a zero or a negative id counts as no choice. The sale must also be open
    // with a row, or there is nothing to assign to.
    if (!cliente || *cliente <= 0 || !v.ativo() || v.vazio())
        return;
    // The row has to be in edit state before a field is set.
    v.editar();
    v.campo(QStringLiteral("ID_CLIENTE")).definir(*cliente);
    // Called by hand because the client was set by code and not entered through a control.
    d->editor->cbEmpresaExit();
}

void TfrmCadNFe::Ajuda(const QString& referencia)
{
    pergunta = referencia;
    caixas.info(QStringLiteral("Resposta do assistente"), d->dados.GptGestor(referencia));
}

void TfrmCadNFe::ExcluirItemDaGrade()
{
    db::ConsultaDados& q = d->editor->qryItem();
    // Items can be removed only in situation "1"; in others the request ends without a message, as
    // it does on an empty grid.
    if (d->situacao() != QLatin1String("1") || !q.ativo() || q.vazio())
        return;
    if (caixas.confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem certeza que deseja Excluir Item ?"),
                         QStringLiteral("Não"), QStringLiteral("Sim")))
        q.excluir();
}

void TfrmCadNFe::ItemClicadoDuasVezes()
{
    // Permission comes first, so a user who is not a supervisor gets the message even when the
    // grid is empty.
    if (!d->dados.eSupervisor) {
        caixas.aviso(QStringLiteral("Atenção"),
                     QStringLiteral("Usuário não tem permissão para alterar os dados cadastrais do produto!"));
        return;
    }
    db::ConsultaDados& q = d->editor->qryItem();
    if (!q.ativo() || q.vazio())
        return;
    const auto& editar = LigacoesCadastroNFe().EditarProduto;
    if (!editar) {
        caixas.aviso(QStringLiteral("Atenção"),
                     QStringLiteral("O cadastro de produtos ainda não faz parte deste programa."));
        return;
    }
    editar(this, q.campo(QStringLiteral("ID_PRODUTO")).comoInteiro());
    // Brings the editor up to date with what may have changed in the registry; skipped when editar
    // throws.
    d->editor->FormActivate();
}

// TeclaDoEditorNFe decides from the key and the form's state what to do, and this method carries
// it out. The return value comes from Consumida, not from the action, so the caller must rely on
// it to know whether the key goes on.
bool TfrmCadNFe::Tecla(int tecla)
{
    const TTeclaNFe t = TeclaDoEditorNFe(tecla, d->estadoDasTeclas());
    switch (t.Acao) {
    case TAcaoTeclaNFe::Gravar:
        btnGravarClick();
        break;
    case TAcaoTeclaNFe::Transmitir:
        btnTransmitirClick();
        break;
    case TAcaoTeclaNFe::Imprimir:
        MostrarEscolhaImpressao();
        break;
    case TAcaoTeclaNFe::PesquisarProduto:
        d->editor->PesquisarProduto();
        break;
    case TAcaoTeclaNFe::Importar:
    case TAcaoTeclaNFe::Transportadora:
        SomenteViaTarvela();
        break;
    case TAcaoTeclaNFe::Produtos:
        btnProdutosClick();
        break;
    case TAcaoTeclaNFe::Espelho:
        if (AoEspelho)
            AoEspelho();
        break;
    case TAcaoTeclaNFe::Pessoas:
        btnPessoasClick();
        break;
    case TAcaoTeclaNFe::Lancamento:
        // The page is switched and the tabs brought in line before the focus moves, since a field
        // on a hidden page cannot take it.
        MostrarPagina(PageControl2, 0);
        SincronizarAbas();
        painelLancamento->FocarProduto();
        break;
    case TAcaoTeclaNFe::EsconderLista:
        if (EsconderListaDeBusca)
            EsconderListaDeBusca();
        painelLancamento->FocarProduto();
        break;
    case TAcaoTeclaNFe::Sair:
        close();
        break;
    case TAcaoTeclaNFe::FecharEscolha:
        FecharEscolhaImpressao();
        break;
    case TAcaoTeclaNFe::Nenhuma:
        break;
    }
    return t.Consumida;
}

// Takes the header's tooltip and the keys before the controls see them. True swallows the event
// and false lets it go on. The order matters: the form's shortcuts come first, then Enter, then
// the keys that would add a grid row.
bool TfrmCadNFe::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == DBGridEh1->horizontalHeader() && e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const int coluna = DBGridEh1->horizontalHeader()->logicalIndexAt(h->pos());
        // Chosen by field name and not by position, so the tip stays with ITEM_REF if the columns
        // are moved. Other columns return false and keep their normal tooltip.
        if (TColunaBS* c = DBGridEh1->Coluna(coluna); c && c->NomeDoCampo() == QLatin1String("ITEM_REF")) {
            QToolTip::showText(h->globalPos(), kDicaItemOrigem, DBGridEh1);
            return true;
        }
        return false;
    }
    // Key events may also arrive at objects that are not widgets, and the cast below needs one.
    if (e->type() != QEvent::KeyPress || !alvo->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(alvo);
    // isAncestorOf is false for the form itself, hence the separate comparison.
    if (w != this && !isAncestorOf(w))
        return false;
    // A box of another window over this one (a dialog it opened) is left alone.
    if (w->window() != this)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (Tecla(k->key()))
        return true;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Buttons keep Enter for themselves, and so do the controls that enterProprio names.
        // Elsewhere it works like Tab.
        if (d->enterProprio(w) || qobject_cast<TBotaoBS*>(w))
            return false;
        focusNextChild();
        return true;
    }
    // The grid moves with Down, Insert and Tab but never appends a row on them.
    if (w == DBGridEh1 || DBGridEh1->isAncestorOf(w)) {
        db::ConsultaDados& q = d->editor->qryItem();
        // Rows count from 0: with five items linhaAtual 4 is the last, as 4 >= 5 - 1. A closed or
        // empty set counts as being on the last row, so Down is swallowed there too.
        const bool ultima = !q.ativo() || q.vazio() || q.linhaAtual() >= q.quantidade() - 1;
        if (k->key() == Qt::Key_Insert || (k->key() == Qt::Key_Down && ultima))
            return true;
    }
    return false;
}

} // namespace kalvo
