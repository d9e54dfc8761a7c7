/*
 * Lets callers handle the five data-bound controls alike through a plain QWidget pointer. ComTwin
 * finds the real class and runs a generic lambda on it, and each public function is one such
 * lambda plus the answer for other widgets. DefinirFonteDB records a source name and sets the
 * field, while LigarControleDB attaches the data set itself.
 */
#include "shell/theme/fields/uTemaDB.h"

#include <QVariant>

namespace kalvo {

namespace {

constexpr const char* kFonte = "kalvoFonteDB";

// Calls `f` with the control as its twin class; answers `semTwin` for any other control.
template <typename R, typename F>
R ComTwin(QWidget* w, R semTwin, F&& f)
{
    // A null control fails every cast and so gets semTwin as well.
    if (auto* t = qobject_cast<TEditDB*>(w))
        return f(t);
    if (auto* t = qobject_cast<TCheckBoxDB*>(w))
        return f(t);
    if (auto* t = qobject_cast<TMemoDB*>(w))
        return f(t);
    if (auto* t = qobject_cast<TCampoListaDB*>(w))
        return f(t);
    if (auto* t = qobject_cast<TCampoDataDB*>(w))
        return f(t);
    return semTwin;
}

// Drops const so that the queries can share ComTwin; their lambdas only read from the control.
QWidget* Mutavel(const QWidget* w) { return const_cast<QWidget*>(w); }

} // namespace

bool EhControleDB(const QWidget* aControle)
{
    return ComTwin(Mutavel(aControle), false, [](auto*) { return true; });
}

void DefinirFonteDB(QWidget* aControle, const QString& aFonte, const QString& aCampo)
{
    ComTwin(aControle, false, [&](auto* t) {
        // The source name is only stored as a property; naming it does not attach a data set.
        t->setProperty(kFonte, aFonte);
        t->SetDataField(aCampo);
        return true;
    });
}

QString FonteDB(const QWidget* aControle)
{
    return ComTwin(Mutavel(aControle), QString(), [](auto* t) { return t->property(kFonte).toString(); });
}

QString CampoDB(const QWidget* aControle)
{
    return ComTwin(Mutavel(aControle), QString(), [](auto* t) { return t->DataField(); });
}

bool LigarControleDB(QWidget* aControle, db::ConjuntoDados* aConjunto)
{
    return ComTwin(aControle, false, [&](auto* t) {
        t->SetDataSource(aConjunto);
        return true;
    });
}

db::ConjuntoDados* ConjuntoDB(const QWidget* aControle)
{
    // The cast gives R its pointer type; a bare nullptr would deduce std::nullptr_t.
    return ComTwin(Mutavel(aControle), static_cast<db::ConjuntoDados*>(nullptr), [](auto* t) { return t->DataSource(); });
}

} // namespace kalvo
