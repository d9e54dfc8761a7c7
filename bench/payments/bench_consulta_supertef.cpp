// Opening the smart-POS transactions browser over a month of 2,000 payments: the period
// synchronised from the loopback fake service in pages of 50, then listed from the database.

#include "BancoDoBench.h"
#include "Comparacao.h"
#include "SuperTefFalso.h"

#include "data/module/uDados.h"
#include "payments/smartpos/uConsultaTransacoesSuperTEF.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <benchmark/benchmark.h>

using namespace kalvo;
using namespace kalvo::smartpos;

namespace {

// Has to be a multiple of the page size, because the number of pages comes from an integer
// division: 2000 / 50 = 40.
constexpr int kPagamentos = 2000;
constexpr int kPorPagina = 50;

// Gives each payment of the fake service a matching sale payment, so the synchronisation has local
// rows to relate to.
struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([](db::Transacao& tr) {
            tr.executarImediato(QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA) values (1, 'BENCH')"));
            // CODIGOPAGAMENTO holds the loop number as text, the same number that Pagina passes to
            // Aprovado.
            tr.executarImediato(
                QStringLiteral(
                    "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                    "insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO, FEZ_TEF, CODIGOPAGAMENTO) "
                    "values (:i, :i, 1, 10, 'C', 'S', cast(:i as varchar(20))); i = i + 1; end end")
                    .arg(kPagamentos));
        });
    }
};

// Pages count from 1: page 1 holds payments 1 to 50, page 2 holds 51 to 100, and page 40 ends at
// 2000. The comma goes before each item but the first, and last_page tells the client where to
// stop.
QByteArray Pagina(int pagina)
{
    QByteArray itens;
    for (int i = (pagina - 1) * kPorPagina + 1; i <= pagina * kPorPagina; ++i) {
        if (!itens.isEmpty())
            itens += ',';
        itens += teste::SuperTefFalso::Aprovado(i, "10");
    }
    return "{\"last_page\":" + QByteArray::number(kPagamentos / kPorPagina) + ",\"data\":[" + itens + "]}";
}

void AbrirConsulta(benchmark::State& state)
{
    static Loja loja;
    if (!loja.pronta) {
        state.SkipWithError(loja.erro.c_str());
        return;
    }
    teste::SuperTefFalso s;
    // All 40 replies are built ahead, so making the JSON is not part of the measured time.
    for (int p = 1; p <= kPagamentos / kPorPagina; ++p)
        s.paginas[p] = {200, Pagina(p)};
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja.p);
    Dados = dados.get();
    dados->idEmpresa = 1;
    try {
        {
            // The address of the fake is known only once it is running, so it is stored here and
            // not with the rest of the data. The inner block ends the transaction before the
            // browser uses the connection.
            db::Transacao tr(dados->Conexao(), db::OpcoesTransacao::Gravacao());
            tr.iniciar();
            db::Consulta q(tr, QStringLiteral("update EMPRESA set SUPER_TEF_BASEURL = :U, SUPER_TEF_TOKEN = 'tok', "
                                              "SUPER_TEF_CLIENTKEY = 'k1' where CODIGO = 1"));
            q.param(QStringLiteral("U"), s.BaseUrl());
            q.executar();
            tr.commit();
        }
        TDMSuperTEF m;
        // The client has to accept the certificate of the loopback server, hence its CA.
        m.DTUniSuperTEF.ArquivoCA = s.ca;
        TConsultaTransacoesSuperTEF c(m);
        // A warning meant for the operator ends up as the benchmark's error.
        c.Avisar = [&](const QString&, const QString& x) { state.SkipWithError(x.toStdString().c_str()); };
        for (auto _ : state) {
            // The fake's dates are of March 2025.
            c.Atualizar(QStringLiteral("01/03/2025"), QStringLiteral("31/03/2025"), QStringLiteral("Todas"),
                        QStringLiteral("Todos"), true);
            // Checked on every pass, because the same period is synchronised three times: a
            // payment stored twice or a page skipped would change the count.
            if (c.Linhas().size() != size_t(kPagamentos))
                state.SkipWithError(("a lista trouxe " + std::to_string(c.Linhas().size()) + " pagamentos").c_str());
        }
        state.counters["pagamentos"] = kPagamentos;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    // Cleared before dados is destroyed, after a failure too.
    Dados = nullptr;
}
// The first pass meets a database without these transactions; the next two find what the earlier
// ones stored, and the reported time averages the three.
BENCHMARK(AbrirConsulta)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
