// The updater's package work: SHA-256 of a 200 MB download, and unpacking 50 MB in 2,000 files
// into the waiting folder (with every entry's checks).

#include "admin/update/uAtualizadorPacote.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include "Comparacao.h"

#include <vector>

namespace {

using namespace kalvo;

QTemporaryDir& Pasta()
{
    // Built on the first call and removed with its contents at exit; the archives and the unpacked
    // files share it.
    static QTemporaryDir pasta;
    return pasta;
}

QByteArray Bytes(qsizetype n, quint32 semente)
{
    QByteArray b(n, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so results stay comparable.
    QRandomGenerator g(semente);
    // Half random, half repeated text: a package compresses some, not all.
    g.fillRange(reinterpret_cast<quint32*>(b.data()), n / 8);
    // Starts where the random words end: for 26,214 bytes, 3,276 words fill 13,104 and the text
    // the remaining 13,110. The buffer began uninitialised, so the loop must reach n.
    for (qsizetype i = (n / 8) * 4; i < n; ++i)
        b[i] = "kalvo atualizacao "[i % 18];
    return b;
}

QString Grande()
{
    const QString caminho = Pasta().filePath(QStringLiteral("grande.zip"));
    // Written once and then reused. The content is plain bytes rather than an archive, which is
    // enough for hashing; the seed i makes the blocks differ.
    if (!QFile::exists(caminho)) {
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < 200; ++i)
            f.write(Bytes(1 << 20, quint32(i)));
    }
    return caminho;
}

QString Muitos()
{
    const QString caminho = Pasta().filePath(QStringLiteral("muitos.zip"));
    if (QFile::exists(caminho))
        return caminho;
    // libzip does not copy these buffers and reads them in zip_close, so they must live until
    // then. Growing the vector moves the QByteArray objects but leaves their heap data in place.
    std::vector<QByteArray> conteudos;
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    for (int i = 0; i < 2000; ++i) {
        conteudos.push_back(Bytes(50 * 1024 * 1024 / 2000, quint32(1000 + i)));
        // Spreads the files over 20 folders of 100: number 45 is pasta5/arquivo45.bin.
        const QByteArray nome = QStringLiteral("pasta%1/arquivo%2.bin").arg(i % 20).arg(i).toUtf8();
        zip_source_t* s = zip_source_buffer(z, conteudos.back().constData(), zip_uint64_t(conteudos.back().size()), 0);
        zip_file_add(z, nome.constData(), s, ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
    return caminho;
}

void BM_Sha256De200MB(benchmark::State& state)
{
    // Built before the loop, so writing the file is not timed.
    const QString arquivo = Grande();
    for (auto _ : state)
        benchmark::DoNotOptimize(Sha256DoArquivo(arquivo));
    state.SetBytesProcessed(state.iterations() * 200 * (qint64(1) << 20));
}
BENCHMARK(BM_Sha256De200MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Extrair50MBEm2000Arquivos(benchmark::State& state)
{
    const QString arquivo = Muitos();
    const QString destino = Pasta().filePath(QStringLiteral("pronta"));
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass unpacks into a folder that is not there yet, and the removal stays out of the
        // time.
        QDir(destino).removeRecursively();
        state.ResumeTiming();
        ExtrairPacote(arquivo, destino, QStringLiteral("kalvo"));
    }
    // A nominal 50 MiB: 2,000 files of 26,214 bytes come 800 bytes short of it.
    state.SetBytesProcessed(state.iterations() * 50 * (qint64(1) << 20));
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Extrair50MBEm2000Arquivos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!Pasta().isValid())
        return 1;
    return kalvo::bench::Rodar(argc, argv);
}
