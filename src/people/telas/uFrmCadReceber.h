#pragma once

#include "people/telas/uMolduraReceber.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QSpinBox;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TCadReceber;
class TCampoData;
class TCampoLista;

// "Lançamento de Contas a Receber": a receivable title entered or changed by hand, over
// TCadReceber. F5 saves; Esc asks before leaving; Enter moves to the next field.
class TfrmCadReceber : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCadReceber(QWidget* pai = nullptr);
    ~TfrmCadReceber() override;

    // The opener's two preparations. Alterar raises the refusal of a settled title and
    // EAbort when the supervisor did not authorise.
    void Novo();
    void Alterar(qint64 codigo);
    TCadReceber& Cadastro() { return *FCad; }
    void Gravar();
    qint64 Gravado() const { return FGravado; }

    TCabecalhoBS* Cabecalho;
    QLineEdit* edtCodigo;
    TCampoData* edtEmissao;
    QLineEdit* edtDocumento;
    QLineEdit* edtHistorico;
    QLineEdit* edtValor;
    TCampoLista* cbCliente;
    TCampoData* edtVencimento;
    TCampoLista* cbTipo;
    QLineEdit* edtEmpresa;
    QSpinBox* edtRepetir;
    TBotaoBS* btnSalvar;
    TBotaoBS* btnSair;
    TCaixasReceber caixas;
    // The supervisor window by default.
    std::function<bool(const QString& motivo)> autorizar;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Carregar();
    void Mostrar();
    void Coletar();

    std::unique_ptr<TCadReceber> FCad;
    qint64 FGravado = 0;
    QWidget* FFundo = nullptr;
};

// Opener preparations: a new title, or the change of one (its refusal shown as a warning).
// True when a title was stored.
bool NovoTituloReceber(QWidget* pai = nullptr);
bool AlterarTituloReceber(qint64 codigo, QWidget* pai = nullptr);

// The kinds of charge as the list shows them and as the column stores them.
QString TipoDoItem(int item);   // 0 empty, 1 "T", 2 "C", 3 "R", 4 "B"
int ItemDoTipo(const QString& tipo);

} // namespace kalvo
