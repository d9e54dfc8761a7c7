/*
 * Builds the common look of the item dialogs in separate pieces that the caller puts together.
 * VestirDialogo comes first, then the footer and card, and ArrumarDialogo last, because docking
 * works on the children that exist by then. The pieces are children of the form or of its footer,
 * so Qt deletes them with it.
 */
#include "register/dialogs/uMolduraDoItem.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QLabel>

namespace kalvo {

void VestirDialogo(QWidget* form, const QString& titulo, const QString& subtitulo)
{
    form->setFont(FonteDoTema(13));
    form->setAutoFillBackground(true);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, kFundoDoDialogo);
    form->setPalette(pal);
    // An empty title leaves the header to the caller, as TfrmPedirSerie does to keep a pointer to
    // its own.
    if (!titulo.isEmpty())
        CriarCabecalho(form, titulo, subtitulo)->setObjectName(QStringLiteral("pnCabecalho"));
}

TPainelBS* CartaoDoDialogo(QWidget* form)
{
    auto* c = new TPainelBS(form);
    c->setObjectName(QStringLiteral("pnCartao"));
    DefinirAlinhamento(c, alClient);
    DefinirMargens(c, QMargins(14, 12, 14, 12));
    c->ComoCartao(kFundoDoDialogo);
    return c;
}

TRodapeBS* RodapeDoDialogo(QWidget* form)
{
    auto* r = new TRodapeBS(form);
    r->setObjectName(QStringLiteral("pnRodape"));
    return r;
}

TBotaoBS* BotaoDoRodape(TRodapeBS* rodape, const char* nome, const QString& legenda, TCorBS cor, const QString& dica)
{
    auto* b = new TBotaoBS(rodape);
    b->setObjectName(QString::fromLatin1(nome));
    b->SetCor(cor);
    b->resize(b->width(), 46);
    b->SetLarguraAutomatica(true);
    b->SetCaption(legenda);
    // The hint is switched on only when there is a text for it.
    if (!dica.isEmpty()) {
        b->SetHint(dica);
        b->SetShowHint(true);
    }
    return b;
}

QLabel* RotuloDoDialogo(QWidget* pai, const QString& texto, const QRect& onde, int pixels, bool negrito)
{
    auto* r = new QLabel(texto, pai);
    r->setTextFormat(Qt::PlainText); // product descriptions are data, never markup
    r->setFont(FonteDoTema(pixels, negrito));
    r->setGeometry(onde);
    return r;
}

void ArrumarDialogo(QWidget* form, TRodapeBS* rodape)
{
    // The form is docked before the footer arranges its buttons, so they are laid out in a footer
    // already in place.
    AlinharControles(form);
    rodape->Arrumar();
}

} // namespace kalvo
