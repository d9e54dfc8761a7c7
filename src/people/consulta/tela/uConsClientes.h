#pragma once

#include "people/consulta/tela/uJanelaBuscaPessoas.h"

#include <QString>

namespace kalvo {

// "Consulta de Clientes": the active customers of the current company, all of them while
// nothing is typed; F5, Enter or a double click takes the row.
class TfrmConsCliente : public TJanelaBuscaPessoas {
    Q_OBJECT
public:
    TfrmConsCliente(db::Transacao& transacao, int empresa, QWidget* pai = nullptr);

    int iCodCliente = 0;
    QString sRazao;
    QString sFantasia;

    // Modal over `pai` on the data module's connection; 0 and empty texts when nothing was chosen.
    static void Consultar(QWidget* pai, int& codigo, QString& razao, QString& fantasia);

protected:
    void Escolher() override;
    void EnterNaBusca() override;
    void EnterNaGrade() override;
    void reject() override;
};

} // namespace kalvo
