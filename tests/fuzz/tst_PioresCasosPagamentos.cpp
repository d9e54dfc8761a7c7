// The payment readers against their worst inputs: the TEF answer files, the PIX provider's and
// the smart-POS service's JSON, the BR Code.

#include "PioresCasos.h"
#include "PastaDoProgramaDeTeste.h"
#include "TextoDaFalha.h"

#include "base/Cp1252.h"
#include "base/JsonDeFora.h"
#include "log/uLogOperacao.h"
#include "payments/pix/api/EKvPixException.h"
#include "payments/pix/api/KvPIXSchemaLivre.h"
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/psp/KvPSPValidacaoCobranca.h"
#include "payments/smartpos/DTSuperTEF.h"
#include "payments/tef/KvTEFResposta.h"

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::Aninhado;
using kalvo::teste::Cortes;
using kalvo::teste::NumeroEnorme;
using kalvo::teste::Semente;
using kalvo::teste::TextoDaFalha;

namespace {

// ---- the TEF answer files

const QByteArray& Crt()
{
    // Read from the corpus on the first call and kept for the whole run, so the returned reference
    // stays valid. Tests that need a changed answer work on a copy.
    static const QByteArray r = Semente(QStringLiteral("tef_resposta"), QStringLiteral("crt.tef"));
    return r;
}

class PioresCasosTef : public teste::PastaDoProgramaDeTeste {};

// A file cut by a power failure is left out of the pending list with a warning that names it.
TEST_F(PioresCasosTef, ArquivoCortadoIgnoradoComOMotivoNoLog)
{
    // Without a seed there would be no real cuts to try, so the test stops here instead of passing
    // on nothing.
    ASSERT_FALSE(Crt().isEmpty());
    const QString pasta = Pasta() + QStringLiteral("respostas/");
    Gravar(pasta + QStringLiteral("inteira.tef"), Crt());
    QStringList cortados;
    // The seed is trimmed before it is cut: a cut that lost only a final line break would still be
    // a whole object, and reading it would be right.
    for (const QString& cortado : Cortes(QString::fromUtf8(Crt().trimmed()))) {
        // The length of the cut goes into the name, so cuts of different lengths land in different
        // files and each can be looked up in the log by its path.
        cortados << pasta + QStringLiteral("cortada-%1.tef").arg(cortado.size());
        Gravar(cortados.last(), cortado.toUtf8());
    }
    TKvTEFAPIRespostas lista;
    lista.CarregarRespostasDoDiretorioTrabalho(pasta);
    // The one whole file must survive among the cut ones, which shows that a bad file does not
    // stop the directory from being read. It is an ASSERT because the next line indexes the list.
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista[0].NSU, QStringLiteral("000123"));
    const QString log = QString::fromUtf8(Ler(ArquivoDoLog(QStringLiteral("TEF"))));
    // Each cut file needs its own warning with its full path. The text is matched only up to the
    // position, since that number changes with the cut.
    for (const QString& c : cortados) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_TRUE(log.contains(QStringLiteral("Arquivo de resposta do TEF ilegível, ignorado | ") + c
                                 + QStringLiteral(": JSON inválido na posição ")));
    }
}

TEST(PioresCasosTefTexto, RecusaDizPorque)
{
    // Here motivo is the start of the expected reason, not all of it. The nested case adds 20,000
    // balanced arrays as a new member, so the text is still well-formed JSON and only its depth is
    // at fault. The oversized case is the whole seed followed by kTamanhoJSON spaces: its content
    // is good and size alone must refuse it.
    const struct {
        const char* nome;
        QByteArray texto;
        QString motivo;
    } casos[] = {
        {"aninhada", QByteArray(Crt()).replace("\"Informacoes\": {", "\"Informacoes\": {\"x\": "
                                                                     + QByteArray(20000, '[') + QByteArray(20000, ']') + ','),
         QStringLiteral("JSON inválido na posição ")},
        {"lista", "[1, 2]", QStringLiteral("o texto não é um objeto JSON")},
        {"sem cabeçalho", "{\"NSU\": \"1\"}", QStringLiteral("falta o campo Header")},
        {"grande demais", Crt() + QByteArray(kTamanhoJSON, ' '), QStringLiteral("maior que 8 MiB")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TKvTEFResp r;
        QString motivo;
        EXPECT_FALSE(r.DeTexto(c.texto, &motivo));
        EXPECT_TRUE(motivo.startsWith(c.motivo)) << motivo.toStdString();
    }
}

// A number no field holds reads as none; a key given twice, as Qt's reader takes it: the last.
TEST(PioresCasosTefTexto, NumerosQueNaoCabemEChaveRepetida)
{
    // The replacements detach this copy, so the seed cached by Crt() stays as it was for the other
    // tests.
    QByteArray texto = Crt();
    // Each pattern must match the seed to the letter, spaces included, because replace leaves the
    // text alone when it finds nothing. The checks below would then see the seed's own values,
    // such as 2 instalments instead of 0.
    texto.replace("\"ValorTotal\": \"530000\"", "\"ValorTotal\": \"" + NumeroEnorme.toLatin1() + '"')
        .replace("\"NumeroLoteTransacao\": \"77\"", "\"NumeroLoteTransacao\": \"" + NumeroEnorme.toLatin1() + '"')
        .replace("\"QtdParcelas\": 2", "\"QtdParcelas\": 1e300")
        .replace("\"NSU\": \"000123\"", "\"NSU\": \"000123\", \"NSU\": \"999\"");
    TKvTEFResp r;
    // Numbers that do not fit must not refuse the answer as a whole: the reading succeeds and only
    // those fields come out as zero.
    ASSERT_TRUE(r.DeTexto(texto));
    EXPECT_EQ(r.ValorTotal, Currency());
    EXPECT_EQ(r.NumeroLoteTransacao, 0);
    EXPECT_EQ(r.QtdParcelas, 0);
    EXPECT_EQ(r.NSU, QStringLiteral("999"));
}

// ---- the PIX provider's JSON

QString Cob()
{
    // The first byte of this seed is not part of the JSON, so it is dropped.
    return QString::fromUtf8(Semente(QStringLiteral("pix_json"), QStringLiteral("035.json")).mid(1));
}

// Gives the message of the EKvPixException raised while reading, or an empty text when the reading
// succeeds. The schema belongs to the caller, who can then check which fields were filled.
QString FalhaPix(pix::TKvPIXSchema& r, const QString& texto)
{
    return TextoDaFalha<pix::EKvPixException>([&] { r.SetAsJSON(texto); });
}

TEST(PioresCasosPix, TextoCortadoRecusado)
{
    ASSERT_FALSE(Cob().isEmpty());
    for (const QString& cortado : Cortes(Cob())) {
        SCOPED_TRACE(cortado.toStdString());
        pix::TKvPIXCobCompleta cob;
        EXPECT_TRUE(FalhaPix(cob, cortado).startsWith(QStringLiteral("JSON inválido: ")));
    }
    // The uncut text must pass, otherwise the refusals above would say nothing about the cuts.
    pix::TKvPIXCobCompleta cob;
    EXPECT_EQ(FalhaPix(cob, Cob()), QString());
    EXPECT_EQ(cob.txId(), QStringLiteral("T1"));
}

// Read whole, a value nested without end would crash the program when written or shown.
TEST(PioresCasosPix, AninhamentoSemFimRecusado)
{
    const QString fundo = Aninhado(QStringLiteral("["), QStringLiteral("]"), 20000);
    // The deep value takes the place of txid under a name of its own, x, so the refusal has to
    // come from the depth of the text and not from a known field holding the wrong type.
    const QString texto = QString(Cob()).replace(QStringLiteral("\"txid\":\"T1\""), QStringLiteral("\"x\":") + fundo);
    const QString recusa = QStringLiteral("JSON inválido: mais de 256 níveis de aninhamento");
    pix::TKvPIXCobCompleta cob;
    EXPECT_EQ(FalhaPix(cob, texto), recusa);
    // The free-form schema has to refuse the same text with the same message as the typed one.
    pix::TKvPIXSchemaLivre livre;
    EXPECT_EQ(FalhaPix(livre, texto), recusa);
    // Any depth a provider uses stays readable, and writable.
    const QString raso = QStringLiteral("{\"x\":") + Aninhado(QStringLiteral("["), QStringLiteral("]"), 200) + u'}';
    // 200 arrays inside one object make 201 levels, under the limit of 256. The text written back
    // must equal the one read, character for character.
    EXPECT_EQ(FalhaPix(livre, raso), QString());
    EXPECT_EQ(livre.AsJSON(), raso);
}

TEST(PioresCasosPix, NumeroQueNaoCabeRecusadoComOCampo)
{
    // The numbers are chosen so that keeping only the low bits would give a believable value:
    // 4294967301 is 2^32 + 5 and would become 5, its negative -5, and 18446744073709551615 is 2^64
    // - 1, which is -1 as a signed 64-bit number. The message must name the field and repeat the
    // value as it was written, with quotes when it came as text.
    const struct {
        QString de, para, falha;
    } casos[] = {
        {"\"expiracao\":3600", "\"expiracao\":4294967301", "Valor inválido em \"expiracao\": 4294967301"},
        {"\"revisao\":0", "\"revisao\":-4294967301", "Valor inválido em \"revisao\": -4294967301"},
        {"\"original\":\"10.00\"", "\"original\":18446744073709551615",
         "Valor inválido em \"original\": 18446744073709551615"},
        {"\"original\":\"10.00\"", "\"original\":\"" + NumeroEnorme + "\"",
         "Valor inválido em \"original\": \"" + NumeroEnorme + "\""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.para.toStdString());
        pix::TKvPIXCobCompleta cob;
        EXPECT_EQ(FalhaPix(cob, QString(Cob()).replace(c.de, c.para)), c.falha);
    }
}

TEST(PioresCasosPix, ChaveRepetidaValeAUltima)
{
    pix::TKvPIXCobCompleta cob;
    // Both values are well formed, so the repetition raises nothing and the second one, T2,
    // replaces T1.
    ASSERT_EQ(FalhaPix(cob, QString(Cob()).replace(QStringLiteral("\"txid\":\"T1\""),
                                                   QStringLiteral("\"txid\":\"T1\",\"txid\":\"T2\""))),
              QString());
    EXPECT_EQ(cob.txId(), QStringLiteral("T2"));
}

// ---- the smart-POS service's JSON

QByteArray Aprovado()
{
    return Semente(QStringLiteral("smartpos_json"), QStringLiteral("aprovado.json")).mid(1);
}

TEST(PioresCasosSmartPos, CortadoOuSemFimNaoEObjeto)
{
    ASSERT_FALSE(Aprovado().isEmpty());
    for (const QString& cortado : Cortes(QString::fromUtf8(Aprovado()))) {
        SCOPED_TRACE(cortado.toStdString());
        // This reader reports a bad text through an empty result, with no exception, so callers
        // have to test it before using the object.
        EXPECT_FALSE(smartpos::ObjetoJSON(cortado.toUtf8()));
    }
    const QByteArray fundo = QByteArray(20000, '[') + QByteArray(20000, ']');
    EXPECT_FALSE(smartpos::ObjetoJSON("{\"payment_message\":" + fundo + '}'));
    const auto raso = smartpos::ObjetoJSON("{\"payment_message\":[[1]]}");
    ASSERT_TRUE(raso);
    // A nested value where text is expected comes back as its own JSON text.
    EXPECT_EQ(smartpos::TDTSuperTEF::LerTexto(*raso, "payment_message"), QStringLiteral("[[1]]"));
}

TEST(PioresCasosSmartPos, NumerosQueNaoCabemEChaveRepetida)
{
    QByteArray texto = Aprovado();
    // The key appears twice and neither number fits. Cut to 32 bits the first would read as 5, so
    // the 0 expected below also shows that no low bits got through.
    texto.replace("\"payment_uniqueid\":501", "\"payment_uniqueid\":4294967301,\"payment_uniqueid\":" + NumeroEnorme.toLatin1());
    const auto o = smartpos::ObjetoJSON(texto);
    ASSERT_TRUE(o);
    EXPECT_EQ(smartpos::TDTSuperTEF::LerPagamento(*o).PaymentUniqueid, 0);
    texto = Aprovado();
    // An identifier that does not fit reads as 0, but an amount must not quietly become zero:
    // 1e300 is valid JSON, so the object is read and LerPagamento raises the limit message.
    texto.replace("\"amount\":15.5", "\"amount\":1e300");
    EXPECT_EQ(TextoDaFalha([&] { smartpos::TDTSuperTEF::LerPagamento(*smartpos::ObjetoJSON(texto)); }),
              QStringLiteral("O valor passou do limite que o sistema consegue guardar (cerca de 922 trilhões). "
                             "Confira os números digitados."));
}

// ---- the BR Code

QString Estatico()
{
    return QString::fromUtf8(Semente(QStringLiteral("brcode"), QStringLiteral("estatico.txt")).mid(1));
}

TEST(PioresCasosBRCode, CodigoCortadoRecusado)
{
    ASSERT_FALSE(Estatico().isEmpty());
    // The whole code is checked first, with the other arguments empty, so that a refusal in the
    // loop can only come from the cut.
    EXPECT_EQ(TextoDaFalha<pix::EKvPixException>([] { pix::ConferirCopiaECola(Estatico(), {}, {}, nullptr, {}); }),
              QString());
    for (const QString& cortado : Cortes(Estatico())) {
        SCOPED_TRACE(cortado.toStdString());
        // Any message will do here; the test asks only that every cut is refused.
        EXPECT_NE(TextoDaFalha<pix::EKvPixException>([&] { pix::ConferirCopiaECola(cortado, {}, {}, nullptr, {}); }),
                  QString());
    }
}

} // namespace
