// Product-specific groups of the NF-e writer, inside prod after the traceability batches: new
// vehicle, medicines, weapons and fuel (with the fuel ICMS groups of the layouts before 2.00).

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

// These limits never drop anything: the groups past them are still written, and the method only
// registers an alert.
constexpr int cMaxMed400 = 1;
constexpr int cMaxMedAntes400 = 500;
constexpr int cMaxArma = 500;
constexpr int cMaxOrigComb = 30;
constexpr int cProdANPGLP = 210203001;

// Strictly above zero, so a negative amount counts as absent just as zero does when a group
// decides whether to exist.
bool Positivo(Currency v)
{
    return v > Currency();
}

// Version test handed to GerarLinhas for tables whose rows are not chosen by layout; it accepts
// whatever number it is given.
const auto sempre = [](double) { return true; };

} // namespace

// The chassis alone decides whether the group exists: with a blank one the result is null, even if
// other vehicle fields are filled.
TKvXmlNode* TNFeXmlWriter::GerarVeicProd(const TProd& prod)
{
    const TveicProd& v = prod.veicProd;
    if (v.chassi.trimmed().isEmpty())
        return nullptr;
    const bool de200 = VersaoMinima(2.00);
    TKvXmlNode* no = CriarElemento(QStringLiteral("veicProd"));
    // The row is taken by value because its tag may be renamed below; a reference would not allow
    // that on the shared table.
    for (campos::TCampo<TveicProd> c : campos::veicProd()) {
        // A zero in desde marks a row of every layout; any other number is the first layout that
        // has it.
        if (c.desde != 0 && !VersaoMinima(c.desde))
            continue;
        // The names of the layouts before 2.00.
        if (!de200 && c.texto == &TveicProd::Cilin)
            c.tag = "CM3";
        else if (!de200 && c.texto == &TveicProd::CMT)
            c.tag = "CMKG";
        Anexar(no, GerarLinha(*this, c, v));
    }
    return no;
}

// Writes one med per item, in collection order. At 4.00 a row with a non-zero desde passes and a
// row with zero is skipped, before 4.00 it is the reverse, and vPMC passes through its own test.
std::vector<TKvXmlNode*> TNFeXmlWriter::GerarMed(const TProd& prod)
{
    std::vector<TKvXmlNode*> lista;
    const bool de400 = VersaoMinima(4.00);
    for (int i = 0; i < prod.med.Count(); ++i) {
        const TMedCollectionItem& m = prod.med.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("med"));
        // From 4.00 the ANVISA code stands in place of the batch, which vPMC follows in both.
        for (const campos::TCampo<TMedCollectionItem>& c : campos::med())
            if ((c.desde != 0) == de400 || c.valor == &TMedCollectionItem::vPMC)
                Anexar(no, GerarLinha(*this, c, m));
        lista.push_back(no);
    }
    // Two items at 4.00 exceed the limit of 1 and give two med elements plus one K01 alert; before
    // 4.00 the same two are within the 500.
    const int maximo = de400 ? cMaxMed400 : cMaxMedAntes400;
    if (prod.med.Count() > maximo)
        RegistrarAlerta("K01", "med", "Numero do item", cMaximoOcorrencias + QString::number(maximo));
    return lista;
}

// An empty collection gives an empty list, so no weapon group appears; the count is checked once,
// after all items have been built.
std::vector<TKvXmlNode*> TNFeXmlWriter::GerarArma(const TProd& prod)
{
    std::vector<TKvXmlNode*> lista;
    for (int i = 0; i < prod.arma.Count(); ++i) {
        TKvXmlNode* no = CriarElemento(QStringLiteral("arma"));
        GerarLinhas(*this, no, campos::arma(), prod.arma.Items(i), sempre);
        lista.push_back(no);
    }
    if (prod.arma.Count() > cMaxArma)
        RegistrarAlerta("L01", "arma", "Numero do item", cMaximoOcorrencias + QString::number(cMaxArma));
    return lista;
}

// Builds the fuel group in document order, which is the order of the calls here and not that of
// the field table. The tail has two forms: the current one and the ICMS groups of the old layouts.
TKvXmlNode* TNFeXmlWriter::GerarComb(const TProd& prod)
{
    const TComb& c = prod.comb;
    // Without a positive product code there is no fuel group at all, whatever else is filled in.
    if (c.cProdANP <= 0)
        return nullptr;
    const bool de200 = VersaoMinima(2.00);
    const bool de400 = VersaoMinima(4.00);
    TKvXmlNode* no = CriarElemento(QStringLiteral("comb"));
    const auto campo = [](const char* tag) -> const campos::TCampo<TComb>& {
        return campos::Campo(campos::comb(), tag);
    };
    // Looks the row up by its tag and appends at once, so moving a call moves the element in the
    // document.
    const auto linha = [&](const char* tag) { Anexar(no, GerarLinha(*this, campo(tag), c)); };
    linha("cProdANP");
    if (!de400)
        linha("pMixGN");
    if (de400) {
        linha("descANP");
        if (c.cProdANP == cProdANPGLP) {
            // A whole hundred per cent goes with two decimals and may be left out; any other
            // share is required with four.
            for (const char* tag : {"pGLP", "pGNn", "pGNi"}) {
                // A copy, because the format and occurrence changes below hold for this one value
                // and must not reach the shared table row.
                campos::TCampo<TComb> p = campo(tag);
                if (c.*p.valor == Currency::FromInt(100)) {
                    p.formato = campos::TFormato::Dec2;
                    p.ocorrencias = 0;
                }
                Anexar(no, GerarLinha(*this, p, c));
            }
            linha("vPart");
        }
    }
    // The trimmed text is passed in explicitly, so surrounding blanks do not reach the document; a
    // blank CODIF leaves the element out.
    if (!c.CODIF.trimmed().isEmpty())
        Anexar(no, GerarLinha(*this, campo("CODIF"), c.CODIF.trimmed()));
    // Tests for non-zero rather than positive, unlike the amounts below.
    if (!c.qTemp.EhZero())
        linha("qTemp");

    // True when none of the eight old ICMS amounts is positive. One positive amount, such as vICMS
    // = 10 with the rest zero, makes it false.
    const bool semICMSAntigo = !Positivo(c.ICMS.vBCICMS) && !Positivo(c.ICMS.vICMS) && !Positivo(c.ICMS.vBCICMSST)
        && !Positivo(c.ICMS.vICMSST) && !Positivo(c.ICMSInter.vBCICMSSTDest) && !Positivo(c.ICMSInter.vICMSSTDest)
        && !Positivo(c.ICMSCons.vBCICMSSTCons) && !Positivo(c.ICMSCons.vICMSSTCons);
    // Layouts from 2.00 on always come here. An older layout does so only when it has no old ICMS
    // amounts to write; otherwise it takes the other branch.
    if (de200 || semICMSAntigo) {
        linha("UFCons");
        // The alert comes after UFCons has been appended, so an invalid state is reported but
        // still written.
        if (!ValidarSiglaUF(c.UFcons))
            RegistrarAlerta("L120", "UFcons", QString::fromUtf8(campo("UFCons").descricao), cConteudoInvalido);
        Anexar(no, GerarCIDE(prod));
        // The nozzle number is tested here because GerarEncerrante has no test of its own and
        // always builds its element.
        if (c.encerrante.nBico > 0)
            Anexar(no, GerarEncerrante(prod));
        linha("pBio");
        for (TKvXmlNode* orig : GerarOrigComb(prod))
            Anexar(no, orig);
    } else {
        // Only a layout before 2.00 with at least one positive ICMS amount gets here. UFCons,
        // encerrante, pBio and origComb are not written in this form.
        Anexar(no, GerarCIDE(prod));
        Anexar(no, GerarICMSComb(prod));
        Anexar(no, GerarICMSInter(prod));
        Anexar(no, GerarICMSCons(prod));
    }
    return no;
}

// One positive value among the three is enough to create the group, and then the whole table is
// handed over, zero values included.
TKvXmlNode* TNFeXmlWriter::GerarCIDE(const TProd& prod)
{
    const TCIDE& c = prod.comb.CIDE;
    if (!Positivo(c.qBCProd) && !Positivo(c.vAliqProd) && !Positivo(c.vCIDE))
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("CIDE"));
    GerarLinhas(*this, no, campos::CIDE(), c, sempre);
    return no;
}

// Always returns an element; GerarComb calls it only when nBico is above zero.
TKvXmlNode* TNFeXmlWriter::GerarEncerrante(const TProd& prod)
{
    const Tencerrante& e = prod.comb.encerrante;
    TKvXmlNode* no = CriarElemento(QStringLiteral("encerrante"));
    GerarLinhas(*this, no, campos::encerrante(), e, sempre);
    return no;
}

// One origComb per origin, in collection order; GerarComb appends them after pBio.
std::vector<TKvXmlNode*> TNFeXmlWriter::GerarOrigComb(const TProd& prod)
{
    std::vector<TKvXmlNode*> lista;
    const TorigCombCollection& origens = prod.comb.origComb;
    for (int i = 0; i < origens.Count(); ++i) {
        TKvXmlNode* no = CriarElemento(QStringLiteral("origComb"));
        GerarLinhas(*this, no, campos::origComb(), origens.Items(i), sempre);
        lista.push_back(no);
    }
    if (origens.Count() > cMaxOrigComb)
        RegistrarAlerta("LA18", "origComb", QString(), cMaximoOcorrencias + QString::number(cMaxOrigComb));
    return lista;
}

// Has no test of its own amounts. If only vICMSSTDest is positive, GerarComb still takes the old
// form and this group is built too.
TKvXmlNode* TNFeXmlWriter::GerarICMSComb(const TProd& prod)
{
    const TICMSComb& c = prod.comb.ICMS;
    TKvXmlNode* no = CriarElemento(QStringLiteral("ICMSComb"));
    GerarLinhas(*this, no, campos::ICMSComb(), c, sempre);
    return no;
}

// Null unless at least one of the two destination amounts is positive.
TKvXmlNode* TNFeXmlWriter::GerarICMSInter(const TProd& prod)
{
    const TICMSInter& c = prod.comb.ICMSInter;
    if (!Positivo(c.vBCICMSSTDest) && !Positivo(c.vICMSSTDest))
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("ICMSInter"));
    GerarLinhas(*this, no, campos::ICMSInter(), c, sempre);
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarICMSCons(const TProd& prod)
{
    const TICMSCons& c = prod.comb.ICMSCons;
    // Here a filled state also keeps the group alive. It does not open the old form by itself,
    // though: GerarComb looks only at amounts, so a lone UFcons counts only when another amount
    // has led here.
    if (!Positivo(c.vBCICMSSTCons) && !Positivo(c.vICMSSTCons) && c.UFcons.trimmed().isEmpty())
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("ICMSCons"));
    GerarLinhas(*this, no, campos::ICMSCons(), c, sempre);
    // Checked whenever the group exists, so amounts without a valid state raise the alert as well.
    if (!ValidarSiglaUF(c.UFcons))
        RegistrarAlerta("L120", "UFcons", QString::fromUtf8(campos::Campo(campos::ICMSCons(), "UFCons").descricao),
                        cConteudoInvalido);
    return no;
}

} // namespace kalvo::nfe
