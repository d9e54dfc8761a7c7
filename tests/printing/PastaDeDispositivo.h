#pragma once

#include "PastaDoProgramaDeTeste.h"
#include "TextoDaFalha.h"

#include "base/Cp1252.h"

#include <QStringList>

namespace kalvo::teste {

// A program folder of its own (for KvPortas.ini) with a device log file in it.
class PastaDeDispositivo : public PastaDoProgramaDeTeste {
protected:
    QString ArquivoDeLog() const { return Pasta() + QStringLiteral("device.log"); }

    // KvPortas.ini mapping one stored port name to a device.
    void Mapear(const QString& porta, const QString& caminho)
    {
        Gravar(Pasta() + QStringLiteral("KvPortas.ini"), ("[Portas]\r\n" + porta + "=" + caminho + "\r\n").toUtf8());
    }

    // The messages of the log, without the "-- dd/MM hh:mm:ss:zzz " in front.
    QStringList MensagensDoLog() const
    {
        QStringList r;
        for (const QByteArray& linha : Ler(ArquivoDeLog()).split('\n'))
            if (linha.size() > 22)
                r << DeCp1252(linha.mid(22)).chopped(1);
        return r;
    }
};

} // namespace kalvo::teste
