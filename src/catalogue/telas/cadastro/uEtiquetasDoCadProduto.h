#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kalvo {

class TCadastroProduto;
class TFormEtiquetas;

// The registry's two "Etiquetas" buttons: the product onto the label queue and into the label
// form chosen, and the grade rows straight into the built-in form's list.
class TEtiquetasDoCadProduto {
public:
    TEtiquetasDoCadProduto(TCadastroProduto& cadastro, QWidget* pai);

    // The small input box; InputValor by default.
    std::function<bool(const QString& titulo, const QString& rotulo, QString& valor)> pedirValor;
    // A label form, made for this click, shown modally; exec by default.
    std::function<void(TFormEtiquetas& form)> mostrar;

    void cxetiquetaClick();
    void cxButton2Click();

private:
    TCadastroProduto& FCadastro;
    QWidget* FPai;
    // The boxes let events through: a second click queued meanwhile must not start another run.
    bool FEmCurso = false;
};

} // namespace kalvo
