/*
 * Tests how a report layout is read from JSON and how the engine turns it, with the datasets
 * offered to it, into pages of texts, pictures and lines placed in millimetres. Several tests
 * describe bands as small structs, which are written out as JSON and read back by the real parser,
 * so reading is exercised along the way; others give the JSON directly. Datasets must be offered
 * under the names the layout uses before the report is prepared, and the tests keep the tables
 * alive until then. Failures are compared through the message of the exception, which names the
 * layout and usually the object at fault.
 */
#include "DadosDeRelatorio.h"
#include "PastaDeTeste.h"

#include "platform/report/LayoutRelatorio.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kalvo::teste {
namespace {

// The second argument is the name that error messages and log lines quote for the layout, which is
// why the expected ones contain teste.json.
TLayoutRelatorio Layout(const QByteArray& json, const QString& arquivo = QStringLiteral("teste.json"))
{
    TLayoutRelatorio l;
    l.CarregarDoTexto(json, arquivo);
    return l;
}

// Gives back the message of the failure. The text for an accepted layout begins like none of the
// expected messages, so a layout wrongly accepted fails its case.
QString ErroAoLer(const QByteArray& json)
{
    try {
        Layout(json);
    } catch (const ERelatorio& e) {
        return e.mensagem();
    }
    return QStringLiteral("(aceito)");
}

// Messages are compared by their beginning, because some expected texts stop before the details.
// An object without a name is identified by its band and position counted from 1, as in "banda
// 1[1]". Names differing just in case, "X" and "x", count as repeated, and side margins of 40 + 40
// mm use up the 80 mm roll.
TEST(LayoutRelatorio, LayoutQueNaoSeLe)
{
    struct Caso { const char* json; const char* erro; };
    const Caso casos[] = {
        {"{\"bandas\": [", "Relatório teste.json: não é um JSON válido"},
        {"[]", "Relatório teste.json: o layout deve ser um objeto JSON."},
        {"{\"bandas\": []}", "Relatório teste.json: o layout não tem bandas."},
        {"{\"bandas\": [{\"tipo\": \"titulo\", \"objetos\": [{\"nome\": \"memo1\", \"alturra\": 5}]}]}",
         "Relatório teste.json, objeto memo1: a chave \"alturra\" não é conhecida."},
        {"{\"bandas\": [{\"tipo\": \"titulo\", \"objetos\": [{\"nome\": \"memo1\", \"alinhamento\": \"meio\"}]}]}",
         "Relatório teste.json, objeto memo1: \"alinhamento\" deve ser um de esquerda, centro, direita, não \"meio\"."},
        {"{\"bandas\": [{\"tipo\": \"titulo\", \"objetos\": [{\"nome\": \"memo1\", \"largura\": \"10\"}]}]}",
         "Relatório teste.json, objeto memo1: \"largura\" deve ser um número a partir de 0."},
        {"{\"bandas\": [{\"tipo\": \"titulo\", \"objetos\": [{\"tipo\": \"imagem\", \"nome\": \"logo\"}]}]}",
         "Relatório teste.json, objeto logo: uma imagem vem de um \"campo\" ou de um \"arquivo\"."},
        {"{\"bandas\": [{\"tipo\": \"titulo\", \"objetos\": [{\"bordas\": \"cima,fora\"}]}]}",
         "Relatório teste.json, objeto banda 1[1]: borda \"fora\" desconhecida"},
        {"{\"bandas\": [{\"tipo\": \"dados\", \"nome\": \"DetailData1\", \"objetos\": []}]}",
         "Relatório teste.json, objeto DetailData1: uma banda de dados precisa de \"dados\"."},
        {"{\"bandas\": [{\"nome\": \"B\", \"objetos\": []}]}",
         "Relatório teste.json, objeto B: falta o \"tipo\" da banda."},
        {"{\"pagina\": {\"papel\": \"A3\"}, \"bandas\": [{\"tipo\": \"titulo\"}]}",
         "Relatório teste.json, objeto pagina: \"papel\" deve ser um de A4, meia, bobina80, etiqueta, não \"A3\"."},
        {"{\"pagina\": {\"papel\": \"bobina80\", \"margens\": [40, 40, 0, 0]}, \"bandas\": [{\"tipo\": \"titulo\"}]}",
         "Relatório teste.json, objeto pagina: as margens não deixam espaço na página."},
        {"{\"bandas\": [{\"tipo\": \"titulo\", \"nome\": \"X\"}, {\"tipo\": \"resumo\", \"nome\": \"x\"}]}",
         "Relatório teste.json, objeto x: o nome se repete."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.json);
        EXPECT_TRUE(ErroAoLer(c.json).startsWith(QString::fromUtf8(c.erro))) << ErroAoLer(c.json).toStdString();
    }
}

// A layout built in the test: bands of (type, name, dataset, height, texts).
struct Texto { const char* nome; const char* texto; double y = 0; bool quebrar = false; double largura = 60; };
// Mirrors the parts of a JSON band that these tests vary. The heading comes last with a default,
// so bands without one can leave it out.
struct Banda {
    const char* tipo;
    const char* nome;
    // An empty string means a band without a dataset. It must not be null, since Montar reads its
    // first character.
    const char* dados;
    double altura;
    std::vector<Texto> textos;
    std::vector<Texto> cabecalho = {};
};

// Texts are 4 mm high, and no x is written, so texts of one band start at the same place across
// the page and can overlap; the tests look at positions and sizes, not at looks.
QJsonArray Objetos(const std::vector<Texto>& textos)
{
    QJsonArray a;
    for (const Texto& t : textos)
        a.append(QJsonObject{{"nome", t.nome}, {"texto", QString::fromUtf8(t.texto)}, {"y", t.y},
                             {"largura", t.largura}, {"altura", 4}, {"quebrar", t.quebrar}});
    return a;
}

// Builds the JSON text for Layout. With no page given, the object is empty and the parser's
// defaults apply; PaginasDoA4 relies on these being A4 with a bottom margin of 10 mm.
QByteArray Montar(const std::vector<Banda>& bandas, const QJsonObject& pagina = {})
{
    QJsonArray bs;
    for (const Banda& b : bandas) {
        QJsonObject o{{"tipo", b.tipo}, {"nome", b.nome}, {"altura", b.altura}, {"objetos", Objetos(b.textos)}};
        // The key is left out for an empty name, so the parser sees a band without a dataset and
        // not one with an empty name.
        if (*b.dados)
            o[QStringLiteral("dados")] = b.dados;
        // The heading too is written just when it has texts. Its height is fixed at 5 mm.
        if (!b.cabecalho.empty())
            o[QStringLiteral("cabecalho")] = QJsonObject{{"altura", 5}, {"objetos", Objetos(b.cabecalho)}};
        bs.append(o);
    }
    return QJsonDocument(QJsonObject{{"nome", "teste"}, {"pagina", pagina}, {"bandas", bs}}).toJson();
}

// Rows count from 1 and VALOR is the row number plus 0,25, so three rows give 1,25, 2,25 and 3,25.
// The caller owns the table and must keep it while the engine reads it.
std::unique_ptr<db::TabelaMemoria> Numeros(int n)
{
    auto t = Tabela("qryNumeros", {{"N", TipoCampo::Inteiro}, {"VALOR", TipoCampo::Decimal, -2}});
    for (int i = 1; i <= n; ++i)
        Linha(*t, {i, QStringLiteral("%1,25").arg(i)});
    return t;
}

class Motor : public PastaDeTeste {
protected:
    // Reading the layout happens inside the try as well, so a layout refused too early returns the
    // parser's message, which then fails the comparison with the expected one.
    QString ErroAoPreparar(const std::vector<Banda>& bandas)
    {
        try {
            motor.Preparar(Layout(Montar(bandas)));
        } catch (const ERelatorio& e) {
            return e.mensagem();
        }
        return QStringLiteral("(preparado)");
    }
    QStringList LinhasDoLog() const { return Linhas(Dia() + QStringLiteral("Relatorios.log")); }

    TMotorRelatorio motor;
};

// These layouts are well formed, and their faults show when they are prepared against the
// datasets. A name that is nearly right, frxDBOutro for frxDBOutros, must be refused. A sum needs
// a data band that runs over the very dataset being summed: R is a summary band, and Lista runs
// over another table.
TEST_F(Motor, ConjuntosECamposDesconhecidos)
{
    const auto numeros = Numeros(2);
    const auto outros = Numeros(1);
    motor.OferecerDados(QStringLiteral("frxDBNumeros"), *numeros);
    motor.OferecerDados(QStringLiteral("frxDBOutros"), *outros);
    struct Caso { const char* nome; std::vector<Banda> bandas; const char* erro; };
    const Caso casos[] = {
        {"conjunto", {{"titulo", "T", "", 5, {{"memoX", "[frxDBOutro.\"N\"]"}}}},
         "Relatório teste.json, objeto memoX: o conjunto de dados frxDBOutro não foi oferecido ao relatório."},
        {"campo", {{"titulo", "T", "", 5, {{"memoN", "N: [frxDBNumeros.\"NAO_HA\"]"}}}},
         "Relatório teste.json, objeto memoN: o campo NAO_HA não existe em frxDBNumeros."},
        {"banda sobre conjunto ausente", {{"dados", "Lista", "frxDBOutro", 5, {}}},
         "Relatório teste.json, objeto Lista: o conjunto de dados frxDBOutro não foi oferecido ao relatório."},
        {"soma fora de banda", {{"resumo", "R", "", 5, {{"memoSoma", "[SUM(<frxDBNumeros.\"VALOR\">, R)]"}}}},
         "Relatório teste.json, objeto memoSoma: R não é uma banda de dados do relatório."},
        {"soma de outro conjunto", {{"dados", "Lista", "frxDBNumeros", 5, {}},
                                    {"resumo", "R", "", 5, {{"memoSoma", "[SUM(<frxDBOutros.\"VALOR\">, Lista)]"}}}},
         "Relatório teste.json, objeto memoSoma: a banda Lista percorre frxDBNumeros, não frxDBOutros."},
        {"expressão", {{"titulo", "T", "", 5, {{"memoMal", "Total [frxDBNumeros.\"VALOR\""}}}},
         "Relatório teste.json, objeto memoMal: o colchete aberto"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString erro = ErroAoPreparar(c.bandas);
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.erro))) << erro.toStdString();
    }
}

// An unknown variable leaves its place empty and does not stop the report.
TEST_F(Motor, VariavelDesconhecidaSaiVaziaEAvisaUmaVez)
{
    const auto numeros = Numeros(3);
    motor.OferecerDados(QStringLiteral("frxDBNumeros"), *numeros);
    // Returning nullopt tells the engine that the name is unknown, which differs from a known
    // variable with an empty value.
    motor.AoObterValor = [](const QString& nome) -> std::optional<QString> {
        if (nome == u"CAIXA")
            return QStringLiteral("CAIXA 01");
        return std::nullopt;
    };
    const auto r = motor.Preparar(Layout(Montar({{"dados", "Lista", "frxDBNumeros", 5,
                                                  {{"memo", "[CAIXA]:[frxDBNumeros.\"N\"]:[NAO_HA][nao_ha]"}}}})));
    EXPECT_EQ(r.Textos(0), (QStringList{"CAIXA 01:1:", "CAIXA 01:2:", "CAIXA 01:3:"}));
    const QStringList avisos = LinhasDoLog().filter(QStringLiteral("[AVISO]"));
    // Three rows with two spellings make six uses but one warning, so names are compared without
    // regard to case and the warning is given once per report. The line carries an exact time, so
    // it depends on the fixture keeping the clock fixed.
    EXPECT_EQ(avisos, QStringList{QStringLiteral("2024-03-05 14:07:09.042 [AVISO] u=0 e=0 | variavel desconhecida no "
                                                 "relatorio | NAO_HA | teste.json")});
}

TEST_F(Motor, CampoForaDaBandaLeALinhaAtualSemMoverOConjunto)
{
    const auto numeros = Numeros(3);
    // Positions count from 0, so this is the second row, the one with N = 2.
    numeros->irPara(1);
    motor.OferecerDados(QStringLiteral("frxDBNumeros"), *numeros);
    const auto r = motor.Preparar(Layout(Montar({{"titulo", "T", "", 5, {{"memoAtual", "atual [frxDBNumeros.\"N\"]"}}},
                                                 {"dados", "Lista", "frxDBNumeros", 5, {{"memoN", "[frxDBNumeros.\"N\"]"}}},
                                                 {"resumo", "R", "", 5,
                                                  {{"memoSoma", "[SUM(<frxDBNumeros.\"VALOR\">, Lista)] em [COUNT(Lista)]"}}}})));
    // The title reads the current row, the list still starts from the first one, and the sum is
    // 1,25 + 2,25 + 3,25 = 6,75.
    EXPECT_EQ(r.Textos(0), (QStringList{"atual 2", "1", "2", "3", "6,75 em 3"}));
    // The data band walked through the whole table, so the engine has to put the position back
    // where the caller left it.
    EXPECT_EQ(numeros->linhaAtual(), 1);
}

// A long list over A4 pages: nothing lost or repeated, the heading again on each page, the
// page footer at the bottom of each page with the page count.
TEST_F(Motor, PaginasDoA4)
{
    const auto numeros = Numeros(150);
    motor.OferecerDados(QStringLiteral("frxDBNumeros"), *numeros);
    const auto r = motor.Preparar(Layout(Montar({{"cabecalho", "PageHeader1", "", 6, {{"memoTopo", "Relatório de números"}}},
                                                 {"dados", "Lista", "frxDBNumeros", 5, {{"memoN", "[frxDBNumeros.\"N\"]"}},
                                                  {{"memoCab", "Número"}}},
                                                 {"rodape", "PageFooter1", "", 5, {{"memoPagina", "Página [Page#] de [TotalPages#]"}}}})));
    // More than two pages guarantees a middle page, which is neither first nor last.
    ASSERT_GT(r.paginas.size(), 2u);
    const QString total = QString::number(r.paginas.size());
    // Runs on across the pages, so a row lost or printed twice at a page break shows up as a wrong
    // number.
    int proximo = 1;
    for (size_t p = 0; p < r.paginas.size(); ++p) {
        SCOPED_TRACE(p);
        const TPaginaPreparada& pg = r.paginas[p];
        EXPECT_EQ(pg.tamanho, QSizeF(210, 297));
        const QStringList t = r.Textos(p);
        // The least a page can hold: page heading, column heading, one row and the footer.
        ASSERT_GE(t.size(), 4);
        EXPECT_EQ(t.first(), QStringLiteral("Relatório de números"));
        EXPECT_EQ(t.at(1), QStringLiteral("Número"));
        EXPECT_EQ(t.last(), QStringLiteral("Página %1 de %2").arg(p + 1).arg(total));
        const TTextoPreparado& rodape = pg.textos.back();
        // The footer's top is the page height less the 10 mm margin and its own 5 mm, so 282 mm,
        // even on a last page that is not full.
        EXPECT_DOUBLE_EQ(rodape.caixa.top(), 297 - 10 - 5);
        // Skips the two headings at the start and the footer at the end.
        for (qsizetype i = 2; i < t.size() - 1; ++i)
            EXPECT_EQ(t.at(i), QString::number(proximo++));
        for (size_t i = 0; i + 1 < pg.textos.size(); ++i)
            EXPECT_LE(pg.textos[i].caixa.top() + 5, rodape.caixa.top() + 1e-9) << pg.textos[i].texto.toStdString();
    }
    // One past the last number, so the 150 rows came out in full.
    EXPECT_EQ(proximo, 151);
}

TEST_F(Motor, CopiasEBobina)
{
    for (const int linhas : {3, 300}) {
        SCOPED_TRACE(linhas);
        const auto numeros = Numeros(linhas);
        // The table of the previous round is already destroyed here, so this offer has to take the
        // place of the earlier one under the same name.
        motor.OferecerDados(QStringLiteral("frxDBNumeros"), *numeros);
        const QByteArray json = Montar({{"titulo", "T", "", 10, {{"memoT", "Início"}}},
                                        {"dados", "Lista", "frxDBNumeros", 4, {{"memoN", "[frxDBNumeros.\"N\"]"}}},
                                        {"rodape", "F", "", 6, {{"memoF", "Fim [Page#]/[TotalPages#]"}}}},
                                       QJsonObject{{"papel", "bobina80"}, {"copias", 2}});
        const auto r = motor.Preparar(Layout(json));
        ASSERT_EQ(r.paginas.size(), 2u); // one continuous page per copy
        // Page numbers are part of the texts, so equal copies also mean that the numbering
        // restarts: both end in "Fim 1/1", not "Fim 2/2".
        EXPECT_EQ(r.Textos(0), r.Textos(1));
        // The rows plus the title and the footer, which appear once however long the roll is.
        EXPECT_EQ(r.Textos(0).size(), linhas + 2);
        EXPECT_EQ(r.Textos(0).last(), QStringLiteral("Fim 1/1"));
        // margins 3 + title 10 + rows + footer 6 + margin 3
        EXPECT_EQ(r.paginas[0].tamanho, QSizeF(80, 3 + 10 + 4.0 * linhas + 6 + 3));
    }
}

// The long text wraps and pushes the band below it down. Its neighbour in the same band does not
// wrap and keeps its 4 mm, and the next band starts exactly where the long text ends, not at the
// declared 5 mm.
TEST_F(Motor, TextoQueQuebraCresceABanda)
{
    DadosDeRelatorio dados;
    dados.Oferecer(motor);
    const auto r = motor.Preparar(Layout(Montar(
        {{"titulo", "T", "", 5,
          {{"memoLongo", "[PARAMETROS] [PARAMETROS] [PARAMETROS]", 0, true, 40}, {"memoCurto", "curto", 0, false, 40}}},
         {"resumo", "R", "", 5, {{"memoDepois", "depois"}}}})));
    const auto& t = r.paginas[0].textos;
    ASSERT_EQ(t.size(), 3u);
    EXPECT_GT(t[0].caixa.height(), 12); // several lines of 40 mm
    EXPECT_DOUBLE_EQ(t[1].caixa.height(), 4);
    EXPECT_DOUBLE_EQ(t[2].caixa.top(), t[0].caixa.bottom());
}

// A requested family is replaced by another one regardless of case, and an empty name gets the
// default; DejaVu Serif is kept as asked. The replacement is already made when the layout is read,
// so the font stored in the object holds the final name, with size and style untouched.
TEST(LayoutRelatorio, FontesDoDesenhista)
{
    struct Caso { const char* pedida; const char* instalada; };
    const Caso casos[] = {
        {"Segoe UI", "Noto Sans"},
        {"segoe ui", "Noto Sans"},
        {"", "Noto Sans"},
        {"Consolas", "DejaVu Sans Mono"},
        {"DejaVu Serif", "DejaVu Serif"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedida);
        EXPECT_EQ(FonteInstalada(QLatin1String(c.pedida)), QLatin1String(c.instalada));
        const TLayoutRelatorio l = Layout(QStringLiteral(R"({"bandas": [{"tipo": "titulo", "objetos": [
            {"nome": "memo", "fonte": {"nome": "%1", "tamanho": 7.5, "negrito": true}}]}]})")
                                              .arg(QLatin1String(c.pedida))
                                              .toUtf8());
        const TFonteLayout& f = l.bandas[0].objetos[0].fonte;
        EXPECT_EQ(f.familia, QLatin1String(c.instalada));
        EXPECT_EQ(f.tamanho, 7.5);
        EXPECT_TRUE(f.negrito);
        EXPECT_FALSE(f.italico);
    }
}

// A plain picture encoded in memory. The tests tell pictures apart by their size, so give
// different sizes to those used together.
QByteArray Png(QSize tamanho)
{
    QImage img(tamanho, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// The logo blob of the company (or a file of the program folder) goes into its box; a blob
// that is no picture leaves the box blank.
TEST_F(Motor, ImagensDoCampoOuDoArquivo)
{
    // The layout names this file by a relative path, which has to be resolved against the test's
    // folder.
    Gravar(Pasta() + QStringLiteral("Relatorio/marca.png"), Png({30, 10}));
    const QByteArray json = R"({"bandas": [{"tipo": "titulo", "altura": 30, "objetos": [
        {"tipo": "imagem", "nome": "imgLogo", "x": 5, "y": 2, "largura": 40, "altura": 20, "campo": "frxDBEmpresa.LOGOMARCA"},
        {"tipo": "imagem", "nome": "imgArquivo", "x": 50, "largura": 10, "altura": 10, "arquivo": "Relatorio/marca.png"}]}]})";
    // An invalid size, the default of QSize, means that the blob gives no picture.
    struct Caso { const char* nome; QByteArray logo; QSize tamanho; };
    const Caso casos[] = {
        {"png", Png({64, 32}), {64, 32}},
        {"vazio", {}, {}},
        {"lixo", "isto nao e uma imagem", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DadosDeRelatorio dados;
        dados.empresa->editar();
        // The "vazio" case stores a null value and not an empty array of bytes.
        dados.empresa->campo(QStringLiteral("LOGOMARCA")).definir(c.logo.isEmpty() ? QVariant() : QVariant(c.logo));
        dados.empresa->gravar();
        dados.Oferecer(motor);
        const auto r = motor.Preparar(Layout(json));
        const auto& imagens = r.paginas[0].imagens;
        // The logo's box adds no entry when its blob is null or unreadable, leaving just the
        // picture from the file.
        ASSERT_EQ(imagens.size(), c.tamanho.isValid() ? 2u : 1u);
        if (c.tamanho.isValid()) {
            EXPECT_EQ(imagens[0].imagem.size(), c.tamanho);
            EXPECT_EQ(imagens[0].caixa, QRectF(10 + 5, 10 + 2, 40, 20)); // A4 margins of 10 mm
        }
        // Taken from the end, because the file's picture comes last whether or not the logo is
        // there.
        EXPECT_EQ(imagens.back().imagem.size(), QSize(30, 10));
        // The layout's x of 50 plus the left margin of 10 gives 60; y is left out in the layout
        // and adds nothing to the top margin.
        EXPECT_EQ(imagens.back().caixa, QRectF(60, 10, 10, 10));
    }
}

// Frame lines follow the text's box, grown when the text wraps; a rectangle has all four.
TEST_F(Motor, MoldurasELinhas)
{
    DadosDeRelatorio dados;
    dados.Oferecer(motor);
    // With margins of 0 the page coordinates equal those written in the layout.
    const auto r = motor.Preparar(Layout(R"({"pagina": {"papel": "bobina80", "margens": [0, 0, 0, 0]}, "bandas": [
        {"tipo": "titulo", "altura": 10, "objetos": [
          {"nome": "memo", "x": 2, "y": 1, "largura": 20, "altura": 4, "texto": "[PARAMETROS]", "quebrar": true, "bordas": "cima, baixo"},
          {"tipo": "retangulo", "nome": "caixa", "x": 30, "y": 1, "largura": 10, "altura": 5},
          {"tipo": "linha", "nome": "traco", "x": 45, "y": 8, "largura": 20, "altura": -3, "espessura": 0.5}]}]})"));
    const TPaginaPreparada& p = r.paginas[0];
    ASSERT_EQ(p.textos.size(), 1u);
    const QRectF t = p.textos[0].caixa;
    EXPECT_GT(t.height(), 4);
    std::vector<QLineF> linhas;
    for (const TLinhaPreparada& l : p.linhas)
        linhas.push_back(l.linha);
    // The order counts: top and bottom of the text's frame, then top, bottom, left and right of
    // the rectangle, then the single line. The rectangle spans 30 to 40 across and 1 to 6 down.
    // The line's height of -3 makes it rise from (45, 8) to (65, 5).
    const std::vector<QLineF> esperadas = {
        QLineF(t.topLeft(), t.topRight()),
        QLineF(t.bottomLeft(), t.bottomRight()),
        QLineF(30, 1, 40, 1), QLineF(30, 6, 40, 6), QLineF(30, 1, 30, 6), QLineF(40, 1, 40, 6),
        QLineF(45, 8, 65, 5),
    };
    EXPECT_EQ(linhas, esperadas);
    EXPECT_EQ(p.linhas.back().espessura, 0.5);
    // The page ends at the wrapped text, with no margin below. As the text starts at 1 mm, it must
    // be at least 9 mm high to reach the end of the band's declared 10 mm.
    EXPECT_EQ(p.tamanho, QSizeF(80, t.bottom()));
}

} // namespace
} // namespace kalvo::teste
