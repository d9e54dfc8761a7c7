// The reconciliation event of an authorised NFC-e against the fake SEFAZ, over a store database:
// what is reported and what is not, a refused report sent again under its own row, a note
// registered once, the payer of a padded CPF left out, keys drawn again when another terminal
// took them, failures kept on the row, and the cancellation.

#include "AmbienteSefaz.h"
#include "EventosDeTeste.h"
#include "LojaDaNFCe.h"
#include "checkout/nfce/uDmECONF.h"
#include "checkout/nfce/uGeraNFCe.h"
#include "checkout/nfce/uPreparaNFCe.h"
#include "dfe/codes/KvDFeChaveAcesso.h"

#include "nfe/services/KvNFeNotasFiscais.h"

#include <QFile>

using namespace kalvo;
using teste::T;

namespace {

// The instant that the report, its row and the log are expected to carry. Payments default to the
// day before, so a date taken from the payment can be told from one taken from this clock.
const QDateTime kAgora(QDate(2026, 12, 16), QTime(14, 30, 0));

// Joins the store to a fake SEFAZ and to the object under test. A test queues its answers before
// calling econf, and they are used in the order queued; it then checks the returned result, the
// rows, the requests received and the log.
class ECONF : public teste::LojaDaNFCe {
protected:
    void SetUp() override
    {
        LojaDaNFCe::SetUp();
        // The key is made of state 35, year and month 2612, the company's CNPJ, model 65, series
        // 1, number 42, emission type 1, code 12345678 and a final check digit, 44 digits in all.
        chave = MontarChaveAcessoDFe(35, QDateTime(QDate(2026, 12, 16), QTime(10, 0)), T("11222333000181"), 1, 42, 1,
                                     12345678, 65);
        ASSERT_EQ(chave.size(), 44);
        exec(T("update VENDAS_PARAMETROS set UF = 'SP' where EMPRESA = 1"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (2, 'CREDITO', 'C', 'S')"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (3, 'DEBITO', 'E', 'S')"));
        // The issued note of sale 10, which ties the sale to the key. Tests that need a missing or
        // broken key change this row.
        exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, CHAVE, SITUACAO) values (1, 10, 42, '%1', 'T')")
                 .arg(chave));
        econf = std::make_unique<TDmECONF>(&amb.kv, [] {});
        // The clock is replaced after construction, so the start line that the constructor has
        // already logged carries the real time, while later lines carry kAgora.
        econf->Agora = [] { return kAgora; };
    }
    void TearDown() override
    {
        // The object under test goes before the base fixture destroys the data module and the
        // database it works over.
        econf.reset();
        LojaDaNFCe::TearDown();
    }
    // A payment line of sale 10; an empty text is a null column.
    void Pagamento(int codigo, const char* tipo, const char* valor, const char* tpIntegra, const char* cnpjPag = "",
                   const char* adquirente = "", const char* autorizacao = "", const char* bandeira = "",
                   const char* data = "2026-12-15 09:15:00")
    {
        const auto txt = [](const char* s) { return *s ? T("'%1'").arg(T(s)) : T("null"); };
        // Picks the FORMA_PAGAMENTO row that SetUp inserted for this kind: 2 for credit, 3 for
        // debit, and 1 (cash) for anything else.
        const int forma = QByteArray(tipo) == "C" ? 2 : QByteArray(tipo) == "E" ? 3 : 1;
        // The first two arg calls fill %1 and %2, and the last one fills %3 to %10 at once.
        // QString reads %10 as marker ten, so filling %1 doesn't damage it. Optional texts come
        // already quoted or as null from txt, while the amount is put in bare as a number.
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF, TP_INTEGRA, CNPJ_PAG, "
               "CNPJ_ADQUIRENTE, CODIGOAUTORIZACAO, BANDEIRA, DT_PAGAMENTO) values (%1, 10, %2, '%3', %4, 'N', %5, %6, "
               "%7, %8, %9, %10)")
                 .arg(codigo)
                 .arg(forma)
                 .arg(T(tipo), T(valor), txt(tpIntegra), txt(cnpjPag), txt(adquirente), txt(autorizacao), txt(bandeira),
                      txt(data)));
    }
    // One batch answer with the result of this note's report.
    void ResponderResultado(int cStat, int nSeq = 1, const char* tpEvento = "110750")
    {
        // The batch itself is answered with 128 even when the event is refused; the refusal is in
        // the event's own status. Codes 135 and 136 count as registered and keep the default
        // reason, while 490, for example, gets "Rejeicao: motivo 490", the text that the tests
        // look for in the result and in the row.
        nfe::teste::ResultadoEvento e{chave, T(tpEvento), nSeq, cStat};
        if (cStat != 135 && cStat != 136)
            e.xMotivo = T("Rejeicao: motivo %1").arg(cStat);
        amb.sefaz.Responder(T("SP"), T("RecepcaoEvento"), nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(128, {e})));
    }
    QList<QByteArray> Enviados()
    {
        QList<QByteArray> r;
        // Other services may also have been called on the fake server, so requests are filtered by
        // path and reduced to the content of nfeDadosMsg.
        for (const auto& p : amb.sefaz.Servidor().Pedidos())
            if (p.caminho == "/SP/RecepcaoEvento")
                r << teste::SefazFalsa::ConteudoDe(p.corpo, "nfeDadosMsg");
        return r;
    }
    QString Linha(const char* colunas, qint64 codigo = 0)
    {
        // Without a code the row is found by sale, which is clear only while sale 10 has a single
        // report; a test with two reports passes the code. Several columns are joined with ||, and
        // one null among them makes the whole text null.
        return ler(codigo ? T("select %1 from CONC_FINANCEIRA where CODIGO = %2").arg(T(colunas)).arg(codigo)
                          : T("select %1 from CONC_FINANCEIRA where FK_VENDA = 10").arg(T(colunas)))
            .comoTexto();
    }
    QString Detalhes(qint64 conc)
    {
        // One text for all detail rows of a report, in the order of their codes. The columns that
        // may be null are shown as "-", because a null in the concatenation would drop the whole
        // row from the list.
        return ler(T("select list(L, ' ') from (select CODIGO || ':' || T_PAG || ':' || V_PAG || ':' || D_PAG || ':' "
                     "|| coalesce(CNPJ_PAG, '-') || ':' || coalesce(UF_PAG, '-') || ':' || coalesce(CNPJ_IF, '-') || "
                     "':' || coalesce(T_BAND, '-') || ':' || coalesce(C_AUT, '-') L from CONC_FINANCEIRA_DET where "
                     "FK_CONC = %1 order by CODIGO)")
                       .arg(conc))
            .comoTexto();
    }
    QStringList Trilha()
    {
        // The log lives in the system folder and its lines end in CRLF. A file that doesn't exist
        // yet counts as an empty log.
        QFile f(pasta->arquivo(T("LogECONF.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(T("\r\n"), Qt::SkipEmptyParts);
    }
    int Relatorios() { return int(ler(T("select count(*) from CONC_FINANCEIRA")).comoInteiro()); }

    nfe::teste::Ambiente amb{{},
                             T("URL-QRCode=https://qrcode.exemplo/nfce\n"
                               "URL-ConsultaNFCe=https://consulta.exemplo/nfce\n")};
    QString chave;
    std::unique_ptr<TDmECONF> econf;
};

// A report needs a card line with an amount above zero and TP_INTEGRA 2. Without one the call
// returns not Ok with an empty Erro and leaves no row, request or log line. With such a line but
// an invalid key there is still no row and no error text, only one line in the log.
TEST_F(ECONF, SemCartaoASerConciliadoOuSemChaveNadaVai)
{
    struct Caso {
        const char* nome;
        const char* tipo;
        const char* valor;
        const char* tpIntegra;
        const char* chave; // nullptr: the note's own key
        bool trilha;
    };
    // The 43-digit key is the fixture's own key without its final check digit, so length is all
    // that is wrong with it.
    const Caso casos[] = {
        {"cartao integrado", "C", "30", "1", nullptr, false},
        {"cartao sem indicacao", "E", "30", "", nullptr, false},
        {"so dinheiro", "D", "30", "2", nullptr, false},
        {"cartao zerado", "C", "0", "2", nullptr, false},
        {"nota sem chave", "C", "30", "2", "", true},
        {"chave de 43", "E", "30", "2", "3526121122233300018165001000000042112345678", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(T("delete from VENDAS_FPG"));
        Pagamento(1, c.tipo, c.valor, c.tpIntegra, "04252011000110");
        // An empty text stores null, nullptr restores the note's own key and any other text is
        // stored as it stands. The row is written in each round because the previous case may have
        // spoiled it.
        exec(c.chave && !*c.chave ? T("update NFCE_MASTER set CHAVE = null")
                                  : T("update NFCE_MASTER set CHAVE = '%1'").arg(c.chave ? T(c.chave) : chave));
        // Counted before the call, since the log already has its start line and keeps growing from
        // case to case.
        const int linhas = int(Trilha().size());
        const TResultadoECONF r = econf->EnviarECONF(kVenda);
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Erro.isEmpty()) << r.Erro.toStdString();
        EXPECT_EQ(r.FkConc, 0);
        EXPECT_EQ(Relatorios(), 0);
        const QStringList trilha = Trilha();
        ASSERT_EQ(trilha.size(), linhas + (c.trilha ? 1 : 0));
        if (c.trilha) {
            EXPECT_EQ(trilha.last(),
                      T("2026-12-16 14:30:00 Venda 10: chave NFCe ausente/invalida - ECONF nao enviado"));
        }
    }
    EXPECT_TRUE(Enviados().isEmpty());
}

// Follows one report through three calls: refused, accepted, then asked for again. A refused
// report is resent from its own row with the same sequence number, and a registered one ends the
// matter without another request.
TEST_F(ECONF, RecusadoVaiDeNovoNaMesmaLinhaERegistradoNaoVaiMais)
{
    // The cash line is there to be left out: three payments give two detail rows and two detPag
    // groups.
    Pagamento(1, "D", "10", "");
    Pagamento(2, "C", "30", "2", "04.252.011/0001-10", "01.027.058/0001-91", " 123456 ", "MASTERCARD");
    Pagamento(3, "E", "20.5", "2", "", "", "777", "VISA ELECTRON", "");
    ResponderResultado(490);
    ResponderResultado(135);

    const TResultadoECONF recusado = econf->EnviarECONF(kVenda);
    EXPECT_FALSE(recusado.Ok);
    EXPECT_TRUE(recusado.Erro.isEmpty()) << recusado.Erro.toStdString();
    EXPECT_EQ(recusado.CodStatus, 490);
    EXPECT_EQ(recusado.Mensagem, T("Rejeicao: motivo 490"));
    EXPECT_EQ(recusado.FkConc, 1);
    EXPECT_EQ(Linha("STATUS || '/' || N_SEQ_EVENTO || '/' || TP_EVENTO || '/' || COD_STATUS || '/' || CHAVE_NFE"),
              T("REJEITADO/1/110750/490/") + chave);
    EXPECT_EQ(Linha("MENSAGEM || '/' || DT_EVENTO || '/' || DT_REGISTRO"),
              T("Rejeicao: motivo 490/2026-12-16 14:30:00.0000/2026-12-16 14:30:00.0000"));
    // the line without a payment date takes the report's; the debit's payer is not a CNPJ of its own
    const QString detalhes = T("1:03:30.00:2026-12-15:04252011000110:SP:01027058000191:02:123456 "
                               "2:04:20.50:2026-12-16:-:SP:-:01:777");
    // Worked through for the first line: kind C becomes 03, both CNPJs lose their punctuation,
    // MASTERCARD becomes 02 and " 123456 " loses its spaces. In the second, E becomes 04, VISA
    // ELECTRON becomes 01, the missing payer and acquirer stay null, and the null payment date
    // becomes 2026-12-16 from kAgora.
    EXPECT_EQ(Detalhes(1), detalhes);

    const TResultadoECONF registrado = econf->EnviarECONF(kVenda);
    EXPECT_TRUE(registrado.Ok) << registrado.Erro.toStdString();
    EXPECT_EQ(registrado.CodStatus, 135);
    EXPECT_EQ(registrado.Protocolo, T("135260000000777"));
    EXPECT_EQ(registrado.FkConc, 1);
    EXPECT_EQ(Relatorios(), 1);
    EXPECT_EQ(Linha("STATUS || '/' || N_SEQ_EVENTO || '/' || PROTOCOLO || '/' || COD_STATUS"),
              T("REGISTRADO/1/135260000000777/135"));
    // rebuilt, not added to
    EXPECT_EQ(Detalhes(1), detalhes);
    // Counts the whole table and not just report 1, so detail rows left behind under another
    // report would show up here.
    EXPECT_EQ(ler(T("select count(*) from CONC_FINANCEIRA_DET")).comoInteiro(), 2);

    const QList<QByteArray> enviados = Enviados();
    ASSERT_EQ(enviados.size(), 2);
    for (const QByteArray& e : enviados) {
        EXPECT_TRUE(e.contains("<tpEvento>110750</tpEvento><nSeqEvento>1</nSeqEvento>")) << e.toStdString();
        // The event's Id is "ID", the event type, the 44-digit key and the sequence in two digits.
        // The resend has to carry the same Id, since it is still the first report of this note.
        EXPECT_TRUE(e.contains((T("Id=\"ID110750") + chave + T("01\"")).toUtf8()));
        EXPECT_EQ(e.count("<detPag>"), 2);
    }

    // No answer is queued for this call: it has to be settled from the registered row. It returns
    // Ok with FkConc 0, so a caller can't count on a row code whenever Ok is true.
    const TResultadoECONF denovo = econf->EnviarECONF(kVenda);
    EXPECT_TRUE(denovo.Ok);
    EXPECT_EQ(denovo.Mensagem, T("ECONF ja registrado para esta nota"));
    EXPECT_EQ(denovo.FkConc, 0);
    EXPECT_EQ(Enviados().size(), 2);
    EXPECT_EQ(Relatorios(), 1);

    const QStringList trilha = Trilha();
    // The start line plus one line for each of the two sends; the third call logs nothing.
    ASSERT_EQ(trilha.size(), 3) << trilha.join(T("\n")).toStdString();
    EXPECT_TRUE(trilha[0].endsWith(T(" DmECONF iniciado"))) << trilha[0].toStdString();
    const QString enviando = T("2026-12-16 14:30:00 Enviando ECONF chave=%1 nSeq=1").arg(chave);
    EXPECT_EQ(trilha[1], enviando);
    EXPECT_EQ(trilha[2], enviando);
}

// A cancelled report frees the note for a new one, but its sequence number stays used. The old row
// has code 7 and sequence 1, so the new one gets code 8 and sequence 2, and row 7 keeps its
// CANCELADO status.
TEST_F(ECONF, DepoisDeUmCanceladoVaiNaProximaSequencia)
{
    Pagamento(1, "C", "30", "2", "04252011000110");
    exec(T("insert into CONC_FINANCEIRA (CODIGO, FK_VENDA, CHAVE_NFE, N_SEQ_EVENTO, TP_EVENTO, STATUS, PROTOCOLO) "
           "values (7, 10, '%1', 1, '110750', 'CANCELADO', '135260000000001')")
             .arg(chave));
    // The answer has to name sequence 2, as it stands for the result of the event sent with that
    // number.
    ResponderResultado(135, 2);
    const TResultadoECONF r = econf->EnviarECONF(kVenda);
    EXPECT_TRUE(r.Ok) << r.Erro.toStdString() << r.Mensagem.toStdString();
    EXPECT_EQ(r.FkConc, 8);
    EXPECT_EQ(Linha("STATUS || '/' || N_SEQ_EVENTO", 8), T("REGISTRADO/2"));
    EXPECT_EQ(Linha("STATUS", 7), T("CANCELADO"));
    ASSERT_EQ(Enviados().size(), 1);
    EXPECT_TRUE(Enviados().front().contains("<nSeqEvento>2</nSeqEvento>"));
}

// Right after the issue the engine still holds the authorised note: the event goes on its key
// and the note stays loaded for the coupon.
TEST_F(ECONF, LogoAposAEmissaoComANotaNoComponente)
{
    // The fixture's note is removed so that PrepararNFCe makes the note row for this sale itself;
    // its number is then read back for GerarNFCe.
    exec(T("delete from NFCE_MASTER"));
    Pagamento(1, "C", "10", "2", "04252011000110", "01027058000191", "A1", "VISA");
    Item(1, kRefri, "1", "10", "10");
    Totais("10");
    PrepararNFCe(kVenda);
    GerarNFCe(amb.kv, {kVenda, ler(T("select NUMERO from NFCE_MASTER")).comoTexto(), T("ON"),
                       ler(T("select TOTAL from VENDAS_MASTER where CODIGO = 10")).comoMoeda()});
    nfe::NotaFiscal& n = amb.kv.NotasFiscais().Items(0);
    n.Assinar();
    // The key of the generated note replaces the fixture's, because ResponderResultado builds its
    // answer from this field. It therefore has to be set before the answer is queued.
    chave = n.NumID();
    exec(T("update NFCE_MASTER set CHAVE = '%1', SITUACAO = 'T'").arg(chave));
    ResponderResultado(135);
    const TResultadoECONF r = econf->EnviarECONF(kVenda);
    EXPECT_TRUE(r.Ok) << r.Erro.toStdString();
    ASSERT_EQ(Enviados().size(), 1);
    EXPECT_TRUE(Enviados().front().contains((T("<chNFe>") + chave + T("</chNFe>")).toUtf8()));
    // Sending the event must neither clear nor replace the loaded note, so both the count and the
    // key are checked.
    EXPECT_EQ(amb.kv.NotasFiscais().Count(), 1);
    EXPECT_EQ(amb.kv.NotasFiscais().Items(0).NumID(), chave);
}

// A CPF padded to 14 with "000" is no payer CNPJ: the group goes without payer, state,
// acquirer, network and authorisation, while a real CNPJ beside it keeps them all.
TEST_F(ECONF, CPFCompletadoCom000NaoEntraComoPagador)
{
    // Stripped of punctuation this is 00012345678909, 14 digits like a CNPJ, so a test of length
    // alone would let it through as a payer.
    Pagamento(1, "C", "30", "2", "000.123.456-78909", "01027058000191", "A1", "VISA");
    Pagamento(2, "E", "12", "2", "04252011000110", "01027058000191", "B2", "ELO");
    ResponderResultado(135);
    const TResultadoECONF r = econf->EnviarECONF(kVenda);
    ASSERT_TRUE(r.Ok) << r.Erro.toStdString();
    ASSERT_EQ(Enviados().size(), 1);
    const QString dados = QString::fromUtf8(Enviados().front());
    // The split leaves the text before the first group at index 0, which mid(1) drops. As each
    // piece starts right after its opening tag, startsWith with the closing tag included also
    // proves that no further field was sent in the group.
    const QStringList grupos = dados.split(T("<detPag>")).mid(1);
    ASSERT_EQ(grupos.size(), 2) << dados.toStdString();
    EXPECT_TRUE(grupos[0].startsWith(T("<tPag>03</tPag><vPag>30.00</vPag><dPag>2026-12-15</dPag></detPag>")))
        << grupos[0].toStdString();
    EXPECT_TRUE(grupos[1].startsWith(T("<tPag>04</tPag><vPag>12.00</vPag><dPag>2026-12-15</dPag>"
                                       "<CNPJPag>04252011000110</CNPJPag><UFPag>SP</UFPag>"
                                       "<CNPJIF>01027058000191</CNPJIF><tBand>06</tBand><cAut>B2</cAut></detPag>")))
        << grupos[1].toStdString();
    EXPECT_TRUE(dados.contains(T("<CNPJ>11222333000181</CNPJ>")));
    EXPECT_TRUE(dados.contains(T("<verAplic>1.00</verAplic>")));
    // the row keeps what the line had
    EXPECT_EQ(Detalhes(r.FkConc), T("1:03:30.00:2026-12-15:00012345678909:SP:01027058000191:01:A1 "
                                    "2:04:12.00:2026-12-15:04252011000110:SP:01027058000191:06:B2"));
}

// Another terminal commits the key this one drew, between the draw and the insert (a trigger
// playing the rival in an autonomous transaction): the write goes again with a new draw and
// the report is sent once.
struct CodigoTomado {
    // One collision: the table whose key is taken, the trigger that takes it, and the queries that
    // show who ended up with which codes.
    const char* tabela;
    const char* gatilho;
    const char* rival;  // codes of the rival's rows
    const char* nossos; // codes of this report's rows
    const char* esperados;
};
// The trigger acts once: the rival's own insert carries 999 and is skipped by the first condition,
// and after that the row it left stops it through the second. Being autonomous, that insert stays
// committed when the write that fired it fails. With empty tables the rival takes code 1, so the
// report gets 2, or its two detail rows get 2 and 3.
const CodigoTomado kCodigosTomados[] = {
    {"CONC_FINANCEIRA",
     "create trigger RIVAL for CONC_FINANCEIRA before insert as begin "
     "if (new.FK_VENDA <> 999 and not exists(select 1 from CONC_FINANCEIRA where FK_VENDA = 999)) then "
     "in autonomous transaction do insert into CONC_FINANCEIRA (CODIGO, FK_VENDA, STATUS) "
     "values (new.CODIGO, 999, 'RIVAL'); end",
     "select list(CODIGO) from CONC_FINANCEIRA where FK_VENDA = 999",
     "select list(CODIGO) from CONC_FINANCEIRA where FK_VENDA = 10", "2"},
    {"CONC_FINANCEIRA_DET",
     "create trigger RIVAL for CONC_FINANCEIRA_DET before insert as begin "
     "if (new.FK_CONC <> 999 and not exists(select 1 from CONC_FINANCEIRA_DET where FK_CONC = 999)) then "
     "in autonomous transaction do insert into CONC_FINANCEIRA_DET (CODIGO, FK_CONC) values (new.CODIGO, 999); "
     "end",
     "select list(CODIGO) from CONC_FINANCEIRA_DET where FK_CONC = 999",
     "select list(CODIGO) from (select CODIGO from CONC_FINANCEIRA_DET where FK_CONC <> 999 order by CODIGO)", "2,3"},
};

class ECONFCodigoTomado : public ECONF, public ::testing::WithParamInterface<CodigoTomado> {};

TEST_P(ECONFCodigoTomado, SorteadoDeNovo)
{
    const CodigoTomado& c = GetParam();
    Pagamento(1, "C", "30", "2", "04252011000110");
    Pagamento(2, "E", "15", "2", "04252011000110");
    exec(T(c.gatilho));
    ResponderResultado(135);
    const TResultadoECONF r = econf->EnviarECONF(kVenda);
    EXPECT_TRUE(r.Ok) << r.Erro.toStdString();
    EXPECT_EQ(ler(T(c.rival)).comoTexto(), T("1"));
    EXPECT_EQ(ler(T(c.nossos)).comoTexto(), T(c.esperados));
    EXPECT_EQ(Linha("STATUS"), T("REGISTRADO"));
    // The new draw happens before anything goes out, so a taken key costs another write and not a
    // second event.
    EXPECT_EQ(Enviados().size(), 1);
}

// The table name serves as the test's suffix, which works because gtest accepts letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(Tabelas, ECONFCodigoTomado, ::testing::ValuesIn(kCodigosTomados),
                         [](const auto& info) { return std::string(info.param.tabela); });

// A batch refused without a result of its own and a send without answer each stay on the row,
// which the next report takes up.
TEST_F(ECONF, FalhasFicamNaLinhaQueOProximoEnvioRetoma)
{
    Pagamento(1, "C", "30", "2", "04252011000110");
    // The batch is refused with 215 and has no event result, so the status and message on the row
    // have to come from the batch itself.
    amb.sefaz.Responder(
        T("SP"), T("RecepcaoEvento"),
        nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(215, {}, T("Rejeicao: Falha no schema XML"))));
    const TResultadoECONF lote = econf->EnviarECONF(kVenda);
    EXPECT_FALSE(lote.Ok);
    EXPECT_TRUE(lote.Erro.isEmpty()) << lote.Erro.toStdString();
    EXPECT_EQ(lote.CodStatus, 215);
    EXPECT_EQ(Linha("STATUS || '/' || COD_STATUS || '/' || MENSAGEM"),
              T("REJEITADO/215/Rejeicao: Falha no schema XML"));

    // With the queued answers cleared the send fails. This failure fills Erro, unlike a refusal by
    // SEFAZ, and marks the same row ERRO with status code 0.
    amb.sefaz.Resetar(T("SP"), T("RecepcaoEvento"));
    const TResultadoECONF semResposta = econf->EnviarECONF(kVenda);
    EXPECT_FALSE(semResposta.Ok);
    ASSERT_FALSE(semResposta.Erro.isEmpty());
    EXPECT_EQ(semResposta.FkConc, lote.FkConc);
    EXPECT_EQ(Linha("STATUS || '/' || COD_STATUS"), T("ERRO/0"));
    // The row keeps the first 255 characters of the error. The log keeps the whole text, trimmed
    // and with its line breaks turned into " / ", so that one failure remains one log line.
    EXPECT_EQ(Linha("MENSAGEM"), semResposta.Erro.left(255));
    EXPECT_TRUE(semResposta.Erro.contains(T("12030"))) << semResposta.Erro.toStdString();
    EXPECT_EQ(Trilha().last(), T("2026-12-16 14:30:00 ERRO EnviarECONF venda 10: ")
                                   + semResposta.Erro.trimmed().replace(T("\r\n"), T(" / ")));

    // Both failed attempts leave the row open, so the third one reuses it and still goes out as
    // sequence 1.
    ResponderResultado(135);
    const TResultadoECONF r = econf->EnviarECONF(kVenda);
    EXPECT_TRUE(r.Ok) << r.Erro.toStdString();
    EXPECT_EQ(r.FkConc, lote.FkConc);
    EXPECT_EQ(Relatorios(), 1);
    EXPECT_EQ(Linha("STATUS || '/' || N_SEQ_EVENTO"), T("REGISTRADO/1"));
}

// Cancelling first needs a valid key and a protocol on the report's row. If either is missing, the
// call stops with an error and a log line before any request is made.
TEST_F(ECONF, CancelamentoDoRegistrado)
{
    struct Recusa {
        const char* nome;
        const char* chave; // nullptr: the note's own key
        const char* protocolo;
        const char* erro;
    };
    const Recusa recusas[] = {
        {"sem chave", "", "135260000000777", "ECONF original sem chave valida."},
        {"sem protocolo", nullptr, "", "ECONF original sem protocolo - nada a cancelar."},
    };
    for (const Recusa& c : recusas) {
        SCOPED_TRACE(c.nome);
        // Matching on CODIGO rewrites row 5 in each round, so the second case starts with a good
        // key and lacks just the protocol.
        exec(T("update or insert into CONC_FINANCEIRA (CODIGO, FK_VENDA, CHAVE_NFE, N_SEQ_EVENTO, TP_EVENTO, STATUS, "
               "PROTOCOLO) values (5, 10, '%1', 1, '110750', 'REGISTRADO', '%2') matching (CODIGO)")
                 .arg(c.chave ? T(c.chave) : chave, T(c.protocolo)));
        const TResultadoECONF r = econf->CancelarECONF(5);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Erro, T(c.erro));
        EXPECT_EQ(r.FkConc, 5);
        EXPECT_EQ(Trilha().last(), T("2026-12-16 14:30:00 ERRO CancelarECONF 5: ") + T(c.erro));
    }
    EXPECT_TRUE(Enviados().isEmpty());

    exec(T("update CONC_FINANCEIRA set CHAVE_NFE = '%1', PROTOCOLO = '135260000000777' where CODIGO = 5").arg(chave));
    // a refused cancellation leaves the report registered
    ResponderResultado(490, 1, "110751");
    // The refusal reaches the caller through CodStatus, but the row keeps its status and its
    // protocol, so the cancellation can be tried again.
    const TResultadoECONF recusado = econf->CancelarECONF(5);
    EXPECT_FALSE(recusado.Ok);
    EXPECT_EQ(recusado.CodStatus, 490);
    EXPECT_EQ(Linha("STATUS || '/' || PROTOCOLO", 5), T("REGISTRADO/135260000000777"));

    nfe::teste::ResultadoEvento e{chave, T("110751"), 1, 135, T("135260000000999")};
    amb.sefaz.Responder(T("SP"), T("RecepcaoEvento"), nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(128, {e})));
    const TResultadoECONF r = econf->CancelarECONF(5);
    EXPECT_TRUE(r.Ok) << r.Erro.toStdString();
    // The row now holds the cancellation's protocol in place of the report's. The request had to
    // carry the report's own protocol, ending in 777, so that one is read before the row is
    // updated.
    EXPECT_EQ(Linha("STATUS || '/' || PROTOCOLO || '/' || COD_STATUS", 5), T("CANCELADO/135260000000999/135"));
    const QList<QByteArray> enviados = Enviados();
    ASSERT_EQ(enviados.size(), 2);
    // The cancellation is event type 110751 and is sent with sequence 1, the same number as the
    // report it cancels.
    EXPECT_TRUE(enviados.last().contains("<tpEvento>110751</tpEvento><nSeqEvento>1</nSeqEvento>"));
    EXPECT_TRUE(enviados.last().contains("<nProtEvento>135260000000777</nProtEvento>"));
    EXPECT_EQ(Trilha().last(), T("2026-12-16 14:30:00 Cancelando ECONF conc=5 chave=") + chave);
}

} // namespace
