#include "people/telas/uCadPessoa.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uListaDeCidades.h"
#include "log/uLogOperacao.h"
#include "people/fotos/uFotos.h"
#include "people/uCadastroRapido.h"
#include "people/uDetalhesCadPessoa.h"
#include "people/uRegrasCadPessoa.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/ConsultaDados.h"
#include "register/audit/ui/uSupervisor.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QImage>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractItemView>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace kalvo {

TLigacoesCadPessoa& LigacoesCadPessoa()
{
    static TLigacoesCadPessoa l;
    return l;
}

TCaixasCadPessoa::TCaixasCadPessoa()
{
    info = [](const QString& t, const QString& x, const QStringList& d, const QString& n) {
        MostrarInfo(t, x, {.detalhes = d, .nota = n});
    };
    aviso = [](const QString& t, const QString& x, const QStringList& d, const QString& n) {
        MostrarAviso(t, x, {.detalhes = d, .nota = n});
    };
    erro = [](const QString& t, const QString& x) { MostrarErro(t, x); };
    confirmar = [](const QString& t, const QString& x, const QString& nao, const QString& sim, bool perigo) {
        return Confirmar(t, x, {.sim = sim, .nao = nao, .perigo = perigo});
    };
    autorizar = [](const QString& motivo) { return TFrmSupervisor::Autorizar(motivo); };
    escolherArquivo = [](const QString& filtro) {
        return QFileDialog::getOpenFileName(QApplication::activeModalWidget(), QStringLiteral("Foto"), QString(),
                                            filtro);
    };
}

namespace {

const char* const kUFs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                            "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

QStringList Lista(std::initializer_list<const char*> itens)
{
    QStringList r;
    for (const char* i : itens)
        r << QString::fromUtf8(i);
    return r;
}

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// Upper-case typing, as the store keeps its registries.
void Maiusculas(QLineEdit* e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        if (!e->inputMask().isEmpty())
            return;
        const int p = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(p);
    });
}

} // namespace

// Runs the form's type adjustments on every change of a dataset it watches.
struct TObservaMudancas : db::ObservadorDados {
    std::function<void()> aoMudar;
    void avisar(db::ConjuntoDados&, const db::AvisoDados& a) override
    {
        if (a.tipo != db::AvisoDados::Tipo::Destruido && a.tipo != db::AvisoDados::Tipo::AtualizarDados && aoMudar)
            aoMudar();
    }
};

struct TfrmCadPessoa::Impl {
    TDados& dados;
    TObservaMudancas observa;
    db::ConsultaDados contatos;
    db::ConsultaDados tamanhos;
    db::ConsultaDados tabPreco;
    TKvCEP cep;
    QString servicoCep = QString::fromLatin1(kServicoCepInicial);
    QStringList cidades; // the descriptions, in the city list's order
    bool tabPrecoCheia = false;
    explicit Impl(TDados& d) : dados(d), contatos(d.Transacao()), tamanhos(d.Transacao()), tabPreco(d.Transacao()) {}
    db::ConsultaDados& pessoas() { return dados.Conjuntos().qryPessoas; }
};

TfrmCadPessoa::TfrmCadPessoa(QWidget* pai) : QDialog(pai), d(std::make_unique<Impl>(*Dados))
{
    setObjectName(QStringLiteral("frmCadPessoa"));
    auto& p = d->pessoas();
    PrepararContatosDaPessoa(d->dados, d->contatos, p);
    PrepararTamanhosDaPessoa(d->dados, d->tamanhos, p);
    d->contatos.adicionarCalculado(QStringLiteral("VIRTUAL_PESSOA"), db::TipoCampo::Texto, 100);
    d->contatos.aoCalcularCampos = [this](db::ConjuntoDados& c) {
        c.campo(QStringLiteral("VIRTUAL_PESSOA")).definir(d->pessoas().campo(QStringLiteral("RAZAO")).valor());
    };
    d->contatos.depoisDeAbrir = [](db::ConjuntoDados& c) {
        for (int i = 0; i < c.quantidadeDeCampos(); ++i)
            c.campo(i).definirVisivel(false);
        const std::pair<const char*, const char*> colunas[] = {
            {"DATA_HORA", "Data/Hora"}, {"DATA_RETORNO", "Data Retorno"}, {"VIRTUAL_PESSOA", "Pessoa"}};
        for (const auto& [campo, titulo] : colunas) {
            c.campo(QString::fromLatin1(campo)).definirVisivel(true);
            c.campo(QString::fromLatin1(campo)).definirTitulo(QString::fromUtf8(titulo));
        }
    };
    d->tamanhos.depoisDeAbrir = [](db::ConjuntoDados& t) {
        t.campo(QStringLiteral("FKCLIENTE")).definirVisivel(false);
        const std::pair<const char*, const char*> titulos[] = {
            {"TAMANHO", "Tamanho"}, {"MODELO_PREF", "Modelo"}, {"COR_PREF", "Cor"}, {"OBSERVACAO", "Observação"}};
        for (const auto& [campo, titulo] : titulos)
            t.campo(QString::fromLatin1(campo)).definirTitulo(QString::fromUtf8(titulo));
    };
    d->tabPreco.definirSql(QStringLiteral("select 0 as CODIGO, cast('Não usa Tab. preço' as varchar(60)) as DESCRICAO "
                                          "from RDB$DATABASE union all select CODIGO, DESCRICAO from TABELA_PRECO "
                                          "where ATIVO = 'S' order by 1"));
    d->cep.OnBuscaEfetuada = [this](TKvCEP&) { KvCEP1BuscaEfetuada(); };
    // A contact being changed starts at its return date, as a new one does.
    d->contatos.depoisDeEditar = [this](db::ConjuntoDados&) { Focar(QStringLiteral("edtDataRetorno")); };

    const QString titulo = QStringLiteral("Cadastro de Pessoa");
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, titulo, QStringLiteral("Clientes, fornecedores, funcionários e técnicos da loja"), 1000, 680, true);
    setWindowTitle(titulo);
    QWidget* c = m.Corpo;

    abas = new TAbasBS(c);
    abas->setObjectName(QStringLiteral("abas"));
    abas->setGeometry(16, 68, 968, 40);
    paginas = new QTabWidget(c);
    paginas->setObjectName(QStringLiteral("paginas"));
    paginas->setGeometry(16, 110, 968, 500);
    paginas->setDocumentMode(true);
    const std::pair<const char*, void (TfrmCadPessoa::*)(QWidget*)> montar[] = {
        {"Dados Básicos", &TfrmCadPessoa::MontarBasicos},
        {"Adicionais", &TfrmCadPessoa::MontarAdicionais},
        {"Autorizados", &TfrmCadPessoa::MontarAutorizados},
        {"Contatos", &TfrmCadPessoa::MontarContatos},
        {"Especial", &TfrmCadPessoa::MontarEspecial}};
    for (const auto& [legenda, monta] : montar) {
        auto* pg = new QWidget;
        pg->setAutoFillBackground(false);
        paginas->addTab(pg, S(legenda));
        (this->*monta)(pg);
    }
    abas->SetPageControl(paginas);
    abas->SetItens(Lista({"Dados Básicos", "Adicionais", "Autorizados", "Contatos", "Especial"}));

    cxGravar = CriarBotaoFuncao(m.Rodape, QStringLiteral("F5 · Gravar"), QStringLiteral("Valida e grava o cadastro"),
                                fnGravar, [this] { cxGravarClick(); });
    cxGravar->setObjectName(QStringLiteral("cxGravar"));
    cxSair = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Fecha sem gravar"), fnSair,
                              [this] { cxSairClick(); });
    cxSair->setObjectName(QStringLiteral("cxSair"));

    // Inicializar: the CEP service and the camera button.
    TrocouServidorCep(QString::fromLatin1(kServicoCepInicial));
    const auto& l = LigacoesCadPessoa();
    btnFotoCamera->setVisible(l.CameraDisponivel && l.TirarFotoDaCamera && l.CameraDisponivel());

    for (TEditDB* e : findChildren<TEditDB*>())
        e->SetDataSource(&p);
    for (TCampoListaDB* e : findChildren<TCampoListaDB*>())
        if (e != lstServicosCep && e != cbTamanho && e != cbModelo && e != cbCor)
            e->SetDataSource(&p);
    for (TCampoDataDB* e : findChildren<TCampoDataDB*>())
        e->SetDataSource(&p);
    for (TCheckBoxDB* e : findChildren<TCheckBoxDB*>())
        e->SetDataSource(&p);
    memObs->SetDataSource(&p);
    for (QWidget* w : QList<QWidget*>{edtTitulo, edtDataRetorno, memMotivo})
        LigarControleDB(w, &d->contatos);
    for (QWidget* w : QList<QWidget*>{edtObservacao, cbTamanho, cbModelo, cbCor})
        LigarControleDB(w, &d->tamanhos);

    connect(cbTipo, &TCampoLista::OnTrocar, this, [this] {
        AplicarMascaraDocumento();
        CorrigeIE();
        AjustarCamposPorTipo();
    });
    connect(cbIsento, &TCampoLista::OnTrocar, this, [this] { CorrigeIE(); });
    connect(chkProdutor, &QCheckBox::clicked, this, [this] { CorrigeIE(); });
    connect(edtIE, &QLineEdit::editingFinished, this, [this] { CorrigeIE(); });
    connect(edtFantasia, &QLineEdit::editingFinished, this, [this] { SairDaFantasia(); });
    for (QWidget* w : QList<QWidget*>{edtCNPJ, edtCEP, cbCidade})
        w->installEventFilter(this);
    d->observa.aoMudar = [this] { AjustarCamposPorTipo(); };
    p.observar(&d->observa);
    d->contatos.observar(&d->observa);
    AplicarTema(this);
    FFundo = EscurecerFundo();
}

TfrmCadPessoa::~TfrmCadPessoa()
{
    d->pessoas().deixarDeObservar(&d->observa);
    d->contatos.deixarDeObservar(&d->observa);
    // The bound controls go before the rows they show.
    gridContatos->DefinirConjunto(nullptr);
    gridTamanho->DefinirConjunto(nullptr);
    for (QWidget* w : findChildren<QWidget*>())
        if (EhControleDB(w))
            LigarControleDB(w, nullptr);
    ClarearFundo(FFundo);
}

db::ConsultaDados& TfrmCadPessoa::PessoasAbertas()
{
    db::ConsultaDados& p = Dados->Conjuntos().qryPessoas;
    if (!p.ativo()) {
        p.param(QStringLiteral("ID"), Dados->idEmpresa);
        p.abrir();
    }
    return p;
}

void TfrmCadPessoa::NovaPessoa(QWidget* pai)
{
    db::ConsultaDados& p = PessoasAbertas();
    if (!p.editando())
        p.acrescentar();
    TfrmCadPessoa f(pai ? pai : JanelaPrincipal());
    f.exec();
}

bool TfrmCadPessoa::EditarPessoa(qint64 codigo, QWidget* pai)
{
    db::ConsultaDados& p = PessoasAbertas();
    if (p.editando())
        p.cancelar();
    if (!p.localizar(QStringLiteral("CODIGO"), codigo)) {
        p.atualizar();
        if (!p.localizar(QStringLiteral("CODIGO"), codigo))
            return false;
    }
    p.editar();
    TfrmCadPessoa f(pai ? pai : JanelaPrincipal());
    f.exec();
    return true;
}

db::ConsultaDados& TfrmCadPessoa::qryPessoas() const
{
    return d->pessoas();
}
db::ConsultaDados& TfrmCadPessoa::qryContatos() const
{
    return d->contatos;
}
db::ConsultaDados& TfrmCadPessoa::qrytamanho() const
{
    return d->tamanhos;
}
TKvCEP& TfrmCadPessoa::KvCEP1() const
{
    return d->cep;
}

namespace {

struct TMontador {
    QWidget* pg;
    TEditDB* edit(const char* nome, const char* campo, int x, int y, int largura, int maximo = 0)
    {
        auto* e = new TEditDB(pg);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFrame(false);
        e->setFont(FonteDoTema(13));
        e->setGeometry(x, y, largura, 28);
        EncaixarEmCaixa(e);
        e->SetDataField(QString::fromLatin1(campo));
        if (maximo > 0)
            e->setMaxLength(maximo);
        Maiusculas(e);
        return e;
    }
    QLabel* rotulo(const QString& t, int x, int y, int largura)
    {
        return RotuloDeFormulario(pg, t, x, y, largura, 11, 18);
    }
    TCampoListaDB* lista(const char* nome, const char* campo, int x, int y, int largura, const QStringList& itens,
                         const QStringList& chaves = {})
    {
        auto* l = new TCampoListaDB(pg);
        l->setObjectName(QString::fromLatin1(nome));
        l->setGeometry(x - 4, y - 4, largura + 8, 36);
        l->SetMaxLinhas(14);
        l->Definir(itens, chaves.isEmpty() ? itens : chaves);
        l->SetDataField(QString::fromLatin1(campo));
        return l;
    }
    TCampoDataDB* data(const char* nome, const char* campo, int x, int y, int largura)
    {
        auto* e = new TCampoDataDB(pg);
        e->setObjectName(QString::fromLatin1(nome));
        e->setGeometry(x - 4, y - 4, largura + 8, 36);
        e->SetDataField(QString::fromLatin1(campo));
        return e;
    }
    TCheckBoxDB* marca(const char* nome, const char* campo, const char* legenda, int x, int y, int largura)
    {
        auto* m = new TCheckBoxDB(pg);
        m->setObjectName(QString::fromLatin1(nome));
        m->setText(QString::fromUtf8(legenda));
        m->setFont(FonteDoTema(12));
        m->setGeometry(x, y, largura, 24);
        m->SetDataField(QString::fromLatin1(campo));
        return m;
    }
    TBotaoBS* botao(const char* nome, const QString& legenda, const QString& dica, TFuncaoBotao f,
                    std::function<void()> acao, int x, int y, int largura)
    {
        TBotaoBS* b = CriarBotaoFuncao(pg, legenda, dica, f, std::move(acao));
        b->setObjectName(QString::fromLatin1(nome));
        b->SetLarguraAutomatica(false);
        botoes.push_back({b, QRect(x, y, largura, 34)});
        // The kit lines a parent's buttons up as each one comes; these keep their places.
        for (const auto& [botao, lugar] : botoes)
            botao->setGeometry(lugar);
        return b;
    }
    std::vector<std::pair<TBotaoBS*, QRect>> botoes;
};

} // namespace

void TfrmCadPessoa::MontarBasicos(QWidget* pg)
{
    TMontador m{pg};
    m.rotulo(S("Código"), 8, 8, 80);
    edtCodigo = m.edit("edtCodigo", "CODIGO", 8, 28, 80);
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::ClickFocus);
    m.rotulo(S("Tipo"), 104, 8, 120);
    cbTipo = m.lista("cbTipo", "TIPO", 104, 28, 120, Lista({kPessoaFisica, kPessoaJuridica}));
    m.rotulo(S("CPF/CNPJ"), 240, 8, 170);
    edtCNPJ = m.edit("edtCNPJ", "CNPJ", 240, 28, 170);
    BitBtn2 = m.botao(
        "BitBtn2", S("Buscar"), S("Busca o cadastro na Receita pelo CNPJ (ou F2 no campo)"), fnConsultar,
        [this] { BitBtn2Click(); }, 416, 25, 84);
    lblIE = m.rotulo(S("IE"), 512, 8, 140);
    edtIE = m.edit("edtIE", "IE", 512, 28, 140, 20);
    m.rotulo(S("Tipo de Contribuinte"), 668, 8, 180);
    cbIsento = m.lista("cbIsento", "ISENTO", 668, 28, 180, Lista({"CONTRIBUINTE", "ISENTO", "NÃO CONTRIBUINTE"}),
                       Lista({"0", "1", "2"}));
    btnAjudaContribuinte = m.botao(
        "btnAjudaContribuinte", S("?"), S("Ajuda sobre o Tipo de Contribuinte"), fnNeutro,
        [this] { MostrarAjuda(false); }, 854, 25, 34);

    m.rotulo(S("Nome / Razão Social"), 8, 64, 400);
    edtRazao = m.edit("edtRazao", "RAZAO", 8, 84, 400, 60);
    m.rotulo(S("Apelido / Fantasia"), 424, 64, 300);
    edtFantasia = m.edit("edtFantasia", "FANTASIA", 424, 84, 300, 50);
    m.rotulo(S("Regime Tributário"), 740, 64, 110);
    cbRegime = m.lista("cbRegime", "REGIME_TRIBUTARIO", 740, 84, 110, Lista({"SIMPLES", "NORMAL"}));
    btnAjudaRegime = m.botao(
        "btnAjudaRegime", S("?"), S("Ajuda sobre o Regime Tributário"), fnNeutro, [this] { MostrarAjuda(true); }, 854,
        81, 34);

    m.rotulo(S("CEP"), 8, 120, 110);
    edtCEP = m.edit("edtCEP", "CEP", 8, 140, 110, 8);
    btnCEP = m.botao(
        "btnCEP", S("Buscar"), S("Busca o endereço pelo CEP (ou F2 no campo)"), fnConsultar, [this] { btnCEPClick(); },
        124, 137, 84);
    btnServicoCep = m.botao(
        "btnServicoCep", S("…"), DicaDoServicoDeCep(QString::fromLatin1(kServicoCepInicial)), fnNeutro,
        [this] {
            lstServicosCep->setVisible(true);
            lstServicosCep->Abrir();
        },
        212, 137, 30);
    lstServicosCep = new TCampoListaDB(pg);
    lstServicosCep->setObjectName(QStringLiteral("lstServicosCep"));
    lstServicosCep->setGeometry(124, 172, 200, 36);
    lstServicosCep->SetMaxLinhas(16);
    QStringList servicos;
    for (const TServicoCep& s : ServicosDeCepDoCadastro())
        servicos << QString::fromLatin1(s.item);
    lstServicosCep->Definir(servicos, servicos);
    lstServicosCep->setVisible(false);
    connect(lstServicosCep, &TCampoLista::OnTrocar, this, [this] { TrocouServidorCep(lstServicosCep->Texto()); });
    connect(lstServicosCep, &TCampoLista::OnFechado, this, [this] { lstServicosCep->setVisible(false); });
    m.rotulo(S("Endereço"), 256, 120, 400);
    edtEndereco = m.edit("edtEndereco", "ENDERECO", 256, 140, 400, 50);
    m.rotulo(S("Número"), 672, 120, 80);
    edtNumero = m.edit("edtNumero", "NUMERO", 672, 140, 80, 10);
    m.rotulo(S("Complemento"), 768, 120, 180);
    edtComplemento = m.edit("edtComplemento", "COMPLEMENTO", 768, 140, 180, 50);

    m.rotulo(S("Bairro"), 8, 176, 230);
    edtBairro = m.edit("edtBairro", "BAIRRO", 8, 196, 230, 35);
    m.rotulo(S("Cidade"), 254, 176, 300);
    cbCidade = m.lista("cbCidade", "CODMUN", 254, 196, 300, {});
    cbCidade->SetMaxLinhas(16);
    m.rotulo(S("Cód. IBGE"), 570, 176, 90);
    edtCodMun = m.edit("edtCodMun", "CODMUN", 570, 196, 90);
    m.rotulo(S("Município"), 676, 176, 190);
    edtMunicipio = m.edit("edtMunicipio", "MUNICIPIO", 676, 196, 190, 35);
    m.rotulo(S("UF"), 882, 176, 66);
    QStringList ufs;
    for (const char* uf : kUFs)
        ufs << QString::fromLatin1(uf);
    cbUF = m.lista("cbUF", "UF", 882, 196, 66, ufs);

    const std::tuple<TEditDB**, const char*, const char*, const char*> fones[] = {
        {&edtFone1, "edtFone1", "FONE1", "Fone 1"},
        {&edtFone2, "edtFone2", "FONE2", "Fone 2"},
        {&edtCelular1, "edtCelular1", "CELULAR1", "Celular 1"},
        {&edtCelular2, "edtCelular2", "CELULAR2", "Celular 2"},
        {&edtWhatsapp, "edtWhatsapp", "WHATSAPP", "WhatsApp"}};
    int x = 8;
    for (const auto& [membro, nome, campo, legenda] : fones) {
        m.rotulo(S(legenda), x, 232, 140);
        *membro = m.edit(nome, campo, x, 252, 140, 14);
        x += 156;
    }

    m.rotulo(S("E-mail"), 8, 288, 260);
    edtEmail = m.edit("edtEmail", "EMAIL1", 8, 308, 260, 60);
    edtEmail->setToolTip(S("Informe E-mail para Envio da DANFE e XML"));
    m.rotulo(S("Limite"), 284, 288, 100);
    edtLimite = m.edit("edtLimite", "LIMITE", 284, 308, 100);
    m.rotulo(S("Tabela de preço"), 400, 288, 190);
    cbTabPreco = m.lista("cbTabPreco", "TABELA_PRECO_PESSOA", 400, 308, 190, {});
    m.rotulo(S("Recebimento"), 606, 288, 160);
    cbTipoRecebimento =
        m.lista("cbTipoRecebimento", "TIPO_RECEBIMENTO", 606, 308, 160, Lista({"MENSALIDADE", "ANUIDADE"}));

    m.rotulo(S("Ente governamental"), 8, 344, 200);
    cbEnteGov = m.lista(
        "cbEnteGov", "TIPO_ENTE_GOV", 8, 364, 200,
        Lista({"UNIÃO", "ESTADO", "DISTRITO FEDERAL", "MUNICÍPIO", "CONSÓRCIO PÚBLICO", "COMITÊ GESTOR DO IBS"}),
        Lista({"1", "2", "3", "4", "5", "6"}));
    cbEnteGov->setToolTip(S("Tipo de ente do cliente Governamental (vai no gCompraGov da NF-e com a Reforma ligada). "
                            "Prefeitura, secretaria e fundo municipal sao MUNICÍPIO."));
    m.rotulo(S("Comissão (%)"), 224, 344, 110);
    edtComissao = m.edit("edtComissao", "COMISSAO_PADRAO", 224, 364, 110);
    edtComissao->setToolTip(S("Percentual pago ao técnico sobre os serviços que ele executa na O.S. (aplicado na "
                              "conclusão). Só vale p/ pessoas com Técnico marcado."));

    const std::tuple<TCheckBoxDB**, const char*, const char*, const char*> marcas[] = {
        {&chkClientes, "chkClientes", "CLI", "Clientes"},
        {&chkFuncionarios, "chkFuncionarios", "FUN", "Funcionários"},
        {&chkFornecedores, "chkFornecedores", "FORN", "Fornecedores"},
        {&chkAtivo, "chkAtivo", "ATIVO", "Ativo"},
        {&chkCCF, "chkCCF", "CCF", "CCF/SPC"},
        {&chkAdm, "chkAdm", "ADM", "Administradoras"},
        {&chkProdutor, "chkProdutor", "PARC", "Produtor Rural"},
        {&chkAtendente, "chkAtendente", "ATENDENTE", "Atendente"},
        {&chkTecnico, "chkTecnico", "TECNICO", "Técnico"},
        {&chkRetemISS, "chkRetemISS", "RETEM_ISS", "Retém ISS"},
        {&chkGovernamental, "chkGovernamental", "GOVERNAMENTAL", "Governamental"}};
    int i = 0;
    for (const auto& [membro, nome, campo, legenda] : marcas) {
        *membro = m.marca(nome, campo, legenda, 8 + (i % 5) * 154, 404 + (i / 5) * 30, 150);
        ++i;
    }

    imgFoto = new QLabel(pg);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setGeometry(800, 232, 148, 148);
    imgFoto->setAlignment(Qt::AlignCenter);
    imgFoto->setFrameShape(QFrame::StyledPanel);
    imgFoto->setToolTip(S("Clique para escolher a foto"));
    imgFoto->setCursor(Qt::PointingHandCursor);
    imgFoto->installEventFilter(this);
    btnFotoArquivo = m.botao(
        "btnFotoArquivo", S("Arquivo"), S("Escolher uma imagem gravada no computador"), fnConsultar,
        [this] { FotoDoArquivo(); }, 800, 388, 148);
    btnFotoCamera = m.botao(
        "btnFotoCamera", S("Câmera"), S("Tirar a foto pela câmera do computador"), fnNovo, [this] { FotoDaCamera(); },
        800, 426, 148);
    btnFotoRemover = m.botao(
        "btnFotoRemover", S("Remover"), S("Remover a foto"), fnExcluir, [this] { RemoverFoto(); }, 800, 464, 148);
}

void TfrmCadPessoa::MontarAdicionais(QWidget* pg)
{
    TMontador m{pg};
    m.rotulo(S("Pai"), 8, 8, 400);
    edtPai = m.edit("edtPai", "PAI", 8, 28, 400, 50);
    m.rotulo(S("Mãe"), 424, 8, 400);
    edtMae = m.edit("edtMae", "MAE", 424, 28, 400, 50);
    lblNascimento = m.rotulo(S("DT.Nascimento"), 8, 64, 150);
    edtNascimento = m.data("edtNascimento", "DT_NASC", 8, 84, 150);
    QLabel* l1 = m.rotulo(S("Estado Civil"), 174, 64, 160);
    cbEstadoCivil =
        m.lista("cbEstadoCivil", "ECIVIL", 174, 84, 160, Lista({"CASADO", "SOLTEIRO", "DIVORCIADO", "VIÚVO"}));
    QLabel* l2 = m.rotulo(S("Sexo"), 350, 64, 140);
    cbSexo = m.lista("cbSexo", "SEXO", 350, 84, 140, Lista({"MASCULINO", "FEMININO"}));
    QLabel* l3 = m.rotulo(S("Salário"), 8, 120, 150);
    edtSalario = m.edit("edtSalario", "SALARIO", 8, 140, 150);
    QLabel* l4 = m.rotulo(S("Dt. Admissão"), 174, 120, 150);
    edtAdmissao = m.data("edtAdmissao", "DT_ADMISSAO", 174, 140, 150);
    QLabel* l5 = m.rotulo(S("Dt.Demissão"), 340, 120, 150);
    edtDemissao = m.data("edtDemissao", "DT_DEMISSAO", 340, 140, 150);
    camposDeFuncionario = {l1, cbEstadoCivil, l2, cbSexo, l3, edtSalario, l4, edtAdmissao, l5, edtDemissao};
    m.rotulo(S("Observações"), 8, 176, 300);
    memObs = new TMemoDB(pg);
    memObs->setObjectName(QStringLiteral("memObs"));
    memObs->setGeometry(8, 196, 940, 240);
    memObs->SetDataField(QStringLiteral("OBS"));
}

void TfrmCadPessoa::MontarAutorizados(QWidget* pg)
{
    TMontador m{pg};
    const std::tuple<TEditDB**, const char*, const char*> autorizados[] = {{&edtAutoriz1, "edtAutoriz1", "AUTORIZ1"},
                                                                           {&edtAutoriz2, "edtAutoriz2", "AUTORIZ2"},
                                                                           {&edtAutoriz3, "edtAutoriz3", "AUTORIZ3"}};
    int y = 8;
    int n = 1;
    for (const auto& [membro, nome, campo] : autorizados) {
        m.rotulo(QStringLiteral("Autorizado %1 (*)").arg(n++), 8, y, 400);
        *membro = m.edit(nome, campo, 8, y + 20, 400, 30);
        y += 56;
    }
    QLabel* nota = m.rotulo(S("(*) Autorizados a comprar na ficha do cliente desde que o titular assine o termo de "
                              "confissão de divida. Nome do Autorizado aparecera no Portador caso seja selecionado."),
                            8, y + 8, 700);
    nota->setWordWrap(true);
    nota->setFont(FonteDoTema(12));
    nota->resize(700, 48);
}

void TfrmCadPessoa::MontarContatos(QWidget* pg)
{
    TMontador m{pg};
    gridContatos = new TGradeBS(pg);
    gridContatos->setObjectName(QStringLiteral("gridContatos"));
    gridContatos->setGeometry(8, 8, 460, 430);
    gridContatos->SetModelo(gmLista);
    gridContatos->SetReadOnly(true);
    gridContatos->SetEdicao(false);
    gridContatos->SetBotaoIncluir(false);
    AplicarVisualGrade(gridContatos);
    gridContatos->DefinirConjunto(&d->contatos);
    m.rotulo(S("Data Retorno"), 484, 8, 140);
    edtDataRetorno = m.edit("edtDataRetorno", "DATA_RETORNO", 484, 28, 140);
    // dd/mm/aaaa typed plain: a cleared input mask would leave "//", which no date field takes.
    edtDataRetorno->setMaxLength(10);
    edtDataRetorno->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    m.rotulo(S("Título"), 484, 64, 464);
    edtTitulo = m.edit("edtTitulo", "TITULO", 484, 84, 464, 200);
    m.rotulo(S("Motivo"), 484, 120, 464);
    memMotivo = new TMemoDB(pg);
    memMotivo->setObjectName(QStringLiteral("memMotivo"));
    memMotivo->setGeometry(484, 140, 464, 240);
    memMotivo->SetDataField(QStringLiteral("MOTIVO"));
    btnNovoContato = m.botao(
        "btnNovoContato", S("Novo contato"), {}, fnNovo, [this] { btnNovoContatoClick(); }, 484, 396, 120);
    btnGravarContato = m.botao(
        "btnGravarContato", S("Gravar"), {}, fnGravar, [this] { btnGravarContatoClick(); }, 612, 396, 100);
    btnCancelarContato = m.botao(
        "btnCancelarContato", S("Cancelar"), {}, fnCancelar, [this] { btnCancelarContatoClick(); }, 720, 396, 110);
    btnExcluirContato = m.botao(
        "btnExcluirContato", S("Excluir"), {}, fnExcluir, [this] { btnExcluirContatoClick(); }, 838, 396, 110);
}

void TfrmCadPessoa::MontarEspecial(QWidget* pg)
{
    TMontador m{pg};
    QLabel* nota = m.rotulo(S("Tamanho, cor e modelo que este cliente costuma levar — o vendedor consulta na hora de "
                              "atender."),
                            8, 8, 940);
    nota->setFont(FonteDoTema(12));
    m.rotulo(S("Tamanho"), 8, 36, 100);
    cbTamanho = m.lista("cbTamanho", "TAMANHO", 8, 56, 100, TamanhosEspeciais());
    m.rotulo(S("Modelo"), 124, 36, 170);
    cbModelo = m.lista("cbModelo", "MODELO_PREF", 124, 56, 170, ModelosPreferidos());
    m.rotulo(S("Cor"), 310, 36, 160);
    cbCor = m.lista("cbCor", "COR_PREF", 310, 56, 160, CoresPreferidas());
    m.rotulo(S("Observação"), 486, 36, 462);
    edtObservacao = m.edit("edtObservacao", "OBSERVACAO", 486, 56, 462, 200);
    gridTamanho = new TGradeBS(pg);
    gridTamanho->setObjectName(QStringLiteral("gridTamanho"));
    gridTamanho->setGeometry(8, 100, 940, 290);
    gridTamanho->SetModelo(gmLista);
    gridTamanho->SetReadOnly(true);
    gridTamanho->SetEdicao(false);
    gridTamanho->SetBotaoIncluir(false);
    AplicarVisualGrade(gridTamanho);
    gridTamanho->DefinirConjunto(&d->tamanhos);
    btnIncluirTamanho = m.botao(
        "btnIncluirTamanho", S("Incluir"), {}, fnNovo, [this] { btnIncluirTamanhoClick(); }, 8, 400, 100);
    btnAlterarTamanho = m.botao(
        "btnAlterarTamanho", S("Alterar"), {}, fnEditar, [this] { btnAlterarTamanhoClick(); }, 116, 400, 100);
    btnGravarTamanho = m.botao(
        "btnGravarTamanho", S("Gravar"), {}, fnGravar, [this] { btnGravarTamanhoClick(); }, 224, 400, 100);
    btnExcluirTamanho = m.botao(
        "btnExcluirTamanho", S("Excluir"), {}, fnExcluir, [this] { btnExcluirTamanhoClick(); }, 332, 400, 100);
}

void TfrmCadPessoa::showEvent(QShowEvent* e)
{
    auto& p = d->pessoas();
    AplicarMascaraDocumento();
    // The lists first: their items are keyed by the codes the row holds.
    const TListaDeCidades cidades = LerListaDeCidades(d->dados.Conjuntos().qryCidade);
    d->cidades = cidades.nomes;
    cbCidade->Definir(cidades.itens, cidades.chaves);
    d->tabPreco.fechar();
    d->tabPreco.abrir();
    if (!d->tabPrecoCheia) {
        QStringList textos, codigos;
        for (int i = 0; i < d->tabPreco.quantidade(); ++i) {
            codigos << d->tabPreco.valorEm(i, 0).comoTexto();
            textos << d->tabPreco.valorEm(i, 1).comoTexto();
        }
        cbTabPreco->Definir(textos, codigos);
        d->tabPrecoCheia = true;
    }
    cbTabPreco->Sincronizar();
    cbCidade->Sincronizar();
    AbrirDetalhe(d->tamanhos, gridTamanho);
    AbrirDetalhe(d->contatos, gridContatos);
    auto& emp = d->dados.Conjuntos().qryPesqEmp;
    emp.fechar();
    emp.abrir();
    AjustarCamposPorTipo();
    MostrarFoto();
    abas->SetIndice(0);
    MostrarPagina(paginas, 0);
    QDialog::showEvent(e);
}

void TfrmCadPessoa::AbrirDetalhe(db::ConsultaDados& q, TGradeBS* grade)
{
    AbrirDetalheDaPessoa(q, d->pessoas());
    // The grid takes its columns from the fields the open left visible.
    grade->DefinirConjunto(nullptr);
    grade->DefinirConjunto(&q);
    // The last column (the person, the size's note) takes the free width.
    grade->horizontalHeader()->setStretchLastSection(true);
    if (grade == gridContatos)
        grade->setColumnWidth(0, 150);
}

void TfrmCadPessoa::Consolidar()
{
    for (TEditDB* e : findChildren<TEditDB*>())
        if (e->Modificado())
            emit e->editingFinished();
    for (TMemoDB* m : findChildren<TMemoDB*>())
        if (m->Modificado() && m->DataSource() && m->DataSource()->editando()) {
            // The memo hands its text over when it loses the focus.
            QFocusEvent fora(QEvent::FocusOut);
            QCoreApplication::sendEvent(m, &fora);
        }
}

void TfrmCadPessoa::Focar(const QString& nome)
{
    if (nome.isEmpty())
        return;
    if (auto* w = findChild<QWidget*>(nome)) {
        for (int i = 0; i < paginas->count(); ++i)
            if (paginas->widget(i)->isAncestorOf(w) && paginas->currentIndex() != i) {
                abas->SetIndice(i);
                MostrarPagina(paginas, i);
            }
        w->setFocus();
    }
}

void TfrmCadPessoa::MostrarFalha(const TFalhaDaGravacao& f)
{
    switch (f.tipo) {
    case TFalhaDaGravacao::Aviso:
        caixas.aviso(f.titulo, f.texto, {}, {});
        Focar(f.foco);
        return;
    case TFalhaDaGravacao::Erro:
        throw Exception(f.texto);
    default:
        return;
    }
}

void TfrmCadPessoa::AplicarMascaraDocumento()
{
    const QString tipo = d->pessoas().ativo() ? d->pessoas().campo(QStringLiteral("TIPO")).comoTexto() : QString();
    const QString texto = edtCNPJ->text();
    edtCNPJ->setInputMask(MascaraDoDocumentoDaPessoa(tipo));
    // The field keeps what was stored; the mask only shapes the typing.
    if (d->pessoas().ativo() && d->pessoas().linhaAtual() >= 0)
        edtCNPJ->setText(d->pessoas().campo(QStringLiteral("CNPJ")).comoTexto());
    else
        edtCNPJ->setText(texto);
}

void TfrmCadPessoa::CorrigeIE()
{
    auto& p = d->pessoas();
    if (!p.editando())
        return;
    const QString ie = edtIE->Modificado() ? edtIE->text() : p.campo(QStringLiteral("IE")).comoTexto();
    const QString isento = p.campo(QStringLiteral("ISENTO")).comoTexto();
    const QString novo = kalvo::CorrigeIE(ie, isento);
    if (novo != isento)
        p.campo(QStringLiteral("ISENTO")).definir(novo);
}

void TfrmCadPessoa::AjustarCamposPorTipo()
{
    const auto& p = d->pessoas();
    const TCamposPorTipo t = kalvo::AjustarCamposPorTipo(
        p.ativo() && p.linhaAtual() >= 0 ? p.campo(QStringLiteral("TIPO")).comoTexto() : QString());
    for (QWidget* w : camposDeFuncionario)
        w->setVisible(true);
    edtPai->setEnabled(true);
    edtMae->setEnabled(true);
    chkFuncionarios->setEnabled(t.funcionarios);
    lblNascimento->setText(t.rotuloNascimento);
    lblIE->setText(t.rotuloIE);
}

void TfrmCadPessoa::SairDaFantasia()
{
    auto& p = d->pessoas();
    if (p.editando() && edtFantasia->text().trimmed().isEmpty()
        && p.campo(QStringLiteral("FANTASIA")).comoTexto().trimmed().isEmpty())
        p.campo(QStringLiteral("FANTASIA")).definir(p.campo(QStringLiteral("RAZAO")).valor());
}

void TfrmCadPessoa::SairDaCidade()
{
    auto& p = d->pessoas();
    if (cbCidade->ItemIndex() < 0 || !p.editando())
        return;
    if (cbCidade->ItemIndex() < d->cidades.size())
        p.campo(QStringLiteral("MUNICIPIO")).definir(d->cidades.at(cbCidade->ItemIndex()));
}

void TfrmCadPessoa::cxGravarClick()
{
    auto& p = d->pessoas();
    Consolidar();
    if (!p.editando()) {
        FecharSemGravar();
        return;
    }
    TDialogosDaGravacao dialogos;
    dialogos.confirmar = [this](const QString& t, const QString& x) {
        return caixas.confirmar(t, x, QStringLiteral("Não"), QStringLiteral("Sim"), false);
    };
    dialogos.aviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x, {}, {}); };
    dialogos.primeiraAba = [this] {
        abas->SetIndice(0);
        MostrarPagina(paginas, 0);
    };
    const TFalhaDaGravacao f = ConferirGravacaoDaPessoa(d->dados, p, cbCidade->ItemIndex() >= 0, dialogos);
    if (f) {
        MostrarFalha(f);
        return;
    }
    if (d->contatos.ativo() && d->contatos.editando())
        d->contatos.gravar();
    GravarPessoaConferida(d->dados, p, LigacoesCadPessoa().LimparCacheDeTabelaDePreco);
    edtCNPJ->setInputMask(QString());
    accept();
}

void TfrmCadPessoa::FecharSemGravar()
{
    auto& p = d->pessoas();
    if (p.ativo() && p.editando())
        p.cancelar();
    edtCNPJ->setInputMask(QString());
    reject();
}

void TfrmCadPessoa::cxSairClick()
{
    FecharSemGravar();
}

void TfrmCadPessoa::closeEvent(QCloseEvent* e)
{
    auto& p = d->pessoas();
    if (p.ativo() && p.editando())
        p.cancelar();
    QDialog::closeEvent(e);
}

void TfrmCadPessoa::BitBtn2Click()
{
    auto& p = d->pessoas();
    Consolidar();
    const auto& l = LigacoesCadPessoa();
    if (p.campo(QStringLiteral("TIPO")).comoTexto() == QString::fromUtf8(kPessoaJuridica) && !l.BuscaCNPJ) {
        caixas.aviso(QStringLiteral("Atenção"),
                     QStringLiteral("A consulta de CNPJ ainda não faz parte deste programa."), {}, {});
        return;
    }
    TPassosDoCNPJ passos;
    passos.buscar = l.BuscaCNPJ;
    passos.consultaIE = l.ConsultaIE;
    passos.buscarCEP = [this](const QString& cep) { BuscarCEP(cep); };
    const TResultadoDoCNPJ r = PreencherPeloCNPJ(d->dados, p, passos);
    if (r.fisica) {
        caixas.aviso(QStringLiteral("Atenção"), QStringLiteral("Não é possivel buscar informações de pessoas físicas!"),
                     {}, {});
        return;
    }
    CorrigeIE();
    if (!r.motivoDaIE.isEmpty())
        caixas.aviso(QString::fromUtf8(kTituloIENaoConsultada),
                     TextoDaIENaoConsultada(p.campo(QStringLiteral("UF")).comoTexto()), LinhasDoMotivo(r.motivoDaIE),
                     {});
}

void TfrmCadPessoa::btnCEPClick()
{
    Consolidar();
    BuscarCEP(edtCEP->text());
}

void TfrmCadPessoa::BuscarCEP(const QString& cep)
{
    edtEndereco->setFocus();
    if (!ServicoDeCepConsulta(d->servicoCep))
        return;
    try {
        d->cep.BuscarPorCEP(cep);
    } catch (const std::exception& e) {
        caixas.erro(QStringLiteral("Falha"), MensagemDaExcecao(e));
    }
}

void TfrmCadPessoa::KvCEP1BuscaEfetuada()
{
    const auto& enderecos = d->cep.Enderecos();
    if (enderecos.isEmpty()) {
        caixas.info(QStringLiteral("Nada encontrado"), QStringLiteral("Nenhum Endereço encontrado"), {}, {});
        return;
    }
    AplicarEnderecoDoCEP(d->dados, d->pessoas(), enderecos.first());
    cbCidade->Sincronizar();
}

void TfrmCadPessoa::TrocouServidorCep(const QString& item)
{
    d->servicoCep = item;
    btnServicoCep->setToolTip(DicaDoServicoDeCep(item));
    const int i = lstServicosCep->Itens().indexOf(item);
    if (i >= 0 && lstServicosCep->ItemIndex() != i)
        lstServicosCep->SetItemIndex(i);
}

void TfrmCadPessoa::MostrarAjuda(bool regime)
{
    const TTemaDeAjuda tema = regime ? TTemaDeAjuda::RegimeTributario : TTemaDeAjuda::TipoDeContribuinte;
    const QString resposta = d->dados.GptGestor(PerguntaDaAjuda(tema));
    const TAjudaDoCadastro a = AjudaDoCadastro(tema, resposta, regime ? QString() : cbIsento->Texto());
    caixas.info(a.titulo, a.texto, a.detalhes, a.nota);
}

void TfrmCadPessoa::btnNovoContatoClick()
{
    TInclusaoNoDetalhe passos;
    TDialogosDaGravacao dialogos;
    dialogos.confirmar = [this](const QString& t, const QString& x) {
        return caixas.confirmar(t, x, QStringLiteral("Não"), QStringLiteral("Sim"), false);
    };
    dialogos.aviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x, {}, {}); };
    const auto conferir = [this, dialogos] {
        Consolidar();
        return ConferirGravacaoDaPessoa(d->dados, d->pessoas(), cbCidade->ItemIndex() >= 0, dialogos);
    };
    const auto gravar = [this] {
        GravarPessoaConferida(d->dados, d->pessoas(), LigacoesCadPessoa().LimparCacheDeTabelaDePreco);
        d->pessoas().editar();
    };
    passos.conferir = conferir;
    passos.gravarPessoa = gravar;
    passos.mostrar = [this](const TFalhaDaGravacao& a, const QString& motivo) {
        caixas.aviso(a.titulo, a.texto, {motivo}, {});
        Focar(a.foco);
    };
    passos.incluir = [this] {
        AbrirDetalhe(d->contatos, gridContatos);
        d->contatos.acrescentar();
        Focar(QStringLiteral("edtDataRetorno"));
    };
    IncluirNoDetalhe(d->pessoas(), QStringLiteral("um contato"), passos);
}

void TfrmCadPessoa::btnGravarContatoClick()
{
    Consolidar();
    if (d->contatos.ativo() && d->contatos.editando())
        d->contatos.gravar();
}

void TfrmCadPessoa::btnCancelarContatoClick()
{
    if (d->contatos.ativo() && d->contatos.editando())
        d->contatos.cancelar();
}

void TfrmCadPessoa::btnExcluirContatoClick()
{
    auto& c = d->contatos;
    if (!c.ativo() || c.vazio() || c.editando())
        return;
    if (!caixas.confirmar(QStringLiteral("Excluir contato"), QStringLiteral("Excluir este contato do histórico?"),
                          QStringLiteral("Cancelar"), QStringLiteral("Excluir"), true))
        return;
    c.excluir();
    d->dados.ComitarConexao();
}

void TfrmCadPessoa::btnIncluirTamanhoClick()
{
    TInclusaoNoDetalhe passos;
    TDialogosDaGravacao dialogos;
    dialogos.confirmar = [this](const QString& t, const QString& x) {
        return caixas.confirmar(t, x, QStringLiteral("Não"), QStringLiteral("Sim"), false);
    };
    dialogos.aviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x, {}, {}); };
    passos.conferir = [this, dialogos] {
        Consolidar();
        return ConferirGravacaoDaPessoa(d->dados, d->pessoas(), cbCidade->ItemIndex() >= 0, dialogos);
    };
    passos.gravarPessoa = [this] {
        GravarPessoaConferida(d->dados, d->pessoas(), LigacoesCadPessoa().LimparCacheDeTabelaDePreco);
        d->pessoas().editar();
    };
    passos.mostrar = [this](const TFalhaDaGravacao& a, const QString& motivo) {
        caixas.aviso(a.titulo, a.texto, {motivo}, {});
        Focar(a.foco);
    };
    passos.incluir = [this] {
        AbrirDetalhe(d->tamanhos, gridTamanho);
        d->tamanhos.acrescentar();
        Focar(QStringLiteral("cbTamanho"));
    };
    IncluirNoDetalhe(d->pessoas(), QStringLiteral("um tamanho"), passos);
}

void TfrmCadPessoa::btnAlterarTamanhoClick()
{
    if (d->tamanhos.ativo() && !d->tamanhos.vazio() && !d->tamanhos.editando())
        d->tamanhos.editar();
}

void TfrmCadPessoa::btnGravarTamanhoClick()
{
    auto& t = d->tamanhos;
    Consolidar();
    if (!t.ativo() || !t.editando())
        return;
    if (const TFalhaDaGravacao f = ConferirTamanhoEspecial(t)) {
        MostrarFalha(f);
        return;
    }
    t.gravar();
}

void TfrmCadPessoa::btnExcluirTamanhoClick()
{
    auto& t = d->tamanhos;
    if (!t.ativo() || t.vazio() || t.editando())
        return;
    if (!caixas.confirmar(QStringLiteral("Excluir tamanho"), QStringLiteral("Esta exclusão não tem volta."),
                          QStringLiteral("Cancelar"), QStringLiteral("Excluir"), true))
        return;
    if (!caixas.autorizar(QStringLiteral("Excluir um tamanho especial do cliente.")))
        return;
    t.excluir();
}

bool TfrmCadPessoa::FotoEditavel()
{
    if (d->pessoas().editando())
        return true;
    caixas.info(QStringLiteral("Falta preencher"),
                QStringLiteral("Clique em Incluir ou em Editar antes de trocar a foto."), {}, {});
    return false;
}

void TfrmCadPessoa::MostrarFoto()
{
    const auto& p = d->pessoas();
    QImage foto;
    if (p.ativo() && p.linhaAtual() >= 0)
        foto.loadFromData(p.campo(QStringLiteral("FOTO")).comoBytes());
    if (foto.isNull()) {
        imgFoto->setPixmap({});
        imgFoto->setText(QStringLiteral("Sem foto"));
        return;
    }
    imgFoto->setPixmap(
        QPixmap::fromImage(foto.scaled(imgFoto->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmCadPessoa::FotoDoArquivo()
{
    if (!FotoEditavel())
        return;
    const QString arquivo = caixas.escolherArquivo(fotos::FiltroDeImagens());
    if (arquivo.isEmpty())
        return;
    QImage foto;
    if (!fotos::CarregarFotoDoArquivo(arquivo, foto) || foto.isNull()) {
        caixas.aviso(QStringLiteral("Não deu certo"),
                     QStringLiteral("Não foi possível ler esta imagem. O arquivo pode estar danificado ou num formato "
                                    "que o sistema não reconhece."),
                     {}, {});
        return;
    }
    if (!fotos::GravarFotoNoCampo(d->pessoas().campo(QStringLiteral("FOTO")), foto)) {
        caixas.erro(QStringLiteral("Falha"), QStringLiteral("Não foi possível gravar a foto no cadastro."));
        return;
    }
    MostrarFoto();
}

void TfrmCadPessoa::FotoDaCamera()
{
    if (!FotoEditavel())
        return;
    const auto& l = LigacoesCadPessoa();
    QImage foto;
    if (!l.TirarFotoDaCamera || !l.TirarFotoDaCamera(foto) || foto.isNull())
        return;
    if (!fotos::GravarFotoNoCampo(d->pessoas().campo(QStringLiteral("FOTO")), foto)) {
        caixas.erro(QStringLiteral("Falha"), QStringLiteral("Não foi possível gravar a foto no cadastro."));
        return;
    }
    MostrarFoto();
}

void TfrmCadPessoa::RemoverFoto()
{
    if (!FotoEditavel())
        return;
    d->pessoas().campo(QStringLiteral("FOTO")).limpar();
    MostrarFoto();
}

bool TfrmCadPessoa::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (alvo == edtCNPJ && k == Qt::Key_F2) {
            BitBtn2Click();
            return true;
        }
        if (alvo == edtCEP && k == Qt::Key_F2) {
            btnCEPClick();
            return true;
        }
        if (alvo == cbCidade && !cbCidade->Aberto() && (k == Qt::Key_Return || k == Qt::Key_Enter))
            return true;
    } else if (alvo == cbCidade && e->type() == QEvent::FocusOut) {
        SairDaCidade();
    } else if (alvo == imgFoto && e->type() == QEvent::MouseButtonRelease) {
        FotoDoArquivo();
        return true;
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmCadPessoa::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
        cxGravarClick();
        return;
    case Qt::Key_Escape:
        if (caixas.confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem Certeza de que deseja sair da tela?"),
                             QStringLiteral("Não"), QStringLiteral("Sim"), false))
            cxSairClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QWidget* foco = focusWidget();
        const bool memoOuGrade = qobject_cast<QPlainTextEdit*>(foco) || qobject_cast<QAbstractItemView*>(foco);
        if (!memoOuGrade && !(e->modifiers() & Qt::ShiftModifier)) {
            focusNextChild();
            return;
        }
        QDialog::keyPressEvent(e);
        return;
    }
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace kalvo
