#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

// The reasons an operator picks before an audited operation, in the order shown.
const QStringList& MotivosDeAuditoria();
// The option that needs a detail.
QString MotivoOutro();

// What keeps the reason dialog open: "Escolha o motivo." with no reason, "Descreva o motivo no
// campo Detalhe." for the other-reason option with a blank detail; empty when it may close.
QString ConferirMotivo(const QString& motivo, const QString& detalhe);
// The reason as recorded: the option, then " - " and the trimmed detail when there is one,
// cut to the column's 255 characters; empty when no reason was chosen.
QString ComporMotivo(const QString& motivo, const QString& detalhe);

inline constexpr int kTamDetalheMotivo = 200;

} // namespace kalvo
