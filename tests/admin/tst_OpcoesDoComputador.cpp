/*
 * Checks the tables and small rules behind the options kept for each computer, with no window and
 * no database. A list is a pair of parallel arrays: the item shown at one position is stored as
 * the value at the same position, so the tests compare positions, sizes and repeated items as well
 * as texts. The option table ties a column to its tab and, for list rows, to such a list by the
 * column's name. The remaining tests cover the rules that take the chosen computer and this one
 * and return button states or a refusal text, where an empty text means allowed.
 */
#include "admin/uOpcoesDoComputador.h"
#include "fiscal/uRegrasConfiguraNFe.h"
#include "payments/tef/KvTEFAPITipos.h"
#include "sat/base/KvSATClass.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Finds the item's position among the shown texts and returns the stored value at that position.
// An unknown item gives a marker text instead of an index out of range, so the failed comparison
// tells what was missing.
QString Guardado(const char* coluna, const char* item)
{
    const TListaDoComputador l = ListaDaColuna(U(coluna));
    const int i = l.Itens.indexOf(U(item));
    return i < 0 ? QStringLiteral("<sem o item>") : l.Valores.at(i);
}

} // namespace

TEST(OpcoesDoComputador, CadaListaGuardaOValorDoItem)
{
    struct Caso { const char* coluna; const char* item; const char* guardado; };
    // The stored form differs by column: an empty text when the operator chooses, a letter, a
    // number, or the shown text itself as in COM10. For numbers, the item's wording is no guide:
    // "1,5" stop bits is stored as 1.
    const Caso casos[] = {
        {"FLAG", "O operador escolhe (botões abaixo)", ""},
        {"FLAG", "Pedido não fiscal", "P"},
        {"TIPOFECHAMENTO", "Bobina sintético", "3"},
        {"PAPEL_SEM_SERVIDOR", "Tarvela remoto", "Q"},
        {"TIPOIMPRESSORA", "A4", "1"},
        {"MODELO", "EPSONP2", "EPSONP2"},
        {"VELOCIDADE", "128000", "128000"},
        {"PAGINA_CODIGO", "pcUTF8", "pcUTF8"},
        {"BALANCA_MARCA", "Nenhum", "0"},
        {"BALANCA_MARCA", "Libratek WT3000IR", "28"},
        {"BALANCA_PORTA", "COM10", "COM10"},
        {"BALANCA_VELOCIDADE", "56000", "56000"},
        {"BALANCA_PARIDADE", "Espaço", "4"},
        {"BALANCA_STOPBITS", "1,5", "1"},
        {"BALANCA_HANDSHAKING", "DTR/DSR", "3"},
        {"TEF_GERENCIADOR", "tefApiNenhum", "0"},
        {"TEF_GERENCIADOR", "tefAuttar", "12"},
        {"TEF_PENDENCIA_INICIALIZACAO", "Cancelar ou estornar", "2"},
        {"TEF_TRANSACAO_PENDENTE", "Perguntar", "2"},
        {"TEF_QRCODE", "Impresso", "4"},
        {"TEF_VIA_CLIENTE", "Não imprimir", "2"},
        {"TIPO_SAT_DLL", "mfe_Integrador_XML", "mfe_Integrador_XML"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.coluna) + " " + c.item);
        EXPECT_EQ(Guardado(c.coluna, c.item), U(c.guardado));
    }
}

// The stored values are read back by other modules: their names and positions must agree.
TEST(OpcoesDoComputador, ValoresQueOsLeitoresEntendem)
{
    const TListaDoComputador paginas = ListaDaColuna(QStringLiteral("PAGINA_CODIGO"));
    // The reader turns a name into a number, which must be the name's position in the list; moving
    // an entry would change what is already stored.
    for (int i = 0; i < paginas.Valores.size(); ++i)
        EXPECT_EQ(PaginaCodigoPeloNome(paginas.Valores.at(i)), i) << paginas.Valores.at(i).toStdString();
    const TListaDoComputador tef = ListaDaColuna(QStringLiteral("TEF_GERENCIADOR"));
    // The types are numbered from 0, so the highest number plus one is the count. It stops the
    // test on a mismatch, since the loop below hands each position to NomeTipoTEF.
    ASSERT_EQ(tef.Itens.size(), KvTEFAPITipoMaximo + 1);
    for (int i = 0; i < tef.Itens.size(); ++i) {
        EXPECT_EQ(tef.Itens.at(i), NomeTipoTEF(i));
        EXPECT_EQ(tef.Valores.at(i), QString::number(i));
    }
    // One name for each of the SAT component's library kinds.
    EXPECT_EQ(ListaDaColuna(QStringLiteral("TIPO_SAT_DLL")).Itens.size(), int(TKvSATModelo::mfe_Integrador_XML) + 1);
}

TEST(OpcoesDoComputador, TabelaDasOpcoes)
{
    QSet<QString> colunas;
    for (const auto& o : OpcoesDoComputador()) {
        const QString coluna = U(o.Coluna);
        SCOPED_TRACE(coluna.toStdString());
        EXPECT_TRUE(AbasDoComputador().contains(U(o.Aba)));
        // The key joins source and column, so the same column name under two sources is not taken
        // for a repeat.
        EXPECT_FALSE(colunas.contains(U(o.Fonte) + u'.' + coluna)) << "shown twice";
        colunas.insert(U(o.Fonte) + u'.' + coluna);
        EXPECT_FALSE(QString::fromUtf8(o.Dica).isEmpty());
        const TListaDoComputador l = ListaDaColuna(coluna);
        // A list row has its items and a value for each; no other row has a list.
        EXPECT_EQ(o.Tipo == tocLista, !l.Itens.isEmpty());
        EXPECT_EQ(l.Itens.size(), l.Valores.size());
        // A set drops repeats, so the sizes agree only when the items are all different. A
        // repeated item would make a search by text stop at the first one.
        EXPECT_EQ(QSet<QString>(l.Itens.begin(), l.Itens.end()).size(), l.Itens.size()) << "an item twice";
    }
    EXPECT_EQ(AbasDoComputador(), (QStringList{U("Modo do caixa"), U("Impressoras"), U("NFC-e deste caixa"),
                                               U("Balança"), U("TEF"), U("SAT")}));
}

TEST(OpcoesDoComputador, EsteComputadorEOsBotoes)
{
    struct Caso { const char* escolhido; const char* este; bool pode; bool eh; bool testar; bool excluir; };
    // Being this computer does not depend on permission, but the buttons do: without it all are
    // off. Testing and installing go together, for this computer; deleting is for another one that
    // has a name. CAIXA1 against CAIXA01 shows that a near match is still another computer.
    const Caso casos[] = {
        {"CAIXA01", "CAIXA01", true, true, true, false},
        {" caixa01 ", "CAIXA01", true, true, true, false},   // blanks and case aside
        {"CAIXA01", "caixa01 ", false, true, false, false},  // no permission: nothing
        {"BALCAO", "CAIXA01", true, false, false, true},
        {"BALCAO", "CAIXA01", false, false, false, false},
        {"CAIXA1", "CAIXA01", true, false, false, true},
        {"   ", "CAIXA01", true, false, false, false},      // nothing chosen: nothing to delete
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.escolhido) + "/" + c.este);
        EXPECT_EQ(EhEsteComputador(U(c.escolhido), U(c.este)), c.eh);
        const TBotoesDoComputador b = BotoesDoComputador(U(c.escolhido), U(c.este), c.pode);
        EXPECT_EQ(b.Testar, c.testar);
        EXPECT_EQ(b.Instalar, c.testar);
        EXPECT_EQ(b.Excluir, c.excluir);
    }
}

TEST(OpcoesDoComputador, PortaoDoTeste)
{
    struct Caso { const char* escolhido; bool alterado; const char* recusa; };
    // An empty refusal lets the test run. The first case passes in small letters, so the name is
    // compared without regard to case here too.
    const Caso casos[] = {
        {"caixa01", false, ""},
        {"BALCAO", false, "O teste roda neste computador: escolha CAIXA01 no alto."},
        {"BALCAO", true, "O teste roda neste computador: escolha CAIXA01 no alto."}, // the computer first
        {"CAIXA01", true, "Grave antes de testar (F2): o teste usa o que está gravado para este computador."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.escolhido);
        EXPECT_EQ(RecusaDoTeste(U(c.escolhido), QStringLiteral("CAIXA01"), c.alterado), U(c.recusa));
    }
}

TEST(OpcoesDoComputador, ListaDePortasETamanho)
{
    // The devices come out sorted, then the three fixed LPT entries, then the printers in the
    // order given, with RAW: before the name.
    EXPECT_EQ(EntradasDePorta({"/dev/ttyUSB0", "/dev/ttyACM1", "/dev/ttyS0"}, {"Sala & Cozinha", "PDF"}),
              (QStringList{"/dev/ttyACM1", "/dev/ttyS0", "/dev/ttyUSB0", "LPT1", "LPT2", "LPT3", "RAW:Sala & Cozinha",
                           "RAW:PDF"}));
    EXPECT_EQ(EntradasDePorta({}, {}), (QStringList{"LPT1", "LPT2", "LPT3"}));

    struct Caso { int tamanho; int coluna; const char* recusa; };
    // The limit itself still fits: 50 characters in a column of 50 pass and 51 are refused. A size
    // of 0 sets no limit, so 300 pass.
    const Caso casos[] = {
        {50, 50, ""},
        {51, 50, "O valor escolhido tem 51 caracteres, e este campo guarda até 50."},
        {300, 0, ""}, // a column without a known size
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tamanho);
        EXPECT_EQ(RecusaDoTamanho(QString(c.tamanho, u'x'), c.coluna), U(c.recusa));
    }
}

TEST(OpcoesDoComputador, CoresDoCertificado)
{
    EXPECT_EQ(CorDaGravidade(0), (TCorRGB{25, 136, 84}));
    EXPECT_EQ(CorDaGravidade(1), (TCorRGB{185, 137, 0}));
    EXPECT_EQ(CorDaGravidade(2), (TCorRGB{220, 53, 69}));
    // Another computer's certificate gets a grey of its own, outside the green, amber and red of
    // the three grades, because it can be checked only on that computer.
    EXPECT_EQ(CorDeOutroComputador(), (TCorRGB{108, 117, 125}));
    EXPECT_EQ(CertificadoDeOutroComputador(QStringLiteral("CAIXA01")),
              U("O certificado se confere no próprio computador: escolha CAIXA01 no alto."));
    EXPECT_EQ(TextoSomenteLeitura(),
              U("Somente leitura: o seu usuário não tem a permissão \"Central: este computador\"."));
}
