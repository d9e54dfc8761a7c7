/*
 * Places its visible children from left to right in equal columns, starts a new line when the next
 * one does not fit, and takes the height that results. The setters only store a value and ask for
 * a new alignment when it is accepted and differs; the placing is done in AlignControls, which
 * also has each option row arrange itself at its new width.
 */
#include "shell/theme/fields/uGrupoOpcoesBS.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uFundoTema.h"
#include "shell/theme/fields/uOpcaoBS.h"
#include "shell/theme/base/uTrocar.h"

#include <QPainter>

#include <algorithm>

namespace kalvo {

TGrupoOpcoesBS::TGrupoOpcoesBS(QWidget* pai) : TConteinerBS(pai)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(FonteDoTema(13));
    resize(600, 120);
}

void TGrupoOpcoesBS::SetColunas(int valor)
{
    if (valor > 0 && Trocar(FColunas, valor))
        Realinhar();
}

void TGrupoOpcoesBS::SetVaoColunas(int valor)
{
    if (valor >= 0 && Trocar(FVaoColunas, valor))
        Realinhar();
}

void TGrupoOpcoesBS::SetVaoLinhas(int valor)
{
    if (valor >= 0 && Trocar(FVaoLinhas, valor))
        Realinhar();
}

void TGrupoOpcoesBS::SetDicasEmBalao(bool valor)
{
    if (!Trocar(FDicasEmBalao, valor))
        return;
    // The rows go first, with the new setting already stored, because moving an explanation into a
    // balloon or out of it changes their height, which the alignment then uses.
    for (TOpcaoBS* opcao : findChildren<TOpcaoBS*>(Qt::FindDirectChildrenOnly)) {
        opcao->Arrumar();
        opcao->update();
    }
    Realinhar();
}

void TGrupoOpcoesBS::AlignControls()
{
    const int largura = width();
    // With a width of 600, 2 columns and a gap of 24 a column is (600 - 24) / 2 = 288, and the
    // second starts at 312.
    const int coluna = (largura - (FColunas - 1) * FVaoColunas) / FColunas;
    int topo = 0;
    int usadas = 0;
    int alturaDaLinha = 0;
    bool algum = false;
    const auto novaLinha = [&] {
        topo += alturaDaLinha + FVaoLinhas;
        usadas = 0;
        alturaDaLinha = 0;
    };
    for (QWidget* w : FilhosVisiveis()) {
        int ocupa = FColunas;
        auto* opcao = qobject_cast<TOpcaoBS*>(w);
        if (opcao && opcao->Ocupa() > 0)
            ocupa = std::min(opcao->Ocupa(), FColunas);
        if (usadas + ocupa > FColunas && usadas > 0)
            novaLinha();
        const int x = (coluna + FVaoColunas) * usadas;
        // A child that reaches the last column runs to the right edge and takes the pixels lost in
        // the division: at a width of 601 it gets 289, not 288.
        const int l = usadas + ocupa == FColunas ? largura - x : FVaoColunas * (ocupa - 1) + coluna * ocupa;
        w->setGeometry(x, topo, l, w->height());
        // A row measures its height against its new width.
        if (opcao)
            opcao->Arrumar();
        alturaDaLinha = std::max(alturaDaLinha, w->height());
        usadas += ocupa;
        algum = true;
        if (usadas >= FColunas)
            novaLinha();
    }
    if (usadas > 0)
        novaLinha();
    // Each line adds a gap below itself, so the last one is taken off: two lines of 44 with a gap
    // of 8 give 104 - 8 = 96.
    const int altura = std::max(topo - FVaoLinhas, 1);
    if (algum && altura != height())
        resize(width(), altura);
}

void TGrupoOpcoesBS::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CorAtrasDoControle(this, CorBranca));
}

} // namespace kalvo
