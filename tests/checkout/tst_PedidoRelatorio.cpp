// The order report over our layouts: the PDF, the 80 mm printer choice and the summary column.

#include "PedidoDeTeste.h"
#include "checkout/cupom/uPedidoRelatorio.h"
#include "platform/report/CatalogoImpressoras.h"

#include <QDir>
#include <QPrinter>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// A report printer that writes a PDF where the test says; it counts its jobs.
class CatalogoDeTeste : public ICatalogoImpressoras {
public:
    explicit CatalogoDeTeste(QString saida) : saida_(std::move(saida)) {}
    QStringList Instaladas() const override { return {T("ROLO")}; }
    QString Porta(const QString&) const override { return T("FILE:"); }
    double LarguraPolegadas(const QString&) const override { return 3.1; }
    int Preparar(QPrinter& p, const QString& impressora) const override
    {
        if (impressora != T("ROLO"))
            return 1;
        ++trabalhos;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(saida_);
        return 0;
    }
    mutable int trabalhos = 0;

private:
    QString saida_;
};

class PedidoRelatorio : public PedidoNoBanco {
protected:
    void SetUp() override
    {
        PedidoNoBanco::SetUp();
        const QString origem = qEnvironmentVariable("KALVO_RELATORIOS");
        ASSERT_FALSE(origem.isEmpty());
        ASSERT_TRUE(QDir().mkpath(pasta->arquivo(T("Relatorio"))));
        for (const QString& n : QDir(origem).entryList({T("RelPedidoVenda*.json")}))
            QFile::copy(origem + u'/' + n, pasta->arquivo(T("Relatorio/")) + n);
    }
};

bool Contem(const TRelatorioPreparado& r, const QString& parte)
{
    for (size_t i = 0; i < r.paginas.size(); ++i)
        for (const QString& t : r.Textos(i))
            if (t.contains(parte))
                return true;
    return false;
}

TEST_F(PedidoRelatorio, PdfDoPedidoComItensEFormas)
{
    {
        ASSERT_TRUE(QDir().mkpath(pasta->arquivo(T("PDF"))));
        QFile velho(pasta->arquivo(T("PDF/Pedido 0027.pdf")));
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
        velho.write("velho");
    }
    const QString pdf = GerarPdfDoPedido(27, false);
    EXPECT_EQ(pdf, pasta->arquivo(T("PDF/Pedido 0027.pdf")));
    EXPECT_TRUE(Ler(pdf).startsWith("%PDF"));
    for (bool endereco : {false, true}) {
        const TRelatorioPreparado r = PrepararPedido(27, false, endereco);
        EXPECT_TRUE(Contem(r, T("REFRIGERANTE"))) << endereco;
        EXPECT_TRUE(Contem(r, T("|DINHEIRO:50,00|"))) << endereco; // the FFPG of the layout
    }
    EXPECT_EQ(GerarPdfDoPedido(99, false), QString()); // no such sale: empty, never raises
}

TEST_F(PedidoRelatorio, OitentaMmPelaImpressoraDoTerminal)
{
    CatalogoDeTeste catalogo(pasta->arquivo(T("rolo.pdf")));
    const TPedido80mm sem = ImprimirPedido80mm(27, false, catalogo);
    EXPECT_EQ(sem.Aviso, T("Nenhuma impressora configurada. Verifique as configurações do terminal."));
    EXPECT_FALSE(sem.Previa);
    EXPECT_EQ(catalogo.trabalhos, 0);

    exec(T("update VENDAS_TERMINAIS set IMPRESSORA_FORTESREPORT = 'ROLO'"));
    const TPedido80mm impresso = ImprimirPedido80mm(27, false, catalogo);
    EXPECT_TRUE(impresso.Aviso.isEmpty());
    EXPECT_EQ(catalogo.trabalhos, 1);
    ASSERT_FALSE(impresso.Relatorio.paginas.empty());
    EXPECT_DOUBLE_EQ(impresso.Relatorio.paginas.front().tamanho.width(), 78.5);

    exec(T("update VENDAS_TERMINAIS set IMPRIME_PREVIEW = 's'"));
    const TPedido80mm previa = ImprimirPedido80mm(27, false, catalogo);
    EXPECT_TRUE(previa.Previa);
    EXPECT_EQ(catalogo.trabalhos, 1);
    EXPECT_TRUE(Contem(previa.Relatorio, T("REFRIGERANTE")));
}

} // namespace
