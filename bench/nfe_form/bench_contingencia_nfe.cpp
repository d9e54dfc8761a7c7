// "F3 · Transmitir" with SEFAZ silent: the status calls of the state and of its virtual authoriser
// time out (300 ms each, injected), the operator chooses FS-DA, and the note is signed, validated,
// stored in situation 7 and its two-copy DANFE drawn to a PDF printer. Reports p50/p95 from F3 to
// the DANFE. Needs the KALVO_FB_* variables of scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "data/module/uDados.h"
#include "nfe/services/KvNFe.h"
#include "nfe_form/uContingenciaEnvioNFe.h"
#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uEnvioNFe.h"
#include "nfe_form/uImpressaoNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvNFeDANFeRL.h"

#include "AmbienteSefaz.h"
#include "CatalogoPdfDeTeste.h"
#include "Comparacao.h"
#include "Percentis.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace kalvo;

// Used twice below, for the environment variable and for the component's own schema path.
extern const char* const kSchemasNFeContingencia;

namespace {

// Sets the number of products, the number of note rows and the note's total, so the three stay in
// step when it is changed.
constexpr int kItens = 20;
// Serves both as the component's timeout and as the published counter.
constexpr int kTempoEsgotadoMs = 300;

// The constructor fills the database in one write transaction. The pronta and erro members come
// from the base and are checked by the benchmark before it connects.
struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }

    void povoar(db::Transacao& tr)
    {
        // CRT 1 is the Simples Nacional regime, which is why the item rows further down carry a
        // CSOSN. The codes 35 and 3550308 are the state and the city of São Paulo and have to
        // agree with the names beside them.
        tr.executarImediato(QStringLiteral(
            "insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, UF, ID_UF, ID_CIDADE, CIDADE, ENDERECO, NUMERO, "
            "BAIRRO, CEP, CRT, NFE_SERIE) values (1, 'LOJA EXEMPLO LTDA', 'LOJA', '11222333000181', '110042490114', "
            "'SP', 35, 3550308, 'SAO PAULO', 'RUA A', '1', 'CENTRO', '01001000', 1, '1')"));
        tr.executarImediato(
            QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, UF, AMBIENTE, NCOPIAS) values (1, 'SP', 1, 1)"));
        tr.executarImediato(QStringLiteral("insert into CFOP (CODIGO, DESCRICAO, ATIVO) values (5102, 'VENDA', 'S')"));
        tr.executarImediato(QStringLiteral(
            "insert into PESSOA (CODIGO, EMPRESA, RAZAO, CNPJ, ISENTO, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, CODMUN, "
            "UF, CLI) values (1, 1, 'CLIENTE', '98765432000198', '9', 'RUA B', '2', 'CENTRO', 'SAO PAULO', 3550308, "
            "'SP', 'S')"));
        bench::PovoarProdutos(tr, kItens);
        // Both %1 marks take the same value, 20 * 10 = 200, for SUBTOTAL and TOTAL. It has to
        // equal the sum of the rows inserted next, each 1 unit at 10.
        tr.executarImediato(
            QStringLiteral(
                "insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO, SERIE, CNF, SITUACAO, MOVIMENTO, FINALIDADE, "
                "ID_CLIENTE, CFOP, DATA_EMISSAO, DATA_SAIDA, INDPAG, TPPAG, SUBTOTAL, TOTAL, TIPO_FRETE) values (1, 1, "
                "15, '1', '12345678', '1', 'S', '0', 1, 5102, current_date, current_date, 0, 0, %1, %1, '9')")
                .arg(kItens * 10));
        // Row i sells product i, so the products must have been created with the same count before
        // this runs.
        tr.executarImediato(
            QStringLiteral(
                "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                "insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, NCM, CFOP, UNIDADE, QTD, PRECO, TOTAL, CST, "
                "CSOSN, CST_PIS, CST_COFINS) values (:i, 1, :i, :i, '10063021', '5102', 'UN', 1, 10, 10, '0', '102', "
                "'49', '49'); i = i + 1; end end")
                .arg(kItens));
    }
};

// Built on the first call and then shared, so the database is filled once however often the
// library enters the benchmark. Being local to the function, it is not created before main has set
// up Qt.
Loja& loja()
{
    static Loja l;
    return l;
}

// Puts the real editor, sender and printer together without a window, answers their dialogs from
// lambdas, and times the click alone. The note is put back to its unsent state before each pass.
void ContingenciaComSefazMuda(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    qputenv("KALVO_SCHEMAS_NFE", kSchemasNFeContingencia);
    nfe::teste::Ambiente amb;
    amb.kv.Configuracoes().Geral().SetModeloDF(nfe::TModeloDF::moNFe);
    amb.kv.Configuracoes().Arquivos().SetPathSchemas(QString::fromUtf8(kSchemasNFeContingencia));
    amb.kv.Configuracoes().WebServices().SetTimeOut(kTempoEsgotadoMs);
    // The handler keeps silent for every request, so each call the transmission makes to this
    // server ends by the 300 ms timeout and not by a refused connection.
    amb.sefaz.Servidor().Responder([](const teste::PedidoRecebido&) {
        teste::RespostaRoteirizada r;
        r.modo = teste::RespostaRoteirizada::Silenciar;
        return r;
    });
    QTemporaryDir impressora;
    auto catalogo = std::make_shared<teste::CatalogoPdfDeTeste>();
    // The folder ends in a slash because a file name is to follow it. The temporary directory is
    // declared earlier and so outlives the catalogue and the printer object.
    catalogo->pasta = impressora.path() + u'/';
    TKvNFeDANFeRL danfe;
    danfe.SetCatalogo(catalogo);
    // A fixed printer with no preview and no status window leaves nothing on screen for a person
    // to close.
    danfe.Impressora = QStringLiteral("Laser");
    danfe.MostraPreview = false;
    danfe.MostraStatus = false;

    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    // A global raw pointer to an object owned by this function. It is set before the editor exists
    // and cleared again before dados is destroyed.
    Dados = dados.get();
    dados->idEmpresa = 1;
    dados->qryEmpresa().abrir();
    dados->qryConfig().param(QStringLiteral("ID"), 1);
    dados->qryConfig().abrir();
    std::vector<double> tempos;
    try {
        TEditorNFe editor(*dados);
        // The note is chosen first, then the form's events are called by hand in the order a form
        // on screen would raise them.
        editor.Abrir(1);
        editor.FormCreate();
        editor.FormActivate();
        editor.FormShow();
        TDialogosEnvioNFe g;
        g.Escolher = [](const QString&, const QString&, const QStringList& botoes, const TEscolhaNFe&) {
            // The answer is a position in the list of buttons offered, so the choice does not
            // depend on their order: with FS-DA second in the list it is 1. If that button is not
            // offered, indexOf gives -1.
            return int(botoes.indexOf(QStringLiteral("FS-DA")));
        };
        g.PedirTexto = [](const QString&, const QString&, QString&, const TPedidoTextoNFe&) { return true; };
        g.Confirmar = [](const QString&, const QString&, const QString&, const QString&) { return true; };
        // A message the operator would have read becomes the benchmark's error text, so a refusal
        // does not go by silently.
        g.MostrarErro = [&state](const QString& t, const QString& x, const QStringList&) {
            state.SkipWithError((t + QStringLiteral(": ") + x).toStdString().c_str());
        };
        TEnvioNFe envio(editor, *dados, amb.kv, g);
        TImpressaoNFe impressao(editor, *dados, amb.kv, danfe);
        // Not named again, yet it is the one object here that joins the sender to the printer. It
        // must be built before the loop and stay alive through it.
        TContingenciaEnvioNFe contingencia(envio, impressao);
        for (auto _ : state) {
            state.PauseTiming();
            db::Transacao& tr = dados->Transacao();
            // The previous click may have left the transaction open or closed, so it is started
            // only when it is not active.
            if (!tr.ativa())
                tr.iniciar();
            // Without this reset the second pass would find a note that already has its key, its
            // XML and a contingency time, and would not go through the same path as the first.
            db::Consulta(tr, QStringLiteral("update NFE_MASTER set SITUACAO = '1', CHAVE = NULL, XML = NULL, "
                                            "DH_CONTINGENCIA = NULL where CODIGO = 1"))
                .executar();
            tr.commit();
            editor.qryVenda().fechar();
            // The reopening comes after the commit so that the editor holds the reset row and not
            // the one left by the previous pass.
            editor.qryVenda().abrir();
            state.ResumeTiming();
            // Timed by hand as well as by the library, because percentiles need each single
            // duration and the library keeps a total.
            const auto t0 = std::chrono::steady_clock::now();
            envio.cxTransmitirClick();
            tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            // The company's own NCOPIAS is 1, so a count of 2 shows that the contingency print set
            // it.
            if (danfe.NumCopias() != 2) {
                state.SkipWithError("DANFE da contingencia nao impresso");
                break;
            }
        }
    } catch (const std::exception& erro) {
        state.SkipWithError(erro.what());
    }
    // Cleared while dados still exists, so the global does not outlast its object. The catch above
    // makes sure this point is reached after a standard exception too.
    Dados = nullptr;
    kalvo::bench::RegistrarPercentis(state, tempos, "ms");
    if (!tempos.empty()) {
        // Published next to the percentiles so that the reader can tell waiting from work.
        state.counters["tempo_esgotado_ms"] = kTempoEsgotadoMs;
    }
}
BENCHMARK(ContingenciaComSefazMuda)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable when the application object is constructed, so it must come first. It
    // lets the benchmark run on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the DANFE measures its fonts
    return kalvo::bench::Rodar(argc, argv, {});
}
