#pragma once

#include "platform/db/ConjuntoDados.h"

#include <functional>

namespace kalvo::db {

// What a data-aware control holds: one field of a dataset. It tells the control when to read
// the field again and when to hand over what the operator typed.
class LigacaoCampo : private ObservadorDados {
public:
    LigacaoCampo();
    ~LigacaoCampo();
    LigacaoCampo(const LigacaoCampo&) = delete;
    LigacaoCampo& operator=(const LigacaoCampo&) = delete;

    void definirConjunto(ConjuntoDados* conjunto);
    void definirCampo(const QString& nome);
    ConjuntoDados* conjunto() const noexcept { return conjunto_; }
    const QString& nomeDoCampo() const noexcept { return nome_; }
    // The bound field; nullptr without a dataset, when closed or when it has no such field.
    Campo* campo() const;

    // There is a field and the row can take a value: being edited, or a row to edit.
    bool podeEscrever() const;
    // Puts the dataset in edit; false when it cannot.
    bool editar();

    std::function<void()> aoMudarDados;     // the value to show may have changed
    std::function<void()> aoAtualizarDados; // a post is coming: write the pending value

private:
    void avisar(ConjuntoDados& conjunto, const AvisoDados& aviso) override;

    ConjuntoDados* conjunto_ = nullptr;
    QString nome_;
};

} // namespace kalvo::db
