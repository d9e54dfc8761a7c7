// An NF-e batch sent asynchronously: the receipt number, the rounds of the receipt query on
// the test's clock, and the protocols applied to the notes of the batch.

#include "AmbienteEnvio.h"

#include "nfe/services/KvNFeProtocolo.h"
#include "nfe/services/KvNFeWebServices.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// Given out by the queued send answer and repeated in the query answers. The body check of the
// first test spells the number out again, so a change here has to be made there too.
const QString kRecibo = QStringLiteral("351000000000123");

// Keeps the notes it was asked to print.
class ImpressoraDeTeste : public TKvDFeDANFeReport {
public:
    // Stores the address and not a copy, so a test can compare it with the address of the note's
    // own data. The pointers hold only while the component keeps its notes.
    void ImprimirDANFE(const TNFe* ANFe) override { Impressas.push_back(ANFe); }
    std::vector<const TNFe*> Impressas;
};

// The answer that keeps the query going: status 105 and no protocols.
QString EmProcessamento()
{
    return RetConsReciNFe(105, kRecibo, {}, QStringLiteral("Lote em processamento"));
}

// The full asynchronous path: send, receipt, two rounds still in process and a third with one
// accepted and one refused protocol. The send counts as a success because one note was authorised,
// and the refused one shows in the message of the query.
TEST(ConsultaRecibo, LoteComUmaAutorizadaEUmaRecusada)
{
    AmbienteEnvio a(TModeloDF::moNFe);
    a.kv.Configuracoes().WebServices().AguardarConsultaRet = 2500;
    // 500 is deliberately below the minimum, so the waits recorded later show whether it was
    // raised to 1000.
    a.kv.Configuracoes().WebServices().SetIntervaloTentativas(500);
    NotaFiscal& aceita = a.NovaNota(100);
    NotaFiscal& recusada = a.NovaNota(101);
    // Both notes are signed before the answers are built, since each protocol has to agree with
    // the signature of its note.
    a.kv.NotasFiscais().Assinar();
    a.Responder("NfeAutorizacao", RetEnviNFeRecibo(kRecibo));
    // Answers queued for the same service are used in order: two rounds of 105, then the 104 that
    // ends the query.
    a.Responder("NfeRetAutorizacao", EmProcessamento());
    a.Responder("NfeRetAutorizacao", EmProcessamento());
    a.Responder("NfeRetAutorizacao", RetConsReciNFe(104, kRecibo,
                                                    {AmbienteEnvio::ProtocoloDe(aceita).Xml(),
                                                     AmbienteEnvio::ProtocoloDe(recusada, 539).Xml()}));
    // The test's clock is read before the send, so the times of the exchanges can be measured from
    // it without any real waiting.
    const QDateTime inicio = a.relogio;
    ImpressoraDeTeste impressora;
    a.kv.SetDANFE(&impressora);

    EXPECT_TRUE(a.kv.Enviar(QStringLiteral("7"), true, false, false));
    // only what was authorised goes to the printer
    EXPECT_EQ(impressora.Impressas, std::vector<const TNFe*>{&aceita.NFe()});

    // the first wait, then at least a second between rounds, whatever was configured below it
    EXPECT_EQ(a.esperas, (std::vector<std::uint32_t>{2500, 1000, 1000}));
    ASSERT_EQ(a.trocas.size(), 4); // the send and three rounds
    // Nothing is waited for before the send itself, so it happens at the starting time.
    EXPECT_EQ(a.trocas[0], inicio);
    EXPECT_GE(inicio.msecsTo(a.trocas[1]), 2500);
    for (int i = 2; i < a.trocas.size(); ++i)
        EXPECT_GE(a.trocas[i - 1].msecsTo(a.trocas[i]), 1000) << i;

    const TNFeRetRecepcao& ret = a.kv.WebServices().Retorno();
    // Only the refused note is listed, by its number, then the code and the reason: 101->539.
    EXPECT_EQ(ret.Msg, QString::fromUtf8("Nota(s) não confirmadas:\r\n101->539-Rejeicao: motivo 539\r\n"));
    // Protocol and key are those of the first protocol in the answer, here the accepted note's.
    EXPECT_EQ(ret.Protocolo, QStringLiteral("135260000000001"));
    EXPECT_EQ(ret.ChaveNFe, aceita.NumID());
    EXPECT_TRUE(aceita.Confirmada());
    EXPECT_TRUE(SemDeclaracaoXml(aceita.XMLOriginal()).startsWith(QStringLiteral("<nfeProc ")));
    // The refusal is recorded in the note, yet it neither confirms it nor turns its XML into an
    // nfeProc.
    EXPECT_EQ(recusada.cStat(), 539);
    EXPECT_FALSE(recusada.Confirmada());
    EXPECT_FALSE(recusada.XMLOriginal().contains(QStringLiteral("nfeProc")));

    const auto consultas = a.Pedidos("NfeRetAutorizacao");
    ASSERT_EQ(consultas.size(), 3);
    // The query carries the environment and the receipt number and nothing of the notes.
    EXPECT_TRUE(consultas.front().corpo.contains(
        "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
        "<nRec>351000000000123</nRec></consReciNFe>"));
    EXPECT_TRUE(a.Pedidos("NfeAutorizacao").front().corpo.contains("<idLote>7</idLote><indSinc>0</indSinc>"));
    EXPECT_EQ(a.kv.Status(), TStatusKvNFe::stIdle);
}

// The configured attempts come on top of the first round: 1 gives 2 rounds and 5 gives 6. When
// they run out the last reason is raised as an error, and the note keeps its signed XML.
TEST(ConsultaRecibo, AindaEmProcessamentoDepoisDasTentativas)
{
    struct Caso {
        int tentativas;
        int rodadas;
    };
    for (const Caso& c : {Caso{1, 2}, Caso{5, 6}}) {
        SCOPED_TRACE(c.tentativas);
        AmbienteEnvio a(TModeloDF::moNFe);
        a.kv.Configuracoes().WebServices().SetTentativas(c.tentativas);
        NotaFiscal& n = a.NovaNota();
        n.Assinar();
        const QString assinado = n.XMLOriginal();
        a.Responder("NfeAutorizacao", RetEnviNFeRecibo(kRecibo));
        // One answer more than the expected rounds is queued. A round too many would then be
        // answered normally and show up in the count, instead of being hidden behind a transport
        // failure.
        for (int i = 0; i < c.rodadas + 1; ++i)
            a.Responder("NfeRetAutorizacao", EmProcessamento());
        EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.WebServices().Envia(QStringLiteral("7")); }),
                  QStringLiteral("Lote em processamento"));
        EXPECT_EQ(a.Pedidos("NfeRetAutorizacao").size(), c.rodadas);
        // Waits fall only between rounds, so 6 rounds have 5. No first wait is configured in this
        // test.
        EXPECT_EQ(a.esperas.size(), std::size_t(c.rodadas - 1));
        EXPECT_EQ(a.kv.WebServices().Retorno().cStat, 105);
        EXPECT_EQ(n.XMLOriginal(), assinado);
    }
}

// Two rounds are answered and the third has its connection reset. The error must end the query at
// once, though attempts remain and a further answer is queued.
TEST(ConsultaRecibo, FalhaDeTransporteParaAsRodadas)
{
    AmbienteEnvio a(TModeloDF::moNFe);
    QList<TStatusKvNFe> vistos;
    // Collects each status the component announces, to check both the passage through the receipt
    // query and the return to idle.
    a.kv.OnStatusChange = [&] { vistos << a.kv.Status(); };
    a.NovaNota().Assinar();
    a.Responder("NfeAutorizacao", RetEnviNFeRecibo(kRecibo));
    a.Responder("NfeRetAutorizacao", EmProcessamento());
    a.Responder("NfeRetAutorizacao", EmProcessamento());
    a.sefaz.Resetar(QStringLiteral("SP"), QStringLiteral("NfeRetAutorizacao"));
    a.Responder("NfeRetAutorizacao", EmProcessamento());
    // Only requires some error text, because the wording of a transport failure is not this test's
    // concern.
    EXPECT_FALSE(Ambiente::Mensagem([&] { a.kv.WebServices().Envia(QStringLiteral("7")); }).isEmpty());
    // The reset request counts among the three. A fourth would mean that the failure was taken for
    // a batch still in process.
    EXPECT_EQ(a.Pedidos("NfeRetAutorizacao").size(), 3);
    EXPECT_EQ(a.kv.Status(), TStatusKvNFe::stIdle);
    ASSERT_FALSE(vistos.isEmpty());
    EXPECT_EQ(vistos.back(), TStatusKvNFe::stIdle);
    EXPECT_TRUE(vistos.contains(TStatusKvNFe::stNFeRetRecepcao));
}

// The reason mixes entities of XML with "&aacute;", which only HTML defines and an XML parser
// would reject. The note must show plain text, and the stored document must still be valid against
// the schema.
TEST(ConsultaRecibo, EntidadesDoMotivoNaoQuebramALeitura)
{
    AmbienteEnvio a(TModeloDF::moNFe);
    NotaFiscal& n = a.NovaNota();
    n.Assinar();
    Protocolo p = AmbienteEnvio::ProtocoloDe(n);
    p.xMotivo = QStringLiteral("Autorizado &amp; conferido &lt;SP&gt; h&aacute; pouco");
    a.Responder("NfeAutorizacao", RetEnviNFeRecibo(kRecibo));
    a.Responder("NfeRetAutorizacao", RetConsReciNFe(104, kRecibo, {p.Xml()}));
    EXPECT_TRUE(a.kv.WebServices().Envia(QStringLiteral("7")));
    EXPECT_TRUE(n.Confirmada());
    EXPECT_EQ(n.Msg(), QString::fromUtf8("Autorizado & conferido <SP> há pouco"));
    // the processed document is well-formed XML with the text escaped again
    QString erro;
    const QString xml = SemDeclaracaoXml(n.XMLOriginal());
    EXPECT_TRUE(a.kv.SSLRef().Validar(
        xml, QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE")) + QStringLiteral("/procNFe_v4.00.xsd"), erro))
        << erro.toStdString();
    // The characters & and < have to be escaped again on the way back to XML, or the reason would
    // break the nfeProc.
    EXPECT_TRUE(xml.contains(QStringLiteral("Autorizado &amp; conferido &lt;SP&gt;")));
}

// The acknowledgement's reception time, beside infRec as the authority sends it, reaches the
// service and the log line of the answer.
TEST(ConsultaRecibo, RecebimentoDoLoteNoRegistro)
{
    AmbienteEnvio a(TModeloDF::moNFe);
    QStringList linhas;
    // The handler keeps the text and leaves its bool argument untouched.
    a.kv.OnGerarLog = [&](const QString& m, bool&) { linhas << m; };
    a.NovaNota().Assinar();
    a.Responder("NfeAutorizacao", RetEnviNFeRecibo(kRecibo));
    // A refusal of the batch ends the query in its first round. The error it raises is ignored
    // below, as the acknowledgement has already been read by then.
    a.Responder("NfeRetAutorizacao", RetConsReciNFe(225, kRecibo, {}, QStringLiteral("Rejeicao: Falha no Schema")));
    Ambiente::Mensagem([&] { a.kv.WebServices().Envia(QStringLiteral("7")); });
    // The offset of three hours behind UTC is part of the expected value and not converted to the
    // local time of the machine.
    EXPECT_EQ(a.kv.WebServices().Enviar().dhRecbto,
              QDateTime(QDate(2026, 12, 15), QTime(10, 31, 2), Qt::OffsetFromUTC, -3 * 3600));
    // Exactly one line may hold the time, so an entry written twice would fail as well.
    EXPECT_EQ(linhas.filter(QStringLiteral("Recebimento: 15/12/2026 10:31:02 \r\n")).size(), 1)
        << linhas.join(QLatin1Char('\n')).toStdString();
}

// The answer brings a protocol for a key outside the batch and then a denial for the note that was
// sent. The first changes no note and is not listed in the error, while the second is stored in
// its note without confirming it.
TEST(ConsultaRecibo, ProtocolosQueNaoAutorizam)
{
    AmbienteEnvio a(TModeloDF::moNFe);
    NotaFiscal& n = a.NovaNota();
    n.Assinar();
    const QString assinado = n.XMLOriginal();
    Protocolo denegado = AmbienteEnvio::ProtocoloDe(n, 110);
    Protocolo alheio;
    // Keeps the first 43 characters of the key and changes the last, to 2 if it was 1 and
    // otherwise to 1. The result differs from the note's key whatever that ends in.
    alheio.chave = n.NumID().left(43) + QLatin1Char(n.NumID().endsWith(QLatin1Char('1')) ? '2' : '1');
    a.Responder("NfeAutorizacao", RetEnviNFeRecibo(kRecibo));
    a.Responder("NfeRetAutorizacao", RetConsReciNFe(104, kRecibo, {alheio.Xml(), denegado.Xml()}));
    // The message names note 100 alone: the protocol that matches no note adds no line.
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.WebServices().Envia(QStringLiteral("7")); }),
              QString::fromUtf8("Nota(s) não confirmadas:\r\n100->110-Rejeicao: motivo 110\r\n"));
    // The denial was found although it came second, so a protocol without a note does not stop the
    // reading of the others.
    EXPECT_EQ(n.NFe().procNFe.cStat, 110);
    EXPECT_EQ(n.NFe().procNFe.nProt, denegado.nProt);
    EXPECT_FALSE(n.Confirmada());
    EXPECT_EQ(n.XMLOriginal(), assinado);
    // the first protocol of the answer, though no note of the batch is its
    EXPECT_EQ(a.kv.WebServices().Retorno().ChaveNFe, alheio.chave);
}

} // namespace
