/*
 * Reads a product's movements through seven fixed selects, one per source, and derives from them
 * summary lines, card quantities, money totals and a flat table for printing. The source number
 * indexes the captions, the selects, the open lists and the report's column maps alike, so all of
 * them must keep the order of TFonteHistorico. Abrir binds the product and opens the lists, then
 * Resumir walks them through Somar and stores what the getters return. TabelaDoRelatorio walks the
 * same lists, so Abrir has to come first. Both walks move the lists' own cursors and put them back
 * on the first row.
 */
#include "catalogue/historico/uHistoricoProduto.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"

#include <QDate>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Produtos");

// `origem` does double duty: it opens the summary line and fills ORIGEM, the field the printed
// report groups by.
const TInfoFonteHistorico kFontes[kFontesHistorico] = {
    {QStringLiteral("Entrada XML"), QStringLiteral("Entrada por XML"), QStringLiteral("qryProdEntrada")},
    {QStringLiteral("Entrada Manual"), QStringLiteral("Entrada manual"), QStringLiteral("qryEntradaManual")},
    {QStringLiteral("Saídas Kalvo"), QStringLiteral("Saídas pelo Kalvo"), QStringLiteral("qryVendas")},
    {QStringLiteral("NF-e"), QStringLiteral("Saídas por NF-e"), QStringLiteral("qryNFe")},
    {QStringLiteral("NFC-e"), QStringLiteral("Saídas por NFC-e"), QStringLiteral("qryNFCe")},
    {QStringLiteral("Saída Manual"), QStringLiteral("Saída manual"), QStringLiteral("qrySaidaManual")},
    {QStringLiteral("Perdas"), QStringLiteral("Perdas e descartes"), QStringLiteral("Qryperdas")},
};

// The item total of an NFC-e is VALOR_ITEM; TOTAL is written only on the service-fee row.
const char* const kSql[kFontesHistorico] = {
    "select c.ID as COD_COMPRA, c.DTENTRADA, c.DTEMISSAO, c.NR_NOTA, f.RAZAO as FORNECEDOR_RAZAO, i.QTD, "
    "i.VL_UNITARIO, i.VL_ITEM as TOTAL, c.EHFISCAL, "
    "trim(case c.STATUS when 'F' then 'Fechada' when 'A' then 'Aberta' when 'C' then 'Cancelada' "
    "else 'Desconhecido' end) as STATUS "
    "from COMPRA_ITENS i join COMPRA c on c.ID = i.FK_COMPRA "
    "left join PESSOA f on f.CODIGO = coalesce(c.FORNECEDOR, c.FKFORNECEDOR) "
    "where i.FK_PRODUTO = :PRODUTO order by c.DTENTRADA, c.ID, i.ID",

    "select CODIGO, DATA, QTD_A, QTD_F, TRANSACAO from ACERTA_ESTOQUE "
    "where FKPRODUTO = :PRODUTO and E_S = 'E' order by DATA, CODIGO",

    // The product's own items, then the kits it went out in (value 0).
    "select CODIGO, DATA_EMISSAO, CLIENTE_RAZAO, QTD, VALOR_ITEM, TOTAL from ("
    "select 0 as PARTE, d.CODIGO as ITEM, v.CODIGO, v.DATA_EMISSAO, c.RAZAO as CLIENTE_RAZAO, "
    "cast(d.QTD as numeric(15,4)) as QTD, d.VALOR_ITEM, d.TOTAL "
    "from VENDAS_DETALHE d join VENDAS_MASTER v on v.CODIGO = d.FKVENDA "
    "left join PESSOA c on c.CODIGO = v.ID_CLIENTE where d.ID_PRODUTO = :PRODUTO and v.SITUACAO = 'F' "
    "union all "
    "select 1, k.CODIGO, v.CODIGO, v.DATA_EMISSAO, c.RAZAO, k.QTD, cast(0 as numeric(15,2)), cast(0 as numeric(15,2)) "
    "from VENDAS_COMPOSICAO k join VENDAS_DETALHE d on d.CODIGO = k.FK_VENDA_DETALHE "
    "join VENDAS_MASTER v on v.CODIGO = d.FKVENDA left join PESSOA c on c.CODIGO = v.ID_CLIENTE "
    "where k.ID_PRODUTO = :PRODUTO and v.SITUACAO = 'F') "
    "order by PARTE, DATA_EMISSAO, CODIGO, ITEM",

    "select n.CODIGO, n.NUMERO, n.FKVENDA, n.DATA_EMISSAO, n.HORA_EMISSAO, p.RAZAO as CLIENTE_RAZAO, d.QTD, d.PRECO, "
    "d.TOTAL, trim(case n.SITUACAO when '1' then 'Aberta' when '2' then 'Transmitida' when '3' then 'Cancelada' "
    "when '4' then 'Duplicidade' when '5' then 'Inutilizada' when '6' then 'Denegada' when '7' then 'Contingência' "
    "else '' end) as SITUACAO "
    "from NFE_DETALHE d join NFE_MASTER n on n.CODIGO = d.FKNFE left join PESSOA p on p.CODIGO = n.ID_EMITENTE "
    "where d.ID_PRODUTO = :PRODUTO and (n.MOVIMENTO = 'S' or n.MOVIMENTO is null) "
    "order by n.DATA_EMISSAO, n.CODIGO, d.ITEM",

    "select m.CODIGO, m.NUMERO, m.FK_VENDA, m.DATA_EMISSAO, m.HORA_EMISSAO, d.QTD, d.PRECO, "
    "coalesce(nullif(d.TOTAL, 0), d.VALOR_ITEM) as TOTAL, "
    "trim(case m.SITUACAO when 'T' then 'Transmitida' when 'D' then 'Duplicidade' when 'I' then 'Inutilizada' "
    "when 'G' then 'Gravada' when 'O' then 'Contingência' when 'C' then 'Cancelada' when 'X' then 'Denegada' "
    "else '' end) as SITUACAO "
    "from NFCE_DETALHE d join NFCE_MASTER m on m.CODIGO = d.FKVENDA where d.ID_PRODUTO = :PRODUTO "
    "order by m.DATA_EMISSAO, m.CODIGO, d.ITEM",

    // Only an exit starting with PERDAS is a loss; any other stays here.
    "select CODIGO, DATA, QTD_A, QTD_F, TRANSACAO from ACERTA_ESTOQUE "
    "where FKPRODUTO = :PRODUTO and E_S = 'S' and coalesce(TRANSACAO, '') not starting with 'PERDAS' "
    "order by DATA, CODIGO",

    "select CODIGO, DATA, QTD_A, QTD_F, TRANSACAO from ACERTA_ESTOQUE "
    "where FKPRODUTO = :PRODUTO and TRANSACAO starting with 'PERDAS' order by DATA, CODIGO",
};

// The sums of one list. A quantity or total whose column the list lacks stays at zero, and
// `transmitida` is filled for NF-e and NFC-e alone.
struct TSomas {
    int n = 0;
    double qtd = 0, qtdA = 0, qtdF = 0, transmitida = 0;
    Currency total;
};

// One loop serves seven different column sets by looking the columns up by name and counting a
// missing one as zero. `fonte` must be the source `q` belongs to, since it decides whether
// SITUACAO is read.
TSomas Somar(db::ConsultaDados& q, int fonte)
{
    TSomas s;
    // The loop moves the list's own cursor, so the controls are off while it runs and come back
    // only after the return to the first row.
    q.desligarControles();
    for (q.primeiro(); !q.eof(); q.proximo()) {
        ++s.n;
        // Tolerates an absent column: the stock adjustment lists have QTD_A and QTD_F but no QTD,
        // the others the reverse.
        auto real = [&](const char* c) {
            const db::Campo* f = q.acharCampo(QLatin1String(c));
            return f ? f->comoReal() : 0.0;
        };
        s.qtd += real("QTD");
        s.qtdA += real("QTD_A");
        s.qtdF += real("QTD_F");
        // The three lists read from ACERTA_ESTOQUE have no TOTAL.
        if (const db::Campo* t = q.acharCampo(QStringLiteral("TOTAL")))
            s.total += t->comoMoeda();
        if (fonte == fhNFe || fonte == fhNFCe) {
            // This is the word the select's `case` produced, such as 'Transmitida', not the stored
            // code. Rewording it in the SQL changes what is counted here.
            const QString sit = q.campo(QStringLiteral("SITUACAO")).comoTexto();
            if (fonte == fhNFe ? NFeContaComoTransmitida(sit) : NFCeContaComoTransmitida(sit))
                s.transmitida += real("QTD");
        }
    }
    q.primeiro();
    q.religarControles();
    return s;
}

} // namespace

// No range check: `fonte` must be from 0 to kFontesHistorico - 1. The same holds for
// SqlFonteHistorico.
const TInfoFonteHistorico& InfoFonteHistorico(int fonte)
{
    return kFontes[fonte];
}

QString SqlFonteHistorico(int fonte)
{
    // The selects carry accented words such as 'Contingência', which a Latin-1 conversion would
    // garble.
    return QString::fromUtf8(kSql[fonte]);
}

QString TextoLancamentos(int n)
{
    return n == 1 ? QStringLiteral("1 lançamento") : QString::number(n) + QStringLiteral(" lançamentos");
}

QString TextoQtdHistorico(double qtd)
{
    return FormatFloatBR(QStringLiteral(",0.###"), qtd);
}

QString TextoMoedaHistorico(Currency valor)
{
    return QStringLiteral("R$ ") + FormatFloatBR(QStringLiteral(",0.00"), valor);
}

// The prefix stops before the accented letter of "CONTINGÊNCIA", so the word matches with or
// without its accent.
bool NFeContaComoTransmitida(const QString& situacao)
{
    const QString s = situacao.trimmed().toUpper();
    return s == QStringLiteral("TRANSMITIDA") || s.startsWith(QStringLiteral("CONTING"));
}

bool NFCeContaComoTransmitida(const QString& situacao)
{
    return situacao.trimmed().toUpper() == QStringLiteral("TRANSMITIDA");
}

// Exact words first, then the contingency prefix. What is left, such as 'Aberta', 'Gravada' or
// 'Desconhecido', gets the blue at the end.
TCorRgb CorDoSeloHistorico(const QString& texto)
{
    const QString s = texto.trimmed().toUpper();
    struct Regra {
        const char* texto;
        TCorRgb cor;
    };
    static const Regra regras[] = {
        {"TRANSMITIDA", {25, 135, 84}},   {"FECHADA", {25, 135, 84}},     {"CANCELADA", {108, 117, 125}},
        {"INUTILIZADA", {108, 117, 125}}, {"DUPLICIDADE", {220, 53, 69}}, {"DENEGADA", {220, 53, 69}},
    };
    for (const auto& r : regras)
        if (s == QLatin1String(r.texto))
            return r.cor;
    if (s.startsWith(QStringLiteral("CONTING")))
        return {185, 137, 0};
    return {13, 110, 253};
}

QString CabecalhoDoHistorico(db::Transacao& tr, int produto, const QString& legenda)
{
    QString texto = legenda.trimmed();
    if (texto.toUpper() == QStringLiteral("PRODUTO"))
        texto.clear();
    // `texto` is settled step by step inside the block, so a failure leaves the caller's caption,
    // or an empty text if none was given.
    try {
        db::Consulta q(tr, QStringLiteral("select codbarra, descricao, qtd_atual from produto where codigo = :cod"));
        q.param(QStringLiteral("cod"), produto).executar();
        const bool achou = !q.vazia();
        if (texto.isEmpty() && achou)
            texto = q.campo(QStringLiteral("CODBARRA")).comoTexto().trimmed() + QStringLiteral(" - ")
                    + q.campo(QStringLiteral("DESCRICAO")).comoTexto().trimmed();
        // A product with neither barcode nor description yields just " - ", which counts as
        // nothing: code 15 then reads "Produto 15". A product not found and without a caption ends
        // the same way.
        if (texto.trimmed().isEmpty() || texto == QStringLiteral(" - "))
            texto = QStringLiteral("Produto ") + QString::number(produto);
        // Without a row there is no stock to read, so a caption given for an unknown code stands
        // alone.
        if (achou)
            texto += QStringLiteral("   ·   Estoque atual ")
                     + TextoQtdHistorico(q.campo(QStringLiteral("QTD_ATUAL")).comoReal());
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("kardex: ler o produto"), DetalheDaExcecao(e));
    }
    return texto;
}

// Holds the seven lists, placed by source number. They are created once with their selects; Abrir
// only changes the parameter and reopens them.
struct THistoricoProduto::Impl {
    explicit Impl(db::Transacao& tr)
    {
        for (int i = 0; i < kFontesHistorico; ++i) {
            listas[i] = std::make_unique<db::ConsultaDados>(tr, SqlFonteHistorico(i));
            listas[i]->definirNome(kFontes[i].dataset);
        }
    }
    std::array<std::unique_ptr<db::ConsultaDados>, kFontesHistorico> listas;
};

THistoricoProduto::THistoricoProduto(db::Transacao& tr) : d(std::make_unique<Impl>(tr)) {}

// Defaulted here and not in the header, because the unique_ptr can only delete Impl where its
// definition is complete.
THistoricoProduto::~THistoricoProduto() = default;

// The list stays owned by this object. The reference is not const even on a const object, so a
// caller can move the cursor. An index out of range throws std::out_of_range.
db::ConsultaDados& THistoricoProduto::Lista(int fonte) const
{
    return *d->listas.at(fonte);
}

// Can be called again on the same object, for another product or to refresh the current one.
void THistoricoProduto::Abrir(int produto)
{
    LogPasso(kArea, QStringLiteral("kardex: abrir movimento"), QStringLiteral("produto ") + QString::number(produto));
    FProduto = produto;
    for (auto& l : d->listas) {
        // Closed before the parameter changes, so that opening runs the select again for the new
        // product.
        l->fechar();
        l->param(QStringLiteral("PRODUTO"), produto);
        l->abrir();
    }
    // Only after the loop: the sums need all seven lists open.
    Resumir();
}

// Builds one line per source, for instance "Entrada por XML   ·   2 lançamentos   ·   Qtd 15   ·
// R$ 300,00", and then the cards and totals. Which parts follow the count depends on the columns
// the source has.
void THistoricoProduto::Resumir()
{
    // All lists are summed before any text is built, because the totals below combine several
    // sources.
    std::array<TSomas, kFontesHistorico> s;
    for (int i = 0; i < kFontesHistorico; ++i)
        s[i] = Somar(*d->listas[i], i);
    auto linha = [](QStringList partes) { return partes.join(QStringLiteral("   ·   ")); };
    auto qtd = [](const QString& rotulo, double v) { return rotulo + TextoQtdHistorico(v); };
    for (int i = 0; i < kFontesHistorico; ++i) {
        QStringList p{kFontes[i].origem, TextoLancamentos(s[i].n)};
        switch (i) {
        case fhEntradaXml:
        case fhVendas:
            p << qtd(QStringLiteral("Qtd "), s[i].qtd) << TextoMoedaHistorico(s[i].total);
            break;
        case fhEntradaManual:
        case fhSaidaManual:
            // The adjustments carry two quantities, QTD_A and QTD_F, shown side by side and never
            // added together.
            p << qtd(QStringLiteral("Estoque "), s[i].qtdA) << qtd(QStringLiteral("Contábil "), s[i].qtdF);
            break;
        case fhNFe:
        case fhNFCe:
            // The transmitted part can be smaller than Qtd: cancelled or denied notes count in the
            // first figure but not in the second.
            p << qtd(QStringLiteral("Qtd "), s[i].qtd) << qtd(QStringLiteral("Transmitida "), s[i].transmitida)
              << TextoMoedaHistorico(s[i].total);
            break;
        case fhPerdas:
            p << qtd(QStringLiteral("Qtd "), s[i].qtdA);
            break;
        }
        FResumo[i] = linha(p);
    }
    FCardCompras = s[fhEntradaXml].qtd;
    FCardVendas = s[fhVendas].qtd;
    // The losses take QTD_A because their list has no QTD; `qtd` would always be 0 here.
    FCardPerdas = s[fhPerdas].qtdA;
    FTotalCompras = s[fhEntradaXml].total;
    FTotalVendas = s[fhVendas].total + s[fhNFe].total + s[fhNFCe].total;
}

// Copies the seven lists into a new table that belongs to the caller, one row per movement, with
// the differing column names brought to one set by the maps below.
std::unique_ptr<db::TabelaMemoria> THistoricoProduto::TabelaDoRelatorio() const
{
    using db::TipoCampo;
    auto t = std::make_unique<db::TabelaMemoria>();
    t->adicionarCampo(QStringLiteral("ORIGEM"), TipoCampo::Texto, 40);
    t->adicionarCampo(QStringLiteral("DATA"), TipoCampo::Data);
    t->adicionarCampo(QStringLiteral("DOCUMENTO"), TipoCampo::Texto, 30);
    t->adicionarCampo(QStringLiteral("PESSOA"), TipoCampo::Texto, 60);
    t->adicionarCampo(QStringLiteral("OBS"), TipoCampo::Texto, 60);
    t->adicionarCampo(QStringLiteral("ENTRADA"), TipoCampo::Real);
    t->adicionarCampo(QStringLiteral("SAIDA"), TipoCampo::Real);
    t->adicionarCampo(QStringLiteral("UNITARIO"), TipoCampo::Decimal, 0, -4);
    t->adicionarCampo(QStringLiteral("TOTAL"), TipoCampo::Decimal, 0, -2);
    t->abrir();

    // Which column of the list fills each report column; empty: left empty.
    struct Mapa {
        const char* data;
        // Literal text, not a column name: "NF " before NR_NOTA 123 gives "NF 123".
        const char* prefixo;
        const char* documento;
        const char* pessoa;
        const char* obs;
        const char* entrada;
        const char* saida;
        const char* unitario;
        const char* total;
    };
    // One row per source, in TFonteHistorico order. Each row names either `entrada` or `saida`,
    // never both, which puts a quantity on the right side of the report. The names must match the
    // aliases in the selects.
    static const Mapa mapas[kFontesHistorico] = {
        {"DTENTRADA", "NF ", "NR_NOTA", "FORNECEDOR_RAZAO", "STATUS", "QTD", "", "VL_UNITARIO", "TOTAL"},
        {"DATA", "", "CODIGO", "", "TRANSACAO", "QTD_A", "", "", ""},
        {"DATA_EMISSAO", "Venda ", "CODIGO", "CLIENTE_RAZAO", "", "", "QTD", "VALOR_ITEM", "TOTAL"},
        {"DATA_EMISSAO", "NF-e ", "NUMERO", "CLIENTE_RAZAO", "SITUACAO", "", "QTD", "PRECO", "TOTAL"},
        {"DATA_EMISSAO", "NFC-e ", "NUMERO", "", "SITUACAO", "", "QTD", "PRECO", "TOTAL"},
        {"DATA", "", "CODIGO", "", "TRANSACAO", "", "QTD_A", "", ""},
        {"DATA", "", "CODIGO", "", "TRANSACAO", "", "QTD_A", "", ""},
    };
    for (int i = 0; i < kFontesHistorico; ++i) {
        db::ConsultaDados& q = *d->listas[i];
        const Mapa& m = mapas[i];
        q.desligarControles();
        for (q.primeiro(); !q.eof(); q.proximo()) {
            // An empty name means the source has no such column, so the field is not looked up at
            // all.
            auto texto = [&](const char* c) {
                return *c ? q.campo(QLatin1String(c)).comoTexto().trimmed() : QString();
            };
            t->acrescentar();
            t->campo(QStringLiteral("ORIGEM")).definir(kFontes[i].origem);
            const QDate data = q.campo(QLatin1String(m.data)).comoData();
            // A movement without a date keeps its row and leaves the cell unset.
            if (data.isValid())
                t->campo(QStringLiteral("DATA")).definir(data);
            const QString doc = texto(m.documento);
            t->campo(QStringLiteral("DOCUMENTO")).definir(*m.prefixo ? QLatin1String(m.prefixo) + doc : doc);
            t->campo(QStringLiteral("PESSOA")).definir(texto(m.pessoa));
            t->campo(QStringLiteral("OBS")).definir(texto(m.obs));
            // A zero is not written, so the cell stays unset instead of showing 0.
            auto real = [&](const char* origem, const char* destino) {
                if (!*origem)
                    return;
                const double v = q.campo(QLatin1String(origem)).comoReal();
                if (v != 0)
                    t->campo(QLatin1String(destino)).definir(v);
            };
            // Same rule for money: the kit rows of the sales list, which the select values at 0,
            // come out with no unit price and no total.
            auto moeda = [&](const char* origem, const char* destino) {
                if (!*origem)
                    return;
                const Currency v = q.campo(QLatin1String(origem)).comoMoeda();
                if (!v.EhZero())
                    t->campo(QLatin1String(destino)).definirMoeda(v);
            };
            real(m.entrada, "ENTRADA");
            real(m.saida, "SAIDA");
            moeda(m.unitario, "UNITARIO");
            moeda(m.total, "TOTAL");
            t->gravar();
        }
        // Back to the first row before the controls return, as in Somar.
        q.primeiro();
        q.religarControles();
    }
    t->primeiro();
    return t;
}

} // namespace kalvo
