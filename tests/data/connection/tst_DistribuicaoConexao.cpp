/*
 * Checks how a computer picks up the connection its shop publishes in the CONEXAO_LOJA table. A
 * test puts one row into a test database, runs the synchronisation against a temporary program
 * folder, and then looks at the reported event and at Conexao.dat and Conexao.novo. Situation P
 * only stores the file as prepared, while V puts it in force. A file that cannot be opened, or
 * that disagrees with its row, must leave the folder without new files. The last test drives the
 * same work through the timed follow-up, which also records the result in SYNC_TERMINAL.
 */
#include "BancoDeTeste.h"
#include "ConexaoDeTeste.h"
#include "DadosDeTeste.h"
#include "data/connection/uChaveConexao.h"
#include "data/connection/uDistribuicaoConexao.h"
#include "platform/db/Consulta.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// The folder supplies the key, the database supplies the connection parameters, and the connection
// is declared last so that it is destroyed first. Disconnecting in TearDown comes earlier still,
// while the database object is alive.
class Distribuicao : public ::testing::Test {
protected:
    void SetUp() override
    {
        DefinirChaveDaConexao(pasta.chaveConexao());
        c.conectar(banco.parametros());
    }
    void TearDown() override { c.desconectar(); }

    QString dat() const { return pasta.arquivo(QStringLiteral("Conexao.dat")); }
    QString novo() const { return pasta.arquivo(QStringLiteral("Conexao.novo")); }

    // Only the id and the key vary; everything else is the sample content. The key is a parameter,
    // so a file from another installation can be produced without touching the installed key.
    QByteArray arquivo(const QString& id, const QByteArray& chave) const
    {
        TConteudoConexao t = teste::ConteudoDeExemplo();
        t.Id = id;
        return CifrarConexao(chave, TextoDoConteudo(t));
    }
    void publicar(const QString& id, const QString& situacao, const QByteArray& bytes)
    {
        // Deleting first allows a second publication in the same test, since the row is inserted
        // with ID 1 each time.
        teste::Executar(c, QStringLiteral("delete from CONEXAO_LOJA"));
        db::Transacao tr(c);
        tr.iniciar();
        db::Consulta q(tr, QStringLiteral("insert into CONEXAO_LOJA (ID, IMPRESSAO, SITUACAO, ARQUIVO) values (1, :I, :S, :A)"));
        // The id goes into the IMPRESSAO column, the value that the synchronisation compares with
        // the id inside the encrypted file.
        q.param(QStringLiteral("I"), id).param(QStringLiteral("S"), situacao).param(QStringLiteral("A"), bytes);
        q.executar();
        // The row must be committed before synchronising, because Firebird does not show
        // uncommitted rows to other transactions.
        tr.commit();
    }
    // The consistent case: row and file carry the same id, and the file opens with this folder's
    // key.
    void publicar(const QString& id, const QString& situacao) { publicar(id, situacao, arquivo(id, pasta.chaveConexao())); }
    // Returns an empty string unless the file reads correctly, so comparing the result with an id
    // also proves that the file opens with the installed key.
    QString idDe(const QString& arquivo) const
    {
        TConfigConexao cfg;
        LerConfigDoArquivo(arquivo, cfg);
        return cfg.Leitura == laOk ? cfg.Id : QString();
    }

    teste::PastaDoSistema pasta;
    teste::BancoDeTeste banco;
    db::Conexao c;
};

} // namespace

TEST_F(Distribuicao, PreparadaViraNovoEEmVigorPromove)
{
    teste::GravarBytes(dat(), arquivo(QStringLiteral("{ANTIGA}"), pasta.chaveConexao()));
    // The lower-case p shows that the situation is accepted in either case.
    publicar(QStringLiteral("{NOVA}"), QStringLiteral("p"));
    TDistribuicaoConexao r;
    SincronizarConexaoPublicada(c, pasta.caminho(), r);
    EXPECT_EQ(r.Vigente, QStringLiteral("{ANTIGA}"));
    EXPECT_EQ(r.Pendente, QStringLiteral("{NOVA}"));
    EXPECT_FALSE(r.Promoveu);
    EXPECT_EQ(r.Evento, QStringLiteral("conexao nova preparada recebida ({NOVA}): vale quando a senha for trocada no servidor"));
    // While the connection is only prepared, both files exist side by side: {NOVA} waits in
    // Conexao.novo and {ANTIGA} stays in force, since the server still expects the old password.
    EXPECT_EQ(idDe(novo()), QStringLiteral("{NOVA}"));
    EXPECT_EQ(idDe(dat()), QStringLiteral("{ANTIGA}"));

    // Again with nothing new: nothing happens.
    SincronizarConexaoPublicada(c, pasta.caminho(), r);
    // The same result object is passed again, so an event left over from the first call would be
    // caught here.
    EXPECT_TRUE(r.Evento.isEmpty());

    // The same connection now moves from prepared to in force. Conexao.novo replaces Conexao.dat,
    // the result carries the new configuration, and nothing remains pending.
    publicar(QStringLiteral("{NOVA}"), QStringLiteral("V"));
    SincronizarConexaoPublicada(c, pasta.caminho(), r);
    EXPECT_TRUE(r.Promoveu);
    EXPECT_EQ(r.NovaVigente.Id, QStringLiteral("{NOVA}"));
    EXPECT_EQ(r.Vigente, QStringLiteral("{NOVA}"));
    EXPECT_TRUE(r.Pendente.isEmpty());
    EXPECT_EQ(r.Evento, QStringLiteral("a conexao nova da loja passou a valer neste computador ({NOVA})"));
    EXPECT_EQ(idDe(dat()), QStringLiteral("{NOVA}"));
    EXPECT_FALSE(QFileInfo::exists(novo()));
}

TEST_F(Distribuicao, EmVigorSemNadaNaPastaBaixaDireto)
{
    // A computer that never saw the prepared stage has no Conexao.novo to promote. The published
    // file must still end up as Conexao.dat and count as a promotion.
    publicar(QStringLiteral("{DIRETA}"), QStringLiteral("V"));
    TDistribuicaoConexao r;
    SincronizarConexaoPublicada(c, pasta.caminho(), r);
    EXPECT_TRUE(r.Promoveu);
    EXPECT_EQ(idDe(dat()), QStringLiteral("{DIRETA}"));
}

TEST_F(Distribuicao, NovoAntigoDeUmaConexaoJaEmVigorEApagado)
{
    teste::GravarBytes(dat(), arquivo(QStringLiteral("{X}"), pasta.chaveConexao()));
    // Both files hold {X}, which is already in force, so the prepared copy has no purpose left. It
    // is deleted without being reported as a promotion.
    teste::GravarBytes(novo(), arquivo(QStringLiteral("{X}"), pasta.chaveConexao()));
    publicar(QStringLiteral("{X}"), QStringLiteral("V"));
    TDistribuicaoConexao r;
    SincronizarConexaoPublicada(c, pasta.caminho(), r);
    EXPECT_EQ(r.Evento, QStringLiteral("conexao preparada antiga apagada da pasta"));
    EXPECT_FALSE(QFileInfo::exists(novo()));
    EXPECT_FALSE(r.Promoveu);
}

TEST_F(Distribuicao, PreparadaQueJaEstaEmVigorNaoMudaNada)
{
    teste::GravarBytes(dat(), arquivo(QStringLiteral("{Y}"), pasta.chaveConexao()));
    // The row still says prepared, but Conexao.dat already has this id. Writing Conexao.novo again
    // would leave a pending file for a connection already in use.
    publicar(QStringLiteral("{Y}"), QStringLiteral("P"));
    TDistribuicaoConexao r;
    SincronizarConexaoPublicada(c, pasta.caminho(), r);
    EXPECT_TRUE(r.Evento.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(novo()));
}

TEST_F(Distribuicao, ArquivoDeOutraChaveERecusadoComAsDuasImpressoes)
{
    const QByteArray outra = NovaChaveDaConexao();
    for (const char* situacao : {"P", "V"}) {
        SCOPED_TRACE(situacao);
        // Row and file agree on the id, so the foreign key is the sole reason for refusal,
        // whichever situation is published.
        publicar(QStringLiteral("{OUTRA}"), QString::fromLatin1(situacao), arquivo(QStringLiteral("{OUTRA}"), outra));
        TDistribuicaoConexao r;
        SincronizarConexaoPublicada(c, pasta.caminho(), r);
        // The number is filled in first; the two fingerprints are then replaced in a single pass,
        // the file's before the program's.
        EXPECT_EQ(r.Evento, QStringLiteral("a conexao publicada nao abre com a chave deste programa (leitura %1, chave do arquivo "
                                           "%2, deste programa %3)")
                                .arg(int(laOutraChave))
                                .arg(ImpressaoDaChave(outra), ImpressaoDaChave(pasta.chaveConexao())));
        EXPECT_FALSE(QFileInfo::exists(dat()));
        EXPECT_FALSE(QFileInfo::exists(novo()));
    }
}

TEST_F(Distribuicao, LinhaQueNaoConfereComOArquivoERecusada)
{
    // The file opens with the right key but contains another id than its row. It is refused, and
    // the event names the id found in the file.
    publicar(QStringLiteral("{LINHA}"), QStringLiteral("V"), arquivo(QStringLiteral("{ARQUIVO}"), pasta.chaveConexao()));
    TDistribuicaoConexao r;
    SincronizarConexaoPublicada(c, pasta.caminho(), r);
    EXPECT_EQ(r.Evento, QStringLiteral("o arquivo publicado nao e o que a linha diz ({ARQUIVO})"));
    EXPECT_FALSE(QFileInfo::exists(dat()));
}

TEST_F(Distribuicao, SemChaveNaoRecebe)
{
    publicar(QStringLiteral("{Z}"), QStringLiteral("V"));
    // Publishing still works without the installed key because the helper takes the key from the
    // folder object. The key is put back right after the call, before the checks.
    DefinirChaveDaConexao(QByteArray());
    TDistribuicaoConexao r;
    SincronizarConexaoPublicada(c, pasta.caminho(), r);
    DefinirChaveDaConexao(pasta.chaveConexao());
    EXPECT_EQ(r.Evento, QStringLiteral("a loja publicou a conexao nova, e este programa foi compilado sem a chave: ele nao a recebe"));
    EXPECT_FALSE(QFileInfo::exists(dat()));
}

TEST_F(Distribuicao, AcompanharGravaOPainelACada30Segundos)
{
    // The four values are the same ones passed in linha, which ties the follow-up to this
    // terminal's row.
    teste::Executar(c, QStringLiteral("insert into SYNC_TERMINAL (COMPUTADOR, PROGRAMA, SESSAO, PID) values ('CX1', 'kalvo', 7, 99)"));
    publicar(QStringLiteral("{P1}"), QStringLiteral("P"));
    TAcompanhamentoConexaoLoja a;
    const TLinhaDoPainel linha{QStringLiteral("CX1"), QStringLiteral("kalvo"), 7, 99};
    // The first call works at once. Counting from 1000 ms, the call at 20000 is only 19 s later
    // and is skipped, while 31000 is exactly 30 s later and runs, so the limit is inclusive.
    a.Acompanhar(c, pasta.caminho(), 1000, linha, nullptr);
    // With no Conexao.dat in the folder, the panel shows BANCO.INI in place of an id.
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select CONEXAO_VIGENTE from SYNC_TERMINAL")).comoTexto(), QStringLiteral("BANCO.INI"));
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select CONEXAO_PENDENTE from SYNC_TERMINAL")).comoTexto(), QStringLiteral("{P1}"));

    publicar(QStringLiteral("{P1}"), QStringLiteral("V"));
    a.Acompanhar(c, pasta.caminho(), 20000, linha, nullptr); // too soon
    EXPECT_FALSE(QFileInfo::exists(dat()));
    QStringList parametros;
    a.Acompanhar(c, pasta.caminho(), 31000, linha, &parametros);
    EXPECT_EQ(idDe(dat()), QStringLiteral("{P1}"));
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select CONEXAO_VIGENTE from SYNC_TERMINAL")).comoTexto(), QStringLiteral("{P1}"));
    // When nothing is pending the column becomes NULL, not an empty text.
    EXPECT_TRUE(teste::Ler(c, QStringLiteral("select CONEXAO_PENDENTE from SYNC_TERMINAL")).nulo());
    TConfigConexao vigente;
    // Taking over the file is not enough: the running program must also see the new configuration
    // as the published one.
    ASSERT_TRUE(LerConfigConexaoVigente(vigente));
    EXPECT_EQ(vigente.Id, QStringLiteral("{P1}"));
}
