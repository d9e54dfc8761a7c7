// The CF-e, its INI, the SAT's answers and the Integrador's against their worst inputs.

#include "PioresCasos.h"
#include "TextoDaFalha.h"

#include "base/Excecoes.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeCanc.h"
#include "sat/comp/KvSAT.h"
#include "sat/integrator/KvComandoIntegrador.h"
#include "sat/integrator/KvIntegrador.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::cfe;
using kalvo::teste::Aninhado;
using kalvo::teste::Cortes;
using kalvo::teste::NumeroEnorme;
using kalvo::teste::Semente;
using kalvo::teste::TextoDaFalha;

namespace {

QString Autorizado()
{
    // This seed is used from its first byte, with no selector to drop.
    return QString::fromUtf8(Semente(QStringLiteral("cfe_xml"), QStringLiteral("cfe_autorizado_008.xml")));
}

TEST(PioresCasosCFe, CupomCortadoRecusado)
{
    const QString inteiro = Autorizado();
    ASSERT_FALSE(inteiro.isEmpty());
    for (const QString& cortado : Cortes(inteiro)) {
        SCOPED_TRACE(cortado.size());
        // Each cut gets a new object, so nothing read from an earlier one can remain.
        TCFe cfe;
        // Wherever the cut falls, the message is the same and names the closing tag that was not
        // reached.
        EXPECT_EQ(TextoDaFalha([&] { cfe.SetXMLString(cortado.toUtf8()); }),
                  QStringLiteral("O CF-e está incompleto: o texto acaba antes de </CFe>."));
    }
    TCFe cfe;
    EXPECT_EQ(TextoDaFalha([&] { cfe.SetXMLString(inteiro.toUtf8()); }), QString());
    // Counting the four items shows that the uncut coupon was really read, and not just accepted.
    EXPECT_EQ(cfe.Det.Count(), 4);
}

TEST(PioresCasosCFe, CancelamentoCortadoRecusado)
{
    const QString inteiro =
        QString::fromUtf8(Semente(QStringLiteral("cfe_xml"), QStringLiteral("cfecanc_autorizado_008.xml")));
    ASSERT_FALSE(inteiro.isEmpty());
    // The cancellation has a root of its own, so the message must name </CFeCanc> and not the
    // </CFe> of a sale.
    for (const QString& cortado : Cortes(inteiro)) {
        SCOPED_TRACE(cortado.size());
        TCFeCanc canc;
        EXPECT_EQ(TextoDaFalha([&] { canc.SetXMLString(cortado.toUtf8()); }),
                  QStringLiteral("O CF-e está incompleto: o texto acaba antes de </CFeCanc>."));
    }
    TCFeCanc canc;
    EXPECT_EQ(TextoDaFalha([&] { canc.SetXMLString(inteiro.toUtf8()); }), QString());
    EXPECT_FALSE(canc.infCFe.ID.isEmpty());
}

TEST(PioresCasosCFe, AninhamentoNaoAtrapalhaOResto)
{
    QString xml = Autorizado();
    // 20,000 nested elements go inside a text field. Depth alone does not refuse a coupon, unlike
    // the JSON readers: the items and the total must come out as if the nesting were not there.
    xml.replace(QStringLiteral("<infCpl>Volte sempre</infCpl>"),
                QStringLiteral("<infCpl>") + Aninhado(QStringLiteral("<a>"), QStringLiteral("</a>"), 20000) +
                    QStringLiteral("</infCpl>"));
    TCFe cfe;
    EXPECT_EQ(TextoDaFalha([&] { cfe.SetXMLString(xml.toUtf8()); }), QString());
    EXPECT_EQ(cfe.Det.Count(), 4);
    EXPECT_EQ(cfe.Total.vCFe, Currency::FromString(QStringLiteral("141,49")));
}

// A number that does not fit reads as none, never as the low bits of itself.
TEST(PioresCasosCFe, NumeroQueNaoCabeLidoComoNenhum)
{
    for (const char* numero : {"99999999999999999999999999999", "4294967419"}) { // the second: 2^32 + 123
        SCOPED_TRACE(numero);
        QString xml = Autorizado();
        // The first number is too large even for 64 bits, the second only for 32. Both have to be
        // tried, because a reader that goes through a 64-bit integer and then narrows it would
        // refuse the first and read the second as 123.
        xml.replace(QStringLiteral("<nCFe>000123</nCFe>"), QStringLiteral("<nCFe>%1</nCFe>").arg(QLatin1String(numero)));
        TCFe cfe;
        ASSERT_EQ(TextoDaFalha([&] { cfe.SetXMLString(xml.toUtf8()); }), QString());
        EXPECT_EQ(cfe.ide.nCFe, 0);
    }
}

TEST(PioresCasosCFe, GrupoRepetidoValeOPrimeiro)
{
    QString xml = Autorizado();
    // The second total, of 1.00, goes right after the first. A reader that took the last group
    // would show 1.00 instead of 141.49.
    xml.replace(QStringLiteral("</total>"),
                QStringLiteral("</total><total><vCFe>1.00</vCFe></total>"));
    TCFe cfe;
    ASSERT_EQ(TextoDaFalha([&] { cfe.SetXMLString(xml.toUtf8()); }), QString());
    EXPECT_EQ(cfe.Total.vCFe, Currency::FromString(QStringLiteral("141,49")));
}

// Thousands of payment, item note and coupon note groups, each read in full: the reader goes on
// from the group before, so a coupon of a megabyte is read in one pass.
TEST(PioresCasosCFe, MilharesDeGruposLidosPorInteiro)
{
    // Large enough for a reader that starts again from the top for each group to be noticed: the
    // nth group would cost n steps, about 6 million for 3,500 groups of a single kind.
    constexpr int n = 3500;
    QString mps, obsDet, obs;
    for (int i = 1; i <= n; ++i) {
        // Each group carries its own number, so the last one can be told from the others and a
        // skipped or repeated group would show.
        mps += QStringLiteral("<MP><cMP>01</cMP><vMP>%1.00</vMP></MP>").arg(i);
        obsDet += QStringLiteral("<obsFiscoDet xCampoDet=\"C%1\"><xTextoDet>t%1</xTextoDet></obsFiscoDet>").arg(i);
        obs += QStringLiteral("<obsFisco xCampo=\"x%1\"><xTexto>%1</xTexto></obsFisco>").arg(i);
    }
    QString xml = Autorizado();
    xml.replace(QStringLiteral("<MP><cMP>01</cMP><vMP>100.00</vMP></MP>"), mps)
        .replace(QStringLiteral("<obsFiscoDet xCampoDet=\"Cod.Prod\"><xTextoDet>lote 42</xTextoDet></obsFiscoDet>"), obsDet)
        .replace(QStringLiteral("<obsFisco xCampo=\"xCampo1\"><xTexto>xTexto1</xTexto></obsFisco>"), obs);
    // A replacement whose pattern is missing changes nothing, so the size shows that the long
    // blocks did go into the coupon.
    ASSERT_GT(xml.size(), 400000);
    TCFe cfe;
    ASSERT_EQ(TextoDaFalha([&] { cfe.SetXMLString(xml.toUtf8()); }), QString());
    // Only one payment of the seed was replaced by the 3,500. The seed has another one, which now
    // comes after them, hence n + 1.
    ASSERT_EQ(cfe.Pagto.Count(), n + 1);
    // The last generated payment is 3500.00, at index 3499. The next index holds the seed's own
    // payment, still in its place and recognised by its cAdmC of 999.
    EXPECT_EQ(cfe.Pagto[n - 1].vMP, Currency::FromScaled(n, 0));
    EXPECT_EQ(cfe.Pagto[n].cAdmC, 999);
    const auto& det = cfe.Det[0].Prod.obsFiscoDet;
    ASSERT_EQ(det.Count(), n);
    EXPECT_EQ(det[n - 1].xCampoDet, QStringLiteral("C%1").arg(n));
    EXPECT_EQ(det[n - 1].xTextoDet, QStringLiteral("t%1").arg(n));
    ASSERT_EQ(cfe.obsFisco.Count(), n);
    EXPECT_EQ(cfe.obsFisco[n - 1].xCampo, QStringLiteral("x%1").arg(n));
    EXPECT_EQ(cfe.Det.Count(), 4);
}

// A field of "&" without the ";" of a reference, and one long run before a ";".
TEST(PioresCasosCFe, EComercialSemReferencia)
{
    // Looking for the ";" again from each "&" would cross the rest of the run every time, some 45
    // billion steps for 300,000 of them.
    const QString e(300000, u'&');
    QString xml = Autorizado();
    xml.replace(QStringLiteral("<infCpl>Volte sempre</infCpl>"),
                QStringLiteral("<infCpl>") + e + QStringLiteral("x;&amp;</infCpl>"));
    TCFe cfe;
    ASSERT_EQ(TextoDaFalha([&] { cfe.SetXMLString(xml.toUtf8()); }), QString());
    // The long run and its "x;" are not a reference and stay as written, while the &amp; right
    // after them is still decoded to a single "&".
    EXPECT_EQ(cfe.InfAdic.infCpl, e + QStringLiteral("x;&"));
}

// ---- the CF-e INI

QString Ini()
{
    return QString::fromUtf8(Semente(QStringLiteral("cfe_ini"), QStringLiteral("cfe_autorizado_008.ini")));
}

TEST(PioresCasosCFeIni, TextoCortadoLeOQueVeio)
{
    // An INI has no end mark: a cut text reads the sections it still holds, and never fails
    // for want of the others.
    for (const QString& cortado : Cortes(Ini())) {
        SCOPED_TRACE(cortado.size());
        TCFe cfe;
        // A cut without a bracket pair or an "=" cannot hold both a section and a key, so the test
        // promises nothing about it and goes on to the next.
        if (!cortado.contains(u'[') || !cortado.contains(u']') || !cortado.contains(u'='))
            continue;
        // Only the absence of an exception is checked; what LoadFromIni returns for a partial text
        // is left open.
        const QString falha = TextoDaFalha([&] { cfe.LoadFromIni(cortado); });
        EXPECT_EQ(falha, QString());
    }
}

TEST(PioresCasosCFeIni, NumeroQueNaoCabeLidoComoNenhum)
{
    QString ini = Ini();
    ini.replace(QStringLiteral("nCFe=123"), QStringLiteral("nCFe=") + NumeroEnorme);
    TCFe cfe;
    // The number that does not fit must not fail the reading: the INI is accepted and only that
    // field becomes 0.
    ASSERT_TRUE(cfe.LoadFromIni(ini));
    EXPECT_EQ(cfe.ide.nCFe, 0);
}

TEST(PioresCasosCFeIni, ChaveRepetidaValeAPrimeira)
{
    QString ini = Ini();
    // Both lines are valid and in the same section. The first counts, as with repeated groups in
    // the XML and contrary to repeated keys in the JSON answers.
    ini.replace(QStringLiteral("nCFe=123"), QStringLiteral("nCFe=123\r\nnCFe=456"));
    TCFe cfe;
    ASSERT_TRUE(cfe.LoadFromIni(ini));
    EXPECT_EQ(cfe.ide.nCFe, 123);
}

// ---- the SAT's answers: a sale whose coupon came cut never stands as authorised

struct SatDeTeste {
    TKvIntegrador integrador; // outlives the component; never reached, the handlers answer first
    TKvSAT sat;
    // What the handlers return as the SAT's answer. A test sets it before it sends a command.
    QString resposta;
    SatDeTeste()
    {
        // Marks each log entry as handled.
        sat.OnGravarLog = [](const QString&, bool& tratado) { tratado = true; };
        // The session is fixed at 5, the number that opens the test answers and appears in the
        // expected messages.
        sat.OnGetNumeroSessao = [](int& n) { n = 5; };
        // The handlers keep a pointer to this object and read resposta at the time of the call, so
        // the object must stay where it was built and must not be copied or moved.
        sat.OnEnviarDadosVenda = [this](const QString&, QString& r) { r = resposta; };
        sat.OnConsultaStatusOperacional = [this](QString& r) { r = resposta; };
        // The MF-e model binds no library: the handlers answer every command.
        sat.SetIntegrador(&integrador);
        sat.SetModelo(TKvSATModelo::mfe_Integrador_XML);
        sat.Config.infCFe_versaoDadosEnt = 0.08;
        // Comes last, once the handlers, the integrador, the model and the configuration are in
        // place.
        sat.Inicializar();
    }
};

// Builds a successful answer to a sale, with its fields separated by "|" and the coupon in the
// seventh as base64. That alphabet has no "|", so the coupon cannot disturb the split into fields.
QString Venda(const QByteArray& cfe)
{
    return QStringLiteral("5|06000|0000|Emitido com sucesso + conteúdo notas.|||%1|20260310101112|"
                          "CFe35260311222333000181599000040190001234829153|141.49||sig")
        .arg(QString::fromLatin1(cfe.toBase64()));
}

TEST(PioresCasosSat, VendaComCupomCortadoRecusada)
{
    const QByteArray cfe = Autorizado().toUtf8();
    const QString falta = QStringLiteral("O SAT autorizou a venda (sessão 5), mas a resposta não trouxe o CF-e.");
    // The coupon is cut before it goes into base64, so the answer has all its fields and says
    // 06000, and only the XML inside is incomplete. The sale must still be refused as one that
    // brought no coupon.
    for (const QString& cortado : Cortes(QString::fromUtf8(cfe))) {
        SCOPED_TRACE(cortado.size());
        SatDeTeste t;
        t.resposta = Venda(cortado.toUtf8());
        EXPECT_EQ(TextoDaFalha([&] { t.sat.EnviarDadosVenda(QByteArray("<CFe><infCFe/></CFe>")); }), falta);
    }
    // The answer's own fields cut short: refused while the coupon's field is not whole.
    const QString inteira = Venda(cfe);
    const QString base64 = QString::fromLatin1(cfe.toBase64());
    // The position just after the coupon's last base64 character. A cut at this length or beyond
    // still holds the whole coupon.
    const qsizetype fimDoCupom = inteira.indexOf(base64) + base64.size();
    for (const QString& cortada : Cortes(inteira)) {
        SCOPED_TRACE(cortada.size());
        SatDeTeste t;
        t.resposta = cortada;
        const QString falha = TextoDaFalha([&] { t.sat.EnviarDadosVenda(QByteArray("<CFe><infCFe/></CFe>")); });
        // A cut can also fall before or inside the return code: "5|060" does not say 6000, so it
        // is no authorised sale and is not judged here. Once the code reads 6000, a length below
        // fimDoCupom must give the missing coupon message, and any other must be accepted, even
        // without the fields that follow.
        if (t.sat.Resposta.codigoDeRetorno == 6000)
            EXPECT_EQ(falha, cortada.size() < fimDoCupom ? falta : QString());
    }
    SatDeTeste t;
    t.resposta = Venda(cfe);
    EXPECT_EQ(TextoDaFalha([&] { t.sat.EnviarDadosVenda(QByteArray("<CFe><infCFe/></CFe>")); }), QString());
    EXPECT_EQ(t.sat.CFe().Det.Count(), 4);
}

TEST(PioresCasosSat, StatusIncompletoRecusado)
{
    SatDeTeste t;
    // The code 10000 reports success, but the fields end at DHCP. The answer must be refused as
    // incomplete and not give a status with the remaining values empty.
    t.resposta = QStringLiteral("5|10000|0000|Resposta com Sucesso||900004019|DHCP");
    EXPECT_EQ(TextoDaFalha([&] { t.sat.ConsultarStatusOperacional(); }),
              QStringLiteral("Resposta incompleta de ConsultarStatusOperacional (sessão 5)."));
}

TEST(PioresCasosSat, CodigoQueNaoCabeLidoComoNenhum)
{
    TKvSATResposta r;
    r.SetRetornoStr(QStringLiteral("%1|%1|%1|x|%1|y").arg(NumeroEnorme));
    EXPECT_EQ(r.numeroSessao, 0);
    EXPECT_EQ(r.codigoDeRetorno, 0);
    EXPECT_EQ(r.codigoSEFAZ, 0);
    // Cut to 32 bits this would be 5, a believable session number, and an answer could pass for
    // one that belongs to that session.
    r.SetRetornoStr(QStringLiteral("4294967301|4294967301|x")); // 2^32 + 5
    EXPECT_EQ(r.numeroSessao, 0);
    EXPECT_EQ(r.codigoDeRetorno, 0);
}

// A byte the answer's code page leaves undefined is shown as such, and the rest is read.
TEST(PioresCasosSat, BytesSemCaractereNaPaginaDeCodigo)
{
    const struct {
        const char* nome;
        std::uint16_t pagina;
        QByteArray bytes;
        QString texto;
        // Positions in the bytes and not in the text. In the Japanese case the character before
        // takes two bytes, so the cut lead byte is at byte 4 although its mark is the character at
        // index 3.
        QList<qsizetype> indefinidos;
    } casos[] = {
        {"grego definido", 1253, "06000|\xe1\xe2", QStringLiteral("06000|αβ"), {}},
        {"grego indefinido no meio", 1253, "06000|\xaa|fim", QStringLiteral("06000|\uFFFD|fim"), {6}},
        {"dois indefinidos", 1253, "\xd2" "a\xff", QStringLiteral("\uFFFDa\uFFFD"), {0, 2}},
        {"japonês cortado no fim", 932, "ok\x82\xa0\x82", QStringLiteral("okあ\uFFFD"), {4}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QList<qsizetype> indefinidos;
        EXPECT_EQ(DeIconv(c.bytes, c.pagina, &indefinidos), c.texto);
        EXPECT_EQ(indefinidos, c.indefinidos);
    }
    // A long answer past the first block of the conversion, an undefined byte far in.
    const QByteArray longa = QByteArray(10000, 'a') + '\xaa' + QByteArray(10000, 'b');
    QList<qsizetype> indefinidos;
    EXPECT_EQ(DeIconv(longa, 1253, &indefinidos),
              QString(10000, u'a') + QChar(0xFFFD) + QString(10000, u'b'));
    // The braces make a list with the single element 10000, not a list of that size.
    EXPECT_EQ(indefinidos, QList<qsizetype>{10000});
}

// ---- the Integrador's answer header

TEST(PioresCasosIntegrador, CabecalhoDaResposta)
{
    struct Caso {
        const char* nome;
        QString texto;
        int identificador;
        const char* codigo;
    };
    const QString boa = QStringLiteral("<Integrador><Identificador><Valor>123</Valor></Identificador><IntegradorResposta>"
                                       "<Codigo>AP</Codigo><Valor>Arquivo processado</Valor></IntegradorResposta>"
                                       "</Integrador>");
    // In the cut case the identifier came whole, yet it is expected as 0: an answer that breaks
    // off is not used in part. With an identifier too large only that field is lost and the code
    // AP is still read. When the group is repeated, the first one, 123, counts. The nested case
    // skips the 12 characters of "<Integrador>" and writes them again before the deep elements, so
    // the header comes after them and must still be found.
    const Caso casos[] = {
        {"inteira", boa, 123, "AP"},
        {"cortada no codigo", boa.left(boa.indexOf(QStringLiteral("</Codigo>"))), 0, ""},
        {"identificador enorme", QString(boa).replace(QStringLiteral(">123<"), QStringLiteral(">%1<").arg(NumeroEnorme)), 0, "AP"},
        {"identificador repetido", QString(boa).replace(QStringLiteral("</Identificador>"),
                                                        QStringLiteral("</Identificador><Identificador><Valor>9</Valor></Identificador>")),
         123, "AP"},
        {"aninhada", QStringLiteral("<Integrador>") + Aninhado(QStringLiteral("<a>"), QStringLiteral("</a>"), 20000) +
                         boa.mid(12), 123, "AP"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TIntegradorResposta r;
        // The text is parsed first and the header is then filled from the result, into a new
        // object for each case, so that the 0 and the empty code cannot be left over from another
        // one.
        r.LerResposta(LerTextoIntegrador(c.texto.toUtf8()));
        EXPECT_EQ(r.Identificador, c.identificador);
        EXPECT_EQ(r.Codigo, QString::fromLatin1(c.codigo));
    }
}

} // namespace
