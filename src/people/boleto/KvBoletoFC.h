#pragma once

// The boleto's print layouts, drawn by our report layer: lPadrao (the payer's receipt and the
// compensation slip), lCarne (three slips with their stubs a page) and lPadraoPIX (lPadrao with
// the PIX QR code and its copy-and-paste text when the title carries one). The other layouts
// print as lPadrao.

#include "people/boleto/KvBoletoTipos.h"

#include <QString>

#include <memory>

namespace kalvo {

class ICatalogoImpressoras;
class TKvBoleto;
struct TRelatorioPreparado;

class TKvBoletoFC {
public:
    TKvBoletoFC();
    ~TKvBoletoFC();

    TKvBolLayOut LayOut = lPadrao;
    // Bank logos by the bank's three-digit number ("001.png"); without one the bank's name.
    QString DirLogo;
    // The software house's text in the footer of every page.
    QString SoftwareHouse;
    // The PDF GerarPDF writes.
    QString NomeArquivo;
    // The print queue; empty for the system's default.
    QString Impressora;
    bool MostrarPreview = true;
    int NumCopias = 1;

    // The print queues; null is the system's.
    void SetCatalogo(std::shared_ptr<ICatalogoImpressoras> catalogo);

    // Every title of the component, as each output draws it. Throws Exception for a bank whose
    // boleto is the PDF it delivers, for an empty list, and for a title the bank's layout
    // refuses.
    TRelatorioPreparado Preparar(const TKvBoleto& boleto) const;
    // The report layer's preview (from which the operator prints), or, without a screen or
    // with MostrarPreview off, the print queue.
    void Imprimir(const TKvBoleto& boleto) const;
    // Writes NomeArquivo (its folder created); throws without a file name.
    void GerarPDF(const TKvBoleto& boleto) const;

private:
    std::shared_ptr<ICatalogoImpressoras> FCatalogo;
};

} // namespace kalvo
