// Renders the wait pop-up (with and without its bar) and the product-not-found notice to a
// PNG, for a look by eye.
//   amostra_espera [arquivo.png]     (default /tmp/kalvo-espera.png)

#include "shell/uFormMensagem.h"
#include "shell/ufrmStatus.h"

#include <QApplication>
#include <QPainter>

#include <cstdio>

using namespace kalvo;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString destino = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/kalvo-espera.png");

    QImage folha(700, 560, QImage::Format_RGB32);
    folha.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&folha);

    TfrmStatus simples;
    simples.ShowStatus(QStringLiteral("Abrindo a cópia local do banco..."));
    p.drawImage(20, 20, simples.grab().toImage());
    simples.CloseStatus();

    TfrmStatus comBarra;
    comBarra.ShowStatus(QStringLiteral("Gerando o relatório de vendas"), 10, false);
    comBarra.UpdateProgress(5);
    p.drawImage(20, 150, comBarra.grab().toImage());
    comBarra.CloseStatus();

    TFormMensagem aviso;
    aviso.show();
    QApplication::processEvents();
    p.drawImage(20, 290, aviso.grab().toImage());
    p.end();

    if (!folha.save(destino)) {
        std::fprintf(stderr, "não consegui gravar %s\n", qPrintable(destino));
        return 1;
    }
    std::printf("%s\n", qPrintable(destino));
    return 0;
}
