// The report preview offscreen: it shows the pages and prints on the chosen queue, no dialog.

#include "CatalogoPdfDeTeste.h"
#include "PastaDeTeste.h"

#include "platform/db/TabelaMemoria.h"
#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/uPreviaRelatorio.h"

#include <QComboBox>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

namespace kalvo::teste {
namespace {

// Gives each test a two-page report and a catalogue of two print queues whose output lands as PDF
// in the test folder. Notices are collected in avisos instead of opening a dialog that nobody
// would close.
class PreviaRelatorio : public PastaDeTeste {
protected:
    void SetUp() override
    {
        PastaDeTeste::SetUp();
        catalogo = std::make_shared<CatalogoPdfDeTeste>();
        catalogo->instaladas = {QStringLiteral("Desligada"), QStringLiteral("Laser")};
        catalogo->pasta = Pasta();
        LigacoesPreviaRelatorio().Impressoras = catalogo;
        LigacoesPreviaRelatorio().Aviso = [this](const QString& titulo, const QString& texto) {
            avisos << titulo + QStringLiteral(": ") + texto;
        };
        linhas.adicionarCampo(QStringLiteral("N"), db::TipoCampo::Inteiro);
        linhas.abrir();
        // 80 bands of height 5 add up to 400, more than one page holds; the ASSERT below fixes the
        // result at two pages, which the tests rely on.
        for (int i = 1; i <= 80; ++i) {
            linhas.acrescentar();
            linhas.campo(0).definir(i);
            linhas.gravar();
        }
        TLayoutRelatorio layout;
        layout.CarregarDoTexto(R"({"nome": "Numeros", "bandas": [
            {"tipo": "dados", "nome": "Lista", "dados": "frxDBLinhas", "altura": 5,
             "objetos": [{"largura": 40, "altura": 5, "texto": "linha [frxDBLinhas.\"N\"]"}]}]})",
                               QStringLiteral("Numeros.json"));
        TMotorRelatorio motor;
        motor.OferecerDados(QStringLiteral("frxDBLinhas"), linhas);
        relatorio = motor.Preparar(layout);
        ASSERT_EQ(relatorio.paginas.size(), 2u);
    }
    void TearDown() override
    {
        // The links are global and the notice lambda captures this fixture, so they are emptied
        // before the fixture goes away.
        LigacoesPreviaRelatorio() = {};
        PastaDeTeste::TearDown();
    }

    std::shared_ptr<CatalogoPdfDeTeste> catalogo;
    QStringList avisos;
    db::TabelaMemoria linhas;
    TRelatorioPreparado relatorio;
};

// Counts the page objects of a PDF by searching its raw bytes. Returns -1 when the file cannot be
// opened, so a missing file differs from one with no pages.
int Paginas(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The lookahead rejects "/Type /Pages", the page tree node, which would otherwise add to the
    // count.
    static const QRegularExpression pagina(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    // Latin-1 turns every byte into one character, so binary streams in the file cannot upset the
    // decoding.
    return int(QString::fromLatin1(f.readAll()).count(pagina));
}

TEST_F(PreviaRelatorio, AbreEImprimeNaFilaEscolhida)
{
    TfrmPreviaRelatorio form(relatorio, QStringLiteral("Números"), QStringLiteral("Laser"), 2);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Números"));
    ASSERT_EQ(form.Impressoras()->count(), 2);
    EXPECT_EQ(form.Impressoras()->currentText(), QStringLiteral("Laser"));
    auto* rolagem = form.findChild<QScrollArea*>();
    ASSERT_TRUE(rolagem && rolagem->widget());
    EXPECT_GT(rolagem->widget()->height(), rolagem->widget()->width()); // two A4 pages, one under the other

    // F2 prints on the selected queue without a further question, and the PDF must hold both
    // pages.
    QTest::keyClick(&form, Qt::Key_F2);
    EXPECT_EQ(form.ImpressoraUsada(), QStringLiteral("Laser"));
    EXPECT_EQ(Paginas(Pasta() + QStringLiteral("Laser.pdf")), 2);
    EXPECT_TRUE(avisos.isEmpty());

    // This queue is listed but refuses to print: one notice appears, and ImpressoraUsada() keeps
    // the last queue that worked, Laser.
    form.Impressoras()->setCurrentText(QStringLiteral("Desligada"));
    form.BotaoImprimir()->Click();
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Impressão: Impressora não disponível: Desligada")});
    EXPECT_EQ(form.ImpressoraUsada(), QStringLiteral("Laser"));

    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // Closing with Escape gives Rejected even though a print succeeded, so a caller must ask
    // ImpressoraUsada() to learn whether anything was printed.
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// A default queue that is not in the catalogue leaves the first entry selected, here Desligada,
// rather than an empty choice.
TEST_F(PreviaRelatorio, FilaPadraoAusenteFicaNaPrimeira)
{
    TfrmPreviaRelatorio form(relatorio, QStringLiteral("Números"), QStringLiteral("Nao instalada"));
    EXPECT_EQ(form.Impressoras()->currentText(), QStringLiteral("Desligada"));
}

} // namespace
} // namespace kalvo::teste
