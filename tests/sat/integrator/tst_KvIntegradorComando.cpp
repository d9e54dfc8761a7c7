/*
 * Compares the XML of an Integrador command, character by character, with text built by hand, and
 * checks that secrets are masked in such text. MontarComandoIntegrador does the whole job from a
 * list of "name=value" entries, while TMetodo does it in steps: GerarMetodo opens the elements and
 * FinalizarMetodo closes them. Both write through a TGerador, which also collects alerts about the
 * values. Masking works on finished text and needs no generator.
 */
#include "sat/integrator/KvIntegradorComando.h"

#include "dfe/xml/dfeGerador.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// A null valor gives <Valor/>, but an empty string that is not null would give <Valor></Valor>, so
// an empty parameter must be passed as QString(). Both values go into one arg call, so a "%1"
// inside a value is not replaced again.
QString P(const char* nome, const QString& valor)
{
    return QStringLiteral("<Parametro><Nome>%1</Nome>%2</Parametro>")
        .arg(QString::fromLatin1(nome), valor.isNull()
                                            ? QStringLiteral("<Valor/>")
                                            : QStringLiteral("<Valor>") + valor + QStringLiteral("</Valor>"));
}

} // namespace

TEST(ComandoDoIntegrador, UmaLinhaComOsParametrosNaOrdem)
{
    const QString longo(120, QLatin1Char('x'));
    const QString cdata = QStringLiteral("<![CDATA[<CFe><infCFe versaoDadosEnt=\"0.08\"/></CFe>]]>");
    TGerador g;
    // Each entry shows one rule. "igual=x=y" is split at the first "=" only, giving x=y. Runs of
    // spaces shrink to one, the ends are trimmed and accents are dropped, so "  Ação   rápida  "
    // becomes "Acao rapida". "&" is escaped, but a CDATA section passes through untouched.
    const QString texto =
        MontarComandoIntegrador(g, 123456, QStringLiteral("MF-e"), QStringLiteral("EnviarDadosVenda"),
                                {QStringLiteral("numeroSessao=123456"), QStringLiteral("codigoDeAtivacao=12345678"),
                                 QStringLiteral("dadosVenda=") + cdata, QStringLiteral("texto=a & b"),
                                 QStringLiteral("acentos=  Ação   rápida  "), QStringLiteral("igual=x=y"),
                                 QStringLiteral("vazio="), QStringLiteral("longo=") + longo});
    EXPECT_EQ(texto, QStringLiteral("<Integrador><Identificador><Valor>123456</Valor></Identificador>"
                                    "<Componente Nome=\"MF-e\"><Metodo Nome=\"EnviarDadosVenda\"><Parametros>")
                         + P("numeroSessao", QStringLiteral("123456"))
                         + P("codigoDeAtivacao", QStringLiteral("12345678")) + P("dadosVenda", cdata)
                         + P("texto", QStringLiteral("a &amp; b")) + P("acentos", QStringLiteral("Acao rapida"))
                         + P("igual", QStringLiteral("x=y")) + P("vazio", QString()) + P("longo", longo)
                         + QStringLiteral("</Parametros></Metodo></Componente></Integrador>"));
    // Only the long value passed a limit, and it was written whole all the same.
    ASSERT_EQ(g.ListaDeAlertas.size(), 1);
    EXPECT_TRUE(g.ListaDeAlertas[0].contains(QStringLiteral("Tamanho maior que o máximo permitido")));

    // The generator starts afresh for the next command.
    const QString outro = MontarComandoIntegrador(g, 7, QStringLiteral("MF-e"), QStringLiteral("ConsultarSAT"), {});
    // An empty list still writes an empty Parametros pair; only AdicionarParametros = false, in
    // the next test, leaves the group out.
    EXPECT_EQ(outro, QStringLiteral(
                         "<Integrador><Identificador><Valor>7</Valor></Identificador><Componente Nome=\"MF-e\">"
                         "<Metodo Nome=\"ConsultarSAT\"><Parametros></Parametros></Metodo></Componente></Integrador>"));
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
}

TEST(ComandoDoIntegrador, SemParametrosNaoAbreOGrupo)
{
    TGerador g;
    TMetodo m(g);
    // Must be set before GerarMetodo, which is the step that would open the group.
    m.AdicionarParametros = false;
    m.GerarMetodo(5, QStringLiteral("VFP-e"), QStringLiteral("RespostaFiscal"));
    m.FinalizarMetodo();
    // The text is read from the generator, not from m: TMetodo writes into the g it was given, and
    // the closing tags are there only after FinalizarMetodo.
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<Integrador><Identificador><Valor>5</Valor></Identificador>"
                                                  "<Componente Nome=\"VFP-e\"><Metodo Nome=\"RespostaFiscal\"></Metodo>"
                                                  "</Componente></Integrador>"));
}

struct CasoMascara {
    const char* texto;
    const char* mascarado;
};

// The mask is eight asterisks for a value of 1 or of 40 characters, so it does not give the length
// away. A CDATA value is replaced as a whole, even with a "<" inside it. Names outside the secret
// ones, such as CodigoAutorizacao, keep their value, and so does text with no XML in it.
const CasoMascara casosMascara[] = {
    {"<Parametro><Nome>codigoDeAtivacao</Nome><Valor>12345678</Valor></Parametro>",
     "<Parametro><Nome>codigoDeAtivacao</Nome><Valor>********</Valor></Parametro>"},
    // whatever the length
    {"<Nome>novoCodigo</Nome><Valor>1</Valor><Nome>confNovoCodigo</"
     "Nome><Valor>0123456789012345678901234567890123456789</Valor>",
     "<Nome>novoCodigo</Nome><Valor>********</Valor><Nome>confNovoCodigo</Nome><Valor>********</Valor>"},
    // the validator's key in either case, in a parameter or as an element
    {"<Nome>ChaveAcessoValidador</Nome><Valor>6f2d9a4e</Valor>",
     "<Nome>ChaveAcessoValidador</Nome><Valor>********</Valor>"},
    {"<Nome>chaveAcessoValidador</Nome><Valor>6f2d9a4e</Valor>",
     "<Nome>chaveAcessoValidador</Nome><Valor>********</Valor>"},
    {"<chaveAcessoValidador>6f2d9a4e</chaveAcessoValidador><x>1</x>",
     "<chaveAcessoValidador>********</chaveAcessoValidador><x>1</x>"},
    {"<Nome>codigoDeAtivacao</Nome><Valor><![CDATA[a<b]]></Valor>",
     "<Nome>codigoDeAtivacao</Nome><Valor>********</Valor>"},
    // nothing to hide, nothing changed
    {"<Nome>codigoDeAtivacao</Nome><Valor/>", "<Nome>codigoDeAtivacao</Nome><Valor/>"},
    {"<Nome>CodigoAutorizacao</Nome><Valor>777</Valor>", "<Nome>CodigoAutorizacao</Nome><Valor>777</Valor>"},
    {"Sessão: 1, Resposta: 06000|Emitido", "Sessão: 1, Resposta: 06000|Emitido"},
};

TEST(ComandoDoIntegrador, SegredosMascarados)
{
    for (const auto& c : casosMascara) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(MascararSegredosIntegrador(QString::fromUtf8(c.texto)), QString::fromUtf8(c.mascarado));
    }
}
