// The product registry's fiscal check as its status line runs it after each change: 1,000
// Validar calls on a full fiscal row whose NCM is read in IBPT (10,000 codes) on a loopback
// server; the second run has an NCM missing there, answered by the official list in memory.
// Needs the KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "catalogue/rules/uKvNCMs.h"
#include "catalogue/rules/uValidadorProdutoFiscal.h"
#include "platform/db/Conexao.h"

#include "Comparacao.h"
#include "LinhaDeProduto.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace kalvo;

namespace {

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([](db::Transacao& tr) {
            tr.executarImediato(
                QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 10000000; BEGIN WHILE (I < 10010000) DO "
                               "BEGIN INSERT INTO IBPT (CODIGO, DESCRICAO) VALUES (:I, 'NCM'); I = I + 1; END END"));
            tr.executarImediato(QStringLiteral("insert into IBPT (CODIGO, DESCRICAO) values ('96081000', 'Canetas')"));
        });
        if (pronta)
            escreverListaOficial();
    }
    // The official list: the same codes, with points, and one only there.
    void escreverListaOficial()
    {
        QByteArray json = "{\"Nomenclaturas\":[";
        for (int i = 10000000; i < 10010000; ++i)
            json += "{\"Codigo\":\"" + QByteArray::number(i).insert(4, '.').insert(7, '.')
                  + "\",\"Descricao\":\"x\",\"Data_Inicio\":\"01/04/2022\",\"Data_Fim\":\"31/12/9999\"},";
        json += "{\"Codigo\":\"8471.30.12\",\"Descricao\":\"x\",\"Data_Inicio\":\"01/04/2022\",\"Data_Fim\":\"31/12/9999\"}]}";
        QFile f(dir.filePath(QStringLiteral("KvNCM.json")));
        if (f.open(QIODevice::WriteOnly))
            f.write(json);
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

void ValidarProduto(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    const char* ncm = state.range(0) == 0 ? "96081000" : "84713012";
    auto linha = teste::LinhaDeProduto({
        {"DESCRICAO", "CANETA AZUL"}, {"GRUPO", 1}, {"FK_MARCA", 1}, {"UNIDADE", "UN"}, {"SERVICO", "N"},
        {"EFISCAL", "S"}, {"NCM", ncm}, {"COMBUSTIVEL", "N"}, {"CSTICMS", "10"}, {"CEST", "2104400"},
        {"MVA", 40}, {"MODBCST", 4}, {"FCP", 2}, {"FCP_ST", 1}, {"ORIGEM", "0"}, {"CSTS", "01"}, {"CFOP", "5405"},
        {"CFOP_EXTERNO", "6404"}, {"CST_EXTERNO", "10"}, {"PR_VENDA", 2.5}, {"PR_CUSTO", 1}, {"MARGEM", 150},
        {"CCLASSTRIB", "000001"}, {"CST_IBS_CBS", "000"}, {"ALIQ_IS", 1}, {"UNIDADE_TRIBUTAVEL", "UN"},
        {"FATOR_CONV_TRIBUTAVEL", 1},
    });
    db::Conexao c;
    c.conectar(loja().p);
    TKvNCMs lista(loja().dir.filePath(QStringLiteral("KvNCM.json")));
    lista.SetDiasValidade(100000);
    TValidadorProdutoFiscal validador(*linha, c, &lista, 3, true, true);
    std::vector<double> micros;
    micros.reserve(1000);
    QString mensagem;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!validador.Validar(mensagem)) {
            state.SkipWithError(mensagem.toStdString().c_str());
            return;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(micros.begin(), micros.end());
    auto percentil = [&](double f) { return micros[std::min(micros.size() - 1, size_t(f * double(micros.size())))]; };
    state.counters["p50_us"] = percentil(0.50);
    state.counters["p95_us"] = percentil(0.95);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ValidarProduto)
    ->ArgName("ncm") // 0 in IBPT, 1 only in the official list
    ->DenseRange(0, 1)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
