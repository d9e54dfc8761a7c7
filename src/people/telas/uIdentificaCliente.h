#pragma once

#include "people/telas/uCaixasPessoa.h"

#include <QDialog>
#include <memory>

class QLineEdit;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TGradeBS;
class TIdentificacaoDeCliente;

// "Identificar Cliente": the customer of a return whose sale went to the final consumer,
// found by CPF/CNPJ or name, or registered on the spot with a full name, a valid CPF and an
// optional phone.
class TfrmIdentificaCliente : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIdentificaCliente(QWidget* pai = nullptr);
    ~TfrmIdentificaCliente() override;

    // The suggested CPF (the one on the sale's note) goes into the search and the registration
    // and is searched at once. True with an existing PESSOA code and its name; False leaves
    // both empty and changes nothing.
    static bool Executar(const QString& aCPFSugerido, int& oCodigo, QString& oNome, QWidget* pai = nullptr);

    // What Executar does before showing.
    void Sugerir(const QString& aCPFSugerido);
    void Buscar();
    void btnUsarClick();
    void btnCadastrarClick();
    int Codigo() const { return FCodigo; }
    const QString& Nome() const { return FNome; }
    TIdentificacaoDeCliente& Identificacao() const;

    TCabecalhoBS* pnCabecalho;
    QLineEdit* edtBusca;
    TBotaoBS* btnBuscar;
    TGradeBS* GridBusca;
    QLineEdit *edtNome, *edtCPF, *edtFone;
    TBotaoBS *btnUsar, *btnCadastrar, *btnCancelar;
    TCaixasPessoa caixas;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    std::unique_ptr<TIdentificacaoDeCliente> FIdent;
    int FCodigo = 0;
    QString FNome;
    QWidget* FFundo = nullptr;
};

} // namespace kalvo
