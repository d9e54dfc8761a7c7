/*
 * Start-up steps that follow the creation of the application object: desktop identity first, then
 * Qt's translation, then a write test of the program folder. A missing translation only logs a
 * warning, while a folder that cannot be written stops the program.
 */
#include "app/uIdentidadeDoPrograma.h"

#include "app/uPartida.h"
#include "base/Programa.h"
#include "log/uLogOperacao.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace kalvo {

namespace {
const QString kSistema = QStringLiteral("Sistema");
}

void DefinirIdentidadeDoPrograma(const QString& aNomeDoExecutavel, const QString& aVersao)
{
    QCoreApplication::setApplicationName(aNomeDoExecutavel);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvant"));
    QCoreApplication::setApplicationVersion(aVersao);
    // Wayland's app id and the task bar's match with the menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("kalvo"));
    // One icon holds four sizes, from kalvo-16.png to kalvo-256.png, so Qt can pick a fitting one
    // for each place.
    QIcon icone;
    for (const char* tamanho : {"16", "32", "48", "256"})
        icone.addFile(QStringLiteral(":/kalvo/icones/kalvo-%1.png").arg(QLatin1String(tamanho)));
    QApplication::setWindowIcon(icone);
}

bool CarregarTraducaoDoQt()
{
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Owned by the application: it must outlive every window.
    auto* traducao = new QTranslator(QCoreApplication::instance());
    if (!traducao->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        pasta)) {
        // It was never installed, and as a child of the application it would otherwise stay in
        // memory until the exit.
        delete traducao;
        LogAviso(kSistema, QStringLiteral("traducao do Qt"),
                 QStringLiteral("qtbase_pt_BR nao encontrada em %1: textos do Qt em ingles (pacote "
                                "qt6-translations-l10n)")
                     .arg(pasta));
        return false;
    }
    // Installed only after a successful load, and before the start-up creates any window, so their
    // texts come out translated.
    QCoreApplication::installTranslator(traducao);
    LogInfo(kSistema, QStringLiteral("traducao do Qt"), traducao->filePath());
    return true;
}

bool ConferirPastaDoPrograma()
{
    const QString pasta = PastaDoPrograma();
    const QString motivo = MotivoDaPastaDoPrograma();
    // An empty text means the write test passed; otherwise it holds the cause, shown to the
    // operator along with how the folder was chosen.
    const QString erro = ErroAoGravarNaPasta(pasta);
    if (erro.isEmpty()) {
        LogInfo(kSistema, QStringLiteral("pasta do programa"), pasta + QStringLiteral(" | ") + motivo);
        return true;
    }
    // The log lives in that folder: the standard error keeps the technical line.
    std::fprintf(stderr, "kalvo: pasta do programa %s sem gravacao (%s): %s\n", pasta.toLocal8Bit().constData(),
                 motivo.toLocal8Bit().constData(), erro.toLocal8Bit().constData());
    // Flushed now because the box below can wait for the operator, and the line should be out by
    // then.
    std::fflush(stderr);
    CaixaDaPlataforma(tcErro, QStringLiteral("Pasta do programa"),
                      QStringLiteral("O Kalvo não consegue gravar na pasta do programa:\n\n%1\n\nMotivo: %2.\n"
                                     "Pasta escolhida por: %3.\n\n"
                                     "As configurações, os registros (logs) e a cópia local do banco ficam nessa "
                                     "pasta. Dê a este usuário permissão de gravação nela, ou escolha outra pasta "
                                     "pela variável KALVO_HOME.")
                          .arg(pasta, erro, motivo));
    // The caller then exits with code 1, before taking the instance lock or opening the database.
    return false;
}

} // namespace kalvo
