#pragma once

// The drawing of the boleto layouts on the report layer's page model: framed fields with a
// small label over their value, the bank's header, the barcode and the PIX QR code.

#include <QRectF>
#include <QString>
#include <QStringList>

namespace kalvo {

class TKvBoleto;
struct TKvTitulo;
struct TPaginaPreparada;
struct TRelatorioPreparado;

namespace boleto {

class TDesenhoBoleto {
public:
    TDesenhoBoleto(const TKvBoleto& boleto, const QString& dirLogo, const QString& softwareHouse);

    // One page per title: the payer's receipt over the compensation slip; with `pix`, the QR
    // code and its text in the receipt when the title carries a PIX code.
    void Padrao(TRelatorioPreparado& r, bool pix) const;
    // Three slips a page, each with its stub.
    void Carne(TRelatorioPreparado& r) const;

    static constexpr double kLarguraBarras = 103; // mm, 44 digits at 0.254 mm a narrow module
    static constexpr double kAlturaBarras = 13;
    static constexpr double kZonaQuieta = 5;

private:
    struct TDados;
    TDados Dados(int i) const;
    // The bank's header: logo, number, and the line (or a caption) on the right; its height.
    double Cabecalho(TPaginaPreparada& p, const TDados& d, const QRectF& r, const QString& direita, bool linha) const;
    // The compensation slip from y within x..x+largura; its height.
    double Ficha(TPaginaPreparada& p, const TDados& d, double x, double y, double largura, bool compacta) const;
    double Recibo(TPaginaPreparada& p, const TDados& d, double x, double y, double largura, bool pix) const;
    void Canhoto(TPaginaPreparada& p, const TDados& d, double x, double y, double largura, double altura) const;
    void Rodape(TPaginaPreparada& p) const;

    const TKvBoleto& b_;
    QString dirLogo_;
    QString softwareHouse_;
};

} // namespace boleto
} // namespace kalvo
