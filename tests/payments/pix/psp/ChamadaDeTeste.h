#pragma once

// A component, a test client and a fake provider wired together, with the test CA trusted, a
// clock the test moves and every log line kept.

#include "payments/pix/psp/KvPixCD.h"

#include <QFile>
#include <QTemporaryDir>

#include "CertificadosDeTeste.h"
#include "ClientePspDeTeste.h"
#include "PspFalso.h"

namespace kalvo::pix::teste {

struct ChamadaDeTeste {
    // Before the component: the client still logs while it is freed.
    QDateTime agora = QDateTime(QDate(2026, 1, 10), QTime(10, 0));
    QStringList log;
    QTemporaryDir dir;
    kalvo::teste::PspFalso psp;
    TKvPixCD cd;
    ClientePspDeTeste cliente;

    explicit ChamadaDeTeste(bool exigirCertificado = false) : psp(exigirCertificado)
    {
        QFile ca(dir.filePath(QStringLiteral("ca.pem")));
        ca.open(QIODevice::WriteOnly);
        ca.write(CertificadosDeTeste::Instancia().caPem);
        ca.close();
        cd.ArquivoCA = ca.fileName();
        cd.TimeOut = 5000;
        cd.NivelLog = 4;
        cd.Agora = [this] { return agora; };
        cd.QuandoGravarLog = [this](const QString& l, bool&) { log << l; };
        cliente.base = psp.url();
        cliente.SetKvPixCD(&cd);
        cliente.SetClientID(QStringLiteral("id-1"));
        cliente.SetClientSecret(QStringLiteral("segredo-1"));
        psp.Token("/oauth/token", Credenciais("id-1", "segredo-1"));
    }
    static kalvo::teste::RotaDeToken Credenciais(const QByteArray& id, const QByteArray& segredo)
    {
        kalvo::teste::RotaDeToken r;
        r.clientId = id;
        r.clientSecret = segredo;
        return r;
    }
    // The requests to the API, token requests left out.
    QList<kalvo::teste::PedidoRecebido> Chamadas() const
    {
        QList<kalvo::teste::PedidoRecebido> r;
        for (const auto& p : psp.Pedidos())
            if (!p.caminho.startsWith("/oauth"))
                r << p;
        return r;
    }
};

} // namespace kalvo::pix::teste
