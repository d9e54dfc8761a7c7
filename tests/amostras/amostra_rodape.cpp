// Renders footers (wide, narrowed with the "Mais" button, a bar of grouped blocks) and the open
// "Mais" menu to a PNG, for a look by eye.
//   amostra_rodape [arquivo.png]     (default /tmp/kalvo-rodape.png)

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QApplication>
#include <QPainter>

#include <cstdio>

using namespace kalvo;

namespace {

// Lays three footer strips on one page, grabs the page as an image and then paints two menus onto
// that image. The menus are grabbed apart because they are popups with a geometry of their own,
// not part of the page's picture. Tela makes a strip and Rodape fills it with six buttons; main
// uses the pair for a wide and a narrow footer and builds the third strip with CriarRodape and
// CriarBotao. The page must be shown and its events processed before the "Mais" button is asked
// for.
QWidget* Tela(QWidget* pagina, int y, int largura)
{
    auto* tela = new TPainelBS(pagina);
    tela->SetCorFundo(CorPagina);
    tela->setGeometry(20, y, largura, 110);
    return tela;
}

// The table holds just caption, group and function; style and tone are derived from the function.
// The buttons belong to the footer and get no position here.
TRodapeBS* Rodape(QWidget* tela)
{
    auto* r = new TRodapeBS(tela);
    const struct {
        const char* legenda;
        int grupo;
        TFuncaoBotao funcao;
    } botoes[] = {
        {"F2 · Novo", 1, fnNovo},         {"F3 · Alterar", 2, fnEditar},   {"F4 · Imprimir", 3, fnImprimir},
        {"F5 · Excluir", 3, fnExcluir},   {"F6 · Consultar", 3, fnConsultar}, {"ESC · Sair", 0, fnSair},
    };
    // Group and function before the caption: a button takes its place in its group once.
    for (const auto& b : botoes) {
        auto* botao = new TBotaoBS(r);
        botao->SetGrupo(b.grupo);
        botao->SetFuncao(b.funcao);
        botao->SetEstilo(EstiloDaFuncao(b.funcao));
        botao->SetTom(TomDaFuncao(b.funcao, false));
        botao->SetPadraoDaAcao(true);
        botao->SetLarguraAutomatica(true);
        botao->SetFocoTraco(true);
        botao->SetCaption(QString::fromUtf8(b.legenda));
        botao->show();
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString destino = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/kalvo-rodape.png");

    TPainelBS pagina;
    pagina.SetCorFundo(CorBranca);
    pagina.resize(1000, 640);

    // A strip is 110 high, so the tops at 20, 150 and 280 leave gaps of 20 between them.
    Rodape(Tela(&pagina, 20, 960));
    TRodapeBS* estreito = Rodape(Tela(&pagina, 150, 560));

    QWidget* barra = Tela(&pagina, 280, 960);
    TPainelBS* plano = CriarRodape(barra);
    const char* const formas[] = {"Dinheiro", "Cartão de crédito", "Cartão de débito", "PIX"};
    int grupo = 1;
    for (const char* f : formas) {
        TBotaoBS* b = CriarBotao(plano, QString::fromUtf8(f), QString(), ebPrimario, nullptr, tmSuave);
        // grupo counts the buttons from 1: the first three go to group 1 and the fourth, PIX, to
        // group 2.
        b->SetGrupo(grupo < 4 ? 1 : 2);
        ++grupo;
    }
    // Called after the loop because the groups are set only once the buttons exist.
    ArrumarBotoes(plano);

    pagina.show();
    QApplication::processEvents();

    TBotaoMais* mais = estreito->BotaoMais();
    QImage img = pagina.grab().toImage();
    // Without a "Mais" button the picture is still saved, just without its open menu.
    if (mais) {
        mais->Click();
        if (TFormMenuBS* popup = mais->Menu()->Popup()) {
            QApplication::processEvents();
            QPainter p(&img);
            // Both positions are in screen coordinates, so their difference is the place on the
            // page: a popup at (400, 230) over a page at (100, 50) is drawn at (300, 180).
            p.drawImage(popup->geometry().topLeft() - pagina.geometry().topLeft(), popup->grab().toImage());
        }
    }
    // A menu with a separator, a disabled row and the highlight, scrolled a little.
    TMenuBS opcoes;
    opcoes.Adicionar(QStringLiteral("Reimprimir o último cupom"), nullptr);
    opcoes.Adicionar(QStringLiteral("Abrir a gaveta"), nullptr);
    opcoes.Separar();
    opcoes.Adicionar(QStringLiteral("Trocar de usuário (sem permissão)"), nullptr, false);
    // Twelve plain rows make the menu long enough to have something to scroll.
    for (int i = 1; i <= 12; ++i)
        opcoes.Adicionar(QStringLiteral("Opção %1").arg(i), nullptr);
    opcoes.AbrirEm(600, 984 - 250);
    if (TMioloMenuBS* miolo = opcoes.Miolo()) {
        miolo->SetRealce(1);
        miolo->SetDesloc(20);
        QPainter p(&img);
        // Drawn at a fixed place, not where it opened: the last strip ends at 280 + 110 = 390, so
        // the menu lies below all the footers.
        p.drawImage(QPoint(620, 420), opcoes.Popup()->grab().toImage());
    }
    if (!img.save(destino)) {
        std::fprintf(stderr, "não consegui gravar %s\n", qPrintable(destino));
        return 1;
    }
    std::printf("%s\n", qPrintable(destino));
    return 0;
}
