#pragma once

#include "nfe/model/KvNFeTipos.h"

#include <QString>

// Web-service layouts, the service names the endpoint table lists them under, and the XML
// schemas of their requests.
namespace kalvo::nfe {

// "" for the three address layouts (QR code and key lookup), which have no service.
QString LayOutParaServico(TLayOut layout);
// Without regard to case, first match: "RecepcaoEvento" gives LayNFeCCe. An unknown name
// gives LayNfeRecepcao with `ok` false.
TLayOut ServicoParaLayOut(bool& ok, const QString& servico);

TSchemaNFe LayOutParaSchemaNFe(TLayOut layout); // schErro when the layout has none

// The file-name stem: the member name without "sch" ("consStatServ", "Nfe", "Erro").
QString SchemaNFeParaTexto(TSchemaNFe schema);
// The file-name prefix of an event schema ("e110111" for schcancNFe); "" for the others.
QString SchemaEventoParaTexto(TSchemaNFe schema);

} // namespace kalvo::nfe
