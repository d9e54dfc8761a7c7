/*
 * Checks the HTML report builder by writing real pages to a test folder and querying them with
 * XPath. The fixture binds the builder's global links to a fixed clock, a company, a logo, a user
 * and a waiting pop-up that only records its calls. A typical test fills a memory table with
 * Vendas, declares columns with Colunas, loads the rows with CarregarDataset, then lets Gerar
 * write the file and parse it back. Columns and groups are declared before the load. Other tests
 * cover file names, number formats, escaping, logo limits and the failure paths.
 */
#include "PaginaHtml.h"
#include "PastaDeTeste.h"

#include "base/Excecoes.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/uRelatorioHtml.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <clocale>

using namespace kalvo;
using kalvo::teste::PaginaHtml;

namespace {

// Fixed so that names and texts can be compared exactly. The file name carries the seconds
// (20251231_235958), while the page shows only 31/12/2025 23:59.
const QDateTime kQuando(QDate(2025, 12, 31), QTime(23, 59, 58));

// Rows of a sales list: document, customer, value (NUMERIC(15,2)), quantity (double), date.
struct Venda {
    const char* doc;
    const char* cliente;
    // Value in hundredths: 123456 is 1.234,56. Without a value, the field is left null.
    std::optional<qint64> centavos;
    double qtd;
};

// Holds the values the links hand out. The lambdas read these members at call time, so a test may
// change razao, logo or logoFalha after SetUp and still affect the page.
class RelatorioHtml : public teste::PastaDeTeste {
protected:
    void SetUp() override
    {
        PastaDeTeste::SetUp();
        LigacoesRelatorioHtml() = {};
        LigacoesRelatorioHtml().Agora = [] { return kQuando; };
        // The blanks around the CNPJ are deliberate: the page is expected to show it trimmed.
        LigacoesRelatorioHtml().Empresa = [this]() -> std::optional<std::pair<QString, QString>> {
            return std::make_pair(razao, QStringLiteral(" 12.345.678/0001-90 "));
        };
        LigacoesRelatorioHtml().Logo = [this]() -> std::optional<QByteArray> {
            if (logoFalha)
                throw std::runtime_error("blob ilegível");
            return logo;
        };
        LigacoesRelatorioHtml().Usuario = [] { return QStringLiteral("Ana"); };
        // Records each opening and closing in order, so tests can check that every pop-up opened
        // is also closed.
        LigacoesRelatorioHtml().MostrarEspera = [this](const QString& t) { espera << (QStringLiteral("abre ") + t); };
        LigacoesRelatorioHtml().FecharEspera = [this] { espera << QStringLiteral("fecha"); };
    }
    void TearDown() override
    {
        // The links outlive the fixture while their lambdas point into it, so they are cleared
        // before it is destroyed.
        LigacoesRelatorioHtml() = {};
        PastaDeTeste::TearDown();
    }

    // Builds an open table with one record per Venda. The caller owns it and keeps it alive while
    // the report loads from it.
    static std::unique_ptr<db::TabelaMemoria> Vendas(const std::vector<Venda>& linhas)
    {
        auto t = std::make_unique<db::TabelaMemoria>();
        t->adicionarCampo(QStringLiteral("DOC"), db::TipoCampo::Texto, 20);
        t->adicionarCampo(QStringLiteral("CLIENTE"), db::TipoCampo::Texto, 60);
        // Scale -2 means two decimal places, matching the scale given to Currency::FromScaled
        // below.
        t->adicionarCampo(QStringLiteral("VALOR"), db::TipoCampo::Decimal, 15, -2);
        t->adicionarCampo(QStringLiteral("QTD"), db::TipoCampo::Real);
        t->adicionarCampo(QStringLiteral("DATA"), db::TipoCampo::Data);
        t->abrir();
        for (const auto& v : linhas) {
            t->acrescentar();
            t->campo(QStringLiteral("DOC")).definir(QString::fromUtf8(v.doc));
            t->campo(QStringLiteral("CLIENTE")).definir(QString::fromUtf8(v.cliente));
            if (v.centavos)
                t->campo(QStringLiteral("VALOR")).definirMoeda(Currency::FromScaled(*v.centavos, -2));
            t->campo(QStringLiteral("QTD")).definir(v.qtd);
            t->campo(QStringLiteral("DATA")).definir(QDate(2025, 12, 1));
            t->gravar();
        }
        return t;
    }

    // The usual three columns. Only Valor is right-aligned and formatted as money, and totalizar
    // decides whether it is summed; the footer and the group subtotals depend on that flag.
    static void Colunas(TRelatorioHtml& r, bool totalizar = true)
    {
        r.AddColuna(QStringLiteral("Documento"), QStringLiteral("DOC"));
        r.AddColuna(QStringLiteral("Cliente"), QStringLiteral("CLIENTE"));
        r.AddColuna(QStringLiteral("Valor"), QStringLiteral("VALOR"), raDireita, QStringLiteral("Moeda"), totalizar);
    }

    // Generates the file and parses what was really written to disk. Pass bytes to get the raw
    // content as well, for things the parsed page does not show, such as the byte order mark and
    // line endings.
    PaginaHtml Gerar(TRelatorioHtml& r, QByteArray* bytes = nullptr)
    {
        const QString arq = r.GerarArquivo();
        const QByteArray b = Ler(arq);
        if (bytes)
            *bytes = b;
        return PaginaHtml(b);
    }

    QString razao = QStringLiteral("Mercado Boa Vista Ltda");
    std::optional<QByteArray> logo;
    bool logoFalha = false;
    QStringList espera;
};

TEST_F(RelatorioHtml, PaginaComColunasLinhasETotais)
{
    // The values add up to 123456 + 50 = 123506 hundredths, the 1.235,06 expected in the footer.
    auto t = Vendas({{"101", "Maria", 123456, 1}, {"102", "João", 50, 2.5}});
    TRelatorioHtml r(QStringLiteral("Vendas do dia"), QStringLiteral("Loja 1"));
    Colunas(r);
    r.AddInfo(QStringLiteral("Período: 01/12/2025 a 31/12/2025"));
    r.AddResumo(QStringLiteral("Total geral"), Currency::FromScaled(123506, -2), true);
    r.RotuloAssinatura = QStringLiteral("Conferente");
    r.CarregarDataset(*t);
    EXPECT_EQ(r.QtdLinhas(), 2);
    EXPECT_EQ(r.QtdGrupos(), 0);

    QByteArray bytes;
    const PaginaHtml p = Gerar(r, &bytes);
    ASSERT_TRUE(p.valida());
    // The file opens with the UTF-8 byte order mark, directly followed by the doctype.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<!DOCTYPE html><html lang=\"pt-BR\"><head>"));
    EXPECT_FALSE(bytes.contains("\n\n"));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")); // every line ends in CR LF

    EXPECT_EQ(p.texto("//title"), "Vendas do dia");
    EXPECT_EQ(p.texto("//style[@id='pg']"), "@page{size:A4;margin:12mm}");
    EXPECT_EQ(p.texto("//div[@id='carregando']/div[@class='lsub']"), "2 registro(s)");
    EXPECT_EQ(p.texto("//header/h1"), "Vendas do dia");
    EXPECT_EQ(p.texto("//header/div[@class='sub']"), "Loja 1");
    EXPECT_EQ(p.texto("//header/div[@class='empresa']"),
              QStringLiteral("Mercado Boa Vista Ltda \u00A0|\u00A0 CNPJ: 12.345.678/0001-90"));
    EXPECT_EQ(p.texto("//header/div[@class='meta']"),
              QStringLiteral("Emitido em 31/12/2025 23:59 por Ana \u00A0|\u00A0 2 registro(s)"));
    EXPECT_EQ(p.texto("//div[@class='infos']/div"), QStringLiteral("Período: 01/12/2025 a 31/12/2025"));
    EXPECT_EQ(p.textos("//table/thead/tr/th"), QStringList({"Documento", "Cliente", "Valor"}));
    EXPECT_EQ(p.texto("//table/thead/tr/th[3]/@class"), "dir");
    EXPECT_EQ(p.contar("//table/tbody/tr"), 2);
    EXPECT_EQ(p.textos("//tbody/tr[1]/td"), QStringList({"101", "Maria", "1.234,56"}));
    EXPECT_EQ(p.texto("//tbody/tr[2]/td[2]"), QStringLiteral("João"));
    // Each cell repeats its column title in data-l, and footer cells prefix it with "TOTAL", so a
    // cell can be labelled without its header.
    EXPECT_EQ(p.textos("//tbody/tr[1]/td/@data-l"), QStringList({"Documento", "Cliente", "Valor"}));
    // Left-aligned cells carry no class attribute at all; only the right-aligned ones get "dir".
    EXPECT_EQ(p.contar("//tbody/tr[1]/td[1]/@class"), 0);
    EXPECT_EQ(p.textos("//table/tfoot/tr/td"), QStringList({"TOTAL", "", "1.235,06"}));
    EXPECT_EQ(p.texto("//tfoot/tr/td[3]/@data-l"), "TOTAL Valor");
    EXPECT_EQ(p.textos("//div[@class='resumo']/div[@class='forte']/span"), QStringList({"Total geral", "1.235,06"}));
    EXPECT_EQ(p.texto("//div[@class='assin']"), "Conferente");
    EXPECT_EQ(p.contar("//div[@class='assin']/div[@class='linha']"), 1);
    EXPECT_EQ(p.contar("//div[@class='no-print']/button"), 3);
    EXPECT_EQ(p.texto("//button[@id='bzap']/@onclick"), "enviarZap()");
    EXPECT_EQ(p.texto("//button[@class='b80']"), QStringLiteral("Imprimir 80mm (térmica)"));
    EXPECT_EQ(p.contar("//script"), 1);
    EXPECT_EQ(p.contar("//header/img"), 0); // ComLogo not set
}

TEST_F(RelatorioHtml, ArquivoNaPastaDosRelatorios)
{
    TRelatorioHtml r(QStringLiteral("Posição de Receber"));
    const QString arq = r.GerarArquivo();
    EXPECT_EQ(arq, Pasta() + QStringLiteral("Relatorio/html/Posi_o_de_Receber20251231_235958.html"));
    EXPECT_TRUE(QFileInfo::exists(arq));
}

TEST_F(RelatorioHtml, NomeDoArquivo)
{
    // Each run of characters other than plain letters and digits becomes one underscore, and one
    // at the start is dropped. So "çã" gives a single "_", " / " does too, "../../etc" shrinks to
    // "etc", and "ÇÃO" to "O". A run at the end stays, hence "Vendas_" from "  Vendas  ". An empty
    // title leaves just the time stamp.
    const struct {
        const char* titulo;
        const char* nome;
    } casos[] = {
        {"Posição de Receber", "Posi_o_de_Receber20251231_235958.html"},
        {"  Vendas  ", "Vendas_20251231_235958.html"},
        {"Caixa / Lote 7", "Caixa_Lote_720251231_235958.html"},
        {"../../etc", "etc20251231_235958.html"},
        {"", "20251231_235958.html"},
        {"ÇÃO", "O20251231_235958.html"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo);
        EXPECT_EQ(TRelatorioHtml::NomeDoArquivo(QString::fromUtf8(c.titulo), kQuando), QString::fromUtf8(c.nome));
    }
}

// The formats read the same whatever the machine's locale (the program sets LANG=C here).
TEST_F(RelatorioHtml, FormatosEmPtBrComQualquerLocale)
{
    std::setlocale(LC_ALL, "C");
    // An English default would print 1,234.56, so a formatter relying on the default locale fails
    // here. The default is process-wide and is put back at the end of the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    db::TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("V"), db::TipoCampo::Decimal, 15, -2);
    t.adicionarCampo(QStringLiteral("R"), db::TipoCampo::Real);
    t.adicionarCampo(QStringLiteral("D"), db::TipoCampo::DataHora);
    t.adicionarCampo(QStringLiteral("T"), db::TipoCampo::Texto, 40);
    t.adicionarCampo(QStringLiteral("I"), db::TipoCampo::Inteiro);
    t.abrir();
    t.acrescentar();
    t.campo(QStringLiteral("V")).definirMoeda(Currency::FromScaled(123456, -2));
    t.campo(QStringLiteral("R")).definir(2.5);
    t.campo(QStringLiteral("D")).definir(QDateTime(QDate(2025, 1, 2), QTime(10, 0)));
    t.campo(QStringLiteral("T")).definir(QStringLiteral("  a < b & c  "));
    t.campo(QStringLiteral("I")).definir(1234567);
    t.gravar();
    t.acrescentar(); // every field null
    t.gravar();

    // A named format wins over the field's type and ignores case ("MOEDA"). "moeda" pads 2.5 to
    // 2,50 while "qtd" leaves 2,5; "inteiro" rounds 2.5 up to 3; "perc" appends the sign without
    // multiplying by 100. With no format the type decides: an integer gets no thousands separator,
    // a date-time shows its seconds and text is trimmed. An unknown field gives an empty cell, not
    // a failure.
    const struct {
        const char* campo;
        const char* formato;
        const char* texto;
    } casos[] = {
        {"V", "moeda", "1.234,56"}, {"R", "moeda", "2,50"},      {"R", "qtd", "2,5"},
        {"V", "qtd", "1.234,56"},   {"R", "inteiro", "3"},       {"V", "perc", "1.234,56%"},
        {"D", "data", "02/01/2025"}, {"T", "", "a < b & c"},     {"I", "", "1234567"},
        {"I", "MOEDA", "1.234.567,00"}, {"D", "", "02/01/2025 10:00:00"}, {"R", "", "2,5"},
        {"NAO_EXISTE", "moeda", ""},
    };
    TRelatorioHtml r(QStringLiteral("Formatos"));
    // Each case becomes one column, so cell i of a row belongs to case i.
    for (const auto& c : casos)
        r.AddColuna(QString::fromUtf8(c.campo) + u' ' + QString::fromUtf8(c.formato), QString::fromUtf8(c.campo),
                    raEsquerda, QString::fromUtf8(c.formato));
    r.CarregarDataset(t);
    const PaginaHtml p = Gerar(r);
    const QStringList primeira = p.textos("//tbody/tr[1]/td");
    const QStringList nula = p.textos("//tbody/tr[2]/td");
    // Stops the test if a column is missing, since the loop below indexes both lists by case
    // number.
    ASSERT_EQ(primeira.size(), int(std::size(casos)));
    ASSERT_EQ(nula.size(), int(std::size(casos)));
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(std::string(casos[i].campo) + " " + casos[i].formato);
        EXPECT_EQ(primeira[int(i)], QString::fromUtf8(casos[i].texto));
        EXPECT_EQ(nula[int(i)], QString()); // a null value is an empty cell
    }
    QLocale::setDefault(QLocale::system());
}

TEST_F(RelatorioHtml, GruposComparamComALinhaAnterior)
{
    // The key runs A, A, B, A, A. A group starts whenever DOC differs from the row before, so A
    // opens two separate groups and the count is 3, not 2. A table not sorted by the key therefore
    // repeats its headers.
    auto t = Vendas({{"A", "Ana", 1000, 1}, {"A", "Ana", 250, 1}, {"B", "Bia", 500, 1}, {"A", "Ana", std::nullopt, 1}, {"A", "Ana", 1, 1}});
    TRelatorioHtml r(QStringLiteral("Pedidos"));
    Colunas(r);
    r.DefinirGrupo(QStringLiteral("DOC"));
    r.AddGrupoColuna(QStringLiteral("Pedido"), QStringLiteral("DOC"));
    // An empty label prints the value alone, without the colon: "Pedido: A   |   Ana".
    r.AddGrupoColuna(QString(), QStringLiteral("CLIENTE"));
    r.AddGrupoColuna(QStringLiteral("Obs"), QStringLiteral("NAO_EXISTE")); // blank parts are skipped
    r.CarregarDataset(*t);
    EXPECT_EQ(r.QtdGrupos(), 3);
    EXPECT_EQ(r.QtdLinhas(), 5);

    const PaginaHtml p = Gerar(r);
    EXPECT_EQ(p.contar("//table[@class='comgrupo']"), 1);
    EXPECT_EQ(p.textos("//tbody/tr[@class='grp']/td"),
              QStringList({"Pedido: A   |   Ana", "Pedido: B   |   Bia", "Pedido: A   |   Ana"}));
    EXPECT_EQ(p.texto("//tr[@class='grp']/td/@colspan"), "3");
    EXPECT_EQ(p.texto("//tr[@class='grp']/td/@data-g"), "1");
    // Subtotal of each group; the null value adds nothing.
    EXPECT_EQ(p.textos("//tbody/tr[@class='sub']/td[3]"), QStringList({"12,50", "5,00", "0,01"}));
    EXPECT_EQ(p.textos("//tbody/tr[@class='sub'][1]/td"), QStringList({"Subtotal", "", "12,50"}));
    EXPECT_EQ(p.texto("//tr[@class='sub']/td[3]/@data-l"), "Subtotal Valor");
    EXPECT_EQ(p.textos("//tfoot/tr/td"), QStringList({"TOTAL", "", "17,51"}));
    // Order: header, rows, subtotal, then the next header.
    const QStringList classes = p.textos("//tbody/tr/@class");
    // The query returns only class attributes that exist, so the five plain rows are absent and
    // the headers and subtotals alternate.
    EXPECT_EQ(classes, QStringList({"grp", "sub", "grp", "sub", "grp", "sub"}));
    // With groups, the count reads as documents and items instead of records.
    EXPECT_EQ(p.texto("//div[@class='meta']"),
              QStringLiteral("Emitido em 31/12/2025 23:59 por Ana \u00A0|\u00A0 3 documento(s), 5 item(ns)"));
}

// Without a totalled column there is nothing to sum, so both footer and subtotals disappear, yet
// the group headers remain.
TEST_F(RelatorioHtml, SemColunaTotalizadaNaoHaRodapeNemSubtotal)
{
    auto t = Vendas({{"A", "Ana", 1000, 1}, {"B", "Bia", 500, 1}});
    TRelatorioHtml r(QStringLiteral("Lista"));
    Colunas(r, false);
    r.DefinirGrupo(QStringLiteral("DOC"));
    r.AddGrupoColuna(QStringLiteral("Pedido"), QStringLiteral("DOC"));
    r.CarregarDataset(*t);
    const PaginaHtml p = Gerar(r);
    EXPECT_EQ(p.contar("//tfoot"), 0);
    EXPECT_EQ(p.contar("//tr[@class='sub']"), 0);
    EXPECT_EQ(p.contar("//tr[@class='grp']"), 2);
}

TEST_F(RelatorioHtml, DatasetVazioTemCabecalhoECorpoVazio)
{
    auto t = Vendas({});
    TRelatorioHtml r(QStringLiteral("Nada"));
    Colunas(r);
    r.CarregarDataset(*t);
    EXPECT_EQ(espera, QStringList({"abre Montando Nada", "fecha"})); // no rows: the pop-up closes at once
    const PaginaHtml p = Gerar(r);
    EXPECT_EQ(p.contar("//table/thead/tr/th"), 3);
    EXPECT_EQ(p.contar("//table/tbody"), 1);
    EXPECT_EQ(p.contar("//table/tbody/tr"), 0);
    // The total row is written even with no rows, showing 0,00.
    EXPECT_EQ(p.textos("//tfoot/tr/td"), QStringList({"TOTAL", "", "0,00"}));
    EXPECT_TRUE(p.texto("//div[@class='meta']").endsWith(QStringLiteral("0 registro(s)")));
}

// With rows loaded, the pop-up stays open after CarregarDataset, because the page is still to be
// built. A second load does not open another, and destroying the report closes it, even if no file
// was ever generated.
TEST_F(RelatorioHtml, EsperaAbreUmaVezEFechaAoLiberar)
{
    {
        auto t = Vendas({{"1", "a", 1, 1}});
        TRelatorioHtml r(QStringLiteral("Giro"));
        Colunas(r);
        r.CarregarDataset(*t);
        r.CarregarDataset(*t);
        EXPECT_EQ(espera, QStringList({"abre Montando Giro"}));
    }
    EXPECT_EQ(espera, QStringList({"abre Montando Giro", "fecha"}));
}

// A section is closed by the next NovaSecao and starts again without columns, so each one declares
// its own.
TEST_F(RelatorioHtml, SecoesFechadasVemAntesDaAtual)
{
    auto t = Vendas({{"1", "a", 100, 1}, {"2", "b", 200, 1}});
    TRelatorioHtml r(QStringLiteral("Caixa"));
    r.NovaSecao(QStringLiteral("Entradas")); // nothing yet: the first section has no columns
    Colunas(r);
    r.CarregarDataset(*t);
    r.NovaSecao(QStringLiteral("Saídas"));
    r.AddColuna(QStringLiteral("Doc"), QStringLiteral("DOC"));
    // The same table is loaded in full a second time, although the first load already went through
    // it.
    r.CarregarDataset(*t);
    r.NovaSecao(QStringLiteral("Vazia")); // no columns: writes nothing
    const PaginaHtml p = Gerar(r);
    EXPECT_EQ(p.textos("//h2"), QStringList({"Entradas", QStringLiteral("Saídas")}));
    EXPECT_EQ(p.contar("//table"), 2);
    EXPECT_EQ(p.contar("//table[1]/tbody/tr"), 2);
    EXPECT_EQ(p.textos("//table[1]/tfoot/tr/td"), QStringList({"TOTAL", "", "3,00"}));
    EXPECT_EQ(p.contar("//table[2]/thead/tr/th"), 1);
    EXPECT_EQ(p.contar("//table[2]/tfoot"), 0);
    // QtdLinhas() counts across sections: 2 + 2.
    EXPECT_EQ(r.QtdLinhas(), 4);
}

// Every text of the page is escaped: stored names must not become markup or script.
TEST_F(RelatorioHtml, TudoEscapado)
{
    // Changed after SetUp, which works because the company link reads razao when it is called.
    razao = QStringLiteral("<script>alert(1)</script> Pão & Cia");
    db::TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("NOME"), db::TipoCampo::Texto, 80);
    t.abrir();
    t.acrescentar();
    t.campo(QStringLiteral("NOME")).definir(QStringLiteral("<img src=x onerror=alert(2)>"));
    t.gravar();

    TRelatorioHtml r(QStringLiteral("A<b>B</b>"), QStringLiteral("<i>sub</i>"));
    r.ContatoEmpresa = QStringLiteral("<a href='x'>fone</a>");
    r.RotuloAssinatura = QStringLiteral("<u>assina</u>");
    r.AddColuna(QStringLiteral("Nome \"x\" <y>"), QStringLiteral("NOME"));
    r.DefinirGrupo(QStringLiteral("NOME"));
    r.AddGrupoColuna(QStringLiteral("<s>g</s>"), QStringLiteral("NOME"));
    r.AddInfo(QStringLiteral("<hr>"));
    r.AddResumo(QStringLiteral("<em>r</em>"), 1.0);
    r.CarregarDataset(t);
    // Replaced after the load and still seen on the page, since the user name is asked for when
    // the page is generated.
    LigacoesRelatorioHtml().Usuario = [] { return QStringLiteral("<b>Zé</b>"); };

    const PaginaHtml p = Gerar(r);
    // The page's own script is the only one; an unescaped company name would make it two.
    EXPECT_EQ(p.contar("//script"), 1);
    EXPECT_EQ(p.contar("//img"), 0);
    // Each of these tags appears in some text above, so a single unescaped place would turn up
    // here as an element.
    EXPECT_EQ(p.contar("//b | //i | //a | //u | //s | //hr | //em"), 0);
    // The parser undoes the escaping, so reading back the exact original text shows it was stored
    // as text and neither lost nor escaped twice.
    EXPECT_EQ(p.texto("//title"), "A<b>B</b>");
    EXPECT_EQ(p.texto("//h1"), "A<b>B</b>");
    EXPECT_EQ(p.texto("//div[@class='sub']"), "<i>sub</i>");
    EXPECT_TRUE(p.texto("//div[@class='empresa']").startsWith(QStringLiteral("<script>alert(1)</script> Pão & Cia")));
    EXPECT_TRUE(p.texto("//div[@class='empresa']").endsWith(QStringLiteral("<a href='x'>fone</a>")));
    EXPECT_TRUE(p.texto("//div[@class='meta']").contains(QStringLiteral("por <b>Zé</b>")));
    EXPECT_EQ(p.texto("//th"), "Nome \"x\" <y>");
    // Row 2 is the data row, as row 1 is the group header. The quotes in the title would end the
    // attribute early if they were not escaped.
    EXPECT_EQ(p.texto("//tbody/tr[2]/td/@data-l"), "Nome \"x\" <y>");
    EXPECT_EQ(p.texto("//tbody/tr[2]/td"), "<img src=x onerror=alert(2)>");
    EXPECT_EQ(p.texto("//tr[@class='grp']/td"), "<s>g</s>: <img src=x onerror=alert(2)>");
    EXPECT_EQ(p.texto("//div[@class='infos']/div"), "<hr>");
    EXPECT_EQ(p.texto("//div[@class='resumo']/div/span[1]"), "<em>r</em>");
    EXPECT_EQ(p.texto("//div[@class='assin']"), "<u>assina</u>");
    EXPECT_EQ(p.texto("//div[@id='carregando']/div[@class='ltxt']"), "Montando A<b>B</b>...");
}

// Makes a PNG whose size is predictable: noise hardly compresses, so 50 x 50 pixels at 3 bytes
// each stay close to 7500 bytes, inside the bounds the test asserts.
QByteArray PngDeRuido(int lado)
{
    QImage img(lado, lado, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run.
    QRandomGenerator gen(7);
    for (int y = 0; y < lado; ++y)
        for (int x = 0; x < lado; ++x)
            img.setPixel(x, y, gen.generate());
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

TEST_F(RelatorioHtml, LogoPequenoEmbutidoGrandeRecusado)
{
    const QByteArray png = PngDeRuido(50);
    ASSERT_GT(png.size(), 7000);
    ASSERT_LT(png.size(), 14000);
    logo = png;
    {
        TRelatorioHtml r(QStringLiteral("Com logo"));
        r.ComLogo = true;
        const PaginaHtml p = Gerar(r);
        const QString src = p.texto("//header/img[@class='logo']/@src");
        ASSERT_TRUE(src.startsWith(QStringLiteral("data:image/png;base64,")));
        // The prefix "data:image/png;base64," is 22 characters long; what follows must decode to
        // the very bytes supplied.
        EXPECT_EQ(QByteArray::fromBase64(src.mid(22).toLatin1()), png);
        EXPECT_EQ(p.texto("//header/img/@alt"), "");
    }
    // Starts like a PNG, so only the size can refuse it: 3 * 1024 * 1024 + 4 = 3145732 bytes, the
    // figure expected in the log.
    logo = QByteArray(3 * 1024 * 1024, 'x').prepend("\x89PNG");
    {
        TRelatorioHtml r(QStringLiteral("Logo grande"));
        r.ComLogo = true;
        EXPECT_EQ(Gerar(r).contar("//img"), 0);
    }
    const QStringList log = Linhas(Dia() + QStringLiteral("Relatorio.log"));
    // One line in all: the accepted logo logs nothing, the refused one a warning, and the page is
    // still generated.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("AVISO"))) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("logo fora do cabecalho")));
    EXPECT_TRUE(log[0].contains(QStringLiteral("tamanho 3145732 bytes")));
}

TEST_F(RelatorioHtml, TiposDeLogo)
{
    // The type is told from the leading bytes alone; the rest of each sample is filler. The last
    // case fills 2 * 1024 * 1024 bytes with 'B' and turns the second into 'M', so it begins as a
    // BMP exactly at the size limit.
    const struct {
        QByteArray bytes;
        const char* tipo; // empty: refused
    } casos[] = {
        {QByteArray("\xFF\xD8\xFF\xE0" "jpegdata"), "image/jpeg"},
        {QByteArray("BM" "bitmapdata"), "image/bmp"},
        {QByteArray("GIF89a" "data"), "image/gif"},
        {QByteArray("\x89PN"), ""},          // 3 bytes: refused by size
        {QByteArray("%PDF-1.4 nada"), ""},   // unknown start
        {QByteArray(2097152, 'B').replace(1, 1, "M"), "image/bmp"}, // the largest accepted
    };
    for (const auto& c : casos) {
        // Cut to 8 bytes so a failure does not print the whole 2 MB sample.
        SCOPED_TRACE(c.bytes.left(8).toStdString());
        const QString e = TRelatorioHtml::EnderecoDoLogo(c.bytes);
        if (*c.tipo)
            EXPECT_TRUE(e.startsWith(QStringLiteral("data:") + QLatin1String(c.tipo) + QStringLiteral(";base64,")));
        else
            EXPECT_TRUE(e.isEmpty());
    }
    const QStringList log = Linhas(Dia() + QStringLiteral("Relatorio.log"));
    // One line for each refusal, in case order: first the size, then the unknown format.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains(QStringLiteral("tamanho 3 bytes")));
    EXPECT_TRUE(log[1].contains(QStringLiteral("formato desconhecido")));
}

// An exception from the logo link must not cost the operator the report: it is logged as ERRO,
// where a refused logo is only AVISO, and the page goes out without an image.
TEST_F(RelatorioHtml, FalhaAoLerOLogoDeixaAPaginaSemEle)
{
    logoFalha = true;
    TRelatorioHtml r(QStringLiteral("X"));
    r.ComLogo = true;
    EXPECT_EQ(Gerar(r).contar("//img"), 0);
    const QStringList log = Linhas(Dia() + QStringLiteral("Relatorio.log"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("ERRO")));
    EXPECT_TRUE(log[0].contains(QStringLiteral("logo do cabecalho")));
}

TEST_F(RelatorioHtml, SemEmpresaAbertaNemUsuario)
{
    LigacoesRelatorioHtml().Empresa = [] { return std::optional<std::pair<QString, QString>>(); };
    LigacoesRelatorioHtml().Usuario = [] { return QStringLiteral("   "); };
    TRelatorioHtml r(QStringLiteral("X"));
    const PaginaHtml p = Gerar(r);
    // With no company, the line keeps its separator and label around empty values instead of
    // vanishing.
    EXPECT_EQ(p.texto("//div[@class='empresa']"), QStringLiteral(" \u00A0|\u00A0 CNPJ: "));
    // A user name of blanks counts as none, so "por" is left out as well.
    EXPECT_EQ(p.texto("//div[@class='meta']"), QStringLiteral("Emitido em 31/12/2025 23:59 \u00A0|\u00A0 0 registro(s)"));
}

TEST_F(RelatorioHtml, AbrirGravaFechaAEsperaEChamaOVisualizador)
{
    QStringList chamadas;
    // Stands in for the viewer. The file must already exist when it is called, and running proc
    // here shows that the callback given to Abrir arrives intact.
    LigacoesRelatorioHtml().Exibir = [&](const QString& arq, const QString& titulo, std::function<void()> proc) {
        chamadas << QStringLiteral("exibir %1 %2 %3").arg(QFileInfo(arq).fileName(), titulo, proc ? "proc" : "-");
        EXPECT_TRUE(QFileInfo::exists(arq));
        if (proc)
            proc();
    };
    TRelatorioHtml r(QStringLiteral("Vendas"));
    r.Abrir([&] { chamadas << QStringLiteral("termica"); });
    // Abrir opens the pop-up by itself, even when no dataset was loaded before.
    EXPECT_EQ(espera, QStringList({"abre Montando Vendas", "fecha"}));
    EXPECT_EQ(chamadas, QStringList({"exibir Vendas20251231_235958.html Vendas proc", "termica"}));
}

TEST_F(RelatorioHtml, PastaQueNaoPodeSerCriadaFalhaComMensagem)
{
    // A plain file with the folder's name makes creating Relatorio/html impossible on any
    // platform.
    Gravar(Pasta() + QStringLiteral("Relatorio"), "um arquivo no lugar da pasta");
    TRelatorioHtml r(QStringLiteral("X"));
    try {
        r.Abrir();
        // Reached only if Abrir did not throw.
        FAIL() << "gravou";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Não foi possível criar a pasta dos relatórios")));
    }
    // The pop-up is closed on the failure path too; otherwise it would stay over the error
    // message.
    EXPECT_EQ(espera, QStringList({"abre Montando X", "fecha"}));
}

} // namespace
