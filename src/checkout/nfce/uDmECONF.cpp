/*
 * Reports the integrated card payments of an NFC-e sale to SEFAZ as an event, and cancels such a
 * report later. Sending gathers the card lines, finds the note's key, opens a row in
 * CONC_FINANCEIRA with its details, fills the engine's event, sends it and writes the answer back
 * on that row. The row's STATUS decides what a later call does: a registered note is not sent
 * again, an unfinished row is reused, and a cancelled one is followed by a new sequence. The NFe
 * engine is shared, so it is configured and its event list cleared before each event. Failures
 * come back in the result's Erro, with a line in LogECONF.txt.
 */
#include "checkout/nfce/uDmECONF.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "fiscal/uDeducoesDoCartao.h"
#include "fiscal/uDmNFe.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/KvNFeEventoClasses.h"
#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeEnvEvento.h"
#include "nfe/services/KvNFeWebServices.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QFile>
#include <QVariant>
#include <vector>

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");
// Stored in TP_EVENTO and part of the lookups by note key, so report and cancellation sequences
// are counted apart.
const QString kEnvio = QStringLiteral("110750");
const QString kCancelamento = QStringLiteral("110751");
// Keys are the highest plus one: another terminal may take the same one first.
constexpr int kTentativasDeCodigo = 5;

// The SQL and parameter names are narrow literals read as UTF-8, which keeps accented text intact
// whatever the system's code page.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Tests the shape alone, without check digits. An 11-digit CPF fails on its length, and one padded
// with zeros to 14 fails on the leading "000". Pass the text already stripped of dots and slashes:
// "12.345.678/0001-95" has 18 characters and would be refused.
bool EhCNPJ(const QString& documento)
{
    return documento.size() == 14 && !documento.startsWith(QLatin1String("000"));
}

// A date the line never got (null, or the zero date of old rows) is the moment of the report.
QDate DataOuAgora(const QDateTime& data, const QDateTime& agora)
{
    // The zero date is 1899-12-30, one day under the limit, so it gives the date of `agora`;
    // 1899-12-31 and later are kept as they are.
    return data.isValid() && data.date() >= QDate(1899, 12, 31) ? data.date() : agora.date();
}

QString Autorizacao(const QString& texto)
{
    // Trimmed before the cut, so leading blanks do not use up the 128 characters. The event and
    // the detail row both pass through here and carry the same text.
    return texto.trimmed().left(128);
}

// An empty value is a null column, as the line had it.
QVariant OuNulo(const QString& texto)
{
    return texto.isEmpty() ? QVariant() : QVariant(texto);
}

// Runs the write as one level of the shared transaction, drawing new keys when another terminal
// took them first; commits only a transaction it started.
void GravarComCodigoNovo(const QString& assunto, const std::function<void()>& passo)
{
    // `passo` may run up to five times, so it must draw its keys inside itself and leave nothing
    // behind that a second run would double. A level above zero means the caller already has work
    // in this transaction, and the commit is then left to the caller.
    db::Transacao& tr = Dados->Transacao();
    const bool doChamador = tr.nivel() > 0;
    for (int tentativa = 1;; ++tentativa) {
        try {
            db::EmUmNivel(tr, passo);
            break;
        } catch (const db::ErroBanco& e) {
            // A key already used and a row locked by another terminal can both pass on a new try;
            // other database errors go straight up. The fifth failure is thrown as well. When the
            // caller's transaction is no longer active its earlier writes are gone, so trying
            // again here would store this step without them.
            const bool tomado = e.eh(db::TipoErroBanco::ViolacaoUnica) || e.eh(db::TipoErroBanco::RegistroTravado);
            if (!tomado || tentativa >= kTentativasDeCodigo || (doChamador && !tr.ativa()))
                throw;
            LogAviso(kFiscal,
                     QStringLiteral("codigo da conciliacao financeira tomado por outro terminal: nova tentativa"),
                     QStringLiteral("%1 | tentativa %2 | %3").arg(assunto).arg(tentativa).arg(MensagemDaExcecao(e)));
        }
    }
    // Reached only after a run that succeeded, since the loop leaves by `break` or by throwing.
    if (!doChamador)
        Dados->ComitarConexao();
}

// The CNPJ is held without punctuation and the state trimmed. Both are empty when no company row
// is found.
struct TEmitente {
    QString Cnpj;
    QString Uf;
};

} // namespace

// Fills one payment group of the event. The type, value and date are set for every payment; the
// payer, acquirer, card brand and authorisation follow only when there is a usable payer CNPJ. `g`
// should be a fresh group, because fields skipped here keep whatever they held.
void PreencherGrupoECONF(nfe::TdetPagCollectionItem& g, const TPagamentoECONF& p, const QString& cnpjEmitente,
                         const QString& ufEmitente, const QDateTime& agora)
{
    const QString tipo = p.Tipo.trimmed().toUpper();
    g.indPag = nfe::TIndicadorPagamento::ipNenhum;
    // "C" gives credit and "E" debit, in either case and with blanks around them; any other
    // letter, or none, gives the "other" type.
    g.tPag = tipo == QLatin1String("C")   ? nfe::TTipoPagamento::fpCartaoCredito
             : tipo == QLatin1String("E") ? nfe::TTipoPagamento::fpCartaoDebito
                                          : nfe::TTipoPagamento::fpOutro;
    g.vPag = p.Valor;
    g.dPag = DataOuAgora(p.DataPagamento, agora);
    // A line without a payer takes the company's CNPJ. The fallback is for an empty payer only: a
    // CPF in the line is not replaced, and ends the filling at the check below.
    QString pagador = SomenteAlfanumericos(p.CnpjPagador);
    if (pagador.isEmpty())
        pagador = SomenteAlfanumericos(cnpjEmitente);
    // Leaves the group with type, value and date alone. For example, payer "12345678901" has 11
    // characters, so no brand, authorisation or acquirer is sent for that payment either.
    if (!EhCNPJ(pagador))
        return;
    g.CNPJPag = pagador;
    g.UFPag = ufEmitente.trimmed();
    const QString adquirente = SomenteAlfanumericos(p.CnpjAdquirente);
    // An acquirer of another length is left out by itself; the brand and authorisation still go.
    if (adquirente.size() == 14)
        g.CNPJIF = adquirente;
    g.tBand = p.Bandeira;
    g.cAut = Autorizacao(p.Autorizacao);
}

// Appends one line in Windows-1252 to the log in the program's folder. It swallows every failure,
// including a file that will not open, so callers may use it inside their own error handling.
void GravarLogECONF(const QString& texto, const QDateTime& quando)
{
    try {
        // An invalid moment falls back to the system clock, so no line goes without its time.
        const QDateTime t = quando.isValid() ? quando : QDateTime::currentDateTime();
        QFile f(PastaDoPrograma() + QStringLiteral("LogECONF.txt"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        // One line per step: an engine text of several lines is kept on one.
        QString linha = texto.trimmed();
        // The pair goes first so that it yields one separator: "a\r\nb" becomes "a / b". With the
        // single "\n" replaced first, the "\r" left over would add a blank of its own.
        linha.replace(QLatin1String("\r\n"), QLatin1String(" / "))
            .replace(u'\n', QLatin1String(" / "))
            .replace(u'\r', u' ');
        f.write(ParaCp1252(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' + linha) + "\r\n");
    } catch (...) {
        // the trail never stops the report
    }
}

// Holds an engine and a configuration step handed in from outside, or neither. Both are looked up
// at the moment of use, so the fiscal module may be loaded after this object is built. The engine
// pointer is borrowed and is not freed here.
struct TDmECONF::Impl {
    nfe::TKvNFe* kv = nullptr;
    std::function<void()> configurar;

    nfe::TKvNFe& Kv() const
    {
        if (kv)
            return *kv;
        if (!dmNFe)
            throw Exception(QStringLiteral("Módulo fiscal não carregado."));
        return dmNFe->KvNFe();
    }
    // Chosen independently of the engine: with an engine handed in but no configuration step, the
    // fiscal module is still the one configured, and its absence throws.
    void Configurar() const
    {
        if (configurar)
            configurar();
        else if (dmNFe)
            dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), QStringLiteral("EVENTO"));
        else
            throw Exception(QStringLiteral("Módulo fiscal não carregado."));
    }
};

// Does no fiscal or database work; a missing module shows up at the first send. `Agora` is the
// clock for the event and row times and can be replaced after construction.
TDmECONF::TDmECONF(nfe::TKvNFe* kv, std::function<void()> configurar) : d(std::make_unique<Impl>())
{
    d->kv = kv;
    d->configurar = std::move(configurar);
    Agora = [] { return QDateTime::currentDateTime(); };
    GravarLogECONF(QStringLiteral("DmECONF iniciado"));
}

// Defined here, where Impl is complete, because the unique_ptr needs the full type to delete it.
TDmECONF::~TDmECONF() = default;

namespace {

// A sale that is not found, or that has no company, falls to the logged-in company through the
// coalesce. The left join keeps the CNPJ when the company has no sales parameters; the state is
// then empty.
TEmitente EmitenteDaVenda(db::Transacao& tr, qint64 venda)
{
    // The sale's company, else the logged-in one.
    db::Consulta q(tr, T("select e.CNPJ, p.UF from EMPRESA e left join VENDAS_PARAMETROS p on p.EMPRESA = e.CODIGO "
                         "where e.CODIGO = coalesce((select FKEMPRESA from VENDAS_MASTER where CODIGO = :V), :E)"));
    q.param(T("V"), venda).param(T("E"), Dados->idEmpresa);
    q.executar();
    if (q.vazia())
        return {};
    return {SomenteAlfanumericos(q.campo(0).comoTexto()), q.campo(1).comoTexto().trimmed()};
}

// Picks the sale's credit and debit lines with a positive value and TP_INTEGRA '2', in CODIGO
// order. An empty list means that there is nothing to report.
std::vector<TPagamentoECONF> PagamentosAConciliar(db::Transacao& tr, qint64 venda)
{
    // Carries the form and the raw brand text from the first pass to the second, where the brand
    // is resolved.
    struct TLida {
        TPagamentoECONF p;
        int forma = 0;
        QString bandeira;
    };
    std::vector<TLida> lidas;
    {
        db::Consulta q(tr,
                       T("select TIPO, VALOR, DT_PAGAMENTO, CODIGOAUTORIZACAO, CNPJ_ADQUIRENTE, CNPJ_PAG, BANDEIRA, "
                         "ID_FORMA from VENDAS_FPG where VENDAS_MASTER = :VM and VALOR > 0 and TIPO in ('C', 'E') "
                         "and TP_INTEGRA = '2' order by CODIGO"));
        q.param(T("VM"), venda);
        q.executar();
        for (; !q.eof(); q.proximo()) {
            const auto campo = [&](const char* c) -> const db::Valor& { return q.campo(T(c)); };
            TLida l;
            l.p.Tipo = campo("TIPO").comoTexto().trimmed();
            l.p.Valor = campo("VALOR").comoMoeda();
            // A null date stays invalid here; the event and the detail row each put the report's
            // date in its place.
            if (!campo("DT_PAGAMENTO").nulo())
                l.p.DataPagamento = campo("DT_PAGAMENTO").comoDataHora();
            l.p.Autorizacao = campo("CODIGOAUTORIZACAO").comoTexto();
            l.p.CnpjAdquirente = campo("CNPJ_ADQUIRENTE").comoTexto();
            l.p.CnpjPagador = campo("CNPJ_PAG").comoTexto();
            l.forma = int(campo("ID_FORMA").comoInteiro());
            l.bandeira = campo("BANDEIRA").comoTexto();
            lidas.push_back(std::move(l));
        }
    }
    // The network reads the payment form: only once the lines' query is closed.
    std::vector<TPagamentoECONF> r;
    // The order of the query is kept, so detail rows and event groups list the payments alike.
    for (TLida& l : lidas) {
        l.p.Bandeira = BandeiraNFCeResolvida(tr, l.forma, l.bandeira);
        r.push_back(std::move(l.p));
    }
    return r;
}

// The engine's one event of the sale's note, in place of any it held.
nfe::TInfEvento& NovoEvento(nfe::TKvNFe& kv, const QString& chave, const TEmitente& emitente, const QDateTime& agora,
                            TKvTipoEvento tipo, int sequencia)
{
    // The engine is shared with other work, and events left from it must not travel with this one.
    // The reference returned points into the engine's list and is good only until that list is
    // cleared again.
    kv.EventoNFe().Evento.Clear();
    nfe::TInfEvento& ev = kv.EventoNFe().Evento.New().InfEvento;
    ev.chNFe = chave;
    ev.CNPJ = emitente.Cnpj;
    ev.dhEvento = agora;
    ev.tpEvento = tipo;
    // The sequence, together with the key and the event type, identifies the event at SEFAZ. The
    // caller must therefore pass the number its row holds.
    ev.nSeqEvento = sequencia;
    ev.detEvento.verAplic = QStringLiteral("1.00");
    return ev;
}

// The sale's authorised note key; empty when it has none of 44 digits.
QString ChaveDaNFCeDaVenda(db::Transacao& tr, qint64 venda)
{
    // When the sale has several notes with a full key, the one with the highest CODIGO is taken.
    // The length is tested on the trimmed text, so the value is trimmed again on the way out.
    return db::LerValor(tr,
                        T("select first 1 CHAVE from NFCE_MASTER where FK_VENDA = :V and CHAVE is not null and "
                          "char_length(trim(CHAVE)) = 44 order by CODIGO desc"),
                        [&](db::Consulta& q) { q.param(T("V"), venda); })
        .comoTexto()
        .trimmed();
}

// One registered row is enough to stop a second report of the note. A cancelled row does not
// count, which is what lets a note be reported again after its cancellation.
bool ConciliacaoJaRegistrada(db::Transacao& tr, const QString& chave)
{
    return db::LerValor(tr,
                        T("select count(*) from CONC_FINANCEIRA where CHAVE_NFE = :CH and TP_EVENTO = :TP and "
                          "STATUS = 'REGISTRADO'"),
                        [&](db::Consulta& q) { q.param(T("CH"), chave).param(T("TP"), kEnvio); })
               .comoInteiro()
           > 0;
}

// The report's row: a rejected or failed one goes again under its own row and sequence (SEFAZ
// never registered that sequence), with its details cleared; else a new row with the next
// sequence. Sets `r.FkConc`; answers the sequence.
int AbrirConciliacao(db::Transacao& tr, qint64 venda, const QString& chave, const QDateTime& agora,
                     TResultadoECONF& r)
{
    int sequencia = 0;
    {
        // Besides refused and failed rows this finds a 'PENDENTE' one, left when an earlier run
        // stopped before storing its answer. The coalesce is needed because a null STATUS would
        // make the `not in` test null and hide the row.
        db::Consulta q(tr, T("select first 1 CODIGO, N_SEQ_EVENTO from CONC_FINANCEIRA where CHAVE_NFE = :CH and "
                             "TP_EVENTO = :TP and coalesce(STATUS, '') not in ('REGISTRADO', 'CANCELADO') "
                             "order by N_SEQ_EVENTO desc, CODIGO desc"));
        q.param(T("CH"), chave).param(T("TP"), kEnvio);
        q.executar();
        if (!q.vazia()) {
            r.FkConc = q.campo(0).comoInteiro();
            sequencia = int(q.campo(1).comoInteiro());
        }
    }
    if (r.FkConc > 0) {
        // The details are inserted afresh by the next step, so the old ones must go first or each
        // payment would be listed twice.
        GravarComCodigoNovo(QStringLiteral("detalhes da conciliacao %1").arg(r.FkConc), [&] {
            db::Consulta del(tr, T("delete from CONC_FINANCEIRA_DET where FK_CONC = :C"));
            del.param(T("C"), r.FkConc);
            del.executar();
        });
        return sequencia;
    }
    // Here the note has no row open to reuse. A first report gets 0 + 1 = 1; after a report with
    // sequence 1 was cancelled, the next gets 2.
    sequencia = int(db::LerValor(tr,
                                 T("select coalesce(max(N_SEQ_EVENTO), 0) + 1 from CONC_FINANCEIRA where "
                                   "CHAVE_NFE = :CH and TP_EVENTO = :TP"),
                                 [&](db::Consulta& q) { q.param(T("CH"), chave).param(T("TP"), kEnvio); })
                        .comoInteiro());
    qint64 codigo = 0;
    // The number is drawn inside the step, so a retry after a collision takes a new one. The
    // sequence is worked out before it and stays the same across tries.
    GravarComCodigoNovo(QStringLiteral("conciliacao da venda %1").arg(venda), [&] {
        codigo = Dados->Numerador(QStringLiteral("CONC_FINANCEIRA"), QStringLiteral("CODIGO"));
        db::Consulta i(tr, T("insert into CONC_FINANCEIRA (CODIGO, FK_VENDA, CHAVE_NFE, N_SEQ_EVENTO, "
                             "TP_EVENTO, STATUS, DT_EVENTO) values (:C, :V, :CH, :NS, :TP, 'PENDENTE', :DE)"));
        i.param(T("C"), codigo)
            .param(T("V"), venda)
            .param(T("CH"), chave)
            .param(T("NS"), sequencia)
            .param(T("TP"), kEnvio)
            .param(T("DE"), agora);
        i.executar();
    });
    // Set only once the insert has gone through. If it fails, the code stays zero and the failure
    // handling knows there is no row to mark.
    r.FkConc = codigo;
    return sequencia;
}

void GravarDetalhesDaConciliacao(db::Transacao& tr, qint64 conciliacao,
                                 const std::vector<TPagamentoECONF>& pagamentos, const TEmitente& emitente,
                                 const QDateTime& agora)
{
    // `codigo` starts at zero within the step, so every try draws a fresh first number and writes
    // the whole list again.
    GravarComCodigoNovo(QStringLiteral("detalhes da conciliacao %1").arg(conciliacao), [&] {
        qint64 codigo = 0;
        for (const TPagamentoECONF& p : pagamentos) {
            // One number is drawn and the rest are counted on from it: if 40 is drawn, three
            // payments take 40, 41 and 42. Should 41 be taken by another terminal, the whole step
            // is repeated from a new number.
            codigo = codigo == 0 ? Dados->Numerador(QStringLiteral("CONC_FINANCEIRA_DET"), QStringLiteral("CODIGO"))
                                 : codigo + 1;
            // Stores the payer as the payment line had it. CNPJ_PAG can thus be null while the
            // event carries the company's CNPJ for the same payment.
            db::Consulta i(tr, T("insert into CONC_FINANCEIRA_DET (CODIGO, FK_CONC, T_PAG, V_PAG, D_PAG, C_AUT, "
                                 "CNPJ_IF, CNPJ_PAG, UF_PAG, T_BAND) values (:C, :F, :TP, :VP, :DP, :CA, :CI, "
                                 ":CP, :UF, :TB)"));
            // Longer documents are bad data; the columns hold what a CNPJ can be.
            i.param(T("C"), codigo)
                .param(T("F"), conciliacao)
                .param(T("TP"), p.Tipo.toUpper() == QLatin1String("C") ? T("03") : T("04"))
                .paramMoeda(T("VP"), p.Valor)
                .param(T("DP"), p.DataPagamento.isValid() ? p.DataPagamento.date() : agora.date())
                .param(T("CA"), OuNulo(Autorizacao(p.Autorizacao)))
                .param(T("CI"), OuNulo(SomenteAlfanumericos(p.CnpjAdquirente).left(14)))
                .param(T("CP"), OuNulo(SomenteAlfanumericos(p.CnpjPagador).left(14)))
                .param(T("UF"), OuNulo(emitente.Uf.left(2)))
                .param(T("TB"), nfe::BandeiraCartaoParaCodigo(p.Bandeira));
            i.executar();
        }
    });
}

// The event sent and its answer read into `r`; answers the row's new status.
QString EnviarEventoECONF(nfe::TKvNFe& kv, TResultadoECONF& r)
{
    // Sends what the engine holds and turns the outcome into a status: REGISTRADO or REJEITADO
    // when SEFAZ answered, ERRO when the send came back false. With no answer at all the exception
    // goes on to the caller, which marks the row itself.
    nfe::TNFeEnvEvento& servico = kv.WebServices().EnvEvento();
    // The handler below takes a zero cStat to mean "no answer", so the answer of an earlier send
    // must not be left in the service.
    servico.Clear();
    bool enviado = false;
    try {
        enviado = kv.EnviarEvento(1);
    } catch (const std::exception&) {
        // A batch answered but refused has no event of its own: its status is the answer.
        if (servico.cStat == 0)
            throw;
        r.CodStatus = servico.cStat;
        r.Mensagem = servico.xMotivo;
        return QStringLiteral("REJEITADO");
    }
    const nfe::TRetEventoNFe& ret = servico.EventoRetorno();
    // No event result is read in this case: the service's reason goes to Erro and not to Mensagem,
    // and the code is zero, which sets it apart from a refusal.
    if (!enviado) {
        r.Erro = servico.xMotivo;
        r.CodStatus = 0;
        return QStringLiteral("ERRO");
    }
    if (ret.retEvento.Count() > 0) {
        // One event was sent, so the first result is the one that belongs to it.
        const nfe::TRetInfEvento& e = ret.retEvento.Items(0).RetInfEvento;
        r.CodStatus = e.cStat;
        r.Protocolo = e.nProt;
        r.Mensagem = e.xMotivo;
        // These three codes count as registered and block further reports of the note; any other
        // leaves the row open to be sent again under the same sequence.
        r.Ok = e.cStat == 135 || e.cStat == 136 || e.cStat == 573;
        return r.Ok ? QStringLiteral("REGISTRADO") : QStringLiteral("REJEITADO");
    }
    // The batch was answered without a result for the event, so the batch's own code and reason
    // are kept as a refusal.
    r.CodStatus = ret.cStat;
    r.Mensagem = ret.xMotivo;
    return QStringLiteral("REJEITADO");
}

// Finds the row by `r.FkConc`, so AbrirConciliacao must have run before.
void GravarResultadoDaConciliacao(db::Transacao& tr, const QString& status, const TResultadoECONF& r,
                                  const std::function<QDateTime()>& relogio)
{
    GravarComCodigoNovo(QStringLiteral("resultado da conciliacao %1").arg(r.FkConc), [&] {
        db::Consulta u(tr, T("update CONC_FINANCEIRA set STATUS = :ST, COD_STATUS = :CS, PROTOCOLO = :PR, "
                             "MENSAGEM = :MS, DT_REGISTRO = :DR where CODIGO = :C"));
        // The error text wins over SEFAZ's message when there is one. The cuts to 20 and 255
        // characters apply to the row only; `r` keeps the full texts for the caller.
        u.param(T("ST"), status)
            .param(T("CS"), r.CodStatus)
            .param(T("PR"), r.Protocolo.left(20))
            .param(T("MS"), (r.Erro.isEmpty() ? r.Mensagem : r.Erro).left(255))
            .param(T("DR"), relogio())
            .param(T("C"), r.FkConc);
        u.executar();
    });
}

// A failure of the report: to the report's log, the program's log and the row, if it has one.
void RegistrarFalhaDoECONF(qint64 venda, const std::exception& e, TResultadoECONF& r,
                           const std::function<QDateTime()>& relogio)
{
    // The exception may come from storing the result, after the answer had already set Ok to true,
    // so it is taken back here.
    r.Ok = false;
    r.Erro = MensagemDaExcecao(e);
    GravarLogECONF(QStringLiteral("ERRO EnviarECONF venda %1: %2").arg(venda).arg(r.Erro), relogio());
    LogErro(kFiscal, QStringLiteral("ECONF nao enviado"), QStringLiteral("venda %1 | %2").arg(venda).arg(r.Erro));
    // Nothing was opened yet, as when the data module is missing or a query failed early. This
    // return also keeps the code below from using `Dados` when it is null.
    if (r.FkConc <= 0)
        return;
    // This runs inside the caller's handler, so a second failure is logged and goes no further;
    // otherwise EnviarECONF would throw and not return its result. 'ERRO' leaves the row open for
    // the next report.
    try {
        GravarComCodigoNovo(QStringLiteral("falha da conciliacao %1").arg(r.FkConc), [&] {
            db::Consulta u(Dados->Transacao(), T("update CONC_FINANCEIRA set STATUS = 'ERRO', COD_STATUS = 0, MENSAGEM = :MS, "
                                                 "DT_REGISTRO = :DR where CODIGO = :C"));
            u.param(T("MS"), r.Erro.left(255)).param(T("DR"), relogio()).param(T("C"), r.FkConc);
            u.executar();
        });
    } catch (const std::exception& x) {
        LogErro(kFiscal, QStringLiteral("ECONF: nao gravou a falha na conciliacao"), MensagemDaExcecao(x));
    }
}

} // namespace

// Reports the sale's card payments once. Calling it again is the way to retry: it stops early if
// the note is registered, or goes on with the row left open. Exceptions raised while reporting are
// turned into the result.
TResultadoECONF TDmECONF::EnviarECONF(qint64 AFkVenda)
{
    TResultadoECONF r;
    const QDateTime agora = Agora();
    try {
        if (!Dados)
            throw Exception(QStringLiteral("Módulo de dados não carregado."));
        db::Transacao& tr = Dados->Transacao();
        const std::vector<TPagamentoECONF> pagamentos = PagamentosAConciliar(tr, AFkVenda);
        // No row and no log line: a sale paid in cash, for instance, leaves here.
        if (pagamentos.empty())
            return r;
        const QString chave = ChaveDaNFCeDaVenda(tr, AFkVenda);
        // Without a key there is nothing to attach an event to. The log gets a line, but no row is
        // made and Erro stays as it was.
        if (chave.size() != 44) {
            GravarLogECONF(QStringLiteral("Venda %1: chave NFCe ausente/invalida - ECONF nao enviado").arg(AFkVenda),
                           agora);
            return r;
        }
        // Answers success without sending; FkConc is not filled in on this path.
        if (ConciliacaoJaRegistrada(tr, chave)) {
            r.Ok = true;
            r.Mensagem = QStringLiteral("ECONF ja registrado para esta nota");
            return r;
        }
        const TEmitente emitente = EmitenteDaVenda(tr, AFkVenda);
        // Row and details are written before the send, so that an interrupted one leaves a trace,
        // and because the event needs the row's sequence.
        const int sequencia = AbrirConciliacao(tr, AFkVenda, chave, agora, r);
        GravarDetalhesDaConciliacao(tr, r.FkConc, pagamentos, emitente, agora);

        // With the row already open, a missing fiscal module or a bad configuration is recorded on
        // it as a failure.
        d->Configurar();
        nfe::TKvNFe& kv = d->Kv();
        nfe::TInfEvento& ev = NovoEvento(kv, chave, emitente, agora, TKvTipoEvento::teConcFinanceira, sequencia);
        // Each payment becomes its own group in the one event; amounts are not added together.
        for (const TPagamentoECONF& p : pagamentos)
            PreencherGrupoECONF(ev.detEvento.detPag.New(), p, emitente.Cnpj, emitente.Uf, agora);
        GravarLogECONF(QStringLiteral("Enviando ECONF chave=%1 nSeq=%2").arg(chave).arg(sequencia), agora);
        const QString status = EnviarEventoECONF(kv, r);
        // The clock is passed and not `agora`, so DT_REGISTRO holds the moment after the answer,
        // while DT_EVENTO keeps the start of the report.
        GravarResultadoDaConciliacao(tr, status, r, Agora);
        if (!r.Ok)
            LogAviso(kFiscal, QStringLiteral("ECONF nao registrado"),
                     QStringLiteral("venda %1 | %2 | %3 %4")
                         .arg(AFkVenda)
                         .arg(status)
                         .arg(r.CodStatus)
                         .arg(r.Erro.isEmpty() ? r.Mensagem : r.Erro));
    } catch (const std::exception& e) {
        RegistrarFalhaDoECONF(AFkVenda, e, r, Agora);
    }
    return r;
}

// Cancels the report held in the given CONC_FINANCEIRA row. That row changes only when SEFAZ
// accepts; on a refusal or a failure it keeps its status, and the report still counts as
// registered.
TResultadoECONF TDmECONF::CancelarECONF(qint64 AFkConc)
{
    TResultadoECONF r;
    r.FkConc = AFkConc;
    try {
        if (!Dados)
            throw Exception(QStringLiteral("Módulo de dados não carregado."));
        db::Transacao& tr = Dados->Transacao();
        QString chave, protocolo;
        qint64 venda = 0;
        {
            db::Consulta q(tr, T("select CHAVE_NFE, PROTOCOLO, FK_VENDA from CONC_FINANCEIRA where CODIGO = :C"));
            q.param(T("C"), AFkConc);
            q.executar();
            if (!q.vazia()) {
                chave = q.campo(0).comoTexto().trimmed();
                protocolo = q.campo(1).comoTexto().trimmed();
                venda = q.campo(2).comoInteiro();
            }
        }
        if (chave.size() != 44)
            throw Exception(QStringLiteral("ECONF original sem chave valida."));
        // The cancellation event cites the protocol of the report it undoes, so a row that never
        // got one is stopped before anything is sent.
        if (protocolo.isEmpty())
            throw Exception(QStringLiteral("ECONF original sem protocolo - nada a cancelar."));

        const int sequencia =
            int(db::LerValor(tr,
                             T("select coalesce(max(N_SEQ_EVENTO), 0) + 1 from CONC_FINANCEIRA where "
                               "CHAVE_NFE = :CH and TP_EVENTO = :TP"),
                             [&](db::Consulta& q) { q.param(T("CH"), chave).param(T("TP"), kCancelamento); })
                    .comoInteiro());
        // A row without a sale leaves `venda` at zero, and the logged-in company is used.
        const TEmitente emitente = EmitenteDaVenda(tr, venda);
        const QDateTime agora = Agora();
        d->Configurar();
        nfe::TKvNFe& kv = d->Kv();
        nfe::TInfEvento& ev = NovoEvento(kv, chave, emitente, agora, TKvTipoEvento::teCancConcFinanceira, sequencia);
        ev.detEvento.nProtEvento = protocolo;

        GravarLogECONF(QStringLiteral("Cancelando ECONF conc=%1 chave=%2").arg(AFkConc).arg(chave), agora);
        nfe::TNFeEnvEvento& servico = kv.WebServices().EnvEvento();
        servico.Clear();
        bool enviado = false;
        // Marks a batch that was answered but refused with an exception. The result is then read
        // from the service and not from an event's answer.
        bool semEvento = false;
        try {
            enviado = kv.EnviarEvento(1);
        } catch (const std::exception&) {
            if (servico.cStat == 0)
                throw;
            semEvento = true;
        }
        // The send came back false without an exception: the reason is returned in Erro and the
        // row is left alone.
        if (!semEvento && !enviado) {
            r.Erro = servico.xMotivo;
            return r;
        }
        const nfe::TRetEventoNFe& ret = servico.EventoRetorno();
        if (!semEvento && ret.retEvento.Count() > 0) {
            const nfe::TRetInfEvento& e = ret.retEvento.Items(0).RetInfEvento;
            r.CodStatus = e.cStat;
            r.Protocolo = e.nProt;
            r.Mensagem = e.xMotivo;
            // This set is not the report's: 155 is accepted here, and 136 is not.
            r.Ok = e.cStat == 135 || e.cStat == 155 || e.cStat == 573;
        } else {
            r.CodStatus = servico.cStat;
            r.Mensagem = servico.xMotivo;
        }
        // A refused cancellation leaves the report registered at SEFAZ: marking it refused here
        // would make the next issue report the note again.
        if (!r.Ok) {
            GravarLogECONF(QStringLiteral("Cancelamento do ECONF conc=%1 rejeitado: %2 %3")
                               .arg(AFkConc)
                               .arg(r.CodStatus)
                               .arg(r.Mensagem),
                           Agora());
            return r;
        }
        // From here on the row no longer counts as registered, nor is it reused: the next report
        // of the note opens a new row with the following sequence. PROTOCOLO and MENSAGEM now hold
        // the cancellation's answer in place of the report's.
        GravarComCodigoNovo(QStringLiteral("cancelamento da conciliacao %1").arg(AFkConc), [&] {
            db::Consulta u(tr, T("update CONC_FINANCEIRA set STATUS = 'CANCELADO', COD_STATUS = :CS, PROTOCOLO = :PR, "
                                 "MENSAGEM = :MS, DT_REGISTRO = :DR where CODIGO = :C"));
            u.param(T("CS"), r.CodStatus)
                .param(T("PR"), r.Protocolo.left(20))
                .param(T("MS"), r.Mensagem.left(255))
                .param(T("DR"), Agora())
                .param(T("C"), AFkConc);
            u.executar();
        });
    } catch (const std::exception& e) {
        // Ok may already be true if storing the accepted cancellation is what failed. No status is
        // written to the row from here.
        r.Ok = false;
        r.Erro = MensagemDaExcecao(e);
        GravarLogECONF(QStringLiteral("ERRO CancelarECONF %1: %2").arg(AFkConc).arg(r.Erro), Agora());
    }
    return r;
}

// The object is built at the first call, which also writes its start line to the log. It lives
// until the program ends, and callers must not delete it.
TDmECONF& ObterDmECONF()
{
    static std::unique_ptr<TDmECONF> unico;
    if (!unico)
        unico = std::make_unique<TDmECONF>();
    return *unico;
}

} // namespace kalvo
