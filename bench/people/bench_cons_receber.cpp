// The receivables browser over 200,000 titles of 50,000 customers on a loopback server: its
// opening (the customer list, the first list by number and the cards' counters) and its filters
// (the list reopened and the counters read again, as every change of filter does), p50/p95 of a
// filter over a mix of customer, search, card and period. Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "people/uOpcoesReceber.h"
#include "people/uRegrasConsReceber.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

#include "Comparacao.h"
#include "Percentis.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

using namespace kalvo;

namespace {

struct Titulos : bench::BancoDoBench {
    Titulos()
    {
        gravar([](db::Transacao& tr) {
            // Rows made by the server itself (its PSQL variables are not parameters).
            tr.executarImediato(
                QStringLiteral("execute block as declare k integer = 1; begin while (k <= 50000) do begin "
                               "insert into PESSOA (CODIGO, RAZAO, FANTASIA, CNPJ, CLI) values (:k, 'CLIENTE ' || :k, "
                               "case mod(:k, 3) when 0 then null else 'LOJA ' || :k end, lpad(:k, 11, '0'), 'S'); "
                               "k = k + 1; end end"));
            tr.executarImediato(QStringLiteral(
                "execute block as declare k integer = 1; begin while (k <= 200000) do begin "
                "insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DOC, HISTORICO, DATA, DTVENCIMENTO, VALOR, "
                "VRECEBIDO, VL_RESTANTE, SITUACAO, FLAG, TIPO, DATA_RECEBIMENTO) values (:k, 1 + mod(:k, 10) / 9, "
                "1 + mod(:k, 50000), 'D' || :k, 'VENDA ' || :k, current_date - mod(:k, 400), "
                "current_date - mod(:k, 400) + 30, 50 + mod(:k, 1000), "
                "case mod(:k, 7) when 0 then 50 + mod(:k, 1000) when 1 then 10 else 0 end, "
                "case mod(:k, 7) when 0 then 0 when 1 then 40 + mod(:k, 1000) else 50 + mod(:k, 1000) end, "
                "case mod(:k, 7) when 0 then 'T' when 1 then 'P' else 'A' end, 'N', "
                "substring('TCRB' from 1 + mod(:k, 4) for 1), "
                "case mod(:k, 7) when 0 then current_date - mod(:k, 300) else null end); k = k + 1; end end"));
        });
    }
};

Titulos& titulos()
{
    static Titulos t;
    return t;
}

TFiltroReceber Filtro(int idx, qint64 cliente = 0, const QString& texto = {}, int situacao = 0)
{
    TFiltroReceber f;
    f.empresa = 1;
    f.idx = idx;
    f.cliente = cliente;
    f.texto = texto;
    f.situacao = situacao;
    return f;
}

// What the screen does on a filter: the list reopened, then the counters.
int Filtrar(db::ConsultaDados& lista, db::Transacao& tr, const TFiltroReceber& f)
{
    FiltrarReceber(lista, f);
    const TContadoresReceber c = ContadoresReceber(tr, f);
    benchmark::DoNotOptimize(c);
    return lista.quantidade();
}

// The opening: the customer list, then the list by number on "TODAS" with its counters.
void AbrirOBrowser(benchmark::State& state)
{
    if (!titulos().pronta) {
        state.SkipWithError(titulos().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(titulos().p);
    db::Transacao tr(c, db::OpcoesTransacao::Leitura());
    tr.iniciar();
    int linhas = 0;
    std::size_t clientes = 0;
    for (auto _ : state) {
        db::ConsultaDados lista(tr);
        clientes = ClientesDoConsReceber(tr).size();
        linhas = Filtrar(lista, tr, Filtro(crNumero));
    }
    tr.commit();
    state.counters["clientes"] = double(clientes);
    state.counters["titulos"] = linhas;
}
BENCHMARK(AbrirOBrowser)->Unit(benchmark::kMillisecond)->Iterations(3);

// A mix of the filters an operator makes once the browser is open.
void UmFiltro(benchmark::State& state)
{
    if (!titulos().pronta) {
        state.SkipWithError(titulos().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(titulos().p);
    db::Transacao tr(c, db::OpcoesTransacao::Leitura());
    tr.iniciar();
    TFiltroReceber periodo = Filtro(crVencimento, 0, {}, 3);
    periodo.inicial = QDate::currentDate().addDays(-40);
    periodo.final = QDate::currentDate().addDays(-10);
    const std::vector<TFiltroReceber> filtros = {
        Filtro(crNumero, 12345),                              // one customer's titles
        Filtro(crNumero, 0, QStringLiteral("123456")),        // a title by number
        Filtro(crCliente, 0, QStringLiteral("CLIENTE 4321")), // a name's start
        Filtro(crValor, 0, QStringLiteral("1045,50"), 3),     // overdue from a value
        Filtro(crVencimento, 777, {}, 2),                     // a customer's card
        periodo,                                              // a month of overdue titles
    };
    db::ConsultaDados lista(tr);
    std::vector<double> tempos;
    int linhas = 0;
    for (auto _ : state) {
        for (const TFiltroReceber& f : filtros) {
            QElapsedTimer t;
            t.start();
            linhas += Filtrar(lista, tr, f);
            tempos.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    tr.commit();
    state.counters["linhas"] = linhas;
    kalvo::bench::RegistrarPercentis(state, tempos, "ms");
}
BENCHMARK(UmFiltro)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return bench::Rodar(argc, argv);
}
