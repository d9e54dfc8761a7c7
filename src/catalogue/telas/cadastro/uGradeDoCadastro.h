#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QTableView;

namespace kalvo {

namespace db {
class ConsultaDados;
}

// The grade grid's own keys and its delete cell: Enter moves on as Tab does (past "Excluir"),
// the description is typed in upper case, Ctrl+Delete deletes nothing, and the "Excluir" cell
// asks before it deletes its row.
class TGradeDoCadastro : public QObject {
    Q_OBJECT
public:
    TGradeDoCadastro(QTableView* grade, db::ConsultaDados& dados);
    ~TGradeDoCadastro() override;

    // "Sim" answers true.
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;

    // A click at a point of the viewport: the delete cell asks, then deletes.
    void Clicar(const QPoint& ponto);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int ColunaDe(const char* campo) const;
    void ProximaColuna();

    QTableView* FGrade;
    db::ConsultaDados& FDados;
};

} // namespace kalvo
