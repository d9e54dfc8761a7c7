/*
 * Covers the printer component from its defaults to its log, mostly through a FILE port whose
 * content is compared byte by byte. Text goes from the buffer and the call through tag translation
 * and encoding to the port, with the initialisation put in front of the first transmission.
 * Preparar() activates the printer for most tests, and Limpar() empties the output between steps.
 * The state watched between calls is the current font, the initialised flag and the buffer, which
 * must be right after resets, failures, and changes of model or port.
 */
#include "ImpressoraEmArquivo.h"
#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosPrinterClass.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <QRegularExpression>

using namespace kalvo;
using kalvo::teste::TextoDaFalha;

namespace {
const QByteArray kInicializa = BytesHex("1B 32 1B 74 02"); // default spacing, code page 850
}

class PosPrinter : public kalvo::teste::ImpressoraEmArquivo {};

TEST_F(PosPrinter, ValoresAoCriar)
{
    // Runs before any activation, so these are the values of a new component. Other tests rely on
    // them, above all on the 48 columns and on code page 850.
    EXPECT_EQ(impressora.Modelo(), ppTexto);
    EXPECT_EQ(impressora.PosPrinter().ModeloStr, QStringLiteral("Texto"));
    EXPECT_EQ(impressora.PaginaDeCodigo(), pc850);
    EXPECT_EQ(impressora.ColunasFonteNormal(), 48);
    EXPECT_EQ(impressora.Device().TimeOutMilissegundos(), 300);
    EXPECT_EQ(impressora.Device().objectName(), QStringLiteral("KvDevice"));
    EXPECT_EQ(impressora.FonteStatus(), TKvPosFonte{ftNormal});
    EXPECT_EQ(impressora.ConfigQRCode().LarguraModulo(), 4);
    EXPECT_EQ(impressora.ConfigGaveta().TempoOFF, 200);
    EXPECT_TRUE(impressora.CortaPapel());
    EXPECT_FALSE(impressora.Ativo());
}

TEST_F(PosPrinter, InativoRecusaEEsvaziaBuffer)
{
    impressora.Buffer().Add(QStringLiteral("linha"));
    // The refusal also empties the buffer; otherwise the waiting line would come out with the
    // first text printed after activation.
    EXPECT_EQ(TextoDaFalha([&] { impressora.Imprimir(QStringLiteral("x")); }), QStringLiteral("Não está Ativo"));
    EXPECT_TRUE(impressora.Buffer().Vazio());
    EXPECT_EQ(Enviado(), QByteArray());
}

TEST_F(PosPrinter, BufferLinhasEFinaisDeLinha)
{
    Preparar();
    impressora.Buffer().Assign({QStringLiteral("A"), QStringLiteral("B")});
    // LF separates the buffered lines but does not follow the last one, so the text of the call
    // continues on the line of B.
    EXPECT_EQ(Imprimir(QStringLiteral("C")), "A\nBC");
    EXPECT_TRUE(impressora.Buffer().Vazio());

    Limpar();
    impressora.ImprimirLinha(QStringLiteral("X"));
    EXPECT_EQ(Enviado(), "X\n");

    // CR LF counts as one line end and a lone CR as another. LF CR is read as two, which leaves an
    // empty line before the 5.
    EXPECT_EQ(Imprimir(QStringLiteral("1\r\n2\r3\n4\n\r5")), "1\n2\n3\n4\n\n5");
}

TEST_F(PosPrinter, PaginasDeCodigo)
{
    struct Caso {
        TKvPosPaginaCodigo pagina;
        QString texto;
        QByteArray bytes;
    };
    // Without a code page accents are removed, and tab, € and the zero character become spaces.
    // With a code page, a letter it does not have becomes "?" (3F), as Ã does in 437.
    const Caso casos[] = {
        {pcNone, QStringLiteral("AÇÃO\tÿ€x"), "ACAO y x"},
        {pc850, QStringLiteral("AÇÃO"), BytesHex("41 80 C7 4F")},
        {pc437, QStringLiteral("AÇÃO"), BytesHex("41 80 3F 4F")}, // no Ã in 437
        {pc860, QStringLiteral("AÇÃO"), BytesHex("41 80 8E 4F")},
        {pc1252, QStringLiteral("AÇÃO€"), BytesHex("41 C7 C3 4F 80")},
        {pcUTF8, QStringLiteral("AÇ"), BytesHex("41 C3 87")},
        // the whole text, also after a zero character
        {pc850, QString::fromUtf16(u"AB\0CÇ", 5), BytesHex("41 42 00 43 80")},
        {pcNone, QString::fromUtf16(u"AB\0CD", 5), "AB CD"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        // The page is set while the printer is inactive, and the text model sends no commands of
        // its own, so the output is just the encoded text.
        impressora.SetPaginaDeCodigo(c.pagina);
        Preparar(ppTexto);
        EXPECT_EQ(Imprimir(c.texto), c.bytes);
        impressora.Desativar();
    }
}

TEST_F(PosPrinter, InicializacaoSoNaPrimeiraTransmissao)
{
    impressora.SetModelo(ppEscPosEpson);
    impressora.Ativar();
    // Activation alone sends nothing; the initialisation waits for the first text and is not
    // repeated for the second.
    EXPECT_FALSE(impressora.Inicializada());
    impressora.Imprimir(QStringLiteral("A"));
    impressora.Imprimir(QStringLiteral("B"));
    EXPECT_EQ(Enviado(), kInicializa + "AB");
    EXPECT_TRUE(impressora.Inicializada());

    // exactly the reset goes alone and leaves the next one to initialise
    Limpar();
    impressora.ImprimirCmd(BytesHex("1B 40"));
    // The printer is already uninitialised here, yet this second reset also goes out alone. The
    // initialisation appears with C.
    impressora.Reset();
    impressora.Imprimir(QStringLiteral("C"));
    EXPECT_EQ(Enviado(), BytesHex("1B 40 1B 40") + kInicializa + "C");

    // copies: the same bytes, the initialisation only in front of the first
    Limpar();
    // Leaves the printer uninitialised with an empty output, which shows where the initialisation
    // falls among the copies.
    impressora.Reset();
    Limpar();
    impressora.Imprimir(QStringLiteral("<n>D</n>"), false, true, true, 2);
    const QByteArray copia = BytesHex("1B 21 08") + "D" + BytesHex("1B 21 00");
    EXPECT_EQ(Enviado(), kInicializa + copia + copia);
    Limpar();
    // Zero copies send nothing at all.
    impressora.Imprimir(QStringLiteral("E"), false, true, true, 0);
    EXPECT_EQ(Enviado(), QByteArray());

    // a new activation starts uninitialised again
    impressora.Desativar();
    impressora.Ativar();
    EXPECT_EQ(Imprimir(QStringLiteral("F")), kInicializa + "F");
}

TEST_F(PosPrinter, ZerarEInicializar)
{
    Preparar();
    // Leaves two font styles switched on, so that the normal font found below must come from
    // Zerar().
    impressora.Imprimir(QStringLiteral("<n><fb>"));
    Limpar();
    // Unlike Reset(), this sends the initialisation at once, right behind the reset.
    impressora.Zerar();
    EXPECT_EQ(Enviado(), BytesHex("1B 40") + kInicializa);
    EXPECT_TRUE(impressora.Inicializada());
    EXPECT_EQ(impressora.FonteStatus(), TKvPosFonte{ftNormal});

    // a reset inside a text leaves that very text to carry the initialisation
    EXPECT_EQ(Imprimir(QStringLiteral("</fb><n></reset>")), kInicializa + BytesHex("1B 4D 01 1B 21 08 1B 40"));
    EXPECT_EQ(impressora.FonteStatus(), (TKvPosFonte{ftNormal, ftFonteB}));
    // The tag brings the reset and the initialisation itself, so none is added in front and x is
    // printed with the code page already set.
    EXPECT_EQ(Imprimir(QStringLiteral("</zera>x")), BytesHex("1B 40") + kInicializa + "x");
    EXPECT_TRUE(impressora.Inicializada());
}

TEST_F(PosPrinter, ColunasPorFonte)
{
    struct Caso {
        TKvPosPrinterModelo modelo;
        int normais;
        const char* texto;
        int tracos;
    };
    // Condensed gives a third more columns (48 to 64, 42 to 56) and expanded gives half (48 to 24,
    // 42 to 21). With both on, condensed decides. The text model has no fonts, so its width does
    // not change.
    const Caso casos[] = {
        {ppEscPosEpson, 48, "</linha_simples>", 48},
        {ppEscPosEpson, 48, "<c></linha_simples></c>", 64},
        {ppEscPosEpson, 48, "<e></linha_simples></e>", 24},
        {ppEscPosEpson, 48, "<c><e></linha_simples></e></c>", 64},
        {ppEscPosEpson, 42, "<c></linha_simples></c>", 56},
        {ppEscPosEpson, 42, "<e></linha_simples></e>", 21},
        {ppTexto, 48, "<c></linha_simples></c>", 48},
        {ppTexto, 48, "<e></linha_simples></e>", 48},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        impressora.SetColunasFonteNormal(c.normais);
        Preparar(c.modelo);
        // Counting the dashes leaves the font commands around the line out of the result.
        EXPECT_EQ(Imprimir(QString::fromLatin1(c.texto)).count('-'), c.tracos);
        impressora.Desativar();
    }
    impressora.Ativar();
    EXPECT_EQ(Imprimir(QStringLiteral("</linha_dupla>")), QByteArray(48, '='));
}

TEST_F(PosPrinter, BlocosAlinhados)
{
    Preparar();
    struct Caso {
        const char* texto;
        QByteArray bytes;
    };
    const QByteArray e = BytesHex("1B 21 20"), semE = BytesHex("1B 21 00");
    // Spare columns are split in two with the odd one on the right: B leaves 47, so 23 and 24. A
    // block ends at the first closing tag; in the nested case "ab" is centred, c follows as plain
    // text, and the leftover closing tag is handled alone as ESC a 1. With the font tags inside, 3
    // + 6 + 3 bytes leave 36 columns, 18 on each side; with them outside, the 24 expanded columns
    // leave 9.
    const Caso casos[] = {
        {"<ae>ab</ae>", "ab" + QByteArray(46, ' ')},
        {"<ad>ab</ad>", QByteArray(46, ' ') + "ab"},
        {"A<CE>B</ce>C", "A" + QByteArray(23, ' ') + "B" + QByteArray(24, ' ') + "C"},
        {"<ce>a<ce>b</ce>c</ce>", QByteArray(23, ' ') + "ab" + QByteArray(23, ' ') + "c" + BytesHex("1B 61 01")},
        {"<ce>sem fim", "sem fim"},
        // padding counts the command bytes; the font at the moment of the block decides the width
        {"<ce><e>TITULO</e></ce>", QByteArray(18, ' ') + e + "TITULO" + semE + QByteArray(18, ' ')},
        {"<e><ce>TITULO</ce></e>", e + QByteArray(9, ' ') + "TITULO" + QByteArray(9, ' ') + semE},
        {"<ae>", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Imprimir(QString::fromLatin1(c.texto)), c.bytes);
    }
    // Text wider than the line is cut to 48 columns and does not wrap.
    EXPECT_EQ(Imprimir(QStringLiteral("<ce>") + QString(60, u'x') + QStringLiteral("</ce>")), QByteArray(48, 'x'));
}

TEST_F(PosPrinter, TagsQueODialetoNaoTem)
{
    Preparar();
    // A tag that is known but has no command in this dialect disappears, and the content of such a
    // block is printed as plain text.
    EXPECT_EQ(Imprimir(QStringLiteral("<i>x</i><msi>123</msi>")), "x123");
    EXPECT_EQ(impressora.FonteStatus(), TKvPosFonte{ftNormal});
    // Unknown tags are printed as text, in lower case.
    EXPECT_EQ(Imprimir(QStringLiteral("</ff><HTML>")), "</ff><html>");
}

TEST_F(PosPrinter, IgnorarETraduzirTags)
{
    Preparar();
    impressora.SetIgnorarTags(true);
    // Single tags are dropped, while the block loses just its own pair: its content stays as
    // written, with no padding and with the inner tags visible.
    EXPECT_EQ(Imprimir(QStringLiteral("<n>A</n><ce>B<n>C</n></ce>")), "AB<n>C</n>");
    impressora.SetIgnorarTags(false);
    EXPECT_EQ(Imprimir(QStringLiteral("<ignorar_tags><n>x</n></ignorar_tags>")), "<n>x</n>");
    impressora.SetTraduzirTags(false);
    EXPECT_EQ(Imprimir(QStringLiteral("A<n>B")), "A<n>B");
    impressora.SetTraduzirTags(true);
    Limpar();
    // The third argument switches translation off for this one call; the component's setting stays
    // on.
    impressora.Imprimir(QStringLiteral("A<n>B"), false, false);
    EXPECT_EQ(Enviado(), "A<n>B");
}

TEST_F(PosPrinter, CortesELinhas)
{
    impressora.SetLinhasEntreCupons(2);
    Preparar();
    // Each skipped line is a space and LF, here twice because of the two lines between receipts.
    const QByteArray pulo = " \n \n";
    EXPECT_EQ(Imprimir(QStringLiteral("</corte_total>")), pulo + BytesHex("1D 56 00"));
    EXPECT_EQ(Imprimir(QStringLiteral("</corte>")), pulo + BytesHex("1D 56 00"));
    // The plain cutting tag follows this setting; the tags that name a kind of cut do not need it.
    impressora.SetTipoCorte(ctParcial);
    EXPECT_EQ(Imprimir(QStringLiteral("</corte>")), pulo + BytesHex("1D 56 01"));
    EXPECT_EQ(Imprimir(QStringLiteral("</pular_linhas></lf></cr>")), pulo + " \n\r");

    impressora.SetCortaPapel(false);
    // The lines are still skipped when cutting is off, and just the cut itself is missing.
    EXPECT_EQ(Imprimir(QStringLiteral("</corte_parcial>")), pulo);
    Limpar();
    impressora.CortarPapel(true); // the direct command cuts whatever CortaPapel says
    EXPECT_EQ(Enviado(), BytesHex("1D 56 01"));
    Limpar();
    // 0 stands for the configured number of lines between receipts, and not for no lines.
    impressora.PularLinhas(0);
    impressora.PularLinhas(1);
    EXPECT_EQ(Enviado(), pulo + " \n");
}

TEST_F(PosPrinter, TextoDeClienteNuncaViraComando)
{
    Preparar();
    // The name tries to end an ignoring block, open the drawer and load a file; after EscaparTags
    // it must print as it is written.
    const QString nome = QStringLiteral("</ignorar_tags></abre_gaveta><bmp>/etc/passwd</bmp>");
    const QByteArray enviado = Imprimir(QStringLiteral("<n>") + EscaparTags(nome) + QStringLiteral("</n>"));
    // The name is plain ASCII, so its Latin-1 bytes are the same as those of code page 850.
    EXPECT_EQ(enviado, BytesHex("1B 21 08") + nome.toLatin1() + BytesHex("1B 21 00"));
    EXPECT_FALSE(enviado.contains(BytesHex("1B 70")));

    // also inside blocks, and the width is the one of the text as written
    EXPECT_EQ(Imprimir(QStringLiteral("<ce>") + EscaparTags(QStringLiteral("<e>X</e>")) + QStringLiteral("</ce>")),
              QByteArray(20, ' ') + "<e>X</e>" + QByteArray(20, ' '));
    EXPECT_EQ(impressora.FonteStatus(), TKvPosFonte{ftNormal});
    // Control characters become spaces, so ESC followed by p cannot form a command. The literal is
    // split after \x01 because the b would be read as another hexadecimal digit.
    EXPECT_EQ(Imprimir(EscaparTags(QStringLiteral("a\x1bp\x01" "b"))), "a p b");
    Limpar();
    impressora.Imprimir(EscaparTags(QStringLiteral("<x>")), false, false);
    // The escaping is undone even when tags are not decoded, so its marks do not reach the paper.
    EXPECT_EQ(Enviado(), "<x>");
    // unescaped, the same name would open the drawer
    EXPECT_EQ(Imprimir(QStringLiteral("</ignorar_tags></abre_gaveta>")), "</ignorar_tags>" + BytesHex("1B 70 00 32 C8"));
}

TEST_F(PosPrinter, FalhaNaoDeixaRestoParaOProximo)
{
    Preparar();
    // The first line translates well and the second fails, so the font change of the first is
    // pending when the exception comes.
    impressora.Buffer().Assign({QStringLiteral("<e>CUPOM"), QStringLiteral("<bmp>/nao/existe.bmp</bmp>")});
    EXPECT_EQ(TextoDaFalha([&] { impressora.Imprimir(); }), QStringLiteral("Arquivo: /nao/existe.bmp não encontrado"));
    EXPECT_EQ(Enviado(), QByteArray());
    EXPECT_TRUE(impressora.Buffer().Vazio());
    // nothing of the failed text reached the printer: the font is what it was
    EXPECT_EQ(impressora.FonteStatus(), TKvPosFonte{ftNormal});
    // 48 dashes and not 24: the <e> of the failed text has no effect on the next one.
    EXPECT_EQ(Imprimir(QStringLiteral("</linha_simples>")), QByteArray(48, '-'));
}

TEST_F(PosPrinter, BufferCheioImprimeSozinho)
{
    Preparar();
    impressora.SetLinhasBuffer(2);
    impressora.Buffer().Add(QStringLiteral("1"));
    // Two lines fill the buffer to its limit without printing; the third exceeds it and sends all
    // three together, with no LF at the end.
    impressora.Buffer().Add(QStringLiteral("2"));
    EXPECT_EQ(Enviado(), QByteArray());
    impressora.Buffer().Add(QStringLiteral("3"));
    EXPECT_EQ(Enviado(), "1\n2\n3");
    EXPECT_TRUE(impressora.Buffer().Vazio());
    EXPECT_TRUE(LinhasDoLog().contains(QStringLiteral("Esvaziando Buffer: 3 linhas")));
}

TEST_F(PosPrinter, ListagemDasTags)
{
    Preparar();
    // With no lines between receipts the cut comes right after the listing, which keeps the ending
    // and the LF count fixed.
    impressora.SetLinhasEntreCupons(0);
    impressora.ImprimirTags();
    const QByteArray enviado = Enviado();
    EXPECT_TRUE(enviado.startsWith(BytesHex("1B 40") + kInicializa + BytesHex("1B 21 01") + "\n<e> - Liga Expandido\n"));
    EXPECT_TRUE(enviado.endsWith("\n\n" + BytesHex("1D 56 00")));
    EXPECT_TRUE(enviado.contains("\n<ce> - Bloco - Texto Centralizado\n"));
    // Each tag listed with its own line adds an LF, so a new tag in the listing changes this
    // number.
    EXPECT_EQ(enviado.count('\n'), 80);
}

TEST_F(PosPrinter, TransmissaoTomadaPeloEvento)
{
    Preparar();
    QList<QByteArray> tomados;
    // With tratado set to true the handler has taken over the bytes, and the component does not
    // write them to the port. The log then names the event in place of the usual transmission.
    impressora.SetOnEnviarStringDevice([&](const QByteArray& b, bool& tratado) {
        tomados << b;
        tratado = true;
    });
    impressora.Imprimir(QStringLiteral("<n>x"));
    EXPECT_EQ(tomados, (QList<QByteArray>{BytesHex("1B 21 08") + "x"}));
    EXPECT_EQ(Enviado(), QByteArray());
    EXPECT_TRUE(LinhasDoLog().contains(QStringLiteral("OnEnviarStringDevice([ESC]![BS]x)")));
}

TEST_F(PosPrinter, ControleDePortaAbreParaCadaTransmissao)
{
    impressora.SetModelo(ppEscPosEpson);
    impressora.SetControlePorta(true);
    // No activation comes first: with port control on, printing activates the component, opens the
    // port for this transmission and closes it again.
    impressora.Imprimir(QStringLiteral("A"));
    // The component stays active although its device is closed; the two states must not be
    // confused.
    EXPECT_TRUE(impressora.Ativo());
    EXPECT_FALSE(impressora.Device().Ativo());
    // the file starts anew on each opening, and a closed file port forgets the initialisation
    impressora.Imprimir(QStringLiteral("B"));
    EXPECT_EQ(Enviado(), kInicializa + "B");
    EXPECT_FALSE(impressora.Device().Ativo());
    const QStringList log = LinhasDoLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Ativando a porta: FILE:") + Saida()));
    EXPECT_TRUE(log.contains(QStringLiteral("Desativando a porta: FILE:") + Saida()));
}

TEST_F(PosPrinter, TrocaDeModelo)
{
    Preparar();
    impressora.SetModelo(ppTexto);
    // A change of model deactivates the printer, and the column ratio now comes from the text
    // dialect.
    EXPECT_FALSE(impressora.Ativo());
    EXPECT_EQ(impressora.PosPrinter().RazaoColunaFonte.Condensada, 1.0);
    // The external model is refused until an object has been supplied, and the model in use stays.
    EXPECT_EQ(TextoDaFalha([&] { impressora.SetModelo(ppExterno); }), QStringLiteral("Nenhum Modelo Externo atribuído"));
    EXPECT_EQ(impressora.Modelo(), ppTexto);

    // an external dialect of the caller's, configured when installed and never freed here
    struct Externo : TKvPosPrinterClass {
        using TKvPosPrinterClass::TKvPosPrinterClass;
        int configurado = 0;
        void Configurar() override { ++configurado; }
        QByteArray ComandoQrCode(const QByteArray& c) override { return "QR:" + c; }
    };
    Externo externo(impressora);
    // Installing the object selects ppExterno as well and calls Configurar() exactly once, before
    // activation.
    impressora.SetModeloExterno(&externo);
    EXPECT_EQ(impressora.Modelo(), ppExterno);
    EXPECT_EQ(externo.configurado, 1);
    impressora.Ativar();
    EXPECT_EQ(Imprimir(QStringLiteral("<qrcode>abc</qrcode>")), "QR:abc");
    // externo is a local and is destroyed at the end of this test, before the fixture's printer,
    // so it has to be taken out first. The printer falls back to the text dialect.
    impressora.SetModeloExterno(nullptr);
    EXPECT_EQ(impressora.Modelo(), ppTexto);
    EXPECT_NE(&impressora.PosPrinter(), static_cast<TKvPosPrinterClass*>(&externo));
    EXPECT_TRUE(LinhasDoLog().contains(QStringLiteral("SetModelo(ppTexto)")));
}

TEST_F(PosPrinter, LogDaImpressora)
{
    impressora.SetModelo(ppEscPosEpson);
    impressora.Ativar();
    impressora.Imprimir(QStringLiteral("<n>Ç"));
    const QStringList log = LinhasDoLog();
    // indexOf matches the whole line against the pattern, so the closing .* is needed for the time
    // that follows the date.
    const qsizetype ativar = log.indexOf(QRegularExpression(QStringLiteral("ATIVAR - \\d\\d/\\d\\d/\\d\\d .*")));
    // Also excludes -1 for a missing line, and makes sure that there is a line before it for the
    // next check.
    ASSERT_GT(ativar, 1);
    EXPECT_EQ(log.at(ativar - 1), QString(80, u'-'));
    EXPECT_EQ(log.mid(ativar + 1, 5),
              (QStringList{QStringLiteral("  - Modelo.: EscPosEpson"), QStringLiteral("  - TimeOut: 300 milissegundos"),
                           QStringLiteral("  - Porta..: FILE:") + Saida(), QStringLiteral("  - Tipo...: File"), QString(80, u'-')}));
    EXPECT_TRUE(log.contains(QStringLiteral("Imprimir, Copias:1, DecodificarTags:SIM, TraduzirTags:SIM")));
    // The text is logged before encoding, so Ç appears as 199; the transmitted bytes further down
    // show it as 128, its code in page 850.
    EXPECT_TRUE(log.contains(QStringLiteral("<n>[199]")));
    EXPECT_TRUE(log.contains(QStringLiteral("TraduzirTag(<n>) -> [ESC]![BS]")));
    EXPECT_TRUE(log.contains(QStringLiteral("EnviarStringDevice - Inicializando: [ESC]2[ESC]t[STX]")));
    EXPECT_TRUE(log.contains(QStringLiteral("EnviarStringDevice([ESC]2[ESC]t[STX][ESC]![BS][128])")));

    QStringList vistas;
    // Setting tratado keeps the line out of the file, which is why the log read at the end is the
    // same as before.
    impressora.SetOnGravarLog([&](const QByteArray& l, bool& tratado) {
        vistas << QString::fromLatin1(l);
        tratado = true;
    });
    impressora.Imprimir(QStringLiteral("</n>"));
    EXPECT_TRUE(vistas.contains(QStringLiteral("TraduzirTag(</n>) -> [ESC]![NUL]")));
    EXPECT_EQ(LinhasDoLog(), log);
}

TEST_F(PosPrinter, PortaDeArquivoNaoSeLe)
{
    Preparar();
    EXPECT_FALSE(impressora.PodeLerDaPorta());
    // The status says that the port is write-only, which is different from an empty set of
    // conditions. -1 below likewise means that the equipment is unknown.
    EXPECT_EQ(impressora.LerStatusImpressora(), TKvPosPrinterStatus{stApenasEscrita});
    EXPECT_EQ(impressora.TemGuilhotina(), -1);
    EXPECT_EQ(impressora.TemCheque(), -1);
    // Asking for information is an error on this port, while the questions above get an answer
    // without one.
    EXPECT_EQ(TextoDaFalha([&] { impressora.LerInfoImpressora(); }),
              QStringLiteral("Leitura de Informações não disponível na porta: dtFile"));
    EXPECT_TRUE(LinhasDoLog().contains(QStringLiteral("LerStatusImpressora( 1 )")));
}
