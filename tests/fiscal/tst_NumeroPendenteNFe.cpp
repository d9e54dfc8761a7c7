// The NF-e numbers sent without an answer: kept as pending while the note takes a new number
// (the refused arguments, the note that is gone, the caller's transaction left to the caller),
// and resolved against the fake tax authority on an injected clock.

#include "AmbienteSefaz.h"
#include "BancoDeTeste.h"
#include "EventosDeTeste.h"
#include "RespostasSefaz.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/config/KvDFeConfiguracoes.h"
#include "fiscal/uDocumentoFiscalDaVenda.h"
#include "fiscal/uNumeroPendenteNFe.h"
#include "nfe/services/KvNFeInutilizacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::SefazFalsa;

namespace {

// Follows an NF-e number whose sending got no answer, from its pending row to its end.
// RegistrarERenumerar stores the number in NFE_NUMERO_PENDENTE and moves the note to a new one;
// Resolver later asks the authority and leaves the row voided (I), cancelled (C), needing
// attention (X) or still pending (P). ResolverNFeSemRespostaDaVenda does the same for an earlier
// note of a sale before the next is sent. Tests insert rows, queue answers on the fake, run one
// pass and compare rows, summary and requests. The member agora is the clock throughout, so ages
// are exact.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kCNPJ = T("11222333000181");

class PendentesNFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        banco = std::make_unique<teste::BancoDeTeste>();
        conexao.conectar(banco->parametros());
        // the old key was drawn in November 2025: the voiding takes its year from the key
        antiga = MontarChaveAcessoDFe(35, QDateTime(QDate(2025, 11, 30), QTime(23, 0)), kCNPJ, 1, 42, 1, 12345678, 55);
        nova = MontarChaveAcessoDFe(35, agora, kCNPJ, 1, 43, 4, 87654321, 55);
        // Key, XML, protocol, unanswered mark and refusal mark all start filled, so the first test
        // can tell a column that was cleared from one that was empty all along.
        exec(T("insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO, SERIE, MODELO, CNF, SITUACAO, CHAVE, XML, "
               "PROTOCOLO, DH_CONTINGENCIA, MOTIVO_CONTIGENCIA, ENVIO_SEM_RESPOSTA, CONT_RECUSA) values (7, 1, 42, "
               "'1', '55', '12345678', '1', '%1', '<NFe>antiga</NFe>', 'x', '2026-12-15 10:00:00', 'Sefaz SP "
               "indisponivel', '2026-12-15 10:01:00', 539)")
                 .arg(antiga));
        amb.kv.Configuracoes().Geral().SetModeloDF(nfe::TModeloDF::moNFe);
        // The lambda reads the member at each call instead of holding a copy, so the event service
        // and Resolver share one clock.
        amb.kv.WebServices().EnvEvento().Agora = [this] { return agora; };
    }
    void TearDown() override
    {
        // The connection is closed before the database it uses is destroyed.
        conexao.desconectar();
        banco.reset();
    }
    void exec(const QString& sql) { teste::Executar(conexao, sql); }
    db::Valor ler(const QString& sql) { return teste::Ler(conexao, sql); }

    // Fixes what the cases do not vary: company 1, series with blanks around it (stored as "1")
    // and the new code 4321, which the note shows padded to 00004321.
    bool Registrar(db::Transacao& tr, qint64 nota, const QString& chave, int antigo, int novo)
    {
        return TNumeroPendenteNFe::RegistrarERenumerar(tr, nota, 1, T(" 1 "), antigo, chave, T("<NFe>antiga</NFe>"),
                                                       novo, 4321);
    }
    qint64 Pendentes() { return ler(T("select count(*) from NFE_NUMERO_PENDENTE")).comoInteiro(); }
    // Joins the note's columns into one text for a single comparison. Null columns become "-",
    // because in SQL one null would turn the whole concatenation into null.
    QString Nota()
    {
        return ler(T("select NUMERO || '/' || CNF || '/' || coalesce(CHAVE, '-') || '/' || coalesce(XML, '-') || '/' "
                     "|| coalesce(PROTOCOLO, '-') || '/' || SITUACAO || '/' || coalesce(ENVIO_SEM_RESPOSTA, '-') || "
                     "'/' || coalesce(CONT_RECUSA, '-') || '/' || coalesce(MOTIVO_CONTIGENCIA, '-') from NFE_MASTER "
                     "where CODIGO = 7"))
            .comoTexto();
    }

    // A pending row of the old number 42 with the key, registered `minutos` before the clock.
    void Pendente(int minutos, int tentativas = 0, const QString& chave = {})
    {
        // Empties what an earlier case left. The second delete also removes note 7 while it still
        // has number 42, so a note found under 42 afterwards was written by the pass under test.
        exec(T("delete from NFE_NUMERO_PENDENTE"));
        exec(T("delete from NFE_MASTER where NUMERO = 42"));
        exec(T("insert into NFE_NUMERO_PENDENTE (CODIGO, FKEMPRESA, SERIE, NUMERO, CHAVE, XML, FK_NFE_MASTER, "
               "DATAHORA, SITUACAO, TENTATIVAS) values (1, 1, '1', 42, '%1', '<NFe>antiga</NFe>', 7, '%2', 'P', %3)")
                 .arg(chave.isEmpty() ? antiga : chave, agora.addSecs(-60 * minutos).toString(T("yyyy-MM-dd HH:mm:ss")))
                 .arg(tentativas));
    }
    // Queues the answer to the status query. Only status 100 comes with a protocol, whose number
    // 135250000000042 must later appear in the cancellation request. Passing another key allows
    // different answers for two notes.
    void Consulta(int cStat, const char* autoridade = "SP", const QString& chave = {})
    {
        nfe::teste::Protocolo p;
        p.chave = chave.isEmpty() ? antiga : chave;
        p.nProt = T("135250000000042");
        amb.sefaz.Responder(T(autoridade), T("NfeConsultaProtocolo"),
                            SefazFalsa::RespostaSoap(
                                T("nfeResultMsg"), nfe::teste::RetConsSitNFe(cStat, T("Motivo %1").arg(cStat), p.chave,
                                                                             cStat == 100 ? p.Xml() : QString())));
    }
    // Queues the answer to the voiding of number 42 alone, in year 25 and series 1. A voiding
    // protocol is included only with status 102.
    void Inutilizacao(int cStat)
    {
        amb.sefaz.Responder(
            T("SP"), T("NfeInutilizacao"),
            SefazFalsa::RespostaSoap(
                T("nfeResultMsg"),
                T("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb>"
                  "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>%1</cStat><xMotivo>Motivo %1</xMotivo><cUF>35</cUF>"
                  "<ano>25</ano><CNPJ>%2</CNPJ><mod>55</mod><serie>1</serie><nNFIni>42</nNFIni><nNFFin>42</nNFFin>"
                  "<dhRecbto>2026-12-15T11:00:00-03:00</dhRecbto>%3</infInut></retInutNFe>")
                    .arg(cStat)
                    .arg(kCNPJ, cStat == 102 ? T("<nProt>135260000000900</nProt>") : QString())));
    }
    // Queues the answer to a cancellation. The batch status is 128 whatever happens and cStat is
    // the event's own. The result names antiga, so a test with another key must change that member
    // first.
    void Evento(int cStat, const char* autoridade = "SP")
    {
        nfe::teste::ResultadoEvento r{antiga, T("110111"), 1, cStat};
        amb.sefaz.Responder(T(autoridade), T("RecepcaoEvento"),
                            nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(128, {r})));
    }
    // Runs one pass in a transaction of its own, with the CNPJ punctuated; the requests are
    // expected to carry plain digits. Rows marked X or left pending are not in the count returned.
    int Resolver(QString& resumo)
    {
        db::Transacao tr(conexao);
        return TNumeroPendenteNFe::Resolver(tr, &amb.kv, T("11.222.333/0001-81"), resumo, [this] { return agora; });
    }
    // Lists the paths of the requests since the fixture began, in sending order, so a comparison
    // also fixes which service is asked first.
    QStringList Caminhos()
    {
        QStringList r;
        for (const auto& p : amb.sefaz.Servidor().Pedidos())
            r << QString::fromLatin1(p.caminho);
        return r;
    }
    // State, number of attempts and reason of the pending row, for tests that keep a single row in
    // the table.
    QString Linha()
    {
        return ler(T("select SITUACAO || '/' || TENTATIVAS || '/' || coalesce(MOTIVO, '') from NFE_NUMERO_PENDENTE"))
            .comoTexto();
    }
    // The old number as a note of its own, when it was recorded.
    QString NotaAntiga()
    {
        // Note 7 is left out by its code, so the result is empty when the pass recorded no
        // separate note for number 42.
        return ler(T("select SITUACAO || '/' || CHAVE || '/' || coalesce(PROTOCOLO, '') || '/' || "
                     "coalesce(OBSCONTRIBUINTE, '') from NFE_MASTER where NUMERO = 42 and CODIGO <> 7"))
            .comoTexto();
    }

    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao conexao;
    nfe::teste::Ambiente amb;
    QDateTime agora = QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0));
    QString antiga, nova;
};

TEST_F(PendentesNFe, RegistroGuardaONumeroERenumeraANota)
{
    db::Transacao tr(conexao);
    // The blanks around the key must be gone in the stored row, otherwise the comparison below
    // fails.
    ASSERT_TRUE(Registrar(tr, 7, T(" ") + antiga + T(" "), 42, 43));
    // The transaction was not active on entry, so the call starts and ends it itself.
    EXPECT_FALSE(tr.ativa());
    // State and attempts are joined without a slash: P0 is a pending row not yet asked about.
    EXPECT_EQ(ler(T("select FKEMPRESA || '/' || SERIE || '/' || NUMERO || '/' || CHAVE || '/' || SITUACAO || "
                    "TENTATIVAS || '/' || FK_NFE_MASTER || '/' || XML from NFE_NUMERO_PENDENTE"))
                  .comoTexto(),
              T("1/1/42/") + antiga + T("/P0/7/<NFe>antiga</NFe>"));
    // the note keeps its state and its contingency start; the pending marks go
    EXPECT_EQ(Nota(), T("43/00004321/-/-/-/1/-/-/Sefaz SP indisponivel"));
    EXPECT_EQ(TNumeroPendenteNFe::Contar(tr, T("P")), 1);
    EXPECT_EQ(TNumeroPendenteNFe::Contar(tr, T("X")), 0);
}

TEST_F(PendentesNFe, ArgumentosRuinsNaoEscrevemNada)
{
    struct Caso {
        const char* nome;
        qint64 nota;
        int chave; // characters of the key given
        int antigo, novo;
    };
    // Each case spoils one argument of the good call, which is note 7, a key of 44 characters, old
    // number 42 and new number 43.
    const Caso casos[] = {
        {"nota zero", 0, 44, 42, 43},  {"chave de 43", 7, 43, 42, 43},   {"novo igual ao antigo", 7, 44, 42, 42},
        {"antigo zero", 7, 44, 0, 43}, {"nota apagada", 99, 44, 42, 43},
    };
    const QString antes = Nota();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        db::Transacao tr(conexao);
        // A refusal comes back as false, not as an exception, and a transaction that was idle
        // before must be idle again.
        EXPECT_FALSE(Registrar(tr, c.nota, antiga.left(c.chave), c.antigo, c.novo));
        EXPECT_FALSE(tr.ativa());
        EXPECT_EQ(Pendentes(), 0); // the insert of a note that is gone is rolled back
        EXPECT_EQ(Nota(), antes);
    }
}

// Inside the caller's transaction nothing is committed, and a refusal undoes only its own work.
TEST_F(PendentesNFe, TransacaoDoChamadorFicaComOChamador)
{
    {
        db::Transacao tr(conexao);
        tr.iniciar();
        db::Consulta(tr, T("update NFE_MASTER set OBSFISCO = 'antes' where CODIGO = 7")).executar();
        ASSERT_TRUE(Registrar(tr, 7, antiga, 42, 43));
        EXPECT_TRUE(tr.ativa());
        // A second transaction sees only committed data, so a count of 0 shows that the call left
        // the commit to the caller.
        db::Transacao outra(conexao);
        EXPECT_EQ(TNumeroPendenteNFe::Contar(outra, T("P")), 0); // not committed for the caller
        tr.rollback();
    }
    EXPECT_EQ(Pendentes(), 0);
    EXPECT_TRUE(Nota().startsWith(T("42/12345678/")));

    db::Transacao tr(conexao);
    tr.iniciar();
    db::Consulta(tr, T("update NFE_MASTER set OBSFISCO = 'mantida' where CODIGO = 7")).executar();
    // Note 99 does not exist, so the call fails inside the caller's open transaction. Had it
    // rolled everything back, the earlier update to 'mantida' would be missing after the commit.
    EXPECT_FALSE(Registrar(tr, 99, antiga, 42, 43));
    ASSERT_TRUE(tr.ativa());
    tr.commit();
    EXPECT_EQ(ler(T("select OBSFISCO from NFE_MASTER where CODIGO = 7")).comoTexto(), T("mantida"));
    EXPECT_EQ(Pendentes(), 0);
}

TEST_F(PendentesNFe, NaoConstaNaSefazInutilizaONumero)
{
    // Registered at 10:30 against a clock of 11:00, so the row is past its wait.
    Pendente(30);
    Consulta(217);
    Inutilizacao(102);
    QString resumo;
    EXPECT_EQ(Resolver(resumo), 1);
    EXPECT_EQ(Linha(), T("I/1/Numero inutilizado (cStat 102): a nota nao constava na Sefaz."));
    // The voided number becomes a note of its own in state 5, with a fixed text instead of a key
    // and no protocol; the XML that was sent is kept with it.
    EXPECT_EQ(NotaAntiga(), T("5/CHAVE NAO GERADA//Numero enviado sem resposta da Sefaz antes da contingencia; nao "
                              "constava na Sefaz e foi inutilizado."));
    EXPECT_EQ(ler(T("select XML from NFE_MASTER where NUMERO = 42 and CODIGO <> 7")).comoTexto(),
              T("<NFe>antiga</NFe>"));
    EXPECT_EQ(resumo, T("NF-e 42 (serie 1): não constava na Sefaz e foi inutilizada."));
    const auto& inut = amb.kv.WebServices().Inutilizacao();
    EXPECT_EQ(inut.Ano, 25); // the key's year, not the registration's
    EXPECT_EQ(inut.Modelo, 55);
    EXPECT_EQ(inut.Serie, 1);
    EXPECT_EQ(inut.NumeroInicial, 42);
    EXPECT_EQ(inut.NumeroFinal, 42);
    // The CNPJ went in as 11.222.333/0001-81 and is held here as digits only.
    EXPECT_EQ(inut.CNPJ, kCNPJ);
    EXPECT_EQ(Caminhos(), (QStringList{T("/SP/NfeConsultaProtocolo"), T("/SP/NfeInutilizacao")}));
    // settled rows are not asked again, and nothing more is said
    EXPECT_EQ(Resolver(resumo), 0);
    EXPECT_TRUE(resumo.isEmpty());
    EXPECT_EQ(Caminhos().size(), 2);
}

TEST_F(PendentesNFe, AutorizadaECanceladaPeloAutorizadorDaChave)
{
    // the old key was signed for the SVC-AN: the query and the cancellation go there
    const QString svc =
        MontarChaveAcessoDFe(35, QDateTime(QDate(2025, 11, 30), QTime(23, 0)), kCNPJ, 1, 42, 6, 12345678, 55);
    // Evento answers for the key in antiga, so the member is replaced before any answer is queued.
    // The new key has emission type 6 where the old one had 1.
    antiga = svc;
    Pendente(30, 0, svc);
    Consulta(100, "SVC-AN");
    Evento(135, "SVC-AN");
    QString resumo;
    EXPECT_EQ(Resolver(resumo), 1);
    EXPECT_EQ(Linha(), T("C/1/Cancelada (cStat 135): a operacao foi documentada pela nota em contingencia."));
    EXPECT_EQ(NotaAntiga(), T("3/%1/135250000000042/Numero enviado sem resposta da Sefaz antes da contingencia; tinha "
                              "sido autorizado e foi cancelado.")
                                .arg(svc));
    EXPECT_TRUE(ler(T("select XML_CANCELAMENTO from NFE_MASTER where NUMERO = 42 and CODIGO <> 7"))
                    .comoTexto()
                    .contains(T("<tpEvento>110111</tpEvento>")));
    EXPECT_EQ(resumo, T("NF-e 42 (serie 1): tinha sido autorizada sem a resposta chegar e foi CANCELADA."));
    EXPECT_EQ(Caminhos(), (QStringList{T("/SVC-AN/NfeConsultaProtocolo"), T("/SVC-AN/RecepcaoEvento")}));
    // The cancellation is the second and last request, so back() picks it and not the query.
    const QString pedido =
        QString::fromUtf8(SefazFalsa::ConteudoDe(amb.sefaz.Servidor().Pedidos().back().corpo, "nfeDadosMsg"));
    for (const QString& parte : {T("<tpEvento>110111</tpEvento>"), T("<chNFe>%1</chNFe>").arg(svc),
                                 T("<nProt>135250000000042</nProt>"), T("<CNPJ>%1</CNPJ>").arg(kCNPJ),
                                 T("<xJust>NF-e substituida por emissao em contingencia apos falha de comunicacao com "
                                   "a Sefaz</xJust>")}) {
        SCOPED_TRACE(parte.toStdString());
        EXPECT_TRUE(pedido.contains(parte)) << pedido.toStdString();
    }
    // the engine is back on normal emission
    EXPECT_EQ(amb.kv.Configuracoes().Geral().FormaEmissao, TKvTipoEmissao::teNormal);
}

TEST_F(PendentesNFe, DesfechosDaConsulta)
{
    struct Caso {
        const char* nome;
        int tentativas;
        int consulta, inutilizacao, evento; // 0: not asked
        const char* linha;
        const char* nota; // the old number's note, "" when none
        const char* resumo;
    };
    // A pass adds one attempt. A refused voiding keeps the row pending at the fourth (3 becomes
    // P/4) and gives up at the fifth (4 becomes X/5). A query without an outcome has no such limit
    // at that count: 4 becomes P/5. In linha and nota, %1 stands for the old key.
    const Caso casos[] = {
        {"ja cancelada", 0, 101, 0, 0, "C/1/A NF-e ja constava cancelada na Sefaz (cStat 101).",
         "3/%1//Numero enviado sem resposta da Sefaz antes da contingencia; ja constava cancelado.",
         "NF-e 42 (serie 1): já constava cancelada."},
        {"prazo do cancelamento vencido", 0, 100, 0, 501,
         "X/1/A NF-e %1 foi AUTORIZADA e o prazo do cancelamento venceu (501): procure o contador para o "
         "cancelamento extemporaneo.",
         "", "NF-e 42 (serie 1): precisa de atenção -- o motivo está no NFe.log de hoje."},
        {"cancelamento recusado", 0, 100, 0, 580, "P/1/Cancelamento nao registrado (cStat 580): ", "", ""},
        {"denegada", 0, 110, 0, 0, "X/1/A NF-e %1 consta DENEGADA na Sefaz (cStat 110): procure o contador.", "",
         "NF-e 42 (serie 1): precisa de atenção -- o motivo está no NFe.log de hoje."},
        {"quarta inutilizacao recusada", 3, 217, 241, 0, "P/4/Inutilizacao nao homologada (cStat 241): Motivo 241", "",
         ""},
        {"quinta inutilizacao recusada", 4, 217, 241, 0, "X/5/Inutilizacao nao homologada (cStat 241): Motivo 241", "",
         "NF-e 42 (serie 1): precisa de atenção -- o motivo está no NFe.log de hoje."},
        {"consulta sem desfecho", 4, 999, 0, 0, "P/5/Consulta sem desfecho (cStat 999): Motivo 999", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The fake keeps the requests of earlier cases, so each case compares the difference from
        // this count.
        const int pedidos = amb.sefaz.Servidor().Pedidos().size();
        Pendente(30, c.tentativas);
        Consulta(c.consulta);
        if (c.inutilizacao)
            Inutilizacao(c.inutilizacao);
        if (c.evento)
            Evento(c.evento);
        QString resumo;
        const int resolvidos = Resolver(resumo);
        // Only the beginning is compared, since the refused cancellation's expected text stops
        // before the reason that follows the status.
        EXPECT_TRUE(Linha().startsWith(T(c.linha).replace(T("%1"), antiga))) << Linha().toStdString();
        EXPECT_EQ(NotaAntiga(), T(c.nota).replace(T("%1"), antiga));
        EXPECT_EQ(resumo, T(c.resumo));
        // Of the states in this table only C counts as resolved; a row in X has ended too, but
        // adds nothing to the result.
        EXPECT_EQ(resolvidos, Linha().startsWith(T("C")) ? 1 : 0);
        // One query is made in each case, plus one request for each voiding or event the case has
        // an answer for.
        EXPECT_EQ(amb.sefaz.Servidor().Pedidos().size() - pedidos, 1 + (c.inutilizacao ? 1 : 0) + (c.evento ? 1 : 0));
    }
}

TEST_F(PendentesNFe, EsperaDezMinutosDoRegistroEJuntaOResumo)
{
    // Nine minutes is one short of the wait. The update further down moves the row to 10:50,
    // exactly ten minutes before the clock, and there it is already due.
    Pendente(9);
    // The old text must be gone after a pass that settles nothing, so the summary is reset and not
    // appended to.
    QString resumo = T("de antes");
    EXPECT_EQ(Resolver(resumo), 0);
    EXPECT_TRUE(resumo.isEmpty());
    EXPECT_TRUE(Caminhos().isEmpty());
    EXPECT_EQ(Linha(), T("P/0/"));

    // two rows a pass settles: one line each, in order
    exec(T("update NFE_NUMERO_PENDENTE set DATAHORA = '2026-12-15 10:50:00'"));
    const QString outra =
        MontarChaveAcessoDFe(35, QDateTime(QDate(2025, 11, 30), QTime(23, 0)), kCNPJ, 1, 44, 1, 12345679, 55);
    // This row is older than the one for 42 (09:00 against 10:50) yet comes second in the summary,
    // so the lines do not follow the registration time.
    exec(T("insert into NFE_NUMERO_PENDENTE (CODIGO, FKEMPRESA, SERIE, NUMERO, CHAVE, FK_NFE_MASTER, DATAHORA, "
           "SITUACAO, TENTATIVAS) values (2, 1, '1', 44, '%1', 8, '2026-12-15 09:00:00', 'P', 0)")
             .arg(outra));
    Consulta(217);
    Inutilizacao(102);
    // The answer is tied to the second key, so in one pass 42 is unknown to the authority and 44
    // is denied.
    Consulta(110, "SP", outra);
    // Two rows leave the pending state but the result is 1: number 42 was voided, while 44 went to
    // X, which has a line in the summary and no place in the count.
    EXPECT_EQ(Resolver(resumo), 1);
    EXPECT_EQ(resumo, T("NF-e 42 (serie 1): não constava na Sefaz e foi inutilizada.\nNF-e 44 (serie 1): precisa "
                        "de atenção -- o motivo está no NFe.log de hoje."));
    db::Transacao tr(conexao);
    EXPECT_EQ(TNumeroPendenteNFe::Contar(tr, T("I")), 1);
    EXPECT_EQ(TNumeroPendenteNFe::Contar(tr, T("X")), 1);
    // A null component gives 0. No row is pending by now either.
    EXPECT_EQ(TNumeroPendenteNFe::Resolver(tr, nullptr, kCNPJ, resumo), 0);
}

// A sale's first NF-e sent without an answer, and a second note of the same sale about to go:
// the first number is registered and settled at once, whatever its age, and the first note
// takes the outcome; unsettled, the second note is refused. A second pass registers nothing new.
TEST_F(PendentesNFe, NotaAnteriorDaVendaResolvidaAntesDaSeguinte)
{
    struct Caso {
        const char* nome;
        int consulta, evento, inutilizacao; // 0: not answered
        const char* pendente;               // the pending row's state
        const char* nota;                   // the first note afterwards
        const char* resumo;
        bool recusada; // the second note's send
    };
    const Caso casos[] = {
        {"autorizada e cancelada", 100, 135, 0, "C", "3/135250000000042/-",
         "NF-e 42 (serie 1): tinha sido autorizada sem a resposta chegar e foi CANCELADA.", false},
        {"nao constava e inutilizada", 217, 0, 102, "I", "5/x/-",
         "NF-e 42 (serie 1): não constava na Sefaz e foi inutilizada.", false},
        {"sem desfecho", 999, 0, 0, "P", "1/x/2026-12-15 10:01:00.0000", "", true},
    };
    exec(T("update NFE_MASTER set FKVENDA = 500 where CODIGO = 7"));
    // Note 8 is the one about to be sent: same sale, number 43, open and still without a key. Note
    // 7, with number 42, is the earlier one to be settled.
    exec(T("insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO, SERIE, MODELO, SITUACAO, FKVENDA) values (8, 1, 43, '1', "
           "'55', '1', 500)"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(T("delete from NFE_NUMERO_PENDENTE"));
        // A settled case changes note 7's state, may change its protocol and clears its unanswered
        // mark, so all three are put back before the next case.
        exec(T("update NFE_MASTER set SITUACAO = '1', PROTOCOLO = 'x', ENVIO_SEM_RESPOSTA = '2026-12-15 10:01:00' "
               "where CODIGO = 7"));
        const int pedidos = amb.sefaz.Servidor().Pedidos().size();
        Consulta(c.consulta);
        if (c.evento)
            Evento(c.evento);
        if (c.inutilizacao)
            Inutilizacao(c.inutilizacao);
        db::Transacao tr(conexao);
        // Sale 500 is searched for earlier unanswered notes, and 8 is the note being sent. The
        // call must leave the transaction closed, as the next check shows.
        const QString resumo = ResolverNFeSemRespostaDaVenda(tr, amb.kv, kCNPJ, 500, 8, [this] { return agora; });
        EXPECT_FALSE(tr.ativa());
        EXPECT_EQ(resumo, T(c.resumo));
        // The pending row must point to note 7 under its own number 42 and key, in the state the
        // case expects.
        EXPECT_EQ(ler(T("select FK_NFE_MASTER || '/' || NUMERO || '/' || CHAVE || '/' || SITUACAO from "
                        "NFE_NUMERO_PENDENTE"))
                      .comoTexto(),
                  T("7/42/%1/%2").arg(antiga, T(c.pendente)));
        // The outcome is written on note 7 itself. A cancellation replaces the protocol 'x' with
        // the one from the query, a voiding keeps 'x', and both clear the unanswered mark; with no
        // outcome the three columns stay as they were.
        EXPECT_EQ(ler(T("select SITUACAO || '/' || PROTOCOLO || '/' || coalesce(ENVIO_SEM_RESPOSTA, '-') from "
                        "NFE_MASTER where CODIGO = 7"))
                      .comoTexto(),
                  T(c.nota));
        EXPECT_EQ(amb.sefaz.Servidor().Pedidos().size() - pedidos, 1 + (c.evento ? 1 : 0) + (c.inutilizacao ? 1 : 0));
        // Note 8 is refused only while the first number is unsettled, which is the case that ends
        // in P.
        const QString recusa = RecusaDaNFe(DocumentosFiscaisDaVenda(tr, 500), 8);
        EXPECT_EQ(!recusa.isEmpty(), c.recusada) << recusa.toStdString();
        // The first note's number, or the open second note, keeps the NFC-e away either way.
        EXPECT_FALSE(RecusaDaNFCe(DocumentosFiscaisDaVenda(tr, 500)).isEmpty());
        tr.commit();
    }
    // Still unsettled: asked again, not registered again.
    Consulta(999);
    db::Transacao tr(conexao);
    ResolverNFeSemRespostaDaVenda(tr, amb.kv, kCNPJ, 500, 8, [this] { return agora; });
    // The last case left the row at P/1, so the second pass must give P/2 on the same row. Four
    // characters cover state and attempts and leave out the reason.
    EXPECT_EQ(Linha().left(4), T("P/2/"));
}

} // namespace
