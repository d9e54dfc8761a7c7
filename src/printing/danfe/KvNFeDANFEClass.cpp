/*
 * Builds the text fragments that a layout places in the item description and in the additional
 * information box. ManterinfAdProd gathers the per-item texts, each detail helper filtering its
 * fields through a set of selected members, while ManterInformacoesDadosAdicionais joins the texts
 * about the whole note. The methods read the options as they stand when called, so options must be
 * set first. The receipt class at the end contributes the line mode switches and the payment
 * description.
 */
#include "printing/danfe/KvNFeDANFEClass.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/dfeConversao.h"
#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/KvNFeDescricao.h"
#include "printing/danfe/KvFormatacaoRecibo.h"

#include <exception>

namespace kalvo {

namespace {

// Chooses the label from the model digits inside the access key. A 44-digit key starts with state
// (2), year and month (4) and tax number (14), so the model sits at zero-based positions 20 and
// 21. A prefix would shift them. A key of 20 characters or fewer yields an empty model and falls
// to the NFe label.
QString RotuloChaveReferenciada(const QString& chave)
{
    const QString modelo = chave.mid(20, 2);
    if (modelo == QLatin1String("59"))
        return QStringLiteral("CFe-SAT Ref.:");
    if (modelo == QLatin1String("65"))
        return QStringLiteral("NFCe Ref.:");
    return QStringLiteral("NFe Ref.:");
}

// A label already written is not repeated: later values only add ", (value)".
QString AcrescentarReferencia(bool Presente, const QString& Atual, const QString& Rotulo, const QString& Valor)
{
    if (!Presente)
        return Atual;
    QString r;
    // The label is looked up as a substring of the text so far: a first key A gives NFe Ref.:(A),
    // a second key B gives NFe Ref.:(A), (B). A new label must not contain another or be contained
    // in one, or the lookup would confuse them.
    if (Atual.isEmpty())
        r = Rotulo;
    else if (Atual.contains(Rotulo))
        r = Atual + QStringLiteral(", ");
    else
        r = Atual + QStringLiteral(", ") + Rotulo;
    return r + QStringLiteral("(") + Valor + QStringLiteral(")");
}

// The first payment carries the label, the others only follow the comma.
QString AcrescentarPagamento(const QString& Atual, const QString& Rotulo, const QString& Valor)
{
    // Rotulo brings the opening parenthesis, so the label is written once and ManterPagamentos
    // closes the list after the last payment.
    if (Atual.isEmpty())
        return Rotulo + Valor;
    if (Atual.contains(Rotulo))
        return Atual + QStringLiteral(", ") + Valor;
    return Atual + QStringLiteral(", ") + Rotulo + Valor;
}

QString U(const char* texto)
{
    return QString::fromUtf8(texto);
}

// Appends one printed field and the separator that closes it.
struct Detalhe {
    // Held by reference, so the separator must outlive the object; the callers keep it in a local
    // declared just before.
    const QString& sep;
    QString texto;
    void Campo(bool incluir, const char* rotulo, const QString& valor)
    {
        if (incluir)
            texto += U(rotulo) + valor + sep;
    }
};

} // namespace

void TKvNFeDANFEClass::SetTributosPercentual(nfe::TPercentualTributos valor)
{
    FTributosPercentual = valor;
    if (valor != nfe::TPercentualTributos::ptPersonalizado)
        FTributosPercentualPersonalizado = 0;
}

// Stores the value only under the custom base; under any other base it stores 0. The base
// therefore has to be set first: setting 12.5 and then ptPersonalizado leaves 0.
void TKvNFeDANFEClass::SetTributosPercentualPersonalizado(double valor)
{
    FTributosPercentualPersonalizado = FTributosPercentual == nfe::TPercentualTributos::ptPersonalizado ? valor : 0;
}

// Joins the parts without testing them, because the helpers return an empty string when the item
// has no data of their kind. They are virtual, so a derived layout can replace one and keep the
// order.
QString TKvNFeDANFEClass::ManterinfAdProd(const nfe::TNFe& aNFE, int inItem) const
{
    QString r = TKvDFeDANFeReport::ManterinfAdProd(aNFE, inItem) + ManterValAprox(aNFE, inItem);
    if (ImprimeDetalhamentoEspecifico)
        r += ManterVeiculos(aNFE, inItem) + ManterMedicamentos(aNFE, inItem) + ManterRastro(aNFE, inItem)
            + ManterArma(aNFE, inItem) + ManterCombustivel(aNFE, inItem);
    return r;
}

// Writes the item's approximate taxes and, when possible, their percentage of a base. With taxes
// of 18 and products of 120 the percentage is 18 * 100 / 120 = 15. Under ptValorNF a freight of 30
// widens the base to 150 and the percentage becomes 12.
QString TKvNFeDANFEClass::ManterValAprox(const nfe::TNFe& aNFE, int inItem) const
{
    if (!ExibeTotalTributosItem || !ItemValido(aNFE, inItem))
        return {};
    const nfe::TDetCollectionItem& d = aNFE.Det.Items(inItem);
    const Currency tributos = d.Imposto.vTotTrib;
    if (tributos == Currency())
        return {};
    Currency base = d.Prod.vProd;
    if (FTributosPercentual == nfe::TPercentualTributos::ptValorNF)
        base = d.Prod.vProd + d.Prod.vFrete + d.Prod.vOutro + d.Prod.vSeg + d.Imposto.IPI.vIPI
            + d.Imposto.ICMS.vICMSST;
    QString r = SeparadorDetalhamentos() + QStringLiteral("Val Aprox Tributos: ")
        + FormatarDecimalBR(tributos.ToDouble());
    // A zero base drops the percentage but keeps the amount, which also avoids a division by zero.
    if (base != Currency())
        r += QStringLiteral(" (") + FormatarDecimalBR(tributos.ToDouble() * 100 / base.ToDouble())
            + QStringLiteral("%)");
    return r;
}

// Describes a vehicle item; a filled chassi is what marks the item as one. A selected field is
// printed even when its value is empty, unlike the fields of ManterRastro, which also need a
// value.
QString TKvNFeDANFEClass::ManterVeiculos(const nfe::TNFe& aNFE, int inItem) const
{
    if (!ItemValido(aNFE, inItem))
        return {};
    const nfe::TveicProd& v = aNFE.Det.Items(inItem).Prod.veicProd;
    if (v.chassi.isEmpty())
        return {};
    using V = TDetVeiculo;
    // in the order of TDetVeiculo
    const struct {
        // Pairs each member with its label and value, so the rows give the printing order and
        // DetVeiculos only filters them. A new member needs a row here to be printed.
        V membro;
        const char* rotulo;
        QString valor;
    } campos[] = {
        {V::dv_tpOp, "TIPO DA OPERAÇÃO: ", nfe::DescricaoTipoOperacaoVeiculo(v.tpOP)},
        {V::dv_chassi, "CHASSI: ", v.chassi},
        {V::dv_cCor, "CÓDIGO DA COR: ", v.cCor},
        {V::dv_xCor, "NOME DA COR: ", v.xCor},
        {V::dv_pot, "POTÊNCIA DO MOTOR: ", v.pot},
        {V::dv_cilin, "CILINDRADAS: ", v.Cilin},
        {V::dv_pesoL, "PESO LÍQUIDO: ", v.pesoL},
        {V::dv_pesoB, "PESO BRUTO: ", v.pesoB},
        {V::dv_nSerie, "NÚMERO DE SÉRIE: ", v.nSerie},
        {V::dv_tpComb, "COMBUSTÍVEL: ", nfe::DescricaoCombustivelVeiculo(v.tpComb)},
        {V::dv_nMotor, "NÚMERO DO MOTOR: ", v.nMotor},
        {V::dv_CMT, "CAP. MÁX. TRAÇÃO: ", v.CMT},
        {V::dv_dist, "DISTÂNCIA ENTRE EIXOS: ", v.dist},
        {V::dv_anoMod, "ANO DO MODELO: ", QString::number(v.anoMod)},
        {V::dv_anoFab, "ANO DE FABRICAÇÃO: ", QString::number(v.anoFab)},
        {V::dv_tpPint, "TIPO DE PINTURA: ", v.tpPint},
        {V::dv_tpVeic, "TIPO DE VEÍCULO: ", nfe::DescricaoTipoVeiculo(v.tpVeic)},
        {V::dv_espVeic, "ESPÉCIE DO VEÍCULO: ", nfe::DescricaoEspecieVeiculo(v.espVeic)},
        {V::dv_VIN, "VIN (CHASSI): ", nfe::DescricaoVINVeiculo(v.VIN)},
        {V::dv_condVeic, "CONDIÇÃO DO VEÍCULO: ", nfe::DescricaoCondicaoVeiculo(v.condVeic)},
        {V::dv_cMod, "CÓDIGO MARCA MODELO: ", v.cMod},
        {V::dv_cCorDENATRAN, "CÓDIGO COR DENATRAN: ", nfe::DescricaoCorVeiculo(v.cCorDENATRAN)},
        {V::dv_lota, "CAPACIDADE MÁXIMA DE LOTAÇÃO: ", QString::number(v.lota)},
        {V::dv_tpRest, "RESTRIÇÃO: ", nfe::DescricaoRestricaoVeiculo(v.tpRest)},
    };
    const QString sep = SeparadorDetalhamentos();
    // The first sep is the reference used after each field, the second is copied as the starting
    // text and gives the leading separator.
    Detalhe d{sep, sep};
    for (const auto& c : campos)
        d.Campo(DetVeiculos.Contem(c.membro), c.rotulo, c.valor);
    return d.texto;
}

// Describes the medicines of an item. From layout 4.00 on, the ANVISA registry is printed whatever
// DetMedicamentos holds; below it the batch fields are printed when selected and filled. The
// maximum price is common to both. If no field qualifies, the result is still the single leading
// separator.
QString TKvNFeDANFEClass::ManterMedicamentos(const nfe::TNFe& aNFE, int inItem) const
{
    if (!ItemValido(aNFE, inItem))
        return {};
    const nfe::TMedCollection& med = aNFE.Det.Items(inItem).Prod.med;
    if (med.Count() == 0)
        return {};
    const QString sep = SeparadorDetalhamentos();
    Detalhe d{sep, sep};
    // the layout 4.00 dropped the batch fields of the medicine for the ANVISA registry
    const bool versao4 = aNFE.infNFe.Versao >= 4.0;
    const auto tem = [this](TDetMedicamento m) { return DetMedicamentos.Contem(m); };
    for (int i = 0; i < med.Count(); ++i) {
        const nfe::TMedCollectionItem& m = med.Items(i);
        if (versao4) {
            d.Campo(true, "Registro ANVISA ", m.cProdANVISA);
        } else {
            d.Campo(tem(TDetMedicamento::dm_nLote) && !m.nLote.isEmpty(), "LOTE: ", m.nLote);
            d.Campo(tem(TDetMedicamento::dm_qLote) && m.qLote != Currency(), "QTD: ",
                    FormatarDecimalBR(m.qLote.ToDouble(), QStringLiteral(",0.000")));
            d.Campo(tem(TDetMedicamento::dm_dFab) && m.dFab.isValid(), "FAB: ", DataRegional(m.dFab));
            d.Campo(tem(TDetMedicamento::dm_dVal) && m.dVal.isValid(), "VAL: ", DataRegional(m.dVal));
        }
        d.Campo(tem(TDetMedicamento::dm_vPMC) && m.vPMC > Currency(), "PMC: R$", FormatarDecimalBR(m.vPMC.ToDouble()));
    }
    return d.texto;
}

// DetArmamentos is the only filter here: a selected field with no value still prints its label, so
// each weapon shows the same labels.
QString TKvNFeDANFEClass::ManterArma(const nfe::TNFe& aNFE, int inItem) const
{
    if (!ItemValido(aNFE, inItem))
        return {};
    const nfe::TArmaCollection& armas = aNFE.Det.Items(inItem).Prod.arma;
    if (armas.Count() == 0)
        return {};
    const QString sep = SeparadorDetalhamentos();
    Detalhe d{sep, sep};
    const auto tem = [this](TDetArmamento m) { return DetArmamentos.Contem(m); };
    for (int i = 0; i < armas.Count(); ++i) {
        const nfe::TArmaCollectionItem& a = armas.Items(i);
        d.Campo(tem(TDetArmamento::da_tpArma), "TIPO DE ARMA: ", nfe::DescricaoTipoArma(a.tpArma));
        d.Campo(tem(TDetArmamento::da_nSerie), "No. SÉRIE ARMA: ", a.nSerie);
        d.Campo(tem(TDetArmamento::da_nCano), "No. SÉRIE CANO: ", a.nCano);
        d.Campo(tem(TDetArmamento::da_descr), "DESCRIÇÃO ARMA: ", a.descr);
    }
    return d.texto;
}

// Describes a fuel item, recognised by a positive ANP product code. DetCombustiveis filters the
// product and CIDE fields, while the readings at the end depend only on the nozzle number.
QString TKvNFeDANFEClass::ManterCombustivel(const nfe::TNFe& aNFE, int inItem) const
{
    if (!ItemValido(aNFE, inItem))
        return {};
    const nfe::TComb& c = aNFE.Det.Items(inItem).Prod.comb;
    if (c.cProdANP <= 0)
        return {};
    const QString sep = SeparadorDetalhamentos();
    const QString quatro = QStringLiteral(",0.0000");
    const QString tres = QStringLiteral(",0.000");
    Detalhe d{sep, sep};
    const auto tem = [this](TDetCombustivel m) { return DetCombustiveis.Contem(m); };
    d.Campo(tem(TDetCombustivel::dc_cProdANP), "CÓD. PRODUTO ANP: ", QString::number(c.cProdANP));
    d.Campo(tem(TDetCombustivel::dc_CODIF) && !c.CODIF.isEmpty(), "AUTORIZAÇÃO/CODIF: ", c.CODIF);
    d.Campo(tem(TDetCombustivel::dc_qTemp) && c.qTemp > Currency(), "QTD. FATURADA TEMP. AMBIENTE: ",
            FormatarDecimalBR(c.qTemp.ToDouble(), quatro));
    d.Campo(tem(TDetCombustivel::dc_UFCons), "UF DE CONSUMO: ", c.UFcons);
    // The taxed quantity stands for the whole CIDE group: when it is zero, rate and amount are
    // left out too, even if they are selected.
    if (c.CIDE.qBCProd > Currency()) {
        d.Campo(tem(TDetCombustivel::dc_qBCProd), "BASE DE CÁLCULO CIDE: ",
                FormatarDecimalBR(c.CIDE.qBCProd.ToDouble(), quatro));
        d.Campo(tem(TDetCombustivel::dc_vAliqProd), "ALÍQUOTA CIDE: ",
                FormatarDecimalBR(c.CIDE.vAliqProd.ToDouble(), quatro));
        d.Campo(tem(TDetCombustivel::dc_vCIDE), "VALOR CIDE: ", FormatarDecimalBR(c.CIDE.vCIDE.ToDouble()));
    }
    const nfe::Tencerrante& e = c.encerrante;
    // The readings are printed as a block, in which only the pump may be missing. The heading
    // passes an empty value so that it still gets its closing separator.
    if (e.nBico > 0) {
        d.Campo(true, "ENCERRANTE", QString());
        d.Campo(true, "BICO: ", QString::number(e.nBico));
        d.Campo(e.nBomba > 0, "BOMBA: ", QString::number(e.nBomba));
        d.Campo(true, "TANQUE: ", QString::number(e.nTanque));
        d.Campo(true, "NO INÍCIO: ", FormatarDecimalBR(e.vEncIni.ToDouble(), tres));
        d.Campo(true, "NO FINAL: ", FormatarDecimalBR(e.vEncFin.ToDouble(), tres));
    }
    return d.texto;
}

QString TKvNFeDANFEClass::ManterRastro(const nfe::TNFe& aNFE, int inItem) const
{
    // Testing the empty set first avoids returning a lone separator when no batch field is
    // selected.
    if (DetRastros.Vazio() || !ItemValido(aNFE, inItem))
        return {};
    const nfe::TRastroCollection& rastros = aNFE.Det.Items(inItem).Prod.rastro;
    if (rastros.Count() == 0)
        return {};
    const QString sep = SeparadorDetalhamentos();
    Detalhe d{sep, sep};
    const auto tem = [this](TDetRastro m) { return DetRastros.Contem(m); };
    for (int i = 0; i < rastros.Count(); ++i) {
        const nfe::TRastroCollectionItem& r = rastros.Items(i);
        d.Campo(tem(TDetRastro::dr_nLote) && !r.nLote.isEmpty(), "LOTE: ", r.nLote);
        d.Campo(tem(TDetRastro::dr_qLote) && r.qLote != Currency(), "QTD: ",
                FormatarDecimalBR(r.qLote.ToDouble(), QStringLiteral(",0.000")));
        d.Campo(tem(TDetRastro::dr_dFab) && r.dFab.isValid(), "FAB: ", DataBR(r.dFab));
        d.Campo(tem(TDetRastro::dr_dVal) && r.dVal.isValid(), "VAL: ", DataBR(r.dVal));
        d.Campo(tem(TDetRastro::dr_cAgreg) && !r.cAgreg.isEmpty(), "C.AGREGAÇÃO: ", r.cAgreg);
    }
    return d.texto;
}

// Returns the discount as an amount or, with ImprimeDescPorPercentual, as a percentage of the
// gross value. A discount of 5 on 4 units at 10 gives 5 * 100 / 40 = 12.5.
double TKvNFeDANFEClass::ManterVDesc(Currency dvDesc, double dVUnCom, double dQCom) const
{
    const double desc = dvDesc.ToDouble();
    if (!ImprimeDescPorPercentual)
        return desc;
    // All three must be positive: this prevents a division by zero, and a missing price or
    // quantity yields 0 instead of the raw amount.
    if (desc > 0 && dVUnCom > 0 && dQCom > 0)
        return desc * 100 / (dVUnCom * dQCom);
    return 0;
}

// Gives the tax percentage for the chosen base: taxes of 30 over products of 200 give 15, over a
// note of 240 they give 12.5. The custom base ignores the arguments and returns the stored
// percentage. A base of zero or less gives 0.
double TKvNFeDANFEClass::ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) const
{
    switch (FTributosPercentual) {
    case nfe::TPercentualTributos::ptValorProdutos:
        return dVProd > 0 ? dVTotTrib * 100 / dVProd : 0;
    case nfe::TPercentualTributos::ptValorNF:
        return dVNF > 0 ? dVTotTrib * 100 / dVNF : 0;
    case nfe::TPercentualTributos::ptPersonalizado:
        return FTributosPercentualPersonalizado;
    }
    return 0;
}

bool TKvNFeDANFEClass::ManterColunaDesconto(double Value) const
{
    switch (ImprimeDescAcrescItem) {
    case nfe::TImprimeDescAcrescItem::idaiNunca:
        return false;
    case nfe::TImprimeDescAcrescItem::idaiComValor:
        return Value > 0;
    case nfe::TImprimeDescAcrescItem::idaiSempre:
        return true;
    }
    return true;
}

// Lists the documents the note refers to, passing the text so far through AcrescentarReferencia.
// An entry is tested against every kind in turn, each with its own sign of presence: a key, an ECF
// model, a CNPJ or an NFP number. The separator is added only when something was written.
QString TKvNFeDANFEClass::ManterDocreferenciados(const nfe::TNFe& aNFE) const
{
    if (!ExibeDadosDocReferenciados || aNFE.Ide.NFref.Count() == 0)
        return {};
    QString r;
    for (int i = 0; i < aNFE.Ide.NFref.Count(); ++i) {
        const nfe::TNFrefCollectionItem& ref = aNFE.Ide.NFref.Items(i);
        r = AcrescentarReferencia(!ref.refNFe.isEmpty(), r, RotuloChaveReferenciada(ref.refNFe),
                                  FormatarChaveAcessoDFe(ref.refNFe));
        r = AcrescentarReferencia(!ref.refCTe.isEmpty(), r, QStringLiteral("CTe Ref.:"),
                                  FormatarChaveAcessoDFe(ref.refCTe));
        const nfe::TRefECF& ecf = ref.RefECF;
        r = AcrescentarReferencia(ecf.modelo != nfe::TECFModRef::ECFModRefVazio, r, QStringLiteral("ECF Ref.:"),
                                  QStringLiteral("modelo: ") + nfe::ECFModRefParaCodigo(ecf.modelo)
                                      + QStringLiteral(" ECF: ") + ecf.nECF + QStringLiteral(" COO: ") + ecf.nCOO);
        const nfe::TRefNF& nf = ref.RefNF;
        r = AcrescentarReferencia(!nf.CNPJ.isEmpty(), r, QStringLiteral("NF Ref.:"),
                                  U("série: ") + QString::number(nf.serie) + U(" número: ")
                                      + QString::number(nf.nNF) + QStringLiteral(" emit: ")
                                      + MascararCNPJouCPF(nf.CNPJ) + QStringLiteral(" modelo: ")
                                      + QString::number(nf.modelo));
        const nfe::TRefNFP& nfp = ref.RefNFP;
        r = AcrescentarReferencia(nfp.nNF > 0, r, QStringLiteral("NFP Ref.:"),
                                  U("série: ") + QString::number(nfp.serie) + U(" número: ")
                                      + QString::number(nfp.nNF) + QStringLiteral(" modelo: ") + nfp.modelo
                                      + QStringLiteral(" emit: ") + MascararCNPJouCPF(nfp.CNPJCPF)
                                      + QStringLiteral(" IE: ") + nfp.IE
                                      + QStringLiteral(" UF: ") + dfeConversao::CodigoUFParaSigla(nfp.cUF));
    }
    return r.isEmpty() ? r : r + SeparadorDetalhamentos();
}

// DPEC has its own wording with start and reason; every other type except the normal one shares
// the general sentence, so a new emission type falls there without a change here.
QString TKvNFeDANFEClass::ManterContingencia(const nfe::TNFe& aNFE) const
{
    const QString quebra = CaractereQuebraDeLinha();
    switch (aNFE.Ide.tpEmis) {
    case TKvTipoEmissao::teNormal:
        return {};
    case TKvTipoEmissao::teDPEC: {
        const QString inicio = aNFE.Ide.dhCont.isValid() ? DataHoraRegional(aNFE.Ide.dhCont) : QStringLiteral(" ");
        const QString motivo = aNFE.Ide.xJust.isEmpty() ? QStringLiteral(" ") : aNFE.Ide.xJust;
        return QString::fromUtf8("DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA "
                                 "FEDERAL DO BRASIL")
            + quebra + QString::fromUtf8("DATA/HORA INÍCIO: ") + inicio + quebra
            + QString::fromUtf8("MOTIVO CONTINGÊNCIA: ") + motivo + quebra;
    }
    default:
        return QString::fromUtf8("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS") + quebra;
    }
}

// Prints the protocol only for teContingencia and teFSDA, and only when the note came back with
// status 100.
QString TKvNFeDANFEClass::ManterProtocolo(const nfe::TNFe& aNFE) const
{
    const bool contingencia =
        aNFE.Ide.tpEmis == TKvTipoEmissao::teContingencia || aNFE.Ide.tpEmis == TKvTipoEmissao::teFSDA;
    if (!contingencia || aNFE.procNFe.cStat != 100)
        return {};
    return QString::fromUtf8("PROTOCOLO DE AUTORIZAÇÃO DE USO: ") + aNFE.procNFe.nProt + QStringLiteral(" ")
        + DataHoraBR(aNFE.procNFe.dhRecbto) + CaractereQuebraDeLinha();
}

QString TKvNFeDANFEClass::ManterSuframa(const nfe::TNFe& aNFE) const
{
    if (aNFE.Dest.ISUF.isEmpty() || !ExibeDadosInscricaoSuframa)
        return {};
    return QString::fromUtf8("INSCRIÇÃO SUFRAMA: ") + aNFE.Dest.ISUF + CaractereQuebraDeLinha();
}

QString TKvNFeDANFEClass::ManterPagamentos(const nfe::TNFe& aNFE) const
{
    // With no payment the label would not be opened, and the closing parenthesis below would stand
    // alone.
    if (ExibeCampoDePagamento != nfe::TInformacoesDePagamento::eipAdicionais || aNFE.pag.Count() == 0)
        return {};
    const QString rotulo = QStringLiteral("Pagamento(s): (");
    QString r;
    for (int i = 0; i < aNFE.pag.Count(); ++i) {
        const nfe::TpagCollectionItem& p = aNFE.pag.Items(i);
        r = AcrescentarPagamento(r, rotulo,
                                 nfe::TipoPagamentoParaDescricao(p.tPag, p.xPag) + QStringLiteral(" R$")
                                     + FormatarDecimalBR(p.vPag.ToDouble()));
    }
    return r + QStringLiteral(")") + SeparadorDetalhamentos();
}

// Nothing is inserted between the parts, so each one has to end with its own break or separator,
// as the texts built above do. The protocol comes first and the contingency notice last.
QString TKvNFeDANFEClass::ManterInformacoesDadosAdicionais(const nfe::TNFe& aNFE) const
{
    QString r = ManterProtocolo(aNFE) + ManterSuframa(aNFE) + ManterPagamentos(aNFE) + ManterDocreferenciados(aNFE)
        + ManterInfAdFisco(aNFE) + ManterObsFisco(aNFE) + ManterProcreferenciado(aNFE) + ManterInfContr(aNFE)
        + ManterInfCompl(aNFE) + ManterContingencia(aNFE);
    const QString quebra = CaractereQuebraDeLinha();
    // An empty break must skip the replacement: QString::replace with an empty search text would
    // insert CR LF between all characters. Breaks that came inside the note's own texts are
    // replaced too.
    return quebra.isEmpty() ? r : r.replace(quebra, QStringLiteral("\r\n"));
}

// Turning the mode off leaves the other alone, so both modes can be off at once, which is also the
// starting state.
void TKvNFeDANFCEClass::SetImprimeEmUmaLinha(bool valor)
{
    FImprimeEmUmaLinha = valor;
    if (valor)
        FImprimeEmDuasLinhas = false;
}

void TKvNFeDANFCEClass::SetImprimeEmDuasLinhas(bool valor)
{
    FImprimeEmDuasLinhas = valor;
    if (valor)
        FImprimeEmUmaLinha = false;
}

// Describes a payment from the parts selected in DescricaoPagamentos. The default mask is 1 + 2 =
// 3, which gives type and brand; adding 4 appends the authorisation. A selected brand that is
// empty still adds its space.
QString TKvNFeDANFCEClass::ManterDescricaoPagamentos(const nfe::TpagCollectionItem& aPagto) const
{
    const QString tipo = nfe::TipoPagamentoParaDescricao(aPagto.tPag, aPagto.xPag);
    try {
        const int band = int(aPagto.tBand);
        // A brand value beyond bcOutros is not passed to the conversion and becomes an empty text.
        const QString bandeira =
            band <= int(nfe::TBandeiraCartao::bcOutros) ? nfe::BandeiraCartaoParaDescricao(aPagto.tBand) : QString();
        const QString autorizacao = aPagto.cAut.isEmpty() ? QString() : QStringLiteral("- Aut: ") + aPagto.cAut;
        QString r;
        if (DescricaoPagamentos & unsigned(TDescricaoPagamento::icaTipo))
            r += tipo + QStringLiteral(" ");
        if (DescricaoPagamentos & unsigned(TDescricaoPagamento::icaBandeira))
            r += bandeira + QStringLiteral(" ");
        if (DescricaoPagamentos & unsigned(TDescricaoPagamento::icaAutorizacao))
            r += autorizacao;
        return r;
    } catch (const std::exception&) {
        // the receipt still names the payment when brand or authorisation cannot be written
        return tipo + QStringLiteral(" ");
    }
}

} // namespace kalvo
