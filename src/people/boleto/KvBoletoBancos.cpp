/*
 * Builds the 25-digit free field of a boleto's barcode from a table of parts and formats the bank
 * numbers that go on the print. LeiauteDe picks the table row for the bank and agreement, and
 * TValores turns the beneficiary's and title's fields into digits of the sizes that row asks for.
 * The barcode and the print take the nosso número through the same normalization, so they show the
 * same digits. The table is constant and no state is kept between calls; input that does not fit
 * ends in an Exception.
 */
#include "people/boleto/KvBoletoBancos.h"

#include "base/Excecoes.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoFebraban.h"

#include <vector>

namespace kalvo {

namespace {

// Where the free field's digits come from.
enum class TFonte {
    Agencia,
    AgenciaDigito, // Sicredi's post
    Conta,
    Carteira,
    CodigoCedente,
    Convenio,
    Modalidade,
    NossoNumero,
    DigitoNossoNumero,
    DacAgenciaConta, // Itaú
    Emissao,         // C6: 3 the bank issues, 4 the client
    ValorPresente,   // Sicredi: 1 with a value, 0 without
    DigitoCampo,     // Sicredi: mod 11 of the 24 digits before it
    Literal,
};

// One run of digits in the free field. The sizes of a row must add up to 25, as in the Banco do
// Brasil row for 7 digits: 6 + 7 + 10 + 2. A literal is appended as written, without padding, so
// its text must be exactly tamanho characters long.
struct TParte {
    TFonte fonte;
    int tamanho;
    const char* literal = "";
};

// A row is found by the family value that Familia returns, so a bank's variants need no row of
// their own and code that switches on tipo handles the family value alone.
struct TLeiaute {
    TKvTipoCobranca tipo;
    int tamanhoConvenio; // Banco do Brasil: the row for an agreement of this size; 0 for any
    std::vector<TParte> partes;
    bool contaNoCampoCedente; // the printed field shows the account, else the beneficiary code
};

// clang-format off
const std::vector<TLeiaute> kLeiautes = {
    {cobBancoC6, 0, {{TFonte::CodigoCedente, 12}, {TFonte::NossoNumero, 10}, {TFonte::Carteira, 2},
                     {TFonte::Emissao, 1}}, false},
    {cobBancoInter, 0, {{TFonte::Agencia, 4}, {TFonte::Carteira, 3}, {TFonte::CodigoCedente, 7},
                        {TFonte::NossoNumero, 11}}, false},
    {cobBTGPactual, 0, {{TFonte::Agencia, 4}, {TFonte::Carteira, 2}, {TFonte::NossoNumero, 11},
                        {TFonte::Conta, 7}, {TFonte::Literal, 1, "0"}}, true},
    {cobBancoDoBrasil, 7, {{TFonte::Literal, 6, "000000"}, {TFonte::Convenio, 7}, {TFonte::NossoNumero, 10},
                           {TFonte::Carteira, 2}}, true},
    {cobBancoDoBrasil, 6, {{TFonte::Convenio, 6}, {TFonte::NossoNumero, 5}, {TFonte::Agencia, 4},
                           {TFonte::Conta, 8}, {TFonte::Carteira, 2}}, true},
    {cobBancoDoBrasil, 4, {{TFonte::Convenio, 4}, {TFonte::NossoNumero, 7}, {TFonte::Agencia, 4},
                           {TFonte::Conta, 8}, {TFonte::Carteira, 2}}, true},
    {cobBancoSicoob, 0, {{TFonte::Carteira, 1}, {TFonte::Agencia, 4}, {TFonte::Modalidade, 2},
                         {TFonte::CodigoCedente, 7}, {TFonte::NossoNumero, 7}, {TFonte::DigitoNossoNumero, 1},
                         {TFonte::Literal, 3, "001"}}, false},
    {cobItau, 0, {{TFonte::Carteira, 3}, {TFonte::NossoNumero, 8}, {TFonte::DigitoNossoNumero, 1},
                  {TFonte::Agencia, 4}, {TFonte::Conta, 5}, {TFonte::DacAgenciaConta, 1},
                  {TFonte::Literal, 3, "000"}}, true},
    {cobSantander, 0, {{TFonte::Literal, 1, "9"}, {TFonte::CodigoCedente, 7}, {TFonte::NossoNumero, 12},
                       {TFonte::DigitoNossoNumero, 1}, {TFonte::Literal, 1, "0"}, {TFonte::Carteira, 3}}, false},
    {cobSicred, 0, {{TFonte::Literal, 1, "1"}, {TFonte::Carteira, 1}, {TFonte::NossoNumero, 8},
                    {TFonte::DigitoNossoNumero, 1}, {TFonte::Agencia, 4}, {TFonte::AgenciaDigito, 2},
                    {TFonte::CodigoCedente, 5}, {TFonte::ValorPresente, 1}, {TFonte::Literal, 1, "0"},
                    {TFonte::DigitoCampo, 1}}, false},
};
// clang-format on

// The three Banco do Brasil values share a layout, and so do the two Sicoob values.
TKvTipoCobranca Familia(TKvTipoCobranca tipo)
{
    switch (tipo) {
    case cobBancoDoBrasilAPI:
    case cobBancoDoBrasilWS:
        return cobBancoDoBrasil;
    case cobBancoob:
        return cobBancoSicoob;
    default:
        return tipo;
    }
}

// Drops punctuation instead of refusing it, so it serves for counting and comparing digits; the
// values that go into the barcode pass through Campo.
QString Digitos(const QString& t)
{
    QString d;
    for (const QChar c : t)
        if (c.isDigit())
            d += c;
    return d;
}

// The field's digits, zeros on the left; a letter or too many digits is refused by name.
QString Campo(const QString& valor, int tamanho, const QString& nome)
{
    const QString t = valor.trimmed();
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            throw Exception(QStringLiteral("%1 só pode ter dígitos no boleto: \"%2\".").arg(nome, t));
    QString d = t;
    // Extra zeros on the left carry no value, so they go before the size is judged: "00123" in 4
    // places becomes "0123", while "12345" in 4 places is refused.
    while (d.size() > tamanho && d.startsWith(u'0'))
        d.remove(0, 1);
    if (d.size() > tamanho)
        throw Exception(QStringLiteral("%1 tem mais de %2 dígitos: \"%3\".").arg(nome).arg(tamanho).arg(t));
    // An empty field is not an error here: it comes out as zeros over the whole size.
    return d.rightJustified(tamanho, u'0');
}

// The reference points into the constant table, so it stays valid after the call. A bank with no
// row, or an agreement size with no row, throws instead of falling back to another layout.
const TLeiaute& LeiauteDe(const TKvBoleto& b)
{
    const TKvTipoCobranca tipo = Familia(b.Banco.TipoCobranca());
    if (tipo == cobNenhum)
        throw Exception(QStringLiteral("Nenhum banco escolhido para o boleto."));
    // The size counts the digits as typed, leading zeros included: "0123456" is a 7-digit
    // agreement, not a 6-digit one.
    const int convenio = int(Digitos(b.Cedente.Convenio.trimmed()).size());
    for (const TLeiaute& l : kLeiautes)
        if (l.tipo == tipo && (l.tamanhoConvenio == 0 || l.tamanhoConvenio == convenio))
            return l;
    if (tipo == cobBancoDoBrasil)
        throw Exception(QStringLiteral("O convênio do Banco do Brasil precisa ter 4, 6 ou 7 dígitos: \"%1\".")
                            .arg(b.Cedente.Convenio.trimmed()));
    throw Exception(QStringLiteral("O %1 não tem boleto montado pelo sistema.").arg(NomeDoBancoImpresso(tipo)));
}

int TamanhoNaTabela(const TLeiaute& l, TFonte fonte)
{
    for (const TParte& p : l.partes)
        if (p.fonte == fonte)
            return p.tamanho;
    return 0;
}

// The digits of each source of the layout, in their sizes.
struct TValores {
    // References only: the boleto, the title and the row must outlive this object, which the
    // callers ensure by creating it on the stack for one call.
    const TKvBoleto& b;
    const TKvTitulo& t;
    const TLeiaute& l;

    QString De(TFonte f, int tamanho) const
    {
        const TKvCedente& c = b.Cedente;
        switch (f) {
        case TFonte::Agencia:
            return Campo(c.Agencia, tamanho, QStringLiteral("A agência do cedente"));
        case TFonte::AgenciaDigito:
            return Campo(c.AgenciaDigito, tamanho, QStringLiteral("O posto (dígito da agência) do cedente"));
        case TFonte::Conta:
            return Campo(c.Conta, tamanho, QStringLiteral("A conta do cedente"));
        case TFonte::Carteira:
            return Campo(t.Carteira, tamanho, QStringLiteral("A carteira"));
        case TFonte::CodigoCedente:
            return Campo(c.CodigoCedente, tamanho, QStringLiteral("O código do cedente"));
        case TFonte::Convenio:
            return Campo(c.Convenio, tamanho, QStringLiteral("O convênio"));
        case TFonte::Modalidade:
            return Campo(c.Modalidade, tamanho, QStringLiteral("A modalidade"));
        case TFonte::NossoNumero:
            return NossoNumero(tamanho);
        case TFonte::DigitoNossoNumero:
            return DigitoNossoNumero();
        case TFonte::DacAgenciaConta:
            // The sizes are fixed at Itaú's 4 and 5 digits because tamanho here is the size of the
            // check digit itself, not of the numbers it covers.
            return QString::number(Modulo10(De(TFonte::Agencia, 4) + De(TFonte::Conta, 5)));
        case TFonte::Emissao:
            return c.ResponEmissao == tbBancoEmite ? QStringLiteral("3") : QStringLiteral("4");
        case TFonte::ValorPresente:
            return t.ValorDocumento.EhZero() ? QStringLiteral("0") : QStringLiteral("1");
        case TFonte::DigitoCampo:
        case TFonte::Literal:
            // CampoLivreDoBanco writes these two itself: the literal needs its table entry and the
            // digit needs the field built so far.
            break;
        }
        return {};
    }

    QString NossoNumero(int tamanho) const
    {
        QString nn = t.NossoNumero.trimmed();
        const TKvTipoCobranca tipo = l.tipo;
        // The Banco do Brasil's agreement may already lead the number.
        if (tipo == cobBancoDoBrasil) {
            const QString conv = Campo(b.Cedente.Convenio, l.tamanhoConvenio, QStringLiteral("O convênio"));
            // With agreement 1234567 and a size of 10, "12345670000000042" has the full 17 digits
            // and is cut to "0000000042". The exact length is required so that a shorter number
            // that merely starts with the same digits is left whole.
            if (nn.size() == conv.size() + tamanho && nn.startsWith(conv))
                nn = nn.mid(conv.size());
        }
        // Sicredi's number is the year, the generation byte and five digits.
        if (tipo == cobSicred && Digitos(nn).size() < 8 && Digitos(nn) == nn) {
            // The year comes from the document date, so number 123 of a 2024 title becomes
            // "24200123". Without that date today's year is used, and the same title would get
            // another number, and another check digit, in the next year. A number already typed
            // with 8 digits skips this step.
            const QDate base = t.DataDocumento.isValid() ? t.DataDocumento : QDate::currentDate();
            nn = base.toString(QStringLiteral("yy")) + u'2' + Campo(nn, 5, QStringLiteral("O nosso número"));
        }
        return Campo(nn, tamanho, QStringLiteral("O nosso número"));
    }

    QString DigitoNossoNumero() const
    {
        // The size comes from the row, not from the caller, so the digit covers the same digits
        // the barcode carries.
        const QString nn = NossoNumero(TamanhoNaTabela(l, TFonte::NossoNumero));
        switch (l.tipo) {
        case cobBancoSicoob: {
            // The weights repeat from the left over agency (4), beneficiary code (10) and number
            // (7). For 0001, 0000000001 and 0000002 the sum is 7 + 1 + 6 = 14, the remainder is 3
            // and the digit is 8. The code takes 10 places here but 7 in the free field.
            static const int pesos[] = {3, 1, 9, 7};
            const QString base =
                De(TFonte::Agencia, 4) + Campo(b.Cedente.CodigoCedente, 10, QStringLiteral("O código do cedente")) + nn;
            int soma = 0;
            for (int i = 0; i < base.size(); ++i)
                soma += (base[i].unicode() - u'0') * pesos[i % 4];
            const int r = soma % 11;
            return QString::number(r <= 1 ? 0 : 11 - r);
        }
        case cobItau: {
            const QString cart = De(TFonte::Carteira, 3);
            // In these portfolios the digit covers just the portfolio and the number; in the
            // others the agency and account come first.
            static const QStringList semConta{"126", "131", "146", "150", "168"};
            const QString base =
                semConta.contains(cart) ? cart + nn : De(TFonte::Agencia, 4) + De(TFonte::Conta, 5) + cart + nn;
            return QString::number(Modulo10(base));
        }
        case cobSantander: {
            // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both
            // become 0; a remainder of 4 gives 7.
            const int r = RestoModulo11(nn);
            return QString::number(r <= 1 ? 0 : 11 - r);
        }
        case cobSicred: {
            const int dv = 11
                           - RestoModulo11(De(TFonte::Agencia, 4) + De(TFonte::AgenciaDigito, 2)
                                           + De(TFonte::CodigoCedente, 5) + nn);
            return QString::number(dv > 9 ? 0 : dv);
        }
        case cobBancoDoBrasil: {
            // The subtraction gives 1 to 11. Ten prints as X and eleven as 0, unlike the other
            // banks here, where ten also becomes 0. The X is harmless to the barcode because no
            // Banco do Brasil row includes this digit.
            const int dv = 11 - RestoModulo11(De(TFonte::Convenio, l.tamanhoConvenio) + nn);
            return dv == 10 ? QStringLiteral("X") : QString::number(dv == 11 ? 0 : dv);
        }
        default:
            // The rows that reach this point have no check digit, neither in their free field nor
            // in their printed number.
            return {};
        }
    }
};

} // namespace

bool BancoMontaBoletoLocal(TKvTipoCobranca tipo)
{
    // No bank chosen also gives true, so a caller gets past this test and meets the refusal in
    // LeiauteDe.
    return tipo != cobBancoCora && tipo != cobBancoAsaas;
}

int TamanhoDoNossoNumero(TKvTipoCobranca tipo, const QString& convenio)
{
    tipo = Familia(tipo);
    const int conv = int(Digitos(convenio.trimmed()).size());
    // An agreement not filled in yet counts as the 7-digit one, which gives 10. Sicredi answers 5
    // although its row holds 8, because NossoNumero adds the year and the generation digit to the
    // sequence.
    for (const TLeiaute& l : kLeiautes)
        if (l.tipo == tipo
            && (l.tamanhoConvenio == 0 || l.tamanhoConvenio == conv || (conv == 0 && l.tamanhoConvenio == 7)))
            return tipo == cobSicred ? 5 : TamanhoNaTabela(l, TFonte::NossoNumero);
    // Unlike LeiauteDe, a bank or agreement size without a row does not throw here; it gets this
    // general size.
    return 10;
}

QString CampoLivreDoBanco(const TKvBoleto& boleto, const TKvTitulo& titulo)
{
    const TLeiaute& l = LeiauteDe(boleto);
    const TValores v{boleto, titulo, l};
    QString campo;
    for (const TParte& p : l.partes) {
        if (p.fonte == TFonte::Literal)
            campo += QString::fromLatin1(p.literal);
        else if (p.fonte == TFonte::DigitoCampo) {
            // This digit covers what has been appended so far, so its part must stay last in the
            // row, after the other 24 digits.
            const int r = RestoModulo11(campo);
            campo += QString::number(r <= 1 ? 0 : 11 - r);
        } else
            campo += v.De(p.fonte, p.tamanho);
    }
    return campo;
}

QString NossoNumeroImpresso(const TKvBoleto& boleto, const TKvTitulo& titulo)
{
    const TLeiaute& l = LeiauteDe(boleto);
    const TValores v{boleto, titulo, l};
    const QString nn = v.NossoNumero(TamanhoNaTabela(l, TFonte::NossoNumero));
    switch (l.tipo) {
    case cobBancoDoBrasil:
        // With a 7-digit agreement the print is 17 digits and no check digit; the 4- and 6-digit
        // agreements add the digit after a hyphen.
        return l.tamanhoConvenio == 7 ? v.De(TFonte::Convenio, 7) + nn
                                      : v.De(TFonte::Convenio, l.tamanhoConvenio) + nn + u'-' + v.DigitoNossoNumero();
    case cobItau:
        return v.De(TFonte::Carteira, 3) + u'/' + nn + u'-' + v.DigitoNossoNumero();
    case cobSicred:
        // The year is set apart from the rest: "24200123" prints as "24/200123-" and its check
        // digit.
        return nn.left(2) + u'/' + nn.mid(2) + u'-' + v.DigitoNossoNumero();
    case cobBancoSicoob:
    case cobSantander:
        return nn + u'-' + v.DigitoNossoNumero();
    case cobBTGPactual:
        return v.De(TFonte::Carteira, 2) + u'/' + nn;
    default:
        return nn;
    }
}

QString CampoCedenteImpresso(const TKvBoleto& boleto, const TKvTitulo& titulo)
{
    const TLeiaute& l = LeiauteDe(boleto);
    const TKvCedente& c = boleto.Cedente;
    // The hyphen appears only when there is a digit to follow it: "1234" and "5" give "1234-5",
    // "1234" alone stays as it is.
    auto comDigito = [](const QString& n, const QString& d) {
        return d.trimmed().isEmpty() ? n.trimmed() : n.trimmed() + u'-' + d.trimmed();
    };
    if (l.tipo == cobSicred)
        return c.Agencia.trimmed() + u'.' + c.AgenciaDigito.trimmed() + u'.' + c.CodigoCedente.trimmed();
    if (l.tipo == cobItau) {
        const TValores v{boleto, titulo, l};
        // The numbers print as typed, but the check digit is computed through Campo, so an account
        // with letters or over 5 significant digits throws here too.
        return c.Agencia.trimmed() + u'/' + c.Conta.trimmed() + u'-' + v.De(TFonte::DacAgenciaConta, 1);
    }
    return comDigito(c.Agencia, c.AgenciaDigito) + QStringLiteral(" / ")
           + (l.contaNoCampoCedente ? comDigito(c.Conta, c.ContaDigito) : c.CodigoCedente.trimmed());
}

QString NumeroDoBancoImpresso(int numero)
{
    const QString n = QString::number(numero).rightJustified(3, u'0');
    // For bank 1 the padded "001" leaves remainder 2, and 11 - 2 gives the 9 of "001-9". Padding
    // to three places keeps the printed width the same for short bank numbers.
    const int dv = 11 - RestoModulo11(n);
    return n + u'-' + (dv == 10 ? QStringLiteral("X") : QString::number(dv == 11 ? 0 : dv));
}

QString NomeDoBancoImpresso(TKvTipoCobranca tipo)
{
    switch (tipo) {
    case cobBancoC6:
        return QStringLiteral("C6 Bank");
    case cobBancoInter:
        return QStringLiteral("Banco Inter");
    case cobBTGPactual:
        return QStringLiteral("BTG Pactual");
    case cobBancoCora:
        return QStringLiteral("Cora");
    case cobBancoAsaas:
        return QStringLiteral("Asaas");
    case cobBancoDoBrasil:
    case cobBancoDoBrasilAPI:
    case cobBancoDoBrasilWS:
        return QStringLiteral("Banco do Brasil");
    case cobBancoob:
    case cobBancoSicoob:
        return QStringLiteral("Sicoob");
    case cobItau:
        return QStringLiteral("Itaú");
    case cobSantander:
        return QStringLiteral("Santander");
    case cobSicred:
        return QStringLiteral("Sicredi");
    case cobNenhum:
        break;
    }
    // Neutral word for messages that name the bank when none is chosen.
    return QStringLiteral("banco");
}

} // namespace kalvo
