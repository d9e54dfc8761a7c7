/*
 * Fills a TNFe model from the XML text of an NF-e, either bare or wrapped together with its
 * protocol. LerXml parses the text, stores the Id and the layout version, and then passes each
 * group node to the method that copies it into the model. The version must be stored before the
 * groups are read, because Versao decides from it which fields apply. A missing group usually
 * leaves its part of the model as it was, and the model is not emptied first, so values from an
 * earlier use can remain unless the caller passes a fresh one.
 */
#include "nfe/model/KvNFeXmlReader.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlBase.h"
#include "dfe/xml/KvXmlDocument.h"
#include "dfe/xml/dfeLeitor.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

#include <cmath>

namespace kalvo::nfe {

namespace {

// Country code and name that LerEndereco fills in when an emitter or recipient address gives none.
constexpr int CodigoBrasil = 1058;
const QString Brasil = QStringLiteral("BRASIL");

// The layout version: "." or "," as separator, the last one counting; no default.
double LerVersao(const QString& texto)
{
    const QString t = texto.trimmed();
    // lastIndexOf gives -1 for a separator that does not occur, so the larger index is the last
    // separator of either kind, or -1 when there is none.
    const int ultimo = qMax(t.lastIndexOf(QLatin1Char('.')), t.lastIndexOf(QLatin1Char(',')));
    QString limpo;
    for (int i = 0; i < t.size(); ++i) {
        // Only the separator at `ultimo` survives, as a point; earlier ones are dropped. "3,10"
        // becomes "3.10" and reads as 3.1, and "1.234,5" becomes "1234.5".
        if (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))
            limpo += i == ultimo ? QStringLiteral(".") : QString();
        else
            limpo += t[i];
    }
    bool ok = false;
    const double v = limpo.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw Exception(QStringLiteral("\"%1\" não é um número válido.").arg(t));
    return v;
}

// A date as the model's date-time: midnight of that day, or not set.
QDateTime DataComoDataHora(const QDate& data)
{
    // The validity test keeps a missing date unset.
    return data.isValid() ? QDateTime(data, QTime(0, 0)) : QDateTime();
}

} // namespace

// A null model is accepted here and reported only when LerXml is called.
TNFeXmlReader::TNFeXmlReader(TNFe* AOwner)
    : FNFe(AOwner)
{
}

TNFeXmlReader::~TNFeXmlReader() = default;

bool TNFeXmlReader::Versao(double minima) const
{
    // The small tolerance absorbs rounding in the stored double, so a version equal to the minimum
    // passes. With 3.10 stored, Versao(3.00) is true; with 2.00 it is false, since 2 is below
    // 2.9999.
    return FNFe->infNFe.Versao >= minima - 0.0001;
}

bool TNFeXmlReader::LerXml()
{
    if (!FNFe)
        throw Exception(QStringLiteral("Destino não informado, informe a classe [TNFe] de destino."));
    if (Arquivo.isEmpty())
        throw Exception(QStringLiteral("Arquivo xml da Nfe não carregado."));

    // Drops the tree of an earlier call, so the same reader can load another text.
    Document().Clear();
    // Arquivo is already decoded text: it travels to the parser as UTF-8 whatever its
    // declaration says, so accents come back as they were.
    Document().LoadFromXml(Arquivo);

    TNo raiz = Document().Root();
    if (!raiz)
        throw Exception(QStringLiteral("Arquivo xml incorreto."));
    TNo documento = raiz;
    const QString nomeRaiz = raiz->LocalName();
    // In a wrapped document the protocol and the NFe are siblings under the root. Any other root
    // is taken as the NFe itself, and its name is not checked: the search for infNFe below decides
    // whether it fits.
    if (nomeRaiz == QLatin1String("nfeProc") || nomeRaiz == QLatin1String("procNFe")) {
        LerProtNFe(No(raiz, "protNFe"));
        documento = No(raiz, "NFe");
    }
    // A wrapper without an NFe counts as read. Only the protocol has been stored then, and Id and
    // version keep their earlier values.
    if (!documento)
        return true;

    TNo inf = No(documento, "infNFe");
    if (!inf)
        throw Exception(QStringLiteral("Arquivo xml incorreto."));
    const TKvXmlAttribute* id = inf->Attributes().Items(QStringLiteral("Id"));
    if (!id)
        throw Exception(QStringLiteral("Não encontrei o atributo: Id"));
    FNFe->infNFe.ID = id->Content(); // with its "NFe" prefix; the key is not checked here
    const TKvXmlAttribute* versao = inf->Attributes().Items(QStringLiteral("versao"));
    if (!versao)
        throw Exception(QStringLiteral("Não encontrei o atributo: versao"));
    // Must come before LerInfNFe, whose group methods ask Versao which fields to read.
    FNFe->infNFe.Versao = LerVersao(versao->Content());

    LerInfNFe(inf);

    // These groups stand beside infNFe, so they are looked up under the document node and not
    // under `inf`.
    LerInfNFeSupl(No(documento, "infNFeSupl"));
    // A second chance for infPAA, after the one in LerInfNFe. When both places have the group,
    // this one overwrites the fields it reads; when it is absent here, the null test in LerInfPAA
    // keeps what was read before.
    LerInfPAA(No(documento, "infPAA"));
    // The signature is optional: an unsigned document loads without error.
    if (TNo assinatura = No(documento, "Signature"))
        LerAssinaturaXml(assinatura, FNFe->signature);
    return true;
}

// Copies the authorization result into procNFe. Without infProt nothing is touched, but once the
// group exists tpAmb is mandatory.
void TNFeXmlReader::LerProtNFe(TNo ANode)
{
    TNo inf = No(ANode, "infProt");
    if (!inf)
        return;
    // The presence test stops the load before an empty text reaches the environment conversion and
    // is stored as if the protocol had stated it.
    if (!No(inf, "tpAmb"))
        throw Exception(QStringLiteral("A tag <tpAmb> está ausente no grupo <infProt> do XML carregado."));
    TProcDFe& p = FNFe->procNFe;
    p.tpAmb = CodigoParaTipoAmbiente(Texto(inf, "tpAmb"));
    p.verAplic = Texto(inf, "verAplic");
    // The model's key field has the general DF-e name, while the NF-e tag is chNFe.
    p.chDFe = Texto(inf, "chNFe");
    p.dhRecbto = DataHora(inf, "dhRecbto");
    p.nProt = Texto(inf, "nProt");
    p.digVal = Texto(inf, "digVal");
    p.cStat = Inteiro(inf, "cStat");
    p.xMotivo = Texto(inf, "xMotivo");
    p.cMsg = Inteiro(inf, "cMsg");
    p.xMsg = Texto(inf, "xMsg");
}

// Hands every child group of infNFe to its own method. A missing group arrives there as a null
// node, so those methods must test for it before reading.
void TNFeXmlReader::LerInfNFe(TNo ANode)
{
    LerIde(No(ANode, "ide"));
    LerEmit(No(ANode, "emit"));
    LerAvulsa(No(ANode, "avulsa"));
    LerDest(No(ANode, "dest"));
    LerRetirada(No(ANode, "retirada"));
    LerEntrega(No(ANode, "entrega"));
    // Each autXML group becomes one list entry that holds just the document number, in the order
    // of the XML.
    for (TNo aut : Nos(ANode, "autXML"))
        FNFe->autXML.New().CNPJCPF = ObterCNPJCPF(aut);
    for (TNo det : Nos(ANode, "det"))
        LerDet(det);
    LerTotal(No(ANode, "total"));
    LerTransp(No(ANode, "transp"));
    // Receives the infNFe node itself instead of a child, unlike the calls around it.
    LerCobrPag(ANode);
    LerInfIntermed(No(ANode, "infIntermed"));
    Ler_pgtoVinc(No(ANode, "gPgtoVinc"), FNFe->pgtoVinc);
    LerInfAdic(No(ANode, "infAdic"));
    LerExporta(No(ANode, "exporta"));
    LerCompra(No(ANode, "compra"));
    LerCana(No(ANode, "cana"));
    LerInfRespTec(No(ANode, "infRespTec"));
    LerAgropecuario(No(ANode, "agropecuario"));
    // The official layout places infPAA inside infNFe; the one beside it is read afterwards.
    LerInfPAA(No(ANode, "infPAA"));
}

void TNFeXmlReader::LerIde(TNo ANode)
{
    if (!ANode)
        return;
    TIde& ide = FNFe->Ide;
    bool ok = false;
    ide.cUF = Inteiro(ANode, "cUF");
    ide.cNF = Inteiro(ANode, "cNF");
    // A numeric code that really is zero: writing the model again keeps the eight zeros.
    if (ide.cNF == 0)
        ide.cNF = -2;
    ide.natOp = Texto(ANode, "natOp");
    ide.indPag = CodigoParaIndicadorPagamento(Texto(ANode, "indPag"));
    ide.modelo = Inteiro(ANode, "mod");
    ide.serie = Inteiro(ANode, "serie");
    ide.nNF = Inteiro(ANode, "nNF");
    // From 3.00 on, one tag carries date and time together. Older layouts have separate date tags,
    // which become midnight of that day, and the exit time goes to hSaiEnt; a newer document
    // leaves hSaiEnt untouched.
    if (Versao(3.00)) {
        ide.dEmi = DataHora(ANode, "dhEmi");
        ide.dSaiEnt = DataHora(ANode, "dhSaiEnt");
    } else {
        ide.dEmi = DataComoDataHora(Data(ANode, "dEmi"));
        ide.dSaiEnt = DataComoDataHora(Data(ANode, "dSaiEnt"));
        ide.hSaiEnt = Hora(ANode, "hSaiEnt");
    }
    ide.dPrevEntrega = Data(ANode, "dPrevEntrega");
    ide.tpNF = CodigoParaTipoNFe(Texto(ANode, "tpNF"));
    // Older layouts have no such field, so the model keeps its previous value instead of a
    // conversion of empty text. The other version tests in this method work the same way.
    if (Versao(3.00))
        ide.idDest = CodigoParaDestinoOperacao(ok, Texto(ANode, "idDest"));
    ide.cMunFG = Inteiro(ANode, "cMunFG");
    ide.cMunFGIBS = Inteiro(ANode, "cMunFGIBS");
    ide.tpImp = CodigoParaTipoImpressao(Texto(ANode, "tpImp"));
    ide.tpEmis = CodigoParaTipoEmissao(Texto(ANode, "tpEmis"));
    ide.cDV = Inteiro(ANode, "cDV");
    ide.tpAmb = CodigoParaTipoAmbiente(Texto(ANode, "tpAmb"));
    ide.finNFe = CodigoParaFinalidadeNFe(ok, Texto(ANode, "finNFe"));
    if (Versao(4.00)) {
        ide.tpNFDebito = CodigoParaTpNFDebito(Texto(ANode, "tpNFDebito"));
        ide.tpNFCredito = CodigoParaTpNFCredito(Texto(ANode, "tpNFCredito"));
    }
    if (Versao(3.00)) {
        ide.indFinal = CodigoParaConsumidorFinal(ok, Texto(ANode, "indFinal"));
        ide.indPres = CodigoParaPresencaComprador(ok, Texto(ANode, "indPres"));
    }
    if (Versao(4.00))
        ide.indIntermed = CodigoParaIndIntermed(ok, Texto(ANode, "indIntermed"));
    ide.procEmi = CodigoParaProcessoEmissao(Texto(ANode, "procEmi"));
    ide.verProc = Texto(ANode, "verProc");
    ide.dhCont = DataHora(ANode, "dhCont");
    ide.xJust = Texto(ANode, "xJust");
    ide.cIndOp = Texto(ANode, "cIndOp");
    // Each reference is appended first and then filled in place, which keeps the order of the XML.
    for (TNo ref : Nos(ANode, "NFref"))
        LerNFref(ref, ide.NFref.New());
    Ler_gCompraGov(No(ANode, "gCompraGov"), ide.gCompraGov);
    Ler_gPagAntecipado(No(ANode, "gPagAntecipado"), ide.gPagAntecipado);
}

// Reads every form a reference can take: a key, a paper note, a producer's note, a CT-e or an ECF
// receipt. The forms are not checked against each other, and a nested group that is absent leaves
// its fields in the new item as they were created.
void TNFeXmlReader::LerNFref(TNo ANode, TNFrefCollectionItem& item)
{
    item.refNFe = Texto(ANode, "refNFe");
    item.refNFeSig = Texto(ANode, "refNFeSig");
    if (TNo nf = No(ANode, "refNF")) {
        item.RefNF.cUF = Inteiro(nf, "cUF");
        item.RefNF.AAMM = Texto(nf, "AAMM");
        item.RefNF.CNPJ = Texto(nf, "CNPJ");
        item.RefNF.modelo = Inteiro(nf, "mod");
        item.RefNF.serie = Inteiro(nf, "serie");
        item.RefNF.nNF = Inteiro(nf, "nNF");
    }
    if (TNo nfp = No(ANode, "refNFP")) {
        item.RefNFP.cUF = Inteiro(nfp, "cUF");
        item.RefNFP.AAMM = Texto(nfp, "AAMM");
        item.RefNFP.CNPJCPF = ObterCNPJCPF(nfp);
        item.RefNFP.IE = Texto(nfp, "IE");
        // The model is held as text here but passes through an integer, so "04" is stored as "4".
        item.RefNFP.modelo = QString::number(Inteiro(nfp, "mod"));
        item.RefNFP.serie = Inteiro(nfp, "serie");
        item.RefNFP.nNF = Inteiro(nfp, "nNF");
    }
    item.refCTe = Texto(ANode, "refCTe");
    if (TNo ecf = No(ANode, "refECF")) {
        bool ok = false;
        item.RefECF.modelo = CodigoParaECFModRef(ok, Texto(ecf, "mod"));
        item.RefECF.nECF = Texto(ecf, "nECF");
        item.RefECF.nCOO = Texto(ecf, "nCOO");
    }
}

void TNFeXmlReader::LerEmit(TNo ANode)
{
    if (!ANode)
        return;
    TEmit& em = FNFe->Emit;
    bool ok = false;
    // One model field serves both kinds of taxpayer number; the recipient, the pickup and delivery
    // places and a producer's reference do the same.
    em.CNPJCPF = ObterCNPJCPF(ANode);
    em.xNome = Texto(ANode, "xNome");
    em.xFant = Texto(ANode, "xFant");
    em.IE = Texto(ANode, "IE");
    em.IEST = Texto(ANode, "IEST");
    em.IM = Texto(ANode, "IM");
    em.CNAE = Texto(ANode, "CNAE");
    em.CRT = CodigoParaCRT(ok, Texto(ANode, "CRT"));
    em.ISUFEmit = Texto(ANode, "ISUFEmit");
    LerEnderEmit(No(ANode, "enderEmit"));
}

// Shared by the emitter, the recipient and the pickup and delivery places. `padraoBrasil`
// separates them: the first two get Brazil as the default country, while the places keep the
// country as the XML gives it.
void TNFeXmlReader::LerEndereco(TNo ANode, TEndereco& e, bool padraoBrasil)
{
    e.xLgr = Texto(ANode, "xLgr");
    e.nro = Texto(ANode, "nro");
    e.xCpl = Texto(ANode, "xCpl");
    e.xBairro = Texto(ANode, "xBairro");
    e.cMun = Inteiro(ANode, "cMun");
    e.xMun = Texto(ANode, "xMun");
    e.UF = Texto(ANode, "UF");
    e.CEP = Inteiro(ANode, "CEP");
    e.cPais = Inteiro(ANode, "cPais");
    e.xPais = Texto(ANode, "xPais");
    // An address with neither cPais nor xPais ends up with 1058 and "BRASIL". The defaults are
    // applied after both tags are read, so a stated country is not replaced.
    if (padraoBrasil) {
        if (e.cPais == 0)
            e.cPais = CodigoBrasil;
        if (e.xPais.isEmpty())
            e.xPais = Brasil;
    }
    e.fone = Texto(ANode, "fone");
}

void TNFeXmlReader::LerEnderEmit(TNo ANode)
{
    if (ANode)
        LerEndereco(ANode, FNFe->Emit.EnderEmit, true);
}

// Reads the group of a note issued by a public agency. Its emission and payment dates are plain
// dates in every layout, so no version test is needed, unlike in LerIde.
void TNFeXmlReader::LerAvulsa(TNo ANode)
{
    if (!ANode)
        return;
    TAvulsa& a = FNFe->Avulsa;
    a.CNPJ = Texto(ANode, "CNPJ");
    a.xOrgao = Texto(ANode, "xOrgao");
    a.matr = Texto(ANode, "matr");
    a.xAgente = Texto(ANode, "xAgente");
    a.fone = Texto(ANode, "fone");
    a.UF = Texto(ANode, "UF");
    a.nDAR = Texto(ANode, "nDAR");
    a.dEmi = Data(ANode, "dEmi");
    a.vDAR = Valor(ANode, "vDAR");
    a.repEmi = Texto(ANode, "repEmi");
    a.dPag = Data(ANode, "dPag");
}

void TNFeXmlReader::LerDest(TNo ANode)
{
    TDest& dest = FNFe->Dest;
    if (!ANode) {
        // Without a recipient there is no indIEDest tag to convert, so the model is set to
        // non-contributor explicitly. The other recipient fields are left alone.
        dest.indIEDest = TindIEDest::inNaoContribuinte;
        return;
    }
    dest.CNPJCPF = ObterCNPJCPF(ANode);
    if (Versao(3.00))
        dest.idEstrangeiro = Texto(ANode, "idEstrangeiro");
    // The name goes through one more entity decoding after the text is read, as in LerLocal; the
    // emitter's name does not.
    dest.xNome = DecodificarEntidadesXml(Texto(ANode, "xNome"));
    // For layouts before 3.00 the indicator keeps the value the model already had, even though a
    // recipient is present.
    if (Versao(3.00))
        dest.indIEDest = CodigoParaIndIEDest(Texto(ANode, "indIEDest"));
    dest.IE = Texto(ANode, "IE");
    dest.ISUF = Texto(ANode, "ISUF");
    if (Versao(3.00))
        dest.IM = Texto(ANode, "IM");
    dest.Email = Texto(ANode, "email");
    LerEnderDest(No(ANode, "enderDest"));
}

void TNFeXmlReader::LerEnderDest(TNo ANode)
{
    if (ANode)
        LerEndereco(ANode, FNFe->Dest.EnderDest, true);
}

// TLocal is passed on as a TEndereco, so the address fields land directly in `l`, and only the
// name, taxpayer number, e-mail and state registration are added here. The callers have already
// tested the node.
void TNFeXmlReader::LerLocal(TNo ANode, TLocal& l)
{
    l.CNPJCPF = ObterCNPJCPF(ANode);
    l.xNome = DecodificarEntidadesXml(Texto(ANode, "xNome"));
    LerEndereco(ANode, l, false);
    l.Email = Texto(ANode, "email");
    l.IE = Texto(ANode, "IE");
}

void TNFeXmlReader::LerRetirada(TNo ANode)
{
    if (ANode)
        LerLocal(ANode, FNFe->Retirada);
}

void TNFeXmlReader::LerEntrega(TNo ANode)
{
    if (ANode)
        LerLocal(ANode, FNFe->Entrega);
}

void TNFeXmlReader::LerAgropecuario(TNo ANode)
{
    if (!ANode)
        return;
    Tagropecuario& agro = FNFe->agropecuario;
    // One list entry per defensivo group. The transit guide below is read independently, so either
    // part may be missing.
    for (TNo d : Nos(ANode, "defensivo")) {
        TdefensivoCollectionItem& item = agro.defensivo.New();
        item.nReceituario = Texto(d, "nReceituario");
        item.CPFRespTec = Texto(d, "CPFRespTec");
    }
    if (TNo guia = No(ANode, "guiaTransito")) {
        agro.guiaTransito.UFGuia = Texto(guia, "UFGuia");
        agro.guiaTransito.tpGuia = CodigoParaTpGuia(Texto(guia, "tpGuia"));
        agro.guiaTransito.serieGuia = Texto(guia, "serieGuia");
        agro.guiaTransito.nGuia = Texto(guia, "nGuia");
    }
}

void TNFeXmlReader::LerInfNFeSupl(TNo ANode)
{
    if (!ANode)
        return;
    QString qr = Texto(ANode, "qrCode");
    // A QR text written inside a CDATA marker comes back bare.
    const int abre = qr.indexOf(QLatin1String("<![CDATA["));
    // 9 is the length of "<![CDATA[" and 3 that of "]]>". The closing marker is searched after the
    // opening one is gone, so its index fits the shortened text: "<![CDATA[abc]]>" becomes
    // "abc]]>", the marker is found at 3, and "abc" remains. Each marker is removed on its own,
    // and text without markers passes unchanged.
    if (abre >= 0)
        qr.remove(abre, 9);
    const int fecha = qr.indexOf(QLatin1String("]]>"));
    if (fecha >= 0)
        qr.remove(fecha, 3);
    FNFe->infNFeSupl.qrCode = qr;
    FNFe->infNFeSupl.urlChave = Texto(ANode, "urlChave");
}

void TNFeXmlReader::LerInfPAA(TNo ANode)
{
    // LerXml leads here twice, once for each possible place of the group. Returning on null lets
    // the second call leave the first result alone.
    if (!ANode)
        return;
    TinfPAA& paa = FNFe->infPAA;
    paa.CNPJPAA = Texto(ANode, "CNPJPAA");
    // The signature value and the key are nested one inside the other, so the modulus and exponent
    // are read only when both PAASignature and its RSAKeyValue exist.
    if (TNo assinatura = No(ANode, "PAASignature")) {
        paa.SignatureValue = Texto(assinatura, "SignatureValue");
        if (TNo chave = No(assinatura, "RSAKeyValue")) {
            paa.Modulus = Texto(chave, "Modulus");
            paa.Exponent = Texto(chave, "Exponent");
        }
    }
}

} // namespace kalvo::nfe
