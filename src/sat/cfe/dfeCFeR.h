#pragma once

// Reads a CF-e text, authorised or sale data, into a document with the string tag reader.

#include "dfe/xml/dfeLeitor.h"

namespace kalvo::cfe {

class TCFe;

class TCFeR {
public:
    explicit TCFeR(TCFe& AOwner);

    TLeitor Leitor; // its Arquivo is the text to read
    TCFe& CFe;

    // True when the reading ran to its end; a bad item number or emission date raises. An
    // authorised CF-e replaces the document; sale data adds its items to those there.
    bool LerXml();

private:
    void LerInfCFe();
    void LerIde();
    void LerEmit();
    void LerDest();
    void LerEntrega();
    void LerItens(QChar aspa);
    void LerTotal();
    void LerPagto();
    void LerInfAdic();
    void LerAssinatura();
};

} // namespace kalvo::cfe
