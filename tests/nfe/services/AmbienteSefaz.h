#pragma once

// A component set up against the fake tax authority over mutual TLS: the endpoint table
// points every state and service at it, the tests' CA is the only trusted root, nothing is
// saved unless a test asks, and every log line is kept.

#include "ComponenteDeTeste.h"
#include "SefazFalsa.h"

#include "base/Excecoes.h"
#include "nfe/services/KvNFeWebServices.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <exception>

namespace kalvo::nfe::teste {

using kalvo::teste::SefazFalsa;

inline const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

// A status answer document of São Paulo.
inline QString Documento(int cStat, const QString& extra = {})
{
    return QStringLiteral("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP_NFE_PL</verAplic><cStat>%1</cStat><xMotivo>Servico em Operacao</xMotivo>"
                          "<cUF>35</cUF>%2</retConsStatServ>")
        .arg(cStat)
        .arg(extra);
}

struct Ambiente {
    QTemporaryDir dir;
    SefazFalsa sefaz{Certs().servidor.certPem, Certs().servidor.chavePem, Certs().caPem};
    TKvNFe kv;
    QStringList log;
    explicit Ambiente(const QString& extraIni = {}, const QString& linhasDasSecoes = {})
    {
        Configurar(kv, TModeloDF::moNFCe);
        auto& c = kv.Configuracoes();
        c.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        c.Arquivos().SetIniServicos(sefaz.EscreverIniServicos(extraIni, linhasDasSecoes));
        c.Arquivos().SetPathSalvar(dir.path());
        c.Geral().Salvar = false;
        c.WebServices().Salvar = false;
        c.WebServices().SetTimeOut(1500);
        QFile ca(dir.filePath(QStringLiteral("ca.pem")));
        ca.open(QIODevice::WriteOnly);
        ca.write(Certs().caPem);
        ca.close();
        kv.SSLRef().SetArquivoCA(ca.fileName());
        kv.OnGerarLog = [this](const QString& m, bool&) { log << m; };
    }
    TNFeStatusServico& Status() { return kv.WebServices().StatusServico(); }
    // The text of the failure of a status exchange; empty when it did not fail.
    QString Falha()
    {
        return Mensagem([this] { Status().Executar(); });
    }
    template <class F>
    static QString Mensagem(F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
};

} // namespace kalvo::nfe::teste
