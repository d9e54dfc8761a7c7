// Draws the ESC/POS bytes of a file (a receipt's golden, a print captured from a port) to a
// PNG file, for a look by eye: amostra_escpos recibo.prn /tmp/recibo.png

#include "RenderizadorEscPos.h"

#include <QFile>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: %s recibo.prn saida.png\n", argv[0]);
        return 2;
    }
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "não abriu %s\n", argv[1]);
        return 1;
    }
    try {
        if (!kalvo::teste::DesenharEscPos(f.readAll()).save(QString::fromLocal8Bit(argv[2])))
            return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
