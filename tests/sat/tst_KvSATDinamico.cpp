/*
 * Drives the two dynamic backends, cdecl and stdcall, against real shared libraries whose paths
 * come from environment variables. Before loading, the fixture exports the paths of a script file,
 * from which the library takes its replies, and of a diary file, where it notes the calls it gets.
 * A test writes the script with Roteiro, calls the backend and compares the reply and the diary.
 * Session number, activation code and library name come from dono, so changing its fields affects
 * the calls that follow.
 */
#include "DonoDeTeste.h"
#include "sat/backends/KvSATDinamico.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace kalvo;
using kalvo::teste::DonoDeTeste;

namespace {

// An unset variable gives a null string, so the environment has to define the paths before these
// tests run.
QString Biblioteca(const char* variavel) { return qEnvironmentVariable(variavel); }

class SatFalso : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(pasta.isValid());
        roteiro = pasta.filePath(QStringLiteral("roteiro.txt"));
        diario = pasta.filePath(QStringLiteral("diario.txt"));
        // These variables belong to the process; TearDown removes them so that later tests do not
        // inherit paths into a deleted folder.
        qputenv("KALVO_SAT_ROTEIRO", QFile::encodeName(roteiro));
        qputenv("KALVO_SAT_DIARIO", QFile::encodeName(diario));
        dono.nomeDLL = Biblioteca("KALVO_SAT_FALSO");
    }
    void TearDown() override
    {
        qunsetenv("KALVO_SAT_ROTEIRO");
        qunsetenv("KALVO_SAT_DIARIO");
    }
    void Roteiro(const QByteArray& texto)
    {
        QFile f(roteiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    // One entry per call received. A missing file means that no call was made. The last line ends
    // in a newline, so split leaves an empty piece at the end, which is dropped.
    QList<QByteArray> Diario()
    {
        QFile f(diario);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> linhas = f.readAll().split('\n');
        if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
        return linhas;
    }
    // Message of the EKvSATErro that f throws, or empty text if it throws nothing. Other
    // exceptions pass through and fail the test.
    static QString Erro(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EKvSATErro& e) {
            return e.mensagem();
        }
        return {};
    }

    QTemporaryDir pasta;
    QString roteiro, diario;
    DonoDeTeste dono;
};

std::unique_ptr<TKvSATDinamico> Novo(DonoDeTeste& dono, bool cdecl_)
{
    if (cdecl_) return std::make_unique<TKvSATDinamico_cdecl>(dono);
    return std::make_unique<TKvSATDinamico_stdcall>(dono);
}

TEST_F(SatFalso, ModelosEComandos)
{
    // The library replaces {sessao} with the session number of the call. The \xe7 and \xe3 escapes
    // are single Latin-1 bytes, which would not be valid UTF-8.
    Roteiro("EnviarDadosVenda={sessao}|06000|0000|Emitido com sucesso|0||AAAA\n"
            "ConsultarSAT={sessao}|08000|SAT em opera\xe7\xe3o\n");
    for (bool cdecl_ : {true, false}) {
        SCOPED_TRACE(cdecl_);
        // Without this the second pass would find the calls of the first in its diary.
        QFile::remove(diario);
        auto sat = Novo(dono, cdecl_);
        EXPECT_EQ(sat->ModeloStr(), cdecl_ ? QStringLiteral("Emulador_SAT_Dinamico_cdecl")
                                            : QStringLiteral("Emulador_SAT_Dinamico"));
        sat->Inicializar();
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(sat->FuncaoVinculada(i)) << TKvSATDinamico::Nomes[std::size_t(i)];
        dono.sessao = 0;
        const QByteArray primeira = sat->EnviarDadosVenda("<CFe/>");
        EXPECT_EQ(primeira, QByteArray("0|06000|0000|Emitido com sucesso|0||AAAA"));
        dono.sessao = 42;
        // Latin-1 bytes of the device come back as they are; the component converts them.
        EXPECT_EQ(sat->ConsultarSAT(), QByteArray("42|08000|SAT em opera\xe7\xe3o"));
        // The first reply must survive the next call, so it cannot be a view on a buffer that the
        // library reuses.
        EXPECT_EQ(primeira, QByteArray("0|06000|0000|Emitido com sucesso|0||AAAA"));
        sat->EnviarDadosVenda("");
        dono.codigo = "";
        sat->TrocarCodigoDeAtivacao("", 1, "novo");
        dono.codigo = "123456";
        sat->TrocarCodigoDeAtivacao("emerg", 2, "n2");
        sat->AtivarSAT(1, "11222333000181", 35);
        sat->ConsultarNumeroSessao(77);
        // The single new code reaches the library twice, as novo|novo. With both the argument and
        // the configured code empty, the second field stays empty. In the last line, 42 is the
        // session of the call itself and 77 the session asked about.
        EXPECT_EQ(Diario(), (QList<QByteArray>{
                                "EnviarDadosVenda|0|123456|<CFe/>",
                                "ConsultarSAT|42",
                                "EnviarDadosVenda|42|123456|",
                                "TrocarCodigoDeAtivacao|42||1|novo|novo",
                                "TrocarCodigoDeAtivacao|42|emerg|2|n2|n2",
                                "AtivarSAT|42|1|123456|11222333000181|35",
                                "ConsultarNumeroSessao|42|123456|77",
                            }));
        sat->DesInicializar();
        for (int i = 0; i < 16; ++i) EXPECT_FALSE(sat->FuncaoVinculada(i));
        EXPECT_FALSE(sat->BibliotecaCarregada());
        sat->Inicializar(); // binds again
        EXPECT_TRUE(sat->FuncaoVinculada(11));
    }
}

// An empty current code is replaced by the configured one, so 123456 arrives in its place.
TEST_F(SatFalso, TrocarCodigoVazioPassaOConfigurado)
{
    auto sat = Novo(dono, true);
    sat->Inicializar();
    sat->TrocarCodigoDeAtivacao("", 1, "novo");
    ASSERT_EQ(Diario().size(), 1);
    EXPECT_EQ(Diario()[0], QByteArray("TrocarCodigoDeAtivacao|0|123456|1|novo|novo"));
}

TEST_F(SatFalso, FalhasDeVinculacao)
{
    struct Caso { QString biblioteca; QString erro; bool carregada; };
    // This library opens but lacks EnviarDadosVenda, so binding fails after loading, unlike the
    // first case, where there is no file to load.
    const QString semVenda = Biblioteca("KALVO_SAT_FALSO_SEM_VENDA");
    const Caso casos[] = {
        {QStringLiteral("/nao/ha/libsat.so"), QStringLiteral("Arquivo não encontrado: /nao/ha/libsat.so"), false},
        {semVenda, QStringLiteral("Erro ao carregar a função: EnviarDadosVenda na Biblioteca: ") + semVenda, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.biblioteca.toStdString());
        dono.nomeDLL = c.biblioteca;
        auto sat = Novo(dono, true);
        EXPECT_EQ(Erro([&] { sat->Inicializar(); }), c.erro);
        // A failed binding releases the library and clears every entry point.
        EXPECT_EQ(sat->BibliotecaCarregada(), c.carregada);
        for (int i = 0; i < 16; ++i) EXPECT_FALSE(sat->FuncaoVinculada(i));
    }
}

// ConsultarUltimaSessaoFiscal may be absent: Inicializar still succeeds, and the error comes on
// the first use, before anything reaches the library, as the empty diary shows.
TEST_F(SatFalso, SemUltimaSessaoFiscal)
{
    dono.nomeDLL = Biblioteca("KALVO_SAT_FALSO_SEM_ULTIMA");
    auto sat = Novo(dono, false);
    sat->Inicializar();
    EXPECT_TRUE(sat->FuncaoVinculada(11));
    EXPECT_EQ(Erro([&] { sat->ConsultarUltimaSessaoFiscal(); }),
              QStringLiteral("Erro ao carregar a função: ConsultarUltimaSessaoFiscal na Biblioteca: ") + dono.nomeDLL);
    EXPECT_TRUE(Diario().isEmpty());
}

TEST_F(SatFalso, NomeMudadoAindaLiberaABibliotecaCarregada)
{
    auto sat = Novo(dono, true);
    sat->Inicializar();
    // Release has to act on the library that was loaded, not on the name configured at that
    // moment.
    dono.nomeDLL = QStringLiteral("/outro/libsat.so");
    sat->DesInicializar();
    EXPECT_FALSE(sat->BibliotecaCarregada());
    dono.nomeDLL = Biblioteca("KALVO_SAT_FALSO");
    sat->Inicializar();
    EXPECT_TRUE(sat->BibliotecaCarregada());
}

} // namespace
