// The header is committed before its items and the number is drawn in a transaction of its own:
// a failure later leaves an open note the operator sees in the editor, never a half sale.

#include "checkout/nfce/uNFeDaVenda.h"

#include "checkout/nfce/uLinhasFiscaisDaVenda.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "catalogue/uSerieProduto.h"
#include "checkout/uClienteDaVenda.h"
#include "checkout/uRegrasPagamento.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "fiscal/uDeducoesDoCartao.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/Conexao.h"

#include <QDate>
#include <QDateTime>
#include <utility>
#include <vector>

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

db::Transacao& Tr()
{
    return Dados->Transacao();
}

// User, till and seller stay as database values so that a null in the sale is still null in the
// note's header.
struct TVendaDaNFe {
    qint64 Codigo = 0;
    int Empresa = 0;
    qint64 Cliente = 0;
    db::Valor Usuario, Caixa, Vendedor;
    Currency Subtotal, Desconto, Acrescimo, Troco;
    QString FlagNFCe, FlagNFe;
};

// Raises when the sale does not exist, so callers can use the result unchecked. The two flags are
// trimmed and put in upper case because they are later compared with exactly "S".
TVendaDaNFe LerVenda(qint64 venda)
{
    db::Consulta q(Tr(), T("select CODIGO, FKEMPRESA, ID_CLIENTE, FK_USUARIO, FK_CAIXA, FK_VENDEDOR, "
                           "coalesce(SUBTOTAL, 0), coalesce(DESCONTO, 0), coalesce(ACRESCIMO, 0), coalesce(TROCO, 0), "
                           "FLAG_NFCE, FLAG_NFE from VENDAS_MASTER where CODIGO = :V"));
    q.param(T("V"), venda);
    q.executar();
    if (q.vazia())
        throw Exception(QStringLiteral("Venda %1 não encontrada.").arg(venda));
    TVendaDaNFe v;
    v.Codigo = q.campo(0).comoInteiro();
    v.Empresa = int(q.campo(1).comoInteiro());
    v.Cliente = q.campo(2).comoInteiro();
    v.Usuario = q.campo(3);
    v.Caixa = q.campo(4);
    v.Vendedor = q.campo(5);
    v.Subtotal = q.campo(6).comoMoeda();
    v.Desconto = q.campo(7).comoMoeda();
    v.Acrescimo = q.campo(8).comoMoeda();
    v.Troco = q.campo(9).comoMoeda();
    v.FlagNFCe = q.campo(10).comoTexto().trimmed().toUpper();
    v.FlagNFe = q.campo(11).comoTexto().trimmed().toUpper();
    return v;
}

struct TEmpresaDaNFe {
    int Serie = 0;
    bool UsarNumeroInicial = false;
    int NumeroInicial = 0;
    QString UF, Cfop, CfopExterno;
};

// A missing company row gives the defaults and no error here; the series of 0 then makes
// SerieDaNFe refuse the note when working against the server.
TEmpresaDaNFe LerEmpresa(int empresa)
{
    db::Consulta q(Tr(), T("select NFE_SERIE, USAR_NUMERO_INICIAL, N_INICIAL_NFE, UF, CFOP, CFOP_EXTERNO "
                           "from EMPRESA where CODIGO = :E"));
    q.param(T("E"), empresa);
    q.executar();
    TEmpresaDaNFe e;
    if (q.vazia())
        return e;
    e.Serie = int(q.campo(0).comoInteiro());
    e.UsarNumeroInicial = q.campo(1).comoTexto().trimmed().toUpper() == QLatin1String("S");
    e.NumeroInicial = int(q.campo(2).comoInteiro());
    e.UF = q.campo(3).comoTexto().trimmed();
    e.Cfop = q.campo(4).comoTexto().trimmed();
    e.CfopExterno = q.campo(5).comoTexto().trimmed();
    return e;
}

QString UFDaPessoa(qint64 pessoa)
{
    return db::LerValor(Tr(), T("select UF from PESSOA where CODIGO = :P"),
                        [&](db::Consulta& q) { q.param(T("P"), pessoa); })
        .comoTexto()
        .trimmed();
}

// Compares the two state codes as text: a customer in MG and a company in SP make the sale
// interstate. The answer chooses between the internal and external CFOP, for the header and for
// the items.
bool Interestadual(qint64 cliente, const TEmpresaDaNFe& e)
{
    return UFDaPessoa(cliente) != e.UF;
}

// Without the server the series comes from this computer's local setting, otherwise from the
// company row. Both ways raise on a series of zero or less, so no number is drawn for an
// unconfigured series.
int SerieDaNFe(const TEmpresaDaNFe& e, bool naCopia)
{
    if (naCopia) {
        bool ok = false;
        const int serie = TModoLocal::SerieNFeSemServidor(Dados->Conexao(), TDados::Getcomputer()).trimmed().toInt(&ok);
        if (!ok || serie <= 0)
            throw Exception(T("Sem o servidor, este caixa não tem série de NF-e. Emita a NFC-e com o CPF ou o CNPJ do "
                              "cliente, ou espere o servidor voltar.\r\n\r\nPara o caixa emitir NF-e na próxima queda, "
                              "escolha a série dele sem o servidor na Central de Configurações, em Este computador, "
                              "com o servidor no ar."));
        return serie;
    }
    if (e.Serie <= 0)
        throw Exception(T("Configure a Série da NF-e em Configurações > Central de Configurações > Documentos fiscais > "
                          "NF-e antes de emitir NF-e pelo KALVO."));
    return e.Serie;
}

// Draws the number in one of three ways: on the local copy without looking at the company's
// initial number, normally with that number passed along, or as a restart of the series when
// USAR_NUMERO_INICIAL is "S". The restart is a one-time request, which this method clears once it
// is served.
int NumeroDaNFe(const TVendaDaNFe& v, const TEmpresaDaNFe& e, const QString& serie, bool naCopia)
{
    const QString modelo = QStringLiteral("55");
    int numero = 0;
    if (naCopia) {
        numero = Dados->ProximoNumeroFiscal(modelo, v.Empresa, serie);
    } else if (!e.UsarNumeroInicial) {
        numero = Dados->ProximoNumeroFiscal(modelo, v.Empresa, serie, e.NumeroInicial, false);
    } else {
        // Checked before drawing, so a clash leaves the request in place for the operator to
        // correct the initial number. With an initial number of 500, one note numbered 500 in the
        // same series and company is enough to stop.
        const qint64 usados =
            db::LerValor(Tr(), T("SELECT COUNT(*) qtd FROM NFE_MASTER WHERE SERIE=:S AND FKEMPRESA=:E AND NUMERO=:N"),
                         [&](db::Consulta& q) {
                             q.param(T("S"), serie).param(T("E"), v.Empresa).param(T("N"), e.NumeroInicial);
                         })
                .comoInteiro();
        if (usados > 0)
            throw Exception(QStringLiteral("O Numero Inicial da NFe (%1) ja existe na serie %2. Ajuste o Numero "
                                           "Inicial antes de reiniciar.")
                                .arg(e.NumeroInicial)
                                .arg(serie));
        numero = Dados->ProximoNumeroFiscal(modelo, v.Empresa, serie, e.NumeroInicial, true);
        // Cleared and committed straight after the draw. If the flag stayed "S", the next note
        // would try to restart at the same number.
        db::Consulta u(Tr(), T("update EMPRESA set USAR_NUMERO_INICIAL = 'N' where CODIGO = :E"));
        u.param(T("E"), v.Empresa);
        u.executar();
        Dados->ComitarConexao();
        // The shared company row is what the editor reads: it must not restart the series again.
        if (Dados->qryEmpresa().ativo())
            Dados->qryEmpresa().atualizar();
    }
    return numero < 1 ? 1 : numero;
}

// The card data of the header; none when the largest line is not a card.
struct TPagamentoDaNFe {
    int TPag = int(nfe::TTipoPagamento::fpDinheiro);
    int TPIntegra = 0, TPBandeira = 0;
    QString CnpjCartao, Autorizacao;
};

// The header has room for one payment, so the largest paid line speaks for the sale: with 30.00 in
// cash and 70.00 on a card, the card is recorded. Equal values go to the lower line code, which
// keeps the choice repeatable.
TPagamentoDaNFe PagamentoDaNFe(qint64 venda)
{
    TPagamentoDaNFe p;
    db::Consulta q(Tr(), T("SELECT FIRST 1 f.TIPO, f.FEZ_TEF, f.TEF_MODALIDADE, f.CODIGOPAGAMENTOPIX, "
                           "coalesce(fp.USA_CREDITO_CLIENTE, 'N'), f.REDECNPJ, f.CODIGOAUTORIZACAO, f.BANDEIRA "
                           "FROM VENDAS_FPG f LEFT JOIN FORMA_PAGAMENTO fp ON fp.CODIGO = f.ID_FORMA "
                           "WHERE f.VENDAS_MASTER = :V AND f.VALOR > 0 ORDER BY f.VALOR DESC, f.CODIGO"));
    q.param(T("V"), venda);
    q.executar();
    if (q.vazia()) {
        p.TPag = 1; // no paid line
        return p;
    }
    const QString tipo = q.campo(0).comoTexto().trimmed().toUpper();
    const bool fezTef = q.campo(1).comoTexto().trimmed().toUpper() == QLatin1String("S");
    const int modalidade = ModalidadeTEF(q.campo(2).comoTexto());
    // The mere presence of a PIX code marks the line as PIX; its content is not looked at.
    const bool pix = !q.campo(3).comoTexto().trimmed().isEmpty();
    const bool credito = q.campo(4).comoTexto().trimmed().toUpper() == QLatin1String("S");
    const nfe::TTipoPagamento tpag = TipoFiscalDoPagamento(tipo, fezTef, modalidade, credito, pix);
    p.TPag = int(tpag);
    // Every other payment type leaves here with the integration and brand at 0 and the card's CNPJ
    // and authorization empty.
    if (tpag != nfe::TTipoPagamento::fpCartaoCredito && tpag != nfe::TTipoPagamento::fpCartaoDebito)
        return p;
    const QString bandeira = q.campo(7).comoTexto();
    // The condition is the whole `||` expression: 1 for a line paid through TEF or of type "A", 2
    // for any other card line.
    p.TPIntegra = fezTef || tipo == QLatin1String("A") ? 1 : 2;
    p.TPBandeira = int(DeduzirBandeiraNFCe(bandeira));
    // Punctuation is dropped before the emptiness test, so a field holding only dots and slashes
    // also falls back to the CNPJ deduced from the brand.
    p.CnpjCartao = SomenteAlfanumericos(q.campo(5).comoTexto());
    if (p.CnpjCartao.isEmpty())
        p.CnpjCartao = DeduzirCNPJPorBandeiraNFCe(bandeira);
    p.Autorizacao = q.campo(6).comoTexto().trimmed();
    if (p.Autorizacao.isEmpty())
        p.Autorizacao = QString::number(venda);
    return p;
}

// One list supplies the columns, the markers and the bound values, so they cannot get out of step.
// CODIGO and NUMERO, for example, give "(CODIGO, NUMERO) values (:CODIGO, :NUMERO)". Nothing is
// committed here; that is left to the caller.
void Inserir(const QString& tabela, const std::vector<std::pair<const char*, db::Valor>>& valores)
{
    QStringList colunas, marcas;
    for (const auto& [c, v] : valores) {
        colunas << T(c);
        marcas << QLatin1Char(':') + T(c);
    }
    // The names are this unit's own, never input.
    db::Consulta q(Tr(), QStringLiteral("insert into %1 (%2) values (%3)")
                             .arg(tabela, colunas.join(QLatin1String(", ")), marcas.join(QLatin1String(", "))));
    for (const auto& [c, v] : valores)
        q.param(T(c), v);
    q.executar();
}

db::Valor Texto(const QString& s)
{
    return db::Valor::texto(s);
}
db::Valor Moeda(Currency c)
{
    return db::Valor::moeda(c);
}
db::Valor Inteiro(qint64 i)
{
    return db::Valor::inteiro(i);
}
// Rates missing from the product are written as 0 and not as null.
double Real(const db::Valor& v)
{
    return v.nulo() ? 0.0 : v.comoReal();
}

// Mixes two sources: quantity, prices, discount, batch and size come from the sale's line, while
// description, unit and tax data are read from the product as it is registered now, not as it was
// when sold. It runs inside the transaction of GravarItensDaNFe, so raising here also undoes the
// rows already inserted.
void InserirItem(qint64 nfe, int item, const TLinhaFiscalDaVenda& l, bool interestadual)
{
    db::Consulta p(Tr(), T("select CODBARRA, NCM, CEST, DESCRICAO, UNIDADE, CFOP, CSTICMS, CSOSN, CSTS, TIPO, ALIQ_ICM, "
                           "ALIQ_PIS, ALIQ_COF, PST_RET, VICMS_SUBSTITUTO, CFOP_EXTERNO, CSTIPI, ALIQ_IPI "
                           "from PRODUTO where CODIGO = :ID"));
    p.param(T("ID"), l.Produto);
    p.executar();
    if (p.vazia())
        throw Exception(QStringLiteral("Produto codigo %1 (\"%2\") nao esta mais cadastrado. Edite ou exclua o item "
                                       "antes de emitir a NFe.")
                            .arg(l.Produto)
                            .arg(l.Descricao));
    // Tries the product's external CFOP for an interstate sale, then its ordinary one, then 5102.
    // The emptiness tests come after trimming, so a field of blanks counts as unset.
    QString cfop = interestadual ? p.campo(15).comoTexto().trimmed() : QString();
    if (cfop.isEmpty())
        cfop = p.campo(5).comoTexto().trimmed();
    if (cfop.isEmpty())
        cfop = QStringLiteral("5102");
    // Only the first letter is kept, in upper case, and a product without a type is written as
    // "P".
    QString tipo = p.campo(9).comoTexto().trimmed().toUpper().left(1);
    if (tipo.isEmpty())
        tipo = QStringLiteral("P");
    // Kit components arrive with ItemVenda 0 and have no sale item to look up, so their serial
    // stays empty.
    const QString serie = l.ItemVenda > 0 ? TSerieProduto::NumeroDoItemVenda(l.ItemVenda) : QString();
    // CST_PIS and CST_COFINS are both filled from the product's single CSTS field. The product
    // holds VICMS_SUBSTITUTO per unit, so it is multiplied by the quantity: 1.50 on a line of 3
    // gives 4.50, and a null gives 0.
    Inserir(T("NFE_DETALHE"),
            {
                {"CODIGO", Inteiro(Dados->CodigoNFe(T("NFE_DETALHE")))},
                {"FKNFE", Inteiro(nfe)},
                {"ITEM", Inteiro(item)},
                {"ID_PRODUTO", Inteiro(l.Produto)},
                {"COD_BARRA", p.campo(0)},
                {"NCM", p.campo(1)},
                {"CEST", p.campo(2)},
                {"DESCRICAO", p.campo(3)},
                {"UNIDADE", p.campo(4)},
                {"CFOP", Texto(cfop)},
                {"CST", p.campo(6)},
                {"CSOSN", p.campo(7)},
                {"CST_PIS", p.campo(8)},
                {"CST_COFINS", p.campo(8)},
                {"CST_IPI", Texto(p.campo(16).comoTexto().trimmed())},
                {"ALIQ_IPI", db::Valor::real(Real(p.campo(17)))},
                {"TIPO", Texto(tipo)},
                {"QTD", db::Valor::real(l.Qtd)},
                {"PRECO", Moeda(l.Preco)},
                {"TOTAL", Moeda(l.Valor)},
                {"DESCONTO", Moeda(l.Desconto)},
                {"OUTROS", Moeda(l.Acrescimo)},
                {"ALIQ_ICMS", db::Valor::real(Real(p.campo(10)))},
                {"ALIQ_PIS_ICMS", db::Valor::real(Real(p.campo(11)))},
                {"ALIQ_COFINS_ICMS", db::Valor::real(Real(p.campo(12)))},
                {"PST_RET", db::Valor::real(Real(p.campo(13)))},
                {"VICMS_SUBSTITUTO",
                 Moeda(Currency::Produto(p.campo(14).nulo() ? Currency() : p.campo(14).comoMoeda(),
                                         Currency::FromDouble(l.Qtd)))},
                {"SITUACAO", Texto(QStringLiteral("1"))},
                {"FLAG", Texto(QStringLiteral("S"))},
                {"FK_LOTE", l.Lote},
                {"FK_GRADE", l.Grade},
                {"NUMERO_SERIE", Texto(serie)},
            });
}

} // namespace

// Writes nothing: it returns the first refusal found, or a result carrying just the customer when
// the sale may go on. The order decides what the operator reads first: the document, then the
// customer's record, then notes already issued. A sale that does not exist raises instead of being
// refused.
TConferenciaNFeDaVenda ConferirVendaParaNFe(qint64 venda, bool naCopia)
{
    const TVendaDaNFe v = LerVenda(venda);
    TConferenciaNFeDaVenda c;
    c.Cliente = v.Cliente;
    // The company's default customer stands for the unidentified consumer, so the document check
    // needs its code to tell it from a real customer.
    const qint64 padrao =
        db::LerValor(Tr(), T("select first 1 CLIENTE_PADRAO from VENDAS_PARAMETROS where EMPRESA = :E"),
                     [&](db::Consulta& q) { q.param(T("E"), v.Empresa); })
            .comoInteiro();
    const QString documento = db::LerValor(Tr(), T("select CNPJ from PESSOA where CODIGO = :P"),
                                           [&](db::Consulta& q) { q.param(T("P"), v.Cliente); })
                                  .comoTexto();
    // Fills the result that already holds the customer, so a refusal also tells the caller whose
    // record to open.
    const auto recusa = [&c](TRecusaNFeDaVenda r, const QString& titulo, const QString& texto) {
        c.Recusa = r;
        c.Titulo = titulo;
        c.Texto = texto;
        return c;
    };
    if (!DocumentoClienteValido(v.Cliente, padrao, documento))
        return recusa(TRecusaNFeDaVenda::ClienteSemDocumento, T("Falta preencher"),
                      T("Para emitir NFe (modelo 55) selecione um cliente identificado com CPF ou CNPJ válido.\r\n"
                        "O consumidor final padrão (sem identificação) não pode receber NFe modelo 55."));
    QString faltas;
    if (!ClienteCompletoParaNFe(v.Cliente, faltas)) {
        // The refusal kind differs because the record cannot be completed without the server: this
        // text offers other ways out, while the one below ends in a question the caller has to put
        // to the operator.
        if (naCopia)
            return recusa(TRecusaNFeDaVenda::CadastroIncompletoNaCopia, T("Sem o servidor"),
                          T("Não é possível emitir NF-e. Cadastro do cliente incompleto:\r\n\r\n") + faltas +
                              T("\r\n\r\nSem o servidor o cadastro não se completa: emita a NFC-e com o CPF ou o "
                                "CNPJ do cliente, ou espere o servidor voltar."));
        return recusa(TRecusaNFeDaVenda::CadastroIncompleto, T("Atenção"),
                      T("Não é possível emitir NFe. Cadastro do cliente incompleto:\r\n\r\n") + faltas +
                          T("\r\n\r\nDeseja completar o cadastro do cliente agora?"));
    }
    if (v.FlagNFCe == QLatin1String("S"))
        return recusa(TRecusaNFeDaVenda::JaTemNFCe, T("Atenção"),
                      T("Esta venda já possui NFCe emitida.\r\nNão é possível emitir NFe para a mesma venda."));
    if (v.FlagNFe == QLatin1String("S"))
        return recusa(TRecusaNFeDaVenda::JaTemNFe, T("Atenção"), T("Esta venda já possui NFe emitida."));
    return c;
}

// Creates the note's header alone and returns its code, which GravarItensDaNFe then takes as
// `nfe`. It does not repeat the checks of ConferirVendaParaNFe, so call that first.
qint64 GravarNFeDaVenda(qint64 venda, bool naCopia)
{
    // Comes before any code or number is drawn, so a sale blocked by its payments uses up none.
    if (const QString bloqueio = BloqueioDosPagamentosNaNota(Tr(), venda); !bloqueio.isEmpty())
        throw Exception(bloqueio);
    const TVendaDaNFe v = LerVenda(venda);
    const TEmpresaDaNFe e = LerEmpresa(v.Empresa);
    const qint64 codigo = Dados->CodigoNFe(T("NFE_MASTER"));
    // The series must be settled first: it raises when unconfigured, and the number is drawn
    // within it.
    const QString serie = QString::number(SerieDaNFe(e, naCopia));
    const int numero = NumeroDaNFe(v, e, serie, naCopia);

    // The header's CFOP comes from the company's settings, whereas each item takes its own from
    // the product.
    QString cfop = Interestadual(v.Cliente, e) ? e.CfopExterno : e.Cfop;
    if (cfop.isEmpty())
        cfop = QStringLiteral("5102");
    // Only the exact value "0" makes the customer a non-final consumer below; an empty field or
    // any other value gives CONSUMIDOR_FINAL "S".
    const QString isento = db::LerValor(Tr(), T("SELECT ISENTO FROM PESSOA WHERE CODIGO=:ID"),
                                        [&](db::Consulta& q) { q.param(T("ID"), v.Cliente); })
                               .comoTexto()
                               .trimmed();
    const TPagamentoDaNFe pg = PagamentoDaNFe(venda);
    // The clock is read once for all four date and time fields; separate readings around midnight
    // could pair one day's date with the next day's time.
    const QDateTime agora = QDateTime::currentDateTime();
    // Padded on the left to eight digits, so that 1234567 is stored as "01234567".
    const QString cnf = QString::number(GerarCodigoNumericoDFe(numero, 8)).rightJustified(8, u'0');
    // The column takes an integer, so a setting such as "5.102", which does not convert, is stored
    // as 5102. The log line further down still shows the text as configured.
    bool cfopNumerico = false;
    const int cfopInteiro = cfop.toInt(&cfopNumerico);

    // TOTAL is the subtotal less the discount plus the surcharge, rounded to four decimals: 100.00
    // - 10.00 + 2.00 gives 92.00. Freight, insurance and expenses start at zero and so have no
    // part in it; the surcharge goes to OUTROS.
    Inserir(T("NFE_MASTER"),
            {
                {"CODIGO", Inteiro(codigo)},
                {"NUMERO", Inteiro(numero)},
                {"SERIE", Texto(serie)},
                {"MODELO", Texto(QStringLiteral("55"))},
                {"DATA_EMISSAO", db::Valor::data(agora.date())},
                {"DATA_SAIDA", db::Valor::data(agora.date())},
                {"HORA_EMISSAO", db::Valor::hora(agora.time())},
                {"HORA_SAIDA", db::Valor::hora(agora.time())},
                {"ID_CLIENTE", Inteiro(v.Cliente)},
                {"FK_USUARIO", v.Usuario},
                {"FK_CAIXA", v.Caixa},
                {"FK_VENDEDOR", v.Vendedor},
                {"FKEMPRESA", Inteiro(v.Empresa)},
                {"FKVENDA", Inteiro(v.Codigo)},
                {"TIPO_FRETE", Texto(QStringLiteral("1"))},
                {"FINALIDADE", Texto(QStringLiteral("0"))},
                {"CONSUMIDOR_FINAL", Texto(isento == QLatin1String("0") ? QStringLiteral("N") : QStringLiteral("S"))},
                {"MOVIMENTO", Texto(QStringLiteral("S"))},
                {"INDPAG", Inteiro(0)},
                {"TPPAG", Inteiro(pg.TPag)},
                {"TPINTEGRA", Inteiro(pg.TPIntegra)},
                {"TPBANDEIRA", Inteiro(pg.TPBandeira)},
                {"CNPJ_CARTAO", Texto(pg.CnpjCartao)},
                {"NUMERO_AUTORIZACAO", Texto(pg.Autorizacao)},
                {"CFOP", cfopNumerico ? Inteiro(cfopInteiro) : Inteiro(5102)},
                {"CNF", Texto(cnf)},
                {"FRETE", Moeda(Currency())},
                {"SEGURO", Moeda(Currency())},
                {"DESPESAS", Moeda(Currency())},
                {"OUTROS", Moeda(v.Acrescimo)},
                {"DESCONTO", Moeda(v.Desconto)},
                {"SUBTOTAL", Moeda(v.Subtotal)},
                {"TOTAL", Moeda((v.Subtotal - v.Desconto + v.Acrescimo).Arredondado(4))},
                {"TROCO", Moeda(v.Troco)},
                {"SITUACAO", Texto(QStringLiteral("1"))},
                {"FLAG", Texto(QStringLiteral("S"))},
                {"TIPO_EMISSAO", Texto(QStringLiteral("0"))},
            });
    Dados->ComitarConexao();
    LogInfo(kFiscal, QStringLiteral("NF-e 55 aberta a partir da venda"),
            QStringLiteral("venda %1 | nfe %2 | numero %3 | serie %4 | cfop %5 | tpag %6")
                .arg(venda)
                .arg(codigo)
                .arg(numero)
                .arg(serie, cfop)
                .arg(pg.TPag));
    return codigo;
}

// Needs the header already written, as its code goes into each row. It does not look for rows the
// note already has, so call it once per note.
void GravarItensDaNFe(qint64 venda, qint64 nfe)
{
    const std::vector<TLinhaFiscalDaVenda> itens = LerLinhasFiscaisDaVenda(Tr(), venda);
    // Raised before the transaction opens; the header stays as GravarNFeDaVenda left it, without
    // items.
    if (itens.empty())
        throw Exception(T("Não há itens na venda para importar para a NFe."));
    const TVendaDaNFe v = LerVenda(venda);
    const bool interestadual = Interestadual(v.Cliente, LerEmpresa(v.Empresa));
    // One transaction for all the rows: a failure in any leaves none.
    int item = 0;
    Dados->GravarAtomico(QStringLiteral("itens da NF-e %1 da venda %2").arg(nfe).arg(venda), [&] {
        // Reset inside the block, so numbering starts at 1 whenever the block runs. It counts the
        // note's rows and not the sale's lines: a plain item followed by a kit of three components
        // gives items 1 to 4.
        item = 0;
        PercorrerLinhasFiscais(itens, [&](const TLinhaFiscalDaVenda& l, bool) { InserirItem(nfe, ++item, l, interestadual); });
    });
    LogInfo(kFiscal, QStringLiteral("itens da venda levados para a NF-e 55"),
            QStringLiteral("venda %1 | nfe %2 | itens %3").arg(venda).arg(nfe).arg(item));
}

// A header starts with SITUACAO "1", so a note just opened is not yet issued; "2" and "7" count as
// issued. A code that matches no note gives empty text and therefore false.
bool NFeDaVendaEmitida(qint64 nfe)
{
    const QString s = db::LerValor(Tr(), T("SELECT SITUACAO FROM NFE_MASTER WHERE CODIGO=:C"),
                                   [&](db::Consulta& q) { q.param(T("C"), nfe); })
                          .comoTexto()
                          .trimmed();
    return s == QLatin1String("2") || s == QLatin1String("7");
}

// Sets the flag that makes ConferirVendaParaNFe refuse a second NF-e for this sale. The note's
// status is not looked at here, so ask NFeDaVendaEmitida first: marking a note still open would
// block the sale.
void MarcarVendaComNFe(qint64 venda, qint64 nfe)
{
    db::Consulta u(Tr(), T("update VENDAS_MASTER set FLAG_NFE = 'S', FK_NFE = :N where CODIGO = :V"));
    u.param(T("N"), nfe).param(T("V"), venda);
    u.executar();
    // Committed at once, so the mark does not depend on what the caller does next.
    Dados->ComitarConexao();
    LogInfo(kFiscal, QStringLiteral("venda marcada com a NF-e 55"), QStringLiteral("venda %1 | nfe %2").arg(venda).arg(nfe));
}

} // namespace kalvo
