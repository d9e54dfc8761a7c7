#pragma once

#include "admin/update/uAtualizadorVersao.h"

#include <QByteArray>
#include <QString>

namespace kalvo {

// The update service's manifest: the newest version and where its package is.
struct TManifesto {
    bool Lido = false; // read and accepted
    TVersao Versao;
    QString UrlPacote;  // absolute address of the package
    qint64 Tamanho = 0; // exact size in bytes
    QString Sha256;     // 64 lower-case hexadecimal characters
    bool Obrigatoria = false;
    bool Identidade = false; // the package must carry the reseller identity file
    bool Reaplicar = false;  // a package of the installed version may be taken again
    TVersao Minima;          // lowest installed version that may take it
    QString Notas;
};

// The manifest's address from the configured one (trimmed); empty when there is none or it is
// invalid. "…/atualiza", "…/atualiza/" and "…/atualiza/setup.zip" all give "…/atualiza/versao.json".
QString UrlManifesto(const QString& aEndereco);

// Reads a manifest; the package address is resolved against aUrlBase (the manifest's own
// address, or empty). False with the operator's text of the refusal.
bool LerManifesto(const QByteArray& aTexto, const QString& aUrlBase, TManifesto& aManifesto, QString& aErro);

// An address beginning with "http://" or "https://" in either case.
bool EnderecoHttp(const QString& aEndereco);
bool EnderecoHttps(const QString& aEndereco);

} // namespace kalvo
