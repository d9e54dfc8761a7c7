// Renders a page of the theme kit (every button style and tone, the button states, a block,
// sibling colours, glyph buttons, a title strip and a balloon) to a PNG, for a look by eye.
//   amostra_tema [arquivo.png]     (default /tmp/kalvo-tema.png)

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDicaBS.h"
#include "shell/theme/base/uFaixaTituloBS.h"
#include "shell/theme/base/uPainelBS.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cstdio>

using namespace kalvo;

namespace {

// Lays out the button styles, states, colours and other pieces of the theme kit on one page and
// saves a grab of it. The helpers make a label or a button at a given place, or send fake mouse
// events that put a widget in the hovered or pressed state. main fills two cards from top to
// bottom, shows the page, gives the focus to one button and only then grabs it. The widgets belong
// to their parents, so nothing is deleted by hand.
const char* const kEstilos[] = {"ebSecundario", "ebPrimario", "ebPerigo", "ebSucesso", "ebAviso", "ebInfo",
                                "ebNeutro", "ebAmarelo", "ebCiano", "ebRoxo", "ebTeal", "ebLaranja"};
// The position in this list and in kEstilos is the number main casts to TTomBotao and
// TEstiloBotao. The order must follow the enums, or a label would name another tone or style than
// the one drawn beside it; the loops count to 4 and 12.
const char* const kTons[] = {"tmCheio", "tmContorno", "tmSuave", "tmClaro"};

// The size is set in pixels, so that the text keeps to its 20 pixel row whatever the screen's
// resolution.
QLabel* Rotulo(QWidget* pai, const QString& texto, int x, int y, int w = 120)
{
    auto* r = new QLabel(texto, pai);
    r->setGeometry(x, y, w, 20);
    QFont f = r->font();
    f.setPixelSize(12);
    r->setFont(f);
    return r;
}

// Takes only a width; the height is left to the button. Style, tone and colour stay at their
// defaults until the caller sets them.
TBotaoBS* Botao(QWidget* pai, const QString& legenda, int x, int y, int w = 110)
{
    auto* b = new TBotaoBS(pai);
    b->SetCaption(legenda);
    b->PorCorpoEm(x, y, w);
    return b;
}

// Makes the widget believe that the pointer has entered it, without moving a real cursor.
// sendEvent delivers at once, so the event can live on the stack.
void Sobre(QWidget* w)
{
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w, &e);
}

// Enters first, as a real pointer would before a click. No release follows, so the button is still
// down when the page is grabbed.
void Pressionar(QWidget* w)
{
    Sobre(w);
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString destino = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/kalvo-tema.png");

    TPainelBS pagina;
    pagina.SetCorFundo(CorPagina);
    pagina.resize(1260, 860);
    CriarCabecalho(&pagina, QStringLiteral("Amostra do tema"),
                   QStringLiteral("Cada estilo de botão em cada tom, os estados de um botão, um bloco, as cores "
                                  "distintas entre irmãos, os botões de glifo, a faixa de título e o balão de dica."));

    // Styles by tone.
    auto* estilos = new TPainelBS(&pagina);
    estilos->ComoCartao(CorPagina);
    estilos->setGeometry(16, 90, 640, 750);
    // Columns are 126 apart for buttons 110 wide, a gap of 16; the last one ends at 130 + 3 * 126
    // + 110 = 618, inside the card's 640.
    for (int t = 0; t < 4; ++t)
        Rotulo(estilos, kTons[t], 130 + t * 126, 14);
    for (int e = 0; e < 12; ++e) {
        // Rows are 58 apart, so the twelfth starts at 40 + 11 * 58 = 678, inside the card's 750.
        const int y = 40 + e * 58;
        Rotulo(estilos, kEstilos[e], 16, y + 12, 110);
        for (int t = 0; t < 4; ++t) {
            auto* b = Botao(estilos, QStringLiteral("Ação"), 130 + t * 126, y, 110);
            b->SetEstilo(TEstiloBotao(e));
            b->SetTom(TTomBotao(t));
        }
    }

    auto* outros = new TPainelBS(&pagina);
    outros->ComoCartao(CorPagina);
    outros->setGeometry(672, 90, 572, 750);

    // States of "Gravar".
    Rotulo(outros, QStringLiteral("parado · sobre · pressionado · desabilitado"), 16, 14, 400);
    const char* const estados[] = {"parado", "sobre", "pressionado", "desabilitado"};
    TBotaoBS* gravar[4];
    for (int i = 0; i < 4; ++i) {
        gravar[i] = Botao(outros, QStringLiteral("Gravar"), 16 + i * 132, 40, 120);
        gravar[i]->SetEstilo(ebSucesso);
        gravar[i]->setObjectName(QString::fromLatin1(estados[i]));
    }
    // The first button is left alone as the resting state; the other three are each put in the
    // state that the label names.
    Sobre(gravar[1]);
    Pressionar(gravar[2]);
    gravar[3]->setEnabled(false);

    Rotulo(outros, QStringLiteral("bloco (Grupo), o do meio com o anel de foco"), 16, 100, 400);
    const TLugarNoBloco lugares[] = {lbPrimeiro, lbMeio, lbUltimo};
    const char* const bloco[] = {"F2 · Novo", "F3 · Alterar", "F4 · Imprimir"};
    TBotaoBS* meio = nullptr;
    for (int i = 0; i < 3; ++i) {
        // The step equals the width, 118, so the three buttons touch and read as one block. The
        // separate buttons further down are 100 wide with a step of 108.
        auto* b = Botao(outros, QString::fromUtf8(bloco[i]), 16 + i * 118, 126, 118);
        if (i == 1)
            meio = b;
        b->SetEstilo(ebPrimario);
        b->SetTom(tmSuave);
        b->SetLugar(lugares[i]);
    }

    Rotulo(outros, QStringLiteral("cores distintas entre irmãos (Gravar, Salvar, Confirmar; dois Excluir)"), 16, 186, 540);
    const char* const irmaos[] = {"F2 · Gravar", "Salvar", "Confirmar", "Excluir", "Excluir"};
    for (int i = 0; i < 5; ++i) {
        auto* b = Botao(outros, QString::fromUtf8(irmaos[i]), 16 + i * 108, 212, 100);
        // No style is set here: the colours come from the action defaults and from the siblings,
        // which is why the five share one parent and two captions repeat.
        b->SetPadraoDaAcao(true);
    }

    Rotulo(outros, QStringLiteral("paleta (Cor) com tmCheio e tmClaro · secundário sem cor"), 16, 272, 540);
    const TCorBS cores[] = {cbInfo, cbWarning, cbOrange, cbIndigo, cbNavy};
    for (int i = 0; i < 5; ++i) {
        auto* b = Botao(outros, QStringLiteral("Cor"), 16 + i * 108, 298, 100);
        b->SetCor(cores[i]);
        auto* c = Botao(outros, QStringLiteral("Claro"), 16 + i * 108, 352, 100);
        c->SetTom(tmClaro);
        // The first light button gets no colour and shows the plain secondary look; the other four
        // repeat the colour of the button above them.
        c->SetCor(i == 0 ? cbNenhuma : cores[i]);
    }

    Rotulo(outros, QStringLiteral("vertical · glifo · botões de glifo (claro, sobre, escuro)"), 16, 412, 540);
    auto* vertical = new TBotaoBS(outros);
    vertical->SetCaption(QStringLiteral("Vertical"));
    vertical->SetEstilo(ebRoxo);
    vertical->setGeometry(16, 438, 46, 140);
    vertical->SetVertical(true);
    // In a panel of its own, so that its action colour stays out of the siblings above.
    auto* caixaGlifo = new TPainelBS(outros);
    caixaGlifo->setGeometry(76, 438, 132, 54);
    auto* comGlifo = Botao(caixaGlifo, QStringLiteral("Buscar"), 4, 4, 120);
    // A code point from Unicode's private use area, which has a shape only in a font that defines
    // it.
    comGlifo->SetGlifo(QString(QChar(0xE721)));
    comGlifo->SetPadraoDaAcao(true);
    auto* x1 = new TBotaoIcone(outros);
    x1->move(220, 450);
    auto* x2 = new TBotaoIcone(outros);
    x2->move(260, 450);
    // One glyph button is at rest and the next is hovered; the pair on the dark panel repeats
    // this, for comparison.
    Sobre(x2);
    auto* escuro = new TPainelBS(outros);
    escuro->SetCorFundo(CorHex(0x1D2D4C));
    escuro->setGeometry(300, 440, 100, 50);
    auto* x3 = new TBotaoIcone(escuro);
    // Relative to the dark panel, not to the card.
    x3->move(10, 10);
    auto* x4 = new TBotaoIcone(escuro);
    x4->move(50, 10);
    Sobre(x4);

    // Title strip and a balloon painted over the card.
    auto* quadro = new TPainelBS(outros);
    quadro->setGeometry(80, 520, 470, 210);
    quadro->SetCorFundo(CorBranca);
    auto* faixa = new TFaixaTituloBS(quadro);
    faixa->SetTitulo(QStringLiteral("Fechamento do caixa"));
    faixa->SetSubtitulo(QStringLiteral("Confira os valores contados antes de confirmar o fechamento."));
    auto* limpar = Botao(quadro, QString(), 210, 160, 40);
    limpar->SetHint(QStringLiteral("Limpar"));
    // The balloon is painted on the panel itself, so the page's grab includes it. The button is
    // captured by pointer and lives as long as the panel, its parent.
    QObject::connect(quadro, &TPainelBS::OnPintar, quadro, [limpar](QPainter* p) {
        const QString dica = QStringLiteral("Limpar o campo e começar de novo");
        const QSize s = TDicaBS::Medir(dica);
        // Centres the balloon over the button and lets it overlap the button's top by 4 pixels.
        // For a button at x 210 and 40 wide, a balloon 200 wide starts at 210 + (40 - 200) / 2 =
        // 130.
        TDicaBS::Pintar(*p, QRect(QPoint(limpar->x() + (limpar->width() - s.width()) / 2,
                                         limpar->y() - s.height() + 4), s), dica);
    });

    pagina.show();
    pagina.activateWindow();
    QApplication::processEvents();
    // Left until the window is shown and asked to become active, since a widget in an inactive
    // window does not hold the keyboard focus and the ring would be missing.
    meio->setFocus();
    const QImage img = pagina.grab().toImage();
    if (!img.save(destino)) {
        std::fprintf(stderr, "não consegui gravar %s\n", qPrintable(destino));
        return 1;
    }
    std::printf("%s\n", qPrintable(destino));
    return 0;
}
