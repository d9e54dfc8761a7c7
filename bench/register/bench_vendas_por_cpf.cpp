// The quick return's CPF search over 500,000 finished sales on a loopback server: a regular
// customer's CPF is on the note of one sale in 1,000 (with and without dots) and the customer
// of one in 2,000; one sale in three has a CPF of its own. Reports the time from the search to the listed rows.
// Needs the KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "register/returns/uDevolucaoRapida.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace kalvo;

namespace {

constexpr int kVendas = 500000;

struct Loja : bench::BancoDoBench {
    Loja()
    {
        preencher([this] { povoar(); });
    }
    void povoar()
    {
        db::Conexao c;
        c.conectar(p);
        db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
        tr.iniciar();
        tr.executarImediato(QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA, UF) values (1, 'BENCH', 'SP')"));
        tr.executarImediato(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO) values (1, 1)"));
        tr.executarImediato(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ) values (1, 'CONSUMIDOR', NULL)"));
        tr.executarImediato(
            QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ) values (10, 'CLIENTE', '529.982.247-25')"));
        tr.executarImediato(
            QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ) values (11, 'OUTRO', '390.533.447-05')"));
        // The sales go in already finished: the bench reads them, it does not close them.
        tr.executarImediato(
            QStringLiteral(
                "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                "insert into VENDAS_MASTER (CODIGO, DATA_EMISSAO, SITUACAO, TOTAL, FKEMPRESA, ID_CLIENTE, CPF_NOTA) "
                "values (:i, current_date, 'F', 10, 1, iif(mod(:i, 2000) = 0, 10, iif(mod(:i, 7) = 0, 11, 1)), "
                "iif(mod(:i, 1000) = 1, iif(mod(:i, 2) = 0, '52998224725', '529.982.247-25'), "
                "iif(mod(:i, 3) = 0, lpad(:i, 11, '0'), NULL))); i = i + 1; end end")
                .arg(kVendas));
        tr.commit();
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

// A regular customer's CPF (750 sales, 30 listed) and the CPF of a single old sale.
void VendasPorCpf(benchmark::State& state, const char* cpf)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    Dados = dados.get();
    dados->idEmpresa = 1;
    try {
        TDialogosDevolucaoRapida d;
        d.Info = [](const QString&, const QString&) {};
        TDevolucaoRapida r(d);
        int linhas = 0;
        for (auto _ : state) {
            if (!r.BuscarVendasPorCpf(QString::fromLatin1(cpf)))
                state.SkipWithError("nada encontrado");
            linhas = r.qryVendas().quantidade();
        }
        state.counters["linhas"] = linhas;
        state.counters["vendas"] = kVendas;
    } catch (const std::exception& erro) {
        state.SkipWithError(erro.what());
    }
    Dados = nullptr;
}
BENCHMARK_CAPTURE(VendasPorCpf, frequente, "52998224725")->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VendasPorCpf, raro, "00000000003")->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv, {});
}
