/*
 * Gives a form's unnamed controls generated names and then adds its focus underline. AplicarTema
 * is the entry point and runs after the controls are built, since later ones are not visited. The
 * naming walks the widget tree depth first, with one counter passed by reference through the
 * recursion, and takes the first part of a name from the control's class.
 */
#include "shell/theme/window/uJanelaTema.h"

#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/base/uPainelBS.h"

#include <QFrame>
#include <QLabel>

namespace kalvo {

// The control must not be null. The casts also match subclasses and the first match wins, so a
// derived class has to be tested before its base.
QString PrefixoDoNome(const QWidget* controle)
{
    if (qobject_cast<const TPainelBS*>(controle))
        return QStringLiteral("painel");
    if (qobject_cast<const TBotaoIcone*>(controle))
        return QStringLiteral("botaoIcone");
    if (qobject_cast<const TBotaoBS*>(controle))
        return QStringLiteral("botao");
    if (qobject_cast<const TAbasBS*>(controle))
        return QStringLiteral("abas");
    if (qobject_cast<const TCaixaCampo*>(controle))
        return QStringLiteral("caixa");
    if (qobject_cast<const TCampoLista*>(controle))
        return QStringLiteral("lista");
    if (qobject_cast<const TCampoData*>(controle))
        return QStringLiteral("data");
    if (qobject_cast<const QLabel*>(controle))
        return QStringLiteral("rotulo");
    const QMetaObject* meta = controle->metaObject();
    // Compared by exact class: just a bare QWidget or QFrame counts as a panel, while their
    // subclasses go on to the class name.
    if (meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject)
        return QStringLiteral("painel");
    // The class name without namespace and without its type letter (T ours, Q the toolkit's).
    QString nome = QString::fromLatin1(meta->className());
    // Without a colon lastIndexOf gives -1 and the whole name is kept. kalvo::TCartaoFormaPgto
    // becomes cartaoFormaPgto; a name like Table keeps its T, as a small letter follows.
    nome = nome.mid(nome.lastIndexOf(QLatin1Char(':')) + 1);
    if (nome.size() > 1 && (nome[0] == QLatin1Char('T') || nome[0] == QLatin1Char('Q')) && nome[1].isUpper())
        nome.remove(0, 1);
    if (!nome.isEmpty())
        nome[0] = nome[0].toLower();
    return nome;
}

namespace {

bool FormTemNome(QWidget* form, const QString& nome)
{
    // The search covers the form itself and its descendants at any depth, objects that are not
    // widgets included.
    return form->objectName() == nome || form->findChild<QObject*>(nome) != nullptr;
}

void NomearFilhos(QWidget* form, QWidget* pai, int& contador)
{
    for (QObject* objeto : pai->children()) {
        auto* controle = qobject_cast<QWidget*>(objeto);
        if (!controle || controle->isWindow())
            continue; // another form's controls are its own business
        if (controle->objectName().isEmpty()) {
            const QString prefixo = PrefixoDoNome(controle);
            QString nome;
            // If the form already holds botao2, a button reached with the counter at 1 becomes
            // botao3. The limit ends the search at 10000, and the check after the loop leaves the
            // control unnamed if that name is taken too.
            do {
                ++contador;
                nome = prefixo + QString::number(contador);
            } while (FormTemNome(form, nome) && contador <= 9999);
            if (!FormTemNome(form, nome))
                controle->setObjectName(nome);
        }
        // Controls that had a name are entered as well, as their children may lack one.
        NomearFilhos(form, controle, contador);
    }
}

} // namespace

void NomearControles(QWidget* form)
{
    if (!form)
        return;
    // Restarting at zero is harmless on a second call: named controls are skipped and taken names
    // are passed over.
    int contador = 0;
    NomearFilhos(form, form, contador);
}

TFocoSublinhado* AplicarTema(QWidget* form)
{
    if (!form)
        return nullptr;
    NomearControles(form);
    // Created after the naming, which would otherwise give it a numbered name. The form owns it,
    // and each call makes another one.
    auto* foco = new TFocoSublinhado(form);
    const QString nome = QStringLiteral("focoSublinhado");
    if (!form->findChild<QObject*>(nome))
        foco->setObjectName(nome);
    return foco;
}

} // namespace kalvo
