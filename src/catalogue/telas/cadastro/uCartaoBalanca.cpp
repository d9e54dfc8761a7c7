/*
 * Builds the scale card of the product form: two fields bound to the product's dataset, a button
 * that generates the scale code, and a preview of the printed label. The button and the validity
 * field hand their work to functions that act on the record, then ask the preview to repaint. The
 * preview reads the code field at the moment it paints, so a repaint is enough to bring it up to
 * date. LigarCodigosDeBarras stands apart from the card and connects leaving a bar code field with
 * the checks on the record.
 */
#include "catalogue/telas/cadastro/uCartaoBalanca.h"

#include "catalogue/cadastro/uBalancaDoCadastro.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/rules/uCodigosProduto.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace kalvo {

namespace {

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

const QColor kCinza(0x6C, 0x75, 0x7D);
const QColor kEscuro(0x21, 0x25, 0x29);
const QColor kVermelho(0xDC, 0x35, 0x45);

QFont Fonte(int altura, bool negrito)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(altura);
    f.setBold(negrito);
    return f;
}

// A text whose cell starts at (x, topo).
int Escrever(QPainter& c, int x, int topo, const QString& texto)
{
    const QFontMetrics m(c.font());
    // drawText places the baseline, so the ascent is added to make topo the top edge of the text.
    c.drawText(QPoint(x, topo + m.ascent()), texto);
    // The width goes back to the caller, which uses it to size the red box and place the text
    // after it.
    return m.horizontalAdvance(texto);
}

int Largura(const QPainter& c, const QString& texto)
{
    return QFontMetrics(c.font()).horizontalAdvance(texto);
}

void Centrado(QPainter& c, int largura, int topo, const QString& texto)
{
    Escrever(c, (largura - Largura(c, texto)) / 2, topo, texto);
}

void ADireita(QPainter& c, int largura, int topo, const QString& texto)
{
    // Keeps a right margin of 12 pixels, matching the left one: with largura 208 and a text 50
    // wide, x is 146.
    Escrever(c, largura - 12 - Largura(c, texto), topo, texto);
}

void Caneta(QPainter& c, int altura, bool negrito, const QColor& cor)
{
    // Has to run before any measuring or drawing, since Largura and Escrever take the font from
    // the painter.
    c.setFont(Fonte(altura, negrito));
    c.setPen(cor);
}

QLabel* Rotulo(const QString& texto, QWidget* pai, int x, int y, int l, int a)
{
    auto* r = new QLabel(texto, pai);
    r->setGeometry(x, y, l, a);
    return r;
}

} // namespace

void PintarEtiquetaModelo(QPainter& c, int largura, const QString& codigoBalanca)
{
    const TEtiquetaModelo e = EtiquetaModeloBalanca(codigoBalanca);
    // Font, pen and brush change many times below; save and restore give the caller's painter back
    // as it came.
    c.save();
    c.setRenderHint(QPainter::TextAntialiasing);
    c.setBackgroundMode(Qt::TransparentMode);
    Caneta(c, 10, false, kCinza);
    Centrado(c, largura, 6, S("MERCADO EXEMPLO"));
    Caneta(c, 14, true, kEscuro);
    Centrado(c, largura, 20, S("PÃO FRANCÊS"));
    Caneta(c, 11, false, kEscuro);
    // The sample figures agree with each other: 0,212 kg at 4,99 is 1,05788, shown as R$ 1,06. A
    // change to one needs the others changed, the caption at the bottom included.
    Escrever(c, 12, 44, S("Peso (kg)  0,212"));
    ADireita(c, largura, 44, S("R$/kg  4,99"));
    Caneta(c, 10, false, kCinza);
    Escrever(c, 12, 66, S("Validade: 3 dias"));
    Caneta(c, 18, true, kEscuro);
    ADireita(c, largura, 58, S("R$ 1,06"));

    int x = 14;
    for (int k = 0; x < largura - 14; ++k) {
        // Bars for show, not a scannable encoding. Even steps are gaps and odd ones bars, each 1
        // to 3 pixels wide: at k = 1 a character '0' (48) gives 49 % 3 + 1 = 2. The step is never
        // 0, so the loop ends. Barras must have at least 13 characters, as at() does not allow an
        // index past the end.
        const int passo = (k + e.Barras.at(k % 13).unicode()) % 3 + 1;
        if (k % 2 == 1)
            c.fillRect(QRect(x, 88, passo, 122 - 88), kEscuro);
        x += passo;
    }

    Caneta(c, 12, true, kVermelho);
    const int w = Escrever(c, 14, 126, e.Prefixo + u' ' + e.Codigo);
    c.setBrush(Qt::NoBrush);
    // The box follows the measured text. QRect includes both corners, hence the - 1: for w = 60 it
    // runs from x 11 to 76.
    c.drawRect(QRect(QPoint(11, 124), QPoint(w + 17 - 1, 143 - 1)));
    Caneta(c, 12, false, kEscuro);
    // Characters 6 to 11 of the bar code, then number 12, the last, set apart as the check digit.
    Escrever(c, w + 24, 126, e.Barras.mid(6, 6) + QStringLiteral("  ") + e.Barras.mid(12, 1));
    // The stand-in font is wider than the original: the two captions shrink a point rather
    // than run into each other.
    const QString legenda = S("prefixo + código");
    const QString valor = S("valor (R$ 1,06)  |  dígito");
    int altura = 10;
    // Tries sizes 10, 9 and 8. The font is set only inside the loop, so if none fits, the captions
    // are drawn at 8. At a width of 208 the two may take 176 pixels together, which leaves 6
    // between them.
    for (; altura > 7; --altura) {
        Caneta(c, altura, false, kCinza);
        if (14 + Largura(c, legenda) + 6 <= largura - 12 - Largura(c, valor))
            break;
    }
    Escrever(c, 14, 148, legenda);
    ADireita(c, largura, 148, valor);
    c.restore();
}

// Only a reference to cadastro is kept, so it must outlive the card. Children sit at fixed
// coordinates, which the fixed size of 520 by 212 is there to hold.
TCartaoBalanca::TCartaoBalanca(TCadastroProduto& cadastro, QWidget* pai) : TPainelBS(pai), FCadastro(cadastro)
{
    setObjectName(QStringLiteral("cardBalanca"));
    ComoCartao(QColor(0xF4, 0xF6, 0xF8));
    SetCorFundo(Qt::white);
    SetRaio(7);
    setFixedSize(520, 212);
    db::ConsultaDados& p = cadastro.qryProdutos();

    QLabel* titulo = Rotulo(S("Etiqueta e carga da balança"), this, 12, 8, 290, 20);
    QFont ft = titulo->font();
    ft.setBold(true);
    titulo->setFont(ft);

    Rotulo(S("Código da balança (prefixo + código)"), this, 12, 34, 280, 16);
    edtPrefixoBalanca = new TEditDB(this);
    edtPrefixoBalanca->setObjectName(QStringLiteral("edtPREFIXO_BALANCA"));
    edtPrefixoBalanca->SetDataField(QStringLiteral("PREFIXO_BALANCA"));
    edtPrefixoBalanca->SetDataSource(&p);
    edtPrefixoBalanca->setMaxLength(8);
    edtPrefixoBalanca->setGeometry(12, 52, 160, 26);
    edtPrefixoBalanca->setToolTip(S("Requer a etiqueta da balança configurada na Central de Configurações (Estoque e "
                                    "produtos). Só entra na carga o produto com este campo preenchido."));
    // Typed in upper case.
    connect(edtPrefixoBalanca, &QLineEdit::textEdited, this, [this](const QString& t) {
        // textEdited fires only for the user's typing, so the setText below does not call this
        // handler again. setText moves the cursor to the end, which would disturb typing in the
        // middle of the code, so its position is put back.
        if (t == t.toUpper())
            return;
        const int cursor = edtPrefixoBalanca->cursorPosition();
        edtPrefixoBalanca->setText(t.toUpper());
        edtPrefixoBalanca->setCursorPosition(cursor);
    });

    cxButton4 = new TBotaoBS(this);
    cxButton4->setObjectName(QStringLiteral("cxButton4"));
    cxButton4->SetCaption(S("Gerar automático"));
    cxButton4->setToolTip(S("Gera o código de barras da balança para este produto"));
    cxButton4->setGeometry(178, 52, 120, 26);
    connect(cxButton4, &TBotaoBS::OnClick, this, [this] { cxButton4Click(); });

    Rotulo(S("Dias de validade"), this, 12, 86, 160, 16);
    ValidadeBal = new TEditDB(this);
    ValidadeBal->setObjectName(QStringLiteral("ValidadeBal"));
    ValidadeBal->SetDataField(QStringLiteral("VALIDADE_BAL"));
    ValidadeBal->SetDataSource(&p);
    ValidadeBal->setGeometry(12, 104, 80, 26);
    ValidadeBal->installEventFilter(this);
    // Through the owner form, which cuts its fields' exits when it goes (the record goes first).
    QObject* dono = pai ? static_cast<QObject*>(pai) : this;
    // The context object decides how long the connection lives; without a parent, the card itself
    // takes that role.
    connect(ValidadeBal, &QLineEdit::editingFinished, dono, [this] { ValidadeBalExit(); });

    QLabel* nota = Rotulo(S("A etiqueta traz: prefixo 2 + código de 5 dígitos + valor ou peso + dígito verificador. O "
                            "Kalvo lê o código e acha o produto."),
                          this, 12, 138, 286, 62);
    nota->setWordWrap(true);
    nota->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    nota->setStyleSheet(QStringLiteral("color: #6C757D"));

    pnlEtiquetaModelo = new TPainelBS(this);
    pnlEtiquetaModelo->setObjectName(QStringLiteral("pnlEtiquetaModelo"));
    pnlEtiquetaModelo->SetCartao(true);
    pnlEtiquetaModelo->SetCorAtras(Qt::white);
    pnlEtiquetaModelo->SetCorFundo(Qt::white);
    pnlEtiquetaModelo->SetCorBorda(kCinza);
    pnlEtiquetaModelo->SetRaio(4);
    pnlEtiquetaModelo->setGeometry(306, 18, 208, 176);
    connect(pnlEtiquetaModelo, &TPainelBS::OnPintar, this, [this](QPainter* c) {
        PintarEtiquetaModelo(*c, pnlEtiquetaModelo->width(), edtPrefixoBalanca->text());
    });
    // The field's text changes with every keystroke and with every record shown.
    connect(edtPrefixoBalanca, &QLineEdit::textChanged, pnlEtiquetaModelo, qOverload<>(&QWidget::update));
}

void TCartaoBalanca::cxButton4Click()
{
    GerarCodigoBalancaAutomatico(FCadastro);
    pnlEtiquetaModelo->update();
}

void TCartaoBalanca::ValidadeBalExit()
{
    // The limit is applied to the record, not to the text in the field.
    LimitarValidadeBalanca(FCadastro.qryProdutos());
    pnlEtiquetaModelo->update();
}

bool TCartaoBalanca::eventFilter(QObject* o, QEvent* e)
{
    if (o == ValidadeBal && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Arrows carry no text, and Tab, Enter and Backspace carry control characters, so they all
        // skip the test. Other characters are swallowed unless TeclaDaValidadeBalanca accepts
        // them.
        const QString t = k->text();
        // Only digits and backspace; moving and leaving keys pass.
        if (!t.isEmpty() && t.at(0).isPrint() && !TeclaDaValidadeBalanca(t.at(0)))
            return true;
    }
    return TPainelBS::eventFilter(o, e);
}

void LigarCodigosDeBarras(QObject* dono, TCadastroProduto& cadastro, TEditDB* codBarra, TEditDB* codBarraCaixa,
                          const std::vector<TEditDB*>& outros)
{
    // Copied into each connection below, but it holds cadastro by reference and the field by
    // pointer, so both must outlive those connections.
    const auto sair = [&cadastro, codBarra] {
        QString texto = codBarra->text();
        SairDoCodigoDeBarras(cadastro.qryProdutos(), texto);
        // The exit routine may alter the text. It is written back only when it differs, which
        // avoids needless change signals and cursor jumps.
        if (codBarra->text() != texto)
            codBarra->setText(texto);
    };
    QObject::connect(codBarra, &QLineEdit::editingFinished, dono, sair);
    // Leaving one of these fields checks codBarra again, not the field just left.
    for (TEditDB* e : outros)
        QObject::connect(e, &QLineEdit::editingFinished, dono, sair);
    // The box code has an exit routine of its own and runs only when its own field is left.
    // editingFinished comes with Enter as well as with loss of focus, so the routine may run more
    // than once on the same text.
    QObject::connect(codBarraCaixa, &QLineEdit::editingFinished, dono, [&cadastro, codBarraCaixa] {
        QString texto = codBarraCaixa->text();
        SairDoCodigoDeBarrasDaCaixa(cadastro.qryProdutos(), texto);
        if (codBarraCaixa->text() != texto)
            codBarraCaixa->setText(texto);
    });
}

} // namespace kalvo
