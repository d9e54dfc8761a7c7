/*
 * Fills new product and supplier rows with their defaults, turns a product's blanks into stored
 * values before it is written, and builds the texts shown in its header. The general defaults come
 * first and the line of business then switches some of their flags on; CadastroNovoIntocado later
 * recognises a row that still holds those defaults, and NormalizarProduto works on the row just
 * before the write. Columns are looked up by name, and one the dataset lacks is skipped or read as
 * blank. Nothing is kept between calls except the fixed lists; posting stays with the caller.
 */
#include "catalogue/cadastro/uRegrasCadastroProduto.h"

#include "base/TextoBR.h"
#include "platform/db/ConjuntoDados.h"

namespace kalvo {

namespace {

// Looks the column up on each call and does nothing when it is absent, so the default lists below
// can name columns that a given dataset does not carry. An existing value is overwritten without a
// check.
void DefinirSeHouver(db::ConjuntoDados& d, const char* coluna, const QVariant& v)
{
    if (db::Campo* c = d.acharCampo(QLatin1String(coluna)))
        c->definir(v);
}

// The overload for values taken from another dataset: the db::Valor goes in as it is, without a
// trip through QVariant. A null value is written too, and so clears the column.
void DefinirSeHouver(db::ConjuntoDados& d, const char* coluna, const db::Valor& v)
{
    if (db::Campo* c = d.acharCampo(QLatin1String(coluna)))
        c->definir(v);
}

// Exact values (rates keep their decimals); null without the company or the column.
db::Valor DaEmpresa(const db::ConjuntoDados& empresa, const char* coluna)
{
    // ativo() is tested before vazio() and the lookup, so a closed company dataset is never asked
    // for its rows. Closed, empty and lacking the column all end in the same null value.
    const db::Campo* c = empresa.ativo() && !empresa.vazio() ? empresa.acharCampo(QLatin1String(coluna)) : nullptr;
    return c ? c->valor() : db::Valor();
}

// A missing column reads as empty text, so callers cannot tell it from a blank one.
QString TextoDe(const db::ConjuntoDados& d, const char* coluna)
{
    const db::Campo* c = d.acharCampo(QLatin1String(coluna));
    return c ? c->comoTexto() : QString();
}

} // namespace

const QStringList& TiposDeProduto()
{
    // Built on the first call and handed out by reference afterwards. The two digits in front are
    // what TipoEhServico tests, so a reworded entry must keep its prefix.
    static const QStringList t{
        QStringLiteral("00-MERCADORIA PARA REVENDA"), QStringLiteral("01-MATÉRIA PRIMA "),
        QStringLiteral("02-EMBALAGEM"), QStringLiteral("03-PRODUTO EM PROCESSO"),
        QStringLiteral("04-PRODUTO ACABADO"), QStringLiteral("05-SUBPRODUTO"),
        QStringLiteral("06-PRODUTO INTERMEDIÁRIO"), QStringLiteral("07-MATERIAL DE USO/CONSUMO"),
        QStringLiteral("08-ATIVO IMOBILIZADO"), QStringLiteral("09-SERVIÇOS"),
        QStringLiteral("10-OUTROS INSUMOS"), QStringLiteral("99-OUTROS"),
    };
    return t;
}

const QStringList& OrdensTouch()
{
    // The lambda runs once, on the first call. The result has 125 entries, 25 letters and 100
    // numbers, and the numbers carry no leading zeros.
    static const QStringList o = [] {
        QStringList l;
        for (char c = 'A'; c <= 'Z'; ++c)
            if (c != 'W')
                l << QString(QLatin1Char(c));
        for (int i = 1; i <= 100; ++i)
            l << QString::number(i);
        return l;
    }();
    return o;
}

bool TipoEhServico(const QString& tipo)
{
    // Only the prefix decides: "09-SERVIÇOS" and " 09" are both services, whatever follows the
    // digits, and an empty type is not.
    return tipo.trimmed().startsWith(QLatin1String("09"));
}

// Every value is set unconditionally, so this has to run before the user types anything and before
// AplicarPadroesDoRamo, whose "S" flags it would put back to "N".
void AplicarPadroesNovoProduto(db::ConjuntoDados& p, const db::ConjuntoDados& empresa, qint64 codigo, const QDate& hoje)
{
    DefinirSeHouver(p, "CODIGO", codigo);
    for (const char* c : {"ATIVO", "PAGA_COMISSAO", "EFISCAL", "RESTAUTANTE", "IMPCOZ"})
        DefinirSeHouver(p, c, QStringLiteral("S"));
    for (const char* c : {"REMEDIO", "COMPOSICAO", "GRADE", "CONTROLA_ESTOQUE_GRADE", "USA_TAB_PRECO", "COMBUSTIVEL",
                          "SERVICO", "PRECO_VARIAVEL", "USA_IMEI", "SERIAL", "IMPBAR", "CONTROLA_LOTE"})
        DefinirSeHouver(p, c, QStringLiteral("N"));
    for (const char* c : {"TEMPO_ESPERA", "ORIGEM", "ULT_COMPRA", "ULT_COMPRA_ANTERIOR", "PR_VENDA", "PR_CUSTO", "E_MEDIO",
                          "QTD_ATUAL", "QTD_ATACADO", "PR_CUSTO_ANTERIOR", "PR_VENDA_ANTERIOR", "PRECO_ATACADO", "MARGEM",
                          "COMISSAO", "DESCONTO"})
        DefinirSeHouver(p, c, 0);
    DefinirSeHouver(p, "QTD_MIN", 1);
    // CadastroNovoIntocado compares with this same text. Changing it in one place only would make
    // every new record look touched.
    DefinirSeHouver(p, "NCM", QStringLiteral("00000000"));
    DefinirSeHouver(p, "EMPRESA", DaEmpresa(empresa, "CODIGO"));
    // The company's tax defaults, column of the product and of the company.
    static const std::pair<const char*, const char*> fiscais[] = {
        {"CFOP", "CFOP"},         {"CSTICMS", "CST_ICMS"},         {"CSOSN", "CSOSN"},
        {"ALIQ_ICM", "ALIQ_ICMS"}, {"CSTE", "CST_ENTRADA"},         {"CSTS", "CST_SAIDA"},
        {"ALIQ_PIS", "ALIQ_PIS"}, {"ALIQ_COF", "ALIQ_COF"},         {"CSTIPI", "CST_IPI"},
        {"ALIQ_IPI", "ALIQ_IPI"}, {"CFOP_EXTERNO", "CFOP_EXTERNO"}, {"CST_EXTERNO", "CST_EXTERNO"},
        {"CSOSN_EXTERNO", "CSOSN_EXTERNO"}, {"ALIQ_ICMS_EXTERNO", "ALIQ_ICMS_EXTERNO"},
    };
    // The names differ between the two tables, as in CSTE from CST_ENTRADA, hence the pairs.
    // Without a company row the product's columns are set to null, and NormalizarProduto later
    // fills those that are in its list.
    for (const auto& [produto, daEmpresa] : fiscais)
        DefinirSeHouver(p, produto, DaEmpresa(empresa, daEmpresa));
    DefinirSeHouver(p, "CEST", QString());
    DefinirSeHouver(p, "MEDIDAS", QString());
    DefinirSeHouver(p, "COR", QStringLiteral("DIVERSAS"));
    DefinirSeHouver(p, "DT_CADASTRO", hoje);
    DefinirSeHouver(p, "TIPO", kTipoRevenda);
}

// Only switches flags on and never back to "N": calling it again with another line of business
// would add to what the first call set. It relies on the "N" values from
// AplicarPadroesNovoProduto.
void AplicarPadroesDoRamo(db::ConjuntoDados& p, const QString& ramo)
{
    struct Ramo {
        const char* texto;
        bool grade, lote, composicao;
    };
    static const Ramo ramos[] = {
        {"Calcados e Confeccao", true, false, false}, {"Bazar/Armarinhos", true, false, false},
        {"Caca e Pesca", true, false, false},         {"Mercado/Mercearia", false, true, false},
        {"Sitios e Fazendas", false, true, false},    {"veterinaria", false, true, false},
        {"Restaurante/Lanchonete", false, true, true},
    };
    const QString r = ramo.trimmed();
    for (const Ramo& x : ramos) {
        // The match is case sensitive and without accents, so "veterinaria" is found and
        // "Veterinaria" is not. "Restaurante/Lanchonete" sets CONTROLA_LOTE and COMPOSICAO to "S"
        // and leaves GRADE as it was.
        if (r != QLatin1String(x.texto))
            continue;
        if (x.grade)
            DefinirSeHouver(p, "GRADE", QStringLiteral("S"));
        if (x.lote)
            DefinirSeHouver(p, "CONTROLA_LOTE", QStringLiteral("S"));
        if (x.composicao)
            DefinirSeHouver(p, "COMPOSICAO", QStringLiteral("S"));
        return;
    }
}

bool CadastroNovoIntocado(const db::ConjuntoDados& p)
{
    // A record that is not being inserted is never untouched, even when its fields happen to hold
    // the defaults.
    if (p.estado() != db::EstadoDados::Inserindo)
        return false;
    const QString referencia = TextoDe(p, "REFERENCIA").trimmed();
    const db::Campo* grupo = p.acharCampo(QStringLiteral("GRUPO"));
    // With code 150, a reference of "150" still counts as untouched and "150A" does not. A missing
    // GRUPO column passes, but a missing NCM column reads as empty and makes the answer false.
    return TextoDe(p, "DESCRICAO").trimmed().isEmpty()
        && (referencia.isEmpty() || referencia == TextoDe(p, "CODIGO"))
        && TextoDe(p, "NCM") == QLatin1String("00000000")
        && (!grupo || grupo->nulo() || grupo->comoInteiro() == 0);
}

std::span<const TColunaNula> ColunasNulasDoProduto()
{
    // True means a null becomes 0, false means it becomes empty text. The order matters at
    // ICMS_DIFERIDO: NormalizarProduto sets DEDUZ_DESONERACAO when it reaches that entry, so
    // removing it would also drop that default. The array is static, so the returned span stays
    // valid after the call.
    static const TColunaNula colunas[] = {
        {"ALIQ_ICM", true}, {"ALIQ_PIS", true}, {"ALIQ_COF", true}, {"ALIQ_IPI", true}, {"ALIQ_ICMS_EXTERNO", true},
        {"REDUCAO_BASE", true}, {"MVA", true}, {"MVA_NORMAL", true}, {"FCP", true}, {"ORIGEM", true},
        {"ALIQ_DESON", true},
        // DEDUZ_DESONERACAO is handled apart: blank becomes "N".
        {"ICMS_DIFERIDO", true}, {"PERC_CUSTO", true}, {"PR_CUSTO", true}, {"PR_CUSTO2", true},
        {"PR_CUSTO_ANTERIOR", true}, {"PR_VENDA_ANTERIOR", true}, {"PR_VENDA_PRAZO", true}, {"PRECO_ATACADO", true},
        {"QTD_ATACADO", true}, {"PRECO_PROMO_VAREJO", true}, {"PRECO_PROMO_ATACADO", true}, {"QTD_MIN", true},
        {"QTD_ATUAL", true}, {"ESTOQUE_INICIAL", true}, {"E_MEDIO", true}, {"COMISSAO", true}, {"DESCONTO", true},
        {"PESO", true}, {"PESO_LIQ", true}, {"PESO_L", true}, {"PESO_B", true}, {"ULT_COMPRA", true},
        {"ULT_COMPRA_ANTERIOR", true}, {"MARGEM", true}, {"ALIQ_IBS_UF", true}, {"ALIQ_IBS_MUN", true},
        {"ALIQ_CBS", true}, {"ALIQ_IS", true}, {"RED_IBS_PERC", true}, {"DIF_IBS_PERC", true},
        {"CRED_PRES_CBS_PERC", true}, {"CRED_PRES_IBS_PERC", true},
        {"CSTICMS", false}, {"CSOSN", false}, {"CSTE", false}, {"CSTS", false}, {"CSTIPI", false},
        {"CST_EXTERNO", false}, {"CSOSN_EXTERNO", false}, {"CFOP", false}, {"CEST", false}, {"CST_IBS_CBS", false},
        {"CST_IS", false}, {"CCLASSTRIB", false}, {"NCM", false}, {"NCM_NBS", false}, {"COD_BENEFICIO", false},
        {"COD_ENQ_IPI", false}, {"NAT_REC_PIS", false}, {"NAT_REC_COFINS", false}, {"TIPO_TRIBUTACAO", false},
        {"SITUACAO_TRIBUTARIA", false}, {"IND_MONOFASICO_IBSCBS", false}, {"CST_IBSCBS_MONO", false},
        {"ALIQ_MONOFASICA_IBS_UF", true}, {"ALIQ_MONOFASICA_IBS_MUN", true}, {"ALIQ_MONOFASICA_CBS", true},
        {"IND_BEM_CAPITAL", false}, {"PERC_RED_ALIQ_IBS", true}, {"PERC_RED_ALIQ_CBS", true},
        {"CST_IBS_DEVOL", false}, {"CFOP_DEVOLUCAO", false}, {"CST_IBS_EXTERIOR", false},
        {"UNIDADE_TRIBUTAVEL", false}, {"FATOR_CONV_TRIBUTAVEL", true}, {"IND_FUNDO_ESTABILIZACAO", false},
        {"AD_REM_IBS_UF", true}, {"AD_REM_IBS_MUN", true}, {"AD_REM_CBS", true}, {"QTD_BC_MONO", true},
    };
    return colunas;
}

// Has to run while the edit is still open, because the insert state and the difference between a
// field's current and read values are what it reports. The code must already be in the row, since
// a blank reference copies it.
TNormalizacaoProduto NormalizarProduto(db::ConjuntoDados& p)
{
    TNormalizacaoProduto n;
    n.Inclusao = p.estado() == db::EstadoDados::Inserindo;
    // True only on the change to "S": a product read with "N" and now holding "S" reports it,
    // while one read with "S" does not.
    if (const db::Campo* s = p.acharCampo(QStringLiteral("SERIAL")))
        n.SerieLigada = s->comoTexto() == QLatin1String("S") && s->valorLido().comoTexto() != QLatin1String("S");
    // Without a change of type, SERVICO keeps whatever it holds. After a change the type wins over
    // a flag set by hand.
    if (db::Campo* tipo = p.acharCampo(QStringLiteral("TIPO")); tipo && tipo->alterado())
        DefinirSeHouver(p, "SERVICO", TipoEhServico(tipo->comoTexto()) ? QStringLiteral("S") : QStringLiteral("N"));
    if (db::Campo* b = p.acharCampo(QStringLiteral("CODBARRA")); b && b->comoTexto().trimmed().isEmpty())
        b->definir(QStringLiteral("SEM GTIN"));
    // Kept as typed otherwise: a reference holding "." loses nothing.
    if (db::Campo* r = p.acharCampo(QStringLiteral("REFERENCIA")); r && r->comoTexto().trimmed().isEmpty())
        r->definir(TextoDe(p, "CODIGO"));
    bool deduzFeito = false;
    for (const TColunaNula& c : ColunasNulasDoProduto()) {
        if (!deduzFeito && QLatin1String(c.coluna) == QLatin1String("ICMS_DIFERIDO")) {
            // Blank text counts here as well as null, unlike the listed columns, where only a null
            // is replaced. The flag outside the loop keeps this to a single pass.
            if (db::Campo* d = p.acharCampo(QStringLiteral("DEDUZ_DESONERACAO")); d && d->comoTexto().trimmed().isEmpty())
                d->definir(QStringLiteral("N"));
            deduzFeito = true;
        }
        // An existing product's balance moves only through the stock service.
        if (!n.Inclusao && QLatin1String(c.coluna) == QLatin1String("QTD_ATUAL"))
            continue;
        db::Campo* f = p.acharCampo(QLatin1String(c.coluna));
        // Only nulls are filled, so a typed zero or an emptied text stays as the user left it.
        if (f && f->nulo())
            f->definir(c.numero ? QVariant(0) : QVariant(QString()));
    }
    return n;
}

QString QuantidadeDoCadastro(double qtd)
{
    // The "#" places drop trailing zeros: 1234.5 becomes "1.234,5" and 12 stays "12".
    return FormatFloatBR(QStringLiteral("#,##0.###"), qtd);
}

TCabecalhoProduto CabecalhoDoProduto(const db::ConjuntoDados& p, const QDate& hoje)
{
    TCabecalhoProduto h;
    const auto data = [&](const char* coluna) {
        const db::Campo* c = p.acharCampo(QLatin1String(coluna));
        // A missing column and a null both give an invalid QDate, which the next lambda shows as a
        // dash.
        return c && !c->nulo() ? SemDataZero(c->comoData()) : QDate();
    };
    const auto texto = [](const QDate& d) {
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
    };
    const QDate cadastro = data("DT_CADASTRO");
    const QDate compra = data("DT_ULT_COMP");
    h.Codigo = TextoDe(p, "CODIGO");
    h.Cadastro = texto(cadastro);
    h.UltimaCompra = texto(compra);
    // Days in stock count from the last purchase, or from the registration when there was none.
    // Registered on 01/03 and bought on 10/03, a product shows "5 dia(s)" on 15/03; without the
    // purchase it shows 14. A date after today gives a negative count.
    const QDate desde = compra.isValid() ? compra : cadastro;
    h.TempoEstocagem = desde.isValid() ? QString::number(desde.daysTo(hoje)) + QStringLiteral(" dia(s)")
                                       : QStringLiteral("—");
    const db::Campo* antatu = p.acharCampo(QStringLiteral("ANTATU"));
    const db::Campo* atual = p.acharCampo(QStringLiteral("QTD_ATUAL"));
    // ANTATU is shown as stored. Without it a balance of 12.5 gives "0/12,5", and a missing
    // QTD_ATUAL counts as 0.
    h.EstoqueUltimaCompra = antatu && !antatu->nulo()
        ? antatu->comoTexto()
        : QStringLiteral("0/") + QuantidadeDoCadastro(atual ? atual->comoReal() : 0.0);
    return h;
}

// Like the product defaults, this overwrites what the row holds, so it belongs right after the
// insert and before any typing.
void AplicarPadroesFornecedorRapido(db::ConjuntoDados& pessoa, const db::ConjuntoDados& empresa, qint64 codigo,
                                    const QDate& hoje)
{
    DefinirSeHouver(pessoa, "CODIGO", codigo);
    DefinirSeHouver(pessoa, "EMPRESA", DaEmpresa(empresa, "CODIGO"));
    DefinirSeHouver(pessoa, "TIPO", QStringLiteral("JURÍDICA"));
    // The person is registered as customer and supplier at once; the other roles start at "N" in
    // the next loop.
    for (const char* c : {"ATIVO", "CLI", "FORN"})
        DefinirSeHouver(pessoa, c, QStringLiteral("S"));
    for (const char* c : {"FAB", "FUN", "ADM", "CCF", "SPC", "TRAN", "FATURA", "CHEQUE", "TECNICO", "ATENDENTE"})
        DefinirSeHouver(pessoa, c, QStringLiteral("N"));
    DefinirSeHouver(pessoa, "IE", QString());
    DefinirSeHouver(pessoa, "LIMITE", 0);
    DefinirSeHouver(pessoa, "SALARIO", 0);
    DefinirSeHouver(pessoa, "ISENTO", QStringLiteral("2"));
    DefinirSeHouver(pessoa, "REGIME_TRIBUTARIO", QStringLiteral("SIMPLES"));
    // State, city and city code start as the company's own and come from the same row, so they
    // agree with each other. All three are null when there is no company row.
    DefinirSeHouver(pessoa, "UF", DaEmpresa(empresa, "UF"));
    DefinirSeHouver(pessoa, "MUNICIPIO", DaEmpresa(empresa, "CIDADE"));
    DefinirSeHouver(pessoa, "CODMUN", DaEmpresa(empresa, "ID_CIDADE"));
    DefinirSeHouver(pessoa, "DT_CADASTRO", hoje);
}

} // namespace kalvo
