/*
 * Assembles a complete NF-e in the component from the stored note, its items, company and
 * recipient, and generates it. One state object reads the main rows once, adds an empty note to
 * the component and is handed through a fixed series of steps, each filling a part of the note.
 * Steps leave results for later ones in that object: the reference mode, the government purchase,
 * the fiscal totals, the sum of products and the payment indicator. Incomplete registrations and
 * totals that disagree with the items throw and stop the assembly, while failures in side lookups
 * are logged and a fallback is used.
 */
#include "nfe_form/uMontagemNFe.h"

#include "nfe_form/uItemDaLinhaNFe.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "fiscal/item/uMontadorItemFiscal.h"
#include "fiscal/rules/uRegrasContingenciaDFe.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "printing/danfe/KvDFeDANFeReport.h"

#include <cmath>

namespace kalvo {

namespace {

const QString kNFe = QStringLiteral("NFe");
const QString kFiscal = QStringLiteral("Fiscal");
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// One row of a query, read by column name.
class TLinha {
public:
    // The query runs inside the constructor, right after ligar binds its parameters, so a binder
    // has to be complete by then and is not kept.
    TLinha(db::Transacao& tr, const QString& sql, const std::function<void(db::Consulta&)>& ligar) : q_(tr, sql)
    {
        ligar(q_);
        q_.executar();
    }
    bool Vazia() const { return q_.vazia(); }
    // No guard for an empty result or a null, unlike the named readers. Callers test Nulo first,
    // as the constructor of TMontagemNFe does with ATIVAR_REFORMA.
    const db::Valor& operator[](const char* nome) const { return q_.campo(T(nome)); }
    QString Texto(const char* nome) const { return Vazia() ? QString() : q_.campo(T(nome)).comoTexto(); }
    int Inteiro(const char* nome) const
    {
        return Vazia() || q_.campo(T(nome)).nulo() ? 0 : int(q_.campo(T(nome)).comoInteiro());
    }
    double Real(const char* nome) const
    {
        return Vazia() || q_.campo(T(nome)).nulo() ? 0 : q_.campo(T(nome)).comoReal();
    }
    Currency Moeda(const char* nome) const
    {
        return Vazia() || q_.campo(T(nome)).nulo() ? Currency() : q_.campo(T(nome)).comoMoeda();
    }
    // An empty result counts as null too, so one test covers both a missing row and a missing
    // value.
    bool Nulo(const char* nome) const { return Vazia() || q_.campo(T(nome)).nulo(); }
    // For results of many rows: the caller walks them with eof and proximo from the row the
    // execution left current.
    db::Consulta& Consulta() { return q_; }

private:
    db::Consulta q_;
};

// The whole text must be a number: "007" gives 7, while "12A", empty text or a value too big for
// int gives 0.
int ComoNumero(const QString& s)
{
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? n : 0;
}

Currency Centavos(double v)
{
    return Currency::FromDouble(v).Arredondado(2);
}

// A code outside 1 to 4, which includes the 0 read from a null column, keeps the default given by
// the caller.
nfe::TCRT CRTDoCodigo(int crt, nfe::TCRT padrao)
{
    switch (crt) {
    case 1:
        return nfe::TCRT::crtSimplesNacional;
    case 2:
        return nfe::TCRT::crtSimplesExcessoReceita;
    case 3:
        return nfe::TCRT::crtRegimeNormal;
    case 4:
        return nfe::TCRT::crtMEI;
    default:
        return padrao;
    }
}

QString Dinheiro(Currency v)
{
    return v.ToString(2, true);
}

// A stored total that disagrees with its items stops the assembly: the note was saved by an
// older build or edited by hand, and SEFAZ would refuse the sum.
void ConferirTotal(Currency itens, Currency gravado, const char* nome, const char* log, const char* mensagem)
{
    // The items' sum is rounded to two places before the comparison. The tolerance is in raw units
    // of Currency, and a difference equal to it still passes. A null stored total arrives as zero,
    // so it stops a note whose items do add up to something.
    const Currency somado = itens.Arredondado(2);
    if ((somado - gravado).Abs() <= Currency::FromRaw(90))
        return;
    LogAviso(kNFe, T(nome), QString::asprintf(log, somado.ToDouble(), gravado.ToDouble()));
    // The message takes the items' sum as %1 and the stored total as %2; the log text uses printf
    // formats instead, in the same order.
    throw Exception(T(mensagem).arg(Dinheiro(somado), Dinheiro(gravado)));
}

} // namespace

std::optional<double> RedutorCompraGovDoAno(int ano)
{
    // LC 214/2025, art. 472: nothing is reduced in 2026; later years come with the updates.
    if (ano == 2026)
        return 0.0;
    // No value means "not known yet", which is different from 0.0, "known to be nothing": the
    // first stops the assembly for a government customer, the second lets it continue.
    return std::nullopt;
}

// Removes blanks and the punctuation of documents, phones and postal codes, and keeps letters:
// "12.345.678/0001-95" becomes "12345678000195", whose 14 characters the callers can then count.
QString TextoLimpoNFe(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto)
        if (!c.isSpace() && c != QLatin1Char('(') && c != QLatin1Char(')') && c != QLatin1Char(',')
            && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('/'))
            r += c;
    return r;
}

void CNPJAutXML(db::Transacao& tr, int empresa, const QString& padrao, QString& cnpj)
{
    // Set before the query, so an empty result, an accountant with a malformed CNPJ and a database
    // error all leave the default in place.
    cnpj = padrao;
    try {
        TLinha c(tr,
                 T("select first 1 CNPJ from CONTADOR where FKEMPRESA = :E and CNPJ is not null and trim(CNPJ) <> '' "
                   "order by CODIGO"),
                 [&](db::Consulta& q) { q.param(T("E"), empresa); });
        if (c.Vazia())
            return;
        const QString valor = c.Texto("CNPJ").trimmed();
        if (TextoLimpoNFe(valor).size() == 14)
            cnpj = TextoLimpoNFe(valor);
        else
            LogAviso(kNFe, T("contador para o autXML"),
                     T("CNPJ do contador nao tem 14 digitos (") + valor + T(") -- usando o CNPJ da Sefaz"));
    } catch (const std::exception& e) {
        // A failed lookup does not stop the note; the default set above remains.
        LogErro(kNFe, T("contador para o autXML"),
                NomeDaClasse(e) + T(": ") + MensagemDaExcecao(e) + T(" -- usando o CNPJ da Sefaz"));
    }
}

void IncluirAutXML(nfe::TNFe& nota, const QString& cnpj)
{
    const QString limpo = TextoLimpoNFe(cnpj);
    if (limpo.size() != 14) {
        LogAviso(kNFe, T("autXML nao incluido"), T("CNPJ invalido: ") + cnpj);
        return;
    }
    // Compares with both parties of the note, so the emitter and the recipient must already be
    // filled when this is called.
    if (limpo == TextoLimpoNFe(nota.Emit.CNPJCPF) || limpo == TextoLimpoNFe(nota.Dest.CNPJCPF)) {
        LogInfo(kNFe, T("autXML dispensado"), T("CNPJ ") + limpo + T(" ja e o emitente ou o destinatario da nota"));
        return;
    }
    // Compared without punctuation, so the same CNPJ written in two ways is not added twice.
    for (int i = 0; i < nota.autXML.Count(); ++i)
        if (TextoLimpoNFe(nota.autXML.Items(i).CNPJCPF) == limpo) {
            LogInfo(kNFe, T("autXML ja presente"), T("CNPJ ") + limpo);
            return;
        }
    nota.autXML.New().CNPJCPF = limpo;
    LogInfo(kNFe, T("autXML incluido"), T("CNPJ ") + limpo + T(" | UF do emitente ") + nota.Emit.EnderEmit.UF);
}

QDateTime DataHoraEmissaoNFe(const QDate& data, const QTime& hora, const QDateTime& agora, const QDateTime& saida,
                             const QDateTime& contingencia)
{
    // Date and time fall back to the current moment separately: a stored date without a time is
    // combined with the current time.
    QDateTime emissao(data.isValid() ? data : agora.date(), hora.isValid() ? hora : agora.time());
    // Neither the exit nor the entry into contingency may come before the emission.
    if (saida.isValid() && emissao > saida)
        emissao = saida;
    // Applied after the exit limit, so the earliest of the three moments wins: emission 15:00,
    // exit 14:30 and contingency 14:00 on one day give 14:00. An invalid limit is ignored.
    if (contingencia.isValid() && emissao > contingencia)
        emissao = contingencia;
    return emissao;
}

namespace {

// The assembly's state: the rows it reads once and what one step finds for the next.
struct TMontagemNFe {
    // The order of the members below is the order of initialisation, and it matters: m gives the
    // company used by emp and par and the customer used by pes. A note that is not found throws in
    // EmpresaDaNota, before those queries and before Add() puts a new note in the component.
    // numero, opcoes and refs are held by reference and must outlive the object.
    TMontagemNFe(db::Transacao& tr, nfe::TKvNFe& kv, qint64 codigo, const QString& numero,
                 const TOpcoesMontagemNFe& opcoes, TReferenciasDevolucaoNFe& refs)
        : tr(tr), kv(kv), codigo(codigo), numero(numero), opcoes(opcoes), refs(refs),
          agora(opcoes.Agora.isValid() ? opcoes.Agora : QDateTime::currentDateTime()),
          m(tr, T("select * from NFE_MASTER where CODIGO = :C"), PorCodigo()),
          empresa(EmpresaDaNota(m, codigo)),
          emp(tr, T("select * from EMPRESA where CODIGO = :E"), PorEmpresa()),
          par(tr, T("select AMBIENTE, UF, TRANSPORTADOR_PADRAO from VENDAS_PARAMETROS where EMPRESA = :E"),
              PorEmpresa()),
          idCliente(m.Inteiro("ID_CLIENTE")),
          pes(tr, T("select * from PESSOA where CODIGO = :P"), [this](db::Consulta& q) { q.param(T("P"), idCliente); }),
          finalidade(m.Texto("FINALIDADE").trimmed()),
          devolucao(finalidade == QLatin1String("3")),
          reforma(!emp.Nulo("ATIVAR_REFORMA") && emp["ATIVAR_REFORMA"].comoLogico()),
          ufEmpresa(emp.Texto("UF").trimmed()),
          ufCliente(pes.Texto("UF").trimmed()),
          ano(agora.date().year()),
          notas(kv.NotasFiscais()),
          n(notas.Add().NFe())
    {
    }

    // The binder captures this and is run at once by the constructor of TLinha. It works during
    // the initialisation because codigo is declared before the rows that use it.
    std::function<void(db::Consulta&)> PorCodigo() const
    {
        return [this](db::Consulta& q) { q.param(T("C"), codigo); };
    }
    // Usable only once empresa is set, which is why that member stands between m and the company's
    // rows.
    std::function<void(db::Consulta&)> PorEmpresa() const
    {
        return [this](db::Consulta& q) { q.param(T("E"), empresa); };
    }
    static int EmpresaDaNota(const TLinha& m, qint64 codigo)
    {
        if (m.Vazia())
            throw Exception(QStringLiteral("NF-e %1 não encontrada.").arg(codigo));
        return m.Inteiro("FKEMPRESA");
    }

    db::Transacao& tr;
    nfe::TKvNFe& kv;
    const qint64 codigo;
    const QString& numero;
    const TOpcoesMontagemNFe& opcoes;
    TReferenciasDevolucaoNFe& refs;
    // Taken once, so that the exit, the emission and the year of the tax rules come from the same
    // moment.
    const QDateTime agora;
    // The note, its company, the company's sale parameters and the recipient.
    const TLinha m;
    const int empresa;
    const TLinha emp;
    const TLinha par;
    const int idCliente;
    const TLinha pes;
    const QString finalidade;
    const bool devolucao;
    const bool reforma;
    const QString ufEmpresa;
    const QString ufCliente;
    const int ano;
    nfe::TNotasFiscais& notas;
    // Refers into the component's list, so the note belongs to the component and remains there
    // after the assembly ends.
    nfe::TNFe& n;

    // A return's items carry their own origin references.
    bool porItem = false;
    // The one 44-character key a return refers to; empty when there is none or when two different
    // ones exist. Items without a key of their own fall back on it.
    QString chaveUnica;
    // True only when the reduction is above zero and the type of entity is valid; a government
    // customer in a year without reduction leaves it false.
    bool compraGov = false;
    int tipoEnte = 0;
    double redutor = 0;
    // Zeroed by PreencherItens and added to by each item; the total checks and the totals of the
    // note read it afterwards.
    TTotaisFiscais totais;
    // The items' products as they were built, before any residual is moved to the last one.
    Currency somaVProd;
    // Left by PreencherPagamento for PreencherFatura, so the payment has to come first.
    int indPag = 0;
};

void PreencherIdentificacao(TMontagemNFe& s)
{
    const TLinha& m = s.m;
    const TOpcoesMontagemNFe& opcoes = s.opcoes;
    const QDateTime& agora = s.agora;
    nfe::TIde& ide = s.n.Ide;
    {
        TLinha cfop(s.tr, T("select DESCRICAO from CFOP where CODIGO = :F"),
                    [&](db::Consulta& q) { q.param(T("F"), m.Inteiro("CFOP")); });
        // The NF-e layout takes at most 60 characters here. A CFOP that is not in the table gives
        // an empty text.
        ide.natOp = cfop.Texto("DESCRICAO").left(60);
    }
    ide.indFinal = m.Texto("CONSUMIDOR_FINAL").trimmed() == QLatin1String("S")
                       ? nfe::TConsumidorFinal::cfConsumidorFinal
                       : nfe::TConsumidorFinal::cfNao;
    ide.indPres = nfe::TPresencaComprador::pcPresencial;
    ide.modelo = 55;
    ide.serie = ComoNumero(m.Texto("SERIE"));
    // The number comes from the caller, not from the stored row.
    ide.nNF = ComoNumero(s.numero);
    ide.cNF = ComoNumero(m.Texto("CNF"));
    // The stored exit date, or today, joined with the current time. It has to be set before dEmi,
    // which uses it as its upper limit.
    ide.dSaiEnt = QDateTime(m["DATA_SAIDA"].nulo() ? agora.date() : m["DATA_SAIDA"].comoData(), agora.time());
    ide.hSaiEnt = agora.time();
    // The start of the contingency limits the emission only when the note is issued in
    // contingency; otherwise an invalid date is passed, which sets no limit.
    ide.dEmi = DataHoraEmissaoNFe(m["DATA_EMISSAO"].nulo() ? QDate() : m["DATA_EMISSAO"].comoData(),
                                  m["HORA_EMISSAO"].nulo() ? QTime() : m["HORA_EMISSAO"].comoHora(), agora,
                                  ide.dSaiEnt,
                                  opcoes.FormaEmissao != TKvTipoEmissao::teNormal ? opcoes.DhContingencia : QDateTime());
    if (s.devolucao) {
        // In a return the direction follows the first digit of the CFOP and not MOVIMENTO: 1202
        // starts with 1 and is an entry, 5202 starts with 5 and is an exit.
        const QString cf = QString::number(m.Inteiro("CFOP"));
        const QChar d = cf.isEmpty() ? QChar() : cf.at(0);
        ide.tpNF = d == QLatin1Char('1') || d == QLatin1Char('2') || d == QLatin1Char('3') ? TTipoNFe::tnEntrada
                                                                                           : TTipoNFe::tnSaida;
    } else {
        ide.tpNF = m.Texto("MOVIMENTO").trimmed() == QLatin1String("S") ? TTipoNFe::tnSaida : TTipoNFe::tnEntrada;
    }
    ide.tpEmis = opcoes.FormaEmissao;
    // AMBIENTE 1 is homologation, as the fiscal data module reads it; anything else production.
    ide.tpAmb = s.par.Inteiro("AMBIENTE") == 1 ? TKvTipoAmbiente::taHomologacao : TKvTipoAmbiente::taProducao;
    ide.verProc = T("1.0");
    ide.cUF = s.emp.Inteiro("ID_UF");
    ide.cMunFG = s.emp.Inteiro("ID_CIDADE");
    // Decided by comparing the two states alone. An empty state of the recipient would differ here
    // too, but ExigirCadastroDoDestinatario stops such a note afterwards.
    ide.idDest = s.ufCliente != s.ufEmpresa ? nfe::TDestinoOperacao::doInterestadual
                                            : nfe::TDestinoOperacao::doInterna;
    const int fin = ComoNumero(s.finalidade);
    // The stored number is used as the value of the enumeration; outside 0 to 3 the note counts as
    // normal, which keeps an invalid value out of the cast.
    ide.finNFe = fin >= 0 && fin <= 3 ? nfe::TFinalidadeNFe(fin) : nfe::TFinalidadeNFe::fnNormal;
    if (opcoes.FormaEmissao != TKvTipoEmissao::teNormal) {
        ide.dhCont = opcoes.DhContingencia;
        ide.xJust = NormalizarMotivoContingenciaNFe(opcoes.MotivoContingencia);
    }
    // The DANFE component is optional, so the layout type is copied only when one is attached.
    if (s.kv.DANFE())
        ide.tpImp = s.kv.DANFE()->TipoDANFE();
}

// References: a return's origin, per item when every item says where it came from.
void PreencherReferencias(TMontagemNFe& s)
{
    TReferenciasDevolucaoNFe& refs = s.refs;
    QStringList referencias;
    {
        TLinha r(s.tr, T("select REFERENCIA from NFE_REFERENCIA where FK_NFE = :C order by CODIGO"), s.PorCodigo());
        for (auto& q = r.Consulta(); !q.eof(); q.proximo()) {
            const QString ref = q.campo(0).comoTexto().trimmed();
            if (!ref.isEmpty())
                referencias << ref;
        }
    }
    // Reset here so that nothing from a previous assembly remains in the caller's struct.
    refs = TReferenciasDevolucaoNFe();
    bool& porItem = s.porItem;
    QString& chaveUnica = s.chaveUnica;
    if (s.devolucao) {
        // Looks for a single key. Keys A, A keep A; A, B empty it and raise FDevolDuasChaves, and
        // a further A does not set it again because the flag is tested first. References that do
        // not have 44 characters are passed over.
        for (const QString& ref : referencias) {
            if (ref.size() != 44)
                continue;
            if (chaveUnica.isEmpty() && !refs.FDevolDuasChaves)
                chaveUnica = ref;
            else if (ref != chaveUnica && !chaveUnica.isEmpty()) {
                chaveUnica.clear();
                refs.FDevolDuasChaves = true;
            }
        }
        try {
            TLinha c(s.tr,
                     T("select count(*) as TOT, sum(case when ITEM_REF > 0 then 1 else 0 end) as COMITEM, "
                       "sum(case when char_length(trim(CHAVE_REF)) = 44 then 1 else 0 end) as COMCHAVE "
                       "from NFE_DETALHE where FKNFE = :C"),
                     s.PorCodigo());
            const int tot = c.Inteiro("TOT"), comItem = c.Inteiro("COMITEM"), comChave = c.Inteiro("COMCHAVE");
            // Needs at least one item, a referenced item number in every row, and a key for each:
            // its own or the single one. Example: 3 items with 3 numbers and 1 key still qualify
            // when the note refers to just one key, and do not when it refers to two.
            porItem = tot >= 1 && comItem == tot && (comChave == tot || !chaveUnica.isEmpty());
            refs.FDevolFaltaItem = comItem < tot;
            refs.FDevolFaltaChave = comChave < tot && chaveUnica.isEmpty();
        } catch (const std::exception& e) {
            // Without the counts the return falls back to references of the whole note instead of
            // failing.
            LogErro(kNFe, T("referencias da devolucao nao contadas"), MensagemDaExcecao(e));
            porItem = false;
        }
        refs.FDevolSemRefItem = !porItem;
    } else {
        refs.FDevolFaltaItem = true;
    }
    // The two forms exclude each other: the references go either here, on the note, or on the
    // items in PreencherItens.
    if (!porItem)
        for (const QString& ref : referencias)
            s.n.Ide.NFref.New().refNFe = ref;
}

// Government purchase of the tax reform.
void PreencherCompraGovernamental(TMontagemNFe& s)
{
    nfe::TIde& ide = s.n.Ide;
    const int ano = s.ano;
    if (s.pes.Texto("GOVERNAMENTAL").trimmed() == QLatin1String("S") && s.reforma) {
        // A function given in the options replaces the built-in table of years, for instance to
        // supply a year the table does not know.
        const auto r = s.opcoes.Redutor ? s.opcoes.Redutor(ano) : RedutorCompraGovDoAno(ano);
        if (!r)
            throw Exception(QStringLiteral("O redutor de compra governamental de %1 (LC 214/2025, art. 472) ainda não "
                                           "está no sistema. Atualize o sistema antes de emitir para cliente "
                                           "Governamental com a Reforma ligada.")
                                .arg(ano));
        s.redutor = *r;
        try {
            // Asked in a query of its own so that an error over this column is caught here. The
            // type then stays 0, which counts as invalid below.
            TLinha e(s.tr, T("select TIPO_ENTE_GOV from PESSOA where CODIGO = :P"),
                     [&](db::Consulta& q) { q.param(T("P"), s.idCliente); });
            s.tipoEnte = e.Inteiro("TIPO_ENTE_GOV");
        } catch (const std::exception& e) {
            LogErro(kFiscal, T("PESSOA sem TIPO_ENTE_GOV (migracao pendente?)"), MensagemDaExcecao(e));
        }
        const bool enteValido = s.tipoEnte >= 1 && s.tipoEnte <= 6;
        // With nothing to reduce, a missing type of entity only leaves a warning and the note goes
        // out without the government group. Above zero the same gap stops the assembly.
        if (s.redutor <= 0) {
            if (!enteValido)
                LogAviso(kFiscal, T("cliente Governamental sem o tipo de ente no cadastro"),
                         QString::asprintf("venda %lld | cliente %d | informe em Contatos > Parametros antes de 2027",
                                           static_cast<long long>(s.codigo), s.idCliente));
        } else {
            if (!enteValido)
                throw Exception(T("O cliente está marcado como GOVERNAMENTAL, mas sem o tipo de ente (União, Estado, "
                                  "Município...).\r\nInforme o tipo em Contatos > Parâmetros e transmita de novo. "
                                  "Prefeitura, secretaria e fundo municipal são MUNICÍPIO."));
            // Set after the checks, since ContextoDosItens passes the type and the reduction to
            // the items only when this is true.
            s.compraGov = true;
            ide.cMunFGIBS = s.emp.Inteiro("ID_CIDADE");
            ide.tpNFDebito = TtpNFDebito::tdNenhum;
            ide.tpNFCredito = nfe::TtpNFCredito::tcNenhum;
            ide.gCompraGov.tpEnteGov = TtpEnteGov(s.tipoEnte);
            ide.gCompraGov.pRedutor = s.redutor;
            ide.gCompraGov.tpOperGov = TtpOperGov::togFornecimento;
            LogInfo(kFiscal, T("NF-e de compra governamental"),
                    QString::asprintf("venda %lld | ente %d | redutor %.4f | ano %d", static_cast<long long>(s.codigo),
                                      s.tipoEnte, s.redutor, ano));
        }
    }
    if (!s.compraGov)
        ide.gCompraGov.pRedutor = 0;
}

void PreencherEmitente(TMontagemNFe& s)
{
    const TLinha& emp = s.emp;
    nfe::TEmit& em = s.n.Emit;
    em.CNPJCPF = TextoLimpoNFe(emp.Texto("CNPJ"));
    em.IE = TextoLimpoNFe(emp.Texto("IE"));
    em.xNome = emp.Texto("RAZAO");
    em.xFant = emp.Texto("FANTASIA");
    em.EnderEmit.fone = TextoLimpoNFe(emp.Texto("FONE"));
    em.EnderEmit.CEP = ComoNumero(TextoLimpoNFe(emp.Texto("CEP")));
    em.EnderEmit.xLgr = emp.Texto("ENDERECO");
    em.EnderEmit.nro = emp.Texto("NUMERO");
    em.EnderEmit.xCpl = emp.Texto("COMPLEMENTO");
    em.EnderEmit.xBairro = emp.Texto("BAIRRO");
    em.EnderEmit.cMun = emp.Inteiro("ID_CIDADE");
    em.EnderEmit.xMun = emp.Texto("CIDADE");
    em.EnderEmit.UF = s.ufEmpresa;
    em.EnderEmit.cPais = 1058;
    em.EnderEmit.xPais = T("BRASIL");
    em.IM = emp.Texto("IM");
    em.CNAE = TextoLimpoNFe(emp.Texto("CNAE"));
    // The value already in the note serves as the default, so an unknown code changes nothing.
    em.CRT = CRTDoCodigo(emp.Inteiro("CRT"), em.CRT);
}

// An incomplete registration of the recipient stops here, naming what is missing.
void ExigirCadastroDoDestinatario(const TMontagemNFe& s)
{
    const TLinha& pes = s.pes;
    QStringList faltas;
    // Gaps are collected before throwing, so the user sees the whole list at once. A missing IE is
    // not among them: PreencherDestinatario deals with it.
    const auto falta = [&](const char* coluna, const char* linha) {
        if (pes.Texto(coluna).trimmed().isEmpty())
            faltas << T(linha);
    };
    falta("CNPJ", "- CPF/CNPJ");
    falta("RAZAO", "- Nome / Razão social");
    falta("ENDERECO", "- Endereço");
    falta("NUMERO", "- Número");
    falta("BAIRRO", "- Bairro");
    // Both the code and the name are required, because the address writes the two.
    if (pes.Nulo("CODMUN") || pes.Texto("MUNICIPIO").trimmed().isEmpty())
        faltas << T("- Município (cidade)");
    falta("UF", "- UF");
    if (!faltas.isEmpty()) {
        LogAviso(kNFe, T("destinatario com cadastro incompleto"),
                 T("cliente ") + QString::number(s.idCliente) + T(" | falta:") + faltas.join(QLatin1Char(' ')));
        throw Exception(T("O cadastro do cliente desta nota está incompleto. Falta preencher:\r\n")
                        + faltas.join(T("\r\n")) + T("\r\n\r\n")
                        + T("Complete o cadastro do cliente, grave e transmita a nota de novo."));
    }
}

void PreencherDestinatario(TMontagemNFe& s)
{
    const TLinha& pes = s.pes;
    nfe::TDest& dest = s.n.Dest;
    dest.CNPJCPF = TextoLimpoNFe(pes.Texto("CNPJ"));
    dest.xNome = pes.Texto("RAZAO");
    const QString ie = TextoLimpoNFe(pes.Texto("IE"));
    // ISENTO holds 0 for a contributor, 1 for exempt, and other values mean a non-contributor.
    // Empty or non-numeric text reads as 0.
    int indicador = ComoNumero(pes.Texto("ISENTO"));
    // Eleven characters are a CPF: a person without IE is a non-contributor whatever the
    // registration says.
    if (dest.CNPJCPF.size() == 11 && ie.isEmpty())
        indicador = 2;
    // A contributor needs an IE, so without one the recipient is changed to a non-contributor and
    // the log asks for the registration to be corrected. An exempt recipient, 1, passes through
    // unchanged.
    if (indicador == 0 && ie.isEmpty()) {
        LogAviso(kNFe, T("destinatario sem IE tratado como nao contribuinte"),
                 T("cliente ") + QString::number(s.idCliente) + T(" doc ") + dest.CNPJCPF + T(" ISENTO=\"")
                     + pes.Texto("ISENTO") + T("\" - cadastro contribuinte (ou antigo) sem IE; acerte o tipo de ")
                     + T("contribuinte no cadastro do cliente"));
        indicador = 2;
    }
    if (indicador == 0 || indicador == 1) {
        dest.indIEDest = indicador == 0 ? TindIEDest::inContribuinte : TindIEDest::inIsento;
        dest.IE = ie;
    } else {
        dest.indIEDest = TindIEDest::inNaoContribuinte;
        dest.IE.clear();
    }
    dest.EnderDest.fone = TextoLimpoNFe(pes.Texto("FONE1"));
    dest.EnderDest.CEP = ComoNumero(TextoLimpoNFe(pes.Texto("CEP")));
    dest.EnderDest.xLgr = pes.Texto("ENDERECO");
    dest.EnderDest.nro = pes.Texto("NUMERO");
    // Cut to the 60 characters the layout allows for the complement, after the outer blanks are
    // removed.
    dest.EnderDest.xCpl = pes.Texto("COMPLEMENTO").trimmed().left(60);
    dest.EnderDest.xBairro = pes.Texto("BAIRRO");
    dest.EnderDest.cMun = pes.Inteiro("CODMUN");
    dest.EnderDest.xMun = pes.Texto("MUNICIPIO");
    dest.EnderDest.UF = s.ufCliente;
    dest.EnderDest.cPais = 1058;
    dest.EnderDest.xPais = T("BRASIL");
}

// What the fiscal item builder needs of the note, its company and recipient.
TContextoEmissao ContextoDosItens(TMontagemNFe& s)
{
    // Depends on earlier steps: the recipient's indicator comes from PreencherDestinatario and the
    // government fields from PreencherCompraGovernamental. Built sooner, the context would carry
    // their initial values.
    const TLinha& emp = s.emp;
    TContextoEmissao ctx;
    ctx.Modelo = TModeloItem::miNFe55;
    // Only a pointer to the transaction, which has to stay alive while the items are built.
    ctx.Conexao = &s.tr;
    ctx.CRT = emp.Inteiro("CRT");
    ctx.InformarGTIN = emp.Texto("INFORMAR_GTIN").trimmed() == QLatin1String("S");
    ctx.UFEmitente = s.ufEmpresa;
    ctx.UFDestino = s.ufCliente;
    ctx.UFClienteST = s.ufCliente;
    ctx.DestNaoContribuinte = s.n.Dest.indIEDest == TindIEDest::inNaoContribuinte;
    ctx.AtivarReforma = s.reforma;
    ctx.AliqIBSTexto = emp.Texto("ALIQ_IBS");
    ctx.AliqCBSTexto = emp.Texto("ALIQ_CBS");
    ctx.Finalidade = s.finalidade;
    ctx.XPed = s.m.Texto("NPEDIDO");
    ctx.InfAdProdAtivo = emp.Texto("INFADPROD").trimmed() == QLatin1String("S");
    ctx.CompraGovernamental = s.compraGov;
    ctx.TipoEnteGov = s.compraGov ? s.tipoEnte : 0;
    ctx.RedutorGov = s.compraGov ? s.redutor : 0;
    ctx.AnoEmissao = s.ano;
    return ctx;
}

// Items through the fiscal item builder.
void PreencherItens(TMontagemNFe& s)
{
    TContextoEmissao ctx = ContextoDosItens(s);
    // The totals are accumulated from item to item, so they start from zero here.
    ZerarTotaisFiscais(s.totais);
    // The left join keeps an item whose product no longer exists; its P_ columns are then null and
    // read as empty or zero. The order by ITEM fixes the order of the items in the note.
    TLinha it(s.tr,
              T("select d.*, p.DESCRICAO as P_DESCRICAO, p.CEST as P_CEST, p.MVA as P_MVA, "
                "p.REDUCAO_BASE as P_REDUCAO_BASE from NFE_DETALHE d left join PRODUTO p on p.CODIGO = "
                "d.ID_PRODUTO where d.FKNFE = :C order by d.ITEM"),
              s.PorCodigo());
    db::Consulta& q = it.Consulta();
    for (; !q.eof(); q.proximo()) {
        const TColunasNFe c(q);
        nfe::TDetCollectionItem& det = s.n.Det.New();
        if (s.porItem) {
            const QString chave = c.tx("CHAVE_REF").trimmed();
            // The row's own key counts only with 44 characters; otherwise the single key of the
            // note is used, which the porItem rule guarantees to exist in that case.
            det.DFeReferenciado.chaveAcesso = chave.size() == 44 ? chave : s.chaveUnica;
            det.DFeReferenciado.nItem = c.nu("ITEM_REF");
        }
        TItemFiscalEntrada e = ItemFiscalDaLinhaNFe(c);
        TItemFiscalSaida saida;
        MontarItemNFe(det, e, ctx, saida, s.totais);
        // Added after the builder has filled the product, so it sums what the note really carries
        // and not the stored TOTAL of the row.
        s.somaVProd += det.Prod.vProd;
    }
}

// The stored totals the items must agree with, before anything else is written.
void ConferirTotaisGravados(const TMontagemNFe& s)
{
    const TLinha& m = s.m;
    const TTotaisFiscais& totais = s.totais;
    ConferirTotal(totais.VICMSMonoReten, m.Moeda("VALOR_ICMS_MONO_RETEN"), "ICMS mono retido divergente",
                  "itens %.2f x gravado %.2f - transmissão barrada",
                  "O ICMS monofásico retido dos itens (CST 15) soma R$ %1, mas a nota foi gravada com R$ %2. Abra a "
                  "nota e grave de novo (F2 - Gravar) para o total ser refeito; depois transmita.");
    // Compares just the part of the relieved ICMS that the items deduct from the total. The full
    // amount, deducted or not, goes into vICMSDeson in PreencherTotais.
    ConferirTotal(totais.VICMSDesonDeduzido, m.Moeda("TOTAL_DESONERACAO"), "ICMS desonerado deduzido divergente",
                  "itens %.2f x gravado %.2f - transmissao barrada",
                  "O ICMS desonerado que os itens deduzem do total soma R$ %1, mas a nota foi gravada descontando R$ "
                  "%2. Abra a nota e grave de novo (F2 - Gravar) para o total ser refeito; depois transmita.");
    ConferirTotal(totais.VIPIDevol, m.Moeda("VIPIDEVOL"), "IPI devolvido divergente",
                  "itens %.2f x gravado %.2f - transmissao barrada",
                  "O IPI devolvido dos itens soma R$ %1, mas a nota foi gravada com R$ %2. Abra a nota e grave de "
                  "novo (F2 - Gravar) para o total ser refeito; depois transmita.");
}

void PreencherTotais(TMontagemNFe& s)
{
    const TLinha& m = s.m;
    const TTotaisFiscais& totais = s.totais;
    nfe::TNFe& n = s.n;
    nfe::TICMSTot& tot = n.Total.ICMSTot;
    // The totals have two sources: most amounts are the ones stored with the note, while those
    // with no column read here come from the items as they were built. When adding one, keep to a
    // single source for it.
    tot.vBC = m.Moeda("BASEICMS");
    tot.vICMS = m.Moeda("TOTALICMS");
    tot.vICMSDeson = totais.VICMSDeson.Arredondado(2);
    {
        // Summed first and rounded once at the end: three items of 0.3333 give 0.9999 and so 1.00,
        // where rounding each would give 0.99.
        Currency fcpUFDest, icmsUFDest, icmsUFRemet;
        for (int i = 0; i < n.Det.Count(); ++i) {
            const auto& u = n.Det.Items(i).Imposto.ICMSUFDest;
            fcpUFDest += u.vFCPUFDest;
            icmsUFDest += u.vICMSUFDest;
            icmsUFRemet += u.vICMSUFRemet;
        }
        tot.vFCPUFDest = fcpUFDest.Arredondado(2);
        tot.vICMSUFDest = icmsUFDest.Arredondado(2);
        tot.vICMSUFRemet = icmsUFRemet.Arredondado(2);
    }
    tot.vFCP = m.Moeda("VALOR_FCP");
    tot.vBCST = m.Moeda("BASE_ICMS_ST");
    tot.vST = m.Moeda("VALOR_ICMS_ST");
    tot.vFCPST = m.Moeda("VALOR_FCP_ST");
    tot.vFCPSTRet = m.Moeda("VALOR_FCP_ST_RET");
    tot.vProd = m.Moeda("SUBTOTAL");
    tot.vFrete = m.Moeda("FRETE");
    tot.vSeg = m.Moeda("SEGURO");
    tot.vDesc = m.Moeda("DESCONTO");
    tot.vOutro = m.Moeda("OUTROS");
    tot.vNF = m.Moeda("TOTAL");
    tot.vII = Currency();
    tot.vIPI = m.Moeda("TOTAL_IPI");
    tot.vIPIDevol = m.Moeda("VIPIDEVOL");
    tot.vPIS = m.Moeda("TOTALICMSPIS");
    tot.vCOFINS = m.Moeda("TOTALICMSCOFINS");
    tot.vTotTrib = totais.VTotTrib;
    tot.qBCMono = Centavos(totais.QBCMono);
    tot.vICMSMono = totais.VICMSMono.Arredondado(2);
    tot.qBCMonoReten = Centavos(totais.QBCMonoReten);
    tot.vICMSMonoReten = totais.VICMSMonoReten.Arredondado(2);
    tot.qBCMonoRet = Centavos(totais.QBCMonoRet);
    tot.vICMSMonoRet = totais.VICMSMonoRet.Arredondado(2);
    // Without the reform switched on for the company this group is not touched.
    if (s.reforma) {
        auto& r = n.Total.IBSCBSTot;
        r.vBCIBSCBS = totais.VBCIBSCBS;
        r.gIBS.vIBS = totais.VIBS;
        r.gIBS.gIBSUFTot.vIBSUF = totais.VIBSUF;
        r.gIBS.gIBSUFTot.vDif = totais.VDifIBS;
        r.gIBS.gIBSMunTot.vIBSMun = totais.VIBSMun;
        r.gCBS.vCBS = totais.VCBS;
        r.gCBS.vDif = totais.VDifCBS;
        r.gMono.vIBSMono = totais.VIBSMono;
        r.gMono.vCBSMono = totais.VCBSMono;
        r.gMono.vIBSMonoRet = totais.VIBSMonoRet;
        r.gMono.vCBSMonoRet = totais.VCBSMonoRet;
    }
}

void PreencherTransporte(TMontagemNFe& s)
{
    const TLinha& m = s.m;
    nfe::TNFe& n = s.n;
    const int modalidade = ComoNumero(m.Texto("TIPO_FRETE"));
    // A value outside 0 to 5 leaves the note's initial mode. Empty text reads as 0 and is
    // therefore written as mode 0.
    if (modalidade >= 0 && modalidade <= 5)
        n.Transp.modFrete = nfe::TModalidadeFrete(modalidade);
    const int transportador = m.Inteiro("ID_TRANSPORTADOR");
    // The company's default carrier stands for "no carrier": it is not written, and neither is a
    // null or unknown one.
    if (!m.Nulo("ID_TRANSPORTADOR") && transportador != s.par.Inteiro("TRANSPORTADOR_PADRAO")) {
        TLinha t(s.tr, T("select * from TRANSPORTADORA where CODIGO = :T"),
                 [&](db::Consulta& q) { q.param(T("T"), transportador); });
        if (!t.Vazia()) {
            auto& tp = n.Transp.Transporta;
            tp.CNPJCPF = t.Texto("CNPJ");
            tp.xNome = t.Texto("NOME");
            // A natural person gets no IE; the text is put in upper case first, so the way it was
            // typed does not matter.
            if (t.Texto("PESSOA").trimmed().toUpper() != QStringLiteral("FÍSICA"))
                tp.IE = t.Texto("IE");
            tp.xEnder = t.Texto("ENDERECO");
            tp.xMun = t.Texto("CIDADE");
            tp.UF = t.Texto("UF");
        }
    }
    // One volume is added even when the stored quantity and weights are empty, in which case they
    // are zero.
    auto& vol = n.Transp.Vol.New();
    vol.qVol = m.Inteiro("QVOL");
    vol.esp = m.Texto("ESPECIE");
    vol.marca = m.Texto("MARCA");
    vol.pesoL = Currency::FromDouble(m.Real("PESOL"));
    vol.pesoB = Currency::FromDouble(m.Real("PESOB"));
}

// The XML download authorisation of Bahia.
void AutorizarXMLNaBahia(TMontagemNFe& s)
{
    // Runs after both parties are filled, because IncluirAutXML skips a CNPJ that is already one
    // of them.
    if (s.ufEmpresa == QLatin1String("BA")) {
        QString cnpj;
        CNPJAutXML(s.tr, s.empresa, T("13937073000156"), cnpj);
        IncluirAutXML(s.n, cnpj);
    }
}

void PreencherPagamento(TMontagemNFe& s)
{
    const TLinha& m = s.m;
    s.indPag = m.Inteiro("INDPAG");
    const int indPag = s.indPag;
    auto& pag = s.n.pag.New();
    // A return has no payment: the type says so, the value is zero, and the card fields below are
    // not reached.
    if (s.devolucao) {
        pag.tPag = nfe::TTipoPagamento::fpSemPagamento;
        pag.vPag = Currency();
        return;
    }
    pag.indPag = indPag >= 0 && indPag <= 3 ? nfe::TIndicadorPagamento(indPag) : nfe::TIndicadorPagamento::ipNenhum;
    const int tp = m.Inteiro("TPPAG");
    // TPPAG is the position in the enumeration, not the code of the layout. A value out of range
    // becomes fpOutro.
    pag.tPag = tp >= 0 && tp <= int(nfe::TTipoPagamento::fpOutro) ? nfe::TTipoPagamento(tp)
                                                                  : nfe::TTipoPagamento::fpOutro;
    pag.vPag = m.Moeda("TOTAL");
    // "No payment" can also be stored in an ordinary note; the value set just above is then taken
    // back to zero.
    if (pag.tPag == nfe::TTipoPagamento::fpSemPagamento) {
        pag.indPag = nfe::TIndicadorPagamento::ipNenhum;
        pag.vPag = Currency();
    }
    // Tests the stored number, not the converted type; the card fields are filled for these two
    // values alone.
    if (tp == 2 || tp == 3) {
        const int integra = m.Inteiro("TPINTEGRA");
        pag.tpIntegra = integra >= 0 && integra <= 2 ? TtpIntegra(integra) : TtpIntegra::tiNaoInformado;
        pag.CNPJ = m.Texto("CNPJ_CARTAO");
        const int bandeira = m.Inteiro("TPBANDEIRA");
        // Null, 9 and whatever is outside 0 to 27 become bcOutros, so the cast receives only
        // accepted positions.
        pag.tBand = !m.Nulo("TPBANDEIRA") && bandeira >= 0 && bandeira <= 27 && bandeira != 9
                        ? nfe::TBandeiraCartao(bandeira)
                        : nfe::TBandeiraCartao::bcOutros;
        pag.cAut = m.Texto("NUMERO_AUTORIZACAO");
        if (!m.Texto("ID_TERM_PAG").trimmed().isEmpty())
            pag.idTermPag = m.Texto("ID_TERM_PAG").trimmed();
        if (!m.Texto("CNPJ_PAG").trimmed().isEmpty())
            pag.CNPJPag = m.Texto("CNPJ_PAG").trimmed();
    }
}

// Invoice: only a note paid in parcels has one.
void PreencherFatura(TMontagemNFe& s)
{
    // Relies on indPag left by PreencherPagamento, which stores it for a return as well; hence the
    // separate test for one.
    if ((s.indPag != 1 && s.indPag != 2) || s.devolucao)
        return;
    TLinha f(s.tr, T("select NUMERO, DATA_VENCIMENTO, VALOR from NFE_FATURA where FKNFE = :C order by CODIGO"),
             s.PorCodigo());
    // Without stored parcels the invoice group stays empty, rather than having a header with no
    // instalments.
    if (f.Vazia())
        return;
    nfe::TNFe& n = s.n;
    n.Cobr.Fat.nFat = s.numero;
    // Original and net value are both the note's total. The sum of the parcels is not compared
    // with it here.
    n.Cobr.Fat.vOrig = s.m.Moeda("TOTAL");
    n.Cobr.Fat.vLiq = s.m.Moeda("TOTAL");
    for (auto& q = f.Consulta(); !q.eof(); q.proximo()) {
        auto& dup = n.Cobr.Dup.New();
        dup.nDup = q.campo(0).comoTexto();
        dup.dVenc = q.campo(1).nulo() ? QDate() : q.campo(1).comoData();
        dup.vDup = q.campo(2).nulo() ? Currency() : q.campo(2).comoMoeda();
    }
}

void PreencherResponsavelTecnico(TMontagemNFe& s)
{
    if (s.emp.Texto("RESPONSAVEL_TECNICO").trimmed() != QLatin1String("S"))
        return;
    // There is nothing to bind: the table is not filtered by company, and the first row by CODIGO
    // serves all of them.
    TLinha rt(s.tr, T("select first 1 CNPJ, NOME, EMAIL, TELEFONE, IDCSRT from RESPONSAVEL_TECNICO order by CODIGO"),
              [](db::Consulta&) {});
    if (rt.Vazia())
        return;
    nfe::TNFe& n = s.n;
    n.infRespTec.CNPJ = TextoLimpoNFe(rt.Texto("CNPJ"));
    n.infRespTec.xContato = rt.Texto("NOME");
    n.infRespTec.email = rt.Texto("EMAIL");
    n.infRespTec.fone = TextoLimpoNFe(rt.Texto("TELEFONE"));
    n.infRespTec.idCSRT = ComoNumero(rt.Texto("IDCSRT"));
}

void PreencherInformacoesAdicionais(TMontagemNFe& s)
{
    const TLinha& m = s.m;
    // Null parts count as zero, so the line about the taxes is written even when nothing was
    // calculated.
    const Currency tributos = m.Moeda("TRIB_MUN") + m.Moeda("TRIB_EST") + m.Moeda("TRIB_FED") + m.Moeda("TRIB_IMP");
    const QString placa = m.Texto("PLACA");
    // A plate counts from 7 characters on, as in "ABC1D23"; with anything shorter the vehicle text
    // is left out.
    const QString veiculo = placa.size() > 6 ? T(" Placa Veículo:") + placa + T("-") + m.Texto("UFPLACA") : QString();
    s.n.InfAdic.infCpl = T("Fonte IBPT - Valor Aprox.Tributos R$") + Dinheiro(tributos) + T("\r\n")
                         + m.Texto("OBSCONTRIBUINTE") + T("\r\n") + veiculo;
    s.n.InfAdic.infAdFisco = m.Texto("OBSFISCO");
}

// Generation; a rounding residual of the products goes to the last item.
void GerarComResiduoNoUltimoItem(TMontagemNFe& s)
{
    nfe::TNFe& n = s.n;
    s.notas.GerarNFe();
    const Currency subtotal = s.m.Moeda("SUBTOTAL");
    // Example: three items of 3.33 give 9.99 against a stored subtotal of 10.00, and the last item
    // rises by 0.01 to 3.34. Both sides are rounded to two places, so a difference that disappears
    // in the rounding changes nothing.
    if (n.Det.Count() > 0 && s.somaVProd.Arredondado(2) != subtotal.Arredondado(2)) {
        auto& ultimo = n.Det.Items(n.Det.Count() - 1).Prod;
        ultimo.vProd += subtotal - s.somaVProd;
        // The unit price follows the new product value, to four places: 3.34 for 3 units gives
        // 1.1133. The tests on the quantities below avoid a division by zero.
        const auto unitario = [&](Currency q) {
            return std::round(ultimo.vProd.ToDouble() / q.ToDouble() * 10000.0) / 10000.0;
        };
        if (ultimo.qCom > Currency())
            ultimo.vUnCom = unitario(ultimo.qCom);
        if (ultimo.qTrib > Currency())
            ultimo.vUnTrib = unitario(ultimo.qTrib);
        // Generated again because the first generation was made with the old value of the last
        // item.
        s.notas.GerarNFe();
    }
}

} // namespace

void MontarNFe(db::Transacao& tr, nfe::TKvNFe& kv, qint64 codigo, const QString& numero,
               const TOpcoesMontagemNFe& opcoes, TReferenciasDevolucaoNFe& refs)
{
    // Keep the order of the steps. The references and the government purchase come before the
    // items that use them, the recipient before the items' context and the XML authorisation, the
    // items before the totals, and the payment before the invoice. An exception leaves the partly
    // filled note in the component's list.
    TMontagemNFe s(tr, kv, codigo, numero, opcoes, refs);
    PreencherIdentificacao(s);
    PreencherReferencias(s);
    PreencherCompraGovernamental(s);
    PreencherEmitente(s);
    ExigirCadastroDoDestinatario(s);
    PreencherDestinatario(s);
    PreencherItens(s);
    ConferirTotaisGravados(s);
    PreencherTotais(s);
    PreencherTransporte(s);
    AutorizarXMLNaBahia(s);
    PreencherPagamento(s);
    PreencherFatura(s);
    PreencherResponsavelTecnico(s);
    PreencherInformacoesAdicionais(s);
    GerarComResiduoNoUltimoItem(s);
}

} // namespace kalvo
