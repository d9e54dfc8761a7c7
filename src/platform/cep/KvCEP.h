#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The postal-code lookup: one JSON service over HTTPS, at Instalacao.ini [Cep] Endereco.
//   GET <Endereco>/<8 digits>  ->  {"enderecos": [{"cep", "tipoLogradouro", "logradouro",
//   "complemento", "bairro", "cidade", "ibge", "uf"}]}; 404 or an empty list: no address.
namespace kalvo {

class TDFeSSL;

struct TKvEndereco {
    QString CEP;
    QString Tipo_Logradouro; // "RUA", "AVENIDA"...
    QString Logradouro;
    QString Complemento;
    QString Bairro;
    QString Municipio;
    QString IBGE_Municipio; // the service's city code, as text
    QString UF;
};

class TKvCEP {
public:
    // The service's address from the installation file of the program folder.
    TKvCEP();
    ~TKvCEP();
    TKvCEP(const TKvCEP&) = delete;
    TKvCEP& operator=(const TKvCEP&) = delete;

    QString Endereco() const;
    void SetEndereco(const QString& valor);
    // The trusted roots of the service (PEM file); empty: the system's.
    void SetArquivoCA(const QString& valor);
    void SetTimeOut(int milissegundos);

    // Asks the service; the addresses found stay in Enderecos and OnBuscaEfetuada runs (also
    // when none was found). Raises with the operator's text when the lookup could not be made.
    int BuscarPorCEP(const QString& cep);
    const QList<TKvEndereco>& Enderecos() const;

    std::function<void(TKvCEP& sender)> OnBuscaEfetuada;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The addresses of one answer of the service; raises on a body that is not its JSON.
QList<TKvEndereco> LerRespostaCEP(const QByteArray& corpo);

} // namespace kalvo
