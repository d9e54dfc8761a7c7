#pragma once

#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

#include <functional>
#include <memory>

namespace kalvo::db {
class Campo;
class ConjuntoDados;
class LigacaoCampo;
} // namespace kalvo::db

// The data-aware twins of the list and date fields, the edit, the check box and the memo: each
// shows one field of a dataset and writes the operator's choice into it, putting the dataset
// in edit mode when it can.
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

// A single-line edit of one field, in the field's display text (pt-BR numbers and dates).
// Typing puts the row in edit; the text is written when the edit loses the focus, on Enter
// and when the dataset asks for pending values (a post, or ConsolidarEdicao), and only when
// the operator changed it. An emptied edit stores null. A text the field cannot take raises
// on the dataset's request (so the post stops) and goes to the kit's error hook otherwise.
//
// A number field selects its whole text when it takes the focus (also by a click), so what is
// typed replaces the value. A text the field cannot take, or one `Conferir` refuses, never
// reaches the dataset: leaving the edit shows the reason at the edit and the edit shows the
// field's value again; asked by the dataset, it raises the reason.
class TEditDB : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditDB(QWidget* pai = nullptr);
    ~TEditDB() override;

    QString DataField() const;
    void SetDataField(const QString& valor);
    db::ConjuntoDados* DataSource() const;
    void SetDataSource(db::ConjuntoDados* valor);
    db::Campo* Campo() const;
    // The operator's text is not yet in the field.
    bool Modificado() const { return FModificado; }

    // A check of a typed text before it is written: the reason it is refused, empty when it serves.
    std::function<QString(const QString& texto)> Conferir;
    // The reason of the last refusal shown at the edit; cleared when a text is taken.
    const QString& UltimaRecusa() const { return FRecusa; }

signals:
    // A typed text was refused when the edit was left; the edit shows the field's value again.
    void Recusado(const QString& motivo);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Ler();
    void Editou();
    void Escrever(bool aPropagar);
    QString Motivo(const db::Campo& c, const QString& texto) const;

    std::unique_ptr<db::LigacaoCampo> FLink;
    QString FRecusa;
    bool FGravando = false;
    bool FModificado = false;
    bool FSelecionarAoSoltar = false;
};

// A check box storing one text for ticked and another for clear ("S" and "N" unless set).
// The field's value is compared trimmed and ignoring case; null or any other value shows
// clear. A click puts the row in edit and the value waits, as the edit's text does, for the
// focus to leave or the dataset to ask.
class TCheckBoxDB : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBoxDB(QWidget* pai = nullptr);
    ~TCheckBoxDB() override;

    QString ValorMarcado() const { return FMarcado; }
    QString ValorDesmarcado() const { return FDesmarcado; }
    void SetValores(const QString& aMarcado, const QString& aDesmarcado);
    QString DataField() const;
    void SetDataField(const QString& valor);
    db::ConjuntoDados* DataSource() const;
    void SetDataSource(db::ConjuntoDados* valor);
    db::Campo* Campo() const;
    bool Modificado() const { return FModificado; }

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Ler();
    void Clicou();
    void Escrever();

    std::unique_ptr<db::LigacaoCampo> FLink;
    QString FMarcado = QStringLiteral("S");
    QString FDesmarcado = QStringLiteral("N");
    bool FGravando = false;
    bool FModificado = false;
};

// A multi-line edit of a text or memo field, with the edit's rules.
class TMemoDB : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemoDB(QWidget* pai = nullptr);
    ~TMemoDB() override;

    QString DataField() const;
    void SetDataField(const QString& valor);
    db::ConjuntoDados* DataSource() const;
    void SetDataSource(db::ConjuntoDados* valor);
    db::Campo* Campo() const;
    bool Modificado() const { return FModificado; }

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Ler();
    void Editou();
    void Escrever(bool aPropagar);

    std::unique_ptr<db::LigacaoCampo> FLink;
    bool FGravando = false;
    bool FModificado = false;
};

// Binding by name, for screens whose controls name a data source ("dsTerminal") that the
// screen resolves to a dataset later. These work on the five twins above; on any other
// control they do nothing and answer empty or false.
bool EhControleDB(const QWidget* aControle);
// Keeps the source name on the control and sets its DataField.
void DefinirFonteDB(QWidget* aControle, const QString& aFonte, const QString& aCampo);
QString FonteDB(const QWidget* aControle);
QString CampoDB(const QWidget* aControle);
// Sets the control's DataSource (nullptr unbinds); false when it is no twin.
bool LigarControleDB(QWidget* aControle, db::ConjuntoDados* aConjunto);
// The control's dataset; nullptr when unbound or no twin.
db::ConjuntoDados* ConjuntoDB(const QWidget* aControle);

} // namespace kalvo
