/*
 * Builds the common frame of small fixed-size dialogs and the labels and edits placed on it by
 * absolute coordinates. A form calls MontarMolduraDeFormulario first, then creates its fields on
 * the returned body or on the dialog itself. The widgets belong to their Qt parents, so the
 * returned pointers are only for access.
 */
#include "shell/uMolduraDeFormulario.h"

#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

TMolduraDeFormulario MontarMolduraDeFormulario(QDialog* form, const QString& titulo, const QString& subtitulo,
                                               int largura, int altura, bool comCorpo)
{
    form->setFixedSize(largura, altura);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, CorPagina);
    form->setPalette(pal);
    form->setAutoFillBackground(true);
    form->setFont(FonteDoTema(13));
    TMolduraDeFormulario m;
    // Without a body m.Corpo stays null, and the fields must take the form as their parent.
    if (comCorpo) {
        // Created before the header and footer because later siblings stack above earlier ones;
        // this panel covers the whole form and would otherwise hide them.
        auto* corpo = new TPainelBS(form);
        corpo->setObjectName(QStringLiteral("pnCorpo"));
        corpo->SetCorFundo(CorPagina);
        corpo->setGeometry(0, 0, largura, altura);
        m.Corpo = corpo;
    }
    m.Cabecalho = CriarCabecalho(form, titulo, subtitulo);
    m.Rodape = new TRodapeBS(form);
    m.Rodape->setObjectName(QStringLiteral("pnRodape"));
    return m;
}

QLabel* RotuloDeFormulario(QWidget* pai, const QString& texto, int x, int y, int largura, int pontos, int altura,
                           bool negrito, const QColor& cor)
{
    auto* r = new QLabel(texto, pai);
    r->setTextFormat(Qt::PlainText);
    r->setFont(FonteDoTema(pontos, negrito));
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    r->setGeometry(x, y, largura, altura);
    return r;
}

QLineEdit* EditDeFormulario(QWidget* pai, const QString& nome, int x, int y, int largura, int pontos, int altura)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    // The kit's rounded box replaces Qt's own frame.
    e->setFrame(false);
    e->setFont(FonteDoTema(pontos));
    e->setGeometry(x, y, largura, altura);
    EncaixarEmCaixa(e);
    return e;
}

} // namespace kalvo
