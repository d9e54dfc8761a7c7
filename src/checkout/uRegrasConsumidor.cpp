/*
 * Decides whether the consumer document of a sale is acceptable. The typed text is reduced to its
 * digits; without any, the total is tested against the state's limit, otherwise the length picks
 * the validator.
 */
#include "checkout/uRegrasConsumidor.h"

#include "dfe/codes/KvValidador.h"

namespace kalvo {

Currency LimiteConsumidorSemIdentificacao(const QString& uf)
{
    // A blank or unknown state gets the higher limit.
    return Currency::FromInt(uf.trimmed().compare(u"PE", Qt::CaseInsensitive) == 0 ? 5000 : 10000);
}

bool ExigeIdentificacaoConsumidor(const QString& uf, Currency valor)
{
    return valor > LimiteConsumidorSemIdentificacao(uf);
}

QString ConferirDocumentoDoConsumidor(const QString& cpfNota, const QString& uf, Currency total)
{
    QString digitos;
    for (const QChar c : cpfNota)
        if (c.isDigit())
            digitos += c;
    // Eleven zeros must be caught here, before the CPF check below would receive them.
    if (digitos.isEmpty() || digitos == u"00000000000") {
        if (!ExigeIdentificacaoConsumidor(uf, total))
            return {};
        return QStringLiteral("Informe o CPF/CNPJ do consumidor: acima de R$ %1 o estado %2 não autoriza a NFC-e sem "
                              "identificação.")
            .arg(LimiteConsumidorSemIdentificacao(uf).ToString(2), uf.trimmed());
    }
    // A typed document is validated whatever the total, so a wrong one is refused even below the
    // limit.
    if (digitos.size() == 11)
        return TKvValidador::ValidarCPF(digitos);
    if (digitos.size() == 14)
        return TKvValidador::ValidarCNPJ(digitos);
    return QStringLiteral("Tamanho do CPF/CNPJ Inválido!");
}

} // namespace kalvo
