/*
 * Checks the TCP side of TKvDevice against a listener on the local machine. The cases cover how
 * host and port are read from the text, how sends are split, how reads time out, and what state
 * the device keeps after a failure. A listener takes a free port, the device connects to it, and
 * the test then sends or receives at the listener's end. A failed send or read leaves the device
 * active, whereas a failed connection leaves it inactive.
 */
#include "OuvinteTcp.h"
#include "PastaDeDispositivo.h"
#include "base/Excecoes.h"
#include "platform/os/ErroDeCanal.h"
#include "platform/os/SocketTcp.h"
#include "printing/device/KvDevice.h"

using namespace kalvo;
using kalvo::teste::OuvinteTcp;

namespace {
QString TextoDaPorta(const OuvinteTcp& o, const char* prefixo = "TCP:")
{
    return QString::fromLatin1(prefixo) + QStringLiteral("127.0.0.1:") + QString::number(o.Porta());
}
} // namespace

class PortaTcp : public kalvo::teste::PastaDeDispositivo {};

TEST_F(PortaTcp, HostEPortaDoTexto)
{
    struct Caso {
        const char* porta;
        const char* linha;
    };
    // A missing or empty port number becomes 9100, and a longer one is cut to five digits, so
    // 123456 gives 12345.
    const Caso casos[] = {
        {"TCP:127.0.0.1", "  IP:127.0.0.1, Porta:9100"},
        {"TCP:127.0.0.1:", "  IP:127.0.0.1, Porta:9100"},
        {"tcp:127.0.0.1:123456", "  IP:127.0.0.1, Porta:12345"},
        {"TCP:127.0.0.1:9101", "  IP:127.0.0.1, Porta:9101"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        // The first two rows expect the same line, so one left by an earlier row would satisfy the
        // next.
        QFile::remove(ArquivoDeLog());
        TKvDevice dev;
        dev.SetArqLOG(ArquivoDeLog());
        dev.SetTimeOutMilissegundos(500);
        dev.SetPorta(QString::fromLatin1(c.porta));
        try {
            dev.Ativar(); // whatever answers there, the address is what counts
        } catch (const Exception&) {
        }
        EXPECT_TRUE(MensagensDoLog().contains(QString::fromLatin1(c.linha)));
    }
}

TEST_F(PortaTcp, EnviaEmPedacosELeComTempoLimite)
{
    OuvinteTcp impressora;
    TKvDevice dev;
    dev.SetArqLOG(ArquivoDeLog());
    dev.SetPorta(TextoDaPorta(impressora, "tcp:"));
    dev.SetSendBytesCount(3);
    dev.Ativar();
    ASSERT_TRUE(impressora.AguardarCliente());

    dev.EnviaString("\x1b@ABCDE");
    EXPECT_EQ(impressora.Recebidos(7), "\x1b@ABCDE");
    EXPECT_EQ(MensagensDoLog().filter(QStringLiteral("BytesToSend:")),
              (QStringList{"  BytesToSend:3", "  BytesToSend:3", "  BytesToSend:1"}));

    // The literal is split because E is a hexadecimal digit: written together, the escape would
    // swallow it.
    impressora.Enviar(QByteArray("\x12" "EPSON\x00", 7));
    EXPECT_EQ(dev.LeByte(1000), 0x12);
    EXPECT_EQ(dev.LeString(1000, 0, QByteArray(1, '\0')), "EPSON");

    try {
        dev.LeString(150, 1);
        ADD_FAILURE() << "leu sem nada chegar";
    } catch (const os::ErroDeCanal& e) {
        EXPECT_TRUE(e.tempoEsgotado());
    }
    EXPECT_TRUE(dev.Ativo());

    // what waits before a new exchange is thrown away
    impressora.Enviar("velho");
    // Gives the bytes time to arrive; if they came after Limpar, they would count as new input.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    dev.Limpar();
    EXPECT_EQ(dev.BytesParaLer(), 0);
    dev.Desativar();
    EXPECT_FALSE(dev.Socket().Aberto());
}

TEST_F(PortaTcp, ImpressoraParadaNaoPrendeOEnvio)
{
    OuvinteTcp impressora(false);
    TKvDevice dev;
    dev.SetTimeOutMilissegundos(300);
    dev.SetPorta(TextoDaPorta(impressora));
    dev.Ativar();
    ASSERT_TRUE(impressora.AguardarCliente());
    try {
        // A send ends as soon as the socket buffers have taken the bytes, so the array must be
        // larger than they can hold for the time limit to be reached.
        dev.EnviaString(QByteArray(64 * 1024 * 1024, 'x'));
        ADD_FAILURE() << "o envio terminou";
    } catch (const os::ErroDeCanal& e) {
        EXPECT_TRUE(e.tempoEsgotado());
    }
    EXPECT_TRUE(dev.Ativo()); // a failed send leaves the device open
}

TEST_F(PortaTcp, HostQueNaoAtendeDeixaODispositivoInativo)
{
    int livre;
    {
        // The listener lends its port number and closes at the end of the block, so the later
        // connection finds nobody listening and is refused.
        OuvinteTcp fechado;
        livre = fechado.Porta();
    }
    TKvDevice dev;
    dev.SetPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(livre));
    try {
        dev.Ativar();
        ADD_FAILURE() << "conectou";
    } catch (const os::ErroDeCanal& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("conexão recusada"))) << e.mensagem().toStdString();
    }
    EXPECT_FALSE(dev.Ativo());
}
