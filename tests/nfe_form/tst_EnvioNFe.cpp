// "F3 · Transmitir" of the editor against the fake SEFAZ, scripted per case, over a store database:
// what each answer leaves in the note and tells the operator.

#include "EnvioDeTeste.h"

#include "fiscal/contingencia/uContingenciaNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/uEnvioNFe.h"
#include "printing/danfe/KvNFeDANFeRL.h"

#include <QDir>
#include <QTemporaryDir>

#include <QRegularExpression>

using namespace kalvo;

namespace {

// Keeps the accented literals of this source intact in comparisons and in SQL; reading them as
// Latin-1 would break each accent into two characters.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

using teste::EnvioNFe;

// The full path of a successful send: status, protocol, key, XML and hours are stored, the e-mail
// goes out once and the operator is told.
TEST_F(EnvioNFe, AuthorisedIsStoredWithItsProtocolAndHours)
{
    exec(T("update EMPRESA set ENVIAR_EMAIL_NFE = 'S' where CODIGO = 1"));
    // The settings are read again because they were changed directly in the table.
    releConfiguracao();
    // Leaves the traces of an earlier unanswered send and of a refusal, so the empty checks below
    // prove that an authorisation wipes them.
    exec(T("update NFE_MASTER set ENVIO_SEM_RESPOSTA = current_timestamp, CONT_RECUSA = 204 where CODIGO = 50"));
    EXPECT_EQ(Transmitir(), 0) << Vistos().toStdString();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("2"));
    EXPECT_EQ(campoNota("PROTOCOLO"), T("135260000000001"));
    EXPECT_EQ(campoNota("FLAG"), T("N"));
    EXPECT_EQ(campoNota("CHAVE"), chave);
    EXPECT_TRUE(campoNota("XML").contains(T("<protNFe")));
    EXPECT_FALSE(campoNota("HORA_EMISSAO").isEmpty());
    EXPECT_FALSE(campoNota("HORA_SAIDA").isEmpty());
    EXPECT_TRUE(campoNota("ENVIO_SEM_RESPOSTA").isEmpty());
    EXPECT_TRUE(campoNota("CONT_RECUSA").isEmpty());
    EXPECT_EQ(emails, 1);
    // The stages in the wait pop-up, hidden when the component is idle again.
    EXPECT_TRUE(esperas.contains(T("Enviando dados da NFe..."))) << esperas.join(T(",")).toStdString();
    EXPECT_EQ(esperas.back(), T("-"));
    ASSERT_FALSE(comTitulo(T("Pronto")).empty()) << Vistos().toStdString();
    EXPECT_EQ(comTitulo(T("Pronto")).back().texto, T("Nota Transmitida com sucesso!"));
}

// The operator says no to the question asked just before sending. The note stays open, but it
// keeps the key already given to it, so the refusal does not undo the assembly.
TEST_F(EnvioNFe, NoAtDeliverySendsNothing)
{
    resposta = false;
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
    EXPECT_EQ(campoNota("CHAVE").size(), 44); // stored before the question
    // Other requests to the server are allowed; only the authorisation service must not have been
    // called.
    for (const auto& p : amb.sefaz.Servidor().Pedidos())
        EXPECT_FALSE(p.caminho.contains("NfeAutorizacao"));
}

// Each final answer has its own status in the note: 150 is an authorisation (2), 110 gives 6, 563
// gives 5 and 101 gives 3. The editor closes itself on all but the authorised one.
TEST_F(EnvioNFe, FinalAnswers)
{
    struct Caso {
        int cStat;
        const char* situacao;
        bool fecha;
    };
    const Caso casos[] = {{150, "2", false}, {110, "6", true}, {563, "5", true}, {101, "3", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        exec(T("update NFE_MASTER set SITUACAO = '1', PROTOCOLO = NULL where CODIGO = 50"));
        // The note was put back to open by SQL, so the editor's dataset is reopened to drop the
        // status left by the previous case.
        editor->qryVenda().fechar();
        editor->qryVenda().abrir();
        autorizacao = c.cStat;
        fechou = 0;
        vistos.clear();
        Transmitir();
        EXPECT_EQ(campoNota("SITUACAO").trimmed(), QLatin1String(c.situacao)) << Vistos().toStdString();
        EXPECT_EQ(fechou > 0, c.fecha);
    }
}

// A rejection leaves the note open for correction. The message does not just repeat SEFAZ: it
// describes the operation by state, CFOP and type of client, so the operator can see which data to
// check.
TEST_F(EnvioNFe, RejectionStaysOpenWithTheTranslatedText)
{
    autorizacao = 225;
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
    EXPECT_TRUE(editor->FTransmissaoRecusada);
    const QString texto = vistos.empty() ? QString() : vistos.back().texto;
    EXPECT_TRUE(
        texto.contains(T("SP para SP (interna) - CFOP 5102 - cliente nao contribuinte - consumidor final: nao")))
        << Vistos().toStdString();
}

// With neither the authorisation nor the query answering, nobody knows whether the note was
// received. It is marked in ENVIO_SEM_RESPOSTA and is not treated as refused.
TEST_F(EnvioNFe, NoAnswerMarksTheNoteAndKeepsItsKey)
{
    autorizacao = 0;
    consulta = 0;
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
    EXPECT_FALSE(campoNota("ENVIO_SEM_RESPOSTA").isEmpty());
    EXPECT_FALSE(editor->FTransmissaoRecusada);
    EXPECT_FALSE(comTitulo(T("A Sefaz não respondeu")).empty()) << Vistos().toStdString();

    // The query answers that the note is not there.
    vistos.clear();
    // This time the query does answer, with 217, so the doubt is settled and the operator is told
    // that the note never arrived.
    consulta = 217;
    Transmitir();
    EXPECT_FALSE(comTitulo(T("A NF-e não chegou à Sefaz")).empty()) << Vistos().toStdString();
}

// A duplicate answer may mean that this same note was accepted earlier. The query decides: with
// 100 the note is stored as authorised and no duplicate is shown; with 539 and a query of 217 it
// goes to status 4 and the message appears.
TEST_F(EnvioNFe, DuplicatesAskTheQueryFirst)
{
    struct Caso {
        int cStat, consulta;
        const char* situacao;
        bool mensagemDeDuplicidade;
    };
    const Caso casos[] = {{204, 100, "2", false}, {613, 100, "2", false}, {539, 217, "4", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        exec(T("update NFE_MASTER set SITUACAO = '1', PROTOCOLO = NULL where CODIGO = 50"));
        editor->qryVenda().fechar();
        editor->qryVenda().abrir();
        autorizacao = c.cStat;
        consulta = c.consulta;
        vistos.clear();
        Transmitir();
        EXPECT_EQ(campoNota("SITUACAO").trimmed(), QLatin1String(c.situacao)) << Vistos().toStdString();
        EXPECT_EQ(!comTitulo(T("Duplicidade na Sefaz")).empty(), c.mensagemDeDuplicidade);
    }
}

TEST_F(EnvioNFe, AuthorisationNotStoredIsResentAndRecovered)
{
    // 120 is an authorisation the note cannot be stored with: it stays open with its key.
    autorizacao = 120;
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
    // Marked like an unanswered send, not a refusal, so the operator does not alter a note that
    // SEFAZ has already authorised.
    EXPECT_FALSE(campoNota("ENVIO_SEM_RESPOSTA").isEmpty());
    EXPECT_FALSE(editor->FTransmissaoRecusada);
    // The next F3: SEFAZ already has it, and the query stores it.
    autorizacao = 204;
    consulta = 100;
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("2")) << Vistos().toStdString();
}

// The connection fails at the certificate check, before the note is delivered. There is no doubt
// about its fate, so it counts as a local failure and gets no unanswered mark.
TEST_F(EnvioNFe, UntrustedServerIsLocalNotUnanswered)
{
    amb.kv.SSLRef().SetArquivoCA(QString()); // the system's roots do not know the fake
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
    EXPECT_TRUE(campoNota("ENVIO_SEM_RESPOSTA").isEmpty());
    EXPECT_TRUE(editor->FTransmissaoRecusada);
    EXPECT_TRUE(comTitulo(T("A Sefaz não respondeu")).empty()) << Vistos().toStdString();
}

// The checks made before anything is assembled. The blocking date is tried first, while the key is
// still empty; the day before only warns and goes on, which stores the key.
TEST_F(EnvioNFe, BeforeSending)
{
    // A return without origin items: stopped from 03/11/2026 before anything is stored.
    exec(T("update NFE_MASTER set FINALIDADE = '3', CFOP = 1202 where CODIGO = 50"));
    editor->qryVenda().fechar();
    editor->qryVenda().abrir();
    agora = QDateTime(QDate(2026, 11, 3), QTime(9, 0));
    Transmitir();
    EXPECT_TRUE(campoNota("CHAVE").isEmpty());
    ASSERT_FALSE(comTitulo(T("Falta preencher")).empty());
    EXPECT_TRUE(comTitulo(T("Falta preencher")).back().texto.startsWith(T("Esta devolução não diz")));
    vistos.clear();
    agora = QDateTime(QDate(2026, 11, 2), QTime(9, 0));
    Transmitir();
    ASSERT_FALSE(comTitulo(T("Falta preencher")).empty());
    EXPECT_TRUE(comTitulo(T("Falta preencher")).back().texto.startsWith(T("Aviso: a partir de 03/11/2026")));
    EXPECT_EQ(campoNota("CHAVE").size(), 44);

    // No fiscal settings: nothing assembled or sent.
    exec(T("delete from VENDAS_PARAMETROS"));
    // The key stored by the previous send is erased, so finding it empty afterwards shows that
    // nothing was assembled.
    exec(T("update NFE_MASTER set CHAVE = NULL where CODIGO = 50"));
    editor->qryVenda().fechar();
    editor->qryVenda().abrir();
    vistos.clear();
    Transmitir();
    EXPECT_TRUE(campoNota("CHAVE").isEmpty());
    // Compares the whole list of messages, so the settings notice must be the only one shown.
    EXPECT_EQ(Vistos(), T("Atenção | Configure os parametros para emissão da NF-e!"));
}

// The DANFE starts out pointing to another folder, and the send must redirect it to the one in the
// parameters: the PDF appears in the first and the second stays empty.
TEST_F(EnvioNFe, AuthorisedDANFEGoesToThePDFFolder)
{
    // The folder of the authorised notes, even when an earlier print left the DANFE on another.
    QTemporaryDir pdf, outra;
    exec(T("update VENDAS_PARAMETROS set PATHPDF_NFE = '%1' where EMPRESA = 1").arg(pdf.path()));
    TKvNFeDANFeRL danfe;
    danfe.SetPathPDF(outra.path() + u'/');
    amb.kv.SetDANFE(&danfe);
    autorizacao = 150;
    Transmitir();
    // The DANFE is a local object, so the component must let go of it before the test ends; doing
    // it ahead of the checks covers an early exit by an assertion.
    amb.kv.SetDANFE(nullptr);
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("2"));
    EXPECT_FALSE(QDir(pdf.path()).entryList({T("*.pdf")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(outra.path()).entryList({T("*.pdf")}, QDir::Files).isEmpty());
    ASSERT_FALSE(comTitulo(T("Pronto")).empty());
    EXPECT_TRUE(comTitulo(T("Pronto"))
                    .back()
                    .texto.endsWith(
                        T("ATENÇÃO: Autorizada fora do prazo de 7 dias (cStat 150)\r\nProtocolo: 135260000000001")));
}

// SEFAZ authorises, but the database rejects the row. The note must remain open and marked, so
// that the next F3 can find the authorisation through the query.
TEST_F(EnvioNFe, WriteFailingAfterTheAuthorisationKeepsTheNoteToResend)
{
    exec(T("create exception E_TESTE 'gravacao recusada'"));
    // Rejects only the change to status 2, so the update that marks the note as unanswered still
    // goes through.
    exec(T("create trigger T_TESTE for NFE_MASTER before update as begin if (new.SITUACAO = '2') then exception "
           "E_TESTE; end"));
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
    EXPECT_FALSE(campoNota("ENVIO_SEM_RESPOSTA").isEmpty());
    EXPECT_FALSE(comTitulo(T("Falha")).empty()) << Vistos().toStdString();
}

// A note that fails the schema is stopped on this side: it counts as refused and no authorisation
// request is made.
TEST_F(EnvioNFe, SchemaFailureShowsTheCompleteValidationText)
{
    exec(T("update NFE_DETALHE set NCM = '1006302' where CODIGO = 500")); // seven digits
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
    EXPECT_TRUE(editor->FTransmissaoRecusada);
    // The first note is read only if the component holds one; otherwise the text stays empty and
    // the assertion below reports it.
    const QString completo =
        amb.kv.NotasFiscais().Count() ? amb.kv.NotasFiscais().Items(0).ErroValidacaoCompleto.trimmed() : QString();
    ASSERT_FALSE(completo.isEmpty());
    ASSERT_FALSE(vistos.empty());
    // The complete validation text is what the translator reads: it names the field.
    EXPECT_TRUE(vistos.back().texto.startsWith(T("NCM com formato (mascara) invalido.")))
        << vistos.back().texto.toStdString();
    TEnvioNFe envio(*editor, *dados, amb.kv, {});
    // Given only the first line of the validation error, the method must find and return the
    // complete text, which is the one that can be translated into a field name.
    EXPECT_EQ(envio.MensagemDaFalha(Exception(completo.section(u'\n', 0, 0).trimmed())), completo);
    for (const auto& p : amb.sefaz.Servidor().Pedidos())
        EXPECT_FALSE(p.caminho.contains("NfeAutorizacao"));
}

// The limit is 700 characters: a reason of 701 is cut by one, ends in "..." and is followed by the
// path of the log that holds the full text.
TEST_F(EnvioNFe, LongRefusalIsCutWithTheLogPath)
{
    autorizacao = 654; // not translated: SEFAZ's text is the description
    motivo = QString(701, QLatin1Char('x'));
    Transmitir();
    ASSERT_FALSE(vistos.empty());
    const QString texto = vistos.back().texto;
    EXPECT_TRUE(texto.contains(QString(700, QLatin1Char('x')) + T("...\r\nMensagem completa em ")))
        << texto.left(120).toStdString();
    EXPECT_FALSE(texto.contains(QString(701, QLatin1Char('x'))));
}

} // namespace

// The warning needs both conditions, CRT 3 and the reform switched off. CRT 3 with it on, or CRT 1
// with it off, sends without the notice.
TEST_F(EnvioNFe, NormalRegimeWithoutTheReformIsWarnedBeforeSending)
{
    struct Caso {
        const char* crt;
        const char* reforma;
        bool avisa;
    };
    const Caso casos[] = {{"3", "false", true}, {"3", "true", false}, {"1", "false", false}};
    exec(T("update NFE_DETALHE set CST = '000' where CODIGO = 500")); // a normal-regime CST
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.crt) + " " + c.reforma);
        exec(T("update EMPRESA set CRT = %1, ATIVAR_REFORMA = %2 where CODIGO = 1").arg(T(c.crt), T(c.reforma)));
        // Both columns were changed by SQL, so the settings are read again for each case; without
        // it the editor would keep judging by the previous ones.
        releConfiguracao();
        vistos.clear();
        Transmitir();
        EXPECT_EQ(!comTitulo(T("Reforma desligada")).empty(), c.avisa) << Vistos().toStdString();
    }
}
