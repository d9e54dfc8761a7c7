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
        const char* base[] = {
            "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, CNPJ, IE, CRT, UF, ID_UF, ID_CIDADE, CIDADE, ENDERECO, "
            "NUMERO, "
            "BAIRRO, CEP) values (1, 'BENCH', 'MERCADO DA ESQUINA LTDA', '11222333000181', '111222333444', 3, 'SP', "
            "35, "
            "3550308, 'SAO PAULO', 'RUA', '1', 'CENTRO', '01001000')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, AMBIENTE, VERSAODF) values (1, 1, 1, 3)",
            "insert into PESSOA (CODIGO, RAZAO) values (1, '')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')",
            "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, ID_CLIENTE, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, "
            "DINHEIRO, TROCO) values (1, 1, 'X', 1, 1000, 0, 0, 1000, 1000, 0)",
            "insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (1, 1, 1, 'D', "
            "1000, 'N')",
        };
        for (const char* s : base)
            tr.executarImediato(QString::fromUtf8(s));
        tr.executarImediato(
            QStringLiteral("execute block as declare i integer = 1; begin "
                           "while (i <= %1) do begin "
                           "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, NCM, CFOP, CSTICMS, UNIDADE, ALIQ_ICM, "
                           "CSTS, ALIQ_PIS, ALIQ_COF) "
                           "values (:i, 1, 'PRODUTO ' || :i, '22021000', '5102', '000', 'UN', 18, '01', 0.65, 3); "
                           "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, "
                           "VDESCONTO, ACRESCIMO, TOTAL) "
                           "values (:i, 1, :i, :i, 1, 10, 10, 0, 0, 10); "
                           "i = i + 1; end end")
                .arg(kItens));
        tr.executarImediato(
            QStringLiteral("insert into VENDAS_TERMINAIS (NOME, SERIE) values ('%1', '1')").arg(TDados::Getcomputer()));
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

qint64 ProximaTransacao(db::Conexao& c)
{
    return db::LerValor(c, QStringLiteral("select MON$NEXT_TRANSACTION from MON$DATABASE")).comoInteiro();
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
        const qint64 antes = ProximaTransacao(contador);
        PrepararNFCe(1);
        GerarNFCe(kv, {1, QStringLiteral("1"), QStringLiteral("ON"), Currency::FromInt(1000)});
        kv.NotasFiscais().Assinar();
        benchmark::DoNotOptimize(kv.NotasFiscais().Items(0).XMLAssinadoAtual());
        // Less the counter's own read transaction.
        transacoes += ProximaTransacao(contador) - antes - 1;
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
