/*
 * Fixes how a button gets its colours. A label is cleaned of its shortcut prefix, looked up in a
 * caption table, and turned into a style and a tone; buttons with a known function take theirs
 * from the function instead. The last tests cover sibling buttons that would show the same colour
 * and are given different ones. The results are compared as exact enum values and hex colours, so
 * a caption added to or moved in the real table has to be matched in kTabela.
 */
#include "ApoioTema.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uEstilosBotao.h"

#include <vector>

namespace kalvo::teste {
namespace {

// The tone isn't stored because the loop expects the filled one for all rows; a caption with
// another tone needs its own check, as "sem rotulo" has.
struct Linha {
    const char* legenda;
    TEstiloBotao estilo;
};

// Every row of the caption table; all are filled except "sem rotulo".
const Linha kTabela[] = {
    {"Buscar XML", ebPrimario}, {"Carregar", ebPrimario}, {"Finalizar", ebPrimario},
    {"Finalizar OS", ebPrimario}, {"Importar", ebPrimario}, {"Incluir", ebPrimario},
    {"Nova", ebPrimario}, {"Nova Entrada", ebPrimario}, {"Nova forma", ebPrimario},
    {"Nova O.S", ebPrimario}, {"Novo", ebPrimario}, {"Tirar a foto", ebPrimario},
    {"Aceitar", ebSucesso}, {"Aplicar", ebSucesso}, {"Ativar", ebSucesso},
    {"Baixa em Lote", ebSucesso}, {"Baixar", ebSucesso}, {"Cad. Todos", ebSucesso},
    {"Cadastrar", ebSucesso}, {"Confirmar", ebSucesso}, {"Enviar", ebSucesso},
    {"Enviar agora", ebSucesso}, {"Gravar", ebSucesso}, {"Liberar", ebSucesso},
    {"Receber", ebSucesso}, {"Salvar", ebSucesso}, {"Usar esta foto", ebSucesso},
    {"Alterar", ebAmarelo}, {"Desv. Todos", ebAmarelo}, {"Desvincular", ebAmarelo},
    {"Editar", ebAmarelo}, {"Estornar", ebAmarelo},
    {"Cancelar", ebLaranja},
    {"Desativar", ebPerigo}, {"Excluir", ebPerigo}, {"Excluir registro", ebPerigo},
    {"Inutilizar", ebPerigo}, {"Recusar", ebPerigo}, {"Retirar", ebPerigo},
    {"Abrir link", ebCiano}, {"Cobrança", ebCiano}, {"Consultar", ebCiano},
    {"Créditos", ebCiano}, {"DANFE", ebCiano}, {"E-mail", ebCiano}, {"Espelho", ebCiano},
    {"Kanban", ebCiano}, {"Movimentação", ebCiano}, {"Vendas", ebCiano}, {"Ver XML", ebCiano},
    {"Visualizar", ebCiano}, {"Whats", ebCiano}, {"WhatsApp", ebCiano}, {"Atualizar", ebCiano},
    {"Carnê", ebCiano}, {"Copiar", ebCiano}, {"DANFSE", ebCiano}, {"Etiquetas", ebCiano},
    {"Imprimir", ebCiano}, {"Imprimir etiquetas", ebCiano}, {"Imprimir o pedido", ebCiano},
    {"Marcar todas", ebCiano}, {"Padrão", ebCiano}, {"Posição de Recebíveis", ebCiano},
    {"Relatório da lista", ebCiano}, {"Repetir", ebCiano},
    {"Buscar", ebTeal}, {"Embalagem", ebTeal}, {"Grupo", ebTeal}, {"Pesquisar", ebTeal},
    {"Pessoas", ebTeal}, {"Por Chave", ebTeal}, {"Produtos", ebTeal}, {"Transp.", ebTeal},
    {"Boleto", ebRoxo}, {"CC-e", ebRoxo}, {"Clonar Geral", ebRoxo}, {"Duplicar", ebRoxo},
    {"e-commerce", ebRoxo}, {"Faturar", ebRoxo}, {"Faturar NF-e", ebRoxo},
    {"Fechar o mês", ebRoxo}, {"Forçar varredura agora", ebRoxo},
    {"Foto na referência", ebRoxo}, {"Gerar", ebRoxo}, {"Gerar arquivo", ebRoxo},
    {"Gerar Grade", ebRoxo}, {"Preencher preços", ebRoxo}, {"Recuperar", ebRoxo},
    {"Replicar tributação", ebRoxo}, {"Transmitir", ebRoxo},
    {"Fechar", ebNeutro}, {"Sair", ebNeutro},
};

TEST(TabelaDeLegendas, TodasAsLinhas)
{
    for (const auto& l : kTabela) {
        SCOPED_TRACE(l.legenda);
        const QString legenda = QString::fromUtf8(l.legenda);
        // Lookup ignores case, accented letters included. The text comes through fromUtf8 because
        // the captions hold accents, which a byte-wise case change would leave alone.
        for (const QString& forma : {legenda, legenda.toUpper(), legenda.toLower()}) {
            // Starting values that no row expects, so a lookup that returns true without writing
            // its outputs still fails.
            TEstiloBotao estilo = ebSecundario;
            TTomBotao tom = tmContorno;
            ASSERT_TRUE(EstiloDaLegenda(forma, estilo, tom)) << forma.toStdString();
            EXPECT_EQ(estilo, l.estilo);
            EXPECT_EQ(tom, tmCheio);
        }
    }
    TEstiloBotao estilo;
    TTomBotao tom;
    // Asserted, not just expected, because both variables are uninitialised until the lookup fills
    // them.
    ASSERT_TRUE(EstiloDaLegenda(QStringLiteral("sem rotulo"), estilo, tom));
    EXPECT_EQ(estilo, ebNeutro);
    EXPECT_EQ(tom, tmClaro);
}

TEST(TabelaDeLegendas, AcentosContam)
{
    TEstiloBotao estilo = ebPrimario;
    TTomBotao tom = tmSuave;
    // A miss still writes both outputs, neutral and filled, replacing what the caller had there.
    // Accents must match, and so must the whole caption: "Gravar" being in the table doesn't make
    // "Gravar registro" match.
    EXPECT_FALSE(EstiloDaLegenda(QStringLiteral("Cobranca"), estilo, tom));
    EXPECT_EQ(estilo, ebNeutro);
    EXPECT_EQ(tom, tmCheio);
    EXPECT_FALSE(EstiloDaLegenda(QStringLiteral("Gravar registro"), estilo, tom));
}

// The style and tone are checked even when decidiu is false, since the fallback values are part of
// the result.
struct CasoRotulo {
    const char* legenda;
    const char* dica;
    bool decidiu;
    TEstiloBotao estilo;
    TTomBotao tom;
};

TEST(EstiloDoRotulo, Regras)
{
    // The shortcut is whatever precedes the dot, provided the dot is within the first 13
    // characters: twelve letters and a dot are cut, thirteen letters are not, and the label is
    // then looked up whole and missed. Only a prefix that is exactly ESC forces neutral; ESCAPE is
    // cut like any other. A blank label is light grey whatever the hint says, while a lone dot
    // turns to the hint, taking the part before " -- " and cutting a shortcut there too.
    const CasoRotulo casos[] = {
        {"F2 · Gravar", "", true, ebSucesso, tmCheio},
        {"Ctrl+P · Imprimir", "", true, ebCiano, tmCheio},
        {"ESC · Cancelar", "", true, ebNeutro, tmCheio}, // Escape wins over the words
        {"esc · Gravar", "", true, ebNeutro, tmCheio},
        {"Cancelar", "", true, ebLaranja, tmCheio},
        {"Sair", "", true, ebNeutro, tmCheio},
        {"", "Gravar", true, ebNeutro, tmClaro}, // no text: light grey
        {"   ", "", true, ebNeutro, tmClaro},
        {"gravar", "", true, ebSucesso, tmCheio},
        {"ESCAPE · Gravar", "", true, ebSucesso, tmCheio},
        {"ABCDEFGHIJKL· Gravar", "", true, ebSucesso, tmCheio},  // dot at position 13
        {"ABCDEFGHIJKLM· Gravar", "", false, ebNeutro, tmCheio}, // at 14: looked up whole
        {"·", "Gravar -- grava o registro", true, ebSucesso, tmCheio},
        {"·", "F2 · Excluir -- apaga", true, ebPerigo, tmCheio},
        {"·", "", true, ebNeutro, tmClaro}, // "sem rotulo"
        {"F9 · Voltar", "", false, ebNeutro, tmCheio},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.legenda) + " / " + c.dica);
        TEstiloBotao estilo = ebPrimario;
        TTomBotao tom = tmSuave;
        EXPECT_EQ(EstiloDoRotulo(QString::fromUtf8(c.legenda), QString::fromUtf8(c.dica), estilo, tom), c.decidiu);
        EXPECT_EQ(estilo, c.estilo);
        EXPECT_EQ(tom, c.tom);
    }
}

TEST(EstiloDoRotulo, LimparRotulo)
{
    EXPECT_EQ(LimparRotulo(QStringLiteral("F10 · Finalizar")), QStringLiteral("Finalizar"));
    EXPECT_EQ(LimparRotulo(QStringLiteral("  Finalizar  ")), QStringLiteral("Finalizar"));
    EXPECT_EQ(LimparRotulo(QStringLiteral("·")), QString());
    EXPECT_EQ(RotuloParaTabela(QString(), QString()), QStringLiteral("sem rotulo"));
    // Here an empty label does fall back on the hint, so the blank-label rule of EstiloDoRotulo
    // has to be applied before this function is reached.
    EXPECT_EQ(RotuloParaTabela(QString(), QStringLiteral(" Gravar -- x ")), QStringLiteral("Gravar"));
}

// Function and caption can disagree on purpose of lookup: fnSair gives the danger style, while the
// caption "Sair" gives neutral. The flag passed to TomDaFuncao changes fnSair from filled to
// outline but leaves fnExcluir filled.
TEST(FuncoesDoBotao, EstiloETom)
{
    EXPECT_EQ(EstiloDaFuncao(fnNovo), ebPrimario);
    EXPECT_EQ(EstiloDaFuncao(fnGravar), ebSucesso);
    EXPECT_EQ(EstiloDaFuncao(fnSair), ebPerigo);
    EXPECT_EQ(EstiloDaFuncao(fnImprimir), ebNeutro);
    EXPECT_EQ(TomDaFuncao(fnSair, true), tmContorno);
    EXPECT_EQ(TomDaFuncao(fnSair, false), tmCheio);
    EXPECT_EQ(TomDaFuncao(fnImprimir, true), tmClaro);
    EXPECT_EQ(TomDaFuncao(fnExcluir, true), tmCheio);
    EXPECT_EQ(Hex(CorDoEstilo(ebAviso)), "#B98900");
    EXPECT_EQ(Hex(CorDoEstilo(ebLaranja)), "#C84E10");
    // The success green lightened by 68 percent: for red, 25 + 156 = 181, or B5, the same value as
    // the pale tint row of the colour tests.
    EXPECT_EQ(Hex(CorSuaveDoEstilo(ebSucesso)), "#B5D8C8");
}

TEST(CoresDistintas, Matiz)
{
    // Blue is the largest channel, so the hue is 240 + 60 * (13 - 110) / 240 = 215.75, rounded to
    // 216.
    EXPECT_EQ(MatizDaCor(CorHex(0x0D6EFD)), 216);
    EXPECT_EQ(MatizDaCor(CorHex(0x9553DB)), 269);
    EXPECT_EQ(MatizDaCor(CorHex(0xDC3545)), 354);
    // Grey has no spread between its channels, which would mean dividing by zero; the hue is
    // defined as 0.
    EXPECT_EQ(MatizDaCor(CorHex(0x808080)), 0);
    EXPECT_EQ(MatizDaCor(CorHex(0xFF0001)), 0); // 359.76 rounds to 360, folded to 0
}

struct CasoIrmaos {
    const char* nome;
    std::vector<unsigned> naturais;
    std::vector<unsigned> mostradas;
};

// The first button of a colour keeps it and later repeats get another. Colours that are already
// different stay untouched, in order. A repeated colour from outside the vivid set is darkened
// instead: 185 - 111 = 74 turns B9 into 4A. An empty list gives an empty list.
TEST(CoresDistintas, Irmaos)
{
    const unsigned aviso = 0xB98900;
    const unsigned avisoEscuro = 0x4A3700; // darkened 60 percent
    const CasoIrmaos casos[] = {
        {"gravar, salvar, confirmar", {0x198754, 0x198754, 0x198754}, {0x198754, 0x9553DB, 0x12827D}},
        {"dois excluir", {0xDC3545, 0xDC3545}, {0xDC3545, 0x9553DB}},
        {"cores diferentes ficam", {0x198754, 0x9553DB, 0x0D6EFD}, {0x198754, 0x9553DB, 0x0D6EFD}},
        // the violet a later button shows by nature is not taken by the repeated green
        {"natural adiante", {0x198754, 0x198754, 0x9553DB}, {0x198754, 0x0D6EFD, 0x9553DB}},
        {"cor fora das vivas", {aviso, aviso}, {aviso, avisoEscuro}},
        {"nenhum", {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<QColor> naturais;
        for (unsigned n : c.naturais)
            naturais.push_back(CorHex(n));
        const auto mostradas = AtribuirCoresDistintas(naturais);
        // The sizes must agree before the loop indexes both lists by the same position.
        ASSERT_EQ(mostradas.size(), c.mostradas.size());
        for (std::size_t i = 0; i < mostradas.size(); ++i)
            EXPECT_EQ(Hex(mostradas[i]), Hex(CorHex(c.mostradas[i]))) << "posição " << i;
    }
}

} // namespace
} // namespace kalvo::teste
