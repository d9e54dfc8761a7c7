// Writes a sample report page and, through the viewer on Qt WebEngine, its A4 and 80 mm PDFs
// and a screenshot, into the folder given (default: the current one), for a look by eye.

#include "base/Programa.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/uRelatorioHtml.h"
#include "shell/web/uVisualizadorHtml.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace kalvo;

// Builds a report from an in-memory table, has it written to an HTML file, opens that file in the
// viewer and saves what the viewer shows and prints. The hooks for company, logo and user are
// filled before the report exists, and the table is loaded after the columns and the group are
// defined. Loading and PDF printing are asynchronous, so one local event loop is run again for
// each wait and a signal or a timer ends it.
int main(int argc, char** argv)
{
    // Qt reads this attribute when the application object is built, so it has to be set before the
    // next line; Qt WebEngine needs the shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Made absolute and ended with a slash, since the file names below are appended to it as plain
    // text.
    const QString saida = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()).absolutePath() + u'/';
    DefinirPastaDoPrograma(saida);

    QImage logo(160, 48, QImage::Format_ARGB32);
    logo.fill(QColor("#2c3e50"));
    {
        // The block ends the painter before the image is saved; an image should not be read while
        // a painter is still active on it.
        QPainter p(&logo);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Noto Sans"), 16, QFont::Bold));
        p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("BOA VISTA"));
    }
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    logo.save(&b, "PNG");

    auto& l = LigacoesRelatorioHtml();
    l.Empresa = [] { return std::make_optional(std::make_pair(QStringLiteral("Mercado Boa Vista & Filhos Ltda"),
                                                              QStringLiteral("12.345.678/0001-90"))); };
    // The lambda holds its own copy of the PNG bytes, so the hook does not depend on the local
    // variable.
    l.Logo = [png] { return std::make_optional(png); };
    l.Usuario = [] { return QStringLiteral("Ana"); };
    l.MostrarEspera = [](const QString&) {};
    l.FecharEspera = [] {};

    db::TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("PEDIDO"), db::TipoCampo::Inteiro);
    t.adicionarCampo(QStringLiteral("CLIENTE"), db::TipoCampo::Texto, 60);
    t.adicionarCampo(QStringLiteral("PRODUTO"), db::TipoCampo::Texto, 60);
    t.adicionarCampo(QStringLiteral("QTD"), db::TipoCampo::Real);
    t.adicionarCampo(QStringLiteral("VALOR"), db::TipoCampo::Decimal, 15, -2);
    t.adicionarCampo(QStringLiteral("DATA"), db::TipoCampo::Data);
    t.abrir();
    const char* produtos[] = {"Arroz 5 kg", "Feijão carioca 1 kg", "Óleo de soja 900 ml", "Café <torrado> 500 g"};
    for (int i = 0; i < 10; ++i) {
        t.acrescentar();
        // Integer division makes the groups: rows 0 to 2 are order 1001, 3 to 5 are 1002, 6 to 8
        // are 1003 and row 9 alone is 1004. That gives the 4 orders of the summary below, and the
        // rows of an order stay together for the grouping.
        t.campo(QStringLiteral("PEDIDO")).definir(1001 + i / 3);
        // Only rows 3 to 5, order 1002, get this customer. Its ampersand, like the angle brackets
        // in one of the products, shows whether the page escapes text.
        t.campo(QStringLiteral("CLIENTE")).definir(i / 3 == 1 ? QStringLiteral("José & Maria") : QStringLiteral("Consumidor Final"));
        t.campo(QStringLiteral("PRODUTO")).definir(QString::fromUtf8(produtos[i % 4]));
        t.campo(QStringLiteral("QTD")).definir(1.5 * (i % 3 + 1));
        // Whole cents with the remainder dropped: row 0 is 123456, or 1234.56, and row 6 is 123456
        // / 7 = 17636, or 176.36.
        t.campo(QStringLiteral("VALOR")).definirMoeda(Currency::FromScaled(123456 / (i + 1), -2));
        t.campo(QStringLiteral("DATA")).definir(QDate(2025, 12, 1 + i));
        t.gravar();
    }
    TRelatorioHtml r(QStringLiteral("Vendas por pedido"), QStringLiteral("Período de 01/12/2025 a 31/12/2025"));
    r.ComLogo = true;
    r.ContatoEmpresa = QStringLiteral("(91) 3222-1000");
    r.RotuloAssinatura = QStringLiteral("Conferido por");
    r.AddColuna(QStringLiteral("Data"), QStringLiteral("DATA"), raCentro, QStringLiteral("data"));
    r.AddColuna(QStringLiteral("Produto"), QStringLiteral("PRODUTO"));
    r.AddColuna(QStringLiteral("Qtd"), QStringLiteral("QTD"), raDireita, QStringLiteral("qtd"), true);
    r.AddColuna(QStringLiteral("Valor"), QStringLiteral("VALOR"), raDireita, QStringLiteral("moeda"), true);
    r.DefinirGrupo(QStringLiteral("PEDIDO"));
    r.AddGrupoColuna(QStringLiteral("Pedido"), QStringLiteral("PEDIDO"));
    r.AddGrupoColuna(QString(), QStringLiteral("CLIENTE"));
    r.AddInfo(QStringLiteral("Somente pedidos concluídos"));
    r.CarregarDataset(t);
    r.AddResumo(QStringLiteral("Pedidos"), 4.0);
    r.AddResumo(QStringLiteral("Total geral"), Currency::FromScaled(350000, -2), true);
    const QString arquivo = r.GerarArquivo();

    TfrmVisualizadorHtml f(arquivo, r.Titulo());
    QEventLoop laco;
    // Connected before the window is shown and the loop runs, so that the end of the loading finds
    // the loop listening.
    QObject::connect(&f, &TfrmVisualizadorHtml::Carregado, &laco, &QEventLoop::quit);
    f.show();
    laco.exec();
    QTimer::singleShot(1500, &laco, &QEventLoop::quit); // let the page paint
    laco.exec();
    f.grab().save(saida + QStringLiteral("visualizador.png"));

    // This one connection ends the wait for both PDFs below.
    QObject::connect(f.Pagina(), &QWebEnginePage::pdfPrintingFinished, &laco, &QEventLoop::quit);
    f.Pagina()->printToPdf(saida + QStringLiteral("a4.pdf"));
    // Waits for the A4 file before the script changes the page's mode, so that the change cannot
    // reach the first PDF.
    laco.exec();
    f.Pagina()->runJavaScript(QStringLiteral("modo('80')"));
    // An 80 by 200 mm page with 2 mm margins, which leaves 76 mm of width for the content.
    f.Pagina()->printToPdf(saida + QStringLiteral("t80.pdf"),
                           QPageLayout(QPageSize(QSizeF(80, 200), QPageSize::Millimeter), QPageLayout::Portrait,
                                       QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter));
    laco.exec();
    return 0;
}
