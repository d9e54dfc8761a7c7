/*
 * One base class holds all the fields, with public getters and protected setters, and lists them
 * in a single table. The derived classes add no data: they make setters public through
 * using-declarations, so the type of a record decides what callers may fill in. Through a base
 * reference the fields can be read and copied as a whole, but not set one by one.
 */
#pragma once

// The debtor and receiver of a charge: nine texts, each written only when set. The classes
// publish different subsets; the setters check documents, e-mail, state and postal code.

#include "payments/pix/api/KvPIXBase.h"

namespace kalvo::pix {

// A CPF or CNPJ reduced to its letters and digits, upper-cased, and checked when not empty;
// a refusal raises the validator's message.
QString DocumentoConferidoPIX(const QString& valor, bool ehCNPJ);

class TKvPIXDevedorRecebedorBase : public TKvPIXSchema {
public:
    explicit TKvPIXDevedorRecebedorBase(const QString& ObjectName);

    const QString& cnpj() const { return cnpj_; }
    const QString& cpf() const { return cpf_; }
    const QString& nome() const { return nome_; }
    const QString& nomeFantasia() const { return nomeFantasia_; }
    const QString& email() const { return email_; }
    const QString& logradouro() const { return logradouro_; }
    const QString& cidade() const { return cidade_; }
    const QString& cep() const { return cep_; }
    const QString& uf() const { return uf_; }

    // Takes the base type, so a debtor can be copied from a receiver and the reverse.
    void Assign(const TKvPIXDevedorRecebedorBase& Source) { CopiarCampos(Source); }

protected:
    void Setcnpj(const QString& valor);
    void Setcpf(const QString& valor);
    // A longer text is cut without an error: 250 UTF-16 units keep the first 200. The other free
    // texts below follow the same rule.
    void Setnome(const QString& valor) { nome_ = valor.left(200); }
    void SetnomeFantasia(const QString& valor) { nomeFantasia_ = valor.left(200); }
    void Setemail(const QString& valor);
    void Setlogradouro(const QString& valor) { logradouro_ = valor.left(200); }
    void Setcidade(const QString& valor) { cidade_ = valor.left(200); }
    void Setcep(const QString& valor);
    void Setuf(const QString& valor);

    TKvPIXCampos Campos() override;

private:
    QString cnpj_, cpf_, nome_, nomeFantasia_, email_, logradouro_, cidade_, cep_, uf_;
};

// Publishes the two documents and the name. The documents are independent: setting cpf does not
// clear cnpj, so a caller that switches from one to the other must empty the old one itself.
class TKvPIXDevedor : public TKvPIXDevedorRecebedorBase {
public:
    explicit TKvPIXDevedor(const QString& ObjectName = QStringLiteral("devedor"))
        : TKvPIXDevedorRecebedorBase(ObjectName)
    {
    }
    using TKvPIXDevedorRecebedorBase::Setcnpj;
    using TKvPIXDevedorRecebedorBase::Setcpf;
    using TKvPIXDevedorRecebedorBase::Setnome;
};

// Adds the address and e-mail setters to the three inherited ones; SetnomeFantasia stays protected
// here.
class TKvPIXDadosDevedor : public TKvPIXDevedor {
public:
    explicit TKvPIXDadosDevedor(const QString& ObjectName = QStringLiteral("devedor")) : TKvPIXDevedor(ObjectName) {}
    using TKvPIXDevedorRecebedorBase::Setcep;
    using TKvPIXDevedorRecebedorBase::Setcidade;
    using TKvPIXDevedorRecebedorBase::Setemail;
    using TKvPIXDevedorRecebedorBase::Setlogradouro;
    using TKvPIXDevedorRecebedorBase::Setuf;
};

// Built on TKvPIXDevedor for its three setters. Unlike TKvPIXDadosDevedor it publishes
// SetnomeFantasia and leaves Setemail protected.
class TKvPIXDadosRecebedor : public TKvPIXDevedor {
public:
    explicit TKvPIXDadosRecebedor(const QString& ObjectName = QStringLiteral("recebedor")) : TKvPIXDevedor(ObjectName)
    {
    }
    using TKvPIXDevedorRecebedorBase::Setcep;
    using TKvPIXDevedorRecebedorBase::Setcidade;
    using TKvPIXDevedorRecebedorBase::Setlogradouro;
    using TKvPIXDevedorRecebedorBase::SetnomeFantasia;
    using TKvPIXDevedorRecebedorBase::Setuf;
};

} // namespace kalvo::pix
