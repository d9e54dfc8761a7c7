// Reading the authority's answers (entities, protocols, events), the rounds of the receipt
// query and the zipped batch, without any exchange.

#include "Mutacoes.h"
#include "RespostasSefaz.h"

#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetConsSit.h"
#include "nfe/services/KvNFeRetRecepcao.h"
#include "nfe/services/KvNFeRetornoXml.h"

#include <QFile>

#include <gtest/gtest.h>
#include <vector>

#include <zlib.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// The access key used for every protocol and event built by hand in these tests, 44 digits long.
const QString kChave = QStringLiteral("35261211222333000181650010000001001204813578");

// The replacement runs on the raw text before the parser sees it. It may touch only the names that
// HTML defines and XML does not.
TEST(RetornosSefaz, SoNomesHtmlSaoTrocadosAntesDaLeitura)
{
    struct Caso {
        const char* entrada;
        const char* saida;
    };
    // Entities of XML itself and numeric ones stay as they are, since the parser resolves them:
    // turning "&lt;" into "<" this early would create markup. Unknown names stay too, and so does
    // "&aacute" without its semicolon.
    const Caso casos[] = {
        {"N&atilde;o h&aacute; &Ccedil;", "Não há Ç"},
        {"&amp;&lt;&gt;&quot;&apos;&#39;&#45;&#xE1;", "&amp;&lt;&gt;&quot;&apos;&#39;&#45;&#xE1;"}, // the parser's
        {"&nome_desconhecido; &xyz;", "&nome_desconhecido; &xyz;"},
        {"n&ordm; 1&nbsp;", "nº 1\u00A0"},
        {"&aacute", "&aacute"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TrocarEntidadesHtml(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida)) << c.entrada;
}

// The same reason is followed through both stages: the HTML name is replaced first, then the
// parser resolves the rest, so "&amp;" ends as a single "&".
TEST(RetornosSefaz, MotivoComEntidadesLidoPeloParser)
{
    Protocolo p;
    p.chave = kChave;
    p.xMotivo = QStringLiteral("Autorizado &amp; conferido &lt;SP&gt; h&aacute; pouco");
    TRetConsReciDFe r;
    r.XmlRetorno = RetConsReciNFe(104, QStringLiteral("351000000000001"), {p.Xml()},
                                  QStringLiteral("Lote processado &amp; conferido"));
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.xMotivo, QStringLiteral("Lote processado & conferido"));
    // Stops here if the count is wrong, since Items(0) below needs an item.
    ASSERT_EQ(r.ProtDFe.Count(), 1);
    const TProtDFeCollectionItem& prot = r.ProtDFe.Items(0);
    EXPECT_EQ(prot.xMotivo, QString::fromUtf8("Autorizado & conferido <SP> há pouco"));
    EXPECT_EQ(prot.cStat, 100);
    EXPECT_EQ(prot.chDFe, kChave);
    // The Id is the protocol number with "ID" before it.
    EXPECT_EQ(prot.Id, QStringLiteral("ID135260000000001"));
    EXPECT_EQ(prot.dhRecbto, QDateTime(QDate(2026, 12, 15), QTime(10, 31, 2), Qt::OffsetFromUTC, -3 * 3600));
    // the element kept for the nfeProc is XML again
    EXPECT_TRUE(prot.XMLprotDFe.startsWith(QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=")));
    EXPECT_TRUE(prot.XMLprotDFe.contains(QStringLiteral("Autorizado &amp; conferido &lt;SP&gt;")))
        << prot.XMLprotDFe.toStdString();
}

// The readers differ on missing content: TRetConsReciDFe takes an answer never set as read, while
// TretEnvDFe refuses one made of blanks. Code that calls them cannot treat the two results alike.
TEST(RetornosSefaz, RespostaQueNaoEXml)
{
    TRetConsReciDFe vazio;
    EXPECT_TRUE(vazio.LerXML());
    TRetConsReciDFe quebrado;
    // The root is never closed, so a cStat that looks readable must not make the answer count as
    // read.
    quebrado.XmlRetorno = QStringLiteral("<retConsReciNFe><cStat>104</cStat>");
    EXPECT_FALSE(quebrado.LerXML());
    TRetConsSitNFe sit(QStringLiteral("4.00"));
    // An answer that declares its own entities is refused as a whole: the status stays 0 instead
    // of becoming the 104 the entity stands for.
    sit.XmlRetorno =
        QStringLiteral("<!DOCTYPE x [<!ENTITY e \"104\">]><retConsSitNFe><cStat>&e;</cStat></retConsSitNFe>");
    EXPECT_FALSE(sit.LerXml());
    EXPECT_EQ(sit.cStat, 0);
    TretEnvDFe env;
    env.XmlRetorno = QStringLiteral("   ");
    EXPECT_FALSE(env.LerXml());
}

// Every answer built here contains a protocol, so the outcome depends on the status alone. For 217
// the protocol is there but must be left unread, both in its fields and in the kept XML.
TEST(RetornosSefaz, ConsultaLeProtocoloSoParaSituacoesComEle)
{
    struct Caso {
        int cStat;
        bool comProtocolo;
    };
    // A denial's protocol is the note's as much as an authorisation's.
    for (const Caso& c : {Caso{100, true}, Caso{101, true}, Caso{150, true}, Caso{110, true}, Caso{301, true},
                          Caso{302, true}, Caso{303, true}, Caso{217, false}}) {
        Protocolo p;
        p.chave = kChave;
        TRetConsSitNFe r(QStringLiteral("4.00"));
        r.XmlRetorno = RetConsSitNFe(c.cStat, QStringLiteral("x"), kChave, p.Xml());
        ASSERT_TRUE(r.LerXml());
        EXPECT_EQ(r.protNFe.nProt.isEmpty(), !c.comProtocolo) << c.cStat;
        EXPECT_EQ(r.XMLprotNFe.isEmpty(), !c.comProtocolo) << c.cStat;
        // The group name does not depend on the status: it is nfeProc even when no protocol was
        // read.
        EXPECT_EQ(r.protNFe.TagGrupo(), QStringLiteral("nfeProc"));
    }
}

// Two events of different types are put in the answer, the letter first. The reader must keep that
// order and not sort or group them by type.
TEST(RetornosSefaz, EventosDaConsultaEmOrdem)
{
    // Left with its default type, which the reader is expected to see as a cancellation.
    Evento cancelamento;
    cancelamento.chave = kChave;
    Evento carta;
    carta.chave = kChave;
    carta.tpEvento = QStringLiteral("110110");
    carta.nProt = QStringLiteral("135260000000050");
    TRetConsSitNFe r(QStringLiteral("4.00"));
    r.XmlRetorno = RetConsSitNFe(101, QStringLiteral("Cancelamento de NF-e homologado"), kChave, {},
                                 {carta.Xml(), cancelamento.Xml()});
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.procEventoNFe.Count(), 2);
    // An event is read at two levels: InfEvento holds what was asked for, and the retEvento list
    // holds the authority's result with its protocol number.
    const TRetEventoNFe& primeiro = r.procEventoNFe.Items(0).RetEventoNFe;
    EXPECT_EQ(primeiro.InfEvento.tpEvento, TKvTipoEvento::teCCe);
    ASSERT_EQ(primeiro.retEvento.Count(), 1);
    EXPECT_EQ(primeiro.retEvento.Items(0).RetInfEvento.nProt, QStringLiteral("135260000000050"));
    EXPECT_EQ(r.procEventoNFe.Items(1).RetEventoNFe.InfEvento.tpEvento, TKvTipoEvento::teCancelamento);
    // A cancellation that comes as an event does not fill the separate retCancNFe group, so its
    // status stays 0.
    EXPECT_EQ(r.retCancNFe.cStat, 0);
}

// The receipt number is wrapped in spaces on purpose. It has to be trimmed, because later queries
// send it back as nRec.
TEST(RetornosSefaz, RespostaAssincronaComRecibo)
{
    TretEnvDFe r;
    r.XmlRetorno = RetEnviNFeRecibo(QStringLiteral(" 351000000000001 "));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 103);
    EXPECT_EQ(r.versao, QStringLiteral("4.00"));
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.infRec.nRec, QStringLiteral("351000000000001"));
    EXPECT_EQ(r.infRec.tMed, 1);
    EXPECT_EQ(r.infRec.dhRecbto, QDateTime(QDate(2026, 12, 15), QTime(10, 31, 2), Qt::OffsetFromUTC, -3 * 3600));
}

// retEnviNFe puts dhRecbto after cUF, beside infRec (which holds nRec and tMed only); one found
// inside infRec is still taken, and the one in its schema place wins.
TEST(RetornosSefaz, RecebimentoDaRespostaAssincronaOndeOSchemaPoe)
{
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    // Leaves retEnviNFe open: each case adds its own content and the closing tag.
    const QString cabeca = QStringLiteral("<retEnviNFe xmlns=\"") + ns
        + QStringLiteral("\" versao=\"4.00\"><tpAmb>1</tpAmb><verAplic>SVRS202611</verAplic><cStat>103</cStat>"
                         "<xMotivo>Lote recebido com sucesso</xMotivo><cUF>43</cUF>");
    const QString fora = QStringLiteral("<dhRecbto>2026-12-15T10:31:02-03:00</dhRecbto>");
    const QString dentro = QStringLiteral("<dhRecbto>2026-12-15T09:00:00-04:00</dhRecbto>");
    struct Caso {
        const char* nome;
        QString xml;
        QDateTime dhRecbto;
    };
    // The two times are different instants, 13:31:02 and 13:00 in UTC, so the result shows which
    // element was read.
    const QDateTime deFora(QDate(2026, 12, 15), QTime(10, 31, 2), Qt::OffsetFromUTC, -3 * 3600);
    const QDateTime deDentro(QDate(2026, 12, 15), QTime(9, 0), Qt::OffsetFromUTC, -4 * 3600);
    // The last case gives the prefix to the root and to dhRecbto only, so the reader has to go by
    // local names and accept a mixture of both forms.
    const Caso casos[] = {
        {"beside infRec", cabeca + fora + QStringLiteral("<infRec><nRec>431000000000009</nRec><tMed>3</tMed></infRec></retEnviNFe>"), deFora},
        {"inside infRec", cabeca + QStringLiteral("<infRec><nRec>431000000000009</nRec>") + dentro
                              + QStringLiteral("<tMed>3</tMed></infRec></retEnviNFe>"), deDentro},
        {"both", cabeca + fora + QStringLiteral("<infRec><nRec>431000000000009</nRec>") + dentro
                     + QStringLiteral("<tMed>3</tMed></infRec></retEnviNFe>"), deFora},
        {"with a prefix", QString(cabeca + fora + QStringLiteral("<infRec><nRec>431000000000009</nRec><tMed>3</tMed></infRec></retEnviNFe>"))
                              .replace(QStringLiteral("<retEnviNFe xmlns="), QStringLiteral("<n:retEnviNFe xmlns:n="))
                              .replace(QStringLiteral("</retEnviNFe>"), QStringLiteral("</n:retEnviNFe>"))
                              .replace(QStringLiteral("<dhRecbto>"), QStringLiteral("<n:dhRecbto>"))
                              .replace(QStringLiteral("</dhRecbto>"), QStringLiteral("</n:dhRecbto>")), deFora},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TretEnvDFe r;
        r.XmlRetorno = c.xml;
        ASSERT_TRUE(r.LerXml());
        EXPECT_EQ(r.infRec.dhRecbto, c.dhRecbto);
        // QDateTime compares instants, so 10:31:02-03:00 would equal 13:31:02 UTC. The offset
        // needs a check of its own.
        EXPECT_EQ(r.infRec.dhRecbto.offsetFromUtc(), c.dhRecbto.offsetFromUtc());
        EXPECT_EQ(r.infRec.nRec, QStringLiteral("431000000000009"));
        EXPECT_EQ(r.infRec.tMed, 3);
        EXPECT_EQ(r.cUF, 43);
    }
    // Without the element the answer is still read, and the time is left invalid instead of being
    // filled with some default.
    TretEnvDFe semData;
    semData.XmlRetorno = cabeca + QStringLiteral("<infRec><nRec>1</nRec><tMed>1</tMed></infRec></retEnviNFe>");
    ASSERT_TRUE(semData.LerXml());
    EXPECT_FALSE(semData.infRec.dhRecbto.isValid());
}

// The exchanges come to the smaller of the two numbers plus one: attempts 5 with 2 answers in
// process give 3, and 5 with 99 give 6. With 3 and 3 the fourth round is both the last allowed and
// the one that finds the batch processed.
TEST(RetornosSefaz, RodadasDaConsultaDoRecibo)
{
    struct Caso {
        int tentativas;
        int emProcessamento; // answers 105 before the batch is processed
        int trocas;
    };
    const Caso casos[] = {
        {0, 5, 1}, // one exchange whatever it says
        {5, 99, 6}, {5, 2, 3}, {1, 0, 1}, {3, 3, 4},
    };
    for (const Caso& c : casos) {
        int feitas = 0;
        std::vector<std::uint32_t> esperas;
        // The first function makes a round and returns true while the batch is still in process.
        // With emProcessamento 2 it gives true, true and false. The second stands in for the wait
        // and only records it.
        const int n = ConsultarEmTentativas(
            c.tentativas, 1000, [&] { return ++feitas <= c.emProcessamento; },
            [&](std::uint32_t ms) { esperas.push_back(ms); });
        EXPECT_EQ(n, c.trocas) << c.tentativas << "/" << c.emProcessamento;
        EXPECT_EQ(feitas, c.trocas);
        // No wait before the first round or after the last. A single exchange therefore leaves the
        // list empty.
        EXPECT_EQ(esperas, std::vector<std::uint32_t>(std::size_t(c.trocas - 1), 1000u));
    }
}

// Checks the header byte by byte and then unpacks with zlib itself, so the packing is not judged
// by code of the same project.
TEST(RetornosSefaz, LoteCompactadoEmGzip)
{
    // The long run of one letter makes sure that packing shortens the batch, and the accented
    // characters check that its bytes pass through unchanged.
    const QByteArray lote = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><enviNFe>") + QByteArray(3000, 'a')
                            + QByteArray("ção</enviNFe>");
    const QByteArray gz = QByteArray::fromBase64(CompactarGZipBase64(lote));
    // A gzip stream has 10 bytes of header and 8 of trailer, so anything with content is longer
    // than 18. It also guards the access to byte 9 below.
    ASSERT_GT(gz.size(), 18);
    // magic, deflate, no flags (no name), time 0, system 255
    EXPECT_EQ(gz.left(8), QByteArray::fromHex("1f8b080000000000"));
    EXPECT_EQ(quint8(gz.at(9)), 0xFF);
    EXPECT_LT(gz.size(), lote.size());
    z_stream z{};
    // 15 is the largest window, and the 16 added to it makes zlib expect a gzip header and trailer
    // instead of its own format.
    ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    QByteArray saida(lote.size() + 16, '\0');
    // The cast is there because next_in takes a pointer to non-const data, though inflate only
    // reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.constData()));
    z.avail_in = uInt(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    // The buffer has 16 bytes to spare, so a single call can finish. Z_STREAM_END also tells that
    // the checksum and the length in the trailer agreed with the data.
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts off the unused end of the buffer, which would otherwise make the comparison fail.
    saida.truncate(int(z.total_out));
    inflateEnd(&z);
    EXPECT_EQ(saida, lote);
}

// Answers as the authority's servers send them (own offsets, a denial, a result without the
// ambient), in the data folder: each reads, and a fixed-seed set of mutations of each is read or
// refused without a crash.
QByteArray LerDado(const char* nome)
{
    QFile f(qEnvironmentVariable("KALVO_DADOS_SEFAZ") + QLatin1Char('/') + QLatin1String(nome));
    // EXPECT and not ASSERT, which can only be used in functions returning void. A missing file is
    // reported here, and the caller goes on with an empty answer.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return f.readAll();
}

// Covers details that the answers built in code do not bring: offsets other than three hours, a
// stored denial and an event result with a field left out.
TEST(RetornosSefaz, RespostasGuardadasLidasComoVieram)
{
    TRetConsSitNFe denegada(QStringLiteral("4.00"));
    denegada.XmlRetorno = QString::fromUtf8(LerDado("retConsSitNFe-denegada.xml"));
    ASSERT_TRUE(denegada.LerXml());
    EXPECT_EQ(denegada.protNFe.nProt, QStringLiteral("113260000000077"));
    // The offset of the server that answered is kept as it came, four hours behind UTC here.
    EXPECT_EQ(denegada.protNFe.dhRecbto.offsetFromUtc(), -4 * 3600);
    EXPECT_TRUE(denegada.XMLprotNFe.contains(QStringLiteral("<cStat>302</cStat>")));

    TRetConsSitNFe cancelada(QStringLiteral("4.00"));
    cancelada.XmlRetorno = QString::fromUtf8(LerDado("retConsSitNFe-cancelada.xml"));
    ASSERT_TRUE(cancelada.LerXml());
    EXPECT_EQ(cancelada.cStat, 101);
    ASSERT_EQ(cancelada.procEventoNFe.Count(), 1);

    TRetEventoNFe eventos;
    eventos.XmlRetorno = QString::fromUtf8(LerDado("retEnvEvento.xml"));
    ASSERT_TRUE(eventos.LerXml());
    ASSERT_EQ(eventos.retEvento.Count(), 2);
    const TRetInfEvento& registrado = eventos.retEvento.Items(0).RetInfEvento;
    // The ISO text includes the offset, so this one comparison covers both the time and the zone.
    EXPECT_EQ(registrado.dhRegEvento.toString(Qt::ISODate), QStringLiteral("2026-12-15T11:00:05-05:00"));
    const TRetInfEvento& recusado = eventos.retEvento.Items(1).RetInfEvento;
    EXPECT_EQ(recusado.cStat, 573);
    // This result has no environment element, so the field must keep its initial value and the
    // rest must still be read.
    EXPECT_EQ(recusado.tpAmb, TKvTipoAmbiente{});
    EXPECT_EQ(recusado.dhRegEvento.toString(Qt::ISODate), QStringLiteral("2026-12-15T11:00:06-02:00"));
}

// What LerXml returns is ignored, because a changed answer may be either read or refused. Only a
// crash counts as a failure.
TEST(RetornosSefaz, LeitoresResistemAMutacoes)
{
    // A fixed start keeps failures repeatable. It goes up by one for each file: 140, 141 and 142.
    unsigned semente = 140;
    for (const char* nome : {"retConsSitNFe-denegada.xml", "retConsSitNFe-cancelada.xml", "retEnvEvento.xml"}) {
        SCOPED_TRACE(nome);
        // The file name decides the reader: the answers to the status query go to TRetConsSitNFe
        // and the event answer to TRetEventoNFe. A file added to the list has to follow that
        // naming.
        const bool situacao = QByteArray(nome).startsWith("retConsSit");
        kalvo::teste::LeituraResiste(kalvo::teste::Mutacoes(LerDado(nome), 300, semente++), [&](const QByteArray& m) {
            if (situacao) {
                // A new reader for each mutation, so that nothing left by one answer affects the
                // next.
                TRetConsSitNFe r(QStringLiteral("4.00"));
                r.XmlRetorno = QString::fromUtf8(m);
                r.LerXml();
            } else {
                TRetEventoNFe r;
                r.XmlRetorno = QString::fromUtf8(m);
                r.LerXml();
            }
        });
    }
}

} // namespace
