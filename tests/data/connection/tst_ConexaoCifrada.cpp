/*
 * Tests the encrypted connection file from end to end: encoding and decoding, the verdict for each
 * kind of damage, the rules for the text inside and the messages for the user. Most tests encrypt
 * a content, change one thing in the bytes or the key and compare the verdict. The rest cover what
 * surrounds the file: the key held by the program, the installation's file of keys with its
 * permissions, and the atomic write.
 */
#include "ConexaoDeTeste.h"
#include "data/connection/uChaveConexao.h"
#include "data/connection/uConexaoCifrada.h"
#include "data/connection/uConfigInstalacao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kalvo;

namespace {

// The verdict together with both outputs, so a test can also check what was filled in when the
// reading failed.
struct Leitura {
    TLeituraArquivo resultado;
    TConteudoConexao conteudo;
    QString impressao;
};

Leitura Ler(const QByteArray& chave, const QByteArray& bytes)
{
    Leitura l;
    l.resultado = LerConteudoConexao(chave, bytes, l.conteudo, l.impressao);
    return l;
}

// Googletest builds a new object for each test, so each one has its own random key. The key must
// stay declared before the file, since members are initialised in that order and the file is
// encrypted with it.
class ArquivoConexao : public ::testing::Test {
protected:
    QByteArray chave = NovaChaveDaConexao();
    QByteArray arquivo = CifrarConexao(chave, TextoDoConteudo(teste::ConteudoDeExemplo()));
};

} // namespace

TEST_F(ArquivoConexao, OEncoderGravaOQueOLeitorLe)
{
    const Leitura l = Ler(chave, arquivo);
    ASSERT_EQ(l.resultado, laOk);
    const TConteudoConexao e = teste::ConteudoDeExemplo();
    EXPECT_EQ(l.conteudo.Id, e.Id);
    EXPECT_EQ(l.conteudo.Servidor, e.Servidor);
    EXPECT_EQ(l.conteudo.Porta, 3051);
    EXPECT_EQ(l.conteudo.Banco, e.Banco);
    EXPECT_EQ(l.conteudo.Usuario, e.Usuario);
    EXPECT_EQ(l.conteudo.Senha, e.Senha); // untrimmed, accents kept
    EXPECT_EQ(l.conteudo.GravadoPor, e.GravadoPor);
    EXPECT_EQ(l.impressao, ImpressaoDaChave(chave));
    // Four bytes written as hexadecimal digits.
    EXPECT_EQ(l.impressao.size(), 8);
    EXPECT_EQ(l.impressao, l.impressao.toUpper());
    EXPECT_EQ(arquivo.left(4), QByteArray("CNX\x01", 4));
}

TEST_F(ArquivoConexao, CadaByteMexidoERecusado)
{
    struct Caso {
        const char* parte;
        int posicao; // negative: from the end
        TLeituraArquivo esperado;
    };
    // The layout behind the positions: 3 bytes of magic, 1 of version, 4 of fingerprint, 12 of
    // nonce, the ciphertext and a tag of 16 at the end. The header is judged first, so damage
    // there gets its own verdict; from the nonce on, only the tag can tell.
    const Caso casos[] = {
        {"magia", 0, laFormato},        {"versao", 3, laFormato},     {"impressao", 5, laOutraChave},
        {"nonce", 10, laAlterado},      {"cifrado", 25, laAlterado},  {"tag", -1, laAlterado},
        {"inicio da tag", -16, laAlterado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.parte);
        QByteArray b = arquivo;
        const qsizetype i = c.posicao < 0 ? b.size() + c.posicao : c.posicao;
        // A single flipped bit is enough.
        b[i] = char(b[i] ^ 0x01);
        const Leitura l = Ler(chave, b);
        EXPECT_EQ(l.resultado, c.esperado);
        // Nothing decrypted may reach the caller unless the tag matched.
        EXPECT_TRUE(l.conteudo.Senha.isEmpty());
        EXPECT_TRUE(l.conteudo.Banco.isEmpty());
    }
}

TEST_F(ArquivoConexao, VersaoChaveETamanhos)
{
    QByteArray v2 = arquivo;
    v2[3] = 2;
    Leitura l = Ler(chave, v2);
    EXPECT_EQ(l.resultado, laFormato);
    EXPECT_EQ(l.impressao, ImpressaoDaChave(chave)); // reported as soon as the header is recognised

    l = Ler(QByteArray(), arquivo);
    // The file is intact and only the key is lacking. The fingerprint still comes out, as it is
    // stored unencrypted and tells which key the file needs.
    EXPECT_EQ(l.resultado, laSemChave);
    EXPECT_EQ(l.impressao, ImpressaoDaChave(chave));
    // A key one byte short counts as no key at all, not as a different one.
    EXPECT_EQ(Ler(chave.left(31), arquivo).resultado, laSemChave);

    const QByteArray outra = NovaChaveDaConexao();
    l = Ler(outra, arquivo);
    EXPECT_EQ(l.resultado, laOutraChave);
    // The fingerprint reported is that of the key that wrote the file, not of the one used to read
    // it.
    EXPECT_EQ(l.impressao, ImpressaoDaChave(chave));

    // 36 bytes: no ciphertext at all; 37: one byte, decrypted, then refused as content.
    const QByteArray de37 = CifrarConexao(chave, QByteArray("x"));
    // 4 + 4 + 12 + 1 + 16: magic with version, fingerprint, nonce, one byte of ciphertext and the
    // tag.
    ASSERT_EQ(de37.size(), 37);
    EXPECT_EQ(Ler(chave, de37.left(36)).resultado, laFormato);
    EXPECT_EQ(Ler(chave, de37).resultado, laFormato);
    QByteArray alterado37 = de37;
    // Byte 20 is the only byte of ciphertext, right after the 20 of header and nonce.
    alterado37[20] = char(alterado37[20] ^ 0x40);
    EXPECT_EQ(Ler(chave, alterado37).resultado, laAlterado); // it was decrypted: the tag decides
}

TEST_F(ArquivoConexao, TextoClaro)
{
    struct Caso {
        const char* nome;
        QByteArray claro;
        TLeituraArquivo esperado;
        const char* servidor;
        int porta;
    };
    // LF, CR and CRLF all end a line, and keys match in any case. A blank before the key makes it
    // another key, so servidor stays empty. A port that is not a number becomes 0, and lines
    // without a key or without an equals sign are ignored. Server and port may be missing; id and
    // user may not.
    const Caso casos[] = {
        {"chave em maiusculas", "ID=a\nServidor=x\rbanco=b\r\nUSUARIO=u", laOk, "x", 0},
        {"branco antes da chave", "id=a\n servidor=x\nbanco=b\nusuario=u", laOk, "", 0},
        {"porta nao numerica", "id=a\nporta=abc\nbanco=b\nusuario=u", laOk, "", 0},
        {"a ultima vence", "id=a\nporta=1\nporta=3052\nbanco=b\nusuario=u\n=x\nlixo", laOk, "", 3052},
        {"sem usuario", "id=a\nservidor=x\nbanco=b", laFormato, "", 0},
        {"sem id", "servidor=x\nbanco=b\nusuario=u", laFormato, "", 0},
        {"usuario vazio", "id=a\nbanco=b\nusuario=", laFormato, "", 0},
        {"UTF-8 invalido", "id=a\nbanco=b\xff\xfe\nusuario=u", laFormato, "", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const Leitura l = Ler(chave, CifrarConexao(chave, c.claro));
        EXPECT_EQ(l.resultado, c.esperado);
        if (c.esperado == laOk) {
            EXPECT_EQ(l.conteudo.Servidor, QString::fromUtf8(c.servidor));
            EXPECT_EQ(l.conteudo.Porta, c.porta);
        }
    }
}

TEST(ArquivoConexaoEmDisco, TamanhosEArquivoAusente)
{
    QTemporaryDir dir;
    const QByteArray chave = NovaChaveDaConexao();
    const QString arq = QDir(dir.path()).filePath(QStringLiteral("Conexao.dat"));
    TConteudoConexao c;
    QString impressao;
    // A missing file has its own verdict, unlike the empty one below, which is a file with a wrong
    // format.
    EXPECT_EQ(LerArquivoConexao(chave, arq, c, impressao), laSemArquivo);

    teste::GravarBytes(arq, QByteArray());
    EXPECT_EQ(LerArquivoConexao(chave, arq, c, impressao), laFormato);

    // A valid file padded past the limit is not read, even though its start is intact.
    QByteArray grande = CifrarConexao(chave, TextoDoConteudo(teste::ConteudoDeExemplo()) + QByteArray(70000, '\n'));
    // The newlines were encrypted with the rest, so the tag is right and damage cannot be the
    // reason for the refusal.
    ASSERT_GT(grande.size(), 65536);
    teste::GravarBytes(arq, grande);
    EXPECT_EQ(LerArquivoConexao(chave, arq, c, impressao), laFormato);

    teste::GravarConexao(arq, chave, teste::ConteudoDeExemplo());
    EXPECT_EQ(LerArquivoConexao(chave, arq, c, impressao), laOk);
}

TEST(CifraAesGcm, TamanhosDeChaveNonceETag)
{
    QByteArray claro;
    const QByteArray chave(32, 'k'), nonce(12, 'n'), cif("abc"), tag(16, 't');
    // A key or nonce of the wrong size is a mistake of the caller and throws. A short or wrong tag
    // may simply come from the data, so it returns false and leaves the output empty.
    EXPECT_THROW(DecifrarAesGcm(chave.left(16), nonce, cif, {}, tag, claro), ECifra);
    EXPECT_THROW(DecifrarAesGcm(chave, nonce.left(8), cif, {}, tag, claro), ECifra);
    EXPECT_FALSE(DecifrarAesGcm(chave, nonce, cif, {}, tag.left(12), claro));
    EXPECT_FALSE(DecifrarAesGcm(chave, nonce, cif, {}, tag, claro));
    EXPECT_TRUE(claro.isEmpty());
}

TEST(MensagemDaLeitura, TextosPorLeitura)
{
    const QString dat = QStringLiteral("Conexao.dat");
    // Neither a good reading nor a missing file is a problem to report, so both give no text.
    EXPECT_TRUE(MensagemDaLeitura(laOk, dat, {}, {}).isEmpty());
    EXPECT_TRUE(MensagemDaLeitura(laSemArquivo, dat, {}, {}).isEmpty());
    // The file's fingerprint goes first and the program's second; swapped, the message would blame
    // the wrong key.
    EXPECT_EQ(MensagemDaLeitura(laOutraChave, dat, QStringLiteral("AAAA0001"), QStringLiteral("BBBB0002")),
              QStringLiteral("O Conexao.dat desta pasta foi gravado com outra chave (AAAA0001), e este programa tem a "
                             "chave BBBB0002: ele não é desta instalação. Copie o Conexao.dat de outro computador da "
                             "loja ou chame o técnico que instalou o sistema."));
    EXPECT_EQ(MensagemDaLeitura(laAlterado, QStringLiteral("Conexao.novo"), {}, {}),
              QStringLiteral("O Conexao.novo desta pasta está danificado ou foi alterado. Copie o Conexao.novo de "
                             "outro computador da loja ou chame o técnico."));
    const QString semChave = MensagemDaLeitura(laSemChave, dat, {}, {});
    EXPECT_TRUE(semChave.contains(QStringLiteral("Esta instalação não tem a chave da conexão")));
    EXPECT_FALSE(semChave.contains(QStringLiteral("compilado")));
}

TEST(ChaveDaConexao, ImpressaoEDerivacao)
{
    // The key is kept for the whole process. The test starts by clearing it and clears it again at
    // the end, so that no other test inherits it.
    DefinirChaveDaConexao(QByteArray());
    EXPECT_FALSE(TemChaveDaConexao());
    EXPECT_TRUE(ImpressaoDaChaveDoPrograma().isEmpty());
    EXPECT_TRUE(DerivarSenhaDaChave(QStringLiteral("copia")).isEmpty());

    DefinirChaveDaConexao(QByteArray(31, 'x')); // any other length is no key
    EXPECT_FALSE(TemChaveDaConexao());

    const QByteArray chave = NovaChaveDaConexao();
    DefinirChaveDaConexao(chave);
    ASSERT_TRUE(TemChaveDaConexao());
    EXPECT_EQ(ChaveDaConexao(), chave);
    const QString senha = DerivarSenhaDaChave(QStringLiteral("copia"));
    // The first 16 bytes of an HMAC of the label under the key, in uppercase hexadecimal: 32
    // characters. Another label gives another password from the same key.
    EXPECT_EQ(senha.size(), 32);
    EXPECT_EQ(senha, senha.toUpper());
    EXPECT_EQ(QByteArray::fromHex(senha.toLatin1()), HmacSha256(chave, "copia").left(16));
    EXPECT_NE(senha, DerivarSenhaDaChave(QStringLiteral("outra")));
    EXPECT_EQ(ImpressaoDaChaveDoPrograma(), ImpressaoDaChave(chave));
    // The fingerprint is the HMAC of the fixed label: a known vector pins the rule shared with the tool.
    EXPECT_EQ(ImpressaoDaChave(QByteArray(32, '\0')),
              QString::fromLatin1(HmacSha256(QByteArray(32, '\0'), kRotuloImpressaoDaChave).left(4).toHex().toUpper()));
    DefinirChaveDaConexao(QByteArray());
}

TEST(ConfigInstalacao, ChavesSoDoDono)
{
    QTemporaryDir dir;
    EXPECT_TRUE(LerConfigInstalacao(dir.path()).Arquivo.isEmpty());

    const QByteArray chave = NovaChaveDaConexao();
    const QString emb = NovaChaveDoEmbaralhador();
    GravarConfigInstalacao(dir.path(), chave, emb);
    const QString arq = QDir(dir.path()).filePath(QStringLiteral("Instalacao.ini"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(arq).constData(), &st), 0);
    // Read and write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TConfigInstalacao c = LerConfigInstalacao(dir.path());
    EXPECT_EQ(c.ChaveConexao, chave);
    EXPECT_EQ(c.ChaveEmbaralhador, emb);
    EXPECT_EQ(emb.size(), 48);
    EXPECT_TRUE(c.Problema.isEmpty());

    // Readable by others: its keys are not secret any more and are refused.
    ::chmod(QFile::encodeName(arq).constData(), 0644);
    c = LerConfigInstalacao(dir.path());
    EXPECT_TRUE(c.ChaveConexao.isEmpty());
    EXPECT_TRUE(c.Problema.contains(QStringLiteral("chmod 600"))) << c.Problema.toStdString();

    ::chmod(QFile::encodeName(arq).constData(), 0600);
    // 62 digits plus "zz" keep the length of 64 but are not hexadecimal. The mode was put back to
    // 0600 first and rewriting keeps it, so this refusal comes from the content and not from the
    // permissions.
    teste::GravarBytes(arq, "[Chaves]\r\nConexao=" + chave.toHex().left(62) + "zz\r\n");
    c = LerConfigInstalacao(dir.path());
    EXPECT_TRUE(c.ChaveConexao.isEmpty());
    EXPECT_FALSE(c.Problema.isEmpty());
}

TEST(GravacaoAtomica, FalhaDeixaOAntigoInteiroESemTemporario)
{
    QTemporaryDir dir;
    const QString arq = QDir(dir.path()).filePath(QStringLiteral("Conexao.dat"));
    teste::GravarBytes(arq, "antigo");
    {
        // A file size limit makes the write of the new content fail, also for root.
        rlimit antes {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
        // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error that the code can report.
        const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = antes;
        // Only the soft limit drops, to 8 bytes against the 64 to be written; the hard one stays,
        // so the old value can be restored afterwards.
        limite.rlim_cur = 8;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
        EXPECT_THROW(GravarArquivoAtomico(arq, QByteArray(64, 'n')), Exception);
        ::setrlimit(RLIMIT_FSIZE, &antes);
        // Limit and signal are restored before anything else is written, since both hold for the
        // whole process.
        std::signal(SIGXFSZ, sinal);
    }
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("antigo"));
    f.close();
    // Hidden files are listed too, so a temporary with a leading dot would not escape the check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Conexao.dat")});

    // The same target accepts a new write after the failure and ends up with the new content
    // alone.
    GravarArquivoAtomico(arq, "novo");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("novo"));
}
