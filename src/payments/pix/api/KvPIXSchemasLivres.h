#pragma once

// The recurrence, recurring-charge and webhook records: the program neither fills nor reads
// them, so each keeps its JSON as written and as answered.

#include "payments/pix/api/KvPIXSchemaLivre.h"

namespace kalvo::pix {

using TKvPIXRecSolicitada = TKvPIXSchemaLivre;
using TKvPIXRecGerada = TKvPIXSchemaLivre;
using TKvPIXRecRevisada = TKvPIXSchemaLivre;
using TKvPIXRecCompleta = TKvPIXSchemaLivre;
using TKvPIXRecsConsultadas = TKvPIXSchemaLivre;
using TKvPIXSolicitacaoRecSolicitada = TKvPIXSchemaLivre;
using TKvPIXSolicitacaoRecCompleta = TKvPIXSchemaLivre;
using TKvPIXSolicitacaoRecRevisada = TKvPIXSchemaLivre;
using TKvPIXCobRSolicitada = TKvPIXSchemaLivre;
using TKvPIXCobRGerada = TKvPIXSchemaLivre;
using TKvPIXCobRRevisada = TKvPIXSchemaLivre;
using TKvPIXCobRCompleta = TKvPIXSchemaLivre;
using TKvPIXCobsRConsultadas = TKvPIXSchemaLivre;
using TKvPIXWebhookRequest = TKvPIXSchemaLivre;
using TKvPIXWebhookResponse = TKvPIXSchemaLivre;
using TKvPIXWebhookCobResponse = TKvPIXSchemaLivre;
using TKvPIXWebhookConsultados = TKvPIXSchemaLivre;

} // namespace kalvo::pix
