/*
 * Writes this terminal's state into the panel's Firebird tables and reads back how many computers
 * are connected. AposSondagemBoa drives the steps, which copy their values from IFontePainel and
 * ask TemTabelasDoPainel before touching a table; the answer is cached in FTemTabelas. Executar
 * gives a write its own transaction, so a failing step leaves the ones already committed in place.
 * A failed heartbeat, enrolment or outage insert puts FTemTabelas back to -1, so the tables are
 * checked again before the next use. Errors are logged here and not passed on to the probe.
 */
#include "data/watchdog/uPainelTerminal.h"

#include "base/Excecoes.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

#include <QVariant>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Conexao");
const QString kPainel = QStringLiteral("painel dos terminais");

constexpr quint64 kIntervaloBatidaMs = 30000;
constexpr quint64 kIntervaloContagemMs = 30000;
// How long the answer "no tables" is kept before the catalogue is read again: ten minutes.
constexpr quint64 kReconferirTabelasMs = 600000;

using Parametros = std::vector<std::pair<QString, QVariant>>;

QString Cortar(const QString& s, int n) { return s.left(n); }
// Empty text becomes an invalid QVariant, so a missing login or origin is passed as null and not
// as an empty string.
QVariant TextoOuNulo(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// One statement in a transaction of its own; the rows touched.
qint64 Executar(db::Conexao& c, const QString& sql, const Parametros& p)
{
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    qint64 linhas = 0;
    {
        // The inner block destroys the query before the commit, so no statement is still open on
        // the transaction when it ends. The row count is read while the query still exists.
        db::Consulta q(tr, sql);
        for (const auto& [nome, valor] : p)
            q.param(nome, valor);
        q.executar();
        linhas = q.linhasAfetadas();
    }
    tr.commit();
    return linhas;
}

// The four values that pick out this process's row in SYNC_TERMINAL. The texts must be cut to the
// same lengths wherever the row is written or searched, otherwise an update with a long computer
// name would miss the row stored under the shortened one.
Parametros Chave(const TValoresPainel& v)
{
    return {{QStringLiteral("C"), Cortar(v.Computador, 35)},
            {QStringLiteral("P"), Cortar(v.Programa, 60)},
            {QStringLiteral("S"), v.Sessao},
            {QStringLiteral("PID"), v.Pid}};
}

} // namespace

TPainelTerminal::TPainelTerminal(IFontePainel& fonte, std::function<quint64()> tick)
    : fonte_(fonte), tick_(std::move(tick))
{
}

void TPainelTerminal::AposSondagemBoa(db::Conexao& c, std::deque<TQuedaPendente>& pendentes)
{
    // A look without taking: the request and the flags stay set in the shared state until
    // BaterPonto knows that it can write them.
    const TValoresPainel v = fonte_.CopiarValores(false);
    // Something new to report: a database found without the tables earlier is looked at again.
    if ((v.PedidoDeBatida || v.CertAReportar || v.NfceAReportar) && FTemTabelas == 0)
        FTemTabelas = -1;
    InscreverComputador(c);
    const quint64 agora = tick_();
    // FUltimaBatida == 0 means "beat now", which is how BaterNaProxima asks for one. Otherwise the
    // difference decides: with the last beat at 100000, a tick of 129999 waits and 130000 writes.
    if (v.PedidoDeBatida || FPrimeiraBatida || FUltimaBatida == 0 || agora - FUltimaBatida >= kIntervaloBatidaMs)
        BaterPonto(c);
    if (SeguirConexaoDaLoja)
        SeguirConexaoDaLoja(c);
    GravarQuedas(c, pendentes);
    // The tick is read again because the steps above may have spent time on the database. FContou
    // covers the first count, when FUltimaContagem holds no real time yet.
    if (!FContou || tick_() - FUltimaContagem >= kIntervaloContagemMs)
        ContarConectados(c);
}

// Answers from the cache when it can. "Present" is kept until a failure or EsquecerTabelas resets
// it, "absent" for kReconferirTabelasMs, and -1 forces a read of the catalogue.
bool TPainelTerminal::TemTabelasDoPainel(db::Conexao& c, bool avisar)
{
    if (FTemTabelas == 1)
        return true;
    if (FTemTabelas == 0 && tick_() - FUltimaTabela < kReconferirTabelasMs)
        return false;
    try {
        // Three tables plus one column give 4 when everything is there. A SYNC_TERMINAL without
        // NFCE_SERIE yields 3 and counts as absent, since the NFC-e update would fail on it.
        // RDB$DATABASE has exactly one row, so the select returns one value.
        const qint64 n = db::LerValor(c, QStringLiteral(
            "select (select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in ('SYNC_TERMINAL', 'SYNC_QUEDA', "
            "'SYNC_NO')) + (select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'SYNC_TERMINAL' and "
            "RDB$FIELD_NAME = 'NFCE_SERIE') from RDB$DATABASE")).comoInteiro();
        FUltimaTabela = tick_();
        FTemTabelas = n == 4 ? 1 : 0;
        // The callers pass avisar only with a user logged in. A check made before the login stays
        // silent and leaves FAvisouTabela false; the heartbeat request set by DefinirUsuario then
        // forces a new check, and the warning can come out there, once.
        if (FTemTabelas == 0 && avisar && !FAvisouTabela) {
            LogAviso(kArea, kPainel, QStringLiteral("a base ainda nao tem a SYNC_TERMINAL: abra o Tarvela para atualizar o banco"));
            FAvisouTabela = true;
        }
    } catch (const std::exception& e) {
        // A failed query says nothing about the tables, so the state becomes "to check" and not
        // "absent"; the next call asks again without the ten-minute wait.
        FTemTabelas = -1;
        LogAviso(kArea, kPainel, QStringLiteral("conferir as tabelas: ") + MensagemDe(e));
        return false;
    }
    return FTemTabelas == 1;
}

// Refreshes this process's row, creating it when needed, then adds the certificate and NFC-e
// columns if they are flagged. The row has to exist before those two updates, because they only
// match an existing one.
void TPainelTerminal::BaterPonto(db::Conexao& c)
{
    // Copied without taking first: if the tables are absent, the flags must survive for a later
    // heartbeat.
    TValoresPainel v = fonte_.CopiarValores(false);
    if (!TemTabelasDoPainel(c, v.IdUsuario > 0))
        return;
    // From here the request and the flags are cleared in the shared state and live only in v, so a
    // failure has to hand the flags back.
    v = fonte_.CopiarValores(true);
    // Warns from a difference of 120 s upwards, in either direction, and once per object. A value
    // of -150 is logged as 150 s behind.
    if (v.RelogioDifS && std::abs(*v.RelogioDifS) > 119 && !FAvisouRelogio) {
        FAvisouRelogio = true;
        const int d = *v.RelogioDifS;
        LogAviso(kArea, QStringLiteral("relogio"),
                 d > 0 ? QStringLiteral("o relogio deste computador esta %1 s ADIANTADO em relacao ao do servidor").arg(d)
                       : QStringLiteral("o relogio deste computador esta %1 s ATRASADO em relacao ao do servidor").arg(-d));
    }
    try {
        Parametros p = Chave(v);
        p.insert(p.end(), {{QStringLiteral("V"), Cortar(v.Versao, 40)},
                           {QStringLiteral("IP"), Cortar(v.Ip, 45)},
                           {QStringLiteral("E"), v.Empresa},
                           {QStringLiteral("U"), v.IdUsuario > 0 ? QVariant(v.IdUsuario) : QVariant()},
                           {QStringLiteral("UL"), TextoOuNulo(Cortar(v.Login, 60))},
                           {QStringLiteral("L"), v.LatenciaMs},
                           {QStringLiteral("R"), v.RelogioDifS ? QVariant(*v.RelogioDifS) : QVariant()},
                           {QStringLiteral("NO"), TextoOuNulo(Cortar(v.NoId.trimmed(), 38))}});
        qint64 linhas = 0;
        // The plain update keeps INICIO and ENCERRADO_EM as they are. It is skipped on the first
        // beat, when a row left by an earlier run has to be restarted.
        if (!FPrimeiraBatida)
            linhas = Executar(c, QStringLiteral(
                "update SYNC_TERMINAL set ULTIMO_CONTATO = cast(current_timestamp as timestamp), VERSAO = :V, IP = :IP, "
                "FK_EMPRESA = :E, FK_USUARIO = :U, USUARIO = :UL, LATENCIA_MS = :L, RELOGIO_DIF_S = :R, NO_ID = :NO "
                "where COMPUTADOR = :C and PROGRAMA = :P and SESSAO = :S and PID = :PID"), p);
        // Zero rows means that the row is gone or now carries another PID. The matching list
        // leaves PID out, so one row per computer, program and session is reused: it receives this
        // PID, a new INICIO and an empty ENCERRADO_EM.
        if (FPrimeiraBatida || linhas == 0)
            Executar(c, QStringLiteral(
                "update or insert into SYNC_TERMINAL (COMPUTADOR, PROGRAMA, SESSAO, PID, VERSAO, IP, FK_EMPRESA, "
                "FK_USUARIO, USUARIO, INICIO, ULTIMO_CONTATO, ENCERRADO_EM, LATENCIA_MS, RELOGIO_DIF_S, NO_ID) values "
                "(:C, :P, :S, :PID, :V, :IP, :E, :U, :UL, cast(current_timestamp as timestamp), "
                "cast(current_timestamp as timestamp), null, :L, :R, :NO) matching (COMPUTADOR, PROGRAMA, SESSAO)"), p);
        FPrimeiraBatida = false;
        FUltimaBatida = tick_();
        // The certificate is written with a valid expiry date, or with a null date when the origin
        // is AUSENTE. In other cases the flag has been taken and nothing is written until Tique
        // sees a change and sets it again.
        if (v.CertAReportar && (v.CertVencimento.isValid() || v.CertOrigem == QLatin1String("AUSENTE"))) {
            Parametros pc = Chave(v);
            pc.insert(pc.end(), {{QStringLiteral("CV"), v.CertVencimento.isValid() ? QVariant(v.CertVencimento) : QVariant()},
                                 {QStringLiteral("CO"), TextoOuNulo(Cortar(v.CertOrigem, 10))}});
            Executar(c, QStringLiteral(
                "update SYNC_TERMINAL set CERT_VENCIMENTO = :CV, CERT_ORIGEM = :CO, CERT_LIDO_EM = "
                "cast(current_timestamp as timestamp) where COMPUTADOR = :C and PROGRAMA = :P and SESSAO = :S and "
                "PID = :PID"), pc);
        }
        if (v.NfceAReportar) {
            Parametros pn = Chave(v);
            pn.insert(pn.end(), {{QStringLiteral("NE"), v.NfceEmpresa},
                                 {QStringLiteral("NS"), Cortar(v.NfceSerie, 10)},
                                 {QStringLiteral("NN"), v.NfceNumero},
                                 {QStringLiteral("NW"), v.NfceEm}});
            Executar(c, QStringLiteral(
                "update SYNC_TERMINAL set NFCE_EMPRESA = :NE, NFCE_SERIE = :NS, NFCE_NUMERO = :NN, NFCE_EM = :NW "
                "where COMPUTADOR = :C and PROGRAMA = :P and SESSAO = :S and PID = :PID"), pn);
        }
    } catch (const std::exception& e) {
        // Logged once per object, as the same error could come back with each heartbeat.
        if (!FAvisouGravacao) {
            FAvisouGravacao = true;
            LogAviso(kArea, kPainel, QStringLiteral("gravar o estado deste programa: ") + MensagemDe(e));
        }
        FTemTabelas = -1;
        FUltimaBatida = tick_(); // a failing server is not hammered
        // Both flags go back as they were taken, so a failing NFC-e update also repeats the
        // certificate update, which just rewrites the same columns. The heartbeat request is not
        // returned.
        fonte_.DevolverAReportar(v.CertAReportar, v.NfceAReportar);
    }
}

// Records in SYNC_NO which computer name belongs to this node identity, and notes a rename. It
// succeeds once per object; with the tables absent or after an error, FInscrito stays false and
// the next good probe tries again.
void TPainelTerminal::InscreverComputador(db::Conexao& c)
{
    if (FInscrito)
        return;
    const TValoresPainel v = fonte_.CopiarValores(false);
    const QString id = v.NoId.trimmed();
    // Without an identity there is no key to enrol under, so the step counts as done.
    if (id.isEmpty()) {
        FInscrito = true;
        return;
    }
    if (!TemTabelasDoPainel(c, v.IdUsuario > 0))
        return;
    const QString nome = Cortar(v.Computador, 35);
    const QString impressao = Cortar(v.Impressao, 100);
    try {
        // Null only without the row.
        const db::Valor registrado =
            db::LerValor(c, QStringLiteral("select coalesce(COMPUTADOR, '') from SYNC_NO where NO_ID = :ID"),
                         [&](db::Consulta& q) { q.param(QStringLiteral("ID"), id); });
        const bool tem = !registrado.nulo();
        const QString atual = registrado.comoTexto().trimmed();
        if (!tem) {
            // "update or insert" and not a plain insert: another program on the same computer may
            // have enrolled the same identity since the select above. ORIGEM is written here and
            // left alone by the later updates.
            Executar(c, QStringLiteral(
                "update or insert into SYNC_NO (NO_ID, COMPUTADOR, IMPRESSAO, ORIGEM, INSCRITO_EM, VISTO_EM) values "
                "(:ID, :C, :I, :O, cast(current_timestamp as timestamp), cast(current_timestamp as timestamp)) "
                "matching (NO_ID)"),
                     {{QStringLiteral("ID"), id}, {QStringLiteral("C"), nome}, {QStringLiteral("I"), impressao},
                      {QStringLiteral("O"), TextoOuNulo(v.Origem.trimmed())}});
            LogInfo(kArea, QStringLiteral("identidade do computador"), QStringLiteral("inscrita no servidor: ") + id);
        } else {
            // Case is ignored, so CAIXA1 against caixa1 is not a rename.
            if (atual.compare(nome, Qt::CaseInsensitive) != 0) {
                // The right-hand sides see the row before the update, so NOME_ANTERIOR receives
                // the old name. The "is distinct from" test stops a second program from repeating
                // the rename, which would copy the new name over the old one; it also works when
                // COMPUTADOR is null.
                Executar(c, QStringLiteral(
                    "update SYNC_NO set NOME_ANTERIOR = COMPUTADOR, COMPUTADOR = :C, RENOMEADO_EM = "
                    "cast(current_timestamp as timestamp) where NO_ID = :ID and COMPUTADOR is distinct from :C2"),
                         {{QStringLiteral("C"), nome}, {QStringLiteral("ID"), id}, {QStringLiteral("C2"), nome}});
                LogAviso(kArea, QStringLiteral("identidade do computador"),
                         QStringLiteral("o computador foi renomeado: era %1, agora %2 (%3)").arg(atual, nome, id));
            }
            Executar(c, QStringLiteral(
                "update SYNC_NO set IMPRESSAO = :I, VISTO_EM = cast(current_timestamp as timestamp) where NO_ID = :ID"),
                     {{QStringLiteral("I"), impressao}, {QStringLiteral("ID"), id}});
        }
        FInscrito = true;
    } catch (const std::exception& e) {
        if (!FAvisouInscricao) {
            FAvisouInscricao = true;
            LogAviso(kArea, kPainel, QStringLiteral("inscrever este computador: ") + MensagemDe(e));
        }
        FTemTabelas = -1;
    }
}

void TPainelTerminal::GravarQuedas(db::Conexao& c, std::deque<TQuedaPendente>& pendentes)
{
    if (pendentes.empty())
        return;
    const TValoresPainel v = fonte_.CopiarValores(false);
    if (!TemTabelasDoPainel(c, v.IdUsuario > 0))
        return;
    // An outage leaves the queue after its insert was committed. An error therefore keeps it at
    // the front and the order by age is preserved.
    while (!pendentes.empty()) {
        // A reference into the queue: it must not be used after pop_front.
        const TQuedaPendente& q = pendentes.front();
        try {
            Executar(c, QStringLiteral(
                "insert into SYNC_QUEDA (CODIGO, COMPUTADOR, PROGRAMA, SESSAO, VERSAO, INICIO, FIM, DURACAO_MS, MOTIVO, "
                "DETALHE, REGISTRADO_EM) values (next value for GEN_SYNC_QUEDA, :C, :P, :S, :V, :I, :F, :D, :M, :DT, "
                "cast(current_timestamp as timestamp))"),
                     {{QStringLiteral("C"), Cortar(v.Computador, 35)},
                      {QStringLiteral("P"), Cortar(v.Programa, 60)},
                      {QStringLiteral("S"), v.Sessao},
                      {QStringLiteral("V"), Cortar(v.Versao, 40)},
                      {QStringLiteral("I"), q.Inicio},
                      {QStringLiteral("F"), q.Fim},
                      {QStringLiteral("D"), q.DuracaoMs},
                      {QStringLiteral("M"), CodigoDoMotivo(q.Motivo)},
                      {QStringLiteral("DT"), Cortar(q.Detalhe, 250)}});
        } catch (const std::exception& e) {
            LogAviso(kArea, kPainel,
                     QStringLiteral("gravar a queda das ") + q.Inicio.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": ")
                         + MensagemDe(e));
            FTemTabelas = -1;
            return; // the rest waits for the next good probe
        }
        pendentes.pop_front();
    }
}

void TPainelTerminal::ContarConectados(db::Conexao& c)
{
    const TValoresPainel v = fonte_.CopiarValores(false);
    if (!TemTabelasDoPainel(c, v.IdUsuario > 0))
        return;
    // Marked before the query, so a count that fails also waits the full interval.
    FContou = true;
    FUltimaContagem = tick_();
    try {
        db::Transacao tr(c, db::OpcoesTransacao::Leitura());
        tr.iniciar();
        // Counts computers, not rows, so two programs on one machine are one. CONECTADOS accepts a
        // contact up to 90 s old, three heartbeat intervals; ABERTOS up to one day. A machine
        // silent for five minutes without a recorded close is in ABERTOS alone. Both sides of the
        // comparison use the server's clock, so a wrong terminal clock does not matter.
        db::Consulta q(tr, QStringLiteral(
            "select (select count(distinct COMPUTADOR) from SYNC_TERMINAL  where ENCERRADO_EM is null and ULTIMO_CONTATO "
            ">= dateadd(-90 second  to cast(current_timestamp as timestamp))) as CONECTADOS, (select count(distinct "
            "COMPUTADOR) from SYNC_TERMINAL  where ENCERRADO_EM is null and ULTIMO_CONTATO >= dateadd(-1 day  to "
            "cast(current_timestamp as timestamp))) as ABERTOS from RDB$DATABASE"));
        q.executar();
        if (!q.vazia())
            fonte_.DefinirContagem(int(q.campo(QStringLiteral("CONECTADOS")).comoInteiro()),
                                   int(q.campo(QStringLiteral("ABERTOS")).comoInteiro()));
    } catch (const std::exception& e) {
        LogAviso(kArea, kPainel, QStringLiteral("contar os conectados: ") + MensagemDe(e));
    }
}

void TPainelTerminal::RegistrarFechamento(db::Conexao& c)
{
    // No catalogue check is started while closing; unknown is treated like absent.
    if (FTemTabelas != 1)
        return;
    try {
        // The PID in the condition keeps this from closing a row that a newer process has taken
        // over. With ENCERRADO_EM filled, the row drops out of both counts.
        Executar(c, QStringLiteral(
            "update SYNC_TERMINAL set ENCERRADO_EM = cast(current_timestamp as timestamp) where COMPUTADOR = :C and "
            "PROGRAMA = :P and SESSAO = :S and PID = :PID"), Chave(fonte_.CopiarValores(false)));
    } catch (const std::exception& e) {
        LogAviso(kArea, kPainel, QStringLiteral("gravar o fechamento: ") + MensagemDe(e));
    }
}

} // namespace kalvo
