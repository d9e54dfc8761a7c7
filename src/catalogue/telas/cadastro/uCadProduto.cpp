#include "catalogue/telas/cadastro/uCadProduto.h"

#include "base/Excecoes.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uRegrasCadastroProduto.h"
#include "catalogue/cadastro/uPerguntaNCM.h"
#include "catalogue/cadastro/uTributacaoCadastro.h"
#include "catalogue/embalagem/tela/uEmbalagem.h"
#include "catalogue/rules/uPrecosProduto.h"
#include "catalogue/telas/cadastro/uCadProdutoTabPreco.h"
#include "catalogue/telas/cadastro/uCartaoBalanca.h"
#include "catalogue/telas/cadastro/uConsultaDoCadProduto.h"
#include "catalogue/telas/cadastro/uEtiquetasDoCadProduto.h"
#include "catalogue/telas/cadastro/uFotoDoCadProduto.h"
#include "catalogue/telas/cadastro/uGradeDoCadastro.h"
#include "catalogue/telas/cadastro/ugradeauto.h"
#include "catalogue/historico/uProdutoCardex.h"
#include "catalogue/telas/uFrmPesquisaProduto.h"
#include "catalogue/telas/uFrmSeriesProduto.h"
#include "catalogue/telas/uFrmTabela.h"
#include "catalogue/telas/uFrmTabelaProduto.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/ufrmStatus.h"

#include <QApplication>
#include <QWindow>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kalvo {

TFrmCadProduto* FrmCadProduto = nullptr;

TLigacoesCadastroProduto& LigacoesCadastroProduto()
{
    static TLigacoesCadastroProduto l;
    return l;
}

namespace {

const QString kArea = QStringLiteral("Produtos");

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

const QColor kFundo(0xF4, 0xF6, 0xF9);
const QColor kCartao(0xFF, 0xFF, 0xFF);
const QColor kBorda(0xDD, 0xE2, 0xE8);

QLabel* Rotulo(const QString& texto, QWidget* pai, bool pequeno = false)
{
    auto* l = new QLabel(texto, pai);
    QFont f = l->font();
    f.setPointSizeF(pequeno ? 8.0 : 9.0);
    l->setFont(f);
    if (pequeno)
        l->setStyleSheet(QStringLiteral("color:#6B7280"));
    return l;
}

// A white card with a title: what a group of fields sits in.
QWidget* Cartao(const QString& titulo, QWidget* pai, QGridLayout*& grade)
{
    auto* c = new TPainelBS(pai);
    c->SetCorFundo(kCartao);
    c->SetCorBorda(kBorda);
    c->SetRaio(8);
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(12, 8, 12, 10);
    v->setSpacing(6);
    if (!titulo.isEmpty()) {
        auto* t = new QLabel(titulo, c);
        QFont f = t->font();
        f.setBold(true);
        f.setPointSizeF(10);
        t->setFont(f);
        v->addWidget(t);
    }
    grade = new QGridLayout;
    grade->setHorizontalSpacing(10);
    grade->setVerticalSpacing(3);
    for (int i = 0; i < 4; ++i)
        grade->setColumnStretch(i, 1);
    v->addLayout(grade);
    v->addStretch(1);
    return c;
}

// A grid whose listed columns open no editor.
class TColunasSoLeitura : public QStyledItemDelegate {
public:
    TColunasSoLeitura(QStringList campos, QObject* pai) : QStyledItemDelegate(pai), FCampos(std::move(campos)) {}
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        if (FCampos.contains(i.data(db::ModeloDados::PapelNomeDoCampo).toString()))
            return nullptr;
        return QStyledItemDelegate::createEditor(pai, o, i);
    }

private:
    QStringList FCampos;
};

} // namespace

struct TFrmCadProduto::Observador : db::ObservadorDados {
    explicit Observador(TFrmCadProduto& f) : form(f) {}
    void avisar(db::ConjuntoDados&, const db::AvisoDados& a) override
    {
        using T = db::AvisoDados::Tipo;
        if (a.tipo == T::CampoAlterado || a.tipo == T::Rolou || a.tipo == T::Aberto || a.tipo == T::Estado
            || a.tipo == T::Recarregado)
            form.RegistroMudou();
        if (a.tipo == T::Aberto && form.FPainelPreco)
            form.CarregarPrecosPorTabela();
    }
    TFrmCadProduto& form;
};

TFrmCadProduto::TFrmCadProduto(TDados& dados, QWidget* pai)
    : QDialog(pai), FCadastro(std::make_unique<TCadastroProduto>(dados)), FDados(dados)
{
    setObjectName(QStringLiteral("FrmCadProduto"));
    setWindowTitle(S("Cadastro de Produtos"));
    setFixedSize(1280, 690);
    TCaixasCadastroProduto& c = FCadastro->caixas;
    c.aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    c.erro = [](const QString& t, const QString& x) { MostrarErro(t, x); };
    c.pronto = [](const QString& t, const QString& x) { MostrarSucesso(t, x); };
    c.confirmar = [](const QString& t, const QString& x, const QString& nao, const QString& sim) {
        return Confirmar(t, x, {.sim = sim, .nao = nao});
    };
    c.abrirSeries = [](qint64 produto) { TfrmSeriesProduto::Abrir(produto, 0, 0); };
    Etiquetas = std::make_unique<TEtiquetasDoCadProduto>(*FCadastro, this);

    abrirTabela = [](TTabelaProduto t, QWidget* p) {
        TfrmTabelaProduto janela(t, p);
        janela.exec();
    };
    c.informacao = [](const QString& t, const QString& x) { MostrarInfo(t, x); };
    validarTributacao = [this](QString& m) { return FCadastro->ValidarTributacao(m); };
    pesquisarProduto = [this] {
        TfrmPesquisaProduto pesquisa(this);
        pesquisa.exec();
    };
    FPerguntaNCM = std::make_unique<TPerguntaNCM>();
    TLigacoesPerguntaNCM& ncm = FPerguntaNCM->ligacoes;
    // The wait pop-up takes the focus while it shows; the field the operator went to gets it back.
    ncm.espera = [this, espera = QPointer<TfrmStatus>(), foco = QPointer<QWidget>()](bool mostrar) mutable {
        if (mostrar) {
            foco = QApplication::focusWidget();
            espera = new TfrmStatus(this);
            espera->ShowStatus(S("Buscando NCM automaticamente"));
            QCoreApplication::processEvents();
        } else if (espera) {
            espera->CloseStatus();
            // Window events about it may still be queued.
            espera->deleteLater();
            espera = nullptr;
            // Not activateWindow(): the hidden pop-up may still hold the activation for this
            // window, and then it does nothing.
            if (QWindow* w = windowHandle())
                w->requestActivate();
            if (foco)
                foco->setFocus();
        }
    };
    ncm.escolher = [this](const TEscolhaNCM& e) {
        return Escolher(e.titulo, e.texto, e.botoes, {.detalhes = e.detalhes, .nota = e.nota, .padrao = e.padrao});
    };
    ncm.definirNCM = [this](const QString& codigo) {
        if (!FCadastro->Editando())
            FCadastro->Editar();
        qryProdutos().campo(QStringLiteral("NCM")).definir(codigo);
    };
    // The confirmation runs once the description's exit has finished.
    ncm.agendarConfirmacao = [this] {
        QMetaObject::invokeMethod(
            this, [this] { ConfirmarNCMPendente(); }, Qt::QueuedConnection);
    };
    tmrStatusFiscal = new QTimer(this);
    tmrStatusFiscal->setSingleShot(true);
    tmrStatusFiscal->setInterval(400);
    connect(tmrStatusFiscal, &QTimer::timeout, this, [this] { AtualizarStatusFiscal(); });
    Montar();
    if (auto* notas = findChild<QPlainTextEdit*>(QStringLiteral("memoHistorico"))) {
        ncm.limparNotas = [notas] { notas->clear(); };
        ncm.anotar = [notas](const QString& linha) { notas->appendPlainText(linha); };
    }
    PrepararNavegacao();
    FObservador = std::make_unique<Observador>(*this);
    qryProdutos().observar(FObservador.get());
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    AplicarTema(this);
}

TFrmCadProduto::~TFrmCadProduto()
{
    // Hiding the dialog later moves the focus out of a field: its exit must not reach the record.
    for (TEditDB* e : findChildren<TEditDB*>())
        disconnect(e, nullptr, this, nullptr);
    qryProdutos().deixarDeObservar(FObservador.get());
    if (FrmCadProduto == this)
        FrmCadProduto = nullptr;
}

db::ConsultaDados& TFrmCadProduto::qryProdutos() const
{
    return FCadastro->qryProdutos();
}

void TFrmCadProduto::Ligar(QWidget* w)
{
    LigarControleDB(w, &qryProdutos());
}

void TFrmCadProduto::Montar()
{
    db::ConsultaDados& q = qryProdutos();
    const auto edit = [&](QGridLayout* g, int linha, int coluna, const QString& rotulo, const char* campo,
                          int largura = 1, int maximo = 0) {
        auto* e = new TEditDB(this);
        e->setObjectName(QStringLiteral("edt") + QLatin1String(campo));
        e->SetDataField(QLatin1String(campo));
        e->SetDataSource(&q);
        if (maximo > 0)
            e->setMaxLength(maximo);
        g->addWidget(Rotulo(rotulo, this), linha, coluna, 1, largura);
        g->addWidget(e, linha + 1, coluna, 1, largura);
        return e;
    };
    const auto lista = [&](QGridLayout* g, int linha, int coluna, const QString& rotulo, const char* campo,
                           int largura = 1) {
        auto* l = new TCampoListaDB(this);
        l->setMinimumHeight(28); // an empty list keeps its place
        l->setObjectName(QStringLiteral("cb") + QLatin1String(campo));
        l->SetDataField(QLatin1String(campo));
        l->SetDataSource(&q);
        g->addWidget(Rotulo(rotulo, this), linha, coluna, 1, largura);
        g->addWidget(l, linha + 1, coluna, 1, largura);
        return l;
    };
    const auto botaoMais = [&](const QString& dica, std::function<void()> acao) {
        auto* b = new TBotaoBS(this);
        b->SetCaption(QStringLiteral("+"));
        b->setToolTip(dica);
        b->setFixedSize(30, 28);
        connect(b, &TBotaoBS::OnClick, this, std::move(acao));
        return b;
    };

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    auto* fundo = new QWidget(this);
    fundo->setAutoFillBackground(true);
    QPalette pal = fundo->palette();
    pal.setColor(QPalette::Window, kFundo);
    fundo->setPalette(pal);
    raiz->addWidget(fundo, 1);
    auto* corpo = new QVBoxLayout(fundo);
    corpo->setContentsMargins(12, 10, 12, 6);
    corpo->setSpacing(8);

    // The header: the code and the four values.
    auto* cab = new QHBoxLayout;
    auto* titulo = new QLabel(S("Cadastro de Produtos"), fundo);
    QFont ft = titulo->font();
    ft.setPointSizeF(14);
    ft.setBold(true);
    titulo->setFont(ft);
    cab->addWidget(titulo);
    cab->addSpacing(24);
    cab->addWidget(Rotulo(S("Código"), fundo, true));
    DBEdit24 = new TEditDB(fundo);
    DBEdit24->setObjectName(QStringLiteral("DBEdit24"));
    static_cast<TEditDB*>(DBEdit24)->SetDataField(QStringLiteral("CODIGO"));
    static_cast<TEditDB*>(DBEdit24)->SetDataSource(&q);
    DBEdit24->setReadOnly(true);
    DBEdit24->setFixedWidth(90);
    cab->addWidget(DBEdit24);
    for (const char* n : {"Cadastrado em", "Última compra", "Tempo de estocagem", "Estoque na últ. compra"}) {
        cab->addSpacing(16);
        cab->addWidget(Rotulo(S(n), fundo, true));
        auto* v = new QLabel(QStringLiteral("—"), fundo);
        QFont fv = v->font();
        fv.setBold(true);
        v->setFont(fv);
        cab->addWidget(v);
        FCabecalho[S(n)] = v;
    }
    Dtcadastro = FCabecalho[S("Cadastrado em")];
    Dtcadastro->setObjectName(QStringLiteral("Dtcadastro"));
    cab->addStretch(1);
    corpo->addLayout(cab);

    auto* meio = new QHBoxLayout;
    meio->setSpacing(10);
    corpo->addLayout(meio, 1);

    // The side navigation.
    auto* nav = new QVBoxLayout;
    nav->setSpacing(6);
    for (size_t i = 0; i < FNav.size(); ++i) {
        const TBotaoNavProduto& b = BotoesDaNavegacao()[i];
        auto* botao = new TBotaoBS(fundo);
        botao->setObjectName(QStringLiteral("btnNav%1").arg(i));
        botao->SetCaption(S(b.titulo));
        botao->setToolTip(S(b.dica));
        botao->setFixedSize(170, 40);
        const int tag = b.tag;
        connect(botao, &TBotaoBS::OnClick, this, [this, tag] { btnMenuLateralClick(tag); });
        FNav[i] = botao;
        nav->addWidget(botao);
    }
    nav->addStretch(1);
    meio->addLayout(nav);

    // The card "Geral", always in view.
    QGridLayout* g = nullptr;
    QWidget* geral = Cartao(S("Geral"), fundo, g);
    geral->setFixedWidth(490);
    meio->addWidget(geral);
    edtDescricao = edit(g, 0, 0, S("Descrição"), "DESCRICAO", 4, 100);
    edtDescricao->setToolTip(S("Para Cadastrar Vale Presente use: *GIFT-CARD*"));
    connect(edtDescricao, &QLineEdit::editingFinished, this, [this] { DescricaoSaiu(); });
    cbTipo = lista(g, 2, 0, S("Tipo de Produto"), "TIPO", 2);
    edtCodBarra = edit(g, 2, 2, S("Código de Barras"), "CODBARRA", 1, 13);
    btnCons = botaoMais(S("Procura o produto por código, referência ou código de barras"),
                        [this] { FConsulta->btnConsClick(); });
    btnCons->setObjectName(QStringLiteral("btnCons"));
    btnCons->SetCaption(S("🔍"));
    g->addWidget(btnCons, 3, 3);
    TEditDB* codBarraCaixa = edit(g, 4, 0, S("Cód. Barras (Caixa)"), "COD_BARRA_ATACADO", 1, 13);
    edtReferencia = edit(g, 4, 1, S("Referência"), "REFERENCIA", 1, 20);
    connect(edtReferencia, &QLineEdit::editingFinished, this, [this] { FCadastro->SairDaReferencia(); });
    edit(g, 4, 2, S("Tamanho/Medida"), "MEDIDAS", 1, 70);
    edit(g, 4, 3, S("Cor"), "COR", 1, 70);
    // Brand and group names are long: each list takes two columns, its "+" on the title's row.
    cbMarca = lista(g, 6, 0, S("Marca"), "FK_MARCA", 2);
    btnNovaMarca = botaoMais(S("Cadastra uma marca nova (F2)"), [this] { CadastrarTabela(TTabelaProduto::Marca); });
    g->addWidget(btnNovaMarca, 6, 1, Qt::AlignRight | Qt::AlignBottom);
    cbGrupo = lista(g, 6, 2, S("Grupo"), "GRUPO", 2);
    btnNovoGrupo = botaoMais(S("Cadastra um grupo novo (F2)"), [this] { CadastrarTabela(TTabelaProduto::Grupo); });
    g->addWidget(btnNovoGrupo, 6, 3, Qt::AlignRight | Qt::AlignBottom);
    cbFornecedor = lista(g, 8, 0, S("Último fornecedor"), "ULTFORN", 1);
    btnNovoFornecedor = botaoMais(S("Cadastra um fornecedor novo"), [this] { CadastrarFornecedor(); });
    g->addWidget(btnNovoFornecedor, 9, 1, Qt::AlignLeft);
    lista(g, 8, 2, S("Ordem Touch"), "ORDEM_TOUCH", 1);
    cbUnidade = lista(g, 8, 3, S("Unidade"), "UNIDADE", 1);
    btnNovaUnidade = botaoMais(S("Cadastra uma unidade nova (F2)"), [this] { CadastrarTabela(TTabelaProduto::Unidade); });
    g->addWidget(btnNovaUnidade, 10, 3, Qt::AlignLeft);
    // The price chain: each field left recomputes the links that follow from it.
    const auto preco = [this](TEditDB* e, TCampoPreco c) {
        connect(e, &QLineEdit::editingFinished, this, [this, c] { FCadastro->SairDoCampoDePreco(int(c)); });
        return e;
    };
    edtPrCusto = preco(edit(g, 11, 0, S("R$ Compra"), "PR_CUSTO"), TCampoPreco::Compra);
    preco(edit(g, 11, 1, S("% Custos"), "PERC_CUSTO"), TCampoPreco::PercCustos);
    preco(edit(g, 11, 2, S("R$ Custo"), "PR_CUSTO2"), TCampoPreco::Custo);
    preco(edit(g, 11, 3, S("% Lucro"), "MARGEM"), TCampoPreco::Lucro);
    preco(edit(g, 13, 0, S("R$ Venda"), "PR_VENDA"), TCampoPreco::Venda);
    edtEstoqueInicial = edit(g, 13, 1, S("Est. inicial"), "ESTOQUE_INICIAL");
    connect(edtEstoqueInicial, &QLineEdit::editingFinished, this, [this] { FCadastro->SairDoEstoqueInicial(); });
    edit(g, 13, 2, S("Est. mínimo"), "QTD_MIN");
    TEditDB* atual = edit(g, 13, 3, S("Est. atual"), "QTD_ATUAL");
    atual->setReadOnly(true);
    atual->setToolTip(S("Editavel Somente por lançamento"));
    edit(g, 15, 0, S("Comissão %"), "COMISSAO")->setEnabled(false);
    edit(g, 15, 1, S("Peso líq."), "PESO_L");
    edit(g, 15, 2, S("Peso bruto"), "PESO_B");
    FFoto = new TFotoDoCadProduto(*this, fundo);
    FConsulta = new TConsultaDoCadProduto(*this, *FFoto);
    g->addWidget(FFoto->Painel(), 15, 3, 3, 1, Qt::AlignRight);

    // The body: one page per section, each with its strip and its sheets.
    auto* direita = new QVBoxLayout;
    direita->setSpacing(0);
    FCorpo = new QStackedWidget(fundo);
    FCorpo->setObjectName(QStringLiteral("pcCorpo"));
    direita->addWidget(FCorpo, 1);
    meio->addLayout(direita, 1);
    static const char* nomes[] = {"Complementar", "Tributacao", "Estoque", "Comercial", "Setorial", "Impostos", "Reforma"};
    for (int s = 0; s < kSecoesProduto; ++s) {
        auto* pagina = new QWidget;
        auto* v = new QVBoxLayout(pagina);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        auto* faixa = new TAbasBS(pagina);
        faixa->setFixedHeight(36); // the strip has no size of its own in a layout
        QFont fonteDaFaixa = faixa->font();
        fonteDaFaixa.setPixelSize(11); // five sheets of taxation fit the body's width
        faixa->setFont(fonteDaFaixa);
        faixa->setObjectName(QStringLiteral("abas") + QLatin1String(nomes[s]));
        auto* pc = new QStackedWidget(pagina);
        pc->setObjectName(QStringLiteral("pc") + QLatin1String(nomes[s]));
        // Long captions scroll sideways rather than fall off the strip.
        auto* rolagem = new QScrollArea(pagina);
        rolagem->setObjectName(QStringLiteral("rolagemAbas") + QLatin1String(nomes[s]));
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        rolagem->setFixedHeight(48);
        rolagem->setWidget(faixa);
        rolagem->setWidgetResizable(false);
        v->addWidget(rolagem);
        v->addWidget(pc, 1);
        FAbas[size_t(s)] = faixa;
        FPCs[size_t(s)] = pc;
        const auto secao = TSecaoProduto(s);
        connect(faixa, &TAbasBS::OnTrocar, this, [this, secao] {
            FNavegacao.EscolherNaFaixa(secao, FAbas[size_t(int(secao))]->Indice());
            if (secao == TSecaoProduto::Estoque)
                pcEstoqueChange();
            if (secao == TSecaoProduto::Comercial && FNavegacao.AbaAtiva(secao) == TAbaProduto::TabPreco)
                CarregarPrecosPorTabela();
            AtualizarStatusFiscal();
            MostrarEstado();
        });
        if (s < 5)
            FCorpo->addWidget(pagina);
        else
            FPaginas[s == 5 ? TAbaProduto::Impostos : TAbaProduto::ReformaTributaria] = pagina;
    }

    // Sheets, each a scrollable page of cards.
    const auto folha = [&](TAbaProduto aba) {
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        auto* conteudo = new QWidget;
        auto* v = new QVBoxLayout(conteudo);
        v->setContentsMargins(0, 0, 4, 0);
        v->setSpacing(8);
        area->setWidget(conteudo);
        area->setObjectName(QStringLiteral("ts") + QString::number(int(aba)));
        FPaginas[aba] = area;
        return v;
    };
    const auto gradeDe = [&](QVBoxLayout* v, db::ConsultaDados& dados, const QString& pesos, QStringList colunas) {
        auto* t = new QTableView;
        t->setModel(new db::ModeloDados(&dados, t));
        t->verticalHeader()->hide();
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->addWidget(t, 1);
        FGrades.emplace_back(t, pesos);
        FColunas.emplace_back(t, std::move(colunas));
        return t;
    };
    const auto cartao = [&](QVBoxLayout* v, const QString& titulo) {
        QGridLayout* gr = nullptr;
        v->addWidget(Cartao(titulo, fundo, gr));
        return gr;
    };

    // Complementar
    {
        QVBoxLayout* v = folha(TAbaProduto::Parametros);
        struct Opcao {
            const char* campo;
            const char* titulo;
            const char* linha;
        };
        struct Grupo {
            const char* titulo;
            std::vector<Opcao> opcoes;
        };
        const Grupo grupos[] = {
            {"Venda e preço",
             {{"ATIVO", "Ativo", "Desmarcado, some das buscas e não vende"},
              {"PRECO_VARIAVEL", "Preço Variavel", "O caixa digita o preço na hora da venda"},
              {"USA_TAB_PRECO", "Usar Tab. Preço", "Libera a aba Preços > Tab. Preço"},
              {"PAGA_COMISSAO", "Paga Comissão", "Conta na comissão de quem vendeu"}}},
            {"O que o produto é",
             {{"SERVICO", "Serviço", "Sem estoque; sai em NFS-e e entra na O.S"},
              {"COMPOSICAO", "Composição", "Kit: a venda baixa os componentes"},
              {"EXPLODIR_NF", "Explodir kit na NF", "A nota sai com os componentes, não o kit"},
              {"GRADE", "Usa grade", "Tamanhos e cores, cada um com seu estoque"},
              {"PRODUTO_PESADO", "Produto pesado (balança)", "Vendido por peso, com etiqueta da balança"}}},
            {"Regras e setores",
             {{"COMBUSTIVEL", "Combustível", "Libera a aba Combustível (ANP e mistura)"},
              {"REMEDIO", "Medicamento", "Princípio ativo e ANVISA em Adicionais"},
              {"FABRICADO", "Fabricado", "Produzido pela loja, pelo Fabricar Produto"},
              {"CONTROLA_LOTE", "Controla lote/validade", "Lotes com validade: sai primeiro o que vence"},
              {"SERIAL", "Controla número de série", nullptr}}},
            {"Canais de venda",
             {{"EFISCAL", "Permite Venda", "Entra em vendas, no caixa e nas notas fiscais"},
              {"RESTAUTANTE", "Mostrar no App", "Aparece no aplicativo de pedidos"},
              {"IMPCOZ", "Pedir na Cozinha", "Ao vender, imprime o pedido na cozinha"},
              {"IMPBAR", "Pedir no Bar", "Ao vender, imprime o pedido no bar"},
              {"INTERNET", "Integrar e-commerce", "Vai para a loja virtual integrada"}}},
        };
        auto* linhaDeCartoes = new QGridLayout;
        linhaDeCartoes->setSpacing(8);
        int n = 0;
        for (const Grupo& gr : grupos) {
            QGridLayout* cg = nullptr;
            QWidget* c = Cartao(S(gr.titulo), fundo, cg);
            int linha = 0;
            for (const Opcao& o : gr.opcoes) {
                auto* chk = new TCheckBoxDB(c);
                chk->setObjectName(QStringLiteral("chk") + QLatin1String(o.campo));
                chk->setText(S(o.titulo));
                chk->SetDataField(QLatin1String(o.campo));
                chk->SetDataSource(&q);
                cg->addWidget(chk, linha++, 0);
                if (o.linha) {
                    cg->addWidget(Rotulo(S(o.linha), c, true), linha++, 0);
                } else {
                    auto* link = new QLabel(S("<a href=\"#\">Ver e cadastrar as séries deste produto</a>"), c);
                    link->setObjectName(QStringLiteral("lblSeriesDoProduto"));
                    connect(link, &QLabel::linkActivated, this, [this] { lblSeriesDoProdutoClick(); });
                    cg->addWidget(link, linha++, 0);
                }
                const QString campo = QLatin1String(o.campo);
                if (campo == QLatin1String("GRADE"))
                    DBCheckBox_GradeLote = chk;
                else if (campo == QLatin1String("COMPOSICAO"))
                    DBCheckBox_Composicao = chk;
                else if (campo == QLatin1String("CONTROLA_LOTE"))
                    chkLote = chk;
                else if (campo == QLatin1String("SERVICO"))
                    chkServico = chk;
                else if (campo == QLatin1String("REMEDIO"))
                    chkRemedio = chk;
                else if (campo == QLatin1String("COMBUSTIVEL"))
                    chkCombustivel = chk;
                else if (campo == QLatin1String("USA_TAB_PRECO"))
                    chkTabPreco = chk;
                else if (campo == QLatin1String("FABRICADO"))
                    chkFabricado = chk;
                else if (campo == QLatin1String("PRODUTO_PESADO"))
                    chkPesado = chk;
            }
            linhaDeCartoes->addWidget(c, n / 2, n % 2);
            ++n;
        }
        v->addLayout(linhaDeCartoes);
        v->addStretch(1);
        connect(chkServico, &QCheckBox::clicked, this, [this](bool m) { FCadastro->ClicarServico(m); });
        connect(chkRemedio, &QCheckBox::clicked, this, [this](bool m) {
            if (cardMedicamento)
                cardMedicamento->setEnabled(m);
        });
        for (TCheckBoxDB* c : {chkTabPreco, chkPesado, DBCheckBox_Composicao, chkServico, DBCheckBox_GradeLote, chkLote,
                               chkCombustivel})
            connect(c, &QCheckBox::clicked, this, [this, c] {
                // The option goes into the record at once, so the sheets follow the click.
                if (db::Campo* f = c->Campo(); f && qryProdutos().editando())
                    f->definir(c->isChecked() ? c->ValorMarcado() : c->ValorDesmarcado());
                AtualizarAbasPorOpcoes();
                // A stock option checked brings its sheet forward.
                const std::pair<TCheckBoxDB*, TAbaProduto> folhas[] = {{DBCheckBox_Composicao, TAbaProduto::Composicao},
                                                                       {DBCheckBox_GradeLote, TAbaProduto::Grade},
                                                                       {chkLote, TAbaProduto::LoteValidade}};
                for (const auto& [chk, aba] : folhas)
                    if (chk == c && c->isChecked() && FNavegacao.AbaVisivel(aba)) {
                        FNavegacao.AtivarAba(aba);
                        MostrarEstado();
                    }
            });
    }
    {
        QVBoxLayout* v = folha(TAbaProduto::Adicionais);
        QGridLayout* gm = nullptr;
        cardMedicamento = Cartao(S("Medicamento"), fundo, gm);
        cardMedicamento->setObjectName(QStringLiteral("cardMedicamento"));
        v->addWidget(cardMedicamento);
        cbPrincipio = lista(gm, 0, 0, S("Princípio ativo"), "FK_PRINCIPIO_ATIVO", 3);
        btnNovoPrincipio = botaoMais(S("Cadastra um princípio ativo novo"),
                                     [this] { CadastrarTabela(TTabelaProduto::Principio); });
        gm->addWidget(btnNovoPrincipio, 1, 3, Qt::AlignLeft);
        QGridLayout* ga = cartao(v, S("Estoque e aplicação"));
        edit(ga, 0, 0, S("Localização no estoque"), "LOCALIZACAO", 2, 40);
        ga->addWidget(Rotulo(S("Aplicação e detalhes"), this), 2, 0, 1, 4);
        memoAplicacao = new TMemoDB(this);
        memoAplicacao->SetDataField(QStringLiteral("APLICACAO"));
        memoAplicacao->SetDataSource(&q);
        memoAplicacao->setFixedHeight(70);
        ga->addWidget(memoAplicacao, 3, 0, 1, 4);
        QGridLayout* gh = cartao(v, S("Histórico de alterações"));
        auto* historico = new QPlainTextEdit(this);
        historico->setObjectName(QStringLiteral("memoHistorico"));
        historico->setReadOnly(true);
        historico->setFixedHeight(90);
        gh->addWidget(historico, 0, 0, 1, 4);
        v->addStretch(1);
    }
    {
        QVBoxLayout* v = folha(TAbaProduto::ReferenciasIguais);
        QTableView* t = gradeDe(v, FCadastro->Qryreferencia(), S("DESCRICAO=3;COR=1"),
                                {S("CODIGO=Código"), S("DESCRICAO=Descrição"), S("COR=Cor"), S("MEDIDAS=Tamanho"),
                                 S("PR_CUSTO=Custo"), S("PR_VENDA=Venda"), S("QTD_ATUAL=Saldo")});
        t->setObjectName(QStringLiteral("gradeReferencias"));
    }
    // Tributação: the fields of the record; the suggestion, the official description and the
    // status plug in with the taxation.
    const auto botaoIcms = [&](QGridLayout* gr, int linha, int coluna) {
        auto* b = new TBotaoBS(this);
        b->SetCaption(S("Tabela ICMS"));
        b->setToolTip(S("Abre a tabela de ICMS por estado"));
        b->setFixedSize(120, 30);
        connect(b, &TBotaoBS::OnClick, this, [] { TFrmTabela::Mostrar(); });
        gr->addWidget(b, linha, coluna);
    };
    {
        QVBoxLayout* v = folha(TAbaProduto::IcmsEnquadramento);
        QGridLayout* gr = cartao(v, S("Enquadramento"));
        // A wrong code is refused where it is typed, not only when the product is saved.
        edit(gr, 0, 0, S("NCM"), "NCM", 1, 8)->Conferir = [this](const QString& ncm) {
            return FCadastro->ProblemaDoNCMDigitado(ncm);
        };
        btnncm = botaoMais(S("Procura o NCM pela descrição"), [this] { verifica_ncm(); });
        btnncm->setObjectName(QStringLiteral("btnncm"));
        btnncm->SetCaption(S("🔍"));
        gr->addWidget(btnncm, 1, 1, Qt::AlignLeft);
        edit(gr, 0, 2, S("CEST"), "CEST", 1, 7);
        edit(gr, 0, 3, S("Origem"), "ORIGEM", 1, 1);
        edit(gr, 2, 0, S("Cód. benefício fiscal"), "COD_BENEFICIO", 1, 10);
        gr->addWidget(Rotulo(S("Descrição oficial do NCM (só leitura)"), this), 2, 1, 1, 3);
        edtDescricaoNCM = new QLineEdit(this);
        edtDescricaoNCM->setObjectName(QStringLiteral("edtDescricaoNCM"));
        edtDescricaoNCM->setReadOnly(true);
        gr->addWidget(edtDescricaoNCM, 3, 1, 1, 3);
        QGridLayout* gi = cartao(v, S("ICMS dentro do estado"));
        edit(gi, 0, 0, S("CFOP"), "CFOP", 1, 4);
        edit(gi, 0, 1, S("CST ICMS"), "CSTICMS", 1, 3);
        lista(gi, 0, 2, S("CSOSN"), "CSOSN", 1);
        edit(gi, 0, 3, S("% ICMS"), "ALIQ_ICM");
        edit(gi, 2, 0, S("% Redução base"), "REDUCAO_BASE");
        edit(gi, 2, 1, S("% MVA"), "MVA");
        edit(gi, 2, 2, S("% FCP"), "FCP");
        edit(gi, 2, 3, S("% Diferido"), "ICMS_DIFERIDO");
        botaoIcms(gi, 4, 3);
        QGridLayout* ge = cartao(v, S("ICMS para fora do estado"));
        edit(ge, 0, 0, S("CFOP externo"), "CFOP_EXTERNO", 1, 4);
        edit(ge, 0, 1, S("CST externo"), "CST_EXTERNO", 1, 3);
        lista(ge, 0, 2, S("CSOSN externo"), "CSOSN_EXTERNO", 1);
        edit(ge, 0, 3, S("% ICMS externo"), "ALIQ_ICMS_EXTERNO");
        QGridLayout* gd = cartao(v, S("Desoneração"));
        lista(gd, 0, 0, S("Motivo"), "MOTIVO_DESONERACAO", 2);
        edit(gd, 0, 2, S("% Desoneração"), "ALIQ_DESON");
        auto* deduz = new TCheckBoxDB(this);
        deduz->setText(S("Deduz do total"));
        deduz->SetDataField(QStringLiteral("DEDUZ_DESONERACAO"));
        deduz->SetDataSource(&q);
        gd->addWidget(deduz, 1, 3);
        v->addStretch(1);
    }
    {
        QVBoxLayout* v = folha(TAbaProduto::PisCofinsIpi);
        QGridLayout* gp = cartao(v, S("PIS e COFINS"));
        lista(gp, 0, 0, S("CST de entrada"), "CSTE", 1);
        lista(gp, 0, 1, S("CST de saída"), "CSTS", 1);
        edit(gp, 0, 2, S("% PIS"), "ALIQ_PIS");
        edit(gp, 0, 3, S("% COFINS"), "ALIQ_COF");
        edit(gp, 2, 0, S("Nat. receita PIS"), "NAT_REC_PIS", 1, 3);
        edit(gp, 2, 1, S("Nat. receita COFINS"), "NAT_REC_COFINS", 1, 3);
        btnAjudaNatRec = new TBotaoBS(this);
        btnAjudaNatRec->setObjectName(QStringLiteral("btnAjudaNatRec"));
        btnAjudaNatRec->SetCaption(S("Ver a tabela de códigos"));
        btnAjudaNatRec->setFixedHeight(28);
        connect(btnAjudaNatRec, &TBotaoBS::OnClick, this, [this] { btnAjudaNatRecClick(); });
        gp->addWidget(btnAjudaNatRec, 3, 2, 1, 2);
        QGridLayout* gi = cartao(v, S("IPI"));
        lista(gi, 0, 0, S("CST IPI"), "CSTIPI", 1);
        edit(gi, 0, 1, S("% IPI"), "ALIQ_IPI");
        edit(gi, 0, 2, S("Enquadramento IPI"), "COD_ENQ_IPI", 1, 3);
        botaoIcms(gi, 1, 3);
        v->addStretch(1);
    }
    {
        QVBoxLayout* v = folha(TAbaProduto::ServicoNfse);
        lblServico1 = new QLabel(this);
        lblServico1->setObjectName(QStringLiteral("lblServico1"));
        QFont fs = lblServico1->font();
        fs.setBold(true);
        lblServico1->setFont(fs);
        lblServico2 = new QLabel(this);
        lblServico2->setObjectName(QStringLiteral("lblServico2"));
        lblServico2->setWordWrap(true);
        v->addWidget(lblServico1);
        v->addWidget(lblServico2);
        QGridLayout* gs = cartao(v, S("Serviço"));
        edit(gs, 0, 0, S("Código LC 116"), "COD_SERVICO_LC116", 1, 10);
        edit(gs, 0, 1, S("CNAE do serviço"), "CNAE_SERVICO", 1, 10);
        edit(gs, 0, 2, S("ISS %"), "ALIQ_ISS");
        edit(gs, 0, 3, S("Garantia O.S (dias)"), "GARANTIA_DIAS");
        edit(gs, 2, 0, S("Unid. do serviço (IPM)"), "NFSE_UNIDADE_CODIGO", 1, 1);
        edit(gs, 2, 1, S("NBS (9 dígitos)"), "NCM_NBS", 1, 12);
        edit(gs, 2, 2, S("Compl. munic."), "COD_TRIB_MUN", 2, 20);
        gs->addWidget(
            Rotulo(S("LC 116 = código do serviço na lista da Lei Complementar 116/2003 (ex.: 14.01 = manutenção "
                     "de máquinas). CNAE com 7 dígitos. Alíquota de ISS do seu município."),
                   this, true),
            4, 0, 1, 4);
        v->addStretch(1);
    }
    {
        QVBoxLayout* v = folha(TAbaProduto::ReformaClassificacao);
        QGridLayout* gc = cartao(v, S("Classificação"));
        lista(gc, 0, 0, S("cClassTrib"), "CCLASSTRIB", 1)->setObjectName(QStringLiteral("cbClassTrib"));
        lista(gc, 0, 1, S("Nome da classificação"), "CCLASSTRIB", 2)->setObjectName(QStringLiteral("cbNomeClassTrib"));
        lista(gc, 0, 3, S("CST IBS/CBS"), "CCLASSTRIB", 1)->setObjectName(QStringLiteral("cbCstClassTrib"));
        edit(gc, 2, 0, S("CST IBS/CBS"), "CST_IBS_CBS", 1, 3);
        edit(gc, 2, 1, S("CST IS"), "CST_IS", 1, 3);
        edit(gc, 2, 2, S("% IS"), "ALIQ_IS");
        QGridLayout* ga = cartao(v, S("Alíquotas"));
        edit(ga, 0, 0, S("% IBS UF"), "ALIQ_IBS_UF");
        edit(ga, 0, 1, S("% IBS Mun."), "ALIQ_IBS_MUN");
        edit(ga, 0, 2, S("% CBS"), "ALIQ_CBS");
        edit(ga, 0, 3, S("% Redução IBS"), "RED_IBS_PERC");
        edit(ga, 2, 0, S("% Diferimento IBS"), "DIF_IBS_PERC");
        edit(ga, 2, 1, S("% Créd. pres. IBS"), "CRED_PRES_IBS_PERC");
        edit(ga, 2, 2, S("% Créd. pres. CBS"), "CRED_PRES_CBS_PERC");
        QGridLayout* gvi = cartao(v, S("Vigência"));
        edit(gvi, 0, 0, S("Início"), "VIGENCIA_INI");
        edit(gvi, 0, 1, S("Fim"), "VIGENCIA_FIM");
        edit(gvi, 0, 2, S("Observação"), "OBS_TRIBUT_REFORMA", 2, 500);
        botaoIcms(gvi, 2, 3);
        v->addStretch(1);
    }
    {
        QVBoxLayout* v = folha(TAbaProduto::ReformaRegimes);
        QGridLayout* gm = cartao(v, S("Monofásico"));
        edit(gm, 0, 0, S("Monofásico (S/N)"), "IND_MONOFASICO_IBSCBS", 1, 1);
        edit(gm, 0, 1, S("CST monofásico"), "CST_IBSCBS_MONO", 1, 3);
        edit(gm, 0, 2, S("Qtd. base mono"), "QTD_BC_MONO");
        edit(gm, 2, 0, S("Ad rem IBS UF"), "AD_REM_IBS_UF");
        edit(gm, 2, 1, S("Ad rem IBS Mun."), "AD_REM_IBS_MUN");
        edit(gm, 2, 2, S("Ad rem CBS"), "AD_REM_CBS");
        edit(gm, 4, 0, S("% Mono IBS UF"), "ALIQ_MONOFASICA_IBS_UF");
        edit(gm, 4, 1, S("% Mono IBS Mun."), "ALIQ_MONOFASICA_IBS_MUN");
        edit(gm, 4, 2, S("% Mono CBS"), "ALIQ_MONOFASICA_CBS");
        QGridLayout* go = cartao(v, S("Bem de capital, devolução e exterior"));
        edit(go, 0, 0, S("Bem de capital (S/N)"), "IND_BEM_CAPITAL", 1, 1);
        edit(go, 0, 1, S("% Red. alíq. IBS"), "PERC_RED_ALIQ_IBS");
        edit(go, 0, 2, S("% Red. alíq. CBS"), "PERC_RED_ALIQ_CBS");
        edit(go, 2, 0, S("CST IBS devolução"), "CST_IBS_DEVOL", 1, 3);
        edit(go, 2, 1, S("CFOP devolução"), "CFOP_DEVOLUCAO", 1, 4);
        edit(go, 2, 2, S("CST IBS exterior"), "CST_IBS_EXTERIOR", 1, 3);
        edit(go, 4, 0, S("Unid. tributável"), "UNIDADE_TRIBUTAVEL", 1, 6);
        edit(go, 4, 1, S("Fator conversão"), "FATOR_CONV_TRIBUTAVEL");
        edit(go, 4, 2, S("Fundo estabilização"), "IND_FUNDO_ESTABILIZACAO", 1, 1);
        v->addStretch(1);
    }
    for (TAbaProduto a : {TAbaProduto::ImpostosIcms, TAbaProduto::ImpostosIpiOutros, TAbaProduto::AliquotasIbsCbs,
                          TAbaProduto::VigenciaSeletivo, TAbaProduto::BemCapitalDevolucao, TAbaProduto::GradeOculta})
        folha(a)->addStretch(1);
    // Estoque & Variações: the kit's components, the grade rows and the lots, each written when posted.
    {
        QVBoxLayout* v = folha(TAbaProduto::Composicao);
        gradeComposicao = gradeDe(v, FCadastro->qryComposicao(), S("VITUAL_PRODUTO=1"),
                                  {S("ID_PRODUTO=Cód."), S("VITUAL_PRODUTO=Descrição"), S("QUANTIDADE=Qtd"),
                                   S("VIRTUAL_CUSTO=P.Custo"), S("PRECO=P.Venda"), S("TOTAL=Total")});
        gradeComposicao->setObjectName(QStringLiteral("gradeComposicao"));
        // The component's name, its cost and the row's total come from the rules, not the keyboard.
        gradeComposicao->setItemDelegate(new TColunasSoLeitura(
            {QStringLiteral("VITUAL_PRODUTO"), QStringLiteral("VIRTUAL_CUSTO"), QStringLiteral("TOTAL")}, gradeComposicao));
        gradeComposicao->setSelectionBehavior(QAbstractItemView::SelectItems);
        auto* linha = new QHBoxLayout;
        linha->addStretch(1);
        linha->addWidget(Rotulo(S("Total Custo: "), this));
        lblTotalCustoKit = new QLabel(QStringLiteral("R$ 0,00"), this);
        lblTotalCustoKit->setObjectName(QStringLiteral("lblTotalCustoKit"));
        QFont fk = lblTotalCustoKit->font();
        fk.setBold(true);
        lblTotalCustoKit->setFont(fk);
        linha->addWidget(lblTotalCustoKit);
        v->addLayout(linha);
        FCadastro->caixas.totalCustoKit = [this](const QString& t) { lblTotalCustoKit->setText(t); };
    }
    {
        QVBoxLayout* v = folha(TAbaProduto::Grade);
        gradeGrade =
            gradeDe(v, FCadastro->qryGrade(), S("DESCRICAO=3;COR=1;TAMANHO=1"),
                    {S("EXCLUIR=Excluir"), S("CODBARRAS=Cod.Barras"), S("DESCRICAO=Descrição"), S("COR=Cor / Tipo"),
                     S("TAMANHO=Tam/Lote/Tempo"), S("QTD=Quant."), S("PRECO=Preço"), S("PRECO_ATACADO=Atacado")});
        gradeGrade->setObjectName(QStringLiteral("gradeGrade"));
        FGradeDoCadastro = new TGradeDoCadastro(gradeGrade, FCadastro->qryGrade());
        FGradeDoCadastro->confirmar = [this](const QString& t, const QString& x) {
            return FCadastro->caixas.confirmar(t, x, S("Não"), S("Sim"));
        };
        auto* linha = new QHBoxLayout;
        linha->addWidget(Rotulo(S("Total de itens"), this));
        lblTotalGrade = new QLabel(QStringLiteral("0"), this);
        lblTotalGrade->setObjectName(QStringLiteral("lblTotalGrade"));
        linha->addWidget(lblTotalGrade);
        linha->addStretch(1);
        auto* gerar = new TBotaoBS(this);
        gerar->SetCaption(S("Gerar automático"));
        gerar->setToolTip(S("Monta a grade a partir dos tamanhos e cores cadastrados"));
        gerar->setFixedSize(150, 30);
        gerar->setObjectName(QStringLiteral("btnGerarGrade"));
        connect(gerar, &TBotaoBS::OnClick, this, [this] { Tfrmgradeauto::Abrir(*FCadastro, this); });
        auto* etiquetas = new TBotaoBS(this);
        etiquetas->SetCaption(S("Etiquetas"));
        etiquetas->setToolTip(S("Manda as variações desta grade para a fila de etiquetas"));
        etiquetas->setFixedSize(110, 30);
        etiquetas->setObjectName(QStringLiteral("cxButton2"));
        connect(etiquetas, &TBotaoBS::OnClick, this, [this] { Etiquetas->cxButton2Click(); });
        linha->addWidget(gerar);
        linha->addWidget(etiquetas);
        v->addLayout(linha);
    }
    CriarAbaLotes(folha(TAbaProduto::LoteValidade));
    // Comercial
    {
        QVBoxLayout* v = folha(TAbaProduto::Promocao);
        QGridLayout* ga = cartao(v, S("Promoção por quantidade (atacado)"));
        ga->addWidget(Rotulo(S("Vendendo esta quantidade ou mais, cada unidade sai por este preço."), this, true), 0, 0,
                      1, 4);
        preco(edit(ga, 1, 0, S("A partir de (qtd)"), "QTD_ATACADO"), TCampoPreco::QtdAtacado);
        preco(edit(ga, 1, 1, S("Preço unitário"), "PRECO_ATACADO"), TCampoPreco::PrecoAtacado);
        QGridLayout* gp = cartao(v, S("Promoção por período"));
        gp->addWidget(
            Rotulo(S("Entre as duas datas o produto sai pelo preço de promoção; sem data de fim, vale até ser "
                     "limpa."),
                   this, true),
            0, 0, 1, 4);
        edit(gp, 1, 0, S("Data de início"), "INICIO_PROMOCAO");
        edit(gp, 1, 1, S("Data do fim"), "FIM_PROMOCAO");
        edit(gp, 1, 2, S("Preço varejo"), "PRECO_PROMO_VAREJO");
        edit(gp, 1, 3, S("Preço atacado"), "PRECO_PROMO_ATACADO");
        btnValidadeIndefinida = new TBotaoBS(this);
        btnValidadeIndefinida->setObjectName(QStringLiteral("btnValidadeIndefinida"));
        btnValidadeIndefinida->SetCaption(S("Validade indefinida"));
        btnValidadeIndefinida->setToolTip(S("Começa hoje e deixa a promoção sem data de fim"));
        btnValidadeIndefinida->setFixedHeight(30);
        connect(btnValidadeIndefinida, &TBotaoBS::OnClick, this, [this] { FCadastro->ValidadeIndefinida(); });
        btnLimparPromocao = new TBotaoBS(this);
        btnLimparPromocao->setObjectName(QStringLiteral("btnLimparPromocao"));
        btnLimparPromocao->SetCaption(S("Limpar promoção"));
        btnLimparPromocao->setToolTip(S("Apaga as datas e os preços de promoção"));
        btnLimparPromocao->setFixedHeight(30);
        connect(btnLimparPromocao, &TBotaoBS::OnClick, this, [this] { FCadastro->LimparPromocao(); });
        gp->addWidget(btnValidadeIndefinida, 3, 0, 1, 2);
        gp->addWidget(btnLimparPromocao, 3, 2, 1, 2);
        v->addStretch(1);
    }
    {
        auto* folhaPreco = new QWidget;
        folhaPreco->setObjectName(QStringLiteral("ts") + QString::number(int(TAbaProduto::TabPreco)));
        auto* vp = new QVBoxLayout(folhaPreco);
        vp->setContentsMargins(0, 0, 0, 0);
        FPaginas[TAbaProduto::TabPreco] = folhaPreco;
    }
    gradeDe(folha(TAbaProduto::UltimosPrecos), FCadastro->qryUltPrecos(),
            S("CODIGO=1;FKPRODUTO=1;ULTIMO_PRECO=1;DT_ULTIMO_PRECO=2;USUARIO=2"),
            {S("CODIGO=Alteração"), S("FKPRODUTO=Produto"), S("ULTIMO_PRECO=Preço"),
             S("DT_ULTIMO_PRECO=Data da alteração"), S("USUARIO=Usuário")})
        ->setObjectName(QStringLiteral("gradeUltPrecos"));
    // Setorial
    {
        QVBoxLayout* v = folha(TAbaProduto::Balanca);
        cardBalanca = new TCartaoBalanca(*FCadastro, this);
        v->addWidget(cardBalanca);
        std::vector<TEditDB*> saidas{cardBalanca->edtPrefixoBalanca};
        QGridLayout* gn = cartao(v, S("Tabela nutricional"));
        const std::pair<const char*, const char*> nutri[] = {
            {"CALORIAS", "Calorias"}, {"PROTEINAS", "Proteínas"}, {"CARBOIDRATOS", "Carboidratos"},
            {"SODIO", "Sódio"}, {"GORDURAS", "Gorduras"}, {"GORDURA_SAT", "Gord. saturada"},
            {"GORDURA_TRANS", "Gord. trans"}, {"FIBRAS", "Fibras"}, {"PORCAO", "Porção (g ou ml)"},
            {"MEDIDA_CASEIRA", "Medida caseira"},
        };
        int i = 0;
        for (const auto& [campo, rotulo] : nutri) {
            saidas.push_back(edit(gn, (i / 4) * 2, i % 4, S(rotulo), campo, 1, 7));
            ++i;
        }
        v->addStretch(1);
        LigarCodigosDeBarras(this, *FCadastro, edtCodBarra, codBarraCaixa, saidas);
    }
    {
        QVBoxLayout* v = folha(TAbaProduto::Combustivel);
        QGridLayout* gc = cartao(v, S("Combustível"));
        edit(gc, 0, 0, S("Código ANP"), "ANP", 1, 9);
        edit(gc, 0, 1, S("GLP %"), "GLP");
        edit(gc, 0, 2, S("GNn %"), "GNN");
        edit(gc, 0, 3, S("GNi %"), "GNI");
        edit(gc, 2, 0, S("Valor p/ kg sem ICMS"), "PESO_LIQ");
        edit(gc, 2, 1, S("PBIO (% biodiesel)"), "PBIO");
        edit(gc, 2, 2, S("Ad Rem retido antes"), "ADREMICMSRET");
        auto* ajuda = new TBotaoBS(this);
        ajuda->SetCaption(QStringLiteral("?"));
        ajuda->setFixedSize(30, 28);
        connect(ajuda, &TBotaoBS::OnClick, this, [] {
            MostrarInfo(S("Alíquota Ad Rem"),
                        S("Essa alíquota é de R$ 1,2571. E é aplicada na cláusula sétima, \r\ninciso II e § único, do "
                          "Convênio ICMS 199/2022.\r\nO FCV para as operações realizadas no Estado de São Paulo é de "
                          "0,9976.\r\na formula é: R$ 0,9456 X quantidade (L) X FCV (aplicavel para abastecimentos em "
                          "SP)"));
        });
        gc->addWidget(ajuda, 3, 3, Qt::AlignLeft);
        v->addStretch(1);
    }
    // Every sheet into its section's page control, in page order.
    for (const TDefAbaProduto& a : AbasDoProduto())
        FPCs[size_t(int(a.secao))]->addWidget(FPaginas[a.aba]);

    // The status line and the footer.
    auto* status = new QWidget(fundo);
    pnlStatusFiscal = status;
    status->setObjectName(QStringLiteral("pnlStatusFiscal"));
    status->setAutoFillBackground(true);
    auto* hs = new QHBoxLayout(status);
    hs->setContentsMargins(8, 2, 8, 2);
    lblStatusFiscal = new QLabel(status);
    lblStatusFiscal->setObjectName(QStringLiteral("lblStatusFiscal"));
    hs->addWidget(lblStatusFiscal);
    corpo->addWidget(status);

    auto* rodape = new TRodapeBS(this);
    rodape->setObjectName(QStringLiteral("rodape"));
    rodape->setFixedHeight(60);
    const auto botao = [&](const QString& texto, const QString& dica, TFuncaoBotao fn, std::function<void()> acao) {
        return CriarBotaoFuncao(rodape, texto, dica, fn, std::move(acao));
    };
    cxGravar = botao(S("F5 · Gravar"), S("Valida a tributação e grava o produto"), fnGravar, [this] { cxGravarClick(); });
    cxMovimentacao = botao(S("Movimentação"), S("Abre o cardêx deste produto: entradas, saídas e saldo"), fnConsultar,
                           [this] { MovimentacaoClick(); });
    cxEtiquetas = botao(S("Etiquetas"), S("Manda este produto para a fila de etiquetas de gôndola"), fnImprimir,
                        [this] { Etiquetas->cxetiquetaClick(); });
    cxEmbalagem = botao(S("Embalagem"), S("Cadastra as embalagens (caixa, fardo) deste produto"), fnNeutro,
                        [this] { EmbalagemClick(); });
    cxFotoReferencia = botao(S("Foto na referência"),
                             S("Copia a foto deste produto para todos os que têm a mesma referência"), fnNeutro,
                             [this] { FFoto->cxfotoClick(); });
    cxReplicar =
        botao(S("Replicar tributação"), S("Copia para este produto a tributação de outro, para revisar e gravar"),
              fnNeutro, [this] { cxReplicarTribClick(); });
    cxSair = botao(S("ESC · Sair"), S("Fecha o cadastro (pergunta antes se houver alteração)"), fnSair,
                   [this] { cxSairClick(); });
    raiz->addWidget(rodape);
}

void TFrmCadProduto::PrepararNavegacao()
{
    FNavegacao = TNavegacaoProduto();
    AtualizarTodasAbas();
}

QWidget* TFrmCadProduto::PaginaDaSecao(TSecaoProduto secao) const
{
    return FPCs[size_t(int(secao))]->parentWidget();
}

QWidget* TFrmCadProduto::PaginaDaAba(TAbaProduto aba) const
{
    const auto it = FPaginas.find(aba);
    return it == FPaginas.end() ? nullptr : it->second;
}

TAbasBS* TFrmCadProduto::FaixaDaSecao(TSecaoProduto secao) const
{
    return FAbas[size_t(int(secao))];
}

QString TFrmCadProduto::TextoDoCabecalho(const char* nome) const
{
    const auto it = FCabecalho.find(S(nome));
    return it == FCabecalho.end() ? QString() : it->second->text();
}

void TFrmCadProduto::AtualizarAbas(TSecaoProduto secao)
{
    TAbasBS* faixa = FAbas[size_t(int(secao))];
    QStackedWidget* pc = FPCs[size_t(int(secao))];
    const QSignalBlocker b(faixa);
    faixa->SetItens(FNavegacao.TitulosVisiveis(secao));
    faixa->setVisible(FNavegacao.FaixaVisivel(secao));
    if (auto* rolagem = qobject_cast<QScrollArea*>(faixa->parentWidget() ? faixa->parentWidget()->parentWidget() : nullptr)) {
        rolagem->setVisible(FNavegacao.FaixaVisivel(secao));
        faixa->setFixedWidth(std::max(faixa->LarguraTotal(), rolagem->viewport()->width()));
    }
    if (QWidget* p = PaginaDaAba(FNavegacao.AbaAtiva(secao)))
        pc->setCurrentWidget(p);
    const int pos = FNavegacao.PosicaoNaFaixa(secao);
    if (pos >= 0 && pos != faixa->Indice())
        faixa->SetIndice(pos);
    if (auto* rolagem = qobject_cast<QScrollArea*>(faixa->parentWidget() ? faixa->parentWidget()->parentWidget() : nullptr);
        rolagem && pos >= 0) {
        int x = 0;
        for (int i = 0; i < pos; ++i)
            x += faixa->LarguraDaAba(i);
        const int w = faixa->LarguraDaAba(pos);
        rolagem->ensureVisible(x + w / 2, 10, w / 2 + 8, 0);
    }
    faixa->update();
}

void TFrmCadProduto::AtualizarTodasAbas()
{
    for (int s = 0; s < kSecoesProduto; ++s)
        AtualizarAbas(TSecaoProduto(s));
}

void TFrmCadProduto::MarcarNavAtivo(int i)
{
    FNavegacao.MarcarNavAtivo(i);
    MostrarEstado();
}

// The widgets follow the navigation's state: the section shown, its sheets, the buttons.
void TFrmCadProduto::MostrarEstado()
{
    FCorpo->setCurrentWidget(PaginaDaSecao(FNavegacao.SecaoMostrada()));
    AtualizarTodasAbas();
    for (int i = 0; i < int(FNav.size()); ++i) {
        TBotaoBS* b = FNav[size_t(i)];
        b->setEnabled(FNavegacao.NavHabilitado(i));
        b->setToolTip(FNavegacao.DicaDoNav(i));
        const bool ativo = FNavegacao.NavAtivo() == i;
        b->SetTom(ativo ? tmCheio : tmSuave);
        QFont f = b->font();
        f.setBold(ativo);
        b->setFont(f);
    }
}

void TFrmCadProduto::btnMenuLateralClick(int tag)
{
    const TDestinoNavProduto* d = DestinoDaTag(tag);
    if (!d)
        return;
    if (d->estoque)
        FNavegacao.AtualizarAbasEstoque(LerOpcoesDoProduto(qryProdutos()));
    FNavegacao.IrParaTag(tag);
    MostrarEstado();
    AjustarLargurasDasGrades();
    AtualizarStatusFiscal();
}

void TFrmCadProduto::IrParaNav(int i)
{
    if (i >= 0 && i < int(FNav.size()) && FNav[size_t(i)]->isEnabled() && FNavegacao.NavHabilitado(i))
        btnMenuLateralClick(BotoesDaNavegacao()[size_t(i)].tag);
}

void TFrmCadProduto::AtualizarAbasPorOpcoes()
{
    FNavegacao.AplicarOpcoes(LerOpcoesDoProduto(qryProdutos()));
    if (FLotesIndisponiveis)
        FNavegacao.MostrarAba(TAbaProduto::LoteValidade, false);
    MostrarEstado();
}

TPainelPrecoPorTabela* TFrmCadProduto::CarregarPrecosPorTabela()
{
    if (!FPainelPreco) {
        QWidget* folha = PaginaDaAba(TAbaProduto::TabPreco);
        FPainelPreco = new TPainelPrecoPorTabela(FDados, folha);
        folha->layout()->addWidget(FPainelPreco);
        FCadastro->caixas.postarPainelDePrecos = [this] { FPainelPreco->ConfirmarEdicao(); };
    }
    const db::ConsultaDados& q = qryProdutos();
    FPainelPreco->Carregar(q.ativo() && !q.vazio() ? FCadastro->Codigo() : 0);
    return FPainelPreco;
}

namespace {

// The lots' dates are typed through the mask "99/99/9999".
class TDatasDoLote : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const QString campo = i.data(db::ModeloDados::PapelNomeDoCampo).toString();
        if (campo != QLatin1String("DT_FABRICACAO") && campo != QLatin1String("DT_VALIDADE"))
            return QStyledItemDelegate::createEditor(pai, o, i);
        auto* e = new QLineEdit(pai);
        e->setObjectName(QStringLiteral("edtDataDoLote"));
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        return e;
    }
    void setEditorData(QWidget* w, const QModelIndex& i) const override
    {
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->objectName() == QLatin1String("edtDataDoLote")) {
            e->setText(i.data(Qt::EditRole).toDate().toString(QStringLiteral("dd/MM/yyyy")));
            return;
        }
        QStyledItemDelegate::setEditorData(w, i);
    }
    void setModelData(QWidget* w, QAbstractItemModel* m, const QModelIndex& i) const override
    {
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->objectName() == QLatin1String("edtDataDoLote")) {
            const QDate d = QDate::fromString(e->text(), QStringLiteral("dd/MM/yyyy"));
            m->setData(i, d.isValid() ? QVariant(d) : QVariant());
            return;
        }
        QStyledItemDelegate::setModelData(w, m, i);
    }
};

} // namespace

void TFrmCadProduto::CriarAbaLotes(QVBoxLayout* folha)
{
    DBGridLote = new QTableView;
    DBGridLote->setObjectName(QStringLiteral("DBGridLote"));
    DBGridLote->setModel(new db::ModeloDados(&FCadastro->qryLote(), DBGridLote));
    DBGridLote->verticalHeader()->hide();
    DBGridLote->setItemDelegate(new TDatasDoLote(DBGridLote));
    folha->addWidget(DBGridLote, 1);
    FColunas.emplace_back(DBGridLote, QStringList{S("NUMERO_LOTE=Lote"), S("DT_FABRICACAO=Fabricacao"),
                                                  S("DT_VALIDADE=Validade"), S("QTD=Qtd")});
}

void TFrmCadProduto::pcEstoqueChange()
{
    switch (FNavegacao.AbaAtiva(TSecaoProduto::Estoque)) {
    case TAbaProduto::Grade: {
        db::ConsultaDados& g = FCadastro->qryGrade();
        if (g.ativo() && g.editando())
            g.gravar();
        g.fechar();
        g.param(QStringLiteral("id"), FCadastro->Codigo());
        g.abrir();
        break;
    }
    case TAbaProduto::LoteValidade: {
        db::ConsultaDados& l = FCadastro->qryLote();
        if (l.ativo() && l.editando())
            l.gravar();
        l.fechar();
        l.param(QStringLiteral("id"), FCadastro->Codigo());
        l.abrir();
        break;
    }
    default:
        break;
    }
    AjustarLargurasDasGrades();
}

void TFrmCadProduto::RegistroMudou()
{
    if (FFechando)
        return;
    if (!FCarregando)
        tmrStatusFiscal->start();
    AtualizarDescricaoNCM();
    AtualizaAbaServico();
    AtualizarAbasPorOpcoes();
    if (cardMedicamento && qryProdutos().ativo())
        if (const db::Campo* r = qryProdutos().acharCampo(QStringLiteral("REMEDIO")))
            cardMedicamento->setEnabled(r->comoTexto() == QLatin1String("S"));
}

void TFrmCadProduto::AjustarLargurasDasGrades()
{
    // Only the columns the operator reads, with their titles; the model reads them again.
    for (const auto& [grade, colunas] : FColunas) {
        auto* modelo = static_cast<db::ModeloDados*>(grade->model());
        db::ConjuntoDados* c = modelo->conjunto();
        if (!c || !c->ativo())
            continue;
        for (int i = 0; i < c->quantidadeDeCampos(); ++i)
            c->campo(i).definirVisivel(false);
        for (const QString& par : colunas)
            if (db::Campo* f = c->acharCampo(par.section(u'=', 0, 0))) {
                f->definirVisivel(true);
                f->definirTitulo(par.section(u'=', 1));
            }
        modelo->definirConjunto(c);
    }
    if (gradeGrade && gradeGrade->model()->columnCount() == 8) {
        // The fixed columns of the grade; the weighted ones share what is left.
        const int larguras[] = {50, 110, 0, 0, 0, 70, 75, 75};
        for (int i = 0; i < 8; ++i)
            if (larguras[i] > 0)
                gradeGrade->setColumnWidth(i, larguras[i]);
    }
    for (const auto& [grade, pesos] : FGrades)
        if (grade->isVisible())
            DistribuirLarguras(grade, pesos);
    if (DBGridLote && DBGridLote->model()->columnCount() == 4) {
        const int larguras[] = {140, 95, 95, 80};
        for (int i = 0; i < 4; ++i)
            DBGridLote->setColumnWidth(i, larguras[i]);
    }
    if (lblTotalGrade) {
        double total = 0;
        const db::ConsultaDados& g = FCadastro->qryGrade();
        if (g.ativo())
            if (const db::Campo* q = g.acharCampo(QStringLiteral("QTD")))
                for (int i = 0; i < g.quantidade(); ++i)
                    total += g.valorEm(i, q->indice()).comoReal();
        lblTotalGrade->setText(QuantidadeDoCadastro(total));
    }
}

void TFrmCadProduto::CarregarListas()
{
    TConjuntosDados& c = FDados.Conjuntos();
    const auto preencher = [](TCampoListaDB* l, db::ConsultaDados& d, const char* chave, const char* texto) {
        if (!l)
            return;
        QStringList itens, chaves;
        if (d.ativo()) {
            const int linha = d.linhaAtual();
            const db::Campo* k = d.acharCampo(QLatin1String(chave));
            const db::Campo* t = d.acharCampo(QLatin1String(texto));
            for (int i = 0; k && t && i < d.quantidade(); ++i) {
                chaves << d.valorEm(i, k->indice()).comoTexto().trimmed();
                itens << d.valorEm(i, t->indice()).comoTexto().trimmed();
            }
            if (linha >= 0 && linha < d.quantidade())
                d.irPara(linha);
        }
        l->Definir(itens, chaves);
        l->Sincronizar();
    };
    if (!c.qryPrincipio.ativo())
        c.qryPrincipio.abrir();
    preencher(cbPrincipio, c.qryPrincipio, "CODIGO", "DESCRICAO");
    preencher(cbUnidade, c.qryUnidade, "CODIGO", "CODIGO");
    preencher(cbMarca, c.qryMarca, "CODIGO", "DESCRICAO");
    preencher(cbGrupo, c.qryGrupo, "CODIGO", "DESCRICAO");
    preencher(cbFornecedor, c.qryFornecedor, "CODIGO", "RAZAO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbMOTIVO_DESONERACAO")), c.qryDesoneracao, "CODIGO", "DESCRICAO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCSOSN")), c.qryCSOSN, "CODIGO", "CODIGO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCSOSN_EXTERNO")), c.qryCSOSN, "CODIGO", "CODIGO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCSTE")), FCadastro->qryCSTE(), "CODIGO", "CODIGO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCSTS")), FCadastro->qryCSTE(), "CODIGO", "CODIGO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCSTIPI")), FCadastro->qryCSTIPI(), "CODIGO", "CODIGO");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbClassTrib")), c.qryIBS, "CCLASSTRIB", "CCLASSTRIB");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbNomeClassTrib")), c.qryIBS, "CCLASSTRIB", "NOME_CCLASSTRIB");
    preencher(findChild<TCampoListaDB*>(QStringLiteral("cbCstClassTrib")), c.qryIBS, "CCLASSTRIB", "DESCR_CST_IBSCBS");
    cbTipo->Definir(TiposDeProduto(), TiposDeProduto());
    cbTipo->Sincronizar();
    // The next refresh always shows the description anew.
    FNCMMostrado = QString(QChar(0));
    AtualizarDescricaoNCM();
    if (auto* o = findChild<TCampoListaDB*>(QStringLiteral("cbORDEM_TOUCH"))) {
        o->Definir(OrdensTouch(), OrdensTouch());
        o->Sincronizar();
    }
}

void TFrmCadProduto::AtualizarCabecalho()
{
    const TCabecalhoProduto h = CabecalhoDoProduto(qryProdutos(), QDate::currentDate());
    FCabecalho[S("Cadastrado em")]->setText(h.Cadastro);
    FCabecalho[S("Última compra")]->setText(h.UltimaCompra);
    FCabecalho[S("Tempo de estocagem")]->setText(h.TempoEstocagem);
    FCabecalho[S("Estoque na últ. compra")]->setText(h.EstoqueUltimaCompra);
}

void TFrmCadProduto::FormShow()
{
    FCarregando = true;
    db::ConsultaDados& q = qryProdutos();
    if (!q.ativo())
        FCadastro->Abrir(-1);
    FCadastro->DefinirUltimoPreco(Currency());
    FNavegacao.MostrarSecao(TSecaoProduto::Complementar, TAbaProduto::Parametros);
    FNavegacao.MarcarNavAtivo(0);
    AtualizarAbasPorOpcoes();
    FCadastro->ReabrirListas();
    CarregarListas();
    (Tag == 1 ? edtPrCusto : edtDescricao)->setFocus();
    FLotesIndisponiveis = !FCadastro->ReabrirDetalhes();
    AjustarLargurasDasGrades();
    AtualizarCabecalho();
    CarregarPrecosPorTabela();
    if (const db::Campo* v = q.acharCampo(QStringLiteral("PR_VENDA")))
        FCadastro->DefinirUltimoPreco(v->comoMoeda());
    FNavegacao.AtualizarAbasEstoque(LerOpcoesDoProduto(q));
    FFoto->MostrarDoProduto();
    RegistroMudou();
    FCarregando = false;
    AtualizarStatusFiscal();
}

void TFrmCadProduto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (FMostrado)
        return;
    FMostrado = true;
    FormShow();
}

void TFrmCadProduto::closeEvent(QCloseEvent* e)
{
    FFechando = true;
    FCadastro->Fechar();
    QDialog::closeEvent(e);
}

void TFrmCadProduto::reject()
{
    // Esc is the form's own key: it asks first (FormKeyDown).
    if (FFechando)
        QDialog::reject();
}

void TFrmCadProduto::cxGravarClick()
{
    // A failure of the write goes to the program's handler; the form stays open on the record.
    if (FCadastro->Gravar()) {
        FFechando = true;
        FCadastro->Fechar();
        done(QDialog::Accepted);
    }
}

void TFrmCadProduto::cxSairClick()
{
    if (FCadastro->Sair()) {
        FFechando = true;
        FCadastro->Fechar();
        done(QDialog::Rejected);
    }
}

void TFrmCadProduto::DescricaoSaiu()
{
    // The NCM's wait pop-up takes the focus from the description: that is no second exit.
    if (FSaindoDaDescricao)
        return;
    FSaindoDaDescricao = true;
    const auto fim = qScopeGuard([this] { FSaindoDaDescricao = false; });
    const bool vale = TCadastroProduto::EhValePresente(edtDescricao->text());
    if (vale)
        FCadastro->caixas.aviso(S("Atenção"),
                                S("GIFT CARD, ou, Vale presente, gera um voucher que sera utilizado como\r\ndesconto em "
                                  "compras futuras. O voucher é gerado automaticamente ao\r\nfinalizar uma venda "
                                  "contendo esse produto."));
    for (TCheckBoxDB* c : {chkCombustivel, chkTabPreco, chkFabricado})
        c->setEnabled(!vale);
    if (FCadastro->Editando())
        FPerguntaNCM->SairDaDescricao(edtDescricao->text(), qryProdutos().campo(QStringLiteral("NCM")).comoTexto(),
                                      FCadastro->Codigo());
}

void TFrmCadProduto::verifica_ncm()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FPerguntaNCM->Lupa(qryProdutos().campo(QStringLiteral("DESCRICAO")).comoTexto(),
                           qryProdutos().campo(QStringLiteral("NCM")).comoTexto(), FCadastro->Codigo());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TFrmCadProduto::ConfirmarNCMPendente()
{
    if (FFechando || !isVisible()) {
        FPerguntaNCM->FNCMAConfirmar.clear();
        return;
    }
    const db::ConsultaDados& q = qryProdutos();
    const bool pode = QApplication::activeWindow() == this && q.ativo() && q.editando()
                      && TPerguntaNCM::SemNCM(q.campo(QStringLiteral("NCM")).comoTexto());
    FPerguntaNCM->ConfirmarNCMPendente(pode, edtDescricao->text(), FCadastro->Codigo());
}

void TFrmCadProduto::AtualizarDescricaoNCM()
{
    if (!edtDescricaoNCM)
        return;
    const db::ConsultaDados& q = qryProdutos();
    const QString ncm = q.ativo() ? q.campo(QStringLiteral("NCM")).comoTexto().trimmed() : QString();
    if (ncm == FNCMMostrado)
        return;
    FNCMMostrado = ncm;
    edtDescricaoNCM->setText(DescricaoOficialDoNCM(FCadastro->qryIBPT(), ncm));
}

void TFrmCadProduto::AtualizaAbaServico()
{
    const db::ConsultaDados& q = qryProdutos();
    if (!lblServico1 || !q.ativo())
        return;
    const TAbaServico a = TextosDaAbaServico(q.campo(QStringLiteral("TIPO")).comoTexto());
    lblServico1->setText(a.Linha1);
    lblServico1->setStyleSheet(QStringLiteral("color:") + a.Cor1);
    lblServico2->setText(a.Linha2);
    for (const char* c : {"COD_SERVICO_LC116", "CNAE_SERVICO", "ALIQ_ISS", "NFSE_UNIDADE_CODIGO"})
        if (auto* e = findChild<TEditDB*>(QStringLiteral("edt") + QLatin1String(c)))
            e->setEnabled(a.Habilitada);
}

void TFrmCadProduto::btnAjudaNatRecClick()
{
    QDialog janela(this);
    janela.setObjectName(QStringLiteral("frmNatRec"));
    janela.setWindowTitle(S("Tabela de Codigos NAT_REC - SPED Contribuicoes"));
    janela.resize(720, 460);
    janela.setSizeGripEnabled(true);
    auto* v = new QVBoxLayout(&janela);
    auto* texto = new QPlainTextEdit(&janela);
    texto->setReadOnly(true);
    texto->setLineWrapMode(QPlainTextEdit::NoWrap);
    texto->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    texto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(QStringLiteral("Consolas"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(10);
    texto->setFont(f);
    texto->setPlainText(QString(TextoDaTabelaNatRec()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    v->addWidget(texto, 1);
    auto* fechar = new QPushButton(S("Fechar"), &janela);
    fechar->setFixedHeight(32);
    fechar->setDefault(true);
    connect(fechar, &QPushButton::clicked, &janela, &QDialog::accept);
    v->addWidget(fechar);
    janela.move(geometry().center() - QPoint(360, 230));
    janela.exec();
}

void TFrmCadProduto::cxReplicarTribClick()
{
    if (FCadastro->ReplicarTributacao(pesquisarProduto))
        AtualizarStatusFiscal();
}

void TFrmCadProduto::AtualizarStatusFiscal()
{
    if (FCarregando || FFechando || FAtualizandoStatus)
        return;
    FAtualizandoStatus = true;
    try {
        FPendenciasFiscais = 0;
        pnlStatusFiscal->setCursor(Qt::ArrowCursor);
        lblStatusFiscal->setCursor(Qt::ArrowCursor);
        const db::ConsultaDados& q = qryProdutos();
        TEstadoFiscal estado = TEstadoFiscal::SemProduto;
        QString mensagem;
        if (q.ativo() && (!q.vazio() || q.editando()))
            estado = validarTributacao(mensagem) ? TEstadoFiscal::Valido : TEstadoFiscal::Pendente;
        const TStatusFiscal st = StatusFiscalDoProduto(estado, FCadastro->Inserindo(), mensagem);
        FPendenciasFiscais = st.Pendencias;
        lblStatusFiscal->setText(st.Texto);
        lblStatusFiscal->setToolTip(st.Dica);
        pnlStatusFiscal->setToolTip(st.Dica);
        lblStatusFiscal->setStyleSheet(QStringLiteral("color:") + st.Cor);
        QPalette p = pnlStatusFiscal->palette();
        p.setColor(QPalette::Window, QColor(st.Fundo));
        pnlStatusFiscal->setPalette(p);
        FNav[1]->SetCaption(st.TituloNav);
        if (!st.Dica.isEmpty()) {
            pnlStatusFiscal->setCursor(Qt::PointingHandCursor);
            lblStatusFiscal->setCursor(Qt::PointingHandCursor);
        }
    } catch (...) {
        // The status line never fails the screen.
    }
    FAtualizandoStatus = false;
}

void TFrmCadProduto::StatusFiscalClick()
{
    if (FPendenciasFiscais > 0)
        IrParaNav(1);
}

void TFrmCadProduto::CadastrarTabela(TTabelaProduto tabela)
{
    struct Alvo {
        TCampoListaDB* lista;
        TBotaoBS* botao;
        const char* sql;
        const char* coluna;
    };
    TConjuntosDados& c = FDados.Conjuntos();
    Alvo a{};
    db::ConsultaDados* dados = nullptr;
    switch (tabela) {
    case TTabelaProduto::Grupo:
        a = {cbGrupo, btnNovoGrupo, "select * from grupo /*where*/ order by descricao", "GRUPO"};
        dados = &c.qryGrupo;
        break;
    case TTabelaProduto::Marca:
        a = {cbMarca, btnNovaMarca, "select * from Marca /*where*/", "FK_MARCA"};
        dados = &c.qryMarca;
        break;
    case TTabelaProduto::Unidade:
        a = {cbUnidade, btnNovaUnidade, "select * from unidade /*where*/", "UNIDADE"};
        dados = &c.qryUnidade;
        break;
    case TTabelaProduto::Principio:
        a = {cbPrincipio, btnNovoPrincipio, "select * from principio_ativo /*where*/ order by descricao",
             "FK_PRINCIPIO_ATIVO"};
        dados = &c.qryPrincipio;
        break;
    }
    a.botao->setEnabled(false);
    // Whatever the window did, the list is read again and the button comes back.
    const auto depois = [&] {
        qint64 codigo = 0;
        const QStringList chaves = a.lista->Chaves();
        QString texto;
        const bool novo = TCadastroProduto::RecarregarLista(*dados, QLatin1String(a.sql), nullptr, chaves,
                                                            [this] { CarregarListas(); }, a.lista->objectName(), codigo);
        if (novo) {
            if (tabela == TTabelaProduto::Grupo)
                FCadastro->UsarGrupoNovo(codigo);
            else if (tabela == TTabelaProduto::Unidade)
                FCadastro->UsarChaveNova(QLatin1String(a.coluna), dados->campo(QStringLiteral("CODIGO")).comoTexto());
            else
                FCadastro->UsarChaveNova(QLatin1String(a.coluna), codigo);
            a.lista->Sincronizar();
        }
        a.botao->setEnabled(true);
        (tabela == TTabelaProduto::Unidade ? static_cast<QWidget*>(edtPrCusto) : a.lista)->setFocus();
    };
    try {
        abrirTabela(tabela, this);
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

void TFrmCadProduto::CadastrarFornecedor()
{
    TConjuntosDados& c = FDados.Conjuntos();
    btnNovoFornecedor->setEnabled(false);
    const auto depois = [&] {
        db::ConsultaDados& pessoas = c.qryPessoas;
        if (pessoas.ativo() && pessoas.editando())
            pessoas.cancelar();
        qint64 codigo = 0;
        if (TCadastroProduto::RecarregarLista(c.qryFornecedor, {}, &pessoas, cbFornecedor->Chaves(),
                                              [this] { CarregarListas(); }, cbFornecedor->objectName(), codigo)) {
            FCadastro->UsarChaveNova(QStringLiteral("ULTFORN"), codigo);
            cbFornecedor->Sincronizar();
        }
        btnNovoFornecedor->setEnabled(true);
    };
    try {
        FCadastro->IncluirFornecedorRapido();
        const auto& cadastrar = LigacoesCadastroProduto().CadastrarPessoa;
        if (cadastrar)
            cadastrar(this);
        else
            FCadastro->caixas.aviso(S("Fornecedor"), kPessoasIndisponivel);
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

void TFrmCadProduto::lblSeriesDoProdutoClick()
{
    const qint64 codigo = FCadastro->Codigo();
    if (!FCadastro->Editando() && codigo > 0) {
        FCadastro->caixas.abrirSeries(codigo);
        return;
    }
    FCadastro->caixas.aviso(S("Número de série"),
                            S("Grave o produto antes de cadastrar os números de série dele."));
}

void TFrmCadProduto::MovimentacaoClick()
{
    db::ConsultaDados& q = qryProdutos();
    TFrmCardex cardex(this);
    cardex.iCodProd = int(FCadastro->Codigo());
    cardex.LBLNomeProd->setText(q.campo(QStringLiteral("CODBARRA")).comoTexto() + QStringLiteral(" - ")
                                + q.campo(QStringLiteral("DESCRICAO")).comoTexto());
    cardex.exec();
}

void TFrmCadProduto::EmbalagemClick()
{
    const db::Campo* empresa = qryProdutos().acharCampo(QStringLiteral("EMPRESA"));
    AbrirCadastroEmbalagem(int(FCadastro->Codigo()), empresa && !empresa->nulo() ? int(empresa->comoInteiro()) : 0);
}

bool TFrmCadProduto::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && (o == pnlStatusFiscal || o == lblStatusFiscal)) {
        StatusFiscalClick();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (FormKeyDown(o, k->key(), k->modifiers()))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

bool TFrmCadProduto::FormKeyDown(QObject* alvo, int tecla, Qt::KeyboardModifiers mod)
{
    const bool semMod = (mod & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == 0;
    // The focused control decides; a key its control passes on reaches the parents with the same answer.
    QWidget* foco = QApplication::focusWidget();
    if (!foco || !isAncestorOf(foco))
        foco = qobject_cast<QWidget*>(alvo);
    if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && semMod) {
        if (qobject_cast<QPlainTextEdit*>(foco) || qobject_cast<QTableView*>(foco))
            return false;
        focusNextChild();
        return true;
    }
    if ((mod & Qt::ControlModifier) && tecla >= Qt::Key_1 && tecla <= Qt::Key_5) {
        IrParaNav(tecla - Qt::Key_1);
        return true;
    }
    if (tecla == Qt::Key_F2 && semMod) {
        const std::pair<TCampoListaDB*, TBotaoBS*> pares[] = {
            {cbMarca, btnNovaMarca}, {cbGrupo, btnNovoGrupo}, {cbUnidade, btnNovaUnidade}};
        for (const auto& [lista, botao] : pares)
            if (foco == lista || (foco && lista->isAncestorOf(foco))) {
                if (botao->isVisible() && botao->isEnabled())
                    botao->Click();
                return true;
            }
        // The tax fields that open the ICMS information window.
        static const QStringList tabelaIcms{
            QStringLiteral("CSTICMS"),         QStringLiteral("CST_EXTERNO"),        QStringLiteral("CST_IS"),
            QStringLiteral("CST_IBS_CBS"),     QStringLiteral("CRED_PRES_IBS_PERC"), QStringLiteral("CRED_PRES_CBS_PERC"),
            QStringLiteral("VIGENCIA_INI"),    QStringLiteral("VIGENCIA_FIM"),       QStringLiteral("OBS_TRIBUT_REFORMA")};
        if (auto* e = qobject_cast<TEditDB*>(foco); e && tabelaIcms.contains(e->DataField())) {
            TFrmTabela::Mostrar();
            return true;
        }
        return false;
    }
    if (tecla == Qt::Key_F5) {
        cxGravarClick();
        return true;
    }
    if (tecla == Qt::Key_Escape) {
        if (foco == gradeComposicao || (foco && gradeComposicao->isAncestorOf(foco)))
            return true; // the grid's own Esc; the form stays
        if (FCadastro->caixas.confirmar(S("Confirmação"), S("Sair do cadastro de produtos ?"), S("Não"), S("Sim")))
            cxSairClick();
        return true;
    }
    return false;
}

namespace {

void Executar(TFrmCadProduto& f)
{
    FrmCadProduto = &f;
    f.exec();
    FrmCadProduto = nullptr;
}

} // namespace

void TFrmCadProduto::EditarProduto(qint64 codigo, QWidget* pai)
{
    TFrmCadProduto f(*Dados, pai);
    f.Cadastro().Abrir(codigo);
    if (f.qryProdutos().vazio())
        return;
    f.Cadastro().Editar();
    Executar(f);
}

void TFrmCadProduto::NovoProduto(QWidget* pai)
{
    TFrmCadProduto f(*Dados, pai);
    f.Cadastro().Abrir(-1);
    f.Cadastro().Inserir();
    Executar(f);
}

void TFrmCadProduto::NovoProdutoPelaVenda(QWidget* pai)
{
    TFrmCadProduto f(*Dados, pai);
    f.Cadastro().Abrir(-1);
    f.Cadastro().Inserir();
    // The sale screen's own defaults over the registry's.
    db::ConsultaDados& q = f.qryProdutos();
    const auto definir = [&q](const char* c, const QVariant& v) {
        if (db::Campo* campo = q.acharCampo(QLatin1String(c)))
            campo->definir(v);
    };
    for (const char* c : {"ATIVO", "PAGA_COMISSAO", "EFISCAL"})
        definir(c, QStringLiteral("S"));
    for (const char* c : {"REMEDIO", "GRADE", "PRECO_VARIAVEL", "SERVICO", "COMPOSICAO", "CONTROLA_ESTOQUE_GRADE",
                          "COMBUSTIVEL", "USA_TAB_PRECO", "RESTAUTANTE"})
        definir(c, QStringLiteral("N"));
    definir("APLICACAO", QString());
    for (const char* c : {"PR_CUSTO2", "PERC_CUSTO", "PR_VENDA", "PR_CUSTO", "MARGEM", "QTD_ATUAL", "QTD_ATACADO",
                          "PR_CUSTO_ANTERIOR", "PR_VENDA_ANTERIOR", "PRECO_ATACADO", "COMISSAO", "DESCONTO", "MVA",
                          "REDUCAO_BASE", "FCP", "ULT_COMPRA", "ULT_COMPRA_ANTERIOR"})
        definir(c, 0);
    for (const char* c : {"QTD_MIN", "ESTOQUE_INICIAL", "E_MEDIO"})
        definir(c, 1);
    f.DBEdit24->setReadOnly(false);
    f.DBCheckBox_GradeLote->setEnabled(false);
    f.DBCheckBox_Composicao->setEnabled(false);
    f.Dtcadastro->hide();
    f.Tag = 0;
    Executar(f);
    QCoreApplication::processEvents();
}

} // namespace kalvo
