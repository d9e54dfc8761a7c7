#include "printing/danfe/KvDANFeRLSaida.h"

#include "base/Excecoes.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace kalvo::danfe {

TRelatorioPreparado Copias(const TRelatorioPreparado& rel, int copias)
{
    TRelatorioPreparado r;
    r.nome = rel.nome;
    for (int i = 0; i < std::max(1, copias); ++i)
        r.paginas.insert(r.paginas.end(), rel.paginas.begin(), rel.paginas.end());
    return r;
}

void GravarNoStream(const TRelatorioPreparado& rel, QIODevice* destino)
{
    if (!destino)
        throw Exception(QStringLiteral("Stream do PDF não informado."));
    QTemporaryDir pasta;
    const QString arquivo = pasta.path() + QStringLiteral("/danfe.pdf");
    GravarPdf(rel, arquivo);
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly) || destino->write(f.readAll()) < 0)
        throw Exception(QStringLiteral("Não foi possível gravar o PDF no stream."));
}

} // namespace kalvo::danfe
