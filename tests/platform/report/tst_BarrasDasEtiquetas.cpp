#include "DadosDeRelatorio.h"

#include "platform/report/CodigoDeBarras128.h"
#include "platform/report/CodigoDeBarras39.h"
#include "platform/report/CodigoDeBarrasEan13.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/SimbologiaDoProduto.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kalvo::teste {
namespace {

// What zbarimg reads of the page drawn at `pontosPorMm`: "TYPE:data" lines, top to bottom.
QStringList Ler(const TPaginaPreparada& p, double pontosPorMm)
{
    QTemporaryDir pasta;
    const QString png = pasta.filePath(QStringLiteral("pagina.png"));
    QImage img(QSize(int(p.tamanho.width() * pontosPorMm), int(p.tamanho.height() * pontosPorMm)),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter pintor(&img);
        DesenharPagina(pintor, p, pontosPorMm);
    }
    if (!img.save(png))
        return {QStringLiteral("(não salvou)")};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    if (!zbar.waitForFinished(20000))
        return {QStringLiteral("(zbarimg não terminou)")};
    QStringList l = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    l.sort();
    return l;
}

int Modulos(const std::vector<int>& larguras)
{
    int n = 0;
    for (int l : larguras)
        n += l;
    return n;
}

// One symbol alone on a page, 0.33 mm a module (Code 39: a narrow element), quiet zones around.
TPaginaPreparada Pagina(TSimbologia s, const QString& dados)
{
    const double modulo = s == TSimbologia::Code39 ? 0.33 / 2 : 0.33;
    const double largura = Modulos(LargurasDasBarras(s, dados)) * modulo;
    TPaginaPreparada p;
    p.tamanho = QSizeF(largura + 12, 20);
    p.codigosDeBarras.push_back({QRectF(6, 4, largura, 12), s, dados});
    return p;
}

// Every first digit (each picks the left half's parities), every symbol of Code 39, texts that
// make Code 128 switch sets, read back at a laser's and a label printer's dots.
TEST(BarrasDasEtiquetas, LidasDeVolta)
{
    struct Caso {
        TSimbologia s;
        const char* dados;
        const char* tipo;
    };
    const Caso casos[] = {
        {TSimbologia::Ean13, "0000000000000", "EAN-13"},      {TSimbologia::Ean13, "1234567890128", "EAN-13"},
        {TSimbologia::Ean13, "2124900001061", "EAN-13"},      {TSimbologia::Ean13, "3555555555552", "EAN-13"},
        {TSimbologia::Ean13, "4006381333931", "EAN-13"},      {TSimbologia::Ean13, "5901234123457", "EAN-13"},
        {TSimbologia::Ean13, "6666666666666", "EAN-13"},      {TSimbologia::Ean13, "7891234567895", "EAN-13"},
        {TSimbologia::Ean13, "8888888888888", "EAN-13"},      {TSimbologia::Ean13, "9780201379624", "EAN-13"},
        {TSimbologia::Code39, "12345678", "CODE-39"},         {TSimbologia::Code39, "0123456789ABCDEFGHIJ", "CODE-39"},
        {TSimbologia::Code39, "KLMNOPQRSTUVWXYZ", "CODE-39"}, {TSimbologia::Code39, "A-B.C $/+%", "CODE-39"},
        {TSimbologia::Code128, "12345", "CODE-128"},          {TSimbologia::Code128, "Ref: ab-12", "CODE-128"},
        {TSimbologia::Code128, "AB12345678", "CODE-128"},     {TSimbologia::Code128, "X1234567Y", "CODE-128"},
        {TSimbologia::Code128, "~{}|`_^", "CODE-128"},
    };
    for (double pontosPorMm : {12.0, 8.0})
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.dados);
            SCOPED_TRACE(pontosPorMm);
            EXPECT_EQ(Ler(Pagina(c.s, QString::fromLatin1(c.dados)), pontosPorMm),
                      QStringList{QString::fromLatin1(c.tipo) + u':' + QString::fromLatin1(c.dados)});
        }
}

// Set C pays for runs of digits: the symbol is no longer than the shortest one.
TEST(BarrasDasEtiquetas, Code128EscolheOsConjuntos)
{
    struct Caso {
        const char* dados;
        int simbolos;
    };
    const Caso casos[] = {
        {"123456", 3},     // C throughout
        {"12345", 4},      // C pairs, then B for the last digit
        {"AB12345678", 7}, // B A B, switch, four pairs
        {"A1234B", 6},     // a short run stays in B
        {"abc", 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dados);
        // start, data symbols, check, stop: 11 modules each, the stop 13
        EXPECT_EQ(Modulos(LargurasCode128(QString::fromLatin1(c.dados))), 11 * (c.simbolos + 2) + 13);
    }
}

TEST(BarrasDasEtiquetas, DadosQueNaoCabem)
{
    for (const char* d : {"", "7891234567890", "789123456789", "789123456789A", "78912345678951"})
        EXPECT_THROW(LargurasEan13(QString::fromLatin1(d)), ERelatorio) << d;
    for (const char* d : {"", "abc", "A*B", "Ç", "A_B"})
        EXPECT_THROW(LargurasCode39(QString::fromUtf8(d)), ERelatorio) << d;
    for (const char* d : {"", "Ç", "A\tB"})
        EXPECT_THROW(LargurasCode128(QString::fromUtf8(d)), ERelatorio) << d;
}

// A product's code: EAN-13 only when its check digit is right, then Code 39, then the text alone.
TEST(BarrasDasEtiquetas, SimbologiaDoProduto)
{
    using S = std::optional<TSimbologia>;
    struct Caso {
        const char* codigo;
        S esperada;
    };
    const Caso casos[] = {
        {"7891234567895", TSimbologia::Ean13},
        {"7891234567890", TSimbologia::Code39},  // wrong check digit: never redrawn as another product
        {"78912345678951", TSimbologia::Code39}, // 14 digits
        {"12345678", TSimbologia::Code39},
        {"ABC-12", TSimbologia::Code39},
        {"abc12", std::nullopt},
        {"", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(SimbologiaDoProduto(QString::fromLatin1(c.codigo)), c.esperada);
    }
}

const char* const kEtiqueta = R"({"nome": "teste", "pagina": {"papel": "etiqueta", "largura": 103, "altura": 30,
  "colunas": 2, "espacoColunas": 3, "margens": [2, 2, 0, 0]},
  "bandas": [{"tipo": "dados", "nome": "MasterData1", "dados": "frxDBProduto", "altura": 30, "objetos": [
    {"nome": "descricao", "x": 2, "y": 1, "largura": 45, "altura": 4, "texto": "[frxDBProduto.\"DESCRICAO\"]"},
    {"tipo": "barras", "nome": "barras", "x": 4, "y": 8, "largura": 40, "altura": 16, "simbologia": "produto",
     "legenda": true, "fonte": {"tamanho": 7}, "texto": "[frxDBProduto.\"CODBARRA\"]"}]}]})";

// Label stock: rows fill the labels of a row left to right, a row of labels a page; each label's
// code is drawn as its own value asks.
TEST(BarrasDasEtiquetas, FolhaDeEtiquetas)
{
    auto t = Tabela("frxDBProduto", {{"DESCRICAO", TipoCampo::Texto}, {"CODBARRA", TipoCampo::Texto}});
    Linha(*t, {"ARROZ 5KG", "7891234567895"});
    Linha(*t, {"FEIJAO", "12345678"});
    Linha(*t, {"SAL", "7891234567890"});
    Linha(*t, {"ACUCAR", "acucar-1"});
    TLayoutRelatorio l;
    l.CarregarDoTexto(kEtiqueta, QStringLiteral("teste.json"));
    TMotorRelatorio m;
    m.OferecerDados(QStringLiteral("frxDBProduto"), *t);
    const TRelatorioPreparado r = m.Preparar(l);

    ASSERT_EQ(r.paginas.size(), 2u);
    for (const TPaginaPreparada& p : r.paginas)
        EXPECT_EQ(p.tamanho, QSizeF(103, 30));
    EXPECT_EQ(r.Textos(0), (QStringList{"ARROZ 5KG", "7891234567895", "FEIJAO", "12345678"}));
    // the second label starts one label and one gap to the right: (103 - 4 - 3) / 2 + 3
    EXPECT_DOUBLE_EQ(r.paginas[0].textos[2].caixa.left() - r.paginas[0].textos[0].caixa.left(), 51);
    EXPECT_EQ(Ler(r.paginas[0], 12), (QStringList{"CODE-39:12345678", "EAN-13:7891234567895"}));
    // a wrong check digit goes to Code 39; lower case takes no symbology and prints as text
    EXPECT_EQ(Ler(r.paginas[1], 12), QStringList{"CODE-39:7891234567890"});
    EXPECT_EQ(r.paginas[1].codigosDeBarras.size(), 1u);
    EXPECT_EQ(r.Textos(1), (QStringList{"SAL", "7891234567890", "ACUCAR", "acucar-1"}));
}

TEST(BarrasDasEtiquetas, LayoutQueNaoSeLe)
{
    struct Caso {
        const char* json;
        const char* erro;
    };
    const Caso casos[] = {
        {R"({"pagina": {"papel": "etiqueta", "largura": 40}, "bandas": [{"tipo": "titulo"}]})",
         "Relatório teste.json, objeto pagina: a etiqueta precisa de \"largura\" e \"altura\"."},
        {R"({"pagina": {"papel": "A4", "colunas": 2}, "bandas": [{"tipo": "titulo"}]})",
         "Relatório teste.json, objeto pagina: \"altura\", \"colunas\" e \"espacoColunas\" são só da etiqueta."},
        {R"({"pagina": {"papel": "etiqueta", "largura": 40, "altura": 20, "colunas": 3, "espacoColunas": 20},
             "bandas": [{"tipo": "titulo"}]})",
         "Relatório teste.json, objeto pagina: os espaços entre as colunas não deixam espaço nas etiquetas."},
        {R"({"bandas": [{"tipo": "titulo", "objetos": [{"tipo": "barras", "nome": "b"}]}]})",
         "Relatório teste.json, objeto b: falta a \"simbologia\" do código de barras."},
        {R"({"bandas": [{"tipo": "titulo", "objetos": [{"tipo": "barras", "nome": "b", "simbologia": "ean8"}]}]})",
         "Relatório teste.json, objeto b: \"simbologia\" deve ser um de ean13, code39, code128, code128c, produto"},
        {R"({"bandas": [{"tipo": "titulo", "objetos": [{"nome": "t", "legenda": true}]}]})",
         "Relatório teste.json, objeto t: \"simbologia\" e \"legenda\" são só dos códigos de barras."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.json);
        QString erro = QStringLiteral("(aceito)");
        try {
            TLayoutRelatorio l;
            l.CarregarDoTexto(c.json, QStringLiteral("teste.json"));
        } catch (const ERelatorio& e) {
            erro = e.mensagem();
        }
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.erro))) << erro.toStdString();
    }
}

// A fixed symbology whose data it cannot carry stops the preparation, naming the object.
TEST(BarrasDasEtiquetas, SimbologiaFixaComDadoErrado)
{
    TLayoutRelatorio l;
    l.CarregarDoTexto(R"({"bandas": [{"tipo": "titulo", "objetos": [{"tipo": "barras", "nome": "ean",
        "simbologia": "ean13", "largura": 40, "altura": 10, "texto": "7891234567890"}]}]})",
                      QStringLiteral("teste.json"));
    TMotorRelatorio m;
    try {
        m.Preparar(l);
        ADD_FAILURE() << "prepared";
    } catch (const ERelatorio& e) {
        EXPECT_EQ(e.mensagem(),
                  QStringLiteral("Relatório teste.json, objeto ean: Código EAN-13 inválido: \"7891234567890\"."));
    }
}

} // namespace
} // namespace kalvo::teste
