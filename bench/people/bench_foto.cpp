// A person's photo before the post: a 3000 x 2000 PNG read, drawn on white, shrunk to 1024 pixels
// and stored as a JPEG of quality 85; and a small JPEG left as it is.

#include "people/fotos/uFotos.h"
#include "platform/db/TabelaMemoria.h"

#include "Comparacao.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

using namespace kalvo;

namespace {

QByteArray Png(int largura, int altura)
{
    QImage img(largura, altura, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, largura, altura);
    g.setColorAt(0, QColor(20, 80, 160));
    g.setColorAt(1, QColor(240, 200, 60));
    p.fillRect(img.rect(), g);
    p.end();
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "png");
    return b;
}

void NormalizarPng3000x2000(benchmark::State& state)
{
    const QByteArray png = Png(3000, 2000);
    db::TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("FOTO"), db::TipoCampo::Bytes);
    t.abrir();
    t.acrescentar();
    for (auto _ : state) {
        t.campo(QStringLiteral("FOTO")).definir(QVariant(png));
        if (!fotos::NormalizarFotoDoCampo(t.campo(QStringLiteral("FOTO"))))
            state.SkipWithError("nao normalizou");
    }
    state.counters["png_bytes"] = double(png.size());
    state.counters["jpeg_bytes"] = double(t.campo(QStringLiteral("FOTO")).comoBytes().size());
}
BENCHMARK(NormalizarPng3000x2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return bench::Rodar(argc, argv);
}
