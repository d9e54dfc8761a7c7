#include "GravacaoDeTeste.h"
#include "data/module/uExcecoesDados.h"
#include "platform/db/ErroBanco.h"

#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using teste::GravacaoNoBanco;

namespace {

const QString kMov = QStringLiteral("CONTAS_MOVIMENTO");

QString inserir(int codigo)
{
    return QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE) values (%1, 7, 1)").arg(codigo);
}

class GravarAtomico : public GravacaoNoBanco {
protected:
    bool existe(int codigo)
    {
        return ler(QStringLiteral("select count(*) from CONTAS_MOVIMENTO where CODIGO = %1").arg(codigo)).comoInteiro() == 1;
    }
    // Asks the database, as a caller's verification would.
    std::function<bool()> conferir(int codigo)
    {
        return [this, codigo] {
            ++conferencias;
            return teste::Ler(dados->Conexao(), QStringLiteral("select count(*) from CONTAS_MOVIMENTO where CODIGO = %1").arg(codigo))
                       .comoInteiro() == 1;
        };
    }
    int conferencias = 0;
};

} // namespace

TEST_F(GravarAtomico, BlocoECommitBonsNaoLogamNada)
{
    TDados& d = abrir();
    d.GravarAtomico(QStringLiteral("teste"), [&] { naConexao(inserir(1)); naConexao(inserir(2)); });
    EXPECT_EQ(linhas(kMov), 2);
    EXPECT_FALSE(d.Conexao().emTransacao());
    EXPECT_EQ(log(QStringLiteral("gravacao atomica")), 0);
}

TEST_F(GravarAtomico, FalhaComumDesfazTudoERelancaAMesmaFalha)
{
    TDados& d = abrir();
    try {
        d.GravarAtomico(QStringLiteral("teste"), [&] { naConexao(inserir(1)); naConexao(inserir(1)); });
        FAIL() << "a chave repetida passou";
    } catch (const db::ErroBanco& e) {
        EXPECT_TRUE(e.eh(db::TipoErroBanco::ViolacaoUnica));
    }
    EXPECT_EQ(linhas(kMov), 0);
    EXPECT_FALSE(d.Conexao().emTransacao());
    EXPECT_EQ(log(QStringLiteral("gravacao atomica")), 0);

    // A failure of the program's own in the block travels the same way.
    EXPECT_THROW(d.GravarAtomico(QStringLiteral("teste"), [&] {
        naConexao(inserir(2));
        throw Exception(QStringLiteral("recusado pela regra"));
    }), Exception);
    EXPECT_EQ(linhas(kMov), 0);
}

TEST_F(GravarAtomico, CommitDeUmConjuntoDentroDoBlocoEsperaOBloco)
{
    // A shared dataset commits after its post; inside the block that must not make half of it permanent.
    TDados& d = abrir();
    EXPECT_THROW(d.GravarAtomico(QStringLiteral("teste"), [&] {
        naConexao(inserir(1));
        d.ComitarConexao();
        throw Exception(QStringLiteral("recusado pela regra"));
    }),
                 Exception);
    EXPECT_EQ(linhas(kMov), 0);
    EXPECT_FALSE(d.Conexao().emTransacao());
}

TEST_F(GravarAtomico, AninhadaDesfazSoOSeuNivelEAExternaDecide)
{
    TDados& d = abrir();
    d.GravarAtomico(QStringLiteral("externa"), [&] {
        naConexao(inserir(1));
        EXPECT_THROW(d.GravarAtomico(QStringLiteral("interna"), [&] {
            naConexao(inserir(2));
            throw Exception(QStringLiteral("falha da interna"));
        }), Exception);
        // A nested write that enters only closes its level: nothing is visible outside yet.
        d.GravarAtomico(QStringLiteral("interna boa"), [&] { naConexao(inserir(3)); });
        EXPECT_TRUE(d.Conexao().emTransacao());
        EXPECT_EQ(linhas(kMov), 0);
    });
    EXPECT_TRUE(existe(1));
    EXPECT_FALSE(existe(2));
    EXPECT_TRUE(existe(3));

    // When the outer block lets the nested failure pass, the whole transaction goes.
    EXPECT_THROW(d.GravarAtomico(QStringLiteral("externa"), [&] {
        naConexao(inserir(10));
        d.GravarAtomico(QStringLiteral("interna"), [&] {
            naConexao(inserir(11));
            naConexao(inserir(10));
        });
    }), db::ErroBanco);
    EXPECT_FALSE(existe(10));
    EXPECT_FALSE(existe(11));
    EXPECT_FALSE(d.Conexao().emTransacao());
}

TEST_F(GravarAtomico, ReconexaoNaPrimeiraTentativaRefazOBlocoInteiroUmaVez)
{
    TDados& d = abrir();
    // Directly in the block and inside a nested block: the outer write redoes the whole.
    for (const bool aninhada : {false, true}) {
        SCOPED_TRACE(aninhada ? "aninhada" : "direta");
        exec(QStringLiteral("delete from CONTAS_MOVIMENTO"));
        int tentativas = 0;
        const int antes = d.Reconexoes();
        d.GravarAtomico(QStringLiteral("item do Kalvo, venda 7"), [&] {
            ++tentativas;
            naConexao(inserir(1));
            auto corpo = [&] {
                if (tentativas == 1)
                    derrubarConexaoDoModulo();
                naConexao(inserir(2));
            };
            if (aninhada)
                d.GravarAtomico(QStringLiteral("interna"), corpo);
            else
                corpo();
        });
        EXPECT_EQ(tentativas, 2);
        EXPECT_EQ(d.Reconexoes(), antes + 1);
        EXPECT_EQ(linhas(kMov), 2);
    }
    EXPECT_EQ(log(QStringLiteral("gravacao atomica refeita depois da reconexao")), 2);
    EXPECT_EQ(log(QStringLiteral("item do Kalvo, venda 7 | EConexaoRefeita")), 2);
}

TEST_F(GravarAtomico, FalhaDaSegundaTentativaERelancada)
{
    TDados& d = abrir();
    int tentativas = 0;
    EXPECT_THROW(d.GravarAtomico(QStringLiteral("teste"), [&] {
        ++tentativas;
        naConexao(inserir(1));
        derrubarConexaoDoModulo(); // every attempt loses its connection
        naConexao(inserir(2));
    }), EConexaoRefeita);
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(linhas(kMov), 0);
}

// A real lock: the test's own connection holds the row; the module's transaction does not wait.
class LinhaPresa : public GravarAtomico {
protected:
    void prender()
    {
        exec(inserir(1));
        presa = std::make_unique<db::Transacao>(direto);
        presa->iniciar();
        db::Consulta q(*presa, QStringLiteral("update CONTAS_MOVIMENTO set LOTE = 2 where CODIGO = 1"));
        q.executar();
    }
    void gravar(TDados& d)
    {
        d.Transacao().definirOpcoes(db::OpcoesTransacao{false, false, 0, true});
        d.GravarAtomico(QStringLiteral("linha presa"), [&] {
            ++tentativas;
            naConexao(QStringLiteral("update CONTAS_MOVIMENTO set LOTE = 3 where CODIGO = 1"));
        });
    }
    std::unique_ptr<db::Transacao> presa;
    int tentativas = 0;
};

TEST_F(LinhaPresa, NaCopiaQuatroTravasSeguidasEsperam25_50_75_100)
{
    modo->naCopia = true;
    TDados& d = abrir();
    prender();
    aoDormir = [this](int n) {
        if (n == 4)
            presa->rollback();
    };
    gravar(d);
    EXPECT_EQ(tentativas, 5);
    EXPECT_EQ(pausas, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(ler(QStringLiteral("select LOTE from CONTAS_MOVIMENTO where CODIGO = 1")).comoInteiro(), 3);
    EXPECT_EQ(log(QStringLiteral("gravacao atomica refeita: linha presa na copia")), 4);
}

TEST_F(LinhaPresa, NaCopiaAQuintaTravaERelancada)
{
    modo->naCopia = true;
    TDados& d = abrir();
    prender();
    try {
        gravar(d);
        FAIL() << "a quinta trava passou";
    } catch (const db::ErroBanco& e) {
        EXPECT_TRUE(e.eh(db::TipoErroBanco::RegistroTravado));
    }
    EXPECT_EQ(tentativas, 5);
    EXPECT_EQ(pausas, (std::vector<int>{25, 50, 75, 100}));
}

TEST_F(LinhaPresa, NoServidorATravaSobeDeImediato)
{
    TDados& d = abrir();
    prender();
    EXPECT_THROW(gravar(d), db::ErroBanco);
    EXPECT_EQ(tentativas, 1);
    EXPECT_TRUE(pausas.empty());
}

// The commit finds its connection gone (cut after the block, before the commit): the server
// undid the transaction, but the program cannot know that without asking.
class CommitSemResposta : public GravarAtomico {
protected:
    // Cuts the connection at the end of the block on the attempts listed.
    std::function<void()> bloco(std::vector<int> cortar)
    {
        return [this, cortar] {
            ++tentativas;
            naConexao(inserir(1));
            if (std::find(cortar.begin(), cortar.end(), tentativas) != cortar.end())
                derrubarConexaoDoModulo();
        };
    }
    int tentativas = 0;
};

TEST_F(CommitSemResposta, NuncaRefazAsCegasOServidorNaoFicouERefazUmaVez)
{
    TDados& d = abrir();
    d.GravarAtomico(QStringLiteral("pagamento"), bloco({1}), conferir(1));
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(conferencias, 1);
    EXPECT_EQ(linhas(kMov), 1);
    EXPECT_EQ(log(QStringLiteral("a conexao caiu no commit: conferindo no servidor")), 1);
    EXPECT_EQ(log(QStringLiteral("commit perdido: gravacao atomica refeita")), 1);
    EXPECT_EQ(log(QStringLiteral("gravacao atomica refeita depois da reconexao")), 0);
}

TEST_F(CommitSemResposta, ConferirDizQueFicouEAChamadaVolta)
{
    TDados& d = abrir();
    exec(inserir(1)); // what the caller's check finds
    d.GravarAtomico(QStringLiteral("pagamento"), [&] {
        ++tentativas;
        naConexao(inserir(2));
        derrubarConexaoDoModulo();
    }, conferir(1));
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(log(QStringLiteral("commit sem resposta: o servidor ficou com a gravacao")), 1);
}

TEST_F(CommitSemResposta, RefeitaDeNovoSemRespostaEPerdida)
{
    TDados& d = abrir();
    EXPECT_THROW(d.GravarAtomico(QStringLiteral("pagamento"), bloco({1, 2}), conferir(1)), EGravacaoPerdida);
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(conferencias, 2);
    EXPECT_EQ(linhas(kMov), 0);
    EXPECT_EQ(log(QStringLiteral("commit perdido: nada gravado")), 1);
}

TEST_F(CommitSemResposta, TresCasosIncertos)
{
    struct Caso {
        const char* nome;
        bool semConferir;
        bool servidorMudo;
        bool conferirFalha;
        TCausaIncerta causa;
        const char* log;
    };
    const Caso casos[] = {
        {"sem conferir", true, false, false, ciSemConferencia, "a conexao caiu no commit da gravacao atomica"},
        {"servidor mudo", false, true, false, ciServidorSemRede, "a conexao caiu no commit e o servidor nao responde"},
        {"conferir falha", false, false, true, ciConferenciaFalhou, "conferir a gravacao atomica falhou"},
    };
    TDados& d = abrir();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        tentativas = 0;
        sentinela->semResposta = c.servidorMudo;
        std::function<bool()> conf;
        if (!c.semConferir)
            conf = c.conferirFalha ? std::function<bool()>([]() -> bool { throw Exception(QStringLiteral("sem conexão")); })
                                   : conferir(1);
        try {
            d.GravarAtomico(QStringLiteral("pagamento"), bloco({1}), conf);
            ADD_FAILURE() << "voltou sem erro";
        } catch (const EGravacaoIncerta& e) {
            EXPECT_EQ(e.mensagem(), EGravacaoIncerta::Texto(c.causa));
        }
        EXPECT_EQ(tentativas, 1);
        EXPECT_EQ(log(QString::fromLatin1(c.log)), 1);
    }
    sentinela->semResposta = false;
    // On the copy the watchdog's silence does not decide: the check runs.
    modo->naCopia = true;
    sentinela->semResposta = true;
    tentativas = 0;
    d.GravarAtomico(QStringLiteral("pagamento"), bloco({1}), conferir(1));
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(linhas(kMov), 1);
}

TEST_F(CommitSemResposta, NivelAninhadoNaoEConferido)
{
    TDados& d = abrir();
    int externas = 0;
    d.GravarAtomico(QStringLiteral("externa"), [&] {
        ++externas;
        naConexao(inserir(5));
        // On attempt 1 the nested level's release finds the connection gone: its failure goes up
        // unexamined, and the outer write redoes the whole.
        if (externas == 1)
            d.GravarAtomico(QStringLiteral("interna"), bloco({1}), conferir(1));
    });
    EXPECT_EQ(externas, 2);
    EXPECT_EQ(conferencias, 0);
    EXPECT_EQ(linhas(kMov), 1);
}

TEST_F(CommitSemResposta, ConexaoQueNaoVoltaNoCommitFicaIncerta)
{
    TDados& d = abrir();
    // The reconnection after the cut fails every time: the connection is declared lost.
    d.Conexao().antesDeAnexar = [](const db::ParametrosConexao&) {
        throw db::ErroBanco(QStringLiteral("sem rede"), {335544721});
    };
    try {
        d.GravarAtomico(QStringLiteral("pagamento"), bloco({1}), conferir(1));
        FAIL() << "voltou sem erro";
    } catch (const EGravacaoIncerta& e) {
        EXPECT_EQ(e.mensagem(), EGravacaoIncerta::Texto(ciConferenciaFalhou));
    }
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(conferencias, 1);
}

TEST_F(CommitSemResposta, CommitRecusadoPeloBancoEFalhaComum)
{
    {
        // Database triggers are read when an attachment starts: in place before the module connects.
        db::Conexao dono;
        dono.conectar(banco->parametros());
        teste::Executar(dono, QStringLiteral("create exception EX_TESTE_COMMIT 'commit recusado'"));
        teste::Executar(dono, QStringLiteral("create trigger TESTE_COMMIT on transaction commit as begin if "
                                             "(rdb$get_context('USER_TRANSACTION', 'RECUSAR') = '1') then exception "
                                             "EX_TESTE_COMMIT; end"));
    }
    TDados& d = abrir();
    try {
        d.GravarAtomico(QStringLiteral("pagamento"), [&] {
            ++tentativas;
            naConexao(inserir(1));
            naConexao(QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'RECUSAR', '1') from rdb$database"));
        }, conferir(1));
        FAIL() << "voltou sem erro";
    } catch (const db::ErroBanco& e) {
        EXPECT_FALSE(e.ehQuedaDeConexao());
        EXPECT_TRUE(e.textoDoMotor().contains(QStringLiteral("commit recusado"))) << e.textoDoMotor().toStdString();
    }
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(conferencias, 0);
    EXPECT_FALSE(d.Conexao().emTransacao());
    EXPECT_EQ(linhas(kMov), 0);
}

// The write the check looks for is still under way in another transaction when the check runs
// (the caller's check reads as any lookup would): the check waits for it, whatever transaction it
// reads in. When that write ends in time the answer is kept; when the wait runs out the outcome
// is unknown and the block is never redone, even by a check that swallowed the lock failure.
TEST_F(CommitSemResposta, ConferenciaEsperaAGravacaoEmAndamento)
{
    struct Caso {
        const char* nome;
        bool donaConfirma;     // the write under way commits during the wait
        bool engoleAFalha;     // the check answers "not kept" on any failure
        bool incerta;
    };
    const Caso casos[] = {
        {"a gravacao entra durante a espera", true, false, false},
        {"a espera se esgota", false, false, true},
        {"a espera se esgota e a conferencia engole a falha", false, true, true},
    };
    TDados& d = abrir();
    int codigo = 10;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ++codigo;
        tentativas = 0;
        db::Transacao dona(direto);
        {
            db::Consulta q(dona, inserir(codigo));
            q.executar();
        }
        std::future<void> confirma;
        if (c.donaConfirma)
            confirma = std::async(std::launch::async, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                dona.commit();
            });
        const auto verificar = conferir(codigo);
        std::function<bool()> conf = verificar;
        if (c.engoleAFalha)
            conf = [verificar] {
                try {
                    return verificar();
                } catch (const std::exception&) {
                    return false;
                }
            };
        const int antes = log(QStringLiteral("commit sem resposta: o servidor ficou com a gravacao"));
        try {
            d.GravarAtomico(QStringLiteral("pagamento"), [&] {
                ++tentativas;
                naConexao(inserir(100 + codigo));
                derrubarConexaoDoModulo();
            }, conf);
            EXPECT_FALSE(c.incerta) << "voltou sem erro";
            EXPECT_EQ(log(QStringLiteral("commit sem resposta: o servidor ficou com a gravacao")), antes + 1);
        } catch (const EGravacaoIncerta& e) {
            EXPECT_TRUE(c.incerta) << e.mensagem().toStdString();
            EXPECT_EQ(e.mensagem(), EGravacaoIncerta::Texto(ciConferenciaFalhou));
        }
        EXPECT_EQ(tentativas, 1);
        if (confirma.valid())
            confirma.get();
        dona.rollback();
        EXPECT_FALSE(d.Conexao().emTransacao());
    }
    EXPECT_EQ(log(QStringLiteral("commit perdido: gravacao atomica refeita")), 0);
}
