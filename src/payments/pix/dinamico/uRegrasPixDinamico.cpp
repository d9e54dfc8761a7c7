/*
 * Checks the typed value of a charge, formats money and builds the lines of the PIX receipt,
 * working only on its arguments and keeping no state.
 */
#include "payments/pix/dinamico/uRegrasPixDinamico.h"

#include "base/TextoBR.h"
#include "printing/posprinter/KvTagProcessor.h"

namespace kalvo::pix {

// Backspace and Enter arrive as characters too, so they must pass or the field could be neither
// corrected nor confirmed.
bool TeclaAceitaNoValor(QChar c)
{
    return c.isDigit() || c == u',' || c == u'.' || c == u'\b' || c == u'\r' || c == u'\n';
}

std::optional<TRecusaDoValor> RecusaDoValor(const QString& texto, Currency restante, Currency& valor)
{
    QString t = texto.trimmed();
    // "1.30" becomes "1,30", while "1.234,56" becomes "1,234,56", whose two commas make it
    // unreadable as a number.
    t.replace(u'.', u',');
    const std::optional<Currency> lido = TentarLerValorBR(t);
    if (!lido)
        return TRecusaDoValor{QStringLiteral("Falta preencher"),
                              QStringLiteral("Valor invalido. Digite um numero como 1,30.")};
    if (*lido <= Currency())
        return TRecusaDoValor{QStringLiteral("Atenção"), QStringLiteral("Valor nao pode ser zero ou negativo.")};
    // The exact remainder passes: with 60,00 left, 60,00 is accepted and 60,01 refused. `valor` is
    // untouched by a refusal.
    if (*lido > restante)
        return TRecusaDoValor{QStringLiteral("Atenção"),
                              QStringLiteral("Valor nao pode ser maior que o restante do PIX.")};
    valor = *lido;
    return std::nullopt;
}

QString MoedaPix(Currency valor)
{
    return FormatFloatBR(QStringLiteral("R$ ,0.00"), valor);
}

QString ValorDoCampoPix(Currency valor)
{
    return FormatFloatBR(QStringLiteral("0.00"), valor);
}

QStringList LinhasDoComprovantePix(const TComprovantePix& c)
{
    // Values that come from data go through EscaparTags; the literal tags around them must stay
    // unescaped to work.
    QStringList l{
        QStringLiteral("<n>") + EscaparTags(c.Fantasia) + QStringLiteral("</n>"),
        QStringLiteral("</linha_simples>"),
        QStringLiteral("<n><ce>COMPROVANTE PIX</ce></n>"),
        c.Quando.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
        (c.ModoOS ? QStringLiteral("OS: ") : QStringLiteral("Venda: ")) + QString::number(c.Codigo)
            + QStringLiteral("<ad><n>") + MoedaPix(c.Valor) + QStringLiteral("</n></ad>"),
        QStringLiteral("PSP: ") + EscaparTags(c.Psp),
        QStringLiteral("TXID: ") + EscaparTags(c.TxId),
    };
    // The line is left out when the provider gave no E2E id.
    if (!c.E2EId.isEmpty())
        l << QStringLiteral("E2E: ") + EscaparTags(c.E2EId);
    l << QStringLiteral("<ce>TRANSACAO AUTORIZADA POR APLICATIVO</ce>") << QStringLiteral("</linha_simples>")
      << EscaparTags(c.Razao) << QStringLiteral("CNPJ: ") + EscaparTags(c.Cnpj) << QStringLiteral("</corte>");
    return l;
}

} // namespace kalvo::pix
