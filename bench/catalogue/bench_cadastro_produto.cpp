// The product registry over a store with 5,000 suppliers, 2,000 groups and 10,000 IBPT codes on
// a loopback server: the form opened on a product (its lists and satellites), and one save of
// an edited product with the rows it read and wrote. Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "Comparacao.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <memory>

using namespace kalvo;

namespace {

constexpr int kFornecedores = 5000;
constexpr int kGrupos = 2000;
// The generated codes are i * 7919 padded to eight digits. The last, 79190000, still fits and lies
// below 96081000, the code added by hand for the product, so none repeats.
constexpr int kIbpt = 10000;

// The base constructor has finished before this body runs, so gravar already knows whether a
// database exists. Without one, povoar is not called.
struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        // The order matters to a reader of the data: company, brand, unit, groups and tax codes
        // come before the product that names them. The counts go in through arg, and supplier 42
        // becomes 'FORNECEDOR 00042'.
        const QString blocos[] = {
            QStringLiteral("execute block as begin "
                           "insert into EMPRESA (CODIGO, RAZAO, UF, CRT, CST_ICMS, CST_SAIDA, CFOP) "
                           "values (1, 'LOJA', 'SP', 3, '00', '01', '5102'); "
                           "insert into VENDAS_PARAMETROS (EMPRESA, UF) values (1, 'SP'); "
                           "insert into MARCA (CODIGO, DESCRICAO) values (1, 'MARCA'); "
                           "insert into UNIDADE (CODIGO, DESCRICAO) values ('UN', 'UNIDADE'); end"),
            QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into PESSOA (CODIGO, EMPRESA, RAZAO, FORN, UF, CNPJ) values "
                           "(:i, 1, 'FORNECEDOR ' || lpad(:i, 5, '0'), 'S', 'SP', lpad(:i, 14, '0')); "
                           "i = i + 1; end end")
                .arg(kFornecedores),
            QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into GRUPO (CODIGO, DESCRICAO) values (:i, 'GRUPO ' || lpad(:i, 4, '0')); "
                           "i = i + 1; end end")
                .arg(kGrupos),
            QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into IBPT (CODIGO, DESCRICAO) values (lpad(:i * 7919, 8, '0'), 'NCM ' || :i); "
                           "i = i + 1; end end")
                .arg(kIbpt),
            QStringLiteral("execute block as begin "
                           "insert into IBPT (CODIGO, DESCRICAO) values ('96081000', 'CANETAS'); "
                           "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, GRUPO, FK_MARCA, UNIDADE, NCM, CSTICMS, "
                           "CSTS, CFOP, ORIGEM, PR_VENDA, EFISCAL, SERVICO, GRADE, QTD_ATUAL) values (1, 1, 'CANETA', "
                           "1, 1, 'UN', '96081000', '00', '01', '5102', '0', 10, 'S', 'N', 'N', 100); end"),
        };
        // The blocks share the transaction gravar opened, so an error in one leaves none of them
        // committed.
        for (const QString& b : blocos)
            tr.executarImediato(b);
    }
};

Loja& loja()
{
    // Built by the first benchmark that asks, shared by the later ones, and dropped at program
    // exit.
    static Loja l;
    return l;
}

// Sets up the data module for one benchmark: connection first, then the company number, then the
// global pointer, and last the company query.
struct Sessao {
    std::unique_ptr<TDados> dados = std::make_unique<TDados>();
    Sessao()
    {
        qputenv("KALVO_HOME", QFile::encodeName(loja().dir.path()));
        dados->Conexao().conectar(loja().p);
        dados->idEmpresa = 1;
        Dados = dados.get();
        dados->qryEmpresa().abrir();
    }
    // This body runs before the dados member is destroyed, so the global pointer never outlives
    // the module.
    ~Sessao() { Dados = nullptr; }
};

// Rows the module's attachment read, inserted, updated and deleted so far.
struct Registros {
    // The zeros are what the caller gets when the monitoring query returns no row.
    qint64 lidos = 0, incluidos = 0, alterados = 0, excluidos = 0;
};
Registros RegistrosDaConexao(TDados& d)
{
    // Firebird freezes the monitoring tables at their first read in a transaction, so a fresh
    // transaction per call is what makes the second reading differ from the first.
    db::Transacao t(d.Conexao());
    t.iniciar();
    // Sequential and indexed reads are added together, and current_connection limits the figures
    // to the module's own attachment.
    db::Consulta q(t, QStringLiteral(
        "select r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS, r.MON$RECORD_INSERTS, r.MON$RECORD_UPDATES, "
        "r.MON$RECORD_DELETES from MON$ATTACHMENTS a join MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID "
        "where a.MON$ATTACHMENT_ID = current_connection"));
    q.executar();
    Registros r;
    if (!q.vazia()) {
        r = {q.campo(0).comoInteiro(), q.campo(1).comoInteiro(), q.campo(2).comoInteiro(), q.campo(3).comoInteiro()};
    }
    t.commit();
    return r;
}

void AbrirOFormulario(benchmark::State& state)
{
    // SkipWithError does not leave the function by itself, hence the return. It also counts as a
    // failure, so the program exits with 1.
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    // Connecting happens outside the loop and is not timed.
    Sessao s;
    for (auto _ : state) {
        // Building, loading, editing, showing and closing the form are all timed, and so is its
        // destruction at the end of the pass.
        TFrmCadProduto f(*s.dados);
        f.Cadastro().Abrir(1);
        f.Cadastro().Editar();
        f.show();
        benchmark::DoNotOptimize(f.cbFornecedor);
        f.Cadastro().Fechar();
    }
}
BENCHMARK(AbrirOFormulario)->Iterations(5)->Unit(benchmark::kMillisecond);

void GravarUmProduto(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    Sessao s;
    TCadastroProduto cad(*s.dados);
    // The message callbacks return at once and the confirmation answers true, so none of them
    // waits for a user.
    cad.caixas.aviso = cad.caixas.erro = cad.caixas.pronto = [](const QString&, const QString&) {};
    cad.caixas.confirmar = [](const QString&, const QString&, const QString&, const QString&) { return true; };
    // Overwritten on each pass, so the counters below describe the last save and not a sum over
    // 20.
    Registros antes, depois;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cad.Abrir(1);
        cad.DefinirUltimoPreco(cad.qryProdutos().campo(QStringLiteral("PR_VENDA")).comoMoeda());
        cad.Editar();
        // The number changes on each pass, from GRAVACAO 1 to GRAVACAO 20, so every save has an
        // edited value to write.
        cad.qryProdutos().campo(QStringLiteral("APLICACAO")).definir(QStringLiteral("GRAVACAO %1").arg(++n));
        // Taken after the product is open and edited, which keeps those reads out of the
        // difference.
        antes = RegistrosDaConexao(*s.dados);
        state.ResumeTiming();
        // The one timed step.
        cad.Gravar();
        state.PauseTiming();
        depois = RegistrosDaConexao(*s.dados);
        // The timer has to be running again before the next pass, which begins by pausing it.
        state.ResumeTiming();
    }
    // The monitoring query reads a few rows of its own; the rest is the save's.
    state.counters["lidos"] = double(depois.lidos - antes.lidos);
    state.counters["incluidos"] = double(depois.incluidos - antes.incluidos);
    state.counters["alterados"] = double(depois.alterados - antes.alterados);
    state.counters["excluidos"] = double(depois.excluidos - antes.excluidos);
}
BENCHMARK(GravarUmProduto)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is built, which loads the platform plugin then. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kalvo::bench::Rodar(argc, argv);
}
