#pragma once

// Bases of the NF-e (model 55) and NFC-e (model 65) layouts: their options and the texts of
// discounts, taxes, referenced documents, contingency and payments.

#include "printing/danfe/KvDFeDANFeReport.h"

namespace kalvo {

enum class TDescricaoPagamento : unsigned char { icaTipo = 1, icaBandeira = 2, icaAutorizacao = 4 };
using TDescricaoPagamentos = unsigned; // an OR of TDescricaoPagamento

class TKvNFeDANFEClass : public TKvDFeDANFeReport {
public:
    nfe::TImprimirUnidQtdeValor ImprimeValor = nfe::TImprimirUnidQtdeValor::iuComercial;
    bool ImprimeDescPorPercentual = false;
    bool ImprimeDetalhamentoEspecifico = true;
    nfe::TImprimeDescAcrescItem ImprimeDescAcrescItem = nfe::TImprimeDescAcrescItem::idaiSempre;
    bool ExibeResumoCanhoto = true;
    QString TextoResumoCanhoto;
    bool ExibeCampoFatura = true;
    bool ExibeDadosISSQN = false;
    bool ExibeDadosDocReferenciados = true;
    bool ExibeDadosInscricaoSuframa = true;
    bool ExpandirDadosAdicionaisAuto = false;
    nfe::TInformacoesDePagamento ExibeCampoDePagamento = nfe::TInformacoesDePagamento::eipNunca;
    bool FormularioContinuo = false;
    bool Etiqueta = false;
    bool FormatarNumeroDocumento = true;
    bool ExibeCampoDuplicata = true;
    bool LogoemCima = false;

    nfe::TPercentualTributos TributosPercentual() const { return FTributosPercentual; }
    // Leaving the custom base drops its percentage.
    void SetTributosPercentual(nfe::TPercentualTributos valor);
    double TributosPercentualPersonalizado() const { return FTributosPercentualPersonalizado; }
    void SetTributosPercentualPersonalizado(double valor);

    virtual double ManterVDesc(Currency dvDesc, double dVUnCom, double dQCom) const;
    virtual QString ManterDocreferenciados(const nfe::TNFe& aNFE) const;
    virtual QString ManterContingencia(const nfe::TNFe& aNFE) const;
    virtual double ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) const;

    bool ManterColunaDesconto(double Value) const;
    QString ManterProtocolo(const nfe::TNFe& aNFE) const;
    QString ManterSuframa(const nfe::TNFe& aNFE) const;

protected:
    QString NomeDaClasse() const override { return QStringLiteral("TKvNFeDANFEClass"); }

private:
    nfe::TPercentualTributos FTributosPercentual = nfe::TPercentualTributos::ptValorProdutos;
    double FTributosPercentualPersonalizado = 0;
};

class TKvNFeDANFCEClass : public TKvDFeDANFeReport {
public:
    int LarguraBobina = 302;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeItens = true;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    int EspacoFinal = 38;
    TDescricaoPagamentos DescricaoPagamentos =
        unsigned(TDescricaoPagamento::icaTipo) | unsigned(TDescricaoPagamento::icaBandeira);
    bool FormularioContinuo = false;
    bool FormatarNumeroDocumento = true;
    Currency vTroco;
    bool ViaConsumidor = false;

    bool ImprimeEmUmaLinha() const { return FImprimeEmUmaLinha; }
    void SetImprimeEmUmaLinha(bool valor); // true clears ImprimeEmDuasLinhas
    bool ImprimeEmDuasLinhas() const { return FImprimeEmDuasLinhas; }
    void SetImprimeEmDuasLinhas(bool valor); // true clears ImprimeEmUmaLinha

    virtual QString ManterDescricaoPagamentos(const nfe::TpagCollectionItem& aPagto) const;

protected:
    QString NomeDaClasse() const override { return QStringLiteral("TKvNFeDANFCEClass"); }

private:
    bool FImprimeEmUmaLinha = false;
    bool FImprimeEmDuasLinhas = false;
};

} // namespace kalvo
