#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// The public CNPJ registry: the company's registration data for the person and carrier
// registries. GET <[Cnpj] Endereco of Instalacao.ini>/<14 letters or digits>, answered in JSON.
namespace kalvo {

struct TPessoa {
    QString razao;
    QString fantasia;
    QString logradouro; // street type, a blank and the street
    QString numero;
    QString bairro;
    QString municipio;
    QString uf;
    QString cep;
    QString email;
    QString complemento;
    QString situacao;
    QString tipo; // head office or branch
    QString porte;
    QString cnae;
    QString ibge;
    QString telefone;
    QString socioAdministrador; // every partner's name, joined by ", "
};

void LimparPessoa(TPessoa& pessoa);

// An HTTP status and the body into the record; `erro` is the operator's text, empty on success.
// A body that is not a JSON object, or a member that cannot be read as text, is unreadable.
void InterpretarRespostaCNPJ(int status, const QByteArray& conteudo, TPessoa& pessoa, QString& erro);

class TDMRotinas {
public:
    // The service's address from the installation file of the program folder.
    TDMRotinas();
    ~TDMRotinas();
    TDMRotinas(const TDMRotinas&) = delete;
    TDMRotinas& operator=(const TDMRotinas&) = delete;

    QString Endereco() const;
    void SetEndereco(const QString& valor);
    // The trusted roots of the service (PEM file); empty: the system's.
    void SetArquivoCA(const QString& valor);
    void SetTimeOut(int milissegundos);

    // The CNPJ without punctuation. Fills Pessoa; raises with the operator's text on failure
    // (Pessoa then holds what the failed answer filled).
    void BuscaCNPJ(const QString& cnpj);

    TPessoa Pessoa;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The module of the start-up, created in its slot and kept until exit; nullptr outside it.
extern TDMRotinas* DMRotinas;
void CriarDMRotinas();
void LiberarDMRotinas() noexcept;

} // namespace kalvo
