// Item taxes of the NF-e writer other than ICMS: the imposto element with the groups a document
// of its purpose carries, the returned-goods taxes, the item observations and the presumed
// credits of the product.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

// Exceeding this limit only raises an alert; the surplus groups are still written.
constexpr int cMaxCredPresumido = 4;
constexpr int cMaxXCampo = 20;

bool Positivo(Currency v)
{
    return v > Currency();
}

// The rate of the layout version: 4 decimals, size 1-7 from 3.10, else 2 decimals, size 1-5.
TKvXmlNode* Taxa(TNFeXmlWriter& w, const char* id, const char* tag, int ocorrencias, const TKvValor& valor,
                 const QString& descricao)
{
    return w.GerarCampo(w.FormatoValor4ou2, id, tag, 1, w.Usar_tcDe4() ? 7 : 5, ocorrencias, valor, descricao);
}

// The four listed codes are the taxed ones. Any other value, including one added to the enum
// later, counts as not taxed and takes the IPINT path in GerarIPI.
bool IpiNaoTributado(TCstIpi cst)
{
    switch (cst) {
    case TCstIpi::ipi00:
    case TCstIpi::ipi49:
    case TCstIpi::ipi50:
    case TCstIpi::ipi99: return false;
    default: return true;
    }
}

// Blanks and control characters at either end do not count in the field name.
QString SemBrancosNasPontas(const QString& texto)
{
    // The text kept is the range from inicio up to, but not including, fim. For " ab " the loops
    // stop at 1 and 3, and mid(1, 2) gives "ab". With blanks only, inicio reaches fim and the
    // result is empty.
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 0x20)
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 0x20)
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QString AlertaDuasFormas(const char* taxa)
{
    return QStringLiteral("As TAG <vBC> e <%1> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>")
        .arg(QLatin1String(taxa));
}

// A PIS or COFINS group or its substitution group: its rows (`primeira` is the row of vBC) and
// the alert when both forms are filled.
template <class T>
struct TContribuicao {
    // Names the element, and for PIS and COFINS is also the prefix of the inner one, as in
    // PISAliq.
    const char* grupo;
    std::span<const campos::TCampo<T>> tabela;
    // It is 1 for PIS and COFINS, whose row 0 is the CST, and 0 for the substitution groups, which
    // start directly at vBC.
    std::size_t primeira;
    // Refers to the item's own data, so this object must not outlive the document.
    const T& g;
    const char* idAlerta;
    const char* descAlerta;

    // Relies on the table rows following the order of TLinhaContribuicao from `primeira` on.
    // Inserting or moving a row without changing the enumeration would pair tags with the wrong
    // amounts.
    const campos::TCampo<T>& Linha(campos::TLinhaContribuicao l) const { return tabela[primeira + l]; }
    Currency Valor(campos::TLinhaContribuicao l) const { return g.*Linha(l).valor; }
    // Rate and base are added up, so either of them alone is enough to count the form as filled.
    bool PorAliquota() const { return Positivo(Valor(campos::lcTaxa) + Valor(campos::lcBC)); }
    bool PorQuantidade() const { return Positivo(Valor(campos::lcAliqProd) + Valor(campos::lcQBCProd)); }
};

template <class T>
void GerarForma(TNFeXmlWriter& w, TKvXmlNode* no, const TContribuicao<T>& c, bool porQuantidade)
{
    using namespace campos;
    // Each form lists its elements in writing order, base or quantity first and then the rate. The
    // contribution's value is left to the caller, which appends it afterwards.
    static constexpr TLinhaContribuicao aliquota[] = {lcBC, lcTaxa};
    static constexpr TLinhaContribuicao quantidade[] = {lcQBCProd, lcAliqProd};
    for (const TLinhaContribuicao l : porQuantidade ? std::span(quantidade) : std::span(aliquota))
        Anexar(no, GerarLinha(w, c.Linha(l), c.g));
}

template <class T>
TKvXmlNode* GerarContribuicao(TNFeXmlWriter& w, const TContribuicao<T>& c, bool nfce)
{
    using namespace campos;
    // Takes row 0 as the CST, so this function serves only tables that begin with it; the
    // substitution groups have their own function.
    const campos::TCampo<T>& linhaCST = c.tabela[0];
    // The CST is handled as a number to allow the ranges below. Text that is not a number becomes
    // 0, which matches none of the forms.
    const int cst = linhaCST.codigo.paraCodigo(c.g).toInt();
    // The NFC-e leaves out a group with nothing to say, unless its CST is one that stands alone.
    bool semValores = true;
    for (const TLinhaContribuicao l : {lcBC, lcTaxa, lcValor, lcQBCProd, lcAliqProd})
        semValores = semValores && c.Valor(l).EhZero();
    // In an NFC-e with all five amounts at zero, CST 1 or 50 drops the group, while CST 7, 49 or
    // 99 keeps it.
    const bool cstDeclarado = (cst >= 4 && cst <= 9) || cst == 49 || cst == 99;
    if (nfce && semValores && !cstDeclarado)
        return nullptr;

    const QString grupo = QString::fromLatin1(c.grupo);
    TKvXmlNode* no = w.CriarElemento(grupo);
    // Creates the inner element with its CST first and attaches it to the group at once; the
    // caller then adds the amounts to the returned node, so the CST stays ahead of them.
    const auto sub = [&](const char* forma) {
        TKvXmlNode* s = w.CriarElemento(grupo + QLatin1String(forma));
        Anexar(s, GerarLinha(w, linhaCST, c.g));
        Anexar(no, s);
        return s;
    };
    const auto valor = [&](TKvXmlNode* s) { Anexar(s, GerarLinha(w, c.Linha(lcValor), c.g)); };
    if (cst == 1 || cst == 2) {
        TKvXmlNode* s = sub("Aliq");
        GerarForma(w, s, c, false);
        valor(s);
    } else if (cst == 3) {
        TKvXmlNode* s = sub("Qtde");
        GerarForma(w, s, c, true);
        valor(s);
    } else if (cst >= 4 && cst <= 9) {
        sub("NT");
    } else if (cst >= 49 && cst <= 99) {
        // The quantity form wins when both are filled. The alert reports the conflict, but the
        // group is still written, without vBC and the percentage rate.
        const bool porQuantidade = c.PorQuantidade();
        if (c.PorAliquota() && porQuantidade)
            w.RegistrarAlerta(c.idAlerta, grupo + QStringLiteral("Outr"), c.descAlerta,
                              AlertaDuasFormas(c.Linha(lcTaxa).tag));
        TKvXmlNode* s = sub("Outr");
        GerarForma(w, s, c, porQuantidade);
        valor(s);
    }
    return no;
}

// PISST and COFINSST: the quantity form wins; only a value gives no group.
template <class T>
TKvXmlNode* GerarContribuicaoST(TNFeXmlWriter& w, const TContribuicao<T>& c, bool escreverIndicador)
{
    using namespace campos;
    bool algum = false;
    for (const TLinhaContribuicao l : {lcBC, lcTaxa, lcQBCProd, lcAliqProd, lcValor})
        algum = algum || Positivo(c.Valor(l));
    if (!algum)
        return nullptr;
    const bool porAliquota = c.PorAliquota();
    const bool porQuantidade = c.PorQuantidade();
    if (porAliquota && porQuantidade)
        w.RegistrarAlerta(c.idAlerta, c.grupo, c.descAlerta, AlertaDuasFormas(c.Linha(lcTaxa).tag));
    // Reached with no form only when the value alone is positive. A value of 10.00 with base, rate
    // and quantity at zero passes the first test and still gives no group.
    if (!porAliquota && !porQuantidade)
        return nullptr;
    TKvXmlNode* no = w.CriarElemento(QLatin1StringView(c.grupo));
    GerarForma(w, no, c, porQuantidade);
    Anexar(no, GerarLinha(w, c.Linha(lcValor), c.g));
    // The indicator has to be the last element, and the caller decides by version and content
    // whether it goes out.
    if (escreverIndicador)
        Anexar(no, GerarLinha(w, c.Linha(lcIndicador), c.g));
    return no;
}

} // namespace

TKvXmlNode* TNFeXmlWriter::GerarImposto(int i)
{
    TDetCollectionItem& item = FNFe.Det.Items(i);
    const TImposto& imposto = item.Imposto;
    const TIde& ide = FNFe.Ide;
    TKvXmlNode* no = CriarElemento(QStringLiteral("imposto"));
    Anexar(no, GerarCampo(TC::tcDe2, "M02", "vTotTrib", 1, 15, 0, imposto.vTotTrib,
                          "Valor Aproximado Total de Tributos"));

    // An ordinary document is neither a credit nor a debit note and does not record a government
    // payment receipt. It carries all the item taxes; the others need one of the types listed
    // next.
    const bool ordinario = ide.finNFe != TFinalidadeNFe::fnCredito && ide.finNFe != TFinalidadeNFe::fnDebito
        && ide.gCompraGov.tpOperGov != TtpOperGov::togRecebimentoPag;
    const bool comTributos = ordinario || ide.tpNFCredito == TtpNFCredito::tcRetorno
        || ide.tpNFCredito == TtpNFCredito::tcReducaoValores
        || ide.tpNFCredito == TtpNFCredito::tcRetornoRecusaParcial
        || ide.tpNFDebito == TtpNFDebito::tdPagamentoAntecipado || ide.tpNFDebito == TtpNFDebito::tdPerdaEmEstoque;
    if (comTributos) {
        // An advance-payment debit note that is not ordinary skips ICMS, IPI, II and ISSQN but
        // still carries PIS and COFINS.
        if (ordinario || ide.tpNFDebito != TtpNFDebito::tdPagamentoAntecipado) {
            const TISSQN& issqn = imposto.ISSQN;
            // An item is a service by its situation code or, above layout 3.00, by its service
            // list code. The small margin keeps a stored 3.00 with floating-point noise from
            // counting as a later version.
            const bool servico = issqn.cSitTrib != TISSQNcSitTrib::ISSQNcSitTribVazio
                || (FNFe.infNFe.Versao > 3.00 + 0.0001 && !issqn.cListServ.isEmpty());
            // ISSQN and ICMS exclude each other within an item. A service may still carry IPI from
            // 3.00, placed before ISSQN, and it never carries II.
            if (servico) {
                if (VersaoMinima(3.00))
                    Anexar(no, GerarIPI(i));
                Anexar(no, GerarISSQN(i));
            } else {
                Anexar(no, GerarICMS(i));
                Anexar(no, GerarIPI(i));
                Anexar(no, GerarII(i));
            }
        }
        Anexar(no, GerarPIS(i));
        Anexar(no, GerarPISST(i));
        Anexar(no, GerarCOFINS(i));
        Anexar(no, GerarCOFINSST(i));
        if (Positivo(imposto.ICMSUFDest.pICMSInterPart))
            Anexar(no, GerarICMSUFDest(i));
    }
    // This group and the next stand outside the comTributos test, so they are considered whatever
    // the purpose of the document.
    if (!imposto.ISel.CSTIS.isEmpty() && imposto.ISel.vBCIS > 0)
        Anexar(no, Gerar_ISel(imposto.ISel));
    Anexar(no, Gerar_IBSCBS(imposto.IBSCBS));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarIPI(int i)
{
    // Not const, because an empty cEnq is filled in the model further down.
    TIPI& ipi = FNFe.Det.Items(i).Imposto.IPI;
    const TIde& ide = FNFe.Ide;
    if (ide.modelo != 55 || ide.tpImp == TKvTipoImpressao::tiSimplificadoTipo2)
        return nullptr;
    const bool naoTributado = IpiNaoTributado(ipi.CST);
    if (!Opcoes().GerarTagIPIparaNaoTributado && naoTributado)
        return nullptr;
    // An IPI nobody filled still has the default-looking ipi00 with everything empty. This test
    // must stay ahead of the filling of cEnq, which would otherwise make an untouched IPI look
    // informed.
    if (ipi.cEnq.isEmpty() && ipi.CST == TCstIpi::ipi00 && ipi.vBC.EhZero() && ipi.qUnid.EhZero()
        && ipi.vUnid.EhZero() && ipi.pIPI.EhZero() && ipi.vIPI.EhZero())
        return nullptr;

    TKvXmlNode* no = CriarElemento(QStringLiteral("IPI"));
    const auto linha = [&](TKvXmlNode* pai, std::span<const campos::TCampo<TIPI>> tabela, const char* tag) {
        Anexar(pai, GerarLinha(*this, campos::Campo(tabela, tag), ipi));
    };
    if (!VersaoMinima(4.00))
        linha(no, campos::IPI(), "clEnq");
    linha(no, campos::IPI(), "CNPJProd");
    linha(no, campos::IPI(), "cSelo");
    linha(no, campos::IPI(), "qSelo");
    // The general framework code; it stays in the model so that the printout matches.
    if (ipi.cEnq.isEmpty())
        ipi.cEnq = QStringLiteral("999");
    linha(no, campos::IPI(), "cEnq");

    // A non-taxed IPI carries just its CST, so any amounts in the model are left out and the
    // function ends here.
    if (naoTributado) {
        TKvXmlNode* nt = CriarElemento(QStringLiteral("IPINT"));
        linha(nt, campos::IPITrib(), "CST");
        Anexar(no, nt);
        return no;
    }
    // As with PIS, a positive quantity or unit value selects the quantity form; if rate or base is
    // filled too, the alert is raised and those two are not written.
    const bool porQuantidade = Positivo(ipi.vUnid + ipi.qUnid);
    if (Positivo(ipi.pIPI + ipi.vBC) && porQuantidade)
        RegistrarAlerta("O07", "IPITrib", "IPI Tributável",
                        QStringLiteral("As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>"));
    TKvXmlNode* trib = CriarElemento(QStringLiteral("IPITrib"));
    // Both lists begin with the CST and end with vIPI, and their order is the order of the
    // elements in IPITrib.
    static const char* const quantidade[] = {"CST", "qUnid", "vUnid", "vIPI"};
    static const char* const aliquota[] = {"CST", "vBC", "pIPI", "vIPI"};
    for (const char* tag : porQuantidade ? std::span(quantidade) : std::span(aliquota))
        linha(trib, campos::IPITrib(), tag);
    Anexar(no, trib);
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarII(int i)
{
    const TDetCollectionItem& item = FNFe.Det.Items(i);
    const TII& ii = item.Imposto.II;
    // A CFOP starting with 3 marks an entry from abroad, and then the group is written even with
    // all amounts at zero. Trimming keeps a leading blank from hiding the digit.
    const bool importacao = item.Prod.CFOP.trimmed().startsWith(QLatin1Char('3'));
    if (!Positivo(ii.vBc) && !Positivo(ii.vDespAdu) && !Positivo(ii.vII) && !Positivo(ii.vIOF) && !importacao)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("II"));
    GerarLinhas(*this, no, campos::II(), ii, [this](double v) { return VersaoMinima(v); });
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarPIS(int i)
{
    const TContribuicao<TPIS> c{
        "PIS", campos::PIS(), 1, FNFe.Det.Items(i).Imposto.PIS, "Q05", "Grupo PIS outras operações"};
    // Any model other than 55 follows the NFC-e rule, which may leave the group out.
    return GerarContribuicao(*this, c, FNFe.Ide.modelo != 55);
}

TKvXmlNode* TNFeXmlWriter::GerarCOFINS(int i)
{
    const TContribuicao<TCOFINS> c{
        "COFINS", campos::COFINS(), 1, FNFe.Det.Items(i).Imposto.COFINS, "S05", "Grupo PIS outras operações"};
    return GerarContribuicao(*this, c, FNFe.Ide.modelo != 55);
}

TKvXmlNode* TNFeXmlWriter::GerarPISST(int i)
{
    const TPISST& st = FNFe.Det.Items(i).Imposto.PISST;
    const TContribuicao<TPISST> c{"PISST", campos::PISST(), 0, st, "R01", "Grupo PIS outras operações"};
    // The indicator needs both layout 4.00 and a stated choice; the same rule holds for COFINSST.
    return GerarContribuicaoST(*this, c, VersaoMinima(4.00) && st.indSomaPISST != TIndSomaPISST::ispNenhum);
}

TKvXmlNode* TNFeXmlWriter::GerarCOFINSST(int i)
{
    const TCOFINSST& st = FNFe.Det.Items(i).Imposto.COFINSST;
    const TContribuicao<TCOFINSST> c{
        "COFINSST", campos::COFINSST(), 0, st, "T01", "Grupo de COFINS Substituição Tributária"};
    return GerarContribuicaoST(*this, c, VersaoMinima(4.00) && st.indSomaCOFINSST != TIndSomaCOFINSST::iscNenhum);
}

TKvXmlNode* TNFeXmlWriter::GerarISSQN(int i)
{
    const TISSQN& s = FNFe.Det.Items(i).Imposto.ISSQN;
    // Nothing is written when the amounts, the municipality and the service code are all absent;
    // one of them is enough to produce the group.
    if (!Positivo(s.vBC) && !Positivo(s.vAliq) && !Positivo(s.vISSQN) && s.cMunFG < 1 && s.cListServ.isEmpty())
        return nullptr;
    const bool de310 = VersaoMinima(3.10);
    TKvXmlNode* no = CriarElemento(QStringLiteral("ISSQN"));
    const auto campo = [](const char* tag) -> const campos::TCampo<TISSQN>& {
        return campos::Campo(campos::ISSQN(), tag);
    };
    const auto linha = [&](const char* tag) { Anexar(no, GerarLinha(*this, campo(tag), s)); };
    linha("vBC");
    linha("vAliq");
    linha("vISSQN");
    linha("cMunFG");
    // The element has already been written at this point. The check only adds an alert and does
    // not remove an invalid code.
    if (!ValidarCodigoMunicipio(s.cMunFG))
        RegistrarAlerta("U05", "cMunFG", QString::fromUtf8(campo("cMunFG").descricao), cConteudoInvalido);
    // A copy of the row, because the limits change below for older layouts and the shared table
    // must keep its own.
    campos::TCampo<TISSQN> lista = campo("cListServ");
    if (!de310) {
        lista.min = 3;
        lista.max = 4;
    }
    Anexar(no, GerarLinha(*this, lista, s));
    if (Opcoes().ValidarListaServicos && !s.cListServ.isEmpty()) {
        // From 3.10 the item is written "nn.nn"; the number drops the point.
        const QString numero = de310 ? s.cListServ.mid(0, 2) + s.cListServ.mid(3, 2) : s.cListServ;
        bool ok = false;
        int item = numero.toInt(&ok);
        // Text that cannot be read as a number goes to the validation as item 0.
        if (!ok)
            item = 0;
        if (!ValidarItemListaServico(item))
            RegistrarAlerta("U06", "cListServ", QString::fromUtf8(lista.descricao), cConteudoInvalido);
    }
    // The situation code lived only in the 2.00 layouts.
    if (VersaoMinima(2.00) && !VersaoMinima(3.00))
        linha("cSitTrib");
    // Picks the rows by the version in which they start and writes them in table order, so the
    // position of a row in the table sets the position of its element.
    if (de310)
        for (const campos::TCampo<TISSQN>& c : campos::ISSQN())
            if (c.desde > 3.00)
                Anexar(no, GerarLinha(*this, c, s));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarICMSUFDest(int i)
{
    // Makes no test of its own; GerarImposto calls it only when pICMSInterPart is positive.
    const TICMSUFDest& d = FNFe.Det.Items(i).Imposto.ICMSUFDest;
    TKvXmlNode* no = CriarElemento(QStringLiteral("ICMSUFDest"));
    GerarLinhas(*this, no, campos::ICMSUFDest(), d, [this](double v) { return VersaoMinima(v); });
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarImpostoDevol(int i)
{
    const TDetCollectionItem& item = FNFe.Det.Items(i);
    TKvXmlNode* no = CriarElemento(QStringLiteral("impostoDevol"));
    // Percentage and returned IPI are both mandatory, so they go out even at zero. The inner IPI
    // element here holds only vIPIDevol and is unrelated to the group GerarIPI builds.
    Anexar(no, GerarCampo(TC::tcDe2, "U51", "pDevol", 1, 5, 1, item.pDevol, "Percentual da Mercadoria Devolvida"));
    TKvXmlNode* ipi = CriarElemento(QStringLiteral("IPI"));
    Anexar(ipi, GerarCampo(TC::tcDe2, "U61", "vIPIDevol", 1, 15, 1, item.vIPIDevol, "Valor do IPI Devolvido"));
    Anexar(no, ipi);
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarObsItem(int i)
{
    const TDetCollectionItem& item = FNFe.Det.Items(i);
    if (item.obsCont.xTexto.isEmpty() && item.obsFisco.xTexto.isEmpty())
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("obsItem"));
    const auto observacao = [&](const TobsItem& obs, const char* nome, const char* idCampo, const char* idTexto) {
        // Each observation depends on its own text, so one may go out without the other. A field
        // name without text is not written.
        if (obs.xTexto.isEmpty())
            return;
        TKvXmlNode* grupo = CriarElemento(QLatin1StringView(nome));
        grupo->SetAttribute(QStringLiteral("xCampo"), obs.xCampo);
        // The attribute keeps the name as given, and only the check uses the trimmed copy. A name
        // of 20 characters with blanks around it passes; 21 characters raise the alert, and so
        // does a name made of blanks.
        const QString campo = SemBrancosNasPontas(obs.xCampo);
        const QString descCampo = QStringLiteral("Identificação do Campo");
        if (campo.size() > cMaxXCampo)
            RegistrarAlerta(idCampo, "xCampo", descCampo, QStringLiteral("Tamanho maior que o máximo permitido"));
        else if (campo.isEmpty())
            RegistrarAlerta(idCampo, "xCampo", descCampo, QStringLiteral("Nenhum valor informado"));
        Anexar(grupo, GerarCampo(TC::tcStr, idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo"));
        Anexar(no, grupo);
    };
    observacao(item.obsCont, "obsCont", "VA03", "VA04");
    observacao(item.obsFisco, "obsFisco", "VA06", "VA07");
    return no;
}

void TNFeXmlWriter::GerarCredPresumido(const TProd& prod, std::vector<TKvXmlNode*>& lista)
{
    const TCredPresumidoCollection& creditos = prod.CredPresumido;
    // The list is output only: whatever it held is dropped. The nodes are handed back unattached,
    // in the order of the collection.
    lista.clear();
    lista.reserve(static_cast<std::size_t>(creditos.Count()));
    for (int i = 0; i < creditos.Count(); ++i) {
        const TCredPresumidoCollectionItem& c = creditos.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("gCred"));
        Anexar(no, GerarCampo(TC::tcStr, "I05h", "cCredPresumido", 8, 10, 1, c.cCredPresumido,
                              "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item"));
        Anexar(no, Taxa(*this, "I05i", "pCredPresumido", 1, c.pCredPresumido,
                        QStringLiteral("Percentual do Crédito Presumido")));
        Anexar(no, GerarCampo(TC::tcDe2, "I05j", "vCredPresumido", 1, 15, 1, c.vCredPresumido,
                              "Valor do Crédito Presumido"));
        lista.push_back(no);
    }
    // Five credits give five nodes and a single alert, since the count is checked once after the
    // loop.
    if (creditos.Count() > cMaxCredPresumido)
        RegistrarAlerta("I05g", "gCred", "Quantidade de Documento Fiscal",
                        cMaximoOcorrencias + QString::number(cMaxCredPresumido));
}

} // namespace kalvo::nfe
