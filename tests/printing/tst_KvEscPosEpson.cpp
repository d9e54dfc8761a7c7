/*
 * Pins the command bytes of the Epson dialect, from font tags and barcodes to page mode, stored
 * logos, the drawer and cheques. Input takes three routes: tagged text through Imprimir, which
 * returns what was sent; methods of impressora, whose output is read with Enviado; and commands
 * built directly by Epson(). Settings made by tags or methods stay in impressora and shape later
 * commands within a test, so the order of the steps matters. Limpar separates the output of one
 * step from the next.
 */
#include "ImpressoraEmArquivo.h"
#include "printing/posprinter/KvEscPosEpson.h"
#include "printing/posprinter/KvPosTradutorDeTags.h"

using namespace kalvo;
using kalvo::teste::TextoDaFalha;

class EscPosEpson : public kalvo::teste::ImpressoraEmArquivo {
protected:
    void SetUp() override
    {
        ImpressoraEmArquivo::SetUp();
        Preparar();
    }
    // Gives the dialect object itself, for commands whose bytes are checked without printing them.
    TKvPosPrinterClass& Epson() { return impressora.PosPrinter(); }
};

TEST_F(EscPosEpson, ComandosDeTags)
{
    struct Caso {
        const char* texto;
        const char* hex;
    };
    // Font styles add up in one byte: <c> 01, <e> 20 and <a> 10 reach 31, and closing tags take
    // them off again. While <in> is on, 1D 42 01 is repeated after each font byte. Closing page
    // mode prints once more (1B 0C) before leaving it (1B 53). Position 300 is 0x012C, sent as 2C
    // 01, and a missing second coordinate counts as 0. An unreadable drawer number opens the first
    // drawer.
    const Caso casos[] = {
        {"<n></n>", "1B 21 08 1B 21 00"},
        {"<s><n>", "1B 21 80 1B 21 88"},
        {"<in><s><n></in>", "1D 42 01 1B 21 80 1D 42 01 1B 21 88 1D 42 01 1D 42 00"},
        {"<c><e><a></a></e></c>", "1B 21 01 1B 21 21 1B 21 31 1B 21 21 1B 21 01 1B 21 00"},
        {"</fb></fa></fn>", "1B 4D 01 1B 4D 00 1B 21 00"},
        {"</ae></ce></ad>", "1B 61 00 1B 61 01 1B 61 02"},
        {"</abre_gaveta><abre_gaveta>2</abre_gaveta><abre_gaveta>x</abre_gaveta>", "1B 70 00 32 C8 1B 70 01 32 C8 1B 70 00 32 C8"},
        {"</beep>", "1B 28 41 05 00 61 64 01 32 32"},
        {"<mp></mp_imprimir></mp>", "1B 4C 1B 0C 1B 0C 1B 53"},
        {"<mp_pos>5,7</mp_pos><mp_pos>300</mp_pos>", "1B 24 05 00 1D 24 07 00 1B 24 2C 01 1D 24 00 00"},
        {"</logo>", "1D 28 4C 06 00 30 45 20 20 01 01"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        impressora.Zerar(); // the font of one text carries on into the next
        EXPECT_EQ(Imprimir(QString::fromLatin1(c.texto)), H(c.hex));
    }
    EXPECT_EQ(impressora.FonteStatus(), TKvPosFonte{ftNormal});
    EXPECT_FALSE(impressora.ModoPagina());
}

TEST_F(EscPosEpson, CodigosDeBarras)
{
    struct Caso {
        const char* texto;
        QByteArray bytes;
    };
    // Width 2, height 50 (32 in hex) and text hidden: what goes out before a barcode when no
    // setting has been changed.
    const QByteArray padrao = H("1D 77 02 1D 68 32 1D 48 00 1D 6B");
    // The byte after the system code is the data length. Code 128 C packs digits in pairs, so
    // 12345 gets a leading zero and becomes 01 23 45, sent as 01 17 2D; with the {C selector that
    // makes 5. Plain Code 128 gets {B unless the text brings its own selector. EAN-13 keeps 12
    // digits, dropping dashes and the thirteenth; EAN-8 is filled with zeros to 7.
    const Caso casos[] = {
        {"<code128c>12345</code128c>", padrao + H("49 05 7B 43 01 17 2D")},
        {"<code128>{A123</code128>", padrao + H("49 05") + "{A123"},
        {"<code128>abc</code128>", padrao + H("49 05") + "{Babc"},
        {"<code128a>AB</code128a>", padrao + H("49 04") + "{AAB"},
        {"<ean13>789-1234-56789-5</ean13>", padrao + H("43 0C") + "789123456789"},
        {"<ean8>12</ean8>", padrao + H("44 07") + "0000012"},
        {"<upca>12345678901234</upca>", padrao + H("41 0B") + "12345678901"},
        {"<inter>12345</inter>", padrao + H("46 06") + "012345"},
        {"<code39>ab-12*/</code39>", padrao + H("45 05") + "-12*/"},
        {"<codabar>A1b2:x</codabar>", padrao + H("47 05") + "A1b2:"},
        {"<std>12a3</std>", "123"}, // no such system here: the digits as text
        {"<msi>9</msi>", "9"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Imprimir(QString::fromLatin1(c.texto)), c.bytes);
    }

    // Width 9 is held at 4 and height 0 becomes 50.
    EXPECT_EQ(Imprimir(QStringLiteral("<barra_largura>9</barra_largura><barra_altura>0</barra_altura>"
                                      "<barra_mostrar>1</barra_mostrar><ean8>1</ean8>")),
              H("1D 77 04 1D 68 32 1D 48 02 1D 6B 44 07") + "0000001");
    // The other ends of the ranges: width 0 becomes 2 and height 999 stops at 255, which still
    // fits its single byte. The unreadable x must not turn the text on.
    EXPECT_EQ(Imprimir(QStringLiteral("<barra_largura>0</barra_largura><barra_altura>999</barra_altura>"
                                      "<barra_mostrar>FALSE</barra_mostrar><barra_mostrar>x</barra_mostrar><ean8>1</ean8>")),
              H("1D 77 02 1D 68 FF 1D 48 00 1D 6B 44 07") + "0000001");
}

// The length is one byte: a long Code 128 keeps room for its selector.
TEST_F(EscPosEpson, Code128LongoCabeNoTamanho)
{
    const QByteArray longo(300, 'X');
    const QByteArray r = Imprimir(QStringLiteral("<code128>") + QString::fromLatin1(longo) + QStringLiteral("</code128>"));
    const QByteArray cabecalho = H("1D 77 02 1D 68 32 1D 48 00 1D 6B 49 FF");
    ASSERT_TRUE(r.startsWith(cabecalho));
    // The two selector characters plus 253 of data fill the limit of 255 (FF).
    EXPECT_EQ(r.mid(cabecalho.size()), "{B" + QByteArray(253, 'X'));

    // This variant adds no selector and does no pairing: 123 goes out as three characters with
    // length 3.
    const QByteArray c = ComandoCodBarrasSemSeletor("<code128c>", "123", impressora.ConfigBarras());
    EXPECT_EQ(c, H("1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03") + "123");
    EXPECT_EQ(AjustarCodBarras(QByteArray(300, '7'), "<code128c>").size(), 255);
}

TEST_F(EscPosEpson, QRCode)
{
    // The data block counts three bytes of its own besides the text, so ABC gives 06 00.
    EXPECT_EQ(Imprimir(QStringLiteral("<qrcode>ABC</qrcode>")),
              H("1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30"
                " 1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"));
    EXPECT_EQ(Imprimir(QStringLiteral("<qrcode_tipo>1</qrcode_tipo><qrcode_largura>40</qrcode_largura>"
                                      "<qrcode_error>2</qrcode_error><qrcode_largura>x</qrcode_largura>")),
              QByteArray());
    // 40 was cut to 16, and the unreadable x that followed left that value in place. The setting
    // tags themselves sent nothing.
    EXPECT_EQ(impressora.ConfigQRCode().LarguraModulo(), 16);
    // 300 bytes plus 3 make 303, or 0x012F, hence 2F 01. The type, width and level set by the tags
    // above show up here as 31, 10 and 32.
    const QByteArray grande = Epson().ComandoQrCode(QByteArray(300, 'a'));
    EXPECT_TRUE(grande.startsWith(H("1D 28 6B 04 00 31 41 31 00 1D 28 6B 03 00 31 43 10 1D 28 6B 03 00 31 45 32 1D 28 6B 2F 01 31 50 30")));
}

TEST_F(EscPosEpson, PaginasDeCodigo)
{
    struct Caso {
        TKvPosPaginaCodigo pagina;
        const char* hex;
    };
    const Caso casos[] = {{pc437, "1B 74 00"}, {pc850, "1B 74 02"}, {pc852, "1B 74 12"}, {pc860, "1B 74 03"},
                          {pc1252, "1B 74 10"}, {pcUTF8, ""}, {pcNone, ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(Epson().ComandoPaginaCodigo(c.pagina), H(c.hex));
        impressora.SetPaginaDeCodigo(c.pagina);
        impressora.SetEspacoEntreLinhas(48);
        // Line spacing goes first, 48 being 30 in hex, and then the page. For pcUTF8 and pcNone
        // the spacing stands alone.
        EXPECT_EQ(Epson().ComandoInicializa(), H("1B 33 30") + H(c.hex));
    }
}

TEST_F(EscPosEpson, ModoPagina)
{
    impressora.SetEspacoEntreLinhas(40);
    const QString regiao = impressora.ConfigurarRegiaoModoPagina(10, 20, 300, 400, dirTopoParaBaixo);
    EXPECT_EQ(regiao, QStringLiteral("<mp_direcao>1</mp_direcao><mp_esquerda>10</mp_esquerda><mp_topo>20</mp_topo>"
                                     "<mp_altura>300</mp_altura><mp_largura>400</mp_largura><mp_espaco>40</mp_espaco>"
                                     "</mp_configurar>"));
    // The tags give height before width, but the command takes width first: 400 is 90 01 and 300
    // is 2C 01. Direction 1 goes out as 03 and the spacing of 40 as 28.
    EXPECT_EQ(Imprimir(regiao), H("1B 54 03 1B 33 28 1B 57 0A 00 14 00 90 01 2C 01"));
    EXPECT_EQ(impressora.ConfigModoPagina().Largura, 400);

    struct Caso {
        const char* direcao;
        const char* d;
    };
    // Directions 1 and 3 trade places on the wire, so 3 is sent as 01. The row with x follows the
    // one with 3 and still expects 00, so a bad value resets the direction instead of keeping the
    // last one. The region itself carries over from the text above.
    for (const Caso& c : {Caso{"0", "00"}, Caso{"2", "02"}, Caso{"3", "01"}, Caso{"x", "00"}, Caso{"9", "00"}}) {
        SCOPED_TRACE(c.direcao);
        EXPECT_EQ(Imprimir(QStringLiteral("<mp_espaco>0</mp_espaco><mp_direcao>%1</mp_direcao></mp_configurar>").arg(QLatin1String(c.direcao))),
                  H("1B 54") + H(c.d) + H("1B 32 1B 57 0A 00 14 00 90 01 2C 01"));
    }
}

TEST_F(EscPosEpson, LogoGuardadoNaImpressora)
{
    impressora.ConfigLogo().KeyCode1 = 48;
    impressora.ConfigLogo().KeyCode2 = 49;
    // An argument of -1 keeps the current setting; only the horizontal factor changes here, and it
    // stays changed for the later calls.
    impressora.ImprimirLogo(-1, -1, 2, -1);
    EXPECT_EQ(impressora.ConfigLogo().KeyCode1, 48);
    EXPECT_EQ(impressora.ConfigLogo().FatorX, 2);
    EXPECT_EQ(impressora.ConfigLogo().FatorY, 1);
    EXPECT_EQ(Enviado(), H("1D 28 4C 06 00 30 45 30 31 02 01"));

    Limpar();
    impressora.ApagarLogo();
    EXPECT_EQ(Enviado(), H("1D 28 4C 04 00 30 42 30 31"));

    // the store block is counted in 2 bytes while it fits, else in 4
    const QByteArray ate(65535 - 11, '\x55');
    EXPECT_TRUE(Epson().ComandoGravarLogoRasterStr(ate, 8, int(ate.size())).startsWith(H("1D 28 4C FF FF 30 43 30 30 31 01 08 00")));
    // One byte more than the short form can count. The block has 11 bytes besides the picture, so
    // the total is 65536 and the length becomes 00 00 01 00. The height, 65525, still fits two
    // bytes as F5 FF.
    const QByteArray alem(65536 - 11, '\x55');
    const QByteArray c = Epson().ComandoGravarLogoRasterStr(alem, 8, int(alem.size()));
    EXPECT_TRUE(c.startsWith(H("1D 38 4C 00 00 01 00 30 43 30 30 31 01 08 00 F5 FF 31")));
    EXPECT_EQ(c.size(), 7 + 65536);

    // key codes out of range raise before any byte goes out
    Limpar();
    // The word before the logo must not be sent either, so the whole text has to be translated
    // before output starts.
    EXPECT_EQ(TextoDaFalha([&] { impressora.Imprimir(QStringLiteral("antes<logo_kc1>31</logo_kc1></logo>")); }),
              QStringLiteral("KeyCode1 deve estar entre 32 a 126"));
    EXPECT_EQ(TextoDaFalha([&] { impressora.ImprimirLogo(40, 127); }), QStringLiteral("KeyCode2 deve estar entre 32 a 126"));
    EXPECT_EQ(Enviado(), QByteArray());

    // a logo the flag silences, and ImprimirLogo that prints it anyway
    impressora.ImprimirLogo(48, 49);
    Limpar();
    EXPECT_EQ(Imprimir(QStringLiteral("<logo_imprimir>0</logo_imprimir></logo>")), QByteArray());
    EXPECT_TRUE(impressora.ConfigLogo().IgnorarLogo);
    impressora.ImprimirLogo();
    EXPECT_EQ(Enviado(), H("1D 28 4C 06 00 30 45 30 31 02 01"));
}

TEST_F(EscPosEpson, LogoLegado)
{
    // With KeyCode2 at 0 the older 1C 70 command is used. A digit character stands for its value,
    // so '1' gives 01, while 7 passes as it is. Factors 2 and 3 are both above 1, giving 1 + 2 =
    // 03.
    impressora.ImprimirLogo('1', 0, 2, 3);
    EXPECT_EQ(Enviado(), H("1C 70 01 03"));
    Limpar();
    impressora.ImprimirLogo(7, 0, 1, 1);
    EXPECT_EQ(Enviado(), H("1C 70 07 00"));

    Limpar();
    impressora.ApagarLogo(1, 0);
    // Erasing is done by storing a blank 8 x 8 picture, eight zero bytes, over logo 1.
    EXPECT_EQ(Enviado(), H("1C 71 01 01 00 01 00 00 00 00 00 00 00 00 00"));

    // a 9 x 10 picture: two bytes per column, padded to width x 2 x 8
    const QByteArray raster = H("80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80");
    const QByteArray c = Epson().ComandoGravarLogoRasterStr(raster, 9, 10);
    ASSERT_EQ(c.size(), 7 + 9 * 2 * 8);
    EXPECT_EQ(c.left(11), H("1C 71 01 09 00 02 00 80 00 00 00"));
    // The raster runs by rows and the command by columns. The last dot sits in column 8, whose two
    // bytes start at 8 * 2, and row 9 is the second bit of the lower byte: 40.
    EXPECT_EQ(c.mid(7 + 8 * 2, 2), H("00 40")); // column 8, row 9
    // An empty result means nothing was raised: an empty stream passes even with key 2, which the
    // direct call below refuses.
    EXPECT_EQ(TextoDaFalha([&] { impressora.GravarLogoStream(QByteArray(), 2, 0); }), QString());
    impressora.ConfigLogo().KeyCode1 = 2;
    EXPECT_EQ(TextoDaFalha([&] { Epson().ComandoGravarLogoRasterStr(raster, 9, 10); }),
              QStringLiteral("KvPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\""));
}

TEST_F(EscPosEpson, GavetaPeloMetodo)
{
    // The on time shows up as 3C (60) in both commands, while the C8 after it stays. AbrirGaveta
    // without a number opens the first drawer.
    impressora.ConfigGaveta().TempoON = 60;
    impressora.AbrirGaveta(2);
    impressora.AbrirGaveta();
    EXPECT_EQ(Enviado(), H("1B 70 01 3C C8 1B 70 00 3C C8"));
}

TEST_F(EscPosEpson, Cheque)
{
    // The second argument is sent times ten: 3 becomes 1E (30), and the 2 given to ComandoLerCMC7
    // becomes 14 (20).
    EXPECT_EQ(Epson().ComandoCarregaCheque(false, 3),
              H("1B 3D 01 1B 66 00 1E 1B 4A 00 1D 28 47 02 00 30 04 1D 28 47 02 00 54 01"));
    EXPECT_EQ(Epson().ComandoLerCMC7(2), H("1B 3D 01 1B 66 00 14 1B 4A 00 1C 28 66 08 00 00 FF 01 01 02 01 03 00 1C 61 30 01"));
    EXPECT_EQ(Epson().ComandoEjetarCheque(), H("10 05 03 18 1B 53 1C 61 32 0C"));
}
