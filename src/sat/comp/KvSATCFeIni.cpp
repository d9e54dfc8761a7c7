/*
 * Turns a CF-e into INI text. CFeParaIni creates one TTextoIni and hands it with the document to
 * Cabecalho, Itens, Totais, Pagamentos and Adicionais, and their call order is the order of the
 * sections. Each writer opens a section with Secao and then adds keys with Chave, so a key belongs
 * to the last section opened. Values first become text through small helpers, chosen by whether
 * the number is fixed-point, a quantity, floating-point or an integer. TKvSAT::GerarCFeIni applies
 * all this to the component's own document.
 */
#include "sat/comp/KvSATCFeIni.h"

#include "base/TextoBR.h"
#include "dfe/codes/dfeConversao.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeW.h"
#include "sat/comp/KvSAT.h"

#include <cmath>

namespace kalvo {

namespace {

using namespace cfe;
namespace conv = dfeConversao;

// Raw units are ten-thousandths, so 700 is 0.07, the last layout version whose observations
// Adicionais takes from InfAdic.
const Currency v007 = Currency::FromRaw(700);

// Fixed-point text without trailing zeros: 10,50 is "10,5".
QString Dinheiro(Currency v)
{
    return FormatFloatBR(QString(), v);
}

// Rounded to four decimals first, then written as money.
QString Quantidade(double q)
{
    // Infinity and NaN have no fixed-point form, so they are written as "0". A quantity of 1.23456
    // becomes 1.2346 and then "1,2346".
    return std::isfinite(q) ? Dinheiro(Currency::FromDouble(q)) : QStringLiteral("0");
}

// Floating-point text, at most 15 significant digits.
QString Flutuante(double v)
{
    return FormatFloatBR(QString(), v);
}

// No thousands separator is added: 1234567 stays "1234567".
QString Numero(qint64 n)
{
    return QString::number(n);
}

// Pads the number with zeros to three digits: "Produto" and 7 give "Produto007". Three is a
// minimum width, so 1000 gives "Produto1000" and is not cut.
QString Numerado(const char* secao, int n)
{
    return QLatin1String(secao) + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// The lines of the text; a value cannot hold a line break, so each becomes a blank.
class TTextoIni {
public:
    void Secao(const QString& nome) { texto_ += u'[' + nome + QStringLiteral("]\r\n"); }
    void Secao(const char* nome) { Secao(QLatin1String(nome)); }
    void Chave(const char* chave, QString valor)
    {
        // The pair goes first so that one CR LF gives one blank; replacing the single characters
        // first would leave two. valor is a by-value copy, so the document's own text keeps its
        // breaks.
        valor.replace(QLatin1String("\r\n"), QLatin1String(" "));
        valor.replace(u'\r', u' ');
        valor.replace(u'\n', u' ');
        texto_ += QLatin1String(chave) + u'=' + valor + QLatin1String("\r\n");
    }
    const QString& Texto() const { return texto_; }

private:
    // Grows by appending only, so a writer must finish the keys of one section before it opens the
    // next.
    QString texto_;
};

// Writes the five sections that come once per document, ahead of the items. No condition guards
// them: a document without a recipient or delivery address still gets Destinatario and Entrega,
// with whatever their fields hold.
void Cabecalho(TTextoIni& t, const TCFe& c)
{
    t.Secao("infCFe");
    t.Chave("ID", c.infCFe.ID);
    t.Chave("VersaoDadosEnt", Dinheiro(c.infCFe.versaoDadosEnt));
    t.Chave("versao", Dinheiro(c.infCFe.versao));
    t.Chave("versaoSB", Numero(c.infCFe.versaoSB));

    const Tide& ide = c.ide;
    t.Secao("Identificacao");
    t.Chave("cUF", Numero(ide.cUF));
    t.Chave("cNF", Numero(ide.cNF));
    t.Chave("mod", Numero(ide.modelo));
    t.Chave("nserieSAT", Numero(ide.nserieSAT));
    t.Chave("nCFe", Numero(ide.nCFe));
    t.Chave("dhEmi", FormatarDataHora(ide.dhEmi()));
    t.Chave("cDV", Numero(ide.cDV));
    t.Chave("tpAmb", conv::TipoAmbienteParaCodigo(ide.tpAmb));
    t.Chave("CNPJ", ide.CNPJ);
    t.Chave("signAC", ide.signAC);
    t.Chave("assinaturaQRCODE", ide.assinaturaQRCODE);
    t.Chave("numeroCaixa", Numero(ide.numeroCaixa));

    const TEmit& e = c.Emit;
    t.Secao("Emitente");
    t.Chave("CNPJ", e.CNPJ);
    t.Chave("xNome", e.xNome);
    t.Chave("xFant", e.xFant);
    t.Chave("xLgr", e.EnderEmit.xLgr);
    t.Chave("nro", e.EnderEmit.nro);
    t.Chave("xCpl", e.EnderEmit.xCpl);
    t.Chave("xBairro", e.EnderEmit.xBairro);
    t.Chave("xMun", e.EnderEmit.xMun);
    t.Chave("CEP", Numero(e.EnderEmit.CEP));
    t.Chave("IE", e.IE);
    t.Chave("IM", e.IM);
    t.Chave("cRegTrib", conv::RegTribParaCodigo(e.cRegTrib));
    t.Chave("cRegTribISSQN", conv::RegTribISSQNParaCodigo(e.cRegTribISSQN));
    t.Chave("indRatISSQN", conv::IndRatISSQNParaCodigo(e.indRatISSQN));

    t.Secao("Destinatario");
    t.Chave("CNPJCPF", c.Dest.CNPJCPF);
    t.Chave("xNome", c.Dest.xNome);

    const TEntrega& g = c.Entrega;
    t.Secao("Entrega");
    t.Chave("xLgr", g.xLgr);
    t.Chave("nro", g.nro);
    t.Chave("xCpl", g.xCpl);
    t.Chave("xBairro", g.xBairro);
    t.Chave("xMun", g.xMun);
    t.Chave("UF", g.UF);
}

// n counts items from 1 and returns in the names of the item's observation and tax sections; that
// number is what ties them together.
void Produto(TTextoIni& t, int n, const TDetCollectionItem& item)
{
    const TProd& p = item.Prod;
    t.Secao(Numerado("Produto", n));
    t.Chave("cProd", p.cProd);
    t.Chave("cEAN", p.cEAN);
    t.Chave("xProd", p.xProd);
    t.Chave("NCM", p.NCM);
    t.Chave("CEST", p.CEST);
    t.Chave("CFOP", p.CFOP);
    t.Chave("uCom", p.uCom);
    // Quantity and unit price take different paths: 1.23456 is "1,2346" as qCom but "1,23456" as
    // vUnCom, which is not rounded to four decimals.
    t.Chave("qCom", Quantidade(p.qCom));
    t.Chave("vUnCom", Flutuante(p.vUnCom));
    t.Chave("vProd", Dinheiro(p.vProd));
    t.Chave("indRegra", conv::IndRegraParaCodigo(p.indRegra));
    t.Chave("vDesc", Dinheiro(p.vDesc));
    t.Chave("vOutro", Dinheiro(p.vOutro));
    t.Chave("vItem", Dinheiro(p.vItem));
    t.Chave("vRatDesc", Dinheiro(p.vRatDesc));
    t.Chave("vRatAcr", Dinheiro(p.vRatAcr));
    // The reader's fuel mark; the XML carries it only as the truncation rule.
    if (p.EhCombustivel)
        t.Chave("Combustivel", QStringLiteral("1"));
    // Written even when it is 0, unlike Combustivel, whose key is left out when the mark is off.
    t.Chave("cANP", Numero(p.cANP));
    t.Chave("vItem12741", Dinheiro(item.Imposto.vItem12741));
    t.Chave("infAdProd", item.infAdProd);
}

// One section per observation, numbered by item and observation, as the reader looks for them.
void ObservacoesDoItem(TTextoIni& t, int n, const TDetCollectionItem& item)
{
    const TobsFiscoDetCollection& obs = item.Prod.obsFiscoDet;
    for (int i = 0; i < obs.Count(); ++i) {
        // Both numbers have at least three digits: the first observation of item 2 goes under
        // "OBSFISCODET002001". An item without observations gets no such section.
        t.Secao(Numerado("OBSFISCODET", n) + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        t.Chave("xCampoDet", obs[i].xCampoDet);
        t.Chave("xTextoDet", obs[i].xTextoDet);
    }
}

// CST and CSOSN are written side by side; nothing here chooses between them by tax regime. CST has
// its own conversion, CodigoCSTIcmsCFe, while the other codes go through dfeConversao.
void ICMS(TTextoIni& t, int n, const TICMS& i)
{
    t.Secao(Numerado("ICMS", n));
    t.Chave("orig", conv::OrigemMercadoriaParaCodigo(i.orig));
    t.Chave("CST", CodigoCSTIcmsCFe(i.CST));
    t.Chave("CSOSN", conv::CSOSNIcmsParaCodigo(i.CSOSN));
    t.Chave("pICMS", Dinheiro(i.pICMS));
    t.Chave("vICMS", Dinheiro(i.vICMS));
}

// The percentage fields (vBC, pPIS) and the per-quantity fields (qBCProd, vAliqProd) are both
// written, whichever of them the CST calls for.
void PIS(TTextoIni& t, int n, const TPIS& p)
{
    t.Secao(Numerado("PIS", n));
    t.Chave("CST", conv::CSTPisParaCodigo(p.CST));
    t.Chave("vBC", Dinheiro(p.vBC));
    t.Chave("pPIS", Dinheiro(p.pPIS));
    t.Chave("vPIS", Dinheiro(p.vPIS));
    t.Chave("qBCProd", Dinheiro(p.qBCProd));
    t.Chave("vAliqProd", Dinheiro(p.vAliqProd));
}

// There is no CST here, and the keys are vBc and pPis where PIS has vBC and pPIS. The names are
// part of the exchanged text, so keep the difference.
void PISST(TTextoIni& t, int n, const TPISST& p)
{
    t.Secao(Numerado("PISST", n));
    t.Chave("vBc", Dinheiro(p.vBc));
    t.Chave("pPis", Dinheiro(p.pPis));
    t.Chave("qBCProd", Dinheiro(p.qBCProd));
    t.Chave("vAliqProd", Dinheiro(p.vAliqProd));
    t.Chave("vPIS", Dinheiro(p.vPIS));
}

void COFINS(TTextoIni& t, int n, const TCOFINS& c)
{
    t.Secao(Numerado("COFINS", n));
    t.Chave("CST", conv::CSTCofinsParaCodigo(c.CST));
    t.Chave("vBC", Dinheiro(c.vBC));
    t.Chave("pCOFINS", Dinheiro(c.pCOFINS));
    t.Chave("vCOFINS", Dinheiro(c.vCOFINS));
    t.Chave("vAliqProd", Dinheiro(c.vAliqProd));
    t.Chave("qBCProd", Dinheiro(c.qBCProd));
}

// Has the same five values as PISST, but the base key is vBC here, so the two writers cannot share
// one list of names.
void COFINSST(TTextoIni& t, int n, const TCOFINSST& c)
{
    t.Secao(Numerado("COFINSST", n));
    t.Chave("vBC", Dinheiro(c.vBC));
    t.Chave("pCOFINS", Dinheiro(c.pCOFINS));
    t.Chave("qBCProd", Dinheiro(c.qBCProd));
    t.Chave("vAliqProd", Dinheiro(c.vAliqProd));
    t.Chave("vCOFINS", Dinheiro(c.vCOFINS));
}

// Written for each item, even one that is not a service, because Itens runs this writer over the
// whole list without a condition.
void ISSQN(TTextoIni& t, int n, const TISSQN& s)
{
    t.Secao(Numerado("ISSQN", n));
    t.Chave("vDeducISSQN", Dinheiro(s.vDeducISSQN));
    t.Chave("vBC", Dinheiro(s.vBC));
    t.Chave("vAliq", Dinheiro(s.vAliq));
    t.Chave("vISSQN", Dinheiro(s.vISSQN));
    t.Chave("cMunFG", Numero(s.cMunFG));
    t.Chave("cListServ", s.cListServ);
    t.Chave("cServTribMun", s.cServTribMun);
    t.Chave("cNatOp", Numero(s.cNatOp));
    t.Chave("indIncFisc", conv::IndIncentivoParaCodigo(s.indIncFisc));
}

void Itens(TTextoIni& t, const TDetCollection& det)
{
    // Kind by kind: every item's section of one kind before the next kind.
    using Escrita = void (*)(TTextoIni&, int, const TDetCollectionItem&);
    // The order of this table is the order of the sections. Two items give Produto001, Produto002,
    // then their observations, then ICMS001, ICMS002, PIS001 and so on. A lambda without captures
    // converts to the plain function pointer Escrita, so a new kind of section needs only its
    // writer and a row here.
    const Escrita tipos[] = {
        Produto,
        ObservacoesDoItem,
        [](TTextoIni& t, int n, const TDetCollectionItem& i) { ICMS(t, n, i.Imposto.ICMS); },
        [](TTextoIni& t, int n, const TDetCollectionItem& i) { PIS(t, n, i.Imposto.PIS); },
        [](TTextoIni& t, int n, const TDetCollectionItem& i) { PISST(t, n, i.Imposto.PISST); },
        [](TTextoIni& t, int n, const TDetCollectionItem& i) { COFINS(t, n, i.Imposto.COFINS); },
        [](TTextoIni& t, int n, const TDetCollectionItem& i) { COFINSST(t, n, i.Imposto.COFINSST); },
        [](TTextoIni& t, int n, const TDetCollectionItem& i) { ISSQN(t, n, i.Imposto.ISSQN); },
    };
    for (Escrita escrever : tipos)
        for (int i = 0; i < det.Count(); ++i)
            escrever(t, i + 1, det[i]);
}

void Totais(TTextoIni& t, const TTotal& total)
{
    const TICMSTot& i = total.ICMSTot;
    t.Secao("Total");
    // The ten totals of this section pass through double and so carry at most 15 significant
    // digits, while DescAcrEntr and ISSQNtot below go from Currency straight to text.
    t.Chave("vICMS", Flutuante(i.vICMS.ToDouble()));
    t.Chave("vProd", Flutuante(i.vProd.ToDouble()));
    t.Chave("vDesc", Flutuante(i.vDesc.ToDouble()));
    t.Chave("vPIS", Flutuante(i.vPIS.ToDouble()));
    t.Chave("vCOFINS", Flutuante(i.vCOFINS.ToDouble()));
    t.Chave("vPISST", Flutuante(i.vPISST.ToDouble()));
    t.Chave("vCOFINSST", Flutuante(i.vCOFINSST.ToDouble()));
    t.Chave("vOutro", Flutuante(i.vOutro.ToDouble()));
    t.Chave("vCFe", Flutuante(total.vCFe.ToDouble()));
    t.Chave("vCFeLei12741", Flutuante(total.vCFeLei12741.ToDouble()));

    t.Secao("DescAcrEntr");
    t.Chave("vDescSubtot", Dinheiro(total.DescAcrEntr.vDescSubtot));
    t.Chave("vAcresSubtot", Dinheiro(total.DescAcrEntr.vAcresSubtot));

    const TISSQNtot& s = total.ISSQNtot;
    t.Secao("ISSQNtot");
    t.Chave("vBC", Dinheiro(s.vBC));
    t.Chave("vISS", Dinheiro(s.vISS));
    t.Chave("vPIS", Dinheiro(s.vPIS));
    t.Chave("vCOFINS", Dinheiro(s.vCOFINS));
    t.Chave("vPISST", Dinheiro(s.vPISST));
    t.Chave("vCOFINSST", Dinheiro(s.vCOFINSST));
}

void Pagamentos(TTextoIni& t, const TMPCollection& pagto)
{
    for (int i = 0; i < pagto.Count(); ++i) {
        const TMPCollectionItem& mp = pagto[i];
        t.Secao(Numerado("pag", i + 1));
        t.Chave("cMP", conv::CodigoMPParaTexto(mp.cMP));
        t.Chave("vMP", Dinheiro(mp.vMP));
        t.Chave("cAdmC", Numero(mp.cAdmC));
        t.Chave("cAut", mp.cAut);
        // The change belongs to the whole payment list, so each pag section repeats the same
        // amount. Without payments there is no pag section, and the change is not written.
        t.Chave("vTroco", Dinheiro(pagto.vTroco));
    }
}

void Adicionais(TTextoIni& t, const TCFe& c)
{
    t.Secao("DadosAdicionais");
    t.Chave("infCpl", c.InfAdic.infCpl);
    // The list the reader fills for this layout.
    const TobsFiscoCollection& obs = c.infCFe.versaoDadosEnt <= v007 ? c.InfAdic.obsFisco : c.obsFisco;
    for (int i = 0; i < obs.Count(); ++i) {
        t.Secao(Numerado("ObsFisco", i + 1));
        t.Chave("xCampo", obs[i].xCampo);
        t.Chave("xTexto", obs[i].xTexto);
    }
}

} // namespace

// The text lives in a local object, so each call starts empty and keeps nothing for the next.
QString CFeParaIni(const TCFe& CFe)
{
    TTextoIni t;
    Cabecalho(t, CFe);
    Itens(t, CFe.Det);
    Totais(t, CFe.Total);
    Pagamentos(t, CFe.Pagto);
    Adicionais(t, CFe);
    return t.Texto();
}

// Reads the component's CF-e in place, so fill the document before calling.
QString TKvSAT::GerarCFeIni()
{
    return CFeParaIni(CFe());
}

} // namespace kalvo
