/*
 * Tests what is prepared on a connection after it opens: the commands chosen by engine version,
 * and the node and store names kept as session variables. It reads those variables back with
 * contexto and also sees one at work, when the node decides who may number a series. The last test
 * feeds ConferirFbclient a set of missing, damaged and good client libraries and checks the text
 * of the problem it reports.
 */
#include "BancoDeTeste.h"
#include "data/connection/uDistribuicaoConexao.h"
#include "data/connection/uSessaoFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// A separate transaction can read the value because USER_SESSION variables belong to the
// attachment. The result is null when the variable is not set.
db::Valor contexto(db::Conexao& c, const char* nome)
{
    db::Transacao tr(c, db::OpcoesTransacao::Leitura());
    db::Consulta q(tr, QStringLiteral("select rdb$get_context('USER_SESSION', :N) from rdb$database"));
    q.param(QStringLiteral("N"), QString::fromLatin1(nome));
    q.executar();
    return q.campo(0);
}

} // namespace

TEST(SessaoFirebird, VersaoPrincipalEComandosPorVersao)
{
    struct Caso {
        const char* versao;
        int principal;
        int comandos;
    };
    // The major version is the number before the first dot, so 12.1 gives 12, not 1. Text that
    // does not start with a digit gives 0 and, like version 3, no commands; from 4 on there are
    // three.
    const Caso casos[] = {
        {"3.0.10.33601", 3, 0}, {"4.0.0.2496", 4, 3}, {"5.0.1.1469", 5, 3},
        {"4.0.5", 4, 3},        {"12.1", 12, 3},      {"V4.0", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        EXPECT_EQ(VersaoPrincipal(QString::fromLatin1(c.versao)), c.principal);
        const QStringList cmds = ComandosDeSessao(QString::fromLatin1(c.versao));
        ASSERT_EQ(cmds.size(), c.comandos);
        if (c.comandos) {
            // The comparison also fixes the order of the commands.
            EXPECT_EQ(cmds, (QStringList{QStringLiteral("SET BIND OF INT128 TO LEGACY"),
                                         QStringLiteral("SET BIND OF DECFLOAT TO LEGACY"),
                                         QStringLiteral("SET BIND OF TIME ZONE TO LEGACY")}));
        }
    }
}

TEST(SessaoFirebird, MotorTresNaoRodaSetBindEContextosDaSessao)
{
    teste::BancoDeTeste banco;
    db::Conexao c;
    c.conectar(banco.parametros());
    QString versao;
    PrepararSessaoFirebird(c, versao); // engine 3 would refuse SET BIND
    EXPECT_EQ(VersaoPrincipal(versao), 3) << versao.toStdString();
    EXPECT_EQ(versao, versao.trimmed());

    DefinirNoDaSessao(c, QStringLiteral("  {A1B2}  "));
    EXPECT_EQ(contexto(c, "SYNC_NO_ID").comoTexto(), QStringLiteral("{A1B2}"));
    // A blank node clears the variable, so it reads as null and not as an empty text, and the
    // earlier {A1B2} does not linger.
    DefinirNoDaSessao(c, QStringLiteral("   "));
    EXPECT_TRUE(contexto(c, "SYNC_NO_ID").nulo());

    // An empty connection name is recorded as BANCO.INI, unlike the node, which is cleared.
    DefinirConexaoDaSessao(c, QString());
    EXPECT_EQ(contexto(c, "CONEXAO_LOJA").comoTexto(), QStringLiteral("BANCO.INI"));
    DefinirConexaoDaSessao(c, QStringLiteral("loja-7f3a"));
    EXPECT_EQ(contexto(c, "CONEXAO_LOJA").comoTexto(), QStringLiteral("loja-7f3a"));

    EXPECT_TRUE(TemTabelaConexaoLoja(c));
    c.executarImediato(QStringLiteral("drop table CONEXAO_LOJA"));
    // Asked again on the same connection, so an answer remembered from the first call would fail
    // here.
    EXPECT_FALSE(TemTabelaConexaoLoja(c));
}

TEST(SessaoFirebird, NoDaSessaoDecideQuemNumeraASerieComDono)
{
    teste::BancoDeTeste banco;
    db::Conexao c;
    c.conectar(banco.parametros());
    // The owner is stored for series '1', while numerar writes '001': the refusal below shows that
    // leading zeros do not hide the owner.
    c.executarImediato(QStringLiteral("insert into SYNC_SERIE_DONO (FKEMPRESA, MODELO, SERIE, NO_ID) "
                                      "values (1, '65', '1', '{DONO}')"));
    auto numerar = [&] {
        db::Transacao tr(c);
        tr.executarImediato(QStringLiteral("update or insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, "
                                           "ULTIMO_NUMERO) values (1, '65', '001', 1) matching (FKEMPRESA, MODELO, SERIE)"));
        tr.commit();
    };
    // With no node set, the session is not the owner, and the database itself must refuse the
    // statement.
    DefinirNoDaSessao(c, QString());
    try {
        numerar();
        FAIL() << "série de outro dono numerada";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.mensagem().toUpper().contains(QStringLiteral("SERIE_DE_OUTRO_COMPUTADOR")));
    }
    // Lower case on purpose: {dono} must match the stored {DONO}. The statement is the same, so
    // only the node explains the change of result.
    DefinirNoDaSessao(c, QStringLiteral("{dono}"));
    EXPECT_NO_THROW(numerar());
}

TEST(ConferirFbclient, BibliotecaDoClienteEmCadaEstado)
{
    QTemporaryDir dir;
    const QString pasta = dir.path() + '/';
    // Returns the full path; the file is closed when the lambda ends, so its bytes are on disk
    // before ConferirFbclient reads it.
    auto escrever = [&](const QString& nome, const QByteArray& bytes) {
        QFile f(pasta + nome);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return pasta + nome;
    };
    // An ELF header of a 32-bit x86 library, padded as a real file would be.
    QByteArray elf32(4096, '\0');
    // The literal is split after \x7F because the E of ELF is a hex digit and would join the
    // escape. The fifth byte, 1, is the ELF class for 32 bits; the truncated case below uses 2,
    // for 64 bits.
    elf32.replace(0, 7, QByteArray("\x7F" "ELF\x01\x01\x01", 7));
    elf32[16] = 3;  // ET_DYN
    elf32[18] = 3;  // EM_386
    QByteArray semAssinatura(4096, 'x');
    const QString cliente = qEnvironmentVariable("KALVO_CLIENTE_FALSO");
    const QString indefinido = qEnvironmentVariable("KALVO_CLIENTE_INDEFINIDO");
    QFile::copy(cliente, pasta + QStringLiteral("libfbclient.so.2"));
    QTemporaryDir outra;
    // A second folder, because both copies must have the same file name.
    QFile::copy(indefinido, outra.path() + QStringLiteral("/libfbclient.so.2"));

    struct Caso {
        const char* nome;
        QString caminho;
        QStringList trechos; // the problem text holds them all; none: usable
    };
    // The escrever calls create their files while this array is being built, so all of them exist
    // before the loop.
    const Caso casos[] = {
        {"ausente", pasta + QStringLiteral("nada/libfbclient.so.2"),
         {QStringLiteral("não está em"), QStringLiteral("libfbclient2"), QStringLiteral("64 bits")}},
        {"32 bits", escrever(QStringLiteral("libfbclient32.so"), elf32),
         {QStringLiteral("é de 32 bits, e este programa é de 64 bits")}},
        {"truncado", escrever(QStringLiteral("curto.so"), QByteArray("\x7F" "ELF\x02\x01", 6)),
         {QStringLiteral("não é uma biblioteca válida")}},
        {"sem assinatura", escrever(QStringLiteral("lixo.so"), semAssinatura), {QStringLiteral("corrompido ou incompleto")}},
        {"dependencia ausente", pasta + QStringLiteral("libfbclient.so.2"),
         {QStringLiteral("falta nesta máquina libkalvo_teste_dependencia.so"), QStringLiteral("(64 bits)")}},
        {"nao carrega", outra.path() + QStringLiteral("/libfbclient.so.2"),
         {QStringLiteral("não carrega. O sistema respondeu:"), QStringLiteral("kalvo_teste_nao_existe")}},
        {"o verdadeiro", CaminhoDoFbclient(), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QString versao, problema;
        ConferirFbclient(c.caminho, versao, problema);
        if (c.trechos.isEmpty()) {
            EXPECT_TRUE(problema.isEmpty()) << problema.toStdString();
            // The real library reports four numbers, as in 3.0.10.33601: major version 3 and three
            // dots.
            EXPECT_EQ(versao.section('.', 0, 0).toInt(), 3) << versao.toStdString();
            EXPECT_EQ(versao.count('.'), 3) << versao.toStdString();
        }
        for (const QString& t : c.trechos)
            EXPECT_TRUE(problema.contains(t)) << problema.toStdString();
    }
}
