/*
 * Checks how cheques are laid out and printed without a readable device. The first tests turn
 * millimetres into dots and take a bank number from a magnetic line; the next ones load bank
 * layouts from the built-in table or from an INI file in the test folder. The rest print through a
 * FILE port and compare the bytes that reach it with streams built from the constants and Campo. A
 * bank's layout supplies the millimetre positions, these become dots measured from the far edges
 * of the cheque, and each field then goes out at its own position in page mode.
 */
#include "ImpressoraEmArquivo.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosCheque.h"
#include "printing/posprinter/KvPosPrinterClass.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <QDate>

using namespace kalvo;
using kalvo::teste::TextoDaFalha;

namespace {
// ESC $ x GS $ y, the text, LF: one field in page mode.
QByteArray Campo(int x, int y, const QByteArray& texto)
{
    // LE2 puts the low byte first, so x = 615 (0x0267) goes out as 67 02. The closing LF belongs
    // to the field and is part of every expected stream.
    return BytesHex("1B 24") + LE2(x) + BytesHex("1D 24") + LE2(y) + texto + '\n';
}

// Page mode over the cheque: 540 x 858 dots, bottom to top, default spacing.
const QByteArray kPaginaCheque = BytesHex("1B 4C 1B 54 01 1B 32 1B 57 00 00 00 00 1C 02 5A 03");
// ESC FF prints the page without leaving page mode, so ESC S has to come before the closing FF,
// which then acts in standard mode.
const QByteArray kFimCheque = BytesHex("1B 0C 1B 53 0C");
// Waiting 5 s for the cheque, then its loading.
const QByteArray kCarregaCheque = BytesHex("1B 3D 01 1B 66 00 32 1B 4A 00 1D 28 47 02 00 30 04 1D 28 47 02 00 54 01");
} // namespace

TEST(PontosNoCheque, MilimetrosEmPontos)
{
    struct Caso {
        QPoint pos, dimensao, pontos;
    };
    // Both axes are measured back from the far edge of the cheque: x is (width - pos.x) x 5,65 and
    // y is (height - pos.y) x 6,2. In the second case 154 - 160 is negative and is raised to 1 mm,
    // giving 5, while y is 83 x 6,2 = 514,6, cut to 514.
    const Caso casos[] = {
        {{43, 63}, {154, 93}, {627, 186}}, // 111 x 5,65 = 627,15; 30 x 6,2 = 186
        {{160, 10}, {154, 93}, {5, 514}},  // beyond the edge: at least 1 mm
        {{154, 93}, {154, 93}, {5, 6}},
        {{45, 67}, {154, 93}, {615, 161}}, // 615,85 and 161,2: truncated, not rounded
        {{0, 0}, {200, 100}, {1130, 620}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pos.x());
        EXPECT_EQ(PontosNoCheque(c.pos, c.dimensao), c.pontos);
    }
}

TEST(BancoDoCMC7, TresPrimeirosDigitos)
{
    // The leading symbol is skipped and the first three digits form the number, so "=00108:" gives
    // 001, which is 1. With fewer than three digits, or no text, the answer is 0.
    EXPECT_EQ(BancoDoCMC7(QStringLiteral("<23701234<0180012345>123456789012:")), 237);
    EXPECT_EQ(BancoDoCMC7(QStringLiteral("=00108:")), 1);
    EXPECT_EQ(BancoDoCMC7(QStringLiteral("=12")), 0);
    EXPECT_EQ(BancoDoCMC7(QString()), 0);
}

class LayoutsDeCheque : public kalvo::teste::PastaDoProgramaDeTeste {
protected:
    // The path a TKvPosCheques built without arguments looks at, so writing this file is enough to
    // replace its table.
    QString Arquivo() const { return Pasta() + QStringLiteral("KvPosCheque.ini"); }
};

TEST_F(LayoutsDeCheque, TabelaEmbutidaSemArquivo)
{
    TKvPosCheques cheques;
    EXPECT_EQ(cheques.FileName(), Arquivo());
    EXPECT_FALSE(cheques.Carregado());
    // The first lookup loads the table; until then Carregado() is false. With false as second
    // argument an unlisted bank gives a null pointer, hence the ASSERT before the fields are read.
    const TKvPosCheque* c = cheques.FindPosCheque(341, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Nome, QStringLiteral("ITAU UNIBANCO"));
    EXPECT_EQ(c->Valor, QPoint(45, 67));
    EXPECT_EQ(c->Complemento, QPoint(165, 10));
    EXPECT_EQ(cheques.Count(), 9);
    EXPECT_EQ(cheques.BancoPadrao, 341);
    EXPECT_EQ(cheques.Dimensao, QPoint(154, 93));
    // "001" is bank 1; an unknown bank gets the default only when asked
    EXPECT_EQ(cheques.FindPosCheque(1, false)->Nome, QStringLiteral("BANCO DO BRASIL"));
    EXPECT_EQ(cheques.FindPosCheque(756, false)->Ano, QPoint(23, 42));
    EXPECT_EQ(cheques.FindPosCheque(999, false), nullptr);
    EXPECT_EQ(cheques.FindPosCheque(999, true)->CodBanco, 341);
}

TEST_F(LayoutsDeCheque, ArquivoSubstituiATabela)
{
    struct Caso {
        const char* nome;
        const char* ini;
        int padrao;
        QPoint dimensao;
        int bancos;
        const char* nomeDoPadrao;
    };
    // The file's banks replace the built-in nine rather than being merged with them. If
    // BancoPadrao is not listed, the first bank in file order takes over: 748 in the second case,
    // although 104 is the lower number. Sections [0] and [abc] do not count as banks, so that list
    // is empty; a single PADRAO entry is inserted and BancoPadrao drops from 341 to 0.
    const Caso casos[] = {
        {"padrao listado",
         "[Cheque]\r\nDimensao=160,80\r\nBancoPadrao=237\r\n[341]\r\nNome=A\r\n[237]\r\nNome=B\r\n",
         237,
         {160, 80},
         2,
         "B"},
        {"padrao ausente usa o primeiro",
         "[Cheque]\r\nBancoPadrao=1\r\n[748]\r\nNome=S\r\n[104]\r\nNome=C\r\n",
         748,
         {154, 93},
         2,
         "S"},
        {"sem bancos",
         "[Cheque]\r\nBancoPadrao=341\r\n[0]\r\nNome=zero\r\n[abc]\r\nNome=x\r\n",
         0,
         {154, 93},
         1,
         "PADRAO"},
        {"vazio", "", 0, {154, 93}, 1, "PADRAO"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Gravar(Arquivo(), c.ini);
        TKvPosCheques cheques;
        cheques.Load();
        EXPECT_EQ(cheques.BancoPadrao, c.padrao);
        EXPECT_EQ(cheques.Dimensao, c.dimensao);
        EXPECT_EQ(cheques.Count(), c.bancos);
        // Bank 999 is in none of the files, so the lookup falls back to the default, which shows
        // that BancoPadrao points at an entry that exists.
        EXPECT_EQ(cheques.FindPosCheque(999)->Nome, QString::fromLatin1(c.nomeDoPadrao));
    }
    // the default inserted for a list without banks carries bank 001's positions, in front
    TKvPosCheques cheques;
    // The last pass left an empty file on disk, and this lookup loads it without a call to Load().
    const TKvPosCheque* padrao = cheques.FindPosCheque(5);
    EXPECT_EQ(padrao->CodBanco, 0);
    EXPECT_EQ(padrao->Valor, QPoint(43, 63));
    EXPECT_EQ(padrao->Mes, QPoint(55, 38));
}

TEST_F(LayoutsDeCheque, PontosDoArquivo)
{
    // There is no [Cheque] section, so only the bank's own points are under test. Spaces around
    // each part are trimmed, as Mes shows.
    Gravar(Arquivo(), "[237]\r\nValor=46,67\r\nExtenso=12\r\nDia=x,7\r\nMes= 8 , 9 \r\nAno=1,2,3\r\n");
    TKvPosCheques cheques;
    const TKvPosCheque* c = cheques.FindPosCheque(237);
    EXPECT_EQ(c->Valor, QPoint(46, 67));
    EXPECT_EQ(c->Extenso, QPoint(12, 0)); // without a comma: X, 0
    EXPECT_EQ(c->Dia, QPoint(0, 7));      // a part that is no number is 0
    EXPECT_EQ(c->Mes, QPoint(8, 9));
    EXPECT_EQ(c->Ano, QPoint(1, 0));    // "2,3" after the first comma is no number
    EXPECT_EQ(c->Cidade, QPoint(0, 0)); // missing
}

TEST_F(LayoutsDeCheque, NomesDeArquivoERecurso)
{
    TKvPosCheques cheques;
    // A file that does not exist is refused with an exception, and the name set before stays in
    // force.
    EXPECT_EQ(TextoDaFalha([&] { cheques.SetFileName(Pasta() + QStringLiteral("falta.ini")); }),
              QStringLiteral("Arquivo: %1 não encontrado").arg(Pasta() + QStringLiteral("falta.ini")));
    EXPECT_EQ(cheques.FileName(), Arquivo());

    // a new name is read at the next lookup
    cheques.FindPosCheque(341);
    Gravar(Pasta() + QStringLiteral("outro.ini"), "[33]\r\nNome=SANT\r\n");
    cheques.SetFileName(Pasta() + QStringLiteral("outro.ini"));
    EXPECT_FALSE(cheques.Carregado());
    // Bank 341 is not in the new file and neither is the usual default, so the first listed bank,
    // 33, answers.
    EXPECT_EQ(cheques.FindPosCheque(341)->CodBanco, 33);

    // resource names ignore case; an unknown one with no file cannot load
    TKvPosCheques minusculas(QString(), QStringLiteral("kvposcheque"));
    EXPECT_EQ(minusculas.FindPosCheque(341, false)->CodBanco, 341);
    TKvPosCheques semTabela(QString(), QStringLiteral("NaoExiste"));
    EXPECT_EQ(TextoDaFalha([&] { semTabela.FindPosCheque(341); }),
              QStringLiteral("Erro ao carregar Posições de Cheques"));
}

class ChequeEmArquivo : public kalvo::teste::ImpressoraEmArquivo {};

TEST_F(ChequeEmArquivo, ImprimirChequeByteAByte)
{
    Preparar();
    // Amount and words are enclosed in "#", and the fields leave in a fixed order: amount, words,
    // payee, city, day, month, year, complement. The 5 s of the last argument are the 32 (50
    // tenths) in kCarregaCheque. Accents are expected in code page 850: é is 82, â is 83 and ç is
    // 87.
    impressora.ImprimirCheque(341, Currency::FromString(QStringLiteral("1234,56")), QDate(2025, 3, 5),
                              QStringLiteral("José da Silva"), QStringLiteral("Goiânia"), QStringLiteral("Ref. 10"),
                              true, 5);
    // a FILE port cannot be read: no magnetic line, no wait
    const QByteArray esperado = kCarregaCheque + kPaginaCheque + Campo(615, 161, "#1.234,56#")
                                + Campo(22, 204, "#mil duzentos e trinta e quatro reais e cinquenta e seis centavos#")
                                + Campo(5, 285, "Jos\x82 da Silva") + Campo(333, 328, "Goi\x83nia")
                                + Campo(531, 328, "05") + Campo(587, 328, "Mar\x87o") + Campo(768, 328, "2025")
                                + Campo(5, 514, "Ref. 10") + kFimCheque;
    EXPECT_EQ(Enviado().toHex(' '), esperado.toHex(' '));
    // The cheque's page settings can still be read after printing; 858 is 0x035A, the closing 5A
    // 03 of kPaginaCheque.
    EXPECT_EQ(impressora.ConfigModoPagina().Altura, 858);
    EXPECT_EQ(impressora.ConfigModoPagina().Direcao, dirBaixoParaTopo);
    EXPECT_TRUE(LinhasDoLog().contains(
        QStringLiteral("ImprimirCheque( 341, 1234,56, 05/03/2025, José da Silva, Goiânia, Ref. 10, LerCMC7, 5 )")));
}

TEST_F(ChequeEmArquivo, BancoDesconhecidoUsaOPadrao)
{
    Preparar();
    impressora.ImprimirCheque(999, Currency::FromInt(1), QDate(2025, 12, 31), QString(), QString(), QString(), false,
                              0);
    const QByteArray enviado = Enviado();
    // (615, 161) is where bank 341 puts its amount, so the fallback changes the layout and not
    // just the log.
    EXPECT_TRUE(enviado.contains(Campo(615, 161, "#1,00#"))) << enviado.toHex(' ').constData();
    EXPECT_TRUE(enviado.contains(Campo(587, 328, "Dezembro")));
    EXPECT_TRUE(LinhasDoLog().contains(QStringLiteral("   Banco 999 nao encontrado, usando Banco: 341")));
}

TEST_F(ChequeEmArquivo, DadosDoChequeNaoSaoTags)
{
    Preparar();
    impressora.Buffer().Add(QStringLiteral("sobra de outra impressao"));
    // Every text field carries something that would be a tag in ordinary printing; each must
    // arrive letter by letter. The wait is 5 s because kCarregaCheque, compared below, contains
    // that time.
    impressora.ImprimirCheque(341, Currency::FromInt(2), QDate(2025, 1, 2), QStringLiteral("</abre_gaveta>"),
                              QStringLiteral("<n>Rio</n>"), QStringLiteral("</corte_total>"), false, 5);
    const QByteArray enviado = Enviado();
    EXPECT_TRUE(enviado.startsWith(kCarregaCheque)); // the buffer was dropped, not printed
    EXPECT_TRUE(enviado.contains(Campo(5, 285, "</abre_gaveta>")));
    EXPECT_TRUE(enviado.contains(Campo(333, 328, "<n>Rio</n>")));
    EXPECT_TRUE(enviado.contains(Campo(5, 514, "</corte_total>")));
    EXPECT_FALSE(enviado.contains(BytesHex("1B 70")));
}

TEST_F(ChequeEmArquivo, TextoNoChequeComTags)
{
    Preparar();
    // Free text, unlike the cheque's own fields, has its tags translated. The position uses the
    // same conversion: (154 - 43) x 5,65 gives 627 and (93 - 20) x 6,2 = 452,6 gives 452.
    impressora.ImprimirTextoCheque(43, 20, QStringLiteral("<n>X</n>"), true, 5);
    EXPECT_EQ(Enviado().toHex(' '), (kCarregaCheque + kPaginaCheque
                                     + Campo(627, 452, BytesHex("1B 21 08") + "X" + BytesHex("1B 21 00")) + kFimCheque)
                                        .toHex(' '));
    EXPECT_EQ(impressora.FonteStatus(), TKvPosFonte{ftNormal});
    EXPECT_TRUE(LinhasDoLog().contains(QStringLiteral("ImprimirTextoCheque( 43, 20, <n>X</n> )")));
}

TEST_F(ChequeEmArquivo, SemLeituraNaPortaDeArquivo)
{
    Preparar();
    // -1 means that the answer is unknown, as distinct from no station. LerCMC7 throws while
    // AguardarCheque just returns false, and neither sends a byte first.
    EXPECT_EQ(impressora.TemCheque(), -1);
    EXPECT_EQ(TextoDaFalha([&] { impressora.LerCMC7(true, 5); }),
              QStringLiteral("Leitura de Informações não disponível na porta: dtFile"));
    EXPECT_FALSE(impressora.AguardarCheque(agcImpressao));
    EXPECT_EQ(Enviado(), QByteArray());
}

TEST_F(ChequeEmArquivo, PosicionaTextoNoDialetoEpson)
{
    Preparar();
    // The command is returned and not sent. 300 is 0x012C, written 2C 01; the text after the
    // position is both translated from tags and encoded, with ã as C6.
    const QByteArray r = impressora.ComandoPosicionaTexto(QPoint(300, 0x0102), QStringLiteral("Ação <e>A</e>"));
    EXPECT_EQ(r.toHex(' '), (BytesHex("1B 24 2C 01 1D 24 02 01") + "A\x87\xC6o " + BytesHex("1B 21 20") + "A"
                             + BytesHex("1B 21 00") + '\n')
                                .toHex(' '));
    // the form feed has no tag: "</ff>" is text
    EXPECT_EQ(Imprimir(QStringLiteral("a</ff>b")), QByteArray("a</ff>b"));
    // An unknown tag stays in the text but comes out in lower case.
    EXPECT_EQ(impressora.ComandoPosicionaTexto(QPoint(1, 1), QStringLiteral("</FF>")),
              BytesHex("1B 24 01 00 1D 24 01 00") + "</ff>\n");
}
