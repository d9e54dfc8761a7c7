// The NF-e of return: an open note (SITUACAO "1") in the NF-e tables, referencing the sale's
// NF-e or NFC-e (or the supplier's NF-e), its items with their taxes in proportion to the
// quantity returned, the CFOP of a return, its totals, and the number given back or voided
// when the note does not stay.

#include "register/credit/uDevolucaoInterno.h"

#include "base/Excecoes.h"
#include "catalogue/uSerieProduto.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "register/credit/uRegrasDevolucao.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTime>

namespace kalvo {

namespace {

// Category under which the number recovery and the draft closing at the end of the file write
// their log entries, so both can be found together.
const QString kDevolucao = QStringLiteral("Devolucao");

// Gives the trimmed key when it has exactly 44 characters and an empty string otherwise. Callers
// take empty as "no reference to write". Only the length is checked, not that the characters are
// digits.
QString Chave44(const QString& chave)
{
    const QString c = chave.trimmed();
    return c.size() == 44 ? c : QString();
}

// Company data that a note needs. When the company row is missing, the numbers stay 0 and UF stays
// empty, but Serie is still filled, since LerEmpresa supplies "1".
struct TEmpresaDaNota {
    QString Serie, UF;
    int NumeroInicial = 0;
    int Crt = 0;
};

// Copies the fields into a plain struct because d.Aux lends one shared query: the next Aux call
// takes it over, so nothing may keep a reference to its row.
TEmpresaDaNota LerEmpresa(TDevolucaoController::Impl& d, int empresa)
{
    db::Consulta& q =
        d.Aux(QStringLiteral("select NFE_SERIE, N_INICIAL_NFE, UF, CRT from EMPRESA where CODIGO = :E"));
    q.param(QStringLiteral("E"), empresa);
    q.executar();
    TEmpresaDaNota e;
    if (!q.eof()) {
        e.Serie = q.campo(0).comoTexto().trimmed();
        e.NumeroInicial = int(q.campo(1).comoInteiro());
        e.UF = q.campo(2).comoTexto().trimmed();
        e.Crt = int(q.campo(3).comoInteiro());
    }
    // A blank series must not get through: CriarNFeDevolucao compares this value with the series
    // of a number already held and passes it on to the fiscal counter.
    if (e.Serie.isEmpty())
        e.Serie = QStringLiteral("1");
    return e;
}

// Reads the person's state and leaves the decision to PessoaNaUFDaEmpresa. A person who is not
// found is passed on as an empty state, not raised as an error. The result later steers the choice
// of the return CFOP.
bool PessoaNaUF(TDevolucaoController::Impl& d, qint64 pessoa, const QString& ufEmpresa)
{
    db::Consulta& q = d.Aux(QStringLiteral("select UF from PESSOA where CODIGO = :P"));
    q.param(QStringLiteral("P"), pessoa);
    q.executar();
    return PessoaNaUFDaEmpresa(q.eof() ? QString() : q.campo(0).comoTexto(), ufEmpresa);
}

// Product data used to fill gaps in the origin document. VIcmsSubstituto, VbcStRet and VIcmsStRet
// are amounts per unit, which the purchase return multiplies by the quantity; PstRet is a rate and
// is copied unchanged.
struct TProdutoDaNota {
    QString Ncm, Unidade, CodBarra, CfopDevolucao;
    Currency PstRet, VIcmsSubstituto, VbcStRet, VIcmsStRet;
};

// Takes over the shared Aux query, so a caller must have finished reading any earlier Aux row
// before calling this. An unknown product yields empty texts and zeros instead of an exception.
TProdutoDaNota LerProduto(TDevolucaoController::Impl& d, qint64 produto)
{
    db::Consulta& q = d.Aux(QStringLiteral("select NCM, UNIDADE, CODBARRA, CFOP_DEVOLUCAO, coalesce(PST_RET, 0), "
                                           "coalesce(VICMS_SUBSTITUTO, 0), coalesce(VBCSTRET, 0), "
                                           "coalesce(VICMSSTRET, 0) from PRODUTO where CODIGO = :P"));
    q.param(QStringLiteral("P"), produto);
    q.executar();
    TProdutoDaNota p;
    if (!q.eof()) {
        p.Ncm = q.campo(0).comoTexto().trimmed();
        p.Unidade = q.campo(1).comoTexto().trimmed();
        p.CodBarra = q.campo(2).comoTexto().trimmed();
        p.CfopDevolucao = q.campo(3).comoTexto().trimmed();
        p.PstRet = q.campo(4).comoMoeda();
        p.VIcmsSubstituto = q.campo(5).comoMoeda();
        p.VbcStRet = q.campo(6).comoMoeda();
        p.VIcmsStRet = q.campo(7).comoMoeda();
    }
    return p;
}

// The columns of an NF-e item that a sale return's item copies from the referenced line: money
// in proportion to the quantity, rates as they are, texts trimmed and cut.
enum TCopia { cpProporcional, cpIgual, cpTexto };
// One copied column. The destination name does four jobs: alias in the select, key of the value
// maps, column of NFE_DETALHE and parameter name in the insert. It must therefore be spelled as
// the column is in NFE_DETALHE.
struct TColunaReferida {
    const char* destino;
    const char* origem; // in the referenced table; the first of a "|" list that the table has
    TCopia copia;
    int tamanho; // texts: characters kept, 0 all
};
// This table drives the select list, the reading loop and the insert of a sale return's item, so a
// new entry is carried through all three. A column that the insert code adds by hand, such as QTD,
// PRECO or CFOP, must not be listed here too, or the insert would name it twice.
constexpr TColunaReferida kColunasReferidas[] = {
    {"DESCONTO", "VDESCONTO|DESCONTO", cpProporcional, 0},
    {"OUTROS", "OUTROS", cpProporcional, 0},
    {"FRETE", "FRETE", cpProporcional, 0},
    {"SEGURO", "SEGURO", cpProporcional, 0},
    {"BASE_ICMS", "BASE_ICMS", cpProporcional, 0},
    {"VALOR_ICMS", "VALOR_ICMS", cpProporcional, 0},
    {"BASE_ICMS_ST", "BASE_ICMS_ST", cpProporcional, 0},
    {"VALOR_ICMS_ST", "VALOR_ICMS_ST", cpProporcional, 0},
    {"VBCSTRET", "VBCSTRET", cpProporcional, 0},
    {"VICMSSTRET", "VICMSSTRET", cpProporcional, 0},
    {"VICMS_SUBSTITUTO", "VICMS_SUBSTITUTO", cpProporcional, 0},
    {"BASE_PIS_ICMS", "BASE_PIS_ICMS", cpProporcional, 0},
    {"VALOR_PIS_ICMS", "VALOR_PIS_ICMS", cpProporcional, 0},
    {"BASE_COFINS_ICMS", "BASE_COFINS_ICMS", cpProporcional, 0},
    {"VALOR_COFINS_ICMS", "VALOR_COFINS_ICMS", cpProporcional, 0},
    {"BASE_IPI", "BASE_IPI", cpProporcional, 0},
    {"VALOR_IPI", "VALOR_IPI", cpProporcional, 0},
    {"VFCP", "VFCP", cpProporcional, 0},
    {"ALIQ_ICMS", "ALIQ_ICMS", cpIgual, 0},
    {"PST_RET", "PST_RET", cpIgual, 0},
    {"ALIQ_PIS_ICMS", "ALIQ_PIS_ICMS", cpIgual, 0},
    {"ALIQ_COFINS_ICMS", "ALIQ_COFINS_ICMS", cpIgual, 0},
    {"ALIQ_IPI", "ALIQ_IPI", cpIgual, 0},
    {"CST_PIS", "CST_PIS", cpTexto, 2},
    {"CST_COFINS", "CST_COFINS", cpTexto, 2},
    {"CST_IPI", "CST_IPI", cpTexto, 2},
    {"CST", "CST", cpTexto, 3},
    {"CSOSN", "CSOSN", cpTexto, 4},
    {"CEST", "CEST", cpTexto, 8},
    {"NCM", "NCM", cpTexto, 10},
    {"UNIDADE", "UNIDADE", cpTexto, 3},
    {"COD_BARRA", "COD_BARRA", cpTexto, 14},
};

// The referenced document's item table.
struct TDocumentoReferido {
    // Both names are joined into SQL text, so they may only be the constants set in this file.
    // With NFCE_DETALHE, the link column FKVENDA is matched against NFCE_MASTER.CODIGO, not
    // against the number of the sale.
    QString tabela, vinculo; // NFE_DETALHE/FKNFE or NFCE_DETALHE/FKVENDA
    // Key of the note's master row (NFE_MASTER or NFCE_MASTER), by which its item lines are found.
    qint64 codigo = 0;
    QString chave;
};

// Reads the column names from Firebird's system table. Unquoted names are stored there in upper
// case, so the table name must be given in upper case. An unknown table gives an empty set, which
// makes ListaReferida fill every listed column with its default.
QSet<QString> ColunasDaTabela(TDevolucaoController::Impl& d, const QString& tabela)
{
    db::Consulta& q = d.Aux(QStringLiteral(
        "select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :T"));
    q.param(QStringLiteral("T"), tabela);
    q.executar();
    QSet<QString> r;
    for (const auto& l : q.tomarLinhas())
        r.insert(l[0].comoTexto().trimmed());
    return r;
}

// The select list over the referenced table: a column it lacks reads 0 or empty. The names
// are the table above, never input.
QString ListaReferida(const QSet<QString>& existem)
{
    // These four are taken from the table without an existence check, so both item tables must
    // have them. The R_ prefix keeps their aliases apart from the destination names added below.
    QString lista = QStringLiteral("coalesce(r.QTD, 0) as R_QTD, coalesce(r.PRECO, 0) as R_PRECO, "
                                   "coalesce(r.ITEM, 0) as R_ITEM, coalesce(r.CFOP, '') as R_CFOP");
    // Every destination gets an alias even when the table has no source for it, because the caller
    // reads each one by name. For DESCONTO, a table with only the second candidate gives
    // "coalesce(r.DESCONTO, 0) as DESCONTO", and one with neither gives "0 as DESCONTO". Naming an
    // absent column would make the whole select fail.
    for (const TColunaReferida& c : kColunasReferidas) {
        QString origem;
        for (const QString& o : QString::fromLatin1(c.origem).split(QLatin1Char('|')))
            if (existem.contains(o)) {
                origem = o;
                break;
            }
        // The default has to match the kind of column: an empty text for texts, 0 for amounts and
        // rates. It serves both for an absent column and for a null in a column that exists.
        const QString vazio = c.copia == cpTexto ? QStringLiteral("''") : QStringLiteral("0");
        lista += QStringLiteral(", %1 as %2")
                     .arg(origem.isEmpty() ? vazio : QStringLiteral("coalesce(r.%1, %2)").arg(origem, vazio),
                          QString::fromLatin1(c.destino));
    }
    return lista;
}

// Trims before cutting, so leading blanks do not use up the allowed length. A limit of 0 or less
// keeps the whole trimmed text.
QString T50(const QString& s, int n) { return n > 0 ? s.trimmed().left(n) : s.trimmed(); }

// One NFE_DETALHE row from named values.
void InserirItem(TDevolucaoController::Impl& d, const std::vector<std::pair<QString, db::Valor>>& valores)
{
    // Each name serves as column and as parameter: CODIGO and QTD give "(CODIGO,QTD) values
    // (:CODIGO,:QTD)". The names go into the SQL text as they are, so they must come from code and
    // be unique in the list; the values travel as parameters.
    QStringList colunas, marcas;
    for (const auto& [c, v] : valores) {
        colunas << c;
        marcas << QLatin1Char(':') + c;
    }
    db::Consulta& q = d.Exec(
        QStringLiteral("insert into NFE_DETALHE (%1) values (%2)").arg(colunas.join(u','), marcas.join(u',')));
    for (const auto& [c, v] : valores)
        q.param(c, v);
    q.executar();
}

// An empty text is stored as null, so NFE_DETALHE does not receive empty strings from the item
// builders.
db::Valor Texto(const QString& s) { return s.isEmpty() ? db::Valor() : db::Valor::texto(s); }
db::Valor Moeda(Currency c) { return db::Valor::moeda(c); }
db::Valor Inteiro(qint64 i) { return db::Valor::inteiro(i); }
// For foreign keys where 0 stands for "none": anything below 1 becomes null instead of a key that
// points to no row.
db::Valor InteiroOuNulo(qint64 i) { return i < 1 ? db::Valor() : db::Valor::inteiro(i); }

// Shares and totals are worked out in Currency, so the quantity is converted once here and the
// same converted value is used in each calculation of the item.
Currency Quantidade(double q) { return Currency::FromDouble(q); }

} // namespace

// Inserts only the header, with CFOP and totals at zero; AplicarCfopDaNota and
// TotalizarNFeDevolucao fill them once the items exist. aNumero is both input and output: the
// caller keeps the number taken even when the database work is rolled back, and needs it to give
// the number back.
qint64 TDevolucaoController::CriarNFeDevolucao(int aEmpresa, qint64 aPessoa, const QString& aChave,
                                               const QString& aObs, const QString& aMovimento, qint64 aVendedor,
                                               TNumeroNFeDevolucao& aNumero)
{
    TDados& dm = ModuloDaDevolucao();
    const TEmpresaDaNota e = LerEmpresa(*d, aEmpresa);
    // A number already held for the same series is used again, so a second call with the same
    // aNumero does not draw another one from the counter. A different series discards it and asks
    // for a new one.
    if (aNumero.Numero < 1 || aNumero.Serie != e.Serie) {
        aNumero.Serie = e.Serie;
        // Cleared before the counter is asked: if that call throws, the caller sees 0 and
        // DevolverNumeroNFe does not try to return a number that was never obtained.
        aNumero.Numero = 0;
        aNumero.Numero = dm.ProximoNumeroFiscal(QStringLiteral("55"), aEmpresa, e.Serie, e.NumeroInicial, false);
    }
    const qint64 codigo = dm.CodigoNFe(QStringLiteral("NFE_MASTER"));
    // One date and one time are bound to the issue and the exit fields alike, since :D and :H each
    // appear twice in the insert.
    const QDate hoje = QDate::currentDate();
    const QTime agora = QTime::currentTime();
    d->Executar(
        QStringLiteral(
            "insert into NFE_MASTER (CODIGO, NUMERO, SERIE, MODELO, CNF, DATA_EMISSAO, DATA_SAIDA, HORA_EMISSAO, "
            "HORA_SAIDA, ID_EMITENTE, FKEMPRESA, ID_CLIENTE, FK_USUARIO, FK_VENDEDOR, FINALIDADE, MOVIMENTO, CFOP, "
            "CONSUMIDOR_FINAL, TIPO_FRETE, SITUACAO, GERA_ES, SUBTOTAL, DESCONTO, TOTAL, FRETE, SEGURO, DESPESAS, "
            "OUTROS, OBSCONTRIBUINTE, CHAVE_NFE_REFERENCIADA) values (:C, :N, :S, '55', :CNF, :D, :D, :H, :H, :E, :E, "
            ":P, :U, :V, '3', :M, 0, 'N', '5', '1', 'N', 0, 0, 0, 0, 0, 0, 0, :OBS, :K)"),
        [&](db::Consulta& q) {
            q.param(QStringLiteral("C"), codigo).param(QStringLiteral("N"), aNumero.Numero);
            q.param(QStringLiteral("S"), aNumero.Serie);
            // Converting to text drops leading zeros, so the code is padded on the left to eight
            // characters: 1234 becomes "00001234".
            q.param(QStringLiteral("CNF"), QString::number(GerarCodigoNumericoDFe(aNumero.Numero, 8)).rightJustified(8, u'0'));
            q.param(QStringLiteral("D"), hoje).param(QStringLiteral("H"), agora);
            q.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("P"), aPessoa);
            // A seller below 1 is replaced by 1. The purchase return relies on this, as it has no
            // seller and passes 0.
            q.param(QStringLiteral("U"), dm.idUsuario).param(QStringLiteral("V"), aVendedor < 1 ? 1 : aVendedor);
            q.param(QStringLiteral("M"), aMovimento).param(QStringLiteral("OBS"), aObs.left(2000));
            // A key of any other length is stored as null, so the header never holds part of a
            // key.
            q.param(QStringLiteral("K"), Texto(Chave44(aChave)));
        });
    return codigo;
}

// Writes the reference as a row of its own, besides the copy of the key in the header. With a key
// that is not 44 characters long it returns quietly, which lets the purchase return call it
// without checking first. The new row's code is requested only after that test, so none is used up
// for nothing.
void TDevolucaoController::ReferenciarNotaOrigem(qint64 aNFe, const QString& aChave)
{
    const QString chave = Chave44(aChave);
    if (chave.isEmpty())
        return;
    const qint64 codigo = ModuloDaDevolucao().CodigoNFe(QStringLiteral("NFE_REFERENCIA"));
    d->Executar(QStringLiteral("insert into NFE_REFERENCIA (CODIGO, FK_NFE, REFERENCIA) values (:C, :N, :R)"),
                [&](db::Consulta& q) {
                    q.param(QStringLiteral("C"), codigo).param(QStringLiteral("N"), aNFe);
                    q.param(QStringLiteral("R"), chave);
                });
}

// Builds the whole note, header included, and returns the header's code. The order is: find the
// authorised document, create the header and reference, insert the items, then set CFOP and totals
// from them. Several checks throw after the header is already inserted, so the caller must run
// this in a transaction and handle the number in aNumero if it fails.
qint64 TDevolucaoController::InserirItensNFeDevolucaoVenda(qint64 aDevolucao, qint64 aVenda, qint64 aCliente,
                                                           int aEmpresa, qint64 aVendedor,
                                                           TNumeroNFeDevolucao& aNumero)
{
    // 1. The referenced document: the sale's authorised NF-e, else its newest authorised NFC-e.
    TDocumentoReferido doc;
    {
        // Both this search and the NFC-e one accept only a key of 44 characters after trimming, so
        // the key taken below can be cut by position without another length check.
        db::Consulta& q = d->Aux(QStringLiteral(
            "select first 1 n.CODIGO, trim(n.CHAVE) from VENDAS_MASTER v join NFE_MASTER n on n.CODIGO = v.FK_NFE "
            "where v.CODIGO = :V and n.SITUACAO = '2' and char_length(trim(n.CHAVE)) = 44"));
        q.param(QStringLiteral("V"), aVenda);
        q.executar();
        if (!q.eof()) {
            doc = {QStringLiteral("NFE_DETALHE"), QStringLiteral("FKNFE"), q.campo(0).comoInteiro(),
                   q.campo(1).comoTexto().trimmed()};
        } else {
            // From here the shared query belongs to this select, so q must not be read again.
            // Where a sale has several authorised NFC-e, the one with the highest CODIGO is taken.
            db::Consulta& c = d->Aux(QStringLiteral(
                "select first 1 CODIGO, trim(CHAVE) from NFCE_MASTER where FK_VENDA = :V and SITUACAO = 'T' and "
                "char_length(trim(CHAVE)) = 44 order by CODIGO desc"));
            c.param(QStringLiteral("V"), aVenda);
            c.executar();
            // Stops before a number is drawn or a row is written, so this failure leaves nothing
            // to undo.
            if (c.eof())
                throw Exception(QStringLiteral("Venda %1 sem documento fiscal autorizado; emissao de NFe de devolucao "
                                               "indisponivel (use o estorno interno).")
                                    .arg(aVenda));
            doc = {QStringLiteral("NFCE_DETALHE"), QStringLiteral("FKVENDA"), c.campo(0).comoInteiro(),
                   c.campo(1).comoTexto().trimmed()};
        }
    }
    const QString K = doc.chave;
    // In an access key the model takes positions 21 and 22, after state (2), year and month (4)
    // and the issuer's registration (14); counted from zero that is index 20.
    const QString modelo = K.mid(20, 2);
    // For any other model the note is still created and its remarks still quote the key, but the
    // header key, the reference row and the item references are all left out.
    const bool ref = modelo == QLatin1String("55") || modelo == QLatin1String("65");
    const TEmpresaDaNota emp = LerEmpresa(*d, aEmpresa);
    const bool naUF = PessoaNaUF(*d, aCliente, emp.UF);
    const QString obs = QStringLiteral("DEVOLUCAO DE VENDA - VENDA No.%1 - DEVOLUCAO No.%2 - DOC.ORIGINAL CHAVE %3")
                            .arg(aVenda)
                            .arg(aDevolucao)
                            .arg(K);
    const qint64 nota =
        CriarNFeDevolucao(aEmpresa, aCliente, ref ? K : QString(), obs, QStringLiteral("E"), aVendedor, aNumero);
    if (ref)
        ReferenciarNotaOrigem(nota, K);

    // 6. The return's rows with their origin sale items, in the sale's item order.
    db::Consulta& linhas = d->Qry(QStringLiteral(
        "select vd.ID_PRODUTO, dd.QTD, coalesce(vd.FK_GRADE, 0), coalesce(nullif(dd.FK_LOTE, 0), vd.FK_LOTE, 0), "
        "coalesce(vd.ITEM, 0), dd.FK_DEVOLUCAO_ITEM from DEVOLUCAO_DETALHE dd join VENDAS_DETALHE vd on vd.CODIGO = "
        "dd.FK_DEVOLUCAO_ITEM where dd.FK_DEVOLUCAO = :D and dd.QTD > 0 order by vd.ITEM, dd.CODIGO"));
    // In the select above, a lot of 0 on the return row counts as absent, so the sale item's lot
    // is used: 0 on the return and 7 on the sale give 7. When neither has one the result is 0,
    // which is later stored as null.
    linhas.param(QStringLiteral("D"), aDevolucao);
    linhas.executar();
    // The rows are taken out of the query before the loop, so the selects and inserts run for each
    // item cannot disturb the list being walked.
    const auto rows = linhas.tomarLinhas();
    // Built once, outside the loop, because it depends only on the columns of the chosen table and
    // not on the item.
    const QString lista = ListaReferida(ColunasDaTabela(*d, doc.tabela));
    int item = 0;
    for (const auto& l : rows) {
        const qint64 P = l[0].comoInteiro();
        const double Q = l[1].comoReal();
        const qint64 grade = l[2].comoInteiro(), lote = l[3].comoInteiro(), IV = l[4].comoInteiro();
        const qint64 itemVenda = l[5].comoInteiro();

        // 7.1 The referenced line: same product and item number, else the first of the product.
        const QString base = QStringLiteral("select first 1 %1 from %2 r where r.%3 = :DOC and r.ID_PRODUTO = :P")
                                 .arg(lista, doc.tabela, doc.vinculo);
        // The item number is tried first so that a product sold on two lines, perhaps at different
        // prices or taxes, is returned against its own line. Lowest CODIGO settles any tie.
        db::Consulta* r = &d->Aux(base + QStringLiteral(" and r.ITEM = :IV order by r.CODIGO"));
        r->param(QStringLiteral("DOC"), doc.codigo).param(QStringLiteral("P"), P).param(QStringLiteral("IV"), IV);
        r->executar();
        if (r->eof()) {
            // The numbering of the fiscal document may differ from that of the sale, so a miss on
            // the item number falls back to the product alone.
            r = &d->Aux(base + QStringLiteral(" order by r.CODIGO"));
            r->param(QStringLiteral("DOC"), doc.codigo).param(QStringLiteral("P"), P);
            r->executar();
        }
        // A product absent from the document has no taxes to copy, so the whole note is refused
        // and not just this item.
        if (r->eof())
            throw Exception(QStringLiteral("Produto %1 nao consta no documento fiscal original da venda %2; NFe de "
                                           "devolucao bloqueada (blindagem).")
                                .arg(P)
                                .arg(aVenda));

        // 7.2 The share of the referenced line; a little above the whole counts as the whole.
        double QO = r->campo(QStringLiteral("R_QTD")).comoReal();
        // Without a usable quantity on the origin line the returned quantity takes its place. The
        // ratio is then 1 and the line's amounts are copied whole, which also avoids dividing by
        // zero.
        if (QO <= 0)
            QO = Q;
        const double razao = Q / QO;
        // The margin absorbs small differences in quantity. Returning 10.04 of 10 gives 1.004 and
        // passes as the whole line; 10.06 of 10 gives 1.006 and is refused.
        if (razao > 1.005)
            throw Exception(
                QStringLiteral("Produto %1: quantidade devolvida maior que a do documento fiscal original.").arg(P));
        const bool inteira = razao >= 1;
        const Currency parte = Quantidade(Q), todo = Quantidade(QO);
        // A whole return only rounds the original amount, so it matches the document with no
        // effect from a division. A part return of 1 out of 3 on an amount of 18.00 gives 6.00.
        const auto proporcional = [&](Currency v) {
            return inteira ? v.Arredondado(2) : Currency::Proporcao(v, parte, todo, 2);
        };

        const Currency preco = r->campo(QStringLiteral("R_PRECO")).comoMoeda();
        std::vector<std::pair<QString, db::Valor>> v;
        QHash<QString, QString> textos;
        QHash<QString, Currency> valores;
        // Values are gathered in maps before the row is built, because the product data and the
        // retained ST step below may still replace some of them.
        for (const TColunaReferida& c : kColunasReferidas) {
            const QString nome = QString::fromLatin1(c.destino);
            const db::Valor& x = r->campo(nome);
            if (c.copia == cpTexto)
                textos[nome] = T50(x.comoTexto(), c.tamanho);
            else
                valores[nome] = c.copia == cpProporcional ? proporcional(x.comoMoeda()) : x.comoMoeda();
        }
        // These reads from the origin line must stay above LerProduto, which reuses the query that
        // r points to.
        const QString cfopVendido = r->campo(QStringLiteral("R_CFOP")).comoTexto();
        const qint64 itemOrig = r->campo(QStringLiteral("R_ITEM")).comoInteiro();
        const TProdutoDaNota prod = LerProduto(*d, P); // FQryAux is the product's from here on
        // Here and in the next two tests, the product register fills in what the document left
        // blank or has no column for. The cuts of 10, 3 and 14 repeat the lengths in the column
        // table and must change together with them.
        if (textos[QStringLiteral("NCM")].isEmpty())
            textos[QStringLiteral("NCM")] = prod.Ncm.left(10);
        if (textos[QStringLiteral("UNIDADE")].isEmpty())
            textos[QStringLiteral("UNIDADE")] = prod.Unidade.left(3);
        if (textos[QStringLiteral("COD_BARRA")].isEmpty())
            textos[QStringLiteral("COD_BARRA")] = prod.CodBarra.left(14);
        // The choice rests on the CFOP the item was sold with, on whether the customer is in the
        // company's state, and on the return CFOP set on the product.
        const QString cfop = CfopDevolucaoVenda(cfopVendido, naUF, prod.CfopDevolucao);
        // 7.5 Retained ST without its own values: the retained base and value stand in.
        if (IcmsStRetido(textos[QStringLiteral("CST")], textos[QStringLiteral("CSOSN")])
            && valores[QStringLiteral("BASE_ICMS_ST")] == Currency()
            && valores[QStringLiteral("VALOR_ICMS_ST")] == Currency()) {
            // Happens only when both base and value are zero, so figures of the document's own are
            // not overwritten. The retained amounts were already reduced to the returned share in
            // the loop above and must not be reduced again.
            valores[QStringLiteral("BASE_ICMS_ST")] = valores[QStringLiteral("VBCSTRET")];
            valores[QStringLiteral("VALOR_ICMS_ST")] = valores[QStringLiteral("VICMSSTRET")];
        }

        // Empty texts go in as null here, while zero amounts go in as 0.
        for (const TColunaReferida& c : kColunasReferidas) {
            const QString nome = QString::fromLatin1(c.destino);
            v.emplace_back(nome, c.copia == cpTexto ? Texto(textos[nome]) : Moeda(valores[nome]));
        }
        v.emplace_back(QStringLiteral("CODIGO"), Inteiro(ModuloDaDevolucao().CodigoNFe(QStringLiteral("NFE_DETALHE"))));
        v.emplace_back(QStringLiteral("FKNFE"), Inteiro(nota));
        // The note numbers its items from 1 without gaps, whatever numbers they had in the sale.
        // The same counter shows after the loop whether there was any item.
        v.emplace_back(QStringLiteral("ITEM"), Inteiro(++item));
        v.emplace_back(QStringLiteral("ID_PRODUTO"), Inteiro(P));
        v.emplace_back(QStringLiteral("QTD"), db::Valor::real(Q));
        v.emplace_back(QStringLiteral("PRECO"), Moeda(preco));
        // The total is quantity times unit price rounded to cents, for example 2 at 4.50 gives
        // 9.00. The discount is not taken off here; it stays in its own column and is passed
        // separately to the totals.
        v.emplace_back(QStringLiteral("TOTAL"), Moeda(Currency::Produto(parte, preco, 2)));
        v.emplace_back(QStringLiteral("CFOP"), Texto(cfop));
        v.emplace_back(QStringLiteral("EVENDA"), Texto(QStringLiteral("S")));
        v.emplace_back(QStringLiteral("GERA_ES"), Texto(QStringLiteral("N")));
        v.emplace_back(QStringLiteral("FK_GRADE"), Inteiro(grade));
        v.emplace_back(QStringLiteral("FK_LOTE"), InteiroOuNulo(lote));
        v.emplace_back(QStringLiteral("INFO_ADICIONAIS"),
                       Texto(QStringLiteral("DEV.ITEM %1 DA VENDA %2").arg(IV).arg(aVenda).left(100)));
        // CHAVE_REF and ITEM_REF are written together or both left null. The number is the item's
        // position in the referenced document, which can differ from IV when the line was found by
        // product alone.
        const bool comRef = ref && itemOrig > 0;
        v.emplace_back(QStringLiteral("CHAVE_REF"), comRef ? Texto(K) : db::Valor());
        v.emplace_back(QStringLiteral("ITEM_REF"), comRef ? Inteiro(itemOrig) : db::Valor());
        // The serial number is looked up by the key of the sale item, not by product, so it is the
        // one recorded for that particular sale line.
        v.emplace_back(QStringLiteral("NUMERO_SERIE"), Texto(TSerieProduto::NumeroDoItemVenda(itemVenda)));
        InserirItem(*d, v);
    }
    // Reached when the return has no row with a quantity above zero. The header already exists by
    // now, so the caller's rollback is what removes it.
    if (item == 0)
        throw Exception(QStringLiteral("Nenhum item com quantidade a devolver."));
    // Both steps read the stored items, so they must come after the last insert.
    AplicarCfopDaNota(nota);
    TotalizarNFeDevolucao(nota);
    return nota;
}

// Counterpart for a purchase: here the supplier's key is optional, and a purchase without one
// still gets its note, only without references. Header, reference and items are separate writes,
// so the caller has to hold them in one transaction, since the item step can throw.
qint64 TDevolucaoController::CriarNFeDevolucaoCompra(qint64 aDevolucao, qint64 aCompra, int aEmpresa,
                                                     qint64 aFornecedor, TNumeroNFeDevolucao& aNumero)
{
    db::Consulta& c = d->Aux(QStringLiteral("select trim(CHAVE), trim(NR_NOTA) from COMPRA where ID = :C"));
    c.param(QStringLiteral("C"), aCompra);
    c.executar();
    // Key and note number are copied out before CriarNFeDevolucao reuses the query. A purchase
    // that is not found leaves both empty and does not stop here; the check for items further on
    // decides.
    const QString K = c.eof() ? QString() : c.campo(0).comoTexto().trimmed();
    const QString NR = c.eof() ? QString() : c.campo(1).comoTexto().trimmed();
    QString obs = QStringLiteral("DEVOLUCAO DE COMPRA No.%1 - COMPRA No.%2 - NF FORNECEDOR %3")
                      .arg(aDevolucao)
                      .arg(aCompra)
                      .arg(NR);
    if (K.size() == 44)
        obs += QStringLiteral(" CHAVE ") + K;
    // Passes "S" as the movement where the sale return passes "E", and 0 as seller, which the
    // header insert turns into 1.
    const qint64 nota = CriarNFeDevolucao(aEmpresa, aFornecedor, K, obs, QStringLiteral("S"), 0, aNumero);
    ReferenciarNotaOrigem(nota, K);
    InserirItensNFeDevolucaoCompra(nota, aDevolucao, aCompra, aFornecedor, K);
    return nota;
}

// Adds the items to a header that must already exist, since the company is read from it, then sets
// CFOP and totals. Returns the number of items inserted, which is at least 1 because an empty list
// throws.
int TDevolucaoController::InserirItensNFeDevolucaoCompra(qint64 aNFe, qint64 aDevolucao, qint64 aCompra,
                                                         qint64 aFornecedor, const QString& aChave)
{
    db::Consulta& nota = d->Aux(QStringLiteral("select FKEMPRESA from NFE_MASTER where CODIGO = :N"));
    nota.param(QStringLiteral("N"), aNFe);
    nota.executar();
    // The company code is read before LerEmpresa starts its own select on the same query. With no
    // header the code is 0, so tax regime and state normally fall back to their empty defaults.
    const TEmpresaDaNota emp = LerEmpresa(*d, int(nota.eof() ? 0 : nota.campo(0).comoInteiro()));
    const bool naUF = PessoaNaUF(*d, aFornecedor, emp.UF);
    const QString K = Chave44(aChave);

    // The columns are read by position in the loop, so their order is part of the logic: 8 is the
    // ICMS value, 14 the IPI value, 24 the item number, 25 the discount. A new column belongs at
    // the end, or every index after it has to be moved.
    db::Consulta& q = d->Qry(QStringLiteral(
        "select dd.ID_PRODUTO, dd.QTD_DEVOLVIDA, coalesce(ci.CFOP, ''), coalesce(ci.CST_ICM, ''), "
        "coalesce(ci.QTD, 0), coalesce(ci.VL_UNITARIO, 0), coalesce(ci.BASE_ICMS, 0), coalesce(ci.ALIQ_ICMS, 0), "
        "coalesce(ci.VL_ICMS, 0), coalesce(ci.BASE_ST, 0), coalesce(ci.VL_ST, 0), coalesce(ci.ALIQ_ST, 0), "
        "coalesce(ci.BASE_IPI, 0), coalesce(ci.ALIQ_IPI, 0), coalesce(ci.VL_IPI, 0), coalesce(ci.BASE_PIS, 0), "
        "coalesce(ci.ALIQ_PIS, 0), coalesce(ci.VL_PIS, 0), coalesce(ci.BASE_COF, 0), coalesce(ci.ALIQ_COF, 0), "
        "coalesce(ci.VL_COF, 0), coalesce(ci.DESPESA, 0), coalesce(ci.FRETE1, 0), coalesce(ci.SEGURO, 0), "
        "coalesce(ci.ITEM, 0), coalesce(ci.DESCONTO, 0) from DEVOLUCAO_COMPRA_D dd join COMPRA_ITENS ci on ci.ID = "
        "dd.FK_COMPRA_ITEM where dd.FK_DEVOLUCAO_COMPRA_M = :D and dd.QTD_DEVOLVIDA > 0 order by dd.CODIGO"));
    q.param(QStringLiteral("D"), aDevolucao);
    q.executar();
    int item = 0;
    for (const auto& l : q.tomarLinhas()) {
        const qint64 produto = l[0].comoInteiro();
        const double QD = l[1].comoReal();
        const double qtdCompra = l[4].comoReal();
        const auto m = [&](int i) { return l[size_t(i)].comoMoeda(); };
        // The share of the purchase line, at most the whole.
        const Currency parte = Quantidade(QD), todo = Quantidade(qtdCompra > 0 ? qtdCompra : QD);
        // When the purchase line has no quantity, the returned quantity stands for the whole. A
        // quantity equal to or above the purchased one takes the tax amounts at their full value,
        // so they never exceed those of the purchase.
        const bool inteira = parte >= todo;
        const auto r2 = [&](Currency v) { return inteira ? v.Arredondado(2) : Currency::Proporcao(v, parte, todo, 2); };
        const QString cfop = CfopDevolucaoCompra(l[2].comoTexto(), naUF);
        // The last three digits decide, so the first digit, which tells inside from outside the
        // state, does not matter: 5411 and 6411 are both returns of goods under ICMS-ST. This flag
        // then selects the tax code and the group of amounts to fill.
        const bool stRet = cfop.endsWith(QLatin1String("410")) || cfop.endsWith(QLatin1String("411"));
        const TProdutoDaNota prod = LerProduto(*d, produto);
        QString cst, csosn;
        // Tax regime 3 is the normal regime, which reports a CST; the other values get a CSOSN.
        // One of the two texts stays empty and is stored as null.
        if (emp.Crt == 3) {
            const QString icm = l[3].comoTexto().trimmed();
            // A three-digit code carries the origin of the goods in front, so only the last two
            // are kept: "010" becomes "10". A code of one or two digits stays as it is, and a
            // blank one becomes "90" below.
            cst = stRet ? QStringLiteral("60") : (icm.size() < 3 ? icm : icm.right(2));
            if (cst.isEmpty())
                cst = QStringLiteral("90");
        } else {
            csosn = stRet ? QStringLiteral("500") : QStringLiteral("900");
        }
        // The price is rounded to three decimals before it is multiplied, so the stored TOTAL
        // agrees with the stored PRECO: 1.2347 becomes 1.235, and two units give 2.47.
        const Currency preco = m(5).Arredondado(3);
        const Currency total = Currency::Produto(parte, preco, 2);
        // The IPI of the purchase goes to VIPIDEVOL as returned tax and is also quoted in the
        // item's text; the row built below does not fill BASE_IPI or VALOR_IPI.
        const Currency vIpiDevol = r2(m(14));
        Currency desconto = r2(m(25));
        // Keeps the discount between zero and the item's total. A share of 12.00 on a total of
        // 10.00 is cut to 10.00, so the item cannot turn negative.
        desconto = std::max(Currency(), std::min(desconto, total));
        // Percentage of the purchase line being returned: 1 of 4 gives 25.00, and a whole return
        // gives exactly 100.
        const Currency pDevol = inteira ? Currency::FromInt(100) : Currency::Proporcao(Currency::FromInt(100), parte, todo, 2);

        // All start at zero and only one group is filled below: retained ST amounts, or ordinary
        // ICMS. The other group is stored as zeros.
        Currency baseIcms, aliqIcms, valorIcms, bst, vst, pst, vsub;
        if (stRet) {
            bst = r2(m(9));
            vst = r2(m(10));
            pst = m(11);
            // With retained ST, the ICMS value of the purchase line goes to VICMS_SUBSTITUTO and
            // VALOR_ICMS stays zero, so it is not also reported as the note's own ICMS.
            vsub = r2(m(8));
            // Only when the purchase shows neither ST base nor ST value do the product's figures
            // stand in. They are per unit, so they are multiplied by the returned quantity: 3
            // units at 2.50 give 7.50. The rate and the substitute's ICMS change along with them,
            // so the four figures come from one source.
            if (bst == Currency() && vst == Currency()) {
                pst = prod.PstRet;
                vsub = Currency::Produto(parte, prod.VIcmsSubstituto, 2);
                bst = Currency::Produto(parte, prod.VbcStRet, 2);
                vst = Currency::Produto(parte, prod.VIcmsStRet, 2);
            }
        } else {
            baseIcms = r2(m(6));
            // A rate does not depend on the quantity, so it is copied as it is while base and
            // value are reduced to the returned share.
            aliqIcms = m(7);
            valorIcms = r2(m(8));
        }
        QString info = QStringLiteral("DEV.COMPRA %1").arg(aCompra);
        if (vIpiDevol > Currency())
            info += QStringLiteral(" - IPI DEVOLVIDO R$") + vIpiDevol.ToStringPonto(2);
        const qint64 itemCompra = l[24].comoInteiro();
        // As in the sale return, key and item number are written as a pair or not at all; without
        // a valid supplier key both stay null.
        const bool comRef = !K.isEmpty() && itemCompra > 0;
        // The ST base is written to BASE_ICMS_ST and VBCSTRET, and the ST value to VALOR_ICMS_ST
        // and VICMSSTRET, so each pair holds the same figure. Names here must match NFE_DETALHE,
        // since InserirItem uses them directly as columns.
        std::vector<std::pair<QString, db::Valor>> v = {
            {QStringLiteral("CODIGO"), Inteiro(ModuloDaDevolucao().CodigoNFe(QStringLiteral("NFE_DETALHE")))},
            {QStringLiteral("FKNFE"), Inteiro(aNFe)},
            {QStringLiteral("ITEM"), Inteiro(++item)},
            {QStringLiteral("ID_PRODUTO"), Inteiro(produto)},
            {QStringLiteral("COD_BARRA"), Texto(prod.CodBarra.left(14))},
            {QStringLiteral("NCM"), Texto(prod.Ncm.left(10))},
            {QStringLiteral("UNIDADE"), Texto(prod.Unidade.left(3))},
            {QStringLiteral("QTD"), db::Valor::real(QD)},
            {QStringLiteral("CFOP"), Texto(cfop)},
            {QStringLiteral("CST"), Texto(cst)},
            {QStringLiteral("CSOSN"), Texto(csosn)},
            {QStringLiteral("PRECO"), Moeda(preco)},
            {QStringLiteral("TOTAL"), Moeda(total)},
            {QStringLiteral("VIPIDEVOL"), Moeda(vIpiDevol)},
            {QStringLiteral("PDEVOL"), Moeda(pDevol)},
            {QStringLiteral("OUTROS"), Moeda(r2(m(21)))},
            {QStringLiteral("FRETE"), Moeda(r2(m(22)))},
            {QStringLiteral("SEGURO"), Moeda(r2(m(23)))},
            {QStringLiteral("DESCONTO"), Moeda(desconto)},
            {QStringLiteral("BASE_ICMS"), Moeda(baseIcms)},
            {QStringLiteral("ALIQ_ICMS"), Moeda(aliqIcms)},
            {QStringLiteral("VALOR_ICMS"), Moeda(valorIcms)},
            {QStringLiteral("BASE_ICMS_ST"), Moeda(bst)},
            {QStringLiteral("VBCSTRET"), Moeda(bst)},
            {QStringLiteral("VALOR_ICMS_ST"), Moeda(vst)},
            {QStringLiteral("VICMSSTRET"), Moeda(vst)},
            {QStringLiteral("PST_RET"), Moeda(pst)},
            {QStringLiteral("VICMS_SUBSTITUTO"), Moeda(vsub)},
            {QStringLiteral("CST_PIS"), Texto(QStringLiteral("49"))},
            {QStringLiteral("CST_COFINS"), Texto(QStringLiteral("49"))},
            {QStringLiteral("BASE_PIS_ICMS"), Moeda(r2(m(15)))},
            {QStringLiteral("ALIQ_PIS_ICMS"), Moeda(m(16))},
            {QStringLiteral("VALOR_PIS_ICMS"), Moeda(r2(m(17)))},
            {QStringLiteral("BASE_COFINS_ICMS"), Moeda(r2(m(18)))},
            {QStringLiteral("ALIQ_COFINS_ICMS"), Moeda(m(19))},
            {QStringLiteral("VALOR_COFINS_ICMS"), Moeda(r2(m(20)))},
            {QStringLiteral("INFO_ADICIONAIS"), Texto(info.left(100))},
            {QStringLiteral("CHAVE_REF"), comRef ? Texto(K) : db::Valor()},
            {QStringLiteral("ITEM_REF"), comRef ? Inteiro(itemCompra) : db::Valor()},
            {QStringLiteral("EVENDA"), Texto(QStringLiteral("S"))},
            {QStringLiteral("GERA_ES"), Texto(QStringLiteral("N"))},
        };
        InserirItem(*d, v);
    }
    if (item == 0)
        throw Exception(QStringLiteral("Nenhum item com quantidade a devolver."));
    AplicarCfopDaNota(aNFe);
    TotalizarNFeDevolucao(aNFe);
    return item;
}

// The header takes the CFOP of its first item in item order, even when later items have another.
// If that item has none, the method returns and the header keeps the 0 it was created with.
void TDevolucaoController::AplicarCfopDaNota(qint64 aNFe)
{
    db::Consulta& q =
        d->Aux(QStringLiteral("select first 1 trim(CFOP) from NFE_DETALHE where FKNFE = :N order by ITEM, CODIGO"));
    q.param(QStringLiteral("N"), aNFe);
    q.executar();
    const QString cfop = q.eof() ? QString() : q.campo(0).comoTexto().trimmed();
    if (cfop.isEmpty())
        return;
    bool ok = false;
    const int codigo = cfop.toInt(&ok);
    // A CFOP that is not a number is looked up as -1 just to keep the query valid; the test below
    // also checks ok, so it is refused whatever the count says.
    db::Consulta& c = d->Aux(QStringLiteral("select count(*) from CFOP where CODIGO = :C"));
    c.param(QStringLiteral("C"), ok ? codigo : -1);
    c.executar();
    if (!ok || c.campo(0).comoInteiro() == 0)
        throw Exception(QStringLiteral("CFOP %1 nao cadastrado na tabela de CFOP. Cadastre-o (menu Fiscal > CFOP) e "
                                       "finalize novamente.")
                            .arg(cfop));
    // Runs only after the code was found in the CFOP table, so the header does not point to an
    // unregistered one. The exception above stops the issue and tells the user where to register
    // it.
    d->Executar(QStringLiteral("update NFE_MASTER set CFOP = :C where CODIGO = :N"), [&](db::Consulta& u) {
        u.param(QStringLiteral("C"), codigo).param(QStringLiteral("N"), aNFe);
    });
}

// Computes the totals afresh from the stored items and overwrites those in the header, so it can
// be run again after items change. The adding up is done by SomarTotaisNFeDevolucao, which also
// receives the company's tax regime; a missing company counts as regime 0.
void TDevolucaoController::TotalizarNFeDevolucao(qint64 aNFe)
{
    db::Consulta& n = d->Aux(QStringLiteral("select coalesce(e.CRT, 0) from NFE_MASTER m left join EMPRESA e on "
                                            "e.CODIGO = m.FKEMPRESA where m.CODIGO = :N"));
    n.param(QStringLiteral("N"), aNFe);
    n.executar();
    const int crt = n.eof() ? 0 : int(n.campo(0).comoInteiro());
    db::Consulta& q = d->Qry(QStringLiteral(
        "select coalesce(CST, ''), coalesce(CSOSN, ''), coalesce(TOTAL, 0), coalesce(DESCONTO, 0), "
        "coalesce(BASE_ICMS, 0), coalesce(VALOR_ICMS, 0), coalesce(BASE_ICMS_ST, 0), coalesce(VALOR_ICMS_ST, 0), "
        "coalesce(BASE_IPI, 0), coalesce(VALOR_IPI, 0), coalesce(BASE_PIS_ICMS, 0), coalesce(VALOR_PIS_ICMS, 0), "
        "coalesce(BASE_COFINS_ICMS, 0), coalesce(VALOR_COFINS_ICMS, 0), coalesce(OUTROS, 0), coalesce(FRETE, 0), "
        "coalesce(SEGURO, 0), coalesce(VIPIDEVOL, 0) from NFE_DETALHE where FKNFE = :N"));
    q.param(QStringLiteral("N"), aNFe);
    q.executar();
    std::vector<TItemTotalNFe> itens;
    for (const auto& l : q.tomarLinhas()) {
        const auto m = [&](int i) { return l[size_t(i)].comoMoeda(); };
        // Filled by position: the select list, these indexes and the field order of TItemTotalNFe
        // must agree. Swapping two amounts would still compile and give wrong totals.
        itens.push_back({l[0].comoTexto(), l[1].comoTexto(), m(2), m(3), m(4), m(5), m(6), m(7), m(8), m(9), m(10),
                         m(11), m(12), m(13), m(14), m(15), m(16), m(17)});
    }
    const TTotaisNFeDevolucao t = SomarTotaisNFeDevolucao(itens, crt);
    d->Executar(QStringLiteral("update NFE_MASTER set SUBTOTAL = :SUB, DESCONTO = :DESC, BASEICMS = :BI, TOTALICMS = "
                               ":VI, BASE_ICMS_ST = :BST, VALOR_ICMS_ST = :VST, BASE_IPI = :BIPI, TOTAL_IPI = :VIPI, "
                               "BASEICMSPIS = :BPIS, TOTALICMSPIS = :VPIS, BASEICMSCOF = :BCOF, TOTALICMSCOFINS = :VCOF, "
                               "OUTROS = :OUT, FRETE = :FRE, SEGURO = :SEG, VIPIDEVOL = :DEV, TOTAL = :TOT "
                               "where CODIGO = :N"),
                [&](db::Consulta& u) {
                    u.paramMoeda(QStringLiteral("SUB"), t.Subtotal).paramMoeda(QStringLiteral("DESC"), t.Desconto);
                    u.paramMoeda(QStringLiteral("BI"), t.BaseIcms).paramMoeda(QStringLiteral("VI"), t.TotalIcms);
                    u.paramMoeda(QStringLiteral("BST"), t.BaseIcmsSt).paramMoeda(QStringLiteral("VST"), t.ValorIcmsSt);
                    u.paramMoeda(QStringLiteral("BIPI"), t.BaseIpi).paramMoeda(QStringLiteral("VIPI"), t.TotalIpi);
                    u.paramMoeda(QStringLiteral("BPIS"), t.BasePis).paramMoeda(QStringLiteral("VPIS"), t.TotalPis);
                    u.paramMoeda(QStringLiteral("BCOF"), t.BaseCofins).paramMoeda(QStringLiteral("VCOF"), t.TotalCofins);
                    u.paramMoeda(QStringLiteral("OUT"), t.Outros).paramMoeda(QStringLiteral("FRE"), t.Frete);
                    u.paramMoeda(QStringLiteral("SEG"), t.Seguro).paramMoeda(QStringLiteral("DEV"), t.VIpiDevol);
                    u.paramMoeda(QStringLiteral("TOT"), t.Total).param(QStringLiteral("N"), aNFe);
                });
}

// Issues the note later, for a return that is already finished. All conditions are checked before
// anything is written; then note and link are stored as one unit, and a failure gives the number
// back before the error is passed on.
TResultadoDevolucao TDevolucaoController::EmitirNFeDevolucaoVenda(qint64 aDevolucao)
{
    TResultadoDevolucao r;
    r.Clear();
    TDados& dm = ModuloDaDevolucao();
    db::Consulta& q = d->Aux(QStringLiteral("select SITUACAO, coalesce(FK_NFE, 0), coalesce(FK_VENDA, 0), "
                                            "coalesce(FK_CLIENTE, 0), coalesce(FKEMPRESA, 0), coalesce(FK_VENDEDOR, 0) "
                                            "from DEVOLUCAO_MASTER where CODIGO = :D"));
    q.param(QStringLiteral("D"), aDevolucao);
    q.executar();
    if (q.eof())
        throw Exception(QStringLiteral("Devolucao %1 nao encontrada.").arg(aDevolucao));
    if (q.campo(0).comoTexto().trimmed() != QLatin1String("F"))
        throw Exception(QStringLiteral("Somente devolucao FINALIZADA pode gerar a NF-e posteriormente."));
    // The link to the note guards against a second issue for the same return, which is why it is
    // written together with the note further down.
    if (q.campo(1).comoInteiro() > 0)
        throw Exception(QStringLiteral("Esta devolucao ja possui NF-e vinculada. Use a opcao \"Abrir NF-e\"."));
    const qint64 venda = q.campo(2).comoInteiro(), cliente = q.campo(3).comoInteiro();
    const int empresa = int(q.campo(4).comoInteiro());
    const qint64 vendedor = q.campo(5).comoInteiro();
    if (venda < 1)
        throw Exception(QStringLiteral("Devolucao sem venda de origem vinculada."));
    QString modelo, chave;
    // Checked ahead of the transaction to give a clear message early. The item step searches for
    // the document again and uses its own result, not the model and key returned here.
    if (!VendaTemDocFiscal(venda, modelo, chave))
        throw Exception(QStringLiteral("A venda de origem nao possui documento fiscal autorizado para referenciar "
                                       "(NF-e/NFC-e)."));
    // Inside a transaction opened elsewhere, this write would depend on that one's outcome, and
    // the message that nothing was stored could not be relied on.
    if (dm.Transacao().nivel() > 0)
        throw Exception(QStringLiteral("Ja existe transacao ativa na conexao."));

    // Declared outside the write so that it outlives a rollback: the catch block needs to know
    // which number was taken.
    TNumeroNFeDevolucao numero;
    qint64 nota = 0;
    try {
        dm.GravarAtomico(
            QStringLiteral("NF-e da devolucao %1").arg(aDevolucao),
            [&] {
                nota = InserirItensNFeDevolucaoVenda(aDevolucao, venda, cliente, empresa, vendedor, numero);
                // Belongs to the same unit as the note: a note without this link would leave the
                // return looking as if it had none and open to another issue.
                d->Executar(QStringLiteral("update DEVOLUCAO_MASTER set FK_NFE = :N where CODIGO = :D"),
                            [&](db::Consulta& u) {
                                u.param(QStringLiteral("N"), nota).param(QStringLiteral("D"), aDevolucao);
                            });
            },
            [&] {
                // Answers whether the write really reached the database, by reading whether the
                // return now points to this very note.
                return db::LerValor(dm.Conexao(), QStringLiteral("select FK_NFE from DEVOLUCAO_MASTER where CODIGO = :D"),
                                    [&](db::Consulta& c) { c.param(QStringLiteral("D"), aDevolucao); })
                           .comoInteiro()
                       == nota;
            });
    } catch (const std::exception& e) {
        // Done after the write has failed and ended, so the number is offered back once its note
        // is gone. The text is empty when that worked; otherwise it tells the user what to do and
        // is added to the error.
        const QString aviso = DevolverNumeroNFe(numero, empresa);
        throw Exception(QStringLiteral("NF-e de devolucao NAO gerada (nenhum dado foi gravado): ") + MensagemDaExcecao(e)
                        + aviso);
    }
    r.CodigoNFe = nota;
    r.NumeroNFe = numero.Numero;
    r.SerieNFe = numero.Serie;
    r.Resumo = QStringLiteral("\r\nNF-e de devolucao gerada: No.%1 serie %2 (ABERTA - transmita pela tela de NFe).")
                   .arg(numero.Numero)
                   .arg(numero.Serie);
    return r;
}

// Returns the warning to show the user, or an empty text when there is nothing to say: no number
// was taken, or the counter accepted it back.
QString TDevolucaoController::DevolverNumeroNFe(const TNumeroNFeDevolucao& aNumero, int aEmpresa)
{
    if (aNumero.Numero < 1)
        return {};
    const QString n = QString::number(aNumero.Numero);
    bool devolvido = false;
    try {
        devolvido = ModuloDaDevolucao().DevolverNumeroFiscalSemNota(QStringLiteral("55"), aEmpresa, aNumero.Serie,
                                                                    aNumero.Numero);
    } catch (const std::exception& e) {
        // The error is logged and not thrown, so it cannot replace the failure that led here. The
        // flag stays false, and the code goes on to warn that the number was used up.
        LogErro(kDevolucao, QStringLiteral("numero de NF-e nao devolvido ao contador"),
                QStringLiteral("numero %1 serie %2: %3").arg(n, aNumero.Serie, MensagemDaExcecao(e)));
    }
    if (devolvido) {
        LogInfo(kDevolucao, QStringLiteral("numero de NF-e devolvido ao contador apos falha"),
                QStringLiteral("numero %1 serie %2 (o rollback desfez a nota; a proxima emissao reusa o numero)")
                    .arg(n, aNumero.Serie));
        return {};
    }
    // Also reached after the exception above, so that case leaves two entries in the log: the
    // technical error and this one about the number.
    LogAviso(kDevolucao, QStringLiteral("numero de NF-e consumido sem nota apos falha"),
             QStringLiteral("numero %1 serie %2 nao voltou ao contador (a serie andou ou o numero esta ocupado)")
                 .arg(n, aNumero.Serie));
    return QStringLiteral("\r\n\r\nATENCAO: o numero %1 da serie %2 ficou consumido e sem nota. Inutilize-o na tela "
                          "de NF-e Emitidas, aba Inutilizar.")
        .arg(n, aNumero.Serie);
}

// Ends the open note of a return that is being reversed and gives the text for the user. The
// actual work is done by a linked function, which reports whether the note was deleted, its number
// voided, or the note left open.
QString TDevolucaoController::EncerrarRascunhoNFe(qint64 aNFe, int aEmpresa, const QDate& aEmissao,
                                                  const QString& aSerie, int aNumero)
{
    TDados& dm = ModuloDaDevolucao();
    int empresa = aEmpresa;
    // Without a valid company code, the one in the module's company query is used, and that query
    // is opened first if it is not active yet.
    if (empresa < 1) {
        auto& e = dm.qryEmpresa();
        if (!e.ativo())
            e.abrir();
        empresa = int(e.campo(QStringLiteral("CODIGO")).comoInteiro());
    }
    const QString n = QString::number(aNumero);
    const QString nota = QStringLiteral("numero %1 serie %2").arg(n, aSerie);
    LogPasso(kDevolucao, QStringLiteral("encerrar rascunho de NF-e pelo funil"),
             QStringLiteral("nota %1 numero %2 serie %3").arg(aNFe).arg(n, aSerie));
    // The function is supplied from outside and may not be set. In that case nothing is attempted
    // and the result counts as "kept open", so the user is told to deal with the note by hand.
    const auto& excluir = LigacoesDevolucao().ExcluirNotaAberta;
    const TExclusaoNotaAberta r =
        excluir ? excluir(aNFe, empresa, aSerie, aNumero, aEmissao) : TExclusaoNotaAberta::enMantidaAberta;
    switch (r) {
    case TExclusaoNotaAberta::enExcluida:
        LogInfo(kDevolucao, QStringLiteral("rascunho de NF-e excluido no estorno"), nota + QStringLiteral(" devolvido ao contador"));
        return QStringLiteral("\r\nRascunho da NF-e excluido e o numero %1 devolvido ao contador.").arg(n);
    case TExclusaoNotaAberta::enInutilizada:
        LogInfo(kDevolucao, QStringLiteral("numero de NF-e inutilizado no estorno"), nota);
        return QStringLiteral("\r\nNumero %1 inutilizado na Sefaz: a NF-e ficou registrada como INUTILIZADA.").arg(n);
    // Leaves the switch for the warning below, which is also where any result without a case of
    // its own would end up.
    case TExclusaoNotaAberta::enMantidaAberta:
        break;
    }
    LogAviso(kDevolucao, QStringLiteral("rascunho de NF-e mantido aberto no estorno"), nota);
    return QStringLiteral("\r\nA NF-e No.%1 continua ABERTA: exclua ou inutilize o numero pela tela de NF-e Emitidas.")
        .arg(n);
}

} // namespace kalvo
