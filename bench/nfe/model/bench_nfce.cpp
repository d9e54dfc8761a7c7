// The work the cash register waits for at the end of a sale: an NFC-e written, signed (SHA-1,
// as the layout demands) and checked against its schema, for a small, a usual and a large sale;
// and the same through the component as the program's sale does it.

#include "ComponenteDeTeste.h"
#include "NFeDeTeste.h"

#include "CertificadosDeTeste.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "nfe/services/KvNFeNotasFiscais.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>

#include "Comparacao.h"

extern const char* const kSchemasNFe;

namespace {

using namespace kalvo;
using namespace kalvo::nfe;

void PreencherVenda(TNFe& nfe, int itens)
{
    for (int i = 1; i <= itens; ++i) {
        TDetCollectionItem& item = teste::NovoItem(nfe, i);
        TImposto& imp = item.Imposto;
        imp.ICMS.CST = TCSTIcms::cst00;
        imp.ICMS.modBC = TDeterminacaoBaseIcms::dbiValorOperacao;
        imp.ICMS.vBC = Currency::FromInt(10);
        imp.ICMS.pICMS = Currency::FromInt(18);
        imp.ICMS.vICMS = Currency::FromDouble(1.8);
        TIBSCBS& g = imp.IBSCBS;
        g.CST = TCSTIBSCBS::cst000;
        g.cClassTrib = QStringLiteral("000001");
        g.gIBSCBS.vBC = 10;
        g.gIBSCBS.gIBSUF.pIBSUF = 0.1;
        g.gIBSCBS.gIBSUF.vIBSUF = 0.01;
        g.gIBSCBS.vIBS = 0.01;
        g.gIBSCBS.gCBS.pCBS = 0.9;
        g.gIBSCBS.gCBS.vCBS = 0.09;
    }
    nfe.Total.ICMSTot.vProd = Currency::FromInt(10 * itens);
    nfe.Total.ICMSTot.vNF = nfe.Total.ICMSTot.vProd;
    nfe.Total.IBSCBSTot.vBCIBSCBS = 10.0 * itens;
    TpagCollectionItem& p = nfe.pag.New();
    p.vPag = nfe.Total.ICMSTot.vNF;
}

// The signer and the schema of the benches.
struct Assinatura {
    TDFeSSL ssl;
    QString schema;
    Assinatura()
    {
        const CertificadosDeTeste& certs = CertificadosDeTeste::Instancia();
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        ssl.SetDadosPFX(certs.empresa.pfx);
        ssl.SetSenha(CertificadosDeTeste::Senha);
        ssl.SetSSLDgst(TSSLDgst::dgstSHA1);
        schema = QDir(QString::fromUtf8(kSchemasNFe)).filePath(QStringLiteral("nfe_v4.00.xsd"));
    }
};

// The writer of one note, set as the test writer is.
struct EscritorDaNota {
    TNFeXmlWriter w;
    explicit EscritorDaNota(TNFe& nfe) : w(nfe)
    {
        w.ModeloDF = TModeloDF::moNFCe;
        w.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
        w.TimeZoneConf.SetTimeZoneStr(QStringLiteral("-03:00"));
    }
};

// A new writer per note, as the program makes one per sale (its document ends with the note).
void BM_GerarAssinarValidarNFCe(benchmark::State& state)
{
    Assinatura a;
    teste::Escritor e;
    PreencherVenda(e.nfe, int(state.range(0)));
    for (auto _ : state) {
        EscritorDaNota nota(e.nfe);
        nota.w.GerarXml();
        const QString assinado = a.ssl.Assinar(nota.w.Document().Xml(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
        QString erro;
        if (!a.ssl.Validar(assinado, a.schema, erro)) {
            state.SkipWithError(qPrintable(erro));
            break;
        }
        benchmark::DoNotOptimize(assinado);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GerarAssinarValidarNFCe)->Arg(1)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

// Each step alone, on the document of 50 items: the XML written, the same XML signed, the
// signed XML checked against the schema.
void BM_GerarNFCe(benchmark::State& state)
{
    teste::Escritor e;
    PreencherVenda(e.nfe, int(state.range(0)));
    for (auto _ : state) {
        EscritorDaNota nota(e.nfe);
        nota.w.GerarXml();
        benchmark::DoNotOptimize(nota.w.Document().Xml());
    }
}
BENCHMARK(BM_GerarNFCe)->Arg(50)->Unit(benchmark::kMillisecond);

// The same writer writing note after note: each new tree takes the place of the last, views
// included. "kb_por_nota": how much the heap grew per note after the first (0: flat).
void BM_GerarNFCeNoMesmoEscritor(benchmark::State& state)
{
    teste::Escritor e;
    PreencherVenda(e.nfe, int(state.range(0)));
    e.w.GerarXml();
    const auto heap = [] { return double(mallinfo2().uordblks); };
    const double antes = heap();
    for (auto _ : state) {
        e.w.GerarXml();
        benchmark::DoNotOptimize(e.w.Document().Xml());
    }
    state.counters["kb_por_nota"] = (heap() - antes) / 1024.0 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_GerarNFCeNoMesmoEscritor)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_AssinarNFCe(benchmark::State& state)
{
    Assinatura a;
    teste::Escritor e;
    PreencherVenda(e.nfe, int(state.range(0)));
    e.w.GerarXml();
    const QString xml = e.w.Document().Xml();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.ssl.Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe")));
}
BENCHMARK(BM_AssinarNFCe)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_ValidarNFCe(benchmark::State& state)
{
    Assinatura a;
    teste::Escritor e;
    PreencherVenda(e.nfe, int(state.range(0)));
    e.w.GerarXml();
    const QString assinado = a.ssl.Assinar(e.w.Document().Xml(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    for (auto _ : state) {
        QString erro;
        if (!a.ssl.Validar(assinado, a.schema, erro)) {
            state.SkipWithError(qPrintable(erro));
            break;
        }
    }
}
BENCHMARK(BM_ValidarNFCe)->Arg(50)->Unit(benchmark::kMillisecond);

// The sale's note through the component, as the program does it: written when the sale closes
// (that text is stored before sending), then signed, given its QR code and written again, and
// checked against the schema before it goes out. A new note per sale, as the program makes one.
void BM_NFCeDoCaixa(benchmark::State& state)
{
    TKvNFe kv;
    teste::Configurar(kv);
    kv.Configuracoes().Arquivos().SetPathSchemas(QString::fromUtf8(kSchemasNFe));
    TNFe modelo;
    teste::PreencherNFCe(modelo);
    PreencherVenda(modelo, int(state.range(0)));
    TNotasFiscais& notas = kv.NotasFiscais();
    for (auto _ : state) {
        state.PauseTiming();
        notas.Clear();
        notas.Add().NFe() = modelo;
        state.ResumeTiming();
        try {
            notas.GerarNFe();
            notas.Assinar();
            notas.Validar();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        benchmark::DoNotOptimize(notas.Items(0).XMLAssinadoAtual());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NFCeDoCaixa)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv,
                               {{"NFC-e de 50 itens inteira/assinatura sozinha", "BM_GerarAssinarValidarNFCe/50",
                                 "BM_AssinarNFCe/50"},
                                {"NFC-e de 50 itens: escrita/assinatura sozinha", "BM_GerarNFCe/50", "BM_AssinarNFCe/50"},
                                {"NFC-e de 50 itens como o caixa a emite/assinatura sozinha", "BM_NFCeDoCaixa/50",
                                 "BM_AssinarNFCe/50"}});
}
