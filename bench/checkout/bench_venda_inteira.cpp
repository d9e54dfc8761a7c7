// A whole sale of 20 items on the demo store below the screens, from the first scan to the
// printed receipt: the scans, the totals, the conclusion paid in cash, and F4 with the fake
// SEFAZ answering at once. The wall time is the benchmark's; the counters say where it went, in
// milliseconds per sale: bipes, totais, conclusao; then F4's status, montagem (the record, its
// rows and the document), antes_do_envio (the key and XML stored, then the engine's signature
// and validation), envio (the exchange), registro (the authorisation recorded, the stock and
// the sale closed), cupom (the receipt composed for the file port's writer). The engine's
// signature and validation run inside its send, so they are also timed alone on the same note
// (so_assinar, so_validar). Run with the fake at once and behind a relay of a 2 ms round trip
// (ida_e_volta_ms), with the TLS session of the status query resumed by the send and kept for
// the next sale, and with every exchange on a full handshake (retomada 0). The demo store is
// built first, which takes most of a run.

#include "BancoDoBench.h"
#include "CertificadosDeTeste.h"
#include "Comparacao.h"
#include "CriadorBanco.h"
#include "SefazFalsa.h"
#include "RetransmissorTcp.h"
#include "TelaDePagamentoDeTeste.h"

#include "base/Programa.h"
#include "catalogue/uDMEstoque.h"
#include "checkout/nfce/uEmissaoNFCe.h"
#include "checkout/nfce/uLigacaoFiscalNFCe.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "dfe/transport/KvHttpTroca.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvNFeDANFeESCPOS.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "sale/uInsereItem.h"
#include "sale/uPesquisaProduto.h"
#include "sale/uTelaDeVenda.h"
#include "sale/uVendaKalvo.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <string>

using namespace kalvo;

namespace {

constexpr int kItens = 20;
using Relogio = std::chrono::steady_clock;

double Ms(Relogio::time_point de, Relogio::time_point ate)
{
    return std::chrono::duration<double, std::milli>(ate - de).count();
}

// EAN-13 of the demo's prefix with its check digit.
QString Barra(int n)
{
    const QString doze = QStringLiteral("789100%1").arg(n, 6, 10, QLatin1Char('0'));
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += (doze[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return doze + QString::number((10 - soma % 10) % 10);
}

// The demo store (embedded, in a folder of its own) with the test company's CNPJ, twenty
// products of their own barcode, the register open and the receipt printer a file.
struct Loja {
    QTemporaryDir dir;
    db::ParametrosConexao p;
    bool pronta = false;
    std::string erro;
    QString porta;

    Loja()
    {
        DefinirPastaDoPrograma(dir.path() + u'/');
        porta = dir.filePath(QStringLiteral("cupom.prn"));
        OpcoesCriacao o;
        o.alvo = dir.filePath(QStringLiteral("loja.fdb"));
        o.demo = true;
        try {
            CriarBanco(o);
            p = ParametrosDoAlvo(o.alvo, {}, {});
            bench::GravarNoBanco(p, [](db::Transacao& tr) {
                tr.executarImediato(QStringLiteral("update EMPRESA set CNPJ = '11.222.333/0001-81' where CODIGO = 1"));
                tr.executarImediato(QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 1, ID_USUARIO = 1, "
                                                   "DATA_ABERTURA = current_date where CODIGO = 2"));
                for (int i = 1; i <= kItens; ++i)
                    tr.executarImediato(
                        QStringLiteral(
                            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, GRUPO, NCM, "
                            "CFOP, PR_CUSTO, PR_VENDA, QTD_ATUAL, QTD_FISCAL, DT_CADASTRO) values (%1, 1, "
                            "'FEIJAO CARIOCA 1KG LOTE %2', '%3', 'UN', 1, '07133319', '5102', 5, 8.49, "
                            "1000000, 1000000, current_date)")
                            .arg(100 + i)
                            .arg(i)
                            .arg(Barra(i)));
            });
            pronta = true;
        } catch (const std::exception& e) {
            erro = e.what();
        }
    }
};

Loja& loja()
{
    static Loja l;
    return l;
}

// The sale screen as the bench needs it: quiet.
struct TelaDoBench : ITelaDeVenda {
    TPaginaVenda PaginaAtiva() const override { return TPaginaVenda::Caixa; }
    QString TextoDoCampo(TCampoEntrada c) const override
    {
        return c == TCampoEntrada::Quantidade ? QStringLiteral("1") : QString();
    }
    void DefinirCampo(TCampoEntrada, const QString&) override {}
    bool PainelHabilitado() const override { return true; }
    void FocarProduto() override {}
    void MostrarNumeroDaVenda(qint64) override {}
    void AtualizarItensETotais() override {}
    void DefinirTextoDeStatus(int, const QString&) override {}
    void MostrarTotaisLaterais(const QString&, const QString&, const QString&, const QString&) override {}
    void MostrarAviso(const QString&, const QString& t) override { avisos.push_back(t.toStdString()); }
    void MostrarErro(const QString&, const QString& t) override { avisos.push_back(t.toStdString()); }
    int EscolherCliente() override { return 0; }
    std::vector<std::string> avisos;
};

// The engine as the fiscal data module leaves it for the demo store, pointed at the fake; with
// a relay, at the relay in front of it.
void Configurar(nfe::TKvNFe& kv, teste::SefazFalsa& sefaz, const QString& pasta, const teste::RetransmissorTcp* rele)
{
    auto& cfg = kv.Configuracoes();
    cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    cfg.Geral().SetModeloDF(nfe::TModeloDF::moNFCe);
    cfg.Geral().SetIdCSC(QStringLiteral("000001"));
    cfg.Geral().SetCSC(QStringLiteral("DEMONSTRACAO-CSC-0001"));
    cfg.Certificados().SetDadosPFX(CertificadosDeTeste::Instancia().empresa.pfx);
    cfg.Certificados().SetSenha(CertificadosDeTeste::Senha);
    cfg.WebServices().SetUF(QStringLiteral("SP"));
    cfg.WebServices().Ambiente = TKvTipoAmbiente::taHomologacao;
    // The note's time in the machine's own offset, or the local rules see it in the future.
    const int minutos = QDateTime::currentDateTime().offsetFromUtc() / 60;
    cfg.WebServices().TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    cfg.WebServices().TimeZoneConf.SetTimeZoneStr(QStringLiteral("%1%2:%3")
                                                      .arg(minutos < 0 ? '-' : '+')
                                                      .arg(qAbs(minutos) / 60, 2, 10, QLatin1Char('0'))
                                                      .arg(qAbs(minutos) % 60, 2, 10, QLatin1Char('0')));
    const QString ini = sefaz.EscreverIniServicos({}, QStringLiteral("URL-QRCode=https://qrcode.exemplo/nfce\n"
                                                                     "URL-ConsultaNFCe=https://consulta.exemplo/nfce\n"));
    if (rele) {
        QFile f(ini);
        f.open(QIODevice::ReadOnly);
        QString texto = QString::fromUtf8(f.readAll());
        f.close();
        texto.replace(QStringLiteral(":%1/").arg(sefaz.Servidor().porta()), QStringLiteral(":%1/").arg(rele->porta()));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(texto.toUtf8());
    }
    cfg.Arquivos().SetIniServicos(ini);
    cfg.Arquivos().SetPathSchemas(QDir::currentPath() + QStringLiteral("/share/schemas/nfe/PL_010_V1.30"));
    cfg.Arquivos().Salvar = false;
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
    QFile ca(pasta + QStringLiteral("/ca.pem"));
    ca.open(QIODevice::WriteOnly);
    ca.write(CertificadosDeTeste::Instancia().caPem);
    ca.close();
    kv.SSLRef().SetArquivoCA(ca.fileName());
}

// The fake's answers at once: the status in operation, the batch authorised as it came.
teste::RespostaRoteirizada Responder(const teste::PedidoRecebido& pedido)
{
    teste::RespostaRoteirizada r;
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    if (pedido.caminho.contains("NfeStatusServico")) {
        r.corpo = teste::SefazFalsa::RespostaSoap(
            QStringLiteral("nfeResultMsg"),
            QStringLiteral("<retConsStatServ xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
                           "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF></retConsStatServ>")
                .arg(ns));
    } else if (pedido.caminho.contains("NfeAutorizacao")) {
        const QString xml = QString::fromUtf8(teste::SefazFalsa::ConteudoDe(pedido.corpo, "nfeDadosMsg"));
        const QString chave = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(xml).captured(1);
        const QString digest =
            QRegularExpression(QStringLiteral("<DigestValue>([^<]+)</DigestValue>")).match(xml).captured(1);
        r.corpo = teste::SefazFalsa::RespostaSoap(
            QStringLiteral("nfeResultMsg"),
            QStringLiteral("<retEnviNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
                           "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                           "<dhRecbto>2026-12-15T10:31:02-03:00</dhRecbto><protNFe versao=\"4.00\"><infProt>"
                           "<tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>%2</chNFe>"
                           "<dhRecbto>2026-12-15T10:31:02-03:00</dhRecbto><nProt>135260000000001</nProt>"
                           "<digVal>%3</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                           "</infProt></protNFe></retEnviNFe>")
                .arg(ns, chave, digest));
    }
    return r;
}

// state.range(0): the relay's delay in each direction, microseconds (0: no relay);
// state.range(1): 1 keeps and resumes TLS sessions, 0 forgets them before each exchange.
void VendaDe20Itens(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    const auto& certs = CertificadosDeTeste::Instancia();
    teste::SefazFalsa sefaz(certs.servidor.certPem, certs.servidor.chavePem, certs.caPem);
    sefaz.Servidor().Responder(Responder);
    sefaz.Servidor().ManterConexoes(true);
    std::unique_ptr<teste::RetransmissorTcp> rele;
    if (state.range(0) > 0) {
        rele = std::make_unique<teste::RetransmissorTcp>(QStringLiteral("127.0.0.1"), sefaz.Servidor().porta());
        rele->definirAtraso(std::chrono::microseconds(state.range(0)));
    }
    state.counters["ida_e_volta_ms"] = 2.0 * double(state.range(0)) / 1000.0;
    const bool retomar = state.range(1) != 0;
    EsquecerSessoesTls();

    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    Dados = dados.get();
    dados->idEmpresa = 1;
    dados->qryEmpresa().abrir();
    dados->idCaixa = 2;
    dados->Lote = 1;
    dados->idUsuario = 1;
    dados->TerminalCaixa = true;
    dados->FTIpoKalvo = dados->tela = kModoKalvo;
    CriarDMEstoque();

    nfe::TKvNFe kv;
    Configurar(kv, sefaz, loja().dir.path(), rele.get());
    TKvPosPrinter impressora;
    impressora.SetModelo(ppEscPosEpson);
    impressora.SetPaginaDeCodigo(pc860);
    impressora.SetColunasFonteNormal(48);
    impressora.SetPorta(QStringLiteral("FILE:") + loja().porta);
    impressora.Ativar();
    TKvNFeDANFeESCPOS danfce;
    danfce.SetTipoDANFE(TKvTipoImpressao::tiNFCe);
    danfce.ViaConsumidor = true;
    danfce.SetPosPrinter(&impressora);
    kv.SetDANFE(&danfce);

    std::map<std::string, double> soma;
    QString falha;
    {
        TelaDoBench telaDeVenda;
        TVendaKalvo venda(telaDeVenda);
        TInsercaoDeItem insercao(telaDeVenda, venda);
        Dados->GarantirTransacaoLeitura();
        TPesquisaProduto pesquisa(Dados->TransacaoLeitura());
        pesquisa.GeraSqlProduto(QStringLiteral("S"));
        pesquisa.DefinirVenda({1, 1});
        for (auto _ : state) {
            state.PauseTiming();
            venda.inserevenda();
            const qint64 codigo = venda.VendaCarregada();
            state.ResumeTiming();

            const auto t0 = Relogio::now();
            for (int i = 1; i <= kItens; ++i) {
                const QString b = Barra(i);
                pesquisa.LocalizarProdutoPorEntrada(b, b, QStringLiteral("2"));
                const TProdutoDoItem p = ProdutoDaPesquisa(pesquisa);
                insercao.InsereItem(&p, b, {}, p.VirtualPreco, 1, p.VirtualPreco);
            }
            const auto t1 = Relogio::now();
            venda.RecalcularTotaisDaVenda(codigo);
            const auto t2 = Relogio::now();

            teste::TelaDePagamentoDeTeste tela;
            TFechaVenda fv(tela, codigo);
            fv.CadastraFPG();
            for (const TLinhaPagamento& l : fv.Linhas())
                if (l.IdForma == 1)
                    fv.GravarValorDaLinha(l.Codigo, Currency::FromInt(200));
            const bool concluiu = fv.btnConcluirClick() == TFechaVenda::TFimDaConclusao::Desfecho;
            const auto t3 = Relogio::now();

            // F4, its steps timed from their seams.
            Relogio::time_point status0, status1, envio0, troca0, troca1, cupom0, cupom1;
            TChamadasDaEmissao ch;
            ch.MostrarAviso = [&](const QString& titulo, const QString& texto) { falha = titulo + u'|' + texto; };
            ch.PrepararImpressora = [](TImpressaoNFCe) {};
            ch.ConfigurarNFe = [] {};
            TChamadasFiscaisDaTela fiscal;
            fiscal.MostrarErro = ch.MostrarAviso;
            fiscal.ImprimirCupom = [&] {
                cupom0 = Relogio::now();
                kv.NotasFiscais().Imprimir();
                cupom1 = Relogio::now();
            };
            LigarEmissaoFiscal(ch, fv, codigo, kv, fiscal);
            const auto status = ch.SefazEmOperacao;
            ch.SefazEmOperacao = [&] {
                if (!retomar)
                    EsquecerSessoesTls();
                status0 = Relogio::now();
                const bool ok = status();
                status1 = Relogio::now();
                return ok;
            };
            const auto enviar = ch.EnviarNFCe;
            ch.EnviarNFCe = [&] {
                if (!retomar)
                    EsquecerSessoesTls();
                envio0 = Relogio::now();
                kv.OnStatusChange = [&] {
                    if (kv.Status() == nfe::TStatusKvNFe::stNFeRecepcao)
                        troca0 = Relogio::now();
                    else if (kv.Status() == nfe::TStatusKvNFe::stIdle && troca0 > troca1)
                        troca1 = Relogio::now();
                };
                enviar();
                kv.OnStatusChange = nullptr;
            };
            TEmissaoNFCe emissao(fv, codigo, ch, &kv);
            emissao.cxTransmitirClick();
            const auto t4 = Relogio::now();

            state.PauseTiming();
            if (!concluiu || !emissao.vFinalizou || cupom1 == Relogio::time_point()) {
                const std::string motivo =
                    "a venda nao chegou ao cupom: "
                    + (falha.isEmpty() ? (tela.avisos.empty() ? telaDeVenda.avisos.empty() ? std::string("?")
                                                                                           : telaDeVenda.avisos.front()
                                                              : tela.avisos.front().texto.toStdString())
                                       : falha.toStdString());
                state.SkipWithError(motivo.c_str());
                break;
            }
            soma["bipes_ms"] += Ms(t0, t1);
            soma["totais_ms"] += Ms(t1, t2);
            soma["conclusao_ms"] += Ms(t2, t3);
            soma["status_ms"] += Ms(status0, status1);
            soma["montagem_ms"] += Ms(status1, envio0);
            soma["antes_do_envio_ms"] += Ms(envio0, troca0);
            soma["envio_ms"] += Ms(troca0, troca1);
            soma["registro_ms"] += Ms(troca1, cupom0);
            soma["cupom_ms"] += Ms(cupom0, cupom1);
            soma["resto_do_F4_ms"] += Ms(cupom1, t4);
            // The engine's two steps alone on the same note.
            const auto a0 = Relogio::now();
            kv.NotasFiscais().Assinar();
            const auto a1 = Relogio::now();
            kv.NotasFiscais().Validar();
            QString erros;
            kv.NotasFiscais().ValidarRegrasdeNegocios(erros);
            const auto a2 = Relogio::now();
            soma["so_assinar_ms"] += Ms(a0, a1);
            soma["so_validar_ms"] += Ms(a1, a2);
            state.ResumeTiming();
        }
    }
    for (const auto& [nome, total] : soma)
        state.counters[nome] = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetItemsProcessed(state.iterations() * kItens);
    LiberarDMEstoque();
    Dados = nullptr;
    EsquecerSessoesTls();
}
BENCHMARK(VendaDe20Itens)
    ->ArgNames({"atraso_us", "retomada"})
    ->Args({0, 1})->Args({0, 0})->Args({1000, 1})->Args({1000, 0})
    ->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return kalvo::bench::Rodar(
        argc, argv,
        {{"venda inteira, sessão retomada/handshake novo", "VendaDe20Itens/atraso_us:0/retomada:1/iterations:5",
          "VendaDe20Itens/atraso_us:0/retomada:0/iterations:5"},
         {"venda inteira a 2 ms, sessão retomada/handshake novo", "VendaDe20Itens/atraso_us:1000/retomada:1/iterations:5",
          "VendaDe20Itens/atraso_us:1000/retomada:0/iterations:5"}});
}
