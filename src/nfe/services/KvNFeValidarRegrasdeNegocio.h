#pragma once

#include "dfe/codes/KvDFeTipos.h"

#include <QString>

class QDateTime;

// The tax authority's rejection rules checked locally, so the operator sees the authority's
// codes before anything is sent.
namespace kalvo::nfe {

class TNFe;

// One checker per check; it keeps nothing between calls and reads no clock.
class TNFeValidarRegras {
public:
    explicit TNFeValidarRegras(const TNFe& nfe) : NFe(nfe) {}

    const TNFe& NFe; // not owned
    TKvTipoAmbiente Ambiente = TKvTipoAmbiente::taProducao;
    int tpEmis = 1;   // configured emission type, as its document code
    int CodigoUF = 0; // configured state
    QString Erros;    // empty, or the heading with the note's number and one line per violation

    // Runs every rule against the instant given as "now"; true when none failed.
    bool Validar(const QDateTime& Agora);
};

// Adds the rule text of one note to the text of several, unless that text already holds it.
void AcrescentarErrosRegras(QString& erros, const QString& erroDaNota);

} // namespace kalvo::nfe
