// Writes the sample receipt, printed through the Epson dialect and drawn again from its
// bytes, to a PNG file: amostra_recibo /tmp/recibo.png

#include "ReciboDeExemplo.h"
#include "RenderizadorEscPos.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

// Prints the sample receipt into a temporary file through the printer class, then reads the bytes
// back and draws them as an image. Model, spacing and port are set before Ativar, the buffer is
// filled before Imprimir, and Desativar comes before the file is read. The exit code is 2 for a
// wrong number of arguments, 1 for a failure and 0 once the PNG is saved.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s saida.png\n", argv[0]);
        return 2;
    }
    try {
        // Removed with its contents when the try block ends; f is declared later, so it is closed
        // before that.
        QTemporaryDir pasta;
        const QString saida = pasta.filePath(QStringLiteral("recibo.prn"));
        kalvo::TKvPosPrinter impressora;
        impressora.SetModelo(kalvo::ppEscPosEpson);
        impressora.SetLinhasEntreCupons(3);
        impressora.SetPorta(QStringLiteral("FILE:") + saida);
        impressora.Ativar();
        impressora.Buffer().Assign(kalvo::teste::ReciboDeExemplo());
        impressora.Imprimir();
        impressora.Desativar();
        QFile f(saida);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        if (!kalvo::teste::DesenharEscPos(f.readAll()).save(QString::fromLocal8Bit(argv[1])))
            return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
