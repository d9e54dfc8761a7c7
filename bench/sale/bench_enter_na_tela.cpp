// Enter on the counter's product field to the item shown in the item grid, on the real form
// offscreen, over 100,000 products on the loopback server, sales of 200 lines: the lookup, the
// line fill, the insertion and the grid's reload. Reports p50/p95 of one scan. Needs the
// KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "SentinelaQuieta.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/grid/uGradeBS.h"

#include "Comparacao.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
        tr.executarImediato(QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA, BLOQUEAR_ESTOQUE_NEGATIVO, CAIXA_RAPIDO) "
                                           "values (1, 'BENCH', 'N', 'S')"));
        tr.executarImediato(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, PREFIXO_BALANCA) values (1, '2')"));
        tr.executarImediato(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN) values (1, 'BENCH')"));
        bench::PovoarProdutos(tr, kProdutos);
    }
};

// The function-local static fills the database once, on the first call, and keeps it until the
// process ends.
Loja& loja()
{
    static Loja l;
    return l;
}

QString Barra(int n)
{
    // n is zero-padded to ten digits after the prefix, so 38 gives 7890000000038. The scans count
    // on PovoarProdutos having stored codes of this same shape.
    return QStringLiteral("789%1").arg(n, 10, 10, QLatin1Char('0'));
}

void EnterAteOItemNaGrade(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    // The global only borrows this local object: it is set before CriarDMEstoque and the sale, and
    // cleared at the end before the unique_ptr frees it.
    Dados = dados.get();
    dados->idEmpresa = 1;
    dados->qryEmpresa().abrir();
    dados->idCaixa = 1;
    dados->idUsuario = 1;
    dados->FTIpoKalvo = dados->tela = kModoKalvo;
    CriarDMEstoque();
    {
        TSentinela sentinela(teste::SentinelaQuieta());
        // The sale takes a screen and the screen's configuration takes the sale's datasets, so the
        // bridge is built first and gets its target once the form exists. Declared ahead of both,
        // it outlives them.
        TTelaDeVendaRepassada ponte;
        TVendaKalvo venda(ponte);
        auto busca = TVendaNaTela::CriarGradeDeBusca();
        TConfigTelaKalvo config;
        config.venda = &venda.qryVenda();
        config.itens = &venda.qryItem();
        config.pesquisa = busca.get();
        config.sentinela = &sentinela;
        auto tela = std::make_unique<TFrmKalvo>(config);
        ponte.alvo = tela.get();
        auto* teclado = new TTecladoDoCaixa(*tela);
        TVendaNaTela ligacao(*tela, venda, *teclado, *busca);
        tela->resize(1366, 768);
        tela->show();
        QApplication::processEvents();
        ligacao.Preparar();
        auto* campo = tela->EdtProdutoP;
        std::vector<double> micros;
        int n = 0;
        bool falhou = false;
        for (auto _ : state) {
            // True at n = 0, 200, 400 and so on: a new sale opens before the 1st, 201st and 401st
            // scan, with the benchmark's clock paused.
            if (n % kLinhasPorVenda == 0) {
                state.PauseTiming();
                venda.inserevenda();
                state.ResumeTiming();
            }
            ++n;
            const int antes = tela->DBGridP->model() ? tela->DBGridP->model()->rowCount() : 0;
            const auto t0 = std::chrono::steady_clock::now();
            campo->setFocus();
            // n = 1 scans product 38 and n = 1000 scans product 37001. As 37 x 1000 stays under
            // 100,000, no product repeats within the run.
            campo->setText(Barra(n * 37 % kProdutos + 1));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent returns after the key has been handled, and repaint paints at once instead
            // of queueing, so the sample covers both.
            QApplication::sendEvent(campo, &enter);
            tela->DBGridP->viewport()->repaint();
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            const int depois = tela->DBGridP->model() ? tela->DBGridP->model()->rowCount() : 0;
            // The first scan of a sale must leave exactly one row, whatever the grid showed
            // before; each later one must add a row. A miss is kept here and reported after the
            // loop.
            falhou = falhou || depois != (n % kLinhasPorVenda == 1 ? 1 : antes + 1);
        }
        if (falhou)
            state.SkipWithError("um bipe nao chegou a grade de itens");
        std::sort(micros.begin(), micros.end());
        // Needs the sorted vector. With 1000 samples, p95 reads index 950; the cap keeps a
        // fraction of 1 on the last element.
        auto percentil = [&](double f) { return micros[std::min(micros.size() - 1, size_t(f * double(micros.size())))]; };
        state.counters["p50_us"] = percentil(0.50);
        state.counters["p95_us"] = percentil(0.95);
        state.SetItemsProcessed(state.iterations());
        // The form is destroyed before the bridge and the sale, so its pointer is dropped while it
        // is still valid.
        ponte.alvo = nullptr;
    }
    LiberarDMEstoque();
    Dados = nullptr;
}
BENCHMARK(EnterAteOItemNaGrade)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the variable has to be set
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kalvo::bench::Rodar(argc, argv);
}
