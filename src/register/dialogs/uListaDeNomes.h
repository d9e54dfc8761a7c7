#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;

namespace kalvo {

namespace db {
class ConsultaDados;
}
class TGradeBS;

// A names list of the sale screen (sellers, delivery people): a search field typed in upper
// case over a one-column list; the arrows in the field move the list, Enter and a double click
// take the row, Esc leaves. What each list answers is its own.
class TListaDeNomes : public QDialog {
    Q_OBJECT
public:
    ~TListaDeNomes() override;

    QLineEdit* edtLoc;
    TGradeBS* DBGrid1;
    db::ConsultaDados& Consulta() const;

    // Re-opens the list with the names that begin with the field's text.
    void Pesquisar();

protected:
    TListaDeNomes(QWidget* pai, const char* nome, const QString& titulo, const QString& subtitulo,
                  const QString& tabela, const QSize& area);

    bool TemLinha() const;
    int CodigoAtual() const;
    QString NomeAtual() const;

    virtual void DepoisDePesquisar() {}
    virtual void AoEnter() = 0;
    virtual void AoDuploClique() = 0;
    // Every closing, by any key or button, before the dialog goes.
    virtual void AoFechar() {}

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void done(int r) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
