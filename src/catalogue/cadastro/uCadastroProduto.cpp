/*
 * Drives the editing of one product with its grade, kit and lot rows, through datasets whose hooks
 * carry the rules: defaults on insertion, normalising and price history before the write, stock
 * journal and serials after it, clean-up on cancel. The owner opens a product, tells the
 * remembered price, reopens lists and details, and then edits. The hooks share the remembered
 * price, the normalising result and the serial flags, so their order matters. A change in the kit
 * flows back into the product's cost and price. Gravar validates first and then writes in one
 * transaction; questions and warnings go through caixas.
 */
#include "catalogue/cadastro/uCadastroProduto.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/cadastro/uBalancaDoCadastro.h"
#include "catalogue/cadastro/uRegrasCadastroProduto.h"
#include "catalogue/cadastro/uTributacaoCadastro.h"
#include "catalogue/rules/uCodigosProduto.h"
#include "catalogue/rules/uKvNCMs.h"
#include "catalogue/rules/uNCMResolverService.h"
#include "catalogue/rules/uPrecosProduto.h"
#include "catalogue/rules/uValidadorProdutoFiscal.h"
#include "catalogue/uProdutoConflito.h"
#include "catalogue/uSerieProduto.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>

#include <cmath>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Produtos");

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// The official NCM list of the registry, shared by every form and by the NCM suggestion's check
// of a code in force; made once, when its file exists beside the program.
std::shared_ptr<TKvNCMs> ListaNCMDoCadastro()
{
    // The attempt is marked as done before it is made, so a list that cannot be linked is not
    // tried again while the program runs. In that case the pointer stays null, and callers pass
    // that null on to the NCM checks.
    static std::shared_ptr<TKvNCMs> lista;
    static bool feito = false;
    if (!feito) {
        feito = true;
        auto l = std::make_shared<TKvNCMs>();
        if (LigarVigenciaNCM(ObterResolverNCM(), l))
            lista = std::move(l);
    }
    return lista;
}

// Money and percentages ",0.00"; quantities as the registry shows them.
void FormatarColunasDoCadastro(db::ConjuntoDados& c, std::initializer_list<const char*> valores,
                               std::initializer_list<const char*> quantidades)
{
    // A null shows as blank rather than as a zero, so an unset price can be told from a price of
    // 0. Columns the opened query does not have are skipped, which lets one list of names serve
    // sets with different columns.
    for (const char* n : valores)
        if (db::Campo* f = c.acharCampo(QLatin1String(n)))
            f->aoObterTexto = [](const db::Campo& v) {
                return v.nulo() ? QString() : FormatFloatBR(QStringLiteral(",0.00"), v.comoMoeda());
            };
    for (const char* n : quantidades)
        if (db::Campo* f = c.acharCampo(QLatin1String(n)))
            f->aoObterTexto = [](const db::Campo& v) {
                return v.nulo() ? QString() : QuantidadeDoCadastro(v.comoReal());
            };
}

} // namespace

// Holds the datasets and the state their hooks share. The sets whose rows are edited here run on
// dados.Transacao(), the one Gravar commits or rolls back, while the reference lists other than
// qryFPG read through TransacaoLeitura() and stay outside that transaction.
struct TCadastroProduto::Impl {
    explicit Impl(TDados& d)
        : dados(d),
          qryProdutos(d.Transacao()),
          qryComposicao(d.Transacao()),
          qryProd(d.TransacaoLeitura()),
          qryGrade(d.Transacao()),
          qryLote(d.Transacao()),
          qryUltPrecos(d.TransacaoLeitura()),
          Qryreferencia(d.TransacaoLeitura()),
          qryCSTE(d.TransacaoLeitura()),
          qryCSTIPI(d.TransacaoLeitura()),
          qryIBPT(d.TransacaoLeitura()),
          qryFPG(d.Transacao())
    {
    }

    TDados& dados;
    db::ConsultaDados qryProdutos, qryComposicao, qryProd, qryGrade, qryLote, qryUltPrecos, Qryreferencia, qryCSTE,
        qryCSTIPI, qryIBPT, qryFPG;
    // Null when there is no official list; the pointer is shared by the forms.
    std::shared_ptr<TKvNCMs> kvNCMs;
    // The sale price the history compares with. antesDeGravar moves it to the price being written,
    // and Gravar puts it back if the write fails.
    Currency rUltimoPreco;
    // Filled by antesDeGravar and read by depoisDeGravar, which needs to know what the record was
    // before the write: whether it was an insertion and whether serial control has just been
    // switched on.
    TNormalizacaoProduto normalizacao;
    bool gravando = false;     // inside Gravar: the serial question waits for the commit
    // Set when a write switches serial control on; perguntarSeries clears it, so one switch asks
    // at most once.
    bool seriePendente = false;

    db::Campo* campo(const char* nome) const { return qryProdutos.acharCampo(QLatin1String(nome)); }
    QString texto(const char* nome) const
    {
        const db::Campo* c = campo(nome);
        return c ? c->comoTexto() : QString();
    }
    // Gives 0 when no product is open or the open set is empty. A row being inserted counts as a
    // product, so its drawn code is returned before it is saved.
    qint64 codigo() const
    {
        const db::Campo* c = campo("CODIGO");
        return c && qryProdutos.ativo() && (qryProdutos.editando() || !qryProdutos.vazio()) ? c->comoInteiro() : 0;
    }
    void definir(const char* nome, const QVariant& v)
    {
        if (db::Campo* c = campo(nome))
            c->definir(v);
    }
    const db::ConsultaDados& empresa() const { return dados.qryEmpresa(); }
    QString daEmpresa(const char* coluna) const
    {
        const db::Campo* c = empresa().ativo() && !empresa().vazio() ? empresa().acharCampo(QLatin1String(coluna)) : nullptr;
        return c ? c->comoTexto() : QString();
    }
    // The SQL must have a :codigo parameter. Nothing is committed here: the caller does it, so
    // several statements can enter together, as the three deletes of antesDeCancelar do. It uses
    // the shared qryExecute, closing whatever that held.
    void executar(const QString& sql, qint64 codigo)
    {
        db::ConsultaDados& e = dados.qryExecute();
        e.fechar();
        e.definirSql(sql);
        e.param(QStringLiteral("codigo"), codigo);
        e.executar();
    }

    // The general defaults come first and those of the AUTOPECAS setting second, over a row that
    // is already filled. The code is drawn now, not at the save, because grade, kit and lot rows
    // need it for their FK_PRODUTO while the product is still being typed.
    void novoRegistro()
    {
        AplicarPadroesNovoProduto(qryProdutos, empresa(), dados.Numerador(QStringLiteral("PRODUTO"), QStringLiteral("CODIGO")),
                                  QDate::currentDate());
        AplicarPadroesDoRamo(qryProdutos, daEmpresa("AUTOPECAS"));
    }

    // Runs before each write of the product, from Gravar as well as from PostarProduto. The order
    // counts: the code and stock are completed, the row is normalised, the prices are reconciled,
    // and only then is the final sale price compared with the remembered one.
    void antesDeGravar()
    {
        const bool inclusao = qryProdutos.estado() == db::EstadoDados::Inserindo;
        if (inclusao) {
            db::Campo* c = campo("CODIGO");
            // A code is drawn again only if the one given by novoRegistro is gone; drawing a
            // second one regardless would cut off the detail rows already stored under the first.
            if (c->nulo() || c->comoInteiro() == 0)
                c->definir(dados.Numerador(QStringLiteral("PRODUTO"), QStringLiteral("CODIGO")));
            // A new product starts with its initial stock as the current one: 12 typed in
            // ESTOQUE_INICIAL gives QTD_ATUAL 12. If the initial stock column is missing, it
            // starts at 0.
            if (db::Campo* q = campo("QTD_ATUAL"))
                q->definir(campo("ESTOQUE_INICIAL") ? campo("ESTOQUE_INICIAL")->valor() : db::Valor::inteiro(0));
        }
        normalizacao = NormalizarProduto(qryProdutos);
        // With a zero cost the prices are left as they were typed.
        if (campo("PR_CUSTO") && campo("PR_CUSTO")->comoMoeda() > Currency())
            ReconciliarPrecosAoGravar(qryProdutos);
        // One history row per real change: the remembered price becomes the one written.
        const Currency venda = campo("PR_VENDA") ? campo("PR_VENDA")->comoMoeda() : Currency();
        // Must stay after the reconciling, which receives the row and may change PR_VENDA;
        // compared earlier, the history could follow a price that was never written. With 10.00
        // remembered and 12.00 in the row, GravaUltimoPreco gets the 10.00 and the memory becomes
        // 12.00. A failure there is shown but does not stop the save.
        if (venda != rUltimoPreco) {
            if (!dados.GravaUltimoPreco(campo("CODIGO")->comoInteiro(), rUltimoPreco) && caixas && caixas->erro)
                caixas->erro(S("Falha"), S("Falha ao gravar último preço"));
            rUltimoPreco = venda;
        }
    }

    // Runs after the row is written. Inside Gravar its commits wait for the open transaction
    // level, so the journal entry and the grade deletion are undone with the product if something
    // later fails; from PostarProduto there is no such level here.
    void depoisDeGravar()
    {
        const qint64 cod = campo("CODIGO")->comoInteiro();
        const db::Campo* inicial = campo("ESTOQUE_INICIAL");
        // Only a new product with initial stock gets the journal entry, so saving it again does
        // not add the balance twice. With 10 units the entry has QTD_A 10 and QTD_F 0.
        if (normalizacao.Inclusao && inicial && inicial->comoReal() > 0) {
            db::ConsultaDados& a = NovaEntradaNoDiario(dados, cod, inicial->comoReal(), S("IMPLANTAÇÃO DE SALDO"));
            a.campo(QStringLiteral("QTD_F")).definir(0);
            a.gravar();
            dados.ComitarConexao();
        }
        // A product marked as having no grade keeps no grade rows: turning the option to N and
        // saving removes the ones it had.
        if (texto("GRADE") == QLatin1String("N")) {
            executar(QStringLiteral("delete from produto_grade where FK_PRODUTO=:codigo"), cod);
            dados.ComitarConexao();
        }
        if (normalizacao.SerieLigada) {
            normalizacao.SerieLigada = false;
            // Marked as pending even outside Gravar, because perguntarSeries does nothing without
            // the flag. Within Gravar the question has to wait, or the transaction would stay open
            // while the user thinks.
            seriePendente = true;
            if (!gravando)
                perguntarSeries();
        }
    }

    void perguntarSeries()
    {
        if (!seriePendente)
            return;
        // Cleared before the tests below, so a product that needs no question now is not asked
        // about at a later save.
        seriePendente = false;
        const qint64 cod = campo("CODIGO")->comoInteiro();
        const double qtd = campo("QTD_ATUAL") ? campo("QTD_ATUAL")->comoReal() : 0.0;
        const int disponiveis = TSerieProduto::ContarDisponiveis(cod);
        // Only whole units need a serial. With 3.7 in stock and 3 serials free, the floor is 3 and
        // nothing is asked; with 4 in stock and 3 free, the question appears.
        if (qtd < 1 || std::floor(qtd) <= disponiveis || !caixas || !caixas->confirmar)
            return;
        const QString texto = S("O produto tem %1 unidade(s) em estoque e %2 série(s) disponível(is). O caixa só vende a "
                                "unidade com série. Cadastrar as séries agora?")
                                  .arg(QuantidadeDoCadastro(qtd))
                                  .arg(disponiveis);
        if (caixas->confirmar(S("Número de série"), texto, S("Não"), S("Sim")) && caixas->abrirSeries)
            caixas->abrirSeries(cod);
    }

    // Rows of the grade, kit and lots can be stored under the drawn code before the product itself
    // exists. Cancelling an insertion has to remove them, or they would be left pointing to a
    // product that was never saved. Cancelling the edit of an existing product touches none of
    // them.
    void antesDeCancelar()
    {
        if (qryProdutos.estado() != db::EstadoDados::Inserindo)
            return;
        const qint64 cod = campo("CODIGO")->comoInteiro();
        if (cod <= 0)
            return;
        // Another terminal may have saved a product under the same drawn code meanwhile: its rows stay.
        const bool existe = !db::LerValor(dados.Transacao(), QStringLiteral("select 1 from PRODUTO where CODIGO = :c"),
                                          [cod](db::Consulta& q) { q.param(QStringLiteral("c"), cod); })
                                 .nulo();
        if (existe)
            return;
        executar(QStringLiteral("delete from produto_grade where FK_PRODUTO=:codigo"), cod);
        executar(QStringLiteral("delete from produto_composicao where FK_PRODUTO=:codigo"), cod);
        executar(QStringLiteral("delete from estoque_lote where FK_PRODUTO=:codigo"), cod);
        dados.ComitarConexao();
    }

    TCaixasCadastroProduto* caixas = nullptr;

    // The kit's components.
    void novoComponente()
    {
        db::ConsultaDados& c = qryComposicao;
        c.campo(QStringLiteral("CODIGO"))
            .definir(dados.Numerador(QStringLiteral("PRODUTO_COMPOSICAO"), QStringLiteral("CODIGO")));
        c.campo(QStringLiteral("FK_PRODUTO")).definir(campo("CODIGO")->valor());
        c.campo(QStringLiteral("QUANTIDADE")).definir(1);
        c.campo(QStringLiteral("PRECO")).definir(0);
        c.campo(QStringLiteral("TOTAL")).definir(0);
    }
    // Runs when ID_PRODUTO changes in a kit row and copies name, cost and sale price from qryProd,
    // which must be open for the lookup to find anything. An id that is not among the active
    // products leaves the three values empty, so the previous component's data does not remain in
    // the row.
    void componenteMudou()
    {
        db::ConsultaDados& c = qryComposicao;
        if (!c.editando())
            return;
        // The component's prices as the list of active products has them.
        const qint64 id = c.campo(QStringLiteral("ID_PRODUTO")).comoInteiro();
        db::Valor custo, venda, nome;
        const db::ConsultaDados& l = qryProd;
        if (l.ativo()) {
            const int iCod = l.campo(QStringLiteral("CODIGO")).indice();
            for (int i = 0; i < l.quantidade(); ++i)
                if (l.valorEm(i, iCod).comoInteiro() == id) {
                    custo = l.valorEm(i, l.campo(QStringLiteral("PR_CUSTO")).indice());
                    venda = l.valorEm(i, l.campo(QStringLiteral("PR_VENDA")).indice());
                    nome = l.valorEm(i, l.campo(QStringLiteral("DESCRICAO")).indice());
                    break;
                }
        }
        for (const auto& [coluna, v] :
             {std::pair{"VITUAL_PRODUTO", nome}, {"VIRTUAL_CUSTO", custo}, {"VIRTUAL_VENDA", venda}})
            if (db::Campo* f = c.acharCampo(QLatin1String(coluna)))
                f->definir(v);
        // PRECO and CUSTO are the columns stored with the kit row. They keep the prices of the
        // moment the component was chosen, while the virtual columns are read from the component's
        // product each time the set opens.
        c.campo(QStringLiteral("PRECO")).definirMoeda(venda.comoMoeda());
        c.campo(QStringLiteral("CUSTO")).definirMoeda(custo.comoMoeda());
    }
    // Refuses a row by throwing, which stops the write before anything is stored. The checks go
    // from the cheapest to the one that needs the database, and TOTAL is worked out last, from a
    // row already accepted.
    void antesDeGravarComponente()
    {
        db::ConsultaDados& c = qryComposicao;
        const qint64 id = c.campo(QStringLiteral("ID_PRODUTO")).comoInteiro();
        if (id == c.campo(QStringLiteral("FK_PRODUTO")).comoInteiro())
            throw Exception(S("O componente nao pode ser o proprio produto (auto-referencia)."));
        const double qtd = c.campo(QStringLiteral("QUANTIDADE")).comoReal();
        if (qtd <= 0)
            throw Exception(S("Informe uma quantidade maior que zero para o componente."));
        db::ConsultaDados& q = dados.qryConsulta();
        q.fechar();
        q.definirSql(QStringLiteral("select composicao from produto where codigo=:c"));
        q.param(QStringLiteral("c"), id);
        q.abrir();
        // Read from the table because qryProd does not bring the composicao column. The shared
        // query is closed before the throw, so a refused component does not leave it open.
        const bool kit = !q.vazio() && q.campo(0).comoTexto().trimmed() == QLatin1String("S");
        q.fechar();
        if (kit)
            throw Exception(S("O componente tambem e uma composicao (kit). Nao e permitido kit dentro de kit."));
        // TOTAL is price times quantity with two decimals: 12.50 and 3 give 37.50. It is redone at
        // each write, so a price or quantity changed by hand is taken in.
        c.campo(QStringLiteral("TOTAL"))
            .definirMoeda(
                Currency::Produto(c.campo(QStringLiteral("PRECO")).comoMoeda(), Currency::FromDouble(qtd), 2));
    }
    // Called after a kit row is written or deleted; it is set in the TCadastroProduto constructor
    // because it needs that class's methods.
    std::function<void()> aposComponente; // set by the owner: the kit's prices follow

    // The grade rows.
    void novaLinhaDaGrade()
    {
        db::ConsultaDados& g = qryGrade;
        g.campo(QStringLiteral("CODIGO"))
            .definir(dados.Numerador(QStringLiteral("PRODUTO_GRADE"), QStringLiteral("CODIGO")));
        g.campo(QStringLiteral("FK_PRODUTO")).definir(campo("CODIGO")->valor());
        g.campo(QStringLiteral("PRECO")).definir(0);
        g.campo(QStringLiteral("PRECO_ATACADO")).definir(0);
    }
    void antesDeGravarGrade()
    {
        db::ConsultaDados& g = qryGrade;
        // Null stays null: only columns with a value are turned to capitals, so an unfilled colour
        // or size does not become an empty text.
        for (const char* c : {"DESCRICAO", "COR", "TAMANHO"}) {
            db::Campo& f = g.campo(QLatin1String(c));
            if (!f.nulo())
                f.definir(f.comoTexto().toUpper());
        }
        db::Campo& barras = g.campo(QStringLiteral("CODBARRAS"));
        // The barcode is made from the row's own CODIGO, which novaLinhaDaGrade has already drawn.
        // A code typed by the user is kept.
        if (barras.comoTexto().trimmed().isEmpty())
            barras.definir(GerarCodBarrasGrade(dados.Transacao(), g.campo(QStringLiteral("CODIGO")).comoInteiro()));
    }
    void novoLote()
    {
        db::ConsultaDados& l = qryLote;
        l.campo(QStringLiteral("CODIGO"))
            .definir(dados.Numerador(QStringLiteral("ESTOQUE_LOTE"), QStringLiteral("CODIGO")));
        l.campo(QStringLiteral("FK_PRODUTO")).definir(campo("CODIGO")->valor());
        l.campo(QStringLiteral("DATA_CADASTRO")).definir(QDate::currentDate());
        l.campo(QStringLiteral("ATIVO")).definir(QStringLiteral("S"));
        l.campo(QStringLiteral("QTD")).definir(0);
    }
};

// Returns the entry still open, so the caller may fill in more columns and must then call gravar
// and commit, as depoisDeGravar does. The set is shared: a second call closes it, so an entry has
// to be saved before the next one is started.
db::ConsultaDados& NovaEntradaNoDiario(TDados& dados, qint64 produto, double quantidade, const QString& transacao)
{
    db::ConsultaDados& a = dados.Conjuntos().qryAcerta;
    a.fechar();
    // The code -1 is meant to match no entry: the set is opened only to append to it, without
    // loading the journal.
    a.param(QStringLiteral("CODIGO"), -1);
    a.abrir();
    a.acrescentar();
    a.campo(QStringLiteral("CODIGO")).definir(dados.Numerador(QStringLiteral("ACERTA_ESTOQUE"), QStringLiteral("CODIGO")));
    a.campo(QStringLiteral("DATA")).definir(QDate::currentDate());
    a.campo(QStringLiteral("FKPRODUTO")).definir(produto);
    a.campo(QStringLiteral("E_S")).definir(QStringLiteral("E"));
    a.campo(QStringLiteral("QTD_A")).definir(quantidade);
    a.campo(QStringLiteral("TRANSACAO")).definir(transacao);
    return a;
}

// Gives each set its SQL and hooks but opens none of them; Abrir, ReabrirListas and
// ReabrirDetalhes do that. The hooks capture this object, which is why the destructor clears them.
TCadastroProduto::TCadastroProduto(TDados& dados) : d(std::make_unique<Impl>(dados))
{
    d->caixas = &caixas;
    d->kvNCMs = ListaNCMDoCadastro();
    d->qryProdutos.definirNome(QStringLiteral("qryProdutos"));
    d->qryProdutos.definirSql(QStringLiteral(
        "select p.*, g.DESCRICAO as GRUPO_SL, m.DESCRICAO as DESC_MARCA from PRODUTO p "
        "left join GRUPO g on g.CODIGO = p.GRUPO left join MARCA m on m.CODIGO = p.FK_MARCA where p.CODIGO = :id"));
    // The query joins GRUPO and MARCA only to show their descriptions; writes go to PRODUTO alone,
    // by CODIGO.
    d->qryProdutos.definirAtualizacao(QStringLiteral("PRODUTO"), {QStringLiteral("CODIGO")});
    d->qryProdutos.aoNovoRegistro = [this](db::ConjuntoDados&) { d->novoRegistro(); };
    d->qryProdutos.antesDeGravar = [this](db::ConjuntoDados&) { d->antesDeGravar(); };
    d->qryProdutos.depoisDeGravar = [this](db::ConjuntoDados&) { d->depoisDeGravar(); };
    d->qryProdutos.antesDeCancelar = [this](db::ConjuntoDados&) { d->antesDeCancelar(); };
    d->qryProdutos.antesDeExcluir = [this](db::ConjuntoDados&) {
        // Done before the deletion, while the row's CODIGO can still be read.
        d->dados.DeletarUltimoPreco(d->campo("CODIGO")->comoInteiro());
    };
    d->qryProdutos.depoisDeAbrir = [this](db::ConjuntoDados& p) {
        // Prices, percentages and the wholesale quantity read with two decimals.
        FormatarColunasDoCadastro(p,
                                  {"PR_CUSTO", "PERC_CUSTO", "PR_CUSTO2", "MARGEM", "PR_VENDA", "QTD_ATACADO",
                                   "PRECO_ATACADO", "PRECO_PROMO_VAREJO", "PRECO_PROMO_ATACADO"},
                                  {});
        // These lists belong to the data module and are shared, so their SQL is set again before
        // reopening, whatever they held before. They are read anew each time a product is opened.
        TConjuntosDados& c = d->dados.Conjuntos();
        c.qryMarca.definirSql(QStringLiteral("select * from Marca /*where*/"));
        c.qryPrincipio.definirSql(QStringLiteral(" select * from principio_ativo /*where*/ order by descricao"));
        for (db::ConsultaDados* q : {&c.qryGrupo, &c.qryUnidade, &c.qryFornecedor, &c.qryMarca, &c.qryPrincipio}) {
            q->fechar();
            q->abrir();
        }
    };

    // The kit's rows with the component's name; totals are summed by TotaisDaComposicao.
    d->qryComposicao.definirNome(QStringLiteral("qryComposicao"));
    d->qryComposicao.definirSql(QStringLiteral(
        "select c.*, p.DESCRICAO as VITUAL_PRODUTO, p.PR_CUSTO as VIRTUAL_CUSTO, p.PR_VENDA as VIRTUAL_VENDA "
        "from PRODUTO_COMPOSICAO c left join PRODUTO p on p.CODIGO = c.ID_PRODUTO "
        "where c.FK_PRODUTO = :CODIGO order by c.CODIGO"));
    d->qryComposicao.definirAtualizacao(QStringLiteral("PRODUTO_COMPOSICAO"), {QStringLiteral("CODIGO")});
    d->qryComposicao.aoNovoRegistro = [this](db::ConjuntoDados&) { d->novoComponente(); };
    d->qryComposicao.antesDeGravar = [this](db::ConjuntoDados&) { d->antesDeGravarComponente(); };
    d->qryGrade.depoisDeAbrir = [](db::ConjuntoDados& g) {
        FormatarColunasDoCadastro(g, {"PRECO", "PRECO_ATACADO"}, {"QTD"});
    };
    d->qryComposicao.depoisDeAbrir = [this](db::ConjuntoDados& c) {
        FormatarColunasDoCadastro(c, {"PRECO", "TOTAL", "CUSTO", "VIRTUAL_CUSTO", "VIRTUAL_VENDA"}, {"QUANTIDADE"});
        // The handler belongs to the field, not to the set, so it is attached here, once the set
        // is open.
        c.campo(QStringLiteral("ID_PRODUTO")).aoMudar = [this](db::Campo&) { d->componenteMudou(); };
        AtualizarTotalCustoKit();
    };
    // A kit row changed, so the product follows at once: TVenda becomes its cost, MARGEM is
    // applied over that cost, and the product is written and committed without waiting for Gravar.
    // With row totals of 30.00 and 5.00 the cost becomes 35.00. When the last component goes, the
    // cost falls to zero.
    d->aposComponente = [this] {
        // The kit costs what its components sell for.
        const Currency venda = TotaisDaComposicao().TVenda;
        const Currency custo = venda > Currency() ? venda : Currency();
        if (!Editando())
            Editar();
        d->campo("PR_CUSTO")->definirMoeda(custo);
        d->campo("PR_VENDA")->definirMoeda(CalcularPrecoVenda(custo, d->campo("MARGEM")->comoMoeda()));
        PostarProduto();
        AtualizarTotalCustoKit();
    };
    d->qryComposicao.depoisDeGravar = [this](db::ConjuntoDados&) { d->aposComponente(); };
    d->qryComposicao.depoisDeExcluir = [this](db::ConjuntoDados&) { d->aposComponente(); };
    d->qryProd.definirSql(QStringLiteral(
        "select CODIGO, DESCRICAO, PR_CUSTO, PR_VENDA from PRODUTO where ATIVO = 'S' order by DESCRICAO"));
    d->qryProd.definirSomenteLeitura(true);
    d->qryGrade.definirNome(QStringLiteral("qryGrade"));
    // EXCLUIR is an empty one-character column added to each row by the query; it does not exist
    // in PRODUTO_GRADE.
    d->qryGrade.definirSql(QStringLiteral(
        "select cast(null as char(1)) as EXCLUIR, g.CODBARRAS, g.DESCRICAO, g.COR, g.TAMANHO, g.QTD, g.PRECO, "
        "g.PRECO_ATACADO, g.CODIGO, g.FK_PRODUTO, g.MEDIDAS from PRODUTO_GRADE g where g.FK_PRODUTO = :id "
        "order by g.DESCRICAO, g.COR, g.TAMANHO"));
    d->qryGrade.definirAtualizacao(QStringLiteral("PRODUTO_GRADE"), {QStringLiteral("CODIGO")});
    d->qryGrade.aoNovoRegistro = [this](db::ConjuntoDados&) { d->novaLinhaDaGrade(); };
    d->qryGrade.antesDeGravar = [this](db::ConjuntoDados&) { d->antesDeGravarGrade(); };
    d->qryLote.definirNome(QStringLiteral("qryLote"));
    // A lot with ATIVO null counts as active. The rows come by expiry date, and lots with the same
    // date by code.
    d->qryLote.definirSql(QStringLiteral(
        "select * from ESTOQUE_LOTE where FK_PRODUTO = :id and (ATIVO is null or ATIVO = 'S') order by DT_VALIDADE, CODIGO"));
    d->qryLote.definirAtualizacao(QStringLiteral("ESTOQUE_LOTE"), {QStringLiteral("CODIGO")});
    d->qryLote.aoNovoRegistro = [this](db::ConjuntoDados&) { d->novoLote(); };
    d->qryUltPrecos.definirSql(QStringLiteral(
        "select * from PROD_ULTIMOS_PRECOS where FKPRODUTO = :FKPRODUTO order by CODIGO desc"));
    d->qryUltPrecos.definirSomenteLeitura(true);
    d->Qryreferencia.definirSql(QStringLiteral(
        "select CODIGO, DESCRICAO, REFERENCIA, COR, MEDIDAS, FOTO, PR_CUSTO, PR_VENDA, QTD_ATUAL from PRODUTO "
        "where ATIVO = 'S' and REFERENCIA = :referencia order by DESCRICAO, REFERENCIA, COR, MEDIDAS"));
    d->Qryreferencia.definirSomenteLeitura(true);
    d->qryCSTE.definirSql(QStringLiteral("select * from CTS_PIS_COFINS order by CODIGO"));
    d->qryCSTIPI.definirSql(QStringLiteral("select * from CST_IPI order by CODIGO"));
    d->qryIBPT.definirSql(QStringLiteral(
        "select CODIGO, DESCRICAO from IBPT where char_length(CODIGO) = 8 order by CODIGO"));
    d->qryIBPT.definirSomenteLeitura(true);
    d->qryFPG.definirSql(QStringLiteral("select * from FORMA_PAGAMENTO order by CODIGO"));
}

// A hook added in the constructor to one of these sets needs its reset here too.
TCadastroProduto::~TCadastroProduto()
{
    // The hooks point into this object: none may run once it is going.
    d->qryProdutos.aoNovoRegistro = nullptr;
    d->qryProdutos.antesDeGravar = nullptr;
    d->qryProdutos.depoisDeGravar = nullptr;
    d->qryProdutos.antesDeCancelar = nullptr;
    d->qryProdutos.antesDeExcluir = nullptr;
    d->qryProdutos.depoisDeAbrir = nullptr;
    for (db::ConsultaDados* q : {&d->qryComposicao, &d->qryGrade, &d->qryLote}) {
        q->aoNovoRegistro = nullptr;
        q->antesDeGravar = nullptr;
        q->depoisDeGravar = nullptr;
        q->depoisDeExcluir = nullptr;
        q->depoisDeAbrir = nullptr;
    }
}

db::ConsultaDados& TCadastroProduto::qryProdutos() const { return d->qryProdutos; }
db::ConsultaDados& TCadastroProduto::qryComposicao() const { return d->qryComposicao; }
db::ConsultaDados& TCadastroProduto::qryProd() const { return d->qryProd; }
db::ConsultaDados& TCadastroProduto::qryGrade() const { return d->qryGrade; }
db::ConsultaDados& TCadastroProduto::qryLote() const { return d->qryLote; }
db::ConsultaDados& TCadastroProduto::qryUltPrecos() const { return d->qryUltPrecos; }
db::ConsultaDados& TCadastroProduto::Qryreferencia() const { return d->Qryreferencia; }
db::ConsultaDados& TCadastroProduto::qryCSTE() const { return d->qryCSTE; }
db::ConsultaDados& TCadastroProduto::qryCSTIPI() const { return d->qryCSTIPI; }
db::ConsultaDados& TCadastroProduto::qryIBPT() const { return d->qryIBPT; }
db::ConsultaDados& TCadastroProduto::qryFPG() const { return d->qryFPG; }
TDados& TCadastroProduto::Dados() const { return d->dados; }

// Opens the product row and, through its hook, the lookup lists. The grade, kit and lots still
// need ReabrirDetalhes, and the price history needs DefinirUltimoPreco.
void TCadastroProduto::Abrir(qint64 codigo)
{
    d->qryProdutos.fechar();
    d->qryProdutos.param(QStringLiteral("id"), codigo);
    d->qryProdutos.abrir();
}

void TCadastroProduto::Editar()
{
    d->qryProdutos.editar();
}

void TCadastroProduto::Inserir()
{
    d->qryProdutos.incluir();
}

bool TCadastroProduto::Editando() const
{
    return d->qryProdutos.ativo() && d->qryProdutos.editando();
}

bool TCadastroProduto::Inserindo() const
{
    return d->qryProdutos.ativo() && d->qryProdutos.estado() == db::EstadoDados::Inserindo;
}

qint64 TCadastroProduto::Codigo() const
{
    return d->codigo();
}

Currency TCadastroProduto::UltimoPreco() const
{
    return d->rUltimoPreco;
}

// Has to be told the price of the loaded product before a save. With 0 remembered and 10.00 in
// PR_VENDA, a save that changed no price would still be taken for a change. A negative price is
// remembered as zero.
void TCadastroProduto::DefinirUltimoPreco(Currency preco)
{
    d->rUltimoPreco = preco > Currency() ? preco : Currency();
}

void TCadastroProduto::ReabrirListas()
{
    TConjuntosDados& c = d->dados.Conjuntos();
    c.qryUnidade.definirSql(QStringLiteral("select * from unidade /*where*/"));
    for (db::ConsultaDados* q : {&d->qryProd, &c.qryCSOSN, &c.qryFornecedor, &d->qryCSTE, &d->qryCSTIPI, &d->qryIBPT,
                                 &c.qryUnidade, &c.qryIBS, &c.qryDesoneracao, &c.qryPesqEmp}) {
        q->fechar();
        q->abrir();
    }
    // Opened only when closed, since opening a product already reads this list again.
    if (!c.qryPrincipio.ativo())
        c.qryPrincipio.abrir();
}

// The product must be open first, as its code feeds each query. Only the lots are allowed to fail:
// the error is logged and false returned, with the grade, kit and references already loaded. A
// failure in one of those goes up to the caller.
bool TCadastroProduto::ReabrirDetalhes()
{
    const qint64 cod = Codigo();
    for (db::ConsultaDados* q : {&d->qryUltPrecos, &d->qryGrade}) {
        q->fechar();
        q->param(q == &d->qryUltPrecos ? QStringLiteral("FKPRODUTO") : QStringLiteral("id"), cod);
        q->abrir();
    }
    d->qryComposicao.fechar();
    d->qryComposicao.param(QStringLiteral("CODIGO"), cod);
    d->qryComposicao.abrir();
    ReabrirReferencias();
    try {
        d->qryLote.fechar();
        d->qryLote.param(QStringLiteral("id"), cod);
        d->qryLote.abrir();
        return true;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("lotes do produto indisponiveis"), MensagemDe(e));
        return false;
    }
}

void TCadastroProduto::ReabrirReferencias()
{
    const QString ref = d->texto("REFERENCIA").trimmed();
    d->Qryreferencia.fechar();
    // A blank reference searches for "0", so products that merely share an empty reference are not
    // listed as related. The text is trimmed and cut to 20 characters before it reaches the query.
    d->Qryreferencia.param(QStringLiteral("referencia"), (ref.isEmpty() ? QStringLiteral("0") : ref).left(20));
    d->Qryreferencia.abrir();
}

// TOTAL already includes the quantity and is just added, while CUSTO is for one unit and is
// multiplied. Rows of 2 units (CUSTO 10.00, TOTAL 30.00) and 1 unit (CUSTO 3.00, TOTAL 5.00) give
// TVenda 35.00, TCusto 23.00 and TQtd 3. A closed set gives the starting totals.
TTotaisComposicao TCadastroProduto::TotaisDaComposicao() const
{
    TTotaisComposicao t;
    const db::ConsultaDados& c = d->qryComposicao;
    if (!c.ativo())
        return t;
    const db::Campo* total = c.acharCampo(QStringLiteral("TOTAL"));
    const db::Campo* custo = c.acharCampo(QStringLiteral("CUSTO"));
    const db::Campo* qtd = c.acharCampo(QStringLiteral("QUANTIDADE"));
    for (int i = 0; i < c.quantidade(); ++i) {
        const double q = qtd ? c.valorEm(i, qtd->indice()).comoReal() : 0.0;
        if (total)
            t.TVenda += c.valorEm(i, total->indice()).comoMoeda();
        if (custo)
            t.TCusto += Currency::Produto(c.valorEm(i, custo->indice()).comoMoeda(), Currency::FromDouble(q), 2);
        t.TQtd += q;
    }
    return t;
}

// Checks the row as it stands in the edit, under the company's settings. With the company set
// closed or empty, the tax regime goes in as 0 and both options as off.
bool TCadastroProduto::ValidarTributacao(QString& mensagem)
{
    const auto& e = d->dados.qryEmpresa();
    const db::Campo* reforma = e.ativo() && !e.vazio() ? e.acharCampo(QStringLiteral("ATIVAR_REFORMA")) : nullptr;
    TValidadorProdutoFiscal v(d->qryProdutos, d->dados.Conexao(), d->kvNCMs.get(),
                              int(d->daEmpresa("CRT").toInt()), reforma && reforma->comoLogico(),
                              d->daEmpresa("RECOLHE_FCP").trimmed() == QLatin1String("S"));
    return v.Validar(mensagem);
}

QString TCadastroProduto::ProblemaDoNCMDigitado(const QString& ncm)
{
    // A blank field or eight zeros is not reported while typing.
    if (ncm.trimmed().isEmpty() || ncm == QLatin1String("00000000"))
        return {};
    try {
        return ProblemaDoNCM(d->dados.Conexao(), d->kvNCMs.get(), ncm);
    } catch (const std::exception& e) {
        // The list could not be read: the save checks again.
        LogAviso(QStringLiteral("Produtos"), QStringLiteral("NCM nao conferido ao sair do campo"), MensagemDaExcecao(e));
        return {};
    }
}

void TCadastroProduto::SairDoCampoDePreco(int campo)
{
    if (Editando())
        AoSairDoCampoDePreco(d->qryProdutos, TCampoPreco(campo));
}

// The end is 600 months from today, fifty years, so the promotion has a real end date and
// comparisons such as the one in Gravar need no special case.
void TCadastroProduto::ValidadeIndefinida()
{
    if (!Editando())
        return;
    const QDate hoje = QDate::currentDate();
    d->definir("INICIO_PROMOCAO", hoje);
    d->definir("FIM_PROMOCAO", hoje.addMonths(600));
}

void TCadastroProduto::LimparPromocao()
{
    if (!Editando())
        return;
    // In confirmar the third argument labels the button that refuses and the fourth the one that
    // accepts; true means the fourth was chosen.
    if (!caixas.confirmar(S("Limpar promoção"), S("As datas e os preços de promoção deste produto serão apagados."),
                          S("Cancelar"), S("Limpar")))
        return;
    for (const char* c : {"INICIO_PROMOCAO", "FIM_PROMOCAO", "PRECO_PROMO_ATACADO", "PRECO_PROMO_VAREJO"})
        d->definir(c, QVariant());
    PostarProduto();
}

// Writes and commits at once and then returns to edit, so the user goes on typing in the same
// record. The write hooks run as in Gravar, but the tax validation and the duplicate questions do
// not.
void TCadastroProduto::PostarProduto()
{
    db::ConsultaDados& p = d->qryProdutos;
    if (!Editando())
        return;
    p.gravar();
    d->dados.ComitarConexao();
    p.editar();
}

bool TCadastroProduto::ReplicarTributacao(const std::function<void()>& escolher)
{
    db::ConsultaDados& p = d->qryProdutos;
    if (!p.ativo() || (p.vazio() && !p.editando())) {
        caixas.aviso(S("Atenção"), S("Abra ou crie um produto antes de replicar a tributação."));
        return false;
    }
    if (!caixas.confirmar(S("Confirmação"),
                          S("Replicar a tributação de outro produto para este?\r\nOs campos fiscais serão sobrescritos "
                            "(identidade, preço e estoque são preservados).\r\nVocê poderá revisar antes de salvar."),
                          S("Não"), S("Sim")))
        return false;
    // The picker hands over its choice in vCodProduto. It is zeroed first so that closing the
    // picker without choosing can be told from choosing; otherwise an earlier product's code would
    // be taken as the source.
    d->dados.vCodProduto = 0;
    if (escolher)
        escolher();
    const qint64 origem = d->dados.vCodProduto;
    if (origem == 0)
        return false;
    if (origem == Codigo()) {
        caixas.aviso(S("Falta preencher"), S("Selecione um produto DIFERENTE do que está em edição."));
        return false;
    }
    db::ConsultaDados& q = d->dados.qryConsulta();
    q.fechar();
    q.definirSql(QStringLiteral("select * from produto where codigo = :cod"));
    q.param(QStringLiteral("cod"), origem);
    q.abrir();
    if (q.vazio()) {
        if (caixas.informacao)
            caixas.informacao(S("Nada encontrado"), S("Produto de origem não encontrado."));
        q.fechar();
        return false;
    }
    // Edit mode is entered only now, with a source found, so a refused or abandoned copy leaves
    // the record as it was. The copied columns stay unsaved for the user to look over.
    if (!Editando())
        Editar();
    const int n = ReplicarColunasDeTributacao(p, q);
    q.fechar();
    caixas.aviso(S("Atenção"), S("Tributação replicada do produto ") + QString::number(origem) + S(" (")
                                   + QString::number(n) + S(" campos). Revise os dados e pressione F5 para salvar."));
    return true;
}

// The text is both returned and sent to the caixas.totalCustoKit hook when one is set, so the
// screen can follow the kit without asking for it.
QString TCadastroProduto::AtualizarTotalCustoKit()
{
    Currency total;
    const db::ConsultaDados& c = d->qryComposicao;
    if (c.ativo())
        if (const db::Campo* custo = c.acharCampo(QStringLiteral("VIRTUAL_CUSTO")))
            for (int i = 0; i < c.quantidade(); ++i)
                total += c.valorEm(i, custo->indice()).comoMoeda();
    const QString texto = QStringLiteral("R$ ") + FormatFloatBR(QStringLiteral(",0.00"), total);
    if (caixas.totalCustoKit)
        caixas.totalCustoKit(texto);
    return texto;
}

// True means the save may go on, not that a code was made: a product that is not weighed, or
// already has a code, passes untouched. Unlike the "Gerar automático" button, it never replaces an
// existing code. Only an error from Gera_prefixo gives false.
bool TCadastroProduto::GerarCodigoBalanca()
{
    if (!d->texto("PREFIXO_BALANCA").trimmed().isEmpty() || d->texto("PRODUTO_PESADO") != QLatin1String("S"))
        return true;
    const TConfigBalanca config = ConfigBalancaDaEmpresa(d->dados);
    const TCodigoBalanca r = Gera_prefixo(d->texto("CODIGO"), config);
    if (!r.Erro.isEmpty()) {
        if (caixas.aviso)
            caixas.aviso(S("Atenção"), r.Erro);
        return false;
    }
    if (r.Gerado)
        d->definir("PREFIXO_BALANCA", r.Codigo);
    return true;
}

// False means the save was refused or given up and the record is still as it was before the call
// to p.gravar, or was not in edit at all. A failure of the write itself is thrown on to the caller
// after the rollback.
bool TCadastroProduto::Gravar()
{
    db::ConsultaDados& p = d->qryProdutos;
    if (!Editando())
        return false;
    // The price panel goes first, so the checks below see the prices it holds.
    if (caixas.postarPainelDePrecos)
        caixas.postarPainelDePrecos();
    QString mensagem;
    if (!ValidarTributacao(mensagem)) {
        caixas.aviso(S("Atenção"), mensagem);
        return false;
    }
    const db::Campo* fim = d->campo("FIM_PROMOCAO");
    // The end date itself still counts as valid. The question needs both promotion prices at zero
    // or less; one price filled in is enough to skip it.
    if (fim && !fim->nulo() && QDate::currentDate() <= fim->comoData()
        && d->campo("PRECO_PROMO_VAREJO")->comoMoeda() <= Currency()
        && d->campo("PRECO_PROMO_ATACADO")->comoMoeda() <= Currency()
        && !caixas.confirmar(S("Promoção sem preço"),
                             S("Este produto tem promoção com data ainda válida, mas os dois preços de promoção estão "
                               "zerados. Ele vai continuar saindo pelo preço normal."),
                             S("Voltar e corrigir"), S("Gravar assim mesmo")))
        return false;
    // A row still being typed in the grade or kit is posted through its own hooks. One they refuse
    // throws here, before the transaction for the product is started.
    for (db::ConsultaDados* q : {&d->qryGrade, &d->qryComposicao})
        if (q->ativo() && q->editando())
            q->gravar();
    if (Inserindo()) {
        const qint64 cod = Codigo();
        const QString barras = d->texto("CODBARRA");
        // "SEM GTIN" and blank are shared by many products, so they are not compared. A repeated
        // barcode stops the save, whereas a repeated description only asks.
        if (barras != QLatin1String("SEM GTIN") && !barras.trimmed().isEmpty()) {
            TProdutoConflito c;
            ConflitoDeCodigoBarras(d->dados.Transacao(), barras, cod, c);
            if (c.Existe) {
                caixas.aviso(S("Atenção"), S("Já existe produto cadastrado com este CÓDIGO DE BARRAS!\r\n") + c.Codigo
                                              + QLatin1Char('-') + c.Descricao);
                return false;
            }
        }
        TProdutoConflito c;
        ConflitoDeDescricao(d->dados.Transacao(), d->texto("DESCRICAO"), cod, c);
        if (c.Existe && !caixas.confirmar(S("Confirmação"),
                                          S("Já existe produto cadastrado com esta DESCRIÇÃO!\r\nDeseja Continuar ?"),
                                          S("Não"), S("Sim")))
            return false;
    }
    if (!GerarCodigoBalanca())
        return false;
    d->dados.vCodProduto = Codigo();

    // The row and what goes with it enter together; a failure leaves the record as it was typed.
    db::Transacao& tr = d->dados.Transacao();
    // Commits what was pending before the new transaction starts, so the rollback below undoes
    // this save and nothing done earlier.
    d->dados.ComitarConexao();
    // Kept because antesDeGravar moves the remembered price before the row is written. Without
    // putting it back, a second try would find no price change and record no history.
    const Currency lembrado = d->rUltimoPreco;
    d->gravando = true;
    // A level inside the transaction: the commits of the steps after the write wait for it.
    tr.iniciar();
    tr.iniciarNivel();
    try {
        p.gravar();
        tr.confirmarNivel();
        d->dados.ComitarConexao();
    } catch (...) {
        d->gravando = false;
        d->seriePendente = false;
        d->rUltimoPreco = lembrado;
        // The level is undone only if still open. When the failure came from the last commit it
        // was already confirmed, and just the rollback is left.
        if (tr.nivel() > 1)
            tr.desfazerNivel();
        tr.rollback();
        throw;
    }
    d->gravando = false;
    d->dados.vCodProduto = Codigo();
    // The details are read again after the commit, so the screen shows what was stored. The serial
    // question comes later still, when no transaction waits for its answer.
    ReabrirDetalhes();
    d->perguntarSeries();
    caixas.pronto(S("Pronto"), S("Gravado com Sucesso!"));
    return true;
}

// True means the screen may close. A new record nobody touched is dropped without a question, and
// answering "Não" discards the changes. After "Sim" the record's own state decides: if Gravar was
// refused, it is still in edit and the screen stays.
bool TCadastroProduto::Sair()
{
    if (d->qryGrade.ativo() && d->qryGrade.editando())
        d->qryGrade.gravar();
    if (caixas.postarPainelDePrecos)
        caixas.postarPainelDePrecos();
    if (!Editando())
        return true;
    if (CadastroNovoIntocado(d->qryProdutos)) {
        d->qryProdutos.cancelar();
        return true;
    }
    if (caixas.confirmar(S("Confirmação"), S("Deseja salvar as alterações?"), S("Não"), S("Sim"))) {
        Gravar();
        return !Editando();
    }
    d->qryProdutos.cancelar();
    return true;
}

void TCadastroProduto::Fechar()
{
    if (Editando()) {
        d->qryProdutos.cancelar();
        // The code is cleared along with the abandoned edit, so it is not taken later for a chosen
        // product.
        d->dados.vCodProduto = 0;
    }
    d->dados.Conjuntos().qryIBS.fechar();
}

void TCadastroProduto::SairDaReferencia()
{
    // A blank reference takes the product's own code: product 152 gets "152". ReabrirReferencias
    // then has something of its own to search for.
    if (Editando() && d->texto("REFERENCIA").trimmed().isEmpty())
        d->definir("REFERENCIA", QString::number(Codigo()));
}

// Shows the current stock at once while inserting; antesDeGravar makes the same copy at the write.
// After the product exists, the initial stock no longer touches QTD_ATUAL.
void TCadastroProduto::SairDoEstoqueInicial()
{
    if (Inserindo() && d->campo("ESTOQUE_INICIAL") && d->campo("QTD_ATUAL"))
        d->campo("QTD_ATUAL")->definir(d->campo("ESTOQUE_INICIAL")->valor());
}

bool TCadastroProduto::EhValePresente(const QString& descricao)
{
    // The asterisks are part of the mark, not wildcards. It may stand anywhere in the description
    // and must be in capitals.
    return descricao.contains(QLatin1String("*GIFT-CARD*"));
}

// The type is written only when the tick disagrees with it. A product of some other type that is
// not a service keeps it when the box is unticked, instead of being turned into resale.
void TCadastroProduto::ClicarServico(bool marcado)
{
    if (!Editando())
        return;
    const bool servico = TipoEhServico(d->texto("TIPO"));
    if (marcado && !servico)
        d->definir("TIPO", kTipoServico);
    else if (!marcado && servico)
        d->definir("TIPO", kTipoRevenda);
}

// chavesDaLista holds the keys the list had before the registration screen was opened. With keys
// 1, 2 and 3 and the source standing on 7, the 7 is new: the list is reopened, placed on it, and
// codigo becomes 7. When false is returned, codigo keeps its value.
bool TCadastroProduto::RecarregarLista(db::ConsultaDados& lista, const QString& sql, db::ConjuntoDados* fonte,
                                       const QStringList& chavesDaLista, const std::function<void()>& recarregarListas,
                                       const QString& nomeDoControle, qint64& codigo)
{
    db::ConjuntoDados& f = fonte ? *fonte : lista;
    bool novo = false;
    qint64 cod = 0;
    // Read before the list is closed, since the source may be the list itself. A source still in
    // edit or insertion does not count, because its row is not saved yet.
    if (f.ativo() && !f.vazio() && f.estado() == db::EstadoDados::Navegando) {
        if (const db::Campo* c = f.acharCampo(QStringLiteral("CODIGO"))) {
            cod = c->comoInteiro();
            novo = !c->nulo() && !chavesDaLista.contains(c->comoTexto().trimmed());
        }
    }
    lista.fechar();
    if (!sql.isEmpty())
        lista.definirSql(sql);
    lista.abrir();
    if (recarregarListas)
        recarregarListas();
    // The new record must also be found in the reopened list: a row its SQL filters out is not
    // offered.
    if (novo && lista.localizar(QStringLiteral("CODIGO"), cod)) {
        LogInfo(kArea, QStringLiteral("cadastro pelo + trouxe registro novo"),
                nomeDoControle + QStringLiteral(" = ") + QString::number(cod));
        codigo = cod;
        return true;
    }
    return false;
}

void TCadastroProduto::UsarChaveNova(const QString& coluna, const QVariant& chave)
{
    if (!Editando())
        return;
    if (db::Campo* c = d->qryProdutos.acharCampo(coluna))
        c->definir(chave);
}

// Expects qryGrupo to stand on the new group, because BAL_CHECK is read from its current row. A
// group marked for the scale makes the product a weighed one, and only then can GerarCodigoBalanca
// build its code.
void TCadastroProduto::UsarGrupoNovo(qint64 codigo)
{
    if (!Editando())
        return;
    d->definir("GRUPO", codigo);
    const db::ConsultaDados& g = d->dados.Conjuntos().qryGrupo;
    const db::Campo* bal = g.ativo() && !g.vazio() ? g.acharCampo(QStringLiteral("BAL_CHECK")) : nullptr;
    if (bal && bal->comoTexto().trimmed() == QLatin1String("S")) {
        d->definir("PRODUTO_PESADO", QStringLiteral("S"));
        GerarCodigoBalanca();
    }
}

// Leaves the new row open in the shared qryPessoas with its defaults filled in; saving or
// cancelling it is up to the caller. The set is opened only if closed, so a list already in use is
// not read again.
void TCadastroProduto::IncluirFornecedorRapido()
{
    db::ConsultaDados& p = d->dados.Conjuntos().qryPessoas;
    if (!p.ativo()) {
        p.param(QStringLiteral("ID"), d->daEmpresa("CODIGO").toInt());
        p.abrir();
    }
    p.acrescentar();
    AplicarPadroesFornecedorRapido(p, d->dados.qryEmpresa(), d->dados.Numerador(QStringLiteral("PESSOA"), QStringLiteral("CODIGO")),
                                   QDate::currentDate());
}

} // namespace kalvo
