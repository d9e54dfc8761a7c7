#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace kalvo {

class TKvPosPrinter;

// The lines of the printer's test page for its normal, expanded and condensed column counts:
// each count is shown with a ruler of that length, then the fonts and the accents.
QStringList TextoDaPaginaDeTeste(int aNormal, int aExpandido, int aCondensado);
// "....+....1....+....2" cut (or carried on) to aTamanho characters.
QString ReguaDeColunas(int aTamanho);

// Everything the program prints on this computer's receipt printer that is not a fiscal
// document (order receipts, kitchen and bar orders, cash slips, vouchers, reprints): texts in
// the tag language, printed on one printer configured from the terminal's VENDAS_TERMINAIS row
// each time. Data typed by people goes into those texts only through EscaparTags. Non-fiscal
// texts always print in code page 850. Main thread only.
class TDMImpressao {
public:
    TDMImpressao();
    ~TDMImpressao();
    TDMImpressao(const TDMImpressao&) = delete;
    TDMImpressao& operator=(const TDMImpressao&) = delete;

    TKvPosPrinter& KvPosPrinter1() const;

    // Applies the terminal's settings and activates the printer. Tipo, when not empty, is the
    // port to use instead of PORTA (a kitchen or bar printer); it holds until the next print
    // ends, so the whole order reaches it. The printer's and the port's failures go through.
    void ConfiguraImpressora(const QString& Tipo = {});
    // Applies the settings again (keeping a port the caller chose), then prints the text; a
    // final line break makes no empty line, and no line feed follows the last line.
    void ImprimeTexto(const QString& sl);
    void ImprimeTexto(const QStringList& sl);
    // The store's logo (VENDAS_PARAMETROS.LOGOMARCA), centred, on a receipt printer only; a
    // missing file prints nothing and raises nothing, a picture that is not a monochrome BMP
    // only writes the printer's log line.
    void ImprimeLogo();
    // Prints the test page. Raises nothing: a failure is logged (area "Impressao") and the
    // answer says whether the page printed (a printer that can be asked must answer well).
    bool TestaImpressora() noexcept;

private:
    void AplicarAjustes();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The program's printing service, created at start-up (third module) and kept until exit.
extern TDMImpressao* DMImpressao;
void CriarDMImpressao();
void LiberarDMImpressao() noexcept;

} // namespace kalvo
