/*
 * Base behaviour for the DANFE printers: the two-way link with the component that owns the notes,
 * the folder for a PDF, and the rules that turn note fields into printed text and amounts.
 * Printing operations throw here, except the cancelled print, which sets a flag and calls
 * ImprimirDANFE. Most text rules depend on the object's print options and on the line break
 * marker, which comes from the linked component when there is one. Item methods give an empty text
 * or zero for an index that ItemValido refuses.
 */
#include "printing/danfe/KvDFeDANFeReport.h"

#include "dfe/codes/KvDFeConversao.h"
#include "nfe/model/KvNFeDescricao.h"
#include "printing/danfe/KvFormatacaoRecibo.h"

#include <algorithm>
#include <utility>

namespace kalvo {

// The link is cleared before the component is told, so a call back into SetKvNFe(nullptr) finds
// nothing to do. The component is told only if it still points here; otherwise it would lose
// another printer, and without the call it would keep a pointer to a destroyed object.
TKvDFeDANFeReport::~TKvDFeDANFeReport()
{
    IKvNFeLigacao* componente = std::exchange(FKvNFe, nullptr);
    if (componente && componente->DANFE() == this)
        componente->SetDANFE(nullptr);
}

void TKvDFeDANFeReport::SetKvNFe(IKvNFeLigacao* valor)
{
    if (valor == FKvNFe)
        return;
    // The new value is stored before either component is called, because both calls may come back
    // here and must find the final state.
    IKvNFeLigacao* antigo = std::exchange(FKvNFe, valor);
    // only when the old component still points here: it may already have another printer
    if (antigo && antigo->DANFE() == this)
        antigo->SetDANFE(nullptr);
    if (valor)
        valor->SetDANFE(this); // links back; our unchanged value stops the round trip
}

// Only compares addresses and drops the pointer. It does not call the component, which may already
// be on its way out.
void TKvDFeDANFeReport::Notification(const IKvNFeLigacao* AComponent)
{
    if (AComponent && AComponent == FKvNFe)
        FKvNFe = nullptr;
}

QString TKvDFeDANFeReport::CaminhoPDFDoDocumento(const QString& CaminhoInicial) const
{
    // With no note to take the issuer and date from, the starting folder is returned as it is.
    if (!FKvNFe || FKvNFe->QuantidadeNotas() == 0)
        return CaminhoInicial;

    // the graphic layouts count the individual print from 1
    int indice = FIndexImpressaoIndividual;
    const TKvDFeDANFeReport* atual = FKvNFe->DANFE();
    const QString classe = atual ? atual->NomeDaClasse() : QString();
    // For these two classes the index is brought to base zero: 0 and 1 both give the first note, 3
    // gives index 2. For other printers it is used as it stands, so a negative one is refused
    // below.
    if (classe == QLatin1String("TKvNFeDANFCEFR") || classe == QLatin1String("TKvNFeDANFEFR"))
        indice = std::max(indice, 1) - 1;
    if (indice < 0 || indice >= FKvNFe->QuantidadeNotas())
        throw EKvNFeException(QString::fromUtf8("Índice de nota fiscal fora da lista: %1").arg(indice));
    const nfe::TNFe& nota = FKvNFe->NotaFiscal(indice);

    // Folders follow the issue date when the component asks for it, else the moment of printing.
    const QDateTime data = FKvNFe->EmissaoPathNFe() ? nota.Ide.dEmi : QDateTime::currentDateTime();
    QString modelo;
    // A model not filled in takes the component's own; a number other than 55 or 65 leaves the
    // name empty.
    switch (nota.Ide.modelo) {
    case 0:
        modelo = FKvNFe->GetNomeModeloDFe();
        break;
    case 55:
        modelo = QStringLiteral("NFe");
        break;
    case 65:
        modelo = QStringLiteral("NFCe");
        break;
    default:
        break;
    }
    // The literal can be left out of the path, but the model name is still passed on its own as
    // the last argument.
    const QString literal = FKvNFe->AdicionarLiteral() ? modelo : QString();
    return FKvNFe->GetPath(CaminhoInicial, literal, nota.Emit.CNPJCPF, nota.Emit.IE, data, modelo);
}

// Names the class of the object, so the message tells which printer lacks the operation.
void TKvDFeDANFeReport::ErroNaoImplementado(const QString& operacao) const
{
    throw EKvNFeException(operacao + QString::fromUtf8(" não implementado em: ") + NomeDaClasse());
}

// These defaults ignore their arguments and throw. The stream forms report the same operation name
// as the forms without a stream.
void TKvDFeDANFeReport::ImprimirDANFE(const nfe::TNFe*) { ErroNaoImplementado(QStringLiteral("ImprimirDANFE")); }
void TKvDFeDANFeReport::ImprimirDANFEResumido(const nfe::TNFe*) { ErroNaoImplementado(QStringLiteral("ImprimirDANFEResumido")); }
void TKvDFeDANFeReport::ImprimirDANFEPDF(const nfe::TNFe*) { ErroNaoImplementado(QStringLiteral("ImprimirDANFEPDF")); }
void TKvDFeDANFeReport::ImprimirDANFEResumidoPDF(const nfe::TNFe*) { ErroNaoImplementado(QStringLiteral("ImprimirDANFEResumidoPDF")); }
void TKvDFeDANFeReport::ImprimirEVENTO(const nfe::TNFe*) { ErroNaoImplementado(QStringLiteral("ImprimirEVENTO")); }
void TKvDFeDANFeReport::ImprimirEVENTOPDF(const nfe::TNFe*) { ErroNaoImplementado(QStringLiteral("ImprimirEVENTOPDF")); }
void TKvDFeDANFeReport::ImprimirINUTILIZACAO(const nfe::TNFe*) { ErroNaoImplementado(QStringLiteral("ImprimirINUTILIZACAO")); }
void TKvDFeDANFeReport::ImprimirINUTILIZACAOPDF(const nfe::TNFe*) { ErroNaoImplementado(QStringLiteral("ImprimirINUTILIZACAOPDF")); }
void TKvDFeDANFeReport::ImprimirDANFEPDF(QIODevice*, const nfe::TNFe*) { ErroNaoImplementado(QStringLiteral("ImprimirDANFEPDF")); }
void TKvDFeDANFeReport::ImprimirDANFEResumidoPDF(QIODevice*, const nfe::TNFe*)
{
    ErroNaoImplementado(QStringLiteral("ImprimirDANFEResumidoPDF"));
}
void TKvDFeDANFeReport::ImprimirEVENTOPDF(QIODevice*, const nfe::TNFe*) { ErroNaoImplementado(QStringLiteral("ImprimirEVENTOPDF")); }
void TKvDFeDANFeReport::ImprimirINUTILIZACAOPDF(QIODevice*, const nfe::TNFe*)
{
    ErroNaoImplementado(QStringLiteral("ImprimirINUTILIZACAOPDF"));
}
void TKvDFeDANFeReport::ImprimirCupomVerde(const QString&, const QString&, const nfe::TNFe*)
{
    ErroNaoImplementado(QStringLiteral("ImprimirCupomVerde"));
}

void TKvDFeDANFeReport::ImprimirDANFECancelado(const nfe::TNFe* ANFe)
{
    // Clears the flag on the way out, even when ImprimirDANFE throws; otherwise the next ordinary
    // print would still find Cancelada set.
    struct Limpar {
        bool& f;
        ~Limpar() { f = false; }
    } limpar{Cancelada};
    Cancelada = true;
    ImprimirDANFE(ANFe);
}

// Without a component the marker is "|".
QString TKvDFeDANFeReport::CaractereQuebraDeLinha() const
{
    return FKvNFe ? FKvNFe->QuebraDeLinha() : QStringLiteral("|");
}

QString TKvDFeDANFeReport::SeparadorDetalhamentos() const
{
    return QuebraLinhaEmDetalhamentos ? QStringLiteral("\r\n") : QStringLiteral(" - ");
}

// The bar code replaces the product code only when the option is on and there is one: "SEM GTIN"
// is the text for a product without it, so the product code is printed instead.
QString TKvDFeDANFeReport::ManterCodigo(const QString& scEAN, const QString& scProd) const
{
    const QString ean = scEAN.trimmed();
    if (ImprimeCodigoEan && !ean.isEmpty() && ean != QLatin1String("SEM GTIN"))
        return ean;
    return scProd.trimmed();
}

QString TKvDFeDANFeReport::ManterNomeImpresso(const QString& sXNome, const QString& sXFant) const
{
    return (ImprimeNomeFantasia && !sXFant.isEmpty()) ? sXFant : sXNome;
}

// The commercial unit comes first and the taxable one below it, "CX" over "UN". ManterQuantidades
// and ManterValoresUnitarios stack their values in the same order, so the cells of a row line up.
QString TKvDFeDANFeReport::ManterUnidades(const QString& sUCom, const QString& sUTrib) const
{
    QString r = sUCom.trimmed();
    if (!sUTrib.trimmed().isEmpty())
        r += QStringLiteral("\r\n") + sUTrib.trimmed();
    return r;
}

QString TKvDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib) const
{
    QString r = FormatarQuantidade(dQCom, true);
    // Zero means no second line; a caller showing only commercial values passes 0 here and an
    // empty taxable unit.
    if (dQTrib > 0)
        r += QStringLiteral("\r\n") + FormatarQuantidade(dQTrib, true);
    return r;
}

QString TKvDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib) const
{
    QString r = FormatarValorUnitario(dVCom);
    if (dVTrib > 0)
        r += QStringLiteral("\r\n") + FormatarValorUnitario(dVTrib);
    return r;
}

// Expects the bare number: 14 characters make a CNPJ, any other length a CPF. The leading blank
// lets the result be appended to other text.
QString TKvDFeDANFeReport::TrataDocumento(const QString& sCNPJCPF) const
{
    if (sCNPJCPF.isEmpty())
        return {};
    return (sCNPJCPF.size() == 14 ? QStringLiteral(" CNPJ: ") : QStringLiteral(" CPF: ")) + MascararCNPJouCPF(sCNPJCPF);
}

QString TKvDFeDANFeReport::ManterinfAdProd(const nfe::TNFe& aNFE, int inItem) const
{
    if (ExibeInforAdicProduto != TinfAdcProd::infDescricao || !ItemValido(aNFE, inItem))
        return {};
    QString r = aNFE.Det.Items(inItem).infAdProd.trimmed();
    // an empty marker would put the separator between every two characters
    const QString quebra = CaractereQuebraDeLinha();
    if (!quebra.isEmpty())
        r.replace(quebra, SeparadorDetalhamentos(), Qt::CaseInsensitive);
    // The separator goes in front because ManterXProd appends this straight to the description.
    // With marker "|" and no line breaks in details, "A|B" becomes " - A - B".
    return r.isEmpty() ? r : SeparadorDetalhamentos() + r;
}

QString TKvDFeDANFeReport::ManterXPedNItemPed(const nfe::TNFe& aNFE, int inItem) const
{
    if (!ImprimeXPedNItemPed || !ItemValido(aNFE, inItem))
        return {};
    const nfe::TProd& p = aNFE.Det.Items(inItem).Prod;
    if (p.xPed.isEmpty() && p.nItemPed.isEmpty())
        return {};
    // The semicolon stands for the separator until the next line. Order "12" and item "3" give " -
    // N.Pedido = 12  N.Item = 3"; a semicolon inside the order number is replaced as well.
    QString r = QStringLiteral(";N.Pedido = ") + p.xPed + QStringLiteral("  N.Item = ") + p.nItemPed;
    return r.replace(QLatin1Char(';'), SeparadorDetalhamentos());
}

// The parts are simply added: each optional one brings its own leading separator or is empty.
QString TKvDFeDANFeReport::ManterXProd(const nfe::TNFe& aNFE, int inItem) const
{
    if (!ItemValido(aNFE, inItem))
        return {};
    return aNFE.Det.Items(inItem).Prod.xProd + ManterinfAdProd(aNFE, inItem) + ManterXPedNItemPed(aNFE, inItem);
}

QString TKvDFeDANFeReport::ManterInfAdFisco(const nfe::TNFe& ANFe) const
{
    QString r = ANFe.InfAdic.infAdFisco;
    // The final line break is cut first, so that the marker added below does not make a second
    // one.
    if (r.endsWith(QLatin1String("\r\n")))
        r.chop(2);
    const nfe::TInfAdic& ad = ANFe.InfAdic;
    // The closing marker is needed only when another block comes after this one: "A" followed by
    // infCpl becomes "A|".
    const bool segue = !ad.infCpl.isEmpty() || ad.obsFisco.Count() > 0 || ad.procRef.Count() > 0
        || ad.obsCont.Count() > 0;
    const QString quebra = CaractereQuebraDeLinha();
    if (!r.isEmpty() && segue && !r.endsWith(quebra))
        r += quebra;
    return r;
}

QString TKvDFeDANFeReport::ManterInfCompl(const nfe::TNFe& ANFe) const { return ANFe.InfAdic.infCpl; }

namespace {

// Entries joined by the line break, the block closed by a break and a blank.
template <class Colecao, class Texto>
QString JuntarEntradas(const Colecao& entradas, const QString& quebra, Texto texto)
{
    // No entries give no text at all, so an empty block leaves no stray break.
    if (entradas.Count() == 0)
        return {};
    QString r;
    for (int i = 0; i < entradas.Count(); ++i) {
        if (i > 0)
            r += quebra;
        r += texto(entradas.Items(i));
    }
    // Two entries with marker "|" give "A|B| ", ready for the next block to be appended.
    return r + quebra + QStringLiteral(" ");
}

} // namespace

QString TKvDFeDANFeReport::ManterInfContr(const nfe::TNFe& ANFe) const
{
    if (!ImprimeInfContr)
        return {};
    return JuntarEntradas(ANFe.InfAdic.obsCont, CaractereQuebraDeLinha(),
                          [](const auto& o) { return o.xCampo + QStringLiteral(": ") + o.xTexto; });
}

QString TKvDFeDANFeReport::ManterObsFisco(const nfe::TNFe& ANFe) const
{
    return JuntarEntradas(ANFe.InfAdic.obsFisco, CaractereQuebraDeLinha(),
                          [](const auto& o) { return o.xCampo + QStringLiteral(": ") + o.xTexto; });
}

QString TKvDFeDANFeReport::ManterProcreferenciado(const nfe::TNFe& ANFe) const
{
    return JuntarEntradas(ANFe.InfAdic.procRef, CaractereQuebraDeLinha(), [](const auto& p) {
        return QString::fromUtf8("PROCESSO OU ATO CONCESSÓRIO Nº: ") + p.nProc + QStringLiteral(" - ORIGEM: ")
            + nfe::IndicadorProcessoParaDescricao(p.indProc);
    });
}

QString TKvDFeDANFeReport::ManterVprod(double dVProd, double dvDesc) const
{
    return FormatarDecimalBR(ImprimeTotalLiquido ? dVProd - dvDesc : dVProd);
}

// A hidden value is printed as zero, not as a blank.
QString TKvDFeDANFeReport::ManterdvTotTrib(double dvTotTrib) const
{
    return FormatarDecimalBR(ExibeTotalTributosItem ? dvTotTrib : 0.0);
}

// The normal regime and Simples above its revenue limit show the CST. So do codes 02, 15, 53 and
// 61 under any regime; the remaining cases show the CSOSN.
QString TKvDFeDANFeReport::ManterCst(nfe::TCRT dCRT, TCSOSNIcms dCSOSN, TCSTIcms dCST) const
{
    if (dCRT == nfe::TCRT::crtSimplesExcessoReceita || dCRT == nfe::TCRT::crtRegimeNormal || dCST == TCSTIcms::cst02
        || dCST == TCSTIcms::cst15 || dCST == TCSTIcms::cst53 || dCST == TCSTIcms::cst61)
        return CSTIcmsParaCodigo(dCST);
    return CSOSNIcmsParaCodigo(dCSOSN);
}

// Summed as Currency and turned into double only for the result. The ICMS relief counts as
// discount only with the option on: 10 and 4 give 14, else 10.
double TKvDFeDANFeReport::CalcularValorDescontoTotal(const nfe::TNFe& ANFE) const
{
    Currency r = ANFE.Total.ICMSTot.vDesc;
    if (ExibeICMSDesoneradoComoDesconto)
        r += ANFE.Total.ICMSTot.vICMSDeson;
    return r.ToDouble();
}

double TKvDFeDANFeReport::CalcularValorDescontoItem(const nfe::TNFe& ANFE, int ANItem) const
{
    if (!ItemValido(ANFE, ANItem))
        return 0;
    const nfe::TDetCollectionItem& d = ANFE.Det.Items(ANItem);
    Currency r = d.Prod.vDesc;
    if (ExibeICMSDesoneradoComoDesconto)
        r += d.Imposto.ICMS.vICMSDeson;
    return r.ToDouble();
}

// The flags choose what enters the sum. For a product of 100, discount 10, other costs 5, freight
// 8 and insurance 2, all flags give 105, TVLDesconto alone 90 and TVLFrete alone 110.
double TKvDFeDANFeReport::CalcularValorLiquidoItem(const nfe::TNFe& ANFE, int ANItem, TValorLiquidoFlag ATipoCalculo) const
{
    if (!ItemValido(ANFE, ANItem))
        return 0;
    const nfe::TProd& p = ANFE.Det.Items(ANItem).Prod;
    Currency r = p.vProd;
    // Uses the item discount method, so relieved ICMS is also taken off when it counts as
    // discount.
    if (ATipoCalculo & TVLDesconto)
        r -= Currency::FromDouble(CalcularValorDescontoItem(ANFE, ANItem));
    if (ATipoCalculo & TVLOutros)
        r += p.vOutro;
    // freight and insurance always go together
    if (ATipoCalculo & (TVLFrete | TVLSeguros)) {
        r += p.vFrete;
        r += p.vSeg;
    }
    return r.ToDouble();
}

double TKvDFeDANFeReport::CalcularValorLiquidoItem(const nfe::TNFe& ANFE, int ANItem) const
{
    return CalcularValorLiquidoItem(ANFE, ANItem, TVLFrete | TVLDesconto | TVLOutros | TVLSeguros);
}

} // namespace kalvo
