/*
 * Writes fiscal XML straight into a string and, when a layout is loaded, fills a second,
 * "|"-separated text rendering from the same calls. wGrupo opens and closes groups and must come
 * before the fields of its group, since it sets the level that gtCampo writes to. The document
 * methods end in wCampo, and wAlerta collects problems with the values. After the last field
 * gtAjustarRegistros finishes the text, and SalvarArquivo stores one of the two.
 */
#include "dfe/xml/dfeGerador.h"

#include "base/Arquivos.h"
#include "base/TextoBR.h"
#include "dfe/codes/KvValidador.h"
#include "dfe/xml/KvXmlBase.h"

#include <QRegularExpression>

namespace kalvo {

namespace {

const QString NenhumValor = QStringLiteral("Nenhum valor informado");
const QString ConteudoInvalido = QStringLiteral("Conteúdo inválido");
const QString CRLF = QStringLiteral("\r\n");

// Matches by beginning, so "det" in the list also catches "detPag". Empty parts are skipped
// because every tag starts with an empty string.
bool ComecaComAlgum(const QString& tag, const QString& lista)
{
    for (const QString& inicio : lista.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (tag.startsWith(inicio))
            return true;
    return false;
}

QString Escapar(QString t)
{
    // "&" has to go first; replaced later, it would turn "&lt;" into "&amp;lt;".
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    t.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    t.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return t;
}

QString Digitos(const QString& t)
{
    QString r;
    for (QChar c : t.trimmed())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

// Kinds this writer has no text for: nothing is written for them.
bool SemTextoAqui(TKvTipoCampo tipo)
{
    return tipo == TKvTipoCampo::tcBool || tipo == TKvTipoCampo::tcDatUSA || tipo == TKvTipoCampo::tcDatBol;
}

} // namespace

QString TGerador::Identacao() const
{
    // A size of 2 at level 3 gives 6 blanks; a negative level gives none.
    return QString(qMax(0, Opcoes.TamanhoIdentacao * Opcoes.NivelIdentacao), QLatin1Char(' '));
}

void TGerador::wGrupo(const QString& TAG, const QString& ID, bool Identar)
{
    const bool fecha = TAG.startsWith(QLatin1Char('/'));
    // The prefix goes after the slash: with "ns2:", "/det" becomes "/ns2:det".
    const QString tag = fecha ? QLatin1Char('/') + Prefixo + TAG.mid(1) : Prefixo + TAG;
    // Has to run before the gtCampo call below, which writes into the lines added here.
    gtNivel(ID);

    // An attribute's value also goes to the text rendering.
    static const QRegularExpression atributo(QStringLiteral("= ?\""));
    // In infNFe Id="NFe1" the blank is at 6, "=" at 9 and the quotes at 10 and 15, which gives the
    // name Id and the value NFe1. Only the first attribute is taken.
    if (TAG.contains(atributo)) {
        const int aspa1 = TAG.indexOf(QLatin1Char('"'));
        const int aspa2 = TAG.indexOf(QLatin1Char('"'), aspa1 + 1);
        const int branco = TAG.indexOf(QLatin1Char(' '));
        const int igual = TAG.indexOf(QLatin1Char('='));
        if (aspa2 > aspa1 && branco >= 0 && igual > branco)
            gtCampo(TAG.mid(branco + 1, igual - branco - 1).trimmed(), TAG.mid(aspa1 + 1, aspa2 - aspa1 - 1));
    }

    // TagNivel is the path of groups that alerts print for %TAGNIVEL%.
    if (!ComecaComAlgum(TAG, IgnorarTagNivel)) {
        if (!fecha) {
            TagNivel += QLatin1Char('<') + TAG + QLatin1Char('>');
        } else if (TAG.mid(1).startsWith(QLatin1String("det"))) {
            // Searched without ">" so that an opening tag with attributes is found too; everything
            // from there on leaves the path.
            const int det = TagNivel.indexOf(QLatin1String("<det"));
            if (det >= 0)
                TagNivel.truncate(det);
        } else {
            const QString aberta = QLatin1Char('<') + TAG.mid(1) + QLatin1Char('>');
            const int pos = TagNivel.indexOf(aberta);
            if (pos >= 0)
                TagNivel.remove(pos, aberta.size());
        }
    }

    // The level drops before a closing tag is written and rises after an opening one, so both
    // stand in the same column.
    if (Identar && fecha)
        --Opcoes.NivelIdentacao;
    if (Identar && ComecaComAlgum(TAG, IgnorarTagIdentacao))
        --Opcoes.NivelIdentacao;
    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += Identacao() + QLatin1Char('<') + tag + QLatin1Char('>') + CRLF;
    else
        ArquivoFormatoXML += QLatin1Char('<') + tag + QLatin1Char('>');
    if (Identar && !fecha)
        ++Opcoes.NivelIdentacao;
}

void TGerador::wCampo(TKvTipoCampo Tipo, const QString& ID, const QString& TAG, int min, int max, int ocorrencias,
                      const TKvValor& valor, const QString& Descricao, bool ParseTextoXML, const QString& Atributo)
{
    if (ocorrencias < 0)
        return;
    const QString id = ID.trimmed();
    const QString atr = Atributo.trimmed();
    const QString tag = Prefixo + TAG.trimmed();
    // The decimal point counts in the sizes.
    const int casas = CasasDoTipo(Tipo);
    if (casas >= 0 && !Opcoes.SuprimirDecimais) {
        ++min;
        ++max;
    }
    TKvTextoCampo campo;
    // A kind without text here thus counts as empty, and is reported when the field is required
    // and min is above 0.
    campo.vazio = true;
    if (!SemTextoAqui(Tipo))
        campo = TextoDoCampo(Tipo, valor, min, ocorrencias, Opcoes.DecimalChar, Opcoes.SuprimirDecimais);
    const QString& conteudo = campo.texto;
    if (Tipo == TKvTipoCampo::tcEsp && !TemSoDigitos(conteudo))
        wAlerta(id, tag, Descricao, ConteudoInvalido);
    if (campo.casasAlem)
        wAlerta(id, tag, Descricao, QStringLiteral("Numero máximo de casas decimais permitidas ") + QString::number(casas));

    // Too long replaces the earlier alerts of this block, and the value is added in brackets
    // unless it is empty.
    QString alerta;
    if (ocorrencias == 1 && campo.vazio && min > 0)
        alerta = NenhumValor;
    else if (!conteudo.isEmpty() && conteudo.size() < min)
        alerta = QStringLiteral("Tamanho menor que o mínimo permitido");
    if (conteudo.size() > max)
        alerta = QStringLiteral("Tamanho maior que o máximo permitido");
    if (!alerta.isEmpty() && alerta != NenhumValor && !campo.vazio)
        alerta += QStringLiteral(" [") + valor.Texto() + QLatin1Char(']');
    wAlerta(id, tag, Descricao, alerta);

    if (Opcoes.SomenteValidar)
        return;
    // The text rendering gets the value before the XML treatment and escaping. An empty value is
    // passed on too, so that its place is cleared.
    gtCampo(tag, campo.vazio ? QString() : conteudo);
    const QString abertura = atr.isEmpty() ? tag : tag + QLatin1Char(' ') + atr;
    // A required field without a value still gets its empty element; an optional one falls through
    // to the next return.
    if (campo.vazio && ocorrencias == 1) {
        if (Opcoes.IdentarXML) {
            ArquivoFormatoXML += Identacao()
                + (Opcoes.TagVaziaNoFormatoResumido ? QLatin1Char('<') + tag + QStringLiteral("/>")
                                                    : QLatin1Char('<') + tag + QStringLiteral("></") + tag + QLatin1Char('>'))
                + CRLF;
        } else {
            ArquivoFormatoXML += Opcoes.TagVaziaNoFormatoResumido
                ? QLatin1Char('<') + abertura + QStringLiteral("/>")
                : QLatin1Char('<') + abertura + QStringLiteral("></") + tag + QLatin1Char('>');
        }
        return;
    }
    if (campo.vazio)
        return;
    // Escaping comes last, so the treatment works on plain characters. With ParseTextoXML false
    // the text goes in as it is, and the caller must pass valid XML content.
    const QString texto = ParseTextoXML
        ? Escapar(ProcessarConteudoXml(Opcoes.RetirarEspacos, conteudo, Opcoes.RetirarAcentos, true, Opcoes.QuebraLinha))
        : conteudo;
    const QString elemento = QLatin1Char('<') + abertura + QLatin1Char('>') + texto + QStringLiteral("</") + tag + QLatin1Char('>');
    ArquivoFormatoXML += Opcoes.IdentarXML ? Identacao() + elemento + CRLF : elemento;
}

// The minimum of 0 keeps wCampo from reporting short numbers; the flags from PrepararCNPJCPF do it
// instead.
void TGerador::wCampoCNPJCPF(const QString& ID1, const QString& ID2, const QString& CNPJCPF, bool obrigatorio,
                             bool PreencheZeros)
{
    const TKvCampoCNPJCPF campo = PrepararCNPJCPF(Digitos(CNPJCPF), obrigatorio, PreencheZeros);
    const QString& id = campo.ehCNPJ ? ID1 : ID2;
    const QString tag = campo.ehCNPJ ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
    wCampo(TKvTipoCampo::tcStr, id, tag, 0, campo.ehCNPJ ? 14 : 11, obrigatorio ? 1 : 0, campo.numero);
    if (campo.informado && campo.digitosInvalidos)
        wAlerta(id, tag, tag, ConteudoInvalido);
    if (campo.tamanhoInvalido)
        wAlerta(ID1 + QLatin1Char('-') + ID2, QStringLiteral("CNPJ-CPF"), QStringLiteral("CNPJ/CPF"), ConteudoInvalido);
}

void TGerador::wDocumento(const QString& ID, const QString& TAG, const QString& numero, int tamanho, int cPais,
                          bool obrigatorio, const QString& descricao)
{
    // Occurrence 1 with both sizes 0 writes an empty element and raises no alert.
    if (cPais != 1058) {
        wCampo(TKvTipoCampo::tcStr, ID, TAG, 0, 0, 1, QString());
        return;
    }
    const QString digitos = Digitos(numero);
    wCampo(TKvTipoCampo::tcEsp, ID, TAG, tamanho, tamanho, obrigatorio ? 1 : 0, digitos, descricao);
    // tamanho also picks the check: 14 means CNPJ, any other value CPF. The result is a message,
    // empty when the number passes.
    const QString erro = tamanho == 14 ? TKvValidador::ValidarCNPJ(digitos) : TKvValidador::ValidarCPF(digitos);
    if (!digitos.isEmpty() && !erro.isEmpty())
        wAlerta(ID, TAG, descricao, ConteudoInvalido);
}

void TGerador::wCampoCNPJ(const QString& ID, const QString& CNPJ, int cPais, bool obrigatorio)
{
    wDocumento(ID, QStringLiteral("CNPJ"), CNPJ, 14, cPais, obrigatorio, QStringLiteral("CNPJ(MF)"));
}

void TGerador::wCampoCPF(const QString& ID, const QString& CPF, int cPais, bool obrigatorio)
{
    wDocumento(ID, QStringLiteral("CPF"), CPF, 11, cPais, obrigatorio, QStringLiteral("CPF"));
}

void TGerador::wAlerta(const QString& ID, const QString& TAG, const QString& Descricao, const QString& Alerta)
{
    if (Alerta.trimmed().isEmpty())
        return;
    ListaDeAlertas << MontarAlerta(Opcoes.FormatoAlerta, {{"%TAGNIVEL%", TagNivel}, {"%TAG%", TAG}, {"%ID%", ID},
                                                         {"%MSG%", Alerta}, {"%DESCRICAO%", Descricao.trimmed()}});
}

void TGerador::gtNivel(const QString& ID)
{
    if (LayoutArquivoTXT.isEmpty())
        return;
    // Tells gtCampo which lines the coming fields belong to.
    IDNivel = ID.toUpper();
    const QString marca = QLatin1Char('<') + ID + QLatin1Char('>');
    for (const QString& linha : LayoutArquivoTXT)
        if (linha.contains(marca))
            ArquivoFormatoTXT += linha + QLatin1Char('\r');
}

void TGerador::gtCampo(const QString& Tag, const QString& ConteudoProcessado)
{
    if (LayoutArquivoTXT.isEmpty())
        return;
    const QString marca = QLatin1Char('<') + IDNivel + QLatin1Char('>');
    const QString lugar = QLatin1Char('|') + Tag.toUpper() + QChar(0x00A8);
    QStringList linhas = ArquivoFormatoTXT.split(QLatin1Char('\r'));
    for (QString& linha : linhas) {
        // A filled place loses its 0xA8 mark and no longer matches, so when a group repeats, the
        // value goes to the newly added line and the filled one is left alone.
        const int pos = linha.contains(marca) ? linha.indexOf(lugar) : -1;
        if (pos >= 0)
            linha.replace(pos, lugar.size(), QLatin1Char('|') + ConteudoProcessado);
    }
    ArquivoFormatoTXT = linhas.join(QLatin1Char('\r'));
}

void TGerador::gtAjustarRegistros(const QString& ID)
{
    static const QRegularExpression lugarVazio(QStringLiteral("\\|[^|\\x{00A8}]*\\x{00A8}"));
    QStringList resultado;
    for (QString linha : ArquivoFormatoTXT.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
        // Compared before ^ID^ and the places are replaced, while an untouched line still equals
        // its layout line. Lines that have no places are kept.
        if (LayoutArquivoTXT.contains(linha) && linha.contains(QChar(0x00A8)))
            continue; // a record no field was written into
        linha.replace(QStringLiteral("^ID^"), ID);
        // A place still unfilled shrinks to its "|", so the columns after it keep their positions.
        linha.replace(lugarVazio, QStringLiteral("|"));
        const int fim = linha.indexOf(QLatin1Char('>'));
        resultado << linha.mid(fim + 1).trimmed();
    }
    ArquivoFormatoTXT = resultado.join(QLatin1Char('\r'));
}

// Any format but fgXML stores the text rendering; both are written as UTF-8.
bool TGerador::SalvarArquivo(const QString& CaminhoArquivo, TFormatoGravacao FormatoGravacao)
{
    const QString& texto = FormatoGravacao == TFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
    SubstituirArquivo(CaminhoArquivo, texto.toUtf8());
    return true;
}

} // namespace kalvo
