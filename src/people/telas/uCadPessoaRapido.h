#pragma once

#include "people/telas/uCaixasPessoa.h"

#include <QDialog>
#include <memory>

namespace kalvo {

class TBotaoBS;
class TCampoListaDB;
class TEditDB;
class TKvCEP;
namespace db {
class ConsultaDados;
}

// "Cadastro Rápido de Cliente": the few data of a delivery customer (name, nickname, mobile
// number and address, the address filled from the postal code) on one PESSOA row. F5 saves,
// Esc asks before leaving, F2 in the CEP field looks the address up.
class TfrmCadPessoaRapido : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCadPessoaRapido(QWidget* pai = nullptr);
    ~TfrmCadPessoaRapido() override;

    // The sale screen's opener: the person of `codigo` to correct, or 0 for a new customer
    // whose row starts with the mobile number's digits. Refused on this computer's copy of
    // the database. Nothing is answered: what was saved is in PESSOA.
    static void Executar(qint64 codigo, const QString& celular, QWidget* pai = nullptr);

    // The row in edit, or a new one with the mobile number.
    void Abrir(qint64 codigo, const QString& celular);
    db::ConsultaDados& qryPessoas() const;
    TKvCEP& KvCEP1() const;

    void btnCEPClick();
    void cxGravarClick();
    void cxSairClick();

    TEditDB *edtCodigo, *edtNome, *edtApelido, *edtCEP, *edtEndereco, *edtNumero, *edtComplemento, *edtBairro,
        *edtCodMun, *edtCelular;
    TCampoListaDB* cbCidade;
    TCampoListaDB* cbUF;
    TBotaoBS *btnCEP, *btnSalvar, *btnSair;
    TCaixasPessoa caixas;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void KvCEP1BuscaEfetuada();
    void SairDaCidade();
    // The typed texts that are not yet in their fields.
    void Consolidar();

    struct Impl;
    std::unique_ptr<Impl> d;
    QWidget* FFundo = nullptr;
};

} // namespace kalvo
