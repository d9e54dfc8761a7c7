#pragma once

#include "ReciboDeExemplo.h"

#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QFile>

namespace kalvo::teste {

// The sample receipt printed once by a freshly activated printer on APorta.
inline void ImprimirReciboDeExemplo(TKvPosPrinter& impressora, const QString& APorta)
{
    impressora.SetPorta(APorta);
    impressora.Ativar();
    impressora.Buffer().Assign(ReciboDeExemplo());
    impressora.Imprimir();
}

// The bytes of that print on a file port, as the reference of the other ports.
inline QByteArray ReciboDeExemploEmBytes(const QString& arquivo, TKvPosPrinterModelo modelo)
{
    {
        TKvPosPrinter impressora;
        impressora.SetModelo(modelo);
        ImprimirReciboDeExemplo(impressora, QStringLiteral("FILE:") + arquivo);
    }
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace kalvo::teste
