// The updater's rules without the network: versions, the manifest's address, its reading, the
// redirect rules, the percentage and the state texts.

#include "admin/update/uAtualizador.h"
#include "admin/update/uAtualizadorHttp.h"
#include "admin/update/uAtualizadorManifesto.h"
#include "admin/update/uAtualizadorVersao.h"
#include "base/Programa.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// 64 hexadecimal digits in lower case. The manifest tests send it as it is, in upper case, or with
// one character spoiled.
const char* const kSha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Parsing never fails: whatever the text, four numbers come out, absent or unreadable parts as 0
// and parts above 65535 as 65535. So "1.70000.3" gives 1.65535.3.0, and the part after the clamped
// one is still read.
TEST(VersaoDoAtualizador, DoTexto)
{
    struct Caso { const char* texto; const char* completa; };
    const Caso casos[] = {
        {"1.4.2", "1.4.2.0"},
        {"v1.4.2.17", "1.4.2.17"},
        {" V2.1 ", "2.1.0.0"},
        {"1.x.3", "1.0.3.0"},         // unreadable counts 0
        {"1.70000.3", "1.65535.3.0"}, // clamped
        {"1.99999999999999999999999", "1.65535.0.0"},
        {"1.-2.3", "1.0.3.0"},
        {"1.2.3.4.5", "1.2.3.4"},     // a fifth part is ignored
        {"", "0.0.0.0"},
        {"vv1", "0.0.0.0"},           // only one "v" goes
    };
    for (const auto& c : casos) {
        // The rows share the same expectation line, so the trace is what names the row that
        // failed.
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TVersao::DoTexto(QString::fromLatin1(c.texto)).Completa(), QString::fromLatin1(c.completa));
    }
}

// The fourth number is left out of the order, so two builds of the same version compare equal and
// neither counts as newer.
TEST(VersaoDoAtualizador, ComparaSemOBuild)
{
    struct Caso { const char* a; const char* b; int esperado; };
    const Caso casos[] = {
        {"v2.1.0", "2.1.0.55", 0}, // not newer than the installed one
        {"1.2.3.4", "1.2.3.9", 0},
        {"1.2.4", "1.2.3.900", 1},
        {"1.10.0", "1.9.9", 1},
        {"2.0.0", "10.0.0", -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b);
        EXPECT_EQ(TVersao::DoTexto(QString::fromLatin1(c.a)).Compare(TVersao::DoTexto(QString::fromLatin1(c.b))), c.esperado);
    }
    // A version with nothing but a build counts as empty, by the same rule that ignores the build
    // when comparing.
    EXPECT_TRUE(TVersao::DoTexto(QStringLiteral("0.0.0.9")).Vazia());
    EXPECT_EQ(TVersao::DoTexto(QStringLiteral("3.2.1.7")).Texto(), QStringLiteral("3.2.1"));
}

// A file that carries no version and a file that does not exist give the same zero version, with
// no error for the caller to handle.
TEST(VersaoDoAtualizador, DoArquivoOuZero)
{
    QTemporaryDir dir;
    const QString semVersao = dir.filePath(QStringLiteral("kalvo"));
    QFile f(semVersao);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    EXPECT_EQ(TVersao::DoArquivo(semVersao).Completa(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(TVersao::DoArquivo(dir.filePath(QStringLiteral("nao-existe"))).Completa(), QStringLiteral("0.0.0.0"));
    // This test program carries 3.2.1.7, and so does the updater's default local version.
    EXPECT_EQ(TVersao::DoArquivo(CaminhoDoExecutavel()).Completa(), QStringLiteral("3.2.1.7"));
    DefinirPastaDoPrograma(dir.path()); // the check logs that it has no address
    TAtualizador a;
    // The state is read right after this call without a wait; with no address the check ends idle
    // again.
    a.VerificarAgora();
    EXPECT_EQ(a.VersaoLocal().Completa(), QStringLiteral("3.2.1.7"));
    EXPECT_EQ(a.Estado(), eaOciosa);
    // The program folder is a setting of the whole process, and this one is deleted when the test
    // ends.
    DefinirPastaDoPrograma({});
}

TEST(EnderecoDoManifesto, PeloEnderecoConfigurado)
{
    struct Caso { const char* endereco; const char* manifesto; };
    const Caso casos[] = {
        {"https://a.com/atualiza", "https://a.com/atualiza/versao.json"},
        {"https://a.com/atualiza/", "https://a.com/atualiza/versao.json"},
        {"https://a.com/atualiza/setup.zip", "https://a.com/atualiza/versao.json"},
        {"https://a.com", "https://a.com/versao.json"},
        {"https://a.com:8443", "https://a.com:8443/versao.json"},
        {"https://a.com/x/LATEST.JSON", "https://a.com/x/LATEST.JSON"},
        {"  https://a.com/atualiza  ", "https://a.com/atualiza/versao.json"},
        {"a.com/atualiza", "a.com/atualiza/versao.json"},
        {"a.com", ""}, // neither "://" nor "/"
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.endereco);
        EXPECT_EQ(UrlManifesto(QString::fromLatin1(c.endereco)), QString::fromLatin1(c.manifesto));
    }
}

// Builds a manifest from raw JSON values, so a text has to bring its own quotes. That lets a test
// send the size as the text "10" instead of the number 10. A null pointer leaves the field out
// altogether.
QByteArray Manifesto(const char* versao, const char* arquivo, const char* tamanho, const char* sha)
{
    QByteArray j = "{";
    auto campo = [&j](const char* nome, const char* valor) {
        if (!valor)
            return;
        // Only the opening brace is there while the size is 1, so the first field written gets no
        // comma, whichever field that is.
        if (j.size() > 1)
            j += ',';
        j += QByteArray("\"") + nome + "\":" + valor;
    };
    campo("versao", versao);
    campo("arquivo", arquivo);
    campo("tamanho", tamanho);
    campo("sha256", sha);
    return j + "}";
}

// Checks run in the order version, file, size, hash, and the first that fails gives the message.
// Each row mends what the previous refusal complained about, while later fields may still be
// wrong.
TEST(LeituraDoManifesto, RecusasNaOrdem)
{
    const QByteArray sha = QByteArray("\"") + kSha + "\"";
    struct Caso { QByteArray texto; const char* erro; };
    const Caso casos[] = {
        {"[1,2]", "O servidor respondeu, mas o conteúdo não é um manifesto válido."},
        {"<html>", "O servidor respondeu, mas o conteúdo não é um manifesto válido."},
        // Everything wrong: the version is told first, then each in its turn.
        {Manifesto("\"0.0.0.5\"", nullptr, "0", "\"x\""), "O manifesto não traz o número da versão."},
        {Manifesto("\"1.2\"", nullptr, "0", "\"x\""), "O manifesto não diz qual arquivo baixar."},
        {Manifesto("\"1.2\"", "\"\"", "10", sha.constData()), "O manifesto não diz qual arquivo baixar."},
        {Manifesto("\"1.2\"", "\"p.zip\"", "0", "\"x\""),
         "O manifesto não traz o tamanho do pacote. Gere a atualização de novo pela ferramenta de publicação."},
        {Manifesto("\"1.2\"", "\"p.zip\"", "\"10\"", sha.constData()),
         "O manifesto não traz o tamanho do pacote. Gere a atualização de novo pela ferramenta de publicação."},
        {Manifesto("\"1.2\"", "\"p.zip\"", "10", "\"9f86\""),
         "O manifesto não traz o sha256 do pacote (ou ele está torto). Gere a atualização de novo pela ferramenta de "
         "publicação."},
        {Manifesto("\"1.2\"", "\"p.zip\"", "10",
                   "\"zf86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\""),
         "O manifesto não traz o sha256 do pacote (ou ele está torto). Gere a atualização de novo pela ferramenta de "
         "publicação."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        // A fresh manifest for each row, so Lido can only be true if this very reading set it.
        TManifesto m;
        QString erro;
        EXPECT_FALSE(LerManifesto(c.texto, QStringLiteral("https://a.com/atualiza/versao.json"), m, erro));
        EXPECT_EQ(erro, QString::fromUtf8(c.erro));
        EXPECT_FALSE(m.Lido);
    }
}

// A relative name is joined to the folder of the manifest's address: v2/pacote.zip beside
// .../atualiza/versao.json gives .../atualiza/v2/pacote.zip. A full http or https address is taken
// as written, its letter case included, and with an empty base the name stays alone.
TEST(LeituraDoManifesto, EnderecoDoPacoteEOpcionais)
{
    const QByteArray maiusculo = QByteArray(kSha).toUpper();
    struct Caso { const char* arquivo; const char* base; const char* pacote; };
    const Caso casos[] = {
        {"pacote.zip", "https://a.com/atualiza/versao.json", "https://a.com/atualiza/pacote.zip"},
        {"v2/pacote.zip", "https://a.com/atualiza/versao.json", "https://a.com/atualiza/v2/pacote.zip"},
        {"HTTPS://cdn.com/p.zip", "https://a.com/atualiza/versao.json", "HTTPS://cdn.com/p.zip"},
        {"http://cdn.com/p.zip", "https://a.com/atualiza/versao.json", "http://cdn.com/p.zip"},
        {"pacote.zip", "", "pacote.zip"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        // The field "outra" is unknown and must not disturb the reading. No field asks for a
        // reapplication, which is why Reaplicar is expected false below.
        const QByteArray texto = "{\"versao\":\"v2.1.0.9\",\"arquivo\":\"" + QByteArray(c.arquivo) + "\",\"tamanho\":5,"
            "\"sha256\":\"" + maiusculo + "\",\"obrigatoria\":true,\"identidade\":true,\"minima\":\"1.5\","
            "\"notas\":\"novidades\",\"outra\":1}";
        TManifesto m;
        QString erro;
        ASSERT_TRUE(LerManifesto(texto, QString::fromLatin1(c.base), m, erro)) << erro.toStdString();
        EXPECT_TRUE(m.Lido);
        EXPECT_EQ(m.UrlPacote, QString::fromLatin1(c.pacote));
        EXPECT_EQ(m.Versao.Completa(), QStringLiteral("2.1.0.9"));
        EXPECT_EQ(m.Sha256, QString::fromLatin1(kSha)); // kept in lower case
        EXPECT_EQ(m.Tamanho, 5);
        EXPECT_TRUE(m.Obrigatoria);
        EXPECT_TRUE(m.Identidade);
        EXPECT_FALSE(m.Reaplicar);
        EXPECT_EQ(m.Minima.Texto(), QStringLiteral("1.5.0"));
        EXPECT_EQ(m.Notas, QStringLiteral("novidades"));
    }
    // A base that is neither empty nor has a slash offers no folder to join the name to, so the
    // otherwise complete manifest is refused.
    TManifesto m;
    QString erro;
    EXPECT_FALSE(LerManifesto(Manifesto("\"1.2\"", "\"p.zip\"", "10", (QByteArray("\"") + kSha + "\"").constData()),
                              QStringLiteral("sem-barra"), m, erro));
    EXPECT_EQ(erro, QStringLiteral("Não consegui montar o endereço do pacote."));
}

// Each row expects either a new address or an error, and the unused one of the two is null.
TEST(RedirecionamentoDoAtualizador, Resolucao)
{
    struct Caso { const char* atual; const char* location; const char* novo; const char* erro; };
    // What the target leaves out comes from the current address. "/pacotes/x.zip" keeps scheme,
    // host and port 8443 and replaces the whole path; "//cdn.com/x.zip" keeps only the scheme;
    // "outro.json" replaces just the last part of the path.
    const Caso casos[] = {
        {"https://a.com/atualiza/versao.json", "outro.json", "https://a.com/atualiza/outro.json", nullptr},
        {"https://a.com/atualiza/versao.json", "/pacotes/x.zip", "https://a.com/pacotes/x.zip", nullptr},
        {"https://a.com:8443/atualiza/v.json", "/pacotes/x.zip", "https://a.com:8443/pacotes/x.zip", nullptr},
        {"https://a.com", "/pacotes/x.zip", "https://a.com/pacotes/x.zip", nullptr},
        {"https://a.com/atualiza/versao.json", "//cdn.com/x.zip", "https://cdn.com/x.zip", nullptr},
        {"https://a.com", "x.zip", "https://a.com/x.zip", nullptr},
        {"https://a.com/a/v.json", "HTTP://b.com/v.json", "HTTP://b.com/v.json", nullptr},
        {"https://a.com/a/v.json", "", nullptr, "O servidor mandou redirecionar, mas não disse para onde."},
        {"https://a.com/a/v.json", "ftp://b.com/v.json", nullptr,
         "O servidor redirecionou para um endereço que não é http/https: ftp://b.com/v.json"},
        {"a.com/v.json", "x.json", nullptr, "Endereço de atualização inválido: a.com/v.json"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.atual) + " + " + c.location);
        try {
            const QString novo = ResolverRedirecionamento(QString::fromLatin1(c.atual), QString::fromLatin1(c.location));
            // Reaching this line means the redirect was accepted, so a row that expects an error
            // fails here and shows where it led.
            ASSERT_EQ(c.erro, nullptr) << "followed to " << novo.toStdString();
            EXPECT_EQ(novo, QString::fromLatin1(c.novo));
        } catch (const Exception& e) {
            // The mirror of the check above: a row that expects an address fails here with the
            // message of the exception.
            ASSERT_NE(c.erro, nullptr) << e.mensagem().toStdString();
            EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.erro));
        }
    }
}

TEST(EstadoDoAtualizador, PercentualETextos)
{
    struct Pct { qint64 baixados, total; int pct; };
    // Rounded to the nearest whole number: 1 of 200 is 0.5 and gives 1, 1 of 201 is just under 0.5
    // and gives 0, 2 of 3 gives 67. An unknown total of 0 gives 0 instead of a division, and 150
    // of 100 stops at 100.
    const Pct pcts[] = {{50, 0, 0}, {0, 100, 0}, {1, 200, 1}, {1, 201, 0}, {2, 3, 67}, {100, 100, 100}, {150, 100, 100}};
    for (const auto& c : pcts) {
        SCOPED_TRACE(std::to_string(c.baixados) + "/" + std::to_string(c.total));
        EXPECT_EQ(PercentualDe(c.baixados, c.total), c.pct);
    }

    const TVersao v = TVersao::DoTexto(QStringLiteral("2.1.0.9"));
    struct Texto { TEstadoAtualizacao estado; const char* texto; };
    const Texto textos[] = {
        {eaOciosa, ""},
        {eaVerificando, "Procurando atualização..."},
        {eaSemNovidade, "O sistema está na versão mais recente."},
        {eaDisponivel, "Versão 2.1.0 disponível."},
        {eaBaixando, "Baixando a versão 2.1.0... 42%"},
        {eaConferindo, "Conferindo o pacote..."},
        {eaPronta, "Versão 2.1.0 pronta para instalar."},
        {eaErro, "o erro"},
    };
    for (const auto& c : textos) {
        SCOPED_TRACE(int(c.estado));
        // Every state receives the same version, percentage and error; the table shows which of
        // them each text uses. The version appears without its build, 2.1.0 and not 2.1.0.9.
        EXPECT_EQ(DescricaoDoEstado(c.estado, v, 42, QStringLiteral("o erro")), QString::fromUtf8(c.texto));
    }
}

} // namespace
