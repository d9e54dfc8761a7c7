/*
 * Builds the NFC-e document (model 65) of one sale in the engine's note list, from the sale, its
 * NFCE_MASTER record, the company, the terminal and the payment rows. The steps share one TGeracao
 * and run in a fixed order: rows are loaded, a fresh note is added, then its groups are filled.
 * Later steps rely on what earlier ones left there, such as the tax regime, the recipient's state,
 * the item totals and the sum paid. A failed check throws and leaves a half-built note, which the
 * next run clears. GerarNFCe is the entry point and gives errors their prefix.
 */
#include "checkout/nfce/uGeraNFCe.h"

#include "base/Excecoes.h"
#include "checkout/nfce/uRegrasNFCe.h"
#include "checkout/uFechaVenda.h"
#include "checkout/uRegrasPagamento.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "dfe/config/KvDFeFusoHorario.h"
#include "fiscal/item/uMontadorItemFiscal.h"
#include "fiscal/uDeducoesDoCartao.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvDFeDANFeReport.h"

#include <QDateTime>

#include <optional>

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// One row of a query by column name.
class TLinha {
public:
    // Binds and executes while constructing, so Vazia can be asked at once. The callback must set
    // every parameter of the SQL before it returns.
    TLinha(db::Transacao& tr, const QString& sql, const std::function<void(db::Consulta&)>& ligar) : q_(tr, sql)
    {
        ligar(q_);
        q_.executar();
    }
    bool Vazia() const { return q_.vazia(); }
    const db::Valor& operator[](const char* nome) const { return q_.campo(T(nome)); }
    QString Texto(const char* nome) const { return q_.campo(T(nome)).comoTexto(); }
    // Narrows to int. Keys that may need 64 bits, such as CODIGO and ID_CLIENTE, are read through
    // operator[] and comoInteiro instead.
    int Inteiro(const char* nome) const { return int(q_.campo(T(nome)).comoInteiro()); }
    Currency Moeda(const char* nome) const { return q_.campo(T(nome)).comoMoeda(); }
    db::Consulta& Consulta() { return q_; }

private:
    db::Consulta q_;
};

// Text that is not wholly an int gives 0, so callers read 0 as no number: " 12 " gives 12, while
// "12A" and empty text give 0.
int ComoNumero(const QString& s)
{
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Drops punctuation before converting, and leading zeros go with the conversion: "60000-123" gives
// 60000123 and "01001-000" gives 1001000.
int DigitosComoNumero(const QString& s)
{
    QString d;
    for (const QChar c : s)
        if (c.isDigit())
            d += c;
    return ComoNumero(d);
}

Currency Centavos(double v)
{
    return Currency::FromDouble(v).Arredondado(2);
}

// Code 3 and every code not listed, 0 included, count as the normal regime.
nfe::TCRT CRTDoCodigo(int crt)
{
    switch (crt) {
    case 1:
        return nfe::TCRT::crtSimplesNacional;
    case 2:
        return nfe::TCRT::crtSimplesExcessoReceita;
    case 4:
        return nfe::TCRT::crtMEI;
    default:
        return nfe::TCRT::crtRegimeNormal;
    }
}

// What the steps of one document share: the rows it is built from and what the items add up.
struct TGeracao {
    TGeracao(nfe::TKvNFe& k, const TPedidoDoDocumento& pedido, db::Transacao& t) : kv(k), p(pedido), tr(t) {}
    // The engine, the request and the transaction are held by reference, so all three must outlive
    // this object.
    nfe::TKvNFe& kv;
    const TPedidoDoDocumento& p;
    db::Transacao& tr;
    // Empty until LerRegistros fills them, so no step may dereference them earlier. It throws when
    // venda or reg has no row; par and term may stay without one, which is why their readers ask
    // Vazia first.
    std::optional<TLinha> venda, reg, emp, par, term;
    int ambiente = 0;
    bool reforma = false;
    int crt = 0;
    // Points into the engine's list: set by NovaNota, and dangling once that list is cleared.
    nfe::TNFe* n = nullptr;
    TTotaisFiscais totais;
    QString msgFisco;
    // Sum of the rounded payment values as written in the document, from which the change is
    // worked out.
    Currency pago;

    void PorVenda(db::Consulta& q) const { q.param(T("V"), p.Venda); }
};

void LerRegistros(TGeracao& s)
{
    const auto porVenda = [&](db::Consulta& q) { s.PorVenda(q); };
    s.venda.emplace(s.tr, T("select * from VENDAS_MASTER where CODIGO = :V"), porVenda);
    if (s.venda->Vazia())
        throw Exception(QStringLiteral("Venda %1 não encontrada.").arg(s.p.Venda));
    // When a sale has several records, the one with the lowest CODIGO is used.
    s.reg.emplace(s.tr, T("select first 1 * from NFCE_MASTER where FK_VENDA = :V order by CODIGO"), porVenda);
    if (s.reg->Vazia())
        throw Exception(QStringLiteral("A venda %1 não tem registro de NFC-e.").arg(s.p.Venda));
    const int empresa = s.reg->Inteiro("FKEMPRESA");
    const auto porEmpresa = [&](db::Consulta& q) { q.param(T("E"), empresa); };
    s.emp.emplace(s.tr, T("select * from EMPRESA where CODIGO = :E"), porEmpresa);
    s.par.emplace(s.tr, T("select AMBIENTE, CLIENTE_PADRAO from VENDAS_PARAMETROS where EMPRESA = :E"), porEmpresa);
    // The terminal is found by this computer's name. A missing row is not an error: the series
    // then has no fallback and the printout gets no tax values.
    s.term.emplace(s.tr, T("select SERIE, TIPOIMPRESSORA from VENDAS_TERMINAIS where NOME = :N"),
                   [](db::Consulta& q) { q.param(T("N"), TDados::Getcomputer()); });
    s.ambiente = s.par->Vazia() ? 0 : s.par->Inteiro("AMBIENTE");
    const TLinha& emp = *s.emp;
    // A null flag counts as off, hence the null test before the value is read.
    const bool ativar = !emp["ATIVAR_REFORMA"].nulo() && emp["ATIVAR_REFORMA"].comoLogico();
    s.reforma = ReformaAtiva(ativar, QDate::currentDate(), s.ambiente);
}

// A fresh note; what a failed build left goes first.
void NovaNota(TGeracao& s)
{
    nfe::TNotasFiscais& notas = s.kv.NotasFiscais();
    // GerarNFe later runs on the whole list, so an earlier note must not remain beside the new
    // one.
    notas.Clear();
    s.n = &notas.Add().NFe();
}

void MontarIdentificacao(TGeracao& s)
{
    const TLinha &reg = *s.reg, &emp = *s.emp, &term = *s.term;
    nfe::TIde& ide = s.n->Ide;
    // Taken from the record and not drawn here. The code is part of the access key, so building
    // the same record again keeps it.
    ide.cNF = reg.Inteiro("CNF");
    ide.natOp = QStringLiteral("VENDA");
    ide.indPag = nfe::TIndicadorPagamento::ipVista;
    ide.modelo = 65;
    const int serie = ComoNumero(reg.Texto("SERIE"));
    // The record's series wins when it is 1 or more, else the terminal's is used: an empty record
    // with terminal "3" gives 3. With neither, the series is 0.
    ide.serie = serie >= 1 ? serie : ComoNumero(term.Vazia() ? QString() : term.Texto("SERIE"));
    ide.nNF = ComoNumero(s.p.Numero);
    ide.cUF = emp.Inteiro("ID_UF");
    // The store's state clock, whatever zone this computer is set to.
    TTimeZoneConf fusoDaLoja;
    // The zone is resolved from cUF, so cUF has to be set before this point.
    fusoDaLoja.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    ide.dEmi = AgoraNoFuso(fusoDaLoja, QString::number(ide.cUF));
    ide.tpNF = TTipoNFe::tnSaida;
    // An offline issue must carry a reason and the moment contingency began; that moment is the
    // issue time itself. Any other value of TipoEmissao is a normal issue.
    if (s.p.TipoEmissao == QLatin1String("OFF")) {
        ide.tpEmis = TKvTipoEmissao::teOffLine;
        ide.xJust = QStringLiteral("Problema com conexão de Internet");
        ide.dhCont = ide.dEmi;
    } else {
        ide.tpEmis = TKvTipoEmissao::teNormal;
    }
    ide.tpAmb = AmbienteDeHomologacao(s.ambiente) ? TKvTipoAmbiente::taHomologacao : TKvTipoAmbiente::taProducao;
    ide.cMunFG = emp.Inteiro("ID_CIDADE");
    ide.finNFe = nfe::TFinalidadeNFe::fnNormal;
    ide.tpImp = TKvTipoImpressao::tiNFCe;
    ide.indFinal = nfe::TConsumidorFinal::cfConsumidorFinal;
    ide.indPres = nfe::TPresencaComprador::pcPresencial;
}

void MontarEmitente(TGeracao& s)
{
    const TLinha& emp = *s.emp;
    nfe::TEmit& em = s.n->Emit;
    em.CNPJCPF = SomenteAlfanumericos(emp.Texto("CNPJ"));
    em.IE = SomenteAlfanumericos(emp.Texto("IE"));
    em.xNome = emp.Texto("RAZAO");
    em.xFant = emp.Texto("FANTASIA");
    em.IM = emp.Texto("IM");
    em.IEST.clear();
    // The raw code is kept as well, because MontarItens hands it to the item builder. This step
    // must therefore come before the items.
    s.crt = emp.Inteiro("CRT");
    em.CRT = CRTDoCodigo(s.crt);
    em.EnderEmit.CEP = DigitosComoNumero(emp.Texto("CEP"));
    em.EnderEmit.xLgr = emp.Texto("ENDERECO");
    em.EnderEmit.nro = emp.Texto("NUMERO");
    em.EnderEmit.xCpl = emp.Texto("COMPLEMENTO");
    em.EnderEmit.xBairro = emp.Texto("BAIRRO");
    em.EnderEmit.cMun = emp.Inteiro("ID_CIDADE");
    em.EnderEmit.xMun = emp.Texto("CIDADE");
    em.EnderEmit.UF = emp.Texto("UF").trimmed();
    em.EnderEmit.fone = emp.Texto("FONE");
    em.EnderEmit.cPais = 1058;
    em.EnderEmit.xPais = QStringLiteral("BRASIL");
}

// The recipient: the unidentified consumer has the company's town.
void MontarDestinatario(TGeracao& s)
{
    const TLinha &reg = *s.reg, &emp = *s.emp, &par = *s.par;
    nfe::TDest& dest = s.n->Dest;
    const qint64 padrao = par.Vazia() ? 0 : par["CLIENTE_PADRAO"].comoInteiro();
    TLinha pes(s.tr, T("select * from PESSOA where CODIGO = :ID"),
               [&](db::Consulta& q) { q.param(T("ID"), reg["ID_CLIENTE"].comoInteiro()); });
    const QString cpfNota = SomenteAlfanumericos(reg.Texto("CPF_NOTA"));
    // The test uses the sale's customer, while the person's row was read by the record's customer.
    if ((*s.venda)["ID_CLIENTE"].comoInteiro() == padrao) {
        // The consumer may stay without a tax number, so the field is touched only when one was
        // given for this note.
        if (!cpfNota.isEmpty())
            dest.CNPJCPF = cpfNota;
        const QString razao = pes.Vazia() ? QString() : pes.Texto("RAZAO").trimmed();
        dest.xNome = razao.isEmpty() ? QStringLiteral("CONSUMIDOR FINAL") : razao;
        dest.EnderDest.cMun = emp.Inteiro("ID_CIDADE");
        dest.EnderDest.xMun = emp.Texto("CIDADE");
        dest.EnderDest.UF = emp.Texto("UF").trimmed();
    } else if (!pes.Vazia()) {
        // The tax number is the one given for this note, not one from the customer's row, so it
        // can be empty for a registered customer. If the row is missing, neither branch runs and
        // only the country and the non-contributor mark are filled.
        dest.CNPJCPF = cpfNota;
        dest.xNome = pes.Texto("RAZAO");
        dest.EnderDest.fone = SomenteAlfanumericos(pes.Texto("FONE1"));
        dest.EnderDest.CEP = DigitosComoNumero(pes.Texto("CEP"));
        dest.EnderDest.xLgr = pes.Texto("ENDERECO");
        dest.EnderDest.nro = pes.Texto("NUMERO");
        dest.EnderDest.xBairro = pes.Texto("BAIRRO");
        dest.EnderDest.cMun = pes.Inteiro("CODMUN");
        dest.EnderDest.xMun = pes.Texto("MUNICIPIO");
        dest.EnderDest.UF = pes.Texto("UF").trimmed();
    }
    dest.EnderDest.cPais = 1058;
    dest.EnderDest.xPais = QStringLiteral("BRASIL");
    dest.ISUF.clear();
    dest.indIEDest = TindIEDest::inNaoContribuinte;
}

// Items, from the record's rows.
void MontarItens(TGeracao& s)
{
    const TLinha& emp = *s.emp;
    TContextoEmissao ctx;
    ctx.Modelo = TModeloItem::miNFCe65;
    ctx.Conexao = &s.tr;
    ctx.CRT = s.crt;
    ctx.InformarGTIN = emp.Texto("INFORMAR_GTIN").trimmed() == QLatin1String("S");
    ctx.UFEmitente = emp.Texto("UF").trimmed();
    // Read from the recipient already built, so MontarDestinatario must have run.
    ctx.UFDestino = s.n->Dest.EnderDest.UF;
    ctx.AtivarReforma = s.reforma;
    ctx.AliqIBSTexto = emp.Texto("ALIQ_IBS");
    ctx.AliqCBSTexto = emp.Texto("ALIQ_CBS");
    // The item builder receives these totals on every pass of the loop, and MontarTotais reads
    // them afterwards, so they are cleared once, before the first item.
    ZerarTotaisFiscais(s.totais);

    const qint64 registro = (*s.reg)["CODIGO"].comoInteiro();
    db::ConsultaDados& linhas = Dados->Conjuntos().QRYNFCE_D;
    linhas.fechar();
    // Despite the parameter's name, the value is the CODIGO of the NFCE_MASTER record, not the
    // sale's number. The dataset belongs to Dados, so it is closed first and reopened to read this
    // record's rows.
    linhas.param(T("FKVENDA"), registro);
    linhas.abrir();
    for (linhas.primeiro(); !linhas.eof(); linhas.proximo()) {
        TItemFiscalEntrada item;
        CarregarItemFiscalDaNFCe(item, linhas);
        TItemFiscalSaida saida;
        MontarItemNFe(s.n->Det.New(), item, ctx, saida, s.totais);
        if (!saida.MsgCST20.isEmpty())
            s.msgFisco = saida.MsgCST20;
    }
}

// Two sources meet here. The main amounts come from the record's columns, while the exempted ICMS,
// FCP, single-phase and IBS/CBS amounts come from what the items added up.
void MontarTotais(TGeracao& s)
{
    const TLinha& reg = *s.reg;
    const TTotaisFiscais& totais = s.totais;
    nfe::TNFe& n = *s.n;
    nfe::TICMSTot& tot = n.Total.ICMSTot;
    // The four approximate taxes of the record become one figure: 1.20 + 0.30 + 2.00 + 0.50 gives
    // 4.00.
    tot.vTotTrib = reg.Moeda("TRIB_FED") + reg.Moeda("TRIB_IMP") + reg.Moeda("TRIB_EST") + reg.Moeda("TRIB_MUN");
    tot.vBC = reg.Moeda("BASEICMS");
    tot.vICMS = reg.Moeda("TOTALICMS");
    tot.vICMSDeson = totais.VICMSDeson;
    tot.vFCPSTRet = totais.VFCPSTRet.Arredondado(2);
    tot.vProd = reg.Moeda("SUBTOTAL");
    tot.vDesc = BarrarValorNegativo(QStringLiteral("vDesc (Desconto) do total"), reg.Moeda("DESCONTO"), s.p.Venda);
    tot.vOutro = BarrarValorNegativo(QStringLiteral("vOutro (Outras despesas) do total"), reg.Moeda("OUTROS"), s.p.Venda);
    tot.vPIS = reg.Moeda("TOTALICMSPIS");
    tot.vCOFINS = reg.Moeda("TOTALICMSCOFINS");
    tot.vNF = reg.Moeda("TOTAL");
    tot.qBCMono = Centavos(totais.QBCMono);
    tot.vICMSMono = totais.VICMSMono.Arredondado(2);
    tot.qBCMonoReten = Centavos(totais.QBCMonoReten);
    tot.vICMSMonoReten = totais.VICMSMonoReten.Arredondado(2);
    tot.qBCMonoRet = Centavos(totais.QBCMonoRet);
    tot.vICMSMonoRet = totais.VICMSMonoRet.Arredondado(2);
    n.Transp.modFrete = nfe::TModalidadeFrete::mfSemFrete;
    // The same flag went to the items through the context, so items and totals agree on whether
    // the reform's groups are filled.
    if (s.reforma) {
        auto& r = n.Total.IBSCBSTot;
        r.vBCIBSCBS = totais.VBCIBSCBS;
        r.gIBS.vIBS = totais.VIBS;
        r.gIBS.gIBSUFTot.vIBSUF = totais.VIBSUF;
        r.gCBS.vCBS = totais.VCBS;
        r.gMono.vIBSMono = totais.VIBSMono;
        r.gMono.vCBSMono = totais.VCBSMono;
        r.gMono.vIBSMonoRet = totais.VIBSMonoRet;
        r.gMono.vCBSMonoRet = totais.VCBSMonoRet;
    }
}

// The record and the payment screen must agree before anything is paid in the document.
void ConferirTotalDaVenda(const TGeracao& s)
{
    // Needs vNF from MontarTotais. A mismatch throws, so no payment line is added.
    const Currency vNF = s.n->Total.ICMSTot.vNF;
    if (!MesmoValor(vNF, s.p.TotalDaVenda))
        throw Exception(TextoDoTotalDivergente(vNF, s.p.TotalDaVenda));
}

// One payment line of VENDAS_FPG into the document's group.
void MontarPagamento(TGeracao& s, db::Consulta& q, bool vincular)
{
    const auto tx = [&](const char* c) { return q.campo(T(c)).comoTexto(); };
    const bool fezTef = tx("FEZ_TEF").trimmed() == QLatin1String("S");
    const QString pix = tx("CODIGOPAGAMENTOPIX").trimmed();
    const TRegraPagamento regra =
        RegraDoPagamento(tx("TIPO"), fezTef, ModalidadeTEF(tx("TEF_MODALIDADE")),
                         tx("USA_CREDITO_CLIENTE").trimmed() == QLatin1String("S"), !pix.isEmpty());
    // Tested before the line is added, so a blocked payment leaves no partial entry in the group.
    if (!regra.Bloqueio.isEmpty())
        throw Exception(regra.Bloqueio);
    nfe::TpagCollectionItem& pag = s.n->pag.New();
    pag.tPag = regra.TPag;
    if (!regra.XPag.isEmpty())
        pag.xPag = regra.XPag;
    // Rounded before it is added up, so s.pago equals the sum of the values shown in the document.
    pag.vPag = RoundABNT(q.campo(T("VALOR")).comoMoeda(), 2);
    s.pago += pag.vPag;
    const QString bandeira = tx("BANDEIRA");
    // A card outside TEF is declared as not integrated. Its real data is sent only when binding is
    // required; otherwise the brand is "others" and the sale's number stands as authorisation, so
    // sale 1234 sends "1234".
    if (regra.Cartao && !fezTef) {
        pag.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
        if (vincular) {
            pag.tBand = BandeiraNFCeResolvida(s.tr, int(q.campo(T("ID_FORMA")).comoInteiro()), bandeira);
            const QString adquirente = SomenteAlfanumericos(tx("CNPJ_ADQUIRENTE"));
            // The acquirer recorded on the payment comes first; REDECNPJ is used only when that is
            // empty.
            pag.CNPJ = adquirente.isEmpty() ? SomenteAlfanumericos(tx("REDECNPJ")) : adquirente;
            pag.cAut = AutorizacaoDoCartao(tx("CODIGOAUTORIZACAO"), tx("NSU"), tx("PGWEB_RECNUM"));
            pag.idTermPag = tx("ID_TERM_PAG").trimmed();
            pag.CNPJPag = SomenteAlfanumericos(tx("CNPJ_PAG"));
            // The payee's number and its state go together: unless the number has 14 characters,
            // both stay empty.
            if (pag.CNPJPag.size() == 14)
                pag.UFPag = QStringLiteral("CE");
            else
                pag.CNPJPag.clear();
        } else {
            pag.tBand = nfe::TBandeiraCartao::bcOutros;
            pag.cAut = QString::number(s.p.Venda);
        }
    } else if (regra.Cartao) {
        pag.tpIntegra = TtpIntegra::tiPagIntegrado;
        pag.tBand = DeduzirBandeiraNFCe(bandeira);
        pag.CNPJ = SomenteAlfanumericos(tx("REDECNPJ"));
        // The brand supplies the CNPJ only when the payment recorded none and the brand was
        // recognised.
        if (pag.CNPJ.isEmpty() && pag.tBand != nfe::TBandeiraCartao::bcOutros)
            pag.CNPJ = DeduzirCNPJPorBandeiraNFCe(bandeira);
        const QString recnum = tx("PGWEB_RECNUM").trimmed();
        // For TEF cards PGWEB_RECNUM comes before the authorisation code, which is used only when
        // the former is blank.
        pag.cAut = recnum.isEmpty() ? tx("CODIGOAUTORIZACAO").trimmed() : recnum;
    } else if (regra.Pix && regra.PixDinamico) {
        pag.tpIntegra = TtpIntegra::tiPagIntegrado;
        // Only the first 128 characters are kept, and the CNPJ lookup below receives this
        // shortened code. Payments that are neither card nor dynamic Pix reach the end with no
        // integration data.
        pag.cAut = pix.left(128);
        pag.CNPJ = CnpjDoPixDaVenda(s.tr, pag.cAut, SomenteAlfanumericos(tx("REDECNPJ")), fezTef);
    }
}

// Payments: each line its own value (two cash forms are two payments, never the sale's cash twice).
void MontarPagamentos(TGeracao& s)
{
    const bool vincular = Dados->VinculacaoPagObrigatoriaCE();
    // The left join keeps a payment whose FORMA_PAGAMENTO row is gone. Rows with a zero, negative
    // or null VALOR are left out, and ordering by CODIGO keeps the lines in the same order on each
    // build.
    TLinha fpg(s.tr,
               T("select f.TIPO, f.VALOR, f.FEZ_TEF, f.TEF_MODALIDADE, fp.USA_CREDITO_CLIENTE, f.NSU, f.REDECNPJ, "
                 "f.CODIGOAUTORIZACAO, f.PGWEB_RECNUM, f.BANDEIRA, f.CODIGOPAGAMENTOPIX, f.ID_FORMA, "
                 "f.CNPJ_ADQUIRENTE, f.ID_TERM_PAG, f.CNPJ_PAG from VENDAS_FPG f "
                 "left join FORMA_PAGAMENTO fp on fp.CODIGO = f.ID_FORMA "
                 "where f.VENDAS_MASTER = :V and f.VALOR > 0 order by f.CODIGO"),
               [&](db::Consulta& q) { s.PorVenda(q); });
    for (db::Consulta& q = fpg.Consulta(); !q.eof(); q.proximo())
        MontarPagamento(s, q, vincular);
}

void MontarTroco(TGeracao& s)
{
    nfe::TNFe& n = *s.n;
    const Currency vNF = n.Total.ICMSTot.vNF;
    // Worked out from the document's own payments and total, not copied from the record, so
    // MontarPagamentos must have finished adding up s.pago.
    n.pag.vTroco = TrocoDoDocumento(s.pago, vNF);
    const Currency trocoDaVenda = s.reg->Moeda("TROCO");
    // A difference beyond the tolerance is only logged. The document keeps its own change and the
    // build goes on.
    if ((n.pag.vTroco - trocoDaVenda).Abs() > Currency::FromRaw(50))
        LogAviso(kFiscal, QStringLiteral("troco do XML difere do troco da venda"),
                 QStringLiteral("venda %1 | XML %2 | venda %3 | pagamentos %4 | nota %5")
                     .arg(s.p.Venda)
                     .arg(n.pag.vTroco.ToStringPonto(2), trocoDaVenda.ToStringPonto(2), s.pago.ToStringPonto(2),
                          vNF.ToStringPonto(2)));
}

void MontarInformacoesAdicionais(TGeracao& s)
{
    const QString obs = s.reg->Texto("OBSERVACOES"), obsEmpresa = s.emp->Texto("OBSNFCE");
    // The line break goes in only when both texts exist; a single one is used as it is.
    s.n->InfAdic.infCpl =
        (obs.isEmpty() || obsEmpresa.isEmpty()) ? obs + obsEmpresa : obs + QStringLiteral("\r\n") + obsEmpresa;
    s.n->InfAdic.infAdFisco = s.msgFisco;
}

void MontarResponsavelTecnico(TGeracao& s)
{
    // The group stays empty unless the company's flag is "S" and the table has a row; neither case
    // is an error.
    if (s.emp->Texto("RESPONSAVEL_TECNICO").trimmed() != QLatin1String("S"))
        return;
    TLinha rt(s.tr, T("select first 1 CNPJ, NOME, EMAIL, TELEFONE, IDCSRT from RESPONSAVEL_TECNICO order by CODIGO"),
              [](db::Consulta&) {});
    if (rt.Vazia())
        return;
    nfe::TNFe& n = *s.n;
    n.infRespTec.CNPJ = SomenteAlfanumericos(rt.Texto("CNPJ"));
    n.infRespTec.xContato = rt.Texto("NOME");
    n.infRespTec.email = rt.Texto("EMAIL");
    n.infRespTec.fone = SomenteAlfanumericos(rt.Texto("TELEFONE"));
    n.infRespTec.idCSRT = ComoNumero(rt.Texto("IDCSRT"));
}

// The A4 and text printouts show the approximate taxes of the record.
void PassarTributosAoDANFE(TGeracao& s)
{
    const TLinha &reg = *s.reg, &term = *s.term;
    const QString tipoImpressora = term.Vazia() ? QString() : term.Texto("TIPOIMPRESSORA").trimmed();
    auto* danfe = s.kv.DANFE();
    // The engine may have no printout component, and only printer types "1" and "2" take these
    // values.
    if (danfe && (tipoImpressora == QLatin1String("1") || tipoImpressora == QLatin1String("2"))) {
        // Import taxes are added to the federal ones, so the three figures together equal the
        // vTotTrib of MontarTotais.
        danfe->vTribFed = reg.Moeda("TRIB_FED") + reg.Moeda("TRIB_IMP");
        danfe->vTribEst = reg.Moeda("TRIB_EST");
        danfe->vTribMun = reg.Moeda("TRIB_MUN");
    }
}

void Gerar(nfe::TKvNFe& kv, const TPedidoDoDocumento& p)
{
    // The document only reads: one read-only transaction for all of it, not one per statement.
    Dados->GarantirTransacaoLeitura();
    TGeracao s(kv, p, Dados->TransacaoLeitura());
    LerRegistros(s);
    NovaNota(s);
    MontarIdentificacao(s);
    MontarEmitente(s);
    MontarDestinatario(s);
    MontarItens(s);
    MontarTotais(s);
    ConferirTotalDaVenda(s);
    MontarPagamentos(s);
    MontarTroco(s);
    MontarInformacoesAdicionais(s);
    MontarResponsavelTecnico(s);
    PassarTributosAoDANFE(s);
    // Comes last because it works on the finished note; a group filled after it would not be in
    // what it generates.
    kv.NotasFiscais().GerarNFe();
}

} // namespace

// EAbort is caught first and rethrown untouched, so callers can still tell it from an error. Other
// standard exceptions lose their type and become an Exception with the prefix, as in "Erro:Venda
// 10 não encontrada."
void GerarNFCe(nfe::TKvNFe& kv, const TPedidoDoDocumento& pedido)
{
    try {
        Gerar(kv, pedido);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Erro:") + MensagemDaExcecao(e));
    }
}

} // namespace kalvo
