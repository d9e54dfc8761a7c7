// Twelve titles registered at the fake bank with 200 ms of latency per request, and the same
// twelve written off: one request per title, one after the other, so the latency adds up.

#include "base/Programa.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/uRegrasBoleto.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "BancoFalso.h"
#include "CertificadosDeTeste.h"
#include "Comparacao.h"

using namespace kalvo;
using kalvo::teste::BancoFalso;
using kalvo::teste::PspFalso;
using kalvo::teste::RespostaRoteirizada;

namespace {

// Sends one list of titles twice to a fake bank, first to register them and then to write them
// off, and times both sends with the id copying between them. Each iteration gets a new component
// and newly queued registration answers, prepared with the clock paused. The ids from the first
// send must reach the titles before the second.
constexpr int Titulos = 12;
constexpr int LatenciaMs = 200;

void Configurar(TKvBoleto& b, const QString& ca)
{
    b.Banco.SetTipoCobranca(cobBancoC6);
    b.Cedente.CedenteWS.ClientID = QStringLiteral("cliente");
    b.Cedente.CedenteWS.ClientSecret = QStringLiteral("segredo");
    TKvWebService& ws = b.Configuracoes.WebService;
    ws.Ambiente = tawsHomologacao;
    ws.VersaoDF = QStringLiteral("V2");
    ws.ArquivoCA = ca;
    for (int n = 1; n <= Titulos; ++n) {
        TKvTitulo& t = b.CriarTituloNaLista();
        t.NumeroDocumento = QStringLiteral("VENDA-%1").arg(n);
        t.NossoNumero = QStringLiteral("0");
        t.Carteira = QStringLiteral("21");
        // n starts at 1, so the due dates run from 10 February 2027 to 10 January 2028.
        t.Vencimento = QDate(2027, 1, 10).addMonths(n);
        t.ValorDocumento = Currency::FromInt(100);
        t.Sacado.NomeSacado = QStringLiteral("CLIENTE");
        t.Sacado.CNPJCPF = QStringLiteral("12345678909");
    }
}

void BM_RegistrarEBaixarDoze(benchmark::State& state)
{
    QTemporaryDir pasta;
    DefinirPastaDoPrograma(pasta.path());
    const QString ca = pasta.filePath(QStringLiteral("ca.pem"));
    {
        // The inner scope closes the file, so the PEM is written out before it is used by path.
        QFile f(ca);
        f.open(QIODevice::WriteOnly);
        f.write(CertificadosDeTeste::Instancia().caPem);
    }
    BancoFalso f(QStringLiteral("C6"));
    f.Credenciais("cliente", "segredo");
    f.ApontarTabela(pasta.path());
    RespostaRoteirizada baixa = PspFalso::Json(200, "{}");
    baixa.atrasoMs = LatenciaMs;
    // One delayed answer serves each PUT under this prefix whatever id follows, so it is set up
    // once, outside the loop.
    f.Psp().RotaComPrefixo("PUT", "/v1/bank_slips/", baixa);

    for (auto _ : state) {
        state.PauseTiming();
        QList<RespostaRoteirizada> r = f.Respostas(Titulos);
        for (RespostaRoteirizada& x : r)
            x.atrasoMs = LatenciaMs;
        f.Roteirizar(r);
        TKvBoleto b;
        Configurar(b, ca);
        state.ResumeTiming();

        b.Enviar();
        // Return i belongs to title i, so the list must keep its order between the sends.
        for (int i = 0; i < Titulos; ++i)
            AplicarIdDaCobranca(b, b.ListadeBoletos[i], IdDaCobrancaDoRetorno(b, i));
        b.Configuracoes.WebService.Operacao = tpBaixa;
        b.Enviar();
        for (const TKvRetornoWeb& w : b.ListaRetornoWeb)
            if (w.HTTPResultCode != 200)
                state.SkipWithError("uma baixa não foi aceita");
    }
    // 12 titles times 2 requests gives 24 items; at 200 ms each, an iteration takes at least 4.8
    // s.
    state.SetItemsProcessed(state.iterations() * Titulos * 2);
    DefinirPastaDoPrograma({});
}
// The time goes in waiting, which CPU time would hardly show.
BENCHMARK(BM_RegistrarEBaixarDoze)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
