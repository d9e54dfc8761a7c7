#include "nfe_form/tela/uFrmCadNFe.h"

#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "nfe_form/tela/uEscolhaImpressaoNFe.h"
#include "fiscal/rules/uRegrasContingenciaDFe.h"
#include "nfe/services/KvNFe.h"
#include "nfe_form/uContingenciaEnvioNFe.h"
#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uEnvioNFe.h"
#include "nfe_form/uImpressaoNFe.h"
#include "nfe_form/uLancamentoRapidoNFe.h"
#include "nfe_form/uPercentualDescontoNFe.h"
#include "nfe_form/tela/uPainelLancamentoNFe.h"
#include "printing/danfe/KvNFeDANFeRL.h"
#include "shell/ufrmStatus.h"
#include "nfe_form/uTeclasEditorNFe.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "nfe_form/uRegrasCabecalhoNFe.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"
#include "shell/uRelatorioExcecao.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <span>
#include <tuple>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("NFe");
const QString kTela = QStringLiteral("Emissão de NF-e");
const QString kSomenteTarvela = QStringLiteral("Somente via Tarvela!");
const QString kDicaItemOrigem =
    QStringLiteral("Numero de ORDEM do item na nota que esta sendo devolvida: 1 para o primeiro item da nota, 2 para o "
                   "segundo, e assim por diante.\r\nNao e o codigo do produto nem o codigo de barras.");
const QString kGlifoExcluir = QString(QChar(0xE74D));
constexpr QColor kVermelho = CorHex(0xDC3545);
constexpr QColor kVerde = CorHex(0x198754);

// The item grid's columns in order, with their titles.
struct TColunaItem {
    const char* Campo;
    const char* Titulo;
    int Largura; // the product's is what the others leave
};
const TColunaItem kColunasItens[] = {
    {"EXCLUIR", "Excluir", 64},
    {"ITEM", "Item", 50},
    {"ID_PRODUTO", "Cod.", 70},
    {"VIRTUAL_PRODUTO", " Buscar Código, Descrição   ·  F5 - Busca Avançada", 0},
    {"UNIDADE", "Und.", 56},
    {"CFOP", "CFOP", 60},
    {"CST", "CST", 56},
    {"CSOSN", "CSOSN", 64},
    {"QTD", "Qtd.", 90},
    {"PRECO", "Preço", 100},
    {"TOTAL", "Total", 110},
    {"NPEDIDO", "Pedido", 80},
    {"ITEM_REF", "Item origem", 110},
};

void RotuloDeCampo(QWidget* pai, const QString& texto, int x, int y)
{
    RotuloDeFormulario(pai, texto, x, y, 200, 11, 18);
}

bool CrtDoSimples(int crt)
{
    return crt == 1 || crt == 4;
}

QWidget* Pagina(QTabWidget* paginas, const QString& nome, const QString& titulo)
{
    auto* p = new QWidget;
    p->setObjectName(nome);
    paginas->addTab(p, titulo);
    return p;
}

QLineEdit* Caixa(QWidget* pai, const QString& nome, int x, int y, int w)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setGeometry(x, y, w, 28);
    e->setFont(FonteDoTema(13));
    return e;
}

// Controls bound by name: the header's to the note, the reference box to its row.
const QString kFonteNota = QStringLiteral("dsVenda");
const QString kFonteReferencia = QStringLiteral("dsReferencia");

TEditDB* CaixaDaNota(QWidget* pai, const char* nome, const char* campo, int x, int y, int w)
{
    auto* e = new TEditDB(pai);
    e->setObjectName(QLatin1String(nome));
    e->setGeometry(x, y, w, 28);
    e->setFont(FonteDoTema(13));
    DefinirFonteDB(e, kFonteNota, QLatin1String(campo));
    return e;
}

TCampoListaDB* ListaDaNota(QWidget* pai, const char* nome, const char* campo, int x, int y, int w)
{
    auto* l = new TCampoListaDB(pai);
    l->setObjectName(QLatin1String(nome));
    l->setGeometry(x, y, w, 28);
    DefinirFonteDB(l, kFonteNota, QLatin1String(campo));
    return l;
}

TCampoDataDB* DataDaNota(QWidget* pai, const char* nome, const char* campo, int x, int y)
{
    auto* dt = new TCampoDataDB(pai);
    dt->setObjectName(QLatin1String(nome));
    dt->setGeometry(x, y, 130, 28);
    DefinirFonteDB(dt, kFonteNota, QLatin1String(campo));
    return dt;
}

TMemoDB* MemoDaNota(QWidget* pai, const char* nome, const char* campo)
{
    auto* m = new TMemoDB(pai);
    m->setObjectName(QLatin1String(nome));
    m->setGeometry(10, 6, 980, 76);
    m->setFont(FonteDoTema(13));
    DefinirFonteDB(m, kFonteNota, QLatin1String(campo));
    return m;
}

void DefinirLista(TCampoListaDB* l, std::span<const TOpcaoListaNFe> opcoes)
{
    QStringList itens, chaves;
    for (const TOpcaoListaNFe& o : opcoes) {
        itens << QString::fromUtf8(o.texto);
        chaves << QString::fromUtf8(o.chave);
    }
    l->Definir(itens, chaves);
}

TBotaoBS* BotaoAjuda(QWidget* pai, const QString& nome, const QString& dica, std::function<void()> acao)
{
    TBotaoBS* b = CriarBotao(pai, QStringLiteral("?"), dica, ebInfo, std::move(acao), tmContorno);
    b->setObjectName(nome);
    return b;
}

} // namespace

TLigacoesCadastroNFe& LigacoesCadastroNFe()
{
    static TLigacoesCadastroNFe l;
    return l;
}

TCaixasNFe::TCaixasNFe()
    : aviso([](const QString& t, const QString& x) { MostrarAviso(t, x); }),
      erro([](const QString& t, const QString& x) { MostrarErro(t, x); }),
      info([](const QString& t, const QString& x) { MostrarInfo(t, x); }),
      confirmar([](const QString& t, const QString& x, const QString& nao, const QString& sim) {
          TOpcoesConfirmar o;
          o.nao = nao;
          o.sim = sim;
          return Confirmar(t, x, o);
      }),
      confirmarPerigo([](const QString& t, const QString& x, const QString& nao, const QString& sim) {
          TOpcoesConfirmar o;
          o.nao = nao;
          o.sim = sim;
          o.perigo = true;
          return Confirmar(t, x, o);
      }),
      mensagem([](int tipo, const QString& t, const QString& x, const QString& nota, const QStringList& detalhes) {
          TOpcoesMensagem o;
          o.nota = nota;
          o.detalhes = detalhes;
          switch (TTipoDialogo(tipo)) {
          case tdAviso:
              MostrarAviso(t, x, o);
              break;
          case tdErro:
              MostrarErro(t, x, o);
              break;
          case tdSucesso:
              MostrarSucesso(t, x, o);
              break;
          default:
              MostrarInfo(t, x, o);
              break;
          }
      }),
      naCopia([] { return TModoLocal::NaCopia(); })
{
}

TPastilhaNFe::TPastilhaNFe(QWidget* pai) : QWidget(pai), FCor(CorFoco)
{
    setObjectName(QStringLiteral("pastilhaSituacao"));
}

void TPastilhaNFe::Definir(const QString& texto, const QColor& cor)
{
    FTexto = texto;
    FCor = cor;
    update();
}

void TPastilhaNFe::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PintarRetanguloArredondado(p, rect(), height() / 2, FCor, Qt::transparent);
    p.setFont(FonteDoTema(12, true));
    p.setPen(CorDoTextoSobre(FCor));
    EscreverCentrado(p, FTexto, rect());
}

struct TfrmCadNFe::Impl : db::ObservadorDados {
    TfrmCadNFe& f;
    TDados& dados;
    // Opened by the returns: saved before it is sent, so the send waits for the save.
    bool FDaDevolucao = false;
    std::unique_ptr<TEditorNFe> editor;
    // The form's own NF-e component and portrait DANFE, with the send, its contingency and the print.
    nfe::TKvNFe kv;
    TKvNFeDANFeRL danfe;
    std::unique_ptr<TImpressaoNFe> impressao;
    std::unique_ptr<TEnvioNFe> envio;
    std::unique_ptr<TContingenciaEnvioNFe> contingencia;
    std::unique_ptr<TfrmStatus> espera; // made on first use
    std::unique_ptr<TLancamentoRapidoNFe> lancamento;
    std::unique_ptr<TPercentualDescontoNFe> percentual;
    std::vector<QWidget*> FTravados;
    bool FDocumentoTravado = false;
    bool FAberto = false;
    bool FLendo = false; // lists being filled or bound: no rule fires

    Impl(TfrmCadNFe& form, TDados& d) : f(form), dados(d)
    {
        // Attached from the start, so the configuration gives it the authorised notes' PDF
        // folder; it prints straight to the printer, without preview or status window.
        danfe.MostraPreview = false;
        danfe.MostraStatus = false;
        danfe.MargemSuperior = danfe.MargemInferior = danfe.MargemEsquerda = danfe.MargemDireita = 0.7;
        kv.SetDANFE(&danfe);
    }
    ~Impl()
    {
        kv.SetDANFE(nullptr);
        contingencia.reset();
        envio.reset();
        impressao.reset();
        if (editor) {
            editor->qryVenda().deixarDeObservar(this);
            editor->qryItem().deixarDeObservar(this);
        }
    }
    void avisar(db::ConjuntoDados& c, const db::AvisoDados& a) override
    {
        using T = db::AvisoDados::Tipo;
        if (a.tipo == T::Destruido)
            return;
        if (&c == &editor->qryVenda())
            f.AplicarSituacao();
        else if (a.tipo == T::Aberto || a.tipo == T::Estado)
            f.AtualizarBotoes();
    }
    QString situacao() const
    {
        const auto& v = editor->qryVenda();
        return v.ativo() && !v.vazio() ? v.campo(QStringLiteral("SITUACAO")).comoTexto().trimmed() : QString();
    }
    int crt() const
    {
        const db::ConsultaDados& e = dados.qryEmpresa();
        const db::Campo* c = e.ativo() ? e.acharCampo(QStringLiteral("CRT")) : nullptr;
        return c ? int(c->comoInteiro()) : 0;
    }
    bool devolucao() const
    {
        const auto& v = editor->qryVenda();
        return v.ativo() && !v.vazio()
               && v.campo(QStringLiteral("FINALIDADE")).comoTexto().trimmed() == QLatin1String("3");
    }
    TEstadoTeclasNFe estadoDasTeclas() const
    {
        TEstadoTeclasNFe e;
        e.EscolhaImpressao = f.EscolhaImpressaoVisivel();
        const auto ligado = [](const TBotaoBS* b) { return b->isEnabled() && !b->isHidden(); };
        e.Gravar = ligado(f.btnGravar);
        e.Transmitir = ligado(f.btnTransmitir);
        e.Imprimir = ligado(f.btnImprimir);
        e.Importar = ligado(f.btnImportar);
        e.Produtos = ligado(f.btnProdutos);
        e.Espelho = ligado(f.btnEspelho);
        e.Pessoas = ligado(f.btnPessoas);
        e.Transportadora = ligado(f.btnTransp);
        e.Aberta = situacao() == QLatin1String("1");
        e.LancamentoHabilitado = f.Panel5->isEnabled();
        e.ListaDeBusca = f.ListaDeBuscaVisivel && f.ListaDeBuscaVisivel();
        e.ItemEmEdicao = editor->qryItem().ativo() && editor->qryItem().editando();
        return e;
    }
    // The controls that keep Enter to themselves.
    bool enterProprio(const QObject* o) const
    {
        for (const QWidget* w : {static_cast<QWidget*>(f.DBGridEh1), static_cast<QWidget*>(f.grdFatura),
                                 static_cast<QWidget*>(f.dbTransp)})
            if (o == w || (o->isWidgetType() && w->isAncestorOf(static_cast<const QWidget*>(o))))
                return true;
        return false;
    }
};

TfrmCadNFe::TfrmCadNFe(TDados& dados, QWidget* pai) : QDialog(pai), d(std::make_unique<Impl>(*this, dados))
{
    setObjectName(QStringLiteral("frmCadNFe"));
    TDialogosEditorNFe g;
    g.MostrarAviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x); };
    g.MostrarErro = [this](const QString& t, const QString& x) { caixas.erro(t, x); };
    g.MostrarInfo = [this](const QString& t, const QString& x) { caixas.info(t, x); };
    g.Confirmar = [this](const QString& t, const QString& x, const QString& n, const QString& s) {
        return caixas.confirmar(t, x, n, s);
    };
    g.ConfirmarPerigo = [this](const QString& t, const QString& x, const QString& n, const QString& s) {
        return caixas.confirmarPerigo(t, x, n, s);
    };
    g.MostrarItens = [this] {
        MostrarPagina(PageControl2, 0);
        SincronizarAbas();
    };
    g.FocarLancamento = [this] { painelLancamento->FocarProduto(); };
    g.FocarTransmitir = [this] { btnTransmitir->setFocus(); };
    d->editor = std::make_unique<TEditorNFe>(dados, g);
    LigarEnvioEImpressao();
    d->editor->FormCreate();
    {
        TMontandoTela montando(kTela);
        try {
            LigarChassi();
        } catch (const std::exception& e) {
            LogErro(kArea, QStringLiteral("abertura da tela (LigarChassi)"), QString::fromUtf8(e.what()));
            throw;
        }
    }
    qApp->installEventFilter(this);
}

void TfrmCadNFe::LigarEnvioEImpressao()
{
    Impl& i = *d;
    TDialogosImpressaoNFe p;
    p.MostrarAviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x); };
    p.Confirmar = [this](const QString& t, const QString& x, const QString& n, const QString& s) {
        return caixas.confirmar(t, x, n, s);
    };
    p.EsconderEscolhaImpressao = [this] { FecharEscolhaImpressao(); };
    p.HabilitarImprimir = [this](bool h) { btnImprimir->setEnabled(h); };
    p.AtualizarBotoes = [this] { AtualizarBotoes(); };
    i.impressao = std::make_unique<TImpressaoNFe>(*i.editor, i.dados, i.kv, i.danfe, p);

    TDialogosEnvioNFe e;
    const auto comRodape = [this](TTipoDialogo tipo) {
        return [this, tipo](const QString& t, const QString& x, const QString& rodape) {
            caixas.mensagem(tipo, t, x, rodape, {});
        };
    };
    e.MostrarAviso = comRodape(tdAviso);
    e.MostrarSucesso = comRodape(tdSucesso);
    e.MostrarInfo = comRodape(tdInfo);
    e.MostrarErro = [this](const QString& t, const QString& x, const QStringList& detalhes) {
        caixas.mensagem(tdErro, t, x, {}, detalhes);
    };
    e.Confirmar = [this](const QString& t, const QString& x, const QString& n, const QString& s) {
        return caixas.confirmar(t, x, n, s);
    };
    e.Escolher = [](const QString& t, const QString& x, const QStringList& botoes, const TEscolhaNFe& es) {
        TOpcoesEscolher o;
        o.detalhes = es.Detalhes;
        o.nota = es.Nota;
        o.padrao = es.Padrao;
        return Escolher(t, x, botoes, o);
    };
    e.PedirTexto = [](const QString& t, const QString& pergunta, QString& valor, const TPedidoTextoNFe& pt) {
        TOpcoesPedirTexto o;
        o.destaque = pt.Destaque;
        o.nota = pt.Nota;
        o.botaoOk = pt.BotaoOk;
        o.tamanhoMaximo = pt.TamanhoMaximo;
        if (pt.Validar)
            o.validar = [v = pt.Validar](const QString& texto, TEstadoCampo& estado) {
                TEstadoMotivo m;
                v(texto, m);
                estado.Texto = m.Texto;
                estado.Nivel = m.Sucesso ? tdSucesso : tdInfo;
                estado.Libera = m.Libera;
            };
        return PedirTexto(t, pergunta, valor, o);
    };
    e.FecharFormulario = [this] { close(); };
    e.AtualizarTela = [this] { AplicarSituacao(); };
    e.MostrarEspera = [this](const QString& x) {
        if (!d->espera)
            d->espera = std::make_unique<TfrmStatus>(this);
        d->espera->ShowStatus(x);
    };
    e.EsconderEspera = [this] {
        if (d->espera)
            d->espera->hide();
    };
    e.ProcessarMensagens = [] { QApplication::processEvents(); };
    i.envio = std::make_unique<TEnvioNFe>(*i.editor, i.dados, i.kv, e);
    i.contingencia = std::make_unique<TContingenciaEnvioNFe>(*i.envio, *i.impressao);
    i.editor->AoConfigurarNFe = [this] { d->envio->ConfigurarNFe(); };
    AoTransmitir = [this] { d->envio->cxTransmitirClick(); };
    AoImprimirNormal = [this] { d->impressao->btnimpnormalClick(); };
    AoImprimirSimplificado = [this] { d->impressao->btnimpsimplClick(); };
    AoEspelho = [this] { d->impressao->CXexpelhoClick(); };
}

TfrmCadNFe::~TfrmCadNFe()
{
    qApp->removeEventFilter(this);
}

TEditorNFe& TfrmCadNFe::Editor() const
{
    return *d->editor;
}

void TfrmCadNFe::LigarChassi()
{
    setWindowTitle(QStringLiteral("Emissão de NFe"));
    resize(1180, 760);
    setFont(FonteDoTema(13));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(6);

    pnCabecalho = new TPainelBS(this);
    pnCabecalho->setObjectName(QStringLiteral("pnCabecalho"));
    pnCabecalho->SetCorFundo(CorBranca);
    pnCabecalho->SetLinhaBase(true);
    pnCabecalho->setFixedHeight(64);
    lbTitulo = new QLabel(QStringLiteral("Emissão de NF-e"), pnCabecalho);
    lbTitulo->setFont(FonteDoTema(20, true));
    lbTitulo->setGeometry(18, 8, 260, 28);
    pastilhaSituacao = new TPastilhaNFe(pnCabecalho);
    pastilhaSituacao->setGeometry(286, 12, 130, 24);
    lbChaveAcesso = new QLabel(pnCabecalho);
    lbChaveAcesso->setObjectName(QStringLiteral("lbChaveAcesso"));
    lbChaveAcesso->setGeometry(18, 38, 900, 20);
    raiz->addWidget(pnCabecalho);

    cartaoCabecalhoNota = new TPainelBS(this);
    cartaoCabecalhoNota->setObjectName(QStringLiteral("cartaoCabecalhoNota"));
    cartaoCabecalhoNota->ComoCartao(CorPagina);
    cartaoCabecalhoNota->setFixedHeight(150);
    QWidget* c = cartaoCabecalhoNota;
    // First line: who and how.
    RotuloDeCampo(c, QStringLiteral("CLIENTE"), 14, 8);
    cbCliente = ListaDaNota(c, "cbCliente", "ID_CLIENTE", 14, 26, 330);
    connect(cbCliente, &TCampoLista::OnTrocar, this, [this] {
        if (d->FAberto && !d->FLendo)
            d->editor->cbEmpresaExit();
    });
    btBuscarCliente = CriarBotao(
        c, QStringLiteral("Buscar"), QStringLiteral("Procurar o cliente ou fornecedor no cadastro"), ebPrimario,
        [this] { btBuscarClienteClick(); }, tmContorno);
    btBuscarCliente->setObjectName(QStringLiteral("btBuscarCliente"));
    RotuloDeCampo(c, QStringLiteral("FINALIDADE"), 444, 8);
    cbFinalidade = ListaDaNota(c, "cbFinalidade", "FINALIDADE", 444, 26, 150);
    DefinirLista(cbFinalidade, ListaFinalidades());
    connect(cbFinalidade, &TCampoLista::OnTrocar, this, [this] { AjustarColunasDosItens(); });
    btAjudaFinalidade =
        BotaoAjuda(c, QStringLiteral("btAjudaFinalidade"), QStringLiteral("O que cada finalidade exige da nota"),
                   [this] { Ajuda(QStringLiteral("NFE ") + cbFinalidade->Texto()); });
    RotuloDeCampo(c, QStringLiteral("MOVIMENTO"), 640, 8);
    cbMovimento = ListaDaNota(c, "cbMovimento", "MOVIMENTO", 640, 26, 120);
    DefinirLista(cbMovimento, ListaMovimentos());
    RotuloDeCampo(c, QStringLiteral("FORMA DE PAGAMENTO"), 770, 8);
    cbFormaPgto = ListaDaNota(c, "cbFormaPgto", "INDPAG", 770, 26, 140);
    DefinirLista(cbFormaPgto, ListaFormasPagamento());
    RotuloDeCampo(c, QStringLiteral("MEIO DE PAGAMENTO"), 920, 8);
    cbMeioPgto = ListaDaNota(c, "cbMeioPgto", "TPPAG", 920, 26, 220);
    DefinirLista(cbMeioPgto, ListaMeiosPagamento());
    // Second line: the operation, its dates and numbers.
    lbCFOP = RotuloDeFormulario(c, QStringLiteral("CFOP"), 14, 62, 80, 11, 18);
    edtCFOP = CaixaDaNota(c, "edtCFOP", "CFOP", 14, 80, 70);
    lbNatureza = RotuloDeFormulario(c, QStringLiteral("NATUREZA DA OPERAÇÃO"), 94, 62, 200, 11, 18);
    cbNatureza = ListaDaNota(c, "cbNatureza", "CFOP", 94, 80, 250);
    RotuloDeCampo(c, QStringLiteral("EMISSÃO"), 354, 62);
    dtEmissao = DataDaNota(c, "dtEmissao", "DATA_EMISSAO", 354, 80);
    RotuloDeCampo(c, QStringLiteral("SAÍDA"), 494, 62);
    dtSaida = DataDaNota(c, "dtSaida", "DATA_SAIDA", 494, 80);
    RotuloDeCampo(c, QStringLiteral("NÚMERO"), 640, 62);
    edtNumero = CaixaDaNota(c, "edtNumero", "NUMERO", 640, 80, 90);
    RotuloDeCampo(c, QStringLiteral("SÉRIE"), 740, 62);
    edtSerie = CaixaDaNota(c, "edtSerie", "SERIE", 740, 80, 50);
    RotuloDeCampo(c, QStringLiteral("UF"), 800, 62);
    edtUF = CaixaDaNota(c, "edtUF", "VIRTUAL_UF_CLIENTE", 800, 80, 44);
    edtUF->setReadOnly(true);
    RotuloDeCampo(c, QStringLiteral("CNPJ / CPF"), 854, 62);
    edtCNPJ = CaixaDaNota(c, "edtCNPJ", "VIRTUAL_CNPF_CLIENTE", 854, 80, 170);
    edtCNPJ->setReadOnly(true);
    RotuloDeCampo(c, QStringLiteral("PEDIDO"), 1034, 62);
    edtPedido = CaixaDaNota(c, "edtPedido", "NPEDIDO", 1034, 80, 106);
    // Third line: the two switches.
    chkConsumidorFinal = new TCheckBoxDB(c);
    chkConsumidorFinal->setText(QStringLiteral("Cliente é consumidor final"));
    chkConsumidorFinal->setObjectName(QStringLiteral("chkConsumidorFinal"));
    DefinirFonteDB(chkConsumidorFinal, kFonteNota, QStringLiteral("CONSUMIDOR_FINAL"));
    chkConsumidorFinal->setGeometry(14, 116, 200, 24);
    btAjudaConsumidor = BotaoAjuda(c, QStringLiteral("btAjudaConsumidor"),
                                   QStringLiteral("O que muda na nota quando o cliente é consumidor final"),
                                   [this] { Ajuda(QStringLiteral("CONSUMIDOR FINAL")); });
    cbxGRECEBER = new QCheckBox(QStringLiteral("Gerar contas a receber"), c);
    cbxGRECEBER->setObjectName(QStringLiteral("cbxGRECEBER"));
    cbxGRECEBER->setGeometry(280, 116, 200, 24);
    connect(cbxGRECEBER, &QCheckBox::toggled, this, [this](bool v) { d->editor->cbxGRECEBER = v; });
    // Placed once all exist: each new button arranges its siblings.
    btBuscarCliente->setGeometry(350, 24, 84, 32);
    btAjudaFinalidade->setGeometry(598, 24, 32, 32);
    btAjudaConsumidor->setGeometry(220, 114, 28, 28);
    auto* meio = new QHBoxLayout;
    meio->setContentsMargins(12, 0, 12, 0);
    meio->addWidget(cartaoCabecalhoNota);
    raiz->addLayout(meio);

    // The document tabs.
    abasDocumento = new TAbasBS(this);
    abasDocumento->setObjectName(QStringLiteral("abasDocumento"));
    abasDocumento->setFixedHeight(38);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFixedHeight(120);
    QWidget* tsTotais = Pagina(PageControl1, QStringLiteral("tsTotais"), QStringLiteral("Totais"));
    RotuloDeCampo(tsTotais, QStringLiteral("DESCONTO"), 10, 6);
    dbDesconto = CaixaDaNota(tsTotais, "dbDesconto", "DESCONTO", 10, 24, 110);
    PanelPercentualDesconto = new QWidget(tsTotais);
    PanelPercentualDesconto->setObjectName(QStringLiteral("PanelPercentualDesconto"));
    PanelPercentualDesconto->setGeometry(126, 0, 96, 56);
    {
        d->percentual = std::make_unique<TPercentualDescontoNFe>(*d->editor);
        auto* lp = new QVBoxLayout(PanelPercentualDesconto);
        lp->setContentsMargins(0, 0, 0, 0);
        caixaPercentual = new TCaixaPercentualDesconto(*d->percentual, PanelPercentualDesconto);
        lp->addWidget(caixaPercentual);
        // After the box wrote its value into the note.
        connect(dbDesconto, &QLineEdit::editingFinished, this,
                [this] { QTimer::singleShot(0, caixaPercentual, [this] { caixaPercentual->dbDescontoExit(); }); });
    }
    {
        int x = 230;
        for (const auto& [nome, campo, rotulo] :
             {std::tuple{"dbFrete", "FRETE", "FRETE"}, std::tuple{"dbSeguro", "SEGURO", "SEGURO"},
              std::tuple{"dbOutros", "OUTROS", "OUTRAS DESPESAS"}}) {
            RotuloDeCampo(tsTotais, QString::fromUtf8(rotulo), x, 6);
            CaixaDaNota(tsTotais, nome, campo, x, 24, 110);
            x += 120;
        }
        RotuloDeCampo(tsTotais, QStringLiteral("BASE ICMS"), x, 6);
        CaixaDaNota(tsTotais, "dbBaseICMS", "BASE_ICMS", x, 24, 110)->setReadOnly(true);
        btAjudaBaseICMS = BotaoAjuda(tsTotais, QStringLiteral("btAjudaBaseICMS"),
                                     QStringLiteral("O que entra na base de cálculo do ICMS"),
                                     [this] { Ajuda(QStringLiteral("INFORMAR BASE ICMS")); });
        btAjudaBaseICMS->setGeometry(x + 114, 22, 32, 32);
        x += 160;
        for (const auto& [nome, campo, rotulo] :
             {std::tuple{"dbSubtotal", "SUBTOTAL", "SUBTOTAL"}, std::tuple{"dbTotal", "TOTAL", "TOTAL DA NOTA"}}) {
            RotuloDeCampo(tsTotais, QString::fromUtf8(rotulo), x, 6);
            CaixaDaNota(tsTotais, nome, campo, x, 24, 120)->setReadOnly(true);
            x += 130;
        }
    }
    QWidget* tsVolumes = Pagina(PageControl1, QStringLiteral("tsVolumes"), QStringLiteral("Volumes"));
    {
        int x = 10;
        for (const auto& [nome, campo, rotulo, largura] :
             {std::tuple{"dbEspecie", "ESPECIE", "ESPÉCIE", 170}, std::tuple{"dbMarca", "MARCA", "MARCA", 170},
              std::tuple{"dbNumeracao", "NVOL", "NUMERAÇÃO", 140}, std::tuple{"dbVolumes", "QVOL", "QUANTIDADE", 100},
              std::tuple{"dbPesoL", "PESOL", "PESO LÍQUIDO", 120}, std::tuple{"dbPesoB", "PESOB", "PESO BRUTO", 120}}) {
            RotuloDeCampo(tsVolumes, QString::fromUtf8(rotulo), x, 6);
            CaixaDaNota(tsVolumes, nome, campo, x, 24, largura);
            x += largura + 10;
        }
    }
    QWidget* tsFisco = Pagina(PageControl1, QStringLiteral("tsFisco"), QStringLiteral("Informações do Fisco"));
    MemoDaNota(tsFisco, "dbInfoFisco", "OBSFISCO");
    QWidget* tsContribuinte =
        Pagina(PageControl1, QStringLiteral("tsContribuinte"), QStringLiteral("Informações de Contribuinte"));
    MemoDaNota(tsContribuinte, "dbInfoContribuinte", "OBSCONTRIBUINTE");
    QWidget* tsTransp = Pagina(PageControl1, QStringLiteral("tsTransportadora"), QStringLiteral("Transportadora"));
    RotuloDeCampo(tsTransp, QStringLiteral("TRANSPORTADORA"), 10, 6);
    dbTransp = ListaDaNota(tsTransp, "dbTransp", "ID_TRANSPORTADOR", 10, 24, 300);
    connect(dbTransp, &TCampoLista::OnTrocar, this, [this] {
        if (d->FAberto && !d->FLendo)
            d->editor->SairDoTransportador();
    });
    RotuloDeCampo(tsTransp, QStringLiteral("FRETE"), 320, 6);
    cbFrete = ListaDaNota(tsTransp, "cbFrete", "TIPO_FRETE", 320, 24, 150);
    DefinirLista(cbFrete, ListaFretes());
    RotuloDeCampo(tsTransp, QStringLiteral("PLACA"), 480, 6);
    CaixaDaNota(tsTransp, "dbPlaca", "PLACA", 480, 24, 90);
    RotuloDeCampo(tsTransp, QStringLiteral("UF"), 580, 6);
    CaixaDaNota(tsTransp, "dbUFPlaca", "UFPLACA", 580, 24, 44);
    RotuloDeCampo(tsTransp, QStringLiteral("RNTC"), 634, 6);
    CaixaDaNota(tsTransp, "dbRNTC", "RNTC", 634, 24, 100);
    btCadTransp = CriarBotao(
        tsTransp, QStringLiteral("Cadastrar uma transportadora"), {}, ebPrimario, [this] { SomenteViaTarvela(); },
        tmContorno);
    btCadTransp->setObjectName(QStringLiteral("btCadTransp"));
    btCadTransp->setGeometry(750, 22, 240, 32);
    QWidget* tsReferencia = Pagina(PageControl1, QStringLiteral("tsReferencia"), QStringLiteral("Referência"));
    RotuloDeCampo(tsReferencia, QStringLiteral("CHAVE DA NOTA REFERENCIADA"), 10, 6);
    dbReferencia = new TEditDB(tsReferencia);
    dbReferencia->setObjectName(QStringLiteral("dbReferencia"));
    dbReferencia->setGeometry(10, 24, 460, 28);
    dbReferencia->setFont(FonteDoTema(13));
    dbReferencia->setMaxLength(44);
    DefinirFonteDB(dbReferencia, kFonteReferencia, QStringLiteral("REFERENCIA"));
    QWidget* tsContingencia = Pagina(PageControl1, QStringLiteral("tsContingencia"), QStringLiteral("Contingência"));
    RotuloDeCampo(tsContingencia, QStringLiteral("MOTIVO DA CONTINGÊNCIA"), 10, 6);
    CaixaDaNota(tsContingencia, "dbJustificativa", "MOTIVO_CONTIGENCIA", 10, 24, 700);
    abasDocumento->SetPageControl(PageControl1);
    EsconderAbasDasPaginas(PageControl1, 0);
    raiz->addWidget(abasDocumento);
    raiz->addWidget(PageControl1);

    // The item tabs.
    abasItens = new TAbasBS(this);
    abasItens->setObjectName(QStringLiteral("abasItens"));
    abasItens->setFixedHeight(38);
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    tsItens = Pagina(PageControl2, QStringLiteral("tsItens"), QStringLiteral("Itens"));
    auto* li = new QVBoxLayout(tsItens);
    li->setContentsMargins(0, 0, 0, 0);
    Panel5 = new QWidget(tsItens);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    {
        TDialogosLancamentoNFe g;
        g.MostrarAviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x); };
        g.MostrarMensagem = [this](const QString& x) { caixas.aviso(QStringLiteral("Aviso"), x); };
        d->lancamento = std::make_unique<TLancamentoRapidoNFe>(d->dados, *d->editor, g);
        auto* lp = new QVBoxLayout(Panel5);
        lp->setContentsMargins(0, 0, 0, 0);
        painelLancamento = new TPainelLancamentoNFe(*d->lancamento, Panel5);
        lp->addWidget(painelLancamento);
        painelLancamento->MostrarFalha = [this](const QString& t) { caixas.erro(QStringLiteral("Erro"), t); };
        painelLancamento->MoverItens = [this](int passo) {
            db::ConsultaDados& q = d->editor->qryItem();
            if (!q.ativo() || q.vazio())
                return;
            const int alvo = q.linhaAtual() + passo;
            if (alvo >= 0 && alvo < q.quantidade())
                q.irPara(alvo);
        };
        painelLancamento->AoMudarProduto = [this](const QString& t) { d->editor->TextoDoLancamento = t; };
        ListaDeBuscaVisivel = [this] { return d->lancamento->ListaVisivel; };
        EsconderListaDeBusca = [this] { painelLancamento->EsconderLista(); };
    }
    li->addWidget(Panel5);
    DBGridEh1 = new TGradeBS(tsItens);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetTextoVazio(QStringLiteral("Nenhum item na nota"));
    DBGridEh1->SetBotaoIncluir(false);
    DBGridEh1->SetEnterComoTab(true); // Enter goes to the next column
    DBGridEh1->setMouseTracking(true);
    DBGridEh1->viewport()->installEventFilter(this);
    DBGridEh1->horizontalHeader()->installEventFilter(this);
    li->addWidget(DBGridEh1, 1);
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (TColunaBS* col = DBGridEh1->Coluna(i.column()); col && col->NomeDoCampo() == QLatin1String("EXCLUIR"))
            ExcluirItemDaGrade();
    });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (TColunaBS* col = DBGridEh1->Coluna(i.column()); !col || col->NomeDoCampo() != QLatin1String("EXCLUIR"))
            ItemClicadoDuasVezes();
    });
    connect(DBGridEh1, &TGradeBS::OnDesenharCelula, this,
            [this](QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State) {
                TColunaBS* col = DBGridEh1->Coluna(i.column());
                if (!col || col->NomeDoCampo() != QLatin1String("EXCLUIR") || d->editor->qryItem().vazio())
                    return;
                p->fillRect(r, CorBranca);
                p->setPen(kVermelho);
                if (TemFonteGlifos()) {
                    p->setFont(FonteDeGlifos(14));
                    p->drawText(r, Qt::AlignCenter, kGlifoExcluir);
                } else {
                    p->setFont(FonteDoTema(15, true));
                    p->drawText(r, Qt::AlignCenter, QStringLiteral("x"));
                }
            });
    tsImpostos = Pagina(PageControl2, QStringLiteral("tsImpostos"), QStringLiteral("Impostos  / Outros"));
    RotuloDeCampo(tsImpostos, QStringLiteral("ALÍQUOTA ICMS"), 10, 6);
    Caixa(tsImpostos, QStringLiteral("dbAliqICMS"), 10, 24, 100);
    RotuloDeCampo(tsImpostos, QStringLiteral("BASE ICMS"), 120, 6);
    Caixa(tsImpostos, QStringLiteral("dbBaseICMSItem"), 120, 24, 120);
    RotuloDeCampo(tsImpostos, QStringLiteral("VALOR ICMS"), 250, 6);
    Caixa(tsImpostos, QStringLiteral("dbValorICMS"), 250, 24, 120);
    TBotaoBS* salvar = CriarBotaoFuncao(tsImpostos, QStringLiteral("Salvar alterações"), {}, fnGravar,
                                        [this] { d->editor->SalvarAlteracoesDoItem(); });
    salvar->setObjectName(QStringLiteral("btSalvarItem"));
    TBotaoBS* voltar = CriarBotaoFuncao(tsImpostos, QStringLiteral("Voltar aos itens"), {}, fnNeutro,
                                        [this] { d->editor->VoltarAosItens(); });
    voltar->setObjectName(QStringLiteral("btVoltarItens"));
    salvar->setGeometry(10, 70, 170, 36);
    voltar->setGeometry(190, 70, 170, 36);
    tsPagamento = Pagina(PageControl2, QStringLiteral("tsPagamento"), QStringLiteral("Pagamento"));
    RotuloDeCampo(tsPagamento, QStringLiteral("PARCELAS"), 10, 6);
    edtParcela = Caixa(tsPagamento, QStringLiteral("edtParcela"), 10, 24, 70);
    edtParcela->setText(QStringLiteral("1"));
    btGerarParcelas =
        CriarBotaoFuncao(tsPagamento, QStringLiteral("Gerar parcelas"),
                         QStringLiteral("Divide o total da nota no número de parcelas informado"), fnProcessar, [this] {
                             d->editor->edtParcela = edtParcela->text();
                             d->editor->GerarParcelas();
                         });
    btGerarParcelas->setObjectName(QStringLiteral("btGerarParcelas"));
    btBoletos = CriarBotaoFuncao(
        tsPagamento, QStringLiteral("Boletos"),
        QStringLiteral("Gera os boletos das parcelas (o botão direito na grade imprime os que já existem)"), fnImprimir,
        [this] { d->editor->GerarBoletos(); });
    btBoletos->setObjectName(QStringLiteral("btBoletos"));
    btGerarParcelas->setGeometry(90, 22, 150, 32);
    btBoletos->setGeometry(250, 22, 110, 32);
    grdFatura = new TGradeBS(tsPagamento);
    grdFatura->setObjectName(QStringLiteral("grdFatura"));
    grdFatura->SetTextoVazio(QStringLiteral("Nenhuma parcela"));
    grdFatura->SetEnterComoTab(true);
    grdFatura->setGeometry(10, 62, 700, 200);
    // Beside the instalments, the card data the note's payment group carries.
    RotuloDeCampo(tsPagamento, QStringLiteral("INTEGRAÇÃO DO CARTÃO"), 730, 6);
    cbIntegra = ListaDaNota(tsPagamento, "cbIntegra", "TPINTEGRA", 730, 24, 420);
    DefinirLista(cbIntegra, ListaIntegracoes());
    RotuloDeCampo(tsPagamento, QStringLiteral("BANDEIRA"), 730, 62);
    cbBandeira = ListaDaNota(tsPagamento, "cbBandeira", "TPBANDEIRA", 730, 80, 200);
    DefinirLista(cbBandeira, ListaBandeiras());
    for (const auto& [nome, campo, rotulo, x, y] :
         {std::tuple{"dbCNPJCartao", "CNPJ_CARTAO", "CNPJ DA CREDENCIADORA", 950, 62},
          std::tuple{"dbAutorizacao", "NUMERO_AUTORIZACAO", "AUTORIZAÇÃO", 730, 118},
          std::tuple{"dbTerminalPag", "ID_TERM_PAG", "TERMINAL DE PAGAMENTO", 950, 118},
          std::tuple{"dbCNPJPag", "CNPJ_PAG", "CNPJ DO PAGAMENTO", 730, 174}}) {
        RotuloDeCampo(tsPagamento, QString::fromUtf8(rotulo), x, y);
        CaixaDaNota(tsPagamento, nome, campo, x, y + 18, 200);
    }
    grdFatura->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid's menu: the selected parcel's boleto.
    menuFatura = new TMenuBS(this);
    menuFatura->Adicionar(QStringLiteral("Gerar Boleto"), [this](QObject*) { d->editor->GerarBoleto(); });
    menuFatura->Adicionar(QStringLiteral("Imprimir Boleto"), [this](QObject*) { d->editor->ImprimirBoleto(); });
    connect(grdFatura, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QPoint g = grdFatura->viewport()->mapToGlobal(p);
        menuFatura->AbrirEm(g.x(), g.y());
    });
    abasItens->SetPageControl(PageControl2);
    EsconderAbasDasPaginas(PageControl2, 0);
    // The strips follow whatever switches a page.
    for (QTabWidget* paginas : {PageControl1, PageControl2})
        connect(paginas, &QTabWidget::currentChanged, this, &TfrmCadNFe::SincronizarAbas);
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int i) {
        QWidget* p = PageControl2->widget(i);
        // The quick entry works only while its page is shown.
        painelLancamento->DefinirPaginaItens(p == tsItens);
        if (p == tsPagamento)
            d->editor->AbreFatura();
        else if (p == tsImpostos)
            d->editor->EntrarNosImpostos();
    });
    raiz->addWidget(abasItens);
    raiz->addWidget(PageControl2, 1);

    rodapeAcoes = new TRodapeBS(this);
    rodapeAcoes->setObjectName(QStringLiteral("rodapeAcoes"));
    rodapeAcoes->setFixedHeight(60);
    const auto botao = [this](const char* nome, const QString& texto, const QString& dica, TFuncaoBotao fn,
                              std::function<void()> acao) {
        TBotaoBS* b = CriarBotaoFuncao(rodapeAcoes, texto, dica, fn, std::move(acao));
        b->setObjectName(QLatin1String(nome));
        return b;
    };
    btnGravar = botao("btnGravar", QStringLiteral("F2 · Gravar"), QStringLiteral("Grava a nota"), fnGravar,
                      [this] { btnGravarClick(); });
    btnImportar = botao("btnImportar", QStringLiteral("F6 · Importar"), {}, fnNeutro, [this] { SomenteViaTarvela(); });
    btnTransmitir = botao("btnTransmitir", QStringLiteral("F3 · Transmitir"), QStringLiteral("Envia a nota à SEFAZ"),
                          fnProcessar, [this] { btnTransmitirClick(); });
    btnEspelho = botao("btnEspelho", QStringLiteral("F8 · Espelho"),
                       QStringLiteral("Mostra o DANFE antes de transmitir, sem valor fiscal"), fnConsultar, [this] {
                           if (AoEspelho)
                               AoEspelho();
                       });
    btnImprimir =
        botao("btnImprimir", QStringLiteral("F4 · Imprimir"), QStringLiteral("Imprime o DANFE da nota autorizada"),
              fnImprimir, [this] { MostrarEscolhaImpressao(); });
    btnProdutos = botao("btnProdutos", QStringLiteral("F7 · Produtos"), {}, fnNovo, [this] { btnProdutosClick(); });
    btnPessoas = botao("btnPessoas", QStringLiteral("F9 · Pessoas"), {}, fnNovo, [this] { btnPessoasClick(); });
    btnTransp = botao("btnTransp", QStringLiteral("F10 · Transp."), {}, fnNovo, [this] { SomenteViaTarvela(); });
    btnSair = botao("btnSair", QStringLiteral("ESC · Sair"), {}, fnSair, [this] { close(); });
    raiz->addWidget(rodapeAcoes);
    for (TBotaoBS* b : {btnTransmitir, btnImprimir, btnEspelho})
        b->setEnabled(false);

    FCartaoImp = new TEscolhaImpressaoNFe(this);
    FCartaoImp->AoNormal = [this] {
        FCartaoImp->Esconder();
        if (AoImprimirNormal)
            AoImprimirNormal();
    };
    FCartaoImp->AoSimplificado = [this] {
        FCartaoImp->Esconder();
        btnImprimir->setEnabled(false);
        try {
            if (AoImprimirSimplificado)
                AoImprimirSimplificado();
        } catch (...) {
            AtualizarBotoes();
            throw;
        }
        AtualizarBotoes();
    };

    d->editor->CarregarListaClientes();
    d->editor->CarregarListaNaturezas();
    CarregarListas();
}

void TfrmCadNFe::CarregarListas()
{
    // Reading the lists must not count as the operator choosing.
    const bool lendo = std::exchange(d->FLendo, true);
    QStringList itens, chaves;
    for (const auto& o : d->editor->ListaClientes()) {
        itens << o.Texto;
        chaves << o.Chave;
    }
    cbCliente->Definir(itens, chaves);
    itens.clear();
    chaves.clear();
    for (const TNaturezaNFe& n : d->editor->ListaNaturezas()) {
        itens << n.Texto;
        chaves << QString::number(n.Codigo);
    }
    cbNatureza->Definir(itens, chaves);
    itens.clear();
    chaves.clear();
    db::ConsultaDados& t = d->editor->qryTransp();
    if (t.ativo()) {
        const db::Campo* cod = t.acharCampo(QStringLiteral("CODIGO"));
        const db::Campo* nome = t.acharCampo(QStringLiteral("NOME"));
        for (int i = 0; cod && nome && i < t.quantidade(); ++i) {
            itens << t.valorEm(i, nome->indice()).comoTexto().trimmed();
            chaves << t.valorEm(i, cod->indice()).comoTexto();
        }
    }
    dbTransp->Definir(itens, chaves);
    d->FLendo = lendo;
}

void TfrmCadNFe::PosicionarCFOP()
{
    // Items that take their CFOP from the product leave the header's box to returns.
    const db::ConsultaDados& e = d->dados.qryEmpresa();
    const db::Campo* puxa = e.ativo() ? e.acharCampo(QStringLiteral("PUXA_CFOP_PRODUTO")) : nullptr;
    const bool visivel = !(puxa && puxa->comoTexto().trimmed() == QLatin1String("S")) || d->devolucao();
    edtCFOP->setVisible(visivel);
    lbCFOP->setVisible(visivel);
    const int x = visivel ? 94 : 14;
    lbNatureza->move(x, lbNatureza->y());
    cbNatureza->setGeometry(x, cbNatureza->y(), 344 - x, cbNatureza->height());
}

void TfrmCadNFe::Abrir(qint64 nota)
{
    TEditorNFe& e = *d->editor;
    e.Abrir(nota);
    {
        const bool lendo = std::exchange(d->FLendo, true);
        for (QWidget* w : findChildren<QWidget*>()) {
            const QString fonte = FonteDB(w);
            if (fonte == kFonteNota)
                LigarControleDB(w, &e.qryVenda());
            else if (fonte == kFonteReferencia)
                LigarControleDB(w, &e.qryReferencia());
        }
        d->FLendo = lendo;
    }
    DBGridEh1->DefinirConjunto(&e.qryItem());
    grdFatura->DefinirConjunto(&e.QryFatura());
    e.qryVenda().observar(d.get());
    e.qryItem().observar(d.get());
    d->FAberto = true;
    AjustarColunasDosItens();
    AplicarSituacao();
}

bool TfrmCadNFe::AbrirDoPagamento(TDados& dados, qint64 nota, QWidget* pai)
{
    TfrmCadNFe f(dados, pai);
    f.Abrir(nota);
    f.exec();
    const QString s = f.d->situacao();
    return s == QLatin1String("2") || s == QLatin1String("7");
}

void TfrmCadNFe::AbrirDaDevolucao(TDados& dados, qint64 nota, QWidget* pai)
{
    TfrmCadNFe f(dados, pai);
    f.Abrir(nota);
    f.d->FDaDevolucao = true;
    f.AbrirParaConferir();
    f.exec();
}

void TfrmCadNFe::AbrirParaConferir()
{
    btnGravar->setEnabled(true);
    btnTransmitir->setEnabled(false);
    btnSair->setEnabled(true);
    DBGridEh1->SetReadOnly(false);
    cartaoCabecalhoNota->setEnabled(true);
    edtNumero->setEnabled(true);
    PageControl1->setEnabled(true);
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabEnabled(i, true);
}

void TfrmCadNFe::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!d->FAberto)
        return;
    TEditorNFe& ed = *d->editor;
    ed.FormActivate();
    ed.FormShow();
    CarregarListas();
    PosicionarCFOP();
    painelLancamento->Ativar();
    caixaPercentual->AtualizarPercentualDesconto();
    // Once laid out, the grid's free width is known.
    QTimer::singleShot(0, this, [this] { DistribuirLarguras(DBGridEh1, QStringLiteral("VIRTUAL_PRODUTO=1")); });
    // The registries by the user's rights, kept at login.
    const auto& l = LigacoesCadastroNFe();
    btnProdutos->setVisible(d->dados.vLiberaProduto && l.CadastrarProduto);
    btnPessoas->setVisible(d->dados.vLiberaPessoa && l.CadastrarPessoa);
    MostrarPagina(PageControl1, 0);
    MostrarPagina(PageControl2, 0);
    SincronizarAbas();
    AjustarColunasDosItens();
    AplicarSituacao();
    if (d->FDaDevolucao)
        AbrirParaConferir();
    cbCliente->setFocus();
}

void TfrmCadNFe::closeEvent(QCloseEvent* e)
{
    if (d->FAberto) {
        d->editor->FormCloseQuery();
        d->editor->FormClose();
    }
    QDialog::closeEvent(e);
}

void TfrmCadNFe::AtualizarBotoes()
{
    const TBotoesNFe b = d->editor->Botoes();
    btnGravar->setEnabled(b.Gravar);
    btnImportar->setEnabled(b.Importar);
    btnTransmitir->setEnabled(b.Transmitir);
    btnEspelho->setEnabled(b.Espelho);
    btnImprimir->setEnabled(b.Imprimir);
    AtualizarPastilha();
}

void TfrmCadNFe::AtualizarPastilha()
{
    const TSituacaoNFe s = d->editor->Pastilha();
    pastilhaSituacao->Definir(QString::fromUtf8(s.pastilha), QColor(QLatin1String(s.cor)));
    const TLinhaDaChave l = d->editor->AtualizarPastilha();
    lbChaveAcesso->setText(l.Texto);
    QFont f = FonteDoTema(12, l.Negrito);
    lbChaveAcesso->setFont(f);
    lbChaveAcesso->setStyleSheet(QStringLiteral("color:%1").arg(QLatin1String(l.Cor)));
    setWindowTitle(d->situacao() == QLatin1String("7") ? QStringLiteral("Emissão de NFe - EM CONTINGÊNCIA")
                                                       : QStringLiteral("Emissão de NFe"));
}

void TfrmCadNFe::AplicarSituacao()
{
    AtualizarBotoes();
    const TEdicaoDaSituacao e = d->editor->AplicarSituacao();
    cartaoCabecalhoNota->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{
             cbCliente, btBuscarCliente, chkConsumidorFinal, edtUF, edtCNPJ, edtCFOP, cbNatureza, edtPedido, dtEmissao,
             dtSaida, cbFinalidade, cbMovimento, cbFormaPgto, cbMeioPgto, cbxGRECEBER, Panel5, edtParcela})
        w->setEnabled(e.Aberta);
    edtNumero->setEnabled(e.NumeroESerie);
    edtSerie->setEnabled(e.NumeroESerie);
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabEnabled(i, e.Aberta);
    DBGridEh1->SetReadOnly(e.GradesSomenteLeitura);
    grdFatura->SetReadOnly(e.GradesSomenteLeitura);
    if (e.Travado)
        TravarDocumento(true);
    else
        TravarDocumento(false);
    AjustarColunasDosItens();
}

void TfrmCadNFe::TravarDocumento(bool travar)
{
    if (travar == d->FDocumentoTravado)
        return;
    if (!travar) {
        for (QWidget* w : d->FTravados)
            w->setEnabled(true);
        d->FTravados.clear();
        d->FDocumentoTravado = false;
        return;
    }
    const std::function<void(QWidget*)> descer = [&](QWidget* pai) {
        for (QObject* o : pai->children()) {
            if (!o->isWidgetType())
                continue;
            auto* w = static_cast<QWidget*>(o);
            if (qobject_cast<QAbstractItemView*>(w) || w == btBoletos)
                continue;
            const bool conteiner = !w->focusPolicy() || qobject_cast<TPainelBS*>(w);
            if (conteiner && !qobject_cast<TBotaoBS*>(w)) {
                descer(w);
                continue;
            }
            // Its own switch, not its page's: a disabled page still gets its controls back.
            if (!w->testAttribute(Qt::WA_ForceDisabled)) {
                w->setEnabled(false);
                d->FTravados.push_back(w);
            }
        }
    };
    for (int i = 0; i < PageControl1->count(); ++i)
        descer(PageControl1->widget(i));
    descer(tsImpostos);
    descer(tsPagamento);
    d->FDocumentoTravado = true;
}

bool TfrmCadNFe::DocumentoTravado() const
{
    return d->FDocumentoTravado;
}

void TfrmCadNFe::SincronizarAbas()
{
    abasDocumento->SetIndice(PageControl1->currentIndex());
    abasItens->SetIndice(PageControl2->currentIndex());
}

void TfrmCadNFe::AjustarColunasDosItens()
{
    db::ConsultaDados& q = d->editor->qryItem();
    if (!q.ativo())
        return;
    const bool simples = CrtDoSimples(d->crt());
    const bool devolucao = d->devolucao();
    for (int i = 0; i < q.quantidadeDeCampos(); ++i)
        q.campo(i).definirVisivel(false);
    for (const TColunaItem& c : kColunasItens) {
        db::Campo* campo = q.acharCampo(QLatin1String(c.Campo));
        if (!campo)
            continue;
        const QString nome = campo->nome();
        bool visivel = true;
        if (nome == QLatin1String("CST"))
            visivel = !simples;
        else if (nome == QLatin1String("CSOSN"))
            visivel = simples;
        else if (nome == QLatin1String("ITEM_REF"))
            visivel = devolucao;
        campo->definirVisivel(visivel);
        campo->definirTitulo(QString::fromUtf8(c.Titulo));
    }
    DBGridEh1->DefinirConjunto(&q);
    // Read-only on screen only: the editor's own rules still write these fields.
    for (const char* nome : {"EXCLUIR", "ITEM", "UNIDADE"})
        if (TColunaBS* col = DBGridEh1->ColunaDoCampo(QLatin1String(nome)))
            col->ReadOnly = true;
    // A note or its items read again reset the grid's columns to the dataset's order.
    connect(DBGridEh1->model(), &QAbstractItemModel::modelReset, this, &TfrmCadNFe::OrdenarColunasDosItens,
            Qt::UniqueConnection);
    OrdenarColunasDosItens();
}

void TfrmCadNFe::OrdenarColunasDosItens()
{
    // The columns in the screen's order, whatever the dataset's; the product takes the free width.
    QHeaderView* h = DBGridEh1->horizontalHeader();
    int destino = 0;
    for (const TColunaItem& c : kColunasItens)
        for (int i = 0; i < DBGridEh1->QuantidadeDeColunas(); ++i)
            if (TColunaBS* col = DBGridEh1->Coluna(i); col && col->NomeDoCampo() == QLatin1String(c.Campo)) {
                h->moveSection(h->visualIndex(i), destino++);
                if (c.Largura > 0)
                    DBGridEh1->setColumnWidth(i, c.Largura);
                break;
            }
    DistribuirLarguras(DBGridEh1, QStringLiteral("VIRTUAL_PRODUTO=1"));
}

void TfrmCadNFe::MostrarEscolhaImpressao()
{
    FCartaoImp->Mostrar();
}
void TfrmCadNFe::FecharEscolhaImpressao()
{
    FCartaoImp->Esconder();
}
bool TfrmCadNFe::EscolhaImpressaoVisivel() const
{
    return FCartaoImp && FCartaoImp->isVisible();
}

void TfrmCadNFe::btnGravarClick()
{
    d->editor->LancamentoHabilitado = Panel5->isEnabled();
    d->editor->Gravar();
    AtualizarBotoes();
}

void TfrmCadNFe::btnTransmitirClick()
{
    if (AoTransmitir)
        AoTransmitir();
    AtualizarBotoes();
}

void TfrmCadNFe::SomenteViaTarvela()
{
    caixas.aviso(QStringLiteral("Atenção"), kSomenteTarvela);
}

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
    LogPasso(kArea, QStringLiteral("cadastro de produto pela nota (F7)"),
             QStringLiteral("NF-e ") + d->editor->qryVenda().campo(QStringLiteral("NUMERO")).comoTexto());
    btnProdutos->setEnabled(false);
    try {
        cadastrar(this);
    } catch (const std::exception& e) {
        btnProdutos->setEnabled(true);
        LogErro(kArea, QStringLiteral("cadastro de produto pela nota (F7)"), QString::fromUtf8(e.what()));
        throw;
    }
    btnProdutos->setEnabled(true);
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
    if (!cliente || *cliente <= 0 || !v.ativo() || v.vazio())
        return;
    v.editar();
    v.campo(QStringLiteral("ID_CLIENTE")).definir(*cliente);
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
    if (d->situacao() != QLatin1String("1") || !q.ativo() || q.vazio())
        return;
    if (caixas.confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem certeza que deseja Excluir Item ?"),
                         QStringLiteral("Não"), QStringLiteral("Sim")))
        q.excluir();
}

void TfrmCadNFe::ItemClicadoDuasVezes()
{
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
    d->editor->FormActivate();
}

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

bool TfrmCadNFe::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == DBGridEh1->horizontalHeader() && e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const int coluna = DBGridEh1->horizontalHeader()->logicalIndexAt(h->pos());
        if (TColunaBS* c = DBGridEh1->Coluna(coluna); c && c->NomeDoCampo() == QLatin1String("ITEM_REF")) {
            QToolTip::showText(h->globalPos(), kDicaItemOrigem, DBGridEh1);
            return true;
        }
        return false;
    }
    if (e->type() != QEvent::KeyPress || !alvo->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(alvo);
    if (w != this && !isAncestorOf(w))
        return false;
    // A box of another window over this one (a dialog it opened) is left alone.
    if (w->window() != this)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (Tecla(k->key()))
        return true;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (d->enterProprio(w) || qobject_cast<TBotaoBS*>(w))
            return false;
        focusNextChild();
        return true;
    }
    // The grid moves with Down, Insert and Tab but never appends a row on them.
    if (w == DBGridEh1 || DBGridEh1->isAncestorOf(w)) {
        db::ConsultaDados& q = d->editor->qryItem();
        const bool ultima = !q.ativo() || q.vazio() || q.linhaAtual() >= q.quantidade() - 1;
        if (k->key() == Qt::Key_Insert || (k->key() == Qt::Key_Down && ultima))
            return true;
    }
    return false;
}

} // namespace kalvo
