/*
 * Shows a product's movement history in a dialog: three headline cards, seven tabs over a single
 * grid, a strip of totals and a footer. The constructor builds the window with the lists still
 * closed; showEvent fills the header and calls AbrirQuerys, which reads the data. Tab changes,
 * card clicks and reloads all end in TrocouAba, which binds the chosen list to the grid and
 * refreshes whatever depends on the tab. The tab index is at the same time the source number for
 * every table here. Refresh, document and print run through Executar, from button or key, so that
 * a failure becomes a message. `iCodProd` and the caption in LBLNomeProd have to be set before the
 * dialog is shown.
 */
#include "catalogue/historico/uProdutoCardex.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/historico/uHistoricoProduto.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uGanchoErro.h"
#include "shell/uRelatorioHtml.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <optional>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Produtos");

// A column's title and the field it belongs to. Titles are UTF-8, field names plain ASCII.
struct TColunaLista {
    const char* titulo;
    const char* campo;
};
// Only gives titles to fields; it does not choose which columns the list has. The outer index is
// the source number, and a field name must match an alias of that source's select, otherwise
// TrocouAba skips the entry.
const std::vector<TColunaLista> kColunas[kFontesHistorico] = {
    {{"Compra", "COD_COMPRA"},
     {"Dt. Entrada", "DTENTRADA"},
     {"Dt. Emissão", "DTEMISSAO"},
     {"Nota Nº", "NR_NOTA"},
     {"Fornecedor", "FORNECEDOR_RAZAO"},
     {"Qtde", "QTD"},
     {"Valor", "VL_UNITARIO"},
     {"Total", "TOTAL"},
     {"Xml", "EHFISCAL"},
     {"Status", "STATUS"}},
    {{"Código", "CODIGO"}, {"Data", "DATA"}, {"Estoque", "QTD_A"}, {"Contábil", "QTD_F"}, {"Observação", "TRANSACAO"}},
    {{"Venda", "CODIGO"},
     {"Dt. Emissão", "DATA_EMISSAO"},
     {"Cliente", "CLIENTE_RAZAO"},
     {"Qtde", "QTD"},
     {"Valor", "VALOR_ITEM"},
     {"Total", "TOTAL"}},
    {{"NFe", "CODIGO"},
     {"Número", "NUMERO"},
     {"Venda", "FKVENDA"},
     {"Dt. Emissão", "DATA_EMISSAO"},
     {"Hrs. Emissão", "HORA_EMISSAO"},
     {"Cliente", "CLIENTE_RAZAO"},
     {"Qtde", "QTD"},
     {"Valor", "PRECO"},
     {"Total", "TOTAL"},
     {"Situação", "SITUACAO"}},
    {{"NFCe", "CODIGO"},
     {"Número", "NUMERO"},
     {"Venda", "FK_VENDA"},
     {"Dt. Emissão", "DATA_EMISSAO"},
     {"Hrs. Emissão", "HORA_EMISSAO"},
     {"Qtde", "QTD"},
     {"Valor", "PRECO"},
     {"Total", "TOTAL"},
     {"Situação", "SITUACAO"}},
    {{"Código", "CODIGO"}, {"Data", "DATA"}, {"Estoque", "QTD_A"}, {"Contábil", "QTD_F"}, {"Observação", "TRANSACAO"}},
    {{"Código", "CODIGO"}, {"Data", "DATA"}, {"Estoque", "QTD_A"}, {"Contábil", "QTD_F"}, {"Observação", "TRANSACAO"}},
};
// Width weights by field, as "FIELD=weight" joined by semicolons. Most lists give the weight to
// one long text column; the NFC-e list has no customer column, so its 100 is spread over eight
// fields.
const char* const kPesos[kFontesHistorico] = {
    "FORNECEDOR_RAZAO=100",
    "TRANSACAO=100",
    "CLIENTE_RAZAO=100",
    "CLIENTE_RAZAO=100",
    "CODIGO=9;NUMERO=9;FK_VENDA=9;DATA_EMISSAO=13;HORA_EMISSAO=15;QTD=13;PRECO=15;TOTAL=17",
    "TRANSACAO=100",
    "TRANSACAO=100",
};
// The tooltip of the document button. A nullptr also tells TrocouAba to disable the button, so the
// entries filled here must be the same three sources that btnVerDanfeClick accepts.
const char* const kDicas[kFontesHistorico] = {
    "Abre a DANFE da nota do fornecedor selecionada",
    nullptr,
    nullptr,
    "Abre a DANFE da NF-e selecionada",
    "Abre o cupom da NFC-e selecionada",
    nullptr,
    nullptr,
};
// The card of each headline and the tab it opens.
const struct {
    // The order of the cards is also that of the quantities AbrirQuerys writes into them.
    const char* titulo;
    QColor cor;
    int aba;
} kCartoes[3] = {
    {"COMPRAS", QColor(13, 110, 253), fhEntradaXml},
    {"VENDAS", QColor(25, 135, 84), fhVendas},
    {"PERDAS", QColor(220, 53, 69), fhPerdas},
};
const QColor kCinzaEscuro(33, 37, 41);
const QColor kVerde(25, 135, 84);

// The parent widget owns the label. Plain text is forced because QLabel would otherwise guess the
// format and could read a text with tags as rich text.
QLabel* Rotulo(QWidget* pai, const QString& texto, int pixels, bool negrito, const QColor& cor)
{
    auto* r = new QLabel(texto, pai);
    r->setTextFormat(Qt::PlainText);
    r->setFont(FonteDoTema(pixels, negrito));
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    return r;
}

TBotaoBS* Botao(QWidget* pai, const char* nome, const QString& legenda, TFuncaoBotao funcao, TCorBS cor)
{
    auto* b = new TBotaoBS(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->SetFuncao(funcao);
    b->SetCor(cor);
    // Only the height is fixed here; the width is left to the automatic sizing switched on next.
    b->resize(b->width(), 46);
    b->SetLarguraAutomatica(true);
    b->SetCaption(legenda);
    return b;
}

// Quantities and money of the purchase, sale and note lists show two decimals.
bool ComDuasCasas(int fonte, const QString& campo)
{
    static const QStringList campos{QStringLiteral("QTD"), QStringLiteral("VL_UNITARIO"), QStringLiteral("TOTAL"),
                                    QStringLiteral("VALOR_ITEM"), QStringLiteral("PRECO")};
    return (fonte == fhEntradaXml || fonte == fhVendas || fonte == fhNFe || fonte == fhNFCe) && campos.contains(campo);
}

} // namespace

// One instance for the whole program, created on the first call. btnVerDanfeClick tests
// `ImprimirNFe` before using it, so the hook may be left unset.
TLigacoesCardex& LigacoesCardex()
{
    static TLigacoesCardex l;
    return l;
}

struct TFrmCardex::Impl {
    std::unique_ptr<THistoricoProduto> historico;
    TRodapeBS* rodape = nullptr;
    TPainelBS* totais = nullptr;
    // Kept apart from the label because the printed report uses it as its subtitle.
    QString cabecalho;
    std::optional<QString> legenda; // the caller's caption, before the header replaced it
    // False while the constructor builds the window and while TrocouAba moves the tab itself;
    // OnTrocar is ignored in both cases.
    bool montado = false;
    // In the order of kCartoes; eventFilter compares the clicked widget's ancestors with these
    // pointers.
    std::array<QWidget*, 3> cartoes{};
};

TFrmCardex::TFrmCardex(QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      d(std::make_unique<Impl>())
{
    setObjectName(QStringLiteral("FrmCardex"));
    setWindowTitle(QStringLiteral("Histórico de Movimentação"));
    resize(1100, 660);
    setFont(FonteDoTema(13));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorPagina);
    setPalette(pal);
    // `Dados` must already exist: the lists, the header and the document lookup all use its
    // transaction.
    d->historico = std::make_unique<THistoricoProduto>(Dados->Transacao());

    // Never visible: it carries the caller's caption in. PreencherCabecalho reads it once and then
    // overwrites it with the finished header.
    LBLNomeProd = new QLabel(QStringLiteral("Produto"), this);
    LBLNomeProd->setObjectName(QStringLiteral("LBLNomeProd"));
    LBLNomeProd->hide();
    Cabecalho = CriarCabecalho(this, QStringLiteral("Histórico de Movimentação"), QString());
    Cabecalho->setObjectName(QStringLiteral("pnCabecalho"));

    MontarRodape();
    MontarTotais();
    MontarCartoes();
    MontarAbas();
    MontarLista();
    // After the Montar calls, because it connects widgets that they create.
    LigarSinais();
    for (int i = 0; i < kFontesHistorico; ++i) {
        db::ConsultaDados& l = d->historico->Lista(i);
        l.definirSomenteLeitura(true);
    }
    AplicarTema(this);
    AlinharControles(this);
    d->rodape->Arrumar();
    LogPasso(kArea, QStringLiteral("kardex: abrir tela"), QStringLiteral("chassi montado"));
    d->montado = true;
    // The lists are not open yet, so this leaves the grid without data and only sets the first
    // tab's button state and layout.
    TrocouAba(fhEntradaXml);
}

void TFrmCardex::MontarRodape()
{
    d->rodape = new TRodapeBS(this);
    d->rodape->setObjectName(QStringLiteral("pnRodape"));
    // The captions name the keys that keyPressEvent handles; change the two together.
    btnAtualizar = Botao(d->rodape, "Atualizar", QStringLiteral("F5 · Atualizar"), fnAtualizar, cbPrimary);
    btnVerDanfe = Botao(d->rodape, "btnVerDanfe", QStringLiteral("F6 · DANFE"), fnConsultar, cbPrimary);
    btnImprimir = Botao(d->rodape, "BitBtn1", QStringLiteral("F7 · Imprimir"), fnImprimir, cbSuccess);
    btnFechar = Botao(d->rodape, "SpeedButton2", QStringLiteral("ESC · Fechar"), fnSair, cbSecondary);
}

// The totals strip: the tab's summary at the left, the two totals from the right edge.
void TFrmCardex::MontarTotais()
{
    d->totais = new TPainelBS(this);
    d->totais->setObjectName(QStringLiteral("pnTotais"));
    DefinirAlinhamento(d->totais, alBottom);
    DefinirMargens(d->totais, QMargins(14, 0, 14, 4));
    d->totais->resize(width(), 34);
    d->totais->SetCorFundo(CorPagina);
    lblSecao = Rotulo(d->totais, QString(), 13, false, CorTextoSecundario);
    lblSecao->setObjectName(QStringLiteral("lblSecao"));
    const QString rotulos[2] = {QStringLiteral("Compras"), QStringLiteral("Vendas")};
    const QColor cores[2] = {kCinzaEscuro, kVerde};
    // Index 0 is purchases and 1 is sales, as AbrirQuerys fills them. Only text and colour are set
    // here; ArrumarTotais does the placing.
    for (int i = 0; i < 2; ++i) {
        FRotulo[i] = Rotulo(d->totais, rotulos[i], 13, false, CorTextoSecundario);
        FValor[i] = Rotulo(d->totais, QString(), 15, true, cores[i]);
        FValor[i]->setObjectName(i == 0 ? QStringLiteral("lblTotalCompras") : QStringLiteral("lblTotalVendas"));
    }
}

void TFrmCardex::MontarCartoes()
{
    auto* faixa = new TPainelBS(this);
    faixa->setObjectName(QStringLiteral("pnCartoes"));
    DefinirAlinhamento(faixa, alTop);
    DefinirMargens(faixa, QMargins(14, 10, 14, 0));
    faixa->setGeometry(0, 100, width(), 74);
    faixa->SetCorFundo(CorPagina);
    auto* linha = new QHBoxLayout(faixa);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(12);
    for (int i = 0; i < 3; ++i) {
        auto* c = new TPainelBS(faixa);
        c->setObjectName(QStringLiteral("cartao%1").arg(QLatin1String(kCartoes[i].titulo)));
        c->ComoCartao(CorPagina);
        c->setCursor(Qt::PointingHandCursor);
        auto* t = Rotulo(c, QLatin1String(kCartoes[i].titulo), 12, true, kCartoes[i].cor);
        t->setGeometry(16, 8, 200, 20);
        lblCartao[i] = Rotulo(c, QStringLiteral("0"), 24, true, kCartoes[i].cor);
        lblCartao[i]->setGeometry(16, 28, 240, 36);
        // The labels lie over the card, so the filter goes on them too and a click on the text is
        // caught like one on the background.
        for (QWidget* w : {static_cast<QWidget*>(c), static_cast<QWidget*>(t), static_cast<QWidget*>(lblCartao[i])})
            w->installEventFilter(this);
        d->cartoes[i] = c;
        linha->addWidget(c);
    }
}

void TFrmCardex::MontarAbas()
{
    abas = new TAbasBS(this);
    abas->setObjectName(QStringLiteral("abasFonte"));
    DefinirAlinhamento(abas, alTop);
    DefinirMargens(abas, QMargins(14, 10, 14, 0));
    abas->setFixedHeight(40);
    // Below the card strip, which ends at 100 + 74 = 174; both are aligned to the top.
    abas->move(0, 200);
    abas->SetColor(CorPagina);
    QStringList itens;
    // Filled by source number, which is what lets abas->Indice() serve as a TFonteHistorico.
    for (int i = 0; i < kFontesHistorico; ++i)
        itens << InfoFonteHistorico(i).aba;
    abas->SetItens(itens);
}

// A single read-only grid serves all the tabs; it gets no data here, since TrocouAba hands it the
// list of the current one.
void TFrmCardex::MontarLista()
{
    auto* cartao = new TPainelBS(this);
    cartao->setObjectName(QStringLiteral("pnLista"));
    DefinirAlinhamento(cartao, alClient);
    DefinirMargens(cartao, QMargins(14, 8, 14, 8));
    cartao->ComoCartao(CorPagina);
    grade = new TGradeBS(cartao);
    grade->setObjectName(QStringLiteral("grdLista"));
    DefinirAlinhamento(grade, alClient);
    DefinirMargens(grade, QMargins(10, 10, 10, 10));
    grade->setFrameShape(QFrame::NoFrame);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->SetModelo(gmLista);
    grade->SetReadOnly(true);
    grade->SetEdicao(false);
    grade->SetBotaoIncluir(false);
    grade->SetTextoVazio(QStringLiteral("Nenhum lançamento nesta lista"));
    AplicarVisualGrade(grade);
    grade->verticalHeader()->hide();
}

void TFrmCardex::LigarSinais()
{
    // `iCodProd` is read at the click, not when connecting, so a code set later is the one
    // reloaded.
    connect(btnAtualizar, &TBotaoBS::OnClick, this, [this] { Executar([this] { AbrirQuerys(iCodProd); }); });
    connect(btnVerDanfe, &TBotaoBS::OnClick, this, [this] { Executar([this] { btnVerDanfeClick(); }); });
    connect(btnImprimir, &TBotaoBS::OnClick, this, [this] { Executar([this] { GerarRelatorioHTML(); }); });
    connect(btnFechar, &TBotaoBS::OnClick, this, &QDialog::reject);
    connect(abas, &TAbasBS::OnTrocar, this, [this] {
        // TrocouAba itself may set the tab index; without this test that change would call it a
        // second time.
        if (d->montado)
            TrocouAba(abas->Indice());
    });
    connect(grade, &TGradeBS::OnDesenharCelula, this,
            [this](QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State estado) {
                PintarSituacao(p, r, i, estado);
            });
}

// GradeDesenha: the status columns as badges over the row's highlight.
void TFrmCardex::PintarSituacao(QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State estado)
{
    // The grid may have no model while no list is bound.
    const db::Campo* campo =
        grade->ModeloDosDados() ? grade->ModeloDosDados()->campoDaColuna(i.column()) : nullptr;
    if (!campo || FonteVaziaDaGrade(grade))
        return;
    // The purchase list calls its status STATUS, the two note lists SITUACAO.
    if (campo->nome() != QLatin1String("SITUACAO") && campo->nome() != QLatin1String("STATUS"))
        return;
    // Read by row number, so painting the visible rows does not move the list's cursor.
    const QString texto = campo->conjunto().valorEm(i.row(), campo->indice()).comoTexto().trimmed();
    if (texto.isEmpty())
        return;
    // The whole cell is repainted first, because the badge may cover only part of it.
    PintarFundoLinhaComRealce(*p, grade, r, i.column(), grade->LinhaEmNegrito(),
                              CelulaNaLinhaAtual(grade, r, estado));
    const TCorRgb c = CorDoSeloHistorico(texto);
    QRect selo = r;
    // A cell 200 px wide gets a 112 px badge; one of 80 px is filled.
    selo.setWidth(std::min(r.width(), 112));
    PintarSeloNaCelula(*p, selo, texto.toUpper(), QColor(c.r, c.g, c.b));
}

TFrmCardex::~TFrmCardex()
{
    // The grid is a child widget and is destroyed by the base class, after `d` and its lists are
    // gone. Unbinding it here keeps it from holding a list that no longer exists.
    grade->DefinirConjunto(nullptr);
}

THistoricoProduto& TFrmCardex::Historico() const
{
    return *d->historico;
}

int TFrmCardex::Aba() const
{
    return abas->Indice();
}

// Runs at each show, so a dialog shown again reads the product's data afresh.
void TFrmCardex::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    PreencherCabecalho();
    AbrirQuerys(iCodProd);
    AlinharControles(this);
    d->rodape->Arrumar();
    // TrocouAba has already arranged the strip once, but AlinharControles may have changed its
    // width since.
    ArrumarTotais();
}

void TFrmCardex::PreencherCabecalho()
{
    // Shown again, the caller's caption counts, not the header built from it.
    if (!d->legenda)
        d->legenda = LBLNomeProd->text();
    d->cabecalho = CabecalhoDoHistorico(Dados->Transacao(), iCodProd, *d->legenda);
    LBLNomeProd->setText(d->cabecalho);
    LBLNomeProd->setToolTip(d->cabecalho);
    Cabecalho->SetSubtitulo(d->cabecalho);
}

// Reads everything again for `iCod` and stays on the current tab.
void TFrmCardex::AbrirQuerys(int iCod)
{
    // Unbound before the lists are closed, reopened and walked for the sums; TrocouAba at the end
    // binds the current one again.
    grade->DefinirConjunto(nullptr);
    d->historico->Abrir(iCod);
    const double cartoes[3] = {d->historico->CardCompras(), d->historico->CardVendas(), d->historico->CardPerdas()};
    for (int i = 0; i < 3; ++i)
        lblCartao[i]->setText(TextoQtdHistorico(cartoes[i]));
    FValor[0]->setText(TextoMoedaHistorico(d->historico->TotalCompras()));
    FValor[1]->setText(TextoMoedaHistorico(d->historico->TotalVendas()));
    TrocouAba(abas->Indice());
}

// Makes `aba` the current source, whether the tab was clicked, a card asks for it or the lists
// were just reloaded. It works on closed lists too, leaving the grid unbound.
void TFrmCardex::TrocouAba(int aba)
{
    // The fixed tables below are indexed with `aba` unchecked.
    if (aba < 0 || aba >= kFontesHistorico)
        return;
    // True when a card was clicked: the tab has to follow, and its signal is muted meanwhile. The
    // old flag value is put back rather than a plain true.
    if (abas->Indice() != aba) {
        const bool montado = d->montado;
        d->montado = false;
        abas->SetIndice(aba);
        d->montado = montado;
    }
    db::ConsultaDados& lista = d->historico->Lista(aba);
    if (lista.ativo())
        for (const auto& c : kColunas[aba]) {
            db::Campo* f = lista.acharCampo(QLatin1String(c.campo));
            if (!f)
                continue;
            f->definirTitulo(QString::fromUtf8(c.titulo));
            if (ComDuasCasas(aba, f->nome()))
                f->aoObterTexto = [](const db::Campo& x) {
                    // A null stays blank instead of reading as zero; 12.5 is shown as "12,50".
                    return x.nulo() ? QString() : FormatFloatBR(QStringLiteral(",0.00"), x.comoReal());
                };
        }
    // After the titles and formats, so the grid receives the fields already prepared.
    grade->DefinirConjunto(lista.ativo() ? &lista : nullptr);
    AlinharTitulosNumericos(grade);
    // With a row selected at once, F6 works without a click first.
    if (lista.ativo() && lista.quantidade() > 0)
        grade->selectRow(0);
    lblSecao->setText(d->historico->Resumo(aba));
    lblSecao->setToolTip(d->historico->Resumo(aba));
    const bool comDocumento = kDicas[aba] != nullptr;
    btnVerDanfe->setEnabled(comDocumento);
    btnVerDanfe->setToolTip(comDocumento ? QString::fromUtf8(kDicas[aba])
                                         : QStringLiteral("Só vale nas listas de Entrada XML, NF-e e NFC-e"));
    // The weights belong to the list just bound, so the widths are shared out anew at each change.
    AjustarColunas();
    ArrumarTotais();
}

void TFrmCardex::AjustarColunas()
{
    // With no list bound there are no columns to share the width among.
    if (grade->ModeloDosDados())
        DistribuirLarguras(grade, QLatin1String(kPesos[abas->Indice()]));
}

void TFrmCardex::ArrumarTotais()
{
    // Right-aligned pairs from 14 px off the edge: 6 px between caption and value, 24 between pairs.
    int x = d->totais->width() - 14;
    const int h = d->totais->height();
    // Runs from right to left, so sales is placed first and purchases to its left. On a strip 1000
    // wide with a 90 px value and a 50 px caption, the value starts at 986 - 90 = 896, the caption
    // at 890 - 50 = 840, and the next pair ends at 816.
    for (int i = 1; i >= 0; --i) {
        for (QLabel* l : {FValor[i], FRotulo[i]}) {
            l->adjustSize();
            x -= l->width();
            l->setGeometry(x, (h - l->height()) / 2, l->width(), l->height());
            x -= l == FValor[i] ? 6 : 24;
        }
    }
    // The loop has already taken 24 off past the last caption, so x + 24 is that caption's left
    // edge. With the edge at 676, x is 652 and the width 658: the summary runs from 6 to 664, 12
    // px short of the caption. It never gets narrower than 80.
    lblSecao->setGeometry(6, 0, std::max(80, x + 24 - 6 - 12), h);
}

// Hands the selected note's XML to the fiscal hook. Each obstacle is thrown as an Exception with
// its own message, so the method has to be called through Executar.
void TFrmCardex::btnVerDanfeClick()
{
    const int aba = abas->Indice();
    // The disabled button does not cover F6, which reaches this point on any tab.
    if (aba != fhEntradaXml && aba != fhNFe && aba != fhNFCe)
        throw Exception(
            QStringLiteral("Esta lista não tem documento fiscal para visualizar. Abra Entrada XML, NF-e ou NFC-e."));
    db::ConsultaDados& lista = d->historico->Lista(aba);
    // The grid's current row counts; without one, the list's own cursor stands in.
    const int linha = grade->currentIndex().isValid() ? grade->currentIndex().row() : lista.linhaAtual();
    const bool semLinha = !lista.ativo() || lista.quantidade() == 0 || linha < 0;
    // The hook is tested at the moment of use, after the XML has been found.
    auto imprimir = [](const QString& xml, const QString& situacao, const QString& tipo) {
        if (!LigacoesCardex().ImprimirNFe)
            throw Exception(QStringLiteral("O módulo fiscal não está carregado."));
        LigacoesCardex().ImprimirNFe(xml, situacao, tipo);
    };
    if (aba == fhEntradaXml) {
        if (semLinha)
            throw Exception(QStringLiteral("Escolha uma entrada por XML na lista antes de ver a DANFE."));
        // campo() reads the row under the cursor, so the cursor is brought to the chosen row
        // first.
        lista.irPara(linha);
        const qint64 compra = lista.campo(QStringLiteral("COD_COMPRA")).comoInteiro();
        LogPasso(kArea, QStringLiteral("kardex: ver DANFE"), QStringLiteral("compra ") + QString::number(compra));
        // The list holds no XML, so it is fetched by purchase and company. A purchase of another
        // company finds no row and gets the same message as one without XML.
        db::Consulta q(Dados->Transacao(),
                       QStringLiteral("select XML from COMPRA where FKEMPRESA = :EMP and ID = :COD"));
        q.param(QStringLiteral("EMP"), Dados->idEmpresa).param(QStringLiteral("COD"), compra).executar();
        if (q.vazia() || q.campo(QStringLiteral("XML")).nulo())
            throw Exception(QStringLiteral("Essa nota não possui arquivo XML vinculado!"));
        // The purchase list has no SITUACAO, so a fixed "2" goes along, the code the NF-e select
        // shows as 'Transmitida'.
        imprimir(q.campo(QStringLiteral("XML")).comoTexto(), QStringLiteral("2"), QStringLiteral("NFe"));
        return;
    }
    if (semLinha)
        throw Exception(QStringLiteral("Escolha uma nota na lista antes de visualizar."));
    lista.irPara(linha);
    const qint64 codigo = lista.campo(QStringLiteral("CODIGO")).comoInteiro();
    const bool nfce = aba == fhNFCe;
    // Only the NFC-e asks first, since it goes to the printer. Answering no ends quietly, without
    // an error.
    if (nfce) {
        const QString titulo = QStringLiteral("Reimprimir cupom");
        const QString texto = QStringLiteral("O cupom da NFC-e nº ") + QString::number(codigo)
                              + QStringLiteral(" vai sair na impressora. Confirma?");
        // `confirmar`, when set, answers in place of the dialog box.
        const bool sim = confirmar ? confirmar(titulo, texto) : Confirmar(titulo, texto);
        if (!sim)
            return;
    }
    // SITUACAO is read again from the master table because the hook gets the stored code, while
    // the list holds the word made from it.
    db::Consulta q(Dados->Transacao(),
                   nfce ? QStringLiteral("select XML, SITUACAO from NFCE_MASTER where CODIGO = :cod")
                        : QStringLiteral("select XML, SITUACAO from NFE_MASTER where CODIGO = :cod"));
    q.param(QStringLiteral("cod"), codigo).executar();
    const QString xml = q.vazia() ? QString() : q.campo(QStringLiteral("XML")).comoTexto();
    // A missing row and a blank XML stop here alike, so SITUACAO below is read from a row that
    // exists.
    if (xml.trimmed().isEmpty())
        throw Exception(QStringLiteral("Esta nota não tem o XML guardado e por isso não pode ser visualizada."));
    const QString tipo = nfce ? QStringLiteral("NFCe") : QStringLiteral("NFe");
    LogPasso(kArea, QStringLiteral("kardex: ver documento"), tipo + u' ' + QString::number(codigo));
    imprimir(xml, q.campo(QStringLiteral("SITUACAO")).comoTexto().trimmed(), tipo);
}

// Returns the file's path only when the Exibir hook showed it; with no movement, or when the
// report opens itself, the result is empty.
QString TFrmCardex::GerarRelatorioHTML()
{
    LogPasso(kArea, QStringLiteral("kardex: imprimir"), QStringLiteral("gerando o relatorio HTML"));
    LogPasso(kArea, QStringLiteral("kardex: imprimir"), QStringLiteral("montando o extrato do produto"));
    const auto tabela = d->historico->TabelaDoRelatorio();
    // True only when all seven lists are empty, as each movement gives one row.
    if (tabela->quantidade() == 0) {
        const QString titulo = QStringLiteral("Sem movimento");
        const QString texto = QStringLiteral("Este produto ainda não tem movimento para imprimir.");
        if (informar)
            informar(titulo, texto);
        else
            MostrarInfo(titulo, texto);
        return {};
    }
    TRelatorioHtml r(QStringLiteral("Histórico de Movimentação"), d->cabecalho);
    for (int i = 0; i < kFontesHistorico; ++i)
        if (!d->historico->Resumo(i).trimmed().isEmpty())
            r.AddInfo(d->historico->Resumo(i));
    // The table comes source by source, so the rows of one ORIGEM are already together. The field
    // names below must be those TabelaDoRelatorio creates.
    r.DefinirGrupo(QStringLiteral("ORIGEM"));
    r.AddGrupoColuna(QStringLiteral("Origem"), QStringLiteral("ORIGEM"), raEsquerda);
    r.AddColuna(QStringLiteral("Data"), QStringLiteral("DATA"), raCentro, QStringLiteral("data"));
    r.AddColuna(QStringLiteral("Documento"), QStringLiteral("DOCUMENTO"), raEsquerda);
    r.AddColuna(QStringLiteral("Cliente / Fornecedor"), QStringLiteral("PESSOA"), raEsquerda);
    r.AddColuna(QStringLiteral("Observação"), QStringLiteral("OBS"), raEsquerda);
    r.AddColuna(QStringLiteral("Entrada"), QStringLiteral("ENTRADA"), raDireita, QStringLiteral("qtd"), true);
    r.AddColuna(QStringLiteral("Saída"), QStringLiteral("SAIDA"), raDireita, QStringLiteral("qtd"), true);
    r.AddColuna(QStringLiteral("Vl. Unit."), QStringLiteral("UNITARIO"), raDireita, QStringLiteral("moeda"));
    r.AddColuna(QStringLiteral("Total R$"), QStringLiteral("TOTAL"), raDireita, QStringLiteral("moeda"), true);
    r.CarregarDataset(*tabela);
    LogInfo(kArea, QStringLiteral("kardex: imprimir"),
            QString::number(r.QtdLinhas()) + QStringLiteral(" lancamento(s) em ") + QString::number(r.QtdGrupos())
                + QStringLiteral(" origem(ns)"));
    if (!LigacoesRelatorioHtml().Exibir) {
        r.Abrir();
        return {};
    }
    const QString arquivo = r.GerarArquivo();
    LigacoesRelatorioHtml().Exibir(arquivo, r.Titulo(), {});
    return arquivo;
}

// Stops exceptions here, because Qt does not support them passing through its event loop. The
// error hook is preferred to the plain message box. Only types derived from std::exception are
// caught.
void TFrmCardex::Executar(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        if (GanchoErro())
            GanchoErro()->AoFalhar(this, e);
        else
            MostrarErro(QStringLiteral("Falha"), MensagemDaExcecao(e));
    }
}

bool TFrmCardex::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < 3; ++i) {
            // Climbs from the widget that got the click until it meets the card, so the two labels
            // lead to their card as well. Reaching the top without a match means another card or
            // none.
            QObject* o = alvo;
            while (o && o != d->cartoes[i])
                o = o->parent();
            if (o) {
                // CartaoClick
                TrocouAba(kCartoes[i].aba);
                // Handled: the event does not go on to the widget.
                return true;
            }
        }
    return QDialog::eventFilter(alvo, e);
}

// The function keys call the same actions as the footer buttons, inside Executar too. Keys not
// listed keep QDialog's own behaviour.
void TFrmCardex::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_F5:
        Executar([this] { AbrirQuerys(iCodProd); });
        return;
    case Qt::Key_F6:
        Executar([this] { btnVerDanfeClick(); });
        return;
    case Qt::Key_F7:
        Executar([this] { GerarRelatorioHTML(); });
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// Qt holds back the resize event of a hidden widget until it is shown, so the constructor's own
// resize does not get here before the grid and the strip exist.
void TFrmCardex::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    AjustarColunas();
    ArrumarTotais();
}

} // namespace kalvo
