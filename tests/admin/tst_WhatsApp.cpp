// The WhatsApp rules without a database: numbers, texts, the validator, the click-to-chat
// address and the messaging program's process.

#include "DadosDeTeste.h"
#include "admin/uWhatsApp.h"
#include "data/services/uMensagemZap.h"
#include "platform/os/ObjetoNomeado.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Checks the WhatsApp rules that need no database: how a typed phone becomes an address, which
// text the operator sees, and how the messaging program is located, started and detected. Tests
// that touch the surroundings run on the fixture, which replaces fields of the shared
// AmbienteWhatsApp() with recorders and a switch, and puts the saved value back after each test. A
// named object created by the test plays the running program, so no process starts and no browser
// opens.
QString S(const char* t) { return QString::fromUtf8(t); }
QString Sufixo() { return QString::fromLatin1(kSufixoWhatsApp); }

// The messaging program's name unique to this run, so parallel tests never see each other's.
class Ambiente : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy must be taken before the first assignment below, or TearDown would restore the
        // test's own values.
        original = AmbienteWhatsApp();
        AmbienteWhatsApp().NomeServidor = QStringLiteral("Falabox-teste-%1").arg(QCoreApplication::applicationPid());
        // The lambdas capture the fixture, so they must not outlive it; TearDown removes them with
        // the rest. naCopia is read at each call, so a test changes the answer by assigning the
        // field.
        AmbienteWhatsApp().NaCopia = [this] { return naCopia; };
        AmbienteWhatsApp().IniciarPrograma = [this](const QString& p, const QString& d) {
            // Joining both arguments with '|' lets one list comparison check the program and its
            // folder together.
            iniciados.append(p + u'|' + d);
            return true;
        };
        AmbienteWhatsApp().AbrirEndereco = [this](const QUrl& u) {
            // The encoded form keeps the percent escapes, so tests compare the exact address that
            // would be opened.
            abertos.append(QString::fromLatin1(u.toEncoded()));
            return true;
        };
    }
    void TearDown() override { AmbienteWhatsApp() = original; }

    TAmbienteWhatsApp original;
    bool naCopia = false;
    QStringList iniciados, abertos;
};

TEST(WhatsApp, NormalizacaoDoNumero)
{
    struct Caso { const char* fone; const char* digitos; };
    // Punctuation is dropped and the digits counted: 10 or 11 get 55 in front, while 12 or 13 pass
    // only if they already begin with 55. So "48 9999 8888", with 10 digits, becomes 554899998888.
    const Caso casos[] = {
        {"(48) 99999-8888", "5548999998888"},
        {"48 9999 8888", "554899998888"},
        {"4899998888", "554899998888"},
        {"+55 48 99999-8888", "5548999998888"},
        {"55 48 9999-8888", "554899998888"},
        {"999998888", ""},          // 9 digits
        {"55489999988881", ""},     // 14 digits
        {"444899998888", ""},       // 12 digits not starting with 55
        {"4448999998888", ""},      // 13 digits not starting with 55
        {"", ""},
        {"sem telefone", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fone);
        // Empty digits mark a refused number, for which the result is an empty string without the
        // suffix.
        const QString esperado = *c.digitos ? S(c.digitos) + Sufixo() : QString();
        EXPECT_EQ(TWhatsApp::NormalizarFone(S(c.fone)), esperado);
        EXPECT_EQ(TWhatsApp::FoneValido(S(c.fone)), *c.digitos != 0);
    }
    EXPECT_EQ(Sufixo(), QStringLiteral("@c.us"));
}

TEST(WhatsApp, SugestaoDoNumeroSemO55)
{
    // The suggestion removes the country code as well as the punctuation: 5548999998888 comes back
    // as 48999998888, and a number without 55 in front keeps all its digits.
    EXPECT_EQ(TWhatsApp::SugestaoDoNumero(S("5548999998888")), S("48999998888"));
    EXPECT_EQ(TWhatsApp::SugestaoDoNumero(S("(48) 99999-8888")), S("48999998888"));
    EXPECT_EQ(TWhatsApp::SugestaoDoNumero(S("+55 (48) 3333-4444")), S("4833334444"));
    EXPECT_EQ(TWhatsApp::SugestaoDoNumero(QString()), QString());
}

TEST_F(Ambiente, TextosDosResultados)
{
    EXPECT_EQ(TWhatsApp::DescreverResultado(TWhatsResultado::wrEnfileirada),
              S("Mensagem na fila do Falabox - deve sair em instantes."));
    EXPECT_EQ(TWhatsApp::DescreverResultado(TWhatsResultado::wrEnfileiradaSemServidor),
              S("Mensagem gravada na fila, mas o Falabox não está aberto.\nEla será enviada assim que ele for iniciado."));
    EXPECT_EQ(TWhatsApp::DescreverResultado(TWhatsResultado::wrNumeroInvalido),
              S("Número inválido. Informe DDD + número (ex.: 48999998888)."));
    // No failure kept: the text stops at its first line.
    EXPECT_EQ(TWhatsApp::DescreverResultado(TWhatsResultado::wrErro), S("Não foi possível gravar a mensagem na fila."));
    // The same result now reads differently, because the message waits for the server and not for
    // the program to be opened.
    naCopia = true;
    EXPECT_EQ(TWhatsApp::DescreverResultado(TWhatsResultado::wrEnfileiradaSemServidor),
              S("Mensagem gravada na fila: ela sai quando o servidor voltar."));
}

TEST_F(Ambiente, ValidadorDoNumeroDigitado)
{
    // Declared outside the loop, so the open or closed state passes from one case to the next and
    // each round changes it only where needed.
    TObjetoNomeado servidor;
    struct Caso { const char* texto; bool copia; bool servidorAberto; TNivelFone nivel; bool libera; const char* msg; };
    // The second row has the program open and still expects the warning: being on the copy
    // outweighs an open program. Libera is independent of the level, since a warning can go with a
    // number that may be sent.
    const Caso casos[] = {
        {"", false, false, TNivelFone::nfInfo, false, "Informe o DDD e o número, somente números."},
        {"48999998888", true, true, TNivelFone::nfAviso, true, "Sem o servidor - entra na fila e sai quando ele voltar."},
        {"48999998888", false, true, TNivelFone::nfSucesso, true, "Falabox conectado - a mensagem sai em instantes."},
        {"48999998888", false, false, TNivelFone::nfAviso, true, "Falabox fechado - entra na fila e sai quando abrir."},
        {"4899999", false, true, TNivelFone::nfAviso, false, "Número incompleto - ex.: 48999998888"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + (c.copia ? " copia" : "") + (c.servidorAberto ? " aberto" : ""));
        naCopia = c.copia;
        // Two rows in a row want the program open; the second finds the object already created and
        // must not create it again.
        if (c.servidorAberto && !servidor.Criado())
            ASSERT_TRUE(servidor.Criar(AmbienteWhatsApp().NomeServidor)) << servidor.Erro().toStdString();
        if (!c.servidorAberto)
            servidor.Fechar();
        const TEstadoFone e = TWhatsApp::EstadoDoFoneDigitado(S(c.texto));
        EXPECT_EQ(e.Nivel, c.nivel);
        EXPECT_EQ(e.Libera, c.libera);
        EXPECT_EQ(e.Texto, S(c.msg));
    }
}

TEST_F(Ambiente, ClickToChat)
{
    // The space becomes %20 and the ampersand %26; a bare ampersand would end the text parameter
    // and lose " tchau".
    const QString esperado = S("https://api.whatsapp.com/send?phone=5548999998888&text=Ol%C3%A1%20%26%20tchau");
    EXPECT_EQ(TWhatsApp::EnderecoClickToChat(S("(48) 99999-8888"), S("Olá & tchau")), esperado);
    EXPECT_TRUE(TWhatsApp::AbrirNoWhatsAppDoOperador(S("(48) 99999-8888"), S("Olá & tchau")));
    EXPECT_EQ(abertos, QStringList{esperado});
    // Line breaks, a plus sign and a hash stay inside the text.
    EXPECT_EQ(TWhatsApp::EnderecoClickToChat(S("48 9999 8888"), S("a+b #1\n")),
              S("https://api.whatsapp.com/send?phone=554899998888&text=a%2Bb%20%231%0A"));

    // Emptied so that the last check proves the refused number opened nothing.
    abertos.clear();
    EXPECT_TRUE(TWhatsApp::EnderecoClickToChat(S("4899999"), S("x")).isEmpty());
    EXPECT_FALSE(TWhatsApp::AbrirNoWhatsAppDoOperador(S("4899999"), S("x")));
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(Ambiente, ProcessoDoFalabox)
{
    teste::PastaDoSistema pasta;
    const QString esperado = QDir(pasta.caminho()).filePath(S("Falabox/Falabox"));
    EXPECT_EQ(TWhatsApp::CaminhoServidor(), esperado);
    // The recorder would answer true, so false here, with an empty list, shows that a program file
    // that does not exist stops the start before the call.
    EXPECT_FALSE(TWhatsApp::IniciarServidor());
    EXPECT_TRUE(iniciados.isEmpty());

    ASSERT_TRUE(QDir(pasta.caminho()).mkdir(S("Falabox")));
    QFile f(esperado);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(TWhatsApp::IniciarServidor());
    EXPECT_EQ(iniciados, QStringList{esperado + u'|' + QDir(pasta.caminho()).filePath(S("Falabox"))});

    // A successful start does not make the program active; what counts is whether its named object
    // exists, as the next lines show by creating and closing it.
    EXPECT_FALSE(TWhatsApp::ServidorAtivo());
    TObjetoNomeado servidor;
    ASSERT_TRUE(servidor.Criar(AmbienteWhatsApp().NomeServidor));
    EXPECT_TRUE(TWhatsApp::ServidorAtivo());
    servidor.Fechar();
    EXPECT_FALSE(TWhatsApp::ServidorAtivo());
    // The value saved in SetUp still holds the default name, untouched by the name of this run.
    EXPECT_EQ(original.NomeServidor, S("Falabox"));
}

TEST(WhatsApp, AssinaturaMembro)
{
    // Anchored at both ends: extra characters, lower-case digits or a missing group would fail.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^FX-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}$"))
                    .match(TWhatsApp::AssinaturaMembro())
                    .hasMatch());
}

} // namespace
