// The layouts the program ships, filled from a small fixture of the datasets they are given.

#include "CatalogoPdfDeTeste.h"
#include "DadosDeRelatorio.h"
#include "PastaDeTeste.h"
#include "PdfDeTeste.h"

#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/LayoutRelatorio.h"

#include <QPrinter>

namespace kalvo::teste {
namespace {

// Filled from the environment during static initialization, before a test runs. It is empty when
// the variable is unset, and SetUp stops the test in that case; without that check Carregar would
// look for "/RelResumoCaixaPadrao.json" at the root.
const QString pastaDosLayouts = qEnvironmentVariable("KALVO_RELATORIOS");

TLayoutRelatorio Carregar(const char* nome)
{
    TLayoutRelatorio l;
    l.CarregarDoArquivo(pastaDosLayouts + u'/' + QLatin1String(nome) + QStringLiteral(".json"));
    return l;
}

// Decodes the literals as UTF-8, so "Saída" has five characters like the prepared text. Read as
// Latin-1, the accented letter would become two characters and the comparison would fail.
QStringList Lista(std::initializer_list<const char*> textos)
{
    QStringList l;
    for (const char* t : textos)
        l << QString::fromUtf8(t);
    return l;
}

// The expected texts are laid out as the printout reads, row by row.
// clang-format off
const QStringList cabecalhoA4 = Lista({"Mercadinho Boa Vista", "Boa Vista Comércio Ltda - CNPJ 12.345.678/0001-95",
                                       "Rua das Acácias, 120 - Centro - Goiânia/GO"});
// On the roll the company name and the CNPJ are separate entries and the address is left out. The
// comparison goes entry by entry, so joining or splitting a text in a layout changes the expected
// list too.
const QStringList cabecalhoBobina = Lista({"Mercadinho Boa Vista", "Boa Vista Comércio Ltda", "CNPJ 12.345.678/0001-95"});
const QStringList parametros = {QStringLiteral("PERÍODO: 05/03/2024 08:00 a 18:30 | USUÁRIO: JOAO | CAIXA: CAIXA 01")};
// The summary lines, their totals (entries 100 + 1.250,40 + 2.080,15; exits 300 + 1.049,90),
// the figures of the screen and the signature.
const QStringList resumo = Lista({
    "Histórico", "Entrada", "Saída",
    "ABERTURA DE CAIXA", "100,00", "0,00",
    "DINHEIRO", "1.250,40", "0,00",
    "SANGRIA", "0,00", "300,00",
    "CARTAO DE CREDITO", "2.080,15", "0,00",
    "FECHAMENTO DE CAIXA", "0,00", "1.049,90",
    "Totais", "3.430,55", "1.349,90",
    "Dinheiro",
    "Entradas em dinheiro:", "1.350,40",
    "Saídas em dinheiro:", "1.349,90",
    "Diferença do dinheiro (contado - esperado):", "-0,50",
    "Outras formas de pagamento",
    "Entradas:", "2.080,15",
    "Saídas:", "0,00",
    "Saldo:", "2.080,15",
    "Dinheiro contado no caixa:", "1.049,90",
    "JOAO", "Caixa: CAIXA 01"});
// Sales 1.250,40 + 2.080,15 and products 89,70 + 3.240,85 both make 3.330,55.
const QStringList vendasA4 = Lista({
    "VENDAS DO CAIXA", "Venda", "Data", "Cliente", "Itens", "Desconto", "Acréscimo", "Total",
    "0101", "05/03/2024 08:15", "CONSUMIDOR", "3", "0,00", "0,00", "1.250,40",
    "0102", "05/03/2024 09:40", "Maria José", "2", "5,00", "0,00", "2.080,15",
    "2 venda(s)", "3.330,55",
    "PRODUTOS VENDIDOS", "Código", "Descrição", "Un", "Qtd", "Total",
    "7", "ARROZ TIPO 1 5KG", "UN", "3", "89,70",
    "12", "CAFÉ 500G", "UN", "2,5", "3.240,85",
    "Total dos produtos", "3.330,55"});
// The roll drops the customer, discount and surcharge columns and the product's code and unit, but
// both totals must still match those of the A4 version.
const QStringList vendasBobina = Lista({
    "VENDAS DO CAIXA", "Venda", "Data", "Itens", "Total",
    "0101", "05/03/2024 08:15", "3", "1.250,40",
    "0102", "05/03/2024 09:40", "2", "2.080,15",
    "2 venda(s)", "3.330,55",
    "PRODUTOS VENDIDOS", "Produto", "Qtd", "Total",
    "ARROZ TIPO 1 5KG", "3", "89,70",
    "CAFÉ 500G", "2,5", "3.240,85",
    "Total dos produtos", "3.330,55"});
// The half sheet uses this text as well, although it yields two pages: the count restarts with
// each copy, so both copies read "1 de 1".
const QStringList paginaUm = Lista({"Página 1 de 1"});
const QStringList fimDaBobina = Lista({"Kalvo"});

// Order 27: items 59,80 + 100,20 make the subtotal 160,00 (item values, not unit prices),
// less 10,00 of discount.
const QStringList pedidoTopo = Lista({
    "Mercadinho Boa Vista", "Boa Vista Comércio Ltda - CNPJ 12.345.678/0001-95",
    "Rua das Acácias, 120 - Centro - Goiânia/GO", "Fone: (62) 3333-4444", "PEDIDO Nº 0027", "Emissão: 05/03/2024",
    "Cliente: Maria José", "Vendedor: Ana"});
const QStringList entrega = Lista({
    "ENDEREÇO DE ENTREGA", "Av. Goiás, 900 apto 12", "Setor Sul - Goiânia/GO - CEP 74000-000",
    "Fone: (62) 3222-1111 (62) 99999-0000", "CPF/CNPJ: 123.456.789-09"});
// The row total is net and the subtotal is gross. Item 2 is 4 x 25,05 = 100,20, less 10,00 gives
// 90,20, so the Total column adds up to 150,00 while the subtotal stays at 160,00.
const QStringList pedidoItens = Lista({
    "Item", "Código", "Descrição", "Qtd", "Un", "Preço", "Desc.", "Total",
    "1", "7", "ARROZ TIPO 1 5KG", "2", "UN", "29,90", "0,00", "59,80",
    "2", "12", "CAFÉ 500G", "4", "UN", "25,05", "10,00", "90,20",
    "Subtotal", "160,00"});
// The total is 160,00 - 10,00 + 0,00 = 150,00. The payment text is expected with decimal points,
// unlike the amounts around it.
const QStringList pedidoFim = Lista({
    "Desconto", "10,00", "Acréscimo", "0,00", "TOTAL", "150,00", "Pagamento: DINHEIRO:100.00 CARTAO:50.00",
    "Entregar após as 18h", "DOCUMENTO NÃO FISCAL", "Obrigado pela preferência!"});
// The roll joins the item number and the description with two spaces, and the quantity, the unit
// and "x" into one text. Its closing part is the same as on A4, so the table below appends
// pedidoFim.
const QStringList pedido80 = Lista({
    "Mercadinho Boa Vista", "Rua das Acácias, 120 - Centro", "Goiânia/GO - Fone: (62) 3333-4444", "PEDIDO Nº 0027",
    "Emissão: 05/03/2024", "Cliente: Maria José", "Vendedor: Ana",
    "Item  Descrição", "Total",
    "1  ARROZ TIPO 1 5KG", "2 UN x", "29,90", "59,80",
    "2  CAFÉ 500G", "4 UN x", "25,05", "90,20",
    "Subtotal", "160,00"});

// One expected printout, shared by the text test and the PDF test, so a layout added to the table
// is covered by both.
struct Modelo {
    const char* nome;
    QStringList textos; // of every copy
    // A height of 0 marks a roll, whose length depends on its rows; the width is compared for
    // rolls too.
    QSizeF tamanho;     // the roll's height is checked apart
    // Also the number of pages expected, since with the fixture's few rows a copy fits on one
    // page.
    int copias;
};

// The lists are joined in printing order. This table must stay below the constants it uses: they
// are initialized in the order they appear in the file, and moved above them it would be built
// from lists not yet constructed.
const Modelo modelos[] = {
    {"RelResumoCaixaPadrao", cabecalhoA4 + Lista({"RESUMO DO CAIXA"}) + parametros + resumo + paginaUm, {210, 297}, 1},
    {"RelResumoCaixa_Meia", cabecalhoA4 + Lista({"RESUMO DO CAIXA"}) + parametros + resumo + paginaUm, {210, 148.5}, 2},
    {"RelResumoCaixaA4_D", cabecalhoA4 + Lista({"RESUMO DO CAIXA - DETALHADO"}) + parametros + resumo + vendasA4 + paginaUm,
     {210, 297}, 1},
    {"RelResumoCaixa80_D", cabecalhoBobina + Lista({"RESUMO DO CAIXA - DETALHADO"}) + parametros + resumo + vendasBobina
                               + fimDaBobina, {80, 0}, 1},
    {"RelResumoCaixa80mm", cabecalhoBobina + Lista({"RESUMO DO CAIXA"}) + parametros + resumo + fimDaBobina, {80, 0}, 1},
    {"RelReciboCaixaBobina",
     cabecalhoBobina + Lista({"RECIBO DE FECHAMENTO DE CAIXA"}) + parametros
         + Lista({"Dinheiro contado:", "1.049,90", "Operador:", "JOAO", "Caixa:", "CAIXA 01",
                  "Declaro ter entregue o dinheiro acima, contado na gaveta no fechamento do caixa.", "JOAO", "Conferente"})
         + fimDaBobina,
     {80, 0}, 1},
    {"RelPedidoVenda", pedidoTopo + pedidoItens + pedidoFim + paginaUm, {210, 297}, 1},
    {"RelPedidoVendaEntrega", pedidoTopo + entrega + pedidoItens + pedidoFim + paginaUm, {210, 297}, 1},
    {"RelPedidoVenda80mm", pedido80 + pedidoFim, {78.5, 0}, 1},
};

// clang-format on

class Layouts : public PastaDeTeste {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the tests below rely on its folder. The datasets
        // are offered last, once the layouts folder is known to be set.
        PastaDeTeste::SetUp();
        ASSERT_FALSE(pastaDosLayouts.isEmpty());
        dados.Oferecer(motor);
    }
    // Declared before motor, so it is destroyed after it and the tables outlive the engine they
    // were offered to.
    DadosDeRelatorio dados;
    TMotorRelatorio motor;
};

// Compares whole lists, so a missing, extra or reordered text fails as much as a wrong amount.
TEST_F(Layouts, TextosDeCadaLayout)
{
    for (const Modelo& m : modelos) {
        SCOPED_TRACE(m.nome);
        const TRelatorioPreparado r = motor.Preparar(Carregar(m.nome));
        // Stops here on a mismatch. A layout that overflows to a second page fails at this point,
        // even if its texts are right.
        ASSERT_EQ(r.paginas.size(), size_t(m.copias));
        for (size_t p = 0; p < r.paginas.size(); ++p) {
            EXPECT_EQ(r.Textos(p), m.textos);
            EXPECT_EQ(r.paginas[p].tamanho.width(), m.tamanho.width());
            if (m.tamanho.height() > 0) {
                EXPECT_EQ(r.paginas[p].tamanho.height(), m.tamanho.height());
            }
        }
    }
}

// The bottom of whatever is drawn lowest.
double FimDoConteudo(const TPaginaPreparada& p)
{
    // Pictures are not counted, and a page without texts and lines gives 0.
    double fim = 0;
    for (const TTextoPreparado& t : p.textos)
        fim = std::max(fim, t.caixa.bottom());
    // A line may run upwards, so either end can be the lower one.
    for (const TLinhaPreparada& l : p.linhas)
        fim = std::max({fim, l.linha.y1(), l.linha.y2()});
    return fim;
}

// Checks that a roll is cut to its content: one page whatever the number of rows, with little more
// than the bottom margin left under the last thing drawn.
TEST_F(Layouts, BobinasDoTamanhoDoConteudo)
{
    // tabela is the dataset whose rows are replaced, and alturaDaLinha is how many millimetres one
    // more row must add to the page.
    struct Caso { const char* nome; db::TabelaMemoria* tabela; double alturaDaLinha; };
    const Caso casos[] = {
        {"RelResumoCaixa80mm", dados.resumo.get(), 4},
        {"RelResumoCaixa80_D", dados.resumo.get(), 4},
        {"RelPedidoVenda80mm", dados.itens.get(), 8},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TLayoutRelatorio layout = Carregar(c.nome);
        std::vector<double> alturas;
        for (const int linhas : {3, 300}) {
            SCOPED_TRACE(linhas);
            // Rows shaped like the fixture's first one.
            c.tabela->primeiro();
            // The values are copied out before the table is emptied, because the fields read the
            // current row. In the second round the first row is itself a copy made in the first
            // round, so the model stays the same.
            std::vector<QVariant> modelo;
            for (int i = 0; i < c.tabela->quantidadeDeCampos(); ++i)
                modelo.push_back(c.tabela->campo(i).valor().comoVariant());
            c.tabela->esvaziar();
            for (int n = 0; n < linhas; ++n) {
                c.tabela->acrescentar();
                for (int i = 0; i < int(modelo.size()); ++i)
                    c.tabela->campo(i).definir(modelo[size_t(i)]);
                c.tabela->gravar();
            }
            const TRelatorioPreparado r = motor.Preparar(layout);
            ASSERT_EQ(r.paginas.size(), 1u);
            const TPaginaPreparada& p = r.paginas[0];
            EXPECT_EQ(p.tamanho.width(), layout.pagina.largura);
            // The space left may exceed the margin by up to 2 mm, which allows for a band that
            // ends slightly below its last text or line.
            const double sobra = p.tamanho.height() - FimDoConteudo(p);
            EXPECT_GE(sobra, layout.pagina.margemBase);
            EXPECT_LE(sobra, layout.pagina.margemBase + 2);
            alturas.push_back(p.tamanho.height());
        }
        // The two lengths differ by 300 - 3 = 297 rows: 1188 mm at 4 mm a row, 2376 mm at 8 mm.
        // Taking the difference cancels headings, totals and margins, which are the same in both
        // rounds.
        EXPECT_NEAR(alturas[1] - alturas[0], 297 * c.alturaDaLinha, 1e-6);
    }
}

TEST_F(Layouts, PdfDeCadaLayout)
{
    for (const Modelo& m : modelos) {
        SCOPED_TRACE(m.nome);
        const TRelatorioPreparado r = motor.Preparar(Carregar(m.nome));
        const QString caminho = Pasta() + QLatin1String(m.nome) + QStringLiteral(".pdf");
        // Something that is not a PDF sits at the path beforehand, so the "%PDF" check fails if
        // the writer keeps the old content or appends to it.
        Gravar(caminho, "old file, replaced");
        GravarPdf(r, caminho);
        const QByteArray pdf = LerArquivo(caminho);
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        EXPECT_EQ(PaginasDoPdf(pdf), int(r.paginas.size()));
        const std::vector<QSizeF> tamanhos = TamanhosDoPdf(pdf);
        // The loop below indexes both lists with the same i, so their sizes must agree first.
        ASSERT_EQ(tamanhos.size(), r.paginas.size());
        for (size_t i = 0; i < tamanhos.size(); ++i) {
            // The writer keeps whole points.
            EXPECT_NEAR(tamanhos[i].width(), r.paginas[i].tamanho.width(), 0.5);
            // A point is about 0.353 mm, so half a millimetre absorbs the rounding: 148.5 mm is
            // 420.94 points, and even cut to 420 it gives 148.17 mm.
            EXPECT_NEAR(tamanhos[i].height(), r.paginas[i].tamanho.height(), 0.5);
        }
    }
}

// The name holds tags and an ampersand, which must reach both the prepared text and the PDF as
// plain characters.
TEST_F(Layouts, MarcacaoEAcentosSaemComoCaracteres)
{
    const QString nome = QStringLiteral("<b>Açaí</b> & Cia");
    dados.empresa->primeiro();
    dados.empresa->editar();
    dados.empresa->campo(QStringLiteral("FANTASIA")).definir(nome);
    dados.empresa->gravar();
    TLayoutRelatorio l;
    l.CarregarDoTexto(R"({"bandas": [{"tipo": "titulo", "altura": 10, "objetos": [
        {"nome": "memoFantasia", "largura": 150, "altura": 8, "texto": "[frxDBEmpresa.\"FANTASIA\"]"}]}]})",
                      QStringLiteral("fantasia.json"));
    const TRelatorioPreparado r = motor.Preparar(l);
    EXPECT_EQ(r.Textos(0), QStringList{nome});
    GravarPdf(r, Pasta() + QStringLiteral("fantasia.pdf"));
    // Sets ignore order and repetition but still show markup being interpreted: "<", ">", "/" and
    // "b" occur in the name just as part of the tags, so they would be missing from the drawn
    // characters.
    QSet<QChar> desenhados = CaracteresDoPdf(LerArquivo(Pasta() + QStringLiteral("fantasia.pdf")));
    QSet<QChar> esperados(nome.begin(), nome.end());
    // Blanks are taken out of both sets, which leaves the comparison to the visible characters.
    for (const QChar branco : {QChar(u' '), QChar(u'\t')}) {
        desenhados.remove(branco);
        esperados.remove(branco);
    }
    EXPECT_EQ(desenhados, esperados);
}

TEST_F(Layouts, ImpressoraPeloNomeSemDialogo)
{
    CatalogoPdfDeTeste catalogo;
    // "Desligada" is listed here and must still be refused below, with the same message as
    // "Outra", which is not listed.
    catalogo.instaladas = {QStringLiteral("Laser"), QStringLiteral("Desligada")};
    catalogo.pasta = Pasta();
    const TRelatorioPreparado r = motor.Preparar(Carregar("RelResumoCaixa_Meia"));
    ImprimirNaImpressora(r, QStringLiteral("Laser"), 1, catalogo);
    const QByteArray pdf = LerArquivo(Pasta() + QStringLiteral("Laser.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(PaginasDoPdf(pdf), 2); // the half sheet's two copies
    for (const QSizeF& t : TamanhosDoPdf(pdf)) {
        EXPECT_NEAR(t.width(), 210, 0.5);
        EXPECT_NEAR(t.height(), 148.5, 0.5);
    }

    // No name says that no printer is set and where to set it, never an empty "not available".
    for (const char* nome : {"Desligada", "", "  ", "Outra"}) {
        SCOPED_TRACE(nome);
        try {
            ImprimirNaImpressora(r, QLatin1String(nome), 1, catalogo);
            // Reached when no exception came. An exception of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "printed";
        } catch (const ERelatorio& e) {
            // The empty name and the one made of spaces count as no printer at all; other names
            // must be quoted in the message.
            if (QString::fromLatin1(nome).trimmed().isEmpty()) {
                EXPECT_EQ(e.mensagem(), TextoSemImpressora());
                EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Nenhuma impressora configurada para este terminal")));
                EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Este computador > Impressoras")));
            } else {
                EXPECT_EQ(e.mensagem(), QStringLiteral("Impressora não disponível: ") + QLatin1String(nome));
            }
        }
    }
}

} // namespace
} // namespace kalvo::teste
