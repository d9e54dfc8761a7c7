#pragma once

// A component and a fake provider for the bank clients: every host of the address table
// points at the fake under a path of its own ("/secao-chave"), the test CA is trusted, the clock
// is the test's and every log line is kept.

#include "base/Programa.h"
#include "payments/pix/providers/KvPIXPSPEnderecos.h"
#include "payments/pix/psp/KvPSPCertificate.h"
#include "payments/pix/psp/KvPixCD.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "CertificadosDeTeste.h"
#include "PspFalso.h"

namespace kalvo::pix::teste {

struct ProvedorDeTeste {
    QDateTime agora = QDateTime(QDate(2026, 1, 10), QTime(10, 0));
    QStringList log;
    QTemporaryDir dir;
    kalvo::teste::PspFalso psp;
    TKvPixCD cd;

    explicit ProvedorDeTeste(bool exigirCertificado = false, const QString& chavePortalBB = {})
        : psp(exigirCertificado)
    {
        cd.ArquivoCA = Gravar(QStringLiteral("ca.pem"), CertificadosDeTeste::Instancia().caPem);
        cd.TimeOut = 5000;
        cd.NivelLog = 4;
        cd.Agora = [this] { return agora; };
        cd.QuandoGravarLog = [this](const QString& l, bool&) { log << l; };
        cd.DadosAutomacao().CNPJSoftwareHouse = QStringLiteral("12345678000195");
        EscreverTabela(chavePortalBB);
        DefinirPastaDoPrograma(dir.path());
    }
    ~ProvedorDeTeste() { DefinirPastaDoPrograma({}); }

    // "/bancodobrasil-oauth-producao" for "BancoDoBrasil/OAuth.Producao".
    static QByteArray Prefixo(const QString& secaoEChave)
    {
        QString p = secaoEChave.toLower();
        p.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
        return '/' + p.toUtf8();
    }

    void EscreverTabela(const QString& chavePortalBB)
    {
        QString texto;
        QString secao;
        for (const QString& e : EnderecosDaTabelaPSP()) {
            const QString s = e.section(QLatin1Char('/'), 0, 0);
            if (s != secao) {
                texto += QStringLiteral("\n[%1]\n").arg(s);
                secao = s;
                if (s == QLatin1String("BancoDoBrasil"))
                    texto += QStringLiteral("ChaveAplicacaoPortalTestes=%1\n").arg(chavePortalBB);
            }
            texto += e.section(QLatin1Char('/'), 1) + QLatin1Char('=') + psp.url(QString::fromUtf8(Prefixo(e)))
                   + QLatin1Char('\n');
        }
        Gravar(NomeDaTabelaDeEnderecosPSP(), texto.toUtf8());
    }

    QString Gravar(const QString& nome, const QByteArray& dados)
    {
        QFile f(dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(dados);
        return f.fileName();
    }

    void Ligar(TKvPSPCertificate& cliente, const QString& id = QStringLiteral("id-1"),
               const QString& segredo = QStringLiteral("segredo-1"))
    {
        cliente.SetKvPixCD(&cd);
        cliente.SetClientID(id);
        cliente.SetClientSecret(segredo);
    }

    static kalvo::teste::RotaDeToken Credenciais(const QByteArray& id = "id-1", const QByteArray& segredo = "segredo-1")
    {
        kalvo::teste::RotaDeToken r;
        r.clientId = id;
        r.clientSecret = segredo;
        return r;
    }

    // The log as one text, to search for what must never be there.
    QString Log() const { return log.join(QLatin1Char('\n')); }
};

// The name=value pairs of a form body, decoded, in order.
inline QList<QPair<QString, QString>> Formulario(const QByteArray& corpo)
{
    return QUrlQuery(QString::fromUtf8(corpo)).queryItems(QUrl::FullyDecoded);
}

} // namespace kalvo::pix::teste
