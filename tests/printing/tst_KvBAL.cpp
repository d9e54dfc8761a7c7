/*
 * Drives a TKvBAL through a pseudo-terminal whose other end is held by a fake scale, so that the
 * serial protocol runs without a device. The fixture maps COM3 to the pseudo-terminal, then sets
 * the model, port and log before activating. A test loads the fake with the bytes to send back,
 * calls LePeso and compares the weight, the stored answer and the callback. Other tests cover
 * refused activations and the list of model names, where a model can have a name and still not be
 * supported.
 */
#include "BalancaFalsa.h"
#include "ParPty.h"
#include "PastaDeDispositivo.h"
#include "printing/device/KvBAL.h"
#include "printing/device/KvDevice.h"

using namespace kalvo;
using kalvo::teste::BalancaFalsa;
using kalvo::teste::ParPty;
using kalvo::teste::TextoDaFalha;

namespace {
class Balanca : public kalvo::teste::PastaDeDispositivo {
protected:
    // The mapping and the settings come before Ativar, which opens the port and is where an
    // unsupported model or speed raises its error. That exception passes through to the caller.
    void Ligar(TKvBAL& bal, int modelo)
    {
        Mapear(QStringLiteral("COM3"), pty.caminho);
        bal.SetModelo(modelo);
        bal.Device().SetPorta(QStringLiteral("COM3"));
        bal.Device().SetArqLOG(ArquivoDeLog());
        bal.Ativar();
    }
    ParPty pty;
};
} // namespace

TEST_F(Balanca, LeituraPeloProtocolo)
{
    struct Caso {
        QByteArray quadro; // what the scale sends back to ENQ
        double peso;
        const char* resposta;
    };
    // Five digits are thousandths: "01500" is 1.5. Five equal letters I, N or S give -1, -2 and
    // -10, and any other complete answer gives -9, including one of four digits. An answer that
    // never ends gives 0 like an empty platform, so just the stored text tells them apart: empty
    // against "00000". The literals are split because a hex escape would take the digits after it
    // as its own.
    const Caso casos[] = {
        {QByteArray("\x02"
                    "01500"
                    "\x03"),
         1.5, "01500"},
        {QByteArray("\x02"
                    "00005"
                    "\x03"),
         0.005, "00005"},
        {QByteArray("\x02"
                    "00000"
                    "\x03"),
         0, "00000"}, // nothing on the platform
        {QByteArray("\x02"
                    "IIIII"
                    "\x03"),
         -1, "IIIII"},
        {QByteArray("\x02"
                    "NNNNN"
                    "\x03"),
         -2, "NNNNN"},
        {QByteArray("\x02"
                    "SSSSS"
                    "\x03"),
         -10, "SSSSS"},
        {QByteArray("\x02"
                    "12A45"
                    "\x03"),
         -9, "12A45"},
        {QByteArray("\x02"
                    "1500"
                    "\x03"),
         -9, "1500"},
        {QByteArray("\x15\x02"
                    "99"
                    "\x02"
                    "00250"
                    "\x03"),
         0.25, "00250"}, // the last STX starts the frame
        {QByteArray("01500"
                    "\x03"),
         -9, "01500"},
        {QByteArray("\x02"
                    "015"),
         0, ""},               // no ETX in time
        {QByteArray(), 0, ""}, // silence
    };
    BalancaFalsa falsa(pty.mestre);
    TKvBAL bal;
    Ligar(bal, balToledo);
    ASSERT_TRUE(bal.Ativo());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.quadro.toStdString());
        falsa.Responder(c.quadro);
        const int antes = falsa.Perguntas();
        // 99 is a weight that no case gives, so a callback that did not run would show.
        double visto = 99;
        QString vista;
        // The callback is set again in each pass because it captures that pass's variables by
        // reference.
        bal.OnLePeso = [&](double p, const QString& r) {
            visto = p;
            vista = r;
        };
        EXPECT_DOUBLE_EQ(bal.LePeso(300), c.peso);
        EXPECT_DOUBLE_EQ(bal.UltimoPesoLido(), c.peso);
        EXPECT_EQ(bal.UltimaResposta(), QString::fromLatin1(c.resposta));
        EXPECT_DOUBLE_EQ(visto, c.peso);
        EXPECT_EQ(vista, QString::fromLatin1(c.resposta));
        // One call asks once: a bad or missing answer is not followed by a second question.
        EXPECT_EQ(falsa.Perguntas(), antes + 1);
    }
}

TEST_F(Balanca, SobraDaPerguntaAnteriorNaoEhResposta)
{
    // a scale that answers twice: the second frame waits in the port until the next question
    BalancaFalsa falsa(pty.mestre);
    TKvBAL bal;
    Ligar(bal, balFilizola);
    // Both frames are sent for one question. The pause between the readings lets the second one
    // reach the port, and the next LePeso must discard it before asking, or it would return 3
    // instead of 1.5.
    falsa.Responder("\x02"
                    "01500"
                    "\x03"
                    "\x02"
                    "03000"
                    "\x03");
    EXPECT_DOUBLE_EQ(bal.LePeso(500), 1.5);
    ::usleep(50000);
    EXPECT_DOUBLE_EQ(bal.LePeso(500), 1.5);
}

TEST_F(Balanca, AtivacaoRecusada)
{
    struct Caso {
        int modelo;
        int baud;
        const char* texto; // the beginning of the message
    };
    // The unsupported models use the ordinary speed of 9600 and the bad speeds use supported
    // models, so each row has a single reason to be refused.
    const Caso casos[] = {
        {balNenhum, 9600, "Modelo da balança não configurado."},
        {balUrano, 9600, "Modelo de balança não atendido: Urano (5)."},
        {balGenerica, 9600, "Modelo de balança não atendido: Genérica (16)."},
        {balLibratekWT3000IR, 9600, "Modelo de balança não atendido: Libratek WT3000IR (28)."},
        {40, 9600, "Modelo de balança não atendido: desconhecido (40)."},
        {balToledo, 14400, "Velocidade de 14400 bps não suportada pela porta "},
        {balFilizola, 56000, "Velocidade de 56000 bps não suportada pela porta "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        TKvBAL bal;
        bal.Device().SetBaud(c.baud);
        // Compares just the beginning, because the speed message ends with the name of the port.
        EXPECT_TRUE(TextoDaFalha([&] { Ligar(bal, c.modelo); }).startsWith(QString::fromUtf8(c.texto)));
        EXPECT_FALSE(bal.Ativo());
        EXPECT_FALSE(bal.Device().Ativo());
    }
    TKvBAL parada;
    EXPECT_EQ(TextoDaFalha([&] { parada.LePeso(100); }), QStringLiteral("A balança não está ativa."));
}

TEST(KvBAL, NomesDaListaDoCentro)
{
    struct Caso {
        int modelo;
        const char* nome;
        bool atendido;
    };
    // Having a name does not mean being supported: Toledo 2090 is named but refused. Numbers
    // outside the list, here 29 and -1, give an empty name instead of an error.
    const Caso casos[] = {
        {balNenhum, "Nenhum", false},
        {balFilizola, "Filizola", true},
        {balToledo, "Toledo", true},
        {balToledo2090, "Toledo 2090", false},
        {balToledo9091, "Toledo 9091/8530/8540", false},
        {balLibratekWT3000IR, "Libratek WT3000IR", false},
        {29, "", false},
        {-1, "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        EXPECT_EQ(NomeDoModeloBalanca(c.modelo), QString::fromUtf8(c.nome));
        EXPECT_EQ(ModeloBalancaAtendido(c.modelo), c.atendido);
    }
}
