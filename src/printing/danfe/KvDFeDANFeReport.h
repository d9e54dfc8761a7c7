#pragma once

// Base of the DANFE and DANFCE printers: shared options, the print operations (unprovided
// ones raise), and the builders that turn fields of an NF-e into printable texts.

#include "nfe/model/KvNFeException.h"
#include "dfe/report/KvDFeReport.h"
#include "dfe/codes/KvDFeTipos.h"
#include "nfe/model/KvNFeClasses.h"

#include <QDateTime>
#include <QString>

class QIODevice;

namespace kalvo::nfe {
class TEventoNFe;
class TinutDFe;
} // namespace kalvo::nfe

namespace kalvo {

class TKvDFeDANFeReport;

// What the printers need from the NF-e component until it exists.
class IKvNFeLigacao {
public:
    virtual ~IKvNFeLigacao() = default;
    // Configuracoes.WebServices.QuebradeLinha: what stands for a line break in document texts.
    virtual QString QuebraDeLinha() const = 0;
    // The linked printer. Setting another one calls its SetKvNFe with the component, and
    // drops the old printer's link; an unchanged value does nothing.
    virtual TKvDFeDANFeReport* DANFE() const = 0;
    virtual void SetDANFE(TKvDFeDANFeReport* valor) = 0;
    // NotasFiscais: the notes loaded, from 0.
    virtual int QuantidadeNotas() const = 0;
    virtual const nfe::TNFe& NotaFiscal(int indice) const = 0;
    // Configuracoes.Arquivos: folders by emission date, the literal level, the folder builder.
    virtual bool EmissaoPathNFe() const = 0;
    virtual bool AdicionarLiteral() const = 0;
    virtual QString GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ, const QString& IE,
                            const QDateTime& Data, const QString& ModeloDescr) = 0;
    virtual QString GetNomeModeloDFe() const = 0;
    // The consumer's key-lookup address of the state and environment, and a note's QR-code
    // text built from the note and the configuration.
    virtual QString GetURLConsultaNFCe(int CUF, TKvTipoAmbiente TipoAmbiente, nfe::TVersaoDF Versao) = 0;
    virtual QString GetURLQRCode(const nfe::TNFe& FNFe) = 0;
    // The event batch and the voiding the printouts of events and voidings read; null when
    // there is none.
    virtual const nfe::TEventoNFe* EventoNFe() const { return nullptr; }
    virtual const nfe::TinutDFe* InutNFe() const { return nullptr; }
};

enum class TpcnTributos : unsigned char { trbNenhum, trbNormal, trbSeparadamente };
enum class TinfAdcProd : unsigned char { infNenhum, infDescricao, infSeparadamente };
enum class TLeiauteDANFE : unsigned char { ldPadrao, ldReformaTributaria };

enum TValorLiquido : unsigned { TVLFrete = 1u, TVLDesconto = 2u, TVLOutros = 4u, TVLSeguros = 8u };
using TValorLiquidoFlag = unsigned; // an OR of TValorLiquido

class TKvDFeDANFeReport : public TKvDFeReport {
public:
    TKvDFeDANFeReport() = default;
    // The linked component forgets this printer.
    ~TKvDFeDANFeReport() override;

    IKvNFeLigacao* KvNFe() const { return FKvNFe; }
    // Links both ways: the old component drops this printer, the new one takes it.
    void SetKvNFe(IKvNFeLigacao* valor);
    // Called by a component on its way out; clears the link when it is the linked one.
    void Notification(const IKvNFeLigacao* AComponent);

    // The folder of the document being printed, by the component's file settings; the
    // argument itself while the component has no notes.
    virtual QString CaminhoPDFDoDocumento(const QString& CaminhoInicial) const;

    // The queue a print goes to: Impressora, or what the printer falls back to; empty: none.
    virtual QString FilaDeImpressao() const { return Impressora.trimmed(); }

    TKvTipoImpressao TipoDANFE() const { return FTipoDANFE; }
    virtual void SetTipoDANFE(TKvTipoImpressao valor) { FTipoDANFE = valor; }
    bool QuebraLinhaEmDetalhamentos = true;
    bool ImprimeTotalLiquido = false;
    TpcnTributos ImprimeTributos = TpcnTributos::trbNormal;
    bool ExibeICMSDesoneradoComoDesconto = false;
    bool ExibeTotalTributosItem = false;
    TinfAdcProd ExibeInforAdicProduto = TinfAdcProd::infDescricao;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ImprimeNomeFantasia = false;
    bool ImprimeXPedNItemPed = false;

    QString Protocolo;
    bool Cancelada = false;
    Currency vTribFed, vTribEst, vTribMun;
    QString FonteTributos, ChaveTributos;
    TLeiauteDANFE LeiauteDANFE = TLeiauteDANFE::ldPadrao;

    virtual void ImprimirDANFE(const nfe::TNFe* ANFe);
    // Cancelada holds only while the note prints, even when printing fails.
    virtual void ImprimirDANFECancelado(const nfe::TNFe* ANFe);
    virtual void ImprimirDANFEResumido(const nfe::TNFe* ANFe);
    // The PDF forms write a file in PathPDF, or into the stream given.
    virtual void ImprimirDANFEPDF(const nfe::TNFe* ANFe);
    virtual void ImprimirDANFEPDF(QIODevice* AStream, const nfe::TNFe* ANFe);
    virtual void ImprimirDANFEResumidoPDF(const nfe::TNFe* ANFe);
    virtual void ImprimirDANFEResumidoPDF(QIODevice* AStream, const nfe::TNFe* ANFe);
    virtual void ImprimirEVENTO(const nfe::TNFe* ANFe);
    virtual void ImprimirEVENTOPDF(const nfe::TNFe* ANFe);
    virtual void ImprimirEVENTOPDF(QIODevice* AStream, const nfe::TNFe* ANFe);
    virtual void ImprimirINUTILIZACAO(const nfe::TNFe* ANFe);
    virtual void ImprimirINUTILIZACAOPDF(const nfe::TNFe* ANFe);
    virtual void ImprimirINUTILIZACAOPDF(QIODevice* AStream, const nfe::TNFe* ANFe);
    virtual void ImprimirCupomVerde(const QString& QRCode, const QString& MsgRodape, const nfe::TNFe* ANFe);

    virtual QString SeparadorDetalhamentos() const;
    virtual QString ManterCodigo(const QString& scEAN, const QString& scProd) const;
    virtual QString ManterNomeImpresso(const QString& sXNome, const QString& sXFant) const;
    virtual QString ManterUnidades(const QString& sUCom, const QString& sUTrib) const;
    virtual QString ManterQuantidades(double dQCom, double dQTrib = 0) const;
    virtual QString ManterValoresUnitarios(double dVCom, double dVTrib = 0) const;
    virtual QString ManterInfAdFisco(const nfe::TNFe& ANFe) const;
    virtual QString TrataDocumento(const QString& sCNPJCPF) const;
    virtual QString ManterinfAdProd(const nfe::TNFe& aNFE, int inItem) const;
    virtual QString ManterXPedNItemPed(const nfe::TNFe& aNFE, int inItem) const;
    virtual QString ManterInfCompl(const nfe::TNFe& ANFe) const;
    virtual QString ManterInfContr(const nfe::TNFe& ANFe) const;
    virtual QString ManterObsFisco(const nfe::TNFe& ANFe) const;
    virtual QString ManterProcreferenciado(const nfe::TNFe& ANFe) const;
    virtual QString ManterVprod(double dVProd, double dvDesc) const;
    virtual QString ManterCst(nfe::TCRT dCRT, TCSOSNIcms dCSOSN, TCSTIcms dCST) const;
    virtual QString ManterdvTotTrib(double dvTotTrib) const;

    // "|" unless the linked component configures its own.
    QString CaractereQuebraDeLinha() const;
    QString ManterXProd(const nfe::TNFe& aNFE, int inItem) const;
    double CalcularValorLiquidoItem(const nfe::TNFe& ANFE, int ANItem, TValorLiquidoFlag ATipoCalculo) const;
    double CalcularValorLiquidoItem(const nfe::TNFe& ANFE, int ANItem) const;
    double CalcularValorDescontoItem(const nfe::TNFe& ANFE, int ANItem) const;
    double CalcularValorDescontoTotal(const nfe::TNFe& ANFE) const;

protected:
    QString AjustarPathPDF(const QString& pasta) const override { return CaminhoPDFDoDocumento(pasta); }
    [[noreturn]] void ErroNaoImplementado(const QString& operacao) const;
    // The class name in the "not provided" message.
    virtual QString NomeDaClasse() const { return QStringLiteral("TKvDFeDANFeReport"); }
    static bool ItemValido(const nfe::TNFe& aNFE, int inItem) { return inItem >= 0 && inItem < aNFE.Det.Count(); }

private:
    IKvNFeLigacao* FKvNFe = nullptr;
    TKvTipoImpressao FTipoDANFE = TKvTipoImpressao::tiRetrato;
};

} // namespace kalvo
