// The delivery page's phone search over 50,000 people on a loopback server: the statement the
// panel runs (four stripped phone columns, LIKE anywhere, first 50 by name), for a number that
// one person has and for one nobody has. Reports p50/p95 per search. Needs the KALVO_FB_*
// variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uClienteDoDelivery.h"
#include "sale/uFoneDoDelivery.h"

#include "Comparacao.h"
#include "Percentis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <vector>

using namespace kalvo;

namespace {

constexpr int kPessoas = 50000;

struct Cadastro : bench::BancoDoBench {
    Cadastro()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }

    // Numbers stored as people type them: with the area code, blanks, dashes or dots, spread
    // over the four columns.
    void povoar(db::Transacao& tr)
    {
        tr.executarImediato(
            QStringLiteral(
                "execute block as declare i integer = 1; declare n varchar(9); begin "
                "while (i <= %1) do begin "
                "n = '9' || lpad(:i, 8, '0'); "
                "insert into PESSOA (CODIGO, RAZAO, FANTASIA, ENDERECO, NUMERO, BAIRRO, CELULAR1, CELULAR2, FONE1, "
                "WHATSAPP) "
                "values (:i, 'PESSOA ' || :i, 'PESSOA ' || lpad(:i, 6, '0'), 'RUA ' || mod(:i, 300), mod(:i, 999), "
                "'CENTRO', "
                "iif(mod(:i, 4) = 0, '(11) ' || substring(:n from 1 for 5) || '-' || substring(:n from 6), null), "
                "iif(mod(:i, 4) = 1, '11 ' || :n, null), "
                "iif(mod(:i, 4) = 2, substring(:n from 1 for 5) || '.' || substring(:n from 6), '(11) 3333-4444'), "
                "iif(mod(:i, 4) = 3, '+55 11 ' || :n, null)); "
                "i = i + 1; end end")
                .arg(kPessoas));
    }
};

Cadastro& cadastro()
{
    static Cadastro l;
    return l;
}

void Medir(benchmark::State& state, const std::function<QString(int)>& fone)
{
    if (!cadastro().pronta) {
        state.SkipWithError(cadastro().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(cadastro().p);
    db::Transacao leitura(c, db::OpcoesTransacao::Leitura());
    leitura.iniciar();
    db::ConsultaDados busca(leitura, SqlBuscaPorFone());
    std::mt19937 sorte(7);
    std::vector<double> tempos;
    for (auto _ : state) {
        const QString padrao = PadraoDaBuscaPorFone(fone(int(sorte() % kPessoas) + 1));
        const auto t0 = std::chrono::steady_clock::now();
        busca.fechar();
        busca.param(QStringLiteral("FONE"), padrao);
        busca.abrir();
        benchmark::DoNotOptimize(busca.quantidade());
        tempos.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    kalvo::bench::RegistrarPercentis(state, tempos, "us");
    state.SetItemsProcessed(state.iterations());
}

// The full mobile as the operator types it, with the area code.
void UmCliente(benchmark::State& state)
{
    Medir(state, [](int i) { return QStringLiteral("(11) 9%1").arg(i, 8, 10, QLatin1Char('0')); });
}
BENCHMARK(UmCliente)->Unit(benchmark::kMillisecond);

void Ninguem(benchmark::State& state)
{
    Medir(state, [](int) { return QStringLiteral("21 8765-4321"); });
}
BENCHMARK(Ninguem)->Unit(benchmark::kMillisecond);

// The live search from the fourth digit: many people share four digits.
void QuatroDigitos(benchmark::State& state)
{
    Medir(state, [](int i) { return QStringLiteral("%1").arg(1000 + i % 9000); });
}
BENCHMARK(QuatroDigitos)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
