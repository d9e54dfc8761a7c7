// The tax-reform groups written and read back through their rows: every row of every table
// gets a value of its own, the writer writes the group, the reader reads the text back. An
// element without a row, a row the reader leaves out, a group nobody compares and a row that no
// case writes all fail.

#include "NFeDeTeste.h"

#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCamposReforma.h"
#include "nfe/model/KvNFeXmlReader.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace kalvo::nfe {
namespace {

using campos::TCampoRTC;
using TNo = const TKvXmlNode*;

// Serves as the reference text for elements that are compared by hand instead of through a table
// row: the earlier document of a purchase and the keys of a prepayment. A second, different key is
// derived from it further down by replacing its first two digits.
const QString cChave = QStringLiteral("35261211222333000181550010000012341123456780");

// A code other than the default for each enumeration row; the CST is each case's.
const std::pair<const char*, const char*> CodigosDeAmostra[] = {
    {"indDoacao", "1"},        {"tpALCZFMCBS", "2"},      {"CSTReg", "200"},  {"cCredPres", "07"},
    {"competApur", "2026-11"}, {"tpCredPresIBSZFM", "3"}, {"tpEnteGov", "4"}, {"tpOperGov", "3"},
};

// Values of their own, a quarter apart: exact in binary and in the text at 2 or 4 decimals.
struct Preenchedor {
    // Keeps counting from one table to the next for as long as the instance lives, so two decimal
    // rows never get the same number, and neither do two integer rows. A writer or reader that
    // swaps two such fields therefore shows up as a mismatch. The values depend on the order of
    // the calls, so no check may rely on a fixed one.
    int k = 0;
    template <class T>
    void operator()(std::span<const TCampoRTC<T>> tabela, T& g)
    {
        // The kind of a row is told by which member pointer is set, tried in the order decimal,
        // integer, text. A row with none of them is an enumeration and goes through its pair of
        // conversion functions.
        for (const TCampoRTC<T>& c : tabela) {
            ++k;
            // The fifth row seen gets 1.25 if decimal, 5 if integer and, if it is text with a max
            // of 3, "005".
            if (c.decimal)
                g.*c.decimal = k * 0.25;
            else if (c.inteiro)
                g.*c.inteiro = k;
            else if (c.texto)
                g.*c.texto = QString::number(k).rightJustified(c.max, QLatin1Char('0'));
            else if (std::strcmp(c.tag, "CST") != 0) {
                // An enumeration row needs an entry in CodigosDeAmostra under the same tag.
                // Without one the assertion fails and leaves this call, so the remaining rows of
                // the table stay unfilled while the caller carries on.
                const auto* amostra = std::find_if(std::begin(CodigosDeAmostra), std::end(CodigosDeAmostra),
                                                   [&](const auto& a) { return std::strcmp(a.first, c.tag) == 0; });
                ASSERT_NE(amostra, std::end(CodigosDeAmostra)) << "sem codigo de amostra: " << c.tag;
                c.codigo.deCodigo(g, QString::fromLatin1(amostra->second));
                // Converting back proves that the sample code was really taken. If it fell back to
                // the default, the round trip would later compare one default with another and
                // prove nothing.
                ASSERT_EQ(c.codigo.paraCodigo(g), QString::fromLatin1(amostra->second)) << c.tag;
            }
        }
    }
};

bool TemElementos(TNo no)
{
    // Only direct children count, and text nodes do not, so an element holding just a value is a
    // leaf, and so is an empty one.
    for (const TKvXmlNode* f : no->Childrens())
        if (f->NodeType() == TKvXmlNodeType::ntElement)
            return true;
    return false;
}

// The descendant along "a/b/c", or none.
TNo No(TNo raiz, const char* caminho)
{
    // Once a step is missing the node stays null through the remaining steps, so
    // "gIBSCBS/gCBS/gRed" gives null when gCBS itself is absent. A null start gives null as well.
    // Names are matched whatever their namespace.
    TNo no = raiz;
    for (const QString& nome : QString::fromLatin1(caminho).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        no = no ? no->Childrens().FindAnyNs(nome) : nullptr;
    return no;
}

// What the cases wrote and compared, across all of them.
struct Conferencia {
    // The key is the address of the table's first row, so a table used in several places, such as
    // gDif, gathers its tags in one set. This needs each function in campos to return the same
    // storage on every call.
    std::map<const void*, QSet<QString>> escritas; // tags written, by table
    // Kept by node and not by name, because groups with equal names occur under different parents
    // and each has to be compared in its own place.
    QSet<TNo> conferidos;

    // The leaf elements of `no` have rows of `tabela` and came back; sub-groups and the
    // repeated elements of `listas` are compared elsewhere. Nothing to do without the group.
    template <class T>
    void operator()(TNo no, std::span<const TCampoRTC<T>> tabela, const T& ida, const T& volta,
                    std::initializer_list<const char*> listas = {})
    {
        // A group that was not written is no failure at this point. The written text drives the
        // comparison, so a group that was written but lost by the reader still gets here and fails
        // on its values.
        if (!no)
            return;
        // Marked before the values are looked at, so a group with a mismatch is reported for that
        // mismatch alone and not also as never compared.
        conferidos.insert(no);
        for (const TKvXmlNode* f : no->Childrens()) {
            if (f->NodeType() != TKvXmlNodeType::ntElement || TemElementos(f))
                continue;
            const QString tag = f->LocalName();
            if (std::any_of(listas.begin(), listas.end(), [&](const char* l) { return tag == QLatin1String(l); }))
                continue;
            const std::string onde = (no->LocalName() + QLatin1Char('/') + tag).toStdString();
            const auto c = std::find_if(tabela.begin(), tabela.end(),
                                        [&](const TCampoRTC<T>& r) { return tag == QLatin1String(r.tag); });
            if (c == tabela.end()) {
                // Reports without stopping, so the remaining elements of the group are still
                // compared.
                ADD_FAILURE() << "elemento sem linha na tabela: " << onde;
                continue;
            }
            // Recorded from the element found in the text, not from the filled struct. A row the
            // writer leaves out is therefore missing here and is caught by the loop at the end of
            // the test.
            escritas[tabela.data()].insert(tag);
            // The row's own member pointer picks the field in both structs. Decimals are compared
            // with no tolerance, which works because multiples of 0.25 survive the trip through
            // text unchanged.
            if (c->decimal)
                EXPECT_EQ(volta.*c->decimal, ida.*c->decimal) << onde;
            else if (c->inteiro)
                EXPECT_EQ(volta.*c->inteiro, ida.*c->inteiro) << onde;
            else if (c->texto)
                EXPECT_EQ(volta.*c->texto, ida.*c->texto) << onde;
            else
                EXPECT_EQ(c->codigo.paraCodigo(volta), c->codigo.paraCodigo(ida)) << onde;
        }
    }

    // Every group under `raiz` with elements of its own was compared, but those of `fora`.
    void TodoGrupoConferido(TNo raiz, std::initializer_list<const char*> fora = {})
    {
        // Goes down first, so inner groups are checked before the one that holds them. A name in
        // fora drops that group together with everything below it.
        for (const TKvXmlNode* f : raiz->Childrens())
            if (f->NodeType() == TKvXmlNodeType::ntElement && TemElementos(f)
                && std::none_of(fora.begin(), fora.end(),
                                [&](const char* n) { return f->LocalName() == QLatin1String(n); }))
                TodoGrupoConferido(f, fora);
        bool folhas = false;
        for (const TKvXmlNode* f : raiz->Childrens())
            folhas = folhas || (f->NodeType() == TKvXmlNodeType::ntElement && !TemElementos(f));
        // A group that holds nothing but sub-groups needs no comparison of its own. ConferirIBSCBS
        // never compares gIBSMonoAdRem itself, for example, so a value written directly inside it
        // would be reported here.
        if (folhas) {
            EXPECT_TRUE(conferidos.contains(raiz)) << "grupo sem conferencia: " << raiz->LocalName().toStdString();
        }
    }
};

// A writer and a reader for one case; each written group is read back from its text.
struct Ida {
    teste::Escritor e{false};
    // Declared before r because r is built with its address; this order also makes it outlive the
    // reader.
    TNFe lida;
    TNFeXmlReader r{&lida};
    // Owns the parsed documents. The nodes handed out by Texto point into them and are valid only
    // while this Ida lives. Holding them through unique_ptr keeps each document at its address
    // when the vector grows.
    std::vector<std::unique_ptr<TKvXmlDocument>> textos;

    // Turns the written node into text and parses it again, so the reader works on what the text
    // really says and not on the nodes the writer built. If the writer returned nothing, the
    // failure is recorded and null goes back to the caller.
    TNo Texto(TKvXmlNode* escrito)
    {
        EXPECT_NE(escrito, nullptr);
        if (!escrito)
            return nullptr;
        textos.push_back(std::make_unique<TKvXmlDocument>());
        textos.back()->LoadFromXml(escrito->OuterXml());
        return textos.back()->Root();
    }
};

void PreencherIBSCBS(Preenchedor& p, TIBSCBS& g)
{
    // Fills the groups without regard to which of them a case will write. The case then sets the
    // CST, which the filler leaves alone, and clears what must not appear.
    p(campos::IBSCBS(), g);
    TgIBSCBS& v = g.gIBSCBS;
    p(campos::gIBSCBS(), v);
    p(campos::gIBSUF(), v.gIBSUF);
    p(campos::gIBSMun(), v.gIBSMun);
    p(campos::gCBS(), v.gCBS);
    // Three owners share one table, but the counter runs on between them, so the UF, Mun and CBS
    // copies hold different numbers. A reader that stored one in the place of another would fail.
    for (TgDif* d : {&v.gIBSUF.gDif, &v.gIBSMun.gDif, &v.gCBS.gDif})
        p(campos::gDif(), *d);
    for (TgDevTrib* d : {&v.gIBSUF.gDevTrib, &v.gIBSMun.gDevTrib, &v.gCBS.gDevTrib})
        p(campos::gDevTrib(), *d);
    for (TgRed* r : {&v.gIBSUF.gRed, &v.gIBSMun.gRed, &v.gCBS.gRed})
        p(campos::gRed(), *r);
    p(campos::gALCZFMCBS(), v.gCBS.gALCZFMCBS);
    p(campos::gTribRegular(), v.gTribRegular);
    p(campos::gTribCompraGov(), v.gTribCompraGov);
    TgIBSCBSMono& m = g.gIBSCBSMono;
    p(campos::gIBSCBSMono(), m);
    p(campos::gMonoPadraoIBSQtde(), m.gIBSMonoAdRem.gMonoPadrao);
    p(campos::gMonoRetenIBSQtde(), m.gIBSMonoAdRem.gMonoReten);
    p(campos::gMonoRetIBS(), m.gIBSMonoAdRem.gMonoRet);
    p(campos::gpBioDiferencaIBS(), m.gIBSMonoAdRem.gpBioDiferenca);
    // The groups on value have Aliq tables where those on quantity have Qtde ones, while gMonoRet
    // uses a single table for both. No biofuel difference is filled for the groups on value.
    p(campos::gMonoPadraoIBSAliq(), m.gIBSMonoAdValorem.gMonoPadrao);
    p(campos::gMonoRetenIBSAliq(), m.gIBSMonoAdValorem.gMonoReten);
    p(campos::gMonoRetIBS(), m.gIBSMonoAdValorem.gMonoRet);
    p(campos::gMonoPadraoCBSQtde(), m.gCBSMonoAdRem.gMonoPadrao);
    p(campos::gMonoRetenCBSQtde(), m.gCBSMonoAdRem.gMonoReten);
    p(campos::gMonoRetCBS(), m.gCBSMonoAdRem.gMonoRet);
    p(campos::gpBioDiferencaCBS(), m.gCBSMonoAdRem.gpBioDiferenca);
    p(campos::gMonoPadraoCBSAliq(), m.gCBSMonoAdValorem.gMonoPadrao);
    p(campos::gMonoRetenCBSAliq(), m.gCBSMonoAdValorem.gMonoReten);
    p(campos::gMonoRetCBS(), m.gCBSMonoAdValorem.gMonoRet);
    p(campos::gTransfCred(), g.gTransfCred);
    p(campos::gAjusteCompet(), g.gAjusteCompet);
    p(campos::gEstornoCred(), g.gEstornoCred);
    p(campos::gCredPresOper(), g.gCredPresOper);
    // Both credits use the same table and get different values, so exchanging the IBS and CBS ones
    // is noticed.
    p(campos::gIBSCBSCredPres(), g.gCredPresOper.gIBSCredPres);
    p(campos::gIBSCBSCredPres(), g.gCredPresOper.gCBSCredPres);
    p(campos::gCredPresIBSZFM(), g.gCredPresIBSZFM);
}

// Whatever groups of the item's IBSCBS were written; the absent ones are skipped.
void ConferirIBSCBS(Conferencia& c, TNo raiz, const TIBSCBS& ida, const TIBSCBS& volta)
{
    // Compares only the values directly under the root; the sub-groups follow one by one, each by
    // its path.
    c(raiz, campos::IBSCBS(), ida, volta);
    const TgIBSCBS& a = ida.gIBSCBS;
    const TgIBSCBS& b = volta.gIBSCBS;
    c(No(raiz, "gIBSCBS"), campos::gIBSCBS(), a, b);
    c(No(raiz, "gIBSCBS/gIBSUF"), campos::gIBSUF(), a.gIBSUF, b.gIBSUF);
    c(No(raiz, "gIBSCBS/gIBSMun"), campos::gIBSMun(), a.gIBSMun, b.gIBSMun);
    c(No(raiz, "gIBSCBS/gCBS"), campos::gCBS(), a.gCBS, b.gCBS);
    // Because the three places share a table, a row counts as written as soon as one of them
    // writes it.
    c(No(raiz, "gIBSCBS/gIBSUF/gDif"), campos::gDif(), a.gIBSUF.gDif, b.gIBSUF.gDif);
    c(No(raiz, "gIBSCBS/gIBSMun/gDif"), campos::gDif(), a.gIBSMun.gDif, b.gIBSMun.gDif);
    c(No(raiz, "gIBSCBS/gCBS/gDif"), campos::gDif(), a.gCBS.gDif, b.gCBS.gDif);
    c(No(raiz, "gIBSCBS/gIBSUF/gDevTrib"), campos::gDevTrib(), a.gIBSUF.gDevTrib, b.gIBSUF.gDevTrib);
    c(No(raiz, "gIBSCBS/gIBSMun/gDevTrib"), campos::gDevTrib(), a.gIBSMun.gDevTrib, b.gIBSMun.gDevTrib);
    c(No(raiz, "gIBSCBS/gCBS/gDevTrib"), campos::gDevTrib(), a.gCBS.gDevTrib, b.gCBS.gDevTrib);
    c(No(raiz, "gIBSCBS/gIBSUF/gRed"), campos::gRed(), a.gIBSUF.gRed, b.gIBSUF.gRed);
    c(No(raiz, "gIBSCBS/gIBSMun/gRed"), campos::gRed(), a.gIBSMun.gRed, b.gIBSMun.gRed);
    c(No(raiz, "gIBSCBS/gCBS/gRed"), campos::gRed(), a.gCBS.gRed, b.gCBS.gRed);
    c(No(raiz, "gIBSCBS/gCBS/gALCZFMCBS"), campos::gALCZFMCBS(), a.gCBS.gALCZFMCBS, b.gCBS.gALCZFMCBS);
    c(No(raiz, "gIBSCBS/gTribRegular"), campos::gTribRegular(), a.gTribRegular, b.gTribRegular);
    c(No(raiz, "gIBSCBS/gTribCompraGov"), campos::gTribCompraGov(), a.gTribCompraGov, b.gTribCompraGov);

    const TgIBSCBSMono& m = ida.gIBSCBSMono;
    const TgIBSCBSMono& n = volta.gIBSCBSMono;
    c(No(raiz, "gIBSCBSMono"), campos::gIBSCBSMono(), m, n);
    // In the single-phase cases one side of each tax has been emptied by NadaMono. The two cases
    // use opposite sides, so together they reach the paths on quantity and on value for both
    // taxes.
    c(No(raiz, "gIBSCBSMono/gIBSMonoAdRem/gMonoPadrao"), campos::gMonoPadraoIBSQtde(), m.gIBSMonoAdRem.gMonoPadrao,
      n.gIBSMonoAdRem.gMonoPadrao);
    c(No(raiz, "gIBSCBSMono/gIBSMonoAdRem/gMonoReten"), campos::gMonoRetenIBSQtde(), m.gIBSMonoAdRem.gMonoReten,
      n.gIBSMonoAdRem.gMonoReten);
    c(No(raiz, "gIBSCBSMono/gIBSMonoAdRem/gMonoRet"), campos::gMonoRetIBS(), m.gIBSMonoAdRem.gMonoRet,
      n.gIBSMonoAdRem.gMonoRet);
    c(No(raiz, "gIBSCBSMono/gIBSMonoAdRem/gpBioDiferenca"), campos::gpBioDiferencaIBS(), m.gIBSMonoAdRem.gpBioDiferenca,
      n.gIBSMonoAdRem.gpBioDiferenca);
    c(No(raiz, "gIBSCBSMono/gIBSMonoAdValorem/gMonoPadrao"), campos::gMonoPadraoIBSAliq(),
      m.gIBSMonoAdValorem.gMonoPadrao, n.gIBSMonoAdValorem.gMonoPadrao);
    c(No(raiz, "gIBSCBSMono/gIBSMonoAdValorem/gMonoReten"), campos::gMonoRetenIBSAliq(), m.gIBSMonoAdValorem.gMonoReten,
      n.gIBSMonoAdValorem.gMonoReten);
    c(No(raiz, "gIBSCBSMono/gIBSMonoAdValorem/gMonoRet"), campos::gMonoRetIBS(), m.gIBSMonoAdValorem.gMonoRet,
      n.gIBSMonoAdValorem.gMonoRet);
    c(No(raiz, "gIBSCBSMono/gCBSMonoAdRem/gMonoPadrao"), campos::gMonoPadraoCBSQtde(), m.gCBSMonoAdRem.gMonoPadrao,
      n.gCBSMonoAdRem.gMonoPadrao);
    c(No(raiz, "gIBSCBSMono/gCBSMonoAdRem/gMonoReten"), campos::gMonoRetenCBSQtde(), m.gCBSMonoAdRem.gMonoReten,
      n.gCBSMonoAdRem.gMonoReten);
    c(No(raiz, "gIBSCBSMono/gCBSMonoAdRem/gMonoRet"), campos::gMonoRetCBS(), m.gCBSMonoAdRem.gMonoRet,
      n.gCBSMonoAdRem.gMonoRet);
    c(No(raiz, "gIBSCBSMono/gCBSMonoAdRem/gpBioDiferenca"), campos::gpBioDiferencaCBS(), m.gCBSMonoAdRem.gpBioDiferenca,
      n.gCBSMonoAdRem.gpBioDiferenca);
    c(No(raiz, "gIBSCBSMono/gCBSMonoAdValorem/gMonoPadrao"), campos::gMonoPadraoCBSAliq(),
      m.gCBSMonoAdValorem.gMonoPadrao, n.gCBSMonoAdValorem.gMonoPadrao);
    c(No(raiz, "gIBSCBSMono/gCBSMonoAdValorem/gMonoReten"), campos::gMonoRetenCBSAliq(), m.gCBSMonoAdValorem.gMonoReten,
      n.gCBSMonoAdValorem.gMonoReten);
    c(No(raiz, "gIBSCBSMono/gCBSMonoAdValorem/gMonoRet"), campos::gMonoRetCBS(), m.gCBSMonoAdValorem.gMonoRet,
      n.gCBSMonoAdValorem.gMonoRet);

    // From here on the groups hang directly from the root, beside gIBSCBS and gIBSCBSMono.
    c(No(raiz, "gTransfCred"), campos::gTransfCred(), ida.gTransfCred, volta.gTransfCred);
    c(No(raiz, "gAjusteCompet"), campos::gAjusteCompet(), ida.gAjusteCompet, volta.gAjusteCompet);
    c(No(raiz, "gEstornoCred"), campos::gEstornoCred(), ida.gEstornoCred, volta.gEstornoCred);
    c(No(raiz, "gCredPresOper"), campos::gCredPresOper(), ida.gCredPresOper, volta.gCredPresOper);
    c(No(raiz, "gCredPresOper/gIBSCredPres"), campos::gIBSCBSCredPres(), ida.gCredPresOper.gIBSCredPres,
      volta.gCredPresOper.gIBSCredPres);
    c(No(raiz, "gCredPresOper/gCBSCredPres"), campos::gIBSCBSCredPres(), ida.gCredPresOper.gCBSCredPres,
      volta.gCredPresOper.gCBSCredPres);
    c(No(raiz, "gCredPresIBSZFM"), campos::gCredPresIBSZFM(), ida.gCredPresIBSZFM, volta.gCredPresIBSZFM);
}

// Nothing for the one path of the single-phase groups.
void NadaMono(TgIBSCBSMono& m, bool ibsPorQuantidade, bool cbsPorQuantidade)
{
    // A true flag keeps the group on quantity (AdRem) and resets the one on value (AdValorem);
    // false does the opposite. With true for IBS and false for CBS, gIBSMonoAdRem and
    // gCBSMonoAdValorem keep their values.
    if (ibsPorQuantidade)
        m.gIBSMonoAdValorem = {};
    else
        m.gIBSMonoAdRem = {};
    if (cbsPorQuantidade)
        m.gCBSMonoAdValorem = {};
    else
        m.gCBSMonoAdRem = {};
}

struct CasoIBSCBS {
    const char* nome;
    TModelosDFe modelo;
    // Has to be set after the filling and before the writing, since the filler skips the CST row.
    TCSTIBSCBS cst;
    // A plain function pointer, so the lambdas in the list cannot capture. It runs last before the
    // writer and may undo filled values.
    void (*ajustar)(TIBSCBS&);
};

// One case per path of the writer: the CST and the model choose the group, the values choose
// the sub-groups.
const CasoIBSCBS CasosIBSCBS[] = {
    {"valores, tributacao regular, compra governamental e credito presumido", TModelosDFe::mdfNFe, TCSTIBSCBS::cst000,
     [](TIBSCBS& g) { g.gCredPresOper.gIBSCredPres.vCredPresCondSus = 0; }},
    {"transferencia de credito", TModelosDFe::mdfNFe, TCSTIBSCBS::cst800, [](TIBSCBS&) {}},
    {"ajuste de competencia e zona franca", TModelosDFe::mdfNFe, TCSTIBSCBS::cst811,
     [](TIBSCBS& g) { g.gCredPresOper.cCredPres = TcCredPres::cpNenhum; }},
    // The groups on value write a biofuel difference that the reader leaves out: none here.
    {"monofasia IBS por quantidade, CBS por valor", TModelosDFe::mdfNFe, TCSTIBSCBS::cst620,
     [](TIBSCBS& g) {
         NadaMono(g.gIBSCBSMono, true, false);
         g.gIBSCBSMono.gCBSMonoAdValorem.gpBioDiferenca = {};
     }},
    {"monofasia IBS por valor, CBS por quantidade", TModelosDFe::mdfNFe, TCSTIBSCBS::cst620,
     [](TIBSCBS& g) {
         // The mirror of the case above. Dropping either one would leave the rows of two
         // single-phase paths unwritten, and the final check would fail.
         NadaMono(g.gIBSCBSMono, false, true);
         g.gIBSCBSMono.gIBSMonoAdValorem.gpBioDiferenca = {};
     }},
    {"variante imobiliaria", TModelosDFe::mdfNFeABI, TCSTIBSCBS::cst200, [](TIBSCBS&) {}},
};

// The tables and the tags written by some case.
struct Tabela {
    const char* nome;
    // The same address that Conferencia uses as its key. It is untyped because the tables belong
    // to different structs and must fit in one array.
    const void* dados;
    std::vector<const char*> tags;
};

template <class T>
Tabela Entrada(const char* nome, std::span<const TCampoRTC<T>> t)
{
    // The struct type is deduced from the span and disappears from the result; just the address
    // and the tags are kept. The tags are the rows' own pointers, not copies.
    Tabela r{nome, t.data(), {}};
    for (const TCampoRTC<T>& c : t)
        r.tags.push_back(c.tag);
    return r;
}

TEST(NFeIdaEVoltaReforma, CadaLinhaDeCadaTabelaVaiEVolta)
{
    // Shared by all the blocks of this test, since no single case writes every row and the closing
    // check looks at their sum.
    Conferencia conf;

    for (const CasoIBSCBS& caso : CasosIBSCBS) {
        SCOPED_TRACE(caso.nome);
        Ida ida;
        TDFeRTCXmlWriter& w = ida.e.w;
        // Must precede the Gerar calls, because the model has a part in choosing the group to be
        // written.
        w.IniciarDocumento(caso.modelo, TtpNFDebito::tdNenhum);
        Preenchedor p;

        // The government purchase comes first: the items' groups read it.
        TgCompraGov gov;
        p(campos::gCompraGov(), gov);
        gov.refDFeAnt.New().refDFeChave = cChave;
        TNo noGov = ida.Texto(w.Gerar_gCompraGov(gov));
        TgCompraGov govLido;
        ida.r.Ler_gCompraGov(noGov, govLido);
        // The repeated refDFeAnt element has no row in this table, so it is named as a list to
        // keep conf from reporting it, and its key is compared separately below.
        conf(noGov, campos::gCompraGov(), gov, govLido, {"refDFeAnt"});
        // Stops the test before Items(0) is asked of an empty list.
        ASSERT_EQ(govLido.refDFeAnt.Count(), 1);
        EXPECT_EQ(govLido.refDFeAnt.Items(0).refDFeChave, cChave);

        TIBSCBS g;
        PreencherIBSCBS(p, g);
        g.CST = caso.cst;
        // Comes after the filling and the CST, so that a change such as setting vCredPresCondSus
        // to 0 is what the writer sees.
        caso.ajustar(g);
        TNo raiz = ida.Texto(w.Gerar_IBSCBS(g));
        // The checks that follow walk the node's children, so a null root has to end the test
        // here.
        ASSERT_NE(raiz, nullptr);
        TIBSCBS lido;
        ida.r.Ler_IBSCBS(raiz, lido);
        ConferirIBSCBS(conf, raiz, g, lido);
        // Only meaningful after the comparisons, since it asks whether each group with values of
        // its own was among them.
        conf.TodoGrupoConferido(raiz);
    }

    // The item's other groups, the linked payments and the totals, in one NF-e.
    {
        Ida ida;
        TDFeRTCXmlWriter& w = ida.e.w;
        w.IniciarDocumento(TModelosDFe::mdfNFe, TtpNFDebito::tdNenhum);
        Preenchedor p;

        TgIS is;
        p(campos::IS(), is);
        TNo noIS = ida.Texto(w.Gerar_ISel(is));
        TgIS isLido;
        ida.r.Ler_ISel(noIS, isLido);
        conf(noIS, campos::IS(), is, isLido);
        conf.TodoGrupoConferido(noIS);

        TDFeReferenciado ref;
        p(campos::DFeReferenciado(), ref);
        TNo noRef = ida.Texto(w.Gerar_DFeReferenciado(ref));
        TDFeReferenciado refLido;
        ida.r.Ler_DFeReferenciado(noRef, refLido);
        conf(noRef, campos::DFeReferenciado(), ref, refLido);

        TpgtoVinc vinc;
        for (int i = 1; i <= 2; ++i) {
            TpgtoCollectionItem& pg = vinc.pgto.New();
            p(campos::pgto(), pg);
            // Set after the table has filled the payment, so the two have a known order: 1 with
            // TX1, then 2 with TX2. A reader that reverses or repeats them fails below.
            pg.nPag = i;
            pg.idTransacao = QStringLiteral("TX%1").arg(i);
        }
        // The names of the group and of its repeated element are given by the caller; the search
        // for "pgto" below has to use the same name.
        TNo noVinc = ida.Texto(w.Gerar_pgtoVinc(vinc, QStringLiteral("gPgtoVinc"), QStringLiteral("pgto")));
        TpgtoVinc vincLido;
        ida.r.Ler_pgtoVinc(noVinc, vincLido);
        ASSERT_EQ(vincLido.pgto.Count(), 2);
        // The nodes are paired by position with both the written and the read payments, so order
        // is part of what is tested.
        const auto pagamentos = noVinc->Childrens().FindAllAnyNs(QStringLiteral("pgto"));
        for (int i = 0; i < 2; ++i) {
            conf(pagamentos[std::size_t(i)], campos::pgto(), vinc.pgto.Items(i), vincLido.pgto.Items(i));
            EXPECT_EQ(vincLido.pgto.Items(i).nPag, i + 1);
            EXPECT_EQ(vincLido.pgto.Items(i).idTransacao, vinc.pgto.Items(i).idTransacao);
        }
        conf.TodoGrupoConferido(noVinc);

        // The totals through the whole document: an item whose IBSCBS calls for them.
        TNFe& nfe = ida.e.nfe;
        TDetCollectionItem& item = teste::NovoItem(nfe, 1);
        item.Imposto.IBSCBS.CST = TCSTIBSCBS::cst000;
        item.Imposto.IBSCBS.cClassTrib = QStringLiteral("000001");
        TTotal& t = nfe.Total;
        p(campos::TotalRTC(), t);
        // A reference, as is tot below: the values must land in the nfe that is about to be
        // written, and a copy would leave it with empty totals.
        TISTot& isTot = t.ISTot;
        p(campos::ISTot(), isTot);
        TIBSCBSTot& tot = t.IBSCBSTot;
        p(campos::IBSCBSTot(), tot);
        p(campos::gIBSTot(), tot.gIBS);
        p(campos::gIBSUFTot(), tot.gIBS.gIBSUFTot);
        p(campos::gIBSMunTot(), tot.gIBS.gIBSMunTot);
        p(campos::gCBSTot(), tot.gCBS);
        p(campos::gMonoTot(), tot.gMono);
        p(campos::gEstornoCred(), tot.gEstornoCred);
        TKvXmlDocument doc;
        doc.LoadFromXml(ida.e.Xml());
        // The reader gets its text from the same document whose nodes drive the comparison, so
        // both sides speak of one XML. LerXml fills ida.lida, the TNFe that the reader was built
        // with.
        ida.r.Arquivo = doc.Xml();
        ASSERT_TRUE(ida.r.LerXml());
        // The path starts below the root element, so the root's own name is not part of it.
        TNo total = No(doc.Root(), "infNFe/total");
        ASSERT_NE(total, nullptr);
        const TTotal& v = ida.lida.Total;
        conf(total, campos::TotalRTC(), t, v);
        // The struct type is deduced from the table and from both values, and the three must agree
        // exactly. The cast gives the read side the type TISTot, as the typed references below do
        // for IBSCBSTot.
        conf(No(total, "ISTot"), campos::ISTot(), isTot, static_cast<const TISTot&>(v.ISTot));
        const TIBSCBSTot& a = t.IBSCBSTot;
        const TIBSCBSTot& b = v.IBSCBSTot;
        conf(No(total, "IBSCBSTot"), campos::IBSCBSTot(), a, b);
        conf(No(total, "IBSCBSTot/gIBS"), campos::gIBSTot(), a.gIBS, b.gIBS);
        // The element is called gIBSUF but the field is gIBSUFTot, and its table is not the one of
        // the item's gIBSUF. The same goes for gIBSMun.
        conf(No(total, "IBSCBSTot/gIBS/gIBSUF"), campos::gIBSUFTot(), a.gIBS.gIBSUFTot, b.gIBS.gIBSUFTot);
        conf(No(total, "IBSCBSTot/gIBS/gIBSMun"), campos::gIBSMunTot(), a.gIBS.gIBSMunTot, b.gIBS.gIBSMunTot);
        conf(No(total, "IBSCBSTot/gCBS"), campos::gCBSTot(), a.gCBS, b.gCBS);
        conf(No(total, "IBSCBSTot/gMono"), campos::gMonoTot(), a.gMono, b.gMono);
        conf(No(total, "IBSCBSTot/gEstornoCred"), campos::gEstornoCred(), a.gEstornoCred, b.gEstornoCred);
        // ICMSTot lies outside the tables tested here and nothing compares it, so it has to be
        // excused by name.
        conf.TodoGrupoConferido(total, {"ICMSTot"});
    }

    // The groups only the other document models write, and read.
    {
        Ida ida;
        TDFeRTCXmlWriter& w = ida.e.w;
        Preenchedor p;

        TgCompraGovReduzido gov;
        p(campos::gCompraGovReduzido(), gov);
        // The list is called refDFe in the struct, while the element in the text is refDFeAnt, the
        // name passed to conf below.
        gov.refDFe.New().refDFeAnt = cChave;
        TNo noGov = ida.Texto(w.Gerar_gCompraGovReduzido(gov));
        TgCompraGovReduzido govLido;
        ida.r.Ler_gCompraGovReduzido(noGov, govLido);
        conf(noGov, campos::gCompraGovReduzido(), gov, govLido, {"refDFeAnt"});
        ASSERT_EQ(govLido.refDFe.Count(), 1);
        EXPECT_EQ(govLido.refDFe.Items(0).refDFeAnt, cChave);

        TgPagAntecipadoProd prod;
        p(campos::gPagAntecipadoProd(), prod);
        TNo noProd = ida.Texto(w.Gerar_gPagAntecipadoProd(prod));
        TgPagAntecipadoProd prodLido;
        ida.r.Ler_gPagAntecipadoProd(noProd, prodLido);
        conf(noProd, campos::gPagAntecipadoProd(), prod, prodLido);

        TgIBSCBSSemProcJud sem;
        p(campos::gIBSCBSSemProcJud(), sem);
        // The writer and reader methods end in Jur, the struct and the table in Jud; they all deal
        // with the same group.
        TNo noSem = ida.Texto(w.Gerar_gIBSCBSSemProcJur(sem));
        TgIBSCBSSemProcJud semLido;
        ida.r.Ler_gIBSCBSSemProcJur(noSem, semLido);
        conf(noSem, campos::gIBSCBSSemProcJud(), sem, semLido);

        TrefDFePagAntCollection chaves;
        chaves.New().refDFEChave = cChave;
        // Works on a copy, as replace changes the string in place. The key goes from 3526... to
        // 3126..., so the two entries differ and their order can be checked.
        chaves.New().refDFEChave = QString(cChave).replace(0, 2, QStringLiteral("31"));
        TNo noIde = ida.Texto(w.Gerar_gPagAntecipadoIde(chaves));
        TgPagAntecipado lidas;
        ida.r.Ler_gPagAntecipadoIde(noIde, lidas);
        ASSERT_EQ(lidas.refNFe.Count(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(lidas.refNFe.Items(i).refDFEChave, chaves.Items(i).refDFEChave);
    }

    // A table missing from this list is not checked for unwritten rows, so a new table needs an
    // entry here as well as a case that writes it. The names serve only the failure messages.
    const Tabela tabelas[] = {
        Entrada("IBSCBS", campos::IBSCBS()),
        Entrada("gIBSCBS", campos::gIBSCBS()),
        Entrada("gIBSUF", campos::gIBSUF()),
        Entrada("gIBSMun", campos::gIBSMun()),
        Entrada("gCBS", campos::gCBS()),
        Entrada("gDif", campos::gDif()),
        Entrada("gDevTrib", campos::gDevTrib()),
        Entrada("gRed", campos::gRed()),
        Entrada("gALCZFMCBS", campos::gALCZFMCBS()),
        Entrada("gTribRegular", campos::gTribRegular()),
        Entrada("gTribCompraGov", campos::gTribCompraGov()),
        Entrada("gEstornoCred", campos::gEstornoCred()),
        Entrada("gTransfCred", campos::gTransfCred()),
        Entrada("gAjusteCompet", campos::gAjusteCompet()),
        Entrada("gCredPresOper", campos::gCredPresOper()),
        Entrada("gIBSCBSCredPres", campos::gIBSCBSCredPres()),
        Entrada("gCredPresIBSZFM", campos::gCredPresIBSZFM()),
        Entrada("IS", campos::IS()),
        Entrada("DFeReferenciado", campos::DFeReferenciado()),
        Entrada("gIBSCBSMono", campos::gIBSCBSMono()),
        Entrada("gMonoPadraoIBSQtde", campos::gMonoPadraoIBSQtde()),
        Entrada("gMonoRetenIBSQtde", campos::gMonoRetenIBSQtde()),
        Entrada("gMonoRetIBS", campos::gMonoRetIBS()),
        Entrada("gpBioDiferencaIBS", campos::gpBioDiferencaIBS()),
        Entrada("gMonoPadraoIBSAliq", campos::gMonoPadraoIBSAliq()),
        Entrada("gMonoRetenIBSAliq", campos::gMonoRetenIBSAliq()),
        Entrada("gMonoPadraoCBSQtde", campos::gMonoPadraoCBSQtde()),
        Entrada("gMonoRetenCBSQtde", campos::gMonoRetenCBSQtde()),
        Entrada("gMonoRetCBS", campos::gMonoRetCBS()),
        Entrada("gpBioDiferencaCBS", campos::gpBioDiferencaCBS()),
        Entrada("gMonoPadraoCBSAliq", campos::gMonoPadraoCBSAliq()),
        Entrada("gMonoRetenCBSAliq", campos::gMonoRetenCBSAliq()),
        Entrada("gCompraGov", campos::gCompraGov()),
        Entrada("gCompraGov de outros modelos", campos::gCompraGovReduzido()),
        Entrada("gPagAntecipado do item", campos::gPagAntecipadoProd()),
        Entrada("gIBSCBS sem processo judicial", campos::gIBSCBSSemProcJud()),
        Entrada("pgto", campos::pgto()),
        Entrada("total", campos::TotalRTC()),
        Entrada("ISTot", campos::ISTot()),
        Entrada("IBSCBSTot", campos::IBSCBSTot()),
        Entrada("gIBS do total", campos::gIBSTot()),
        Entrada("gIBSUF do total", campos::gIBSUFTot()),
        Entrada("gIBSMun do total", campos::gIBSMunTot()),
        Entrada("gCBS do total", campos::gCBSTot()),
        Entrada("gMono do total", campos::gMonoTot()),
    };
    // A table that no case touched gets an empty set from the map lookup, so each of its rows is
    // reported by name.
    for (const Tabela& t : tabelas)
        for (const char* tag : t.tags)
            EXPECT_TRUE(conf.escritas[t.dados].contains(QLatin1String(tag)))
                << "linha que nenhum caso escreve: " << t.nome << "/" << tag;
}

} // namespace
} // namespace kalvo::nfe
