#pragma once

#include "platform/db/ConjuntoDados.h"

#include <QAbstractTableModel>
#include <vector>

namespace kalvo::db {

// A table model over a dataset for grids: one column per visible field, the display text of
// each field, and the current row under a role of its own.
class ModeloDados : public QAbstractTableModel, private ObservadorDados {
    Q_OBJECT
public:
    enum Papel {
        PapelLinhaAtual = Qt::UserRole + 1, // bool: the dataset's current row
        PapelNomeDoCampo,                   // the field's name
    };

    explicit ModeloDados(ConjuntoDados* conjunto = nullptr, QObject* pai = nullptr);
    ~ModeloDados() override;

    void definirConjunto(ConjuntoDados* conjunto);
    ConjuntoDados* conjunto() const noexcept { return conjunto_; }
    // The dataset's field shown in a column; nullptr when out of range.
    Campo* campoDaColuna(int coluna) const;
    int colunaDoCampo(const QString& nome) const; // -1 when not shown

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    // Moves to the row, puts it in edit and sets the field; the post happens when the row is left.
    bool setData(const QModelIndex& indice, const QVariant& valor, int papel = Qt::EditRole) override;

signals:
    void linhaAtualMudou(int linha);
    // A change refused by the dataset (its operator text).
    void falhou(const QString& mensagem);

private:
    void avisar(ConjuntoDados& conjunto, const AvisoDados& aviso) override;
    void recomecar();
    void linhaMudou(int linha);

    ConjuntoDados* conjunto_ = nullptr;
    std::vector<int> colunas_; // field index of each column
    int linhas_ = 0;           // rows as the views know them
    int atual_ = -1;
};

} // namespace kalvo::db
