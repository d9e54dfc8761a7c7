/*
 * Writes a CF-e from the model as XML text, either the full document or the sale data an
 * application sends. GerarXml resets the generator, then calls one method per group; each adds to
 * the same text in Gerador, so the order of calls is the order of the elements.
 * ApenasTagsAplicacao, set at the start of a run, decides which groups and fields are left out. A
 * bad value does not stop the writing: it adds to ListaDeAlertas, whose emptiness is the result.
 * Two values go back into the model on the way: the calculation rule of each item and the URI of
 * the signature.
 */
#include "sat/cfe/dfeCFeW.h"

#include "dfe/codes/KvDFeTabelas.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/codes/dfeConversao.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeAssinatura.h"

namespace kalvo::cfe {

namespace {

using T = TKvTipoCampo;
namespace conv = dfeConversao;

// Shared by the checks made here by hand, on values whose form fits the field but whose content
// does not.
const QString ConteudoInvalido = QStringLiteral("Conteúdo inválido");
// Ends in a space because the caller appends the limit: with "500" it closes as "Máximo 500".
const QString MaximoOcorrencias = QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ");

// Layout versions as the model holds them (ten-thousandths).
const Currency v007 = Currency::FromRaw(700);
// Raw 800 is 800 / 10000 = 0.08. From this version CEST is written and the observations move from
// infAdic to the document.
const Currency v008 = Currency::FromRaw(800);
// 0.09, the first version whose payments carry cAut.
const Currency v009 = Currency::FromRaw(900);
// 0.10, from which cEAN and NCM are required and cANP is written.
const Currency v010 = Currency::FromRaw(1000);

// Keeps the digits in their order and drops the rest: "5.102" gives "5102". Text without digits
// gives an empty string, which callers must expect.
QString Digitos(const QString& t)
{
    QString r;
    for (QChar c : t)
        if (c.isDigit())
            r += c;
    return r;
}

// The Id the SAT gives a CF-e: "CFe" and the key's digits (the model keeps the digits alone).
QString IdDoCFe(const QString& id)
{
    // Reducing to digits first makes the prefix safe to repeat: an ID held with or without "CFe"
    // gives the same result. An ID without digits stays empty instead of becoming a bare "CFe".
    const QString digitos = Digitos(id);
    return digitos.isEmpty() ? QString() : QStringLiteral("CFe") + digitos;
}

// Punctuation and spaces do not count, so a number typed with dots, slash and dash still takes the
// numeric path in CampoCNPJCPF.
bool TemLetra(const QString& t)
{
    for (QChar c : t)
        if (c.isLetter())
            return true;
    return false;
}

// True when v equals at least one of the values. The fold stops at the first match, and with no
// values at all it gives false.
template <typename E, typename... R>
bool Um(E v, R... valores)
{
    return ((v == valores) || ...);
}

// Decides whether a group has something to show. The comparison is strict, so zero and negative
// amounts count as absent: {0, -1} gives false, {0, 0.01} gives true.
bool Algum(std::initializer_list<Currency> valores)
{
    for (Currency v : valores)
        if (v > Currency())
            return true;
    return false;
}

} // namespace

// The general conversion comes first; the table of the core is asked just for the codes it answers
// with an empty text. Keep the order in step with CodigoCFeParaCSTIcms, or a code written here may
// be read back as another value.
QString CodigoCSTIcmsCFe(TCSTIcms cst)
{
    const QString codigo = conv::CSTIcmsParaCodigo(cst);
    return codigo.isEmpty() ? BuscarCodigoPorValor(cst, tabelas::kCSTIcms) : codigo;
}

// The way back from CodigoCSTIcmsCFe, with the same two sources in the same order. When neither
// knows the code, the caller gets the first conversion's value and no sign of the failure.
TCSTIcms CodigoCFeParaCSTIcms(const QString& codigo)
{
    bool ok = false;
    const TCSTIcms cst = conv::CodigoParaCSTIcms(ok, codigo);
    if (ok)
        return cst;
    const TCSTIcms doNucleo = detalhe::BuscarValor(ok, codigo, tabelas::kCSTIcms, true);
    return ok ? doNucleo : cst;
}

TCFeW::TCFeW(TCFe& AOwner) : CFe(AOwner)
{
    // Set once, for the life of the writer: GerarXml clears the texts, the alerts and the levels,
    // but not this list. The entries are group openings, name and first attribute, each between
    // bars, so one added here needs its closing bar too.
    Gerador.IgnorarTagNivel = QStringLiteral("|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|");
}

QString TCFeW::ObterNomeArquivo() const
{
    // Without digits in the ID the name is just "-cfe.xml", so two documents that have no ID yet
    // share it.
    return Digitos(CFe.infCFe.ID) + QStringLiteral("-cfe.xml");
}

void TCFeW::Campo(TKvTipoCampo tipo, const char* ID, const char* tag, int min, int max, int ocorrencias,
                  const TKvValor& valor, const char* descricao)
{
    // IDs and tags are plain ASCII, but descriptions carry accents and are UTF-8 in the source;
    // read as Latin-1, "Código" would come out garbled in the alerts.
    Gerador.wCampo(tipo, QString::fromLatin1(ID), QString::fromLatin1(tag), min, max, ocorrencias, valor,
                   QString::fromUtf8(descricao));
}

void TCFeW::CampoCNPJCPF(const QString& ID1, const QString& ID2, const QString& numero, bool obrigatorio)
{
    // Without letters the generator gets both IDs and the number as it stands, and deals with it
    // as CNPJ or CPF.
    if (!TemLetra(numero)) {
        Gerador.wCampoCNPJCPF(ID1, ID2, numero, obrigatorio);
        return;
    }
    // The layout's CNPJ is numeric: reducing this one to its digits would name another party.
    const QString texto = numero.trimmed().toUpper();
    // The text goes out whole, trimmed and in capitals, under the first ID and always as CNPJ; the
    // second ID has no use on this path.
    Gerador.wCampo(T::tcStr, ID1, QStringLiteral("CNPJ"), 0, 14, obrigatorio ? 1 : 0, texto);
    // Raised whatever the length check above found, so a number with letters makes GerarXml return
    // false even when it fits in 14 characters.
    Gerador.wAlerta(ID1, QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), ConteudoInvalido);
}

// True means that no alert was raised. On false the text is still complete in
// Gerador.ArquivoFormatoXML, and ListaDeAlertas says what was wrong, so the caller decides whether
// to use it.
bool TCFeW::GerarXml(bool apenasTagsAplicacao)
{
    // Must come before the first group, since the methods below read the member and not the
    // argument.
    ApenasTagsAplicacao = apenasTagsAplicacao;
    // The generator is kept between runs. Without these resets a second call would add its text to
    // the first one's and return false for alerts already dealt with.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ArquivoFormatoTXT.clear();
    Gerador.LayoutArquivoTXT.clear();
    Gerador.ListaDeAlertas.clear();
    Gerador.TagNivel.clear();
    Gerador.Opcoes.NivelIdentacao = 0;

    Gerador.wGrupo(QStringLiteral("CFe"));
    GerarInfCFe();
    GerarIde();
    GerarEmit();
    GerarDest();
    GerarEntrega();
    for (int i = 0; i < CFe.Det.Count(); ++i)
        GerarDet(CFe.Det[i]);
    // Tested once, after the loop: with 501 items all 501 are written and a single alert follows.
    if (CFe.Det.Count() > 500)
        Gerador.wAlerta(QStringLiteral("H02"), QStringLiteral("nItem"), QStringLiteral("Item"),
                        MaximoOcorrencias + QStringLiteral("500"));
    GerarTotal();
    GerarPagto();
    GerarInfAdic();
    GerarObsFisco();
    // Closes what GerarInfCFe opened. The signature comes after this line because it stands beside
    // infCFe inside CFe, not within it.
    Gerador.wGrupo(QStringLiteral("/infCFe"));
    GerarAssinatura();
    Gerador.wGrupo(QStringLiteral("/CFe"));
    return Gerador.ListaDeAlertas.isEmpty();
}

// Opens infCFe and leaves it open for the groups that follow; GerarXml closes it.
void TCFeW::GerarInfCFe()
{
    const TInfCFe& inf = CFe.infCFe;
    const QString dadosEnt =
        QStringLiteral("versaoDadosEnt=\"") + inf.versaoDadosEnt.ToStringPonto(2) + QLatin1Char('"');
    // Sale data states just the version of its own layout: the other attributes, Id among them,
    // belong to the full document.
    if (ApenasTagsAplicacao) {
        Gerador.wGrupo(QStringLiteral("infCFe ") + dadosEnt);
        return;
    }
    // versaoSB is padded with zeros to six places, so 10203 becomes "010203"; a longer number is
    // not cut.
    Gerador.wGrupo(QStringLiteral("infCFe versao=\"") + inf.versao.ToStringPonto(2) + QStringLiteral("\" ") + dadosEnt
                   + QStringLiteral(" versaoSB=\"") + QStringLiteral("%1").arg(inf.versaoSB, 6, 10, QLatin1Char('0'))
                   + QStringLiteral("\" Id=\"") + IdDoCFe(inf.ID) + QLatin1Char('"'));
}

void TCFeW::GerarIde()
{
    const Tide& ide = CFe.ide;
    Gerador.wGrupo(QStringLiteral("ide"), QStringLiteral("B01"));
    Campo(T::tcInt, "B02", "cUF", 2, 2, Completo(0), ide.cUF, "Código da UF");
    // The generator checks that cUF has two digits, not that the state exists. Sale data skips
    // this test, as the state is not asked of the application.
    if (!ApenasTagsAplicacao && !ValidarCodigoUF(ide.cUF))
        Gerador.wAlerta(QStringLiteral("B02"), QStringLiteral("cUF"), QStringLiteral("Código da UF"), ConteudoInvalido);
    Campo(T::tcInt, "B03", "cNF", 6, 6, Completo(0), ide.cNF, "Código numérico");
    Campo(T::tcInt, "B04", "mod", 2, 2, Completo(0), ide.modelo, "Modelo");
    Campo(T::tcInt, "B05", "nserieSAT", 9, 9, Completo(0), ide.nserieSAT, "Série do SAT");
    Campo(T::tcInt, "B06", "nCFe", 6, 6, Completo(0), ide.nCFe, "Número do cupom");
    // One moment of the model fills two elements, the date here and the time in hEmi below, each
    // with the CF-e's own field type.
    Campo(T::tcDatCFe, "B07", "dEmi", 8, 8, Completo(0), ide.dEmi(), "Data de emissão");
    Campo(T::tcHorCFe, "B08", "hEmi", 6, 6, Completo(0), ide.hEmi(), "Hora de emissão");
    Campo(T::tcInt, "B09", "cDV", 1, 1, Completo(0), ide.cDV, "Dígito verificador");
    Campo(T::tcStr, "B10", "tpAmb", 1, 1, Completo(0), conv::TipoAmbienteParaCodigo(ide.tpAmb), "Ambiente");
    // CNPJ, signAC and numeroCaixa are required in both modes: they are what the application
    // itself states in this group. The other fields pass through Completo, which takes the mode
    // into account.
    CampoCNPJCPF(QStringLiteral("B11"), QStringLiteral("B11"), ide.CNPJ, true);
    Campo(T::tcStr, "B12", "signAC", 1, 344, 1, ide.signAC, "Assinatura do aplicativo");
    Campo(T::tcStr, "B13", "assinaturaQRCODE", 344, 344, Completo(0), ide.assinaturaQRCODE, "Assinatura do QR Code");
    Campo(T::tcInt, "B14", "numeroCaixa", 3, 3, 1, ide.numeroCaixa, "Número do caixa");
    Gerador.wGrupo(QStringLiteral("/ide"));
}

void TCFeW::GerarEmit()
{
    const TEmit& e = CFe.Emit;
    const bool completo = !ApenasTagsAplicacao;
    Gerador.wGrupo(QStringLiteral("emit"), QStringLiteral("C01"));
    CampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02"), e.CNPJ, true);
    // Name and address go in the full document alone; in sale data the emitter is known by its
    // CNPJ and registrations.
    if (completo) {
        Campo(T::tcStr, "C03", "xNome", 1, 60, 0, e.xNome, "Razão social");
        Campo(T::tcStr, "C04", "xFant", 1, 60, 0, e.xFant, "Nome fantasia");
        const TenderEmit& a = e.EnderEmit;
        Gerador.wGrupo(QStringLiteral("enderEmit"), QStringLiteral("C05"));
        Campo(T::tcStr, "C06", "xLgr", 2, 60, 0, a.xLgr, "Logradouro");
        Campo(T::tcStr, "C07", "nro", 1, 60, 0, AjustarNumeroEndereco(Opcoes.AjustarTagNro, a.nro), "Número");
        Campo(T::tcStr, "C08", "xCpl", 1, 60, 0, a.xCpl, "Complemento");
        Campo(T::tcStr, "C09", "xBairro", 2, 60, 0, a.xBairro, "Bairro");
        Campo(T::tcStr, "C10", "xMun", 2, 60, 0, a.xMun, "Município");
        Campo(T::tcInt, "C11", "CEP", 8, 8, 0, a.CEP, "CEP");
        Gerador.wGrupo(QStringLiteral("/enderEmit"));
    }
    // The length check sees the digits padded to 12, so only more than 14 digits alert; an
    // issuer without registration gets an empty element with both tags.
    const bool resumido = Gerador.Opcoes.TagVaziaNoFormatoResumido;
    // The option belongs to the generator and would hold for the fields after this one, so it is
    // changed for IE alone and put back at once.
    Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
    Campo(T::tcStr, "C12", "IE", 0, 14, 1, Digitos(e.IE.trimmed()), "Inscrição estadual");
    Gerador.Opcoes.TagVaziaNoFormatoResumido = resumido;
    // One test for two fields: cRegTribISSQN below also depends on it, so an emitter without a
    // municipal registration shows no ISSQN regime even if the model has one.
    const bool temIM = !e.IM.trimmed().isEmpty();
    if (temIM)
        Campo(T::tcStr, "C13", "IM", 1, 15, 1, e.IM, "Inscrição municipal");
    // Left out of sale data, yet GerarICMS reads the same cRegTrib in both modes, so the model
    // needs it set either way.
    if (completo)
        Campo(T::tcStr, "C14", "cRegTrib", 1, 1, 1, conv::RegTribParaCodigo(e.cRegTrib), "Regime tributário");
    if (temIM && e.cRegTribISSQN != TRegTribISSQN::RTISSNenhum)
        Campo(T::tcStr, "C15", "cRegTribISSQN", 1, 1, 1, conv::RegTribISSQNParaCodigo(e.cRegTribISSQN),
              "Regime do ISSQN");
    Campo(T::tcStr, "C16", "indRatISSQN", 1, 1, 1, conv::IndRatISSQNParaCodigo(e.indRatISSQN), "Rateio do ISSQN");
    Gerador.wGrupo(QStringLiteral("/emit"));
}

// The group is written even when the consumer is unknown; it then has no number inside.
void TCFeW::GerarDest()
{
    Gerador.wGrupo(QStringLiteral("dest"), QStringLiteral("E01"));
    // A blank number is not handed over, so an unnamed consumer raises no alert for it.
    if (!CFe.Dest.CNPJCPF.trimmed().isEmpty())
        CampoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), CFe.Dest.CNPJCPF, false);
    Campo(T::tcStr, "E04", "xNome", 1, 60, 0, CFe.Dest.xNome, "Nome do consumidor");
    Gerador.wGrupo(QStringLiteral("/dest"));
}

void TCFeW::GerarEntrega()
{
    const TEntrega& e = CFe.Entrega;
    // Delivery is all or nothing: an empty one leaves no trace, while one with some data must have
    // each field but the complement.
    if (e.Vazia())
        return;
    Gerador.wGrupo(QStringLiteral("entrega"), QStringLiteral("G01"));
    Campo(T::tcStr, "G02", "xLgr", 2, 60, 1, e.xLgr, "Logradouro");
    Campo(T::tcStr, "G03", "nro", 1, 60, 1, AjustarNumeroEndereco(Opcoes.AjustarTagNro, e.nro), "Número");
    Campo(T::tcStr, "G04", "xCpl", 1, 60, 0, e.xCpl, "Complemento");
    Campo(T::tcStr, "G05", "xBairro", 1, 60, 1, e.xBairro, "Bairro");
    Campo(T::tcStr, "G06", "xMun", 2, 60, 1, e.xMun, "Município");
    Campo(T::tcStr, "G07", "UF", 2, 2, 1, e.UF, "UF");
    // Two letters are enough for the field check, so a pair that is no state is caught here.
    // Unlike cUF, this is tested in both modes.
    if (!ValidarSiglaUF(e.UF.trimmed()))
        Gerador.wAlerta(QStringLiteral("G07"), QStringLiteral("UF"), QStringLiteral("UF"), ConteudoInvalido);
    Gerador.wGrupo(QStringLiteral("/entrega"));
}

// nItem is written as the model has it and not renumbered, so keeping the numbers in sequence is
// up to whoever fills the items. The item is not const because GerarProd stores the rule in it.
void TCFeW::GerarDet(TDetCollectionItem& item)
{
    Gerador.wGrupo(QStringLiteral("det nItem=\"%1\"").arg(item.nItem), QStringLiteral("H01"));
    GerarProd(item);
    GerarImposto(item);
    Campo(T::tcStr, "V01", "infAdProd", 1, 500, 0, item.infAdProd, "Informações do item");
    Gerador.wGrupo(QStringLiteral("/det"));
}

void TCFeW::GerarProd(TDetCollectionItem& item)
{
    TProd& p = item.Prod;
    // Fuel is truncated and priced with three decimals; the model keeps the rule written.
    p.indRegra = p.EhCombustivel ? TindRegra::irTruncamento : TindRegra::irArredondamento;
    const Currency versao = CFe.infCFe.versaoDadosEnt;
    // Turns cEAN and NCM from optional into required, and lets cANP in. The version compared is
    // that of the sale data layout, versaoDadosEnt, not the versao of the document.
    const bool v010Ou = versao >= v010;
    Gerador.wGrupo(QStringLiteral("prod"), QStringLiteral("I01"));
    Campo(T::tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto");
    // The filler has eight characters and so passes the minimum of the field below. It goes to the
    // text alone; the item's cEAN stays blank.
    const QString cEAN = v010Ou && p.cEAN.trimmed().isEmpty() ? QStringLiteral("SEM GTIN") : p.cEAN;
    Campo(T::tcStr, "I03", "cEAN", 8, 14, v010Ou ? 1 : 0, cEAN, "GTIN");
    Campo(T::tcStr, "I04", "xProd", 1, 120, 1, p.xProd, "Descrição");
    Campo(T::tcStr, "I05", "NCM", 2, 8, v010Ou ? 1 : 0, p.NCM, "NCM");
    if (versao >= v008)
        Campo(T::tcStr, "I05w", "CEST", 7, 7, 0, p.CEST, "CEST");
    const QString cfop = Digitos(p.CFOP);
    Campo(T::tcEsp, "I06", "CFOP", 4, 4, 1, cfop, "CFOP");
    // Compares the digits with the trimmed text: "5.102" is written as 5102 with an alert, " 5102
    // " without one. A CFOP with no digits is left to the check of the required field above, which
    // avoids two alerts for one fault.
    if (cfop != p.CFOP.trimmed() && !cfop.isEmpty())
        Gerador.wAlerta(QStringLiteral("I06"), QStringLiteral("CFOP"), QStringLiteral("CFOP"), ConteudoInvalido);
    Campo(T::tcStr, "I07", "uCom", 1, 6, 1, p.uCom, "Unidade");
    Campo(T::tcDe4, "I08", "qCom", 5, 15, 1, p.qCom, "Quantidade");
    // Fuel prices need the third decimal: 5.899 would lose its last digit in a field of two.
    Campo(p.EhCombustivel ? T::tcDe3 : T::tcDe2, "I09", "vUnCom", 3, 15, 1, p.vUnCom, "Valor unitário");
    Campo(T::tcDe2, "I10", "vProd", 3, 15, Completo(1), p.vProd, "Valor bruto");
    Campo(T::tcStr, "I11", "indRegra", 1, 1, 1, conv::IndRegraParaCodigo(p.indRegra), "Regra de cálculo");
    Campo(T::tcDe2, "I12", "vDesc", 3, 15, 0, p.vDesc, "Desconto");
    Campo(T::tcDe2, "I13", "vOutro", 3, 15, 0, p.vOutro, "Outras despesas");
    Campo(T::tcDe2, "I14", "vItem", 3, 15, Completo(1), p.vItem, "Valor líquido");
    Campo(T::tcDe2, "I15", "vRatDesc", 3, 15, Completo(0), p.vRatDesc, "Rateio do desconto");
    Campo(T::tcDe2, "I16", "vRatAcr", 3, 15, Completo(0), p.vRatAcr, "Rateio do acréscimo");
    // One group per observation, in the order of the list; an item without observations adds
    // nothing.
    for (int i = 0; i < p.obsFiscoDet.Count(); ++i) {
        const TobsFiscoDetCollectionItem& o = p.obsFiscoDet[i];
        Gerador.wGrupo(QStringLiteral("obsFiscoDet xCampoDet=\"") + o.xCampoDet + QLatin1Char('"'),
                       QStringLiteral("I18"));
        Campo(T::tcStr, "I19", "xTextoDet", 1, 60, 1, o.xTextoDet, "Texto da observação");
        Gerador.wGrupo(QStringLiteral("/obsFiscoDet"));
    }
    if (v010Ou)
        Campo(T::tcInt, "I20", "cANP", 9, 9, 0, p.cANP, "Código ANP");
    Gerador.wGrupo(QStringLiteral("/prod"));
}

void TCFeW::GerarImposto(const TDetCollectionItem& item)
{
    const TImposto& imp = item.Imposto;
    Gerador.wGrupo(QStringLiteral("imposto"), QStringLiteral("M01"));
    Campo(T::tcDe2, "M02", "vItem12741", 3, 15, 0, imp.vItem12741, "Tributos aproximados");
    // cNatOp alone chooses the tax: 0 goes to ICMS, 1 or more to ISSQN, whatever amounts the other
    // one holds. PIS and COFINS follow in both cases.
    if (imp.ISSQN.cNatOp <= 0)
        GerarICMS(item);
    else
        GerarISSQN(item);
    GerarPIS(item);
    GerarCOFINS(item);
    Gerador.wGrupo(QStringLiteral("/imposto"));
}

// Works in two steps: first the code picks the group name and its shape, then one block writes it.
// A new code therefore needs just a place in the lists, not another block of fields.
void TCFeW::GerarICMS(const TDetCollectionItem& item)
{
    const TICMS& icms = item.Imposto.ICMS;
    using C = TCSTIcms;
    using S = TCSOSNIcms;
    const QString orig = conv::OrigemMercadoriaParaCodigo(icms.orig);
    QString grupo;
    bool comCST = false, comAliquota = false;
    // The emitter's regime says which code counts; an item that carries only the other one
    // (read from a CF-e, or built so) keeps the group of that code.
    const bool simples = CFe.Emit.cRegTrib == TRegTrib::RTSimplesNacional;
    // In Simples Nacional the CSOSN wins unless empty; in the other regimes the CST does. A
    // Simples item with CST 00 and no CSOSN goes to ICMS00, and a normal one with CSOSN 102 and no
    // CST goes to ICMSSN102. With both empty no group matches and the alert below reports it.
    const bool peloCSOSN = simples ? icms.CSOSN != S::csosnVazio : icms.CST == C::cstVazio;
    if (peloCSOSN) {
        // These four share a group because they carry origin and code with no rate; 900 has rate
        // and amount and so a group of its own.
        if (Um(icms.CSOSN, S::csosn102, S::csosn300, S::csosn400, S::csosn500))
            grupo = QStringLiteral("ICMSSN102");
        else if (icms.CSOSN == S::csosn900)
            grupo = QStringLiteral("ICMSSN900"), comAliquota = true;
    } else {
        comCST = true;
        // The codes taxed with a rate and an amount; the list after it has those written with
        // origin and code alone. A code in neither leaves the group name empty.
        if (Um(icms.CST, C::cst00, C::cst20, C::cst90, C::cst01, C::cst12, C::cst13, C::cst14, C::cst21, C::cst72,
               C::cst73, C::cst74))
            grupo = QStringLiteral("ICMS00"), comAliquota = true;
        else if (Um(icms.CST, C::cst30, C::cst40, C::cst41, C::cst50, C::cst60, C::cst61))
            grupo = QStringLiteral("ICMS40");
    }
    // The alert names the code that was used for the choice. The ICMS element is still written,
    // with nothing inside, so that the rest of the item keeps its place.
    if (grupo.isEmpty())
        Gerador.wAlerta(QStringLiteral("N01"), QStringLiteral("ICMS"), QStringLiteral("Grupo do ICMS"),
                        peloCSOSN ? QStringLiteral("CSOSN %1 sem grupo no CF-e").arg(conv::CSOSNIcmsParaCodigo(icms.CSOSN))
                                  : QStringLiteral("CST %1 sem grupo no CF-e").arg(CodigoCSTIcmsCFe(icms.CST)));
    Gerador.wGrupo(QStringLiteral("ICMS"), QStringLiteral("N01"));
    if (!grupo.isEmpty()) {
        Gerador.wGrupo(grupo, comCST ? QStringLiteral("N02") : QStringLiteral("N04"));
        Campo(T::tcStr, "N06", "Orig", 1, 1, 1, orig, "Origem");
        if (comCST)
            Campo(T::tcStr, "N07", "CST", 2, 2, 1, CodigoCSTIcmsCFe(icms.CST), "CST do ICMS");
        else
            Campo(T::tcStr, "N10", "CSOSN", 3, 3, 1, conv::CSOSNIcmsParaCodigo(icms.CSOSN), "CSOSN");
        if (comAliquota) {
            Campo(T::tcDe2, "N08", "pICMS", 3, 5, 1, icms.pICMS, "Alíquota do ICMS");
            Campo(T::tcDe2, "N09", "vICMS", 3, 15, Completo(1), icms.vICMS, "Valor do ICMS");
        }
        Gerador.wGrupo(QLatin1Char('/') + grupo);
    }
    Gerador.wGrupo(QStringLiteral("/ICMS"));
}

void TCFeW::GerarISSQN(const TDetCollectionItem& item)
{
    const TISSQN& iss = item.Imposto.ISSQN;
    // With no positive amount the group is left out, and as GerarImposto has already passed over
    // ICMS, the item then shows neither tax.
    if (!Algum({iss.vDeducISSQN, iss.vBC, iss.vAliq, iss.vISSQN}))
        return;
    Gerador.wGrupo(QStringLiteral("ISSQN"), QStringLiteral("U01"));
    Campo(T::tcDe2, "U02", "vDeducISSQN", 3, 15, 1, iss.vDeducISSQN, "Dedução do ISSQN");
    Campo(T::tcDe2, "U03", "vBC", 3, 15, Completo(1), iss.vBC, "Base do ISSQN");
    Campo(T::tcDe2, "U04", "vAliq", 5, 5, 1, iss.vAliq, "Alíquota do ISSQN");
    Campo(T::tcDe2, "U05", "vISSQN", 3, 15, Completo(1), iss.vISSQN, "Valor do ISSQN");
    Campo(T::tcInt, "U06", "cMunFG", 7, 7, 0, iss.cMunFG, "Município do fato gerador");
    if (!ValidarCodigoMunicipio(iss.cMunFG))
        Gerador.wAlerta(QStringLiteral("U06"), QStringLiteral("cMunFG"), QStringLiteral("Município do fato gerador"),
                        ConteudoInvalido);
    Campo(T::tcStr, "U07", "cListServ", 5, 5, 0, iss.cListServ, "Item da lista de serviços");
    // Runs when the option is on and an item was given. The list is searched by number, so "14.01"
    // is looked up as 1401.
    if (Opcoes.ValidarListaServicos && !iss.cListServ.trimmed().isEmpty()
        && !ValidarItemListaServico(Digitos(iss.cListServ).toInt()))
        Gerador.wAlerta(QStringLiteral("U07"), QStringLiteral("cListServ"), QStringLiteral("Item da lista de serviços"),
                        ConteudoInvalido);
    Campo(T::tcStr, "U08", "cServTribMun", 20, 20, 0, iss.cServTribMun, "Serviço no município");
    // Above zero at this point, since GerarImposto comes here on that condition.
    Campo(T::tcInt, "U09", "cNatOp", 2, 2, 1, iss.cNatOp, "Natureza da operação");
    Campo(T::tcStr, "U10", "indIncFisc", 1, 1, 1, conv::IndIncentivoParaCodigo(iss.indIncFisc), "Incentivo fiscal");
    Gerador.wGrupo(QStringLiteral("/ISSQN"));
}

// Writes PIS for each item and then PISST if it has amounts. The CST picks the group, and the
// group fixes which pair is written: base and rate, quantity and amount per unit, or none.
void TCFeW::GerarPIS(const TDetCollectionItem& item)
{
    const TPIS& pis = item.Imposto.PIS;
    using P = TCSTPis;
    const QString cst = conv::CSTPisParaCodigo(pis.CST);
    Gerador.wGrupo(QStringLiteral("PIS"), QStringLiteral("Q01"));
    // Opens the group and writes the CST, the first element in all of them; each call needs a
    // matching fechar with the same name.
    const auto grupo = [&](const char* nome, const char* id) {
        Gerador.wGrupo(QString::fromLatin1(nome), QString::fromLatin1(id));
        Campo(T::tcStr, "Q07", "CST", 2, 2, 1, cst, "CST do PIS");
    };
    const auto fechar = [&](const char* nome) { Gerador.wGrupo(QLatin1Char('/') + QString::fromLatin1(nome)); };
    if (Um(pis.CST, P::pis01, P::pis02, P::pis05)) {
        grupo("PISAliq", "Q02");
        Campo(T::tcDe2, "Q08", "vBC", 3, 15, 1, pis.vBC, "Base do PIS");
        Campo(T::tcDe4, "Q09", "pPIS", 5, 5, 1, pis.pPIS, "Alíquota do PIS");
        Campo(T::tcDe2, "Q10", "vPIS", 1, 15, Completo(1), pis.vPIS, "Valor do PIS");
        fechar("PISAliq");
    } else if (pis.CST == P::pis03) {
        grupo("PISQtde", "Q03");
        Campo(T::tcDe4, "Q11", "qBCProd", 1, 16, 1, pis.qBCProd, "Quantidade vendida");
        Campo(T::tcDe4, "Q12", "vAliqProd", 5, 15, 1, pis.vAliqProd, "Alíquota em reais");
        Campo(T::tcDe2, "Q10", "vPIS", 3, 15, Completo(1), pis.vPIS, "Valor do PIS");
        fechar("PISQtde");
    } else if (Um(pis.CST, P::pis04, P::pis06, P::pis07, P::pis08, P::pis09)) {
        grupo("PISNT", "Q04");
        fechar("PISNT");
    } else if (pis.CST == P::pis49) {
        grupo("PISSN", "Q05");
        fechar("PISSN");
    } else {
        // Reached by each CST not named above. A pair counts when both of its values are positive,
        // so a base without a rate is no pair.
        const bool porBase = Algum({pis.vBC}) && Algum({pis.pPIS});
        const bool porQtde = Algum({pis.qBCProd}) && Algum({pis.vAliqProd});
        // The alert does not choose a side; the test below does, in favour of the quantity. With
        // vBC 100, pPIS 1.65, qBCProd 10 and vAliqProd 0.50, the alert is raised and only the last
        // two are written.
        if (porBase && porQtde)
            Gerador.wAlerta(QStringLiteral("Q06"), QStringLiteral("PISOutr"), QStringLiteral("PIS"),
                            QStringLiteral("As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG "
                                           "<qBCProd> e <vAliqProd>"));
        grupo("PISOutr", "Q06");
        if (porQtde) {
            Campo(T::tcDe4, "Q11", "qBCProd", 5, 16, 1, pis.qBCProd, "Quantidade vendida");
            Campo(T::tcDe4, "Q12", "vAliqProd", 5, 15, 1, pis.vAliqProd, "Alíquota em reais");
        } else {
            // Also the way for an item with neither pair: base and rate are required fields here,
            // so they are handed over even at zero.
            Campo(T::tcDe2, "Q08", "vBC", 3, 15, 1, pis.vBC, "Base do PIS");
            Campo(T::tcDe4, "Q09", "pPIS", 5, 5, 1, pis.pPIS, "Alíquota do PIS");
        }
        Campo(T::tcDe2, "Q10", "vPIS", 3, 15, Completo(1), pis.vPIS, "Valor do PIS");
        fechar("PISOutr");
    }
    Gerador.wGrupo(QStringLiteral("/PIS"));

    const TPISST& st = item.Imposto.PISST;
    // Any one positive amount is enough for the group; PIS itself, above, is written regardless.
    if (!Algum({st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS}))
        return;
    Gerador.wGrupo(QStringLiteral("PISST"), QStringLiteral("R01"));
    // Takes both quantity values to leave the base pair. A PISST with just vPIS filled goes
    // through the other branch, where the two fields are optional.
    if (Algum({st.qBCProd}) && Algum({st.vAliqProd})) {
        Campo(T::tcDe4, "R04", "qBCProd", 5, 16, 0, st.qBCProd, "Quantidade vendida");
        Campo(T::tcDe4, "R05", "vAliqProd", 5, 15, 0, st.vAliqProd, "Alíquota em reais");
    } else {
        Campo(T::tcDe2, "R02", "vBC", 3, 15, 0, st.vBc, "Base do PIS ST");
        Campo(T::tcDe4, "R03", "pPIS", 5, 5, 0, st.pPis, "Alíquota do PIS ST");
    }
    Campo(T::tcDe2, "R06", "vPIS", 3, 15, Completo(1), st.vPIS, "Valor do PIS ST");
    Gerador.wGrupo(QStringLiteral("/PISST"));
}

// Follows the same choices as GerarPIS, on the COFINS codes and tags. The two are separate code,
// so a change to the rule for pairs or groups must be made in both.
void TCFeW::GerarCOFINS(const TDetCollectionItem& item)
{
    const TCOFINS& cof = item.Imposto.COFINS;
    using C = TCSTCofins;
    const QString cst = conv::CSTCofinsParaCodigo(cof.CST);
    Gerador.wGrupo(QStringLiteral("COFINS"), QStringLiteral("S01"));
    const auto grupo = [&](const char* nome, const char* id) {
        Gerador.wGrupo(QString::fromLatin1(nome), QString::fromLatin1(id));
        Campo(T::tcStr, "S07", "CST", 2, 2, 1, cst, "CST da COFINS");
    };
    const auto fechar = [&](const char* nome) { Gerador.wGrupo(QLatin1Char('/') + QString::fromLatin1(nome)); };
    if (Um(cof.CST, C::cof01, C::cof02, C::cof05)) {
        grupo("COFINSAliq", "S02");
        Campo(T::tcDe2, "S08", "vBC", 3, 15, 1, cof.vBC, "Base da COFINS");
        Campo(T::tcDe4, "S09", "pCOFINS", 5, 5, 1, cof.pCOFINS, "Alíquota da COFINS");
        Campo(T::tcDe2, "S10", "vCOFINS", 3, 15, Completo(1), cof.vCOFINS, "Valor da COFINS");
        fechar("COFINSAliq");
    } else if (cof.CST == C::cof03) {
        grupo("COFINSQtde", "S03");
        Campo(T::tcDe4, "S11", "qBCProd", 5, 16, 1, cof.qBCProd, "Quantidade vendida");
        Campo(T::tcDe4, "S12", "vAliqProd", 5, 15, 1, cof.vAliqProd, "Alíquota em reais");
        Campo(T::tcDe2, "S10", "vCOFINS", 3, 15, Completo(1), cof.vCOFINS, "Valor da COFINS");
        fechar("COFINSQtde");
    } else if (Um(cof.CST, C::cof04, C::cof06, C::cof07, C::cof08, C::cof09)) {
        grupo("COFINSNT", "S04");
        fechar("COFINSNT");
    } else if (cof.CST == C::cof49) {
        grupo("COFINSSN", "S05");
        fechar("COFINSSN");
    } else {
        const bool porBase = Algum({cof.vBC}) && Algum({cof.pCOFINS});
        // Decides the pair written below; porBase serves the alert alone. As in PIS, quantity wins
        // when both pairs are complete.
        const bool porQtde = Algum({cof.qBCProd}) && Algum({cof.vAliqProd});
        if (porBase && porQtde)
            Gerador.wAlerta(QStringLiteral("S06"), QStringLiteral("COFINSOutr"), QStringLiteral("COFINS"),
                            QStringLiteral("As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG "
                                           "<qBCProd> e <vAliqProd>"));
        grupo("COFINSOutr", "S06");
        if (porQtde) {
            Campo(T::tcDe4, "S11", "qBCProd", 5, 16, 1, cof.qBCProd, "Quantidade vendida");
            Campo(T::tcDe4, "S12", "vAliqProd", 5, 15, 1, cof.vAliqProd, "Alíquota em reais");
        } else {
            Campo(T::tcDe2, "S08", "vBC", 3, 15, 1, cof.vBC, "Base da COFINS");
            Campo(T::tcDe4, "S09", "pCOFINS", 5, 5, 1, cof.pCOFINS, "Alíquota da COFINS");
        }
        Campo(T::tcDe2, "S10", "vCOFINS", 3, 15, Completo(1), cof.vCOFINS, "Valor da COFINS");
        fechar("COFINSOutr");
    }
    Gerador.wGrupo(QStringLiteral("/COFINS"));

    const TCOFINSST& st = item.Imposto.COFINSST;
    // COFINSST is judged by its own five amounts, not by those of COFINS or PISST.
    if (!Algum({st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS}))
        return;
    Gerador.wGrupo(QStringLiteral("COFINSST"), QStringLiteral("T01"));
    if (Algum({st.qBCProd}) && Algum({st.vAliqProd})) {
        Campo(T::tcDe4, "T04", "qBCProd", 4, 16, 0, st.qBCProd, "Quantidade vendida");
        Campo(T::tcDe4, "T05", "vAliqProd", 4, 15, 0, st.vAliqProd, "Alíquota em reais");
    } else {
        Campo(T::tcDe2, "T02", "vBC", 3, 15, 0, st.vBC, "Base da COFINS ST");
        Campo(T::tcDe4, "T03", "pCOFINS", 5, 5, 0, st.pCOFINS, "Alíquota da COFINS ST");
    }
    Campo(T::tcDe2, "T06", "vCOFINS", 1, 15, Completo(0), st.vCOFINS, "Valor da COFINS ST");
    Gerador.wGrupo(QStringLiteral("/COFINSST"));
}

// In sale data just the discount or increase on the subtotal and vCFeLei12741 are written; the
// sums are for the full document.
void TCFeW::GerarTotal()
{
    const TTotal& t = CFe.Total;
    const bool completo = !ApenasTagsAplicacao;
    Gerador.wGrupo(QStringLiteral("total"), QStringLiteral("W01"));
    const TICMSTot& i = t.ICMSTot;
    // One positive sum brings in the whole group, and then all eight fields are required, zeros
    // included. With none, as in a sale of services alone, the group is left out.
    if (completo && Algum({i.vICMS, i.vProd, i.vDesc, i.vPIS, i.vCOFINS, i.vPISST, i.vCOFINSST, i.vOutro})) {
        Gerador.wGrupo(QStringLiteral("ICMSTot"), QStringLiteral("W02"));
        Campo(T::tcDe2, "W03", "vICMS", 3, 15, 1, i.vICMS, "Total do ICMS");
        Campo(T::tcDe2, "W04", "vProd", 3, 15, 1, i.vProd, "Total dos produtos");
        Campo(T::tcDe2, "W05", "vDesc", 3, 15, 1, i.vDesc, "Total dos descontos");
        Campo(T::tcDe2, "W06", "vPIS", 3, 15, 1, i.vPIS, "Total do PIS");
        Campo(T::tcDe2, "W07", "vCOFINS", 3, 15, 1, i.vCOFINS, "Total da COFINS");
        Campo(T::tcDe2, "W08", "vPISST", 3, 15, 1, i.vPISST, "Total do PIS ST");
        Campo(T::tcDe2, "W09", "vCOFINSST", 3, 15, 1, i.vCOFINSST, "Total da COFINS ST");
        Campo(T::tcDe2, "W10", "vOutro", 3, 15, 1, i.vOutro, "Outras despesas");
        Gerador.wGrupo(QStringLiteral("/ICMSTot"));
    }
    if (completo)
        Campo(T::tcDe2, "W11", "vCFe", 3, 15, 1, t.vCFe, "Total do cupom");
    const TISSQNtot& s = t.ISSQNtot;
    // Same rule as ICMSTot, for the sums of the services.
    if (completo && Algum({s.vBC, s.vISS, s.vPIS, s.vCOFINS, s.vPISST, s.vCOFINSST})) {
        Gerador.wGrupo(QStringLiteral("ISSQNtot"), QStringLiteral("W12"));
        Campo(T::tcDe2, "W13", "vBC", 3, 15, 1, s.vBC, "Base do ISSQN");
        Campo(T::tcDe2, "W14", "vISS", 3, 15, 1, s.vISS, "Total do ISSQN");
        Campo(T::tcDe2, "W15", "vPIS", 3, 15, 1, s.vPIS, "PIS dos serviços");
        Campo(T::tcDe2, "W16", "vCOFINS", 3, 15, 1, s.vCOFINS, "COFINS dos serviços");
        Campo(T::tcDe2, "W17", "vPISST", 3, 15, 1, s.vPISST, "PIS ST dos serviços");
        Campo(T::tcDe2, "W18", "vCOFINSST", 3, 15, 1, s.vCOFINSST, "COFINS ST dos serviços");
        Gerador.wGrupo(QStringLiteral("/ISSQNtot"));
    }
    const TDescAcrEntr& d = t.DescAcrEntr;
    // Written in both modes. The two fields are optional, so a discount of 5.00 with no increase
    // needs no second value.
    if (Algum({d.vDescSubtot, d.vAcresSubtot})) {
        Gerador.wGrupo(QStringLiteral("DescAcrEntr"), QStringLiteral("W19"));
        Campo(T::tcDe2, "W20", "vDescSubtot", 3, 15, 0, d.vDescSubtot, "Desconto no subtotal");
        Campo(T::tcDe2, "W21", "vAcresSubtot", 3, 15, 0, d.vAcresSubtot, "Acréscimo no subtotal");
        Gerador.wGrupo(QStringLiteral("/DescAcrEntr"));
    }
    Campo(T::tcDe2, "W22", "vCFeLei12741", 3, 15, 1, t.vCFeLei12741, "Tributos aproximados");
    Gerador.wGrupo(QStringLiteral("/total"));
}

void TCFeW::GerarPagto()
{
    const TMPCollection& pg = CFe.Pagto;
    // Ten pass; with eleven the alert is raised and all eleven are still written.
    if (pg.Count() > 10)
        Gerador.wAlerta(QStringLiteral("WA02"), QStringLiteral("MP"), QStringLiteral("Meio de pagamento"),
                        MaximoOcorrencias + QStringLiteral("10"));
    Gerador.wGrupo(QStringLiteral("pgto"), QStringLiteral("WA01"));
    for (int i = 0; i < pg.Count(); ++i) {
        const TMPCollectionItem& mp = pg[i];
        Gerador.wGrupo(QStringLiteral("MP"), QStringLiteral("WA02"));
        Campo(T::tcStr, "WA03", "cMP", 2, 2, 0, conv::CodigoMPParaTexto(mp.cMP), "Meio de pagamento");
        Campo(T::tcDe2, "WA04", "vMP", 3, 15, 1, mp.vMP, "Valor pago");
        Campo(T::tcInt, "WA05", "cAdmC", 3, 3, 0, mp.cAdmC, "Credenciadora");
        if (CFe.infCFe.versaoDadosEnt >= v009)
            Campo(T::tcStr, "WA07", "cAut", 1, 20, 0, mp.cAut, "Autorização");
        Gerador.wGrupo(QStringLiteral("/MP"));
    }
    // The change belongs to the payments as a whole, so it comes from the collection and follows
    // the last MP, despite having a lower ID than cAut inside it.
    Campo(T::tcDe2, "WA06", "vTroco", 3, 15, Completo(1), pg.vTroco, "Troco");
    Gerador.wGrupo(QStringLiteral("/pgto"));
}

namespace {

// Collapsing of spaces off for one field, restored on any way out.
struct SemRetirarEspacos {
    // The old value is taken in the initialisers, before the body switches the option off; read
    // later, it would be lost.
    explicit SemRetirarEspacos(TGerador& g) : gerador(g), antes(g.Opcoes.RetirarEspacos)
    {
        g.Opcoes.RetirarEspacos = false;
    }
    // Puts back the value found, not true, so a generator that already had the option off keeps it
    // off.
    ~SemRetirarEspacos() { gerador.Opcoes.RetirarEspacos = antes; }
    // A reference: the generator must outlive this object.
    TGerador& gerador;
    bool antes;
};

// The observations of infAdic (up to 0.07) and of the document (0.08 on) share their rules.
void Observacoes(TGerador& g, const TobsFiscoCollection& obs, const char* idQtde, const char* idGrupo,
                 const char* idTexto)
{
    const QString grupo = QString::fromLatin1(idGrupo);
    if (obs.Count() > 10)
        g.wAlerta(QString::fromLatin1(idQtde), QStringLiteral("obsFisco"), QStringLiteral("Observação do fisco"),
                  MaximoOcorrencias + QStringLiteral("10"));
    for (int i = 0; i < obs.Count(); ++i) {
        // Trimmed before the checks, so spaces at the ends do not count towards the 20 characters,
        // and a name of spaces alone is reported as empty.
        const QString xCampo = obs[i].xCampo.trimmed();
        g.wGrupo(QStringLiteral("obsFisco xCampo=\"") + xCampo + QLatin1Char('"'), grupo);
        // The name goes in an attribute, which wCampo does not see, so its size and presence are
        // tested by hand: 20 characters pass, 21 raise the alert. The group is written in either
        // case.
        if (xCampo.size() > 20)
            g.wAlerta(grupo, QStringLiteral("xCampo"), QStringLiteral("Campo da observação"),
                      QStringLiteral("Tamanho maior que o máximo permitido [") + xCampo + QLatin1Char(']'));
        else if (xCampo.isEmpty())
            g.wAlerta(grupo, QStringLiteral("xCampo"), QStringLiteral("Campo da observação"),
                      QStringLiteral("Nenhum valor informado"));
        g.wCampo(T::tcStr, QString::fromLatin1(idTexto), QStringLiteral("xTexto"), 1, 60, 1, obs[i].xTexto,
                 QStringLiteral("Texto da observação"));
        g.wGrupo(QStringLiteral("/obsFisco"));
    }
}

} // namespace

void TCFeW::GerarInfAdic()
{
    const TInfAdic& ia = CFe.InfAdic;
    // Either the text or an observation is enough to open the group.
    if (ia.infCpl.trimmed().isEmpty() && ia.obsFisco.Count() == 0)
        return;
    Gerador.wGrupo(QStringLiteral("infAdic"), QStringLiteral("Z01"));
    {
        // Line breaks and runs of spaces in this text may be meant as layout. The inner block ends
        // the object's life right after the field, so the observations below are written with the
        // usual option.
        SemRetirarEspacos semRetirar(Gerador);
        Campo(T::tcStr, "Z02", "infCpl", 1, 5000, 0, ia.infCpl, "Informações complementares");
    }
    // Up to 0.07 the observations go inside infAdic, with their own IDs. GerarObsFisco starts at
    // 0.08, so no version writes both lists.
    if (!ApenasTagsAplicacao && CFe.infCFe.versaoDadosEnt <= v007)
        Observacoes(Gerador, ia.obsFisco, "Z03", "Z04", "Z05");
    Gerador.wGrupo(QStringLiteral("/infAdic"));
}

void TCFeW::GerarObsFisco()
{
    // Called after infAdic is closed, which puts these observations directly under infCFe. Sale
    // data has none.
    if (!ApenasTagsAplicacao && CFe.infCFe.versaoDadosEnt >= v008)
        Observacoes(Gerador, CFe.obsFisco, "ZA01", "ZA02", "ZA03");
}

void TCFeW::GerarAssinatura()
{
    TSignature& s = CFe.signature;
    // Counts how many of the three parts of a signature are filled, from 0 to 3. With 1 or 2 the
    // document is neither signed nor unsigned, and both conditional options below leave the
    // signature out.
    const int cheios = int(!s.DigestValue.trimmed().isEmpty()) + int(!s.SignatureValue.trimmed().isEmpty())
                       + int(!s.X509Certificate.trimmed().isEmpty());
    bool gerar = false;
    switch (Opcoes.GerarTagAssinatura) {
    case TKvTagAssinatura::taSempre:
        gerar = true;
        break;
    case TKvTagAssinatura::taNunca:
        gerar = false;
        break;
    case TKvTagAssinatura::taSomenteSeAssinada:
        gerar = cheios == 3;
        break;
    case TKvTagAssinatura::taSomenteParaNaoAssinada:
        gerar = cheios == 0;
        break;
    }
    if (!gerar)
        return;
    // The reference must be equal to the Id written by GerarInfCFe, so both come from IdDoCFe. It
    // is stored in the model, replacing the URI that was there.
    s.URI = QLatin1Char('#') + IdDoCFe(CFe.infCFe.ID);
    // A generator of its own keeps the signature's text and levels apart from the document's; the
    // options are copied so that both are formatted alike.
    TGerador assinatura;
    assinatura.Opcoes = Gerador.Opcoes;
    GerarXMLAssinatura(s, assinatura);
    // Without this the alerts would vanish with the local generator and GerarXml could return true
    // for a faulty signature.
    Gerador.ListaDeAlertas << assinatura.ListaDeAlertas;
    Gerador.wTexto(assinatura.ArquivoFormatoXML);
}

} // namespace kalvo::cfe
