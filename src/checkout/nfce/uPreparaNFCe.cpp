// The record is written and committed before its rows: the number it drew stays with the sale
// whatever the rows meet. The rows and the totals go in one atomic write, not a commit per row.

#include "checkout/nfce/uPreparaNFCe.h"

#include "checkout/nfce/uLinhasFiscaisDaVenda.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "catalogue/uSerieProduto.h"
#include "checkout/nfce/uRegrasNFCe.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "fiscal/item/uMontadorItemFiscal.h"
#include "fiscal/rules/uRegrasCFOPNFCe.h"
#include "fiscal/rules/uRegrasFiscais.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/Conexao.h"

#include <QDate>
#include <iterator>
#include <optional>
#include <vector>

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The sale as read once by LerVenda. The db::Valor fields keep a null as null, so a sale without
// customer or seller copies that absence into the record instead of a zero.
struct TVendaFiscal {
    int Empresa = 0;
    QDate Emissao;
    Currency Dinheiro, Subtotal, Desconto, Acrescimo, Troco;
    QString Observacoes, CpfNota, TipoDesconto;
    db::Valor Cliente, Usuario, Caixa, Vendedor;
};

// The defaults stand when the company has no row: CRT 0, service fee off, reform off.
struct TEmpresaFiscal {
    int CRT = 0;
    QString UF;
    bool TaxaServico = false;
    int ProdutoTaxa = 0;
    bool AtivarReforma = false;
    QString AliqIBS, AliqCBS;
    bool EstoqueFiscal = false;
    QString TipoAplicativo;
    int Ambiente = 0;
};

// A computer without a row keeps an empty series, initial number 1 and no request to use it.
struct TTerminalFiscal {
    QString Serie;
    int NumeroInicial = 1;
    bool UsarNumeroInicial = false;
};

// Raises when the sale does not exist, before a number is drawn for it. The columns are read by
// position, so the select list and the indexes below change together.
TVendaFiscal LerVenda(db::Transacao& tr, qint64 venda)
{
    db::Consulta q(tr, T("select FKEMPRESA, DATA_EMISSAO, DINHEIRO, SUBTOTAL, DESCONTO, ACRESCIMO, TROCO, OBSERVACOES, "
                         "CPF_NOTA, TIPO_DESCONTO, ID_CLIENTE, FK_USUARIO, FK_CAIXA, FK_VENDEDOR "
                         "from VENDAS_MASTER where CODIGO = :V"));
    q.param(T("V"), venda);
    q.executar();
    if (q.vazia())
        throw Exception(QStringLiteral("Venda %1 não encontrada.").arg(venda));
    TVendaFiscal v;
    v.Empresa = int(q.campo(0).comoInteiro());
    // A sale without an issue date takes today's.
    v.Emissao = q.campo(1).nulo() ? QDate::currentDate() : q.campo(1).comoData();
    v.Dinheiro = q.campo(2).comoMoeda();
    v.Subtotal = q.campo(3).comoMoeda();
    v.Desconto = q.campo(4).comoMoeda();
    v.Acrescimo = q.campo(5).comoMoeda();
    v.Troco = q.campo(6).comoMoeda();
    v.Observacoes = q.campo(7).comoTexto();
    v.CpfNota = q.campo(8).comoTexto();
    v.TipoDesconto = q.campo(9).comoTexto();
    v.Cliente = q.campo(10);
    v.Usuario = q.campo(11);
    v.Caixa = q.campo(12);
    v.Vendedor = q.campo(13);
    return v;
}

TEmpresaFiscal LerEmpresa(db::Transacao& tr, int empresa)
{
    // The left join keeps the company's data when it has no row of sales parameters;
    // TIPO_APLICATIVO and AMBIENTE are then null.
    db::Consulta q(tr, T("select e.CRT, e.UF, e.ACRESCIMO_TAXA_SERVICO, e.PRODUTO_TAXA_SERVICO, e.ATIVAR_REFORMA, "
                         "e.ALIQ_IBS, e.ALIQ_CBS, e.EXIBE_ESTOQUE_FISCAL, p.TIPO_APLICATIVO, p.AMBIENTE "
                         "from EMPRESA e left join VENDAS_PARAMETROS p on p.EMPRESA = e.CODIGO where e.CODIGO = :E"));
    q.param(T("E"), empresa);
    q.executar();
    TEmpresaFiscal e;
    if (q.vazia())
        return e;
    e.CRT = int(q.campo(0).comoInteiro());
    e.UF = q.campo(1).comoTexto().trimmed();
    e.TaxaServico = q.campo(2).comoTexto().trimmed() == QLatin1String("S");
    e.ProdutoTaxa = int(q.campo(3).comoInteiro());
    // The null test comes first, so a flag that was not filled in means the reform is off.
    e.AtivarReforma = !q.campo(4).nulo() && q.campo(4).comoLogico();
    e.AliqIBS = q.campo(5).comoTexto();
    e.AliqCBS = q.campo(6).comoTexto();
    e.EstoqueFiscal = q.campo(7).comoTexto().trimmed() == QLatin1String("S");
    e.TipoAplicativo = q.campo(8).comoTexto();
    e.Ambiente = int(q.campo(9).comoInteiro());
    return e;
}

TTerminalFiscal LerTerminal(db::Transacao& tr)
{
    // The terminal is found by the name of the computer the program runs on.
    db::Consulta q(tr, T("select SERIE, NUMERACAO_INICIAL, USAR_NUMERO_INICIAL from VENDAS_TERMINAIS where NOME = :N"));
    q.param(T("N"), TDados::Getcomputer());
    q.executar();
    TTerminalFiscal t;
    if (q.vazia())
        return t;
    t.Serie = q.campo(0).comoTexto().trimmed();
    bool ok = false;
    // The number is stored as text: "120" gives 120, while an empty text, "abc", "0" or "-5" gives
    // 1.
    const int inicial = q.campo(1).comoTexto().trimmed().toInt(&ok);
    t.NumeroInicial = ok && inicial > 0 ? inicial : 1;
    t.UsarNumeroInicial = q.campo(2).comoTexto().trimmed() == QLatin1String("S");
    return t;
}

// Makes the configured initial number a one-time choice. It runs in the transaction that inserts
// the record, so the flag is turned off together with the number's use.
void UsouNumeroInicial(db::Transacao& tr)
{
    db::Consulta u(tr, T("update VENDAS_TERMINAIS set USAR_NUMERO_INICIAL = 'N' where NOME = :N"));
    u.param(T("N"), TDados::Getcomputer());
    u.executar();
}

// Achou tells an NCM missing from the table from one whose rates are zero; only the first deserves
// a warning.
struct TIbpt {
    bool Achou = false;
    double Nacional = 0, Importados = 0, Estadual = 0, Municipal = 0;
};

TIbpt LerIbpt(db::Transacao& tr, const QString& ncm)
{
    TIbpt r;
    db::Consulta q(tr, T("select NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL from IBPT where CODIGO = :N"));
    q.param(T("N"), ncm.trimmed());
    q.executar();
    if (q.vazia())
        return r;
    r.Achou = true;
    // Comma or point, whatever the locale.
    r.Nacional = TextoParaFloatPonto(q.campo(0).comoTexto());
    r.Importados = TextoParaFloatPonto(q.campo(1).comoTexto());
    r.Estadual = TextoParaFloatPonto(q.campo(2).comoTexto());
    r.Municipal = TextoParaFloatPonto(q.campo(3).comoTexto());
    return r;
}

// An unfilled rate counts as zero.
double Real(const db::Valor& v)
{
    return v.nulo() ? 0.0 : v.comoReal();
}

// Writes one row of the note. The fiscal data come from the product's registry as it is now, the
// amounts from the sale's line. The caller numbers the item and holds the transaction, so an
// exception here stops the whole set of rows.
void InserirLinha(db::Transacao& tr, qint64 registro, int item, const TLinhaFiscalDaVenda& l, const TEmpresaFiscal& e,
                  bool comTaxa, bool reforma, const QString& numeroSerie)
{
    // Columns 0 to 15 match the names in copiadas further down, and 16 to 20 are read by index. A
    // new column goes at the end, or both uses shift.
    db::Consulta p(tr, T("select CODBARRA, NCM, CFOP, CEST, TIPO, UNIDADE, CSTICMS, CSOSN, CSTS, VBCSTRET, PST_RET, "
                         "VICMS_SUBSTITUTO, VICMSSTRET, VBCFCPSTRET, P_FCP_ST_RET, VFCPSTRET, ALIQ_ICM, REDUCAO_BASE, "
                         "ALIQ_PIS, ALIQ_COF, DESCRICAO from PRODUTO where CODIGO = :P"));
    // With the fiscal stock on, a line that has a similar product is issued as that product, and
    // its NCM, CFOP and rates replace those of the product sold.
    const bool similar = e.EstoqueFiscal && l.Similar > 0;
    const qint64 produto = similar ? l.Similar : l.Produto;
    p.param(T("P"), produto);
    p.executar();
    if (p.vazia())
        throw Exception(
            QStringLiteral("Produto codigo %1 (\"%2\") nao esta mais cadastrado. Edite ou exclua o item antes "
                           "de emitir a NFC-e.")
                .arg(produto)
                .arg(l.Descricao));
    // When the fee is an item of its own, the line drops its share of the surcharge; keeping it
    // would count the same money twice.
    const Currency acrescimo = comTaxa ? Currency() : l.Acrescimo;
    // The base of the taxes below. With value 50.00, discount 5.00 and surcharge 2.00 it is 47.00,
    // or 45.00 when the fee goes as an item.
    const Currency liquido = l.Valor - l.Desconto + acrescimo;
    // The similar product goes out as one unit at the value of the line: 3 units at 5.00, worth
    // 15.00, become 1 at 15.00, so quantity times price still agrees with VALOR_ITEM.
    const double qtd = similar ? 1.0 : l.Qtd;
    const Currency preco = similar ? l.Valor : l.Preco;

    const TIcmsDaLinha icms = IcmsDaLinha(e.CRT, Real(p.campo(16)), Real(p.campo(17)), liquido);
    const double aliqIcm = Real(p.campo(16));
    // The ICMS rate passed here is the product's own, not the one IcmsDaLinha returned.
    const TContribuicaoDaLinha cofins = ContribuicaoDaLinha(aliqIcm, Real(p.campo(19)), liquido);
    const TContribuicaoDaLinha pis = ContribuicaoDaLinha(aliqIcm, Real(p.campo(18)), liquido);

    const QString ncm = p.campo(1).comoTexto().trimmed();
    const QString cst = p.campo(6).comoTexto();
    // These stay at zero when the NCM is not in the table: the note goes on and the log carries a
    // warning. The origin in the CST chooses between the imported and the national federal rate,
    // so one of the two amounts is zero.
    Currency mun, est, fed, imp;
    const TIbpt ibpt = LerIbpt(tr, ncm);
    if (ibpt.Achou) {
        mun = PorcentagemDoLiquido(ibpt.Municipal, liquido);
        est = PorcentagemDoLiquido(ibpt.Estadual, liquido);
        if (OrigemImportada(cst))
            imp = PorcentagemDoLiquido(ibpt.Importados, liquido);
        else
            fed = PorcentagemDoLiquido(ibpt.Nacional, liquido);
    } else {
        LogAviso(kFiscal, QStringLiteral("NCM fora da tabela IBPT: tributo aproximado do item saiu zero"),
                 QStringLiteral("produto %1 NCM %2 - %3").arg(produto).arg(ncm, p.campo(20).comoTexto().left(60)));
    }

    // Outside the reform these three stay unset, while the rates and amounts below go to the row
    // as zeros.
    db::Valor baseIbsCbs, cclass, cstIbsCbs;
    Currency valorIbs, valorCbs;
    double aliqIbs = 0, aliqCbs = 0;
    if (reforma) {
        TParcelasBaseIBSCBS b;
        // The base takes the ICMS, PIS and COFINS calculated above, so this block has to come
        // after them.
        b.vProd = l.Valor;
        b.vOutro = acrescimo;
        b.vDesc = l.Desconto;
        b.vICMS = icms.Valor;
        b.vPIS = pis.Valor;
        b.vCOFINS = cofins.Valor;
        const Currency base = BaseIBSCBS(b);
        baseIbsCbs = db::Valor::moeda(base);
        db::Consulta r(tr, T("select R_CCLASSTRIB, R_CST from RESOLVE_CCLASSTRIB(1, :P, current_date, 'NFCe', 0)"));
        r.param(T("P"), produto);
        r.executar();
        const QString cc = r.vazia() ? QString() : r.campo(0).comoTexto().trimmed();
        // A product without a classification falls back to "000001", while a missing CST has no
        // substitute and stays unset.
        cclass = db::Valor::texto(cc.isEmpty() ? QStringLiteral("000001") : cc);
        if (!r.vazia() && !r.campo(1).nulo())
            cstIbsCbs = db::Valor::texto(r.campo(1).comoTexto().trimmed());
        const TAliquotasReforma aliq = AliquotasReforma(e.AliqIBS, e.AliqCBS);
        aliqIbs = aliq.IBS;
        // Rounded to four decimals before the amount is taken, so that the stored amount follows
        // from the stored rate: 0.91236 becomes 0.9124.
        aliqCbs = RoundTo(aliq.CBS, -4);
        valorIbs = PorcentagemDoLiquido(aliqIbs, base);
        valorCbs = PorcentagemDoLiquido(aliqCbs, base);
    }

    db::Consulta i(
        tr,
        T("insert into NFCE_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, NUMERO_SERIE, FK_LOTE, FK_GRADE, COD_BARRA, "
          "NCM, "
          "CFOP, CEST, TIPO, UNIDADE, CST, CSOSN, CST_PIS, CST_COFINS, VBCSTRET, PST_RET, VICMS_SUBSTITUTO, "
          "VICMSSTRET, "
          "VBCFCPSTRET, P_FCP_ST_RET, VALOR_FCP_ST_RET, QTD, PRECO, VALOR_ITEM, VDESCONTO, OUTROS, ALIQ_ICMS, "
          "BASE_ICMS, "
          "VALOR_ICMS, P_REDUCAO_ICMS, ALIQ_PIS_ICMS, BASE_PIS_ICMS, VALOR_PIS_ICMS, ALIQ_COFINS_ICMS, "
          "BASE_COFINS_ICMS, "
          "VALOR_COFINS_ICMS, BASE_ISS, ALIQ_ISS, VALOR_ISS, TRIB_MUN, TRIB_EST, TRIB_FED, TRIB_IMP, BASE_IBS_CBS, "
          "CCLASS_TRIB, CST_IBS_CBS, ALIQ_IBS_UF, VALOR_IBS_UF, ALIQ_IBS_MUN, VALOR_IBS_MUN, ALIQ_CBS, VALOR_CBS, "
          "VALOR_IS) "
          "values (:CODIGO, :FK, :PRODUTO, :ITEM, :SERIE, :LOTE, :GRADE, :BARRA, :NCM, :CFOP, :CEST, :TIPO, :UNIDADE, "
          ":CST, "
          ":CSOSN, :CSTS, :CSTS2, :VBCSTRET, :PST_RET, :VICMS_SUB, :VICMSSTRET, :VBCFCPSTRET, :P_FCP, :V_FCP, :QTD, "
          ":PRECO, "
          ":VALOR, :DESCONTO, :OUTROS, :ALIQ_ICMS, :BASE_ICMS, :VALOR_ICMS, :REDUCAO, :ALIQ_PIS, :BASE_PIS, "
          ":VALOR_PIS, "
          ":ALIQ_COF, :BASE_COF, :VALOR_COF, 0, 0, 0, :MUN, :EST, :FED, :IMP, :BASE_IBS, :CCLASS, :CST_IBS, :ALIQ_IBS, "
          ":VALOR_IBS, 0, 0, :ALIQ_CBS, :VALOR_CBS, 0)"));
    // FKVENDA receives the code of the NFCE_MASTER record, not that of the sale. Queries on this
    // table must filter by the record. An item without a serial number stores null.
    i.param(T("CODIGO"), Dados->CodigoNFCe(T("NFCE_DETALHE")))
        .param(T("FK"), registro)
        .param(T("PRODUTO"), produto)
        .param(T("ITEM"), item)
        .param(T("SERIE"), numeroSerie.isEmpty() ? db::Valor() : db::Valor::texto(numeroSerie))
        .param(T("LOTE"), l.Lote)
        .param(T("GRADE"), l.Grade);
    // The product's columns copied as they are, in the order of its query; its CSTS serves PIS and COFINS.
    const char* copiadas[] = {"BARRA",      "NCM",         "CFOP",  "CEST",     "TIPO",    "UNIDADE",
                              "CST",        "CSOSN",       "CSTS",  "VBCSTRET", "PST_RET", "VICMS_SUB",
                              "VICMSSTRET", "VBCFCPSTRET", "P_FCP", "V_FCP"};
    // The same index names the parameter and picks the column, so the 16 names must keep the order
    // of the first 16 columns of the query.
    for (int c = 0; c < int(std::size(copiadas)); ++c)
        i.param(T(copiadas[c]), p.campo(c));
    i.param(T("CSTS2"), p.campo(8));
    i.param(T("QTD"), qtd).paramMoeda(T("PRECO"), preco).paramMoeda(T("VALOR"), l.Valor);
    i.paramMoeda(T("DESCONTO"), l.Desconto).paramMoeda(T("OUTROS"), acrescimo);
    i.param(T("ALIQ_ICMS"), icms.Aliquota)
        .paramMoeda(T("BASE_ICMS"), icms.Base)
        .paramMoeda(T("VALOR_ICMS"), icms.Valor);
    i.param(T("REDUCAO"), icms.Reducao);
    i.param(T("ALIQ_PIS"), Real(p.campo(18))).paramMoeda(T("BASE_PIS"), pis.Base).paramMoeda(T("VALOR_PIS"), pis.Valor);
    i.param(T("ALIQ_COF"), Real(p.campo(19))).paramMoeda(T("BASE_COF"), cofins.Base);
    i.paramMoeda(T("VALOR_COF"), cofins.Valor);
    i.paramMoeda(T("MUN"), mun).paramMoeda(T("EST"), est).paramMoeda(T("FED"), fed).paramMoeda(T("IMP"), imp);
    i.param(T("BASE_IBS"), baseIbsCbs).param(T("CCLASS"), cclass).param(T("CST_IBS"), cstIbsCbs);
    // The whole IBS goes to the state's columns; the municipal rate and amount are fixed at 0 in
    // the insert.
    i.param(T("ALIQ_IBS"), aliqIbs).paramMoeda(T("VALOR_IBS"), valorIbs);
    i.param(T("ALIQ_CBS"), aliqCbs).paramMoeda(T("VALOR_CBS"), valorCbs);
    i.executar();
}

// Adds the service fee as the last item of the note. CFOP, CST and CSOSN come from the state's
// exception found by DecidirTaxaDeServico, and the rest from the product configured for the fee.
// The ICMS and approximate tax columns are zero.
void LancarTaxaServico(db::Transacao& tr, qint64 registro, int item, const QString& cfop, const QString& cst,
                       const QString& csosn, Currency acrescimo, int produtoTaxa)
{
    // Rounded to cents before the test, so a surcharge of 0.004 becomes 0.00 and is not written.
    const Currency valor = acrescimo.Arredondado(2);
    if (valor <= Currency())
        return;
    db::Consulta p(
        tr,
        T("select CODIGO, NCM, UNIDADE, TIPO, CSTS, ALIQ_PIS, ALIQ_COF, CODBARRA from PRODUTO where CODIGO = :COD"));
    p.param(T("COD"), produtoTaxa);
    p.executar();
    // Stops the rows with a text that tells the operator where the fee is configured. The record
    // and its number are already committed by then.
    if (p.vazia())
        throw Exception(
            QStringLiteral("O produto %1, configurado como Taxa de Servico, nao existe mais. Corrija em "
                           "Configuracoes > Central de Configuracoes > Vendas e caixa > Delivery e mesas, ou "
                           "desligue a taxa de servico ali.")
                .arg(produtoTaxa));
    const QString ncm = p.campo(1).comoTexto().trimmed();
    const double aliqPis = Real(p.campo(5)), aliqCof = Real(p.campo(6));
    // The first argument is the ICMS rate, zero because this row carries no ICMS.
    const TContribuicaoDaLinha pis = ContribuicaoDaLinha(0, aliqPis, valor);
    const TContribuicaoDaLinha cofins = ContribuicaoDaLinha(0, aliqCof, valor);
    db::Consulta i(
        tr, T("insert into NFCE_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, COD_BARRA, NCM, CFOP, CST, CSOSN, CST_PIS, "
              "CST_COFINS, TIPO, UNIDADE, QTD, PRECO, VALOR_ITEM, TOTAL, VDESCONTO, OUTROS, ALIQ_ICMS, BASE_ICMS, "
              "VALOR_ICMS, "
              "P_REDUCAO_ICMS, ALIQ_PIS_ICMS, BASE_PIS_ICMS, VALOR_PIS_ICMS, ALIQ_COFINS_ICMS, BASE_COFINS_ICMS, "
              "VALOR_COFINS_ICMS, BASE_ISS, ALIQ_ISS, VALOR_ISS, TRIB_MUN, TRIB_EST, TRIB_FED, TRIB_IMP, VALOR_IBS_UF, "
              "VALOR_CBS) "
              "values (:CODIGO, :FK, :PRODUTO, :ITEM, :BARRA, :NCM, :CFOP, :CST, :CSOSN, :CSTS, :CSTS2, :TIPO, "
              ":UNIDADE, 1, "
              ":VALOR, :VALOR2, :VALOR3, 0, 0, 0, 0, 0, 0, :ALIQ_PIS, :BASE_PIS, :VALOR_PIS, :ALIQ_COF, :BASE_COF, "
              ":VALOR_COF, "
              "0, 0, 0, 0, 0, 0, 0, 0, 0)"));
    // With quantity 1, price, item value and total are the same: a surcharge of 8.00 is written as
    // 8.00 in all three. A product without NCM is stored with "00".
    i.param(T("CODIGO"), Dados->CodigoNFCe(T("NFCE_DETALHE")))
        .param(T("FK"), registro)
        .param(T("PRODUTO"), produtoTaxa)
        .param(T("ITEM"), item)
        .param(T("BARRA"), p.campo(7))
        .param(T("NCM"), ncm.isEmpty() ? QStringLiteral("00") : ncm)
        .param(T("CFOP"), cfop)
        .param(T("CST"), cst)
        .param(T("CSOSN"), csosn)
        .param(T("CSTS"), p.campo(4))
        .param(T("CSTS2"), p.campo(4))
        .param(T("TIPO"), p.campo(3))
        .param(T("UNIDADE"), p.campo(2))
        .paramMoeda(T("VALOR"), valor)
        .paramMoeda(T("VALOR2"), valor)
        .paramMoeda(T("VALOR3"), valor)
        .param(T("ALIQ_PIS"), aliqPis)
        .paramMoeda(T("BASE_PIS"), pis.Base)
        .paramMoeda(T("VALOR_PIS"), pis.Valor)
        .param(T("ALIQ_COF"), aliqCof)
        .paramMoeda(T("BASE_COF"), cofins.Base)
        .paramMoeda(T("VALOR_COF"), cofins.Valor);
    i.executar();
    LogInfo(kFiscal, QStringLiteral("taxa de servico lancada na NFC-e"),
            QStringLiteral("item %1, CFOP %2, CST %3 / CSOSN %4, valor %5")
                .arg(item)
                .arg(cfop, cst, csosn, valor.ToStringPonto(2)));
}

// The record's totals from its rows; CRT 1 and 4 carry no ICMS.
void TotalizarRegistro(db::Transacao& tr, qint64 registro, int crt)
{
    // The coalesce turns the null sum of a record without rows into zero.
    db::Consulta s(tr,
                   T("select coalesce(sum(VALOR_ITEM), 0), coalesce(sum(BASE_ICMS), 0), coalesce(sum(VALOR_ICMS), 0), "
                     "coalesce(sum(BASE_PIS_ICMS), 0), coalesce(sum(VALOR_PIS_ICMS), 0), "
                     "coalesce(sum(BASE_COFINS_ICMS), 0), coalesce(sum(VALOR_COFINS_ICMS), 0), "
                     "coalesce(sum(BASE_ISS), 0), coalesce(sum(VALOR_ISS), 0), coalesce(sum(TRIB_MUN), 0), "
                     "coalesce(sum(TRIB_FED), 0), coalesce(sum(TRIB_EST), 0), coalesce(sum(TRIB_IMP), 0), "
                     "coalesce(sum(VDESCONTO), 0), coalesce(sum(OUTROS), 0) from NFCE_DETALHE where FKVENDA = :C"));
    s.param(T("C"), registro);
    s.executar();
    // The index is the position in the select above, which is not the order of the update:
    // TRIB_FED is 10 and TRIB_EST is 11.
    const auto m = [&](int c) { return s.campo(c).comoMoeda().Arredondado(2); };
    const bool semIcms = crt == 1 || crt == 4;
    db::Consulta u(tr, T("update NFCE_MASTER set BASEICMS = :BI, TOTALICMS = :TI, BASEISS = :BS, TOTALISS = :TS, "
                         "BASEICMSPIS = :BP, TOTALICMSPIS = :TP, BASEICMSCOF = :BC, TOTALICMSCOFINS = :TC, "
                         "TRIB_MUN = :MUN, TRIB_IMP = :IMP, TRIB_EST = :EST, TRIB_FED = :FED, SUBTOTAL = :SUB, "
                         "DESCONTO = :DESC, TOTAL = :TOTAL where CODIGO = :C"));
    u.paramMoeda(T("BI"), semIcms ? Currency() : m(1)).paramMoeda(T("TI"), semIcms ? Currency() : m(2));
    u.paramMoeda(T("BS"), m(7)).paramMoeda(T("TS"), m(8)).paramMoeda(T("BP"), m(3)).paramMoeda(T("TP"), m(4));
    u.paramMoeda(T("BC"), m(5)).paramMoeda(T("TC"), m(6)).paramMoeda(T("MUN"), m(9)).paramMoeda(T("IMP"), m(12));
    u.paramMoeda(T("EST"), m(11)).paramMoeda(T("FED"), m(10)).paramMoeda(T("SUB"), m(0)).paramMoeda(T("DESC"), m(13));
    // Replaces the total written with the header. Items 100.00, discount 10.00 and surcharge 5.00
    // give 95.00. With the fee as an item the rows add up to 105.00 with nothing in OUTROS, and
    // the result is again 95.00.
    u.paramMoeda(T("TOTAL"), (m(0) - m(13) + m(14)).Arredondado(2)).param(T("C"), registro);
    u.executar();
}

// What the steps of one preparation share: the sale, its store and terminal, and the record.
struct TPreparo {
    qint64 venda = 0;
    TVendaFiscal v;
    TEmpresaFiscal e;
    TTerminalFiscal terminal;
    // Separates the two paths of the header: update a record the sale already has, or insert one.
    bool existe = false;
    qint64 registro = 0;
    QString situacao, modelo;
    int numero = 0;
    // The first is the series exactly as the record has it, the second the one the note will use.
    QString serieLida, serie;
    // Set for a refused record, whose key, XML and protocol have to go.
    bool limpar = false;
    // Has a value when NumerarRegistro drew a number. Empty means that the record keeps both its
    // number and its code.
    std::optional<int> cnf;
    // Filled in by the state's exception, and used when comTaxa is true.
    QString cfopTaxa, cstTaxa, csosnTaxa;
    bool comTaxa = false;
    Currency total;
};

// The sale's record as it stands, if any.
void LerRegistro(db::Transacao& tr, TPreparo& s)
{
    // If the sale has more than one record, the one with the lowest code is used.
    db::Consulta r(tr, T("select first 1 CODIGO, SITUACAO, MODELO, NUMERO, SERIE, ID_CLIENTE from NFCE_MASTER "
                         "where FK_VENDA = :V order by CODIGO"));
    r.param(T("V"), s.venda);
    r.executar();
    s.existe = !r.vazia();
    s.registro = s.existe ? r.campo(0).comoInteiro() : 0;
    s.situacao = s.existe ? r.campo(1).comoTexto().trimmed() : QString();
    // An existing record keeps its model. A new one takes it from the type of application, so the
    // company has to be read first.
    s.modelo = s.existe ? r.campo(2).comoTexto().trimmed() : ModeloDoRegistro(s.e.TipoAplicativo);
    s.numero = s.existe ? int(r.campo(3).comoInteiro()) : 0;
    s.serieLida = s.existe ? r.campo(4).comoTexto() : QString();
    // A number belongs to its series: a record that has one keeps it, whatever the terminal now says.
    const QString serieDoRegistro = s.serieLida.trimmed();
    s.serie = serieDoRegistro.isEmpty() ? s.terminal.Serie : serieDoRegistro;
}

// The record's number and numeric code: a refused one is tried again under its number, a new
// one draws the next.
void NumerarRegistro(db::Transacao& tr, TPreparo& s)
{
    // Decides in memory and leaves the record as it is; GravarCabecalhoDoRegistro writes the
    // result. As it runs before the atomic write, a repeated attempt there reuses the number drawn
    // here.
    const TTerminalFiscal& terminal = s.terminal;
    if (s.existe) {
        // 'R' is a refused note. It goes back to 'O' and the old attempt's data are marked for
        // clearing.
        if (s.situacao == QLatin1String("R")) {
            LogInfo(kFiscal, QStringLiteral("NFC-e recusada volta a ser tentativa nova"),
                    QStringLiteral("venda %1 | numero %2 serie %3 | mesmo numero")
                        .arg(s.venda)
                        .arg(s.numero)
                        .arg(s.serieLida));
            s.limpar = true;
            s.situacao = QStringLiteral("O");
        }
        // An existing record draws a number when it has none, unless it is model 59 or already
        // transmitted ('T'). The draw uses the record's own series, which may differ from the
        // terminal's.
        if (s.modelo != QLatin1String("59") && s.situacao != QLatin1String("T") && s.numero <= 0) {
            s.numero = Dados->ProximoNumeroFiscal(QStringLiteral("65"), s.v.Empresa, s.serie, terminal.NumeroInicial);
            // The numeric code is part of the access key together with the number, so a new number
            // gets a new code.
            s.cnf = GerarCodigoNumericoDFe(s.numero, 8);
        }
        return;
    }
    if (s.modelo == QLatin1String("65")) {
        // Model 65 draws from the fiscal sequence, which is also told whether the initial number
        // was asked for.
        s.numero = Dados->ProximoNumeroFiscal(QStringLiteral("65"), s.v.Empresa, terminal.Serie, terminal.NumeroInicial,
                                              terminal.UsarNumeroInicial);
    } else if (terminal.UsarNumeroInicial) {
        s.numero = terminal.NumeroInicial;
    } else {
        // Other models count on from the highest number of the same series and company: 57 gives
        // 58, and a series without records starts at the terminal's initial number.
        const int maior =
            int(db::LerValor(tr,
                             T("select coalesce(max(NUMERO), 0) from NFCE_MASTER where SERIE = :S "
                               "and FKEMPRESA = :E"),
                             [&](db::Consulta& q) { q.param(T("S"), terminal.Serie).param(T("E"), s.v.Empresa); })
                    .comoInteiro());
        s.numero = maior > 0 ? maior + 1 : terminal.NumeroInicial;
    }
    s.cnf = GerarCodigoNumericoDFe(s.numero, 8);
    s.situacao = QStringLiteral("O");
}

// The service fee as an item of its own, or spread over the items as it already is.
void DecidirTaxaDeServico(TPreparo& s)
{
    const TEmpresaFiscal& e = s.e;
    // The state's lookup comes last on purpose: it runs when the other conditions hold, and it
    // fills in the three codes the fee's row needs. A failed condition leaves the surcharge spread
    // over the items.
    s.comTaxa = e.TaxaServico && s.modelo == QLatin1String("65") && s.v.Acrescimo > Currency()
                && e.ProdutoTaxa >= 1 && !e.AtivarReforma
                && ExcecaoCFOP5949DaUF(e.UF, s.cfopTaxa, s.cstTaxa, s.csosnTaxa);
    // Warns when the fee is on and there is a surcharge to charge, but some condition kept it from
    // becoming an item.
    if (e.TaxaServico && s.v.Acrescimo > Currency() && !s.comTaxa)
        LogAviso(kFiscal, QStringLiteral("taxa de servico ligada mas nao aplicada"),
                 QStringLiteral("UF %1, modelo %2, produto %3, reforma %4 -- segue rateado")
                     .arg(e.UF, s.modelo)
                     .arg(e.ProdutoTaxa)
                     .arg(e.AtivarReforma ? QStringLiteral("S") : QStringLiteral("N")));
}

// Runs inside the atomic write. A new record gets a minimal insert and an existing one its
// corrections; then one update common to both copies the sale's data.
void GravarCabecalhoDoRegistro(db::Transacao& tr, TPreparo& s, const std::function<void()>& antesDoCommit)
{
    const TVendaFiscal& v = s.v;
    if (!s.existe) {
        // Drawn inside the write, so another attempt gets another code, which RegistroGravado
        // relies on.
        s.registro = Dados->CodigoNFCe(T("NFCE_MASTER"));
        db::Consulta i(tr, T("insert into NFCE_MASTER (CODIGO, FK_VENDA, SERIE, MODELO, NUMERO, CNF, SITUACAO) "
                             "values (:C, :V, :S, :M, :N, :CNF, 'O')"));
        i.param(T("C"), s.registro).param(T("V"), s.venda).param(T("S"), s.terminal.Serie).param(T("M"), s.modelo);
        i.param(T("N"), s.numero).param(T("CNF"), *s.cnf);
        i.executar();
        // Done with the insert, so the request for the initial number is not used up by a record
        // that was not saved.
        if (s.terminal.UsarNumeroInicial)
            UsouNumeroInicial(tr);
    } else {
        // The key and XML of the refused attempt would otherwise stay beside the data of the new
        // one.
        if (s.limpar) {
            db::Consulta u(tr, T("update NFCE_MASTER set CHAVE = null, XML = null, PROTOCOLO = null where CODIGO = :C"));
            u.param(T("C"), s.registro);
            u.executar();
        }
        // Number and code are replaced as a pair, and just when a new number was drawn.
        if (s.cnf) {
            db::Consulta u(tr, T("update NFCE_MASTER set NUMERO = :N, CNF = :CNF where CODIGO = :C"));
            u.param(T("N"), s.numero).param(T("CNF"), *s.cnf).param(T("C"), s.registro);
            u.executar();
        }
    }
    db::Consulta h(tr, T("update NFCE_MASTER set SITUACAO = :SIT, FKEMPRESA = :E, DATA_EMISSAO = :DE, DATA_SAIDA = :DS, "
                         "DINHEIRO = :DIN, OBSERVACOES = :OBS, "
                         "FK_USUARIO = :U, FK_CAIXA = :CX, SERIE = :S, FK_VENDEDOR = :VEND, CPF_NOTA = :CPF, "
                         "SUBTOTAL = :SUB, OUTROS = :OUT, DESCONTO = :DESC, TOTAL = :TOT, TIPO_DESCONTO = :TD, "
                         "TROCO = :TROCO where CODIGO = :C"));
    h.param(T("SIT"), s.situacao).param(T("E"), v.Empresa).param(T("DE"), v.Emissao).param(T("DS"), QDate::currentDate());
    h.paramMoeda(T("DIN"), v.Dinheiro).param(T("OBS"), v.Observacoes);
    h.param(T("U"), v.Usuario).param(T("CX"), v.Caixa).param(T("S"), s.serie).param(T("VEND"), v.Vendedor);
    h.param(T("CPF"), v.CpfNota).paramMoeda(T("SUB"), v.Subtotal);
    // With the fee as an item the surcharge leaves OUTROS but stays in the total, where the fee's
    // row accounts for it.
    h.paramMoeda(T("OUT"), s.comTaxa ? Currency() : v.Acrescimo).paramMoeda(T("DESC"), v.Desconto);
    h.paramMoeda(T("TOT"), s.total).param(T("TD"), v.TipoDesconto).paramMoeda(T("TROCO"), v.Troco);
    h.param(T("C"), s.registro);
    h.executar();
    // A customer already on the record is kept; the sale's customer fills an empty field.
    db::Consulta c(tr, T("update NFCE_MASTER set ID_CLIENTE = :CLI where CODIGO = :C and ID_CLIENTE is null"));
    c.param(T("CLI"), v.Cliente).param(T("C"), s.registro);
    c.executar();
    // The caller's step is the last of this transaction, so what it writes goes with the header.
    if (antesDoCommit)
        antesDoCommit();
}

// A new record's code is drawn per attempt, so it is this write's own mark; a reused record
// is kept when it carries what this attempt wrote.
bool RegistroGravado(const TPreparo& s)
{
    // Asks through the connection instead of the transaction that wrote. The total compared is the
    // header's, which holds because the rows, whose totals replace it, are written later. An empty
    // series may be stored as null, hence the coalesce.
    return db::LerValor(Dados->Conexao(),
                        T("select count(*) from NFCE_MASTER where CODIGO = :C and FK_VENDA = :V and NUMERO = :N "
                          "and SITUACAO = :SIT and TOTAL = :TOT and coalesce(SERIE, '') = :S "
                          "and (:LIMPAR = 0 or CHAVE is null)"),
                        [&](db::Consulta& q) {
                            q.param(T("C"), s.registro).param(T("V"), s.venda).param(T("N"), s.numero);
                            q.param(T("SIT"), s.situacao).paramMoeda(T("TOT"), s.total).param(T("S"), s.serie);
                            q.param(T("LIMPAR"), s.limpar ? 1 : 0);
                        })
               .comoInteiro()
           == 1;
}

// The rows, rewritten on every attempt.
void GravarLinhasDoRegistro(db::Transacao& tr, const TPreparo& s, const std::function<void()>& antesDoCommit)
{
    const TEmpresaFiscal& e = s.e;
    const qint64 registro = s.registro;
    // Decided once, so that all the rows of the note follow the same rule even if the date turns
    // while they are written.
    const bool reforma = ReformaAtiva(e.AtivarReforma, QDate::currentDate(), e.Ambiente);
    // Read before the write begins, so a repeated attempt writes the same lines.
    const std::vector<TLinhaFiscalDaVenda> itens = LerLinhasFiscaisDaVenda(tr, s.venda);
    int item = 0;
    qint64 anteriores = 0; // the highest row code left by an earlier attempt
    // The first function writes and the second tells whether that write is in the database. Both
    // use item and anteriores, which is why these are declared outside.
    Dados->GravarAtomico(QStringLiteral("linhas da NFC-e, venda %1").arg(s.venda), [&] {
        // Taken before the delete, while the old rows can still be seen; zero when there are none.
        anteriores = db::LerValor(tr, T("select coalesce(max(CODIGO), 0) from NFCE_DETALHE where FKVENDA = :FK"),
                                  [&](db::Consulta& q) { q.param(T("FK"), registro); })
                         .comoInteiro();
        // Preparing the same sale again replaces its rows instead of adding to them.
        db::Consulta del(tr, T("delete from NFCE_DETALHE where FKVENDA = :FK"));
        del.param(T("FK"), registro);
        del.executar();
        // The function may run again. Without the reset, a second attempt at three rows would
        // number them 4 to 6 and the check would expect six.
        item = 0;
        // Sale lines and kit components share one sequence of item numbers. The serial number
        // belongs to the sale's item, so a component goes without one.
        PercorrerLinhasFiscais(itens, [&](const TLinhaFiscalDaVenda& l, bool componente) {
            InserirLinha(tr, registro, ++item, l, e, s.comTaxa, reforma,
                         componente ? QString() : TSerieProduto::NumeroDoItemVenda(l.ItemVenda));
        });
        // Comes after the lines, so with three of them the fee is item 4.
        if (s.comTaxa)
            LancarTaxaServico(tr, registro, ++item, s.cfopTaxa, s.cstTaxa, s.csosnTaxa, s.v.Acrescimo, e.ProdutoTaxa);
        // Has to follow the last insert, because it sums the rows that are in the table.
        TotalizarRegistro(tr, registro, e.CRT);
        // The same step already ran in the header's write, so it must accept being called more
        // than once in one preparation.
        if (antesDoCommit)
            antesDoCommit();
    }, [&] {
        // Kept when the record has exactly the rows written and none of an earlier attempt (the
        // same count of stale rows would otherwise pass for them).
        const auto contar = [&](const char* sql) {
            return db::LerValor(Dados->Conexao(), T(sql), [&](db::Consulta& q) {
                       q.param(T("FK"), registro).param(T("A"), anteriores);
                   }).comoInteiro();
        };
        // With old rows 101 to 103 and new ones 104 to 106, the first count is 3, equal to item,
        // and the second is 0. Had the write been lost, the first would be 0 and the second 3.
        return contar("select count(*) from NFCE_DETALHE where FKVENDA = :FK and CODIGO > :A") == item
            && contar("select count(*) from NFCE_DETALHE where FKVENDA = :FK and CODIGO <= :A") == 0;
    });
}

} // namespace

// Leaves the sale with a numbered record and a full set of rows, and returns the record's code. It
// can be called again for the same sale: the record is found and reused, and its rows are
// rewritten. Exceptions from the steps reach the caller.
qint64 PrepararNFCe(qint64 venda, const std::function<void()>& antesDoCommit)
{
    db::Transacao& tr = Dados->Transacao();
    // The registry reads of the rows (kits, serials) share the open read-only transaction.
    Dados->GarantirTransacaoLeitura();
    TPreparo s;
    s.venda = venda;
    // Each step uses the ones before it: the company comes from the sale, the record's model and
    // series fall back on the company and the terminal, and the number and the fee depend on the
    // model.
    s.v = LerVenda(tr, venda);
    s.e = LerEmpresa(tr, s.v.Empresa);
    s.terminal = LerTerminal(tr);
    LerRegistro(tr, s);
    NumerarRegistro(tr, s);
    DecidirTaxaDeServico(s);
    // With 100.00, a discount of 10.00 and a surcharge of 5.00 the total is 95.00, the same
    // whether the fee is spread or goes as an item.
    s.total = s.v.Subtotal - s.v.Desconto + s.v.Acrescimo;
    // Both functions share s by reference, so the check looks for the code that the latest attempt
    // drew.
    Dados->GravarAtomico(QStringLiteral("registro da NFC-e, venda %1").arg(venda),
                         [&] { GravarCabecalhoDoRegistro(tr, s, antesDoCommit); },
                         [&] { return RegistroGravado(s); });
    // Starts after the header is committed. If the rows fail, the next call finds the record with
    // its number and tries the rows again.
    GravarLinhasDoRegistro(tr, s, antesDoCommit);
    return s.registro;
}

} // namespace kalvo
