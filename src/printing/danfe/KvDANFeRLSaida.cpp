/*
 * Takes a finished report to a printer queue, to the preview or, as a PDF, into a stream.
 * ImprimirOuPrevia settles the queue first, then hands over either the report with its copy count
 * or pages already repeated. Preview and status pop-up are optional callbacks, tested before use.
 */
#include "printing/danfe/KvDANFeRLSaida.h"

#include "base/Excecoes.h"
#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>

namespace kalvo::danfe {

TRelatorioPreparado Copias(const TRelatorioPreparado& rel, int copias)
{
    TRelatorioPreparado r;
    r.nome = rel.nome;
    // Zero or less still gives one copy; two pages with copias 3 become 1, 2, 1, 2, 1, 2.
    for (int i = 0; i < std::max(1, copias); ++i)
        r.paginas.insert(r.paginas.end(), rel.paginas.begin(), rel.paginas.end());
    return r;
}

void GravarNoStream(const TRelatorioPreparado& rel, QIODevice* destino)
{
    if (!destino)
        throw Exception(QStringLiteral("Stream do PDF não informado."));
    // Declared before the file, so the file is closed before its folder is removed.
    QTemporaryDir pasta;
    const QString arquivo = pasta.path() + QStringLiteral("/danfe.pdf");
    GravarPdf(rel, arquivo);
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly) || destino->write(f.readAll()) < 0)
        throw Exception(QStringLiteral("Não foi possível gravar o PDF no stream."));
}

void ComStatus(bool mostrar, const QString& texto, const std::function<void()>& trabalho)
{
    const TLigacoesSaidaRelatorio& l = LigacoesSaidaRelatorio();
    mostrar = mostrar && l.MostrarStatus;
    if (mostrar)
        l.MostrarStatus(texto);
    // Also runs when trabalho throws, so the pop-up does not outlast the work.
    const auto esconder = qScopeGuard([&] {
        if (mostrar && l.EsconderStatus)
            l.EsconderStatus();
    });
    trabalho();
}

QString FilaDaImpressora(const QString& impressora, const ICatalogoImpressoras& catalogo)
{
    const QString fila = impressora.trimmed();
    return fila.isEmpty() ? catalogo.Padrao().trimmed() : fila;
}

void ImprimirOuPrevia(const TRelatorioPreparado& rel, const QString& impressora, bool previa, int copias,
                      const ICatalogoImpressoras& catalogo)
{
    const QString fila = FilaDaImpressora(impressora, catalogo);
    const TLigacoesSaidaRelatorio& l = LigacoesSaidaRelatorio();
    // Tested before the empty queue, so a preview needs no printer.
    if (previa && l.Previa) {
        l.Previa(rel, rel.nome, fila, std::max(1, copias));
        return;
    }
    if (fila.isEmpty())
        throw Exception(TextoSemImpressora());
    // The pages are already repeated: passing copias again would turn 3 copies into 9.
    ImprimirNaImpressora(Copias(rel, copias), fila, 1, catalogo);
}

} // namespace kalvo::danfe
