// The protocol query against the fake tax authority: a note whose send got no answer found
// again, cancelled notes with and without their XML generated again, and the event files.

#include "AmbienteEnvio.h"

#include "nfe/model/KvNFeException.h"
#include "nfe/services/KvNFeProtocolo.h"
#include "nfe/services/KvNFeWebServices.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// The result of open is not checked: a file that cannot be opened reads as empty text, and the
// startsWith check of the caller then fails on it.
QString Ler(const QString& caminho)
{
    QFile f(caminho);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// A denied note found by the query after a lost answer keeps its denial protocol (number,
// status, offset of its moment), as the send would have given it; it is not authorised.
TEST(ConsultaProtocolo, SemRespostaNoEnvioAConsultaRecuperaADenegacao)
{
    // A new environment for every status, so the note, the silenced service and the prepared
    // answer of one case cannot reach the next. The trace names the status that failed.
    for (const int cStat : {110, 301, 302, 303}) {
        SCOPED_TRACE(cStat);
        AmbienteEnvio a;
        // Kept short because the authorisation service is silenced just below, and the send can
        // only end by giving up waiting.
        a.kv.Configuracoes().WebServices().SetTimeOut(800);
        NotaFiscal& n = a.NovaNota();
        a.sefaz.Silenciar(QStringLiteral("SP"), QStringLiteral("NfeAutorizacao"));
        // Mensagem gives the text of the error raised inside the lambda, empty when there is none.
        // The text must not be empty here, or the send got an answer and there is nothing for the
        // query to recover.
        EXPECT_FALSE(Ambiente::Mensagem([&] { a.kv.Enviar(QStringLiteral("1"), false, true); }).isEmpty());
        Protocolo p = AmbienteEnvio::ProtocoloDe(n, cStat);
        p.nProt = QStringLiteral("135260000000077");
        // The same instant as the usual protocol moment, 10:31:02-03:00, but written with another
        // offset. Two QDateTime values for one instant compare equal, so the offset can only be
        // checked through the ISO text, as done below.
        p.dhRecbto = QStringLiteral("2026-12-15T09:31:02-04:00");
        a.Responder("NfeConsultaProtocolo", RetConsSitNFe(cStat, p.xMotivo, n.NumID(), p.Xml()));
        // True means that the query was answered and processed, not that the note may be used: the
        // four denial statuses get here too, and Confirmada is still false at the end.
        EXPECT_TRUE(a.kv.Consultar());
        TNFeConsulta& c = a.kv.WebServices().Consulta();
        EXPECT_EQ(c.cStat, cStat);
        EXPECT_EQ(c.Protocolo, QStringLiteral("135260000000077"));
        EXPECT_EQ(c.DhRecbto.toString(Qt::ISODate), QStringLiteral("2026-12-15T09:31:02-04:00"));
        EXPECT_EQ(c.protNFe().cStat, cStat);
        const TProcDFe& proc = n.NFe().procNFe;
        EXPECT_EQ(proc.nProt, QStringLiteral("135260000000077"));
        EXPECT_EQ(proc.cStat, cStat);
        EXPECT_TRUE(proc.XML_prot.contains(QStringLiteral("<nProt>135260000000077</nProt>")));
        EXPECT_FALSE(n.Confirmada());
        // The denial protocol is stored in the model, but the XML is not wrapped in nfeProc. The
        // declaration is stripped first because startsWith has to see the root element.
        EXPECT_FALSE(SemDeclaracaoXml(n.XMLOriginal()).startsWith(QStringLiteral("<nfeProc ")));
    }
}

// The way back from a lost answer: the failed send leaves a signed note in memory, the query
// brings its protocol, and both are joined into one nfeProc that has to pass the schema. The note
// stays the same object in the list, so the reference n is good from start to end.
TEST(ConsultaProtocolo, SemRespostaNoEnvioAConsultaRecuperaAAutorizacao)
{
    AmbienteEnvio a;
    a.kv.Configuracoes().WebServices().SetTimeOut(800);
    NotaFiscal& n = a.NovaNota();
    a.sefaz.Silenciar(QStringLiteral("SP"), QStringLiteral("NfeAutorizacao"));
    EXPECT_FALSE(Ambiente::Mensagem([&] { a.kv.Enviar(QStringLiteral("1"), false, true); }).isEmpty());
    EXPECT_FALSE(n.Confirmada());
    // Taken after the failed send and before the query, which replaces the note's XML with the
    // joined document. It also shows that the signature survives a send without an answer.
    const QString assinado = n.XMLAssinadoAtual();
    ASSERT_FALSE(assinado.isEmpty());

    // The protocol is built from the note only now that it is signed: the query refuses a protocol
    // whose digest does not match the signature, as the last test of this group shows.
    a.Responder("NfeConsultaProtocolo", RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), n.NumID(),
                                                      AmbienteEnvio::ProtocoloDe(n).Xml()));
    EXPECT_TRUE(a.kv.Consultar());
    EXPECT_EQ(a.kv.NotasFiscais().Count(), 1);
    EXPECT_TRUE(n.Confirmada());
    EXPECT_EQ(n.NFe().procNFe.nProt, QStringLiteral("135260000000001"));
    const TNFeConsulta& c = a.kv.WebServices().Consulta();
    EXPECT_EQ(c.Protocolo, QStringLiteral("135260000000001"));
    EXPECT_EQ(c.DhRecbto, QDateTime(QDate(2026, 12, 15), QTime(10, 31, 2), Qt::OffsetFromUTC, -3 * 3600));
    EXPECT_EQ(c.NFeChave(), n.NumID());
    const QString xml = SemDeclaracaoXml(n.XMLOriginal());
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<nfeProc ")));
    // Only the first 200 characters are looked for, enough to show that the signed text was
    // carried into the wrapper as it stood and not written again from the model.
    EXPECT_TRUE(xml.contains(SemDeclaracaoXml(assinado).left(200)));
    QString erro;
    // The schema folder comes from the environment variable KALVO_SCHEMAS_NFE. When it is not set
    // the path becomes /procNFe_v4.00.xsd, so the variable has to be there for this check to mean
    // anything.
    EXPECT_TRUE(a.kv.SSLRef().Validar(
        xml, QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE")) + QStringLiteral("/procNFe_v4.00.xsd"), erro))
        << erro.toStdString();

    // The failed send went to another service, so exactly one request is expected here. The
    // assertion has to stop the test, as front() on an empty list is undefined.
    const auto pedidos = a.Pedidos("NfeConsultaProtocolo");
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos.front().corpo.contains(
        QStringLiteral("<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                       "<xServ>CONSULTAR</xServ><chNFe>%1</chNFe></consSitNFe>")
            .arg(n.NumID())
            .toUtf8()));
}

// An answer without a protocol leaves the model and the XML as they were. The query is run twice,
// directly and through the component, because the two report the same status 217 differently.
TEST(ConsultaProtocolo, NotaNaoEncontradaNaoMudaNada)
{
    AmbienteEnvio a;
    NotaFiscal& n = a.NovaNota();
    n.Assinar();
    const QString assinado = n.XMLOriginal();
    a.Responder("NfeConsultaProtocolo",
                RetConsSitNFe(217, QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"), n.NumID()));
    TNFeConsulta& c = a.kv.WebServices().Consulta();
    // The key may be given with the NFe prefix of the XML Id. The setter drops it, so what is read
    // back is the bare key.
    c.SetNFeChave(QStringLiteral("NFe") + n.NumID());
    EXPECT_EQ(c.NFeChave(), n.NumID());
    EXPECT_FALSE(c.Executar());
    EXPECT_EQ(c.cStat, 217);
    EXPECT_EQ(c.Msg, QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"));
    // Zero is the status of a note that has no protocol yet; storing the 217 here would make a
    // failed search look like a result of the note.
    EXPECT_EQ(n.NFe().procNFe.cStat, 0);
    EXPECT_EQ(n.XMLOriginal(), assinado);
    // the component's query does not raise for it
    a.Responder("NfeConsultaProtocolo", RetConsSitNFe(217, QStringLiteral("Rejeicao"), n.NumID()));
    // True for the same 217 that made Executar false, so a caller of Consultar has to read cStat
    // to learn that the note was not found.
    EXPECT_TRUE(a.kv.Consultar());
}

// The same answer, an authorisation protocol plus a cancellation event, is read under both values
// of AtualizarXMLCancelado. The query object reports the cancellation either way; the option only
// decides which of the two protocols the note itself keeps.
TEST(ConsultaProtocolo, NotaCanceladaComESemOXmlGeradoDeNovo)
{
    for (const bool atualizar : {false, true}) {
        SCOPED_TRACE(atualizar);
        AmbienteEnvio a;
        a.kv.Configuracoes().Geral().AtualizarXMLCancelado = atualizar;
        NotaFiscal& n = a.NovaNota();
        n.Assinar();
        Evento cancelamento;
        cancelamento.chave = n.NumID();
        a.Responder("NfeConsultaProtocolo",
                    RetConsSitNFe(101, QStringLiteral("Cancelamento de NF-e homologado"), n.NumID(),
                                  AmbienteEnvio::ProtocoloDe(n).Xml(), {cancelamento.Xml()}));
        EXPECT_TRUE(a.kv.Consultar());
        const TNFeConsulta& c = a.kv.WebServices().Consulta();
        // Number and message are those of the event, not of the authorisation (135260000000001)
        // nor of the answer's own reason text. The moment, 11:00:00, also differs from the
        // 10:31:02 of the authorisation.
        EXPECT_EQ(c.Protocolo, cancelamento.nProt);
        EXPECT_EQ(c.DhRecbto, QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0), Qt::OffsetFromUTC, -3 * 3600));
        EXPECT_EQ(c.Msg, QStringLiteral("Evento registrado e vinculado a NF-e"));
        // The list of events is only reachable through a non-const object. The cast is allowed
        // because Consulta() returns a non-const reference and c merely views it as const.
        ASSERT_EQ(const_cast<TNFeConsulta&>(c).procEventoNFe().Count(), 1);
        const QString xml = SemDeclaracaoXml(n.XMLOriginal());
        EXPECT_TRUE(xml.startsWith(QStringLiteral("<nfeProc ")));
        if (atualizar) {
            EXPECT_EQ(n.NFe().procNFe.cStat, 101);
            EXPECT_EQ(n.NFe().procNFe.nProt, cancelamento.nProt);
            EXPECT_TRUE(n.Cancelada());
            // written again from the model: its protocol group says cancelled
            EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>%1</nProt>").arg(cancelamento.nProt)));
            EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>101</cStat>")));
        } else {
            // With the option off the note still reads as authorised, status 100 with its first
            // number, although the query object already holds the cancellation. Code that needs
            // the present state must ask the query.
            EXPECT_EQ(n.NFe().procNFe.cStat, 100);
            EXPECT_EQ(n.NFe().procNFe.nProt, QStringLiteral("135260000000001"));
            EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>135260000000001</nProt>")));
            EXPECT_FALSE(xml.contains(cancelamento.nProt));
        }
        // the note and its events in one document
        EXPECT_TRUE(c.RetNFeDFe.startsWith(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"4.00\"><NFe xmlns=")));
        EXPECT_TRUE(c.RetNFeDFe.endsWith(QStringLiteral("</procEventoNFe></NFeDFe>")));
    }
}

// Event files are named by the digits of the event Id, and an Id that is not made of digits falls
// back to the clock. Each kind of output gets its own folder, so a file that lands in the wrong
// place is noticed.
TEST(ConsultaProtocolo, EventosEmArquivosComNomesSoDeDigitos)
{
    AmbienteEnvio a;
    TArquivosConfNFe& arq = a.kv.Configuracoes().Arquivos();
    arq.Salvar = true;
    arq.SalvarEvento = true;
    arq.PathNFe = a.dir.filePath(QStringLiteral("notas"));
    arq.PathEvento = a.dir.filePath(QStringLiteral("eventos"));
    arq.SetPathSalvar(a.dir.filePath(QStringLiteral("geral")));
    // Fixed because the fallback name is made from it: 2026-12-16 09:15:30 gives 20261216091530.
    a.relogio = QDateTime(QDate(2026, 12, 16), QTime(9, 15, 30));
    NotaFiscal& n = a.NovaNota();
    n.Assinar();
    QStringList eventos;
    QStringList nomes;
    for (int seq = 1; seq <= 3; ++seq) {
        Evento e;
        e.chave = n.NumID();
        e.tpEvento = QStringLiteral("110110");
        e.nSeq = seq;
        eventos << e.Xml();
        // mid(2) drops the letters ID, which are not part of the file name. The sequence number
        // keeps the three names apart, since key and event type are the same.
        nomes << e.Id().mid(2) + QStringLiteral("-procEventoNFe.xml");
    }
    Evento fora;
    fora.chave = n.NumID();
    // Used as a file name, this Id would climb out of the event folder towards geral. The event
    // must still be saved, under the clock name, and geral must stay empty.
    fora.id = QStringLiteral("ID../../../geral/") + QString(36, QLatin1Char('1'));
    eventos << fora.Xml();
    Protocolo p = AmbienteEnvio::ProtocoloDe(n);
    // The protocol arrives with its attributes in single quotes, so the checks at the end can show
    // that it is written into the note with double quotes.
    p.aspasSimples = true;
    a.Responder("NfeConsultaProtocolo",
                RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), n.NumID(), p.Xml(), eventos));
    EXPECT_TRUE(a.kv.Consultar({}, true));

    const QStringList arquivos = AmbienteEnvio::Arquivos(arq.PathEvento);
    QStringList nomesGravados;
    for (const QString& f : arquivos)
        nomesGravados << QFileInfo(f).fileName();
    nomes << QStringLiteral("20261216091530-procEventoNFe.xml");
    // Both lists are sorted because the folder listing need not follow the order of the events in
    // the answer.
    nomes.sort();
    nomesGravados.sort();
    EXPECT_EQ(nomesGravados, nomes);
    EXPECT_TRUE(AmbienteEnvio::Arquivos(a.dir.filePath(QStringLiteral("geral"))).isEmpty());
    for (const QString& f : arquivos) {
        const QString texto = SemDeclaracaoXml(Ler(f));
        EXPECT_TRUE(texto.startsWith(
            QStringLiteral("<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento ")))
            << texto.left(120).toStdString();
    }

    // the note with the protocol in double quotes, and the note with its events
    const QStringList notas = AmbienteEnvio::Arquivos(arq.PathNFe);
    ASSERT_EQ(notas.size(), 2) << notas.join(QLatin1Char(' ')).toStdString();
    // The folder is taken from a file that was found, so the test does not depend on subfolders
    // made below PathNFe.
    EXPECT_TRUE(
        notas.contains(QFileInfo(notas.front()).path() + QLatin1Char('/') + n.NumID() + QStringLiteral("-NFeDFe.xml")));
    EXPECT_TRUE(
        n.XMLOriginal().contains(QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\">")));
    EXPECT_FALSE(n.XMLOriginal().contains(QLatin1Char('\'')));
}

// With a key as argument the query works without a loaded note, and the events of the answer are
// still read and, when SalvarEvento is on, saved.
TEST(ConsultaProtocolo, SoPelaChaveGuardaOsEventosSemNota)
{
    for (const bool salvarEvento : {true, false}) {
        SCOPED_TRACE(salvarEvento);
        AmbienteEnvio a;
        TArquivosConfNFe& arq = a.kv.Configuracoes().Arquivos();
        arq.SalvarEvento = salvarEvento;
        arq.PathEvento = a.dir.filePath(QStringLiteral("eventos"));
        // The note is only made to obtain a valid key. The key is copied and no reference to the
        // note is kept, because the list is empty after a query by key.
        const QString chave = a.NovaNota().NumID();
        Evento e;
        e.chave = chave;
        a.Responder("NfeConsultaProtocolo",
                    RetConsSitNFe(101, QStringLiteral("Cancelamento de NF-e homologado"), chave, {}, {e.Xml()}));
        EXPECT_TRUE(a.kv.Consultar(QStringLiteral("NFe") + chave, true));
        EXPECT_EQ(a.kv.NotasFiscais().Count(), 0);
        EXPECT_EQ(a.kv.WebServices().Consulta().Protocolo, e.nProt);
        const QStringList arquivos = AmbienteEnvio::Arquivos(arq.PathEvento);
        if (salvarEvento) {
            ASSERT_EQ(arquivos.size(), 1);
            EXPECT_EQ(QFileInfo(arquivos.front()).fileName(), e.Id().mid(2) + QStringLiteral("-procEventoNFe.xml"));
        } else {
            EXPECT_TRUE(arquivos.isEmpty());
        }
    }
}

TEST(ConsultaProtocolo, ChaveInvalidaAntesDeQualquerTroca)
{
    AmbienteEnvio a;
    NotaFiscal& n = a.NovaNota();
    const QString chave = n.NumID();
    // Same length, last digit changed: a final 0 becomes 1, anything else becomes 0. Only the
    // check digit is wrong, so a test of length alone would let this key through.
    const QString errada = chave.left(43) + QLatin1Char(chave.endsWith(QLatin1Char('0')) ? '1' : '0');
    // The message quotes the key as it was typed, NFe prefix included, not the form left after
    // cleaning.
    for (const QString& escrita : {errada, QStringLiteral("NFe") + errada, QStringLiteral("123")}) {
        EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.Consultar(escrita); }),
                  QString::fromUtf8("Chave \"%1\" inválida.").arg(escrita));
    }
    // No request at all reached the server, so the key is checked before the exchange and not
    // refused by the answer.
    EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
    EXPECT_EQ(Ambiente::Mensagem([&] {
                  a.kv.NotasFiscais().Clear();
                  a.kv.Consultar();
              }),
              QString::fromUtf8("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
}

// A protocol that belongs to another content must not touch the note: the digest is compared
// before status and XML are changed, and the checks after the error rely on that order.
TEST(ConsultaProtocolo, DigestQueNaoConfereAntesDeMudarANota)
{
    AmbienteEnvio a;
    NotaFiscal& n = a.NovaNota();
    n.Assinar();
    const QString assinado = n.XMLOriginal();
    Protocolo p = AmbienteEnvio::ProtocoloDe(n);
    p.digVal = n.NFe().signature.DigestValue.toLower();
    // False when the digest happens to have no capital letter. Lower case would then be the same
    // text and the second half would prove nothing, so it is skipped.
    const bool caixaDiferente = p.digVal != n.NFe().signature.DigestValue;
    p.digVal = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBB=");
    a.Responder("NfeConsultaProtocolo", RetConsSitNFe(100, QStringLiteral("Autorizado"), n.NumID(), p.Xml()));
    EXPECT_EQ(Ambiente::Mensagem([&] { a.kv.Consultar(); }),
              QString::fromUtf8("DigestValue do documento %1 não confere.").arg(n.NumID()));
    EXPECT_EQ(n.NFe().procNFe.cStat, 0);
    EXPECT_EQ(n.XMLOriginal(), assinado);

    // the query compares without regard to case
    if (caixaDiferente) {
        p.digVal = n.NFe().signature.DigestValue.toLower();
        a.Responder("NfeConsultaProtocolo", RetConsSitNFe(100, QStringLiteral("Autorizado"), n.NumID(), p.Xml()));
        EXPECT_TRUE(a.kv.Consultar());
        EXPECT_TRUE(n.Confirmada());
    }
}

} // namespace
