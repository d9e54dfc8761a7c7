#pragma once

// The postal-code service on loopback: it knows the CEPs it is given and answers 404 for any
// other; the server certificate of the test CA, trusted through a PEM file of the test's own.
#include "CertificadosDeTeste.h"
#include "ServidorTls.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

namespace kalvo::teste {

class ServicoCepFalso {
public:
    ServicoCepFalso()
        : servidor(CertificadosDeTeste::Instancia().servidor.certPem,
                   CertificadosDeTeste::Instancia().servidor.chavePem)
    {
        QFile ca(dir.filePath(QStringLiteral("ca.pem")));
        ca.open(QIODevice::WriteOnly);
        ca.write(CertificadosDeTeste::Instancia().caPem);
        arquivoCA = ca.fileName();
        servidor.Responder([this](const PedidoRecebido& p) {
            std::lock_guard<std::mutex> g(trava);
            RespostaRoteirizada r;
            const QByteArray cep = p.caminho.mid(p.caminho.lastIndexOf('/') + 1);
            if (p.caminho.startsWith("/cep/") && conhecidos.contains(cep)) {
                r.corpo = conhecidos.value(cep);
                r.cabecalhos << "Content-Type: application/json";
            } else {
                r.status = 404;
                r.corpo = "{\"erro\": \"CEP nao encontrado\"}";
            }
            return r;
        });
    }
    void Conhecer(const QByteArray& cep, const QByteArray& json)
    {
        std::lock_guard<std::mutex> g(trava);
        conhecidos.insert(cep, json);
    }
    QString Endereco() const { return servidor.url(QStringLiteral("/cep")); }

    QTemporaryDir dir;
    QString arquivoCA;
    ServidorTls servidor;

private:
    std::mutex trava;
    QHash<QByteArray, QByteArray> conhecidos;
};

// Rua Augusta as the service gives it, with a city code that is not the program's.
inline const QByteArray kAugusta =
    R"({"enderecos": [{"cep": "01310100", "tipoLogradouro": "Rua", "logradouro": "Augusta",
        "complemento": "lado ímpar", "bairro": "Consolação", "cidade": "São Paulo", "ibge": "3550309", "uf": "SP"}]})";

} // namespace kalvo::teste
