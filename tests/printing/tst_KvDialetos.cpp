/*
 * Pins the exact bytes that a range of receipt-printer dialects send for tags, QR codes, barcodes,
 * logos and code pages. The tests are tables: a row gives the input and the expected bytes, the
 * shared impressora is prepared for a model, and the two sides are compared, mostly as spaced hex
 * so that a mismatch can be read. Tagged texts go through ImprimirEm and come back as captured
 * output, while other tests ask PosPrinter() for a command directly. Settings live in impressora,
 * so they are written after Preparar and before the command is built.
 */
#include "ImpressoraEmArquivo.h"
#include "printing/posprinter/KvEscDaruma.h"
#include "printing/posprinter/KvPosPrinterClass.h"

using namespace kalvo;

class Dialetos : public kalvo::teste::ImpressoraEmArquivo {
protected:
    // Prepares the printer only when the model changes, so a test that has already called Preparar
    // and then set its QR or barcode values does not go through it again. Those tests also count
    // on Zerar leaving such settings alone.
    QByteArray ImprimirEm(TKvPosPrinterModelo modelo, const QString& texto)
    {
        if (impressora.Modelo() != modelo)
            Preparar(modelo);
        impressora.Zerar(); // the font and alignment of one text carry on into the next
        return Imprimir(texto);
    }
};

TEST_F(Dialetos, BytesDasTags)
{
    struct Caso {
        TKvPosPrinterModelo modelo;
        const char* texto;
        QByteArray bytes;
    };
    // The drawer rows open drawer 2 and then use the bare closing tag: Bematech answers with two
    // different codes, Vox with the same one twice. On Custom the font styles share one byte, so
    // <c> sends 01 and a following <n> adds 08 to make 09.
    const Caso casos[] = {
        {ppEscBematech, "<abre_gaveta>2</abre_gaveta></abre_gaveta>", H("1B 80 C8 1B 76 C8")},
        {ppEscBematech, "<n>x</n></ce>", H("1B 45") + "x" + H("1B 46 1B 61 01")},
        {ppEscBematech, "</corte_total>", H("1B 77")},
        {ppEscBematech, "<code128c>12345</code128c>", "12345"}, // unsupported block: its text
        {ppEscBematech, "a<mp>b", "ab"},                        // unsupported tag: gone
        {ppEscVox, "<abre_gaveta>2</abre_gaveta></abre_gaveta>", H("1B 76 6E C8 1B 76 6E C8")},
        {ppEscVox, "<e>x</e>", H("1B 57 01") + "x" + H("1B 57 00")},
        {ppEscDaruma, "</ce><a>x</a>", H("1B 6A 01 1B 77 01") + "x" + H("1B 77 00")},
        {ppEscDaruma, "</abre_gaveta></beep></logo>", H("1B 70 07 16 08 16 09")},
        {ppEscDaruma, "<upce>123</upce>", "123"},
        {ppEscDiebold, "<i>x</i><e>y</e>", H("1B 34") + "x" + H("1B 35 1B 21 20") + "y" + H("1B 21 00")},
        {ppEscDiebold, "<code128c>12</code128c>", "12"},
        {ppEscPosEpson, "<i>x</i>", "x"},
        {ppEscEpsonP2, "<n>x</n><e>y</e>", H("1B 47") + "x" + H("1B 48 1B 57 31") + "y" + H("1B 57 30")},
        {ppEscEpsonP2, "</ce><qrcode>AB</qrcode><ean13>123</ean13></corte_total></abre_gaveta>", "AB123"},
        {ppCustomPos, "<i>x</i>", H("1B 21 40") + "x" + H("1B 21 00")},
        {ppCustomPos, "<c><n>", H("1B 21 01 1B 21 09")},
        {ppCustomPos, "</beep><mp></mp></corte_total>", H("1B 69")},
        {ppEscPosStar, "</beep></abre_gaveta>", H("1B 1D 07 01 02 05 10 14 01 00 06")},
        {ppEscZJiang, "</corte_total></corte_parcial></beep>", H("1D 56 01 1D 56 01 1B 42 01 03")},
        {ppEscZJiang, "a<mp>b</mp_imprimir></mp>", "ab"},
        {ppEscGPrinter, "</beep>", H("1B 42 01 03")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(NomeDoModelo(c.modelo).toStdString() + " " + c.texto);
        EXPECT_EQ(ImprimirEm(c.modelo, QString::fromLatin1(c.texto)).toHex(' '), c.bytes.toHex(' '));
    }
}

TEST_F(Dialetos, CodigosQR)
{
    struct Caso {
        TKvPosPrinterModelo modelo;
        int largura, nivel;
        const char* texto;
        // Only the start of the output is compared, so a row may stop early, as the second Diebold
        // row does right after the byte that depends on alignment.
        QByteArray inicio;
        // Width held in the settings after printing; it tells a limit applied just to the bytes
        // from one that is written back.
        int larguraDepois;
    };
    // Used by the row whose texto is null. Its 300 bytes plus two setting bytes make 302, or
    // 0x012E, sent low byte first as 2E 01.
    const QByteArray longo(300, 'A');
    // Daruma sends width 2 as 03 and 9 as 07 but keeps the setting; the long text instead raises
    // the stored width from 2 to 4 and sends 4D at level 0. ZJiang sends 12 as 08 and Custom sends
    // 1 as 02. Diebold puts 31 after 42 when centred and 30 when left-aligned.
    const Caso casos[] = {
        {ppEscBematech, 4, 1, "<qrcode>ABC</qrcode>", H("1D 6B 51 01 08 00 01 03 00") + "ABC", 4},
        {ppEscVox, 6, 2, "<qrcode>ABC</qrcode>", H("1D 6F 00 06 00 02 1D 6B 0B 51 41 2C") + "ABC" + '\0', 6},
        {ppEscDaruma, 2, 0, "<qrcode>ABC</qrcode>", H("1B 81 05 00 03 00") + "ABC", 2},
        {ppEscDaruma, 9, 3, "<qrcode>ABC</qrcode>", H("1B 81 05 00 07 48") + "ABC", 9},
        {ppEscDaruma, 2, 0, nullptr, H("1B 81 2E 01 04 4D") + longo, 4},
        {ppEscZJiang, 12, 0, "<qrcode>AB</qrcode>", H("1B 5A 00 4C 08 02 00") + "AB", 12},
        {ppEscDiebold, 5, 1, "</ce><qrcode>A</qrcode>",
         H("1B 61 01 1D 28 6B 03 00 31 42 31 1D 28 6B 03 00 31 43 05 1D 28 6B 03 00 31 45 31 1D 28 6B 04 00 31 50 30")
             + "A" + H("1D 28 6B 03 00 31 51 30"),
         5},
        {ppEscDiebold, 5, 1, "</ae><qrcode>A</qrcode>", H("1B 61 00 1D 28 6B 03 00 31 42 30"), 5},
        {ppCustomPos, 1, 2, "<qrcode>A</qrcode>",
         H("1D 28 6B 03 00 31 41 00 1D 28 6B 03 00 31 42 02 1D 28 6B 03 00 31 45 02 1D 28 6B 04 00 31 50 31") + "A"
             + H("1D 28 6B 03 00 31 51 31"),
         1},
    };
    for (const auto& c : casos) {
        const QString texto = c.texto ? QString::fromLatin1(c.texto) : "<qrcode>" + QString::fromLatin1(longo) + "</qrcode>";
        SCOPED_TRACE(NomeDoModelo(c.modelo).toStdString() + " " + texto.left(30).toStdString());
        Preparar(c.modelo);
        // The settings must follow Preparar and precede ImprimirEm, which then finds the model
        // already in place.
        impressora.ConfigQRCode().SetLarguraModulo(c.largura);
        impressora.ConfigQRCode().SetErrorLevel(c.nivel);
        const QByteArray enviado = ImprimirEm(c.modelo, texto);
        EXPECT_EQ(enviado.left(c.inicio.size()).toHex(' '), c.inicio.toHex(' '));
        EXPECT_EQ(impressora.ConfigQRCode().LarguraModulo(), c.larguraDepois);
    }
}

TEST_F(Dialetos, CodigosDeBarrasDaruma)
{
    struct Caso {
        int largura, altura;
        bool mostrar;
        const char* texto;
        QByteArray bytes;
    };
    // Out-of-range sizes are pulled in: width 1 or 0 becomes 02 and 9 becomes 05, height 300
    // becomes C8 (200), and 0 or 10 becomes 32 (50). The byte after the height is the show-text
    // flag, and a zero byte ends the data.
    const Caso casos[] = {
        {1, 300, false, "<code39>AB1</code39>", H("1B 62 06 02 C8 00") + "AB1" + '\0'},
        {0, 0, true, "<code128b>x1</code128b>", H("1B 62 05 02 32 01") + "x1" + '\0'},
        {9, 10, false, "<code93>A</code93>", H("1B 62 07 05 32 00") + "A" + '\0'},
    };
    Preparar(ppEscDaruma);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        impressora.ConfigBarras() = {c.mostrar, c.largura, c.altura, 0};
        EXPECT_EQ(ImprimirEm(ppEscDaruma, QString::fromLatin1(c.texto)).toHex(' '), c.bytes.toHex(' '));
    }
}

TEST_F(Dialetos, DarumaSemRespostaConfiguraEmCadaInicializacao)
{
    Preparar(ppEscDaruma);
    // The cast to a reference throws std::bad_cast if the model did not give a TKvEscDaruma, so
    // the test cannot go on with the wrong dialect.
    auto& daruma = dynamic_cast<TKvEscDaruma&>(impressora.PosPrinter());
    EXPECT_FALSE(daruma.Configurado()); // a file cannot answer
    // 42 is the whole setting command: two command bytes and 40 parameters. Only the 31st
    // parameter carries a value; the X ones around it are filler. An unconfigured printer gets
    // this ahead of the rest of its initialisation.
    EXPECT_EQ(daruma.ComandoInicializa().left(42), TKvEscDaruma::ComandoConfiguracao('1'));
    EXPECT_EQ(TKvEscDaruma::ComandoConfiguracao('0'), H("1B C6") + QByteArray(30, 'X') + '0' + QByteArray(9, 'X'));
    EXPECT_DOUBLE_EQ(daruma.RazaoColunaFonte.Condensada, 0.8421);
}

TEST_F(Dialetos, LogosPorChave)
{
    struct Caso {
        TKvPosPrinterModelo modelo;
        quint8 kc1, kc2, fx, fy;
        QByteArray bytes;
    };
    // On Bematech two digit keys join into one number, '1' and '2' giving 12 (0C), while letters
    // fall back to 01. The last byte is 1 for double width plus 2 for double height, so 2 x 2
    // gives 03. Diebold sends 12 as 09, and a blank key counts as no digit.
    const Caso casos[] = {
        {ppEscBematech, '1', '2', 2, 1, H("1C 70 0C 01")},
        {ppEscBematech, 'A', 'B', 1, 2, H("1C 70 01 02")},
        {ppEscBematech, '3', 0, 2, 2, H("1C 70 03 03")},
        {ppEscDiebold, '1', '2', 1, 1, H("1D 30 39 09")},
        {ppEscDiebold, ' ', '4', 1, 1, H("1D 30 39 04")},
        {ppEscDiebold, ' ', ' ', 1, 1, H("1D 30 39 00")},
        {ppEscZJiang, 1, 0, 1, 1, H("1C 70 01 00")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(NomeDoModelo(c.modelo).toStdString() + " " + std::to_string(c.kc1));
        Preparar(c.modelo);
        impressora.ConfigLogo() = {false, c.kc1, c.kc2, c.fx, c.fy};
        EXPECT_EQ(impressora.PosPrinter().ComandoLogo().toHex(' '), c.bytes.toHex(' '));
    }
}

TEST_F(Dialetos, ChavesDeLogoRecusadas)
{
    struct Caso {
        TKvPosPrinterModelo modelo;
        // A pointer to member lets one table cover both printing and erasing, called below on
        // whichever dialect the row prepares.
        QByteArray (TKvPosPrinterClass::*comando)();
        const char* mensagem;
    };
    // Vox is expected to raise the Bematech wording, so changing that message affects both rows.
    const Caso casos[] = {
        {ppEscBematech, &TKvPosPrinterClass::ComandoApagarLogo, "Bematech apenas aceitas KeyCode1=1, KeyCode2=0"},
        {ppEscVox, &TKvPosPrinterClass::ComandoApagarLogo, "Bematech apenas aceitas KeyCode1=1, KeyCode2=0"},
        {ppCustomPos, &TKvPosPrinterClass::ComandoLogo, "Custom apenas aceitas KeyCode1=1, KeyCode2=0"},
        {ppCustomPos, &TKvPosPrinterClass::ComandoApagarLogo, "Comando ApagarLogo ainda não suportado na CustomPos"},
        {ppEscZJiang, &TKvPosPrinterClass::ComandoApagarLogo, "EscZJiang apenas aceitas KeyCode1=1, KeyCode2=0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        Preparar(c.modelo);
        impressora.ConfigLogo() = {false, 32, 32, 1, 1};
        try {
            (impressora.PosPrinter().*c.comando)();
            // Without this a command that raises nothing would skip the catch block and the row
            // would pass.
            ADD_FAILURE() << "sem exceção";
        } catch (const EPosPrinterException& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.mensagem));
        }
    }
    // the one key Bematech keeps: the legacy store of logo 1
    Preparar(ppEscBematech);
    impressora.ConfigLogo() = {false, 1, 0, 1, 1};
    EXPECT_TRUE(impressora.PosPrinter().ComandoApagarLogo().startsWith(H("1C 71 01 01 00 01 00")));
    Preparar(ppCustomPos);
    impressora.ConfigLogo() = {false, 1, 0, 1, 1};
    // The picture is well formed, one byte for 8 x 1 dots, and the key is the accepted 1 and 0, so
    // it is storing itself that this dialect refuses.
    EXPECT_THROW(impressora.PosPrinter().ComandoGravarLogoRasterStr(QByteArray(1, '\0'), 8, 1), EPosPrinterException);
}

TEST_F(Dialetos, PaginasDeCodigoEInicializacao)
{
    struct Caso {
        TKvPosPrinterModelo modelo;
        TKvPosPaginaCodigo pagina;
        QByteArray bytes;
    };
    // Empty bytes mean the dialect sends no command for that page. The same page has different
    // numbers by dialect: pc860 is 04 on Bematech and 03 on PosStar, which also puts 1C 2E in
    // front.
    const Caso casos[] = {
        {ppEscBematech, pc437, H("1B 74 03")}, {ppEscBematech, pc850, H("1B 74 02")}, {ppEscBematech, pc860, H("1B 74 04")},
        {ppEscBematech, pcUTF8, H("1B 74 08")}, {ppEscBematech, pc1252, {}},          {ppEscBematech, pc852, {}},
        {ppEscPosStar, pc860, H("1C 2E 1B 74 03")}, {ppEscDaruma, pc850, {}},         {ppEscEpsonP2, pc850, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(NomeDoModelo(c.modelo).toStdString() + " " + std::to_string(c.pagina));
        Preparar(c.modelo);
        EXPECT_EQ(impressora.PosPrinter().ComandoPaginaCodigo(c.pagina).toHex(' '), c.bytes.toHex(' '));
    }
    Preparar(ppEscBematech);
    impressora.SetPaginaDeCodigo(pc850);
    // The code page comes last in the initialisation, with the same 1B 74 02 that the table
    // expects for pc850.
    EXPECT_EQ(impressora.PosPrinter().ComandoInicializa().toHex(' '), H("1D F9 20 00 1B 32 1B 74 02").toHex(' '));
}

TEST(ModeloDoTerminal, TextoEscolheODialeto)
{
    struct Caso {
        const char* texto;
        TKvPosPrinterModelo modelo;
        const char* modeloStr;
    };
    // The match is case-sensitive, and a text that is not recognised, the empty one included,
    // falls back to ppTexto instead of failing. ELGIN shares the Epson dialect, while VOX selects
    // the one whose ModeloStr is EscElgin.
    const Caso casos[] = {
        {"DARUMA", ppEscDaruma, "EscDaruma"},   {"BEMATECH", ppEscBematech, "EscBematech"},
        {"ELGIN", ppEscPosEpson, "EscPosEpson"}, {"DIEBOLD", ppEscDiebold, "EscDiebold"},
        {"EPSON", ppEscPosEpson, "EscPosEpson"}, {"VOX", ppEscVox, "EscElgin"},
        {"POSSTAR", ppEscPosStar, "EscPosStar"}, {"JIANG", ppEscZJiang, "EscZJiang"},
        {"GPRINTER", ppEscGPrinter, "EscGPrinter"}, {"EPSONP2", ppEscEpsonP2, "EscEpsonP2"},
        {"epson", ppTexto, "Texto"},            {"", ppTexto, "Texto"},
        {"CUSTOM", ppTexto, "Texto"},
    };
    TKvPosPrinter impressora;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ModeloPeloTexto(QString::fromLatin1(c.texto)), c.modelo);
        impressora.SetModelo(c.modelo);
        EXPECT_EQ(impressora.PosPrinter().ModeloStr, QString::fromLatin1(c.modeloStr));
    }
    impressora.SetModelo(ppCustomPos); // reached by the fiscal setups, with no MODELO text
    EXPECT_EQ(impressora.PosPrinter().ModeloStr, QStringLiteral("EscCustomPos"));
}
