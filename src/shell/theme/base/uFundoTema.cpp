/*
 * Finds the colour a control should paint behind its shape by looking at its parent and, through
 * some containers, further up. The search stops at a TPainelBS, at any other kind of parent, or at
 * a window.
 */
#include "shell/theme/base/uFundoTema.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uPainelBS.h"

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace kalvo {

bool EhMemo(const QWidget* controle)
{
    if (!controle)
        return false;
    if (qobject_cast<const QTextEdit*>(controle) || qobject_cast<const QPlainTextEdit*>(controle))
        return true;
    // Memo classes that derive from neither Qt editor are recognised by class name, in any letter
    // case.
    return QString::fromLatin1(controle->metaObject()->className()).toUpper().contains(QLatin1String("MEMO"));
}

QColor CorAtrasDoControle(const QWidget* controle, const QColor& padrao)
{
    const QWidget* pai = controle ? controle->parentWidget() : nullptr;
    if (!pai || controle->isWindow())
        return padrao;
    if (const auto* painel = qobject_cast<const TPainelBS*>(pai))
        return painel->CorFundo();
    // Option groups and column containers paint what is behind themselves.
    if (pai->inherits("kalvo::TGrupoOpcoesBS"))
        return CorAtrasDoControle(pai, padrao);
    // The fallback changes here: with no panel further up, the colour of the container's own
    // parent wins over the caller's default.
    if (pai->inherits("kalvo::TColunasBS") && pai->parentWidget())
        return CorAtrasDoControle(pai, CorDoPincel(pai->parentWidget()));
    return padrao;
}

QColor CorDoPincel(const QWidget* controle)
{
    return controle ? ParaRgb(controle->palette().color(QPalette::Window)) : clNone;
}

} // namespace kalvo
