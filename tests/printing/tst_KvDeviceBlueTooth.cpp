/*
 * Tests Bluetooth printing against a fake BlueZ: a separate process that takes the org.bluez name
 * on a private D-Bus. The fixture starts the bus, then the process, then a control connection used
 * to script adapters, devices, replies and dropped links. TKvDevice talks to the fake as it would
 * to the real service, and the tests read back the fake's diary and the bytes the printer end
 * received. They cover finding ports, connecting by name, reconnecting after a lost link, buffered
 * reads and printer status. The first test needs no bus.
 */
#include "BarramentoPrivado.h"
#include "PastaDeDispositivo.h"
#include "platform/os/Bluetooth.h"
#include "platform/os/ErroDeCanal.h"
#include "printing/device/KvDevice.h"
#include "printing/device/KvDeviceBlueTooth.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QThread>

using namespace kalvo;
using kalvo::teste::BarramentoPrivado;
using kalvo::teste::TextoDaFalha;

namespace {
const QString kImpressora = QStringLiteral("Impressora Balcão");
} // namespace

TEST(BlueToothSemBarramento, PausaEClasseDeImpressora)
{
    struct Pausa {
        qsizetype bytes;
        int ms;
    };
    // The pause is the time the bytes take at 9600 per second, with 100 ms as the least. 1000
    // bytes give 104.2, cut to 104, and 19199 give 1999.9, cut to 1999.
    const Pausa pausas[] = {{0, 100}, {960, 100}, {1000, 104}, {9600, 1000}, {19199, 1999}, {19200, 2000}};
    for (const auto& p : pausas) {
        SCOPED_TRACE(p.bytes);
        EXPECT_EQ(PausaAposEnvioBlueTooth(p.bytes), p.ms);
    }
    struct Classe {
        quint32 classe;
        bool impressora;
    };
    // In these rows the result follows bits 8 to 12 of the class: 0x040680 and 0x000600 both have
    // 6 there and pass, 0x5A020C has 2 and fails, and 0x1F00 has 31 and passes as well.
    const Classe classes[] = {{0x040680, true},  {0x5A020C, false}, {0x000600, true},
                              {0x000400, false}, {0x000200, false}, {0x1F00, true}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.classe);
        os::DispositivoBluetooth d;
        d.classe = c.classe;
        EXPECT_EQ(TKvDeviceBlueTooth::IsPrinterDevice(d), c.impressora);
    }
    // These codes mean the link itself was lost and make a send reconnect. The ones in the next
    // loop are raised at once.
    for (int e : {EIO, EPIPE, ECONNRESET, ENOTCONN, EHOSTDOWN, ETIMEDOUT})
        EXPECT_TRUE(os::EhFalhaDeEnlace(e)) << e;
    for (int e : {EBADF, ENOTSOCK, EACCES, EINVAL})
        EXPECT_FALSE(os::EhFalhaDeEnlace(e)) << e;
}

class BlueToothFalso : public kalvo::teste::PastaDeDispositivo {
protected:
    static void SetUpTestSuite()
    {
        // BlueZ calls back through the application's event loop
        if (!QCoreApplication::instance()) {
            // Static because QCoreApplication keeps a reference to argc and the argv pointer for
            // as long as it lives, and the object is left alive for the later tests.
            static int argc = 1;
            static char nome[] = "printing_device_bluetooth";
            static char* argv[] = {nome, nullptr};
            new QCoreApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        PastaDeDispositivo::SetUp();
        // Skipping here leaves the test body out, but TearDown still runs, so it has to cope with
        // members that were never created.
        if (qEnvironmentVariable("KALVO_BLUEZ_FALSO").isEmpty())
            GTEST_SKIP() << "KALVO_BLUEZ_FALSO não definido (ctest o define)";
        // The bus has to be up before the fake starts, since that is where the fake registers its
        // name.
        barramento = std::make_unique<BarramentoPrivado>();
        if (!barramento->Pronto())
            GTEST_SKIP() << "dbus-daemon indisponível";
        falso.setProgram(qEnvironmentVariable("KALVO_BLUEZ_FALSO"));
        falso.setProcessChannelMode(QProcess::ForwardedChannels);
        falso.start();
        ASSERT_TRUE(falso.waitForStarted(5000));
        // Qt keeps connections by name. Reusing a name could return a connection to the bus of an
        // earlier test, so each test takes a new number.
        static int n = 0;
        nomeDoControle = QStringLiteral("controle_%1").arg(++n);
        controle =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(barramento->Endereco(), nomeDoControle));
        ASSERT_TRUE(controle->isConnected());
        bool pronto = false;
        // A started process is not yet a registered service, so the name is polled for up to 500
        // times 10 ms, about 5 seconds.
        for (int i = 0; i < 500 && !pronto; ++i) {
            pronto = controle->interface()->isServiceRegistered(QStringLiteral("org.bluez"));
            if (!pronto)
                QThread::msleep(10);
        }
        ASSERT_TRUE(pronto);
        Dispositivo(QStringLiteral("1impr"), kImpressora, 0x040680);
        Dispositivo(QStringLiteral("2fone"), QStringLiteral("Celular"), 0x5A020C);
        // Not paired. It has a printer's class and a name that also begins with "Impressora", so
        // it would show up if pairing were ignored in a search or a connection.
        Dispositivo(QStringLiteral("3velha"), QStringLiteral("Impressora Velha"), 0x040680, false);
        dev = std::make_unique<TKvDevice>();
        dev->SetArqLOG(ArquivoDeLog());
    }

    void TearDown() override
    {
        // The devices go first, while the service they talk to still exists; the fake, the control
        // connection and the bus follow in that order.
        impressora.reset();
        dev.reset();
        if (falso.state() != QProcess::NotRunning) {
            falso.kill();
            falso.waitForFinished(2000);
        }
        // Our handle must be dropped before disconnectFromBus, because a remaining QDBusConnection
        // object would keep the connection open.
        controle.reset();
        QDBusConnection::disconnectFromBus(nomeDoControle);
        barramento.reset();
        PastaDeDispositivo::TearDown();
    }

    QDBusMessage Chamar(const QString& metodo, const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/teste"),
                                                        QStringLiteral("br.kalvo.BluezFalso"), metodo);
        m.setArguments(args);
        // Blocks for up to 5 seconds. A failed call marks the test as failed but still returns, so
        // callers then read an empty argument list.
        const QDBusMessage r = controle->call(m, QDBus::Block, 5000);
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage)
            << metodo.toStdString() << " " << r.errorMessage().toStdString();
        return r;
    }

    void Dispositivo(const QString& id, const QString& alias, quint32 classe, bool pareado = true)
    {
        Chamar(QStringLiteral("Dispositivo"),
               {id, alias, QVariant::fromValue(classe), QStringLiteral("00:11:22:33:44:55"), pareado,
                QStringLiteral("aceitar")});
    }
    void Conexao(const QString& modo) { Chamar(QStringLiteral("Conexao"), {QStringLiteral("1impr"), modo}); }
    void Enviar(const QByteArray& b, int atrasoMs = 0) { Chamar(QStringLiteral("Enviar"), {b, atrasoMs}); }

    QStringList Diario() { return Chamar(QStringLiteral("Diario")).arguments().value(0).toStringList(); }
    // Counts every connection attempt since the fake started, so the totals in a test add up and
    // do not restart with Ativar.
    int Conexoes() { return int(Diario().filter(QStringLiteral("ConnectProfile")).size()); }

    // What the printer end got on each connection, once the last one holds at least n bytes.
    QList<QByteArray> Recebidos(qsizetype n = 0)
    {
        QList<QByteArray> r;
        // Waits at most about 2 seconds. When the bytes never come it returns what there is, and
        // the caller's comparison fails. With n at 0 one connection is enough to stop.
        for (int i = 0; i < 200; ++i) {
            r.clear();
            const QVariant v = Chamar(QStringLiteral("Recebidos")).arguments().value(0);
            // QtDBus may deliver the array still packed in a QDBusArgument or already as a list,
            // and both forms end up as the same byte arrays.
            if (v.canConvert<QDBusArgument>()) {
                const QDBusArgument a = v.value<QDBusArgument>();
                a.beginArray();
                while (!a.atEnd()) {
                    QDBusVariant x;
                    a >> x;
                    r << x.variant().toByteArray();
                }
                a.endArray();
            } else {
                for (const QVariant& x : v.toList())
                    r << x.toByteArray();
            }
            if (!r.isEmpty() && r.last().size() >= n)
                break;
            QThread::msleep(10);
        }
        return r;
    }

    std::unique_ptr<BarramentoPrivado> barramento;
    QProcess falso;
    QString nomeDoControle;
    std::unique_ptr<QDBusConnection> controle;
    std::unique_ptr<TKvDevice> dev;
    std::unique_ptr<TKvPosPrinter> impressora;
};

TEST_F(BlueToothFalso, AcharPortasPeloEstadoDoAdaptador)
{
    struct Caso {
        const char* adaptador;
        QStringList impressoras, todas;
        const char* log;
        bool ligou;
    };
    const QStringList ambas{QStringLiteral("BTH:") + kImpressora, QStringLiteral("BTH:Celular")};
    // A switched-off adapter is turned on by the search and then works. "nao_liga" is asked to
    // turn on but stays off, and "ausente" has nothing to ask, so it must show no attempt. The
    // unpaired printer appears in neither list.
    const Caso casos[] = {
        {"ligado", {QStringLiteral("BTH:") + kImpressora}, ambas, "BlueTooth Conectado!", false},
        {"desligado", {QStringLiteral("BTH:") + kImpressora}, ambas, "BlueTooth Conectado!", true},
        {"nao_liga", {}, {}, "BlueTooth Desconetado!", true},
        {"ausente", {}, {}, "BlueTooth Desconetado!", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.adaptador);
        Chamar(QStringLiteral("Adaptador"), {QString::fromLatin1(c.adaptador)});
        // The diary keeps growing from row to row, so only an increase over this count shows that
        // this row turned the adapter on.
        const qsizetype ligacoes = Diario().filter(QStringLiteral("Powered true")).size();
        QStringList impressoras, todas;
        dev->AcharPortasBlueTooth(impressoras, false);
        dev->AcharPortasBlueTooth(todas, true);
        EXPECT_EQ(impressoras, c.impressoras);
        EXPECT_EQ(todas, c.todas);
        EXPECT_EQ(MensagensDoLog().last(), QString::fromLatin1(c.log));
        EXPECT_EQ(Diario().filter(QStringLiteral("Powered true")).size() > ligacoes, c.ligou);
    }
    // every port found, Bluetooth last
    QStringList portas;
    dev->AcharPortas(portas);
    // The last row left the adapter absent, so no Bluetooth port may be listed yet.
    EXPECT_FALSE(portas.contains(QStringLiteral("BTH:Celular")));
    Chamar(QStringLiteral("Adaptador"), {QStringLiteral("ligado")});
    portas.clear();
    dev->AcharPortas(portas);
    // AcharPortas also brings the phone, so it lists every paired device and not just the
    // printers.
    EXPECT_EQ(portas.mid(portas.size() - 2), ambas);
    EXPECT_TRUE(dev->PedirPermissoesBlueTooth());
}

TEST_F(BlueToothFalso, AtivarPeloComecoDoNome)
{
    // The name is matched by its beginning and without regard to case: "impr" finds "Impressora
    // Balcão".
    dev->SetPorta(QStringLiteral("bth:impr"));
    EXPECT_EQ(dev->DeviceType(), dtBlueTooth);
    dev->Ativar();
    EXPECT_TRUE(dev->Ativo());
    EXPECT_TRUE(
        Diario().contains(QStringLiteral("ConnectProfile Impressora Balcão 00001101-0000-1000-8000-00805f9b34fb")));
    dev->Desativar();

    TKvDevice nada;
    nada.SetPorta(QStringLiteral("BTH:nada"));
    EXPECT_EQ(TextoDaFalha([&] { nada.Ativar(); }),
              QStringLiteral("Dispositivo [BTH:nada] não encontrado ou não pareado"));
    EXPECT_FALSE(nada.Ativo());

    Conexao(QStringLiteral("recusar"));
    // The message has the full name of the device that was found, not the text of the port as it
    // was typed.
    EXPECT_EQ(TextoDaFalha([&] { dev->Ativar(); }),
              QStringLiteral("Erro ao conectar com Dispositivo [Impressora Balcão]"));
    EXPECT_FALSE(dev->Ativo());
}

TEST_F(BlueToothFalso, ReciboByteAByteEReconexao)
{
    dev->SetPorta(QStringLiteral("BTH:Impressora"));
    dev->Ativar();
    const QByteArray recibo = BytesHex("1B 40 1B 74 02") + "TOTAL R$ 10,00\n" + BytesHex("1D 56 00");
    dev->EnviaString(recibo);
    // A list with a single element also proves that the receipt went out whole on one connection.
    EXPECT_EQ(Recebidos(recibo.size()), QList<QByteArray>{recibo});

    // the printer hangs up: the next send goes on a new connection
    Chamar(QStringLiteral("Desligar"));
    // The reconnection happens inside EnviaString and the caller sees no error. The new connection
    // must carry the whole text, which is 14 bytes.
    dev->EnviaString("segunda parte\n");
    EXPECT_EQ(Recebidos(14), (QList<QByteArray>{recibo, "segunda parte\n"}));
    EXPECT_EQ(Conexoes(), 2);

    // closed on purpose: nothing is sent and nobody is called
    dev->Desativar();
    // Unlike a lost link, a port closed by Desativar makes the send do nothing, without an
    // exception or a new connection.
    dev->EnviaString("depois\n");
    EXPECT_EQ(Recebidos().size(), 2);
    EXPECT_EQ(Conexoes(), 2);
}

TEST_F(BlueToothFalso, SeisFalhasDeEnlaceOuOutroErro)
{
    dev->SetPorta(QStringLiteral("BTH:Impressora"));
    // The printer end accepts and then hangs up each time, so every attempt to send meets a link
    // failure until the retries run out.
    Conexao(QStringLiteral("desligar"));
    dev->Ativar();
    const QString erro = TextoDaFalha<os::ErroDeCanal>([&] { dev->EnviaString("x"); });
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(Conexoes(), 6); // the first and five more
    dev->Desativar();

    Conexao(QStringLiteral("somente_leitura"));
    dev->Ativar();
    int codigo = 0;
    try {
        dev->EnviaString("x");
    } catch (const os::ErroDeCanal& e) {
        codigo = e.codigo();
    }
    // ENOTSOCK is not one of the link failures, so there is no retry: the 6 earlier connections
    // plus the one made by this Ativar give 7.
    EXPECT_EQ(codigo, ENOTSOCK);
    EXPECT_EQ(Conexoes(), 7); // raised at once
}

TEST_F(BlueToothFalso, ReconexaoQueFalhouTentaDeNovoNoProximoEnvio)
{
    dev->SetPorta(QStringLiteral("BTH:Impressora"));
    dev->Ativar();
    Chamar(QStringLiteral("Desligar"));
    Conexao(QStringLiteral("recusar"));
    EXPECT_EQ(TextoDaFalha([&] { dev->EnviaString("perdido\n"); }),
              QStringLiteral("Erro ao conectar com Dispositivo [Impressora Balcão]"));
    // The device stays active after the refused reconnection, and this is what lets the next send
    // try again without another Ativar.
    EXPECT_TRUE(dev->Ativo());

    Conexao(QStringLiteral("aceitar"));
    dev->EnviaString("recibo\n");
    const QList<QByteArray> r = Recebidos(7);
    // The last connection holds only "recibo", so the text that failed was not kept and sent
    // later.
    EXPECT_EQ(r.last(), QByteArray("recibo\n"));
}

TEST_F(BlueToothFalso, LeiturasComBufferInterno)
{
    dev->SetPorta(QStringLiteral("BTH:Impressora"));
    dev->Ativar();
    // The length of 11 keeps the NUL in the middle, which a read by count must return like any
    // other byte.
    Enviar(QByteArray("AB\0CD|resto", 11));
    EXPECT_EQ(dev->LeString(2000, 3), QByteArray("AB\0", 3));
    // The terminator is taken out of the buffer but not returned, so the next read begins at
    // "resto".
    EXPECT_EQ(dev->LeString(2000, 0, "|"), QByteArray("CD"));
    EXPECT_EQ(dev->LeString(2000, 5), QByteArray("resto"));
    // nothing more: empty, no error
    EXPECT_EQ(dev->LeString(200, 1), QByteArray());
    EXPECT_EQ(dev->LeString(200, 0, "|"), QByteArray());
    EXPECT_EQ(dev->LeString(200), QByteArray());

    // a terminator that never comes keeps the bytes for the next read
    Enviar("sem fim");
    EXPECT_EQ(dev->LeString(300, 0, "\n"), QByteArray());
    // Taking "sem" leaves " fim" in the buffer for Limpar to drop.
    EXPECT_EQ(dev->LeString(300, 3), QByteArray("sem"));
    // Limpar drops what was kept
    dev->Limpar();
    Enviar("novo");
    // What was left is also 4 bytes long, so without Limpar this read would return " fim" and not
    // "novo".
    EXPECT_EQ(dev->LeString(2000, 4), QByteArray("novo"));

    Enviar("pacote");
    // With neither a count nor a terminator, the read returns whatever has arrived.
    EXPECT_EQ(dev->LeString(2000), QByteArray("pacote"));

    // a time-out of 0 waits 5000 ms on the back end itself
    TKvDeviceBlueTooth backEnd(*dev);
    backEnd.Conectar(QStringLiteral("BTH:Impressora"), 1000);
    // The 1500 ms delay is longer than the 1000 ms set on the back end, so the read below succeeds
    // only if 0 selects the longer wait. The setting itself must still be 1000 afterwards.
    Enviar("tarde", 1500);
    EXPECT_EQ(backEnd.LeString(0, 0, {}), QByteArray("tarde"));
    EXPECT_EQ(backEnd.GetTimeOutMilissegundos(), 1000);
}

TEST_F(BlueToothFalso, StatusDaImpressoraSemByteVelho)
{
    // Held by the fixture so that TearDown destroys it before the fake service goes away.
    impressora = std::make_unique<TKvPosPrinter>();
    impressora->SetModelo(ppEscPosEpson);
    impressora->SetPorta(QStringLiteral("BTH:Impressora Balcão"));
    impressora->Ativar();
    // Each request, in hexadecimal, is paired with the answer the fake gives to it. The explicit
    // lengths keep the NUL that ends the text answers.
    const struct {
        const char* pedido;
        QByteArray resposta;
    } roteiro[] = {
        {"1D 49 42", QByteArray("_EPSON\0", 7)},
        {"1D 49 41", QByteArray("_1\0", 3)},
        {"1D 49 43", QByteArray("_T\0", 3)},
        {"1D 49 44", QByteArray("_S\0", 3)},
        {"1D 49 32", "\x02"},
        {"10 04 01", "\x12"},
        {"10 04 02", "\x12"},
        {"10 04 04", "\x12"},
    };
    for (const auto& r : roteiro)
        Chamar(QStringLiteral("Responder"), {BytesHex(r.pedido), r.resposta});
    // a byte left over from an earlier exchange must not answer the status
    Enviar("\x99\x16");
    // Reading one of the two bytes leaves 0x16 in the device's own buffer, which is the old byte
    // the status request must not take as its answer.
    EXPECT_EQ(impressora->Device().LeString(2000, 1), QByteArray("\x99"));
    // The result must come from the scripted 0x12 answers alone, so the buffer has to be emptied
    // before the first request.
    EXPECT_EQ(impressora->LerStatusImpressora(), TKvPosPrinterStatus{stGavetaAberta});
    EXPECT_EQ(impressora->TemGuilhotina(), 1);
}
