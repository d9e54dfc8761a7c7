#pragma once

#include "shell/theme/base/uPainelBS.h"

#include <QString>

#include <vector>

class QLabel;
class QPainter;

namespace kalvo {

class TBotaoBS;
class TCadastroProduto;
class TEditDB;

// The sample scale label: the store's name, a weighed item, its price and validity, bars drawn
// from the sample barcode and the product's part of it framed in red.
void PintarEtiquetaModelo(QPainter& canvas, int largura, const QString& codigoBalanca);

// The "Balança" sheet's card: the scale code with "Gerar automático", the days of validity the
// scale prints, the note and the sample label painted from the code being typed.
class TCartaoBalanca : public TPainelBS {
    Q_OBJECT
public:
    TCartaoBalanca(TCadastroProduto& cadastro, QWidget* pai = nullptr);

    void cxButton4Click();
    void ValidadeBalExit();

    TEditDB* edtPrefixoBalanca;
    TBotaoBS* cxButton4;
    TEditDB* ValidadeBal;
    TPainelBS* pnlEtiquetaModelo;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TCadastroProduto& FCadastro;
};

// Leaving the barcode field, or any of `outros` (the scale code, the nutrition fields), gives a
// weighed product its own barcode; leaving the box barcode gives it to the box. The exits are
// connected through `dono`.
void LigarCodigosDeBarras(QObject* dono, TCadastroProduto& cadastro, TEditDB* codBarra, TEditDB* codBarraCaixa,
                          const std::vector<TEditDB*>& outros);

} // namespace kalvo
