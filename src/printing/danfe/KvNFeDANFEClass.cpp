#include "printing/danfe/KvNFeDANFEClass.h"

#include "dfe/KvDFeChaveAcesso.h"
#include "nfe/model/KvNFeDescricao.h"
#include "printing/danfe/KvFormatacaoRecibo.h"

namespace kalvo {

namespace {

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
    if (Atual.isEmpty())
        r = Rotulo;
    else if (Atual.contains(Rotulo))
        r = Atual + QStringLiteral(", ");
    else
        r = Atual + QStringLiteral(", ") + Rotulo;
    return r + QStringLiteral("(") + Valor + QStringLiteral(")");
}

} // namespace

void TKvNFeDANFEClass::SetTributosPercentual(nfe::TPercentualTributos valor)
{
    FTributosPercentual = valor;
    if (valor != nfe::TPercentualTributos::ptPersonalizado)
        FTributosPercentualPersonalizado = 0;
}

void TKvNFeDANFEClass::SetTributosPercentualPersonalizado(double valor)
{
    FTributosPercentualPersonalizado = FTributosPercentual == nfe::TPercentualTributos::ptPersonalizado ? valor : 0;
}

double TKvNFeDANFEClass::ManterVDesc(Currency dvDesc, double dVUnCom, double dQCom) const
{
    const double desc = dvDesc.ToDouble();
    if (!ImprimeDescPorPercentual)
        return desc;
    if (desc > 0 && dVUnCom > 0 && dQCom > 0)
        return desc * 100 / (dVUnCom * dQCom);
    return 0;
}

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
    }
    return r.isEmpty() ? r : r + SeparadorDetalhamentos();
}

QString TKvNFeDANFEClass::ManterContingencia(const nfe::TNFe& aNFE) const
{
    const QString quebra = CaractereQuebraDeLinha();
    switch (aNFE.Ide.tpEmis) {
    case TKvTipoEmissao::teNormal:
        return {};
    case TKvTipoEmissao::teDPEC: {
        const QString inicio = aNFE.Ide.dhCont.isValid() ? DataHoraBR(aNFE.Ide.dhCont) : QStringLiteral(" ");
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

QString TKvNFeDANFCEClass::ManterDescricaoPagamentos(const nfe::TpagCollectionItem& aPagto) const
{
    const QString tipo = nfe::TipoPagamentoParaDescricao(aPagto.tPag, aPagto.xPag);
    const int band = int(aPagto.tBand);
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
}

} // namespace kalvo
