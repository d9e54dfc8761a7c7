#pragma once

// What every fiscal printout shares: printer and copies, preview and status switches, the PDF
// folder and document name, margins, logo, footer texts and the number formats of
// quantities, unit values and rates.

#include <QString>

namespace kalvo {

enum class TDetFormato : unsigned char { tdetInteger, tdetMascara };

// Decimals of the printed numbers: a count of decimals, or a mask of its own.
class TCasasDecimais {
public:
    TDetFormato Formato = TDetFormato::tdetInteger;
    int qCom() const { return FqCom; }
    void SetqCom(int valor);         // kept within 0 to 4
    int vUnCom() const { return FvUnCom; }
    void SetvUnCom(int valor);       // kept within 0 to 10
    int Aliquota() const { return FAliquota; }
    void SetAliquota(int valor);     // kept within 0 to 4
    QString MaskqCom = QStringLiteral(",0.00");
    QString MaskvUnCom = QStringLiteral(",0.00");
    QString MaskAliquota = QStringLiteral(",0.00");

private:
    int FqCom = 2;
    int FvUnCom = 2;
    int FAliquota = 2;
};

struct TExpandeLogoMarcaConfig {
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

class TKvDFeReport {
public:
    // The footer's credit line unless the program sets its own.
    static constexpr const char* SistemaPadrao = "Kalvo - Sistema de Ponto de Venda";

    TKvDFeReport();
    virtual ~TKvDFeReport();
    TKvDFeReport(const TKvDFeReport&) = delete;
    TKvDFeReport& operator=(const TKvDFeReport&) = delete;

    // The stored folder trimmed, or the program folder's "pdf"; with UsaSeparadorPathPDF
    // passed through AjustarPathPDF. Always with a trailing "/".
    QString PathPDF() const;
    // A name with an extension sets the folder and NomeDocumento at once.
    void SetPathPDF(const QString& valor);
    bool UsaSeparadorPathPDF = false;
    // A folder in the name goes to PathPDF; a name without extension gets ".pdf"; an empty
    // name keeps the stored one.
    QString NomeDocumento() const { return FNomeDocumento; }
    void SetNomeDocumento(const QString& valor);
    // The last PDF written by a printer.
    QString ArquivoPDF() const { return FPArquivoPDF; }

    QString Impressora;
    int NumCopias() const { return FNumCopias; }
    void SetNumCopias(int valor); // negative values are ignored
    bool MostraSetup = false;
    bool MostraPreview = true;
    bool MostraStatus = true;
    QString Logo;
    QString Sistema = QString::fromUtf8(SistemaPadrao);
    QString Usuario;
    QString Site;
    QString Email;
    double MargemInferior = 8;
    double MargemSuperior = 8;
    double MargemEsquerda = 6;
    double MargemDireita = 5.1;
    TCasasDecimais CasasDecimais;
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;

    // pt-BR numbers ("1.234,500"). A quantity without a positive fraction, unless decimals are
    // forced, is written in its shortest form ("3").
    virtual QString FormatarQuantidade(double dValor, bool dForcarDecimais = false) const;
    virtual QString FormatarValorUnitario(double dValor) const;
    virtual QString FormatarAliquota(double dValor) const;

    // Every occurrence of the word wrapped in the tag and its closing tag ("<n>" and "</n>").
    static QString EnvolverComTag(const QString& texto, const QString& palavra, const QString& tag);

    // Which loaded note an individual print is of; the NF-e list sets it before a PDF.
    void SetIndexImpressaoIndividual(int valor) { FIndexImpressaoIndividual = valor; }

protected:
    // The printers may add their own levels to the folder.
    virtual QString AjustarPathPDF(const QString& pasta) const { return pasta; }
    void SetArquivoPDF(const QString& arquivo) { FPArquivoPDF = arquivo; }

    bool FFormularioContinuo = false;
    int FIndexImpressaoIndividual = 0;
    int FIndexImpressaoEventosIndividual = 0;

private:
    QString FPathPDF;
    QString FNomeDocumento;
    QString FPArquivoPDF;
    int FNumCopias = 1;
};

} // namespace kalvo
