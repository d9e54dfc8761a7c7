// The send of the sale's NFC-e against the fake SEFAZ, over a store database: the status check,
// each answer and what it leaves in the record, the trail, the sale and the operator's message.

#include "AmbienteSefaz.h"
#include "LojaDaNFCe.h"
#include "AutorizacaoDoLote.h"
#include "RespostasSefaz.h"
#include "base/Excecoes.h"
#include "catalogue/uDMEstoque.h"
#include "checkout/nfce/uContingenciaNFCe.h"
#include "checkout/nfce/uEmissaoNFCe.h"
#include "checkout/nfce/uEnvioNFCe.h"
#include "checkout/nfce/uGeraNFCe.h"
#include "checkout/nfce/uLigacaoFiscalNFCe.h"
#include "checkout/nfce/uPreparaNFCe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "printing/danfe/KvNFeDANFeESCPOS.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kalvo;
using teste::T;

namespace {

TEST(FalhaDeRede, PeloCodigoDoTransporte)
{
    struct Caso {
        const char* mensagem;
        bool tempoEsgotado, rede;
    };
    // The number after "Erro Interno" decides: 12029, 12031, 10061 and 12007 are network failures
    // even with the time-out flag off. The flag alone is enough when the text has no number. Words
    // such as CONNECTION, TIMEOUT or HOST do not count, as the last row shows, since a rejection's
    // own text may contain them.
    const Caso casos[] = {
        {"Erro Interno: 12029\r\nErro HTTP: 0\r\nURL: https://x", false, true},
        {"Erro Interno: 12031\r\nErro HTTP: 0", false, true},
        {"Erro Interno: 10061\r\nErro HTTP: 0", false, true},
        {"Erro Interno: 12007\r\nErro HTTP: 0\r\nHOST not found", false, true},
        {"Connection Time Out", true, true},
        // local: the server's certificate, the secure channel, the client certificate
        {"Erro Interno: 12175\r\nErro HTTP: 0\r\nUm ou mais erros foram encontrados no certificado Secure Sockets "
         "Layer (SSL)",
         false, false},
        {"Erro Interno: 12157\r\nErro HTTP: 0\r\nErro relacionado ao Canal Seguro", false, false},
        {"Certificado vencido em 01/01/2026 (SSL)", false, false},
        {"Rejeicao: CONNECTION refused by TIMEOUT of the HOST", false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        EXPECT_EQ(EhFalhaDeRede(QString::fromUtf8(c.mensagem), c.tempoEsgotado), c.rede);
    }
}

TEST(RetornoSefaz, AnexadoAoTexto)
{
    // Code 0 adds nothing and the text is still trimmed. When both codes are equal, as 539 and
    // 539, one line is added and the second reason is dropped; with 104 and 225 each gets its
    // line.
    EXPECT_EQ(AnexarRetornoSefaz(T("  texto "), 0, {}, 0, {}), T("texto"));
    EXPECT_EQ(AnexarRetornoSefaz(T("texto"), 539, T(" Duplicidade "), 539, T("igual")),
              T("texto\r\n\r\nRetorno SEFAZ: 539 - Duplicidade"));
    EXPECT_EQ(AnexarRetornoSefaz(T("texto"), 104, T("Lote processado"), 225, T(" Falha no schema ")),
              T("texto\r\n\r\nRetorno SEFAZ: 104 - Lote processado\r\nRetorno Processamento: 225 - Falha no schema"));
}

// Runs the real send against the fake SEFAZ and a store database. The usual order is Gerar, then
// an answer for the service, then Enviar; the results are read back with Situacao, Venda and
// Trilha. An answer that quotes the note needs its key and digest, so it cannot be set before
// Gerar.
class EnvioNFCe : public teste::LojaDaNFCe {
protected:
    void SetUp() override
    {
        LojaDaNFCe::SetUp();
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')"));
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (1, 10, 1, 'D', "
               "10, 'N')"));
        // Starts at 5 so that the sale of one unit shows up as 4 once the note is authorised.
        exec(T("update PRODUTO set QTD_FISCAL = 5 where CODIGO = 1"));
        exec(T("update EMPRESA set EXIBE_ESTOQUE_FISCAL = 'S' where CODIGO = 1"));
        Item(1, kRefri, "1", "10", "10");
        Totais("10", "0", "0", "10");
        estoque = std::make_unique<TDMEstoque>();
        // The global is pointed at an object owned by this fixture; TearDown has to clear it
        // again.
        DMEstoque = estoque.get();
        ch.MostrarAviso = [this](const QString& titulo, const QString& texto) { avisos << titulo + T(" | ") + texto; };
        // Warnings, errors and successes share one list, so an empty avisos means the operator was
        // shown none of the three.
        ch.MostrarErro = ch.MostrarAviso;
        ch.MostrarSucesso = [this](const QString& titulo, const QString& texto, const QString&) {
            avisos << titulo + T(" | ") + texto;
        };
        ch.ImprimirCupom = [this] { ++cupons; };
        // Here the offline issue is just counted. Tests that need the real one replace this
        // callback.
        ch.ContingenciaAposFalhaDeRede = [this] { ++contingencias; };
    }
    // The local rules see a valid emitter and an emission time that is not in the future here.
    void RegrasLocaisValidas()
    {
        exec(T("update EMPRESA set IE = '110.042.490.114' where CODIGO = 1"));
        // The machine's own offset is written as a zone text. At three hours behind UTC, -10800 s
        // gives -180 minutes and "-03:00"; 330 minutes give "+05:30". The sign is taken apart
        // because both numbers are formatted from absolute values.
        const int minutos = QDateTime::currentDateTime().offsetFromUtc() / 60;
        amb.kv.Configuracoes().WebServices().TimeZoneConf.SetTimeZoneStr(
            T("%1%2:%3")
                .arg(minutos < 0 ? '-' : '+')
                .arg(qAbs(minutos) / 60, 2, 10, QLatin1Char('0'))
                .arg(qAbs(minutos) % 60, 2, 10, QLatin1Char('0')));
    }
    void TearDown() override
    {
        // The global is cleared before the object goes, so it does not point at freed memory while
        // the rest of the teardown runs.
        DMEstoque = nullptr;
        estoque.reset();
        LojaDaNFCe::TearDown();
    }
    // The record prepared and its signed note in the engine, as the issue leaves them before the send.
    nfe::NotaFiscal& Gerar()
    {
        // Preparing comes first because the note is generated with the number read back from the
        // record. The total is read from the sale too, so the document follows whatever a test
        // changed there.
        PrepararNFCe(kVenda);
        GerarNFCe(amb.kv, {kVenda, ler(T("select NUMERO from NFCE_MASTER")).comoTexto(), T("ON"),
                           ler(T("select TOTAL from VENDAS_MASTER where CODIGO = 10")).comoMoeda()});
        nfe::NotaFiscal& n = amb.kv.NotasFiscais().Items(0);
        // Signing fills the digest that the simulated answers repeat. The reference returned
        // points into the engine's list of notes, so it is not to be used once the list is
        // rebuilt.
        n.Assinar();
        return n;
    }
    void ResponderEnvio(int cStat, const nfe::NotaFiscal& n)
    {
        nfe::teste::Protocolo p;
        p.chave = n.NumID();
        p.cStat = cStat;
        // The protocol carries the digest of this very note, as a real answer would. The batch
        // itself is reported as processed, 104, and the status under test travels inside the
        // protocol.
        p.digVal = n.NFe().signature.DigestValue;
        if (cStat != 100)
            p.xMotivo = T("Rejeicao: motivo %1").arg(cStat);
        Responder("NfeAutorizacao", nfe::teste::RetEnviNFe(104, p.Xml()));
    }
    void ResponderConsulta(int cStat, const nfe::NotaFiscal& n)
    {
        nfe::teste::Protocolo p;
        p.chave = n.NumID();
        p.cStat = cStat;
        p.digVal = n.NFe().signature.DigestValue;
        // A protocol accompanies the answer just for 100. With another status, such as 217, the
        // query says the key is not on file and brings none.
        Responder("NfeConsultaProtocolo",
                  nfe::teste::RetConsSitNFe(cStat, cStat == 100 ? T("Autorizado o uso da NF-e") : T("Nao consta"),
                                            n.NumID(), cStat == 100 ? p.Xml() : QString()),
                  "nfeResultMsg");
    }
    void Responder(const char* servico, const QString& documento, const char* resultado = "nfeResultMsg")
    {
        // Answers are registered for the state SP, the same one Pedidos looks for in the request
        // path.
        amb.sefaz.Responder(T("SP"), QString::fromLatin1(servico),
                            teste::SefazFalsa::RespostaSoap(QString::fromLatin1(resultado), documento));
    }
    int Pedidos(const char* servico)
    {
        // Counts requests by exact path, for example /SP/NfeAutorizacao. The server keeps its list
        // for the whole test, so a loop has to subtract the count taken before its own send.
        const QByteArray caminho = QByteArray("/SP/") + servico;
        int n = 0;
        for (const auto& p : amb.sefaz.Servidor().Pedidos())
            n += p.caminho == caminho;
        return n;
    }
    void Enviar()
    {
        // A new object for each call: a second send knows just what the database and the engine
        // hold.
        TEnvioNFCe envio(Fechamento(), kVenda, amb.kv, ch);
        envio.EnviarNFCe();
    }
    QString Situacao() { return ler(T("select SITUACAO from NFCE_MASTER")).comoTexto().trimmed(); }
    // Two marks in one text: the sale's state and its fiscal flag, with "-" for a null flag. "FS"
    // is closed with a fiscal document, "FN" closed without one, "X-" still open. Tests that care
    // just about open or closed compare the first letter.
    QString Venda() { return ler(T("select SITUACAO || coalesce(FLAG_NFCE, '-') from VENDAS_MASTER where CODIGO = 10")).comoTexto(); }
    QString Trilha()
    {
        // One word per log row in order of CODIGO, as event/type/status. A null type leaves the
        // middle empty and a null status becomes -1, so a send answered with 100 reads
        // "ENVIO/ON/-1 RETORNO//100". With no rows the text is empty.
        return ler(T("select list(E, ' ') from (select EVENTO || '/' || coalesce(TIPO_EMISSAO, '') || '/' || "
                     "coalesce(CSTAT, -1) E from LOG_NFCE order by CODIGO)"))
            .comoTexto();
    }

    nfe::teste::Ambiente amb{{}, T("URL-QRCode=https://qrcode.exemplo/nfce\n"
                                   "URL-ConsultaNFCe=https://consulta.exemplo/nfce\n")};
    std::unique_ptr<TDMEstoque> estoque;
    TChamadasDoEnvio ch;
    QStringList avisos;
    int cupons = 0, contingencias = 0;
};

TEST_F(EnvioNFCe, StatusEmOperacaoSoCom107)
{
    struct Caso {
        int cStat; // 0: no answer
        bool emOperacao;
    };
    // Three outcomes matter: the one good status, another status and silence. Both of the latter
    // must count as not in operation.
    for (const Caso c : {Caso{107, true}, Caso{108, false}, Caso{0, false}}) {
        SCOPED_TRACE(c.cStat);
        if (c.cStat)
            Responder("NfeStatusServico", nfe::teste::Documento(c.cStat));
        else
            amb.sefaz.Resetar(T("SP"), T("NfeStatusServico"));
        TEnvioNFCe envio(Fechamento(), kVenda, amb.kv, ch);
        EXPECT_EQ(envio.SefazEmOperacao(), c.emOperacao);
    }
}

TEST_F(EnvioNFCe, AutorizadaGravaProtocoloTrilhaEstoqueFechaEImprime)
{
    const nfe::NotaFiscal& n = Gerar();
    ResponderEnvio(100, n);
    Enviar();
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(T("\n")).toStdString();
    EXPECT_EQ(Situacao(), T("T"));
    EXPECT_EQ(ler(T("select PROTOCOLO from NFCE_MASTER")).comoTexto(), T("135260000000001"));
    EXPECT_EQ(ler(T("select CHAVE from NFCE_MASTER")).comoTexto(), n.NumID());
    EXPECT_TRUE(ler(T("select XML from NFCE_MASTER")).comoTexto().contains(T("<protNFe")));
    // Four columns read at once: FLAG N, ABERTO N, last status 100 and one transmission attempt.
    EXPECT_EQ(ler(T("select FLAG || ABERTO || ULTIMO_CSTAT || '/' || TENTATIVAS_TRANSMISSAO from NFCE_MASTER")).comoTexto(),
              T("NN100/1"));
    EXPECT_EQ(Trilha(), T("ENVIO/ON/-1 RETORNO//100"));
    EXPECT_EQ(Venda(), T("FS"));
    // One unit sold from the 5 set in SetUp.
    EXPECT_EQ(ler(T("select cast(QTD_FISCAL as integer) from PRODUTO where CODIGO = 1")).comoInteiro(), 4);
    EXPECT_EQ(cupons, 1);
    EXPECT_EQ(Pedidos("NfeAutorizacao"), 1);
}

// With no coupon step of the screen the engine prints the authorised note on the roll
// printer, here on a FILE port: the receipt reaches the file with its protocol.
TEST_F(EnvioNFCe, AutorizadaImprimeNaPortaDeArquivo)
{
    // Declared before the printer so that the folder is removed last, after the printer writing
    // into it is gone.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(T("cupom.prn"));
    TKvPosPrinter impressora;
    TKvNFeDANFeESCPOS danfce;
    danfce.SetTipoDANFE(TKvTipoImpressao::tiNFCe);
    danfce.SetPosPrinter(&impressora);
    impressora.SetModelo(ppEscPosEpson);
    impressora.SetColunasFonteNormal(48);
    impressora.SetPorta(T("FILE:") + arquivo);
    impressora.Ativar();
    amb.kv.SetDANFE(&danfce);
    // A null callback is what makes the send fall back to the engine's own printing.
    ch.ImprimirCupom = nullptr;

    const nfe::NotaFiscal& n = Gerar();
    ResponderEnvio(100, n);
    Enviar();
    // The component and the printer are locals while the engine belongs to the fixture, so the
    // engine must let go of them before they are destroyed.
    amb.kv.SetDANFE(nullptr);
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(T("\n")).toStdString();
    EXPECT_EQ(Situacao(), T("T"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The roll holds printer commands mixed with text, so the protocol number is searched for in
    // the raw bytes.
    EXPECT_TRUE(bytes.contains("135260000000001")) << bytes.left(400).toStdString();
}

// Each answer's path: the record's state, the sale's fiscal flag, the operator's text.
TEST_F(EnvioNFCe, CadaRespostaTomaSeuCaminho)
{
    struct Caso {
        int cStat;
        int consulta; // the query by key's status; 0: not asked
        const char* situacao;
        const char* venda;
        const char* texto;
    };
    // A duplicate answer, 204 or 539, does not settle the matter: the key is queried. If the query
    // says 217 the record becomes "D"; if it says 100 the note was authorised after all, the
    // record becomes "T" and no message is shown. The other statuses decide the outcome without a
    // query.
    const Caso casos[] = {
        {101, 0, "C", "FS", "NFC-e CANCELADA pelo SEFAZ."},
        {110, 0, "X", "FS", "Uso DENEGADO pelo SEFAZ."},
        {204, 217, "D", "FS", "NFC-e em DUPLICIDADE no SEFAZ."},
        {539, 217, "D", "FS", "NFC-e em DUPLICIDADE no SEFAZ."},
        {539, 100, "T", "FS", nullptr},
        {206, 0, "D", "FS", "Numeração da NFC-e INUTILIZADA pelo SEFAZ."},
        {563, 0, "D", "FS", "Numeração da NFC-e INUTILIZADA pelo SEFAZ."},
        // a rejection: the sale closes without a fiscal document, the record stays "R"
        {225, 0, "R", "FN", "NFC-e REJEITADA pela SEFAZ"},
    };
    for (const auto& c : casos) {
        // Status and query joined in one number, 539217 against 539100, to tell the two 539 rows
        // apart in a failure.
        SCOPED_TRACE(c.cStat * 1000 + c.consulta);
        exec(T("update VENDAS_MASTER set SITUACAO = 'X', FLAG_NFCE = null where CODIGO = 10"));
        exec(T("delete from LOG_NFCE"));
        // The key has to be cleared: with one stored, the send would query it instead of
        // transmitting. State "R" lets the record be taken up again by the next Gerar.
        exec(T("update NFCE_MASTER set SITUACAO = 'R', CHAVE = null"));
        avisos.clear();
        const nfe::NotaFiscal& n = Gerar();
        ResponderEnvio(c.cStat, n);
        if (c.consulta)
            ResponderConsulta(c.consulta, n);
        Enviar();
        EXPECT_EQ(Situacao(), T(c.situacao));
        EXPECT_EQ(Venda(), T(c.venda));
        if (c.texto) {
            ASSERT_EQ(avisos.size(), 1);
            EXPECT_TRUE(avisos.front().startsWith(T("Atenção | ") + T(c.texto))) << avisos.front().toStdString();
            // The rejected row is left out of this check; for the others the message must quote
            // the status of the send, not that of the query.
            if (T(c.situacao) != T("R"))
                EXPECT_TRUE(avisos.front().contains(T("Retorno SEFAZ: %1").arg(c.cStat))) << avisos.front().toStdString();
        } else
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join(T("\n")).toStdString();
    }
    // the rejected record keeps its number for the next attempt
    const QString numero = ler(T("select NUMERO from NFCE_MASTER")).comoTexto();
    EXPECT_EQ(Trilha(), T("ENVIO/ON/-1 RETORNO//225"));
    EXPECT_EQ(ler(T("select ULTIMO_CSTAT from NFCE_MASTER")).comoInteiro(), 225);
    // Reopened as for a new attempt. Preparing again must find the rejected record: same number
    // and still one row.
    exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
    PrepararNFCe(kVenda);
    EXPECT_EQ(ler(T("select NUMERO from NFCE_MASTER")).comoTexto(), numero);
    EXPECT_EQ(ler(T("select count(*) from NFCE_MASTER")).comoInteiro(), 1);
}

TEST_F(EnvioNFCe, ChaveJaGravadaEConsultadaENuncaReenviada)
{
    const nfe::NotaFiscal& n = Gerar();
    // A stored key means this note may already have been sent, so the send has to ask about it
    // first.
    exec(T("update NFCE_MASTER set CHAVE = '%1'").arg(n.NumID()));
    ResponderConsulta(100, n);
    Enviar();
    EXPECT_EQ(Pedidos("NfeAutorizacao"), 0);
    EXPECT_EQ(Pedidos("NfeConsultaProtocolo"), 1);
    EXPECT_EQ(Situacao(), T("T"));
    EXPECT_EQ(Venda(), T("FS"));

    // the query without an answer: nothing is sent and the sale stays open
    exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
    // Sale and record are put back as pending while the key stays stored, so the second send takes
    // the query road again.
    exec(T("update NFCE_MASTER set SITUACAO = 'O'"));
    amb.sefaz.Resetar(T("SP"), T("NfeConsultaProtocolo"));
    Enviar();
    EXPECT_EQ(Pedidos("NfeAutorizacao"), 0);
    EXPECT_EQ(Venda().left(1), T("X"));
    // The list was not cleared between the two sends, so this count covers both. The message
    // carries the key for the operator to look up.
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.front().contains(n.NumID()));
}

TEST_F(EnvioNFCe, AutorizadaSemGravarMostraOAvisoENaoEscreveMais)
{
    exec(T("create exception E_TESTE 'gravacao recusada'"));
    // Fails just the update that would store "T". Other changes to the record pass, so the failure
    // falls exactly between SEFAZ's authorisation and its storage.
    exec(T("create trigger T_TESTE for NFCE_MASTER before update as begin if (new.SITUACAO = 'T') then exception "
           "E_TESTE; end"));
    const nfe::NotaFiscal& n = Gerar();
    ResponderEnvio(100, n);
    Enviar();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.front().startsWith(
        T("Atenção | A NFC-e foi AUTORIZADA pela Sefaz, mas a gravação do resultado falhou:\r\n")))
        << avisos.front().toStdString();
    // Not even the ENVIO row is left. The record stays "O", the sale open and no coupon prints, so
    // nothing in the store claims a result that was not saved.
    EXPECT_EQ(Trilha(), QString());
    EXPECT_EQ(Situacao(), T("O"));
    EXPECT_EQ(Venda().left(1), T("X"));
    EXPECT_EQ(cupons, 0);
}

TEST_F(EnvioNFCe, SemRespostaConsultaGravaATentativaEVaiParaContingencia)
{
    Gerar();
    // Both services are silent: the send gets no answer and the query that follows cannot settle
    // it either.
    amb.sefaz.Resetar(T("SP"), T("NfeAutorizacao"));
    amb.sefaz.Resetar(T("SP"), T("NfeConsultaProtocolo"));
    Enviar();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.front().startsWith(T("Falha | A SEFAZ não respondeu ao envio da NFC-e."))) << avisos.front().toStdString();
    EXPECT_EQ(Situacao(), T("O"));
    // Status 0 marks an attempt without an answer, and the attempt is counted all the same.
    EXPECT_EQ(ler(T("select ULTIMO_CSTAT || '/' || TENTATIVAS_TRANSMISSAO from NFCE_MASTER")).comoTexto(), T("0/1"));
    EXPECT_EQ(Trilha(), T("ENVIO/ON/-1 EXCECAO//0"));
    EXPECT_EQ(contingencias, 1);
    // The callback just counts here, so the sale stays open; closing it is left to the offline
    // issue.
    EXPECT_EQ(Venda().left(1), T("X"));
}

TEST_F(EnvioNFCe, SemRespostaQueAConsultaConfirmaEAutorizada)
{
    const nfe::NotaFiscal& n = Gerar();
    amb.sefaz.Resetar(T("SP"), T("NfeAutorizacao"));
    // The send gets no answer but the query finds the note authorised, so it must end like a
    // normal authorisation: closed sale and no offline issue.
    ResponderConsulta(100, n);
    Enviar();
    EXPECT_EQ(Situacao(), T("T"));
    EXPECT_EQ(Venda(), T("FS"));
    EXPECT_EQ(contingencias, 0);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.front().startsWith(T("Nota transmitida | O envio caiu no meio do caminho")));
}

// A TLS failure of our side (a server we do not trust, 12175) or our own expired certificate
// is reported with its cause, never taken for a missing answer: no renumbering, no pending row.
TEST_F(EnvioNFCe, FalhaLocalNaoVaiParaContingencia)
{
    // The first turn makes our side refuse the server, the second uses an expired certificate of
    // our own.
    for (const bool vencido : {false, true}) {
        SCOPED_TRACE(vencido);
        exec(T("delete from LOG_NFCE"));
        exec(T("delete from NFCE_DETALHE"));
        exec(T("delete from NFCE_MASTER"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'X', FLAG_NFCE = null where CODIGO = 10"));
        avisos.clear();
        Gerar();
        // Read after Gerar has taken its number, so a difference further down could come just from
        // the send.
        const qint64 numero = ler(T("select NUMERO from NFCE_MASTER")).comoInteiro();
        const qint64 contador = ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL where MODELO = '65'")).comoInteiro();
        QTemporaryDir outra;
        if (vencido) {
            amb.kv.Configuracoes().Certificados().SetDadosPFX(nfe::teste::Certs().vencido.pfx);
            amb.kv.Configuracoes().Certificados().SetSenha(CertificadosDeTeste::Senha);
        } else {
            QFile ca(outra.filePath(T("ca.pem")));
            ca.open(QIODevice::WriteOnly);
            // The company's certificate becomes the trusted authority, which makes the fake
            // server's certificate fail the check. The file is closed first so its content is on
            // disk when it is opened by name.
            ca.write(nfe::teste::Certs().empresa.certPem);
            ca.close();
            amb.kv.SSLRef().SetArquivoCA(ca.fileName());
        }
        const int envios = Pedidos("NfeAutorizacao");
        Enviar();
        EXPECT_EQ(contingencias, 0);
        EXPECT_EQ(Situacao(), T("R"));
        EXPECT_EQ(Venda(), T("FN"));
        // Twelve characters, the final space included: the ENVIO row is there and another follows
        // it. What the second one holds is left open, except that it may not be EXCECAO.
        EXPECT_EQ(Trilha().left(12), T("ENVIO/ON/-1 "));
        EXPECT_FALSE(Trilha().contains(T("EXCECAO")));
        EXPECT_EQ(ler(T("select NUMERO from NFCE_MASTER")).comoInteiro(), numero);
        // An unchanged counter and an empty pending table show that no second number was taken for
        // a failure that never left this machine.
        EXPECT_EQ(ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL where MODELO = '65'")).comoInteiro(), contador);
        EXPECT_EQ(ler(T("select count(*) from NFCE_NUMERO_PENDENTE")).comoInteiro(), 0);
        // neither reaches the service
        EXPECT_EQ(Pedidos("NfeAutorizacao") - envios, 0);
        ASSERT_FALSE(avisos.isEmpty());
        EXPECT_TRUE(avisos.front().startsWith(T("Atenção | NFC-e NÃO AUTORIZADA"))) << avisos.front().toStdString();
        if (vencido)
            EXPECT_TRUE(avisos.front().contains(T("expirou"))) << avisos.front().toStdString();
    }
}

// SEFAZ silent at the status check: the note is built offline under the record's own number,
// signed and stored with its trail before the coupon prints.
TEST_F(EnvioNFCe, StatusMudoEmiteEmContingenciaGravadaAntesDoCupom)
{
    amb.sefaz.Resetar(T("SP"), T("NfeStatusServico"));
    RegrasLocaisValidas();
    TEnvioNFCe envio(Fechamento(), kVenda, amb.kv, ch);
    TChamadasDaContingencia cc;
    cc.MostrarAviso = ch.MostrarAviso;
    cc.MostrarErro = ch.MostrarErro;
    cc.MostrarInfo = ch.MostrarAviso;
    QString gravadoAoImprimir;
    cc.ImprimirCupom = [&] {
        ++cupons;
        // Looks at the database at the moment of printing. "S" followed by a position above 0
        // means the offline flag and the signature are already stored; "S0" would be the flag with
        // an unsigned XML, and an empty text a record not yet marked.
        gravadoAoImprimir = ler(T("select FLAG_CONTINGENCIA || position('<Signature' in XML) from NFCE_MASTER")).comoTexto();
    };
    TContingenciaNFCe contingencia(*fv, kVenda, amb.kv, cc);
    TChamadasDaEmissao e;
    e.MostrarAviso = ch.MostrarAviso;
    e.PrepararImpressora = [](TImpressaoNFCe) {};
    e.ConfigurarNFe = [] {};
    e.SefazEmOperacao = [&] { return envio.SefazEmOperacao(); };
    e.EmitirEmContingencia = [&](const QString& modo) { contingencia.EmitirEmContingencia(modo); };
    // A send after a silent status check is an error in itself, so the callback fails the test
    // when reached.
    e.EnviarNFCe = [&] { ADD_FAILURE() << "enviada com a Sefaz fora"; };
    TEmissaoNFCe emissao(*fv, kVenda, e, &amb.kv);
    emissao.cxTransmitirClick();

    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(T("\n")).toStdString();
    EXPECT_TRUE(emissao.vFinalizou);
    EXPECT_EQ(Venda(), T("FS"));
    EXPECT_EQ(cupons, 1);
    EXPECT_FALSE(gravadoAoImprimir.isEmpty());
    EXPECT_TRUE(gravadoAoImprimir.startsWith(T("S")) && gravadoAoImprimir != T("S0")) << gravadoAoImprimir.toStdString();
    // no number beyond the record's own
    EXPECT_EQ(ler(T("select NUMERO from NFCE_MASTER")).comoInteiro(),
              ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL where MODELO = '65'")).comoInteiro());
    const QString xml = ler(T("select XML from NFCE_MASTER")).comoTexto();
    EXPECT_TRUE(xml.contains(T("<tpEmis>9</tpEmis>")));
    EXPECT_TRUE(xml.contains(T("<Signature")));
    EXPECT_EQ(ler(T("select CHAVE from NFCE_MASTER")).comoTexto().size(), 44);
    EXPECT_EQ(ler(T("select X_JUST from NFCE_MASTER")).comoTexto(), T("Problema com conexão de Internet"));
    EXPECT_FALSE(ler(T("select DH_CONTINGENCIA from NFCE_MASTER")).comoTexto().isEmpty());
    // A single event: without a send there is neither an ENVIO nor an EXCECAO row.
    EXPECT_EQ(Trilha(), T("CONTINGENCIA/CT/-1"));
    EXPECT_EQ(Pedidos("NfeAutorizacao"), 0);
}

// The send silent and the query too: the old number pending, the note rebuilt offline under a
// new number and stored before the coupon; when the pending row cannot be written, nothing is
// issued and the sale stays open.
TEST_F(EnvioNFCe, SemRespostaRenumeraParaContingencia)
{
    // The turn that stores the pending row must come first, because the trigger created in the
    // other one stays in the database and blocks that insert from then on.
    for (const bool registra : {true, false}) {
        SCOPED_TRACE(registra);
        exec(T("delete from NFCE_NUMERO_PENDENTE"));
        exec(T("delete from LOG_NFCE"));
        exec(T("delete from NFCE_DETALHE"));
        exec(T("delete from NFCE_MASTER"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'X', FLAG_NFCE = null where CODIGO = 10"));
        if (!registra) {
            exec(T("create exception E_PENDENTE 'sem pendente'"));
            exec(T("create trigger T_PENDENTE for NFCE_NUMERO_PENDENTE before insert as begin exception E_PENDENTE; end"));
        }
        RegrasLocaisValidas();
        avisos.clear();
        cupons = 0;
        const nfe::NotaFiscal& n = Gerar();
        // Copied now, because the offline reissue rebuilds the note in the engine and the old key
        // is needed for the comparisons.
        const QString chaveAntiga = n.NumID();
        const qint64 antigo = ler(T("select NUMERO from NFCE_MASTER")).comoInteiro();
        amb.sefaz.Resetar(T("SP"), T("NfeAutorizacao"));
        amb.sefaz.Resetar(T("SP"), T("NfeConsultaProtocolo"));
        TChamadasDaContingencia cc;
        cc.MostrarAviso = ch.MostrarAviso;
        cc.MostrarErro = ch.MostrarErro;
        cc.ImprimirCupom = ch.ImprimirCupom;
        TContingenciaNFCe contingencia(Fechamento(), kVenda, amb.kv, cc);
        // A copy, so the real offline issue is bound for this send alone and the fixture's
        // counting callback is left as it was.
        TChamadasDoEnvio e = ch;
        e.ContingenciaAposFalhaDeRede = [&] { contingencia.AposFalhaDeRede(); };
        TEnvioNFCe envio(*fv, kVenda, amb.kv, e);
        envio.EnviarNFCe();

        const qint64 reservado = ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL where MODELO = '65'")).comoInteiro();
        // The counter moves in both turns: if the note had 42 it now reads 43, even when the
        // pending row is refused and 43 is not used.
        EXPECT_EQ(reservado, antigo + 1);
        if (registra) {
            // State, number and key of the note whose fate is unknown, for example "P42/" followed
            // by the old key. It is kept with its signed XML, while the record moves on to the new
            // number.
            EXPECT_EQ(ler(T("select SITUACAO || NUMERO || '/' || CHAVE from NFCE_NUMERO_PENDENTE")).comoTexto(),
                      T("P%1/").arg(antigo) + chaveAntiga);
            EXPECT_TRUE(ler(T("select XML from NFCE_NUMERO_PENDENTE")).comoTexto().contains(T("<Signature")));
            EXPECT_EQ(ler(T("select NUMERO from NFCE_MASTER")).comoInteiro(), reservado);
            const QString xml = ler(T("select XML from NFCE_MASTER")).comoTexto();
            EXPECT_TRUE(xml.contains(T("<tpEmis>9</tpEmis>")));
            EXPECT_TRUE(xml.contains(T("<nNF>%1</nNF>").arg(reservado)));
            EXPECT_NE(ler(T("select CHAVE from NFCE_MASTER")).comoTexto(), chaveAntiga);
            EXPECT_EQ(ler(T("select FLAG_CONTINGENCIA from NFCE_MASTER")).comoTexto(), T("S"));
            EXPECT_EQ(Venda(), T("FS"));
            EXPECT_EQ(cupons, 1);
            // The order tells the story: sent, no answer, old number put aside, and then the
            // offline note issued.
            EXPECT_EQ(Trilha(), T("ENVIO/ON/-1 EXCECAO//0 NUMERO_PENDENTE//-1 CONTINGENCIA/CT/-1"));
        } else {
            EXPECT_EQ(ler(T("select count(*) from NFCE_NUMERO_PENDENTE")).comoInteiro(), 0);
            // The record keeps the old number, so the note that may have reached SEFAZ is not lost
            // from sight.
            EXPECT_EQ(ler(T("select NUMERO from NFCE_MASTER")).comoInteiro(), antigo);
            EXPECT_EQ(Venda().left(1), T("X"));
            EXPECT_EQ(cupons, 0);
            EXPECT_FALSE(Trilha().contains(T("CONTINGENCIA")));
            ASSERT_FALSE(avisos.isEmpty());
            EXPECT_TRUE(avisos.back().contains(T("A venda continua aberta e nada foi impresso"))) << avisos.back().toStdString();
        }
    }
}

// F4 with the fiscal steps bound to the send and the offline issue, as the outcome page will
// bind them: each road ends in the state its own test above shows.
class EmissaoLigada : public EnvioNFCe {
protected:
    // The issue with its dialogs answered; the engine is the fake SEFAZ's.
    bool Transmitir()
    {
        TChamadasDaEmissao e;
        e.MostrarAviso = ch.MostrarAviso;
        e.MostrarInfo = ch.MostrarAviso;
        e.PrepararImpressora = [](TImpressaoNFCe) {};
        e.ConfigurarNFe = [] {};
        TChamadasFiscaisDaTela tela;
        tela.MostrarErro = ch.MostrarErro;
        tela.MostrarSucesso = ch.MostrarSucesso;
        tela.ImprimirCupom = ch.ImprimirCupom;
        tela.MostrarEstoqueFiscalInsuficiente = [this](qint64 venda) { listas << venda; };
        tela.MudouEstoque = [this] { return mudouEstoque; };
        // emissao is read when the destination is asked for, not here: the object is created after
        // the binding and would still be null at this point.
        tela.Destino = [this] { return emissao->FDestinoCupom; };
        // Fills the status, send and offline steps that e still lacks, so it has to run before the
        // issue is built from e.
        LigarEmissaoFiscal(e, Fechamento(), kVenda, amb.kv, tela);
        // A new object on each call, so the tests can start again in a loop without being refused
        // as a repeat.
        emissao = std::make_unique<TEmissaoNFCe>(*fv, kVenda, e, &amb.kv);
        emissao->cxTransmitirClick();
        return emissao->vFinalizou;
    }
    std::unique_ptr<TEmissaoNFCe> emissao;
    QList<qint64> listas;
    bool mudouEstoque = false;
};

TEST_F(EmissaoLigada, StatusMudoEmiteEmContingenciaSemNumeroPendente)
{
    amb.sefaz.Resetar(T("SP"), T("NfeStatusServico"));
    RegrasLocaisValidas();
    EXPECT_TRUE(Transmitir());
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(T("\n")).toStdString();
    EXPECT_EQ(Venda(), T("FS"));
    EXPECT_EQ(cupons, 1);
    EXPECT_TRUE(ler(T("select XML from NFCE_MASTER")).comoTexto().contains(T("<tpEmis>9</tpEmis>")));
    EXPECT_EQ(ler(T("select FLAG_CONTINGENCIA from NFCE_MASTER")).comoTexto(), T("S"));
    // Nothing was sent, so there is no number in doubt to put aside.
    EXPECT_EQ(ler(T("select count(*) from NFCE_NUMERO_PENDENTE")).comoInteiro(), 0);
    EXPECT_EQ(Pedidos("NfeAutorizacao"), 0);
}


TEST_F(EmissaoLigada, AutorizadaPelaTelaGuardaOProtocoloEFechaAVenda)
{
    Responder("NfeStatusServico", nfe::teste::Documento(107));
    // The note is generated inside Transmitir and its key is not known yet, so the answer is
    // produced from the batch the server receives instead of being written beforehand.
    amb.sefaz.Servidor().Responder(nfe::teste::AutorizarOLote);
    RegrasLocaisValidas();
    EXPECT_TRUE(Transmitir());
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(T("\n")).toStdString();
    EXPECT_EQ(Venda(), T("FS"));
    EXPECT_EQ(Situacao(), T("T"));
    const QString chave = ler(T("select CHAVE from NFCE_MASTER")).comoTexto();
    EXPECT_EQ(chave.size(), 44) << chave.toStdString();
    EXPECT_EQ(ler(T("select PROTOCOLO from NFCE_MASTER")).comoTexto(), T("135260000000001"));
    const QString xml = ler(T("select XML from NFCE_MASTER")).comoTexto();
    EXPECT_TRUE(xml.contains(T("<nProt>135260000000001</nProt>"))) << xml.left(300).toStdString();
    // The stored XML must carry the protocol of this same note, with the key the record holds.
    EXPECT_TRUE(xml.contains(T("<chNFe>%1</chNFe>").arg(chave)));
    EXPECT_EQ(Trilha(), T("ENVIO/ON/-1 RETORNO//100"));
    EXPECT_EQ(ler(T("select cast(QTD_FISCAL as integer) from PRODUTO where CODIGO = 1")).comoInteiro(), 4);
    EXPECT_EQ(ler(T("select count(*) from NFCE_NUMERO_PENDENTE")).comoInteiro(), 0);
    EXPECT_EQ(cupons, 1);
    EXPECT_EQ(Pedidos("NfeAutorizacao"), 1);
}

TEST_F(EmissaoLigada, EnvioSemRespostaRenumeraPelaLigacao)
{
    // The status check answers and the two services after it are silent, which leads past the
    // check and into the failure of the send.
    Responder("NfeStatusServico", nfe::teste::Documento(107));
    amb.sefaz.Resetar(T("SP"), T("NfeAutorizacao"));
    amb.sefaz.Resetar(T("SP"), T("NfeConsultaProtocolo"));
    RegrasLocaisValidas();
    // Read before the issue prepares its record, unlike the test above. With the counter at 41 the
    // record takes 42, which ends up pending, and the offline note gets 43: antes + 1 and antes +
    // 2.
    const qint64 antes = ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL where MODELO = '65'")).comoInteiro();
    EXPECT_TRUE(Transmitir());
    EXPECT_EQ(Venda(), T("FS"));
    EXPECT_EQ(cupons, 1);
    EXPECT_EQ(ler(T("select SITUACAO || NUMERO from NFCE_NUMERO_PENDENTE")).comoTexto(), T("P%1").arg(antes + 1));
    EXPECT_EQ(ler(T("select NUMERO from NFCE_MASTER")).comoInteiro(), antes + 2);
    EXPECT_EQ(Trilha(), T("ENVIO/ON/-1 EXCECAO//0 NUMERO_PENDENTE//-1 CONTINGENCIA/CT/-1"));
}

// Without the fiscal stock the list is shown; the issue goes on only when the stock moved on
// this screen.
TEST_F(EmissaoLigada, EstoqueFiscalInsuficiente)
{
    exec(T("update PRODUTO set QTD_FISCAL = 0 where CODIGO = 1"));
    // The refused turn comes first. It leaves the sale open, so the second one can start without
    // resetting the tables.
    for (const bool mudou : {false, true}) {
        SCOPED_TRACE(mudou);
        mudouEstoque = mudou;
        avisos.clear();
        listas.clear();
        // the send is silent: the issue got past the check when it was tried
        Responder("NfeStatusServico", nfe::teste::Documento(107));
        const int envios = Pedidos("NfeAutorizacao");
        amb.sefaz.Resetar(T("SP"), T("NfeAutorizacao"));
        amb.sefaz.Resetar(T("SP"), T("NfeConsultaProtocolo"));
        Transmitir();
        // shown again by the offline reissue after the silent send
        const QList<qint64> mostradas = mudou ? QList<qint64>{kVenda, kVenda} : QList<qint64>{kVenda};
        EXPECT_EQ(listas, mostradas);
        EXPECT_EQ(Pedidos("NfeAutorizacao") - envios, mudou ? 1 : 0);
        // The warning must appear when the issue is refused for stock and be absent when it goes
        // on.
        EXPECT_EQ(avisos.contains(T("Atenção | Existem produtos sem estoque fiscal!")), !mudou)
            << avisos.join(T("\n")).toStdString();
    }
}

// A Ceará store selling under CFOP 5403, which the component's own rules refuse (725) and the
// state admits with CST 90: the offline note is stored and printed; with another CST the
// state's rule stops it and the sale stays open.
TEST_F(EmissaoLigada, Rejeicao725AdmitidaPeloEstadoNaoBarraAContingencia)
{
    RegrasLocaisValidas();
    exec(T("update EMPRESA set UF = 'CE', ID_UF = 23, ID_CIDADE = 2304400, CIDADE = 'FORTALEZA', IE = '060000015' "
           "where CODIGO = 1"));
    // The engine's state has to follow the store's, otherwise the note would be built for one
    // state and handled by the component for another.
    amb.kv.Configuracoes().WebServices().SetUF(T("CE"));
    struct Caso {
        const char* cst;
        bool emitida;
    };
    for (const Caso c : {Caso{"090", true}, Caso{"000", false}}) {
        SCOPED_TRACE(c.cst);
        exec(T("delete from LOG_NFCE"));
        exec(T("delete from NFCE_DETALHE"));
        exec(T("delete from NFCE_MASTER"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'X', FLAG_NFCE = null where CODIGO = 10"));
        // The CFOP is the same in both turns; just the CST changes, so it alone explains the
        // different outcome.
        exec(T("update PRODUTO set CFOP = '5403', CSTICMS = '%1' where CODIGO = 1").arg(T(c.cst)));
        avisos.clear();
        cupons = 0;
        // All answers are withdrawn, so the status check gets none and the issue takes the offline
        // road.
        amb.sefaz.Resetar();
        EXPECT_EQ(Transmitir(), c.emitida);
        EXPECT_EQ(cupons, c.emitida ? 1 : 0);
        EXPECT_EQ(Venda().left(1), T(c.emitida ? "F" : "X"));
        // In the refused turn the record exists but its flag is still null, shown as "-": it was
        // prepared and never marked as issued offline.
        EXPECT_EQ(ler(T("select coalesce(FLAG_CONTINGENCIA, '-') from NFCE_MASTER")).comoTexto(), T(c.emitida ? "S" : "-"));
        if (c.emitida) {
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join(T("\n")).toStdString();
            EXPECT_TRUE(ler(T("select XML from NFCE_MASTER")).comoTexto().contains(T("<CFOP>5403</CFOP>")));
        } else {
            ASSERT_FALSE(avisos.isEmpty());
            // The operator gets the list of errors found, and the sale remains open with nothing
            // printed.
            EXPECT_TRUE(avisos.back().startsWith(T("Falha | Erros encontrados"))) << avisos.back().toStdString();
        }
    }
}

} // namespace
