// What the start-up gives the desktop and Qt: the program's identity and icon, Qt's own texts in
// Portuguese, and the program folder it checks before anything else.

#include "app/uIdentidadeDoPrograma.h"
#include "base/Programa.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kalvo;

namespace {

// The text as the operator reads it: no accelerator mark, no shortcut after the tab.
QString Legivel(QString texto)
{
    // Keeps only what stands before the first tab, so "&Copiar\tCtrl+C" becomes "&Copiar" here and
    // "Copiar" on the next line; a text without a tab passes whole.
    texto = texto.section(u'\t', 0, 0);
    texto.remove(u'&');
    return texto;
}

// The path is joined without a separator, so pasta must end in a slash. A log that cannot be
// opened gives an empty text, which makes the caller's contains() fail instead of stopping the
// test.
QString LogDoSistema(const QString& pasta)
{
    QFile f(pasta + QStringLiteral("logs/%1/Sistema.log").arg(QDate::currentDate().toString(Qt::ISODate)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(TraducaoDoQt, MenuDoCampoEBotoesEmPortugues)
{
    // Stops the test on failure, since every text compared below depends on this translation, and
    // comes before the menu is built because the menu takes its texts on creation.
    ASSERT_TRUE(CarregarTraducaoDoQt()) << "qt6-translations-l10n is missing";

    QLineEdit campo;
    campo.setText(QStringLiteral("abc"));
    // The caller owns this menu. Being declared after campo, it is destroyed first, while the
    // field it came from still exists.
    const std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
    QStringList textos;
    for (const QAction* acao : menu->actions())
        if (!acao->isSeparator())
            textos << Legivel(acao->text());
    EXPECT_EQ(textos, QStringList({QStringLiteral("Desfazer"), QStringLiteral("Refazer"), QStringLiteral("Recortar"),
                                   QStringLiteral("Copiar"), QStringLiteral("Colar"), QStringLiteral("Excluir"),
                                   QStringLiteral("Selecionar tudo")}));

    // The standard buttons of Qt's own dialogs (file, print) come from the same translation.
    QDialogButtonBox caixa(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(Legivel(caixa.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Cancelar"));
    EXPECT_EQ(Legivel(caixa.button(QDialogButtonBox::Save)->text()), QStringLiteral("Salvar"));
}

TEST(IdentidadeDoPrograma, NomeVersaoEntradaDoMenuEIcone)
{
    DefinirIdentidadeDoPrograma(QStringLiteral("kalvo-caixa2"), QStringLiteral("1.4.2.17"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("kalvo-caixa2"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.4.2.17"));
    // The desktop file name does not follow the application name: "kalvo-caixa2" above still gives
    // "kalvo" here.
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("kalvo"));
    // Built into the program: a missing resource leaves the window without an icon, silently.
    const QList<QSize> tamanhos = QApplication::windowIcon().availableSizes();
    for (int lado : {16, 32, 48, 256})
        EXPECT_TRUE(tamanhos.contains(QSize(lado, lado))) << lado;
}

TEST(PastaDoProgramaNaPartida, DizQualPastaEPorQueOuRecusaSemGravacao)
{
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    qputenv("KALVO_CAIXAS_NA_SAIDA", "1");

    // The test never creates "loja", so a log readable inside it shows that the folder was made on
    // the way. The closing slash is what LogDoSistema needs.
    const QString pasta = raiz.filePath(QStringLiteral("loja")) + u'/';
    DefinirPastaDoPrograma(pasta);
    EXPECT_TRUE(ConferirPastaDoPrograma());
    EXPECT_TRUE(LogDoSistema(pasta).contains(QStringLiteral("pasta do programa | ") + pasta
                                             + QStringLiteral(" | definida pelo programa")))
        << LogDoSistema(pasta).toStdString();

    // An ordinary file takes the place of a parent folder, so nothing can be created under
    // "arquivo/loja", whatever rights the user running the test has.
    QFile arquivo(raiz.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    const QString semGravacao = raiz.filePath(QStringLiteral("arquivo/loja")) + u'/';
    DefinirPastaDoPrograma(semGravacao);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ConferirPastaDoPrograma());
    const QString erro = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(erro.contains(QStringLiteral("[Pasta do programa] O Kalvo não consegue gravar na pasta do programa:\n\n")
                              + semGravacao + QStringLiteral("\n\nMotivo: a pasta não existe.")))
        << erro.toStdString();
    // The folder and the environment variable belong to the whole process and raiz is deleted on
    // return, so both are taken back before other tests run.
    DefinirPastaDoPrograma({});
    qunsetenv("KALVO_CAIXAS_NA_SAIDA");
}
