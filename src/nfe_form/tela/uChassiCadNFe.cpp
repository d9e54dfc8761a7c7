// The NF-e editor form's widgets: the note's labelled fields as rows read by the theme kit's
// builder, and beside them what has its own rules (the state pill, the quick entry and its grid,
// the discount percentage box, the buttons, the tab strips).

#include "nfe_form/tela/uFrmCadNFe.h"
#include "nfe_form/tela/uFrmCadNFeInterno.h"

#include "nfe_form/tela/uEscolhaImpressaoNFe.h"
#include "nfe_form/tela/uPainelLancamentoNFe.h"
#include "nfe_form/uRegrasCabecalhoNFe.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/form/uFormDescrito.h"
#include "shell/uMolduraDeFormulario.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <span>

namespace kalvo {

namespace {

using T = TTipoCampoForm;

// A private-use code point, so it only means something in the glyph font; the item grid's paint
// handler asks TemFonteGlifos() first and draws a plain "x" when that font is not there.
const QString kGlifoExcluir = QString(QChar(0xE74D));
constexpr QColor kVermelho = CorHex(0xDC3545);

// The note's fields at `x` on their row, `largura` pixels wide.
TCampoForm CaixaNota(const char* nome, const char* rotulo, const char* coluna, int x, int largura,
                     bool soLeitura = false)
{
    // CampoFixo is not told about read-only, so the flag is set on its result. Columns the user
    // must not type in, such as VIRTUAL_UF_CLIENTE, SUBTOTAL and TOTAL, pass true; leaving the
    // argument out gives an editable box.
    TCampoForm c = CampoFixo(T::Texto, nome, rotulo, coluna, x, largura);
    c.soLeitura = soLeitura;
    return c;
}

// The row carries no options, only the column. Lists with fixed choices, such as cbFinalidade or
// cbFrete, get theirs from DefinirLista after MontarFixo has created the field.
TCampoForm ListaNota(const char* nome, const char* rotulo, const char* coluna, int x, int largura)
{
    return CampoFixo(T::Lista, nome, rotulo, coluna, x, largura);
}

// Takes no width because the two dates share 130: EMISSÃO at 354 ends at 484, which leaves 10
// pixels before SAÍDA at 494.
TCampoForm DataNota(const char* nome, const char* rotulo, const char* coluna, int x)
{
    return CampoFixo(T::Data, nome, rotulo, coluna, x, 130);
}

// A page's whole text, with no label: the page's title names it.
TCampoForm MemoNota(const char* nome, const char* coluna)
{
    // The null label means no caption. The height is pinned because these pages live in
    // PageControl1, which is itself fixed at 120 pixels, so a memo has no room to grow.
    TCampoForm c = CampoFixo(T::Memo, nome, nullptr, coluna, 10, 980);
    c.alturaFixa = 76;
    return c;
}

// The header card: who and how, then the operation with its dates and numbers, then the switches.
const std::vector<TLinhaFixaForm> kCartaoDaNota = {
    {8,
     {ListaNota("cbCliente", "CLIENTE", "ID_CLIENTE", 14, 330), LugarFixo("btBuscarCliente", 350),
      ListaNota("cbFinalidade", "FINALIDADE", "FINALIDADE", 444, 150), LugarFixo("btAjudaFinalidade", 598),
      ListaNota("cbMovimento", "MOVIMENTO", "MOVIMENTO", 640, 120),
      ListaNota("cbFormaPgto", "FORMA DE PAGAMENTO", "INDPAG", 770, 140),
      ListaNota("cbMeioPgto", "MEIO DE PAGAMENTO", "TPPAG", 920, 220)}},
    {62,
     {CaixaNota("edtCFOP", "CFOP", "CFOP", 14, 70), ListaNota("cbNatureza", "NATUREZA DA OPERAÇÃO", "CFOP", 94, 250),
      DataNota("dtEmissao", "EMISSÃO", "DATA_EMISSAO", 354), DataNota("dtSaida", "SAÍDA", "DATA_SAIDA", 494),
      CaixaNota("edtNumero", "NÚMERO", "NUMERO", 640, 90), CaixaNota("edtSerie", "SÉRIE", "SERIE", 740, 50),
      CaixaNota("edtUF", "UF", "VIRTUAL_UF_CLIENTE", 800, 44, true),
      CaixaNota("edtCNPJ", "CNPJ / CPF", "VIRTUAL_CNPF_CLIENTE", 854, 170, true),
      CaixaNota("edtPedido", "PEDIDO", "NPEDIDO", 1034, 106)}},
    {116,
     {CampoFixo(T::Marca, "chkConsumidorFinal", "Cliente é consumidor final", "CONSUMIDOR_FINAL", 14, 200),
      LugarFixo("btAjudaConsumidor", 220), LugarFixo("cbxGRECEBER", 280)}},
};

// "Totais": the discount, with its percentage box made between it and the rest.
const std::vector<TLinhaFixaForm> kDescontoDaNota = {{6, {CaixaNota("dbDesconto", "DESCONTO", "DESCONTO", 10, 110)}}};
// Kept apart from kDescontoDaNota, though both rows sit at y 6, so that MontarTotais can create
// the percentage box between the two. Qt's default tab order follows creation order, so one merged
// table would send Tab from the discount straight to the freight. The first x, 230, leaves room
// for that box, which spans 126 to 222.
const std::vector<TLinhaFixaForm> kTotaisDaNota = {
    {6,
     {CaixaNota("dbFrete", "FRETE", "FRETE", 230, 110), CaixaNota("dbSeguro", "SEGURO", "SEGURO", 350, 110),
      CaixaNota("dbOutros", "OUTRAS DESPESAS", "OUTROS", 470, 110),
      CaixaNota("dbBaseICMS", "BASE ICMS", "BASE_ICMS", 590, 110, true), LugarFixo("btAjudaBaseICMS", 704),
      CaixaNota("dbSubtotal", "SUBTOTAL", "SUBTOTAL", 750, 120, true),
      CaixaNota("dbTotal", "TOTAL DA NOTA", "TOTAL", 880, 120, true)}},
};

// Positions are absolute and nothing reflows: each x is the previous x plus its width plus 10, as
// in 10 + 170 + 10 = 190 and 190 + 170 + 10 = 370. Widening one box means moving those to its
// right.
const std::vector<TLinhaFixaForm> kVolumesDaNota = {
    {6,
     {CaixaNota("dbEspecie", "ESPÉCIE", "ESPECIE", 10, 170), CaixaNota("dbMarca", "MARCA", "MARCA", 190, 170),
      CaixaNota("dbNumeracao", "NUMERAÇÃO", "NVOL", 370, 140), CaixaNota("dbVolumes", "QUANTIDADE", "QVOL", 520, 100),
      CaixaNota("dbPesoL", "PESO LÍQUIDO", "PESOL", 630, 120), CaixaNota("dbPesoB", "PESO BRUTO", "PESOB", 760, 120)}},
};

const std::vector<TLinhaFixaForm> kFiscoDaNota = {{6, {MemoNota("dbInfoFisco", "OBSFISCO")}}};
const std::vector<TLinhaFixaForm> kContribuinteDaNota = {{6, {MemoNota("dbInfoContribuinte", "OBSCONTRIBUINTE")}}};

// FRETE here is the kind of freight, a list on TIPO_FRETE named cbFrete; the freight amount is
// dbFrete on the totals page, bound to FRETE. The two names are easy to swap.
const std::vector<TLinhaFixaForm> kTransporteDaNota = {
    {6,
     {ListaNota("dbTransp", "TRANSPORTADORA", "ID_TRANSPORTADOR", 10, 300),
      ListaNota("cbFrete", "FRETE", "TIPO_FRETE", 320, 150), CaixaNota("dbPlaca", "PLACA", "PLACA", 480, 90),
      CaixaNota("dbUFPlaca", "UF", "UFPLACA", 580, 44), CaixaNota("dbRNTC", "RNTC", "RNTC", 634, 100),
      LugarFixo("btCadTransp", 750)}},
};

// Bound to the reference row, not the note; its length is the column's.
const std::vector<TLinhaFixaForm> kReferenciaDaNota = {
    {6, {CaixaNota("dbReferencia", "CHAVE DA NOTA REFERENCIADA", "REFERENCIA", 10, 460)}}};

const std::vector<TLinhaFixaForm> kContingenciaDaNota = {
    {6, {CaixaNota("dbJustificativa", "MOTIVO DA CONTINGÊNCIA", "MOTIVO_CONTIGENCIA", 10, 700)}}};

// Beside the instalments, the card data the note's payment group carries.
const std::vector<TLinhaFixaForm> kCartaoDoPagamento = {
    {6, {ListaNota("cbIntegra", "INTEGRAÇÃO DO CARTÃO", "TPINTEGRA", 730, 420)}},
    {62,
     {ListaNota("cbBandeira", "BANDEIRA", "TPBANDEIRA", 730, 200),
      CaixaNota("dbCNPJCartao", "CNPJ DA CREDENCIADORA", "CNPJ_CARTAO", 950, 200)}},
    {118,
     {CaixaNota("dbAutorizacao", "AUTORIZAÇÃO", "NUMERO_AUTORIZACAO", 730, 200),
      CaixaNota("dbTerminalPag", "TERMINAL DE PAGAMENTO", "ID_TERM_PAG", 950, 200)}},
    {174, {CaixaNota("dbCNPJPag", "CNPJ DO PAGAMENTO", "CNPJ_PAG", 730, 200)}},
};

// For pages laid out by hand rather than from rows. The last three numbers match those in
// FormDaNota's FazerRotulo, so labels made either way look alike; change them in both places.
void RotuloDeCampo(QWidget* pai, const QString& texto, int x, int y)
{
    RotuloDeFormulario(pai, texto, x, y, 200, 11, 18);
}

// The note's look: bold small labels, its boxes and texts in the form's size.
TFormDescrito FormDaNota(QWidget* dono, const QString& fonte = kFonteNota)
{
    // The data source belongs to the builder, so fields bound to another source need a builder of
    // their own, as the reference page has. Neither lambda below captures anything, which lets the
    // builder be returned by value or used as a temporary.
    TFormDescrito f(dono, fonte);
    f.FazerRotulo = [](QWidget* pai, const QString& texto, bool) {
        return RotuloDeFormulario(pai, texto, 0, 0, 200, 11, 18);
    };
    // Only text boxes and memos get the 13 size here; lists, dates and check boxes keep the font
    // they were created with.
    f.Ajustar = [](QWidget* campo, const TCampoForm& c) {
        if (c.tipo == T::Texto || c.tipo == T::Memo)
            campo->setFont(FonteDoTema(13));
    };
    return f;
}

// The page is created without a parent because addTab hands it to the tab widget, which owns it
// from then on. Pages are appended, so the order of the calls to this function is the order of the
// tabs.
QWidget* Pagina(QTabWidget* paginas, const QString& nome, const QString& titulo)
{
    auto* p = new QWidget;
    p->setObjectName(nome);
    paginas->addTab(p, titulo);
    return p;
}

// A box of the form's own, bound to no column.
QLineEdit* Caixa(QWidget* pai, const QString& nome, int x, int y, int w)
{
    // The object name matters as much as the pointer: MontarImpostos drops the returned pointer,
    // so its three boxes can be reached only by name. A "db" in such a name does not make the box
    // bound.
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setGeometry(x, y, w, 28);
    e->setFont(FonteDoTema(13));
    return e;
}

// Builds two parallel lists: the text at index i is what the user sees and the key at index i is
// the value that goes with it. Both are filled in the same loop pass, so they cannot differ in
// length or order.
void DefinirLista(TCampoListaDB* l, std::span<const TOpcaoListaNFe> opcoes)
{
    QStringList itens, chaves;
    for (const TOpcaoListaNFe& o : opcoes) {
        itens << QString::fromUtf8(o.texto);
        chaves << QString::fromUtf8(o.chave);
    }
    l->Definir(itens, chaves);
}

// Sets no position: the caller places the button later, once its siblings exist.
TBotaoBS* BotaoAjuda(QWidget* pai, const QString& nome, const QString& dica, std::function<void()> acao)
{
    TBotaoBS* b = CriarBotao(pai, QStringLiteral("?"), dica, ebInfo, std::move(acao), tmContorno);
    b->setObjectName(nome);
    return b;
}

} // namespace

// Builds the whole form once. d->editor must already exist, since MontarTotais and
// MontarLancamento dereference it while building, and so does the list loading at the end. The
// order of the Montar calls is the order from top to bottom, because each adds its widgets to
// raiz; the print choice takes no place in that layout. The lists are loaded last, when the fields
// that show them have been created.
void TfrmCadNFe::LigarChassi()
{
    setWindowTitle(QStringLiteral("Emissão de NFe"));
    resize(1180, 760);
    setFont(FonteDoTema(13));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(6);
    MontarCabecalho(raiz);
    MontarCartaoDaNota(raiz);
    MontarAbasDoDocumento(raiz);
    MontarAbasDosItens(raiz);
    MontarRodape(raiz);
    MontarEscolhaImpressao();
    d->editor->CarregarListaClientes();
    d->editor->CarregarListaNaturezas();
    CarregarListas();
}

// Children are placed by hand inside the 64 pixel bar: the title ends at 18 + 260 = 278 and the
// pill starts at 286, with the access key's line below both. The key's label starts empty.
void TfrmCadNFe::MontarCabecalho(QVBoxLayout* raiz)
{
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
}

// Works in three steps whose order matters. Preencher first registers a maker for each LugarFixo
// name in kCartaoDaNota; MontarFixo then creates the rows with those makers at hand; only after
// that can Campo look the fields up by name. Options, signals and button positions follow, since
// they need the widgets.
void TfrmCadNFe::MontarCartaoDaNota(QVBoxLayout* raiz)
{
    cartaoCabecalhoNota = new TPainelBS(this);
    cartaoCabecalhoNota->setObjectName(QStringLiteral("cartaoCabecalhoNota"));
    cartaoCabecalhoNota->ComoCartao(CorPagina);
    cartaoCabecalhoNota->setFixedHeight(150);
    QWidget* c = cartaoCabecalhoNota;
    TFormDescrito f = FormDaNota(this);
    f.Preencher(QStringLiteral("btBuscarCliente"), [this, c] {
        btBuscarCliente = CriarBotao(
            c, QStringLiteral("Buscar"), QStringLiteral("Procurar o cliente ou fornecedor no cadastro"), ebPrimario,
            [this] { btBuscarClienteClick(); }, tmContorno);
        return btBuscarCliente;
    });
    // The lambda captures this, not the list, so cbFinalidade may still be unset here. Its text is
    // read at the click, which makes the help topic follow the current choice: "NFE " plus the
    // text shown.
    f.Preencher(QStringLiteral("btAjudaFinalidade"), [this, c] {
        btAjudaFinalidade =
            BotaoAjuda(c, QStringLiteral("btAjudaFinalidade"), QStringLiteral("O que cada finalidade exige da nota"),
                       [this] { Ajuda(QStringLiteral("NFE ") + cbFinalidade->Texto()); });
        return btAjudaFinalidade;
    });
    f.Preencher(QStringLiteral("btAjudaConsumidor"), [this, c] {
        btAjudaConsumidor = BotaoAjuda(c, QStringLiteral("btAjudaConsumidor"),
                                       QStringLiteral("O que muda na nota quando o cliente é consumidor final"),
                                       [this] { Ajuda(QStringLiteral("CONSUMIDOR FINAL")); });
        return btAjudaConsumidor;
    });
    f.Preencher(QStringLiteral("cbxGRECEBER"), [this, c] {
        cbxGRECEBER = new QCheckBox(QStringLiteral("Gerar contas a receber"), c);
        cbxGRECEBER->setGeometry(280, 116, 200, 24);
        return cbxGRECEBER;
    });
    f.MontarFixo(c, kCartaoDaNota);
    // The names are plain strings and must match kCartaoDaNota letter for letter, and the type in
    // the brackets must match the kind of row: TCampoListaDB for ListaNota, TEditDB for CaixaNota,
    // TCampoDataDB for DataNota.
    cbCliente = f.Campo<TCampoListaDB>(QStringLiteral("cbCliente"));
    cbFinalidade = f.Campo<TCampoListaDB>(QStringLiteral("cbFinalidade"));
    cbMovimento = f.Campo<TCampoListaDB>(QStringLiteral("cbMovimento"));
    cbFormaPgto = f.Campo<TCampoListaDB>(QStringLiteral("cbFormaPgto"));
    cbMeioPgto = f.Campo<TCampoListaDB>(QStringLiteral("cbMeioPgto"));
    edtCFOP = f.Campo<TEditDB>(QStringLiteral("edtCFOP"));
    cbNatureza = f.Campo<TCampoListaDB>(QStringLiteral("cbNatureza"));
    dtEmissao = f.Campo<TCampoDataDB>(QStringLiteral("dtEmissao"));
    dtSaida = f.Campo<TCampoDataDB>(QStringLiteral("dtSaida"));
    edtNumero = f.Campo<TEditDB>(QStringLiteral("edtNumero"));
    edtSerie = f.Campo<TEditDB>(QStringLiteral("edtSerie"));
    edtUF = f.Campo<TEditDB>(QStringLiteral("edtUF"));
    edtCNPJ = f.Campo<TEditDB>(QStringLiteral("edtCNPJ"));
    edtPedido = f.Campo<TEditDB>(QStringLiteral("edtPedido"));
    chkConsumidorFinal = f.Campo<TCheckBoxDB>(QStringLiteral("chkConsumidorFinal"));
    lbCFOP = f.RotuloDo(QStringLiteral("edtCFOP"));
    // Labels are created 200 wide, so from x 14 this one would reach 214 and lie over its
    // neighbour, which starts at 94; 14 + 80 ends exactly there.
    lbCFOP->resize(80, lbCFOP->height()); // no wider than its box: the natureza's label sits beside it
    lbNatureza = f.RotuloDo(QStringLiteral("cbNatureza"));
    DefinirLista(cbFinalidade, ListaFinalidades());
    DefinirLista(cbMovimento, ListaMovimentos());
    DefinirLista(cbFormaPgto, ListaFormasPagamento());
    DefinirLista(cbMeioPgto, ListaMeiosPagamento());
    // The guard keeps the customer logic from running when the list changes while FAberto is unset
    // or FLendo is set. Without it, a change made by code in those states would be handled like a
    // choice by the user. The carrier's list has the same guard.
    connect(cbCliente, &TCampoLista::OnTrocar, this, [this] {
        if (d->FAberto && !d->FLendo)
            d->editor->cbEmpresaExit();
    });
    // Connected after DefinirLista has filled the list, so that filling it cannot lead here while
    // the item grid does not exist yet; DBGridEh1 is created only in MontarAbasDosItens.
    connect(cbFinalidade, &TCampoLista::OnTrocar, this, [this] { AjustarColunasDosItens(); });
    // The editor keeps its own copy of the tick. toggled also fires when code changes the box, so
    // both ways of changing it reach the editor; setting the editor's copy alone would not move
    // the box.
    connect(cbxGRECEBER, &QCheckBox::toggled, this, [this](bool v) { d->editor->cbxGRECEBER = v; });
    // Placed once all exist: each new button arranges its siblings.
    btBuscarCliente->setGeometry(350, 24, 84, 32);
    // These x values repeat the LugarFixo ones in kCartaoDaNota (598 and 220); a place moved in
    // the table has to be moved here too.
    btAjudaFinalidade->setGeometry(598, 24, 32, 32);
    btAjudaConsumidor->setGeometry(220, 114, 28, 28);
    // The extra layout exists only for the 12 pixel side margins, since raiz has none; the strips
    // and the footer stay flush with the window's edges.
    auto* meio = new QHBoxLayout;
    meio->setContentsMargins(12, 0, 12, 0);
    meio->addWidget(cartaoCabecalhoNota);
    raiz->addLayout(meio);
}

// The visible tabs are the TAbasBS strip; PageControl1 only holds the pages and has its own tabs
// hidden. The strip is attached after the last page has been added. MontarTotais comes first and
// MontarTransportadora sits between the others because the order of creation is the order of the
// tabs.
void TfrmCadNFe::MontarAbasDoDocumento(QVBoxLayout* raiz)
{
    abasDocumento = new TAbasBS(this);
    abasDocumento->setObjectName(QStringLiteral("abasDocumento"));
    abasDocumento->setFixedHeight(38);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFixedHeight(120);
    MontarTotais();
    // A temporary builder is enough here, as on the other pages whose fields no member keeps.
    FormDaNota(this).MontarFixo(Pagina(PageControl1, QStringLiteral("tsVolumes"), QStringLiteral("Volumes")),
                                kVolumesDaNota);
    FormDaNota(this).MontarFixo(Pagina(PageControl1, QStringLiteral("tsFisco"), QStringLiteral("Informações do Fisco")),
                                kFiscoDaNota);
    FormDaNota(this).MontarFixo(
        Pagina(PageControl1, QStringLiteral("tsContribuinte"), QStringLiteral("Informações de Contribuinte")),
        kContribuinteDaNota);
    MontarTransportadora();
    {
        // A separate builder because this page reads kFonteReferencia instead of the default
        // source. It has a name so that dbReferencia can be fetched from it afterwards.
        TFormDescrito f = FormDaNota(this, kFonteReferencia);
        f.MontarFixo(Pagina(PageControl1, QStringLiteral("tsReferencia"), QStringLiteral("Referência")),
                     kReferenciaDaNota);
        dbReferencia = f.Campo<TEditDB>(QStringLiteral("dbReferencia"));
    }
    FormDaNota(this).MontarFixo(Pagina(PageControl1, QStringLiteral("tsContingencia"), QStringLiteral("Contingência")),
                                kContingenciaDaNota);
    abasDocumento->SetPageControl(PageControl1);
    EsconderAbasDasPaginas(PageControl1, 0);
    raiz->addWidget(abasDocumento);
    raiz->addWidget(PageControl1);
}

// One builder is used twice, with the percentage box created in between. When the discount box
// finishes editing, dbDescontoExit is put off with a zero timer: it runs on the next turn of the
// event loop, after the other slots of editingFinished. The percentage box is the timer's context,
// so the call is dropped if the box has been destroyed by then.
void TfrmCadNFe::MontarTotais()
{
    QWidget* tsTotais = Pagina(PageControl1, QStringLiteral("tsTotais"), QStringLiteral("Totais"));
    TFormDescrito f = FormDaNota(this);
    f.MontarFixo(tsTotais, kDescontoDaNota);
    dbDesconto = f.Campo<TEditDB>(QStringLiteral("dbDesconto"));
    PanelPercentualDesconto = new QWidget(tsTotais);
    PanelPercentualDesconto->setObjectName(QStringLiteral("PanelPercentualDesconto"));
    // Fits the gap between the two tables: the discount ends at 10 + 110 = 120 and the freight
    // starts at 230, while this spans 126 to 222.
    PanelPercentualDesconto->setGeometry(126, 0, 96, 56);
    {
        // Created before its box, which receives it by reference. It belongs to d while the box
        // belongs to the panel, so replacing this object alone would leave the box referring to
        // the old one.
        d->percentual = std::make_unique<TPercentualDescontoNFe>(*d->editor);
        auto* lp = new QVBoxLayout(PanelPercentualDesconto);
        lp->setContentsMargins(0, 0, 0, 0);
        caixaPercentual = new TCaixaPercentualDesconto(*d->percentual, PanelPercentualDesconto);
        lp->addWidget(caixaPercentual);
        // After the box wrote its value into the note.
        connect(dbDesconto, &QLineEdit::editingFinished, this,
                [this] { QTimer::singleShot(0, caixaPercentual, [this] { caixaPercentual->dbDescontoExit(); }); });
    }
    f.Preencher(QStringLiteral("btAjudaBaseICMS"), [this, tsTotais] {
        btAjudaBaseICMS = BotaoAjuda(tsTotais, QStringLiteral("btAjudaBaseICMS"),
                                     QStringLiteral("O que entra na base de cálculo do ICMS"),
                                     [this] { Ajuda(QStringLiteral("INFORMAR BASE ICMS")); });
        return btAjudaBaseICMS;
    });
    f.MontarFixo(tsTotais, kTotaisDaNota);
    btAjudaBaseICMS->setGeometry(704, 22, 32, 32);
}

// Follows the same steps as the header card: register the button's maker, build the row, then
// fetch the fields, connect them and place the button.
void TfrmCadNFe::MontarTransportadora()
{
    QWidget* tsTransp = Pagina(PageControl1, QStringLiteral("tsTransportadora"), QStringLiteral("Transportadora"));
    TFormDescrito f = FormDaNota(this);
    f.Preencher(QStringLiteral("btCadTransp"), [this, tsTransp] {
        btCadTransp = CriarBotao(
            tsTransp, QStringLiteral("Cadastrar uma transportadora"), {}, ebPrimario, [this] { SomenteViaTarvela(); },
            tmContorno);
        return btCadTransp;
    });
    f.MontarFixo(tsTransp, kTransporteDaNota);
    dbTransp = f.Campo<TCampoListaDB>(QStringLiteral("dbTransp"));
    cbFrete = f.Campo<TCampoListaDB>(QStringLiteral("cbFrete"));
    connect(dbTransp, &TCampoLista::OnTrocar, this, [this] {
        if (d->FAberto && !d->FLendo)
            d->editor->SairDoTransportador();
    });
    DefinirLista(cbFrete, ListaFretes());
    btCadTransp->setGeometry(750, 22, 240, 32);
}

// The signals are connected only after the pages have been built. QTabWidget emits currentChanged
// when its first page is added, and at that moment painelLancamento does not exist yet, so an
// earlier connection would use an unset pointer. Impostos and Pagamento are compared by page
// pointer, not by index, so reordering the tabs does not break the handler.
void TfrmCadNFe::MontarAbasDosItens(QVBoxLayout* raiz)
{
    abasItens = new TAbasBS(this);
    abasItens->setObjectName(QStringLiteral("abasItens"));
    abasItens->setFixedHeight(38);
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    tsItens = Pagina(PageControl2, QStringLiteral("tsItens"), QStringLiteral("Itens"));
    auto* li = new QVBoxLayout(tsItens);
    li->setContentsMargins(0, 0, 0, 0);
    MontarLancamento(li);
    MontarGradeDosItens(li);
    MontarImpostos();
    MontarPagamento();
    abasItens->SetPageControl(PageControl2);
    EsconderAbasDasPaginas(PageControl2, 0);
    // The strips follow whatever switches a page.
    for (QTabWidget* paginas : {PageControl1, PageControl2})
        connect(paginas, &QTabWidget::currentChanged, this, &TfrmCadNFe::SincronizarAbas);
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int i) {
        QWidget* p = PageControl2->widget(i);
        // The quick entry works only while its page is shown.
        painelLancamento->DefinirPaginaItens(p == tsItens);
        // Runs each time the page is entered, not just the first time, so what the editor does
        // here must bear repeating. Going back to the items page only re-enables the quick entry.
        if (p == tsPagamento)
            d->editor->AbreFatura();
        else if (p == tsImpostos)
            d->editor->EntrarNosImpostos();
    });
    raiz->addWidget(abasItens);
    // The only entry in raiz with a stretch factor: the header, the card, the strips, the upper
    // pages and the footer have fixed heights, so extra window height goes to the items.
    raiz->addWidget(PageControl2, 1);
}

// Joins three parts: TLancamentoRapidoNFe holds the entry's rules, the panel shows them, and the
// form supplies dialogs and movement in the grid. The dialog lambdas read caixas when called, so
// boxes replaced after construction are still the ones used.
void TfrmCadNFe::MontarLancamento(QVBoxLayout* li)
{
    Panel5 = new QWidget(tsItens);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    TDialogosLancamentoNFe g;
    g.MostrarAviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x); };
    // This callback brings only a text, so the title is supplied here.
    g.MostrarMensagem = [this](const QString& x) { caixas.aviso(QStringLiteral("Aviso"), x); };
    d->lancamento = std::make_unique<TLancamentoRapidoNFe>(d->dados, *d->editor, g);
    auto* lp = new QVBoxLayout(Panel5);
    lp->setContentsMargins(0, 0, 0, 0);
    painelLancamento = new TPainelLancamentoNFe(*d->lancamento, Panel5);
    lp->addWidget(painelLancamento);
    painelLancamento->MostrarFalha = [this](const QString& t) { caixas.erro(QStringLiteral("Erro"), t); };
    // Moves the current item without leaving the quick entry. A step past either end is ignored
    // rather than clamped or wrapped: with 5 items and row 4 current, +1 gives 5, which is not
    // below 5, so row 4 stays; from row 0, -1 is refused as well. A closed or empty query returns
    // before any arithmetic.
    painelLancamento->MoverItens = [this](int passo) {
        db::ConsultaDados& q = d->editor->qryItem();
        if (!q.ativo() || q.vazio())
            return;
        const int alvo = q.linhaAtual() + passo;
        if (alvo >= 0 && alvo < q.quantidade())
            q.irPara(alvo);
    };
    // Keeps the editor's copy of the product text in step as the panel reports changes, so the
    // editor need not know the panel.
    painelLancamento->AoMudarProduto = [this](const QString& t) { d->editor->TextoDoLancamento = t; };
    // Asks the quick entry at each call instead of storing a flag, so the answer cannot go stale;
    // hiding goes through the panel, which owns the list on screen.
    ListaDeBuscaVisivel = [this] { return d->lancamento->ListaVisivel; };
    EsconderListaDeBusca = [this] { painelLancamento->EsconderLista(); };
    li->addWidget(Panel5);
}

// The EXCLUIR column works as a button drawn inside the grid. Its field name is tested in three
// handlers (click, double click and painting), so renaming the column means changing all three.
// Rows are not added here, since the grid's include button is off; the quick entry above does
// that.
void TfrmCadNFe::MontarGradeDosItens(QVBoxLayout* li)
{
    DBGridEh1 = new TGradeBS(tsItens);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetTextoVazio(QStringLiteral("Nenhum item na nota"));
    DBGridEh1->SetBotaoIncluir(false);
    DBGridEh1->SetEnterComoTab(true); // Enter goes to the next column
    // Without tracking, Qt sends mouse moves only while a button is held, and the event filter
    // installed on the viewport would not see plain hovering.
    DBGridEh1->setMouseTracking(true);
    DBGridEh1->viewport()->installEventFilter(this);
    DBGridEh1->horizontalHeader()->installEventFilter(this);
    li->addWidget(DBGridEh1, 1);
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (TColunaBS* col = DBGridEh1->Coluna(i.column()); col && col->NomeDoCampo() == QLatin1String("EXCLUIR"))
            ExcluirItemDaGrade();
    });
    // The opposite test to the single click: a double click on EXCLUIR does not open the item,
    // while a column that cannot be found counts as an ordinary one.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (TColunaBS* col = DBGridEh1->Coluna(i.column()); !col || col->NomeDoCampo() != QLatin1String("EXCLUIR"))
            ItemClicadoDuasVezes();
    });
    connect(DBGridEh1, &TGradeBS::OnDesenharCelula, this,
            [this](QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State) {
                TColunaBS* col = DBGridEh1->Coluna(i.column());
                if (!col || col->NomeDoCampo() != QLatin1String("EXCLUIR") || d->editor->qryItem().vazio())
                    return;
                // Painting the whole cell white first keeps anything already drawn there from
                // showing behind the mark. An empty query has returned before this, so no mark
                // appears without an item to delete.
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
}

// Laid out by hand, labels at y 6 and boxes at y 24. The boxes are bound to no column, so values
// do not move by themselves; the two buttons pass through the editor. dbBaseICMSItem is the item's
// base, not the note's dbBaseICMS on the totals page.
void TfrmCadNFe::MontarImpostos()
{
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
    // Set once both buttons exist, because creating the second rearranges the first.
    salvar->setGeometry(10, 70, 170, 36);
    voltar->setGeometry(190, 70, 170, 36);
}

// The grid covers x 10 to 710 and the card rows start at 730, so the two halves share the page
// without a layout; widening one means moving the other.
void TfrmCadNFe::MontarPagamento()
{
    tsPagamento = Pagina(PageControl2, QStringLiteral("tsPagamento"), QStringLiteral("Pagamento"));
    RotuloDeCampo(tsPagamento, QStringLiteral("PARCELAS"), 10, 6);
    edtParcela = Caixa(tsPagamento, QStringLiteral("edtParcela"), 10, 24, 70);
    edtParcela->setText(QStringLiteral("1"));
    // The number of instalments reaches the editor only at the click, copied as typed just before
    // GerarParcelas uses it. Typing alone changes nothing there.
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
    {
        TFormDescrito f = FormDaNota(this);
        f.MontarFixo(tsPagamento, kCartaoDoPagamento);
        cbIntegra = f.Campo<TCampoListaDB>(QStringLiteral("cbIntegra"));
        cbBandeira = f.Campo<TCampoListaDB>(QStringLiteral("cbBandeira"));
        DefinirLista(cbIntegra, ListaIntegracoes());
        DefinirLista(cbBandeira, ListaBandeiras());
    }
    // With this policy Qt emits customContextMenuRequested on a right click instead of handling
    // the event itself, which lets the form open its own menu.
    grdFatura->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid's menu: the selected parcel's boleto.
    menuFatura = new TMenuBS(this);
    menuFatura->Adicionar(QStringLiteral("Gerar Boleto"), [this](QObject*) { d->editor->GerarBoleto(); });
    menuFatura->Adicionar(QStringLiteral("Imprimir Boleto"), [this](QObject*) { d->editor->ImprimirBoleto(); });
    connect(grdFatura, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // For scroll areas such as this grid, Qt gives the point in viewport coordinates, so it is
        // mapped from the viewport; mapping from the grid would shift the menu by the header's
        // size.
        const QPoint g = grdFatura->viewport()->mapToGlobal(p);
        menuFatura->AbrirEm(g.x(), g.y());
    });
}

// The keys in the captions are only text here: the helper passes no shortcut to the button, so
// changing a caption does not change a key. The helper also names each button, since
// CriarBotaoFuncao takes no name.
void TfrmCadNFe::MontarRodape(QVBoxLayout* raiz)
{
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
    // The preview is a hook set from outside the form; while it is empty the click does nothing,
    // where calling an empty std::function would throw.
    btnEspelho = botao("btnEspelho", QStringLiteral("F8 · Espelho"),
                       QStringLiteral("Mostra o DANFE antes de transmitir, sem valor fiscal"), fnConsultar, [this] {
                           if (AoEspelho)
                               AoEspelho();
                       });
    // Prints nothing by itself: it opens the choice card, whose two answers are wired in
    // MontarEscolhaImpressao.
    btnImprimir =
        botao("btnImprimir", QStringLiteral("F4 · Imprimir"), QStringLiteral("Imprime o DANFE da nota autorizada"),
              fnImprimir, [this] { MostrarEscolhaImpressao(); });
    btnProdutos = botao("btnProdutos", QStringLiteral("F7 · Produtos"), {}, fnNovo, [this] { btnProdutosClick(); });
    btnPessoas = botao("btnPessoas", QStringLiteral("F9 · Pessoas"), {}, fnNovo, [this] { btnPessoasClick(); });
    btnTransp = botao("btnTransp", QStringLiteral("F10 · Transp."), {}, fnNovo, [this] { SomenteViaTarvela(); });
    // Goes through close(), so Qt sends the close event and leaving by this button takes the same
    // path as closing the window.
    btnSair = botao("btnSair", QStringLiteral("ESC · Sair"), {}, fnSair, [this] { close(); });
    raiz->addWidget(rodapeAcoes);
    // These three start disabled because a form just built has no note they could act on.
    for (TBotaoBS* b : {btnTransmitir, btnImprimir, btnEspelho})
        b->setEnabled(false);
}

// The card is a child of the form, outside raiz, so showing it does not push the other widgets.
// Both answers hide it before doing their work, so it is not left on screen while the hook runs or
// if the hook throws.
void TfrmCadNFe::MontarEscolhaImpressao()
{
    FCartaoImp = new TEscolhaImpressaoNFe(this);
    FCartaoImp->AoNormal = [this] {
        FCartaoImp->Esconder();
        if (AoImprimirNormal)
            AoImprimirNormal();
    };
    FCartaoImp->AoSimplificado = [this] {
        FCartaoImp->Esconder();
        // Blocks a second print while this one runs. The state is given back by AtualizarBotoes
        // rather than by enabling the button, because whether it may be on depends on more than
        // this print having ended.
        btnImprimir->setEnabled(false);
        try {
            if (AoImprimirSimplificado)
                AoImprimirSimplificado();
        } catch (...) {
            // The failure path restores the buttons before passing the exception on; without this,
            // one failed print would leave the button disabled. The bare throw keeps the original
            // exception for the caller.
            AtualizarBotoes();
            throw;
        }
        AtualizarBotoes();
    };
}

} // namespace kalvo
