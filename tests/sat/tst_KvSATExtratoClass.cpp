/*
 * Checks the receipt component TKvSATExtratoClass, its link with TKvSAT, and what TKvSAT does
 * itself when it starts a document from its configuration or mails one. The link is kept on both
 * sides, so setting it from either end, or destroying either object, must update the other.
 * Printing takes a document passed in directly or, without one, those of the linked TKvSAT; the
 * tests then read which document and layout the receipt recorded. Mail goes to a recorder that
 * lists the calls in order.
 */
#include "CFeTeste.h"
#include "sat/cfe/dfeCFeCanc.h"
#include "sat/comp/KvSAT.h"
#include "sat/comp/KvSATExtratoClass.h"
#include "dfe/transport/KvDFeMail.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kalvo;

namespace {

// Message of the Exception that f throws, or empty text when it throws nothing, so comparing with
// a message also proves that something was thrown.
QString Falha(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.mensagem();
    }
    return {};
}

TEST(KvSATExtrato, ConteudoDoQRCode)
{
    struct Caso { double valor; const char* cnpjcpf; const char* esperado; };
    // Five fields joined by bars: key, instant as yyyyMMddHHmmss, amount, taxpayer number,
    // signature. The amount has a dot and two decimals with no thousands separator, so 1234.5
    // gives 1234.50. The taxpayer number is trimmed, and a blank one leaves its field empty but
    // keeps both bars.
    const Caso casos[] = {
        {1234.5, "11222333000181", "CFe1|20260310101112|1234.50|11222333000181|sig"},
        {10.5, "   ", "CFe1|20260310101112|10.50||sig"},
        {0, " 12345678909 ", "CFe1|20260310101112|0.00|12345678909|sig"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(TKvSATExtratoClass::CalcularConteudoQRCode(QStringLiteral("CFe1"),
                                                            QDateTime(QDate(2026, 3, 10), QTime(10, 11, 12)), c.valor,
                                                            QString::fromLatin1(c.cnpjcpf), QStringLiteral("sig")),
                  QString::fromLatin1(c.esperado));
    }
}

// Printing fills in the hint when none was given, choosing the application by the state code in
// cUF: 35 and 23 have different texts. A hint set beforehand is kept.
TEST(KvSATExtrato, DicaDoQRCode)
{
    struct Caso { int cUF; const char* dada; const char* esperada; };
    const Caso casos[] = {
        {35, "", "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e PlayStore (Android)"},
        {23, "", "Consulte o QR Code pelo aplicativo  \"Sua Nota Tem Valor\", disponível na AppStore (Apple) e PlayStore (Android)"},
        {35, "Minha dica", "Minha dica"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cUF);
        // The receipt stores the document's address, so doc is declared first and outlives
        // extrato.
        cfe::TCFe doc;
        doc.ide.cUF = c.cUF;
        TKvSATExtratoClass extrato;
        extrato.MsgAppQRCode = QString::fromUtf8(c.dada);
        extrato.ImprimirExtratoResumido(&doc); // a document given needs no SAT component
        EXPECT_EQ(extrato.CFe(), &doc);
        EXPECT_EQ(extrato.LayOut(), TKvSATExtratoLayOut::lResumido);
        EXPECT_EQ(extrato.MsgAppQRCode, QString::fromUtf8(c.esperada));
    }
    TKvSATExtratoClass extrato;
    // With no document and no linked TKvSAT there is nothing to print from. The cast gives the
    // null pointer the document type that the overload expects.
    EXPECT_EQ(Falha([&] { extrato.ImprimirExtrato(static_cast<cfe::TCFe*>(nullptr)); }),
              QStringLiteral("Componente KvSAT não atribuído"));
}

TEST(KvSATExtrato, LigacaoComOSAT)
{
    TKvSAT a, b;
    auto extrato = std::make_unique<TKvSATExtratoClass>();
    extrato->SetKvSAT(&a);
    EXPECT_EQ(a.Extrato(), extrato.get());
    // Linking from the other side moves the receipt: b takes it, the receipt now points to b, and
    // a has to let go of it.
    b.SetExtrato(extrato.get());
    EXPECT_EQ(extrato->KvSAT(), &b);
    EXPECT_EQ(a.Extrato(), nullptr);
    // Without an argument the documents come from the linked component, so these are the addresses
    // of b's own objects.
    extrato->ImprimirExtratoCancelamento();
    EXPECT_EQ(extrato->CFe(), &b.CFe());
    EXPECT_EQ(extrato->CFeCanc(), &b.CFeCanc());
    EXPECT_EQ(extrato->LayOut(), TKvSATExtratoLayOut::lCancelamento);
    // The destructor of the receipt has to clear the pointer that b still holds.
    extrato.reset();
    EXPECT_EQ(b.Extrato(), nullptr);
    // The SAT component going first clears the receipt's link.
    TKvSATExtratoClass e2;
    auto c = std::make_unique<TKvSAT>();
    e2.SetKvSAT(c.get());
    c.reset();
    EXPECT_EQ(e2.KvSAT(), nullptr);
}

// The conditions are met one at a time: first no receipt, then a receipt but no loaded document,
// then both. InicializaCFe alone does not count as loading, although it fills in some fields.
TEST(KvSATExtrato, ImpressaoPeloSAT)
{
    TKvSAT sat;
    EXPECT_EQ(Falha([&] { sat.ImprimirExtrato(); }), QStringLiteral("Nenhum componente \"KvSATExtrato\" associado"));
    TKvSATExtratoClass extrato;
    sat.SetExtrato(&extrato);
    sat.InicializaCFe();
    EXPECT_EQ(Falha([&] { sat.ImprimirExtrato(); }), QStringLiteral("Nenhum CFe carregado na memória"));
    EXPECT_EQ(Falha([&] { sat.ImprimirExtratoCancelamento(); }), QStringLiteral("Nenhum CFeCanc ou CFe carregado na memória"));
    sat.CFe().SetXMLString(kalvo::cfe::teste::LerAmostra("cfe_autorizado_008.xml"));
    sat.ImprimirExtrato();
    EXPECT_EQ(extrato.CFe(), &sat.CFe());
    EXPECT_EQ(extrato.LayOut(), TKvSATExtratoLayOut::lCompleto);
}

TEST(KvSAT, InicializaCFeDaConfiguracao)
{
    TKvSAT sat;
    // The signature has no field in Config here; the handler writes it through the reference, so
    // it must be set before InicializaCFe runs.
    sat.OnGetsignAC = [](QByteArray& c) { c = "ASSINATURA"; };
    sat.Config.ide_CNPJ = QStringLiteral("44555666000181");
    sat.Config.ide_numeroCaixa = 7;
    sat.Config.ide_tpAmb = TKvTipoAmbiente::taProducao;
    sat.Config.emit_CNPJ = QStringLiteral("11222333000181");
    sat.Config.emit_IE = QStringLiteral("111222333444");
    sat.Config.emit_cRegTrib = TRegTrib::RTRegimeNormal;
    sat.Config.emit_indRatISSQN = TindRatISSQN::irNao;
    sat.Config.infCFe_versaoDadosEnt = 0.08;
    // A leftover from an earlier sale, which InicializaCFe must wipe before it copies the
    // configuration.
    sat.CFe().Emit.xNome = QStringLiteral("antigo");
    sat.InicializaCFe();
    const auto& c = sat.CFe();
    EXPECT_EQ(c.ide.CNPJ, QStringLiteral("44555666000181"));
    EXPECT_EQ(c.ide.numeroCaixa, 7);
    EXPECT_EQ(c.ide.tpAmb, TKvTipoAmbiente::taProducao);
    EXPECT_EQ(c.ide.signAC, QStringLiteral("ASSINATURA"));
    EXPECT_EQ(c.ide.modelo, 59);
    EXPECT_EQ(c.Emit.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(c.Emit.IE, QStringLiteral("111222333444"));
    EXPECT_EQ(c.Emit.cRegTrib, TRegTrib::RTRegimeNormal);
    // Not configured above, so this is the default carried over from Config.
    EXPECT_EQ(c.Emit.cRegTribISSQN, TRegTribISSQN::RTISSMicroempresaMunicipal);
    EXPECT_EQ(c.Emit.indRatISSQN, TindRatISSQN::irNao);
    EXPECT_TRUE(c.Emit.xNome.isEmpty());
    // Config holds the version as a double and the document as Currency, so the conversion of 0.08
    // has to be exact.
    EXPECT_EQ(c.infCFe.versaoDadosEnt, Currency::FromString(QStringLiteral("0,08")));
}

// Mail component that sends nothing and notes each call as one string, so one list comparison
// checks both arguments and order. ClearAttachments leaves no trace, so calling it does not affect
// the list. The attachment's bytes go to anexo, as the list holds only its name.
struct CorreioGravado : TKvMailDFe {
    QStringList chamadas;
    QByteArray anexo;
    void Clear() override { chamadas << QStringLiteral("Clear"); }
    void AddAddress(const QString& e) override { chamadas << QStringLiteral("Para:") + e; }
    void AddCC(const QString& e) override { chamadas << QStringLiteral("CC:") + e; }
    void AddBCC(const QString& e) override { chamadas << QStringLiteral("BCC:") + e; }
    void AddReplyTo(const QString& e) override { chamadas << QStringLiteral("Resp:") + e; }
    void SetSubject(const QString& a) override { chamadas << QStringLiteral("Assunto:") + a; }
    void SetBody(const QString& c, const QString& alt) override { chamadas << QStringLiteral("Corpo:") + c + u'/' + alt; }
    void ClearAttachments() override {}
    void AddAttachment(const QByteArray& d, const QString& n) override
    {
        anexo = d;
        chamadas << QStringLiteral("Anexo:") + n;
    }
    void AddAttachmentFile(const QString& a) override { chamadas << QStringLiteral("Arquivo:") + a; }
    void Send() override { chamadas << QStringLiteral("Send"); }
};

TEST(KvSAT, EnviarEmail)
{
    TKvSAT sat;
    EXPECT_EQ(Falha([&] { sat.EnviarEmail(QStringLiteral("a@b"), QStringLiteral("CF-e")); }),
              QStringLiteral("Componente KvMail não associado"));
    CorreioGravado correio;
    sat.MAIL = &correio;
    const QByteArray xml = kalvo::cfe::teste::LerAmostra("cfe_autorizado_008.xml");
    sat.CFe().SetXMLString(xml);
    sat.EnviarEmail(QStringLiteral("a@b"), QStringLiteral("CF-e"), {QStringLiteral("<b>Olá</b>")},
                    {QStringLiteral("c@d")}, {QStringLiteral("/tmp/x.pdf")});
    // Attachments come before the copy addresses, and Send is last. The alternative body is the
    // HTML without its tags: <b>Olá</b> gives Olá. The XML is attached under the AD prefix plus
    // the document's key, ahead of the extra file.
    EXPECT_EQ(correio.chamadas,
              (QStringList{QStringLiteral("Clear"), QStringLiteral("Para:a@b"), QStringLiteral("Assunto:CF-e"),
                           QStringLiteral("Corpo:<b>Olá</b>/Olá"),
                           QStringLiteral("Anexo:AD") + kalvo::cfe::teste::ChaveAutorizado + QStringLiteral(".xml"),
                           QStringLiteral("Arquivo:/tmp/x.pdf"), QStringLiteral("CC:c@d"), QStringLiteral("Send")}));
    // The attached XML must match the loaded sample byte for byte.
    EXPECT_EQ(correio.anexo, xml);
}

} // namespace
