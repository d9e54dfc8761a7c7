// F3 of a 50-item note against the fake tax authority answering at once: the document assembled
// from its rows, signed, validated against the official schema and exchanged. Reports p50/p95
// per note. Needs the KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/uMontagemNFe.h"
#include "platform/db/Conexao.h"

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "Comparacao.h"
#include "Percentis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace kalvo;

// Passed below both as an environment variable and as the component's schema path.
extern const char* const kSchemasNFe;

namespace {

// Products, note rows and the note's total are all derived from this.
constexpr int kItens = 50;

// One company, one client and one complete note, written in a single transaction. The benchmark
// only reads them afterwards.
struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }

    void povoar(db::Transacao& tr)
    {
        // The address, the tax numbers and the city code are filled in because the assembled
        // document is validated against the schema. CRT 1 goes with the CSOSN of the rows.
        tr.executarImediato(QStringLiteral(
            "insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, UF, ID_UF, ID_CIDADE, CIDADE, ENDERECO, NUMERO, "
            "BAIRRO, CEP, CRT) values (1, 'LOJA EXEMPLO LTDA', 'LOJA', '11222333000181', '110042490114', 'SP', 35, "
            "3550308, 'SAO PAULO', 'RUA A', '1', 'CENTRO', '01001000', 1)"));
        tr.executarImediato(
            QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, UF, AMBIENTE) values (1, 'SP', 1)"));
        tr.executarImediato(QStringLiteral("insert into CFOP (CODIGO, DESCRICAO) values (5102, 'VENDA')"));
        tr.executarImediato(QStringLiteral(
            "insert into PESSOA (CODIGO, RAZAO, CNPJ, ISENTO, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, CODMUN, UF) values "
            "(1, 'CLIENTE', '98765432000198', '9', 'RUA B', '2', 'CENTRO', 'SAO PAULO', 3550308, 'SP')"));
        bench::PovoarProdutos(tr, kItens);
        // SUBTOTAL and TOTAL both become 50 * 10 = 500, the sum of the rows below. The fixed CNF
        // spares the note a number drawn at send time.
        tr.executarImediato(
            QStringLiteral(
                "insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO, SERIE, CNF, MOVIMENTO, FINALIDADE, ID_CLIENTE, "
                "CFOP, "
                "DATA_EMISSAO, DATA_SAIDA, INDPAG, TPPAG, SUBTOTAL, TOTAL, TIPO_FRETE) values (1, 1, 15, '1', "
                "'12345678', 'S', '0', 1, 5102, current_date, current_date, 0, 0, %1, %1, '9')")
                .arg(kItens * 10));
        // Fifty rows of 1 unit at 10, each for the product with its own number, so the products
        // have to be created first.
        tr.executarImediato(
            QStringLiteral(
                "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                "insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, NCM, CFOP, UNIDADE, QTD, PRECO, TOTAL, CST, "
                "CSOSN, CST_PIS, CST_COFINS) values (:i, 1, :i, :i, '10063021', '5102', 'UN', 1, 10, 10, '0', '102', "
                "'49', '49'); i = i + 1; end end")
                .arg(kItens));
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

// Sends the same note on every pass. That is possible because the loop writes nothing back to the
// database and so the note stays unsent there.
void TransmitirNota(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    qputenv("KALVO_SCHEMAS_NFE", kSchemasNFe);
    nfe::teste::Ambiente amb;
    // Replaces whatever model and schema path the test environment started with, before the first
    // note is assembled.
    amb.kv.Configuracoes().Geral().SetModeloDF(nfe::TModeloDF::moNFe);
    amb.kv.Configuracoes().Arquivos().SetPathSchemas(QString::fromUtf8(kSchemasNFe));
    // The server calls this function for each request, so no reply has to be queued between
    // passes.
    amb.sefaz.Servidor().Responder(nfe::teste::AutorizarOLote);
    db::Conexao c;
    c.conectar(loja().p);
    // One read transaction covers the whole loop, so opening a connection or a transaction is not
    // part of the time.
    db::Transacao leitura(c, db::OpcoesTransacao::Leitura());
    std::vector<double> tempos;
    TReferenciasDevolucaoNFe refs;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The component keeps its list of notes between calls. Without clearing it, the second
        // pass would send two notes and the third three.
        amb.kv.NotasFiscais().Clear();
        // Takes the note whose CODIGO is 1 and adds it to the component's list, which the next
        // call sends.
        MontarNFe(leitura, amb.kv, 1, QStringLiteral("15"), {}, refs);
        if (!amb.kv.Enviar(std::int64_t(1), false, true, false)) {
            state.SkipWithError("nota nao autorizada");
            break;
        }
        // Reached only after an authorised note, so a failed pass leaves no sample among the
        // percentiles.
        tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    kalvo::bench::RegistrarPercentis(state, tempos, "ms");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TransmitirNota)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
