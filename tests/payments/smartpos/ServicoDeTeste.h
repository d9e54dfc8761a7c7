#pragma once

// The smart-POS card service on 127.0.0.1 over TLS, with the test CA written to a file the
// client trusts.

#include "CertificadosDeTeste.h"
#include "ServidorTls.h"

#include <QFile>
#include <QTemporaryDir>

namespace kalvo::teste {

struct ServicoDeTeste {
    ServidorTls servidor{CertificadosDeTeste::Instancia().servidor.certPem,
                         CertificadosDeTeste::Instancia().servidor.chavePem};
    QTemporaryDir pasta;
    QString ca = Gravar(QStringLiteral("ca.pem"), CertificadosDeTeste::Instancia().caPem);

    QString Gravar(const QString& nome, const QByteArray& conteudo)
    {
        QFile f(pasta.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(conteudo);
        return f.fileName();
    }
    void Json(const QByteArray& corpo, int status = 200)
    {
        RespostaRoteirizada r;
        r.status = status;
        r.corpo = corpo;
        r.cabecalhos << "Content-Type: application/json";
        servidor.Roteirizar(r);
    }
};

} // namespace kalvo::teste
