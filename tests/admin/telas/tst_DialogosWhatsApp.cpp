// The WhatsApp dialogs offscreen, over a real queue.

#include "../../shell/ApoioDialogo.h"
#include "../FilaWhatsAppDeTeste.h"

#include "admin/telas/uDialogosWhatsApp.h"
#include "platform/os/ObjetoNomeado.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Every label of the dialog, for its texts.
QString Textos(TFormDialogo* f)
{
    QStringList t;
    for (QLabel* l : f->findChildren<QLabel*>())
        t.append(l->text());
    // The bar keeps neighbouring labels apart, so a search in the result cannot match text that
    // runs from one label into the next.
    return t.join(u'|');
}

// Gives the queue fixture a server name that belongs to this process. A test then decides whether
// Falabox counts as running by creating or closing a TObjetoNomeado under that name.
class DialogosWhatsApp : public FilaWhatsAppDeTeste {
protected:
    void SetUp() override
    {
        // The base goes first, so that the name set after it is the one that stands during the
        // test.
        FilaWhatsAppDeTeste::SetUp();
        // A name of its own: the queue tests beside this one hold the real one.
        AmbienteWhatsApp().NomeServidor = QStringLiteral("Falabox-dialogos-%1").arg(QCoreApplication::applicationPid());
    }
};

TEST_F(DialogosWhatsApp, ValidadorDoCampo)
{
    // Lives outside the loop because the object is kept from one case to the next: its existence
    // under NomeServidor is what makes Falabox count as connected.
    TObjetoNomeado servidor;
    struct Caso { const char* texto; bool copia; bool aberto; TTipoDialogo nivel; bool libera; const char* msg; };
    // The second and third cases type the same number with the object open; only copia differs,
    // and it wins, turning tdSucesso into tdAviso. Ten digits are enough to release the button,
    // six are not.
    const Caso casos[] = {
        {"", false, false, tdInfo, false, "Informe o DDD e o número, somente números."},
        {"48999998888", true, true, tdAviso, true, "Sem o servidor - entra na fila e sai quando ele voltar."},
        {"48999998888", false, true, tdSucesso, true, "Falabox conectado - a mensagem sai em instantes."},
        {"4899998888", false, false, tdAviso, true, "Falabox fechado - entra na fila e sai quando abrir."},
        {"489999", false, false, tdAviso, false, "Número incompleto - ex.: 48999998888"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.msg);
        naCopia = c.copia;
        // Created only when not already held, since the second and third cases both want it open
        // and follow each other.
        if (c.aberto && !servidor.Criado())
            ASSERT_TRUE(servidor.Criar(AmbienteWhatsApp().NomeServidor));
        if (!c.aberto)
            servidor.Fechar();
        TEstadoCampo e;
        // Starts as the opposite of the expected value, so a validator that leaves Libera
        // untouched fails the case.
        e.Libera = !c.libera;
        TDialogosWhatsApp::ValidarFoneDigitado(S(c.texto), e);
        EXPECT_EQ(e.Nivel, c.nivel);
        EXPECT_EQ(e.Libera, c.libera);
        EXPECT_EQ(e.Texto, S(c.msg));
    }
}

TEST_F(DialogosWhatsApp, PedirNumeroAbreSemO55)
{
    QString inicial, ok, destaque;
    // Starts true, so the EXPECT_FALSE at the end holds only if the responder ran and saw the
    // button disabled.
    bool liberadoIncompleto = true;
    Responder r([&](TFormDialogo* f) {
        ASSERT_NE(f->Campo(), nullptr);
        inicial = f->Campo()->text();
        ok = f->BotaoOk()->Caption();
        destaque = Textos(f);
        f->Campo()->clear();
        // Leaves 489999 in the field, six digits, which is incomplete. The 8888 typed next makes
        // it 4899998888, ten digits, and Return is then accepted.
        Digitar(f, S("(48) 9999-")); // the marks are not taken
        liberadoIncompleto = f->BotaoOk()->isEnabled();
        Digitar(f, S("8888"));
        Tecla(f, Qt::Key_Return);
    });
    // The 55 is taken off the number offered, and the number returned does not carry it either.
    EXPECT_EQ(TDialogosWhatsApp::PedirNumero(S("Enviar pedido por WhatsApp"), S("5548999998888"), S("MARIA")),
              S("4899998888"));
    EXPECT_EQ(inicial, S("48999998888"));
    EXPECT_TRUE(ok.endsWith(S("Enviar"))) << ok.toStdString();
    EXPECT_TRUE(destaque.contains(S("MARIA")) && destaque.contains(S("WhatsApp do cliente"))) << destaque.toStdString();
    EXPECT_FALSE(liberadoIncompleto);
}

TEST_F(DialogosWhatsApp, PerguntarEEnviar)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(S("Pedido 0001.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF pedido");
    // Closed before the dialogs are used, so the whole content is on disk when the PDF is read for
    // the queue.
    f.close();
    auto enviar = [&] {
        return TDialogosWhatsApp::PerguntarEEnviar(S("Enviar pedido por WhatsApp"), S("(48) 99999-8888"), S("Segue o pedido"),
                                                   pdf, S("VENDA"), S("  JOSÉ  "), S("LOJA"));
    };
    // Cancelled: nothing queued, no message. (No Falabox folder: the not-installed warning comes
    // only once the number is confirmed.)
    {
        Responder r([](TFormDialogo* f) { Tecla(f, Qt::Key_Escape); });
        EXPECT_FALSE(enviar());
        EXPECT_TRUE(r.Viu());
    }
    EXPECT_EQ(linhas(), 0);

    // Confirmed: the not-installed warning, then the row with the PDF.
    {
        // Two dialogs come up within one call. Each responder has a filter on Campo(), so the
        // number dialog and the warning are answered separately.
        Responder numero([](TFormDialogo* f) { Tecla(f, Qt::Key_Return); },
                         [](TFormDialogo* f) { return f->Campo() != nullptr; });
        Responder aviso([](TFormDialogo* f) { Tecla(f, Qt::Key_Return); },
                        [](TFormDialogo* f) { return f->Campo() == nullptr; });
        EXPECT_TRUE(enviar());
    }
    // The number typed with marks is stored as digits with 55 in front and @c.us behind, while the
    // name keeps its outer spaces.
    const LinhaZap l = ultima();
    EXPECT_EQ(l.fone, S("5548999998888@c.us"));
    EXPECT_EQ(l.nome, S("  JOSÉ  "));
    EXPECT_EQ(l.bytes, QByteArray("%PDF pedido"));
    EXPECT_TRUE(l.confere);

    // A failed queueing: the warning titled as given, False.
    Executar(direto, S("create exception EX_FILA 'fila fechada'"));
    // From here on an insert into MENSAGEM_ZAP raises EX_FILA, so the failure comes from the
    // database itself. The exception has to exist before the trigger that names it.
    Executar(direto, S("create trigger TR_FILA for MENSAGEM_ZAP before insert as begin exception EX_FILA; end"));
    QString textoFalha;
    {
        Responder numero([](TFormDialogo* f) { Tecla(f, Qt::Key_Return); },
                         [](TFormDialogo* f) { return f->Campo() != nullptr; });
        // Filters on the failure text as well as on the missing field, because the not-installed
        // warning has no field either and is left to the responder below.
        Responder avisos([&](TFormDialogo* f) {
            const QString t = Textos(f);
            if (t.contains(S("Não foi possível")))
                textoFalha = t;
            Tecla(f, Qt::Key_Return);
        }, [](TFormDialogo* f) { return f->Campo() == nullptr && Textos(f).contains(S("Não foi possível")); });
        Responder instalado([](TFormDialogo* f) { Tecla(f, Qt::Key_Return); },
                            [](TFormDialogo* f) { return Textos(f).contains(S("não foi encontrado")); });
        EXPECT_FALSE(enviar());
    }
    EXPECT_TRUE(textoFalha.contains(S("Enviar pedido por WhatsApp"))) << textoFalha.toStdString();
    EXPECT_TRUE(textoFalha.contains(S("Motivo: ErroBanco: "))) << textoFalha.toStdString();
    // Still the one row of the confirmed sending; the refused insert left nothing behind.
    EXPECT_EQ(linhas(), 1);
}

TEST_F(DialogosWhatsApp, GarantirServidor)
{
    // The same path is expected in the warning's text and is where the script is written later.
    const QString esperado = TWhatsApp::CaminhoServidor();
    QString aviso;
    {
        Responder r([&](TFormDialogo* f) {
            aviso = Textos(f);
            Tecla(f, Qt::Key_Return);
        });
        EXPECT_FALSE(TDialogosWhatsApp::GarantirServidor());
    }
    EXPECT_TRUE(aviso.contains(S("WhatsApp")));
    EXPECT_TRUE(aviso.contains(S("O Falabox não foi encontrado nesta instalação.\n\nEsperado em:\n") + esperado
                               + S("\n\nAs mensagens ficam na fila até ele ser instalado.")))
        << aviso.toStdString();

    // The fake messaging program writes its working folder down; the real launcher starts it.
    AmbienteWhatsApp().IniciarPrograma = ambienteOriginal.IniciarPrograma;
    ASSERT_TRUE(QDir(pasta->caminho()).mkdir(S("Falabox")));
    QFile script(esperado);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The folder is written to a temporary name and then renamed, so once iniciado.txt exists its
    // content is complete and the waiting loop cannot read half a line.
    script.write("#!/bin/sh\npwd > ../iniciado.txt.tmp && mv ../iniciado.txt.tmp ../iniciado.txt\n");
    // Closed before it is started: the text must be on disk, and Linux refuses to run a file that
    // is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(TDialogosWhatsApp::GarantirServidor());
    const QString marca = pasta->arquivo(S("iniciado.txt"));
    // The program runs as a process of its own, so the marker is polled for: 500 rounds of 20 ms,
    // about ten seconds at most.
    for (int i = 0; i < 500 && !QFile::exists(marca); ++i)
        QThread::msleep(20);
    QFile lido(marca);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly)) << "the fake Falabox did not run";
    // Both sides are made canonical, because pwd and the test may spell the same folder
    // differently when a symbolic link is on the way.
    EXPECT_EQ(QDir(QString::fromLocal8Bit(lido.readAll().trimmed())).canonicalPath(),
              QDir(pasta->arquivo(S("Falabox"))).canonicalPath());

    // Running: nothing started, nothing said.
    QFile::remove(marca);
    TObjetoNomeado servidor;
    ASSERT_TRUE(servidor.Criar(AmbienteWhatsApp().NomeServidor));
    EXPECT_TRUE(TDialogosWhatsApp::GarantirServidor());
    // Gives a program started by mistake time to write the marker, which was removed above;
    // without the pause the check could pass too early.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(marca));
}

TEST_F(DialogosWhatsApp, PerguntarDestino)
{
    struct Caso { int botao; TDestinoDocumento destino; };
    // Closing the dialog with Escape must give the same answer as the Cancelar button, so -1 and 2
    // share one result.
    const Caso casos[] = {
        {0, TDestinoDocumento::ddImprimir},
        {1, TDestinoDocumento::ddWhatsApp},
        {2, TDestinoDocumento::ddCancelar},
        {-1, TDestinoDocumento::ddCancelar}, // closed
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.botao);
        QStringList legendas;
        QString textos;
        // Starts at a value that is not expected, so the 0 checked below must have come from the
        // dialog.
        int padrao = -2;
        Responder r([&](TFormDialogo* f) {
            for (TBotaoBS* b : f->Botoes())
                legendas.append(b->Caption());
            textos = Textos(f);
            padrao = f->TagPadrao();
            if (c.botao < 0)
                Tecla(f, Qt::Key_Escape);
            else
                QTest::mouseClick(f->Botoes()[c.botao], Qt::LeftButton, {}, QPoint(20, 20));
        });
        EXPECT_EQ(TDialogosWhatsApp::PerguntarDestino(S("Cupom"), S("O que fazer com o cupom?")), c.destino);
        EXPECT_EQ(legendas, (QStringList{S("Imprimir"), S("Enviar pelo Falabox"), S("Cancelar")}));
        EXPECT_EQ(padrao, 0);
        EXPECT_TRUE(textos.contains(S("Imprimir sai na impressora do caixa, como de costume; o Falabox manda o "
                                      "documento em PDF para o WhatsApp do cliente.")));
    }
}

} // namespace
