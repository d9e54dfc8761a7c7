// The terminal row's printer settings, the printer-type codes and the test page, without a
// database or a printer.

#include "printing/service/uAjustesImpressora.h"
#include "printing/service/udmImpressao.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Feeds AjustesDoTerminal from a hash instead of a table row: the lambda answers each column name
// with the text in linha, and a column left out comes back as an empty string. A case that names
// one column therefore leaves the others at their defaults.
TAjustesImpressora Ler(const QHash<QString, QString>& linha)
{
    return AjustesDoTerminal([&](const QString& coluna) { return linha.value(coluna); });
}

} // namespace

TEST(TipoImpressora, UmaLeituraDosCodigos)
{
    struct Caso {
        const char* codigo;
        TTipoImpressora tipo;
    };
    // The code is trimmed and then compared whole: " 2 " is still type 2, while "22" is tiNenhum
    // rather than a type 2 with something after it.
    const Caso casos[] = {
        {"1", tiA4},     {"2", tiBobinaEscPos}, {"3", tiBobinaGrafica}, {" 2 ", tiBobinaEscPos}, {"", tiNenhum},
        {"0", tiNenhum}, {"4", tiNenhum},       {"22", tiNenhum},       {"A", tiNenhum},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(TipoImpressoraPeloCodigo(QString::fromLatin1(c.codigo)), c.tipo);
    }
}

TEST(AjustesDoTerminal, ColunasVaziasOuRuinsDaoOsPadroes)
{
    // campo is a pointer to member, so one table can check different int fields; the last line of
    // the loop reads the chosen one with .* from the settings that Ler returns.
    struct Caso {
        const char* coluna;
        const char* valor;
        int TAjustesImpressora::*campo;
        int esperado;
    };
    // Zero is not handled alike in all columns: COLUNAS "0" falls back to 42, while
    // LINHAS_ENTRE_CUPOM "0" is a real choice and stays 0. Text that is not a number, such as "x"
    // or "-", gives the same default as an empty column.
    const Caso casos[] = {
        {"COLUNAS", "", &TAjustesImpressora::Colunas, 42},
        {"COLUNAS", "48", &TAjustesImpressora::Colunas, 48},
        {"COLUNAS", "0", &TAjustesImpressora::Colunas, 42}, // no printer has no columns
        {"LINHAS_ENTRE_CUPOM", "x", &TAjustesImpressora::LinhasEntreCupons, 5},
        {"LINHAS_ENTRE_CUPOM", "", &TAjustesImpressora::LinhasEntreCupons, 5},
        {"LINHAS_ENTRE_CUPOM", "0", &TAjustesImpressora::LinhasEntreCupons, 0},
        {"LINHAS_ENTRE_CUPOM", "8", &TAjustesImpressora::LinhasEntreCupons, 8},
        {"ESPACO_ENTRE_LINHAS", "", &TAjustesImpressora::EspacoEntreLinhas, 0},
        {"ESPACO_ENTRE_LINHAS", "3", &TAjustesImpressora::EspacoEntreLinhas, 3},
        {"ESPACO_ENTRE_LINHAS", "-", &TAjustesImpressora::EspacoEntreLinhas, 0},
        {"L1", "", &TAjustesImpressora::KeyCode1, 32},
        {"L1", "48", &TAjustesImpressora::KeyCode1, 48},
        {"L2", "300", &TAjustesImpressora::KeyCode2, 32}, // not a byte
        {"L3", "", &TAjustesImpressora::FatorX, 1},
        {"L4", "2", &TAjustesImpressora::FatorY, 2},
        // a speed no serial port has keeps the port's own, so a TCP or file printer still opens
        {"VELOCIDADE", "", &TAjustesImpressora::Velocidade, 0},
        {"VELOCIDADE", "0", &TAjustesImpressora::Velocidade, 0},
        {"VELOCIDADE", "9600", &TAjustesImpressora::Velocidade, 9600},
        {"VELOCIDADE", "115200", &TAjustesImpressora::Velocidade, 115200},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.coluna) + "=" + c.valor);
        EXPECT_EQ(Ler({{QString::fromLatin1(c.coluna), QString::fromLatin1(c.valor)}}).*c.campo, c.esperado);
    }
}

TEST(AjustesDoTerminal, ModeloPelaTabelaCompartilhada)
{
    struct Caso {
        const char* modelo;
        TKvPosPrinterModelo esperado;
    };
    // Names are matched with their case, so "epson" is unknown and ends in ppTexto, as an empty
    // column does. ELGIN and EPSON share one model.
    const Caso casos[] = {
        {"ELGIN", ppEscPosEpson},  {"EPSON", ppEscPosEpson}, {"VOX", ppEscVox},  {"BEMATECH", ppEscBematech},
        {"EPSONP2", ppEscEpsonP2}, {"epson", ppTexto},       {"TEXTO", ppTexto}, {"", ppTexto},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        EXPECT_EQ(Ler({{QStringLiteral("MODELO"), QString::fromLatin1(c.modelo)}}).Modelo, c.esperado);
    }
}

TEST(AjustesDoTerminal, PortaEmMinusculasSalvoCaminhos)
{
    struct Caso {
        const char* gravada;
        const char* usada;
    };
    // Outer blanks go and the rest is lower-cased, except for values that start with a slash or
    // with FILE:, because file names on Linux differ by case.
    const Caso casos[] = {
        {"COM3", "com3"}, // the port upper-cases COM and LPT names again
        {" TCP:Impressora-Caixa:9100 ", "tcp:impressora-caixa:9100"},
        {"RAW:Termica", "raw:termica"},
        {"/dev/usb/lp0", "/dev/usb/lp0"},
        {"/var/spool/Kalvo/Cupom.prn", "/var/spool/Kalvo/Cupom.prn"},
        {"FILE:/tmp/Caixa/Saida.TXT", "FILE:/tmp/Caixa/Saida.TXT"},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.gravada);
        EXPECT_EQ(PortaDoTerminal(QString::fromLatin1(c.gravada)), QString::fromLatin1(c.usada));
        // The same rule must hold when the port is read as part of the whole row, not just through
        // the function on its own.
        EXPECT_EQ(Ler({{QStringLiteral("PORTA"), QString::fromLatin1(c.gravada)}}).Porta, QString::fromLatin1(c.usada));
    }
}

TEST(PaginaDeTeste, ColunasComReguasDoMesmoTamanho)
{
    // In the ruler each tenth column carries the count of tens, the fifth column between them a
    // plus, and the rest dots. With 12 columns the 1 stands in column 10 and two dots follow it;
    // with 85, column 80 holds the 8 and column 85 the plus.
    EXPECT_EQ(ReguaDeColunas(0), QString());
    EXPECT_EQ(ReguaDeColunas(12), QStringLiteral("....+....1.."));
    EXPECT_EQ(ReguaDeColunas(80),
              QStringLiteral("....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+....8"));
    // wider printers get a ruler as long as their lines
    EXPECT_EQ(ReguaDeColunas(85).right(6), QStringLiteral("8....+"));

    // The three numbers are the columns of the normal, expanded and condensed fonts, in that
    // order; each one is used for a heading and for the ruler below it.
    const QStringList p = TextoDaPaginaDeTeste(42, 21, 56);
    const QStringList esperado{
        QStringLiteral("</zera>"),
        QStringLiteral("</linha_dupla>"),
        QStringLiteral("FONTE NORMAL: 42 Colunas"),
        ReguaDeColunas(42),
        QStringLiteral("<e>EXPANDIDO: 21 Colunas"),
        ReguaDeColunas(21),
        QStringLiteral("</e><c>CONDENSADO: 56 Colunas"),
        ReguaDeColunas(56),
        QStringLiteral("</c><n>FONTE NEGRITO</N>"),
        QStringLiteral("<in>FONTE INVERTIDA</in>"),
        QStringLiteral("<S>FONTE SUBLINHADA</s>"),
        QStringLiteral("<i>FONTE ITALICO</i>"),
        QStringLiteral("FONTE NORMAL"),
        QString(),
        QStringLiteral("TESTE DE ACENTOS. ÁÉÍÓÚáéíóú"),
        QString(),
        QStringLiteral("</corte_total>"),
    };
    EXPECT_EQ(p, esperado);
    // The expected list builds its rulers with ReguaDeColunas too, so a wrong length would appear
    // on both sides and still compare equal. These sizes check the length independently.
    EXPECT_EQ(p[3].size(), 42);
    EXPECT_EQ(p[5].size(), 21);
    EXPECT_EQ(p[7].size(), 56);
}
