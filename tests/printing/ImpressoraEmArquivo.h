#pragma once

#include "PastaDeDispositivo.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QFile>

namespace kalvo::teste {

// A receipt printer writing to a file of its own: what a print sends is read back byte for
// byte. With the Epson model it starts active and initialised, so a print sends exactly the
// translation of its text.
class ImpressoraEmArquivo : public PastaDeDispositivo {
protected:
    void SetUp() override
    {
        PastaDeDispositivo::SetUp();
        impressora.SetArqLOG(Pasta() + QStringLiteral("impressora.log"));
        impressora.SetPorta(QStringLiteral("FILE:") + Saida());
    }

    // Epson, active, the initialisation already sent and the file empty again.
    void Preparar(TKvPosPrinterModelo modelo = ppEscPosEpson)
    {
        impressora.SetModelo(modelo);
        impressora.Ativar();
        impressora.Inicializar();
        Limpar();
    }

    QString Saida() const { return Pasta() + QStringLiteral("saida.prn"); }
    QByteArray Enviado() const { return Ler(Saida()); }
    void Limpar() const { QFile(Saida()).resize(0); }

    // What one print of the text sends.
    QByteArray Imprimir(const QString& texto)
    {
        Limpar();
        impressora.Imprimir(texto);
        return Enviado();
    }

    // The lines of the printer log without "-- dd/MM hh:mm:ss:zzz - " in front.
    QStringList LinhasDoLog() const
    {
        QStringList r;
        for (const QByteArray& linha : Ler(Pasta() + QStringLiteral("impressora.log")).split('\n'))
            r << DeCp1252(linha.startsWith("-- ") ? linha.mid(24) : linha).remove(u'\r');
        return r;
    }

    static QByteArray H(const char* hex) { return BytesHex(hex); }

    TKvPosPrinter impressora;
};

} // namespace kalvo::teste
