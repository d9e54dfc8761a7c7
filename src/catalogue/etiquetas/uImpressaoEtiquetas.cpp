/*
 * Prepares a report from the label list and sends it to the preview or to the chosen printer. The
 * layout decides the number of jobs: one when a data band walks the list, otherwise one per row,
 * with the list's cursor choosing the label. The cursor is therefore moved during printing and put
 * back on the first row at a normal end.
 */
#include "catalogue/etiquetas/uImpressaoEtiquetas.h"

#include "platform/db/ConjuntoDados.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"
#include "platform/report/SaidaRelatorio.h"

namespace kalvo {

namespace {

const QString kLista = QStringLiteral("frxDBProduto");

bool PercorreALista(const TLayoutRelatorio& l)
{
    for (const TBandaLayout& b : l.bandas)
        if (b.tipo == TTipoBanda::Dados && b.dados.compare(kLista, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

int ImprimirEtiquetas(const TImpressaoEtiquetas& i)
{
    // Tested before the layout is loaded, so an empty list returns 0 even if the layout file is
    // missing.
    if (!i.lista || i.lista->vazio())
        return 0;
    TLayoutRelatorio layout;
    layout.CarregarDoArquivo(i.layout);
    TMotorRelatorio motor;
    motor.OferecerDados(kLista, *i.lista);
    if (i.empresa)
        motor.OferecerDados(QStringLiteral("frxDBEmpresa"), *i.empresa);

    const auto& saida = LigacoesSaidaRelatorio();
    auto enviar = [&](const TRelatorioPreparado& r) {
        // The preview needs both the request and a connected Previa function; without the function
        // the report goes on to the printer.
        if (i.previa && saida.Previa)
            saida.Previa(r, layout.nome.isEmpty() ? QStringLiteral("Etiquetas") : layout.nome, i.impressora, 1);
        else if (!i.catalogo)
            throw ERelatorio(QStringLiteral("Impressora não disponível: %1").arg(i.impressora));
        else
            ImprimirNaImpressora(r, i.impressora, 1, *i.catalogo);
    };
    i.lista->primeiro();
    // A preview is prepared once, from the first row, whatever the layout.
    if (i.previa || PercorreALista(layout)) {
        enviar(motor.Preparar(layout));
        i.lista->primeiro();
        return 1;
    }
    int trabalhos = 0;
    // Three rows give three jobs and a result of 3. If one throws, the earlier ones have already
    // been sent.
    for (int r = 0; r < i.lista->quantidade(); ++r) {
        i.lista->irPara(r);
        enviar(motor.Preparar(layout));
        ++trabalhos;
    }
    i.lista->primeiro();
    return trabalhos;
}

} // namespace kalvo
