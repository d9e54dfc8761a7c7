/*
 * Holds the fixed reasons for an audited operation, checks the operator's choice and joins it with
 * the detail into the text to record.
 */
#include "register/audit/uMotivosAuditoria.h"

#include "register/audit/uAuditoriaKalvo.h"

namespace kalvo {

const QStringList& MotivosDeAuditoria()
{
    // The free-text option must stay last, because MotivoOutro takes the last entry as the one
    // that needs a detail.
    static const QStringList motivos = {
        QStringLiteral("Cliente desistiu da compra"),
        QStringLiteral("Erro de digitação do operador"),
        QStringLiteral("Item ou produto trocado"),
        QStringLiteral("Quantidade incorreta"),
        QStringLiteral("Preço incorreto"),
        QStringLiteral("Cupom ou venda de teste"),
        QStringLiteral("Cliente sem saldo / desistiu no pagamento"),
        QStringLiteral("Outro (especificar no detalhe)"),
    };
    return motivos;
}

QString MotivoOutro()
{
    return MotivosDeAuditoria().last();
}

QString ConferirMotivo(const QString& motivo, const QString& detalhe)
{
    if (motivo.isEmpty())
        return QStringLiteral("Escolha o motivo.");
    if (motivo.compare(MotivoOutro(), Qt::CaseInsensitive) == 0 && detalhe.trimmed().isEmpty())
        return QStringLiteral("Descreva o motivo no campo Detalhe.");
    return QString();
}

QString ComporMotivo(const QString& motivo, const QString& detalhe)
{
    if (motivo.isEmpty())
        return QString();
    const QString d = detalhe.trimmed();
    // The cut comes after joining, so an overlong text loses the end of the detail and keeps the
    // option.
    return (d.isEmpty() ? motivo : motivo + QStringLiteral(" - ") + d).left(kTamMotivoAuditoria);
}

} // namespace kalvo
