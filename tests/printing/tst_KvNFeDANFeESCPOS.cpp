/*
 * Prints consumer receipts, event slips, number voidings and free reports through
 * TKvNFeDANFeESCPOS and examines the bytes that reach the port. The fixture puts a sample note in
 * componente, and Configurar links it and the printer to danfce; Imprimir then captures one
 * printout. Some tests compare the capture with stored files, others search it for texts and
 * commands or draw it and read the QR code back. The failure tests check that neither the buffer
 * nor the port keeps anything. Note, printer and danfce live through a whole test, so settings
 * carry from one printout to the next unless they are set back.
 */
#include "ImpressoraEmArquivo.h"
#include "NFCeDeExemplo.h"
#include "NFeDeTeste.h"
#include "RenderizadorEscPos.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosPrinterClass.h"

#include "admin/uLarguraModuloQR.h"
#include "base/Excecoes.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <functional>

using namespace kalvo;
using kalvo::teste::TextoDaFalha;

namespace {

// The receipts as the Epson dialect sends them, kept in recibos_nfce/. KALVO_GRAVAR_RECIBOS=1
// writes them again (look at them with the renderer before committing).
QString Golden(const QString& nome)
{
    // The folder comes from the environment. When the variable is unset the path starts at the
    // root, as in /padrao_42.prn, and the comparison fails with "sem o golden" unless such a file
    // exists.
    return qEnvironmentVariable("KALVO_RECIBOS_NFCE") + u'/' + nome + QStringLiteral(".prn");
}

::testing::AssertionResult IgualAoGolden(const QString& nome, const QByteArray& bytes)
{
    const QString arquivo = Golden(nome);
    // Being set is enough, so even the value 0 turns writing on. In this mode nothing is compared
    // and a successful write passes, so such a run proves nothing about the receipts.
    if (qEnvironmentVariableIsSet("KALVO_GRAVAR_RECIBOS")) {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return ::testing::AssertionFailure() << "não gravou " << arquivo.toStdString();
        return ::testing::AssertionSuccess();
    }
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "sem o golden " << arquivo.toStdString();
    const QByteArray esperado = f.readAll();
    if (esperado == bytes)
        return ::testing::AssertionSuccess();
    // Finds the first differing byte. If one side is merely a prefix of the other, i stops at the
    // shorter length: 10 golden bytes against 8 matching printed ones give 8, and the printed
    // excerpt is then empty.
    qsizetype i = 0;
    while (i < esperado.size() && i < bytes.size() && esperado.at(i) == bytes.at(i))
        ++i;
    return ::testing::AssertionFailure() << nome.toStdString() << ": difere no byte " << i << " (golden "
                                         << esperado.size() << " bytes, impresso " << bytes.size() << ")\n golden: "
                                         << esperado.mid(i, 60).toStdString() << "\n impresso: "
                                         << bytes.mid(i, 60).toStdString();
}

// Returns the text zbarimg reads from the drawn receipt. Failures come back as text in
// parentheses, so the caller's comparison fails and shows the cause.
QString Zbar(const QImage& papel, const QString& png)
{
    if (!papel.save(png))
        return QStringLiteral("(não salvou)");
    QProcess zbar;
    // The order of the -S options matters: all symbologies are switched off first and then QR
    // alone is switched on, so other barcodes on the paper add nothing to the output.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Sqrcode.enable"), png});
    // This is also false when the program cannot be started, so a machine without zbarimg gives
    // the same message as a run over 20 seconds.
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("(zbarimg não terminou)");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

// Fixture for printing on a roll. The methods below SetUp are public because the case tables hold
// lambdas that receive the fixture by reference and call them from outside the class.
class DANFCeNaBobina : public kalvo::teste::ImpressoraEmArquivo {
protected:
    void SetUp() override
    {
        // The base is set up first because Configurar works on the printer. Tests start at 42
        // columns and call Configurar again for another width.
        ImpressoraEmArquivo::SetUp();
        kalvo::teste::PreencherNFCe(componente.NovaNota());
        Configurar(42);
    }

public:
    // reached by the case tables' lambdas
    void Configurar(int colunas)
    {
        kalvo::teste::ConfigurarComoModuloFiscal(impressora, danfce, colunas);
        danfce.SetKvNFe(&componente);
        Preparar();
    }

    // Needs at least one note in the list. After Notas.clear() a note has to be added before this
    // is called, and references obtained earlier are no longer valid.
    nfe::TNFe& Nota() { return *componente.Notas.front(); }

    // QR beside the text, with the module width the fiscal data module chooses for it.
    void QRAoLado()
    {
        danfce.ImprimeQRCodeLateral = true;
        // The module width is worked out from the text as it stands now, so the final qrCode must
        // be in place before this call. The tests also call it after Configurar, to put the width
        // on top of the general settings.
        const QString qr = Nota().infNFeSupl.qrCode;
        impressora.ConfigQRCode().SetLarguraModulo(LarguraModuloQRLateral(
            int(qr.size()), TKvPosPrinter::CalcularAlturaQRCodeAlfaNumM(qr.toUtf8()), 270));
    }

    // What one printout sends to the port.
    QByteArray Imprimir(const std::function<void()>& imprimir)
    {
        // Clearing first keeps the bytes of earlier printouts out of the result. If the printout
        // throws, nothing is returned, so the failure tests call danfce directly and look at
        // Enviado() afterwards.
        Limpar();
        imprimir();
        return Enviado();
    }
    QByteArray DANFCe()
    {
        // With nullptr the note is taken from componente, so changes made through Nota() show up
        // in the next printout.
        return Imprimir([this] { danfce.ImprimirDANFE(nullptr); });
    }

    // Starts a new batch holding one registered cancellation. The returned reference lets a test
    // turn it into another kind of event, and it is valid only until the batch is replaced or
    // reset.
    nfe::TInfEventoCollectionItem& Cancelamento()
    {
        nfe::TInfEventoCollectionItem& e = componente.NovosEventos().Evento.New();
        e.InfEvento.chNFe = kalvo::teste::kChaveDeExemplo;
        e.InfEvento.tpEvento = TKvTipoEvento::teCancelamento;
        e.InfEvento.dhEvento = QDateTime(QDate(2026, 12, 16), QTime(10, 45, 0));
        e.InfEvento.nSeqEvento = 1;
        e.InfEvento.versaoEvento = QStringLiteral("1.00");
        e.InfEvento.detEvento.xJust = QStringLiteral("Cliente desistiu da compra no caixa");
        e.RetInfEvento.tpAmb = TKvTipoAmbiente::taProducao;
        e.RetInfEvento.xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
        e.RetInfEvento.nProt = QStringLiteral("135260000067890");
        e.RetInfEvento.dhRegEvento = QDateTime(QDate(2026, 12, 16), QTime(10, 45, 3));
        return e;
    }

    void InutilizacaoDe10a12()
    {
        // Only the reply object is filled; the printed number range and environment come from it.
        nfe::TRetInutDFe& r = componente.NovaInutilizacao().RetInutDFe();
        r.tpAmb = TKvTipoAmbiente::taProducao;
        r.cUF = 35;
        r.ano = 26;
        r.Modelo = 65;
        r.Serie = 1;
        r.nNumIni = 10;
        r.nNumFin = 12;
        r.cStat = 102;
        r.xMotivo = QStringLiteral("Inutilizacao de numero homologado");
        r.xJust = QStringLiteral("Falha no sistema pulou a numeracao");
        r.nProt = QStringLiteral("135260000099999");
        r.dhRecbto = QDateTime(QDate(2026, 12, 16), QTime(11, 0, 0));
    }

    // Declared before danfce, which is given a pointer to it, so it is destroyed after danfce.
    NFeDeTeste componente;
    TKvNFeDANFeESCPOS danfce;
};

// Each printout byte for byte at both roll widths, with the settings that really print.
TEST_F(DANFCeNaBobina, Goldens)
{
    // A case changes the note or the settings in preparar and prints in imprimir. Ten cases at two
    // widths make twenty files, named like padrao_42.prn.
    struct Caso {
        const char* nome;
        std::function<void(DANFCeNaBobina&)> preparar;
        std::function<void(DANFCeNaBobina&)> imprimir;
    };
    const auto danfe = [](DANFCeNaBobina& t) { t.danfce.ImprimirDANFE(nullptr); };
    const auto nada = [](DANFCeNaBobina&) {};
    const Caso casos[] = {
        {"padrao", nada, danfe},
        {"homologacao", [](DANFCeNaBobina& t) { t.Nota().Ide.tpAmb = TKvTipoAmbiente::taHomologacao; }, danfe},
        {"contingencia",
         [](DANFCeNaBobina& t) {
             // Leaving the protocol, receipt date and status filled would describe a note already
             // authorised, so they are cleared along with the change of emission type.
             t.Nota().Ide.tpEmis = TKvTipoEmissao::teOffLine;
             t.Nota().procNFe.nProt.clear();
             t.Nota().procNFe.dhRecbto = {};
             t.Nota().procNFe.cStat = 0;
         },
         danfe},
        {"cpf",
         [](DANFCeNaBobina& t) {
             t.Nota().Dest.CNPJCPF = QStringLiteral("12345678909");
             t.Nota().Dest.xNome = QStringLiteral("Maria da Silva");
         },
         danfe},
        {"desconto",
         [](DANFCeNaBobina& t) {
             // Item, total and amount due have to move together: 5 off the item, 5 in the total
             // discount and 5 less in vNF. Otherwise the golden would show a receipt that doesn't
             // add up.
             t.Nota().Det.Items(0).Prod.vDesc = Currency::FromInt(5);
             t.Nota().Total.ICMSTot.vDesc = Currency::FromInt(5);
             t.Nota().Total.ICMSTot.vNF -= Currency::FromInt(5);
         },
         danfe},
        {"lateral", [](DANFCeNaBobina& t) { t.QRAoLado(); }, danfe},
        {"resumido", nada, [](DANFCeNaBobina& t) { t.danfce.ImprimirDANFEResumido(nullptr); }},
        {"cancelamento", [](DANFCeNaBobina& t) { t.Cancelamento(); },
         [](DANFCeNaBobina& t) { t.danfce.ImprimirEVENTO(nullptr); }},
        {"inutilizacao", [](DANFCeNaBobina& t) { t.InutilizacaoDe10a12(); },
         [](DANFCeNaBobina& t) { t.danfce.ImprimirINUTILIZACAO(nullptr); }},
        {"cupom_verde", [](DANFCeNaBobina& t) { t.danfce.SetNumCopias(2); },
         [](DANFCeNaBobina& t) {
             t.danfce.ImprimirCupomVerde(QStringLiteral("https://cupomverde.teste/r/35261212345678000195"),
                                         QString::fromUtf8("Seu cupom verde está no aplicativo"), nullptr);
         }},
    };
    for (const int colunas : {42, 48}) {
        for (const Caso& c : casos) {
            const QString nome = QString::fromLatin1(c.nome) + u'_' + QString::number(colunas);
            SCOPED_TRACE(nome.toStdString());
            // Each case starts from a fresh note and without the earlier event or voiding.
            // Otherwise the discount of one case would still be on the receipts after it.
            componente.Notas.clear();
            kalvo::teste::PreencherNFCe(componente.NovaNota());
            componente.Eventos.reset();
            componente.Inutilizacao.reset();
            danfce.ImprimeQRCodeLateral = false;
            // cupom_verde leaves the number of copies at 2, which would carry over from the last
            // case at 42 columns to padrao_48.
            danfce.SetNumCopias(1);
            // Configuration comes before preparar, because the lateral case adjusts the QR module
            // width on top of it.
            Configurar(colunas);
            c.preparar(*this);
            const QByteArray bytes = Imprimir([&] { c.imprimir(*this); });
            EXPECT_TRUE(IgualAoGolden(nome, bytes));
            // A completed printout must leave the buffer empty, since leftovers would go out with
            // the next receipt.
            EXPECT_TRUE(impressora.Buffer().Vazio());
            if (std::string(c.nome) == "cupom_verde")
                EXPECT_EQ(bytes.count("Seu cupom verde"), 1) << "one copy whatever NumCopias says";
        }
    }
}

// What the texts say, where a golden alone would not tell a wrong rule from a right one.
TEST_F(DANFCeNaBobina, ConteudoDosRecibos)
{
    // The changes below pile up on one note: discount, then contingency, then the consumer's CPF.
    // Each receipt therefore still contains the earlier changes.
    Configurar(48);
    const QByteArray padrao = DANFCe();
    // The label depends on the discount: without one the receipt says "Valor total R$", and with 5
    // off it adds "-5,00" and "Valor a Pagar R$".
    EXPECT_TRUE(padrao.contains("Valor total R$")) << padrao.toStdString();
    EXPECT_FALSE(padrao.contains("Valor a Pagar"));
    EXPECT_TRUE(padrao.contains("CONSUMIDOR N\x8EO IDENTIFICADO")); // cp860
    EXPECT_FALSE(padrao.contains("Via Consumidor")); // authorised: no copy name
    EXPECT_TRUE(padrao.contains(kalvo::teste::kChaveDeExemplo.toLatin1()));

    Nota().Total.ICMSTot.vDesc = Currency::FromInt(5);
    const QByteArray desconto = DANFCe();
    EXPECT_TRUE(desconto.contains("-5,00"));
    EXPECT_TRUE(desconto.contains("Valor a Pagar R$"));

    Nota().Ide.tpEmis = TKvTipoEmissao::teOffLine;
    Nota().procNFe.nProt.clear();
    const QByteArray contingencia = DANFCe();
    // In code page 860, 0x89 is Ê, 0x87 is ç and 0x84 is ã. A hex escape swallows all hex digits
    // that follow it, so a next letter from A to F would need the literal split in two.
    EXPECT_TRUE(contingencia.contains("EMITIDA EM CONTING\x89NCIA"));
    EXPECT_TRUE(contingencia.contains("= Pendente de autoriza\x87\x84o ="));
    EXPECT_TRUE(contingencia.contains("Consumidor")); // the copy's name, wrapped after "Via"
    EXPECT_FALSE(contingencia.contains("Protocolo de Autoriza"));

    Nota().Dest.CNPJCPF = QStringLiteral("12345678909");
    EXPECT_TRUE(DANFCe().contains("CONSUMIDOR - CPF 123.456.789-09"));
}

// The QR code read back from the drawn receipt is the note's text, below and beside the text.
TEST_F(DANFCeNaBobina, QRCodeSeLeDeVolta)
{
    // The order matters: QRAoLado leaves the side-by-side switch on, so the layout with the code
    // below the text has to run first.
    for (const bool lateral : {false, true}) {
        SCOPED_TRACE(lateral ? "ao lado" : "abaixo");
        Configurar(48);
        if (lateral)
            QRAoLado();
        const QByteArray bytes = DANFCe();
        QImage papel;
        // An exception from the renderer becomes a test failure that carries its message.
        try {
            papel = kalvo::teste::DesenharEscPos(bytes);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        EXPECT_EQ(Zbar(papel, Pasta() + QStringLiteral("nfce.png")), kalvo::teste::kQRCodeDeExemplo);
    }
}

// Data that looks like tags prints as text: no drawer pulse, no setting changed, no file read.
TEST_F(DANFCeNaBobina, DadosNaoViramTags)
{
    // One value would open the drawer, one would change the logo setting and one would load a file
    // if they were decoded as tags. Each is tried in five fields of the note, which makes fifteen
    // receipts.
    const char* valores[] = {"</abre_gaveta>", "<logo_imprimir>0</logo_imprimir>", "<bmp>/etc/passwd</bmp>"};
    struct Campo {
        const char* nome;
        std::function<void(nfe::TNFe&, const QString&)> gravar;
    };
    const Campo campos[] = {
        {"xProd", [](nfe::TNFe& n, const QString& v) { n.Det.Items(0).Prod.xProd = v; }},
        {"xNome", [](nfe::TNFe& n, const QString& v) {
             // The CPF goes in together with the name, since the sample note has no consumer
             // document and is printed as CONSUMIDOR NÃO IDENTIFICADO.
             n.Dest.CNPJCPF = QStringLiteral("12345678909");
             n.Dest.xNome = v;
         }},
        {"infCpl", [](nfe::TNFe& n, const QString& v) { n.InfAdic.infCpl = v; }},
        {"obsCont", [](nfe::TNFe& n, const QString& v) {
             auto& o = n.InfAdic.obsCont.New();
             o.xCampo = QStringLiteral("Pedido");
             o.xTexto = v;
         }},
        {"xMsg", [](nfe::TNFe& n, const QString& v) { n.procNFe.xMsg = v; }},
    };
    for (const Campo& c : campos)
        for (const char* v : valores) {
            SCOPED_TRACE(std::string(c.nome) + " = " + v);
            // A fresh note for each pair keeps the value in a single field, so a failure points to
            // that field.
            componente.Notas.clear();
            kalvo::teste::PreencherNFCe(componente.NovaNota());
            Configurar(48);
            c.gravar(Nota(), QString::fromLatin1(v));
            const QByteArray bytes = DANFCe();
            // The value must come out unbroken, so a line wrap in the middle of it would fail here
            // too.
            EXPECT_TRUE(bytes.contains(v)) << "o texto não saiu como escrito";
            // 1B 70 is the ESC p command that pulses the cash drawer.
            EXPECT_FALSE(bytes.contains(BytesHex("1B 70"))) << "pulso da gaveta";
            EXPECT_FALSE(impressora.ConfigLogo().IgnorarLogo);
            // The usual first entry of /etc/passwd starts with "root:", so its presence would mean
            // that the file's content was printed.
            EXPECT_FALSE(bytes.contains("root:"));
        }
}

// A composition that fails half-way leaves nothing in the shared printer's buffer: the next
// receipt is exactly its golden.
TEST_F(DANFCeNaBobina, FalhaNaComposicaoNaoSujaOProximo)
{
    Configurar(48);
    // The switch is set by hand because QRAoLado would itself try to measure the text, and the
    // failure has to arise inside ImprimirDANFE.
    danfce.ImprimeQRCodeLateral = true;
    Nota().infNFeSupl.qrCode = QString(600, u'A'); // too big to measure beside the text
    EXPECT_EQ(TextoDaFalha([&] { danfce.ImprimirDANFE(nullptr); }), QStringLiteral("QRCode muito grande"));
    EXPECT_TRUE(impressora.Buffer().Vazio());
    EXPECT_TRUE(Enviado().isEmpty());

    // The module width is measured again for the restored text. The result is held against the
    // same lateral_48 file that the Goldens test uses, so in writing mode this test rewrites that
    // file as well.
    Nota().infNFeSupl.qrCode = kalvo::teste::kQRCodeDeExemplo;
    QRAoLado();
    EXPECT_TRUE(IgualAoGolden(QStringLiteral("lateral_48"), DANFCe()));
}

// The dialect raising while the receipt is translated (a stored-logo key out of its range)
// leaves no fragment either.
TEST_F(DANFCeNaBobina, FalhaDoDialetoNaoSujaOProximo)
{
    Configurar(42);
    // The assignment itself doesn't fail; the range is checked when the receipt is translated,
    // with its text already composed.
    impressora.ConfigLogo().KeyCode1 = 5;
    EXPECT_EQ(TextoDaFalha([&] { danfce.ImprimirDANFE(nullptr); }), QStringLiteral("KeyCode1 deve estar entre 32 a 126"));
    EXPECT_TRUE(impressora.Buffer().Vazio());
    // 32 is the lowest value accepted, and the receipt with it has to equal padrao_42, so it must
    // match the key code that golden was recorded with.
    impressora.ConfigLogo().KeyCode1 = 32;
    EXPECT_TRUE(IgualAoGolden(QStringLiteral("padrao_42"), DANFCe()));
}

// A monochrome logo in a folder with an accent prints: the receipt sends the file's bytes.
TEST_F(DANFCeNaBobina, LogoEmPastaComAcento)
{
    QImage logo(64, 16, QImage::Format_Mono);
    // Index 0 is black and index 1 is white, so fill(1) gives a white sheet. The loop then draws
    // black diagonals that start again every 16 columns: x = 17 falls on row 1.
    logo.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    logo.fill(1);
    for (int x = 0; x < 64; ++x)
        logo.setPixel(x, x % 16, 0);
    const QString pasta = Pasta() + QString::fromUtf8("Logotipo Padrão/");
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString arquivo = pasta + QStringLiteral("logo.bmp");
    ASSERT_TRUE(logo.save(arquivo, "BMP"));
    ASSERT_TRUE(TKvPosPrinter::ValidaLogoBmp(arquivo));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected command is built from the same file bytes by the printer class, so the receipt
    // can be searched for the whole image rather than for a command prefix.
    const QByteArray comando = impressora.PosPrinter().ComandoImprimirImagemStream(f.readAll());
    ASSERT_FALSE(comando.isEmpty());

    danfce.Logo = arquivo;
    const QByteArray bytes = DANFCe();
    EXPECT_TRUE(bytes.contains(comando));
    EXPECT_FALSE(bytes.contains(BytesHex("1D 28 4C 06 00 30 45"))) << "o logo da impressora no lugar do arquivo";
    QImage papel;
    try {
        papel = kalvo::teste::DesenharEscPos(bytes);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    EXPECT_GT(papel.height(), 600);
}

// The refusals, each with its operator text, before anything reaches the port.
TEST_F(DANFCeNaBobina, Recusas)
{
    struct Caso {
        const char* situacao;
        std::function<void(DANFCeNaBobina&)> imprimir;
        const char* mensagem;
    };
    const Caso semImpressora[] = {
        {"danfe", [](DANFCeNaBobina& t) { t.danfce.ImprimirDANFE(nullptr); }, "Componente PosPrinter não associado"},
        {"evento", [](DANFCeNaBobina& t) { t.danfce.ImprimirEVENTO(nullptr); }, "Componente PosPrinter não associado"},
        {"inutilizacao", [](DANFCeNaBobina& t) { t.danfce.ImprimirINUTILIZACAO(nullptr); }, "Componente PosPrinter não associado"},
        {"relatorio", [](DANFCeNaBobina& t) { t.danfce.ImprimirRelatorio({QStringLiteral("x")}); }, "Componente PosPrinter não associado"},
    };
    // Event and voiding are supplied first, so the missing printer is the one thing left to
    // refuse.
    Cancelamento();
    InutilizacaoDe10a12();
    danfce.SetPosPrinter(nullptr);
    for (const Caso& c : semImpressora) {
        SCOPED_TRACE(c.situacao);
        EXPECT_EQ(TextoDaFalha([&] { c.imprimir(*this); }), QString::fromUtf8(c.mensagem));
    }
    danfce.SetPosPrinter(&impressora);

    componente.Eventos.reset();
    EXPECT_EQ(TextoDaFalha([&] { danfce.ImprimirEVENTO(nullptr); }), QStringLiteral("Arquivo de Evento não informado!"));
    componente.Inutilizacao.reset();
    EXPECT_EQ(TextoDaFalha([&] { danfce.ImprimirINUTILIZACAO(nullptr); }),
              QString::fromUtf8("Objeto de inutilização não atribuído."));

    // Here the batch exists but the note is gone. An event slip needs the note as well, unlike a
    // voiding, which prints without one.
    componente.Notas.clear();
    Cancelamento();
    EXPECT_EQ(TextoDaFalha([&] { danfce.ImprimirEVENTO(nullptr); }),
              QString::fromUtf8("XML da NFe não informado, obrigatório para o modelo ESCPOS"));

    // Built outside componente, so it can still be passed once the component is detached. Even
    // with a note as argument, the event and voiding printouts are refused without the component.
    const nfe::TNFe nota = [] {
        nfe::TNFe n;
        kalvo::teste::PreencherNFCe(n);
        return n;
    }();
    danfce.SetKvNFe(nullptr);
    const std::function<void()> semComponente[] = {
        [&] { danfce.ImprimirDANFE(nullptr); },
        [&] { danfce.ImprimirEVENTO(nullptr); },
        [&] { danfce.ImprimirEVENTO(&nota); },
        [&] { danfce.ImprimirINUTILIZACAO(&nota); },
        [&] { danfce.ImprimirCupomVerde(QStringLiteral("x"), QString(), nullptr); },
    };
    for (const auto& imprimir : semComponente)
        EXPECT_EQ(TextoDaFalha(imprimir), QString::fromUtf8("Componente KvNFe não atribuído"));
    // Nothing clears the capture during this test, so this covers all the refusals above at once.
    EXPECT_TRUE(Enviado().isEmpty());
    EXPECT_TRUE(impressora.Buffer().Vazio());
}

// Without infNFeSupl the receipt prints the addresses the component builds.
TEST_F(DANFCeNaBobina, SemInfNFeSuplUsaOComponente)
{
    Configurar(48);
    // The QR text and the consultation address are separate fields, and emptying both makes the
    // component supply each of them.
    Nota().infNFeSupl.qrCode.clear();
    Nota().infNFeSupl.urlChave.clear();
    const QByteArray bytes = DANFCe();
    const QString qr = componente.URLQRCode + kalvo::teste::kChaveDeExemplo;
    EXPECT_TRUE(bytes.contains(qr.toLatin1()));
    EXPECT_TRUE(bytes.contains("http://consulta.sefaz.teste/nfce/35/1"));
    QImage papel;
    try {
        papel = kalvo::teste::DesenharEscPos(bytes);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    // The bytes checked above show that the address was sent; reading the drawing shows that it
    // also forms a legible code.
    EXPECT_EQ(Zbar(papel, Pasta() + QStringLiteral("componente.png")), qr);
}

// The short form leaves only the item lines out; ImprimeItens comes back even after a failure.
TEST_F(DANFCeNaBobina, ResumidoSemItens)
{
    Configurar(48);
    const QByteArray completo = DANFCe();
    const QByteArray resumido = Imprimir([&] { danfce.ImprimirDANFEResumido(nullptr); });
    // "Feij" comes from the item description and marks the item lines. The item count is searched
    // for separately, since the short form keeps it.
    EXPECT_TRUE(completo.contains("Feij"));
    EXPECT_FALSE(resumido.contains("Feij"));
    EXPECT_TRUE(resumido.contains("Qtde. total de itens"));
    EXPECT_TRUE(danfce.ImprimeItens);

    // The oversized QR text forces a failure in the middle of the short form. If ImprimeItens
    // stayed off after it, the next full receipt would lose its items.
    danfce.ImprimeQRCodeLateral = true;
    Nota().infNFeSupl.qrCode = QString(600, u'A');
    EXPECT_FALSE(TextoDaFalha([&] { danfce.ImprimirDANFEResumido(nullptr); }).isEmpty());
    EXPECT_TRUE(danfce.ImprimeItens);
}

// The event printout of a correction letter and of an empty batch; the voiding's environment
// keeps its cedilla where the event's has none.
TEST_F(DANFCeNaBobina, EventosEInutilizacao)
{
    // The cancellation is turned into a correction letter through the returned reference: the type
    // changes, the justification is emptied and the correction text is filled in.
    nfe::TInfEventoCollectionItem& cce = Cancelamento();
    cce.InfEvento.tpEvento = TKvTipoEvento::teCCe;
    cce.InfEvento.detEvento.xJust.clear();
    cce.InfEvento.detEvento.xCorrecao = QString::fromUtf8("Endereço de entrega errado");
    const QByteArray carta = Imprimir([&] { danfce.ImprimirEVENTO(nullptr); });
    EXPECT_TRUE(carta.contains("CORRE\x80\x8EO")) << carta.toStdString();
    EXPECT_FALSE(carta.contains("JUSTIFICATIVA"));
    EXPECT_TRUE(carta.contains("110110"));
    EXPECT_TRUE(carta.contains("Org\x84o:     35")); // from the key: the event carries 0
    EXPECT_TRUE(carta.contains("Ambiente:  PRODUCAO"));

    // Puts an empty batch in place, after which cce must not be used. An empty batch still prints,
    // without any event section, whereas a missing batch is refused.
    componente.NovosEventos();
    const QByteArray vazio = Imprimir([&] { danfce.ImprimirEVENTO(nullptr); });
    EXPECT_FALSE(vazio.contains("EVENTO"));
    EXPECT_TRUE(vazio.contains("Consulta via leitor de QR Code"));

    InutilizacaoDe10a12();
    const QByteArray inut = Imprimir([&] { danfce.ImprimirINUTILIZACAO(nullptr); });
    EXPECT_TRUE(inut.contains("NUM. INUTILIZADA: 10 a 12"));
    EXPECT_TRUE(inut.contains("AMBIENTE:         PRODU\x80\x8EO"));
    // Without a note the voiding slip loses its CNPJ but keeps the number range.
    componente.Notas.clear();
    const QByteArray semNota = Imprimir([&] { danfce.ImprimirINUTILIZACAO(nullptr); });
    EXPECT_FALSE(semNota.contains("CNPJ"));
    EXPECT_TRUE(semNota.contains("NUM. INUTILIZADA: 10 a 12"));
}

// The free report: reset and left alignment first, the caller's lines as they are, a feed.
TEST_F(DANFCeNaBobina, RelatorioLivre)
{
    Configurar(48);
    const QByteArray comLogoECorte = Imprimir([&] {
        danfce.ImprimirRelatorio({QStringLiteral("<n>Fechamento</n>"), QStringLiteral("Total 10,00")}, 1, true, true);
    });
    // The 2 asks for two copies, which is why the total line is counted twice at the end. The two
    // false arguments turn off the logo and the cut.
    const QByteArray simples = Imprimir([&] {
        danfce.ImprimirRelatorio({QStringLiteral("<n>Fechamento</n>"), QStringLiteral("Total 10,00")}, 2, false, false);
    });
    EXPECT_TRUE(comLogoECorte.contains(BytesHex("1D 28 4C 06 00 30 45"))); // the logo stored in the printer
    EXPECT_FALSE(simples.contains(BytesHex("1D 28 4C 06 00 30 45")));
    // Report lines are markup written by the caller, so <n> takes effect and disappears from the
    // output, while tag-like text in a note's fields is printed literally.
    EXPECT_TRUE(simples.contains("Fechamento"));
    EXPECT_FALSE(simples.contains("<n>")); // the caller's tags are decoded
    EXPECT_EQ(simples.count("Total 10,00"), 2);
}
