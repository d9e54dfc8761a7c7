/*
 * Holds the options a layout is configured with and declares the methods that turn a note into
 * text under those options. TConjuntoDetalhes is a small bit set, and each group of product
 * details has an enumeration and a set type built on it. Callers fill the public fields, then call
 * the methods, which read them at that moment. Options that depend on each other are private and
 * change only through setters.
 */
#pragma once

// Bases of the NF-e (model 55) and NFC-e (model 65) layouts: their options and the texts of
// discounts, taxes, referenced documents, contingency and payments.

#include "printing/danfe/KvDFeDANFeReport.h"

#include <cstdint>
#include <initializer_list>

namespace kalvo {

// A set of product details to print, members of an enumeration from 0 (at most 64 of them).
template <class E>
class TConjuntoDetalhes {
public:
    constexpr TConjuntoDetalhes() = default;
    constexpr TConjuntoDetalhes(std::initializer_list<E> membros)
    {
        for (E m : membros)
            Incluir(m);
    }
    // Every member from the first up to `ultimo`.
    static constexpr TConjuntoDetalhes Ate(E ultimo)
    {
        TConjuntoDetalhes c;
        // Sets the bits up to and including the last one. For dr_cAgreg, whose value is 4, Bit
        // gives 16, the shift 32 and the subtraction 31, which is bits 0 to 4. For value 63 the
        // shift leaves 0 and unsigned wrap-around sets all 64 bits.
        c.FBits = (Bit(ultimo) << 1) - 1;
        return c;
    }
    constexpr bool Contem(E m) const { return (FBits & Bit(m)) != 0; }
    constexpr void Incluir(E m) { FBits |= Bit(m); }
    constexpr void Excluir(E m) { FBits &= ~Bit(m); }
    constexpr bool Vazio() const { return FBits == 0; }
    friend constexpr bool operator==(TConjuntoDetalhes, TConjuntoDetalhes) = default;

private:
    // The 1 is widened before the shift, so members above 31 work; a value of 64 or more would be
    // undefined behaviour.
    static constexpr std::uint64_t Bit(E m) { return std::uint64_t(1) << unsigned(m); }
    std::uint64_t FBits = 0;
};

// Product details that go into the item description.
enum class TDetVeiculo : unsigned char {
    // The value of a member is its bit position in TDetVeiculos, so the list must keep counting
    // from 0 without large explicit values.
    dv_tpOp, dv_chassi, dv_cCor, dv_xCor, dv_pot, dv_cilin, dv_pesoL, dv_pesoB, dv_nSerie, dv_tpComb, dv_nMotor,
    dv_CMT, dv_dist, dv_anoMod, dv_anoFab, dv_tpPint, dv_tpVeic, dv_espVeic, dv_VIN, dv_condVeic, dv_cMod,
    dv_cCorDENATRAN, dv_lota, dv_tpRest
};
using TDetVeiculos = TConjuntoDetalhes<TDetVeiculo>;
// A member added after dm_vPMC would stay out of the default set, which runs from the first member
// up to that one.
enum class TDetMedicamento : unsigned char { dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
using TDetMedicamentos = TConjuntoDetalhes<TDetMedicamento>;
enum class TDetArmamento : unsigned char { da_tpArma, da_nSerie, da_nCano, da_descr };
using TDetArmamentos = TConjuntoDetalhes<TDetArmamento>;
enum class TDetCombustivel : unsigned char {
    dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE
};
using TDetCombustiveis = TConjuntoDetalhes<TDetCombustivel>;
enum class TDetRastro : unsigned char { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };
using TDetRastros = TConjuntoDetalhes<TDetRastro>;

// Each value is a single bit so that the parts combine with OR: 1 | 2 = 3 is type and brand.
enum class TDescricaoPagamento : unsigned char { icaTipo = 1, icaBandeira = 2, icaAutorizacao = 4 };
using TDescricaoPagamentos = unsigned; // an OR of TDescricaoPagamento

// The detail methods are virtual and const, so a derived layout can reword one of them while
// ManterinfAdProd still decides what is joined and in which order.
class TKvNFeDANFEClass : public TKvDFeDANFeReport {
public:
    nfe::TImprimirUnidQtdeValor ImprimeValor = nfe::TImprimirUnidQtdeValor::iuComercial;
    bool ImprimeDescPorPercentual = false;
    bool ImprimeDetalhamentoEspecifico = true;
    nfe::TImprimeDescAcrescItem ImprimeDescAcrescItem = nfe::TImprimeDescAcrescItem::idaiSempre;
    nfe::TPosRecibo PosCanhoto = nfe::TPosRecibo::prCabecalho;
    nfe::TPosReciboLayout PosCanhotoLayout = nfe::TPosReciboLayout::prlPadrao;
    bool ExibeResumoCanhoto = true;
    QString TextoResumoCanhoto;
    bool ExibeCampoFatura = true;
    bool ExibeDadosISSQN = false;
    bool ExibeDadosDocReferenciados = true;
    bool ExibeDadosInscricaoSuframa = true;
    // Seven of the 24 vehicle fields are selected at first; the other sets below start complete.
    TDetVeiculos DetVeiculos{TDetVeiculo::dv_chassi, TDetVeiculo::dv_xCor,   TDetVeiculo::dv_nSerie,
                             TDetVeiculo::dv_tpComb, TDetVeiculo::dv_nMotor, TDetVeiculo::dv_anoMod,
                             TDetVeiculo::dv_anoFab};
    TDetMedicamentos DetMedicamentos = TDetMedicamentos::Ate(TDetMedicamento::dm_vPMC);
    TDetArmamentos DetArmamentos = TDetArmamentos::Ate(TDetArmamento::da_descr);
    TDetCombustiveis DetCombustiveis = TDetCombustiveis::Ate(TDetCombustivel::dc_vCIDE);
    TDetRastros DetRastros = TDetRastros::Ate(TDetRastro::dr_cAgreg);
    bool ExpandirDadosAdicionaisAuto = false;
    // The payments text stays empty until this is set to eipAdicionais.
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
    // Takes effect only while the base is ptPersonalizado, so set the base first.
    void SetTributosPercentualPersonalizado(double valor);

    // The base text, the approximate taxes and, with ImprimeDetalhamentoEspecifico, the
    // vehicle, medicine, traceability, arm and fuel details.
    QString ManterinfAdProd(const nfe::TNFe& aNFE, int inItem) const override;
    // Each detail text starts with the separator and ends every field with it.
    virtual QString ManterVeiculos(const nfe::TNFe& aNFE, int inItem) const;
    virtual QString ManterMedicamentos(const nfe::TNFe& aNFE, int inItem) const;
    virtual QString ManterArma(const nfe::TNFe& aNFE, int inItem) const;
    virtual QString ManterCombustivel(const nfe::TNFe& aNFE, int inItem) const;
    virtual QString ManterRastro(const nfe::TNFe& aNFE, int inItem) const;
    // Gives an amount or a percentage, depending on ImprimeDescPorPercentual; the caller has to
    // format it accordingly.
    virtual double ManterVDesc(Currency dvDesc, double dVUnCom, double dQCom) const;
    virtual QString ManterDocreferenciados(const nfe::TNFe& aNFE) const;
    virtual QString ManterContingencia(const nfe::TNFe& aNFE) const;
    virtual double ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) const;
    virtual QString ManterValAprox(const nfe::TNFe& aNFE, int inItem) const;

    bool ManterColunaDesconto(double Value) const;
    QString ManterProtocolo(const nfe::TNFe& aNFE) const;
    QString ManterSuframa(const nfe::TNFe& aNFE) const;
    QString ManterPagamentos(const nfe::TNFe& aNFE) const;
    // Every box of the additional information in its order, line breaks as CR LF.
    QString ManterInformacoesDadosAdicionais(const nfe::TNFe& aNFE) const;

protected:
    QString NomeDaClasse() const override { return QStringLiteral("TKvNFeDANFEClass"); }

private:
    nfe::TPercentualTributos FTributosPercentual = nfe::TPercentualTributos::ptValorProdutos;
    double FTributosPercentualPersonalizado = 0;
};

// The two line mode flags exclude each other, hence their setters; the remaining options are
// independent fields.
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
    // The ESC/POS receipt prints this change when the payment group of the note carries none.
    Currency vTroco;
    // Chooses the copy name on the ESC/POS receipt, which appears only while the note has no
    // protocol.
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
