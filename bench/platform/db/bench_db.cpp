// Round trips through the layer against a loopback server, beside the same statements run by
// isql-fb in one process (its start and connect taken out). Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh.

#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace kalvo::db;

namespace {

struct Alvo {
    QTemporaryDir dir;
    ParametrosConexao p;
    bool pronto = false;
    int proximoId = 1;

    Alvo()
    {
        if (qEnvironmentVariableIsEmpty("KALVO_FB_PORT"))
            return;
        p.servidor = qEnvironmentVariable("KALVO_FB_HOST", QStringLiteral("127.0.0.1"));
        p.porta = qEnvironmentVariableIntValue("KALVO_FB_PORT");
        p.usuario = qEnvironmentVariable("KALVO_FB_USER", QStringLiteral("SYSDBA"));
        p.senha = qEnvironmentVariable("KALVO_FB_PASSWORD");
        p.banco = QDir(dir.path()).filePath(QStringLiteral("bench.fdb"));
        Conexao c;
        c.criarBanco(p);
        c.executarImediato(QStringLiteral("create table BENCH (ID integer not null primary key, NOME varchar(40), "
                                          "VALOR numeric(15,2))"));
        c.executarImediato(QStringLiteral("insert into BENCH values (0, 'primeira', 1.5)"));
        pronto = true;
    }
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
    state.SkipWithError("sem servidor Firebird de teste (scripts/firebird-server.sh)");
    return false;
}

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
        tr.iniciar();
        q.param(QStringLiteral("ID"), alvo().proximoId++)
            .param(QStringLiteral("NOME"), QStringLiteral("linha"))
            .paramDecimal(QStringLiteral("VALOR"), 1250, -2)
            .executar();
        tr.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

// Seconds isql-fb takes to run the script, connect included.
double rodarIsql(const QByteArray& script)
{
    const auto& p = alvo().p;
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    const auto inicio = std::chrono::steady_clock::now();
    isql.start(qEnvironmentVariable("KALVO_ISQL", QStringLiteral("/usr/bin/isql-fb")),
               {QStringLiteral("-q"), QStringLiteral("-u"), p.usuario, QStringLiteral("-p"), p.senha, p.textoDeConexao()});
    isql.waitForStarted();
    isql.write(script + "quit;\n");
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

constexpr int kLote = 500;

void Isql(benchmark::State& state, bool inserir)
{
    if (!exigir(state))
        return;
    const double soConexao = rodarIsql({});
    for (auto _ : state) {
        QByteArray script;
        for (int i = 0; i < kLote; ++i)
            script += inserir ? "insert into BENCH (ID, NOME, VALOR) values (" + QByteArray::number(alvo().proximoId++)
                                    + ", 'linha', 12.50); commit;\n"
                              : QByteArray("select NOME, VALOR from BENCH where ID = 0;\n");
        state.SetIterationTime(std::max(1e-9, rodarIsql(script) - soConexao));
    }
    state.SetItemsProcessed(state.iterations() * kLote);
}

void IsqlSelect(benchmark::State& state) { Isql(state, false); }
void IsqlInsertCommit(benchmark::State& state) { Isql(state, true); }

} // namespace

BENCHMARK(CamadaSelect)->UseRealTime();
BENCHMARK(IsqlSelect)->UseManualTime()->Iterations(5);
BENCHMARK(CamadaInsertCommit)->UseRealTime();
BENCHMARK(IsqlInsertCommit)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
