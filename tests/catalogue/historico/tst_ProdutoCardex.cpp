// The movement history window offscreen over a database of every source and state: header,
// cards and totals, the badges, what F6 opens on each tab and the printed history.
#include "HistoricoDeTeste.h"
#include "catalogue/historico/uHistoricoProduto.h"
#include "catalogue/historico/uProdutoCardex.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "platform/db/ModeloDados.h"
#include "shell/uRelatorioHtml.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTest>

using namespace kalvo;

namespace {

// The three arguments of one ImprimirNFe call, kept in call order.
struct Impresso {
    QString xml, situacao, tipo;
};

// Runs the real window but swaps printing, report display and both dialogs for recorders, so no
// test waits for a user or reaches a printer. Tests act on the window and then read what was
// recorded.
class Cardex : public teste::HistoricoNoBanco {
protected:
    void SetUp() override
    {
        HistoricoNoBanco::SetUp();
        montarHistorico();
        // The same company as FKEMPRESA in the sample purchases.
        dados->idEmpresa = 1;
        // The links are shared by the whole program and these lambdas hold this fixture's pointer,
        // which is why TearDown has to empty them.
        LigacoesCardex().ImprimirNFe = [this](const QString& x, const QString& s, const QString& t) {
            impressos.push_back({x, s, t});
        };
        LigacoesRelatorioHtml().Exibir = [this](const QString& arquivo, const QString&, std::function<void()>) {
            exibidos << arquivo;
        };
    }
    void TearDown() override
    {
        LigacoesCardex() = {};
        LigacoesRelatorioHtml() = {};
        HistoricoNoBanco::TearDown();
    }
    // Product and caption are set before show(), because showing the window is what loads the
    // history. The dialogs are replaced before that as well. The caller owns the window and must
    // let it go before the fixture, whose pointer the lambdas keep.
    std::unique_ptr<TFrmCardex> janela(int produto, const QString& legenda = QStringLiteral("Produto"))
    {
        auto f = std::make_unique<TFrmCardex>();
        f->iCodProd = produto;
        f->LBLNomeProd->setText(legenda);
        f->confirmar = [this](const QString& titulo, const QString& texto) {
            // Title and text are joined with a bar, so one comparison checks both.
            perguntas << titulo + u'|' + texto;
            return resposta;
        };
        f->informar = [this](const QString& titulo, const QString& texto) { informacoes << titulo + u'|' + texto; };
        f->show();
        // An ASSERT cannot be used here, since it returns without a value and this function
        // returns the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return f;
    }
    // Gives the text of the exception the document button raises, or an empty string when it
    // raises none.
    static QString mensagem(TFrmCardex& f)
    {
        try {
            // Called directly and not through a simulated click, because Qt does not support
            // exceptions passing through its event handling.
            f.btnVerDanfeClick();
        } catch (const Exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
    std::vector<Impresso> impressos;
    QStringList exibidos, perguntas, informacoes;
    // Read when the question is asked, so a test can change the answer after the window is open.
    // The default is no.
    bool resposta = false;
};

TEST_F(Cardex, CabecalhoCartoesETotais)
{
    auto f = janela(10);
    EXPECT_EQ(f->Cabecalho->RotuloSubtitulo()->text(),
              QStringLiteral("7891000100103 - PRODUTO 10   ·   Estoque atual 7,5"));
    // Cards run purchases, sales, losses; the two money totals run purchases, sales.
    EXPECT_EQ(f->lblCartao[0]->text(), QStringLiteral("5"));
    EXPECT_EQ(f->lblCartao[1]->text(), QStringLiteral("3"));
    EXPECT_EQ(f->lblCartao[2]->text(), QStringLiteral("3"));
    EXPECT_EQ(f->FValor[0]->text(), QStringLiteral("R$ 22,00"));
    EXPECT_EQ(f->FValor[1]->text(), QStringLiteral("R$ 45,00"));
    // With no tab chosen yet, the section title is that of the XML entries, so this is the tab the
    // window opens on.
    EXPECT_EQ(f->lblSecao->text(), f->Historico().Resumo(fhEntradaXml));
    // A look by eye when KALVO_AMOSTRAS names a folder.
    if (const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS"); !amostras.isEmpty())
        f->grab().save(amostras + QStringLiteral("/historico.png"));
    // Shown again: the stock is not appended twice.
    f->hide();
    f->show();
    EXPECT_EQ(f->Cabecalho->RotuloSubtitulo()->text(), QStringLiteral("7891000100103 - PRODUTO 10   ·   Estoque atual 7,5"));
    // The card opens its list.
    QTest::mouseClick(f->lblCartao[2], Qt::LeftButton);
    EXPECT_EQ(f->Aba(), int(fhPerdas));
    EXPECT_EQ(f->lblSecao->text(), QStringLiteral("Perdas e descartes   ·   2 lançamentos   ·   Qtd 3"));
}

TEST_F(Cardex, BotaoDoDocumentoSegueAAba)
{
    auto f = janela(10);
    // Indexed by tab. A null means the button is disabled there and shows the general hint
    // instead.
    const char* dicas[kFontesHistorico] = {
        "Abre a DANFE da nota do fornecedor selecionada",
        nullptr,
        nullptr,
        "Abre a DANFE da NF-e selecionada",
        "Abre o cupom da NFC-e selecionada",
        nullptr,
        nullptr,
    };
    for (int aba = 0; aba < kFontesHistorico; ++aba) {
        SCOPED_TRACE(aba);
        f->TrocouAba(aba);
        EXPECT_EQ(f->btnVerDanfe->isEnabled(), dicas[aba] != nullptr);
        EXPECT_EQ(f->btnVerDanfe->toolTip(), dicas[aba]
                                                 ? QString::fromUtf8(dicas[aba])
                                                 : QStringLiteral("Só vale nas listas de Entrada XML, NF-e e NFC-e"));
    }
}

// The cancelled purchase's status cell is a grey badge; the closed one's green.
TEST_F(Cardex, SeloDoStatus)
{
    auto f = janela(10);
    f->TrocouAba(fhEntradaXml);
    // Found by field name, so the test does not depend on the column order.
    const int coluna = f->grade->ModeloDosDados()->colunaDoCampo(QStringLiteral("STATUS"));
    ASSERT_GE(coluna, 0);
    // A known width gives the badge room, so that the sampled point falls on it.
    f->grade->setColumnWidth(coluna, 140);
    // The highlight of a selected row could change the colours being sampled.
    f->grade->clearSelection();
    // Lets the new width and the cleared selection take effect before the picture is taken.
    QCoreApplication::processEvents();
    const QImage img = f->grade->viewport()->grab().toImage();
    for (const auto& [linha, cor] : {std::pair{0, QColor(25, 135, 84)}, std::pair{1, QColor(108, 117, 125)}}) {
        const QRect r = f->grade->visualRect(f->grade->model()->index(linha, coluna));
        // Samples 9 pixels in from the cell's left edge at mid height, where the badge's fill is
        // expected. The cell position is in logical pixels and the image in device pixels, so the
        // two agree at a scale of 1.
        EXPECT_EQ(QColor(img.pixel(r.left() + 9, r.center().y())), cor) << linha;
    }
}

TEST_F(Cardex, DocumentoDeCadaAba)
{
    auto f = janela(10);
    struct Caso {
        int aba, linha;
        const char* mensagem;
        const char* situacao; // printed with this situation; null: nothing printed
    };
    // Only purchase 1 has a stored XML. Its STATUS is 'F', yet it must be printed with situation
    // "2". The other rows must raise their own message and print nothing.
    const Caso casos[] = {
        {fhEntradaManual, 0, "Esta lista não tem documento fiscal para visualizar. Abra Entrada XML, NF-e ou NFC-e.",
         nullptr},
        {fhEntradaXml, 1, "Essa nota não possui arquivo XML vinculado!", nullptr},
        {fhEntradaXml, 0, "", "2"},
        {fhNFe, 0, "Esta nota não tem o XML guardado e por isso não pode ser visualizada.", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // One window serves all the cases, so earlier prints have to be dropped for the count to
        // be that of this case.
        impressos.clear();
        // The tab comes first: the grid is shared by the lists, and the row is selected in
        // whichever one it shows.
        f->TrocouAba(c.aba);
        f->grade->selectRow(c.linha);
        EXPECT_EQ(mensagem(*f), QString::fromUtf8(c.mensagem));
        // Stops before impressos[0] is read from an empty vector.
        ASSERT_EQ(impressos.size(), c.situacao ? 1u : 0u);
        if (c.situacao) {
            EXPECT_EQ(impressos[0].situacao, QLatin1String(c.situacao));
            EXPECT_EQ(impressos[0].tipo, QStringLiteral("NFe"));
            EXPECT_EQ(impressos[0].xml, QStringLiteral("<nfeProc/>"));
        }
    }
}

TEST_F(Cardex, CupomPerguntaAntes)
{
    auto f = janela(10);
    f->TrocouAba(fhNFCe);
    f->grade->selectRow(0);
    resposta = false;
    // Answering no is not an error: no exception, and nothing printed.
    EXPECT_EQ(mensagem(*f), QString());
    EXPECT_TRUE(impressos.empty());
    ASSERT_EQ(perguntas.size(), 1);
    EXPECT_EQ(perguntas[0],
              QStringLiteral("Reimprimir cupom|O cupom da NFC-e nº 400 vai sair na impressora. Confirma?"));
    resposta = true;
    // The key must take the same path as the button, question included. The first try printed
    // nothing, so the single print comes from this one.
    QTest::keyClick(f.get(), Qt::Key_F6);
    ASSERT_EQ(impressos.size(), 1u);
    // The NFC-e goes out with the situation stored in its row.
    EXPECT_EQ(impressos[0].situacao, QStringLiteral("T"));
    EXPECT_EQ(impressos[0].tipo, QStringLiteral("NFCe"));
}

TEST_F(Cardex, SemLinhaAtual)
{
    // Product 11 has empty lists, so no tab has a current row.
    auto f = janela(11);
    f->TrocouAba(fhEntradaXml);
    EXPECT_EQ(mensagem(*f), QStringLiteral("Escolha uma entrada por XML na lista antes de ver a DANFE."));
    for (int aba : {fhNFe, fhNFCe}) {
        f->TrocouAba(aba);
        EXPECT_EQ(mensagem(*f), QStringLiteral("Escolha uma nota na lista antes de visualizar."));
    }
    // The missing row is noticed before the coupon question is asked.
    EXPECT_TRUE(perguntas.isEmpty());
}

TEST_F(Cardex, HistoricoImpresso)
{
    auto f = janela(10, QStringLiteral("CAFE"));
    const QString arquivo = f->GerarRelatorioHTML();
    // The report is shown exactly once, under the path that was returned.
    ASSERT_EQ(exibidos, QStringList{arquivo});
    QFile a(arquivo);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(a.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("CAFE   ·   Estoque atual 7,5")));
    // One group per origin, in source order, and the rows in list order inside them.
    int antes = -1;
    for (const char* s : {"Entrada por XML", "NF 123", "NF 124", "Entrada manual", "Saídas pelo Kalvo", "Venda 100",
                          "Saídas por NF-e", "NF-e 55", "NF-e 56", "Saídas por NFC-e", "NFC-e 77", "Saída manual",
                          "AJUSTE PERDAS", "Perdas e descartes", "PERDAS QUEBRA"}) {
        // Each search starts one character after the start of the last hit, so the texts must
        // appear in this order. A missing text gives -1, which is never greater than antes.
        const int aqui = html.indexOf(QString::fromUtf8(s), antes + 1);
        EXPECT_GT(aqui, antes) << s;
        // Keeps the last good position when a text is missing, so the ones after it are still
        // checked from there.
        antes = std::max(antes, aqui);
    }
    for (const char* t : {"Entrada", "Saída", "Total R$", "Vl. Unit.", "Cliente / Fornecedor"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(t))) << t;
}

TEST_F(Cardex, SemMovimentoNaoGravaArquivo)
{
    auto f = janela(11);
    QTest::keyClick(f.get(), Qt::Key_F7);
    EXPECT_EQ(informacoes,
              QStringList{QStringLiteral("Sem movimento|Este produto ainda não tem movimento para imprimir.")});
    EXPECT_TRUE(exibidos.isEmpty());
    // Looks at the disk too: the check for movement has to come before the file is written. A
    // folder that was never created also counts as empty.
    EXPECT_TRUE(QDir(pasta->arquivo(QStringLiteral("Relatorio/html"))).isEmpty());
}

} // namespace
