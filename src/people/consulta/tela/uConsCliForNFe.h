#pragma once

#include "people/consulta/tela/uJanelaBuscaPessoas.h"

namespace kalvo {

// "Clientes e fornecedores": active customers and suppliers of every company, listed only once
// something is typed; Enter in the box goes to the grid, Enter there or F5 takes the row.
class TfrmConsCliForNFe : public TJanelaBuscaPessoas {
    Q_OBJECT
public:
    TfrmConsCliForNFe(db::Transacao& transacao, QWidget* pai = nullptr);

    qint64 iCodigo = 0;

    // Modal over `pai` on the data module's connection; the code chosen, 0 for none.
    static qint64 Consultar(QWidget* pai);

protected:
    void Escolher() override;
    void EnterNaBusca() override;
    void EnterNaGrade() override;
    void reject() override;
};

} // namespace kalvo
