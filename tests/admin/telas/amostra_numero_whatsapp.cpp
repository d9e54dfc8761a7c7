// Renders the WhatsApp number dialog in its three colours to PNG files in the folder given
// (default: the current one) for a look by eye; not a test.

#include "admin/telas/uDialogosWhatsApp.h"
#include "platform/os/ObjetoNomeado.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uGanchoErro.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>

using namespace kalvo;

namespace {

// Shows the number dialog three times and saves a picture of each. A dialog call returns only once
// its dialog is closed, so Fotografar has to come before each PedirNumero: it leaves a timer
// running that finds the modal dialog, fills it in, grabs it and rejects it, which lets main go
// on. The server name in AmbienteWhatsApp() and the named object created before the last picture
// set the conditions for the three messages.
QString pasta;

// Types the text into the next dialog, grabs it, then closes it.
void Fotografar(const QString& nome, const QString& texto)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, nome, texto] {
        // While no dialog with an input field is the active modal widget, this tick does nothing
        // and the next one, 20 ms later, looks again.
        auto* f = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget());
        if (!f || !f->Campo())
            return;
        timer->stop();
        timer->deleteLater();
        f->Campo()->setText(texto);
        f->Validar();
        f->grab().save(pasta + nome + QStringLiteral(".png"));
        f->reject();
    });
    timer->start(20);
}

} // namespace

int main(int argc, char** argv)
{
    TAplicacao app(argc, argv);
    pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') : QString();
    QMainWindow principal;
    principal.setCentralWidget(new QLabel(QStringLiteral("Fechamento da venda")));
    principal.resize(900, 700);
    principal.show();
    DefinirJanelaPrincipal(&principal);
    DefinirLegendaDosDialogos(QStringLiteral("Kalvo"));
    AmbienteWhatsApp().NaCopia = [] { return false; };
    // The process id keeps this name apart from others, so the second picture finds no object
    // under it and the third finds the one created just before.
    AmbienteWhatsApp().NomeServidor = QStringLiteral("Falabox-amostra-%1").arg(QCoreApplication::applicationPid());

    const QString titulo = QStringLiteral("Enviar pedido por WhatsApp");
    Fotografar(QStringLiteral("whatsapp_numero_info"), QString());
    TDialogosWhatsApp::PedirNumero(titulo, QString(), QStringLiteral("MARIA DA SILVA"));
    Fotografar(QStringLiteral("whatsapp_numero_aviso"), QStringLiteral("48999998888"));
    TDialogosWhatsApp::PedirNumero(titulo, QString(), QStringLiteral("MARIA DA SILVA"));
    TObjetoNomeado servidor;
    servidor.Criar(AmbienteWhatsApp().NomeServidor);
    Fotografar(QStringLiteral("whatsapp_numero_sucesso"), QStringLiteral("48999998888"));
    TDialogosWhatsApp::PedirNumero(titulo, QStringLiteral("5548999998888"), QStringLiteral("MARIA DA SILVA"));
    return 0;
}
