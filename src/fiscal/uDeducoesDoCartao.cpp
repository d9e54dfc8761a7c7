// The two tables of the card deductions, each read by one routine.

#include "fiscal/uDeducoesDoCartao.h"

#include "fiscal/uDmNFe.h"
#include "data/module/uDados.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"
#include "payments/tef/KvTEFResposta.h"
#include "sat/cfe/dfeCFe.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

using B = nfe::TBandeiraCartao;

// A card brand and the lower-case beginning that identifies it. The text must stay in lower case,
// since it is compared with a lower-cased word.
struct TRedeDaBandeira {
    const char* inicio;
    B bandeira;
};
// Only the first word of the name is compared, so "American Express" is found through "american"
// and "Visa Electron" through "visa".
const TRedeDaBandeira kBandeiras[] = {
    {"visa", B::bcVisa},
    {"mastercard", B::bcMasterCard},
    {"american", B::bcAmericanExpress},
    {"amex", B::bcAmericanExpress},
    {"sorocred", B::bcSorocred},
    {"diners", B::bcDinersClub},
    {"elo", B::bcElo},
    {"hipercard", B::bcHipercard},
    {"aura", B::bcAura},
    {"cabal", B::bcCabal},
    {"alelo", B::bcAlelo},
    {"banescard", B::bcBanesCard},
};

// Tested in this order: the first that fits wins ("credpar" before the "rede" inside it).
struct TCredenciadora {
    const char* palavra;
    // True lets the term sit anywhere in the first word, false only at its beginning. With "rede"
    // both "redecard" and "userede" fit.
    bool emQualquerLugar;
    // Kept with punctuation for reading; the lookup strips it, so "01.425.787/0001-04" is returned
    // as "01425787000104".
    const char* cnpj;
};
const TCredenciadora kCredenciadoras[] = {
    {"bin", false, "02.038.232/0001-64"},        {"sipag", false, "02.038.232/0001-64"},
    {"tribanco", false, "17.351.180/0001-59"},   {"bigcard", false, "04.627.085/0001-93"},
    {"brasilcard", false, "03.817.702/0001-50"}, {"cabal", false, "03.766.873/0001-06"},
    {"credpar", false, "07.599.577/0001-00"},    {"ecx", false, "71.225.700/0001-22"},
    {"elavon", false, "12.592.831/0001-89"},     {"ecofrotas", false, "03.506.307/0001-57"},
    {"jetpar", false, "12.886.711/0001-94"},     {"usacard", false, "08.011.683/0001-94"},
    {"rede", true, "01.425.787/0001-04"},        {"repon", false, "65.697.260/0001-03"},
    {"senffnet", false, "03.877.288/0001-75"},   {"siga", false, "04.966.359/0001-79"},
    {"sodexo", false, "69.034.668/0001-56"},     {"stone", false, "16.501.555/0001-57"},
    {"tecban", false, "51.427.102/0001-29"},     {"ticket", false, "47.866.934/0001-74"},
    {"valeshop", false, "02.561.118/0001-14"},   {"visa", false, "01.027.058/0001-91"},
};

// The CF-e's acquirer codes, by the beginning of the network name's first word, in this order.
struct TCredenciadoraSAT {
    const char* inicio;
    int codigo;
};
// The word must begin with the whole entry: "sicredi" gives 1 through "sicred", and "credicard"
// gives 13 through "credi".
const TCredenciadoraSAT kCredenciadorasSAT[] = {
    {"sicred", 1},         {"amex", 3},      {"safra", 5},      {"topazio", 6},    {"triangulo", 7}, {"bigcard", 8},
    {"bourbon", 9},        {"cabal", 10},    {"celetem", 11},   {"cielo", 12},     {"credi", 13},    {"ecx", 14},
    {"embtratec", 15},     {"freedom", 17},  {"funcional", 18}, {"hipercard", 19}, {"mapa", 20},     {"novo", 21},
    {"pernambucanas", 22}, {"policard", 23}, {"provar", 24},    {"redecard", 25},  {"renner", 26},   {"rp", 27},
    {"santinvest", 28},    {"sodexho", 29},  {"sorocred", 30},  {"tecban", 31},    {"ticket", 32},   {"trivale", 33},
    {"tricard", 34},
};
// Plays two parts: the result when no network fits, and the code in a card response that sends the
// search on to the network name.
constexpr int kSemCredenciadoraSAT = 999;

// Trims, lower-cases and cuts at the first space. Only a space ends the word, so "Visa-Electron"
// stays whole; a blank name gives an empty word.
QString PrimeiraPalavra(const QString& nome)
{
    const QString t = nome.trimmed().toLower();
    const qsizetype espaco = t.indexOf(QLatin1Char(' '));
    return espaco < 0 ? t : t.left(espaco);
}

// Letters are kept along with digits, so a CNPJ containing letters is not shortened.
QString SoLetrasEDigitos(const QString& s)
{
    QString r;
    for (const QChar c : s)
        if (c.isLetterOrNumber())
            r += c;
    return r;
}

} // namespace

// A blank name needs no test of its own: an empty word begins with none of the entries and ends as
// bcOutros.
nfe::TBandeiraCartao DeduzirBandeiraNFCe(const QString& nome)
{
    const QString palavra = PrimeiraPalavra(nome);
    for (const auto& b : kBandeiras)
        if (palavra.startsWith(QLatin1String(b.inicio)))
            return b.bandeira;
    return B::bcOutros;
}

// Returns the CNPJ without punctuation, or an empty text when no entry fits; callers use that
// emptiness to tell that the acquirer is unknown.
QString DeduzirCNPJPorBandeiraNFCe(const QString& nome)
{
    const QString palavra = PrimeiraPalavra(nome);
    if (palavra.isEmpty())
        return {};
    for (const auto& c : kCredenciadoras) {
        const QLatin1String p(c.palavra);
        if (c.emQualquerLugar ? palavra.contains(p) : palavra.startsWith(p))
            return SoLetrasEDigitos(QLatin1String(c.cnpj));
    }
    return {};
}

// The brand registered for the payment form takes precedence over the one deduced from the name.
// An id of zero or less skips the query.
nfe::TBandeiraCartao BandeiraNFCeResolvida(db::Transacao& tr, int idForma, const QString& nome)
{
    if (idForma > 0) {
        const QString codigo =
            db::LerValor(tr, QStringLiteral("select BANDEIRA_PADRAO from FORMA_PAGAMENTO where CODIGO = :C"),
                         [&](db::Consulta& q) { q.param(QStringLiteral("C"), idForma); })
                .comoTexto()
                .trimmed();
        if (!codigo.isEmpty()) {
            bool ok = false;
            const auto b = nfe::CodigoParaBandeiraCartao(ok, codigo);
            // A code that does not convert, or that means no brand, is treated like a blank one
            // and leaves the decision to the name.
            if (ok && b != B::bcNenhum)
                return b;
        }
    }
    return DeduzirBandeiraNFCe(nome);
}

// Uses the first word of the name, like the brand lookup, and gives 999 for a blank or unknown
// network.
int CodigoCredenciadoraSAT(const QString& nome)
{
    const QString palavra = PrimeiraPalavra(nome);
    if (!palavra.isEmpty())
        for (const auto& c : kCredenciadorasSAT)
            if (palavra.startsWith(QLatin1String(c.inicio)))
                return c.codigo;
    return kSemCredenciadoraSAT;
}

// The CNPJ in the card response wins, and the network name is consulted only when that is empty.
// Both fields of the payment are always overwritten.
void DeduzirCredenciadoraNFCe(nfe::TpagCollectionItem& pag, const TKvTEFResp& resposta)
{
    QString cnpj = SoLetrasEDigitos(resposta.NFCeSAT.CNPJCredenciadora.trimmed());
    if (cnpj.isEmpty())
        cnpj = DeduzirCNPJPorBandeiraNFCe(resposta.Rede);
    pag.CNPJ = cnpj;
    // The integration type follows from the CNPJ, whichever source gave it: with one the payment
    // is marked integrated, without one not integrated.
    pag.tpIntegra = cnpj.isEmpty() ? TtpIntegra::tiPagNaoIntegrado : TtpIntegra::tiPagIntegrado;
}

void DeduzirCredenciadoraSAT(cfe::TMPCollectionItem& pag, const TKvTEFResp& resposta)
{
    // A blank or non-numeric code fails the conversion and becomes 999, which leads to the search
    // by name. Any other number is taken as it is: "12" stays 12 whatever the network is called.
    bool ok = false;
    int codigo = resposta.NFCeSAT.CodigoCredenciadora.trimmed().toInt(&ok);
    if (!ok)
        codigo = kSemCredenciadoraSAT;
    if (codigo == kSemCredenciadoraSAT)
        codigo = CodigoCredenciadoraSAT(resposta.Rede);
    pag.cAdmC = codigo;
}

nfe::TBandeiraCartao TdmNFe::DeduzirBandeiraNFCe(const QString& ANome) const
{
    // The namespace qualifier is required: inside the member the plain name would find the member
    // itself and recurse without end.
    return kalvo::DeduzirBandeiraNFCe(ANome);
}

nfe::TBandeiraCartao TdmNFe::BandeiraNFCeResolvida(int AIdForma, const QString& ANome) const
{
    // Supplies the data module's transaction; the free function takes one as a parameter, so it
    // can also run inside another.
    return kalvo::BandeiraNFCeResolvida(Dados->Transacao(), AIdForma, ANome);
}

QString TdmNFe::DeduzirCNPJPorBandeiraNFCe(const QString& ANome) const
{
    return kalvo::DeduzirCNPJPorBandeiraNFCe(ANome);
}

void TdmNFe::DeduzirCredenciadoraNFCe(nfe::TpagCollectionItem& APag, const TKvTEFResp& ATEFResp) const
{
    kalvo::DeduzirCredenciadoraNFCe(APag, ATEFResp);
}

void TdmNFe::DeduzirCredenciadoraSAT(cfe::TMPCollectionItem& APag, const TKvTEFResp& ATEFResp) const
{
    // Changes the caller's payment item in place, setting only its acquirer code.
    kalvo::DeduzirCredenciadoraSAT(APag, ATEFResp);
}

} // namespace kalvo
