/*
 * Turns the lines of an INI text into a filled CF-e document. A first pass indexes the lines into
 * a map of sections, and small readers bound to one section then look up keys by a list of aliases
 * and convert them to text, integers, money or codes. The header is read first because the data
 * layout version it sets decides where observations go and whether the authorization field of a
 * payment is kept. Numbered sections such as items, payments and observations are read from 1
 * upward until a number is missing. The source argument is classified separately as INI text or a
 * file name before it is split into lines.
 */
#include "sat/cfe/dfeCFeIniR.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/TextoBR.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/dfeConversao.h"
#include "dfe/xml/KvXmlBase.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeW.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace kalvo::cfe {

namespace {

namespace conv = dfeConversao;

// Raw values count ten-thousandths, so 700 is layout 0.07 and 900 is layout 0.09. Built from raw
// integers, they compare exactly with the version read from the text.
const Currency v007 = Currency::FromRaw(700);
const Currency v009 = Currency::FromRaw(900);

using Chaves = std::initializer_list<const char*>;

// The sections by name, read once: a document of hundreds of items would otherwise be searched
// line by line for every key. Same rules as TIniFile: names without regard to case, values
// trimmed, the first of duplicate keys wins, a section written twice reads as one.
class TSecoes {
public:
    // Fills the index in one pass over the lines. Section and key names are stored in lower case,
    // so every lookup has to lower its own argument as well, as Valor and Existe do.
    explicit TSecoes(const QStringList& linhas)
    {
        // Null until the first section header, so keys standing before any header are dropped. It
        // points into secoes_, where an insertion may move the entries; that does no harm because
        // the outer map only grows at a header, and the pointer is taken anew there.
        QHash<QString, QString>* atual = nullptr;
        for (const QString& linha : linhas) {
            const QString t = linha.trimmed();
            // Only a line that begins with the mark is a comment. A ";" or "#" later in a line
            // stays part of the value.
            if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
                continue;
            if (t.startsWith(u'[')) {
                const qsizetype fecha = t.indexOf(u']');
                // For "[Total]" the bracket closes at 6, so mid(1, 5) gives "total" once lowered.
                // Without a closing bracket the length is -1 and the rest of the line is the name.
                // A repeated header finds the existing entry, which is how a section written twice
                // is merged.
                atual = &secoes_[t.mid(1, fecha < 0 ? -1 : fecha - 1).trimmed().toLower()];
                continue;
            }
            // The split is at the first "=", so further ones belong to the value: "signAC=ab=="
            // gives "ab==". A line without "=" gives -1 here, and the test below drops it.
            const qsizetype igual = linha.indexOf(u'=');
            const QString chave = linha.left(igual).trimmed().toLower();
            if (atual && igual >= 0 && !chave.isEmpty() && !atual->contains(chave))
                atual->insert(chave, linha.mid(igual + 1).trimmed());
        }
    }

    // The first of the keys the section has.
    std::optional<QString> Valor(const QString& secao, Chaves chaves) const
    {
        const auto s = secoes_.constFind(secao.toLower());
        if (s == secoes_.cend())
            return std::nullopt;
        // The order of the aliases is the priority, not their order in the text. A key that is
        // present but empty counts as found: it returns an empty string and stops the search, so a
        // later alias with a value is not reached.
        for (const char* chave : chaves) {
            const auto v = s->constFind(QString::fromLatin1(chave).toLower());
            if (v != s->cend())
                return *v;
        }
        return std::nullopt;
    }

    // True only for a section that holds at least one key; a header with nothing under it counts
    // as absent.
    bool Existe(const QString& secao) const
    {
        const auto s = secoes_.constFind(secao.toLower());
        return s != secoes_.cend() && !s->isEmpty();
    }

private:
    QHash<QString, QHash<QString, QString>> secoes_;
};

// Builds the name of a numbered section with at least three digits: ("Produto", 7) gives
// "Produto007", and 1000 simply widens to "Produto1000".
QString Numerado(const char* secao, int n)
{
    return QLatin1String(secao) + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Accepts an optional sign and plain digits only, so "007" gives 7 while "12.5" and an empty text
// give no value. Digits beyond the range of int pass the pattern but fail in toInt, and also give
// no value.
std::optional<int> InteiroDe(const QString& texto)
{
    static const QRegularExpression inteiro(QStringLiteral("^[+-]?[0-9]+$"));
    if (!inteiro.match(texto).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int n = texto.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// "." or "," as the separator, only the last one kept; what is no number reads as 0.
double DecimalDe(const QString& texto, int casas)
{
    const double v = LerDecimalDFe(texto, casas, false);
    // Keeps infinities and NaN out of the conversion to Currency and out of the item's quantities
    // and prices.
    return std::isfinite(v) ? v : 0;
}

// Reads one section with its key aliases; `padrao` is what an absent key leaves, and SeHouver
// leaves the field as it is.
class TLeitura {
public:
    // Keeps a reference to the index, which must outlive this reader; LerCFeIni holds it for the
    // whole load. The section does not have to exist, as each lookup then simply finds nothing.
    TLeitura(const TSecoes& s, QString secao) : s_(s), secao_(std::move(secao)) {}

    bool Tem(Chaves c) const { return s_.Valor(secao_, c).has_value(); }
    std::optional<QString> Valor(Chaves c) const { return s_.Valor(secao_, c); }

    QString Texto(Chaves c, const QString& padrao = {}) const { return Valor(c).value_or(padrao); }
    // Passing the field as its own default is what leaves it unchanged when the key is absent. A
    // key that is present with no value does overwrite the field with empty text.
    void SeHouver(Chaves c, QString& campo) const { campo = Texto(c, campo); }

    // An unreadable integer falls back to the default just like an absent key, so with SeHouver
    // the field keeps its value for "cUF=abc". Dinheiro differs on this point.
    int Inteiro(Chaves c, int padrao) const
    {
        const auto v = Valor(c);
        return v ? InteiroDe(*v).value_or(padrao) : padrao;
    }
    void SeHouver(Chaves c, int& campo) const { campo = Inteiro(c, campo); }

    // The default serves only for an absent key. A key that is present but holds no number gives
    // 0, so through SeHouver it replaces the field's value with zero.
    Currency Dinheiro(Chaves c, Currency padrao = {}) const
    {
        const auto v = Valor(c);
        return v ? Currency::FromDouble(DecimalDe(*v, 4)) : padrao;
    }
    void SeHouver(Chaves c, Currency& campo) const { campo = Dinheiro(c, campo); }

    double Real(Chaves c, int casas) const
    {
        const auto v = Valor(c);
        return v ? DecimalDe(*v, casas) : 0;
    }

    // A code through its conversion; a code outside the table gives the table's first value.
    template <typename E>
    E Codigo(E (*conversao)(bool&, const QString&), Chaves c, const QString& padrao) const
    {
        bool ok = false;
        return conversao(ok, Texto(c, padrao));
    }
    // The conversion runs only when the key exists, so an absent key cannot reset the field to the
    // first value of the table, which Codigo with an empty default could do.
    template <typename E>
    void SeHouver(E (*conversao)(bool&, const QString&), Chaves c, E& campo) const
    {
        if (const auto v = Valor(c)) {
            bool ok = false;
            campo = conversao(ok, *v);
        }
    }

private:
    const TSecoes& s_;
    QString secao_;
};

[[noreturn]] void DataInvalida(const char* chave, const QString& texto)
{
    // Both arguments are placed in a single pass, so a "%2" inside the user's text is shown as
    // written and not replaced by the key name.
    throw Exception(QStringLiteral("\"%1\" não é uma data ou hora válida (%2)").arg(texto, QLatin1String(chave)));
}

// Sets the issue date and time from either form of the text. When the dhEmi key exists it rules
// both parts and hEmi is never consulted; otherwise the date comes from dEmi or Emissao and the
// time from hEmi. Empty values leave the document's date and time as they are, and unreadable ones
// raise.
void LerEmissao(const TLeitura& l, Tide& ide)
{
    const QString dia = l.Texto({"dhEmi", "dEmi", "Emissao"});
    QDateTime lido;
    if (!dia.isEmpty()) {
        lido = LerDataHora(dia);
        // The zero date of old programs stands for no date.
        if (!lido.isValid() && QDate::fromString(dia.section(u' ', 0, 0), QStringLiteral("d/M/yyyy")) != DataZero())
            DataInvalida("dhEmi", dia);
        ide.SetdEmi(lido.date());
    }
    // The test is for the key, not its value: an empty dhEmi ends here too, with the date and time
    // untouched.
    if (l.Tem({"dhEmi"})) {
        if (lido.isValid())
            ide.SethEmi(lido.time());
        return;
    }
    const QString hora = l.Texto({"hEmi"});
    if (hora.isEmpty())
        return;
    // Seconds are optional: "9:05" fails the first format and is read by the second.
    QTime h = QTime::fromString(hora, QStringLiteral("H:mm:ss"));
    if (!h.isValid())
        h = QTime::fromString(hora, QStringLiteral("H:mm"));
    if (!h.isValid())
        DataInvalida("hEmi", hora);
    ide.SethEmi(h);
}

// Reads the version, identification, issuer, recipient and delivery sections. Most fields go
// through SeHouver and so merge with what the document already holds, which lets values set before
// the load survive a text that omits them.
void LerCabecalho(const TSecoes& s, TCFe& c)
{
    // The layout of the data; "versao" is the older texts' name for it.
    TLeitura(s, QStringLiteral("infCFe")).SeHouver({"VersaoDadosEnt", "versao"}, c.infCFe.versaoDadosEnt);

    const TLeitura l(s, QStringLiteral("Identificacao"));
    const TLeitura emitente(s, QStringLiteral("Emitente"));
    Tide& ide = c.ide;
    // An explicit cUF takes precedence. Only when that key is absent is the code derived from the
    // issuer's state, so "sp" is looked up as "SP"; with neither key the document's code stays.
    if (l.Tem({"cUF"}))
        l.SeHouver({"cUF"}, ide.cUF);
    else if (const auto uf = emitente.Valor({"UF"}))
        ide.cUF = CodigoDaUF(uf->trimmed().toUpper());
    l.SeHouver({"cNF", "Codigo"}, ide.cNF);
    l.SeHouver({"mod", "Modelo"}, ide.modelo);
    l.SeHouver({"nserieSAT"}, ide.nserieSAT);
    l.SeHouver({"nCFe", "nNF"}, ide.nCFe);
    LerEmissao(l, ide);
    l.SeHouver({"cDV"}, ide.cDV);
    l.SeHouver(conv::CodigoParaTipoAmbiente, {"tpAmb"}, ide.tpAmb);
    l.SeHouver({"CNPJ"}, ide.CNPJ);
    l.SeHouver({"signAC"}, ide.signAC);
    l.SeHouver({"assinaturaQRCODE"}, ide.assinaturaQRCODE);
    l.SeHouver({"numeroCaixa"}, ide.numeroCaixa);

    TEmit& e = c.Emit;
    emitente.SeHouver({"CNPJ", "CNPJCPF"}, e.CNPJ);
    emitente.SeHouver({"xNome", "Razao"}, e.xNome);
    emitente.SeHouver({"xFant", "Fantasia"}, e.xFant);
    emitente.SeHouver({"IE"}, e.IE);
    emitente.SeHouver({"IM"}, e.IM);
    emitente.SeHouver(conv::CodigoParaRegTrib, {"cRegTrib"}, e.cRegTrib);
    emitente.SeHouver(conv::CodigoParaRegTribISSQN, {"cRegTribISSQN"}, e.cRegTribISSQN);
    emitente.SeHouver(conv::CodigoParaIndRatISSQN, {"indRatISSQN"}, e.indRatISSQN);
    TenderEmit& a = e.EnderEmit;
    emitente.SeHouver({"xLgr", "Logradouro"}, a.xLgr);
    emitente.SeHouver({"nro", "Numero"}, a.nro);
    emitente.SeHouver({"xCpl", "Complemento"}, a.xCpl);
    emitente.SeHouver({"xBairro", "Bairro"}, a.xBairro);
    emitente.SeHouver({"xMun", "Cidade"}, a.xMun);
    emitente.SeHouver({"CEP"}, a.CEP);

    const TLeitura d(s, QStringLiteral("Destinatario"));
    // The recipient is replaced, not merged: without a Destinatario section both fields end up
    // empty, so a recipient from an earlier sale does not carry over.
    c.Dest.CNPJCPF = d.Texto({"CNPJ", "CNPJCPF", "CPF"});
    c.Dest.xNome = d.Texto({"xNome", "NomeRazao"});

    const TLeitura g(s, QStringLiteral("Entrega"));
    // The street decides whether there is a delivery address at all. With it, all six fields are
    // replaced and absent ones become empty; without it, the document's delivery data is left
    // alone.
    if (!g.Texto({"xLgr"}).isEmpty()) {
        TEntrega& en = c.Entrega;
        en.xLgr = g.Texto({"xLgr"});
        en.nro = g.Texto({"nro"});
        en.xCpl = g.Texto({"xCpl"});
        en.xBairro = g.Texto({"xBairro"});
        en.xMun = g.Texto({"xMun"});
        en.UF = g.Texto({"UF"});
    }
}

// Reads the tax sections that carry the item's own number, so item 2 takes ICMS002, PIS002 and so
// on. Each group has a deciding key or set of keys, and a group without it is left as it was in
// the new item.
void LerImpostos(const TSecoes& s, int n, TImposto& imp)
{
    const TLeitura icms(s, Numerado("ICMS", n));
    // Either key is enough, as an issuer uses one table or the other. With only CSOSN present, CST
    // is read as "00"; with only CST, the CSOSN conversion receives an empty text.
    if (icms.Tem({"CST", "CSOSN"})) {
        TICMS& i = imp.ICMS;
        i.orig = icms.Codigo(conv::CodigoParaOrigemMercadoria, {"orig", "Origem"}, QStringLiteral("0"));
        i.CST = CodigoCFeParaCSTIcms(icms.Texto({"CST"}, QStringLiteral("00")));
        i.CSOSN = icms.Codigo(conv::CodigoParaCSOSNIcms, {"CSOSN"}, QString());
        i.pICMS = icms.Dinheiro({"pICMS", "Aliquota"});
        i.vICMS = icms.Dinheiro({"vICMS", "Valor"});
    }
    const TLeitura pis(s, Numerado("PIS", n));
    if (pis.Tem({"CST"})) {
        TPIS& p = imp.PIS;
        p.CST = pis.Codigo(conv::CodigoParaCSTPis, {"CST"}, QStringLiteral("01"));
        p.vBC = pis.Dinheiro({"vBC", "ValorBase"});
        p.pPIS = pis.Dinheiro({"pPIS", "Aliquota"});
        p.qBCProd = pis.Dinheiro({"qBCProd", "Quantidade"});
        p.vAliqProd = pis.Dinheiro({"vAliqProd", "ValorAliquota"});
        p.vPIS = pis.Dinheiro({"vPIS", "Valor"});
    }
    const TLeitura pisst(s, Numerado("PISST", n));
    // This group has no CST to decide by, so a base or a quantity under either of its names marks
    // it as present, even when the value is 0.
    if (pisst.Tem({"Quantidade", "ValorBase", "qBCProd", "vBC"})) {
        TPISST& p = imp.PISST;
        p.vBc = pisst.Dinheiro({"vBC", "ValorBase"});
        p.pPis = pisst.Dinheiro({"pPis", "AliquotaPerc"});
        p.qBCProd = pisst.Dinheiro({"qBCProd", "Quantidade"});
        p.vAliqProd = pisst.Dinheiro({"vAliqProd", "AliquotaValor"});
        p.vPIS = pisst.Dinheiro({"vPIS", "ValorPISST"});
    }
    const TLeitura cofins(s, Numerado("COFINS", n));
    if (cofins.Tem({"CST"})) {
        TCOFINS& c = imp.COFINS;
        c.CST = cofins.Codigo(conv::CodigoParaCSTCofins, {"CST"}, QStringLiteral("01"));
        c.vBC = cofins.Dinheiro({"vBC", "ValorBase"});
        c.pCOFINS = cofins.Dinheiro({"pCOFINS", "Aliquota"});
        c.qBCProd = cofins.Dinheiro({"qBCProd", "Quantidade"});
        c.vAliqProd = cofins.Dinheiro({"vAliqProd", "ValorAliquota"});
        c.vCOFINS = cofins.Dinheiro({"vCOFINS", "Valor"});
    }
    const TLeitura cofinsst(s, Numerado("COFINSST", n));
    if (cofinsst.Tem({"Quantidade", "ValorBase", "qBCProd", "vBC"})) {
        TCOFINSST& c = imp.COFINSST;
        c.vBC = cofinsst.Dinheiro({"vBC", "ValorBase"});
        c.pCOFINS = cofinsst.Dinheiro({"pCOFINS", "AliquotaPerc"});
        c.qBCProd = cofinsst.Dinheiro({"qBCProd", "Quantidade"});
        c.vAliqProd = cofinsst.Dinheiro({"vAliqProd", "AliquotaValor"});
        c.vCOFINS = cofinsst.Dinheiro({"vCOFINS", "ValorCOFINSST"});
    }
    const QString secaoIss = Numerado("ISSQN", n);
    // No single key is required here: one key of any kind in the section is enough to read the
    // group.
    if (s.Existe(secaoIss)) {
        const TLeitura iss(s, secaoIss);
        TISSQN& i = imp.ISSQN;
        i.vDeducISSQN = iss.Dinheiro({"vDeducISSQN"});
        i.vBC = iss.Dinheiro({"vBC", "ValorBase"});
        i.vAliq = iss.Dinheiro({"vAliq", "Aliquota"});
        i.vISSQN = iss.Dinheiro({"vISSQN", "ValorISSQN"});
        i.cMunFG = iss.Inteiro({"cMunFG", "MunicipioFatoGerador"}, 0);
        i.cListServ = iss.Texto({"cListServ", "CodigoServico"});
        i.cServTribMun = iss.Texto({"cServTribMun"});
        i.cNatOp = iss.Inteiro({"cNatOp"}, 0);
        // "0" is no code, so a section without the key gives the table's first value.
        i.indIncFisc = iss.Codigo(conv::CodigoParaIndIncentivo, {"indIncFisc"}, QStringLiteral("0"));
    }
}

// Appends one item for each ProdutoNNN section. The first number without a product code ends the
// list, so Produto001 followed by Produto003 yields one item. The presence of the key is what
// counts; an empty code still makes an item.
void LerItens(const TSecoes& s, TCFe& c)
{
    for (int n = 1;; ++n) {
        const TLeitura l(s, Numerado("Produto", n));
        if (!l.Tem({"cProd", "Codigo"}))
            break;
        TDetCollectionItem& item = c.Det.New();
        // The number comes from the section name, not from the position in the collection, and it
        // also ties the item to its tax and observation sections.
        item.nItem = n;
        item.infAdProd = l.Texto({"infAdProd"});
        TProd& p = item.Prod;
        p.cProd = l.Texto({"cProd", "Codigo"});
        p.cEAN = l.Texto({"cEAN", "EAN"});
        p.xProd = l.Texto({"xProd", "Descricao"});
        p.NCM = l.Texto({"NCM"});
        p.CEST = l.Texto({"CEST"});
        p.CFOP = l.Texto({"CFOP"});
        p.uCom = l.Texto({"uCom", "Unidade"});
        // Fuel has a key of its own in the INI, and only the value 1 sets it. The XML reader
        // derives the same field from indRegra.
        p.EhCombustivel = l.Inteiro({"Combustivel"}, 0) == 1;
        p.qCom = l.Real({"qCom", "Quantidade"}, 4);
        // The unit price is read with ten decimal places and kept as a double, since Currency has
        // room for only four.
        p.vUnCom = l.Real({"vUnCom", "ValorUnitario"}, 10);
        p.vProd = l.Dinheiro({"vProd", "ValorTotal"});
        p.indRegra = l.Codigo(conv::CodigoParaIndRegra, {"indRegra"}, QStringLiteral("A"));
        p.vDesc = l.Dinheiro({"vDesc", "ValorDesconto"});
        p.vOutro = l.Dinheiro({"vOutro"});
        p.vItem = l.Dinheiro({"vItem"});
        p.vRatDesc = l.Dinheiro({"vRatDesc"});
        p.vRatAcr = l.Dinheiro({"vRatAcr"});
        p.cANP = l.Inteiro({"cANP"}, 0);
        item.Imposto.vItem12741 = l.Dinheiro({"vItem12741", "vTotTrib"});

        for (int m = 1;; ++m) {
            // The name carries the item number and then the observation number: the second
            // observation of item 1 is OBSFISCODET001002. A missing or empty xCampoDet ends the
            // item's list.
            const TLeitura o(s, Numerado("OBSFISCODET", n) + QStringLiteral("%1").arg(m, 3, 10, QLatin1Char('0')));
            const QString campo = o.Texto({"xCampoDet"});
            if (campo.isEmpty())
                break;
            p.obsFiscoDet.New() = {campo, o.Texto({"xTextoDet"})};
        }
        LerImpostos(s, n, item.Imposto);
    }
}

// The payment section of number n: pagNNN when it has a code, else PagtoNNN; none ends the list.
std::optional<QString> SecaoPagamento(const TSecoes& s, int n)
{
    for (const char* nome : {"pag", "Pagto"}) {
        const QString secao = Numerado(nome, n);
        if (!TLeitura(s, secao).Texto({"cMP", "tpag"}).isEmpty())
            return secao;
    }
    return std::nullopt;
}

// Reads the totals as given, without summing the items. Nearly all default to zero when absent, so
// values the document had before are replaced.
void LerTotais(const TSecoes& s, TCFe& c)
{
    const TLeitura t(s, QStringLiteral("Total"));
    TTotal& total = c.Total;
    TICMSTot& i = total.ICMSTot;
    i.vICMS = t.Dinheiro({"vICMS", "ValorICMS"});
    i.vProd = t.Dinheiro({"vProd", "ValorProduto"});
    i.vDesc = t.Dinheiro({"vDesc", "ValorDesconto"});
    i.vPIS = t.Dinheiro({"vPIS", "ValorPIS"});
    i.vCOFINS = t.Dinheiro({"vCOFINS", "ValorCOFINS"});
    i.vPISST = t.Dinheiro({"vPISST", "ValorPISST"});
    i.vCOFINSST = t.Dinheiro({"vCOFINSST", "ValorCOFINSST"});
    i.vOutro = t.Dinheiro({"vOutro", "ValorOutrasDespesas"});
    total.vCFe = t.Dinheiro({"vCFe", "ValorNota"});
    total.vCFeLei12741 = t.Dinheiro({"vCFeLei12741", "vTotTrib"});

    // The ISSQN totals from their own section first; the same names in Total are the ICMS
    // totals, which older texts also gave the ISSQN ones.
    const TLeitura iss(s, QStringLiteral("ISSQNtot"));
    // The search goes from the current name in ISSQNtot to the same name in Total, and last to the
    // old name in ISSQNtot. With vPIS=3 in Total and ValorPISISS=2 in ISSQNtot, the result is 3.
    const auto issqn = [&](const char* chave, const char* antiga) {
        return iss.Dinheiro({chave}, t.Dinheiro({chave}, iss.Dinheiro({antiga})));
    };
    TISSQNtot& st = total.ISSQNtot;
    st.vBC = issqn("vBC", "ValorBaseISS");
    st.vISS = issqn("vISS", "ValorISSQN");
    st.vPIS = issqn("vPIS", "ValorPISISS");
    st.vCOFINS = issqn("vCOFINS", "ValorCONFINSISS");
    st.vPISST = issqn("vPISST", "ValorPISISSST");
    st.vCOFINSST = issqn("vCOFINSST", "ValorCONFINSISSST");

    const TLeitura da(s, QStringLiteral("DescAcrEntr"));
    // Here Total has priority and the DescAcrEntr section is the fallback, the reverse of the
    // ISSQN totals above.
    total.DescAcrEntr.vAcresSubtot = t.Dinheiro({"vAcresSubtot"}, da.Dinheiro({"vAcresSubtot"}));
    total.DescAcrEntr.vDescSubtot = t.Dinheiro({"vDescSubtot"}, da.Dinheiro({"vDescSubtot"}));

    // The change of the whole group; the writer repeats it in every payment section.
    const auto primeiro = SecaoPagamento(s, 1);
    // The change in Total wins over the one in the first payment section. The section is looked up
    // in the text, so this works before LerPagamentos has added any payment.
    c.Pagto.vTroco = t.Dinheiro({"vTroco"}, primeiro ? TLeitura(s, *primeiro).Dinheiro({"vTroco"}) : Currency());
}

void LerPagamentos(const TSecoes& s, TCFe& c)
{
    // The authorization code is read only when the data layout is at least 0.09; below that a cAut
    // in the text is ignored. LerCabecalho must have set the version by now.
    const bool comAut = c.infCFe.versaoDadosEnt >= v009;
    for (int n = 1;; ++n) {
        const auto secao = SecaoPagamento(s, n);
        if (!secao)
            break;
        const TLeitura l(s, *secao);
        TMPCollectionItem& mp = c.Pagto.New();
        // An empty cMP gives way to tpag.
        QString codigo = l.Texto({"cMP"});
        if (codigo.isEmpty())
            codigo = l.Texto({"tpag"}, QStringLiteral("01"));
        bool ok = false;
        mp.cMP = conv::TextoParaCodigoMP(ok, codigo);
        mp.vMP = l.Dinheiro({"vMP", "vPag"});
        mp.cAdmC = l.Inteiro({"cAdmC"}, 0);
        if (comAut)
            mp.cAut = l.Texto({"cAut"});
    }
}

void LerAdicionais(const TSecoes& s, TCFe& c)
{
    c.InfAdic.infCpl = TLeitura(s, QStringLiteral("DadosAdicionais")).Texto({"infCpl", "Complemento"});
    // Up to layout 0.07 the observations belong to the additional information group, and above it
    // to the document itself. The reference picks the target once, so one loop serves both.
    TobsFiscoCollection& lista = c.infCFe.versaoDadosEnt <= v007 ? c.InfAdic.obsFisco : c.obsFisco;
    for (int n = 1;; ++n) {
        const TLeitura l(s, Numerado("ObsFisco", n));
        const QString campo = l.Texto({"xCampo", "Campo"});
        if (campo.isEmpty())
            break;
        lista.New() = {campo, l.Texto({"xTexto", "Texto"})};
    }
}

bool EhJson(const QString& texto)
{
    // Looks only at the first and last characters and parses nothing; it is enough to keep such
    // text from being taken for a file name.
    const QString t = texto.trimmed();
    return (t.startsWith(u'{') && t.endsWith(u'}')) || (t.startsWith(u'[') && t.endsWith(u']'));
}

} // namespace

TOrigemIni OrigemDoIni(const QString& IniArquivoOuString)
{
    const QString& a = IniArquivoOuString;
    // This test comes first on purpose: an INI whose values contain "<" and ">" or that is wrapped
    // like JSON is still INI. It also means that a file name holding all three characters is read
    // as content.
    if (a.contains(u'[') && a.contains(u']') && a.contains(u'='))
        return TOrigemIni::oiTexto;
    const bool xml = a.contains(u'<') && a.contains(u'>');
    if (a.isEmpty() || xml || EhJson(a) || a.size() > 254)
        return TOrigemIni::oiInvalida;
    return TOrigemIni::oiArquivo;
}

QStringList LinhasDoIniCFe(const QString& IniArquivoOuString)
{
    switch (OrigemDoIni(IniArquivoOuString)) {
    case TOrigemIni::oiTexto:
        // "\r\n" has to be the first alternative, or a Windows line end would be split twice and
        // give an extra empty line.
        return IniArquivoOuString.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    case TOrigemIni::oiArquivo:
        // A directory is refused with the same message, since isFile is true only for an existing
        // file.
        if (!QFileInfo(IniArquivoOuString).isFile())
            throw Exception(QStringLiteral("Arquivo: %1 não encontrado.").arg(IniArquivoOuString));
        // Decoded as the INI files are; lines ended by a lone CR are split here.
        return TIniFile(IniArquivoOuString, ciUtf8, giAoAtualizar)
            .GetStrings()
            .join(u'\n')
            .split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    case TOrigemIni::oiInvalida:
        break;
    }
    throw Exception(QStringLiteral("String INI informada não é válida."));
}

// Runs the steps in a fixed order: the header must come before payments and observations, which
// depend on the version it reads. There is no rollback, so when a date raises, the fields read
// before it stay in the document.
void LerCFeIni(TCFe& CFe, const QStringList& linhas)
{
    const TSecoes s(linhas);
    LerCabecalho(s, CFe);
    LerItens(s, CFe);
    LerTotais(s, CFe);
    LerPagamentos(s, CFe);
    LerAdicionais(s, CFe);
}

} // namespace kalvo::cfe
