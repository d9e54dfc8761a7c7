/*
 * Keeps the contingency state of a fiscal document's row and finds out whether its authoriser can
 * be reached. The writing methods all pass through GravarLinha, and LerEstado reads the same
 * columns back. ConsultarStatus fills a TStatusAutorizador, which the free functions then classify
 * or describe. Database and request errors are logged and reported in the result instead of being
 * thrown, so callers must look at what comes back.
 */
#include "fiscal/contingencia/uContingenciaDFe.h"

#include "base/Excecoes.h"
#include "dfe/config/KvDFeConfiguracoes.h"
#include "dfe/transport/KvDFe.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/Conexao.h"

#include <QRegularExpression>

namespace kalvo {

namespace {

QString T(const char* s)
{
    return QString::fromLatin1(s);
}

// The transport codes of a request that never got an answer (time-outs, refused or dropped
// connections, name resolution); a TLS handshake or certificate failure has codes of its own.
constexpr int kCodigosSemResposta[] = {12002, 12007, 12029, 12030, 12031, 12152, 10060, 10061};

} // namespace

// One UPDATE of the row. The table and column names come from the kind's description, never
// from input.
bool TContingenciaDFe::GravarLinha(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo, const QString& set,
                                   const QString& acao, const std::function<void(db::Consulta&)>& params)
{
    // Read before the update: a transaction already active belongs to the caller, who then also
    // decides on commit and rollback. Only one that was not active is ended here.
    const bool propria = !tr.ativa();
    try {
        db::EmUmNivel(tr, [&] {
            db::Consulta q(tr, T("UPDATE ") + t.Tabela + T(" ") + set + T(" WHERE CODIGO = :C"));
            if (params)
                params(q);
            q.param(T("C"), aCodigo);
            q.executar();
        });
        if (propria)
            tr.commit();
        // True means that the UPDATE ran without error, not that a row with this code existed.
        return true;
    } catch (const std::exception& e) {
        if (propria && tr.ativa()) {
            try {
                // A failing rollback gets its own catch, so that the first error is still logged
                // and false returned.
                tr.rollback();
            } catch (const std::exception& r) {
                LogErro(t.Modulo, T("contingencia: rollback"), MensagemDaExcecao(r));
            }
        }
        LogErro(t.Modulo, T("contingencia: ") + acao, MensagemDaExcecao(e));
        return false;
    }
}

bool EhFalhaDeRedeDFe(const QString& erro)
{
    // The web service's own class for a request that timed out.
    if (erro.contains(T("Connection Time Out")))
        return true;
    // From "Erro Interno: 12029" the number 12029 is taken and found in the list, so the result is
    // true. A number outside the list, or one too large for an int, which toInt turns into 0,
    // gives false.
    static const QRegularExpression linha(T("Erro Interno:\\s*(\\d+)"));
    const auto m = linha.match(erro);
    if (!m.hasMatch())
        return false;
    const int codigo = m.captured(1).toInt();
    for (int c : kCodigosSemResposta)
        if (c == codigo)
            return true;
    return false;
}

bool AutorizadorEmOperacao(const TStatusAutorizador& s)
{
    // This is not the opposite of AutorizadorIndisponivel: an answer with a code in neither test,
    // such as 200, makes both false.
    return s.CStat == 107;
}

bool AutorizadorIndisponivel(const TStatusAutorizador& s)
{
    switch (s.CStat) {
    case 108:
    case 109:
    case 113:
    case 114:
        return true;
    default:
        break;
    }
    // Without an answer only a network failure counts as unavailable; any other error, such as one
    // about a certificate, gives false. Once there was an answer, its code alone decides and Erro
    // is ignored.
    return !s.Respondeu && EhFalhaDeRedeDFe(s.Erro);
}

QString DescreverStatusAutorizador(const TStatusAutorizador& s)
{
    if (s.Respondeu)
        return QString::number(s.CStat) + T(" - ") + s.XMotivo.trimmed();
    const QString erro = s.Erro.trimmed();
    // The error text is cut to 200 characters; the reason of a real answer is not.
    return erro.isEmpty() ? T("sem resposta") : T("sem resposta: ") + erro.left(200);
}

TEstadoContingenciaDFe TContingenciaDFe::LerEstado(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo)
{
    TEstadoContingenciaDFe e;
    try {
        // The reason's column has a different name from table to table, so it is read under one
        // alias.
        db::Consulta q(tr, T("SELECT DH_CONTINGENCIA, ") + t.ColMotivo
                               + T(" AS MOTIVO, ENVIO_SEM_RESPOSTA, CONT_RECUSA FROM ") + t.Tabela
                               + T(" WHERE CODIGO = :C"));
        q.param(T("C"), aCodigo);
        q.executar();
        if (!q.eof()) {
            const auto& dh = q.campo(T("DH_CONTINGENCIA"));
            const auto& sem = q.campo(T("ENVIO_SEM_RESPOSTA"));
            const auto& rec = q.campo(T("CONT_RECUSA"));
            e.DhContingencia = dh.nulo() ? QDateTime() : dh.comoDataHora();
            e.Motivo = q.campo(T("MOTIVO")).comoTexto().trimmed();
            e.EnvioSemResposta = sem.nulo() ? QDateTime() : sem.comoDataHora();
            // A null column reads as 0, which therefore stands for no refusal recorded.
            e.UltimaRecusa = rec.nulo() ? 0 : int(rec.comoInteiro());
        }
        // Also set when no row was found; the other fields then keep their defaults. Lido tells a
        // failed read from a row without contingency.
        e.Lido = true;
    } catch (const std::exception& x) {
        // Drops whatever was filled in before the error, so that half a state is never returned.
        e = TEstadoContingenciaDFe();
        LogErro(t.Modulo, T("contingencia: estado ilegivel"), MensagemDaExcecao(x));
    }
    return e;
}

bool TContingenciaDFe::GravarInicio(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo, const QString& aMotivo,
                                    const QDateTime& aDhCont)
{
    return GravarLinha(tr, t, aCodigo, T("SET DH_CONTINGENCIA = :DH, ") + t.ColMotivo + T(" = :M"),
                       T("gravar o inicio"), [&](db::Consulta& q) {
                           // An invalid date is passed as an empty value instead of a date.
                           q.param(T("DH"), aDhCont.isValid() ? QVariant(aDhCont) : QVariant());
                           q.param(T("M"), NormalizarMotivoContingencia(aMotivo));
                       });
}

bool TContingenciaDFe::MarcarEnvioSemResposta(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo)
{
    // The time comes from the database server, not from this machine's clock.
    return GravarLinha(tr, t, aCodigo, T("SET ENVIO_SEM_RESPOSTA = LOCALTIMESTAMP"), T("marcar o envio sem resposta"),
                       {});
}

bool TContingenciaDFe::MarcarRecusa(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo, int aCStat)
{
    // A refusal is an answer, so the mark of the unanswered send goes in the same UPDATE and the
    // two columns cannot disagree halfway.
    return GravarLinha(tr, t, aCodigo, T("SET CONT_RECUSA = :S, ENVIO_SEM_RESPOSTA = NULL"), T("marcar a recusa"),
                       [&](db::Consulta& q) { q.param(T("S"), aCStat); });
}

bool TContingenciaDFe::LimparPendencias(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo)
{
    // The start and the reason of the contingency stay as they are; only the two marks are
    // emptied.
    return GravarLinha(tr, t, aCodigo, T("SET ENVIO_SEM_RESPOSTA = NULL, CONT_RECUSA = NULL"),
                       T("limpar as pendencias"), {});
}

TStatusAutorizador TContingenciaDFe::ConsultarStatus(TKvDFe* engine, TDocumentoFiscal doc, TKvTipoEmissao modo,
                                                     const TChamadaStatus& chamada)
{
    TStatusAutorizador s;
    s.Forma = modo;
    // Without an engine or a call nothing is sent or logged, and the result carries just the mode
    // asked for.
    if (!engine || !chamada)
        return s;
    const QString area = doc == TDocumentoFiscal::dfNFe   ? T("NFe")
                         : doc == TDocumentoFiscal::dfCTe ? T("CTe")
                                                          : T("MDFe");
    const QString sigla = SiglaTipoEmissao(doc, modo);
    auto& geral = engine->Configuracoes().Geral();
    const TKvTipoEmissao antes = geral.FormaEmissao;
    // The request goes to the authoriser of the mode asked; the engine's own mode comes back
    // whatever happens.
    geral.FormaEmissao = modo;
    LogPasso(area, T("status do autorizador"), sigla + T(" | UF ") + engine->Configuracoes().WebServices().UF());
    try {
        // The callback fills code and reason by reference. Both handlers below swallow what it
        // throws, so control always reaches the line that puts the former mode back.
        chamada(*engine, s.CStat, s.XMotivo);
    } catch (const std::exception& e) {
        s.Erro = MensagemDaExcecao(e);
    } catch (...) {
        s.Erro = T("falha desconhecida");
    }
    engine->Configuracoes().Geral().FormaEmissao = antes;
    // A code other than 0 is what counts as an answer, even if the call threw after setting it.
    s.Respondeu = s.CStat != 0;
    if (AutorizadorEmOperacao(s))
        LogInfo(area, T("autorizador em operacao"), sigla + T(" | ") + DescreverStatusAutorizador(s));
    else
        LogAviso(area, T("autorizador fora de operacao"), sigla + T(" | ") + DescreverStatusAutorizador(s));
    return s;
}

void TContingenciaDFe::DefinirFormaEmissao(TKvDFe* engine, TDocumentoFiscal doc, TKvTipoEmissao modo)
{
    if (!engine)
        return;
    // The engine's mode is overwritten either way: one that ModoSVCValido rejects for this
    // document becomes teNormal and does not leave the former mode in force.
    engine->Configuracoes().Geral().FormaEmissao = ModoSVCValido(doc, modo) ? modo : TKvTipoEmissao::teNormal;
}

} // namespace kalvo
