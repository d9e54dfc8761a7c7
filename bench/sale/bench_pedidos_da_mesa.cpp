// Ctrl+S on a table of the real form offscreen, to the last byte at the printers: the conference
// on the terminal's printer, the bar's and the kitchen's tickets on their own, three network
// printers on 127.0.0.1 (TCP 9100 style), the sale on the loopback server. Reports p50/p95 of one
// Ctrl+S. Needs the KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "OuvinteTcp.h"
#include "SentinelaQuieta.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/service/udmImpressao.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uGradeDeCartoes.h"
#include "sale/tela/uMesasNaTela.h"
#include "sale/tela/uPedidosNaTela.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uVendaKalvo.h"

#include "Comparacao.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace kalvo;

namespace {

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        // The figures agree with each other: 2 beers at 8 make 16, one dish at 52.5 brings the
        // sale to 68.5, the SUBTOTAL and TOTAL of sale 900. The beer is marked for the bar and not
        // for the kitchen. The dish has a null IMPCOZ, and the run still waits for a kitchen
        // ticket, so keep at least one line that prints there.
        const char* linhas[] = {
            "insert into EMPRESA (CODIGO, FANTASIA, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE) "
            "values (1, 'CANTINA', 'RUA A', '10', 'CENTRO', 'LAGES', 'SC', '4933330000')",
            "insert into VENDAS_PARAMETROS (EMPRESA) values (1)",
            "insert into USUARIOS (CODIGO, LOGIN) values (1, 'BENCH')",
            "insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR FINAL')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, ATIVO, IMPCOZ, IMPBAR) "
            "values (1, 1, 'CERVEJA LATA', 'UN', 8, 'S', 'N', 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, ATIVO, IMPCOZ, IMPBAR) "
            "values (2, 1, 'FILE A PARMEGIANA', 'UN', 52.5, 'S', null, 'N')",
            "insert into MESAS (CODIGO, SITUACAO, NOME) values (5, 'O', 'JOAO')",
            "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, FK_MESA, FK_CAIXA, SUBTOTAL, DESCONTO, TOTAL, "
            "TIPO, TELA, DATA_EMISSAO) values (900, 1, 'X', 5, 1, 68.5, 0, 68.5, 'R', 'RESTAURANTE', current_date)",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, QTD, PRECO, VALOR_ITEM, TOTAL, "
            "SITUACAO) values (1, 900, 5, 1, 1, 2, 8, 16, 16, 'X')",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, QTD, PRECO, VALOR_ITEM, TOTAL, "
            "SITUACAO, OBSERVACAO) values (2, 900, 5, 2, 2, 1, 52.5, 52.5, 52.5, 'X', 'sem sal')",
        };
        for (const char* s : linhas)
            tr.executarImediato(QString::fromUtf8(s));
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

QString Porta(const teste::OuvinteTcp& o) { return QStringLiteral("TCP:127.0.0.1:%1").arg(o.Porta()); }

void CtrlSAteOUltimoByte(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    // Declared first so that the ports are known before the terminal's row is written, and so that
    // the listeners are destroyed after the form and the printing module.
    teste::OuvinteTcp caixa, bar, cozinha;
    // The listeners' ports belong to this call, so the terminal's row is deleted and written
    // again. The single arg call fills all four places in one pass: %3 takes the kitchen's port
    // and %4 the bar's, in the order of CAMINHO_COZINHA and CAMINHO_BAR.
    bench::GravarNoBanco(loja().p, [&](db::Transacao& tr) {
        tr.executarImediato(QStringLiteral("delete from VENDAS_TERMINAIS"));
        tr.executarImediato(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, "
                                           "COLUNAS, CAMINHO_COZINHA, CAMINHO_BAR) values ('%1', 1, '2', 'TEXTO', '%2', "
                                           "48, '%3', '%4')")
                                .arg(TDados::Getcomputer(), Porta(caixa), Porta(cozinha), Porta(bar)));
    });
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    Dados = dados.get();
    dados->idEmpresa = 1;
    dados->qryEmpresa().abrir();
    dados->idCaixa = 1;
    dados->idUsuario = 1;
    dados->TerminalCaixa = true;
    // The same name as in the VENDAS_TERMINAIS row above; the two must stay equal for the row to
    // be this terminal's.
    dados->nometerminal = TDados::Getcomputer();
    dados->FTIpoKalvo = dados->tela = kModoRestaurante;
    CriarDMImpressao();
    // The hooks are shared state outside this function and reach the printer through the global
    // DMImpressao, so they are set after it is created and emptied before it is released.
    // Configurar answers whether the printer is active once configured.
    LigacoesPedidosDaMesa().Configurar = [](const QString& impressora) {
        DMImpressao->ConfiguraImpressora(impressora);
        return DMImpressao->KvPosPrinter1().Ativo();
    };
    LigacoesPedidosDaMesa().Imprimir = [](const QStringList& texto) {
        DMImpressao->ImprimeLogo();
        DMImpressao->ImprimeTexto(texto);
    };
    {
        TSentinela sentinela(teste::SentinelaQuieta());
        // Stands in for the form while the sale is built, because the form's configuration needs
        // the sale's datasets. The target is set once the form exists and dropped before the form
        // is destroyed.
        TTelaDeVendaRepassada ponte;
        TVendaKalvo venda(ponte);
        auto busca = TVendaNaTela::CriarGradeDeBusca();
        TConfigTelaKalvo config;
        config.modo = kModoRestaurante;
        config.kalvo = false;
        config.restaurante = true;
        config.venda = &venda.qryVenda();
        config.itens = &venda.qryItem();
        config.pesquisa = busca.get();
        config.sentinela = &sentinela;
        auto tela = std::make_unique<TFrmKalvo>(config);
        ponte.alvo = tela.get();
        tela->PageControl2->setCurrentWidget(tela->tabRestaurante);
        TBandeirasDosAtalhos b;
        b.imprimirPedidos = true;
        tela->DefinirBandeiras(b);
        auto* teclado = new TTecladoDoCaixa(*tela);
        TVendaNaTela ligacao(*tela, venda, *teclado, *busca);
        // Answers yes without a dialog, which nobody could close in an offscreen run. An error
        // message likewise becomes a flag that fails the benchmark after the loop.
        ligacao.Pedidos().confirmar = [](const QString&, const QString&) { return true; };
        bool falhou = false;
        ligacao.Pedidos().mostrarErro = [&](const QString&, const QString&) { falhou = true; };
        tela->resize(1366, 768);
        tela->show();
        QApplication::processEvents();
        ligacao.Preparar();
        ligacao.AbrirVenda();
        // Moves the shared table dataset to table 5, the occupied one that holds sale 900, before
        // the click that opens an occupied table.
        Dados->Conjuntos().qryMesas.localizar(QStringLiteral("CODIGO"), 5);
        ligacao.Mesas().ImgOcupadoClick();
        std::vector<double> micros;
        // recebidos is the total the kitchen's listener has received up to the last Ctrl+S; porVez
        // is the size of one ticket, 0 until the first has been measured.
        qsizetype recebidos = 0, porVez = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
            QApplication::sendEvent(tela->DBCtrlGrid1, &ctrlS);
            // The kitchen's ticket is the last paper: its last byte ends the Ctrl+S.
            QByteArray veio = cozinha.Recebidos(recebidos + std::max<qsizetype>(porVez, 1));
            // The first pass cannot know the ticket's length, so it waited for a single byte.
            // Later passes wait for the old total plus porVez: with a 600-byte ticket, the second
            // Ctrl+S ends at 1200 bytes.
            if (porVez == 0) {
                // The first ticket's size, once it stops growing.
                for (qsizetype antes = -1; antes != veio.size();) {
                    // Asks for one byte more than already seen and stops when a wait brings
                    // nothing new: 400, then 600, then 600 again gives 600. That last idle wait
                    // falls into the first sample, one of 200, which hardly moves the percentiles.
                    antes = veio.size();
                    veio = cozinha.Recebidos(antes + 1, 50);
                }
                porVez = veio.size();
            }
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            // A total short of the expected one means the wait ended without the whole ticket.
            // This relies on each ticket being at least as long as the first.
            falhou = falhou || veio.size() < recebidos + porVez || porVez == 0;
            recebidos = veio.size();
        }
        // The other two printers are not timed one by one; here each must have received at least
        // one byte over the whole run.
        if (falhou || caixa.Recebidos(1, 100).isEmpty() || bar.Recebidos(1, 100).isEmpty())
            state.SkipWithError("um papel nao chegou a sua impressora");
        std::sort(micros.begin(), micros.end());
        // Reads the sorted samples: 200 of them put p50 at index 100 and p95 at index 190.
        auto percentil = [&](double f) { return micros[std::min(micros.size() - 1, size_t(f * double(micros.size())))]; };
        state.counters["p50_us"] = percentil(0.50);
        state.counters["p95_us"] = percentil(0.95);
        state.SetItemsProcessed(state.iterations());
        ponte.alvo = nullptr;
    }
    // Drops the lambdas before the module they call is released.
    LigacoesPedidosDaMesa() = {};
    LiberarDMImpressao();
    Dados = nullptr;
}
BENCHMARK(CtrlSAteOUltimoByte)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kalvo::bench::Rodar(argc, argv);
}
