// The kalvo executable.

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/uEntregaConexao.h"
#include "shell/theme/uJanelaTema.h"
#include "shell/uGanchoErro.h"
#include "shell/uLigacoesTema.h"
#include "shell/uLogOperacao.h"
#include "shell/uServicosShell.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>
#include <memory>

namespace {

// Qt aborts when it cannot reach a display; tell the operator plainly instead.
bool temTela()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

static int Executar(int argc, char** argv)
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

    TAplicacao app(argc, argv);
    InstalarGanchoErro();
    LogInfo(QStringLiteral("Sistema"), QStringLiteral("programa iniciado"),
            QStringLiteral("versao %1 | exe %2 | pasta %3").arg(versao, exe, PastaDoPrograma()));

    QMainWindow janela;
    janela.setWindowTitle(QStringLiteral("Kalvo"));
    auto* aviso = new QLabel(QStringLiteral("Kalvo %1").arg(versao), &janela);
    aviso->setAlignment(Qt::AlignCenter);
    janela.setCentralWidget(aviso);
    janela.resize(1024, 700);
    DefinirJanelaPrincipal(&janela);
    janela.show();
    const int codigo = app.exec();
    LogInfo(QStringLiteral("Sistema"), QStringLiteral("programa encerrado"), QStringLiteral("codigo %1").arg(codigo));
    return codigo;
}

// A failure that escapes the start-up is logged and shown, never a silent exit; the window
// needs an application object, and the program's own may be gone with the unwinding.
static int FalhouNaPartida(const std::exception& erro, int argc, char** argv)
{
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance() && temTela())
        app = std::make_unique<QApplication>(argc, argv);
    return kalvo::FalhaNaPartida(erro);
}

int main(int argc, char** argv)
{
    kalvo::LigarTema();
    try {
        return Executar(argc, argv);
    } catch (const kalvo::EAbort&) {
        return 0; // a silent stop asked for on the way up
    } catch (const std::exception& erro) {
        return FalhouNaPartida(erro, argc, argv);
    } catch (...) {
        return FalhouNaPartida(kalvo::Exception(QStringLiteral("Falha desconhecida na partida do sistema.")), argc, argv);
    }
}
