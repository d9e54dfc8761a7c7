// F4 on a SAT terminal for a 50-item sale: the device's status, the record and rows prepared,
// the coupon built through the item builder, its session written, the sale data sent to the fake
// SAT library, the authorised coupon recorded, the sale closed and the extract printed to a
// file, on a loopback server. Reports the transactions the server saw per sale. Needs the
// KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "Comparacao.h"
#include "TelaDePagamentoDeTeste.h"
#include "checkout/cfe/uEmissaoCFe.h"
#include "checkout/nfce/uEmissaoNFCe.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/sat/KvSATExtratoESCPOS.h"
#include "sat/modulo/uDMSat.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <filesystem>
#include <memory>

using namespace kalvo;

namespace {

// Measures one F4 press per pass, with everything around cxTransmitirClick kept off the clock.
// loja() builds and fills the database on first use, and Reabrir puts sale 1 back to its starting
// state before each pass. The benchmark function owns the data module, lends it out through the
// global Dados, and keeps it there from before CriarDMSat until after LiberarDMSat. A second
// connection, contador, does the resets and reads the transaction numbers.
constexpr int kItens = 50;

// Beside this program, where the build copies them.
QString AoLado(const char* nome)
{
    // With an error_code read_symlink does not throw. A failed lookup gives an empty path, and the
    // sample then fails to open and the benchmark is skipped.
    std::error_code erro;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", erro);
    return erro ? QString() : QString::fromStdString((exe.parent_path() / nome).string());
}

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        bench::PovoarVendaFiscal(tr, kItens);
        const char* base[] = {
            "insert into CONFIG (VERSAO, TITULO_SISTEMA, CNPJ, EMPRESA) values (500, 'Kalvo', '44555666000181', "
            "'Kalvo Sistemas')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, AMBIENTE, VERSAODF, TIPO_APLICATIVO, CFE_VERSAO, "
            "CODIGO_ATIVACAO) values (1, 1, 1, 3, 'S', '0.08', 'Ativa#8812')",
        };
        for (const char* s : base)
            tr.executarImediato(QString::fromUtf8(s));
        // The terminal name must come from the same Getcomputer() that later feeds the "nome"
        // parameter, or the terminal query finds no row. The three-argument arg() fills all the
        // markers in one pass, so a percent sign inside a value is not taken for a marker.
        tr.executarImediato(
            QStringLiteral("insert into VENDAS_TERMINAIS (NOME, SERIE, TIPOIMPRESSORA, IMPRIME, EH_CAIXA, "
                           "MODELO, PORTA, TIPO_SAT_DLL, CAMINHO_SAT_DLL) values ('%1', '1', '2', 'N', "
                           "'S', 'ELGIN', 'FILE:%2', 'satDinamico_cdecl', '%3')")
                .arg(TDados::Getcomputer(), dir.filePath(QStringLiteral("extrato.prn")),
                     AoLado("libkalvo_sat_falso.so")));
    }
};

Loja& loja()
{
    // Built on the first call and kept until the program ends, so repeated runs of the benchmark
    // function share one database.
    static Loja l;
    return l;
}

void Reabrir(db::Conexao& c)
{
    // The commit is what lets the module's own connection see the sale reopened; until then the
    // changes are visible only in this transaction.
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    for (const char* s : {"delete from NFCE_DETALHE", "delete from NFCE_MASTER",
                          "update VENDAS_MASTER set SITUACAO = 'X', FLAG_NFCE = null where CODIGO = 1"})
        tr.executarImediato(QString::fromUtf8(s));
    tr.commit();
}

void F4AteOCFeGravado(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    const QString roteiro = loja().dir.filePath(QStringLiteral("roteiro.txt"));
    {
        // The inner scope closes both files, so the whole script is on disk before the sale
        // starts.
        QFile amostra(AoLado("cfe_autorizado_008.xml"));
        QFile f(roteiro);
        if (!amostra.open(QIODevice::ReadOnly) || !f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("sem o CF-e de amostra ao lado do programa");
            return;
        }
        // Base64 holds neither a bar nor a line break, so the XML stays within one field of its
        // one-line reply.
        f.write("ConsultarSAT={sessao}|08000|SAT em operacao||\nEnviarDadosVenda={sessao}|06000|0000|Emitido com "
                "sucesso|||"
                + amostra.readAll().toBase64() + "|20260315143207|CFe|141.49||sig\n");
    }
    qputenv("KALVO_SAT_ROTEIRO", QFile::encodeName(roteiro));
    qputenv("KALVO_HOME", QFile::encodeName(loja().dir.path()));

    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    // Dados does not own the module; the unique_ptr does.
    Dados = dados.get();
    dados->idEmpresa = 1;
    dados->idCaixa = 1;
    dados->TerminalCaixa = true;
    dados->qryTerminal().param(QStringLiteral("nome"), TDados::Getcomputer());
    dados->qryTerminal().abrir();
    dados->qryEmpresa().abrir();
    // This hook is global state, so it is emptied again at the end.
    LigacoesSat().CriarExtratoESCPOS = [](TKvPosPrinter& p) -> std::unique_ptr<TKvSATExtratoClass> {
        auto e = std::make_unique<TKvSATExtratoESCPOS>();
        e->SetPosPrinter(&p);
        return e;
    };
    CriarDMSat();
    db::Conexao contador;
    contador.conectar(loja().p);
    teste::TelaDePagamentoDeTeste tela;

    qint64 transacoes = 0, vendas = 0;
    QString falha;
    for (auto _ : state) {
        state.PauseTiming();
        Reabrir(contador);
        TFechaVenda fv(tela, 1);
        TChamadasDaEmissao ch;
        // The notice is kept instead of shown; the last one becomes the reason given when the sale
        // does not finish.
        ch.MostrarAviso = [&](const QString& titulo, const QString& texto) {
            falha = titulo + QStringLiteral(": ") + texto;
        };
        LigarEmissaoCFe(ch, fv, 1, *DMSat);
        TEmissaoNFCe emissao(fv, 1, ch);
        // The server numbers transactions per database, so this connection also sees those the
        // module starts. With 200 here and 207 after the sale, the sale is charged 207 - 200 - 1 =
        // 6.
        const qint64 antes = bench::ProximaTransacao(contador);
        state.ResumeTiming();
        // An exception does not end the run here; vFinalizou decides below whether the sale
        // counts.
        try {
            emissao.cxTransmitirClick();
        } catch (const std::exception&) {
        }
        state.PauseTiming();
        // Less the counter's own read transaction.
        transacoes += bench::ProximaTransacao(contador) - antes - 1;
        if (!emissao.vFinalizou) {
            state.SkipWithError(("a venda nao foi concluida: " + falha).toStdString().c_str());
            break;
        }
        ++vendas;
        // The clock must be running again here, because both the next pass and the end of the loop
        // pause it.
        state.ResumeTiming();
    }
    if (vendas > 0)
        state.counters["transacoes_por_venda"] = double(transacoes) / double(vendas);
    // The SAT module is released while Dados still points to a live module, and Dados is cleared
    // before the unique_ptr destroys it on return.
    LiberarDMSat();
    LigacoesSat() = {};
    Dados = nullptr;
}
BENCHMARK(F4AteOCFeGravado)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
