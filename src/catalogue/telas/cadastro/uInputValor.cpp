/*
 * Builds a small fixed-size dialog with one edit and reads its answer back. InputValor runs the
 * whole path: CriarFormPeso builds the box, exec shows it, and LerFormPeso finds the edit again by
 * its object name, which is what ties building to reading.
 */
#include "catalogue/telas/cadastro/uInputValor.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace kalvo {

namespace {

// Enter in the edit is swallowed and presses "Ok" when it can take the focus.
class TEnterClicaOk : public QObject {
public:
    TEnterClicaOk(QPushButton* ok, QObject* pai) : QObject(pai), FOk(ok) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                // A dialog not yet shown makes isVisible false, so Enter is then swallowed without
                // closing anything.
                if (FOk->isEnabled() && FOk->isVisible())
                    FOk->click();
                // Returning true keeps the key from the edit and from the dialog's own Enter
                // handling, so one press cannot act twice.
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QPushButton* FOk;
};

} // namespace

std::unique_ptr<QDialog> CriarFormPeso(const QString& aCaption, const QString& Tcaption, const QString& aValor,
                                       QWidget* pai)
{
    auto f = std::make_unique<QDialog>(pai, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                                | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    f->setObjectName(QStringLiteral("FormPeso"));
    f->setWindowTitle(aCaption);
    f->setFixedSize(200, 80);
    f->setBackgroundRole(QPalette::Button);
    f->setAutoFillBackground(true);
    auto* rotulo = new QLabel(Tcaption, f.get());
    rotulo->setObjectName(QStringLiteral("vLabel"));
    rotulo->setGeometry(8, 16, 51, 13);
    auto* edit = new QLineEdit(aValor, f.get());
    edit->setObjectName(QStringLiteral("vValorEdit"));
    edit->setGeometry(75, 11, 94, 21);
    auto* ok = new QPushButton(QStringLiteral("Ok"), f.get());
    ok->setObjectName(QStringLiteral("vBtnOk"));
    // The button sits 5 pixels under the edit: 11 + 21 + 5 = 37, ending at 58 of the 80 available.
    ok->setGeometry(75, 11 + 21 + 5, 94, 21);
    ok->setAutoDefault(false);
    QWidget::setTabOrder(edit, ok);
    QObject::connect(ok, &QPushButton::clicked, f.get(), &QDialog::accept);
    edit->installEventFilter(new TEnterClicaOk(ok, f.get()));
    // Half of 200 by 80 is taken off the centre: a centre of (960, 520) puts the corner at (860,
    // 480).
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        f->move(tela->availableGeometry().center() - QPoint(100, 40));
    edit->setFocus();
    return f;
}

bool LerFormPeso(const QDialog& form, QString& aValor)
{
    const auto* edit = form.findChild<QLineEdit*>(QStringLiteral("vValorEdit"));
    // Esc or the close button leaves the result at Rejected, so the caller's text stays as it was.
    if (form.result() != QDialog::Accepted || !edit || edit->text().isEmpty())
        return false;
    aValor = edit->text();
    return true;
}

bool InputValor(const QString& aCaption, const QString& Tcaption, QString& aValor, QWidget* pai)
{
    std::unique_ptr<QDialog> f = CriarFormPeso(aCaption, Tcaption, aValor, pai);
    f->exec();
    return LerFormPeso(*f, aValor);
}

} // namespace kalvo
