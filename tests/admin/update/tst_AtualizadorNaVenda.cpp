// The updater at the sale screen's opening and closing, in a program folder of its own: the
// housekeeping, the version handed to the sink, the background check only when online, and the
// waiting package installed at closing only when the executable may be replaced now.

#include "admin/update/uAtualizador.h"
#include "admin/update/uAtualizadorNaVenda.h"
#include "log/uLogOperacao.h"

#include "PastaDoProgramaDeTeste.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// The running test binary's own file name. The fixture writes plain text files under this name in
// the test's program folder, so they play the installed program and the running binary stays
// untouched.
QString Exe()
{
    return QFileInfo(CaminhoDoExecutavel()).fileName();
}

// LigacoesAtualizador() is shared by the whole process and its callbacks capture this fixture, so
// SetUp fills it and TearDown empties it; otherwise a later test could call into a destroyed
// object.
class AtualizadorNaVenda : public teste::PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        a = std::make_unique<TAtualizador>();
        // Reads the member at call time, so a test may change versao after SetUp and the next
        // reading sees the new text.
        a->DefinirLeitorDaVersao([this] { return TVersao::DoTexto(versao); });
        LigacoesAtualizador().GravarVersao = [this](const QString& texto) { gravadas << texto; };
        // No address: a check that starts prepares its reading, then ends idle.
        LigacoesAtualizador().PrepararEndereco = [this] {
            // Counted in the outer function, when a check prepares its address; the inner one only
            // yields that address later.
            ++verificacoes;
            return [] { return QString(); };
        };
    }
    void TearDown() override
    {
        // The updater goes before the callbacks and the folder it works with.
        a.reset();
        LigacoesAtualizador() = {};
        PastaDoProgramaDeTeste::TearDown();
    }
    // Old executable in place, new one waiting. The _pacote.ok marker, which holds the version, is
    // what makes the package count as ready.
    void PacotePronto()
    {
        Gravar(Pasta() + Exe(), "programa antigo");
        Gravar(TAtualizador::PastaPronta() + QStringLiteral("_pacote.ok"), "2.0.0.7");
        Gravar(TAtualizador::PastaPronta() + Exe(), "programa novo");
    }
    QString Log() const { return QString::fromUtf8(Ler(ArquivoDoLog(QStringLiteral("Atualizacao")))); }

    std::unique_ptr<TAtualizador> a;
    QString versao = QStringLiteral("1.5.0.3");
    QStringList gravadas;
    int verificacoes = 0;
};

TEST_F(AtualizadorNaVenda, AberturaLimpaRegistraEVerificaSoOnline)
{
    Gravar(Pasta() + Exe() + QStringLiteral(".old"), "sobra");
    AtualizarAoAbrirAVenda(*a, true);
    EXPECT_FALSE(QFileInfo::exists(Pasta() + Exe() + QStringLiteral(".old")));
    EXPECT_EQ(gravadas, QStringList{(Exe() + QStringLiteral(" 1.5.0.3")).left(40)});
    EXPECT_EQ(verificacoes, 0); // offline: no check

    AtualizarAoAbrirAVenda(*a, false);
    // The check runs in the background, so the counter and the log are read only once it has
    // ended.
    ASSERT_TRUE(a->Esperar(30000));
    EXPECT_EQ(verificacoes, 1);
    EXPECT_EQ(gravadas.size(), 2); // at every opening, changed or not
    EXPECT_TRUE(Log().contains(QStringLiteral("sem URL configurada - nada a fazer")));
}

TEST_F(AtualizadorNaVenda, VersaoDoTerminalCortadaEmQuarenta)
{
    versao = QStringLiteral("65535.65535.65535.65535");
    a->RegistrarVersaoDoTerminal();
    ASSERT_EQ(gravadas.size(), 1);
    const QString inteira = Exe() + QStringLiteral(" 65535.65535.65535.65535");
    // Keeps the case meaningful: the version with its blank takes 24 characters, so the name needs
    // at least 17 for the cut at 40 to remove something.
    ASSERT_GT(inteira.size(), 40);
    EXPECT_EQ(gravadas[0], inteira.left(40));

    // A sink that fails is a warning, never the screen's failure.
    LigacoesAtualizador().GravarVersao = [](const QString&) { throw std::runtime_error("servidor fora"); };
    a->RegistrarVersaoDoTerminal();
    EXPECT_TRUE(Log().contains(QStringLiteral("registrar versao | servidor fora"))) << Log().toStdString();
}

TEST_F(AtualizadorNaVenda, FechamentoInstalaSoQuandoPodeTrocarOExecutavel)
{
    int perguntas = 0;
    const auto naCopiaComFila = [&](QString& motivo) {
        ++perguntas;
        motivo = QStringLiteral("1 gravacao(oes) ainda subindo para o servidor");
        return false;
    };
    const auto noServidor = [&](QString&) {
        ++perguntas;
        return true;
    };

    AtualizarAoFecharAVenda(*a, noServidor);
    EXPECT_EQ(perguntas, 0) << "sem pacote nada se pergunta";

    PacotePronto();
    AtualizarAoFecharAVenda(*a, naCopiaComFila);
    EXPECT_TRUE(Log().contains(
        QStringLiteral("versao nova fica para o proximo fechamento | 1 gravacao(oes) ainda subindo para o servidor")));
    EXPECT_EQ(Ler(Pasta() + Exe()), "programa antigo");
    EXPECT_TRUE(a->TemPacotePronto());

    AtualizarAoFecharAVenda(*a, noServidor);
    EXPECT_EQ(Ler(Pasta() + Exe()), "programa novo");
    EXPECT_FALSE(a->TemPacotePronto());
    // One refusal and one consent; the first closing had no package and asked nothing.
    EXPECT_EQ(perguntas, 2);
}

TEST_F(AtualizadorNaVenda, FechamentoQueNaoInstalaFicaNoLog)
{
    PacotePronto();
    Gravar(TAtualizador::PastaPronta() + QStringLiteral("_identidade.obrigatoria"), "1");
    // Without a question to ask, the installation is still attempted. It stops at the package
    // itself, because the marker demands an identity file that PacotePronto does not write.
    AtualizarAoFecharAVenda(*a, {});
    EXPECT_TRUE(Log().contains(QStringLiteral("nao aplicada no fechamento do Kalvo | Falta a identidade obrigatoria do "
                                              "pacote. Entregue a atualizacao novamente.")))
        << Log().toStdString();
    EXPECT_EQ(Ler(Pasta() + Exe()), "programa antigo");
}

} // namespace
