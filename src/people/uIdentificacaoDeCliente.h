#pragma once

#include <QString>
#include <memory>

// Finding the customer of a return by CPF/CNPJ or by name, or registering that customer on the
// spot with a full name, a valid CPF and an optional phone. Main thread, on the central
// connection.
namespace kalvo {

class TDados;
namespace db {
class ConsultaDados;
}

class TIdentificacaoDeCliente {
public:
    explicit TIdentificacaoDeCliente(TDados& dados);
    ~TIdentificacaoDeCliente();
    TIdentificacaoDeCliente(const TIdentificacaoDeCliente&) = delete;
    TIdentificacaoDeCliente& operator=(const TIdentificacaoDeCliente&) = delete;

    static QString SoDigitos(const QString& texto);
    // Eleven digits passing both check digits, not all equal.
    static bool CPFValido(const QString& digitos);
    // Eleven digits or more among the text search the document; fewer search the name.
    static bool BuscaPorDocumento(const QString& texto);

    // At most 100 active people, never the default consumer, by name: CODIGO, RAZAO, CNPJ,
    // FONE1. Search failures are not caught.
    void Buscar(const QString& texto);
    bool Buscou() const { return FBuscou; }
    db::ConsultaDados& qryBusca() const;

    enum TDesfecho { deNomeCurto, deCPFInvalido, deExistente, deCadastrado };
    struct TCadastro {
        TDesfecho desfecho;
        qint64 codigo = 0;
        QString nome;
    };
    // An existing CPF (any person, active or not) is reused and nothing is written; otherwise
    // one new PESSOA row is inserted and committed. An insert or commit failure is raised
    // after the write was rolled back.
    TCadastro Cadastrar(const QString& nome, const QString& cpf, const QString& fone);

private:
    TDados& FDados;
    std::unique_ptr<db::ConsultaDados> FBusca;
    bool FBuscou = false;
};

} // namespace kalvo
