#include "register/cash/ui/uFormDoCaixa.h"

#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

TMolduraDoCaixa MontarMolduraDoCaixa(QDialog* form, const QString& titulo, const QString& subtitulo, int largura,
                                     int altura)
{
    form->setFixedSize(largura, altura);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, CorPagina);
    form->setPalette(pal);
    form->setAutoFillBackground(true);
    form->setFont(FonteDoTema(13));
    TMolduraDoCaixa m;
    m.Cabecalho = CriarCabecalho(form, titulo, subtitulo);
    m.Rodape = new TRodapeBS(form);
    m.Rodape->setObjectName(QStringLiteral("pnRodape"));
    return m;
}

QLabel* RotuloDoCaixa(QWidget* pai, const QString& texto, int x, int y, int largura)
{
    auto* r = new QLabel(texto, pai);
    r->setTextFormat(Qt::PlainText);
    r->setFont(FonteDoTema(13, true));
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, CorTexto);
    r->setPalette(pal);
    r->setGeometry(x, y, largura, 22);
    return r;
}

QLineEdit* EditDoCaixa(QWidget* pai, const QString& nome, int x, int y, int largura)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setFrame(false);
    e->setFont(FonteDoTema(15));
    e->setGeometry(x, y, largura, 34);
    EncaixarEmCaixa(e);
    return e;
}

void PintarEdit(QLineEdit* edit, const QColor& cor)
{
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, cor);
    edit->setPalette(pal);
}

} // namespace kalvo
