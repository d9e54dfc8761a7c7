/*
 * Splits the text of layout objects into literal and bracketed parts, and turns database values
 * into printed text. AnalisarTexto walks the text and hands the inside of each pair of brackets to
 * LerExpressao, which tries a function, a page counter, a field and last a variable. Nothing is
 * evaluated here: the parts only record what to look up. FormatarValor is independent of that and
 * picks the format from the value's type and the mask.
 */
#include "platform/report/ExpressaoRelatorio.h"

#include "base/TextoBR.h"
#include "platform/db/Valor.h"
#include "platform/report/LayoutRelatorio.h"

#include <QRegularExpression>

namespace kalvo {

namespace {

[[noreturn]] void Invalida(const QString& expressao, const QString& porque)
{
    throw ERelatorio(QStringLiteral("a expressão [%1] %2").arg(expressao, porque));
}

// <dataset."FIELD"> or dataset."FIELD", the angle brackets optional.
bool LerCampo(QString s, QString& dados, QString& campo)
{
    s = s.trimmed();
    // Only a matching pair is removed; a lone bracket stays and makes the pattern below fail.
    if (s.startsWith(u'<') && s.endsWith(u'>'))
        s = s.mid(1, s.size() - 2).trimmed();
    // The dataset is a plain identifier, while the quoted field may hold anything but a quote.
    // Without a match, dados and campo are left untouched.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\.\"([^\"]+)\"$"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return false;
    dados = m.captured(1);
    campo = m.captured(2);
    return true;
}

TParteTexto LerExpressao(const QString& bruta)
{
    const QString e = bruta.trimmed();
    TParteTexto p;
    if (e.isEmpty())
        Invalida(bruta, QStringLiteral("está vazia"));
    // The pattern must cover the whole expression, so SUM(...)+1 does not match and is refused at
    // the end as unknown.
    static const QRegularExpression funcao(QStringLiteral("^(SUM|COUNT)\\s*\\((.*)\\)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = funcao.match(e);
    if (m.hasMatch()) {
        const QString nome = m.captured(1).toUpper();
        // The split is at each comma, so neither argument may contain one.
        const QStringList args = m.captured(2).split(u',');
        if (nome == u"SUM") {
            p.tipo = TParteTexto::Tipo::Soma;
            // SUM(<frxDBItens."VALOR_ITEM">, DetailData1) gives dados frxDBItens, campo VALOR_ITEM
            // and banda DetailData1. Whether the band exists is not checked here.
            if (args.size() != 2 || !LerCampo(args[0], p.dados, p.campo) || args[1].trimmed().isEmpty())
                Invalida(bruta, QStringLiteral("deve ser SUM(<conjunto.\"CAMPO\">, Banda)"));
            p.banda = args[1].trimmed();
        } else {
            p.tipo = TParteTexto::Tipo::Contagem;
            if (args.size() != 1 || args[0].trimmed().isEmpty())
                Invalida(bruta, QStringLiteral("deve ser COUNT(Banda)"));
            p.banda = args[0].trimmed();
        }
        return p;
    }
    // The variable pattern below does not admit #, so the two page counters are recognised by
    // name.
    if (e.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
        p.tipo = TParteTexto::Tipo::Pagina;
        return p;
    }
    if (e.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
        p.tipo = TParteTexto::Tipo::TotalPaginas;
        return p;
    }
    if (LerCampo(e, p.dados, p.campo)) {
        p.tipo = TParteTexto::Tipo::Campo;
        return p;
    }
    QString v = e;
    if (v.startsWith(u'<') && v.endsWith(u'>'))
        v = v.mid(1, v.size() - 2).trimmed();
    // Only the form of the name is checked; whether such a variable exists is not known here.
    static const QRegularExpression nomeDeVariavel(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!nomeDeVariavel.match(v).hasMatch())
        Invalida(bruta, QStringLiteral("não é um campo, uma variável nem uma função conhecida"));
    p.tipo = TParteTexto::Tipo::Variavel;
    p.variavel = v;
    return p;
}

// A single 0 or # makes the mask numeric; date masks such as dd/MM/yyyy hold neither.
bool MascaraNumerica(const QString& f)
{
    return f.contains(u'0') || f.contains(u'#');
}

} // namespace

std::vector<TParteTexto> AnalisarTexto(const QString& texto)
{
    std::vector<TParteTexto> partes;
    QString literal;
    qsizetype i = 0;
    while (i < texto.size()) {
        const QChar c = texto.at(i);
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // The first closing bracket ends the expression, so brackets do not nest. A closing
        // bracket outside an expression is ordinary text.
        const qsizetype fim = texto.indexOf(u']', i + 1);
        if (fim < 0)
            throw ERelatorio(QStringLiteral("o colchete aberto em \"%1\" não se fecha").arg(texto.mid(i)));
        // The text gathered so far goes in before the expression, which keeps the parts in
        // printing order: "Total: [X] un" gives a literal, a variable and a literal.
        if (!literal.isEmpty()) {
            TParteTexto l;
            l.literal = literal;
            partes.push_back(std::move(l));
            literal.clear();
        }
        partes.push_back(LerExpressao(texto.mid(i + 1, fim - i - 1)));
        i = fim + 1;
    }
    if (!literal.isEmpty()) {
        TParteTexto l;
        l.literal = literal;
        partes.push_back(std::move(l));
    }
    // Empty for an empty text.
    return partes;
}

QString FormatarValor(const db::Valor& valor, const QString& formato)
{
    using T = db::Valor::Tipo;
    // A mask of the wrong kind is ignored rather than applied: a date mask on a decimal still
    // prints as #,##0.00, and a number mask on a date prints the default date.
    const bool numerica = !formato.isEmpty() && MascaraNumerica(formato);
    const bool dataMascara = !formato.isEmpty() && !numerica;
    switch (valor.tipo()) {
    case T::Nulo:
        return {};
    case T::Inteiro:
        return numerica ? FormatFloatBR(formato, Currency::FromInt(valor.comoInteiro()))
                        : QString::number(valor.comoInteiro());
    case T::Decimal:
        return FormatFloatBR(numerica ? formato : QStringLiteral("#,##0.00"), valor.comoMoeda());
    case T::Real:
        return FormatFloatBR(numerica ? formato : QStringLiteral("0.####"), valor.comoReal());
    case T::Data:
        return dataMascara ? valor.comoData().toString(formato) : FormatarData(valor.comoData());
    case T::Hora:
        return valor.comoHora().toString(dataMascara ? formato : QStringLiteral("hh:mm:ss"));
    case T::DataHora:
        return dataMascara ? valor.comoDataHora().toString(formato) : FormatarDataHora(valor.comoDataHora());
    case T::Logico:
        return valor.comoLogico() ? QStringLiteral("S") : QStringLiteral("N");
    // Binary content has no printed form and comes out empty, like a null.
    case T::Bytes:
        return {};
    case T::Texto:
        break;
    }
    return valor.comoTexto();
}

} // namespace kalvo
