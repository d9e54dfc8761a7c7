/*
 * Checks the label layouts by using them: each one is loaded, prepared with an in-memory list and
 * company, and drawn to an image. For the built-in layouts, the zbarimg program then reads the
 * barcodes back, so the test sees what a scanner would see and not only what the layout asks for.
 * Lista supplies the rows, Preparar makes the pages and Ler draws and reads them. The last test
 * sends whole jobs through ImprimirEtiquetas to check the printer, the error messages and the
 * empty list. It needs zbarimg on the path and KALVO_RELATORIOS naming the layouts folder.
 */
#include "CatalogoPdfDeTeste.h"
#include "PastaDoProgramaDeTeste.h"

#include "catalogue/etiquetas/uImpressaoEtiquetas.h"
#include "catalogue/etiquetas/uListaEtiquetas.h"
#include "catalogue/etiquetas/uRegrasEtiquetas.h"
#include "platform/db/TabelaMemoria.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"
#include "platform/report/RelatorioPreparado.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>

namespace kalvo::teste {
namespace {

// The program folder's "Relatorio" is the shipped layouts.
class LayoutsDeEtiquetas : public PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        ASSERT_TRUE(QFile::link(qEnvironmentVariable("KALVO_RELATORIOS"), Pasta() + QStringLiteral("Relatorio")));
        // The fields are declared before the table is opened, and the row counts only after
        // gravar(). The layouts print this name on the labels.
        empresa_.adicionarCampo(QStringLiteral("FANTASIA"), db::TipoCampo::Texto, 60);
        empresa_.abrir();
        empresa_.acrescentar();
        empresa_.campo(QStringLiteral("FANTASIA")).definir(QStringLiteral("MERCADO BOA VISTA"));
        empresa_.gravar();
    }

    // Three labels: a Code 39 code, a valid EAN-13 and one whose check digit is wrong.
    std::unique_ptr<db::TabelaMemoria> Lista(bool comDetalhes)
    {
        // comDetalhes picks the second form's list, which has extra fields. They are set below
        // only in that case because the first form's list lacks them.
        auto l = CriarListaDeEtiquetas(comDetalhes);
        // For 789123456789 the EAN-13 weights 1 and 3 give a sum of 135, so the check digit is 5:
        // the second code is valid and the third, ending in 0, is not.
        const char* codigos[] = {"12345678", "7891234567895", "7891234567890"};
        const char* nomes[] = {"CAFÉ TORRADO 500G", "ARROZ TIPO 1 5KG", "SABÃO EM PÓ 1KG"};
        for (int i = 0; i < 3; ++i) {
            l->acrescentar();
            l->campo(QStringLiteral("CODIGO")).definir(100 + i);
            l->campo(QStringLiteral("CODBARRA")).definir(QLatin1String(codigos[i]));
            l->campo(QStringLiteral("DESCRICAO")).definir(QString::fromUtf8(nomes[i]));
            // Prices are text with a decimal comma and grow with the row: 12,90, 13,90 and 14,90.
            // This lets a test tell which label it is reading.
            l->campo(QStringLiteral("PR_VENDA")).definir(QStringLiteral("%1,90").arg(12 + i));
            l->campo(QStringLiteral("PRECO_ATACADO")).definir(QStringLiteral("%1,50").arg(11 + i));
            l->campo(QStringLiteral("REFERENCIA")).definir(QStringLiteral("R-%1").arg(i));
            l->campo(QStringLiteral("UNIDADE")).definir(QStringLiteral("UN"));
            l->campo(QStringLiteral("DESC_MARCA")).definir(QStringLiteral("BOA SAFRA"));
            l->campo(QStringLiteral("COLECAO")).definir(QStringLiteral("VERÃO 2026"));
            if (comDetalhes) {
                l->campo(QStringLiteral("Tamanho")).definir(QStringLiteral("L%1").arg(i));
                l->campo(QStringLiteral("Cor")).definir(QStringLiteral("AZUL"));
                l->campo(QStringLiteral("dt_ult_com")).definir(QDate(2025, 11, 3));
                l->campo(QStringLiteral("antatu")).definir(QStringLiteral("11,90/12,90"));
                l->campo(QStringLiteral("Validade")).definir(QStringLiteral("01/01/2020"));
            }
            l->gravar();
        }
        return l;
    }

    // Loads the layout afresh and offers the two data sets under the names the layouts refer to.
    // Each call uses a new engine, so nothing carries over between cases.
    TRelatorioPreparado Preparar(const QString& layout, db::ConjuntoDados& lista)
    {
        TLayoutRelatorio l;
        l.CarregarDoArquivo(layout);
        TMotorRelatorio m;
        m.OferecerDados(QStringLiteral("frxDBProduto"), lista);
        m.OferecerDados(QStringLiteral("frxDBEmpresa"), empresa_);
        return m.Preparar(l);
    }

    // The page as an image at a label printer's 8 dots a millimetre, kept for a look when
    // KALVO_AMOSTRAS names a folder; zbarimg's reading of it, sorted.
    QStringList Ler(const TPaginaPreparada& p, const QString& nome, double pontosPorMm = 12)
    {
        // Millimetres times dots: a 103 x 30 page at 12 dots becomes 1236 x 360 pixels.
        QImage img(QSize(int(p.tamanho.width() * pontosPorMm), int(p.tamanho.height() * pontosPorMm)),
                   QImage::Format_RGB32);
        // A new QImage has undefined pixels, so the white background must be painted for the bars
        // to be readable.
        img.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved.
            QPainter pintor(&img);
            DesenharPagina(pintor, p, pontosPorMm);
        }
        const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS");
        if (!amostras.isEmpty())
            img.save(amostras + u'/' + nome + QStringLiteral(".png"));
        const QString png = Pasta() + QStringLiteral("pagina.png");
        img.save(png);
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
        // Waits up to 20 seconds. If zbarimg does not start, the output is empty and the
        // comparison with the expected codes fails.
        zbar.waitForFinished(20000);
        QStringList l = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The order in which codes are found on a page is not something to rely on, so they are
        // sorted.
        l.sort();
        return l;
    }

    db::TabelaMemoria empresa_;
};

// Each built-in layout on its stock, the labels of a row side by side, each code drawn as its
// value asks: Code 39 for eight digits, EAN-13 for a valid thirteen, Code 39 for a wrong check.
TEST_F(LayoutsDeEtiquetas, EmbutidosNaSuaFolha)
{
    struct Caso {
        const char* tamanho;
        int colunas;
        QSizeF pagina;
    };
    // "outro" is a size without a layout of its own, and it shows the fallback to the single 45 x
    // 30 label.
    const Caso casos[] = {
        {"25x45", 2, {103, 30}},         {"25x40", 2, {90, 30}}, {"25x45 Lote", 2, {103, 30}},
        {"25x40 Gondola", 1, {103, 30}}, {"outro", 1, {45, 30}},
    };
    const QStringList lidos[] = {{"CODE-39:12345678"}, {"EAN-13:7891234567895"}, {"CODE-39:7891234567890"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tamanho);
        auto lista = Lista(true);
        const TRelatorioPreparado r = Preparar(*LayoutEmbutido(QLatin1String(c.tamanho), c.colunas), *lista);
        // Rounds up: three labels in two columns give (3 + 1) / 2 = 2 pages, and in one column 3
        // pages.
        ASSERT_EQ(int(r.paginas.size()), (3 + c.colunas - 1) / c.colunas);
        QStringList todos;
        for (size_t i = 0; i < r.paginas.size(); ++i) {
            EXPECT_EQ(r.paginas[i].tamanho, c.pagina);
            // The last page may be partly filled: in two columns, page 0 has min(2, 3) = 2 codes
            // and page 1 has min(2, 1) = 1.
            EXPECT_EQ(int(r.paginas[i].codigosDeBarras.size()), std::min(c.colunas, 3 - int(i) * c.colunas));
            todos += Ler(r.paginas[i], QStringLiteral("embutido_%1_%2").arg(QLatin1String(c.tamanho)).arg(i));
        }
        // Codes are gathered from all pages first, so one expected list serves any number of
        // columns.
        todos.sort();
        EXPECT_EQ(todos, (QStringList{"CODE-39:12345678", "CODE-39:7891234567890", "EAN-13:7891234567895"}));
        EXPECT_TRUE(r.Textos(0).contains(QStringLiteral("MERCADO BOA VISTA")));
    }
    auto lista = Lista(true);
    // The lot layout takes its lot from Tamanho, so the first row's "L0" appears as "Lote:L0".
    const QStringList lote = Preparar(*LayoutEmbutido(QStringLiteral("25x45 Lote"), 2), *lista).Textos(0);
    EXPECT_TRUE(lote.contains(QStringLiteral("Validade: 01/01/2020")));
    EXPECT_TRUE(lote.contains(QStringLiteral("Lote:L0")));
    EXPECT_TRUE(lote.contains(QStringLiteral("R$ 12,90")));
    const QStringList l2545 = Preparar(*LayoutEmbutido(QStringLiteral("25x45"), 2), *lista).Textos(0);
    EXPECT_TRUE(l2545.contains(QStringLiteral("03/11/25")));
    EXPECT_TRUE(l2545.contains(QStringLiteral("Ant/Atu:11,90/12,90")));
}

// Every template of the first form is there and prepares from the list's fields alone.
TEST_F(LayoutsDeEtiquetas, ModelosDoPrimeiroFormulario)
{
    auto lista = Lista(false);
    for (const QString& m : ModelosDeEtiqueta()) {
        SCOPED_TRACE(m.toStdString());
        TRelatorioPreparado r;
        // A layout that is missing or cannot be prepared throws, and the trace then names the
        // template.
        ASSERT_NO_THROW(r = Preparar(LayoutDoModelo(m), *lista));
        ASSERT_FALSE(r.paginas.empty());
        EXPECT_TRUE(r.Textos(0).contains(QStringLiteral("CAFÉ TORRADO 500G")));
        // Called to draw the page and, when asked, keep its picture. The codes read are not
        // compared here.
        Ler(r.paginas[0], QStringLiteral("modelo_") + m);
    }
    EXPECT_TRUE(QFileInfo::exists(LayoutDoModelo(QStringLiteral("Etiqueta 21"), true)));
    EXPECT_TRUE(Preparar(LayoutDoModelo(QStringLiteral("etiqueta 60")), *lista)
                    .Textos(0)
                    .contains(QStringLiteral("Coleção: VERÃO 2026")));
}

// The job goes to the printer chosen, not to another; a missing layout says where it looked.
TEST_F(LayoutsDeEtiquetas, ImprimeNaImpressoraEscolhida)
{
    CatalogoPdfDeTeste catalogo;
    catalogo.pasta = Pasta();
    catalogo.instaladas = {QStringLiteral("Padrao"), QStringLiteral("Laser")};
    auto lista = Lista(true);
    // The job holds plain pointers, so the list, the company and the catalogue must live until the
    // printing is done.
    TImpressaoEtiquetas i;
    i.layout = *LayoutEmbutido(QStringLiteral("25x40"), 2);
    i.lista = lista.get();
    i.empresa = &empresa_;
    i.impressora = QStringLiteral("Laser");
    i.catalogo = &catalogo;
    // The result is 1 for the whole job: not the three labels, nor the two pages they fill.
    EXPECT_EQ(ImprimirEtiquetas(i), 1);
    EXPECT_GT(QFileInfo(Pasta() + QStringLiteral("Laser.pdf")).size(), 0);

    i.impressora = QStringLiteral("Padrao");
    try {
        ImprimirEtiquetas(i);
        ADD_FAILURE() << "printed";
    } catch (const ERelatorio& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Impressora não disponível: Padrao"));
    }

    // LayoutDoModelo builds a path even for an unknown template. The printer is still the
    // unavailable "Padrao", so this message also shows that the layout is looked up before the
    // printer.
    i.layout = LayoutDoModelo(QStringLiteral("Etiqueta que falta"));
    try {
        ImprimirEtiquetas(i);
        ADD_FAILURE() << "printed";
    } catch (const ERelatorio& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Relatório não encontrado: ") + i.layout);
    }
    // an empty list prints nothing and asks for no layout
    lista->esvaziar();
    // Layout and printer are both still bad here, so returning 0 shows that the empty list is
    // checked first.
    EXPECT_EQ(ImprimirEtiquetas(i), 0);
}

} // namespace
} // namespace kalvo::teste
