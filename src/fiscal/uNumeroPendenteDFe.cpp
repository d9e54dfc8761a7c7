/*
 * Works off a queue of old note numbers whose fate at SEFAZ is unsettled, for whichever model
 * supplies the table names and callbacks. Registrar lets a callback write the row, and Resolver
 * later reads the rows in state P, has the model decide each one and writes the new state back.
 * The model's callbacks can use the SEFAZ helpers at the end, which catch the exception of the
 * service call and return it as an answer to be judged. No state is held here between calls: it
 * lives in the table, the transaction and the TKvNFe object passed in.
 */
#include "fiscal/uNumeroPendenteDFe.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeEventoClasses.h"
#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeConsulta.h"
#include "nfe/services/KvNFeEnvEvento.h"
#include "nfe/services/KvNFeInutilizacao.h"
#include "nfe/services/KvNFeWebServices.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QVariant>
#include <vector>

namespace kalvo {

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Counted from the registration, not from the last attempt: a row registered at 10:00:00 is
// skipped at 10:09:59 and taken at 10:10:00.
constexpr int kMinutosDeEspera = 10;
constexpr int kTentativas = 5;

} // namespace

bool TNumeroPendenteDFe::Registrar(db::Transacao& tr, const TTabelaPendenteDFe& t, qint64 aNota, int aNumeroAntigo,
                                   const QString& aChaveAntiga, int aNumeroNovo,
                                   const std::function<void(const QString& chave)>& gravar)
{
    const QString chave = aChaveAntiga.trimmed();
    // The key is measured after trimming, and gravar receives that trimmed form.
    if (aNota <= 0 || aNumeroAntigo <= 0 || aNumeroNovo <= 0 || aNumeroNovo == aNumeroAntigo || chave.size() != 44) {
        LogErro(t.Area, QStringLiteral("numero pendente: dados insuficientes para registrar"),
                QStringLiteral("nota %1 | antigo %2 | novo %3 | chave \"%4\"")
                    .arg(aNota)
                    .arg(aNumeroAntigo)
                    .arg(aNumeroNovo)
                    .arg(chave));
        return false;
    }
    // Only a transaction started here is committed here; the caller's stays the caller's.
    const bool propria = !tr.ativa();
    try {
        // gravar has no return value, so an exception is its only way to report failure and keep
        // the commit below from running.
        db::EmUmNivel(tr, [&] { gravar(chave); });
        if (propria)
            tr.commit();
    } catch (const std::exception& e) {
        // A caller's transaction is left open on failure; the caller gets false and decides what
        // becomes of its other work.
        if (propria && tr.ativa())
            tr.rollback();
        LogErro(t.Area, QStringLiteral("numero pendente: nao registrou"), MensagemDaExcecao(e));
        return false;
    }
    return true;
}

int TNumeroPendenteDFe::Contar(db::Transacao& tr, const TTabelaPendenteDFe& t, const QString& aSituacao)
{
    return int(
        db::LerValor(tr, T("SELECT COUNT(*) FROM ") + t.Tabela + T(" WHERE SITUACAO = :S"), [&](db::Consulta& q) {
            q.param(T("S"), aSituacao.trimmed().left(1));
        }).comoInteiro());
}

// Works in two phases: the whole list is read into memory and that transaction closed, then each
// row is decided and committed alone, so row 3 stays settled when row 4 fails. Inside a caller's
// transaction nothing is committed or rolled back here.
int TNumeroPendenteDFe::Resolver(db::Transacao& tr, const TTabelaPendenteDFe& t, const TPasso& passo,
                                 const std::function<QDateTime()>& agora)
{
    // Read afresh for each row, because the service calls for earlier rows can take a while.
    const auto relogio = [&] { return agora ? agora() : QDateTime::currentDateTime(); };
    const bool propria = !tr.ativa();
    std::vector<TPendenteDFe> pendentes;
    try {
        // With ColVenda empty the column drops out of the SELECT, so the loop must not read VENDA
        // and p.Venda keeps 0.
        const QString venda = t.ColVenda.isEmpty() ? QString() : t.ColVenda + T(" AS VENDA, ");
        db::Consulta q(tr, T("SELECT CODIGO, FKEMPRESA, SERIE, NUMERO, CHAVE, XML, ") + venda + t.ColNota
                               + T(" AS NOTA, DATAHORA, COALESCE(TENTATIVAS, 0) AS TENT, ULTIMA_TENTATIVA FROM ")
                               + t.Tabela + T(" WHERE SITUACAO = 'P' ORDER BY CODIGO"));
        q.executar();
        for (; !q.eof(); q.proximo()) {
            TPendenteDFe p;
            p.Codigo = q.campo(T("CODIGO")).comoInteiro();
            p.Empresa = int(q.campo(T("FKEMPRESA")).comoInteiro());
            p.Serie = q.campo(T("SERIE")).comoTexto().trimmed();
            p.Numero = int(q.campo(T("NUMERO")).comoInteiro());
            p.Chave = q.campo(T("CHAVE")).comoTexto().trimmed();
            p.Xml = q.campo(T("XML")).comoTexto();
            if (!venda.isEmpty())
                p.Venda = q.campo(T("VENDA")).comoInteiro();
            p.Nota = q.campo(T("NOTA")).comoInteiro();
            p.Registro = q.campo(T("DATAHORA")).comoDataHora();
            p.Tentativas = int(q.campo(T("TENT")).comoInteiro());
            const auto& ultima = q.campo(T("ULTIMA_TENTATIVA"));
            // A null column stays a null QDateTime, which lets Pronta tell a row never tried from
            // one tried long ago.
            p.Ultima = ultima.nulo() ? QDateTime() : ultima.comoDataHora();
            pendentes.push_back(p);
        }
        if (propria && tr.ativa())
            tr.commit();
    } catch (const std::exception& e) {
        if (propria && tr.ativa())
            tr.rollback();
        LogErro(t.Area, QStringLiteral("numero pendente: lista ilegivel"), MensagemDaExcecao(e));
        // The caller gets 0 here just as when nothing was resolved; only the log tells the two
        // apart.
        return 0;
    }

    int resolvidos = 0;
    for (const TPendenteDFe& p : pendentes) {
        const QDateTime agoraDaLinha = relogio();
        // A row skipped here is left untouched: no attempt is counted and ULTIMA_TENTATIVA stays
        // as it was.
        if ((!passo.SemEspera && p.Registro.secsTo(agoraDaLinha) < qint64(kMinutosDeEspera) * 60)
            || (passo.Pronta && !passo.Pronta(p, agoraDaLinha)))
            continue;
        try {
            // Runs before the level opens, and what it does at SEFAZ cannot be rolled back. If the
            // writes below fail, the row is still P and the next pass has to ask SEFAZ what
            // already happened.
            const TDesfechoPendente d = passo.Decidir(p, agoraDaLinha);
            bool mudou = false;
            db::EmUmNivel(tr, [&] {
                if (!d.SituacaoDaNota.isEmpty() && passo.GravarNota)
                    passo.GravarNota(tr, p, d);
                db::Consulta u(tr, T("UPDATE ") + t.Tabela
                                       + T(" SET SITUACAO = :S, MOTIVO = :M, ULTIMA_TENTATIVA = :AGORA, TENTATIVAS = "
                                           "COALESCE(TENTATIVAS, 0) + :T, RESOLVIDO_EM = CASE WHEN :S2 IN ('I', 'C') "
                                           "THEN CAST(:AGORA2 AS TIMESTAMP) ELSE RESOLVIDO_EM END WHERE CODIGO = :C "
                                           "AND SITUACAO = 'P'"));
                // The reason may carry a SEFAZ text or exception message of unknown length, hence
                // the cut to 500. Conta adds 1 or 0, so an outcome can be saved without using up
                // an attempt.
                u.param(T("S"), d.Situacao)
                    .param(T("M"), d.Motivo.left(500))
                    .param(T("AGORA"), agoraDaLinha)
                    .param(T("T"), d.Conta ? 1 : 0)
                    .param(T("S2"), d.Situacao)
                    .param(T("AGORA2"), agoraDaLinha)
                    .param(T("C"), p.Codigo);
                u.executar();
                // Once a row has left "P" nothing changes it again.
                mudou = u.linhasAfetadas() == 1;
            });
            if (propria)
                tr.commit();
            // X also leaves P but is not counted, since a person still has to settle that number.
            if (mudou && (d.Situacao == QLatin1String("I") || d.Situacao == QLatin1String("C")))
                ++resolvidos;
            if (passo.Depois) {
                // In a transaction of its own the outcome is already committed, so an exception
                // from Depois is logged without undoing it. It is also called when the state did
                // not change.
                db::EmUmNivel(tr, [&] { passo.Depois(tr, p, d, mudou); });
                if (propria && tr.ativa())
                    tr.commit();
            }
        } catch (const std::exception& e) {
            // One row's failure leaves it pending for the next pass; the others go on.
            if (propria && tr.ativa())
                tr.rollback();
            LogErro(t.Area, QStringLiteral("numero pendente: falha ao resolver"),
                    QStringLiteral("numero %1: %2").arg(p.Numero).arg(MensagemDaExcecao(e)));
        }
    }
    return resolvidos;
}

void TNumeroPendenteDFe::GravarNotaAntiga(db::Transacao& tr, const TNotaAntigaDFe& n, const TPendenteDFe& p,
                                          const TDesfechoPendente& d)
{
    const QString onde = T(" WHERE FKEMPRESA = :E AND MODELO = '") + n.Modelo + T("' AND SERIE = :S AND NUMERO = :N");
    db::Consulta existe(tr, T("SELECT FIRST 1 CODIGO FROM ") + n.Tabela + onde);
    existe.param(T("E"), p.Empresa).param(T("S"), p.Serie).param(T("N"), p.Numero);
    existe.executar();
    if (!existe.vazia())
        return;
    // Drawn after the existence check, so a number that already has a note uses up no code.
    const qint64 codigo = n.NovoCodigo(tr);
    // ColunasFixas and ValoresFixos are pasted in as parallel lists: they must match in count and
    // order, and neither may be empty because a comma follows each.
    db::Consulta i(tr, T("INSERT INTO ") + n.Tabela
                           + T(" (CODIGO, NUMERO, CHAVE, MODELO, SERIE, DATA_EMISSAO, DATA_SAIDA, HORA_EMISSAO, "
                               "ID_EMITENTE, FKEMPRESA, ID_CLIENTE, FK_USUARIO, SITUACAO, PROTOCOLO, XML, "
                               "XML_CANCELAMENTO, ")
                           + n.ColunasFixas + T(", ") + n.ColTexto + T(") VALUES (:COD, :N, :CH, '") + n.Modelo
                           + T("', :S, :DT, :DT2, :HR, :E, :E2, 0, :U, :SIT, :P, :X, :XC, ") + n.ValoresFixos
                           + T(", :TX)"));
    // An empty protocol or XML is stored as NULL, not as empty text.
    const QString protocolo = d.Protocolo.trimmed().left(20);
    i.param(T("COD"), codigo)
        .param(T("N"), p.Numero)
        .param(T("CH"), d.ChaveDaNota.left(50))
        .param(T("S"), p.Serie)
        .param(T("DT"), p.Registro.date())
        .param(T("DT2"), p.Registro.date())
        .param(T("HR"), p.Registro.time())
        .param(T("E"), p.Empresa)
        .param(T("E2"), p.Empresa)
        .param(T("U"), Dados ? QVariant(Dados->idUsuario) : QVariant())
        .param(T("SIT"), d.SituacaoDaNota)
        .param(T("P"), protocolo.isEmpty() ? QVariant() : QVariant(protocolo))
        .param(T("X"), p.Xml.isEmpty() ? QVariant() : QVariant(p.Xml))
        .param(T("XC"), d.XmlCancelamento.isEmpty() ? QVariant() : QVariant(d.XmlCancelamento))
        .param(T("TX"), n.TamanhoTexto > 0 ? d.TextoDaNota.left(n.TamanhoTexto) : d.TextoDaNota);
    i.executar();
}

// Capitals come first, so "12.abc.345/01-de" gives "12ABC34501DE"; accented letters fall outside
// both ranges and are dropped.
QString TNumeroPendenteDFe::SoLetrasEDigitos(const QString& s)
{
    QString r;
    for (const QChar c : s.toUpper())
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            r += c;
    return r;
}

QString TNumeroPendenteDFe::PendenteOuGente(const TPendenteDFe& p)
{
    // p.Tentativas holds the count before this attempt: with 3, 4 < 5 gives P; with 4, 5 < 5 fails
    // and gives X, which the pass no longer selects.
    return p.Tentativas + 1 < kTentativas ? QStringLiteral("P") : QStringLiteral("X");
}

bool TNumeroPendenteDFe::EventoRegistrado(int cStat)
{
    // Counting an event registered earlier as success lets a repeated send settle the row after a
    // lost answer.
    return cStat == 135 || cStat == 136 || cStat == 155 || cStat == 573;
}

TRespostaPendente TNumeroPendenteDFe::ConsultarChave(nfe::TKvNFe& kv, const QString& chave)
{
    TRespostaPendente r;
    try {
        kv.Consultar(chave);
        // Copied only when the query did not raise, so a failure keeps CStat 0 and cannot pick up
        // an earlier row's answer from the shared object.
        const auto& consulta = kv.WebServices().Consulta();
        r.CStat = consulta.cStat;
        r.Texto = consulta.XMotivo;
        r.Protocolo = consulta.Protocolo;
    } catch (const std::exception& e) {
        r.Texto = MensagemDaExcecao(e);
    }
    return r;
}

TRespostaPendente TNumeroPendenteDFe::Inutilizar(nfe::TKvNFe& kv, const TPendenteDFe& p, const QString& cnpj,
                                                 const QString& justificativa, int ano, int modelo)
{
    QString falha;
    try {
        kv.WebServices().Inutiliza(cnpj, justificativa, ano, modelo, p.Serie.toInt(), p.Numero, p.Numero);
    } catch (const std::exception& e) {
        falha = MensagemDaExcecao(e);
    }
    // Read even after an exception, so a status the service kept is not lost with the failed call.
    const auto& inut = kv.WebServices().Inutilizacao();
    TRespostaPendente r;
    r.CStat = inut.cStat;
    r.Texto = (inut.xMotivo.trimmed() + QLatin1Char(' ') + falha.trimmed()).trimmed();
    return r;
}

TRespostaPendente TNumeroPendenteDFe::EnviarEvento(nfe::TKvNFe& kv, const TPendenteDFe& p, TKvTipoEvento aTipoEvento,
                                                   const QString& cnpj, const QDateTime& agora,
                                                   const QString& protocolo, const QString& justificativa,
                                                   const std::function<void(nfe::TInfEvento&)>& completar)
{
    // The list belongs to the shared engine object; an event left from an earlier row would join
    // this batch and be taken for Items(0) below.
    kv.EventoNFe().Evento.Clear();
    nfe::TInfEvento& ev = kv.EventoNFe().Evento.New().InfEvento;
    ev.tpEvento = aTipoEvento;
    ev.nSeqEvento = 1;
    ev.chNFe = p.Chave;
    ev.CNPJ = cnpj;
    ev.dhEvento = agora;
    ev.detEvento.nProt = protocolo;
    ev.detEvento.xJust = justificativa;
    // Comes after the common fields, so the callback can also replace them.
    if (completar)
        completar(ev);
    TRespostaPendente r;
    try {
        kv.EnviarEvento(1);
    } catch (const std::exception& e) {
        r.Texto = MensagemDaExcecao(e);
    }
    auto& servico = kv.WebServices().EnvEvento();
    const auto& retornos = servico.EventoRetorno().retEvento;
    const auto& meu = kv.EventoNFe().Evento.Items(0).RetInfEvento;
    // With no returned event, the status of the batch as a whole stands in.
    r.CStat = retornos.Count() > 0 ? retornos.Items(0).RetInfEvento.cStat : servico.cStat;
    // An exception's text takes precedence over SEFAZ's motive, but the status is kept beside it:
    // 135 still counts as registered even if the call raised.
    if (r.Texto.isEmpty())
        r.Texto = retornos.Count() > 0 ? retornos.Items(0).RetInfEvento.xMotivo : servico.xMotivo;
    r.Protocolo = retornos.Count() > 0 ? retornos.Items(0).RetInfEvento.nProt : meu.nProt;
    r.Xml = QString::fromUtf8(meu.XML);
    return r;
}

} // namespace kalvo
