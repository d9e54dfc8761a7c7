#pragma once

#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"

#include <QStringList>

#include <memory>

namespace kalvo::db {
class Campo;
class ConjuntoDados;
class LigacaoCampo;
} // namespace kalvo::db

// The data-aware twins of the list and date fields: each shows one field of a dataset and
// writes the operator's choice into it, putting the dataset in edit mode when it can.
namespace kalvo {

// A list field that stores a key per item (the item's text when it has no key). A null field
// selects the item whose key is empty; a value no key matches selects nothing.
class TCampoListaDB : public TCampoLista {
    Q_OBJECT
public:
    explicit TCampoListaDB(QWidget* pai = nullptr);
    ~TCampoListaDB() override;

    const QStringList& Chaves() const { return FChaves; }
    // Copies the keys and reads the field again.
    void SetChaves(const QStringList& valor);
    QString DataField() const;
    void SetDataField(const QString& valor);
    db::ConjuntoDados* DataSource() const;
    // Binds to the dataset (nullptr unbinds) and reads the field.
    void SetDataSource(db::ConjuntoDados* valor);
    // The bound field; nullptr while there is none.
    db::Campo* Campo() const;

    // Replaces items and keys.
    void Definir(const QStringList& aItens, const QStringList& aChaves);
    // Selects the item of the field's current value.
    void Sincronizar();
    // Empty out of range; the key when there is one; else the item's text.
    QString ChaveDoItem(int i) const;

    void SetItemIndex(int v) override;

private:
    void Ler();
    void Entregar();
    bool Escrever(int indice);

    std::unique_ptr<db::LigacaoCampo> FLink;
    QStringList FChaves;
    bool FGravando = false;
};

// A date field bound to a date or date-time field. The operator's clear (an empty commit)
// writes null; emptying the field by code (Limpar, or reading a null row) writes nothing.
class TCampoDataDB : public TCampoData {
    Q_OBJECT
public:
    explicit TCampoDataDB(QWidget* pai = nullptr);
    ~TCampoDataDB() override;

    QString DataField() const;
    void SetDataField(const QString& valor);
    db::ConjuntoDados* DataSource() const;
    void SetDataSource(db::ConjuntoDados* valor);
    db::Campo* Campo() const;

    void SetData(const QDate& v) override;

protected:
    void LimpouPeloOperador() override;

private:
    void Ler();
    void Entregar();
    // Writes the shown value (null when empty) unless the field already holds it.
    void Escrever();

    std::unique_ptr<db::LigacaoCampo> FLink;
    bool FGravando = false;
};

} // namespace kalvo
