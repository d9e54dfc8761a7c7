/*
 * Writes the command XML into a shared generator and masks secrets in texts bound for logs and
 * copies. MontarComandoIntegrador empties the generator, then TMetodo opens the outer groups,
 * TParametro adds one entry per line and TMetodo closes the groups. The masking stands apart from
 * this: it works on finished text by pattern, so it also covers answers and log lines that are not
 * well-formed XML.
 */
#include "sat/integrator/KvIntegradorComando.h"

#include "dfe/xml/dfeGerador.h"

#include <QRegularExpression>

namespace kalvo {

namespace {

QString EscaparAtributo(QString t)
{
    // The ampersand must go first; later it would also hit the entities just written and turn
    // "&lt;" into "&amp;lt;".
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    t.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return t;
}

constexpr int LimiteDoCampo = 99;

} // namespace

// Needs a matching FinalizarMetodo, with AdicionarParametros unchanged in between, or the
// Parametros group would be opened without being closed, or the reverse.
void TMetodo::GerarMetodo(int Valor, const QString& Componente, const QString& Metodo)
{
    gerador_.wGrupo(QStringLiteral("Integrador"));
    gerador_.wGrupo(QStringLiteral("Identificador"));
    gerador_.wCampo(TKvTipoCampo::tcInt, {}, QStringLiteral("Valor"), 1, 10, 1, Valor);
    gerador_.wGrupo(QStringLiteral("/Identificador"));
    gerador_.wGrupo(QStringLiteral("Componente Nome=\"") + EscaparAtributo(Componente) + QLatin1Char('"'));
    gerador_.wGrupo(QStringLiteral("Metodo Nome=\"") + EscaparAtributo(Metodo) + QLatin1Char('"'));
    if (AdicionarParametros)
        gerador_.wGrupo(QStringLiteral("Parametros"));
}

void TMetodo::FinalizarMetodo()
{
    if (AdicionarParametros)
        gerador_.wGrupo(QStringLiteral("/Parametros"));
    gerador_.wGrupo(QStringLiteral("/Metodo"));
    gerador_.wGrupo(QStringLiteral("/Componente"));
    gerador_.wGrupo(QStringLiteral("/Integrador"));
}

void TParametro::GerarParametro(const QString& Nome, const TKvValor& Valor, TKvTipoCampo Tipo, bool ParseTextoXML)
{
    // Escaping a value with such a section would turn its markup into plain text, so the section's
    // presence overrides ParseTextoXML.
    const bool cdata = Valor.Texto().contains(QLatin1String("<![CDATA["));
    gerador_.wGrupo(QStringLiteral("Parametro"));
    gerador_.wCampo(TKvTipoCampo::tcStr, {}, QStringLiteral("Nome"), 1, LimiteDoCampo, 1, Nome);
    gerador_.wCampo(Tipo, {}, QStringLiteral("Valor"), 0, LimiteDoCampo, 1, Valor, {}, ParseTextoXML && !cdata);
    gerador_.wGrupo(QStringLiteral("/Parametro"));
}

QString MontarComandoIntegrador(TGerador& gerador, int numeroSessao, const QString& componente, const QString& metodo,
                                const QStringList& parametros)
{
    // The generator outlives the command, so text, alerts and open levels of the previous one must
    // go before the first group is written.
    gerador.ArquivoFormatoXML.clear();
    gerador.ListaDeAlertas.clear();
    gerador.TagNivel.clear();
    gerador.Opcoes.IdentarXML = false;
    TMetodo m(gerador);
    TParametro p(gerador);
    m.GerarMetodo(numeroSessao, componente, metodo);
    for (const QString& linha : parametros) {
        // Splits at the first "=" only: "a=b=c" gives the name "a" and the value "b=c". A line
        // without "=" becomes a name with an empty value.
        const int igual = int(linha.indexOf(QLatin1Char('=')));
        p.GerarParametro(igual < 0 ? linha : linha.left(igual), igual < 0 ? QString() : linha.mid(igual + 1));
    }
    m.FinalizarMetodo();
    return gerador.ArquivoFormatoXML;
}

QString MascararSegredosIntegrador(const QString& texto)
{
    // A name added here must also pass the quick test below, which looks for "odigo" or
    // "validador"; otherwise its value would be returned unmasked.
    static const QString nomes = QStringLiteral("codigoDeAtivacao|novoCodigo|confNovoCodigo|chaveAcessoValidador");
    // The CDATA form is tried first because its content may hold "<", and its lazy match stops at
    // the first end mark. The group captures nothing, so it does not shift the numbers used in the
    // replacements.
    static const QString valor = QStringLiteral("(?:<!\\[CDATA\\[.*?\\]\\]>|[^<]*)");
    static const QRegularExpression parametro(
        QStringLiteral("(<Nome>\\s*(?:%1)\\s*</Nome>\\s*<Valor>)%2(</Valor>)").arg(nomes, valor),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Here group 2 is the element's name, repeated in the closing tag, so the closing tag is group
    // 3, not 2 as in the pattern above. "<novoCodigo>123</novoCodigo>" becomes
    // "<novoCodigo>********</novoCodigo>".
    static const QRegularExpression elemento(QStringLiteral("(<(%1)>)%2(</\\2>)").arg(nomes, valor),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::DotMatchesEverythingOption);
    if (!texto.contains(QLatin1String("odigo"), Qt::CaseInsensitive)
        && !texto.contains(QLatin1String("validador"), Qt::CaseInsensitive))
        return texto; // the usual answer carries none: skip the expressions
    QString r = texto;
    const QString mascara = QString::fromLatin1(MascaraIntegrador);
    r.replace(parametro, QStringLiteral("\\1") + mascara + QStringLiteral("\\2"));
    r.replace(elemento, QStringLiteral("\\1") + mascara + QStringLiteral("\\3"));
    return r;
}

} // namespace kalvo
