// The automatic size grade with 200 sizes on a loopback server, in each mode: one unit of work
// with a drawn barcode and a journal row per size. Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "Comparacao.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uGradeAutomatica.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>

using namespace kalvo;

namespace {

// Sets both the last size requested and the items reported, so the rate stays per size.
constexpr int kTamanhos = 200;

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([](db::Transacao& tr) {
            tr.executarImediato(QStringLiteral("execute block as begin "
                                               "insert into EMPRESA (CODIGO, RAZAO, UF) values (1, 'LOJA', 'SP'); "
                                               "insert into VENDAS_PARAMETROS (EMPRESA, UF) values (1, 'SP'); end"));
            // Products and grade rows already holding generated codes, as in a store that used it.
            bench::PovoarProdutos(tr, 5000);
            // Product 1 is the one Gerar opens, so it is the one marked with a grade.
            tr.executarImediato(QStringLiteral("update PRODUTO set GRADE = 'S', COR = 'PRETO' where CODIGO = 1"));
        });
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

// Removes what a previous pass generated. The limit 5000 must equal the number given to
// PovoarProdutos: lower, it would delete seeded products; higher, generated ones would remain.
void Limpar(TDados& d)
{
    db::Transacao& tr = d.Transacao();
    tr.iniciar();
    for (const char* sql :
         {"delete from ACERTA_ESTOQUE", "delete from PRODUTO_GRADE", "delete from PRODUTO where CODIGO > 5000"})
        tr.executarImediato(QString::fromLatin1(sql));
    tr.commit();
}

// The shared body of both benchmarks; they differ only in the mode placed in the entry. Its setup
// goes connection, company number, global pointer, company query and stock module, and the end
// undoes the last parts in reverse.
void Gerar(benchmark::State& state, TModoGrade modo)
{
    // Leaves before the global pointer and the stock module are set, so there is nothing to undo.
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    qputenv("KALVO_HOME", QFile::encodeName(loja().dir.path()));
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    dados->idEmpresa = 1;
    Dados = dados.get();
    dados->qryEmpresa().abrir();
    CriarDMEstoque();
    {
        // The inner block destroys the generator and the registry before the stock module is
        // released and Dados is cleared.
        TCadastroProduto cad(*dados);
        cad.caixas.aviso = cad.caixas.erro = cad.caixas.pronto = [](const QString&, const QString&) {};
        TGradeAutomatica gerador(cad);
        bool ok = true;
        gerador.caixas.aviso = gerador.caixas.pronto = [](const QString&, const QString&) {};
        // An error is reported through this callback, so it is noted here and turned into a failed
        // benchmark after the loop.
        gerador.caixas.erro = [&](const QString&, const QString&) { ok = false; };
        gerador.caixas.confirmar = [](const QString&, const QString&, const QString&, const QString&) { return true; };
        TEntradaGrade e;
        e.Modo = modo;
        // From 1 to 200 gives 200 sizes, all in one colour.
        e.Inicial = QStringLiteral("1");
        e.Final = QString::number(kTamanhos);
        e.Saldo = QStringLiteral("3");
        e.Cor = QStringLiteral("AZUL");
        for (auto _ : state) {
            state.PauseTiming();
            // Without the cleanup a later pass would run on top of the rows of the one before. The
            // product and its details are opened afterwards, so they read the cleaned tables.
            Limpar(*dados);
            cad.Abrir(1);
            cad.Editar();
            cad.ReabrirDetalhes();
            state.ResumeTiming();
            // The one timed step; the cleanup and reopening above run with the timer paused.
            gerador.Gerar(e);
        }
        // A single failed pass marks the whole run as an error, which also makes the program exit
        // with 1.
        if (!ok)
            state.SkipWithError("a geracao falhou");
        state.SetItemsProcessed(state.iterations() * kTamanhos);
        cad.Fechar();
    }
    // Released while Dados still points to a live module.
    LiberarDMEstoque();
    Dados = nullptr;
}

void GerarAgrupado(benchmark::State& state)
{
    Gerar(state, mgAgrupado);
}
void GerarIndividual(benchmark::State& state)
{
    Gerar(state, mgIndividual);
}
BENCHMARK(GerarAgrupado)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(GerarIndividual)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return kalvo::bench::Rodar(argc, argv);
}
