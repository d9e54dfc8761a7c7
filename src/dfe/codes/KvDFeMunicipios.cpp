/*
 * Finds municipalities by code or by name in a text table that is read on the first search and
 * then kept in memory. The free functions share one process-wide TConsultaIBGE, which
 * ObterConsultaIBGE points at a folder before each lookup. A search takes the lock, loads the
 * table if needed and scans it from the top, so file order decides which match comes first.
 */
#include "dfe/codes/KvDFeMunicipios.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "base/Programa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace kalvo {

namespace {

// Form D splits a letter from its accent, so dropping the non-spacing marks leaves the bare
// letter: " São Paulo " gives "SAO PAULO". Inner blanks and hyphens stay and must match.
QString ChaveDoNome(const QString& nome)
{
    QString r;
    for (QChar c : nome.trimmed().normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            r += c.toUpper();
    return r;
}

} // namespace

struct TConsultaIBGE::Impl {
    std::mutex trava;
    QString arquivo;
    bool lido = false;
    QList<TMunicipioIBGE> municipios;

    // Under the lock.
    void Carregar()
    {
        if (lido)
            return;
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            throw EKvDFeException(QStringLiteral("Tabela de municípios não encontrada: %1").arg(arquivo));
        // Rows gather in a local list, so a bad line throws before the shared state changes and
        // the next search tries the file again.
        QList<TMunicipioIBGE> lista;
        int numero = 0;
        for (const QByteArray& bruta : f.readAll().split('\n')) {
            // Skipped lines count too, so the error names the real line of the file.
            ++numero;
            const QString linha = QString::fromUtf8(bruta).trimmed();
            if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
                continue;
            const QStringList campos = linha.split(QLatin1Char(';'));
            bool ok = false;
            const int codigo = campos.value(0).trimmed().toInt(&ok);
            // "3550308;SP;São Paulo" passes; one semicolon more or less rejects the whole table.
            if (campos.size() != 3 || !ok)
                throw EKvDFeException(
                    QStringLiteral("Tabela de municípios inválida: %1, linha %2").arg(arquivo).arg(numero));
            lista.append({codigo, campos[1].trimmed().toUpper(), campos[2].trimmed()});
        }
        municipios = std::move(lista);
        lido = true;
    }
};

TConsultaIBGE::TConsultaIBGE(const QString& AArquivoCache) : d(std::make_unique<Impl>())
{
    d->arquivo = AArquivoCache;
}

TConsultaIBGE::~TConsultaIBGE() = default;

QString TConsultaIBGE::ArquivoCache() const
{
    std::lock_guard trava(d->trava);
    return d->arquivo;
}

void TConsultaIBGE::SetArquivoCache(const QString& AArquivo)
{
    std::lock_guard trava(d->trava);
    // ObterConsultaIBGE comes through here on every lookup; leaving early on an unchanged path is
    // what keeps the loaded table.
    if (AArquivo == d->arquivo)
        return;
    d->arquivo = AArquivo;
    d->lido = false;
    d->municipios.clear();
}

QList<TMunicipioIBGE> TConsultaIBGE::BuscarPorCodigo(int ACodigo)
{
    std::lock_guard trava(d->trava);
    d->Carregar();
    QList<TMunicipioIBGE> r;
    for (const TMunicipioIBGE& m : std::as_const(d->municipios))
        if (m.Codigo == ACodigo)
            r.append(m);
    return r;
}

QList<TMunicipioIBGE> TConsultaIBGE::BuscarPorNome(const QString& ANome, const QString& AUF)
{
    std::lock_guard trava(d->trava);
    d->Carregar();
    const QString nome = ChaveDoNome(ANome);
    const QString uf = AUF.trimmed().toUpper();
    QList<TMunicipioIBGE> r;
    // Carregar already upper-cased the state column, so only the argument needed it.
    for (const TMunicipioIBGE& m : std::as_const(d->municipios))
        if ((uf.isEmpty() || m.UF == uf) && ChaveDoNome(m.Nome) == nome)
            r.append(m);
    return r;
}

TConsultaIBGE& ObterConsultaIBGE(const QString& APastaCache)
{
    static TConsultaIBGE consulta;
    const QString atual = QFileInfo(consulta.ArquivoCache()).fileName();
    // Only the folder changes between calls; a file name set earlier through SetArquivoCache is
    // kept.
    const QString nome = atual.isEmpty() ? QStringLiteral("KvIBGE.txt") : atual;
    const QString pasta = APastaCache.isEmpty() ? PastaDoPrograma() : APastaCache;
    consulta.SetArquivoCache(QDir(pasta).filePath(nome));
    return consulta;
}

void BuscarMunicipioPorCodigo(int ACodigo, QString& AUF, const QString& APastaCache, QString& AMunicipio,
                              bool AGerarErro)
{
    AUF.clear();
    AMunicipio.clear();
    // The state is the first two of seven digits: 3550308 / 100000 is 35.
    if (!ValidarCodigoUF(ACodigo / 100000))
        return;
    try {
        const QList<TMunicipioIBGE> achados = ObterConsultaIBGE(APastaCache).BuscarPorCodigo(ACodigo);
        if (!achados.isEmpty()) {
            AUF = achados.first().UF;
            AMunicipio = achados.first().Nome;
        }
    } catch (const EKvDFeException&) {
        // Both outputs are still empty here, so a swallowed failure looks like a code that was not
        // found.
        if (AGerarErro)
            throw;
    }
}

int BuscarCodigoMunicipio(const QString& ANome, const QString& AUF, const QString& APastaCache)
{
    const QList<TMunicipioIBGE> achados = ObterConsultaIBGE(APastaCache).BuscarPorNome(ANome, AUF);
    return achados.isEmpty() ? 0 : achados.first().Codigo;
}

} // namespace kalvo
