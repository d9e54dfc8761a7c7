/*
 * Checks, in memory and without a database, how a migration script is cut into migrations and
 * which of them are still to be run. The text goes through `LinhasDoLivro`, which yields clean
 * lines, then `LerMigracoes`, which groups them and gives each group an identifier and a checksum;
 * `CalcularPendentes` compares the result with what a database has recorded. The identifiers of
 * old blocks come from their text, so a change in the splitting or in the canonical form would
 * make applied blocks look new.
 */
#include "data/connection/uExecute.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Takes a C string, so the script ends at its first zero byte.
TMigracoes dividir(const char* livro) { return TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(QByteArray(livro))); }

// Computes the expected checksum independently of the code under test: lower-case hexadecimal over
// the UTF-8 bytes.
QString md5(const QString& t)
{
    return QString::fromLatin1(QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Md5).toHex());
}


} // namespace

TEST(LivroDeMigracoes, LinhasComMarcaDeOrdemEQuebrasMistas)
{
    // The literal is split after the byte order mark because "a" is a hexadecimal digit and would
    // be read as part of the last escape. The mark disappears, the three kinds of line break count
    // alike, and the final break adds no empty fifth line.
    const auto linhas = TfrmExecute::LinhasDoLivro(QByteArray("\xEF\xBB\xBF" "a\r\nb\nc\rd\r\n"));
    EXPECT_EQ(linhas, (QStringList{"a", "b", "c", "d"}));
    // A blank line in the middle is kept at this stage; it is the checksum text that leaves it
    // out.
    EXPECT_EQ(TfrmExecute::LinhasDoLivro(QByteArray("x\n\ny")), (QStringList{"x", "", "y"}));
}

TEST(LivroDeMigracoes, BlocoAntigoIdentificadoPeloChecksumDoTextoCanonico)
{
    const auto ms = dividir("  ALTER TABLE A ADD X INTEGER;   \n\n\t\nUPDATE A SET X = 1;\n");
    ASSERT_EQ(ms.size(), 1u);
    // The canonical form drops blank lines and blanks at line ends, keeps the indentation, and
    // ends each line with a single line feed.
    const QString canonico = QStringLiteral("  ALTER TABLE A ADD X INTEGER;\nUPDATE A SET X = 1;\n");
    EXPECT_EQ(TfrmExecute::TextoDoChecksum(ms[0].Corpo), canonico);
    EXPECT_EQ(ms[0].Checksum, md5(canonico));
    // A block without a header is named by its own checksum: "auto_" plus 32 digits makes 37
    // characters, within the limit of 60 checked below.
    EXPECT_EQ(ms[0].ID, QStringLiteral("auto_") + md5(canonico));
    EXPECT_FALSE(ms[0].Explicita);
    EXPECT_EQ(ms[0].Tipo, QChar('U'));
    EXPECT_EQ(ms[0].Descricao, QStringLiteral("Alterando A"));

    // Blanks at line ends and blank lines do not change the identity; any other character does.
    EXPECT_EQ(dividir("  ALTER TABLE A ADD X INTEGER;\r\nUPDATE A SET X = 1;  \r\n\r\n")[0].ID, ms[0].ID);
    // The indentation is gone here, and that alone makes it another migration.
    EXPECT_NE(dividir("ALTER TABLE A ADD X INTEGER;\nUPDATE A SET X = 1;\n")[0].ID, ms[0].ID);
}

TEST(LivroDeMigracoes, SeparadoresCommitDaSecaoAntiga)
{
    struct Caso { const char* linha; bool separa; };
    const Caso casos[] = {
        {"COMMIT", true}, {"commit;", true}, {"   Commit Work;", true}, {"\tCOMMIT;  ", true},
        {"COMMITTED", false}, {"COMMIT_X;", false}, {"-- COMMIT", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        // The line is placed between two updates. As a separator it vanishes and leaves two
        // blocks; otherwise it belongs to the text and there is one.
        const QByteArray livro = QByteArray("UPDATE A SET X = 1;\n") + c.linha + "\nUPDATE B SET Y = 2;\n";
        EXPECT_EQ(dividir(livro.constData()).size(), c.separa ? 2u : 1u);
    }
}

TEST(LivroDeMigracoes, CabecalhosRepetiveisVaziosEDentroDeComentario)
{
    const auto ms = dividir(
        "UPDATE A SET X = 1;\n"
        "COMMIT;\n"
        "UPDATE A SET X = 1;\n"          // same canonical text as the first block
        "COMMIT;\n"
        "/* comentario aberto\n"
        "--#migracao nao_e_cabecalho|dentro do comentario\n"
        "COMMIT;\n"                       // still separates: the COMMIT test ignores comments
        "*/ UPDATE C SET Z = 3;\n"
        "--#MIGRACAO 20260101_01_primeira | Primeira de todas \n"
        "CREATE TABLE P (ID INTEGER);\n"
        "COMMIT;\n"                       // ordinary line after the first header
        "--#migracao R:  v_relatorio|Vis\xC3\xA3o\n"
        "CREATE OR ALTER VIEW V AS SELECT 1 AS UM FROM RDB$DATABASE;\n"
        "--#migracao   |sem identificador\n"
        "UPDATE D SET W = 4;\n"
        "--#migracao R:|repetivel sem nome\n"
        "UPDATE E SET V = 5;\n"
        "--#migracao 20260101_02_vazia|so linhas em branco\n"
        "   \n"
        "\n"
        "--#migracao 20260101_03_depois|Depois da vazia\n"
        "UPDATE F SET U = 6;\n");
    // Four old blocks, two named migrations, two blocks whose headers lack an identifier, and the
    // last one. The migration with nothing but blank lines is not counted.
    ASSERT_EQ(ms.size(), 9u);
    const QString primeiro = QStringLiteral("auto_") + md5(QStringLiteral("UPDATE A SET X = 1;\n"));
    EXPECT_EQ(ms[0].ID, primeiro);
    // Equal text would give equal identifiers, so the second occurrence gets the suffix "_2".
    EXPECT_EQ(ms[1].ID, primeiro + QStringLiteral("_2"));
    // The header inside the comment is an ordinary line of its block.
    EXPECT_EQ(ms[2].Corpo, (QStringList{"/* comentario aberto", "--#migracao nao_e_cabecalho|dentro do comentario"}));
    EXPECT_FALSE(ms[2].Explicita);
    // The COMMIT cut the comment in two, and its end opens the next block. The comment state is
    // carried across that cut, which is why the header after it is recognised.
    EXPECT_EQ(ms[3].Corpo, (QStringList{"*/ UPDATE C SET Z = 3;"}));
    EXPECT_EQ(ms[4].ID, QStringLiteral("20260101_01_primeira"));
    // Blanks around the bar and at the end are trimmed, and the header keyword is accepted in
    // capitals.
    EXPECT_EQ(ms[4].Descricao, QStringLiteral("Primeira de todas"));
    EXPECT_TRUE(ms[4].Explicita);
    // After the first header a COMMIT no longer separates. It stays in the body and counts in the
    // checksum; the header line does not.
    EXPECT_EQ(ms[4].Corpo, (QStringList{"CREATE TABLE P (ID INTEGER);", "COMMIT;"}));
    EXPECT_EQ(ms[4].Checksum, md5(QStringLiteral("CREATE TABLE P (ID INTEGER);\nCOMMIT;\n")));
    EXPECT_EQ(ms[5].ID, QStringLiteral("v_relatorio"));
    // The prefix "R:" sets the type and is not part of the identifier, nor are the blanks after
    // it.
    EXPECT_EQ(ms[5].Tipo, QChar('R'));
    EXPECT_EQ(ms[5].Descricao, QStringLiteral("Visão"));
    // An empty identifier, or "R:" alone, leaves a legacy block.
    EXPECT_FALSE(ms[6].Explicita);
    EXPECT_TRUE(ms[6].ID.startsWith(QStringLiteral("auto_")));
    EXPECT_EQ(ms[6].Descricao, QStringLiteral("Atualizando D"));
    EXPECT_FALSE(ms[7].Explicita);
    // Without a name the "R:" has no effect either: the block keeps the type of an ordinary
    // migration.
    EXPECT_EQ(ms[7].Tipo, QChar('U'));
    // The migration of blank lines yielded nothing; the next header took its place.
    EXPECT_EQ(ms[8].ID, QStringLiteral("20260101_03_depois"));
    EXPECT_EQ(ms[8].Descricao, QStringLiteral("Depois da vazia"));
}

TEST(LivroDeMigracoes, DescricaoDosBlocosAntigos)
{
    // Decorative lines are skipped and the description comes from the first line that says
    // something, with the table name as it was written. Text that fits no known form is used as it
    // stands, cut to 70 characters: the long GRANT keeps its first 67 and gets three dots.
    struct Caso { const char* bloco; const char* descricao; };
    const Caso casos[] = {
        {"/* ===== */\n-- ---\nUPDATE VENDAS_MASTER SET X = 1;", "Atualizando VENDAS_MASTER (pode demorar)"},
        {"update produto set x = 1;", "Atualizando produto"},
        {"INSERT INTO nfe_detalhe(A) VALUES (1);", "Inserindo em nfe_detalhe (pode demorar)"},
        {"DELETE FROM  CAIXA WHERE 1=0;", "Removendo de CAIXA"},
        {"ALTER TABLE EMPRESA ADD X INTEGER;", "Alterando EMPRESA"},
        {"CREATE TABLE MESAS (CODIGO INTEGER);", "Criando tabela MESAS"},
        {"CREATE SEQUENCE GEN_MESAS;", "Criando sequence GEN_MESAS"},
        {"CREATE INDEX IX ON T (A);", "Criando indice"},
        {"CREATE OR ALTER TRIGGER T1 FOR T ...", "Criando/alterando trigger"},
        {"CREATE TRIGGER T2 FOR T ...", "Criando trigger"},
        {"CREATE FUNCTION F ...", "Criando function"},
        {"SET TERM ^ ;", "Bloco com EXECUTE BLOCK"},
        {"EXECUTE BLOCK AS BEGIN END", "Executando EXECUTE BLOCK"},
        {"-- Ajuste dos precos", "-- Ajuste dos precos"},
        {"GRANT ALL ON T TO PUBLIC_ROLE_WITH_A_VERY_LONG_NAME_THAT_GOES_PAST_SEVENTY_CHARS_X;",
         "GRANT ALL ON T TO PUBLIC_ROLE_WITH_A_VERY_LONG_NAME_THAT_GOES_PAST_..."},
        {"  \n ***** \n", "Bloco vazio"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bloco);
        EXPECT_EQ(TfrmExecute::DescreveBloco(QString::fromUtf8(c.bloco).split('\n')), QString::fromUtf8(c.descricao));
    }
}

TEST(LivroDeMigracoes, RegraDasPendentes)
{
    // One migration for each situation, in the order of `nomes`, so the numbers in the expected
    // lists can be read as positions in that array.
    TMigracoes ms(6);
    const char* nomes[] = {"sem_linha", "com_erro", "repetivel_igual", "repetivel_mudou", "unica_editada", "unica_ok"};
    for (int i = 0; i < 6; ++i) {
        ms[size_t(i)].ID = QString::fromLatin1(nomes[i]);
        ms[size_t(i)].Checksum = QStringLiteral("abcdef0123456789abcdef0123456789");
    }
    // These two are repeatable; the others keep the default type.
    ms[2].Tipo = ms[3].Tipo = 'R';
    TAplicadas ap;
    auto aplicada = [](QChar s, const char* ck) { TMigracaoAplicada a; a.Situacao = s; a.Checksum = QString::fromLatin1(ck); return a; };
    ap.insert(QStringLiteral("com_erro"), aplicada('E', "abcdef0123456789abcdef0123456789"));
    // The recorded checksum is the same in capitals. The comparison ignores case, so this one is
    // not pending.
    ap.insert(QStringLiteral("repetivel_igual"), aplicada('O', "ABCDEF0123456789ABCDEF0123456789"));
    ap.insert(QStringLiteral("repetivel_mudou"), aplicada('O', "00000000000000000000000000000000"));
    // A migration that runs once is not run again when its text changes. The repeatable one above,
    // with a different checksum, is.
    ap.insert(QStringLiteral("unica_editada"), aplicada('O', "11111111111111111111111111111111"));
    ap.insert(QStringLiteral("unica_ok"), aplicada('O', "abcdef0123456789abcdef0123456789"));
    // A recorded row that the script does not contain adds nothing to the result, even with an
    // error.
    ap.insert(QStringLiteral("fora_do_livro"), aplicada('E', ""));
    // Pending are 0 (no record), 1 (ended in error, although the checksum matches) and 3
    // (repeatable and changed). The result holds indexes into `ms`, in script order.
    EXPECT_EQ(TfrmExecute::CalcularPendentes(ms, ap), (std::vector<int>{0, 1, 3}));
    // A lower-case "o" is not "O".
    ap[QStringLiteral("unica_ok")].Situacao = 'o';
    EXPECT_EQ(TfrmExecute::CalcularPendentes(ms, ap), (std::vector<int>{0, 1, 3, 5}));
}

TEST(LivroDeMigracoes, LivroEmbutidoDividePorIdentificadoresUnicosECurtos)
{
    // From here on the real script shipped with the program is checked, so a bad new migration
    // fails this test.
    const auto ms = TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(TfrmExecute::LivroEmbutido()));
    ASSERT_FALSE(ms.empty());
    QSet<QString> vistos;
    bool temCabecalho = false;
    for (const auto& m : ms) {
        SCOPED_TRACE(m.ID.toStdString());
        // The same limit for which the tool refuses to create a database.
        EXPECT_LE(m.ID.size(), 60);
        // An applied migration is looked up by its identifier, so a repeated one would hide the
        // second migration.
        EXPECT_FALSE(vistos.contains(m.ID));
        vistos.insert(m.ID);
        // At least one header must be recognised; if none were, the whole script would be cut by
        // the rules for old blocks.
        temCabecalho |= m.Explicita;
    }
    EXPECT_TRUE(temCabecalho);
}
