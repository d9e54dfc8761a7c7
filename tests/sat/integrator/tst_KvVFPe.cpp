/*
 * Checks the validator's messages as plain text, with no Integrador involved. A request turns its
 * fields into a complete command through AsXMLString, and a payment request can also be read back
 * from such text. An answer goes the other way: SetXML keeps the text and fills the fields from
 * it, including the nested IntegradorResposta. Expected requests are built by hand from small
 * helpers, and most payment tests start from one filled request and change what they need. Reading
 * is strict for a request without a number and lenient for answers.
 */
#include "sat/integrator/KvVFPe.h"

#include "TextoDaFalha.h"
#include "dfe/xml/dfeGerador.h"
#include "sat/integrator/KvVFPeW.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

const QString Chave = QStringLiteral("0b7d1c2e-9f3a-4e5b-8c6d-a1b2c3d4e5f6");

// valor is put in as it stands, so the caller writes it already escaped, as in "req &amp; 1". It
// must not be null, since its first character is read to choose between <Valor/> and a full
// element.
QString P(const char* nome, const char* valor)
{
    return QStringLiteral("<Parametro><Nome>%1</Nome>%2</Parametro>")
        .arg(QString::fromLatin1(nome),
             *valor ? QStringLiteral("<Valor>") + QString::fromUtf8(valor) + QStringLiteral("</Valor>")
                    : QStringLiteral("<Valor/>"));
}

// The validator's key sits in its own Construtor group, ahead of the method's parameters. An empty
// chave still writes the parameter, with <Valor/>.
QString Pedido(int id, const char* metodo, const QString& chave, const QString& parametros)
{
    return QStringLiteral("<Integrador><Identificador><Valor>%1</Valor></Identificador><Componente Nome=\"VFP-e\">"
                          "<Metodo Nome=\"%2\"><Construtor><Parametros>%3</Parametros></Construtor><Parametros>%4"
                          "</Parametros></Metodo></Componente></Integrador>")
        .arg(QString::number(id), QString::fromLatin1(metodo), P("chaveAcessoValidador", chave.toUtf8().constData()),
             parametros);
}

// The values are chosen to show changes in writing: an "&" to escape and a double space that
// shrinks to one. SerialPOS and IcmsBase stay unset so that their defaults show. The key is not
// the default test key, so the total is written in the normal form.
TEnviarPagamento Pagamento()
{
    TEnviarPagamento p;
    p.Identificador = 42;
    p.ChaveAcessoValidador = Chave;
    p.ChaveRequisicao = QStringLiteral("req & 1");
    p.Estabelecimento = QStringLiteral("10");
    p.CNPJ = QStringLiteral("12345678000195");
    p.ValorTotalVenda = Currency::FromDouble(10.5);
    p.HabilitarMultiplosPagamentos = true;
    p.CodigoMoeda = QStringLiteral("BRL");
    p.OrigemPagamento = QStringLiteral("Mesa  1");
    return p;
}

} // namespace

TEST(PedidosDoValidador, EnviarPagamento)
{
    // Unset fields are not skipped: SerialPOS becomes <Valor/>, IcmsBase 0.00 and the switches
    // "false". The comparison covers the whole text, so the order of the parameters is fixed too.
    EXPECT_EQ(Pagamento().AsXMLString(),
              Pedido(42, "EnviarPagamento", Chave,
                     P("ChaveRequisicao", "req &amp; 1") + P("Estabelecimento", "10") + P("SerialPos", "")
                         + P("Cnpj", "12345678000195") + P("IcmsBase", "0.00") + P("ValorTotalVenda", "10.50")
                         + P("HabilitarMultiplosPagamentos", "true") + P("HabilitarControleAntiFraude", "false")
                         + P("CodigoMoeda", "BRL") + P("EmitirCupomNFCE", "false") + P("OrigemPagamento", "Mesa 1")));
}

TEST(PedidosDoValidador, EnviarStatusPagamento)
{
    TStatusPagamento s;
    s.Identificador = 7;
    s.ChaveAcessoValidador = Chave;
    s.CodigoAutorizacao = QStringLiteral("A1");
    s.DonoCartao = QStringLiteral("JOSÉ");
    s.DataExpiracao = QStringLiteral("12/30");
    s.InstituicaoFinanceira = QStringLiteral("Banco");
    s.CodigoPagamento = QStringLiteral("55");
    s.ValorPagamento = Currency::FromDouble(12.3);
    s.IDFila = 9;
    s.Tipo = QStringLiteral("1");
    s.UltimosQuatroDigitos = 1234;
    // Parcelas was never set and is written as 0, while the unset Bin is written empty. "JOSÉ"
    // loses its accent, and 12.3 gets two decimals.
    EXPECT_EQ(s.AsXMLString(),
              Pedido(7, "EnviarStatusPagamento", Chave,
                     P("CodigoAutorizacao", "A1") + P("Bin", "") + P("DonoCartao", "JOSE") + P("DataExpiracao", "12/30")
                         + P("InstituicaoFinanceira", "Banco") + P("Parcelas", "0") + P("CodigoPagamento", "55")
                         + P("ValorPagamento", "12.30") + P("idFila", "9") + P("Tipo", "1")
                         + P("UltimosQuatroDigitos", "1234")));
}

TEST(PedidosDoValidador, VerificarStatusEResposta)
{
    TVerificarStatusValidador v;
    v.Identificador = 1;
    v.ChaveAcessoValidador = Chave;
    v.IDFila = 0;
    v.CNPJ = QStringLiteral("12345678000195");
    // A queue number of 0 is written, not left out. The spelling of the CNPJ parameter differs by
    // request: "cnpj" here, "CNPJ" in RespostaFiscal and "Cnpj" in EnviarPagamento.
    EXPECT_EQ(v.AsXMLString(),
              Pedido(1, "VerificarStatusValidador", Chave, P("idFila", "0") + P("cnpj", "12345678000195")));

    TRespostaFiscal r;
    r.Identificador = 2;
    r.IDFila = 3;
    r.ChaveAcesso = QStringLiteral("3524");
    r.Nsu = QStringLiteral("99");
    r.Bandeira = QStringLiteral("VISA");
    r.CNPJ = QStringLiteral("1");
    r.ImpressaoFiscal = QStringLiteral("<b>x</b>");
    r.NumeroDocumento = QStringLiteral("10");
    // This request is given no key, so the Construtor group carries an empty one. The markup in
    // ImpressaoFiscal is escaped and arrives as text.
    EXPECT_EQ(r.AsXMLString(),
              Pedido(2, "RespostaFiscal", QString(),
                     P("idFila", "3") + P("ChaveAcesso", "3524") + P("Nsu", "99") + P("NumerodeAprovacao", "")
                         + P("Bandeira", "VISA") + P("Adquirente", "") + P("CNPJ", "1")
                         + P("ImpressaoFiscal", "&lt;b&gt;x&lt;/b&gt;") + P("NumeroDocumento", "10")));
}

struct CasoTotal {
    double valor;
    const char* chave;      // nullptr: a production key
    const char* chaveTeste; // nullptr: the default setting
    const char* escrito;
};

// When the request's key equals the test key, the total takes a comma and drops needless decimals:
// 10.5 gives "10,5" and 12 gives "12". With another key it has a point and two decimals, "10.50".
// Letter case in the key does not matter. The last two rows change ChaveAcessoTeste: the new key
// then selects the comma form, and the default one no longer does.
const CasoTotal casosTotal[] = {
    {10.5, nullptr, nullptr, "10.50"},
    {0, nullptr, nullptr, "0.00"},
    {10.5, ChaveValidadorTestePadrao, nullptr, "10,5"},
    {12, ChaveValidadorTestePadrao, nullptr, "12"},
    {0.05, ChaveValidadorTestePadrao, nullptr, "0,05"},
    {1234.56, ChaveValidadorTestePadrao, nullptr, "1234,56"},        // no grouping
    {10.5, "6F2D9A4E-31C8-4B7A-A05E-D8C3E1F47B92", nullptr, "10,5"}, // the key in capitals
    {10.5, "11111111-2222-3333-4444-555555555555", "11111111-2222-3333-4444-555555555555", "10,5"},
    {10.5, ChaveValidadorTestePadrao, "11111111-2222-3333-4444-555555555555", "10.50"},
};

TEST(PedidosDoValidador, TotalNoAmbienteDeTeste)
{
    for (const auto& c : casosTotal) {
        SCOPED_TRACE(testing::Message() << c.valor << " " << (c.chave ? c.chave : "-"));
        TEnviarPagamento p = Pagamento();
        p.ValorTotalVenda = Currency::FromDouble(c.valor);
        // A null key keeps the one from Pagamento(), and a null chaveTeste leaves the default
        // setting alone, so each row changes only what it names.
        if (c.chave)
            p.ChaveAcessoValidador = QString::fromLatin1(c.chave);
        if (c.chaveTeste)
            p.ChaveAcessoTeste = QString::fromLatin1(c.chaveTeste);
        // The search is for the whole parameter with its name, so an equal amount in another field
        // cannot satisfy it.
        EXPECT_TRUE(p.AsXMLString().contains(P("ValorTotalVenda", c.escrito)));
    }
}

TEST(PedidosDoValidador, AlertaNaoImpedeOTexto)
{
    TEnviarPagamento p = Pagamento();
    p.ChaveRequisicao = QString(120, QLatin1Char('r'));
    TEnviarPagamentoW w(p);
    // False here means that an alert was raised, not that there is no text: all 120 characters are
    // still in Xml(). A caller that drops the text on false would lose a complete request.
    EXPECT_FALSE(w.GerarXml());
    EXPECT_TRUE(w.Xml().contains(QString(120, QLatin1Char('r'))));
    EXPECT_EQ(w.Gerador().ListaDeAlertas.size(), 1);
    const TEnviarPagamento semAlerta = Pagamento(); // the writer keeps a reference: not a temporary
    TEnviarPagamentoW bom(semAlerta);
    EXPECT_TRUE(bom.GerarXml());
}

TEST(PedidosDoValidador, ClearGuardaAsChavesDaLoja)
{
    TEnviarPagamento p = Pagamento();
    // Pagamento() leaves these fields at their defaults. They are given other values first,
    // otherwise the checks after Clear could pass without Clear doing anything.
    p.SerialPOS = QStringLiteral("POS1");
    p.IcmsBase = Currency::FromInt(3);
    p.HabilitarControleAntiFraude = true;
    p.EmitirCupomNFCE = true;
    p.Clear();
    EXPECT_EQ(p.Identificador, 0);
    EXPECT_TRUE(p.ChaveAcessoValidador.isEmpty() && p.ChaveRequisicao.isEmpty() && p.Estabelecimento.isEmpty()
                && p.SerialPOS.isEmpty() && p.CNPJ.isEmpty());
    EXPECT_EQ(p.IcmsBase, Currency());
    EXPECT_EQ(p.ValorTotalVenda, Currency());
    // Clear empties what belongs to one payment, such as the number, the keys and the amounts, but
    // keeps the three switches, the currency and the origin.
    EXPECT_TRUE(p.HabilitarMultiplosPagamentos && p.HabilitarControleAntiFraude && p.EmitirCupomNFCE);
    EXPECT_EQ(p.CodigoMoeda, QStringLiteral("BRL"));
    EXPECT_EQ(p.OrigemPagamento, QStringLiteral("Mesa  1"));

    TStatusPagamento s;
    s.Parcelas = 3;
    s.Bin = QStringLiteral("4111");
    s.ValorPagamento = Currency::FromInt(1);
    s.Clear();
    EXPECT_EQ(s.Parcelas, 0);
    EXPECT_TRUE(s.Bin.isEmpty());
    EXPECT_EQ(s.ValorPagamento, Currency());
}

TEST(PedidosDoValidador, PedidoLidoDoSeuXml)
{
    // The two keys write the total differently, "10.50" and "10,5", and reading must give 10.5
    // from both.
    for (const char* chave : {"0b7d1c2e-9f3a-4e5b-8c6d-a1b2c3d4e5f6", ChaveValidadorTestePadrao}) {
        SCOPED_TRACE(chave);
        TEnviarPagamento p = Pagamento();
        p.ChaveAcessoValidador = QString::fromLatin1(chave);
        p.SerialPOS = QStringLiteral("POS-9");
        p.IcmsBase = Currency::FromDouble(7.25);
        TEnviarPagamento q;
        q.HabilitarControleAntiFraude = true; // not read: stays
        q.SetAsXMLString(p.AsXMLString());
        EXPECT_EQ(q.Identificador, 42);
        EXPECT_EQ(q.ChaveAcessoValidador, p.ChaveAcessoValidador);
        EXPECT_EQ(q.ChaveRequisicao, QStringLiteral("req & 1"));
        EXPECT_EQ(q.Estabelecimento, QStringLiteral("10"));
        EXPECT_EQ(q.SerialPOS, QStringLiteral("POS-9"));
        EXPECT_EQ(q.CNPJ, QStringLiteral("12345678000195"));
        EXPECT_EQ(q.IcmsBase, Currency::FromDouble(7.25));
        EXPECT_EQ(q.ValorTotalVenda, Currency::FromDouble(10.5));
        EXPECT_TRUE(q.HabilitarControleAntiFraude);
        // The text says true, since Pagamento() sets this switch, but q keeps its own false: like
        // the anti-fraud switch, it is not read back.
        EXPECT_FALSE(q.HabilitarMultiplosPagamentos);
    }
    // A flat text, names in any case.
    TEnviarPagamento q;
    // The number may stand directly in its element, with spaces around it, as well as in the
    // nested Valor of a full command. In "1.234,56" the point is grouping and the comma the
    // decimal mark, giving 1234.56.
    q.SetAsXMLString(
        QStringLiteral("<x><IDENTIFICADOR> 77 </IDENTIFICADOR><chaveacessovalidador>k</chaveacessovalidador>"
                       "<ValorTotalVenda>1.234,56</ValorTotalVenda></x>"));
    EXPECT_EQ(q.Identificador, 77);
    EXPECT_EQ(q.ChaveAcessoValidador, QStringLiteral("k"));
    EXPECT_EQ(q.ValorTotalVenda, Currency::FromDouble(1234.56));
}

TEST(PedidosDoValidador, PedidoSemIdentificador)
{
    // No number, a number with a letter in it, an empty element and an empty text must all raise
    // an exception. Only the presence of a message is checked, not its wording.
    for (const char* texto : {"<x><chaveAcessoValidador>k</chaveAcessoValidador></x>",
                              "<identificador>12a</identificador>", "<identificador></identificador>", ""}) {
        SCOPED_TRACE(texto);
        TEnviarPagamento q;
        EXPECT_FALSE(TextoDaFalha([&] { q.SetAsXMLString(QString::fromLatin1(texto)); }).isEmpty());
    }
}

TEST(RespostasDoValidador, Pagamento)
{
    TRespostaPagamento r;
    const QString texto = QStringLiteral(
        "<Integrador><Identificador><Valor>123</Valor></Identificador><IntegradorResposta><Codigo>AP</Codigo>"
        "<Valor>Arquivo processado</Valor></IntegradorResposta><Resposta><idpagamento>ID 45a6</idpagamento>"
        "<Mensagem>Pago &amp; aprovado</Mensagem><StatusPagamento>Aprovado</StatusPagamento>"
        "<retorno>0|ok</retorno></Resposta></Integrador>");
    r.SetXML(texto);
    EXPECT_EQ(r.XML(), texto);
    // Only the digits count: "ID 45a6" gives 456.
    EXPECT_EQ(r.IDPagamento, 456);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Pago & aprovado"));
    EXPECT_EQ(r.StatusPagamento, QStringLiteral("Aprovado"));
    EXPECT_EQ(r.Retorno, QStringLiteral("0|ok"));
    EXPECT_EQ(r.IntegradorResposta.Identificador, 123);
    EXPECT_EQ(r.IntegradorResposta.Codigo, QStringLiteral("AP"));
    EXPECT_EQ(r.IntegradorResposta.Valor, QStringLiteral("Arquivo processado"));
    // A new text leaves nothing of the old one.
    r.SetAsXMLString(QStringLiteral("<Mensagem>outra</Mensagem>"));
    EXPECT_EQ(r.IDPagamento, 0);
    EXPECT_EQ(r.Retorno, QString());
    EXPECT_EQ(r.IntegradorResposta.Identificador, 0);
    EXPECT_EQ(r.Mensagem, QStringLiteral("outra"));
}

TEST(RespostasDoValidador, VerificarStatus)
{
    TRespostaVerificarStatusValidador r;
    r.SetXML(QStringLiteral(
        "<Integrador><Identificador><Valor>5</Valor></Identificador><Resposta><CodigoAutorizacao>A1</CodigoAutorizacao>"
        "<Bin>411111</Bin><DonoCartao>MARIA</DonoCartao><DataExpiracao>12/30</DataExpiracao>"
        "<InstituicaoFinanceira>Banco</InstituicaoFinanceira><Parcelas>3</Parcelas>"
        "<UltimosQuatroDigitos>1234</UltimosQuatroDigitos><CodigoPagamento>77</CodigoPagamento>"
        "<ValorPagamento>1.234,56</ValorPagamento><idFila>11</idFila><IdFila>12</IdFila><Tipo>2</Tipo>"
        "<retorno>ok</retorno></Resposta></Integrador>"));
    EXPECT_EQ(r.CodigoAutorizacao, QStringLiteral("A1"));
    EXPECT_EQ(r.Bin, QStringLiteral("411111"));
    EXPECT_EQ(r.DonoCartao, QStringLiteral("MARIA"));
    EXPECT_EQ(r.DataExpiracao, QStringLiteral("12/30"));
    EXPECT_EQ(r.InstituicaoFinanceira, QStringLiteral("Banco"));
    EXPECT_EQ(r.Parcelas, 3);
    EXPECT_EQ(r.UltimosQuatroDigitos, 1234);
    EXPECT_EQ(r.CodigoPagamento, QStringLiteral("77"));
    // The point is taken as grouping because a comma follows; in the cases below "12.5" has no
    // comma, and its point is the decimal mark.
    EXPECT_EQ(r.ValorPagamento, Currency::FromDouble(1234.56));
    EXPECT_EQ(r.IDFila, 11); // the first one
    EXPECT_EQ(r.Tipo, QStringLiteral("2"));
    EXPECT_EQ(r.Retorno, QStringLiteral("ok"));
    EXPECT_EQ(r.IntegradorResposta.Identificador, 5);

    struct Caso {
        const char* texto;
        double valor;
        int parcelas;
    };
    // Unreadable numbers in an answer become 0 instead of raising an exception, both for the
    // amount and for the instalments.
    const Caso casos[] = {
        {"<ValorPagamento>12.5</ValorPagamento><Parcelas>x</Parcelas>", 12.5, 0},
        {"<ValorPagamento>abc</ValorPagamento>", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // The same r is used again on purpose: it still holds "A1" from the full answer above, so
        // the empty CodigoAutorizacao shows that each text clears the fields first.
        r.SetXML(QString::fromLatin1(c.texto));
        EXPECT_EQ(r.ValorPagamento, Currency::FromDouble(c.valor));
        EXPECT_EQ(r.Parcelas, c.parcelas);
        EXPECT_EQ(r.CodigoAutorizacao, QString());
    }
}

TEST(RespostasDoValidador, StatusEFiscalSemIntegrador)
{
    struct Caso {
        const char* texto;
        const char* retorno;
        int identificador;
    };
    // A text with no markup at all, such as an error message, is taken whole as the answer. Once
    // there is XML, only the "retorno" element counts, in either case, and without one the result
    // is empty. The number is 0 when the text has none.
    const Caso casos[] = {
        {"Erro: validador fora do ar", "Erro: validador fora do ar", 0},
        {"<Integrador><Identificador><Valor>8</Valor></Identificador><retorno>r1</retorno></Integrador>", "r1", 8},
        {"<RETORNO>r2</RETORNO>", "r2", 0},
        {"<integrador>sem retorno</integrador>", "", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        TRespostaStatusPagamento s;
        s.SetXML(QString::fromUtf8(c.texto));
        EXPECT_EQ(s.Retorno, QString::fromUtf8(c.retorno));
        EXPECT_EQ(s.IntegradorResposta.Identificador, c.identificador);
        // The same texts go through the second type, which finds the value by the same rules but
        // keeps it in IdRespostaFiscal. XML() still returns the text exactly as it was given.
        TRetornoRespostaFiscal f;
        f.SetXML(QString::fromUtf8(c.texto));
        EXPECT_EQ(f.IdRespostaFiscal, QString::fromUtf8(c.retorno));
        EXPECT_EQ(f.XML(), QString::fromUtf8(c.texto));
    }
}
