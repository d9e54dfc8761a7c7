// Round trips through the layer against a loopback server, beside the same statements run by
// isql-fb in one process (its start and connect taken out). Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh; isql-fb is KALVO_ISQL, else the one on the PATH.

#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include "Comparacao.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <memory>

using namespace kalvo::db;

namespace {

// Times a select by primary key and a one-row insert with commit, each through the layer and as an
// isql-fb script, for comparison per statement. The benchmarks share one database, created on
// first use, and each checks through exigir that it is ready or skips with the stored reason. The
// layer's side times single statements on an open connection, while the isql-fb side times whole
// batches in a new process and reports its own time.
struct Alvo {
    QTemporaryDir dir;
    ParametrosConexao p;
    bool pronto = false;
    std::string erro = "sem servidor Firebird de teste (scripts/firebird-server.sh)";
    // Shared by both insert benchmarks so that no key repeats; it starts at 1 because the
    // constructor inserts row 0.
    int proximoId = 1;

    // Exceptions end here as text in erro, so a server that fails makes the benchmarks skip
    // instead of ending the program.
    Alvo()
    {
        if (qEnvironmentVariableIsEmpty("KALVO_FB_PORT"))
            return;
        p.servidor = qEnvironmentVariable("KALVO_FB_HOST", QStringLiteral("127.0.0.1"));
        p.porta = qEnvironmentVariableIntValue("KALVO_FB_PORT");
        p.usuario = qEnvironmentVariable("KALVO_FB_USER", QStringLiteral("SYSDBA"));
        p.senha = qEnvironmentVariable("KALVO_FB_PASSWORD");
        p.banco = QDir(dir.path()).filePath(QStringLiteral("bench.fdb"));
        try {
            Conexao c;
            c.criarBanco(p);
            c.executarImediato(QStringLiteral("create table BENCH (ID integer not null primary key, NOME varchar(40), "
                                              "VALOR numeric(15,2))"));
            c.executarImediato(QStringLiteral("insert into BENCH values (0, 'primeira', 1.5)"));
            // Set last, so true means that both the table and row 0 exist.
            pronto = true;
        } catch (const std::exception& e) {
            erro = e.what();
        }
    }
    // The body runs before the members are destroyed, so the temporary folder is still there while
    // the database is dropped.
    ~Alvo()
    {
        if (!pronto)
            return;
        Conexao c;
        c.conectar(p);
        c.apagarBanco();
    }
};

Alvo& alvo()
{
    static Alvo a;
    return a;
}

bool exigir(benchmark::State& state)
{
    if (alvo().pronto)
        return true;
    state.SkipWithError(alvo().erro.c_str());
    return false;
}

// Connection, transaction and query object are made once, outside the loop, which leaves the
// execution and the reading of one field to be timed.
void CamadaSelect(benchmark::State& state)
{
    if (!exigir(state))
        return;
    Conexao c;
    c.conectar(alvo().p);
    Transacao tr(c, OpcoesTransacao::Leitura());
    Consulta q(tr, QStringLiteral("select NOME, VALOR from BENCH where ID = :ID"));
    for (auto _ : state) {
        q.param(QStringLiteral("ID"), 0).executar();
        benchmark::DoNotOptimize(q.campo(0).comoTexto());
    }
    state.SetItemsProcessed(state.iterations());
}

void CamadaInsertCommit(benchmark::State& state)
{
    if (!exigir(state))
        return;
    Conexao c;
    c.conectar(alvo().p);
    Transacao tr(c);
    Consulta q(tr, QStringLiteral("insert into BENCH (ID, NOME, VALOR) values (:ID, :NOME, :VALOR)"));
    for (auto _ : state) {
        // One transaction per row, to match the commit after each insert in the isql-fb script.
        tr.iniciar();
        // 1250 with exponent -2 is 12.50, the same value the script inserts.
        q.param(QStringLiteral("ID"), alvo().proximoId++)
            .param(QStringLiteral("NOME"), QStringLiteral("linha"))
            .paramDecimal(QStringLiteral("VALOR"), 1250, -2)
            .executar();
        tr.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

QString isqlFb() { return qEnvironmentVariable("KALVO_ISQL", QStringLiteral("isql-fb")); }

// Seconds isql-fb takes to run the script, connect included; negative when it failed.
double rodarIsql(const QByteArray& script)
{
    const auto& p = alvo().p;
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    const auto inicio = std::chrono::steady_clock::now();
    // With -bail isql-fb stops at the first error, which the exit code check below relies on.
    isql.start(isqlFb(), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-u"), p.usuario,
                          QStringLiteral("-p"), p.senha, p.textoDeConexao()});
    if (!isql.waitForStarted())
        return -1;
    isql.write(script + "quit;\n");
    isql.closeWriteChannel();
    if (!isql.waitForFinished(120000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// Statements in one isql-fb run; main also passes it on, as the weight of an isql-fb iteration.
constexpr int kLote = 500;

void Isql(benchmark::State& state, bool inserir)
{
    if (!exigir(state))
        return;
    // An empty script still gets its quit, so this run costs just start, connect and exit.
    const double soConexao = rodarIsql({});
    for (auto _ : state) {
        QByteArray script;
        for (int i = 0; i < kLote; ++i)
            script += inserir ? "insert into BENCH (ID, NOME, VALOR) values (" + QByteArray::number(alvo().proximoId++)
                                    + ", 'linha', 12.50); commit;\n"
                              : QByteArray("select NOME, VALOR from BENCH where ID = 0;\n");
        // A failed baseline is passed on as -1, so both failures end in the check below.
        const double segundos = soConexao < 0 ? -1 : rodarIsql(script);
        if (segundos < 0) {
            state.SkipWithError("isql-fb falhou");
            // SkipWithError does not leave a range-for loop by itself.
            break;
        }
        // With a baseline of 0.05 s, a run of 0.30 s counts as 0.25 s, or 0.5 ms for each of the
        // 500 statements. The floor keeps the time positive when noise makes the run no longer
        // than the baseline.
        state.SetIterationTime(std::max(1e-9, segundos - soConexao));
    }
    state.SetItemsProcessed(state.iterations() * kLote);
}

void IsqlSelect(benchmark::State& state) { Isql(state, false); }
void IsqlInsertCommit(benchmark::State& state) { Isql(state, true); }

} // namespace

int main(int argc, char** argv)
{
    // Registration happens at run time because the isql-fb benchmarks exist only when the tool is
    // found.
    const bool comIsql = kalvo::bench::TemFerramenta(isqlFb());
    benchmark::RegisterBenchmark("CamadaSelect", CamadaSelect)->UseRealTime();
    if (comIsql)
        benchmark::RegisterBenchmark("IsqlSelect", IsqlSelect)->UseManualTime()->Iterations(5);
    benchmark::RegisterBenchmark("CamadaInsertCommit", CamadaInsertCommit)->UseRealTime();
    if (comIsql)
        benchmark::RegisterBenchmark("IsqlInsertCommit", IsqlInsertCommit)->UseManualTime()->Iterations(5);
    return kalvo::bench::Rodar(argc, argv,
                               {{"camada/isql-fb (select)", "CamadaSelect", "IsqlSelect", 1, kLote},
                                {"camada/isql-fb (insert e commit)", "CamadaInsertCommit", "IsqlInsertCommit", 1, kLote}});
}
