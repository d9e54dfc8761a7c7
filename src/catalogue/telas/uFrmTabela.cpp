/*
 * Shows the ICMS reference text in a single read-only window that does not block the others.
 * Mostrar asks Instancia for the window, which builds it on first use with its text already filled
 * in, and later calls bring the same one back.
 */
#include "catalogue/telas/uFrmTabela.h"

#include "catalogue/telas/uTabelaIcms.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/uMolduraDeFormulario.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>

namespace kalvo {

TFrmTabela::TFrmTabela(QWidget* dono) : QDialog(dono)
{
    setObjectName(QStringLiteral("FrmTabela"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(this, QStringLiteral("Informações de ICMS"),
                                                             QStringLiteral("A tabela de consulta do ICMS, aberta do cadastro de produtos."),
                                                             760, 560, true);
    setWindowTitle(QStringLiteral("Informações de ICMS"));
    FTexto = new QPlainTextEdit(m.Corpo);
    FTexto->setObjectName(QStringLiteral("mmoTabela"));
    FTexto->setReadOnly(true);
    FTexto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FTexto->setGeometry(12, 76, m.Corpo->width() - 24, m.Corpo->height() - 76 - 72); // between header and footer
    FTexto->setPlainText(TextoTabelaIcms());
    CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Fecha a tabela"), fnSair, [this] { close(); });
}

TFrmTabela* TFrmTabela::Instancia()
{
    // QPointer turns null when the window is destroyed, for instance together with its parent, so
    // the next call builds a new one instead of returning a dangling pointer.
    static QPointer<TFrmTabela> unica;
    // The window active at creation becomes the parent.
    if (!unica)
        unica = new TFrmTabela(QApplication::activeWindow());
    return unica;
}

void TFrmTabela::Mostrar()
{
    TFrmTabela* f = Instancia();
    f->setModal(false);
    f->show();
    // Brings a window that is already open in front.
    f->raise();
}

QString TFrmTabela::Texto() const { return FTexto->toPlainText(); }

} // namespace kalvo
