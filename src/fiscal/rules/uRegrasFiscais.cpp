/*
 * Turns fiscal codes into comparable text, tests them against fixed lists and computes tax bases,
 * rates and values from plain arguments. The yes/no tests on CST and CSOSN cut the code to its
 * last digits through DigitosFinais first, while the two conversions to enums compare the text
 * exactly as given. Fuel questions go through one lookup in a constant table. The substitution and
 * item-base amounts end in a rounding to cents and a floor at zero, so a negative result comes out
 * as zero. Nothing is kept between calls except constant tables.
 */
#include "fiscal/rules/uRegrasFiscais.h"

#include "base/Excecoes.h"

#include <QStringList>
#include <array>

namespace kalvo {

namespace {

QString SemPontos(const QString& s)
{
    QString r = s;
    r.remove(QLatin1Char('.'));
    return r.trimmed();
}

// Exact comparison, so callers normalise first; an empty code matches no list here and the answer
// is false.
bool NaLista(const QString& codigo, std::initializer_list<const char*> lista)
{
    for (const char* c : lista)
        if (codigo == QLatin1String(c))
            return true;
    return false;
}

bool NaLista(int v, std::initializer_list<int> lista)
{
    for (int c : lista)
        if (v == c)
            return true;
    return false;
}

// Columns follow TCombustivelMonofasico: ANP, PBio, OrigComb, UTrib. The array size is part of the
// type: with more rows than 40 it does not compile, with fewer the rest would be default rows
// whose ANP is 0, which a lookup of 0 would then find.
const std::array<TCombustivelMonofasico, 40>& TabelaCombustiveis()
{
    static const QString KG = QStringLiteral("KG"), L = QStringLiteral("L");
    static const std::array<TCombustivelMonofasico, 40> t{{
        {210203001, false, false, KG}, {210203003, false, false, KG}, {210203004, false, false, KG},
        {210203005, false, false, KG}, {320101001, true, false, L},   {320101002, true, false, L},
        {320102001, true, true, L},    {320102002, true, true, L},    {320102003, true, true, L},
        {320102005, true, true, L},    {320103001, true, true, L},    {320103002, true, true, L},
        {320103003, true, true, L},    {320201001, false, false, L},  {320301001, true, true, L},
        {320301002, true, true, L},    {420101004, true, false, L},   {420101005, true, false, L},
        {420102004, true, false, L},   {420102005, true, false, L},   {420105001, true, false, L},
        {420107001, true, true, L},    {420201001, false, false, L},  {420201003, false, false, L},
        {420301002, false, false, L},  {810102001, false, true, L},   {810102003, false, true, L},
        {810102004, false, true, L},   {820101001, false, true, L},   {820101003, true, true, L},
        {820101011, true, true, L},    {820101012, true, true, L},    {820101013, true, true, L},
        {820101026, true, true, L},    {820101027, true, true, L},    {820101032, true, true, L},
        {820101033, true, true, L},    {820101034, true, true, L},    {820101030, true, true, L},
        {820101025, true, true, L},
    }};
    return t;
}

constexpr int GLP = 210203001;

} // namespace

// "0102" with n = 3 gives "102", and so does "1.02". A text shorter than n comes back whole,
// without zero padding, so "0" with n = 2 stays "0" and matches none of the two-digit lists.
// Nothing checks that the characters are digits.
QString DigitosFinais(const QString& codigo, int n)
{
    const QString s = SemPontos(codigo);
    return s.size() > n ? s.right(n) : s;
}

QString CSTDoisDigitos(const QString& codigo) { return DigitosFinais(codigo, 2); }

QString PrimeiroDigitoCFOP(const QString& cfop)
{
    const QString s = SemPontos(cfop);
    return s.size() < 3 ? QString() : s.left(1);
}

// The comma becomes a point before parsing, so "12,5" reads as 12.5, while "1.234,56" becomes
// "1.234.56" and raises. Empty text raises too; a caller for whom blank means zero must test for
// it beforehand.
double TextoParaFloatPonto(const QString& texto)
{
    QString s = texto.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // QString::toDouble reads the C locale: the machine's locale has no say here.
    const double v = s.toDouble(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' não é um valor numérico válido").arg(texto));
    return v;
}

bool CSTICMSValido(const QString& codigo)
{
    return NaLista(DigitosFinais(codigo, 2), {"00", "02", "10", "15", "20", "30", "40", "41", "50",
                                              "51", "53", "60", "61", "70", "90"});
}

bool CSOSNValido(const QString& codigo)
{
    return NaLista(DigitosFinais(codigo, 3),
                   {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"});
}

bool CSTPisCofinsSemTributacao(const QString& codigo)
{
    return NaLista(DigitosFinais(codigo, 2), {"04", "06", "07", "08", "09"});
}

// No normalisation happens here: "010" matches no row and gives cstVazio, so cut the code with
// CSTDoisDigitos first. The rows marked true (45, 61, 80, 81) are recognised only when estendido
// is set; otherwise they also give cstVazio.
TCSTIcms CSTIcmsDoTexto(const QString& cst, bool estendido)
{
    using C = TCSTIcms;
    struct Par { const char* codigo; C valor; bool estendido; };
    static const Par pares[] = {
        {"00", C::cst00, false}, {"10", C::cst10, false}, {"20", C::cst20, false},
        {"30", C::cst30, false}, {"40", C::cst40, false}, {"41", C::cst41, false},
        {"50", C::cst50, false}, {"51", C::cst51, false}, {"60", C::cst60, false},
        {"70", C::cst70, false}, {"90", C::cst90, false}, {"45", C::cst45, true},
        {"61", C::cst61, true},  {"80", C::cst80, true},  {"81", C::cst81, true},
    };
    for (const Par& p : pares)
        if (cst == QLatin1String(p.codigo) && (estendido || !p.estendido))
            return p.valor;
    return C::cstVazio;
}

// The text must already be the bare three digits: "0500" misses the row "500" and falls into the
// same 102 as an unknown code.
TCSOSNIcms CSOSNDoTexto(const QString& csosn)
{
    using S = TCSOSNIcms;
    struct Par { const char* codigo; S valor; };
    static const Par pares[] = {
        {"101", S::csosn101}, {"102", S::csosn102}, {"103", S::csosn103}, {"201", S::csosn201},
        {"202", S::csosn202}, {"203", S::csosn203}, {"300", S::csosn300}, {"400", S::csosn400},
        {"500", S::csosn500}, {"900", S::csosn900},
    };
    for (const Par& p : pares)
        if (csosn == QLatin1String(p.codigo))
            return p.valor;
    return S::csosn102;
}

// The cast relies on the enumerators 1 to 8 having the same numbers as the codes.
TOrigemMercadoria OrigemDoCodigo(int n)
{
    return n >= 1 && n <= 8 ? static_cast<TOrigemMercadoria>(n) : TOrigemMercadoria::oeNacional;
}

// Origins 3, 4, 5 and 8 answer false, like national goods.
bool OrigemImportada(int n) { return NaLista(n, {1, 2, 6, 7}); }

// The first digit is dropped, so 5152 and 1152 are both judged as 152. The code must come without
// its point: "5.152" would yield ".15", which is no integer, becomes -1 and lies outside the
// ranges.
bool CFOPSemTotalTributos(const QString& cfop)
{
    bool ok = false;
    int n = cfop.trimmed().mid(1, 3).toInt(&ok);
    if (!ok)
        n = -1;
    // Both ends belong to the range, which is how {931, 931} stands for a single code.
    struct Faixa { int de, ate; };
    static const Faixa faixas[] = {{150, 156}, {200, 213}, {410, 415}, {552, 557}, {660, 667},
                                   {901, 921}, {924, 925}, {931, 931}, {934, 934}};
    for (const Faixa& f : faixas)
        if (n >= f.de && n <= f.ate)
            return true;
    return false;
}

// The serial number goes in front, so the cut at 500 characters falls on the end of the text: with
// a serial of 10 characters, the prefix and spaces leave 472 for it. Without a serial the text
// returns untouched, neither trimmed nor cut.
QString TextoNumeroSerie(const QString& numeroSerie, const QString& texto)
{
    const QString serie = numeroSerie.trimmed();
    if (serie.isEmpty())
        return texto;
    QString r = QStringLiteral("Numero de serie: ") + serie;
    if (!texto.trimmed().isEmpty())
        r += QLatin1Char(' ') + texto.trimmed();
    return r.left(500);
}

// On a miss linha is reset, so a caller that reuses the variable does not keep the previous fuel's
// data.
bool BuscarCombustivelMonofasico(int anp, TCombustivelMonofasico& linha)
{
    for (const auto& l : TabelaCombustiveis())
        if (l.ANP == anp) {
            linha = l;
            return true;
        }
    linha = {};
    return false;
}

QString UnidadeTributavelANP(int anp)
{
    TCombustivelMonofasico l;
    return BuscarCombustivelMonofasico(anp, l) ? l.UTrib : QString();
}

bool CombustivelExigeOrigComb(int anp)
{
    TCombustivelMonofasico l;
    return BuscarCombustivelMonofasico(anp, l) && l.OrigComb;
}

// A factor of zero or less counts as 1, so a product without a factor is taxed on its own
// quantity: 10 with factor 0 stays 10.
double QtdBaseMonofasica(double fator, double qtd)
{
    return RoundTo(qtd * (fator <= 0 ? 1.0 : fator), -4);
}

// The rounding comes before the test for zero, so a GLP rate of 0.00004 also counts as missing.
// For other fuels a zero rate stays zero.
double AliquotaAdRem(int anp, double adRem)
{
    const double r = RoundTo(adRem, -4);
    return r == 0 && anp == GLP ? 1.2571 : r;
}

Currency ValorICMSMonofasico(double adRem, double qtd)
{
    return Currency::FromDouble(RoundTo(qtd * adRem, -2));
}

bool CSTMonofasicoVedadoNFCe(const QString& cst)
{
    return NaLista(CSTDoisDigitos(cst), {"02", "15", "53"});
}

// The 620 family is matched by prefix alone; the length of the code is not checked.
bool CClassTribDeCombustivel(const QString& cClassTrib)
{
    const QString s = cClassTrib.trimmed();
    return s == QLatin1String("410013") || s.left(3) == QLatin1String("620");
}

// The two codes are alternatives and one hit is enough; an empty one matches nothing, so a caller
// can fill just the one its tax regime uses. incluir90 decides whether 90 and 900, which are not
// tied to substitution by themselves, count as such.
bool CSTComST(const QString& cst, const QString& csosn, bool incluir90)
{
    const QString c = CSTDoisDigitos(cst), s = DigitosFinais(csosn, 3);
    if (NaLista(c, {"10", "30", "70"}) || NaLista(s, {"201", "202", "203"}))
        return true;
    return incluir90 && (c == QLatin1String("90") || s == QLatin1String("900"));
}

bool CSTSTRetido(const QString& cst, const QString& csosn)
{
    return CSTDoisDigitos(cst) == QLatin1String("60") || DigitosFinais(csosn, 3) == QLatin1String("500");
}

bool CSTEnvolveST(const QString& cst, const QString& csosn, bool incluir90)
{
    return CSTComST(cst, csosn, incluir90) || CSTSTRetido(cst, csosn);
}

bool CSTComICMSProprio(const QString& cst)
{
    return NaLista(CSTDoisDigitos(cst), {"00", "10", "20", "51", "70", "90"});
}

int ModalidadeBCSTValida(int m) { return m >= 0 && m <= 6 ? m : 4; }

// Mode 4 adds the margin to the value: 100.00 with mva 40 gives 140.00, and a redBCST of 10 brings
// it to 126.00. Mode 6 takes the value alone; the remaining modes multiply pauta by quantity and
// ignore both value and margin. A mode outside 0 to 6 is treated as 4.
Currency BaseCalculoST(int modalidade, double qtd, Currency pauta, double redBCST, double mva,
                       Currency valor)
{
    double base;
    switch (ModalidadeBCSTValida(modalidade)) {
    case 4: base = valor.ToDouble() * (1 + mva / 100); break;
    case 6: base = valor.ToDouble(); break;
    default: base = pauta.ToDouble() * qtd; break;
    }
    if (redBCST > 0)
        base *= 1 - redBCST / 100;
    const Currency r = Currency::FromDouble(SimpleRoundTo(base, -2));
    return r < Currency() ? Currency() : r;
}

Currency ValorICMSST(Currency vICMS, double aliqST, Currency baseST)
{
    const Currency r = Currency::FromDouble(SimpleRoundTo(aliqST / 100 * baseST.ToDouble() - vICMS.ToDouble(), -2));
    return r < Currency() ? Currency() : r;
}

Currency ValorPorPercentual(double perc, Currency base)
{
    const Currency r = Currency::FromDouble(SimpleRoundTo(perc / 100 * base.ToDouble(), -2));
    return r < Currency() ? Currency() : r;
}

// The position is not the code from index 12 on: 12 gives 16 and 13 gives 90. The bound 13 is
// written by hand and must follow the table if it changes.
int CodigoMotivoDesoneracao(int indice)
{
    static const int codigos[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 90};
    return indice >= 0 && indice <= 13 ? codigos[indice] : 0;
}

// Each CST group has its own list of reasons, and a CST outside them allows none. The 0 that
// CodigoMotivoDesoneracao gives for a bad index is in no list, so it is refused.
bool DesoneracaoPermitidaCST(const QString& cst, int codigo)
{
    const QString c = CSTDoisDigitos(cst);
    if (c == QLatin1String("20"))
        return NaLista(codigo, {3, 9, 10, 11, 12});
    if (c == QLatin1String("30"))
        return NaLista(codigo, {6, 7, 9});
    if (NaLista(c, {"40", "41", "50"}))
        return NaLista(codigo, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 90});
    if (NaLista(c, {"70", "90"}))
        return NaLista(codigo, {3, 9, 12});
    return false;
}

bool DesoneracaoPermitida(int crt, const QString& cst, int codigo)
{
    return (crt == 2 || crt == 3) && DesoneracaoPermitidaCST(cst, codigo);
}

// With a value of 100.00 and a rate of 20, CST 40 gives 20.00 when deduzido and 25.00 otherwise
// (0.2 * 100 / 0.8), since the value is then grossed up by the tax. CST 20 with a reduction of 50
// gives 10.00 and 12.50. A rate of 100 or more returns zero, which keeps 1 - a from reaching zero
// or below.
Currency ValorICMSDesonerado(const QString& cst, bool deduzido, double reducao, double aliq,
                             Currency valor)
{
    const double a = aliq / 100, v = valor.ToDouble();
    if (v <= 0 || a <= 0 || a >= 1)
        return {};
    const QString c = CSTDoisDigitos(cst);
    double r;
    if (NaLista(c, {"30", "40", "41", "50"})) {
        r = deduzido ? v * a : a * v / (1 - a);
    } else if (NaLista(c, {"20", "70", "90"})) {
        const double red = reducao / 100;
        // The partial formula needs a reduction above 0 and up to 100; at exactly 100 it gives the
        // same as full relief.
        if (red <= 0 || red > 1)
            return {};
        r = deduzido ? red * v * a : v * (1 - a * (1 - red)) / (1 - a) - v;
    } else {
        return {};
    }
    return Currency::FromDouble(SimpleRoundTo(r, -2));
}

bool AnoTesteReforma(int ano, double& valor)
{
    valor = 0;
    return ano == 2026;
}

// The two flags end in different years: 2027 gives true for IBS and false for CBS.
TFormaMono FormaMonoReformaNoAno(int ano) { return {ano <= 2028, ano <= 2026}; }

TAliquotasMono AliquotasMonoIBSNoAno(int ano)
{
    if (ano >= 2027 && ano <= 2028)
        return {0.05, 0.05, 0};
    return {};
}

bool GrupoMonoReformaNoAno(int ano) { return ano > 2026; }

// From 2027 to 2032 a state buyer drops the municipal part and a municipal buyer the state part;
// other buyers, and other years, drop neither.
TRegraCompraGov RegraCompraGovNoAno(int ano, TtpEnteGov tipoEnte)
{
    TRegraCompraGov r;
    if (ano >= 2027 && ano <= 2032) {
        r.ZeraIBSMun = tipoEnte == TtpEnteGov::tcgEstados;
        r.ZeraIBSUF = tipoEnte == TtpEnteGov::tcgMunicipios;
    }
    return r;
}

// The two percentages multiply, they do not add: rate 10, reducao 60 and redutor 10 give 0.4 * 10
// * 0.9 = 3.6.
double AliquotaEfetivaCompraGov(double redutor, double reducao, double aliq)
{
    return RoundTo((1 - reducao / 100) * aliq * (1 - redutor / 100), -4);
}

double ValorPorAliquota(double aliq, double base) { return RoundTo(base * aliq / 100, -2); }

// The parcels are summed first and rounded once, so no cents are lost parcel by parcel.
Currency BaseIBSCBS(const TParcelasBaseIBSCBS& p)
{
    const Currency r = (p.vProd + p.vFrete + p.vSeg + p.vOutro + p.vII + p.vIS - p.vDesc - p.vPIS
                        - p.vCOFINS - p.vICMS - p.vICMSUFDest - p.vFCP - p.vFCPUFDest - p.vICMSMono
                        - p.vISSQN)
                           .Arredondado(2);
    return r < Currency() ? Currency() : r;
}

} // namespace kalvo
