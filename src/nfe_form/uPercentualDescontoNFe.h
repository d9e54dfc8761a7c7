#pragma once

#include <QString>

// The discount percentage box of the NF-e editor's page "Totais", kept in step with the
// header's DESCONTO (value) over its SUBTOTAL; the header is posted by the totals.
namespace kalvo {

class TEditorNFe;

class TPercentualDescontoNFe {
public:
    explicit TPercentualDescontoNFe(TEditorNFe& editor) : editor_(editor) {}

    QString edPCem = QStringLiteral("0");
    QString FPercentualAoEntrar = QStringLiteral("0");
    bool FUpdating = false;

    void edPCemChange();
    void edPCemEnter();
    void edPCemExit();
    void dbDescontoExit();
    void AtualizarPercentualDesconto();
    void ExibirPercentualDesconto(const QString& texto);

private:
    TEditorNFe& editor_;
};

} // namespace kalvo
