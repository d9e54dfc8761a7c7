#pragma once

// "Consulta de Transações SuperTEF": the smart-POS payments of a period on the theme kit, over
// the browser's logic.

#include "payments/smartpos/uConsultaTransacoesSuperTEF.h"

#include <QDialog>
#include <memory>

class QPlainTextEdit;

namespace kalvo {
class TCampoData;
class TCampoLista;
class TGradeBS;
namespace db {
class TabelaMemoria;
}
} // namespace kalvo

namespace kalvo::smartpos {

class TfrmConsultaTransacoesSuperTEF : public QDialog {
public:
    explicit TfrmConsultaTransacoesSuperTEF(TDMSuperTEF& modulo, QWidget* pai = nullptr);
    ~TfrmConsultaTransacoesSuperTEF() override;

    // The current month synchronised and listed; the lists filled.
    void FormShow();
    void btnFiltrarClick();
    void btnAtualizarClick();

    TConsultaTransacoesSuperTEF& Consulta() { return *FConsulta; }
    TCampoData* DataInicial() const { return FIni; }
    TCampoData* DataFinal() const { return FFim; }
    TCampoLista* Bandeiras() const { return FBandeira; }
    TCampoLista* Status() const { return FStatus; }
    TGradeBS* Grade() const { return FGrade; }
    QString Memo() const;
    // The refresh's date failures; the program's exception handler unless a test replaces it.
    std::function<void(const QString& texto)> Falhou;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Atualizar(bool sincronizar);
    void Preencher();
    void AposRolar();

    std::unique_ptr<TConsultaTransacoesSuperTEF> FConsulta;
    std::unique_ptr<db::TabelaMemoria> FTabela;
    TCampoData* FIni = nullptr;
    TCampoData* FFim = nullptr;
    TCampoLista* FBandeira = nullptr;
    TCampoLista* FStatus = nullptr;
    TGradeBS* FGrade = nullptr;
    QPlainTextEdit* FMemo = nullptr;
    bool FMostrada = false;
};

} // namespace kalvo::smartpos
