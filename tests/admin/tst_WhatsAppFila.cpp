// Queueing on Firebird: the rows the messaging program will read, and the results.

#include "FilaWhatsAppDeTeste.h"
#include "platform/os/ObjetoNomeado.h"

#include <QTemporaryDir>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Checks what TWhatsApp::Enviar leaves in the Firebird queue and which result it returns. Each
// test sends through Enviar and then reads the queue back with ultima() or linhas() from the base
// fixture, so the stored row is compared and not just the answer. Reasons for a failed write come
// from UltimaFalhaWhatsApp(), shared state that the next Enviar clears, so it has to be read
// before sending again.
class FilaWhatsApp : public FilaWhatsAppDeTeste {};

TEST_F(FilaWhatsApp, LinhaSeladaComoOFalaboxConfere)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(S("Pedido 0027.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 pedido");
    f.close();

    struct Caso { const char* mensagem; const char* anexo; };
    // The texts hold what is easily lost on the way: a character outside the basic Unicode plane,
    // blanks in front, a final line break, a tab and accents. They must come back unchanged, with
    // no trimming.
    const Caso casos[] = {
        {"Olá! Seu pedido está pronto 😀", "pdf"},
        {"  Cobrança da parcela\r\n", ""},
        {"Açaí com maçã\tã", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        const QString anexo = *c.anexo ? pdf : QString();
        const TWhatsResultado r = TWhatsApp::Enviar(S("(48) 99999-8888"), S(c.mensagem), anexo, S("VENDA"),
                                                    S("JOÃO DA SILVA"), S("LOJA DO ZÉ"));
        // No named object exists in this test, so the row is stored but the program counts as
        // closed.
        EXPECT_EQ(r, TWhatsResultado::wrEnfileiradaSemServidor);
        const LinhaZap l = ultima();
        EXPECT_EQ(l.fone, TWhatsApp::NormalizarFone(S("(48) 99999-8888")));
        EXPECT_EQ(l.mensagem, S(c.mensagem));
        EXPECT_EQ(l.status, S("PENDENTES"));
        EXPECT_TRUE(l.padrao.isEmpty());
        EXPECT_EQ(l.origem, S("VENDA"));
        EXPECT_EQ(l.nome, S("JOÃO DA SILVA"));
        EXPECT_EQ(l.empresa, S("LOJA DO ZÉ"));
        EXPECT_EQ(l.anexo, anexo);
        // The row carries the bytes of the file besides its path, and no bytes when there is no
        // attachment.
        EXPECT_EQ(l.bytes, *c.anexo ? QByteArray("%PDF-1.4 pedido") : QByteArray());
        EXPECT_TRUE(l.confere);
    }
    EXPECT_TRUE(UltimaFalhaWhatsApp().isEmpty());
}

// EMPRESA.RAZAO is 100 wide and a customer's name may be longer than the row's 50.
TEST_F(FilaWhatsApp, NomesCortadosNasColunasDaFila)
{
    const QString razao = QString(80, u'R');
    // 49 letters plus two make 51 characters. The cut at 50 keeps the Ç whole and drops the X, so
    // it counts characters: Ç takes two bytes in UTF-8, and a cut at 50 bytes would split it.
    const QString cliente = QString(49, u'C') + S("ÇX");
    EXPECT_EQ(TWhatsApp::Enviar(S("48 9999 8888"), S("Aviso"), QString(), S("RELATORIO"), cliente, razao),
              TWhatsResultado::wrEnfileiradaSemServidor);
    const LinhaZap l = ultima();
    EXPECT_EQ(l.empresa, QString(50, u'R'));
    EXPECT_EQ(l.nome, QString(49, u'C') + S("Ç"));
    EXPECT_EQ(l.fone, S("554899998888@c.us"));
    EXPECT_TRUE(l.confere);
}

TEST_F(FilaWhatsApp, ResultadoConformeOServidorEACopia)
{
    auto enviar = [] {
        return TWhatsApp::Enviar(S("48999998888"), S("oi"), QString(), S("VENDA"), S("ANA"), S("LOJA"));
    };
    {
        // The inner block ends the life of the object, so the send after it finds the program
        // closed again.
        TObjetoNomeado falabox;
        ASSERT_TRUE(falabox.Criar(S("Falabox"))) << falabox.Erro().toStdString();
        EXPECT_EQ(enviar(), TWhatsResultado::wrEnfileirada);
        naCopia = true;
        // On the copy an open program makes no difference: the message still has to wait for the
        // server.
        EXPECT_EQ(enviar(), TWhatsResultado::wrEnfileiradaSemServidor);
        EXPECT_EQ(TWhatsApp::DescreverResultado(TWhatsResultado::wrEnfileiradaSemServidor),
                  S("Mensagem gravada na fila: ela sai quando o servidor voltar."));
        naCopia = false;
    }
    EXPECT_EQ(enviar(), TWhatsResultado::wrEnfileiradaSemServidor);
    // The line break tells this two-line text from the single line used on the copy.
    EXPECT_TRUE(TWhatsApp::DescreverResultado(TWhatsResultado::wrEnfileiradaSemServidor).contains(u'\n'));
    EXPECT_EQ(linhas(), 3);

    EXPECT_EQ(TWhatsApp::Enviar(S("4899999"), S("oi"), QString(), S("VENDA"), S("ANA"), S("LOJA")),
              TWhatsResultado::wrNumeroInvalido);
    // Still three: an invalid number is refused before any row is written.
    EXPECT_EQ(linhas(), 3);
}

TEST_F(FilaWhatsApp, FalhaDaGravacaoViraErroComMotivo)
{
    auto enviar = [](const QString& msg) {
        return TWhatsApp::Enviar(S("48999998888"), msg, QString(), S("VENDA"), S("ANA"), S("LOJA"));
    };
    // Unlike the names, an overlong message is not cut to fit; the database refuses it and the
    // send fails.
    EXPECT_EQ(enviar(QString(301, u'x')), TWhatsResultado::wrErro);
    EXPECT_FALSE(UltimaFalhaWhatsApp().isEmpty());
    const QString texto = TWhatsApp::DescreverResultado(TWhatsResultado::wrErro);
    EXPECT_TRUE(texto.startsWith(S("Não foi possível gravar a mensagem na fila.\n\nMotivo: ") + UltimaFalhaWhatsApp()))
        << texto.toStdString();
    EXPECT_TRUE(UltimaFalhaWhatsApp().startsWith(S("ErroBanco: "))) << UltimaFalhaWhatsApp().toStdString();

    // The next Enviar clears the failure first.
    EXPECT_EQ(enviar(S("ok")), TWhatsResultado::wrEnfileiradaSemServidor);
    EXPECT_TRUE(UltimaFalhaWhatsApp().isEmpty());

    // The exception must exist before the trigger that names it can be created. From then on each
    // insert into the queue is refused with a known text.
    Executar(direto, S("create exception EX_FILA 'fila fechada'"));
    Executar(direto, S("create trigger TR_FILA for MENSAGEM_ZAP before insert as begin exception EX_FILA; end"));
    EXPECT_EQ(enviar(S("recusada")), TWhatsResultado::wrErro);
    EXPECT_TRUE(UltimaFalhaWhatsApp().contains(S("fila fechada"))) << UltimaFalhaWhatsApp().toStdString();
    // Just the "ok" row remains; neither failed send left anything behind.
    EXPECT_EQ(linhas(), 1);
}

TEST_F(FilaWhatsApp, ChaveAusenteOuMalFormadaNaoGravaNada)
{
    // An absent key, one of 63 characters, and one with the length of 64 but a last character that
    // is no hexadecimal digit.
    for (const QString& chave : {QString(), QString::fromLatin1(kChaveFalabox.left(63)),
                                 QString::fromLatin1(kChaveFalabox.left(63)) + u'z'}) {
        SCOPED_TRACE(chave.toStdString());
        // The key is replaced between sends, and each Enviar has to fail on the one now stored.
        gravarChave(chave);
        EXPECT_EQ(TWhatsApp::Enviar(S("48999998888"), S("oi"), QString(), S("VENDA"), S("ANA"), S("LOJA")),
                  TWhatsResultado::wrErro);
        EXPECT_TRUE(UltimaFalhaWhatsApp().contains(S("chave do selo"))) << UltimaFalhaWhatsApp().toStdString();
        EXPECT_TRUE(UltimaFalhaWhatsApp().startsWith(S("Exception: ")));
    }
    EXPECT_EQ(linhas(), 0);
}

} // namespace
