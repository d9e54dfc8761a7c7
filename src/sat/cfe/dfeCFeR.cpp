/*
 * Fills a CF-e document from the XML text held by the shared reader. Each step asks the reader to
 * cut out a group at a nesting level, and later field reads apply to the group cut last, so the
 * order of extraction and reading matters throughout. The layout version is read first because it
 * decides whether some fields are read and where the observations stand. Items are cut out by
 * direct text search, with the reader pointed at one item at a time and then returned to the whole
 * text. Conversion failures in dates and item numbers raise; groups that are absent are skipped.
 */
#include "sat/cfe/dfeCFeR.h"

#include "base/Excecoes.h"
#include "dfe/codes/dfeConversao.h"
#include "sat/cfe/dfeCFe.h"

#include <QRegularExpression>

namespace kalvo::cfe {

namespace {

using T = TKvTipoCampo;
namespace conv = dfeConversao;

// Raw values count ten-thousandths: 700, 800 and 900 are layouts 0.07, 0.08 and 0.09.
const Currency v007 = Currency::FromRaw(700);
const Currency v008 = Currency::FromRaw(800);
const Currency v009 = Currency::FromRaw(900);

// Reads a value with up to four decimals from the reader's current group; the caller must have
// extracted the right group first, as the same tag names occur in several of them.
Currency Dinheiro(TLeitor& l, const char* tag)
{
    return Currency::FromDouble(l.rCampo(T::tcDe4, QString::fromLatin1(tag)).toDouble());
}

QString Texto(TLeitor& l, const char* tag)
{
    return l.rCampo(T::tcStr, QString::fromLatin1(tag)).toString();
}

int Inteiro(TLeitor& l, const char* tag)
{
    return l.rCampo(T::tcInt, QString::fromLatin1(tag)).toInt();
}

// A date or time with anything but digits is a conversion failure, as the layout has only digits.
void SoDigitos(const QString& texto, const char* tag)
{
    // An empty text passes, as there is no character to reject.
    for (QChar c : texto)
        if (!c.isDigit())
            throw Exception(QStringLiteral("\"%1\" não é uma data ou hora válida (%2)").arg(texto, QLatin1String(tag)));
}

template <typename E>
E Codigo(E (*conversao)(bool&, const QString&), const QString& texto)
{
    // The success flag is dropped, so an unknown code does not raise and the field takes whatever
    // the conversion returns for it.
    bool ok = false;
    return conversao(ok, texto);
}

// A decimal attribute; missing or not a number keeps the value there.
void AtributoDecimal(TLeitor& l, const char* nome, Currency& destino)
{
    const QString texto = l.rAtributo(QString::fromLatin1(nome)).trimmed();
    // The conversion expects a decimal comma while the XML has a point, so "0.08" is passed as
    // "0,08". The replacement works on a copy because it changes the string in place.
    if (auto v = Currency::TryFromString(QString(texto).replace(QLatin1Char('.'), QLatin1Char(','))))
        destino = *v;
}

// The item's "prod" group, the one the reader stands on.
void LerProduto(TLeitor& l, TProd& p, bool vCEST)
{
    p.cProd = Texto(l, "cProd");
    p.cEAN = Texto(l, "cEAN");
    p.xProd = Texto(l, "xProd");
    p.NCM = Texto(l, "NCM");
    // CEST is read only when the caller found layout 0.08 or later; otherwise the new item's value
    // stays.
    if (vCEST)
        p.CEST = Texto(l, "CEST");
    p.CFOP = l.rCampo(T::tcEsp, QStringLiteral("CFOP")).toString();
    p.uCom = Texto(l, "uCom");
    p.qCom = l.rCampo(T::tcDe4, QStringLiteral("qCom")).toDouble();
    p.vUnCom = l.rCampo(T::tcDe10, QStringLiteral("vUnCom")).toDouble();
    p.vProd = Dinheiro(l, "vProd");
    p.indRegra = Codigo(conv::CodigoParaIndRegra, Texto(l, "indRegra"));
    p.vDesc = Dinheiro(l, "vDesc");
    p.vOutro = Dinheiro(l, "vOutro");
    p.vItem = Dinheiro(l, "vItem");
    p.vRatDesc = Dinheiro(l, "vRatDesc");
    p.vRatAcr = Dinheiro(l, "vRatAcr");
    // Derived from the calculation rule instead of a tag, so it has to follow the reading of
    // indRegra.
    p.EhCombustivel = p.indRegra == TindRegra::irTruncamento;
    p.cANP = Inteiro(l, "cANP");
    // Each extraction moves the reader onto one observation, so all fields of the product itself
    // are read before this loop. The index starts at 1 and the first empty result ends the list.
    for (int i = 1; !l.rExtrai(3, QStringLiteral("obsFiscoDet"), {}, i).isEmpty(); ++i) {
        TobsFiscoDetCollectionItem& o = p.obsFiscoDet.New();
        o.xCampoDet = l.rAtributo(QStringLiteral("xCampoDet"));
        o.xTextoDet = Texto(l, "xTextoDet");
    }
}

// The item's "imposto" group, the one the reader stands on.
void LerImposto(TLeitor& l, TImposto& imp)
{
    // Read before any tax group is extracted, while the reader still stands on "imposto".
    imp.vItem12741 = Dinheiro(l, "vItem12741");
    if (!l.rExtrai(3, QStringLiteral("ICMS")).isEmpty()) {
        imp.ICMS.orig = Codigo(conv::CodigoParaOrigemMercadoria, Texto(l, "Orig"));
        imp.ICMS.CST = Codigo(conv::CodigoParaCSTIcms, Texto(l, "CST"));
        const int csosn = Inteiro(l, "CSOSN");
        // The code passes through an integer, so a zero becomes an empty text for the conversion
        // while 102 is passed as "102".
        imp.ICMS.CSOSN = Codigo(conv::CodigoParaCSOSNIcms, csosn > 0 ? QString::number(csosn) : QString());
        imp.ICMS.pICMS = Dinheiro(l, "pICMS");
        imp.ICMS.vICMS = Dinheiro(l, "vICMS");
    }
    if (!l.rExtrai(3, QStringLiteral("PIS")).isEmpty()) {
        TPIS& pis = imp.PIS;
        pis.CST = Codigo(conv::CodigoParaCSTPis, Texto(l, "CST"));
        pis.vBC = Dinheiro(l, "vBC");
        pis.pPIS = Dinheiro(l, "pPIS");
        pis.vPIS = Dinheiro(l, "vPIS");
        pis.qBCProd = Dinheiro(l, "qBCProd");
        pis.vAliqProd = Dinheiro(l, "vAliqProd");
    }
    // The ST group repeats the tag names of the PIS group, and only the extraction keeps the two
    // apart. The same holds for COFINS and COFINSST below.
    if (!l.rExtrai(3, QStringLiteral("PISST")).isEmpty()) {
        TPISST& st = imp.PISST;
        st.vBc = Dinheiro(l, "vBC");
        st.pPis = Dinheiro(l, "pPIS");
        st.qBCProd = Dinheiro(l, "qBCProd");
        st.vAliqProd = Dinheiro(l, "vAliqProd");
        st.vPIS = Dinheiro(l, "vPIS");
    }
    if (!l.rExtrai(3, QStringLiteral("COFINS")).isEmpty()) {
        TCOFINS& c = imp.COFINS;
        c.CST = Codigo(conv::CodigoParaCSTCofins, Texto(l, "CST"));
        c.vBC = Dinheiro(l, "vBC");
        c.pCOFINS = Dinheiro(l, "pCOFINS");
        c.qBCProd = Dinheiro(l, "qBCProd");
        c.vAliqProd = Dinheiro(l, "vAliqProd");
        c.vCOFINS = Dinheiro(l, "vCOFINS");
    }
    if (!l.rExtrai(3, QStringLiteral("COFINSST")).isEmpty()) {
        TCOFINSST& c = imp.COFINSST;
        c.vBC = Dinheiro(l, "vBC");
        c.pCOFINS = Dinheiro(l, "pCOFINS");
        c.qBCProd = Dinheiro(l, "qBCProd");
        c.vAliqProd = Dinheiro(l, "vAliqProd");
        c.vCOFINS = Dinheiro(l, "vCOFINS");
    }
    if (!l.rExtrai(3, QStringLiteral("ISSQN")).isEmpty()) {
        TISSQN& s = imp.ISSQN;
        s.vDeducISSQN = Dinheiro(l, "vDeducISSQN");
        s.vBC = Dinheiro(l, "vBC");
        s.vAliq = Dinheiro(l, "vAliq");
        s.vISSQN = Dinheiro(l, "vISSQN");
        s.cMunFG = Inteiro(l, "cMunFG");
        s.cListServ = Texto(l, "cListServ");
        s.cServTribMun = Texto(l, "cServTribMun");
        s.cNatOp = Inteiro(l, "cNatOp");
        s.indIncFisc = Codigo(conv::CodigoParaIndIncentivo, Texto(l, "indIncFisc"));
    }
}

} // namespace

TCFeR::TCFeR(TCFe& AOwner) : CFe(AOwner) {}

// Runs all the steps over Leitor.Arquivo, which must hold the XML before the call. The result is
// true on every normal return; a failure shows only as an exception.
bool TCFeR::LerXml()
{
    const QString& texto = Leitor.Arquivo;
    // One quote style is assumed for the whole text and taken from the version attribute. LerItens
    // needs it to find the item numbers.
    const QChar aspa = texto.contains(QLatin1String("versao='")) ? QLatin1Char('\'') : QLatin1Char('"');
    // Only a text with the equipment's serial number tag empties the document first. Any other
    // text is read over the present content, so groups it lacks keep their values and its items
    // are added to those already there.
    if (texto.contains(QLatin1String("<nserieSAT>")))
        CFe.Clear();
    // Has to come first: the version set here controls CEST in the items, cAut in the payments and
    // the place of the observations.
    LerInfCFe();
    LerIde();
    LerEmit();
    LerDest();
    LerEntrega();
    LerItens(aspa);
    LerTotal();
    LerPagto();
    LerInfAdic();
    LerAssinatura();
    return true;
}

void TCFeR::LerInfCFe()
{
    if (Leitor.rExtrai(1, QStringLiteral("infCFe")).isEmpty())
        return;
    // Only the opening tag: an attribute of the same name further in is not this group's.
    Leitor.Grupo = Leitor.Grupo.left(Leitor.Grupo.indexOf(QLatin1Char('>')) + 1);
    const QString id = Leitor.rAtributo(QStringLiteral("Id"));
    // Reduces "CFe3515..." to the digits "3515...", whatever the case of the prefix. A missing or
    // empty Id keeps the document's key.
    if (!id.isEmpty())
        CFe.infCFe.ID = id.toUpper().remove(QStringLiteral("CFE"));
    AtributoDecimal(Leitor, "versao", CFe.infCFe.versao);
    AtributoDecimal(Leitor, "versaoDadosEnt", CFe.infCFe.versaoDadosEnt);
    bool ok = false;
    const int sb = Leitor.rAtributo(QStringLiteral("versaoSB")).trimmed().toInt(&ok);
    // Stored only when the attribute is a whole number, so an absent one does not set the version
    // to 0.
    if (ok)
        CFe.infCFe.versaoSB = sb;
}

void TCFeR::LerIde()
{
    if (Leitor.rExtrai(1, QStringLiteral("ide")).isEmpty())
        return;
    Tide& ide = CFe.ide;
    ide.cUF = Inteiro(Leitor, "cUF");
    ide.cNF = Inteiro(Leitor, "cNF");
    ide.modelo = Inteiro(Leitor, "mod");
    ide.nserieSAT = Inteiro(Leitor, "nserieSAT");
    ide.nCFe = Inteiro(Leitor, "nCFe");
    const QString dEmi = Leitor.rCampo(T::tcEsp, QStringLiteral("dEmi")).toString();
    // The raw text is checked before the typed read of the same tag, so "2015-03-10" raises at its
    // first hyphen instead of reaching the date conversion. The time below follows the same order.
    SoDigitos(dEmi, "dEmi");
    ide.SetdEmi(Leitor.rCampo(T::tcDatCFe, QStringLiteral("dEmi")).toDate());
    const QString hEmi = Leitor.rCampo(T::tcEsp, QStringLiteral("hEmi")).toString();
    SoDigitos(hEmi, "hEmi");
    ide.SethEmi(Leitor.rCampo(T::tcHorCFe, QStringLiteral("hEmi")).toTime());
    ide.cDV = Inteiro(Leitor, "cDV");
    ide.tpAmb = Codigo(conv::CodigoParaTipoAmbiente, Texto(Leitor, "tpAmb"));
    ide.CNPJ = Texto(Leitor, "CNPJ");
    ide.signAC = Texto(Leitor, "signAC");
    ide.assinaturaQRCODE = Texto(Leitor, "assinaturaQRCODE");
    ide.numeroCaixa = Inteiro(Leitor, "numeroCaixa");
}

void TCFeR::LerEmit()
{
    if (Leitor.rExtrai(1, QStringLiteral("emit")).isEmpty())
        return;
    TEmit& e = CFe.Emit;
    // Copies a value only when it is more than white space, so issuer data already in the document
    // survives a text that leaves those tags empty. The three codes below follow a similar rule.
    const auto seCheio = [](QString& destino, const QString& valor) {
        if (!valor.trimmed().isEmpty())
            destino = valor;
    };
    seCheio(e.CNPJ, Leitor.rCampoCNPJCPF());
    seCheio(e.xNome, Texto(Leitor, "xNome"));
    seCheio(e.xFant, Texto(Leitor, "xFant"));
    seCheio(e.IE, Texto(Leitor, "IE"));
    seCheio(e.IM, Texto(Leitor, "IM"));
    const QString regTrib = Texto(Leitor, "cRegTrib");
    if (!regTrib.isEmpty())
        e.cRegTrib = Codigo(conv::CodigoParaRegTrib, regTrib);
    const QString regISS = Texto(Leitor, "cRegTribISSQN");
    if (!regISS.isEmpty())
        e.cRegTribISSQN = Codigo(conv::CodigoParaRegTribISSQN, regISS);
    const QString rat = Texto(Leitor, "indRatISSQN");
    if (!rat.isEmpty())
        e.indRatISSQN = Codigo(conv::CodigoParaIndRatISSQN, rat);
    // Moves the reader from "emit" to the address inside it, so the issuer's own fields have to be
    // read above. Unlike them, the address fields are overwritten even by empty values.
    if (Leitor.rExtrai(2, QStringLiteral("enderEmit")).isEmpty())
        return;
    TenderEmit& a = e.EnderEmit;
    a.xLgr = Texto(Leitor, "xLgr");
    a.nro = Texto(Leitor, "nro");
    a.xCpl = Texto(Leitor, "xCpl");
    a.xBairro = Texto(Leitor, "xBairro");
    a.xMun = Texto(Leitor, "xMun");
    a.CEP = Inteiro(Leitor, "CEP");
}

void TCFeR::LerDest()
{
    if (Leitor.rExtrai(1, QStringLiteral("dest")).isEmpty())
        return;
    // Both fields are overwritten once the group exists; without a "dest" group the document's
    // recipient stays.
    CFe.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    CFe.Dest.xNome = Texto(Leitor, "xNome");
}

void TCFeR::LerEntrega()
{
    if (Leitor.rExtrai(1, QStringLiteral("entrega")).isEmpty())
        return;
    TEntrega& e = CFe.Entrega;
    e.xLgr = Texto(Leitor, "xLgr");
    e.nro = Texto(Leitor, "nro");
    e.xCpl = Texto(Leitor, "xCpl");
    e.xBairro = Texto(Leitor, "xBairro");
    e.xMun = Texto(Leitor, "xMun");
    e.UF = Texto(Leitor, "UF");
}

// Cuts the item groups out of the text by search and hands each one to the reader as if it were
// the whole document. The quote character delimits the value of nItem.
void TCFeR::LerItens(QChar aspa)
{
    // A real copy, not a reference: Leitor.Arquivo is replaced inside the loop and restored from
    // this at the end.
    const QString arquivo = Leitor.Arquivo;
    // White space of any kind may stand between the tag name, the attribute and its "=".
    static const QRegularExpression abertura(QStringLiteral("<det\\s+nItem\\s*="));
    const int inicio = int(arquivo.indexOf(abertura));
    const int total = int(arquivo.indexOf(QLatin1String("<total")));
    // Both marks are needed. Without a "<total" after the items nothing is read, as there is no
    // end to bound the search.
    if (inicio < 0 || total < 0)
        return;
    const QString trecho = arquivo.mid(inicio, total - inicio);
    const bool vCEST = CFe.infCFe.versao >= v008;
    for (int de = 0;;) {
        QRegularExpressionMatch achado;
        const int abre = int(trecho.indexOf(abertura, de, &achado));
        if (abre < 0)
            break;
        const int fecha = int(trecho.indexOf(QLatin1String("</det>"), abre));
        // The 6 is the length of "</det>". An item without its closing tag runs to the end of the
        // excerpt, which stops before the totals, and is then the last one.
        const int fim = fecha < 0 ? int(trecho.size()) : fecha + 6;
        const QString det = trecho.mid(abre, fim - abre);
        de = fim;

        // The match length is the offset just past "=", since the item starts where the match
        // does. For <det nItem="12"> the match is 11 long, the quotes are at 11 and 14, and
        // mid(12, 2) gives "12".
        const int a1 = int(det.indexOf(aspa, achado.capturedLength()));
        const int a2 = a1 < 0 ? -1 : int(det.indexOf(aspa, a1 + 1));
        bool ok = false;
        const int nItem = a2 < 0 ? 0 : det.mid(a1 + 1, a2 - a1 - 1).toInt(&ok);
        // Reached with ok false both when the quotes are missing and when the quoted text is no
        // integer. The message then shows the start of the item or the quoted text.
        if (!ok)
            throw Exception(QStringLiteral("\"%1\" não é um número de item válido")
                                .arg(a2 < 0 ? det.left(20) : det.mid(a1 + 1, a2 - a1 - 1)));

        // The item is the text its groups are cut from.
        Leitor.Arquivo = det;
        // The item takes the place of the level 1 group, so that the level 2 extractions of "prod"
        // and "imposto" are cut from this item and no other.
        Leitor.Nivel[1] = det;
        Leitor.Grupo = det;
        TDetCollectionItem& item = CFe.Det.New();
        item.nItem = nItem;
        item.infAdProd = Texto(Leitor, "infAdProd");
        if (!Leitor.rExtrai(2, QStringLiteral("prod")).isEmpty())
            LerProduto(Leitor, item.Prod, vCEST);
        if (!Leitor.rExtrai(2, QStringLiteral("imposto")).isEmpty())
            LerImposto(Leitor, item.Imposto);
    }
    // The steps that follow extract level 1 groups and need the whole text again, not the last
    // item.
    Leitor.Arquivo = arquivo;
    Leitor.Grupo = arquivo;
}

void TCFeR::LerTotal()
{
    if (Leitor.rExtrai(1, QStringLiteral("total")).isEmpty())
        return;
    TTotal& t = CFe.Total;
    // The two overall values are read while the reader stands on "total"; the extractions below
    // move it into the inner groups, which share names such as vPIS and vCOFINS.
    t.vCFe = Dinheiro(Leitor, "vCFe");
    t.vCFeLei12741 = Dinheiro(Leitor, "vCFeLei12741");
    if (!Leitor.rExtrai(2, QStringLiteral("ICMSTot")).isEmpty()) {
        TICMSTot& i = t.ICMSTot;
        i.vICMS = Dinheiro(Leitor, "vICMS");
        i.vProd = Dinheiro(Leitor, "vProd");
        i.vDesc = Dinheiro(Leitor, "vDesc");
        i.vPIS = Dinheiro(Leitor, "vPIS");
        i.vCOFINS = Dinheiro(Leitor, "vCOFINS");
        i.vPISST = Dinheiro(Leitor, "vPISST");
        i.vCOFINSST = Dinheiro(Leitor, "vCOFINSST");
        i.vOutro = Dinheiro(Leitor, "vOutro");
    }
    if (!Leitor.rExtrai(2, QStringLiteral("ISSQNtot")).isEmpty()) {
        TISSQNtot& s = t.ISSQNtot;
        s.vBC = Dinheiro(Leitor, "vBC");
        s.vISS = Dinheiro(Leitor, "vISS");
        s.vPIS = Dinheiro(Leitor, "vPIS");
        s.vCOFINS = Dinheiro(Leitor, "vCOFINS");
        s.vPISST = Dinheiro(Leitor, "vPISST");
        s.vCOFINSST = Dinheiro(Leitor, "vCOFINSST");
    }
    if (!Leitor.rExtrai(2, QStringLiteral("DescAcrEntr")).isEmpty()) {
        t.DescAcrEntr.vDescSubtot = Dinheiro(Leitor, "vDescSubtot");
        t.DescAcrEntr.vAcresSubtot = Dinheiro(Leitor, "vAcresSubtot");
    }
}

void TCFeR::LerPagto()
{
    if (Leitor.rExtrai(1, QStringLiteral("pgto")).isEmpty())
        return;
    // The change is a field of the payment group itself, so it is read before the loop moves the
    // reader to the single payments.
    CFe.Pagto.vTroco = Dinheiro(Leitor, "vTroco");
    // Decided by the version attribute of the document, while the INI reader uses the data layout
    // version for the same choice.
    const bool comAut = CFe.infCFe.versao >= v009;
    for (int i = 1; !Leitor.rExtrai(2, QStringLiteral("MP"), {}, i).isEmpty(); ++i) {
        TMPCollectionItem& mp = CFe.Pagto.New();
        mp.cMP = Codigo(conv::TextoParaCodigoMP, Texto(Leitor, "cMP"));
        mp.vMP = Dinheiro(Leitor, "vMP");
        mp.cAdmC = Inteiro(Leitor, "cAdmC");
        if (comAut)
            mp.cAut = Texto(Leitor, "cAut");
    }
}

void TCFeR::LerInfAdic()
{
    if (!Leitor.rExtrai(1, QStringLiteral("infAdic")).isEmpty()) {
        CFe.InfAdic.infCpl = Texto(Leitor, "infCpl");
        if (CFe.infCFe.versao <= v007)
            for (int i = 1; !Leitor.rExtrai(2, QStringLiteral("obsFisco"), {}, i).isEmpty(); ++i) {
                TobsFiscoCollectionItem& o = CFe.InfAdic.obsFisco.New();
                o.xCampo = Leitor.rAtributo(QStringLiteral("xCampo"));
                o.xTexto = Texto(Leitor, "xTexto");
                // Up to layout 0.07 the observations are nested in "infAdic" and are kept in both
                // collections, so CFe.obsFisco holds them whichever layout was read.
                CFe.obsFisco.New() = o;
            }
    }
    // Stands outside the "infAdic" test because from layout 0.08 the observations are level 1
    // groups, present even when there is no additional information.
    if (CFe.infCFe.versao >= v008)
        for (int i = 1; !Leitor.rExtrai(1, QStringLiteral("obsFisco"), {}, i).isEmpty(); ++i) {
            TobsFiscoCollectionItem& o = CFe.obsFisco.New();
            o.xCampo = Leitor.rAtributo(QStringLiteral("xCampo"));
            o.xTexto = Texto(Leitor, "xTexto");
        }
}

void TCFeR::LerAssinatura()
{
    // The signature fields are looked up in the whole text rather than in an extracted group. This
    // relies on LerItens having put the full text back in Leitor.Arquivo.
    Leitor.Grupo = Leitor.Arquivo;
    TSignature& s = CFe.signature;
    s.URI = Leitor.rAtributo(QStringLiteral("URI"), QStringLiteral("<Reference"));
    s.DigestValue = Texto(Leitor, "DigestValue");
    s.SignatureValue = Texto(Leitor, "SignatureValue");
    s.X509Certificate = Texto(Leitor, "X509Certificate");
}

} // namespace kalvo::cfe
