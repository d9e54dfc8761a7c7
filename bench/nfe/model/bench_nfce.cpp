// The work the cash register waits for at the end of a sale: an NFC-e written, signed (SHA-1,
// as the layout demands) and checked against its schema, for a small, a usual and a large sale.

#include "NFeDeTeste.h"

#include "CertificadosDeTeste.h"
#include "dfe/crypto/KvDFeSSL.h"

#include <QDir>

#include <benchmark/benchmark.h>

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

void BM_GerarAssinarValidarNFCe(benchmark::State& state)
{
    const CertificadosDeTeste& certs = CertificadosDeTeste::Instancia();
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    ssl.SetDadosPFX(certs.empresa.pfx);
    ssl.SetSenha(CertificadosDeTeste::Senha);
    ssl.SetSSLDgst(TSSLDgst::dgstSHA1);
    const QString schema = QDir(QString::fromUtf8(kSchemasNFe)).filePath(QStringLiteral("nfe_v4.00.xsd"));

    teste::Escritor e;
    PreencherVenda(e.nfe, int(state.range(0)));
    for (auto _ : state) {
        e.w.GerarXml();
        const QString assinado = ssl.Assinar(e.w.Document().Xml(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
        QString erro;
        if (!ssl.Validar(assinado, schema, erro)) {
            state.SkipWithError(qPrintable(erro));
            break;
        }
        benchmark::DoNotOptimize(assinado);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GerarAssinarValidarNFCe)->Arg(1)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return kalvo::bench::Rodar(argc, argv); }
