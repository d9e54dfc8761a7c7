// Preparing and building a 100-item NFC-e on a loopback server: the record and its rows, the
// document through the item builder, and its signature. Reports the transactions the server
// saw per note (the rows go in one atomic write, not a commit each) and the time to the signed
// XML. Needs the KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "CertificadosDeTeste.h"
#include "checkout/nfce/uGeraNFCe.h"
#include "checkout/nfce/uPreparaNFCe.h"
#include "data/module/uDados.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace kalvo;

namespace {

constexpr int kItens = 100;

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        bench::PovoarVendaFiscal(tr, kItens, "111222333444");
        const char* base[] = {
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, AMBIENTE, VERSAODF) values (1, 1, 1, 3)",
        };
        for (const char* s : base)
            tr.executarImediato(QString::fromUtf8(s));
        tr.executarImediato(
            QStringLiteral("insert into VENDAS_TERMINAIS (NOME, SERIE) values ('%1', '1')").arg(TDados::Getcomputer()));
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

void NFCeDe100Itens(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    Dados = dados.get();
    dados->idEmpresa = 1;
    db::Conexao contador;
    contador.conectar(loja().p);
    nfe::TKvNFe kv;
    auto& cfg = kv.Configuracoes();
    cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    cfg.Geral().SetModeloDF(nfe::TModeloDF::moNFCe);
    cfg.Geral().SetIdCSC(QStringLiteral("1"));
    cfg.Geral().SetCSC(QStringLiteral("CSCDOBENCH123"));
    cfg.Certificados().SetDadosPFX(CertificadosDeTeste::Instancia().empresa.pfx);
    cfg.Certificados().SetSenha(CertificadosDeTeste::Senha);
    cfg.WebServices().SetUF(QStringLiteral("SP"));
    cfg.WebServices().Ambiente = TKvTipoAmbiente::taHomologacao;
    cfg.Arquivos().Salvar = false;

    qint64 transacoes = 0, notas = 0;
    for (auto _ : state) {
        const qint64 antes = bench::ProximaTransacao(contador);
        PrepararNFCe(1);
        GerarNFCe(kv, {1, QStringLiteral("1"), QStringLiteral("ON"), Currency::FromInt(1000)});
        kv.NotasFiscais().Assinar();
        benchmark::DoNotOptimize(kv.NotasFiscais().Items(0).XMLAssinadoAtual());
        // Less the counter's own read transaction.
        transacoes += bench::ProximaTransacao(contador) - antes - 1;
        ++notas;
    }
    state.counters["transacoes_por_nota"] = double(transacoes) / double(notas);
    state.SetItemsProcessed(state.iterations() * kItens);
    Dados = nullptr;
}
BENCHMARK(NFCeDe100Itens)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
