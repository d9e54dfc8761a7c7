/*
 * Turns the printer's enumerations into names for the log, turns a terminal's model text into a
 * model, and keeps the QR settings within range. The names are found by position, so the tables
 * depend on the order of the enumerations. Unexpected input raises nothing: it becomes a number,
 * the nearest limit or the plain text model.
 */
#include "printing/posprinter/KvPosPrinterTipos.h"

#include <QtGlobal>
#include <iterator>

namespace kalvo {

namespace {
// One name for each ordinal: a new enumeration member needs its name at the same position.
const char* const nomesDosModelos[] = {
    "ppTexto", "ppEscPosEpson", "ppEscBematech", "ppEscDaruma", "ppEscVox", "ppEscDiebold", "ppEscEpsonP2",
    "ppCustomPos", "ppEscPosStar", "ppEscZJiang", "ppEscGPrinter", "ppEscDatecs", "ppEscSunmi", "ppExterno",
};
const char* const nomesDosStatus[] = {
    "stErro", "stApenasEscrita", "stPoucoPapel", "stSemPapel", "stGavetaAberta", "stImprimindo", "stOffLine",
    "stTampaAberta", "stErroLeitura", "stSlip", "stMICR", "stAguardandoSlip", "stTOF", "stBOF",
};

template <size_t N>
QString Nome(const char* const (&nomes)[N], int valor)
{
    // An ordinal outside the table is written as its number, so 14 gives "14".
    return valor >= 0 && size_t(valor) < N ? QString::fromLatin1(nomes[valor]) : QString::number(valor);
}
} // namespace

QString NomeDoModelo(TKvPosPrinterModelo modelo)
{
    return Nome(nomesDosModelos, modelo);
}

QString NomeDoStatus(TKvPosTipoStatus status)
{
    return Nome(nomesDosStatus, status);
}

QString NomesDoStatus(TKvPosPrinterStatus status)
{
    QString r;
    for (int i = 0; i < int(std::size(nomesDosStatus)); ++i)
        if (status.Contem(TKvPosTipoStatus(i)))
            r += NomeDoStatus(TKvPosTipoStatus(i)) + QStringLiteral(", ");
    return r;
}

void TKvConfigQRCode::SetTipo(int valor)
{
    // Out-of-range values are moved to the nearest limit: 0 becomes 1 and 5 becomes 2.
    fTipo = qBound(1, valor, 2);
}

void TKvConfigQRCode::SetLarguraModulo(int valor)
{
    fLarguraModulo = qBound(1, valor, 16);
}

void TKvConfigQRCode::SetErrorLevel(int valor)
{
    fErrorLevel = qBound(0, valor, 3);
}

TKvPosPrinterModelo ModeloPeloTexto(const QString& AModelo)
{
    struct Texto {
        const char* texto;
        TKvPosPrinterModelo modelo;
    };
    // ELGIN printers take Epson commands; VOX is the model of the Elgin dialect
    static const Texto textos[] = {
        {"DARUMA", ppEscDaruma}, {"BEMATECH", ppEscBematech}, {"ELGIN", ppEscPosEpson}, {"DIEBOLD", ppEscDiebold},
        {"EPSON", ppEscPosEpson}, {"VOX", ppEscVox},          {"POSSTAR", ppEscPosStar}, {"JIANG", ppEscZJiang},
        {"GPRINTER", ppEscGPrinter}, {"EPSONP2", ppEscEpsonP2},
    };
    // Whole texts are compared, case included, so "EPSONP2" is not taken for "EPSON" and "epson"
    // gives ppTexto.
    for (const auto& t : textos)
        if (AModelo == QLatin1String(t.texto))
            return t.modelo;
    return ppTexto;
}

} // namespace kalvo
