// Scan to committed item and totals on a loopback server, 100,000 products, sales of 200
// lines: the lookup by barcode, the insertion (checks, line, stock, its check) and the totals.
// Reports p50/p95 of one scan, the statements it runs (the data layer's count), and the time
// of the same statements run alone, straight on a connection; then the same scans through a
// relay that delays each direction, as a store's network between the till and the server does,
// with the round trips a scan makes (goal at a 2 ms round trip: p95 within 20 ms, which is five
// round trips and the commit's flush).
// Needs the KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "base/Programa.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uInsereItem.h"
#include "sale/uPesquisaProduto.h"
#include "sale/uTelaDeVenda.h"
#include "sale/uVendaKalvo.h"

#include "Comparacao.h"
#include "RetransmissorTcp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace kalvo;

namespace {

constexpr int kProdutos = 100000;
constexpr int kLinhasPorVenda = 200;

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        tr.executarImediato(QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA, BLOQUEAR_ESTOQUE_NEGATIVO) "
                                           "values (1, 'BENCH', 'N')"));
        tr.executarImediato(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA) values (1)"));
        tr.executarImediato(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN) values (1, 'BENCH')"));
        bench::PovoarProdutos(tr, kProdutos);
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

// The sale screen as the bench needs it: quiet.
struct TelaDoBench : ITelaDeVenda {
    TPaginaVenda PaginaAtiva() const override { return TPaginaVenda::Caixa; }
    QString TextoDoCampo(TCampoEntrada c) const override
    {
        return c == TCampoEntrada::Quantidade ? QStringLiteral("1") : c == TCampoEntrada::Preco ? QStringLiteral("10,00") : QString();
    }
    void DefinirCampo(TCampoEntrada, const QString&) override {}
    bool PainelHabilitado() const override { return true; }
    void FocarProduto() override {}
    void MostrarNumeroDaVenda(qint64) override {}
    void AtualizarItensETotais() override {}
    void DefinirTextoDeStatus(int, const QString&) override {}
    void MostrarTotaisLaterais(const QString&, const QString&, const QString&, const QString&) override {}
    void MostrarAviso(const QString&, const QString& t) override { avisos.push_back(t.toStdString()); }
    void MostrarErro(const QString&, const QString& t) override { avisos.push_back(t.toStdString()); }
    int EscolherCliente() override { return 0; }
    std::vector<std::string> avisos;
};

QString Barra(int n)
{
    return QStringLiteral("789%1").arg(n, 10, 10, QLatin1Char('0'));
}

struct Medidas {
    std::vector<double> micros;
    void guardar(benchmark::State& state, quint64 comandos)
    {
        std::sort(micros.begin(), micros.end());
        auto percentil = [&](double f) { return micros[std::min(micros.size() - 1, size_t(f * double(micros.size())))]; };
        state.counters["p50_us"] = percentil(0.50);
        state.counters["p95_us"] = percentil(0.95);
        state.counters["comandos_por_bipe"] = double(comandos) / double(micros.size());
        state.SetItemsProcessed(state.iterations());
    }
};

void BiparEm(benchmark::State& state, const db::ParametrosConexao& p, const teste::RetransmissorTcp* rele = nullptr)
{
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(p);
    Dados = dados.get();
    dados->idEmpresa = 1;
    dados->qryEmpresa().abrir();
    dados->idCaixa = 1;
    dados->idUsuario = 1;
    dados->TerminalCaixa = true;
    dados->FTIpoKalvo = dados->tela = kModoKalvo;
    CriarDMEstoque();
    {
        TelaDoBench tela;
        TVendaKalvo venda(tela);
        TInsercaoDeItem insercao(tela, venda);
        Dados->GarantirTransacaoLeitura();
        TPesquisaProduto pesquisa(Dados->TransacaoLeitura());
        pesquisa.GeraSqlProduto(QStringLiteral("S"));
        pesquisa.DefinirVenda({1, 1});
        Medidas m;
        m.micros.reserve(size_t(state.max_iterations));
        int n = 0;
        quint64 comandos = 0;
        long long idas = 0;
        for (auto _ : state) {
            if (n % kLinhasPorVenda == 0) {
                state.PauseTiming();
                venda.inserevenda();
                state.ResumeTiming();
            }
            ++n;
            const quint64 antes = dados->Conexao().comandosExecutados();
            const long long idasAntes = rele ? rele->idasEVoltas() : 0;
            const auto t0 = std::chrono::steady_clock::now();
            const QString b = Barra(n * 37 % kProdutos + 1);
            pesquisa.LocalizarProdutoPorEntrada(b, b, QStringLiteral("2"));
            const TProdutoDoItem p = ProdutoDaPesquisa(pesquisa);
            insercao.InsereItem(&p, b, {}, p.VirtualPreco, 1, p.VirtualPreco);
            m.micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            comandos += dados->Conexao().comandosExecutados() - antes;
            if (rele)
                idas += rele->idasEVoltas() - idasAntes;
        }
        if (!tela.avisos.empty())
            state.SkipWithError(tela.avisos.front().c_str());
        m.guardar(state, comandos);
        if (rele)
            state.counters["idas_e_voltas_por_bipe"] = double(idas) / double(m.micros.size());
    }
    LiberarDMEstoque();
    Dados = nullptr;
}

void Bipar(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    BiparEm(state, loja().p);
}
BENCHMARK(Bipar)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The server behind a relay that holds every byte the benchmark's argument in microseconds in
// each direction: 1000 is a store's wired network, 2 ms a round trip.
struct PelaRede {
    teste::RetransmissorTcp rele{loja().p.servidor, loja().p.porta};
    db::ParametrosConexao p = loja().p;
    explicit PelaRede(benchmark::State& state)
    {
        rele.definirAtraso(std::chrono::microseconds(state.range(0)));
        p.servidor = QStringLiteral("127.0.0.1");
        p.porta = rele.porta();
        state.counters["ida_e_volta_ms"] = 2.0 * double(state.range(0)) / 1000.0;
    }
};

// The same scans through the relay.
void BiparPelaRede(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    PelaRede rede(state);
    BiparEm(state, rede.p, &rede.rele);
}
BENCHMARK(BiparPelaRede)->Arg(0)->Arg(1000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// One round trip on the same path: a prepared one-row read in an open transaction. The scan's
// time over this one is about the round trips a scan makes.
void UmaIdaEVoltaPelaRede(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    PelaRede rede(state);
    db::Conexao c;
    c.conectar(rede.p);
    db::Transacao tr(c, db::OpcoesTransacao::Leitura());
    tr.iniciar();
    db::Consulta q(tr, QStringLiteral("select PR_VENDA from PRODUTO where CODIGO = :C"));
    Medidas m;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        q.param(QStringLiteral("C"), ++n % kProdutos + 1).executar();
        m.micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    m.guardar(state, 0);
}
BENCHMARK(UmaIdaEVoltaPelaRede)->Arg(0)->Arg(1000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The statements one scan needs, alone: the product row, the line with its stock, the totals,
// committed once as the scan commits.
void MesmosComandosSozinhos(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    db::Conexao c;
    c.conectar(loja().p);
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    db::Consulta produto(tr, QStringLiteral("select CODIGO, PR_VENDA from PRODUTO where CODBARRA = :B and EMPRESA = 1"));
    db::Consulta item(tr, QStringLiteral(
        "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, TOTAL, SITUACAO) "
        "values (gen_id(GEN_VENDAS_DETALHE_ID, 1), -7, :I, :P, 1, :PR, :PR, :PR, 'X')"));
    db::Consulta estoque(tr, QStringLiteral("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 1 where CODIGO = :P"));
    db::Consulta soma(tr, QStringLiteral("select sum(VALOR_ITEM), sum(VDESCONTO), sum(TOTAL) from VENDAS_DETALHE where FKVENDA = -7"));
    db::Consulta totais(tr, QStringLiteral("update VENDAS_MASTER set SUBTOTAL = :S, TOTAL = :S where CODIGO = -7"));
    Medidas m;
    int n = 0;
    const quint64 antes = c.comandosExecutados();
    for (auto _ : state) {
        ++n;
        if (n % kLinhasPorVenda == 1) {
            state.PauseTiming();
            tr.iniciar();
            tr.executarImediato(QStringLiteral("delete from VENDAS_DETALHE where FKVENDA = -7"));
            tr.commit();
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        tr.iniciar();
        produto.param(QStringLiteral("B"), Barra(n * 37 % kProdutos + 1)).executar();
        const qint64 p = produto.campo(0).comoInteiro();
        item.param(QStringLiteral("I"), n).param(QStringLiteral("P"), p).paramMoeda(QStringLiteral("PR"), produto.campo(1).comoMoeda());
        item.executar();
        estoque.param(QStringLiteral("P"), p).executar();
        soma.executar();
        totais.paramMoeda(QStringLiteral("S"), soma.campo(2).comoMoeda()).executar();
        tr.commit();
        m.micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    m.guardar(state, c.comandosExecutados() - antes);
}
BENCHMARK(MesmosComandosSozinhos)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv, {{"bipe/mesmos comandos sozinhos", "Bipar", "MesmosComandosSozinhos"}});
}
