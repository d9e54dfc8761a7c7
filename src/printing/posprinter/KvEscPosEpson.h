#pragma once

#include "printing/posprinter/KvPosPrinterClass.h"

#include <initializer_list>

namespace kalvo {

struct TKvECFConfigBarras;
struct TKvConfigLogo;

// The Epson ESC/POS dialect, the reference that most other dialects derive from.
class TKvEscPosEpson : public TKvPosPrinterClass {
public:
    explicit TKvEscPosEpson(TKvPosPrinter& AOwner);

    QByteArray ComandoCodBarras(const QByteArray& ATag, const QByteArray& ACodigo) override;
    QByteArray ComandoQrCode(const QByteArray& ACodigo) override;
    QByteArray ComandoPaginaCodigo(TKvPosPaginaCodigo APagCodigo) override;
    QByteArray ComandoGaveta(int NumGaveta = 1) override;
    QByteArray ComandoFonte(TKvPosTipoFonte TipoFonte, bool Ligar) override;
    QByteArray ComandoConfiguraModoPagina() override;
    QByteArray ComandoPosicionaModoPagina(QPoint APoint) override;
    QByteArray ComandoCarregaCheque(bool LerCMC7, int SegundosEspera) override;
    QByteArray ComandoEjetarCheque() override;
    void LerStatus(TKvPosPrinterStatus& AStatus) override;
    QString LerInfo() override;
    QByteArray ComandoLerCMC7(int SegundosEspera) override;
    QString LeituraCheque() override;
    QByteArray ComandoImprimirImagemRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight) override;
    QByteArray ComandoLogo() override;
    QByteArray ComandoGravarLogoRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight) override;
    QByteArray ComandoApagarLogo() override;
    // Raises when a key code of the logo is out of the printer's range.
    virtual void ConferirKeyCodes();

protected:
    QByteArray ComandoEsperaCheque(int SegundosEspera);
};

// Builders the other ESC/POS dialects share.

// ESC ! n of a font state, n holding the bit of each member that is on.
struct TKvBitDeFonte {
    TKvPosTipoFonte fonte;
    quint8 valor;
};
QByteArray ComandoModoDeImpressao(TKvPosFonte AFonte, std::initializer_list<TKvBitDeFonte> ABits);

// GS k with the bar width, height and text position of the settings: 1D 77 w 1D 68 h 1D 48 p
// 1D 6B m n data. Code 128 gets its code-set selector ("{B", "{A", "{C") unless the data brings
// one; Code 128 C packs pairs of digits into bytes. A tag with no barcode system gives the code
// itself, as text.
QByteArray ComandoCodBarrasEscPos(const QByteArray& ATag, const QByteArray& ACodigo, const TKvECFConfigBarras& AConfig);
// The same for printers that take Code 128 without the selector.
QByteArray ComandoCodBarrasSemSeletor(const QByteArray& ATag, const QByteArray& ACodigo, const TKvECFConfigBarras& AConfig);
// ESC * 33 slices of 24 dots, between the spacing commands for 16 and for the component's
// spacing; a line feed after each slice when asked.
QByteArray ComandoImprimirImagemColunas(TKvPosPrinterClass& ADialeto, const QByteArray& ARasterStr, int AWidth,
                                        int AHeight, bool PularLinha);
// "L", "M", "Q", "H" for the QR error levels 0 to 3.
char LetraDoErrorLevel(int AErrorLevel);
// A key code "0".."9" stands for its digit, any other for itself.
int KeyCodeParaNumero(int AKeyCode);
// The number the two key-code characters write ("1", " 5", "12"); APadrao when they write none.
int NumeroDosKeyCodes(quint8 AKeyCode1, quint8 AKeyCode2, int APadrao);
// FS q: only logo 1.
QByteArray ComandoGravarLogoLegado(const QByteArray& ARasterStr, int AWidth, int AHeight, int ANumero);
// Printers that keep only the legacy logo: KeyCode1 1 with KeyCode2 0, or AMensagem.
void ConferirKeyCodesLegado(const TKvConfigLogo& ALogo, const QString& AMensagem);
// "KeyCode1 deve estar entre 32 a 126".
void ConferirFaixaKeyCode(int AKeyCode, const QString& ANome);

} // namespace kalvo
