// The printing service on an embedded database: the terminal row configures the printer, the
// prints land byte for byte on FILE ports, a pseudo-terminal and loopback sockets.

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "ImpressoraTcpFalsa.h"
#include "ParPty.h"
#include "TextoDaFalha.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPaginaDeCodigo.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/posprinter/KvPosPrinterClass.h"
#include "printing/posprinter/KvTagProcessor.h"
#include "printing/service/udmImpressao.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace kalvo;
using teste::TextoDaFalha;

namespace {

// A file that is missing or cannot be opened reads as empty, so comparing with an empty QByteArray
// does not tell "nothing was printed" from "no file was created". Tests that need the difference
// call QFile::exists.
QByteArray Ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function that returns void, and a failure leaves just this function: the
// calling test goes on.
void Gravar(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    f.write(bytes);
}

// Encodes a small 16 by 2 image in memory. The format passed in decides whether the BMP is
// monochrome or in colour, which is what the logo tests depend on.
QByteArray Bmp(QImage::Format formato)
{
    QImage img(16, 2, formato);
    img.fill(0);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return b;
}

// Fixture with a real database file, the data module opened on it and the printing service on top.
// Tests change the terminal's row through Terminal, print through DMImpressao and read back what
// the FILE port wrote.
class ServicoDeImpressao : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        // a short folder with capitals: Linux paths are taken as written
        saidas = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kv-XXXXXX"));
        ASSERT_TRUE(saidas->isValid());
        // section drops the part after the last slash, so ".../Caixa/Saida.prn" gives ".../Caixa".
        // The folders are created but not the files, so a file that exists later proves that
        // something opened that port.
        ASSERT_TRUE(QDir().mkpath(Caixa().section(u'/', 0, -2)));
        ASSERT_TRUE(QDir().mkpath(Cozinha().section(u'/', 0, -2)));
        // A connection of the fixture's own, used to insert the rows before the module opens the
        // same database.
        direto.conectar(banco->parametros());
        exec(QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        teste::InserirEmpresa(direto, 1, QStringLiteral("Mercadinho"));
        exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, LOGOMARCA) values (1, null)"));
        // The row must carry this computer's name, because Terminal looks it up by the module's
        // nometerminal. The null columns let the defaults show, and TEXTO keeps the printed bytes
        // free of printer commands. The page pc860 differs from the 850 that the service uses, so
        // a test can tell that the column is not applied.
        exec(QStringLiteral(
                 "insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, VELOCIDADE, "
                 "COLUNAS, LINHAS_ENTRE_CUPOM, ESPACO_ENTRE_LINHAS, L1, L2, L3, L4, PAGINA_CODIGO) "
                 "values ('%1', 1, '2', 'TEXTO', '%2', null, null, null, null, null, null, null, null, 'pc860')")
                 .arg(TDados::Getcomputer(), QStringLiteral("FILE:") + Caixa()));

        // The rows inserted above have to be there before the module opens, and the module before
        // the service is created, since the service takes its settings from it.
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;

        CriarDMImpressao();
        ASSERT_NE(DMImpressao, nullptr);
        Impressora().SetArqLOG(pasta->arquivo(QStringLiteral("impressora.log")));
    }
    // Undoes SetUp in reverse: the service goes before the module it reads from, and the module
    // and the direct connection before the database file. Google Test also runs this after a fatal
    // assertion in SetUp.
    void TearDown() override
    {
        LiberarDMImpressao();
        EXPECT_EQ(DMImpressao, nullptr);
        // The global pointer does not own the module; it is cleared before the owner below
        // destroys the object, so that it never points to a destroyed module.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    void exec(const QString& sql) { teste::Executar(direto, sql); }
    QString Caixa() const { return saidas->path() + QStringLiteral("/Caixa/Saida.prn"); }
    QString Cozinha() const { return saidas->path() + QStringLiteral("/Cozinha/Pedido.prn"); }
    // The reference belongs to the service and is valid until LiberarDMImpressao.
    TKvPosPrinter& Impressora() const { return DMImpressao->KvPosPrinter1(); }

    // Changes this computer's row as the configuration centre would.
    void Terminal(std::initializer_list<std::pair<const char*, QVariant>> valores)
    {
        // This changes nothing but the row. The printer takes the new values at the next
        // ConfiguraImpressora, or at the next print that configures it.
        auto& t = Dados->qryTerminal();
        // The query stays open between calls, so the name parameter is set just the first time,
        // and it must be set before abrir.
        if (!t.ativo()) {
            t.param(QStringLiteral("nome"), Dados->nometerminal);
            t.abrir();
        }
        ASSERT_TRUE(t.localizar(QStringLiteral("NOME"), Dados->nometerminal));
        t.editar();
        for (const auto& [coluna, valor] : valores)
            t.campo(QString::fromLatin1(coluna)).definir(valor);
        t.gravar();
    }

    // Stores the path in the settings of company 1 and leaves qryConfig open. A test that wants to
    // see the service open the query by itself has to close it afterwards.
    void Logo(const QString& caminho)
    {
        auto& c = Dados->qryConfig();
        if (!c.ativo()) {
            c.param(QStringLiteral("ID"), 1);
            c.abrir();
        }
        c.editar();
        c.campo(QStringLiteral("LOGOMARCA")).definir(QVariant(caminho));
        c.gravar();
    }

    // The printer log as text.
    QString LogDaImpressora() const { return DeCp1252(Ler(pasta->arquivo(QStringLiteral("impressora.log")))); }

    // A screen's print: it makes sure the printer is active (it shows "Erro ao imprimir!" when
    // it is not), then the logo and the text.
    QString ImprimirComoATela(const QString& porta, const QString& texto, QString* falha = nullptr)
    {
        // The exception is caught and its text handed to falha, if given; what decides the result
        // is whether the printer ended up active. An empty porta means the port in the terminal's
        // row.
        try {
            DMImpressao->ConfiguraImpressora(porta);
        } catch (const std::exception& e) {
            if (falha)
                *falha = MensagemDaExcecao(e);
        }
        if (!Impressora().Ativo())
            return QStringLiteral("Erro ao imprimir!");
        DMImpressao->ImprimeLogo();
        DMImpressao->ImprimeTexto(texto);
        return {};
    }

    // Members are destroyed in reverse order, so dados goes before dialogos, whose hooks it was
    // opened with, and before banco and pasta. Keep that order when adding members. saidas is not
    // reset in TearDown; its destructor removes the output folder.
    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    std::unique_ptr<QTemporaryDir> saidas;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
};

} // namespace

TEST_F(ServicoDeImpressao, ModeloPelaColunaEDemaisAjustes)
{
    struct Caso {
        const char* modelo;
        TKvPosPrinterModelo esperado;
        const char* dialeto;
    };
    // The dialect is not always named after the constant: ppEscVox reports "EscElgin". The
    // lower-case "epson" falls back to plain text here as well, and the printer still activates.
    const Caso casos[] = {
        {"ELGIN", ppEscPosEpson, "EscPosEpson"},
        {"VOX", ppEscVox, "EscElgin"},
        {"epson", ppTexto, "Texto"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        Terminal({{"MODELO", QString::fromLatin1(c.modelo)}});
        DMImpressao->ConfiguraImpressora();
        EXPECT_TRUE(Impressora().Ativo());
        EXPECT_EQ(Impressora().Modelo(), c.esperado);
        EXPECT_EQ(Impressora().PosPrinter().ModeloStr, QString::fromLatin1(c.dialeto));
    }
    // the row's code page is the fiscal printouts'; these texts are always in 850
    EXPECT_EQ(Impressora().PaginaDeCodigo(), pc850);
    EXPECT_EQ(Impressora().Porta(), QStringLiteral("FILE:") + Caixa());
    // The columns of these settings are null in the row inserted by SetUp, so the values from here
    // on are the defaults.
    EXPECT_EQ(Impressora().ColunasFonteNormal(), 42);
    EXPECT_EQ(Impressora().LinhasEntreCupons(), 5);
    EXPECT_EQ(Impressora().EspacoEntreLinhas(), 0);
    EXPECT_EQ(Impressora().ConfigLogo().KeyCode1, 32);
    EXPECT_EQ(Impressora().ConfigLogo().FatorY, 1);

    Terminal({{"MODELO", QStringLiteral("EPSON")},
              {"COLUNAS", 48},
              {"LINHAS_ENTRE_CUPOM", QStringLiteral("2")},
              {"ESPACO_ENTRE_LINHAS", QStringLiteral("3")},
              {"VELOCIDADE", 19200},
              {"L1", 48},
              {"L2", 49},
              {"L3", 2},
              {"L4", 2}});
    DMImpressao->ConfiguraImpressora();
    EXPECT_EQ(Impressora().ColunasFonteNormal(), 48);
    EXPECT_EQ(Impressora().LinhasEntreCupons(), 2);
    EXPECT_EQ(Impressora().EspacoEntreLinhas(), 3);
    // The speed reaches the device although the port is a file, where it has no effect on the
    // output.
    EXPECT_EQ(Impressora().Device().Baud(), 19200);
    const TKvConfigLogo& l = Impressora().ConfigLogo();
    EXPECT_EQ((std::vector<int>{l.KeyCode1, l.KeyCode2, l.FatorX, l.FatorY}), (std::vector<int>{48, 49, 2, 2}));
}

TEST_F(ServicoDeImpressao, ColunasNulasDao42Tracos)
{
    DMImpressao->ImprimeTexto(QStringLiteral("</linha_simples>"));
    // Equality with the whole file also shows that no line feed follows the dashes.
    EXPECT_EQ(Ler(Caixa()), QByteArray(42, '-'));
}

TEST_F(ServicoDeImpressao, LinhasEntreCuponsInvalidasDaoCincoAntesDoCorte)
{
    Terminal({{"LINHAS_ENTRE_CUPOM", QStringLiteral("x")}});
    DMImpressao->ImprimeTexto(QStringLiteral("FIM\r\n</corte_total>"));
    // each line fed before the cut is a blank and a line feed on plain text
    EXPECT_EQ(Ler(Caixa()), QByteArray("FIM\n") + QByteArray(" \n").repeated(5));
}

TEST_F(ServicoDeImpressao, TextoSemPuloDepoisDaUltimaLinha)
{
    // Carriage return plus line feed becomes a single line feed, and the break after the last line
    // is dropped.
    DMImpressao->ImprimeTexto(QStringLiteral("A\r\nB\r\n"));
    EXPECT_EQ(Ler(Caixa()), QByteArray("A\nB"));
    DMImpressao->ImprimeTexto(QStringList{QStringLiteral("A"), QStringLiteral("B")});
    // The file holds this print alone, not the earlier one followed by this one. Other tests
    // depend on a print starting the file again.
    EXPECT_EQ(Ler(Caixa()), QByteArray("A\nB"));
    // A lone carriage return also ends a line, and an empty line in the middle is kept: the lines
    // are A, B, an empty one and C.
    DMImpressao->ImprimeTexto(QStringLiteral("A\rB\n\nC"));
    EXPECT_EQ(Ler(Caixa()), QByteArray("A\nB\n\nC"));
}

TEST_F(ServicoDeImpressao, ObservacaoComTagImprimeComoEscrita)
{
    Terminal({{"MODELO", QStringLiteral("EPSON")}});
    // The two bytes that start the ESC p drawer command; the parameters that follow are left out
    // of the search.
    const QByteArray pulso = BytesHex("1B 70");
    // the tag itself opens the drawer: the test would see a pulse
    DMImpressao->ImprimeTexto(QStringLiteral("</abre_gaveta>"));
    ASSERT_TRUE(Ler(Caixa()).contains(pulso));

    // Just the note goes through EscaparTags. The bold tags around the label still work, while the
    // tag typed in the note reaches the paper as text.
    DMImpressao->ImprimeTexto(QStringLiteral("<n>Obs:</n> ")
                              + EscaparTags(QStringLiteral("sem cebola </abre_gaveta>")));
    const QByteArray enviado = Ler(Caixa());
    EXPECT_TRUE(enviado.contains("sem cebola </abre_gaveta>")) << enviado.toHex(' ').toStdString();
    // The pulse of the first print cannot linger here, because this print rewrote the file.
    EXPECT_FALSE(enviado.contains(pulso));
}

TEST_F(ServicoDeImpressao, TipoTresSoDefineAPorta)
{
    // a fresh printer: plain text, the component's own columns, whatever the row says
    Terminal({{"TIPOIMPRESSORA", QStringLiteral("3")}, {"MODELO", QStringLiteral("EPSON")}, {"COLUNAS", 32}});
    DMImpressao->ImprimeTexto(QStringLiteral("OLA\r\n</linha_simples>"));
    EXPECT_EQ(Impressora().Modelo(), ppTexto);
    // The expected dashes use the printer's own column count, whatever it is; the last check of
    // this part makes sure that it is not the 32 stored in the row.
    EXPECT_EQ(Ler(Caixa()), QByteArray("OLA\n") + QByteArray(Impressora().ColunasFonteNormal(), '-'));
    EXPECT_NE(Impressora().ColunasFonteNormal(), 32);

    // a stored COM name is still a serial port (here mapped to a pseudo-terminal)
    teste::ParPty pty;
    ASSERT_FALSE(pty.caminho.isEmpty());
    // The mapping has to be on disk before ConfiguraImpressora opens the port. It sends COM1 to
    // the pseudo-terminal, yet Porta() goes on answering COM1 and not the mapped path.
    Gravar(pasta->arquivo(QStringLiteral("KvPortas.ini")), ("[Portas]\r\nCOM1=" + pty.caminho + "\r\n").toUtf8());
    Terminal({{"PORTA", QStringLiteral("COM1")}});
    DMImpressao->ConfiguraImpressora();
    EXPECT_EQ(Impressora().Porta(), QStringLiteral("COM1"));
    EXPECT_TRUE(Impressora().Device().IsSerialPort());
    DMImpressao->ImprimeTexto(QStringLiteral("SERIAL"));
    // Reads 6 bytes from the other end of the pseudo-terminal, the length of "SERIAL".
    EXPECT_EQ(pty.Ler(6), QByteArray("SERIAL"));
}

TEST_F(ServicoDeImpressao, OutroTipoNaoMudaNada)
{
    // never configured: no port, so the activation fails with the port's error
    Terminal({{"TIPOIMPRESSORA", QStringLiteral("1")}});
    EXPECT_EQ(TextoDaFalha([] { DMImpressao->ConfiguraImpressora(); }), QStringLiteral("Porta não definida"));

    // One valid configuration comes first, so that the loop has known settings that must survive.
    Terminal({{"TIPOIMPRESSORA", QStringLiteral("2")}, {"MODELO", QStringLiteral("EPSON")}});
    DMImpressao->ConfiguraImpressora();
    const QString mono = pasta->arquivo(QStringLiteral("logo.bmp"));
    // The logo is a valid one, so when nothing is printed below, the reason is the printer type
    // and not the image.
    Gravar(mono, Bmp(QImage::Format_Mono));
    ASSERT_TRUE(TKvPosPrinter::ValidaLogoBmp(mono));
    Logo(mono);

    for (const char* tipo : {"1", "", "9"}) {
        SCOPED_TRACE(tipo);
        // Model, port and columns all change in the row, and the kitchen's port is passed as an
        // argument as well; none of it may reach the printer.
        Terminal({{"TIPOIMPRESSORA", QString::fromLatin1(tipo)},
                  {"MODELO", QStringLiteral("BEMATECH")},
                  {"PORTA", QStringLiteral("FILE:") + Cozinha()},
                  {"COLUNAS", 64}});
        DMImpressao->ConfiguraImpressora(Cozinha());
        EXPECT_TRUE(Impressora().Ativo());
        EXPECT_EQ(Impressora().Modelo(), ppEscPosEpson);
        EXPECT_EQ(Impressora().Porta(), QStringLiteral("FILE:") + Caixa());
        EXPECT_EQ(Impressora().ColunasFonteNormal(), 42);
        // Empties the file by its path, so that any byte found after ImprimeLogo would come from
        // that call.
        QFile(Caixa()).resize(0);
        DMImpressao->ImprimeLogo();
        EXPECT_EQ(Ler(Caixa()), QByteArray());
    }
    EXPECT_FALSE(QFile::exists(Cozinha()));
}

TEST_F(ServicoDeImpressao, LogoMonocromaticoImprimeOutrosNao)
{
    Terminal({{"MODELO", QStringLiteral("EPSON")}});
    const QString mono = pasta->arquivo(QStringLiteral("logo.bmp"));
    const QString cores = pasta->arquivo(QStringLiteral("cores.bmp"));
    Gravar(mono, Bmp(QImage::Format_Mono));
    Gravar(cores, Bmp(QImage::Format_RGB888));
    // Start of the GS ( L graphics command that carries the image; the line below is ESC a 1,
    // which centres.
    const QByteArray raster = BytesHex("1D 28 4C");
    const QByteArray centro = BytesHex("1B 61 01");

    // nothing opened the company's settings after the login: the logo reopens them
    Logo(mono);
    // Logo left the query open, so it is closed to make ImprimeLogo open it again.
    Dados->qryConfig().fechar();
    DMImpressao->ConfiguraImpressora();
    DMImpressao->ImprimeLogo();
    const QByteArray enviado = Ler(Caixa());
    EXPECT_TRUE(enviado.contains(centro + '\n')) << enviado.toHex(' ').toStdString();
    EXPECT_TRUE(enviado.contains(raster)) << enviado.toHex(' ').toStdString();
    EXPECT_TRUE(Dados->qryConfig().ativo());

    Logo(cores);
    DMImpressao->ConfiguraImpressora();
    DMImpressao->ImprimeLogo();
    // A colour image leaves the file empty: not even the centring command goes out. The refusal
    // appears in the printer's log instead of an exception.
    EXPECT_EQ(Ler(Caixa()), QByteArray());
    EXPECT_TRUE(LogDaImpressora().contains(QStringLiteral("ImprimirImagemArquivo( %1 ) é inválido").arg(cores)));

    Logo(pasta->arquivo(QStringLiteral("sumiu.bmp")));
    DMImpressao->ConfiguraImpressora();
    // A logo file that has gone missing must not stop a print, so no exception leaves ImprimeLogo.
    EXPECT_EQ(TextoDaFalha([] { DMImpressao->ImprimeLogo(); }), QString());
    EXPECT_EQ(Ler(Caixa()), QByteArray());
}

TEST_F(ServicoDeImpressao, PedidoDaCozinhaVaiTodoParaSuaPorta)
{
    Terminal({{"CAMINHO_COZINHA", QStringLiteral("FILE:") + Cozinha()}});
    // The kitchen port is read from the row and passed on unchanged, so its FILE: prefix comes
    // from the stored value.
    const QString cozinha = Dados->qryTerminal().campo(QStringLiteral("CAMINHO_COZINHA")).comoTexto();
    EXPECT_EQ(ImprimirComoATela(cozinha, QStringLiteral("MESA 5\r\n2 X-SALADA\r\n")), QString());
    EXPECT_EQ(Ler(Cozinha()), QByteArray("MESA 5\n2 X-SALADA"));
    // The port passed in replaces the terminal's for the whole order: the terminal's file is not
    // even created.
    EXPECT_FALSE(QFile::exists(Caixa()));

    // the next print without a port goes to the terminal's own again
    DMImpressao->ImprimeTexto(QStringLiteral("SUPRIMENTO"));
    EXPECT_EQ(Ler(Caixa()), QByteArray("SUPRIMENTO"));
    EXPECT_EQ(Ler(Cozinha()), QByteArray("MESA 5\n2 X-SALADA"));

    // a kitchen printer that is off: no order there, and the next voucher still goes to PORTA
    int livre;
    {
        // Listening takes a port number that was free, and leaving the block closes the listener.
        // A connection to that number is then refused, which stands for a printer that is switched
        // off.
        teste::OuvinteTcp fechado;
        livre = fechado.Porta();
    }
    EXPECT_EQ(ImprimirComoATela(QStringLiteral("TCP:127.0.0.1:%1").arg(livre), QStringLiteral("MESA 6")),
              QStringLiteral("Erro ao imprimir!"));
    // The failed activation must not leave the kitchen's address behind: a print without a port
    // goes back to PORTA.
    DMImpressao->ImprimeTexto(QStringLiteral("PIX"));
    EXPECT_EQ(Ler(Caixa()), QByteArray("PIX"));
}

TEST_F(ServicoDeImpressao, PortaQueNaoImprimeDaOErroDoDispositivo)
{
    int livre;
    {
        teste::OuvinteTcp fechado;
        livre = fechado.Porta();
    }
    struct Caso {
        QString porta;
        QString falha;
    };
    // The second message names "termica" in lower case because the port read from the row was
    // lower-cased on the way to the device.
    const Caso casos[] = {
        {QStringLiteral("TCP:127.0.0.1:%1").arg(livre), QStringLiteral("conexão recusada")},
        {QStringLiteral("RAW:Termica"), QStringLiteral("Impressora não encontrada [termica]")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta.toStdString());
        Terminal({{"PORTA", c.porta}});
        QString falha;
        // The empty port makes ConfiguraImpressora use the PORTA just stored, and falha receives
        // the device's error that the screen's short message hides.
        EXPECT_EQ(ImprimirComoATela({}, QStringLiteral("PEDIDO"), &falha), QStringLiteral("Erro ao imprimir!"));
        EXPECT_TRUE(falha.contains(c.falha)) << falha.toStdString();
        EXPECT_FALSE(Impressora().Ativo());
    }
}

TEST_F(ServicoDeImpressao, PaginaDeTesteComAsColunasDaImpressora)
{
    Terminal({{"MODELO", QStringLiteral("EPSON")}, {"COLUNAS", 42}});
    // the page shows the settings it prints with, not what an earlier print left
    Impressora().SetColunasFonteNormal(64);
    EXPECT_TRUE(DMImpressao->TestaImpressora());
    const QByteArray enviado = Ler(Caixa());
    for (const char* texto : {"FONTE NORMAL: 42 Colunas\n", "EXPANDIDO: 21 Colunas\n", "CONDENSADO: 56 Colunas\n"})
        EXPECT_TRUE(enviado.contains(texto)) << texto;
    // The line feeds on both sides make the ruler match as a complete line; without them the
    // 21-column ruler would also be found at the start of the 42-column one.
    for (int n : {42, 21, 56})
        EXPECT_TRUE(enviado.contains("\n" + ReguaDeColunas(n).toLatin1() + "\n")) << n;
    // The 56-column ruler is the start of the 57-column one, so this shows that no ruler on the
    // page is longer than 56.
    EXPECT_FALSE(enviado.contains(ReguaDeColunas(57).toLatin1()));
    // The accents must arrive encoded in page 850, although the row asks for pc860.
    EXPECT_TRUE(enviado.contains(CodificarPaginaDeCodigo(QStringLiteral("TESTE DE ACENTOS. ÁÉÍÓÚáéíóú"), pc850)));
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Impressao"), QStringLiteral("teste da impressora falhou")), 0);
}

TEST_F(ServicoDeImpressao, PaginaDeTesteNumaImpressoraCaladaRespondeFalso)
{
    // This printer receives the bytes but does not answer, so the page is sent and still cannot
    // count as printed.
    teste::ImpressoraTcpFalsa calada;
    Terminal({{"MODELO", QStringLiteral("EPSON")}, {"PORTA", calada.Porta()}});
    // Starts as true so that the check below passes only if TestaImpressora really returned false.
    bool impressa = true;
    EXPECT_EQ(TextoDaFalha([&] { impressa = DMImpressao->TestaImpressora(); }), QString());
    EXPECT_FALSE(impressa);
    EXPECT_TRUE(calada.AguardarRecebidos("FONTE NORMAL").contains("FONTE NORMAL"));
    // The failure reaches the caller as a plain false; its trace is one line in the log, where the
    // successful test leaves none.
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Impressao"), QStringLiteral("teste da impressora falhou")), 1);
}
