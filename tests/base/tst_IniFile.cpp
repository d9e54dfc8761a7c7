/*
 * Checks TIniFile against real files in a temporary folder: a test writes exact bytes, works
 * through the class and compares what is on disk byte for byte. By default a write reaches the
 * disk at once, after rereading the file; with giAoAtualizar it waits in memory until UpdateFile.
 * A second TIniFile on the same path is the usual way to see what was really saved, since the
 * first one also answers from memory. The last test uses an object with no file at all.
 */
#include "base/IniFile.h"
#include "base/Cp1252.h"
#include "base/Excecoes.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kalvo {
namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Each test gets a new folder, which QTemporaryDir deletes with its contents when the fixture is
// destroyed.
class IniFileTeste : public ::testing::Test {
protected:
    // Has to be declared before arquivo, whose initialiser asks it for the path; members are
    // initialised in declaration order.
    QTemporaryDir pasta;
    QString arquivo = pasta.filePath(QStringLiteral("Banco.ini"));

    // Replaces the whole content, and the bytes are flushed when f goes out of scope. ASSERT_TRUE
    // leaves only this helper, so after a failed open the test goes on, already marked as failed.
    void Gravar(const QByteArray& bytes) const
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives empty bytes, the same as an empty file.
    QByteArray Ler() const
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Hidden entries are included so that a temporary file left behind by a rewrite would be seen.
    QStringList Conteudo() const { return QDir(pasta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

// Accents, comments and CR LF survive a rewrite in the encoding the file came in.
TEST_F(IniFileTeste, IdaEVoltaEmCp1252EUtf8)
{
    const QString original = T("; configuração da loja\r\n"
                               "[Empresa]\r\n"
                               "Nome=Padaria São João\r\n"
                               "# cidade abaixo\r\n"
                               "Cidade = Conceição  \r\n"
                               "\r\n"
                               "[BD]\r\n"
                               "IP=srv\r\n");
    // Only the changed line loses the blanks around its "=". The new key goes after the last line
    // of [Empresa] and before the blank line that separates it from [BD].
    const QString esperado = T("; configuração da loja\r\n"
                               "[Empresa]\r\n"
                               "Nome=Padaria São João\r\n"
                               "# cidade abaixo\r\n"
                               "Cidade=Pará de Minas\r\n"
                               "Fundação=1987\r\n"
                               "\r\n"
                               "[BD]\r\n"
                               "IP=srv\r\n");
    struct Caso {
        const char* nome;
        // A plain function pointer is enough, as the lambdas in the table capture nothing. The
        // same function encodes the input and the expected result.
        QByteArray (*codificar)(const QString&);
        TCodificacaoIni codificacao;
    };
    const Caso casos[] = {
        {"cp1252", [](const QString& s) { return ParaCp1252(s); }, ciCp1252},
        {"utf8", [](const QString& s) { return s.toUtf8(); }, ciUtf8},
        {"utf8 bom", [](const QString& s) { return QByteArray("\xEF\xBB\xBF") + s.toUtf8(); }, ciUtf8ComBom},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Gravar(c.codificar(original));
        {
            TIniFile ini(arquivo);
            // The encoding is found from the bytes alone, since none is passed in. A Windows-1252
            // "ã" followed by "o" is not valid UTF-8, which is what sets the first case apart from
            // the second.
            EXPECT_EQ(ini.Codificacao(), c.codificacao);
            EXPECT_EQ(ini.ReadString(T("Empresa"), T("Nome")), T("Padaria São João"));
            EXPECT_EQ(ini.ReadString(T("Empresa"), T("Cidade")), T("Conceição"));
            ini.WriteString(T("Empresa"), T("Cidade"), T("Pará de Minas"));
            ini.WriteInteger(T("Empresa"), T("Fundação"), 1987);
        }
        // The byte order mark has to survive too, as the third encoder adds it to the expected
        // text.
        EXPECT_EQ(Ler(), c.codificar(esperado));
        TIniFile relido(arquivo);
        EXPECT_EQ(relido.ReadString(T("EMPRESA"), T("fundação")), T("1987"));
        EXPECT_EQ(relido.Codificacao(), c.codificacao);
    }
}

TEST_F(IniFileTeste, ArquivoNovoEscolheCodificacaoEUsaCrLf)
{
    {
        TIniFile ini(arquivo);
        EXPECT_TRUE(ini.ReadSections().isEmpty()); // a missing file reads as empty
        EXPECT_EQ(ini.ReadString(T("BD"), T("IP"), T("padrão")), T("padrão"));
        ini.WriteString(T("Copia"), T("Papel"), T("Ç"));
    }
    EXPECT_EQ(Ler(), QByteArray("[Copia]\r\nPapel=\xC3\x87\r\n"));

    // The file must be gone before the next part: the encoding passed to the constructor counts
    // here because there is no content to tell it from. Without one, the new file above came out
    // as UTF-8 with no byte order mark.
    QFile::remove(arquivo);
    {
        TIniFile ini(arquivo, ciCp1252);
        ini.WriteString(T("Copia"), T("Papel"), T("Ç"));
    }
    EXPECT_EQ(Ler(), QByteArray("[Copia]\r\nPapel=\xC7\r\n"));
}

TEST_F(IniFileTeste, ChavesSemCaixaValoresComoEscritos)
{
    // The PASS line is split at its first "=", so the later "=", the quotes and the semicolon all
    // belong to the value.
    Gravar("[BD]\n"
           "IP=srv/3051\n"
           "ip=outro\n"
           "PASS =  se=nha \"x\" ;não é comentário  \n"
           "linha sem igual\n"
           "=sem chave\n"
           "[Vazia]\n"
           "; só comentário\n"
           "[bd]\n"
           "PORT=3050\n"
           "IP=terceiro\n");
    TIniFile ini(arquivo);
    EXPECT_EQ(ini.ReadString(T("bd"), T("Ip")), T("srv/3051")); // the first of duplicates wins
    EXPECT_EQ(ini.ReadString(T("BD"), T("pass")), T("se=nha \"x\" ;não é comentário"));
    // ReadString trims the blanks around a value; this variant keeps them, for values in which
    // they count.
    EXPECT_EQ(ini.ReadStringComoEscrito(T("BD"), T("PASS")), T("  se=nha \"x\" ;não é comentário  "));
    EXPECT_EQ(ini.ReadString(T("BD"), T("PORT")), T("3050")); // a repeated header reads as one section
    // Names come once each, in the spelling and order of their first appearance, joined across
    // both [BD] headers. The line with no "=" and the one with no name before it are left out.
    EXPECT_EQ(ini.ReadSection(T("bD")), (QStringList{T("IP"), T("PASS"), T("PORT")}));
    EXPECT_EQ(ini.ReadSections(), (QStringList{T("BD"), T("Vazia")}));
    EXPECT_TRUE(ini.ValueExists(T("BD"), T("port")));
    EXPECT_FALSE(ini.ValueExists(T("BD"), T("linha sem igual")));
    EXPECT_FALSE(ini.ValueExists(T("Vazia"), T("; só comentário")));
    EXPECT_TRUE(ini.SectionExists(T("bd")));
    EXPECT_FALSE(ini.SectionExists(T("Vazia"))); // a header without keys
    EXPECT_FALSE(ini.SectionExists(T("Nenhuma")));
}

TEST_F(IniFileTeste, InteirosELogicos)
{
    Gravar("[S]\r\na=12\r\nb= -7 \r\nc=+5\r\nd=12abc\r\ne=\r\nf=99999999999\r\n"
           "g=0\r\nh=true\r\ni=FALSE\r\nj=sim\r\nk=2\r\nl=٣\r\n");
    TIniFile ini(arquivo);
    struct Caso {
        const char* chave;
        int inteiro;  // default 42
        bool logico;  // default false, then true
        bool logicoPadraoVerdadeiro;
    };
    // A value that cannot be read gives the default: "12abc", an empty value, the non-ASCII digit
    // in l and the missing zz. The row f does not fit 32 bits, so ReadInteger falls back to 42,
    // yet it is a number other than zero and ReadBool takes it as true. The words "true" and
    // "false" count as booleans but not as integers, and "sim" is neither.
    const Caso casos[] = {
        {"a", 12, true, true},   {"b", -7, true, true},   {"c", 5, true, true},    {"d", 42, false, true},
        {"e", 42, false, true},  {"f", 42, true, true},   {"g", 0, false, false},  {"h", 42, true, true},
        {"i", 42, false, false}, {"j", 42, false, true},  {"k", 2, true, true},    {"l", 42, false, true},
        {"zz", 42, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave);
        EXPECT_EQ(ini.ReadInteger(T("S"), T(c.chave), 42), c.inteiro);
        EXPECT_EQ(ini.ReadBool(T("S"), T(c.chave), false), c.logico);
        EXPECT_EQ(ini.ReadBool(T("S"), T(c.chave), true), c.logicoPadraoVerdadeiro);
    }
    // The same text that was too large for ReadInteger is read whole here.
    EXPECT_EQ(ini.ReadInt64(T("S"), T("f"), 0), 99999999999LL);
    ini.WriteBool(T("S"), T("m"), true);
    ini.WriteBool(T("S"), T("n"), false);
    // A new object reads from disk, showing that booleans are stored as 1 and 0.
    EXPECT_EQ(TIniFile(arquivo).ReadString(T("S"), T("m")), T("1"));
    EXPECT_EQ(TIniFile(arquivo).ReadString(T("S"), T("n")), T("0"));
}

// Untouched lines stay byte for byte; new keys go to the end of their section, before the blank
// line that separates it from the next; a last line without a line end gets one.
TEST_F(IniFileTeste, GravacaoMexeSoNoQueMudou)
{
    // The line ends are mixed on purpose: [B] ends in CR LF and the others in LF. The result keeps
    // that CR LF, while the lines that are written or completed get LF.
    Gravar("[A]\n"
           "  x = 1  \n"
           "; fim de A\n"
           "\n"
           "[B]\r\n"
           "y=2");
    TIniFile ini(arquivo);
    ini.WriteString(T("a"), T("X"), T("10"));
    ini.WriteString(T("A"), T("novo"), T("n"));
    ini.WriteString(T("B"), T("z"), T("3"));
    // A section that does not exist is created at the end of the file, with its header first.
    ini.WriteString(T("C"), T("w"), T("4"));
    EXPECT_EQ(Ler(), QByteArray("[A]\n"
                                "x=10\n"
                                "; fim de A\n"
                                "novo=n\n"
                                "\n"
                                "[B]\r\n"
                                "y=2\n"
                                "z=3\n"
                                "[C]\n"
                                "w=4\n"));
    const QByteArray antes = Ler();
    ini.WriteString(T("A"), T("x"), T("10")); // same value: the file is not rewritten
    EXPECT_EQ(Ler(), antes);
}

TEST_F(IniFileTeste, ApagarSecaoEChave)
{
    // [A] appears twice with different case, and k occurs in both parts, so deleting has to cover
    // the whole file and not stop at the first block.
    Gravar("[A]\r\nk=1\r\nK=2\r\nj=3\r\n; sobre B\r\n[B]\r\nk=4\r\n[a]\r\nk=5\r\nm=6\r\n");
    TIniFile ini(arquivo);
    ini.DeleteKey(T("a"), T("K")); // every line of it, or a shadowed duplicate would come back
    EXPECT_FALSE(ini.ValueExists(T("A"), T("k")));
    EXPECT_EQ(Ler(), QByteArray("[A]\r\nj=3\r\n; sobre B\r\n[B]\r\nk=4\r\n[a]\r\nm=6\r\n"));
    // Both [A] blocks go, but the comment just above [B] stays, although by position it lies
    // inside the first [A].
    ini.EraseSection(T("A"));
    EXPECT_EQ(Ler(), QByteArray("; sobre B\r\n[B]\r\nk=4\r\n"));
    EXPECT_EQ(ini.ReadSections(), QStringList{T("B")});
    // Deleting a key or a section that is not there changes nothing and does not throw.
    ini.DeleteKey(T("B"), T("nada"));
    ini.EraseSection(T("nada"));
    EXPECT_EQ(Ler(), QByteArray("; sobre B\r\n[B]\r\nk=4\r\n"));
}

TEST_F(IniFileTeste, RegravacaoAtomicaSemSobrasEComAsPermissoes)
{
    Gravar("[S]\r\nk=1\r\n");
    // A mode that a newly created file would not normally get, so a rewrite that swaps in a new
    // file without copying the permissions would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(arquivo).constData(), 0640), 0);
    TIniFile ini(arquivo);
    for (int i = 0; i < 20; ++i)
        ini.WriteInteger(T("S"), T("k"), i);
    // After twenty rewrites only the file itself may remain in the folder.
    EXPECT_EQ(Conteudo(), QStringList{T("Banco.ini")});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions and the special
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(TIniFile(arquivo).ReadInteger(T("S"), T("k"), -1), 19);
}

TEST_F(IniFileTeste, LinkSimbolicoContinuaLink)
{
    const QString real = pasta.filePath(T("real.ini"));
    QFile r(real);
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    r.write("[S]\r\nk=1\r\n");
    r.close();
    ASSERT_TRUE(QFile::link(real, arquivo));
    TIniFile(arquivo).WriteString(T("S"), T("k"), T("2"));
    // Renaming a new file over the link's own path would turn it into a plain file and leave
    // real.ini with the old value. This check and the next one cover both halves of that.
    EXPECT_TRUE(QFileInfo(arquivo).isSymLink());
    EXPECT_EQ(TIniFile(real).ReadString(T("S"), T("k")), T("2"));
}

TEST_F(IniFileTeste, ImediataOuAoAtualizar)
{
    Gravar("[S]\r\nk=1\r\n");
    TIniFile a(arquivo);
    // Loaded before a writes, so its memory is already out of date when it saves its own key.
    TIniFile b(arquivo);
    a.WriteString(T("S"), T("de_a"), T("1"));
    b.WriteString(T("S"), T("de_b"), T("2")); // rereads first: a's key is not lost
    TIniFile relido(arquivo);
    EXPECT_EQ(relido.ReadString(T("S"), T("de_a")), T("1"));
    EXPECT_EQ(relido.ReadString(T("S"), T("de_b")), T("2"));

    // The three changes below build on each other in memory, and only the final state is saved:
    // [S] goes whole, along with de_a, de_b and the new k.
    TIniFile lote(arquivo, ciUtf8, giAoAtualizar);
    lote.WriteString(T("S"), T("k"), T("9"));
    lote.EraseSection(T("S"));
    lote.WriteString(T("N"), T("x"), T("y"));
    // A separate reader still finds the old 1, while lote itself already answers with its pending
    // changes on the next line.
    EXPECT_EQ(TIniFile(arquivo).ReadString(T("S"), T("k")), T("1")); // not on disk yet
    EXPECT_EQ(lote.ReadString(T("N"), T("x")), T("y"));
    lote.UpdateFile();
    EXPECT_EQ(Ler(), QByteArray("[N]\r\nx=y\r\n"));
    EXPECT_EQ(Conteudo(), QStringList{T("Banco.ini")});
}

TEST_F(IniFileTeste, PastaSemGravacaoLancaComONomeDoArquivo)
{
    struct Caso {
        const char* nome;
        QString caminho;
        const char* motivo;
    };
    Gravar("[S]\r\nk=1\r\n");
    const QString naoPasta = arquivo + T("/dentro.ini");          // a file where a folder should be
    const QString semPasta = pasta.filePath(T("nao/existe/x.ini"));
    std::vector<Caso> casos = {{"pasta que e arquivo", naoPasta, "a pasta não existe"},
                               {"pasta inexistente", semPasta, "a pasta não existe"}};
    const QString trancada = pasta.filePath(T("trancada"));
    if (::geteuid() != 0) { // root writes anywhere
        ASSERT_TRUE(QDir().mkdir(trancada));
        QFile g(trancada + T("/x.ini"));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("[S]\r\nk=1\r\n");
        g.close();
        // Mode 0500 lets the file be found and read but lets nothing be created in the folder. The
        // expected refusal therefore concerns the folder's permission and not that of x.ini.
        ASSERT_EQ(::chmod(QFile::encodeName(trancada).constData(), 0500), 0);
        casos.push_back({"pasta sem permissao", trancada + T("/x.ini"), "sem permissão"});
    }
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A path that does not exist, even one below a plain file, does not throw on reading; it
        // is the write that fails.
        TIniFile ini(c.caminho);
        // Empty in the first two cases and "1" in the locked folder, where the file can still be
        // read.
        const QString antes = ini.ReadString(T("S"), T("k"));
        try {
            ini.WriteString(T("S"), T("k"), T("2"));
            ADD_FAILURE() << "write went through";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.mensagem().startsWith(T("Não foi possível gravar o arquivo ") + c.caminho)) << e.what();
            EXPECT_TRUE(e.mensagem().contains(T(c.motivo))) << e.what();
        }
        EXPECT_EQ(ini.ReadString(T("S"), T("k")), antes); // memory stays as the disk is
    }
    if (::geteuid() != 0) {
        // A failed write must leave no temporary file either. The folder then gets 0700 back,
        // because QTemporaryDir could not delete x.ini from a folder without write permission.
        EXPECT_EQ(QDir(trancada).entryList(QDir::Files | QDir::Hidden), QStringList{T("x.ini")});
        ::chmod(QFile::encodeName(trancada).constData(), 0700);
    }
}

TEST_F(IniFileTeste, ArquivoQueNaoSeLeLanca)
{
    // A path that exists but cannot be read as a file is an error in the constructor. Treating it
    // as empty, as happens with a missing file, would hide the problem until the first write.
    ASSERT_TRUE(QDir().mkdir(arquivo)); // a folder where the file should be
    try {
        TIniFile ini(arquivo);
        ADD_FAILURE() << "read went through";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.mensagem().startsWith(T("Não foi possível ler o arquivo ") + arquivo)) << e.what();
    }
}

TEST_F(IniFileTeste, NomesEValoresQueQuebrariamOArquivo)
{
    Gravar("[S]\r\nk=1\r\n");
    TIniFile ini(arquivo);
    // Written as given, each of these would be read back as something else. "1\nx=2" would add a
    // key x, "a=b" would be split at its first "=", ";k" would turn into a comment and "[k" into a
    // header, and the line passed to SetStrings would open a section [T].
    const std::pair<const char*, std::function<void()>> casos[] = {
        {"valor com LF", [&] { ini.WriteString(T("S"), T("k"), T("1\nx=2")); }},
        {"valor com CR", [&] { ini.WriteString(T("S"), T("k"), T("1\r")); }},
        {"chave com igual", [&] { ini.WriteString(T("S"), T("a=b"), T("1")); }},
        {"chave vazia", [&] { ini.WriteString(T("S"), T("  "), T("1")); }},
        {"chave comentario", [&] { ini.WriteString(T("S"), T(";k"), T("1")); }},
        {"chave secao", [&] { ini.WriteString(T("S"), T("[k"), T("1")); }},
        {"secao com colchete", [&] { ini.WriteString(T("a]b"), T("k"), T("1")); }},
        {"secao vazia", [&] { ini.WriteString(T(""), T("k"), T("1")); }},
        {"linha com LF", [&] { ini.SetStrings({T("[S]"), T("k=1\n[T]")}); }},
    };
    for (const auto& [nome, gravar] : casos) {
        SCOPED_TRACE(nome);
        try {
            gravar();
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            // The message names the file, so an operator can tell which one was being written.
            EXPECT_TRUE(e.mensagem().contains(arquivo)) << e.what();
        }
    }
    // None of the refused calls may have touched the disk.
    EXPECT_EQ(Ler(), QByteArray("[S]\r\nk=1\r\n"));
    // Outer blanks and quotes stay within the line, so they are allowed; reading them back in full
    // takes ReadStringComoEscrito.
    ini.WriteString(T("S"), T("k"), T("  com brancos e \"aspas\"  "));
    EXPECT_EQ(TIniFile(arquivo).ReadStringComoEscrito(T("S"), T("k")), T("  com brancos e \"aspas\"  "));
}

TEST_F(IniFileTeste, Cp1252QueNaoComportaOValorViraUtf8)
{
    Gravar(ParaCp1252(T("[S]\r\nnome=Conceição\r\n")));
    TIniFile ini(arquivo);
    // The euro sign exists in Windows-1252, so the file keeps its encoding.
    ini.WriteString(T("S"), T("preco"), T("€ 5"));
    EXPECT_EQ(Ler(), ParaCp1252(T("[S]\r\nnome=Conceição\r\npreco=€ 5\r\n")));
    // The letter "ő" does not exist there and ParaCp1252 would turn it into "?". The whole file is
    // converted to UTF-8 instead, including the lines already in it, since one file cannot mix the
    // two.
    ini.WriteString(T("S"), T("autor"), T("Erdős"));
    const QByteArray bytes = Ler();
    EXPECT_EQ(bytes, T("[S]\r\nnome=Conceição\r\npreco=€ 5\r\nautor=Erdős\r\n").toUtf8());
    TIniFile relido(arquivo);
    EXPECT_EQ(relido.Codificacao(), ciUtf8);
    EXPECT_EQ(relido.ReadString(T("S"), T("autor")), T("Erdős"));
}

TEST(IniFileEmMemoria, TabelaPorLinhas)
{
    TIniFile ini;
    // Lines given this way are parsed like those of a file, with the same disregard for case. The
    // value of Usar is the name of another section, which the caller looks up in a second read.
    ini.SetStrings({T("[NFCe_SP_H]"), T("NFeAutorizacao_4.00=https://h/aut"), T("[NFCe_SP_P]"), T("Usar=NFCe_SP_H")});
    EXPECT_EQ(ini.ReadString(T("nfce_sp_p"), T("usar")), T("NFCe_SP_H"));
    EXPECT_EQ(ini.ReadString(T("NFCe_SP_H"), T("NFeAutorizacao_4.00")), T("https://h/aut"));
    ini.WriteString(T("X"), T("k"), T("v"));
    // With no file name this does nothing and does not throw, and the same goes for the save that
    // WriteString would otherwise make.
    ini.UpdateFile(); // nothing to write to
    EXPECT_EQ(ini.GetStrings().last(), T("k=v"));
    EXPECT_TRUE(ini.FileName().isEmpty());
}

} // namespace
} // namespace kalvo
