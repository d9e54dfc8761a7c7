// The resolution of NFC-e numbers sent without an answer, playing the back office: the old key
// asked at the fake SEFAZ, then voided, cancelled by substitution or left for a person, on a
// store database and an injected clock.

#include "AmbienteSefaz.h"
#include "EventosDeTeste.h"
#include "LojaDaNFCe.h"
#include "RespostasSefaz.h"
#include "checkout/nfce/uNumeroPendenteNFCe.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "nfe/services/KvNFeInutilizacao.h"

using namespace kalvo;
using teste::T;

namespace {

// Settles an old number, 42, whose sale now travels under contingency number 43. A test stores the
// pending row with Pendente, queues the fake SEFAZ's answers with Consulta, Inutilizacao and
// Evento, and then calls Resolver. The outcome is read back from the pending row, from the record
// made for the old number, from the log and from the count of requests received. Time comes from
// the agora member, so the ages and deadlines are exact. Answers must be queued before Resolver
// runs, because it asks the server during the call.
const QString kCNPJ = T("11222333000181");

class ResolverNFCe : public teste::LojaDaNFCe {
protected:
    void SetUp() override
    {
        LojaDaNFCe::SetUp();
        // The event service reads the same member as Resolver at each call, so a test that moves
        // agora moves both clocks.
        amb.kv.WebServices().EnvEvento().Agora = [this] { return agora; };
        // The two keys differ in number, emission type and code: 42 was issued normally (1), 43 in
        // offline contingency (9).
        antiga = MontarChaveAcessoDFe(35, agora, kCNPJ, 1, 42, 1, 12345678, 65);
        nova = MontarChaveAcessoDFe(35, agora, kCNPJ, 1, 43, 9, 87654321, 65);
        // the contingency note that now carries the sale under the new number
        exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SERIE, MODELO, SITUACAO, CHAVE) values "
               "(1, 10, 1, 43, '1', '65', 'O', '%1')")
                 .arg(nova));
    }
    // A pending row of the old number 42, registered `minutos` before the clock.
    void Pendente(int minutos, int tentativas = 0, int minutosDaUltima = -1)
    {
        // The row always has code 1, so loops delete it before adding another. It points at record
        // 1, the contingency note, and a negative minutosDaUltima writes null, meaning never
        // tried.
        exec(T("insert into NFCE_NUMERO_PENDENTE (CODIGO, FKEMPRESA, MODELO, SERIE, NUMERO, CHAVE, XML, FK_VENDA, "
               "FK_NFCE_MASTER, DATAHORA, SITUACAO, TENTATIVAS, ULTIMA_TENTATIVA) values (1, 1, '65', '1', 42, '%1', "
               "'<NFe>antiga</NFe>', 10, 1, '%2', 'P', %3, %4)")
                 .arg(antiga, Carimbo(agora.addSecs(-60 * minutos)))
                 .arg(tentativas)
                 .arg(minutosDaUltima < 0 ? T("null") : T("'%1'").arg(Carimbo(agora.addSecs(-60 * minutosDaUltima)))));
    }
    // Whole seconds and no time zone, so the value can go straight into the SQL text.
    static QString Carimbo(const QDateTime& d) { return d.toString(T("yyyy-MM-dd HH:mm:ss")); }
    void Consulta(int cStat)
    {
        nfe::teste::Protocolo p;
        p.chave = antiga;
        p.cStat = cStat;
        p.nProt = T("135260000000042");
        // The protocol goes along just for status 100, authorised; other statuses return the bare
        // code and reason. Its number ends in 042, which tells it apart from the event's protocol
        // in later checks.
        amb.sefaz.Responder(T("SP"), T("NfeConsultaProtocolo"),
                            teste::SefazFalsa::RespostaSoap(
                                T("nfeResultMsg"),
                                nfe::teste::RetConsSitNFe(cStat, T("Motivo %1").arg(cStat), antiga,
                                                          cStat == 100 ? p.Xml() : QString())));
    }
    void Inutilizacao(int cStat)
    {
        // A protocol is returned only with 102, the voiding just granted. Code 563, already
        // voided, comes without one, so the resolution cannot depend on having it.
        amb.sefaz.Responder(
            T("SP"), T("NfeInutilizacao"),
            teste::SefazFalsa::RespostaSoap(
                T("nfeResultMsg"),
                T("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb>"
                  "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>%1</cStat><xMotivo>Motivo %1</xMotivo><cUF>35</cUF>"
                  "<ano>26</ano><CNPJ>%2</CNPJ><mod>65</mod><serie>1</serie><nNFIni>42</nNFIni><nNFFin>42</nNFFin>"
                  "<dhRecbto>2026-12-15T11:00:00-03:00</dhRecbto>%3</infInut></retInutNFe>")
                    .arg(cStat)
                    .arg(kCNPJ, cStat == 102 ? T("<nProt>135260000000900</nProt>") : QString())));
    }
    void Evento(int cStat)
    {
        // 110112 is the cancellation by substitution. The batch itself is always answered with
        // 128, and cStat is the result of the single event inside it.
        nfe::teste::ResultadoEvento r{antiga, T("110112"), 1, cStat};
        amb.sefaz.Responder(T("SP"), T("RecepcaoEvento"), nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(128, {r})));
    }
    int Resolver()
    {
        db::Transacao tr(direto);
        // The CNPJ is passed with punctuation on purpose: the voiding request is later expected to
        // carry the bare digits of kCNPJ.
        return TNumeroPendenteNFCe::Resolver(tr, &amb.kv, T("11.222.333/0001-81"), [this] { return agora; });
    }
    // Counts requests by path since the test began. The total never goes back to zero, so loops
    // compare it with a count taken before the call.
    int Pedidos(const char* servico)
    {
        const QByteArray caminho = QByteArray("/SP/") + servico;
        int n = 0;
        for (const auto& p : amb.sefaz.Servidor().Pedidos())
            n += p.caminho == caminho;
        return n;
    }
    // State, attempts and motive of the pending row.
    QString Linha()
    {
        // MOTIVO needs the coalesce because joining a null in SQL makes the whole text null. A row
        // not yet handled reads P/0/.
        return ler(T("select SITUACAO || '/' || TENTATIVAS || '/' || coalesce(MOTIVO, '') from NFCE_NUMERO_PENDENTE"))
            .comoTexto();
    }
    // The old number as a note of its own, when it was recorded.
    QString NotaAntiga()
    {
        // An empty result means the old number has not been recorded as a note. Null columns show
        // as empty parts, as in I/INUTILIZADA//.
        return ler(T("select SITUACAO || '/' || CHAVE || '/' || coalesce(PROTOCOLO, '') || '/' || "
                     "coalesce(MOTIVOCANCELAMENTO, '') from NFCE_MASTER where NUMERO = 42"))
            .comoTexto();
    }
    QString Resolvido()
    {
        // Several messages would be joined with a bar, so comparing with a single message also
        // proves it was logged once.
        return ler(T("select list(MENSAGEM, ' | ') from LOG_NFCE where EVENTO = 'NUMERO_RESOLVIDO'")).comoTexto();
    }

    nfe::teste::Ambiente amb;
    // The other times are counted back from this instant; its year also gives the 26 expected in
    // the voiding request.
    QDateTime agora = QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0));
    QString antiga, nova;
};

TEST_F(ResolverNFCe, NaoConstaNaSefazInutilizaONumero)
{
    // a number already voided counts the same as one voided now
    for (const int cStat : {102, 563}) {
        SCOPED_TRACE(cStat);
        // Both codes must start from the same state, without the row, the note or the log left by
        // the first pass.
        exec(T("delete from NFCE_NUMERO_PENDENTE"));
        exec(T("delete from NFCE_MASTER where NUMERO = 42"));
        exec(T("delete from LOG_NFCE"));
        Pendente(30);
        // Status 217 says SEFAZ has no such note, which is what allows the number to be voided.
        Consulta(217);
        Inutilizacao(cStat);
        EXPECT_EQ(Resolver(), 1);

        EXPECT_EQ(Linha(), T("I/1/Numero inutilizado (cStat %1): a nota nao constava na Sefaz.").arg(cStat));
        // The voided number never had an authorised note, so the record has the word INUTILIZADA
        // where a key would be, and no protocol.
        EXPECT_EQ(NotaAntiga(), T("I/INUTILIZADA//"));
        // The time settled is the injected clock's, not the machine's.
        EXPECT_EQ(ler(T("select cast(RESOLVIDO_EM as varchar(30)) from NFCE_NUMERO_PENDENTE")).comoTexto(),
                  T("2026-12-15 11:00:00.0000"));
        const auto& inut = amb.kv.WebServices().Inutilizacao();
        // First and last are both 42: the range must not reach 43, which the sale is using.
        EXPECT_EQ(inut.NumeroInicial, 42);
        EXPECT_EQ(inut.NumeroFinal, 42);
        EXPECT_EQ(inut.Serie, 1);
        EXPECT_EQ(inut.Modelo, 65);
        EXPECT_EQ(inut.Ano, 26);
        EXPECT_EQ(inut.CNPJ, kCNPJ);
        EXPECT_EQ(Resolvido(), T("Numero 42 (serie 1) -> I. Numero inutilizado (cStat %1): a nota nao constava na "
                                 "Sefaz.")
                                   .arg(cStat));
        // settled rows are not asked again
        EXPECT_EQ(Resolver(), 0);
    }
    // One query for each code. The repeated Resolver calls inside the loop added none.
    EXPECT_EQ(Pedidos("NfeConsultaProtocolo"), 2);
}

TEST_F(ResolverNFCe, AutorizadaCancelaPorSubstituicaoSoComAContingenciaTransmitida)
{
    Pendente(30);
    // the contingency note not yet transmitted: waiting costs no attempt, however often
    for (int i = 0; i < 3; ++i) {
        Consulta(100);
        EXPECT_EQ(Resolver(), 0);
        // Ten minutes is the wait between attempts, so the delay cannot be what keeps the row
        // pending in the next pass.
        agora = agora.addSecs(10 * 60);
    }
    // After three queries the attempts are still 0. If waiting counted, a slow transmission would
    // use up the tries meant for refusals.
    EXPECT_EQ(Linha(), T("P/0/Autorizada na Sefaz (protocolo 135260000000042); aguardando a transmissao da "
                         "contingencia para o cancelamento por substituicao."));
    EXPECT_EQ(Pedidos("RecepcaoEvento"), 0);
    EXPECT_EQ(NotaAntiga(), QString());

    // the back office transmitted it
    exec(T("update NFCE_MASTER set SITUACAO = 'T' where CODIGO = 1"));
    Consulta(100);
    Evento(135);
    EXPECT_EQ(Resolver(), 1);
    // The pending row quotes the event's protocol, ending in 777, while the note recorded for
    // number 42 keeps the authorisation's, ending in 042.
    EXPECT_EQ(Linha(), T("C/1/Cancelada por substituicao (cStat 135, protocolo 135260000000777) pela NFC-e %1.").arg(nova));
    EXPECT_EQ(NotaAntiga(), T("C/%1/135260000000042/Cancelada por substituicao pela NFC-e %2").arg(antiga, nova));
    EXPECT_TRUE(ler(T("select XML_CANCELAMENTO from NFCE_MASTER where NUMERO = 42"))
                    .comoTexto()
                    .contains(T("<chNFeRef>%1</chNFeRef>").arg(nova)));

    // one event, of substitution, pointing at the contingency note, signed
    ASSERT_EQ(Pedidos("RecepcaoEvento"), 1);
    // The body is taken from the recorded requests, so the checks run on what was really sent. The
    // ASSERT above guarantees there is exactly one to find.
    QByteArray corpo;
    for (const auto& p : amb.sefaz.Servidor().Pedidos())
        if (p.caminho == "/SP/RecepcaoEvento")
            corpo = teste::SefazFalsa::ConteudoDe(p.corpo, "nfeDadosMsg");
    for (const QString& parte : {T("<tpEvento>110112</tpEvento>"), T("<chNFe>%1</chNFe>").arg(antiga),
                                 T("<chNFeRef>%1</chNFeRef>").arg(nova), T("<nProt>135260000000042</nProt>"),
                                 T("<verAplic>ERP</verAplic>"), T("<cOrgaoAutor>35</cOrgaoAutor>"), T("<Signature ")}) {
        SCOPED_TRACE(parte.toStdString());
        EXPECT_TRUE(QString::fromUtf8(corpo).contains(parte));
    }
}

TEST_F(ResolverNFCe, CasosQueFicamParaGente)
{
    struct Caso {
        const char* nome;
        int minutos, tentativas;
        int consulta, inutilizacao, evento; // 0: not asked
        bool contingenciaTransmitida;
        const char* linha;
    };
    // The limits are tried on both sides. 167 hours still cancels and 168 is already too late. A
    // refusal with 3 earlier attempts gives 4 and stays pending, while with 4 it gives 5 and goes
    // to a person. A query without an outcome stays pending even at 5, since nothing is known
    // about the note.
    const Caso casos[] = {
        {"168 horas", 168 * 60, 0, 100, 0, 0, true, "X/1/A NFC-e %1 foi AUTORIZADA e o prazo de 168 horas do "
                                                    "cancelamento por substituicao venceu: procure o contador."},
        {"167 horas ainda cancelam", 167 * 60, 0, 100, 0, 135, true, "C/1/"},
        {"denegada", 30, 0, 302, 0, 0, false, "X/1/A NFC-e %1 consta DENEGADA na Sefaz (cStat 302): procure o contador."},
        {"quarta inutilizacao recusada", 30, 3, 217, 241, 0, false, "P/4/Inutilizacao nao homologada (cStat 241): "},
        {"quinta inutilizacao recusada", 30, 4, 217, 241, 0, false, "X/5/Inutilizacao nao homologada (cStat 241): "},
        {"quinto cancelamento recusado", 30, 4, 100, 0, 594, true, "X/5/Cancelamento por substituicao nao registrado"},
        {"consulta sem desfecho", 30, 4, 999, 0, 0, false, "P/5/Consulta sem desfecho (cStat 999): Motivo 999"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(T("delete from NFCE_NUMERO_PENDENTE"));
        exec(T("delete from NFCE_MASTER where NUMERO = 42"));
        // T lets the substitution go ahead; O means the contingency note still waits to be
        // transmitted.
        exec(T("update NFCE_MASTER set SITUACAO = '%1' where CODIGO = 1").arg(c.contingenciaTransmitida ? 'T' : 'O'));
        // The server remembers the requests of earlier cases, so only the increase belongs to this
        // one.
        const int inutilizacoes = Pedidos("NfeInutilizacao"), eventos = Pedidos("RecepcaoEvento");
        Pendente(c.minutos, c.tentativas);
        Consulta(c.consulta);
        if (c.inutilizacao)
            Inutilizacao(c.inutilizacao);
        if (c.evento)
            Evento(c.evento);
        Resolver();
        // Only the start is compared, because some cases end in the server's own reason. %1 in the
        // table is the old key.
        EXPECT_TRUE(Linha().startsWith(T(c.linha).replace(T("%1"), antiga))) << Linha().toStdString();
        EXPECT_EQ(Pedidos("NfeInutilizacao") - inutilizacoes, c.inutilizacao ? 1 : 0);
        EXPECT_EQ(Pedidos("RecepcaoEvento") - eventos, c.evento ? 1 : 0);
        // a person is told; a row still pending is not
        EXPECT_EQ(Resolvido().isEmpty(), Linha().startsWith(T("P")));
        exec(T("delete from LOG_NFCE"));
    }
    db::Transacao tr(direto);
    EXPECT_EQ(TNumeroPendenteNFCe::PrecisandoDeGente(tr), 0); // the last case stayed pending
}

TEST_F(ResolverNFCe, EsperaDezMinutosEntreTentativas)
{
    struct Caso {
        const char* nome;
        int minutos, minutosDaUltima; // -1: never tried
        bool tratada;
    };
    // The wait runs from the last attempt or, when there was none, from the registration. Nine
    // minutes is too soon and ten is enough; the row registered 60 minutes ago but tried 9 minutes
    // ago shows that the last attempt prevails.
    const Caso casos[] = {
        {"registrada ha 9 minutos", 9, -1, false},
        {"registrada ha 10 minutos", 10, -1, true},
        {"ultima tentativa ha 9 minutos", 60, 9, false},
        {"ultima tentativa ha 10 minutos", 60, 10, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(T("delete from NFCE_NUMERO_PENDENTE"));
        const int consultas = Pedidos("NfeConsultaProtocolo");
        Pendente(c.minutos, 1, c.minutosDaUltima);
        // An answer is queued only where a query is expected.
        if (c.tratada)
            Consulta(999);
        Resolver();
        EXPECT_EQ(Pedidos("NfeConsultaProtocolo") - consultas, c.tratada ? 1 : 0);
        // The row starts with 1 attempt, so P/2 shows it was handled, and one left alone still
        // reads P/1.
        EXPECT_EQ(Linha().startsWith(T("P/2/")), c.tratada) << Linha().toStdString();
    }
}

TEST_F(ResolverNFCe, SemMotorOuSemRespostaNadaSeResolve)
{
    Pendente(30);
    db::Transacao tr(direto);
    // Without an engine nothing can be asked, so the call returns 0 and the row keeps its state
    // and its attempts.
    EXPECT_EQ(TNumeroPendenteNFCe::Resolver(tr, nullptr, kCNPJ, [this] { return agora; }), 0);
    EXPECT_EQ(Linha(), T("P/0/"));
    // SEFAZ silent: the failure is the outcome text, the attempt counts, the row stays pending
    amb.sefaz.Resetar(T("SP"), T("NfeConsultaProtocolo"));
    EXPECT_EQ(Resolver(), 0);
    EXPECT_TRUE(Linha().startsWith(T("P/1/Consulta sem desfecho (cStat 0): "))) << Linha().toStdString();
    EXPECT_EQ(NotaAntiga(), QString());
}

} // namespace
