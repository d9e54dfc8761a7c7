/*
 * Checks how TKvDevice treats ports that are paths: plain files, folders, device nodes, named
 * pipes and a parallel port mapped to a file. Ativar decides what happens to the target, and
 * EnviaString then adds bytes to it. An ordinary file is emptied at each activation, while a
 * parallel port keeps its content and is not created when missing. Paths that cannot be opened
 * must throw a message naming the port.
 */
#include "PastaDeDispositivo.h"
#include "base/Excecoes.h"
#include "printing/device/KvDevice.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using namespace kalvo;

using kalvo::teste::TextoDaFalha;

class PortaDeArquivo : public kalvo::teste::PastaDeDispositivo {};

TEST_F(PortaDeArquivo, CadaAtivacaoComecaArquivoVazioEOsEnviosSeSomam)
{
    const QString arquivo = Pasta() + QStringLiteral("CUPOM.TXT");
    const QString formas[] = {QStringLiteral("FILE:") + arquivo, QStringLiteral("file:") + arquivo, arquivo};
    // Lengths are given because both arrays contain a NUL byte that would otherwise end them
    // early.
    const QByteArray a("\x1b@Linha 1\r\n\x00\xff", 13);
    const QByteArray b("\x1d\x56\x00", 3);
    for (const QString& porta : formas) {
        SCOPED_TRACE(porta.toStdString());
        // Old content is put back for each form, so that the empty file seen after Ativar proves
        // it was cleared.
        Gravar(arquivo, "conteudo anterior");
        TKvDevice dev;
        dev.SetPorta(porta);
        EXPECT_EQ(dev.DeviceType(), dtFile);
        dev.Ativar();
        EXPECT_EQ(Ler(arquivo), QByteArray());
        dev.EnviaString(a);
        dev.EnviaString(b);
        // Read while the port is still open: the bytes must reach the file with each send and not
        // wait for Desativar.
        EXPECT_EQ(Ler(arquivo), a + b);
        dev.Desativar();
        EXPECT_EQ(Ler(arquivo), a + b);
        dev.Ativar();
        EXPECT_EQ(Ler(arquivo), QByteArray());
    }
}

TEST_F(PortaDeArquivo, EnvioEmPedacos)
{
    const QString arquivo = Pasta() + QStringLiteral("pedacos.prn");
    TKvDevice dev;
    dev.SetArqLOG(ArquivoDeLog());
    dev.SetPorta(arquivo);
    dev.SetSendBytesCount(3);
    dev.Ativar();
    dev.EnviaString("ABCDEFG");
    EXPECT_EQ(Ler(arquivo), "ABCDEFG");
    // Seven bytes in pieces of at most 3 give 3, 3 and 1. The file alone could not show this,
    // since it holds the same bytes either way.
    const QStringList pedacos = MensagensDoLog().filter(QStringLiteral("BytesToSend:"));
    EXPECT_EQ(pedacos, (QStringList{"  BytesToSend:3", "  BytesToSend:3", "  BytesToSend:1"}));
}

TEST_F(PortaDeArquivo, PastaOuDispositivoNuncaSaoApagados)
{
    const QString pasta = Pasta() + QStringLiteral("saida");
    ASSERT_TRUE(QDir().mkpath(pasta));
    // The file inside shows that the failed activation left the folder's content alone.
    Gravar(pasta + QStringLiteral("/dentro.txt"), "fica");

    TKvDevice dev;
    dev.SetPorta(QStringLiteral("FILE:") + pasta);
    EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }),
              QStringLiteral("Porta FILE:%1 não acessível: o caminho é uma pasta").arg(pasta));
    EXPECT_FALSE(dev.Ativo());
    EXPECT_TRUE(QFileInfo(pasta).isDir());
    EXPECT_EQ(Ler(pasta + QStringLiteral("/dentro.txt")), "fica");

    // a device node is written, never emptied or replaced
    for (const char* porta : {"/dev/null", "FILE:/dev/null"}) {
        SCOPED_TRACE(porta);
        TKvDevice nulo;
        nulo.SetPorta(QString::fromLatin1(porta));
        nulo.Ativar();
        nulo.EnviaString("bytes");
        struct stat st {};
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        // Had the node been replaced by an ordinary file, stat would no longer report a character
        // device.
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

TEST_F(PortaDeArquivo, FilaSemLeitorFalhaEmVezDeTravar)
{
    const QString fila = Pasta() + QStringLiteral("fila");
    // Opening a pipe for writing normally blocks until someone reads from it, so a plain open
    // would hang this test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
    TKvDevice dev;
    dev.SetPorta(fila);
    EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }), QStringLiteral("Porta %1 não acessível: dispositivo não conectado").arg(fila));
    EXPECT_FALSE(dev.Ativo());
}

TEST_F(PortaDeArquivo, ArquivoEmPastaInexistente)
{
    // Ativar creates a missing file but not the folders above it.
    const QString arquivo = Pasta() + QStringLiteral("nao/existe/cupom.txt");
    TKvDevice dev;
    dev.SetPorta(arquivo);
    EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }), QStringLiteral("Porta %1 não acessível: não encontrado").arg(arquivo));
}

TEST_F(PortaDeArquivo, PortaParalelaNuncaEhCriadaNemEsvaziada)
{
    const QString alvo = Pasta() + QStringLiteral("lp-falsa");
    Gravar(alvo, "abc");
    // LPT1 now leads to an ordinary file, which lets the test see what a parallel port does to
    // existing content: "abc" stays and "X" goes after it.
    Mapear(QStringLiteral("LPT1"), alvo);
    TKvDevice dev;
    dev.SetPorta(QStringLiteral("lpt1"));
    EXPECT_EQ(dev.DeviceType(), dtParallel);
    dev.Ativar();
    dev.EnviaString("X");
    EXPECT_EQ(Ler(alvo), "abcX");
    dev.Desativar();

    // With the target gone, activation must fail and must not leave a new file in its place,
    // unlike a file port.
    QFile::remove(alvo);
    EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }), QStringLiteral("Porta LPT1 não acessível: não encontrado"));
    EXPECT_FALSE(QFileInfo::exists(alvo));
}
