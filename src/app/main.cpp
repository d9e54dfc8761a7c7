// The kalvo executable.

#include "base/Programa.h"
#include "data/uEntregaConexao.h"
#include "shell/uLogOperacao.h"
#include "shell/uServicosShell.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>

namespace {

// Qt aborts when it cannot reach a display; tell the operator plainly instead.
bool temTela()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    using namespace kalvo;
    // The messaging program asks for the connection before anything else, and never gets a window.
    if (PediuConexaoFalabox(argc, argv))
        return EntregarConexaoAoFalabox();
    const QString exe = CaminhoDoExecutavel();
    const QString versao = VersaoDoArquivo(exe, true, false);
    if (!temTela()) {
        std::fprintf(stderr,
                     "Kalvo precisa de uma tela grafica e nenhuma foi encontrada (DISPLAY vazio).\n"
                     "Para rodar sem monitor: xvfb-run -a %s\n",
                     exe.toLocal8Bit().constData());
        LogErro(QStringLiteral("Sistema"), QStringLiteral("sem tela grafica"), QStringLiteral("DISPLAY vazio"));
        return 1;
    }

    QApplication app(argc, argv);
    LogInfo(QStringLiteral("Sistema"), QStringLiteral("programa iniciado"),
            QStringLiteral("versao %1 | exe %2 | pasta %3").arg(versao, exe, PastaDoPrograma()));

    QMainWindow janela;
    janela.setWindowTitle(QStringLiteral("Kalvo"));
    auto* aviso = new QLabel(QStringLiteral("Kalvo %1").arg(versao), &janela);
    aviso->setAlignment(Qt::AlignCenter);
    janela.setCentralWidget(aviso);
    janela.resize(1024, 700);
    janela.show();
    const int codigo = app.exec();
    LogInfo(QStringLiteral("Sistema"), QStringLiteral("programa encerrado"), QStringLiteral("codigo %1").arg(codigo));
    return codigo;
}
