/*
 * Puts grey stamps behind the texts a page already holds and writes the page numbers once the
 * report is complete. One overload of Carimbar works out the stamps from the document and hands
 * them to the other, which draws them. NumerarFolhas has to run after the last page was added,
 * since it writes the total.
 */
#include "printing/danfe/KvDANFeRLCarimbos.h"
#include "printing/danfe/KvDANFeRLFolha.h"
#include "printing/danfe/KvDANFeRLLeiautes.h"
#include "printing/danfe/KvNFeDANFEClass.h"

#include <algorithm>

namespace kalvo::danfe {

void Carimbar(TPaginaPreparada& pagina, const QRectF& area, const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota)
{
    Carimbar(pagina, area, CarimbosDoDANFe(nota, danfe.Cancelada, danfe.Protocolo));
}

void Carimbar(TPaginaPreparada& pagina, const QRectF& area, const std::vector<TCarimbo>& carimbos)
{
    if (carimbos.empty())
        return;
    // Drawn first, so the items print over them.
    TPaginaPreparada so;
    // A scratch page collects the stamps; its texts then go in front of those of `pagina`, so this
    // may run after the items are drawn.
    TFolha f(so);
    const QColor cinza(150, 150, 150);
    const TFonteLayout grande = Fonte(26, true), detalhe = Fonte(9, true);
    double altura = 0;
    for (const TCarimbo& c : carimbos)
        altura += AlturaDaLinha(grande) + (c.detalhe.isEmpty() ? 0 : AlturaDaLinha(detalhe)) + 2;
    // Stamps 30 mm high in a 100 mm area start 35 mm down; taller ones than the area start at its
    // top.
    double y = area.y() + std::max(0.0, (area.height() - altura) / 2);
    for (const TCarimbo& c : carimbos) {
        f.Texto(QStringLiteral("Carimbo"), QRectF(area.x(), y, area.width(), 0), c.texto, grande,
                TAlinhamentoTexto::Centro, cinza);
        y += AlturaDaLinha(grande);
        if (!c.detalhe.isEmpty()) {
            f.Texto(QStringLiteral("Carimbo.detalhe"), QRectF(area.x(), y, area.width(), 0), c.detalhe, detalhe,
                    TAlinhamentoTexto::Centro, cinza);
            y += AlturaDaLinha(detalhe);
        }
        y += 2;
    }
    pagina.textos.insert(pagina.textos.begin(), so.textos.begin(), so.textos.end());
}

void NumerarFolhas(TRelatorioPreparado& relatorio)
{
    const size_t total = relatorio.paginas.size();
    for (size_t i = 0; i < total; ++i)
        for (TTextoPreparado& t : relatorio.paginas[i].textos)
            if (t.objeto == u"Folha")
                t.texto = QStringLiteral("FOLHA %1/%2").arg(i + 1).arg(total);
}

} // namespace kalvo::danfe
