// A concluded sale of 20 items on the demo store turned into an authorised NF-e (model 55),
// below the screens, the fake SEFAZ answering at once. The wall time is the benchmark's; the
// counters say where it went, in milliseconds per note: linhas (the header and item rows of
// F7), F2 (the editor's save: taxes, totals), montagem (the document from the rows), assinar,
// validar (schema and local rules), envio (the exchange and the answer in the engine), danfe
// (the PDF of the authorised note) and email (the e-mail form's work below its screen: the note
// loaded, its XML file, the DANFE drawn again as the attachment and the message to the SMTP
// fake, which answers at once). The demo store is built first.

#include "CertificadosDeTeste.h"
#include "Comparacao.h"
#include "CriadorBanco.h"
#include "SefazFalsa.h"
#include "SmtpFalso.h"

#include "base/Programa.h"
#include "checkout/nfce/uNFeDaVenda.h"
#include "data/module/uDados.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/email/uEnvioEmailNFe.h"
#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uEmailDaNota.h"
#include "nfe_form/uMontagemNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvNFeDANFeRL.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <string>

using namespace kalvo;

namespace {

// Takes concluded sales through the whole NF-e path and adds up how long each stage takes. A demo
// database is created once; each pass then inserts a fresh sale off the clock, writes its note
// rows, saves them through the editor, builds, signs, validates and sends the document, draws the
// PDF and mails it. Local fakes stand in for SEFAZ and the mail server. The stages share the
// global data module, one engine and the note's code, and each relies on what the one before it
// left. A failure in saving, authorisation or e-mail ends the run with an error.
constexpr int kItens = 20;
using Relogio = std::chrono::steady_clock;

double Ms(Relogio::time_point de, Relogio::time_point ate)
{
    return std::chrono::duration<double, std::milli>(ate - de).count();
}

// The demo store with the test company's CNPJ, twenty products and a concluded sale template:
// each iteration copies the sale's rows into a new sale of the NF-e customer, paid in cash.
struct Loja {
    // Holds the database, the PDFs and the CA file; QTemporaryDir removes the folder when the
    // static store is destroyed.
    QTemporaryDir dir;
    db::ParametrosConexao p;
    // Turns true after the commit, so a store that failed halfway is reported through erro and not
    // measured.
    bool pronta = false;
    std::string erro;

    Loja()
    {
        DefinirPastaDoPrograma(dir.path() + u'/');
        OpcoesCriacao o;
        o.alvo = dir.filePath(QStringLiteral("loja.fdb"));
        o.demo = true;
        // Catching here lets the static finish its construction, and the benchmark can then skip
        // with the text in erro.
        try {
            CriarBanco(o);
            p = ParametrosDoAlvo(o.alvo, {}, {});
            db::Conexao c;
            c.conectar(p);
            db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
            tr.iniciar();
            tr.executarImediato(QStringLiteral("update EMPRESA set CNPJ = '11.222.333/0001-81' where CODIGO = 1"));
            tr.executarImediato(QStringLiteral("update VENDAS_PARAMETROS set AMBIENTE = 1 where EMPRESA = 1"));
            // Products get codes 101 to 120, the same 100 + i that NovaVenda puts in its item
            // rows.
            for (int i = 1; i <= kItens; ++i)
                tr.executarImediato(
                    QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, GRUPO, NCM, CFOP, "
                                   "CSTICMS, CSOSN, CSTS, PR_CUSTO, PR_VENDA, QTD_ATUAL, QTD_FISCAL, DT_CADASTRO) "
                                   "values (%1, 1, 'FEIJAO CARIOCA 1KG LOTE %2', 'UN', 1, '07133319', '5102', '000', "
                                   "'102', '49', 5, 8.49, 1000000, 1000000, current_date)")
                        .arg(100 + i)
                        .arg(i));
            // The benchmark works through other connections, which see these rows once they are
            // committed.
            tr.commit();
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

// A concluded sale of the demo's NF-e customer (3): twenty items, one cash line.
qint64 NovaVenda(db::Transacao& tr, qint64 codigo)
{
    tr.executarImediato(
        QStringLiteral("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TELA, FK_CAIXA, FK_USUARIO, ID_CLIENTE, "
                       "SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, DINHEIRO, TROCO) values (%1, 1, 'X', 'FPG', 2, 1, 3, "
                       "169.80, 0, 0, 169.80, 169.80, 0)")
            .arg(codigo));
    for (int i = 1; i <= kItens; ++i)
        tr.executarImediato(QStringLiteral("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, "
                                           "VALOR_ITEM, VDESCONTO, ACRESCIMO, TOTAL) values (%1, %2, %3, %4, 1, 8.49, "
                                           "8.49, 0, 0, 8.49)")
                                .arg(codigo * 100 + i)
                                .arg(codigo)
                                .arg(i)
                                .arg(100 + i));
    // Both %1 marks are filled by the single arg, so the payment row has the same code as its
    // sale.
    tr.executarImediato(QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) "
                                       "values (%1, %1, 1, 'D', 169.80, 'N')")
                            .arg(codigo));
    return codigo;
}

// The engine as the fiscal data module leaves it for the demo store, pointed at the fake.
void Configurar(nfe::TKvNFe& kv, teste::SefazFalsa& sefaz, const QString& pasta)
{
    auto& cfg = kv.Configuracoes();
    cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    cfg.Geral().SetModeloDF(nfe::TModeloDF::moNFe);
    cfg.Certificados().SetDadosPFX(CertificadosDeTeste::Instancia().empresa.pfx);
    cfg.Certificados().SetSenha(CertificadosDeTeste::Senha);
    cfg.WebServices().SetUF(QStringLiteral("SP"));
    cfg.WebServices().Ambiente = TKvTipoAmbiente::taHomologacao;
    // The machine's offset in whole minutes, with the sign written apart from the digits: -180
    // gives "-03:00" and 330 gives "+05:30". Dividing the signed value would lose the sign for
    // offsets under an hour.
    const int minutos = QDateTime::currentDateTime().offsetFromUtc() / 60;
    cfg.WebServices().TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    cfg.WebServices().TimeZoneConf.SetTimeZoneStr(QStringLiteral("%1%2:%3")
                                                      .arg(minutos < 0 ? '-' : '+')
                                                      .arg(qAbs(minutos) / 60, 2, 10, QLatin1Char('0'))
                                                      .arg(qAbs(minutos) % 60, 2, 10, QLatin1Char('0')));
    cfg.Arquivos().SetIniServicos(sefaz.EscreverIniServicos());
    // The schemas are found from the current directory, so the benchmark has to be started from
    // the folder that contains share/.
    cfg.Arquivos().SetPathSchemas(QDir::currentPath() + QStringLiteral("/share/schemas/nfe/PL_010_V1.30"));
    cfg.Arquivos().Salvar = false;
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
    QFile ca(pasta + QStringLiteral("/ca.pem"));
    ca.open(QIODevice::WriteOnly);
    ca.write(CertificadosDeTeste::Instancia().caPem);
    // Closed before its name is handed over, so the certificate's bytes are out of QFile's buffer
    // when the engine reads the file.
    ca.close();
    kv.SSLRef().SetArquivoCA(ca.fileName());
}

// The fake's answers at once: the batch authorised as it came.
teste::RespostaRoteirizada Responder(const teste::PedidoRecebido& pedido)
{
    teste::RespostaRoteirizada r;
    // Requests for other services get the default reply.
    if (!pedido.caminho.contains("NfeAutorizacao"))
        return r;
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    const QString xml = QString::fromUtf8(teste::SefazFalsa::ConteudoDe(pedido.corpo, "nfeDadosMsg"));
    // The key and the digest are copied from the request into the protocol, so the answer matches
    // the note just signed. Either one is empty if its pattern is not found.
    const QString chave = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(xml).captured(1);
    const QString digest = QRegularExpression(QStringLiteral("<DigestValue>([^<]+)</DigestValue>")).match(xml).captured(1);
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
    return r;
}

void NFeDaVendaDe20Itens(benchmark::State& state)
{
    if (!loja().pronta) {
        state.SkipWithError(loja().erro.c_str());
        return;
    }
    const auto& certs = CertificadosDeTeste::Instancia();
    teste::SefazFalsa sefaz(certs.servidor.certPem, certs.servidor.chavePem, certs.caPem);
    sefaz.Servidor().Responder(Responder);
    sefaz.Servidor().ManterConexoes(true);
    // Created before the settings are written, because its port goes into EMAILPORTA.
    teste::SmtpFalso smtp(teste::SmtpFalso::Plano);
    {
        // A short-lived connection commits the mail settings before the data module below
        // connects.
        db::Conexao c;
        c.conectar(loja().p);
        db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
        tr.iniciar();
        tr.executarImediato(QStringLiteral("update VENDAS_PARAMETROS set EMAILHOST = '127.0.0.1', EMAILPORTA = '%1', "
                                           "EMAILUSER = 'nfe@boavista.example.com', EMAILSENHA = null, "
                                           "EMAILSSL = 'N', EMAILTLS = 'N'")
                                .arg(smtp.porta()));
        tr.commit();
    }

    auto dados = std::make_unique<TDados>();
    dados->Conexao().conectar(loja().p);
    // The global borrows what dados owns; it is cleared at the end of the function, before dados
    // is destroyed.
    Dados = dados.get();
    dados->idEmpresa = 1;
    dados->qryEmpresa().abrir();
    dados->idCaixa = 2;
    dados->Lote = 1;
    dados->idUsuario = 1;
    dados->TerminalCaixa = true;

    nfe::TKvNFe kv;
    Configurar(kv, sefaz, loja().dir.path());
    const QString pdfs = loja().dir.filePath(QStringLiteral("PDF"));
    QDir().mkpath(pdfs);
    TKvNFeDANFeRL danfe;
    danfe.MostraStatus = false;
    danfe.SetPathPDF(pdfs);
    // The engine is given the address of a local declared after it, which is therefore destroyed
    // first; the pointer is taken back at the end for that reason.
    kv.SetDANFE(&danfe);

    std::map<std::string, double> soma;
    // Incremented before use, so the first sale is 1001.
    qint64 venda = 1000;
    QString falha;
    TDialogosEditorNFe g;
    // With no screen to answer, each message is kept as "title|text", the latest replacing the one
    // before. It explains a failure but does not cause one: the three result flags decide that.
    g.MostrarAviso = g.MostrarErro = g.MostrarInfo = [&](const QString& t, const QString& x) {
        falha = t + u'|' + x;
    };
    // Questions are answered no, so the save never waits for a person.
    g.Confirmar = [](const QString&, const QString&, const QString&, const QString&) { return false; };
    for (auto _ : state) {
        // Inserting the sale is preparation, not part of turning it into a note.
        state.PauseTiming();
        {
            db::Transacao tr(dados->Conexao(), db::OpcoesTransacao::Gravacao());
            tr.iniciar();
            NovaVenda(tr, ++venda);
            // Committed here so that the stages below, which use their own transactions, can read
            // the sale.
            tr.commit();
        }
        state.ResumeTiming();

        const auto t0 = Relogio::now();
        const qint64 nota = GravarNFeDaVenda(venda, false);
        GravarItensDaNFe(venda, nota);
        const auto t1 = Relogio::now();
        bool gravou = false;
        {
            // The inner scope destroys the editor before t2, so its teardown counts in F2_ms. The
            // form events are called by hand, in order, as no window raises them.
            TEditorNFe editor(*dados, g);
            editor.Abrir(nota);
            editor.FormCreate();
            editor.FormActivate();
            editor.FormShow();
            gravou = editor.Gravar();
        }
        const auto t2 = Relogio::now();
        // The engine is reused between passes. Without this the previous note would stay in the
        // list and Items(0), read for the e-mail, would be the wrong one.
        kv.NotasFiscais().Clear();
        TReferenciasDevolucaoNFe refs;
        const QString numero =
            db::LerValor(dados->Transacao(), QStringLiteral("select NUMERO from NFE_MASTER where CODIGO = :C"),
                         [&](db::Consulta& q) { q.param(QStringLiteral("C"), nota); })
                .comoTexto();
        MontarNFe(dados->Transacao(), kv, nota, numero, {}, refs);
        const auto t3 = Relogio::now();
        // Signing comes before validation because the NF-e schema requires the Signature element.
        kv.NotasFiscais().Assinar();
        const auto t4 = Relogio::now();
        kv.NotasFiscais().Validar();
        QString erros;
        kv.NotasFiscais().ValidarRegrasdeNegocios(erros);
        const auto t5 = Relogio::now();
        const bool autorizada = kv.Enviar(std::int64_t(1), false, true, false);
        const auto t6 = Relogio::now();
        kv.NotasFiscais().ImprimirPDF();
        const auto t7 = Relogio::now();
        bool enviou = false;
        {
            // Read after the send, so the XML attached is the one the engine holds once the answer
            // is in.
            const auto& n = kv.NotasFiscais().Items(0);
            const auto email = PrepararEmailDaNota(
                QStringLiteral("loja@boavista.example.com"), QStringLiteral("BOA VISTA"), n.NumID(), n.XMLOriginal(),
                numero, QStringLiteral("carlos.mendes@example.com"), QStringLiteral("CARLOS MENDES"));
            // An exception from the mail steps becomes the reason in falha and leaves enviou
            // false, so the run ends through the common check below.
            try {
                TEnvioEmailNFe envio;
                envio.vNome = email->vNome;
                envio.vTipo = email->vTipo;
                envio.eNotaFiscal = email->eNotaFiscal;
                envio.Preparar(*email);
                envio.Mostrar();
                envio.Enviar(email->Email, email->Assunto, email->Mensagem);
                enviou = true;
            } catch (const std::exception& e) {
                falha = QStringLiteral("e-mail|") + QString::fromUtf8(e.what());
            }
        }
        const auto t8 = Relogio::now();

        state.PauseTiming();
        // Checked before the sums, so a failed note adds nothing to the averages.
        if (!gravou || !autorizada || !enviou) {
            const std::string motivo = "a NF-e nao saiu: " + (falha.isEmpty() ? std::string("?") : falha.toStdString());
            state.SkipWithError(motivo.c_str());
            break;
        }
        // Each stage starts at the instant the previous one ended, so the eight shares add up to
        // t8 - t0 with no gap. A new stage needs its own instant between two of these.
        soma["linhas_ms"] += Ms(t0, t1);
        soma["F2_ms"] += Ms(t1, t2);
        soma["montagem_ms"] += Ms(t2, t3);
        soma["assinar_ms"] += Ms(t3, t4);
        soma["validar_ms"] += Ms(t4, t5);
        soma["envio_ms"] += Ms(t5, t6);
        soma["danfe_ms"] += Ms(t6, t7);
        soma["email_ms"] += Ms(t7, t8);
        state.ResumeTiming();
    }
    // A message per note at the fake, or the e-mail's share measured nothing.
    if (state.iterations() > 0 && smtp.Mensagens().size() != qsizetype(state.iterations()))
        state.SkipWithError("o e-mail nao chegou ao SMTP falso");
    // The sums become averages per note; the floor of 1 avoids dividing by zero when no pass was
    // completed.
    for (const auto& [nome, total] : soma)
        state.counters[nome] = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    // Counts items, not notes: 5 passes of 20 items are 100.
    state.SetItemsProcessed(state.iterations() * kItens);
    // Must run before danfe leaves scope; the break in the loop also passes through here, and the
    // early return comes before the pointer is set.
    kv.SetDANFE(nullptr);
    Dados = nullptr;
}
BENCHMARK(NFeDaVendaDe20Itens)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object, which reads it when constructed. A QGuiApplication is
    // used because drawing the DANFE needs Qt's fonts, which a QCoreApplication does not provide.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return kalvo::bench::Rodar(argc, argv);
}
