/*
 * Settles NF-e numbers that were sent to SEFAZ without an answer before another number took over
 * the operation. The two registration methods store the old number, key and XML as a pending row;
 * Resolver later queries each old key and, by the status, cancels the note, voids the number,
 * records a cancellation already made, leaves the row for another pass or hands it to a person.
 * The pass itself runs in TNumeroPendenteDFe, which calls back into the lambdas built in Resolver;
 * these share the query status and summary line through captured variables. The emission form of
 * the caller's TKvNFe changes along the way and is set to normal at the end.
 */
#include "fiscal/uNumeroPendenteNFe.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "fiscal/contingencia/uContingenciaNFe.h"
#include "fiscal/uNumeroPendenteDFe.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeEventoClasses.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QStringList>
#include <algorithm>
#include <QVariant>

namespace kalvo {

namespace {

const QString kNFe = QStringLiteral("NFe");

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

const TTabelaPendenteDFe& Tabela()
{
    // The empty last field is ColVenda: the shared SELECT then leaves the sale out and p.Venda
    // stays 0. Being local, the table is built on the first call and copies kNFe then.
    static const TTabelaPendenteDFe t{kNFe, QStringLiteral("NFE_NUMERO_PENDENTE"), QStringLiteral("FK_NFE_MASTER"), {}};
    return t;
}

// The old number as a note of its own, so the series shows no gap.
const TNotaAntigaDFe& NotaAntiga()
{
    // The 0 after the text column stores the text whole. The five fixed columns pair in order with
    // the five values, so the recorded number carries zero amounts.
    static const TNotaAntigaDFe n{
        QStringLiteral("NFE_MASTER"),
        QStringLiteral("55"),
        QStringLiteral("OBSCONTRIBUINTE"),
        0,
        QStringLiteral("FK_CAIXA, FK_VENDEDOR, SUBTOTAL, TOTAL, FLAG"),
        QStringLiteral("0, 0, 0, 0, 'N'"),
        [](db::Transacao& tr) {
            // The data module's draw skips codes written past the generator.
            return Dados ? Dados->CodigoNFe(QStringLiteral("NFE_MASTER"))
                         : db::LerValor(tr, T("SELECT GEN_ID(GEN_NFE_MASTER, 1) FROM RDB$DATABASE")).comoInteiro();
        }};
    return n;
}

QString Resumo(const TPendenteDFe& p, const char* texto)
{
    // The number fills %1 and the series %2, so each text passed in needs both markers.
    return QString::fromUtf8(texto).arg(p.Numero).arg(p.Serie);
}

// The plain cancellation of the old key, authorised without its answer arriving.
TDesfechoPendente Cancelar(nfe::TKvNFe& kv, const TPendenteDFe& p, const QString& cnpj, const QString& protocolo,
                           const QDateTime& agora, QString& resumo)
{
    LogPasso(kNFe, QStringLiteral("numero pendente: cancelando"),
             QStringLiteral("chave %1 protocolo %2").arg(p.Chave, protocolo));
    const TRespostaPendente r = TNumeroPendenteDFe::EnviarEvento(
        kv, p, TKvTipoEvento::teCancelamento, cnpj, agora, protocolo,
        QStringLiteral("NF-e substituida por emissao em contingencia apos falha de comunicacao com a Sefaz"));
    TDesfechoPendente d;
    // Only a registered event makes the row C; an exception alone does not rule it out, because
    // the status is judged and not the text.
    if (TNumeroPendenteDFe::EventoRegistrado(r.CStat)) {
        d.Situacao = QStringLiteral("C");
        d.Motivo =
            QStringLiteral("Cancelada (cStat %1): a operacao foi documentada pela nota em contingencia.").arg(r.CStat);
        // GravarNota is called only when this is filled, so the outcomes that leave it empty touch
        // just the pending row.
        d.SituacaoDaNota = QStringLiteral("3");
        d.ChaveDaNota = p.Chave;
        // This is the authorisation protocol found by the key query; the event's own protocol in r
        // is not stored in this field.
        d.Protocolo = protocolo;
        d.TextoDaNota = QStringLiteral("Numero enviado sem resposta da Sefaz antes da contingencia; tinha sido "
                                       "autorizado e foi cancelado.");
        d.XmlCancelamento = r.Xml;
        resumo = Resumo(p, "NF-e %1 (serie %2): tinha sido autorizada sem a resposta chegar e foi CANCELADA.");
        return d;
    }
    // The deadline has passed and repeating cannot help, so the row goes to X at once, however few
    // attempts it has. The summary stays empty here; Depois writes the line for X itself.
    if (r.CStat == 501) {
        d.Situacao = QStringLiteral("X");
        d.Motivo = QStringLiteral("A NF-e %1 foi AUTORIZADA e o prazo do cancelamento venceu (501): procure o contador "
                                  "para o cancelamento extemporaneo.")
                       .arg(p.Chave);
        return d;
    }
    // Every other status, including the 0 of a failed call, is tried again until the attempt limit
    // turns it into X.
    d.Situacao = TNumeroPendenteDFe::PendenteOuGente(p);
    d.Motivo = QStringLiteral("Cancelamento nao registrado (cStat %1): %2").arg(r.CStat).arg(r.Texto.trimmed());
    return d;
}

// The year of the voiding: the key's YYMM, else the registration's.
int AnoDaChave(const TPendenteDFe& p)
{
    bool ok = false;
    // The year follows the two-digit state code: a key starting with 3524 gives 24. The fallback
    // cuts 2024 to 24 as well, so both paths return two digits.
    const int ano = p.Chave.mid(2, 2).toInt(&ok);
    return ok ? ano : p.Registro.date().year() % 100;
}

TDesfechoPendente Inutilizar(nfe::TKvNFe& kv, const TPendenteDFe& p, const QString& cnpj, QString& resumo)
{
    // Decidir left the engine in the old key's emission form, which may be a contingency one; the
    // voiding goes out in the normal form.
    TContingenciaNFe::DefinirFormaEmissao(&kv, TKvTipoEmissao::teNormal);
    LogPasso(kNFe, QStringLiteral("numero pendente: inutilizando"),
             QStringLiteral("numero %1 serie %2").arg(p.Numero).arg(p.Serie));
    const TRespostaPendente r = TNumeroPendenteDFe::Inutilizar(
        kv, p, cnpj,
        QStringLiteral("Numero de NF-e enviado sem resposta da Sefaz e nao autorizado, substituido por emissao em "
                       "contingencia"),
        AnoDaChave(p), 55);
    TDesfechoPendente d;
    // These three statuses all settle the number as voided; anything else falls through to the
    // retry below.
    if (r.CStat == 102 || r.CStat == 256 || r.CStat == 563) {
        d.Situacao = QStringLiteral("I");
        d.Motivo = QStringLiteral("Numero inutilizado (cStat %1): a nota nao constava na Sefaz.").arg(r.CStat);
        d.SituacaoDaNota = QStringLiteral("5");
        // A voided number has no authorised note, so this text takes the key's place when a note
        // is inserted. The old key remains in the pending row.
        d.ChaveDaNota = QStringLiteral("CHAVE NAO GERADA");
        d.TextoDaNota = QStringLiteral("Numero enviado sem resposta da Sefaz antes da contingencia; nao constava na "
                                       "Sefaz e foi inutilizado.");
        resumo = Resumo(p, "NF-e %1 (serie %2): não constava na Sefaz e foi inutilizada.");
        return d;
    }
    // The same attempt limit as for a cancellation applies: a fifth counted attempt without
    // success leaves the row to a person.
    d.Situacao = TNumeroPendenteDFe::PendenteOuGente(p);
    d.Motivo = QStringLiteral("Inutilizacao nao homologada (cStat %1): %2").arg(r.CStat).arg(r.Texto);
    return d;
}

// One row: the old key asked of the authoriser of its emission type and the answer turned into
// an outcome, with its summary line when it settles the number.
TDesfechoPendente Decidir(nfe::TKvNFe& kv, const TPendenteDFe& p, const QString& cnpj, const QDateTime& agora,
                          int& cStatConsulta, QString& resumo)
{
    // The form is read from the key because the question must go to the authoriser that received
    // it. Another one might not know the key, and an unknown key leads to voiding.
    const TKvTipoEmissao forma = TipoEmissaoDaChaveNFe(p.Chave);
    TContingenciaNFe::DefinirFormaEmissao(&kv, forma);
    LogPasso(kNFe, QStringLiteral("numero pendente: consultando a chave antiga"),
             QStringLiteral("numero %1 serie %2 | chave %3 | %4")
                 .arg(p.Numero)
                 .arg(p.Serie, p.Chave, SiglaTipoEmissaoNFe(forma)));
    const TRespostaPendente c = TNumeroPendenteDFe::ConsultarChave(kv, p.Chave);
    // Handed out before the branches go on, so the final log line shows the query's status and not
    // that of a later event or voiding.
    cStatConsulta = c.CStat;

    TDesfechoPendente d;
    switch (c.CStat) {
    // The old note turned out to be authorised although another note now documents the operation,
    // so it is cancelled. The event has to quote the protocol this query returned.
    case 100:
    case 150:
        return Cancelar(kv, p, cnpj, c.Protocolo, agora, resumo);
    // Nothing more is sent for a key already cancelled, as happens when an earlier pass cancelled
    // it but could not save the outcome. XmlCancelamento stays empty because no event was sent
    // now.
    case 101:
    case 135:
    case 151:
    case 155:
        d.Situacao = QStringLiteral("C");
        d.Motivo = QStringLiteral("A NF-e ja constava cancelada na Sefaz (cStat %1).").arg(c.CStat);
        d.SituacaoDaNota = QStringLiteral("3");
        d.ChaveDaNota = p.Chave;
        d.Protocolo = c.Protocolo;
        d.TextoDaNota = QStringLiteral("Numero enviado sem resposta da Sefaz antes da contingencia; ja constava "
                                       "cancelado.");
        resumo = Resumo(p, "NF-e %1 (serie %2): já constava cancelada.");
        return d;
    // A denied note is neither cancelled nor voided: the row goes to X and, with SituacaoDaNota
    // empty, no note is recorded.
    case 110:
    case 301:
    case 302:
    case 303:
        d.Situacao = QStringLiteral("X");
        d.Motivo = QStringLiteral("A NF-e %1 consta DENEGADA na Sefaz (cStat %2): procure o contador.")
                       .arg(p.Chave)
                       .arg(c.CStat);
        return d;
    // The only status that leads to voiding, since a number may be voided only if SEFAZ holds no
    // note for it.
    case 217:
        return Inutilizar(kv, p, cnpj, resumo);
    // Situacao keeps its default P: without a clear answer nothing is cancelled or voided, and a
    // later pass asks again. Conta is true by default, so the attempt is still counted.
    default:
        d.Motivo = QStringLiteral("Consulta sem desfecho (cStat %1): %2").arg(c.CStat).arg(c.Texto.trimmed());
        return d;
    }
}

} // namespace

namespace {

void InserirPendente(db::Transacao& tr, qint64 aFkNFe, int aEmpresa, const QString& aSerie, int aNumero,
                     const QString& aChave, const QString& aXml)
{
    // Starts the row as P with 0 attempts, the state the pass selects. DATAHORA comes from the
    // database clock, and the waiting time is counted from it.
    db::Consulta i(tr, T("INSERT INTO NFE_NUMERO_PENDENTE (CODIGO, FKEMPRESA, SERIE, NUMERO, CHAVE, XML, "
                         "FK_NFE_MASTER, DATAHORA, SITUACAO, TENTATIVAS) VALUES "
                         "(GEN_ID(GEN_NFE_NUMERO_PENDENTE, 1), :E, :S, :N, :CH, :X, :M, LOCALTIMESTAMP, 'P', 0)"));
    i.param(T("E"), aEmpresa)
        .param(T("S"), aSerie.trimmed().left(10))
        .param(T("N"), aNumero)
        .param(T("CH"), aChave)
        .param(T("X"), aXml.isEmpty() ? QVariant() : QVariant(aXml))
        .param(T("M"), aFkNFe);
    i.executar();
}

void LogRegistro(bool ok, qint64 aFkNFe, int aNumero, const QString& chave, const QString& destino)
{
    // Silent on failure, because Registrar has already logged the reason.
    if (ok)
        LogAviso(kNFe, QStringLiteral("NF-e sem resposta: numero guardado para regularizar"),
                 QStringLiteral("nota %1 | numero %2 (chave %3) -> %4").arg(aFkNFe).arg(aNumero).arg(chave, destino));
}

} // namespace

// The insert and the renumbering share one callback, so the old key is saved in the same step that
// erases it from NFE_MASTER, and a failure in either makes the registration fail.
bool TNumeroPendenteNFe::RegistrarERenumerar(db::Transacao& tr, qint64 aFkNFe, int aEmpresa, const QString& aSerie,
                                             int aNumeroAntigo, const QString& aChaveAntiga, const QString& aXmlAntigo,
                                             int aNumeroNovo, int aCnfNovo)
{
    QString chave;
    const bool ok = TNumeroPendenteDFe::Registrar(
        tr, Tabela(), aFkNFe, aNumeroAntigo, aChaveAntiga, aNumeroNovo, [&](const QString& c) {
            // Carries the trimmed key out to the log line below; it stays empty when Registrar's
            // checks refuse the data.
            chave = c;
            InserirPendente(tr, aFkNFe, aEmpresa, aSerie, aNumeroAntigo, c, aXmlAntigo);
            // The note keeps its state and its contingency start; only the pending marks go.
            db::Consulta u(tr, T("UPDATE NFE_MASTER SET NUMERO = :N, CNF = :CNF, CHAVE = NULL, XML = NULL, PROTOCOLO "
                                 "= NULL, ENVIO_SEM_RESPOSTA = NULL, CONT_RECUSA = NULL WHERE CODIGO = :C"));
            // The code is padded to eight digits, so 1234 is stored as 00001234.
            u.param(T("N"), aNumeroNovo)
                .param(T("CNF"), QString::number(aCnfNovo).rightJustified(8, u'0'))
                .param(T("C"), aFkNFe);
            u.executar();
            // An UPDATE that matches no row raises nothing by itself; without this exception a
            // pending row would be kept for a note that never got its new number.
            if (u.linhasAfetadas() != 1)
                throw Exception(QStringLiteral("a NF-e %1 nao foi encontrada para receber o numero novo").arg(aFkNFe));
        });
    LogRegistro(ok, aFkNFe, aNumeroAntigo, chave, QStringLiteral("contingencia no numero %1").arg(aNumeroNovo));
    return ok;
}

// Unlike RegistrarERenumerar, leaves NFE_MASTER alone: the old note keeps its number and key, by
// which GravarNota can find it later. The substitute's number serves only the checks and the log.
bool TNumeroPendenteNFe::RegistrarSubstituida(db::Transacao& tr, qint64 aFkNFe, int aEmpresa, const QString& aSerie,
                                              int aNumero, const QString& aChave, const QString& aXml,
                                              int aNumeroDaSubstituta)
{
    QString chave;
    const bool ok = TNumeroPendenteDFe::Registrar(tr, Tabela(), aFkNFe, aNumero, aChave, aNumeroDaSubstituta,
                                                  [&](const QString& c) {
                                                      chave = c;
                                                      InserirPendente(tr, aFkNFe, aEmpresa, aSerie, aNumero, c, aXml);
                                                  });
    LogRegistro(ok, aFkNFe, aNumero, chave, QStringLiteral("substituida pela nota de numero %1").arg(aNumeroDaSubstituta));
    return ok;
}

int TNumeroPendenteNFe::Contar(db::Transacao& tr, const QString& aSituacao)
{
    return TNumeroPendenteDFe::Contar(tr, Tabela(), aSituacao);
}

int TNumeroPendenteNFe::Resolver(db::Transacao& tr, nfe::TKvNFe* AKv, const QString& aCnpjEmitente, QString& aResumo,
                                 const std::function<QDateTime()>& agora, const std::vector<qint64>& aSoDasNotas)
{
    // Cleared before the null check, so a caller without an engine gets an empty summary and not
    // an old one.
    aResumo.clear();
    if (!AKv)
        return 0;
    const QString cnpj = TNumeroPendenteDFe::SoLetrasEDigitos(aCnpjEmitente);
    QStringList resumo;
    // These two carry what TDesfechoPendente has no field for from Decidir to Depois. It works
    // because the pass finishes one row before it starts the next.
    int cStatConsulta = 0;
    QString linhaDoResumo;

    TNumeroPendenteDFe::TPasso passo;
    // The NF-e waits only on the registration: no gap between attempts.
    passo.Pronta = [&aSoDasNotas](const TPendenteDFe& p, const QDateTime&) {
        // An empty list means every pending row; otherwise only rows whose note is in it are
        // taken.
        return aSoDasNotas.empty() || std::find(aSoDasNotas.begin(), aSoDasNotas.end(), p.Nota) != aSoDasNotas.end();
    };
    // Naming the notes also lifts the ten-minute wait, so a number registered a moment ago can be
    // settled at once.
    passo.SemEspera = !aSoDasNotas.empty();
    passo.Decidir = [&](const TPendenteDFe& p, const QDateTime& quando) {
        // Reset for each row, or one without a settled outcome would show the status or summary
        // line of the row before it.
        cStatConsulta = 0;
        linhaDoResumo.clear();
        return Decidir(*AKv, p, cnpj, quando, cStatConsulta, linhaDoResumo);
    };
    passo.GravarNota = [](db::Transacao& t, const TPendenteDFe& p, const TDesfechoPendente& d) {
        // A note that still holds the old key (another note of its sale took its place) takes
        // the outcome itself.
        db::Consulta u(t, T("UPDATE NFE_MASTER SET SITUACAO = :S, PROTOCOLO = COALESCE(:P, PROTOCOLO), "
                            "XML_CANCELAMENTO = COALESCE(:XC, XML_CANCELAMENTO), ENVIO_SEM_RESPOSTA = NULL "
                            "WHERE CODIGO = :C AND CHAVE = :K AND SITUACAO IN ('1', '4')"));
        const QString protocolo = d.Protocolo.trimmed().left(20);
        // NULL for an empty protocol or XML makes COALESCE keep what the note already has, where
        // empty text would overwrite it.
        u.param(T("S"), d.SituacaoDaNota)
            .param(T("P"), protocolo.isEmpty() ? QVariant() : QVariant(protocolo))
            .param(T("XC"), d.XmlCancelamento.isEmpty() ? QVariant() : QVariant(d.XmlCancelamento))
            .param(T("C"), p.Nota)
            .param(T("K"), p.Chave);
        u.executar();
        // No match means that the note lost the old key, as after RegistrarERenumerar, or is in a
        // state other than 1 and 4. The number then gets a note of its own, unless one exists.
        if (u.linhasAfetadas() == 0)
            TNumeroPendenteDFe::GravarNotaAntiga(t, NotaAntiga(), p, d);
    };
    passo.Depois = [&](db::Transacao&, const TPendenteDFe& p, const TDesfechoPendente& d, bool mudou) {
        LogInfo(kNFe, QStringLiteral("numero pendente: resultado"),
                QStringLiteral("numero %1 | nota %2 | consulta %3 | desfecho \"%4\"")
                    .arg(p.Numero)
                    .arg(p.Nota)
                    .arg(cStatConsulta)
                    .arg(d.Situacao));
        // The log line above is written for every decided row, but the summary takes only rows
        // this pass itself moved out of P, so one settled by another session is not reported
        // again.
        if (!mudou || !d.Final())
            return;
        if (d.Situacao == QLatin1String("X")) {
            // The summary sends the operator to the log: the reason must be there.
            LogErro(kNFe, QStringLiteral("numero pendente: precisa de gente"),
                    QStringLiteral("numero %1 serie %2 | chave %3 | %4").arg(p.Numero).arg(p.Serie, p.Chave, d.Motivo));
            resumo << Resumo(p, "NF-e %1 (serie %2): precisa de atenção -- o motivo está no NFe.log de hoje.");
        } else if (!linhaDoResumo.isEmpty()) {
            resumo << linhaDoResumo;
        }
    };
    const int resolvidos = TNumeroPendenteDFe::Resolver(tr, Tabela(), passo, agora);
    // The engine belongs to the caller and may still be in the emission form of the last key
    // queried, which its next call would otherwise inherit.
    TContingenciaNFe::DefinirFormaEmissao(AKv, TKvTipoEmissao::teNormal);
    aResumo = resumo.join(QLatin1Char('\n')).trimmed();
    return resolvidos;
}

} // namespace kalvo
