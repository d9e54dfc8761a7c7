#pragma once

#include "printing/posprinter/KvPosPrinterTipos.h"
#include "printing/service/uTipoImpressora.h"

#include <QString>
#include <functional>

namespace kalvo {

// The receipt printer's settings held in a terminal's VENDAS_TERMINAIS row, with the defaults
// that an empty or unreadable column gives.
struct TAjustesImpressora {
    TTipoImpressora Tipo = tiNenhum;
    TKvPosPrinterModelo Modelo = ppTexto;
    QString Porta;      // as PortaDoTerminal gives it
    int Velocidade = 0; // 0: the port keeps its speed (no serial port takes less than 50)
    int Colunas = 42;
    int LinhasEntreCupons = 5;
    int EspacoEntreLinhas = 0;
    int KeyCode1 = 32;
    int KeyCode2 = 32;
    int FatorX = 1;
    int FatorY = 1;
    bool operator==(const TAjustesImpressora&) const = default;
};

// The text of a column of the row, empty for a null one.
using TColunaDoTerminal = std::function<QString(const QString& aColuna)>;

// TIPOIMPRESSORA, MODELO (the shared model table), PORTA, VELOCIDADE, COLUNAS,
// LINHAS_ENTRE_CUPOM, ESPACO_ENTRE_LINHAS and L1..L4 of the row.
TAjustesImpressora AjustesDoTerminal(const TColunaDoTerminal& aColuna);

// A stored port as the printer takes it: Windows names lower-cased as they were always stored
// and compared, but a text holding a path ("/dev/usb/lp0", "FILE:/var/spool/Caixa/cupom.prn")
// kept as written, since Linux paths are case-sensitive.
QString PortaDoTerminal(const QString& aPorta);

} // namespace kalvo
