/*
 * Joins the sale screen's controls to the sale logic: typed text, keys, buttons and grid rows on
 * one side, the open sale, product search, item insertion, hold, cancellation and payment on the
 * other. An Impl owns or points to the parts and gives the live search and the Enter key sets of
 * small callbacks, so those two choose the order of the steps and the code here carries them out.
 * The steps share the product search, the in-memory rows of the drop-down grid and the last
 * package found. The constructor wires the controls, Preparar creates the search once the data
 * module exists, and AbrirVenda then finds or opens the sale.
 */
#include "sale/tela/uVendaNaTela.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"
#include "platform/db/Valor.h"
#include "sale/tela/uBuscaAoDigitar.h"
#include "sale/tela/uBuscaNaTela.h"
#include "sale/tela/uDeliveryNaTela.h"
#include "sale/tela/uEnterDaLinha.h"
#include "sale/tela/uTelaKalvo.h"
#include "sale/tela/uLinhaDeEntradaNaTela.h"
#include "sale/tela/uMesasNaTela.h"
#include "sale/tela/uPedidosNaTela.h"
#include "sale/tela/uServidorNaJanela.h"
#include "sale/tela/uTecladoDaVenda.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uTransfComanda.h"
#include "sale/uCancelamentoDaVenda.h"
#include "sale/uEntradaDaVenda.h"
#include "sale/uPrecoVenda.h"
#include "sale/uEsperaDaVenda.h"
#include "sale/uInsereItem.h"
#include "sale/uItensDaVenda.h"
#include "sale/uLayoutValorBalanca.h"
#include "sale/uLinhaDoProduto.h"
#include "sale/uPassagemAoPagamento.h"
#include "sale/uPesquisaProduto.h"
#include "sale/uTransferenciaDeMesa.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/base/uControleBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/uDialogo.h"
#include "shell/uFormMensagem.h"
#include "shell/uNoHandler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <algorithm>
#include <optional>

namespace kalvo {

// The drop-down takes the arrows while it is on screen; otherwise they walk the sale's items.
TAlvoDaSeta AlvoDaSeta(bool gradeDeBuscaVisivel) { return gradeDeBuscaVisivel ? TAlvoDaSeta::Busca : TAlvoDaSeta::Itens; }

// Moves one row and stops at the ends without wrapping: with 5 rows, down from 4 stays at 4 and up
// from 0 stays at 0. With no current row (a negative index) either arrow lands on row 0. An empty
// set gives -1, which the caller takes as "do not move".
int LinhaDaSeta(int atual, int linhas, bool descer)
{
    if (linhas <= 0)
        return -1;
    const int destino = atual < 0 ? 0 : atual + (descer ? 1 : -1);
    return std::clamp(destino, 0, linhas - 1);
}

// Replaces what follows the first asterisk and keeps the part up to it: "3*arr" with the
// description "ARROZ" gives "3*ARROZ", while "arr" gives just "ARROZ". A prefix the operator typed
// thus survives the choice of a row.
QString TextoDaLinhaEscolhida(const QString& campo, const QString& descricao)
{
    const qsizetype asterisco = campo.indexOf(u'*');
    return (asterisco < 0 ? QString() : campo.left(asterisco + 1)) + descricao;
}

namespace {

const QString kArea = QStringLiteral("Kalvo");

// A page that is neither the tables nor the delivery counts as the counter.
TAbaVenda AbaDe(TPaginaVenda p)
{
    return p == TPaginaVenda::Mesas ? avMesas : p == TPaginaVenda::Delivery ? avDelivery : avCaixa;
}

// Only a capital "S", with or without blanks around it, counts as yes; an empty text or another
// letter is no.
bool Sim(const db::Valor& v) { return v.comoTexto().trimmed() == u"S"; }

// What the hand-over, the hold and the cancellation ask of the screen beyond the sale-screen
// interface: the shell's boxes, the form's grids and photo, the cash register through its hook.
class TDialogosDaTela : public ITelaDoFechamento, public ITelaDoCancelamento, public ITelaDaEspera {
public:
    TDialogosDaTela(ITelaKalvo& tela, std::function<void()> limparBusca) : FTela(tela), FLimparBusca(std::move(limparBusca)) {}
    // Given after construction, because the item dialogs are created later, in the Impl's body.
    // The pointer is borrowed and may be null.
    void DefinirItens(ITelaDeItens* itens) { FItens = itens; }
    // Borrowed, like the delivery pointer below. Both are null until the screen's constructor
    // fills them, and the overrides that use them do nothing in the meantime.
    TMesasNaTela* mesas = nullptr;
    void LiberarMesaAtual() override
    {
        if (mesas)
            mesas->LiberarMesaConcluida();
    }
    void LiberarMesaCancelada() override
    {
        if (mesas)
            mesas->LiberarMesaCancelada();
    }
    std::function<bool()> importar;
    bool AbrirImportacao() override { return importar && importar(); }

    bool Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao) override
    {
        TOpcoesConfirmar o;
        o.sim = sim;
        o.nao = nao;
        // The namespace is spelled out because the member of the same name hides the free
        // function; the same holds for PedirTexto and MostrarSucesso below.
        return kalvo::Confirmar(titulo, texto, o);
    }
    // Without item dialogs nobody can be asked, so the answer is a refusal. PedirMotivo below
    // follows the same rule.
    bool Autorizar(const QString& motivo) override { return FItens && FItens->Autorizar(motivo); }
    bool PedirMotivo(const QString& titulo, const QString& texto, QString& motivo) override
    {
        return FItens && FItens->PedirMotivo(titulo, texto, motivo);
    }
    bool PedirTexto(const QString& titulo, const QString& pergunta, QString& texto) override
    {
        return kalvo::PedirTexto(titulo, pergunta, texto);
    }
    void MostrarSucesso(const QString& titulo, const QString& texto) override { kalvo::MostrarSucesso(titulo, texto); }
    bool CaixaDoUsuarioAberto() override
    {
        const auto& f = LigacoesVendaNaTela().CaixaDoUsuarioAberto;
        return !f || f(); // without the register module a terminal sells as one that is open
    }
    void AbrirCaixa() override
    {
        if (const auto& f = LigacoesVendaNaTela().AbrirCaixa)
            f();
    }
    void RedefinirFotoDoProduto() override
    {
        // The photo label is not among the screen interface's controls, so it is found by its
        // object name; a form without it is accepted.
        if (auto* foto = FTela.findChild<QLabel*>(QStringLiteral("Image2")))
            foto->clear();
    }
    void FecharPesquisaDeProduto() override { FLimparBusca(); }
    TDeliveryNaTela* delivery = nullptr;
    void LimparClienteDelivery() override
    {
        if (delivery)
            delivery->Cliente().LimparClienteDelivery();
    }
    void FocarTelefoneDelivery() override
    {
        if (delivery)
            delivery->FocarFone();
    }
    void LimparTelefoneDelivery() override
    {
        if (delivery)
            delivery->DefinirFoneSemBusca({});
    }
    void RedefinirAba() override { LimparClienteDelivery(); }
    void FocarGradeDaAba() override
    {
        // The list and totals are refreshed even when the grid turns out to be unable to take the
        // focus.
        FTela.AtualizarItensETotais();
        TGradeBS* g = FTela.PaginaAtiva() == TPaginaVenda::Mesas      ? FTela.DBGridR
                      : FTela.PaginaAtiva() == TPaginaVenda::Delivery ? FTela.DBGridD
                                                                      : FTela.DBGridP;
        // A missing, disabled or hidden grid leaves the focus where it is.
        if (g && g->isEnabled() && g->isVisible())
            g->setFocus();
    }

private:
    ITelaKalvo& FTela;
    std::function<void()> FLimparBusca;
    ITelaDeItens* FItens = nullptr;
};

// The arrows of the product fields move a grid's current row, never the text cursor.
class TSetasDaEntrada : public QObject {
public:
    // The screen is the parent and deletes this filter. The two data sets are held by reference,
    // so they must last as long as key events can arrive.
    TSetasDaEntrada(ITelaKalvo& tela, db::ConjuntoDados& busca, db::ConjuntoDados& itens)
        : QObject(&tela), FTela(tela), FBusca(busca), FItens(itens)
    {
        for (QLineEdit* campo : {tela.EdtProdutoP, tela.edtProdutoR, tela.edtProdutoD})
            if (campo)
                campo->installEventFilter(this);
    }

protected:
    // Up and Down are consumed even when the set is closed or empty, so the line edit does not
    // react to them. Other keys and events pass through untouched.
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k != Qt::Key_Up && k != Qt::Key_Down)
            return false;
        (void)alvo;
        // The page in front picks the grid, not the field that received the key. Both the
        // drop-down's rows and the sale's items are moved through their data sets; the grid is
        // only asked whether it is visible.
        TGradeBS* grade = FTela.PaginaAtiva() == TPaginaVenda::Mesas      ? FTela.DBGridBuscaR
                          : FTela.PaginaAtiva() == TPaginaVenda::Delivery ? FTela.DBGridBuscaD
                                                                          : FTela.DBGridBuscaP;
        db::ConjuntoDados& c = AlvoDaSeta(grade && grade->isVisible()) == TAlvoDaSeta::Busca ? FBusca : FItens;
        if (c.ativo()) {
            const int linha = LinhaDaSeta(c.linhaAtual(), c.quantidade(), k == Qt::Key_Down);
            if (linha >= 0)
                c.irPara(linha);
        }
        return true;
    }

private:
    ITelaKalvo& FTela;
    db::ConjuntoDados& FBusca;
    db::ConjuntoDados& FItens;
};

// Double click or Enter on a search grid row puts its description into the page's product field,
// which starts a new live search.
class TEscolhaNaBusca : public QObject {
public:
    // Also a child of the screen. One filter and one double-click connection serve whichever of
    // the three search grids the form has, since they show the same rows.
    TEscolhaNaBusca(ITelaKalvo& tela, db::ConjuntoDados& busca) : QObject(&tela), FTela(tela), FBusca(busca)
    {
        for (TGradeBS* g : {tela.DBGridBuscaP, tela.DBGridBuscaR, tela.DBGridBuscaD})
            if (g) {
                g->installEventFilter(this);
                QObject::connect(g, &QAbstractItemView::doubleClicked, this, [this] { Escolher(); });
            }
    }

protected:
    // Only Return and Enter are taken; the arrows and other keys stay with the grid's own
    // navigation.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter)
            return false;
        Escolher();
        return true;
    }

private:
    void Escolher()
    {
        if (!FBusca.ativo() || FBusca.linhaAtual() < 0)
            return;
        // Built before the field is written, because the prefix to keep is read from the text
        // still in it.
        const QString texto = TextoDaLinhaEscolhida(FTela.TextoDoCampo(TCampoEntrada::Produto),
                                                    FBusca.campo(QStringLiteral("DESCRICAO")).comoTexto());
        // On the tables and delivery pages the drop-down closes before the field is filled; on the
        // counter the grid is left as it is.
        if (FTela.PaginaAtiva() != TPaginaVenda::Caixa)
            for (TGradeBS* g : {FTela.DBGridBuscaR, FTela.DBGridBuscaD})
                if (g)
                    g->hide();
        FTela.DefinirCampo(TCampoEntrada::Produto, texto);
        FTela.Refocar();
    }

    ITelaKalvo& FTela;
    db::ConjuntoDados& FBusca;
};

// The item changes' dialogs as the program binds them, with the item bar's held "+" and "-"
// read from the form.
class TItensDaBarra : public ITelaDeItens {
public:
    // Takes ownership of the program's dialogs, which must not be null: the overrides forward to
    // them without a test.
    TItensDaBarra(std::unique_ptr<ITelaDeItens> base, const ITelaKalvo& tela) : FBase(std::move(base)), FTela(tela) {}
    bool Autorizar(const QString& motivo) override { return FBase->Autorizar(motivo); }
    bool PedirMotivo(const QString& titulo, const QString& texto, QString& motivo) override
    {
        return FBase->PedirMotivo(titulo, texto, motivo);
    }
    bool Confirmar(const QString& titulo, const QString& texto) override { return FBase->Confirmar(titulo, texto); }
    void MostrarInfo(const QString& titulo, const QString& texto) override { FBase->MostrarInfo(titulo, texto); }
    Currency PedirDesconto(const QString& descricao, Currency precoAtual, double limitePercentual) override
    {
        return FBase->PedirDesconto(descricao, precoAtual, limitePercentual);
    }
    Currency PedirNovoPreco(const QString& descricao, Currency precoPadrao) override
    {
        return FBase->PedirNovoPreco(descricao, precoPadrao);
    }
    // Either source is enough: the form's own held button, or whatever the wrapped dialogs report.
    bool BotaoSegurado() const override { return FTela.BotaoDeUnidadeSegurado() || FBase->BotaoSegurado(); }
    void AbrirRemocao(TItensDaVenda& itens) override { FBase->AbrirRemocao(itens); }

private:
    std::unique_ptr<ITelaDeItens> FBase;
    const ITelaKalvo& FTela;
};

} // namespace

struct TVendaNaTela::Impl {
    // The search table is cast without a check, so it must be the in-memory table that
    // CriarGradeDeBusca makes. The dialogs come before the hand-over, the cancellation and the
    // hold, which take them, and the hold also takes the hand-over. The lambda given to the
    // dialogs captures this object but is only kept here, to be called later.
    Impl(ITelaKalvo& t, TVendaKalvo& v, TTecladoDoCaixa& k, db::ConjuntoDados& g)
        : tela(t), venda(v), teclado(k), grade(static_cast<db::TabelaMemoria&>(g)),
          dialogos(t, [this] { FecharBusca(); }), insercao(t, v), passagem(t, dialogos, v), cancelamento(t, dialogos, v),
          espera(t, dialogos, v, passagem), timer(&t)
    {
        // Both the hook and what it returns may be empty. The item dialogs then stay null, the
        // item changes below are not created, and LigarTeclas leaves the item keys unbound.
        if (const auto& criar = LigacoesVendaNaTela().CriarTelaDeItens)
            if (auto base = criar())
                telaDeItens = std::make_unique<TItensDaBarra>(std::move(base), t);
        dialogos.DefinirItens(telaDeItens.get());
        dialogos.importar = [this] {
            // The hook is looked up when the import is asked for, so one that is set after
            // construction still works; an unset one answers false.
            const auto& f = LigacoesVendaNaTela().AbrirImportacao;
            return f && f(venda);
        };
        if (telaDeItens)
            itens = std::make_unique<TItensDaVenda>(t, *telaDeItens, v, insercao);
    }

    ITelaKalvo& tela;
    TVendaKalvo& venda;
    TTecladoDoCaixa& teclado;
    db::TabelaMemoria& grade;
    // From here to the hold, the declaration order is the construction order, and it has to follow
    // who takes whom: moving a member above one that it receives would hand it an object not yet
    // built.
    TDialogosDaTela dialogos;
    TInsercaoDeItem insercao;
    TPassagemAoPagamento passagem;
    TCancelamentoDaVenda cancelamento;
    TEsperaDaVenda espera;
    std::unique_ptr<ITelaDeItens> telaDeItens;
    std::unique_ptr<TItensDaVenda> itens;
    TMesasNaTela* mesas = nullptr; // owned by the form
    std::unique_ptr<TPedidosNaTela> pedidos;
    // Goes before the form: it lets go of the form's list and phone field.
    std::unique_ptr<TDeliveryNaTela> delivery;
    // Set by the first AbrirVenda, so later calls do not wire the tables or configure their
    // refresh again.
    bool mesasConfiguradas = false;
    std::unique_ptr<TPesquisaProduto> pesquisa;
    TTimerDaBusca timer;
    std::unique_ptr<TBuscaAoDigitar> busca;
    std::unique_ptr<TEnterDaLinha> enter;
    std::unique_ptr<TLinhaDeEntradaNaTela> linha;
    // Scale label settings of the company, read by Preparar; default values until then. Both the
    // lookup of an entry and the filling of the line use them.
    TEtiquetaDaEmpresa etiqueta;
    QString pesquisaPorParte;
    // The package found by the last lookup of an entry. The lookup sets it, Selecionar copies it
    // into the insertion's state, and it is dropped when a new lookup starts or after an
    // insertion, so that one product's package does not reach the next line.
    std::optional<TEmbalagemAchada> embalagem;
    // Last: it holds the cancellation and the sale, and leaves the form before them.
    std::unique_ptr<TServidorNaJanela> servidor;

    // Closes the drop-downs of all three pages, not just the one in front, so none stays open on a
    // page the operator has left.
    void FecharBusca()
    {
        for (TGradeBS* g : {tela.DBGridBuscaP, tela.DBGridBuscaR, tela.DBGridBuscaD})
            if (g)
                g->hide();
    }
    TGradeBS* GradeDaPagina() const
    {
        return tela.PaginaAtiva() == TPaginaVenda::Mesas      ? tela.DBGridBuscaR
               : tela.PaginaAtiva() == TPaginaVenda::Delivery ? tela.DBGridBuscaD
                                                              : tela.DBGridBuscaP;
    }
    // Being on screen is not enough: there must also be rows, because the Enter step goes on to
    // read the current row's code.
    bool GradeVisivel() const
    {
        TGradeBS* g = GradeDaPagina();
        return g && g->isVisible() && grade.ativo() && !grade.vazio();
    }
    void MostrarBusca(bool mostrar)
    {
        TGradeBS* g = GradeDaPagina();
        if (!g)
            return;
        // A request to show the grid with no rows hides it instead, so an empty box does not cover
        // the page.
        g->setVisible(mostrar && grade.ativo() && !grade.vazio());
        if (g->isVisible())
            g->raise();
    }

    // The lookups run over the open sale's company and customer; a sale is opened when none is.
    bool GarantirVenda()
    {
        // Before Preparar there is no product search: no sale is opened and callers are told to
        // stop.
        if (!pesquisa)
            return false;
        // On the tables page a sale is made only for an occupied table, holding it first.
        if (venda.VendaCarregada() == 0 && mesas && tela.PaginaAtiva() == TPaginaVenda::Mesas)
            mesas->CarregarVendaDaMesa();
        else if (venda.VendaCarregada() == 0)
            venda.VendaExiste();
        // The search gets the sale's company and customer on each call, since either may have
        // changed since the last one. With no sale loaded it gets an empty value, so that those of
        // an earlier sale do not linger.
        const auto& v = venda.qryVenda();
        if (venda.VendaCarregada() == 0 || !v.ativo())
            pesquisa->DefinirVenda({});
        else
            pesquisa->DefinirVenda({int(v.campo(QStringLiteral("FKEMPRESA")).comoInteiro()),
                                    int(v.campo(QStringLiteral("ID_CLIENTE")).comoInteiro())});
        return venda.VendaCarregada() != 0;
    }

    // The search grid's rows from the product rows, priced for this entry.
    void EncherGrade(const QString& entrada)
    {
        // Rebuilds the rows from nothing, so an empty result also empties the grid. The price is
        // not copied like the other columns: it is worked out for each row from the entry and the
        // quantity now in the field.
        grade.esvaziar();
        const QString qtd = tela.TextoDoCampo(TCampoEntrada::Quantidade);
        for (int i = 0; i < pesquisa->Linhas(); ++i) {
            grade.acrescentar();
            for (const char* c : {"CODIGO", "CODBARRA", "DESCRICAO", "UNIDADE", "QTD_ATUAL", "QTD_FISCAL", "LOCALIZACAO"})
                grade.campo(QString::fromLatin1(c)).definir(pesquisa->Campo(QString::fromLatin1(c), i));
            grade.campo(QStringLiteral("VIRTUAL_PRECO")).definirMoeda(pesquisa->PrecoVirtual(i, entrada, qtd));
            grade.gravar();
        }
        // The refill ends on the first row, and the Enter step relies on that: there, a row index
        // above 0 means that the operator moved to it.
        if (!grade.vazio())
            grade.primeiro();
    }

    // Only the text part of the entry is searched. When that part is blank, nothing is searched
    // and the old rows stay; when a search finds nothing, the rows are emptied and the answer is
    // false. The price field is adjusted only when there is a product to go by.
    bool BuscarDescricao(const QString& entrada)
    {
        if (!pesquisa)
            return false;
        const QString texto = TextoDeBusca(entrada).vPesquisa.trimmed();
        if (texto.isEmpty())
            return false;
        const int n = pesquisa->BuscarPorDescricao(texto, pesquisaPorParte);
        EncherGrade(entrada);
        if (n > 0)
            AjustarCampoPreco();
        return n > 0;
    }

    // A missing data module, a closed company query and an unknown column all give an empty text,
    // so callers treat them as a setting that was not filled in.
    QString DaEmpresa(const char* coluna) const
    {
        const db::Campo* f = Dados && Dados->qryEmpresa().ativo() ? Dados->qryEmpresa().acharCampo(QLatin1String(coluna))
                                                                   : nullptr;
        return f ? f->comoTexto().trimmed() : QString();
    }
    // Read from the first product row. With no product loaded the text is empty, and the price
    // lock is then decided without a product.
    QString PrecoVariavel() const
    {
        return pesquisa && pesquisa->Linhas() > 0 ? pesquisa->Campo(QStringLiteral("PRECO_VARIAVEL")).comoTexto()
                                                  : QString();
    }
    // Only "N" turns quick cash off; an empty or missing setting counts as "S". Preparar applies
    // the same rule to the Enter key, and the two must agree.
    QString CaixaRapidoDaEmpresa() const
    {
        return DaEmpresa("CAIXA_RAPIDO") == u"N" ? QStringLiteral("N") : QStringLiteral("S");
    }
    QLineEdit* PrecoDaPagina() const
    {
        return tela.PaginaAtiva() == TPaginaVenda::Mesas      ? tela.edtPrecoR
               : tela.PaginaAtiva() == TPaginaVenda::Delivery ? tela.EdtPrecoD
                                                              : tela.edtPrecoP;
    }
    // A variable-price product is priced by the operator: its price fields open even where
    // prices are locked, and quick cash shows the entry line's cells for it.
    void AtualizarModoRapido()
    {
        const QString variavel = PrecoVariavel();
        const bool travado = TravarPreco(DaEmpresa("BLOQUEAR_PRECO"), variavel);
        // The fields of all three pages get the same lock, so it still holds after a change of
        // page.
        for (QLineEdit* p : {tela.edtPrecoP, tela.edtPrecoR, tela.EdtPrecoD})
            if (p)
                p->setReadOnly(travado);
        tela.AjustarCaixaRapido(ModoCaixaRapido(CaixaRapidoDaEmpresa(), variavel));
    }
    void AjustarCampoPreco()
    {
        // Has to run first: it sets the price fields by the general lock, and the rule below then
        // overrides the field of the page in front. In the other order the finer rule would be
        // lost.
        AtualizarModoRapido();
        QLineEdit* preco = PrecoDaPagina();
        if (!preco)
            return;
        // A product counts as chosen only with a positive code and some text in the product field;
        // rows left from an earlier search are not enough once the field is blank.
        const bool comProduto = pesquisa && pesquisa->Linhas() > 0
                                && pesquisa->Campo(QStringLiteral("CODIGO")).comoInteiro() > 0
                                && !tela.TextoDoCampo(TCampoEntrada::Produto).trimmed().isEmpty();
        preco->setReadOnly(CampoDoPrecoSomenteLeitura(CaixaRapidoDaEmpresa(), DaEmpresa("BLOQUEAR_PRECO"),
                                                      PrecoVariavel(), comProduto));
    }

    // Fills the entry line from the first product row and records in the insertion's state what
    // the fields cannot show: the label's total, the package and the quick cash mode. With no
    // product loaded, neither the fields nor the state change.
    void Selecionar(const QString& entrada)
    {
        if (!pesquisa || pesquisa->Linhas() == 0)
            return;
        const TPaginaVenda pagina = tela.PaginaAtiva();
        TProdutoDaLinha p;
        // The price and the current texts are read before any field is written, so the calculation
        // works on the line as the operator left it and not on one half rewritten.
        p.Preco = pesquisa->PrecoVirtual(0, entrada, tela.TextoDoCampo(TCampoEntrada::Quantidade));
        p.PrefixoBalanca = pesquisa->Campo(QStringLiteral("PREFIXO_BALANCA")).comoTexto();
        p.Unidade = pesquisa->Campo(QStringLiteral("UNIDADE")).comoTexto();
        p.Grade = Sim(pesquisa->Campo(QStringLiteral("GRADE")));
        TEmbalagemDaLinha emb;
        if (embalagem)
            emb = {embalagem->Auxiliar, embalagem->Preco, embalagem->Quantidade};
        TCamposDaLinha atuais;
        atuais.Quantidade = tela.TextoDoCampo(TCampoEntrada::Quantidade);
        atuais.Preco = tela.TextoDoCampo(TCampoEntrada::Preco);
        atuais.Total = tela.TextoDoCampo(TCampoEntrada::Total);
        const TLinhaPreenchida l = PreencherLinhaDoProduto(p, entrada, AbaDe(pagina), atuais, etiqueta, emb);
        tela.DefinirCampo(TCampoEntrada::Quantidade, l.Campos.Quantidade);
        tela.DefinirCampo(TCampoEntrada::Preco, l.Campos.Preco);
        tela.DefinirCampo(TCampoEntrada::Total, l.Campos.Total);
        TEstadoDoItem& e = insercao.Estado();
        // The package values are written even when there is no package, as empty text, false or
        // zero; otherwise those of the previous product would stay in the state.
        e.FTotalEtiquetaPreco = l.TotalEtiquetaPreco;
        e.FEmbalagemAuxiliarAtual = embalagem ? embalagem->Auxiliar : QString();
        e.FEmbalagemEANTribAtual = embalagem && embalagem->EANTributavel;
        e.FEmbalagemPrecoAtual = embalagem ? embalagem->Preco : Currency();
        e.FEmbalagemQuantidadeAtual = embalagem ? embalagem->Quantidade : 0;
        // Taken from the Enter key's current mode rather than from the company's column; before
        // that object exists the answer is "N".
        e.ehCaixaRapido = enter && enter->CaixaRapido() ? QStringLiteral("S") : QStringLiteral("N");
    }

    // Gives the Enter key the three flags it may branch on. With no product loaded, the result is
    // returned as constructed.
    TProdutoDoEnter Produto() const
    {
        TProdutoDoEnter r;
        if (!pesquisa || pesquisa->Linhas() == 0)
            return r;
        r.grade = Sim(pesquisa->Campo(QStringLiteral("GRADE")));
        r.serial = Sim(pesquisa->Campo(QStringLiteral("SERIAL")));
        r.precoVariavel = Sim(pesquisa->Campo(QStringLiteral("PRECO_VARIAVEL")));
        return r;
    }

    // Launches the first product row with the texts now in the page's fields, so Selecionar must
    // have filled them before. Afterwards the package is dropped and the drop-downs close, ready
    // for the next entry.
    void Inserir(const QString& entrada)
    {
        if (!pesquisa || pesquisa->Linhas() == 0)
            return;
        const TProdutoDoItem p = ProdutoDaPesquisa(*pesquisa);
        // The screen has an observation field for the tables and one for the delivery, but none
        // for the counter.
        const QString obs = tela.PaginaAtiva() == TPaginaVenda::Caixa ? QString() : tela.TextoDoCampo(TCampoEntrada::Observacao);
        insercao.InsereItem(&p, entrada, obs, ValorDoCampo(tela.TextoDoCampo(TCampoEntrada::Preco)),
                            QuantidadeDoCampo(tela.TextoDoCampo(TCampoEntrada::Quantidade)),
                            ValorDoCampo(tela.TextoDoCampo(TCampoEntrada::Total)));
        embalagem.reset();
        FecharBusca();
    }

    void FocarQuantidade()
    {
        QLineEdit* q = tela.PaginaAtiva() == TPaginaVenda::Mesas      ? tela.edtQtdR
                       : tela.PaginaAtiva() == TPaginaVenda::Delivery ? tela.EdtQtdD
                                                                      : tela.edtQtdP;
        if (q && q->isEnabled()) {
            q->setFocus();
            // With the old quantity selected, the first digit typed replaces it.
            q->selectAll();
        }
    }

    void MostrarFoto(bool padrao)
    {
        auto* foto = tela.findChild<QLabel*>(QStringLiteral("Image2"));
        if (!foto)
            return;
        // Photos show unless the company turned them off; only for a product the entry names.
        const db::Campo* exibir = Dados && Dados->qryEmpresa().ativo()
                                      ? Dados->qryEmpresa().acharCampo(QStringLiteral("EXIBIR_FOTO_PRODUTO"))
                                      : nullptr;
        // A missing column counts as photos on, but a column that exists must hold "S": an empty
        // one turns them off.
        const bool mostra = !exibir || exibir->comoTexto().trimmed() == u"S";
        if (padrao || !mostra || tela.TextoDoCampo(TCampoEntrada::Produto).isEmpty() || !pesquisa ||
            pesquisa->Linhas() == 0) {
            // Cleared rather than left alone, so the photo of the previous product does not stand
            // beside a new entry.
            foto->clear();
            return;
        }
        const int produto = int(pesquisa->Campo(QStringLiteral("CODIGO")).comoInteiro());
        QPixmap imagem;
        // Empty or unreadable image data makes the load fail, so a product without a photo also
        // ends with an empty label.
        if (!imagem.loadFromData(pesquisa->FotoDoProduto(produto, venda.VendaCarregada()))) {
            foto->clear();
            return;
        }
        // Fitted inside the label with its proportions kept: a 400 by 200 picture in a 100 by 100
        // label becomes 100 by 50.
        foto->setPixmap(imagem.scaled(foto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    // What the Enter key can ask for, one callback per step. They capture this object, which owns
    // the Enter handler and so outlives it. Nothing here sets their order, but some lean on
    // others: localizar sets the package that selecionar reads, and inserir sends the fields that
    // selecionar filled.
    TPassosDoEnter PassosDoEnter()
    {
        TPassosDoEnter p;
        p.paradaSemServidor = [this] { return tela.AcaoParadaSemServidor(); };
        // The result of GarantirVenda is not used: the lookup goes on even when no sale could be
        // opened, then without a sale's company and customer.
        p.antesDaBusca = [this] {
            GarantirVenda();
            if (busca)
                busca->Adiantar();
        };
        // The parameter named pesquisa hides the member here: what gets logged is a text, not the
        // search object.
        p.sombra = [this](const QString& campo, const QString& pesquisa) {
            LogPasso(kArea, RegistroDaSombra(campo, etiqueta.Modelo, etiqueta.Prefixo, pesquisa));
        };
        p.localizar = [this](const QString& texto, const QString& entrada) {
            TAchadoDoEnter a;
            // Forgotten before the lookup, so that one which finds nothing, or cannot run, leaves
            // no package behind.
            embalagem.reset();
            if (!pesquisa)
                return a;
            const TProdutoPelaEntrada r = pesquisa->LocalizarProdutoPorEntrada(texto, entrada, etiqueta.Prefixo);
            a.achou = r.Achou;
            a.porEmbalagem = r.PorEmbalagem;
            // The lookup may answer with an entry of its own; when that is empty, the one that
            // came in is kept for the next steps.
            a.entrada = r.Entrada.isEmpty() ? entrada : r.Entrada;
            embalagem = r.Embalagem;
            return a;
        };
        p.buscarDescricao = [this](const QString& entrada) {
            // The row the arrows chose in the drop-down grid is the product Enter sells.
            const qint64 escolhido = GradeVisivel() && grade.linhaAtual() > 0 ? grade.campo(QStringLiteral("CODIGO")).comoInteiro() : 0;
            // Row 0 is no choice, because a refill leaves the grid there. With the arrows on row 2
            // and code 57 in it, product 57 is loaded and no text search runs; on row 0, or when
            // the code cannot be loaded, the description is searched instead.
            if (escolhido > 0 && pesquisa && pesquisa->CarregarProdutoPorCodigo(escolhido))
                return true;
            return BuscarDescricao(entrada);
        };
        p.lerPeso = [this] {
            // The scale is consulted only with a product loaded, and the screen is told whether
            // that product is sold by weight.
            if (pesquisa && pesquisa->Linhas() > 0)
                tela.LerPesoSeNecessario(Sim(pesquisa->Campo(QStringLiteral("PRODUTO_PESADO"))));
        };
        p.selecionar = [this](const QString& entrada) { Selecionar(entrada); };
        p.produto = [this] { return Produto(); };
        p.inserir = [this](const QString& entrada) { Inserir(entrada); };
        p.finalizar = [this] { passagem.btnFinalizaClick(); };
        p.naoEncontrado = [] { TFormMensagem::MostrarMensagem(QStringLiteral("PRODUTO NÃO ENCONTRADO")); };
        p.escolherGrade = [this] {
            if (pesquisa && pesquisa->Linhas() > 0)
                insercao.EscolherGradeELancar(ProdutoDaPesquisa(*pesquisa));
        };
        p.pedirSerie = [this] {
            if (!pesquisa || pesquisa->Linhas() == 0)
                return;
            const int serie = tela.EscolherSerie(int(pesquisa->Campo(QStringLiteral("CODIGO")).comoInteiro()),
                                                 pesquisa->Campo(QStringLiteral("DESCRICAO")).comoTexto());
            // Zero or less means that no serial was chosen, and nothing is launched. The number
            // goes into the insertion's state first, because Inserir does not receive it as an
            // argument.
            if (serie > 0) {
                insercao.Estado().vSerie = QString::number(serie);
                Inserir(tela.TextoDoCampo(TCampoEntrada::Produto));
            }
        };
        p.focarQuantidade = [this] { FocarQuantidade(); };
        p.modoRapido = [this] { AtualizarModoRapido(); };
        p.ajustarPreco = [this] { AjustarCampoPreco(); };
        return p;
    }

    // What the live search can ask for while the operator types. Unlike the Enter steps, the
    // lookups here stop when there is no sale to run them over.
    TPassosDaBusca PassosDaBusca()
    {
        TPassosDaBusca p;
        p.pagina = [this] { return tela.PaginaAtiva(); };
        p.semServidor = [] {
            const auto& naCopia = LigacoesVendaNaTela().NaCopia;
            // Working on the copy is not treated as being without a server, so the connection's
            // state matters only outside it. Both are asked again on each call.
            return !(naCopia && naCopia()) && TSentinelaConexao::Ler().Estado == esSemServidor;
        };
        p.prever = [this](const QString& entrada) {
            if (!GarantirVenda())
                return;
            pesquisa->PreverProduto(entrada);
            // Comes after the prediction, since the photo is that of the first product row it
            // leaves.
            MostrarFoto(false);
        };
        p.buscarDescricao = [this](const QString& texto) {
            // This step opens the grid only after a search with rows; closing it is left to the
            // gradeDeBusca step.
            if (GarantirVenda() && BuscarDescricao(texto))
                MostrarBusca(true);
        };
        p.gradeDeBusca = [this](bool mostrar) { MostrarBusca(mostrar); };
        p.atualizarImagem = [this](bool padrao) { MostrarFoto(padrao); };
        p.quantidadeDaMesaEmUm = [this] { tela.DefinirCampo(TCampoEntrada::Quantidade, QStringLiteral("1")); };
        return p;
    }

    // ESC in the search leaves the entry as it was.
    void BuscaAvancada()
    {
        // The hook is called without a test: LigarTeclas binds this action only when it is set.
        const QString resposta = LigacoesVendaNaTela().BuscaAvancada();
        if (!resposta.isEmpty())
            tela.DefinirCampo(TCampoEntrada::Produto, resposta);
        tela.FocarProduto();
    }

    // Ctrl+B: refused on the copy, where another computer may be launching on the same tables.
    void TransferirMesa()
    {
        // The key does nothing on the counter and delivery pages.
        if (tela.PaginaAtiva() != TPaginaVenda::Mesas)
            return;
        const auto& naCopia = LigacoesVendaNaTela().NaCopia;
        if (naCopia && naCopia()) {
            LogAviso(QStringLiteral("Kalvo"), QStringLiteral("transferir mesa recusado"),
                     QStringLiteral("o caixa esta sem o servidor"));
            tela.MostrarAviso(QStringLiteral("Mesas"), TextoTransferenciaNaCopia());
            return;
        }
        // The destination becomes the current table, so its open sale is found or created.
        TTransferenciaDeMesa transferencia([this](int mesa) {
            // Answers the sale of the given table, or 0 when the list is closed or has no such
            // number. Finding the table moves the list's current row, and it stays there after the
            // call.
            auto& m = Dados->Conjuntos().qryMesas;
            if (!m.ativo() || !m.localizar(QStringLiteral("CODIGO"), mesa))
                return qint64(0);
            venda.VendaExiste();
            // A sale row still being edited is posted before the commit, so that the transfer gets
            // the number of a sale already stored.
            if (venda.qryVenda().ativo() && venda.qryVenda().estado() != db::EstadoDados::Navegando)
                venda.qryVenda().gravar();
            Dados->ComitarConexao();
            return venda.VendaCarregada();
        });
        // Both lambdas may capture locals by reference because exec() does not return until the
        // dialog has closed.
        TfrmTransfComanda janela(&tela, [&](const QString& o, const QString& d) { return transferencia.Transferir(o, d); });
        if (janela.exec() != QDialog::Accepted)
            return;
        auto& m = Dados->Conjuntos().qryMesas;
        // The transfer may have changed both the tables and the items of the loaded sale, so the
        // list and the sale are read again.
        if (m.ativo())
            m.atualizar();
        if (venda.VendaCarregada() > 0)
            venda.AbrirVenda(venda.VendaCarregada(), Dados->FTIpoKalvo);
    }

    // Binds the keyboard's actions to their handlers. Optional modules are tested first: an action
    // whose hook is unset stays unbound, and the keyboard shows its own text for it. The tests run
    // once, when the screen is built, so a hook set later does not bind its key. The tables, the
    // orders and the delivery must already have been created.
    void LigarTeclas()
    {
        using A = TAcaoDoTeclado;
        teclado.Ligar(A::Finalizar, [this] { passagem.btnFinalizaClick(); });
        teclado.Ligar(A::CancelarVenda, [this] { cancelamento.btnCancVendaClick(); });
        // Without the hold's resume option the key stays unbound, while importing is still
        // available.
        if (tela.RetomaEspera())
            teclado.Ligar(A::Espera, [this] { espera.btnEsperaClick(); });
        teclado.Ligar(A::Importar, [this] { espera.btnImportarClick(); });
        teclado.Ligar(A::FocarProdutoR, [this] { tela.FocarProduto(); });
        teclado.Ligar(A::FocarProdutoD, [this] { tela.FocarProduto(); });
        teclado.Ligar(A::Opcoes, [this] { tela.OpcoesClick(); });
        teclado.Ligar(A::Tef, [this] { tela.btnTefClick(); });
        if (LigacoesVendaNaTela().BuscaAvancada)
            teclado.Ligar(A::BuscaAvancada, [this] { BuscaAvancada(); });
        // The form's close asks its exit question when it works as the register.
        teclado.Ligar(A::Fechar, [this] { tela.close(); });
        teclado.Ligar(A::TransferirMesa, [this] { TransferirMesa(); });
        // The tables and the orders are used without a null test; the constructor creates both
        // before it binds the keys.
        teclado.Ligar(A::AbrirMesa, [this] { mesas->btnAbrirMesaClick(); });
        teclado.Ligar(A::AtualizarMesas, [this] { mesas->btnAtualizaMesaClick(); });
        teclado.Ligar(A::ImprimirPedidos, [this] { pedidos->btnImprimirPedidosClick(); });
        teclado.Ligar(A::ImprimirItem, [this] { pedidos->btnImprimeItemClick(); });
        // The hook is captured by value here and in the three bindings below, so the key keeps the
        // function that was set when the screen was built.
        if (const auto& f = LigacoesVendaNaTela().ReimprimirNFCe)
            teclado.Ligar(A::ReimprimirNfce, [this, f] { f(&tela); });
        if (const auto& f = LigacoesVendaNaTela().ReimprimirPedido)
            teclado.Ligar(A::ReimprimirPedido, [this, f] { f(&tela); });
        if (const auto& f = LigacoesVendaNaTela().BuscaPreco)
            teclado.Ligar(A::BuscaPreco, [this, f] { f(&tela); });
        if (const auto& f = LigacoesVendaNaTela().AbrirGaveta)
            teclado.Ligar(A::AbrirGaveta, [f] {
                LogPasso(QStringLiteral("Kalvo"), QStringLiteral("abrir a gaveta"));
                f();
            });
        // Returns and settlements write on the server's tables only: on the copy the key says so.
        const auto ligarSoNoServidor = [this](A acao, const std::function<void(QWidget*)>& f, const QString& log) {
            if (!f)
                return;
            teclado.Ligar(acao, [this, acao, f, log] {
                // Asked at the key press and not when binding, since the terminal may move to the
                // copy while the screen is open.
                const auto& naCopia = LigacoesVendaNaTela().NaCopia;
                if (naCopia && naCopia()) {
                    // An empty log text, as the quick return passes, means that the refusal is
                    // shown but not logged.
                    if (!log.isEmpty())
                        LogAviso(QStringLiteral("Kalvo"), log, QStringLiteral("o caixa esta sem o servidor"));
                    const TCosturaDoTeclado c = CosturaDaAcao(acao, true);
                    tela.MostrarAviso(c.titulo, c.texto);
                    return;
                }
                f(&tela);
            });
        };
        ligarSoNoServidor(A::DevolucaoRapida, LigacoesVendaNaTela().DevolucaoRapida, {});
        ligarSoNoServidor(A::Receber, LigacoesVendaNaTela().ContasAReceber, QStringLiteral("receber conta recusado"));
        if (LigacoesVendaNaTela().EscolherVendedor) {
            teclado.Ligar(A::Vendedor, [this] { venda.btnVendedorClick(); });
            // The button runs the keyboard's action instead of calling the sale directly, so click
            // and key share one path.
            QObject::connect(tela.btnVendedor, &TControleBS::OnClick, &tela, [this] { teclado.Executar(A::Vendedor); });
        }
        if (delivery)
            teclado.Ligar(A::Cliente, [this] {
                delivery->Cliente().actClienteExecute(Dados && Dados->FTIpoKalvo == kModoDelivery);
            });
        // From here on the actions need the item dialogs. Without them the item bar and the double
        // click on the grids are not bound either.
        if (!itens)
            return;
        teclado.Ligar(A::ExcluirItem, [this] { itens->btnDelItemClick(); });
        teclado.Ligar(A::RemoverItens, [this] { itens->btnRemoveProdutoClick(); });
        teclado.Ligar(A::Desconto, [this] { itens->btnDescontoClick(); });
        teclado.Ligar(A::MudarPreco, [this] { itens->AlterarPrecoDoItem(); });
        // The item bar does what its buttons name; "X" and "%" run what Del and Ctrl+D run.
        ITelaKalvo::TAcoesDaBarraDoItem barra;
        // The units have no keyboard action in this list, so these two buttons call the item
        // changes directly.
        barra.mais = [this] { itens->MaisUmaUnidade(); };
        barra.menos = [this] { itens->MenosUmaUnidade(); };
        barra.excluir = [this] { teclado.Executar(A::ExcluirItem); };
        barra.desconto = [this] { teclado.Executar(A::Desconto); };
        barra.aceitaUnidades = [this] {
            try {
                // Without the data module the answer is false before the items are asked.
                return Dados && itens->PodeMudarQuantidadeDoItem();
            } catch (const std::exception& e) {
                // The bar is redrawn on every change of the list: a failed read hides "+" and "-".
                LogAviso(kArea, QStringLiteral("barra do item sem a regra da quantidade"), MensagemDaExcecao(e));
                return false;
            }
        };
        tela.LigarBarraDoItem(std::move(barra));
        // A double click on the counter's or the delivery's item grid opens the line's product.
        for (TGradeBS* g : {tela.DBGridP, tela.DBGridD})
            if (g)
                QObject::connect(g, &QAbstractItemView::doubleClicked, &tela,
                                 [this] { NoHandler(&tela, [this] { itens->DBGridPDblClick(); }); });
    }
};

// Makes the table behind the search grids, returned open and empty. EncherGrade fills these
// columns by name, so a rename has to be made in both places, and the type must stay TabelaMemoria
// because the Impl casts back to it. It is opened here because the arrow and drop-down code
// ignores a closed set.
std::unique_ptr<db::ConjuntoDados> TVendaNaTela::CriarGradeDeBusca()
{
    auto t = std::make_unique<db::TabelaMemoria>();
    t->definirNome(QStringLiteral("qryPesqProd"));
    t->adicionarCampo(QStringLiteral("CODIGO"), db::TipoCampo::Inteiro);
    t->adicionarCampo(QStringLiteral("CODBARRA"), db::TipoCampo::Texto, 20);
    t->adicionarCampo(QStringLiteral("DESCRICAO"), db::TipoCampo::Texto, 120);
    t->adicionarCampo(QStringLiteral("UNIDADE"), db::TipoCampo::Texto, 6);
    t->adicionarCampo(QStringLiteral("VIRTUAL_PRECO"), db::TipoCampo::Decimal, 18, -2);
    t->adicionarCampo(QStringLiteral("QTD_ATUAL"), db::TipoCampo::Real);
    t->adicionarCampo(QStringLiteral("QTD_FISCAL"), db::TipoCampo::Real);
    t->adicionarCampo(QStringLiteral("LOCALIZACAO"), db::TipoCampo::Texto, 40);
    t->abrir();
    return t;
}

// The order of the steps matters: the entry line takes the Enter handler, LigarTeclas binds
// methods of the tables, the orders and the delivery, and the server part takes the cancellation.
// Product lookups do nothing until Preparar creates the search; the callbacks built here test for
// it.
TVendaNaTela::TVendaNaTela(ITelaKalvo& tela, TVendaKalvo& venda, TTecladoDoCaixa& teclado, db::ConjuntoDados& gradeDeBusca)
    : d(std::make_unique<Impl>(tela, venda, teclado, gradeDeBusca))
{
    d->busca = std::make_unique<TBuscaAoDigitar>(d->timer, d->PassosDaBusca());
    LigarBuscaNaTela(tela, *d->busca, d->timer.Timer());
    d->enter = std::make_unique<TEnterDaLinha>(tela, d->PassosDoEnter(), false);
    d->linha = std::make_unique<TLinhaDeEntradaNaTela>(tela, *d->enter);
    // Not kept in a variable: the screen is the parent of both filters and deletes them.
    new TSetasDaEntrada(tela, gradeDeBusca, venda.qryItem());
    new TEscolhaNaBusca(tela, gradeDeBusca);
    d->mesas = new TMesasNaTela(tela, venda, tela.FonteDeOcio());
    d->dialogos.mesas = d->mesas;
    d->pedidos = std::make_unique<TPedidosNaTela>(tela, venda);
    // The delivery needs the data module and a phone field on the form. Otherwise it stays null,
    // Delivery() answers null and the customer key is not bound.
    if (Dados && tela.edtFone) {
        d->delivery = std::make_unique<TDeliveryNaTela>(tela, venda);
        d->dialogos.delivery = d->delivery.get();
    }
    d->LigarTeclas();
    // Only a screen with a local mode gets the server part; elsewhere Servidor() answers null.
    if (IModoLocalDaTela* local = tela.ModoLocal())
        d->servidor = std::make_unique<TServidorNaJanela>(tela, venda, d->cancelamento, *local, tela.Sentinela());
    // The sale card's identify button: the customer search answers through the screen.
    QObject::connect(tela.btnConsCliFor, &TControleBS::OnClick, &tela,
                     [&tela, &venda] { NoHandler(&tela, [&venda] { venda.btnConsCliForClick(); }); });
}

// Defined here, where Impl is complete; a unique_ptr cannot destroy a type that is only declared.
TVendaNaTela::~TVendaNaTela() = default;

// Creates the product search and reads the company's settings for it, the Enter key and the scale
// labels. Without the data module it does nothing, and lookups stay off. A second call replaces
// the search, so a reference obtained earlier from Pesquisa() must not be kept across it.
void TVendaNaTela::Preparar()
{
    if (!Dados)
        return;
    // The sale screen is in front once the login is done (items are refused on another screen).
    if (Dados->tela.isEmpty())
        Dados->tela = kModoKalvo;
    // The read transaction has to exist before the search is built on it and before the settings
    // below are read through it.
    Dados->GarantirTransacaoLeitura();
    d->pesquisa = std::make_unique<TPesquisaProduto>(Dados->TransacaoLeitura());
    const auto& e = Dados->qryEmpresa();
    const auto texto = [&](const char* c) {
        const db::Campo* f = e.ativo() ? e.acharCampo(QString::fromLatin1(c)) : nullptr;
        return f ? f->comoTexto().trimmed() : QString();
    };
    // Builds the product query from the company's setting, so it has to come before the first
    // lookup.
    d->pesquisa->GeraSqlProduto(texto("CHECA_ESTOQUE_FISCAL"));
    d->pesquisaPorParte = texto("PESQUISA_POR_PARTE");
    d->enter->DefinirCaixaRapidoDaEmpresa(texto("CAIXA_RAPIDO") != u"N");
    const int empresa = Dados->idEmpresa;
    // Binds the company's number to the parameter that both scale queries below share.
    const auto porEmpresa = [empresa](db::Consulta& q) { q.param(QStringLiteral("E"), empresa); };
    const db::Valor prefixo = db::LerValor(
        Dados->TransacaoLeitura(), QStringLiteral("select PREFIXO_BALANCA from VENDAS_PARAMETROS where EMPRESA = :E"), porEmpresa);
    const db::Valor modelo = db::LerValor(
        Dados->TransacaoLeitura(), QStringLiteral("select MODELO_BALANCA from VENDAS_PARAMETROS where EMPRESA = :E"), porEmpresa);
    const TLayoutValorBalanca layout = LerLayoutValorBalanca(Dados->TransacaoLeitura(), empresa);
    // Prefix, model, position and length, in the order in which the label type takes them.
    d->etiqueta = {prefixo.comoTexto().trimmed(), int(modelo.comoInteiro()), layout.Posicao, layout.Tamanho};
    LogPasso(kArea, QStringLiteral("tela de venda ligada"), QStringLiteral("empresa %1").arg(empresa));
}

// Called when the sale screen is to show a sale: it wires the tables the first time, refreshes
// them when their page is in front, and then finds or opens the sale.
void TVendaNaTela::AbrirVenda()
{
    // The tables' list and refresh come with the first showing, when the tabs are set by mode.
    if (!d->mesasConfiguradas && Dados) {
        // Set before the calls, so a showing that comes in while they run does not wire the tables
        // a second time.
        d->mesasConfiguradas = true;
        d->mesas->Ligar();
        d->mesas->ConfigurarAtualizacaoDasMesas();
    }
    if (d->tela.PaginaAtiva() == TPaginaVenda::Mesas) {
        // The list is reloaded before the sale is looked for, because on this page GarantirVenda
        // goes by the current table.
        d->mesas->RecarregarMesas();
        d->mesas->ImgOcupadoClick();
    }
    d->GarantirVenda();
}

TMesasNaTela& TVendaNaTela::Mesas() { return *d->mesas; }
TServidorNaTela* TVendaNaTela::Servidor()
{
    return d->servidor ? &d->servidor->Servidor() : nullptr;
}
TPedidosNaTela& TVendaNaTela::Pedidos() { return *d->pedidos; }
TDeliveryNaTela* TVendaNaTela::Delivery()
{
    return d->delivery.get();
}

void TVendaNaTela::CadProdutoClick()
{
    // Does nothing when the program bound no item dialogs.
    if (d->itens)
        d->itens->CadProdutoClick();
}

TEnterDaLinha& TVendaNaTela::Enter() { return *d->enter; }
// Valid only after Preparar has run with the data module present; until then there is no search
// object to refer to.
TPesquisaProduto& TVendaNaTela::Pesquisa() { return *d->pesquisa; }

} // namespace kalvo
