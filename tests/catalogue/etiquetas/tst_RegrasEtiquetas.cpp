/*
 * Tests the label rules without any form: reading quantities, building the list, taking rows from
 * the selection, searching, checking lot dates, choosing layouts and keeping positions. Produto
 * makes a one-row search result that AcrescentarEtiquetas turns into list rows, and Texto reads
 * them back. The Zebra tests carry such a list on through EtiquetasParaZebra and FluxoEpl2 to a
 * port that KvPortas.ini maps to a file, and compare the bytes. Most tests are tables of cases, so
 * a new rule usually means a new row.
 */
#include "PastaDoProgramaDeTeste.h"

#include "base/Cp1252.h"
#include "catalogue/etiquetas/uEtiquetaZebra.h"
#include "catalogue/etiquetas/uListaEtiquetas.h"
#include "catalogue/etiquetas/uRegrasEtiquetas.h"
#include "platform/db/TabelaMemoria.h"

#include <QVariant>

namespace kalvo::teste {
namespace {

using db::TipoCampo;

// The search's answer: one product with what the labels read.
std::unique_ptr<db::TabelaMemoria> Produto(qint64 codigo, const QString& descricao, const QString& preco,
                                           const QString& referencia = QStringLiteral("REF-1"))
{
    // Builds an open table with a single saved row. The price is passed as Brazilian text, such as
    // "49,90" or "1.049,9", so its conversion is tested as well.
    auto t = std::make_unique<db::TabelaMemoria>();
    struct C {
        const char* nome;
        TipoCampo tipo;
    };
    // These are the names AcrescentarEtiquetas reads. MEDIDAS, COR, DT_ULT_COMP and ANTATU reach
    // the second form's list as Tamanho, Cor, dt_ult_com and antatu.
    for (const C& c :
         {C{"CODIGO", TipoCampo::Inteiro}, C{"CODBARRA", TipoCampo::Texto}, C{"PR_VENDA", TipoCampo::Decimal},
          C{"DESCRICAO", TipoCampo::Texto}, C{"PRECO_ATACADO", TipoCampo::Decimal}, C{"REFERENCIA", TipoCampo::Texto},
          C{"APLICACAO", TipoCampo::Texto}, C{"DESC_GRUPO", TipoCampo::Texto}, C{"DESC_MARCA", TipoCampo::Texto},
          C{"UNIDADE", TipoCampo::Texto}, C{"MEDIDAS", TipoCampo::Texto}, C{"COR", TipoCampo::Texto},
          C{"DT_ULT_COMP", TipoCampo::Data}, C{"ANTATU", TipoCampo::Texto}})
        t->adicionarCampo(QLatin1String(c.nome), c.tipo, c.tipo == TipoCampo::Texto ? 200 : 0,
                          c.tipo == TipoCampo::Decimal ? -4 : 0);
    t->abrir();
    t->acrescentar();
    t->campo(QStringLiteral("CODIGO")).definir(codigo);
    t->campo(QStringLiteral("CODBARRA")).definir(QStringLiteral("7891234567895"));
    t->campo(QStringLiteral("PR_VENDA")).definir(preco);
    t->campo(QStringLiteral("DESCRICAO")).definir(descricao);
    t->campo(QStringLiteral("REFERENCIA")).definir(referencia);
    t->campo(QStringLiteral("UNIDADE")).definir(QStringLiteral("UN"));
    t->campo(QStringLiteral("MEDIDAS")).definir(QStringLiteral("M"));
    t->campo(QStringLiteral("COR")).definir(QStringLiteral("AZUL"));
    // Day 7 and month 3 could both be a month, so swapping them would show: the label must say
    // 07/03/2025.
    t->campo(QStringLiteral("DT_ULT_COMP")).definir(QDate(2025, 3, 7));
    t->campo(QStringLiteral("ANTATU")).definir(QStringLiteral("10/12"));
    t->gravar();
    return t;
}

QString Texto(const db::ConjuntoDados& t, int linha, const char* campo)
{
    return t.valorEm(linha, t.campo(QLatin1String(campo)).indice()).comoTexto();
}

TEST(ListaEtiquetas, QuantidadeDigitada)
{
    struct Caso {
        const char* texto;
        std::optional<int> n;
    };
    // Spaces around a number are ignored. Text, nothing and a fraction such as "2,5" give no value
    // at all, rather than zero or a rounded number.
    const Caso casos[] = {{"3", 3}, {" 12 ", 12}, {"x", std::nullopt}, {"", std::nullopt}, {"2,5", std::nullopt}};
    for (const Caso& c : casos)
        EXPECT_EQ(LerQuantidadeDeEtiquetas(QString::fromLatin1(c.texto)), c.n) << c.texto;
}

// A quantity of three gives three identical rows, each with the collection of that addition; the
// second form's rows carry size, colour, last purchase and previous/current price.
TEST(ListaEtiquetas, AcrescentaUmaLinhaPorEtiqueta)
{
    auto lista = CriarListaDeEtiquetas(true);
    // The product table is a temporary that dies at the end of this statement, so the list must
    // hold the values itself.
    AcrescentarEtiquetas(*lista, *Produto(7, QStringLiteral("CAMISA"), QStringLiteral("49,90")), 3,
                         QStringLiteral("VERÃO"));
    AcrescentarEtiquetas(*lista, *Produto(8, QStringLiteral("MEIA"), QStringLiteral("5")), 1, {});
    // Three rows from the first addition plus one from the second; row 3 then shows that the
    // collection VERÃO did not carry over.
    ASSERT_EQ(lista->quantidade(), 4);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Texto(*lista, r, "DESCRICAO"), u"CAMISA");
        EXPECT_EQ(Texto(*lista, r, "COLECAO"), u"VERÃO");
        EXPECT_EQ(Texto(*lista, r, "Tamanho"), u"M");
        EXPECT_EQ(Texto(*lista, r, "Cor"), u"AZUL");
        EXPECT_EQ(Texto(*lista, r, "antatu"), u"10/12");
        EXPECT_EQ(lista->valorEm(r, lista->campo(QStringLiteral("dt_ult_com")).indice()).comoData(), QDate(2025, 3, 7));
    }
    EXPECT_EQ(Texto(*lista, 3, "COLECAO"), u"");
    // the first form's list has none of the second form's fields
    auto primeira = CriarListaDeEtiquetas(false);
    AcrescentarEtiquetas(*primeira, *Produto(7, QStringLiteral("CAMISA"), QStringLiteral("49,90")), 2, {});
    EXPECT_EQ(primeira->quantidade(), 2);
    // acharCampo answers null for a field that is not there, so it can test for absence.
    EXPECT_EQ(primeira->acharCampo(QStringLiteral("Cor")), nullptr);
}

// The selection's rows come over with its eleven fields only, and the selection ends empty and
// closed; a closed selection brings nothing.
TEST(ListaEtiquetas, TrazDaSelecao)
{
    db::TabelaMemoria selecao;
    // Fewer columns than the full selection are enough. "tamanho" is there only to show that it is
    // not brought over.
    for (const char* c : {"CODIGO", "CODBARRA", "DESCRICAO", "tamanho", "COLECAO"})
        selecao.adicionarCampo(
            QLatin1String(c), QLatin1String(c) == QLatin1String("CODIGO") ? TipoCampo::Inteiro : TipoCampo::Texto, 100);
    auto lista = CriarListaDeEtiquetas(true);
    // The selection has not been opened yet: the call returns 0 instead of failing.
    EXPECT_EQ(TrazerDaSelecao(selecao, *lista), 0);
    selecao.abrir();
    for (int i = 1; i <= 2; ++i) {
        selecao.acrescentar();
        selecao.campo(QStringLiteral("CODIGO")).definir(i);
        selecao.campo(QStringLiteral("DESCRICAO")).definir(QStringLiteral("ITEM %1").arg(i));
        selecao.campo(QStringLiteral("tamanho")).definir(QStringLiteral("G"));
        selecao.campo(QStringLiteral("COLECAO")).definir(QStringLiteral("INVERNO"));
        selecao.gravar();
    }
    EXPECT_EQ(TrazerDaSelecao(selecao, *lista), 2);
    EXPECT_FALSE(selecao.ativo());
    // Opened again to prove that the rows were removed and not merely hidden by closing the table.
    selecao.abrir();
    EXPECT_EQ(selecao.quantidade(), 0);
    ASSERT_EQ(lista->quantidade(), 2);
    EXPECT_EQ(Texto(*lista, 1, "DESCRICAO"), u"ITEM 2");
    EXPECT_EQ(Texto(*lista, 1, "COLECAO"), u"INVERNO");
    // The second form's own fields must be null and not just empty text, even "Tamanho", whose
    // near namesake held "G".
    for (const char* vazio : {"Tamanho", "Cor", "dt_ult_com", "antatu"})
        EXPECT_TRUE(lista->valorEm(1, lista->campo(QLatin1String(vazio)).indice()).nulo()) << vazio;
}

TEST(ListaEtiquetas, Busca)
{
    struct Caso {
        int tipo;
        const char* texto;
        const char* filtro;
        const char* parametro;
        const char* valor;
        qint64 codigo;
    };
    // Barcode and description are trimmed and wrapped for a "contains" search, so " 789 " becomes
    // "%789%". A code travels as a number with the text left empty, and "4x2" becomes 0, not 4 or
    // 42.
    const Caso casos[] = {
        {0, " 789 ", "where (p.codbarra like :barras)", "barras", "%789%", 0},
        {1, "42", "where (p.codigo = :cod)", "cod", "", 42},
        {1, "4x2", "where (p.codigo = :cod)", "cod", "", 0},
        {2, "arroz", "where (p.descricao like :desc)", "desc", "%arroz%", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const TBuscaEtiquetas b = BuscaDeEtiquetas(c.tipo, QString::fromLatin1(c.texto));
        EXPECT_FALSE(b.vazia);
        EXPECT_TRUE(b.sql.contains(QLatin1String(c.filtro))) << b.sql.toStdString();
        // The marker in the base query must be replaced by the filter, not left beside it.
        EXPECT_FALSE(b.sql.contains(QLatin1String("/*where*/")));
        EXPECT_EQ(b.parametro, QLatin1String(c.parametro));
        EXPECT_EQ(b.texto, QLatin1String(c.valor));
        EXPECT_EQ(b.codigo, c.codigo);
    }
    // Spaces alone count as an empty search.
    EXPECT_TRUE(BuscaDeEtiquetas(2, QStringLiteral("   ")).vazia);
    // letters never reach a code search; the description takes anything
    for (int tipo : {0, 1}) {
        EXPECT_TRUE(AceitaNaBusca(tipo, u'7'));
        // Backspace and Enter arrive as characters too; refusing them would stop the user from
        // correcting or confirming a code.
        EXPECT_TRUE(AceitaNaBusca(tipo, u'\b'));
        EXPECT_TRUE(AceitaNaBusca(tipo, u'\r'));
        EXPECT_FALSE(AceitaNaBusca(tipo, u'a'));
        EXPECT_FALSE(AceitaNaBusca(tipo, u'-'));
    }
    EXPECT_TRUE(AceitaNaBusca(2, u'a'));
}

TEST(RegrasEtiquetas, ValidadeDoLote)
{
    // A fixed "today" keeps the past and future cases independent of the clock.
    const QDate hoje(2025, 6, 10);
    using N = TNivelValidade;
    struct Caso {
        const char* digitado;
        const char* texto;
        N nivel;
        bool aceita;
        QDate data;
    };
    // Level and acceptance are separate: a past date is a warning but still accepted. Today itself
    // is valid, a two-digit year is refused, and "5/8/2026" is padded to 05/08/2026.
    const Caso casos[] = {
        {"", "Digite a data no formato dd/mm/aaaa.", N::Info, false, {}},
        {"31/02/2025", "Data inválida. Use dd/mm/aaaa.", N::Erro, false, {}},
        {"01/01/25", "Data inválida. Use dd/mm/aaaa.", N::Erro, false, {}},
        {"abc", "Data inválida. Use dd/mm/aaaa.", N::Erro, false, {}},
        {"01012020", "Esta data já passou: o lote está vencido.", N::Aviso, true, QDate(2020, 1, 1)},
        {"10/06/2025", "Validade 10/06/2025.", N::Sucesso, true, QDate(2025, 6, 10)},
        {"5/8/2026", "Validade 05/08/2026.", N::Sucesso, true, QDate(2026, 8, 5)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        const TValidadeLote v = ChecarValidadeDoLote(QString::fromLatin1(c.digitado), hoje);
        EXPECT_EQ(v.texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(v.nivel, c.nivel);
        EXPECT_EQ(v.aceita, c.aceita);
        EXPECT_EQ(v.data, c.data);
    }
}

TEST(RegrasEtiquetas, LayoutsDosModelos)
{
    ASSERT_EQ(ModelosDeEtiqueta().size(), 15);
    // The file name is the template name without its spaces, so the odd break in "Vertica l74x42"
    // disappears in the path.
    EXPECT_TRUE(
        LayoutDoModelo(QStringLiteral("Etiqueta Vertica l74x42")).endsWith(u"/Relatorio/EtiquetaVertical74x42.json"));
    // The preview variant adds a P before the extension. Only the ends of the paths are compared,
    // so this test needs no program folder.
    EXPECT_TRUE(LayoutDoModelo(QStringLiteral("etiqueta 60"), true).endsWith(u"/Relatorio/etiqueta60P.json"));
    struct Caso {
        const char* tamanho;
        int colunas;
        const char* layout;
    };
    // In one column every size falls back to the 45x30 layout except the gondola, which has its
    // own and in turn has none for two columns.
    const Caso casos[] = {
        {"25x45", 2, "EtiquetaForts25x45.json"},
        {"25x40", 2, "EtiquetaForts25x40.json"},
        {"25x45 Lote", 2, "EtiquetaForts25x45Lote.json"},
        {"25x40 Gondola", 1, "EtiquetaForts25x40Gondola.json"},
        {"25x40 Gondola", 2, nullptr},
        {"25x45", 1, "EtiquetaForts45x30.json"},
        {"25x45 Lote", 1, "EtiquetaForts45x30.json"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tamanho);
        SCOPED_TRACE(c.colunas);
        const auto l = LayoutEmbutido(QString::fromLatin1(c.tamanho), c.colunas);
        if (!c.layout)
            EXPECT_FALSE(l);
        else
            EXPECT_TRUE(l && l->endsWith(u'/' + QString::fromLatin1(c.layout)));
    }
}

// Adds nothing to the base; it gives the test its own name and a program folder for the position
// file.
class PosicaoEtiquetas : public PastaDoProgramaDeTeste {};

TEST_F(PosicaoEtiquetas, AusenteIdaEVoltaEForaDaLista)
{
    const QString ini = ArquivoDePosicao();
    // The last two arguments are the numbers of templates and printers, which limit the positions
    // that can be accepted. With no file yet, each value is its default.
    TPosicaoEtiquetas p = LerPosicaoEtiquetas(ini, 15, 2);
    EXPECT_EQ(p.modelo, 0);
    EXPECT_EQ(p.impressora, 0);
    EXPECT_EQ(p.tipoBusca, 0);
    EXPECT_FALSE(p.visualizar);
    EXPECT_EQ(p.quantidade, 1);

    // In order: template, printer, search type, preview and quantity.
    GravarPosicaoEtiquetas(ini, {13, 1, 2, true, 4});
    p = LerPosicaoEtiquetas(ini, 15, 2);
    EXPECT_EQ(p.modelo, 13);
    EXPECT_EQ(p.impressora, 1);
    EXPECT_EQ(p.tipoBusca, 2);
    EXPECT_TRUE(p.visualizar);
    EXPECT_EQ(p.quantidade, 4);
    // Checks the raw text as well, because a key renamed in both the writer and the reader would
    // still pass the checks above while losing positions already saved.
    EXPECT_TRUE(Ler(ini).contains("TfrmEtiquetasFast.cbModeloEtq=13"));

    // a printer gone since: the first one; no printers at all: none
    p = LerPosicaoEtiquetas(ini, 15, 1);
    EXPECT_EQ(p.impressora, 0);
    EXPECT_EQ(LerPosicaoEtiquetas(ini, 15, 0).impressora, -1);
    // Each number is out of range: 99 with 15 templates, -3 as a printer, 7 as a search type and 0
    // labels. Each falls back to its default on its own.
    GravarPosicaoEtiquetas(ini, {99, -3, 7, false, 0});
    p = LerPosicaoEtiquetas(ini, 15, 2);
    EXPECT_EQ(p.modelo, 0);
    EXPECT_EQ(p.impressora, 0);
    EXPECT_EQ(p.tipoBusca, 0);
    EXPECT_EQ(p.quantidade, 1);
}

// Maps LPT1 to a file in the test's folder and COM2 to a path whose folder does not exist, which
// gives one port that works and one that cannot be opened.
class EtiquetaZebra : public PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        Gravar(Pasta() + QStringLiteral("KvPortas.ini"),
               "[Portas]\nLPT1=" + (Pasta() + QStringLiteral("zebra.prn")).toUtf8()
                   + "\nCOM2=" + (Pasta() + QStringLiteral("falta/zebra.prn")).toUtf8() + "\n");
    }
};

// Three labels: a pair, then the third alone on the left; pt-BR price and date under the C
// locale, Windows-1252, CR LF, byte for byte.
TEST_F(EtiquetaZebra, TresEtiquetasNaPortaMapeada)
{
    auto lista = CriarListaDeEtiquetas(true);
    AcrescentarEtiquetas(*lista, *Produto(7, QStringLiteral("CAMISA ÁGUA"), QStringLiteral("12,5")), 2, {});
    // This product covers the edge cases: the spaces around MEIA are trimmed, the empty reference
    // leaves "Ref: ", and "1.049,9" prints as "1049,90" without a thousands separator.
    AcrescentarEtiquetas(*lista, *Produto(1234, QStringLiteral(" MEIA "), QStringLiteral("1.049,9"), {}), 1, {});
    GravarNaPortaZebra(QStringLiteral("Lpt1:"), FluxoEpl2(EtiquetasParaZebra(*lista), QStringLiteral("LOJA ")));

    // \xC1 is Á in Windows-1252. The escape ends there because the G that follows is not a
    // hexadecimal digit.
    const QByteArray par = "A125,00,0,1,1,2,N,\"LOJA       No.M\"\r\n"
                           "B125,22,0,1,2,4,45,B,\"7\"\r\n"
                           "A125,98,0,1,1,1,N,\"CAMISA \xC1GUA\"\r\n"
                           "A125,116,0,1,1,1,N,\"Ref: REF-1\"\r\n"
                           "A125,134,0,1,1,1,N,\"Cor: AZUL\"\r\n"
                           "A125,152,0,1,1,1,N,\"DT: 07/03/2025 - 10/12\"\r\n"
                           "A125,152,0,2,1,2,N,\"R$ 12,50\"\r\n";
    // The right-hand label is the same as the left one except for its horizontal position, 442
    // instead of 125.
    QByteArray direita = par;
    direita.replace("A125,", "A442,").replace("B125,", "B442,");
    // Each row of labels is a complete block from N to P1. The third label has no neighbour, so
    // its block has no A442 or B442 lines.
    const QByteArray esperado = "N\r\n160,8\r\nR0,0\r\n" + par + direita + "P1\r\n"
                                + "N\r\n160,8\r\nR0,0\r\n"
                                  "A125,00,0,1,1,2,N,\"LOJA       No.M\"\r\n"
                                  "B125,22,0,1,2,4,45,B,\"1234\"\r\n"
                                  "A125,98,0,1,1,1,N,\"MEIA\"\r\n"
                                  "A125,116,0,1,1,1,N,\"Ref: \"\r\n"
                                  "A125,134,0,1,1,1,N,\"Cor: AZUL\"\r\n"
                                  "A125,152,0,1,1,1,N,\"DT: 07/03/2025 - 10/12\"\r\n"
                                  "A125,152,0,2,1,2,N,\"R$ 1049,90\"\r\n"
                                  "P1\r\n";
    EXPECT_EQ(Ler(Pasta() + QStringLiteral("zebra.prn")), esperado);
}

// A quote or a backslash in a value cannot end the field early nor start a command.
TEST_F(EtiquetaZebra, AspasEBarraEscapadas)
{
    TEtiquetaZebra e;
    e.codigo = 1;
    // Traced through: each quote gains a backslash, the backslash is doubled, and CR and LF each
    // become a space, which is why two spaces stand before P9.
    e.descricao = QStringLiteral("TUBO 1/2\" \\ P\"\r\nP9");
    const QByteArray fluxo = FluxoEpl2({e}, QStringLiteral("LOJA \"X\""));
    EXPECT_TRUE(fluxo.contains("A125,98,0,1,1,1,N,\"TUBO 1/2\\\" \\\\ P\\\"  P9\"\r\n")) << fluxo.toStdString();
    EXPECT_FALSE(fluxo.contains("\nP9"));
    // The company name is escaped by the same rule, and a label without a size ends in a bare
    // "No.".
    EXPECT_TRUE(fluxo.contains("A125,00,0,1,1,2,N,\"LOJA \\\"X\\\"       No.\"\r\n"));
}

TEST_F(EtiquetaZebra, PortaQueNaoAbre)
{
    EXPECT_EQ(CaminhoDaPortaZebra(QStringLiteral("com2:")), Pasta() + QStringLiteral("falta/zebra.prn"));
    // com3 is not in the file, so it falls to the system's device. Those count from zero, which
    // makes COM3 ttyS2.
    EXPECT_EQ(CaminhoDaPortaZebra(QStringLiteral("com3:")), QStringLiteral("/dev/ttyS2"));
    try {
        GravarNaPortaZebra(QStringLiteral("com2:"), "N\r\n");
        // Reached only if the write did not throw, which would mean that the failure went
        // unnoticed.
        ADD_FAILURE() << "written";
    } catch (const EPortaEtiqueta& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Não foi possível abrir a porta com2: (")))
            << e.mensagem().toStdString();
    }
}

} // namespace
} // namespace kalvo::teste
