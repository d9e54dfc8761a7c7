#pragma once

#include "fiscal/uCertificadoLocal.h"

#include <QDateTime>
#include <QString>

namespace kalvo {

// What the operator is told after a PFX file went into this computer's certificate folder:
// nothing when one of the new certificates is the company's and valid; otherwise why not.
QString AvisoDosCertificadosNovos(const TCertificadosInstalados& aNovos, const QString& aCNPJ, const QDateTime& aAgora);

// Whether the PFX file opens with the password (the folder's files are read with the company's).
bool PfxAbreComSenha(const QString& aArquivo, const QString& aSenha);

} // namespace kalvo
