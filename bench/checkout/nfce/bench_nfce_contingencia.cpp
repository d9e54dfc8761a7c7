// F4 with SEFAZ silent: the status check's time-out injected, the 10-item NFC-e built offline,
// validated, signed, stored with its trail and the sale closed, on a loopback server. Reports
// the transactions the server saw per concluded sale. Needs the KALVO_FB_* variables of
// scripts/firebird-server.sh.

#include "BancoDoBench.h"
#include "CertificadosDeTeste.h"
#include "Comparacao.h"
#include "TelaDePagamentoDeTeste.h"
#include "checkout/nfce/uEmissaoNFCe.h"
#include "checkout/nfce/uLigacaoFiscalNFCe.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "nfe/services/KvNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <memory>

using namespace kalvo;

namespace {

// Measures one F4 press per pass on the offline path, which is forced by replacing the
// SefazEmOperacao call with one that answers false. The store and the NFC-e component kv are set
// up once and shared by all passes, while the sale, the calls and the emission object are new in
// each. Reabrir restores sale 1 through a second connection, which also reads the transaction
// numbers before and after the press. Resets, wiring and counting stay off the clock.
constexpr int kItens = 10;

struct Loja : bench::BancoDoBench {
    Loja()
    {
        gravar([this](db::Transacao& tr) { povoar(tr); });
    }
    void povoar(db::Transacao& tr)
    {
        bench::PovoarVendaFiscal(tr, kItens);
        // Reabrir leaves the CONTADOR_FISCAL row alone, so numbers drawn in one pass are not given
        // back for the next. Its series '1' is the one the terminal below is registered with.
        const char* base[] = {
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, AMBIENTE, VERSAODF, TIPO_APLICATIVO) values (1, 1, "
            "1, 3, 'N')",
            "insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO, NUMERO_INICIAL) values (1, '65', "
            "'1', 0, 1)",
        };
        for (const char* s : base)
            tr.executarImediato(QString::fromUtf8(s));
        tr.executarImediato(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, SERIE, TIPOIMPRESSORA, IMPRIME, EH_CAIXA) "
                                           "values ('%1', '1', '2', 'N', 'S')")
                                .arg(TDados::Getcomputer()));
    }
};

Loja& loja()
{
    // The first call pays for creating and filling the database; that happens before the timed
    // loop.
    static Loja l;
    return l;
}

void Reabrir(db::Conexao& c)
{
    // The log goes too, so its rows do not pile up from pass to pass. Without the commit the
    // module's connection would still see the sale as the last pass left it.
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    for (const char* s : {"delete from LOG_NFCE", "delete from NFCE_DETALHE", "delete from NFCE_MASTER",
                          "update VENDAS_MASTER set SITUACAO = 'X', FLAG_NFCE = null where CODIGO = 1"})
        tr.executarImediato(QString::fromUtf8(s));
    tr.commit();
}

void F4AteContingencia(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    // A borrowed pointer: dados keeps ownership and must outlive every use of the global.
    Dados = dados.get();
    dados->idEmpresa = 1;
    dados->TerminalCaixa = true;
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
    // The note's time in the machine's own offset, or the local rules see it in the future.
    const int minutos = QDateTime::currentDateTime().offsetFromUtc() / 60;
    // Manual mode goes with the offset text set next.
    cfg.WebServices().TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    // The sign is written apart and the parts use absolute values, so a negative offset does not
    // put a second minus into the text: -210 minutes gives "-03:30" and 330 gives "+05:30".
    cfg.WebServices().TimeZoneConf.SetTimeZoneStr(QStringLiteral("%1%2:%3")
                                                      .arg(minutos < 0 ? '-' : '+')
                                                      .arg(qAbs(minutos) / 60, 2, 10, QLatin1Char('0'))
                                                      .arg(qAbs(minutos) % 60, 2, 10, QLatin1Char('0')));
    cfg.Arquivos().Salvar = false;
    teste::TelaDePagamentoDeTeste tela;

    qint64 transacoes = 0, vendas = 0;
    QString falha;
    for (auto _ : state) {
        state.PauseTiming();
        Reabrir(contador);
        TFechaVenda fv(tela, 1);
        TChamadasDaEmissao ch;
        ch.MostrarAviso = [&](const QString& titulo, const QString& texto) { falha = titulo + QStringLiteral(": ") + texto; };
        ch.PrepararImpressora = [](TImpressaoNFCe) {};
        // Left empty so that the settings made once on kv above stay in force for every pass.
        ch.ConfigurarNFe = [] {};
        TChamadasFiscaisDaTela fiscal;
        // Takes the function already stored in ch, so MostrarAviso has to be assigned first.
        // Notices and fiscal errors then both end up in falha.
        fiscal.MostrarErro = ch.MostrarAviso;
        fiscal.ImprimirCupom = [] {};
        // Comes before SefazEmOperacao is replaced, since wiring ch afterwards could put the real
        // status check back.
        LigarEmissaoFiscal(ch, fv, 1, kv, fiscal);
        // The status exchange as its time-out ends it, without waiting for one.
        ch.SefazEmOperacao = [] { return false; };
        TEmissaoNFCe emissao(fv, 1, ch, &kv);
        // Transaction numbers run across the whole database, so the gap between two readings
        // covers the module's connection. Readings of 500 and 509 give 509 - 500 - 1 = 8 for the
        // sale.
        const qint64 antes = bench::ProximaTransacao(contador);
        state.ResumeTiming();
        emissao.cxTransmitirClick();
        state.PauseTiming();
        // Less the counter's own read transaction.
        transacoes += bench::ProximaTransacao(contador) - antes - 1;
        if (!emissao.vFinalizou) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError(("a venda nao foi concluida: " + falha).toStdString().c_str());
            break;
        }
        ++vendas;
        state.ResumeTiming();
    }
    // vendas is still 0 when the first sale fails, and the division is then left out.
    if (vendas > 0)
        state.counters["transacoes_por_venda"] = double(transacoes) / double(vendas);
    // Cleared before dados is destroyed on return, so the global is not left pointing at a dead
    // module.
    Dados = nullptr;
}
BENCHMARK(F4AteContingencia)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
