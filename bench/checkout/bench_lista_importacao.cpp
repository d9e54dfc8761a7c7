// The import window's sale-order page over a month of 50,000 sales (and 20,000 of the months
// around it) on a loopback server: the list of the whole month, the list of a number prefix,
// and the footer's count and sum. Reports p50/p95 per call. Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "checkout/uListaImportacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

#include "Comparacao.h"
#include "Percentis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

using namespace kalvo;

namespace {

constexpr int kDoMes = 50000;
constexpr int kForaDoMes = 20000;
const QDate kInicio(2026, 11, 1);
const QDate kFim(2026, 11, 30);

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
        // The optimiser's figures over the committed rows.
        gravar([](db::Transacao& tr) {
            tr.executarImediato(QStringLiteral("SET STATISTICS INDEX IDX_NFCE_MASTER_VENDA"));
        });
    }

    void povoar(db::Transacao& tr)
    {
        tr.executarImediato(QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA) values (1, 'BENCH')"));
        tr.executarImediato(QStringLiteral(
            "execute block as declare i integer = 1; begin "
            "while (i <= 500) do begin "
            "insert into PESSOA (CODIGO, RAZAO) values (:i, 'CLIENTE ' || lpad(:i, 4, '0')); "
            "i = i + 1; end end"));
        // Situations and observations in the mix a store has; a third of the finished sales
        // with an authorised NFC-e, some with a draft that does not count.
        tr.executarImediato(QStringLiteral(
            "execute block as declare i integer = 1; declare s char(1); declare d date; begin "
            "while (i <= %1) do begin "
            "s = case mod(:i, 10) when 0 then 'C' when 1 then 'G' when 2 then 'X' else 'F' end; "
            "if (:i <= %2) then d = dateadd(mod(:i, 30) day to date '2026-11-01'); "
            "else d = dateadd(mod(:i, 60) - 30 day to date '2026-11-01'); "
            "if (:i > %2 and d >= date '2026-11-01') then d = dateadd(31 + mod(:i, 20) day to date '2026-11-01'); "
            "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, ID_CLIENTE, DATA_EMISSAO, SUBTOTAL, TOTAL, "
            "OBSERVACOES) values (:i, 1, :s, mod(:i, 500) + 1, :d, 10 + mod(:i, 90), 10 + mod(:i, 90), "
            "case when mod(:i, 7) = 0 then 'ESPERA KALVO mesa ' || mod(:i, 20) else 'entregar depois das 18h' end); "
            "if (s = 'F' and mod(:i, 3) = 0) then "
            "insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, SERIE, SITUACAO) values (:i, :i, :i, '1', "
            "case when mod(:i, 2) = 0 then 'T' else 'O' end); "
            "i = i + 1; end end").arg(kDoMes + kForaDoMes).arg(kDoMes));
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

// Times each call on one read transaction and reports p50/p95 and the rows it gave.
void Medir(benchmark::State& state, const std::function<qint64(db::Transacao&)>& chamar)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(loja().p);
    db::Transacao leitura(c, db::OpcoesTransacao::Leitura());
    std::vector<double> tempos;
    qint64 linhas = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        linhas = chamar(leitura);
        tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    kalvo::bench::RegistrarPercentis(state, tempos, "ms");
    state.counters["linhas"] = double(linhas);
    state.SetItemsProcessed(state.iterations());
}

qint64 Lista(db::Transacao& tr, const char* numero)
{
    db::ConsultaDados q(tr);
    AtualizarLista(q, DadosDaFonte(TFonteImportacao::Pedido), {QString::fromLatin1(numero), kInicio, kFim});
    return q.quantidade();
}

void ListaDoMes(benchmark::State& state)
{
    Medir(state, [](db::Transacao& tr) { return Lista(tr, ""); });
}
BENCHMARK(ListaDoMes)->Unit(benchmark::kMillisecond)->Iterations(20);

void ListaPorPrefixo(benchmark::State& state)
{
    Medir(state, [](db::Transacao& tr) { return Lista(tr, "12"); });
}
BENCHMARK(ListaPorPrefixo)->Unit(benchmark::kMillisecond)->Iterations(40);

void ContagemDoMes(benchmark::State& state)
{
    Medir(state, [](db::Transacao& tr) {
        const TRotulosDaContagem r =
            AtualizarContagem(tr, DadosDaFonte(TFonteImportacao::Pedido), {QString(), kInicio, kFim});
        if (r.contagem.isEmpty())
            throw std::runtime_error("a contagem falhou");
        return qint64(r.contagem.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('.')).toLongLong());
    });
}
BENCHMARK(ContagemDoMes)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
