/*
 * Draws and runs the small card that asks in which layout to print. Each option paints itself from
 * one hover flag that the enter and leave events flip, and a left click released on it calls its
 * handler. The card passes that call on to its own callbacks and does not hide itself afterwards:
 * whoever handles the choice must call Esconder. The card is built once and then shown and hidden
 * as a child of its parent.
 */
#include "nfe_form/tela/uEscolhaImpressaoNFe.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace kalvo {

namespace {

constexpr QColor kBordaPainel = CorHex(0x6C767D);
constexpr QColor kBordaOpcao = CorHex(0xDEE5E6);
constexpr QColor kFundoSobre = CorHex(0xF8F8F9);
constexpr QColor kBordaSobre = CorHex(0x0D6EFD);
const QString kGlifoImpressora = QString(QChar(0xE749));
const QString kGlifoChevron = QString(QChar(0xE76C));
constexpr int kAlturaCabecalho = 62;

} // namespace

TOpcaoImpressaoNFe::TOpcaoImpressaoNFe(QWidget* pai, const QString& titulo, const QString& descricao)
    : QWidget(pai), FTitulo(titulo), FDescricao(descricao)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QColor TOpcaoImpressaoNFe::CorFundo() const
{
    return FSobre ? kFundoSobre : CorBranca;
}
QColor TOpcaoImpressaoNFe::CorBorda() const
{
    return FSobre ? kBordaSobre : kBordaOpcao;
}

void TOpcaoImpressaoNFe::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PintarRetanguloArredondado(p, rect(), 5, CorFundo(), CorBorda());
    const QRect icone(14, 14, 40, 40);
    PintarRetanguloArredondado(p, icone, 6, CorRealceLista, Qt::transparent);
    if (TemFonteGlifos()) {
        p.setFont(FonteDeGlifos(18));
        p.setPen(CorFoco);
        p.drawText(icone, Qt::AlignCenter, kGlifoImpressora);
        p.setPen(CorTextoSecundario);
        p.drawText(QRect(width() - 40, 0, 30, height()), Qt::AlignCenter, kGlifoChevron);
    }
    QFont f = FonteDoTema(15, true);
    p.setFont(f);
    p.setPen(CorTexto);
    // The text box starts at 72, past the icon square that ends at 54, and stops 48 pixels short
    // of the right edge, clear of the chevron. On an option 518 wide it covers 72 to 470, while
    // the chevron's box starts at 478.
    p.drawText(QRect(72, 13, width() - 120, 22), Qt::AlignLeft | Qt::AlignVCenter, FTitulo);
    p.setFont(FonteDoTema(12));
    p.setPen(CorTextoSecundario);
    p.drawText(QRect(72, 38, width() - 120, 18), Qt::AlignLeft | Qt::AlignVCenter, FDescricao);
}

void TOpcaoImpressaoNFe::enterEvent(QEnterEvent*)
{
    FSobre = true;
    update();
}

void TOpcaoImpressaoNFe::leaveEvent(QEvent*)
{
    FSobre = false;
    update();
}

void TOpcaoImpressaoNFe::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt sends the release to the widget that took the press, even when the pointer has left it,
    // so the rect test lets the user drag off the option to cancel. An option with no handler
    // ignores the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && AoClicar)
        AoClicar();
}

TEscolhaImpressaoNFe::TEscolhaImpressaoNFe(QWidget* pai) : TPainelBS(pai)
{
    setObjectName(QStringLiteral("pnEscolhaImpressao"));
    SetCartao(true);
    SetCorFundo(CorBranca);
    SetCorBorda(kBordaPainel);
    SetRaio(8);
    setFont(FonteDoTema(12));
    const int altura = kAlturaCabecalho + 244;
    resize(560, altura);
    auto* titulo = new QLabel(QStringLiteral("Imprimir a NF-e"), this);
    titulo->setFont(FonteDoTema(17, true));
    titulo->setGeometry(18, 12, 500, 24);
    auto* linha = new QLabel(QStringLiteral("Escolha o formato do DANFE desta nota."), this);
    linha->setFont(FonteDoTema(12));
    linha->setStyleSheet(QStringLiteral("color:#6C757D"));
    linha->setGeometry(18, 38, 500, 18);

    FOpImpNormal = new TOpcaoImpressaoNFe(this, QStringLiteral("Normal"),
                                          QStringLiteral("DANFE completo, em retrato, com todos os quadros da nota."));
    FOpImpNormal->setObjectName(QStringLiteral("opImpNormal"));
    FOpImpNormal->setGeometry(18, kAlturaCabecalho + 14, 518, 68);
    FOpImpNormal->AoClicar = [this] {
        if (AoNormal)
            AoNormal();
    };
    FOpImpSimples = new TOpcaoImpressaoNFe(this, QStringLiteral("Simplificado"),
                                           QStringLiteral("Modelo reduzido, com os campos essenciais da nota."));
    FOpImpSimples->setObjectName(QStringLiteral("opImpSimplificado"));
    FOpImpSimples->setGeometry(18, kAlturaCabecalho + 92, 518, 68);
    FOpImpSimples->AoClicar = [this] {
        if (AoSimplificado)
            AoSimplificado();
    };

    FRodapeImp = new TPainelBS(this);
    FRodapeImp->setObjectName(QStringLiteral("pnRodapeImpressao"));
    FRodapeImp->SetCorFundo(CorRodape);
    FRodapeImp->SetLinhaTopo(true);
    // The footer sits one pixel inside the card, 1 to 559 across and 246 to 305 down in a card of
    // 560 by 306, so the card's border stays visible around it.
    FRodapeImp->setGeometry(1, altura - 60, 558, 59);
    FBtFecharImp = CriarBotaoFuncao(FRodapeImp, QStringLiteral("Fechar"), QStringLiteral("Fecha esta escolha (Esc)"),
                                    fnCancelar, [this] { Esconder(); });
    FBtFecharImp->setObjectName(QStringLiteral("btFecharImpressao"));
    FBtFecharImp->setGeometry(558 - 14 - 120, 11, 120, 38);
    // A child hidden explicitly stays hidden when its parent is shown, so the card does not appear
    // together with the form.
    hide();
}

void TEscolhaImpressaoNFe::Mostrar()
{
    // The position is worked out at each call, in the parent's coordinates: in a parent of 1000 by
    // 700 the card goes to 220, 197. It does not follow a resize while open.
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
    show();
    raise();
}

void TEscolhaImpressaoNFe::Esconder()
{
    hide();
    if (QWidget* p = parentWidget())
        p->update(geometry());
}

} // namespace kalvo
