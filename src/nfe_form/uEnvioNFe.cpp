/*
 * Takes a note from the editor to SEFAZ and records what came back. A transmission checks the
 * company and the sale, lets the operator choose the emission form, spreads the header over the
 * items, assembles the XML, stores key and XML, and only then sends. The answer is sorted into
 * authorised, final refusal, correctable rejection or no answer, and the first two are written to
 * the note's row. The steps share the editor's header dataset, which is reopened after each
 * successful write, and the component's list, whose first note is the one being sent. Dialogs are
 * optional hooks, and every end of a transmission restores the normal emission form.
 */
#include "nfe_form/uEnvioNFeInterno.h"

#include "base/Excecoes.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "fiscal/contingencia/uContingenciaNFe.h"
#include "fiscal/uDocumentoFiscalDaVenda.h"
#include "fiscal/uDmNFe.h"
#include "fiscal/uTradutorRetornoSEFAZ.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeConsulta.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetRecepcao.h"
#include "nfe/services/KvNFeWebServices.h"
#include "nfe_form/uConfigurarNFe.h"
#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uEmailDaNota.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvDFeDANFeReport.h"

#include <QSet>

namespace kalvo {

namespace {

const QString kNFe = QStringLiteral("NFe");
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// This is the editor's own dataset, not a copy, so reopening it here also refreshes the editor.
db::ConsultaDados& TEnvioNFe::Impl::venda() const
{
    return editor.qryVenda();
}

// Closed or empty dataset, unknown column and null all read as an empty string; numeric callers
// then get zero.
QString TEnvioNFe::Impl::campo(const char* c) const
{
    const auto& q = venda();
    const db::Campo* f = q.ativo() && !q.vazio() ? q.acharCampo(QLatin1String(c)) : nullptr;
    return f && !f->nulo() ? f->comoTexto() : QString();
}

void TEnvioNFe::Impl::aviso(const QString& t, const QString& x, const QString& r) const
{
    if (g.MostrarAviso)
        g.MostrarAviso(t, x, r);
}

void TEnvioNFe::Impl::sucesso(const QString& t, const QString& x, const QString& r) const
{
    if (g.MostrarSucesso)
        g.MostrarSucesso(t, x, r);
}

void TEnvioNFe::Impl::info(const QString& t, const QString& x, const QString& r) const
{
    if (g.MostrarInfo)
        g.MostrarInfo(t, x, r);
}

void TEnvioNFe::Impl::erro(const QString& t, const QString& x, const QStringList& detalhes) const
{
    if (g.MostrarErro)
        g.MostrarErro(t, x, detalhes);
}

bool TEnvioNFe::Impl::confirmar(const QString& t, const QString& x, const QString& nao, const QString& sim) const
{
    // Without a dialog bound the answer is no, so nothing is sent unasked.
    return g.Confirmar && g.Confirmar(t, x, nao, sim);
}

void TEnvioNFe::Impl::fechar() const
{
    if (g.FecharFormulario)
        g.FecharFormulario();
}

// True when the sale has no other fiscal document in the way of this note. An earlier note of the
// sale left without an answer is settled first, because its outcome can change the verdict.
bool TEnvioNFe::Impl::documentoUnicoDaVenda(const std::function<QDateTime()>& agora)
{
    const qint64 vendaDaNota = campo("FKVENDA").toLongLong();
    // A note that did not come from a sale has nothing to compete with.
    if (vendaDaNota <= 0)
        return true;
    db::Transacao& tr = dados.Transacao();
    const auto& emp = dados.qryEmpresa();
    const db::Campo* cnpj = emp.ativo() && !emp.vazio() ? emp.acharCampo(T("CNPJ")) : nullptr;
    const QString resumo =
        ResolverNFeSemRespostaDaVenda(tr, kv, cnpj ? cnpj->comoTexto() : QString(), vendaDaNota, codigo(), agora);
    if (!resumo.isEmpty())
        info(T("NF-e anterior desta venda"),
             T("Antes de enviar a NF-e ") + numero()
                 + T(", o sistema regularizou na Sefaz a NF-e desta venda que tinha ficado sem resposta:\r\n\r\n")
                 + resumo);
    // The sale's documents are read after the settlement above, so they reflect its result.
    const QString recusa = RecusaDaNFe(DocumentosFiscaisDaVenda(tr, vendaDaNota), codigo());
    if (recusa.isEmpty())
        return true;
    LogAviso(kNFe, T("transmissao barrada: a venda tem outro documento fiscal"),
             T("nota ") + numero() + T(" | venda ") + QString::number(vendaDaNota) + T(" | ") + recusa);
    aviso(T("Atenção"), recusa);
    return false;
}

namespace {

// One UPDATE of the note's row in a level of its own; `recusar`, run first in that level, may
// refuse it (its text is returned and nothing is written).
QString GravarNaNota(TDados& dados, qint64 codigo, const QString& set, const std::function<void(db::Consulta&)>& params,
                     const std::function<QString(db::Transacao&)>& recusar)
{
    db::Transacao& tr = dados.Transacao();
    // Only a transaction that was not active on entry is committed or rolled back here; inside a
    // caller's transaction that decision stays with the caller.
    const bool propria = !tr.ativa();
    QString recusa;
    try {
        db::EmUmNivel(tr, [&] {
            // Leaving the level here skips the UPDATE, and the refusal text goes back to the
            // caller.
            if (recusar && !(recusa = recusar(tr)).isEmpty())
                return;
            // The text in set becomes part of the statement, so values go through params. The
            // parameter C is taken by the row's code.
            db::Consulta q(tr, T("UPDATE NFE_MASTER SET ") + set + T(" WHERE CODIGO = :C"));
            params(q);
            q.param(T("C"), codigo);
            q.executar();
        });
        if (propria)
            tr.commit();
    } catch (...) {
        // An outer transaction is left for its owner to undo; the exception goes on either way.
        if (propria && tr.ativa())
            tr.rollback();
        throw;
    }
    return recusa;
}

} // namespace

// The same write without a refusal step, for callers that hold no Impl. It does not reopen the
// editor's dataset.
void GravarNaNotaNFe(TDados& dados, qint64 codigo, const QString& set, const std::function<void(db::Consulta&)>& params)
{
    GravarNaNota(dados, codigo, set, params, {});
}

// Writes and reopens, so the next campo() reads the new values and not the row as it was before.
void TEnvioNFe::Impl::gravar(const QString& set, const std::function<void(db::Consulta&)>& params)
{
    GravarNaNotaNFe(dados, codigo(), set, params);
    reabrir();
}

// The check runs under the sale's lock in the same level as the UPDATE, so no other document can
// slip in between them. False means refused, with the operator told and nothing written.
bool TEnvioNFe::Impl::gravarSobTravaDaVenda(const QString& set, const std::function<void(db::Consulta&)>& params)
{
    const qint64 vendaDaNota = campo("FKVENDA").toLongLong();
    const QString recusa =
        GravarNaNota(dados, codigo(), set, params, [&](db::Transacao& tr) {
            // A note without a sale has no lock to take and is never refused here.
            return vendaDaNota > 0 ? RecusaDaNFeSobTrava(tr, vendaDaNota, codigo()) : QString();
        });
    if (!recusa.isEmpty()) {
        aviso(T("Atenção"), recusa);
        return false;
    }
    reabrir();
    return true;
}

// The dataset keeps its parameters, so closing and opening fetches the same note again.
void TEnvioNFe::Impl::reabrir()
{
    auto& q = venda();
    q.fechar();
    q.abrir();
}

// The one write shared by the authorised and the denied note. Emission and exit hours get the same
// time, and only when horas is true; otherwise the stored ones stay.
void TEnvioNFe::Impl::gravarFinal(const QString& chave, const QString& xml, const QString& protocolo,
                                  const QString& situacao, bool horas, const QDateTime& agora)
{
    gravar(T("CHAVE = :K, XML = :X, PROTOCOLO = :P, FLAG = 'N', SITUACAO = :S")
               + (horas ? T(", HORA_EMISSAO = :H, HORA_SAIDA = :H") : QString()),
           [&](db::Consulta& q) {
               // The key is cut to the 44 digits of an access key.
               q.param(T("K"), chave.left(44)).param(T("X"), xml).param(T("P"), protocolo).param(T("S"), situacao);
               if (horas)
                   q.param(T("H"), agora.time());
           });
}

// Empty when no note is loaded, so callers may ask before assembling one.
QString TEnvioNFe::Impl::chaveDaNota() const
{
    if (kv.NotasFiscais().Count() == 0)
        return {};
    return kv.NotasFiscais().Items(0).NumID();
}

QString TEnvioNFe::Impl::xmlDaNota() const
{
    if (kv.NotasFiscais().Count() == 0)
        return {};
    const auto& n = kv.NotasFiscais().Items(0);
    // The signed XML is preferred; before signing there is just the one assembled.
    return n.XMLAssinadoAtual().isEmpty() ? n.XMLOriginal() : n.XMLAssinadoAtual();
}

namespace {

// Turns a change of the component's status into the wait pop-up: idle hides it, a status with a
// text shows that text, and any other one just lets the interface process its messages.
void MostrarStatusNFe(TEnvioNFe::Impl& i)
{
    const auto status = i.kv.Status();
    if (status == nfe::TStatusKvNFe::stIdle) {
        if (i.g.EsconderEspera)
            i.g.EsconderEspera();
        return;
    }
    const QString texto = TextoDoStatusNFe(int(status));
    if (!texto.isEmpty() && i.g.MostrarEspera)
        i.g.MostrarEspera(texto);
    else if (i.g.ProcessarMensagens)
        i.g.ProcessarMensagens();
}

} // namespace

TEnvioNFe::TEnvioNFe(TEditorNFe& editor, TDados& dados, nfe::TKvNFe& kv, TDialogosEnvioNFe dialogos)
    : d(std::make_shared<Impl>(Impl{editor, dados, kv, std::move(dialogos)}))
{
    // Each stage of the component shows in the wait pop-up while this send lives.
    std::weak_ptr<Impl> w = d;
    // The handler holds a weak reference: it does not keep this object's data alive, and a call
    // that comes after they are gone does nothing.
    kv.OnStatusChange = [w] {
        if (auto i = w.lock())
            MostrarStatusNFe(*i);
    };
}

TEnvioNFe::~TEnvioNFe()
{
    // The component is only referenced here, so it must not keep a handler that belongs to a
    // finished send.
    d->kv.OnStatusChange = nullptr;
}

void TEnvioNFe::ConfigurarNFe()
{
    kalvo::ConfigurarNFe(d->dados, d->kv, d->kv.DANFE(),
                         [this](const QString& t, const QString& x) { d->aviso(t, x); });
}

void TEnvioNFe::KvNFeStatusChange()
{
    MostrarStatusNFe(*d);
}

// An exception may carry just a piece of the validation text. When that piece is found in a loaded
// note's full text, the full text is returned; otherwise the exception's own message is.
QString TEnvioNFe::MensagemDaFalha(const std::exception& e) const
{
    const QString msg = MensagemDaExcecao(e);
    const QString procurado = msg.trimmed();
    for (int i = 0; i < d->kv.NotasFiscais().Count(); ++i) {
        const QString completo = d->kv.NotasFiscais().Items(i).ErroValidacaoCompleto.trimmed();
        if (!procurado.isEmpty() && !completo.isEmpty() && completo.contains(procurado))
            return completo;
    }
    return msg;
}

// Shows one answer of SEFAZ in words. A text is translated when given, as after a failure without
// a code; otherwise the code and its reason are. The severity picks the dialog.
void TEnvioNFe::MostrarRetornoSefaz(int CStat, const QString& XMotivo, const QString& Texto)
{
    const TMensagemSEFAZ m = !Texto.isEmpty() ? TraduzirRetornoSEFAZ(Texto) : TraduzirCStat(CStat, XMotivo);
    QString corpo = m.Descricao;
    // Long texts are cut at 700 characters and point to the log.
    if (corpo.size() > 700)
        corpo = corpo.left(700) + T("...") + T("\r\n") + T("Mensagem completa em ") + ArquivoDoLog(kNFe);
    // The other dialogs receive the suggestion as a separate text; the error dialog is called
    // without one, so it goes into the body.
    if (m.Severidade == svErro && !m.AcaoSugerida.isEmpty())
        corpo += T("\r\n") + m.AcaoSugerida;
    // The original wording is added unless the translation already contains it, so it does not
    // appear twice.
    if (CStat != 0 && !XMotivo.trimmed().isEmpty() && !m.Descricao.contains(XMotivo))
        corpo += T("\r\n") + T("Texto da Sefaz (") + QString::number(CStat) + T("): ") + XMotivo;
    // Adds a line with the facts that rejections often turn on, such as: SP para RJ
    // (interestadual) - CFOP 6102 - cliente contribuinte - consumidor final: nao. A CFOP used by
    // several items is listed once.
    if (d->kv.NotasFiscais().Count() > 0) {
        const nfe::TNFe& n = d->kv.NotasFiscais().Items(0).NFe();
        QStringList cfops;
        for (int i = 0; i < n.Det.Count(); ++i) {
            const QString c = n.Det.Items(i).Prod.CFOP.trimmed();
            if (!c.isEmpty() && !cfops.contains(c))
                cfops << c;
        }
        QString linha = n.Emit.EnderEmit.UF + T(" para ") + n.Dest.EnderDest.UF + T(" (")
                        + (n.Ide.idDest == nfe::TDestinoOperacao::doInterna ? T("interna") : T("interestadual"))
                        + T(")");
        if (!cfops.isEmpty())
            linha += T(" - CFOP ") + cfops.join(T(", "));
        linha += T(" - cliente ")
                 + (n.Dest.indIEDest == TindIEDest::inContribuinte ? T("contribuinte")
                    : n.Dest.indIEDest == TindIEDest::inIsento     ? T("isento de IE")
                                                                   : T("nao contribuinte"))
                 + T(" - consumidor final: ")
                 + (n.Ide.indFinal == nfe::TConsumidorFinal::cfConsumidorFinal ? T("sim") : T("nao"));
        corpo += T("\r\n") + linha;
    }
    switch (m.Severidade) {
    case svSucesso:
        d->sucesso(m.Titulo, corpo, m.AcaoSugerida);
        break;
    case svAlerta:
        d->aviso(m.Titulo, corpo, m.AcaoSugerida);
        break;
    case svInfo:
        d->info(m.Titulo, corpo, m.AcaoSugerida);
        break;
    case svErro:
        d->erro(m.Titulo, corpo);
        break;
    }
}

// Asks SEFAZ for the key of the loaded note when the send left doubt, and stores the note if it
// turns out to be authorised. False means not recovered; FConsultaSemResposta then tells whether
// the query itself got an answer.
bool TEnvioNFe::RecuperarPelaConsulta()
{
    // Starts as unanswered and is lowered only after the query returns, so every early exit before
    // that keeps it true.
    FConsultaSemResposta = true;
    if (d->kv.NotasFiscais().Count() == 0)
        return false;
    const QString chave = d->chaveDaNota();
    LogPasso(kNFe, T("consultando a chave na Sefaz"), chave);
    auto& c = d->kv.WebServices().Consulta();
    try {
        // The note stays loaded: the query of a key given would clear the list.
        c.SetNFeChave(chave);
        c.Executar();
    } catch (const std::exception& e) {
        LogAviso(kNFe, T("consulta de recuperacao tambem falhou"), MensagemDaExcecao(e));
        return false;
    }
    FConsultaSemResposta = false;
    if (!CStatAutorizado(c.cStat)) {
        LogInfo(kNFe, T("consulta de recuperacao sem autorizacao"),
                T("cStat=") + QString::number(c.cStat) + T(" ") + c.XMotivo);
        return false;
    }
    const QDateTime agora = Agora ? Agora() : QDateTime::currentDateTime();
    auto& nota = d->kv.NotasFiscais().Items(0);
    nota.GravarXML();
    // The protocol in the note's own record comes first; the general field of the query is the
    // fallback.
    const QString protocolo = c.protNFe().nProt.isEmpty() ? c.Protocolo : c.protNFe().nProt;
    const QString chDFe = c.protNFe().chDFe.isEmpty() ? chave : c.protNFe().chDFe;
    // The protocol is stored before the follow-up steps, so it is on the row even if they stop.
    d->gravarFinal(chDFe, d->xmlDaNota(), protocolo, T("2"), true, agora);
    GravarAutorizada();
    Num_nfe = d->numero();
    LogInfo(kNFe, T("nota recuperada pela consulta"), T("protocolo=") + protocolo);
    d->sucesso(T("Nota transmitida"),
               T("O envio caiu no meio do caminho, mas a consulta confirmou: a NF-e foi autorizada pela Sefaz."),
               T("Protocolo gravado -- nada precisa ser reenviado."));
    return true;
}

// Stores the authorised note and does what follows it: clears its pending entries, makes the DANFE
// PDF and sends the e-mail when the company wants it. FAutorizadaGravada tells the caller whether
// this went through.
void TEnvioNFe::GravarAutorizada()
{
    FAutorizadaGravada = false;
    // Read before the write below changes SITUACAO to 2.
    const bool eraContingencia = d->campo("SITUACAO").trimmed() == QLatin1String("7");
    int cStat = 0;
    QString xMotivo, protocolo;
    if (d->kv.NotasFiscais().Count() > 0) {
        const auto& proc = d->kv.NotasFiscais().Items(0).NFe().procNFe;
        // The status in the note's own protocol is preferred; the send's answer serves when the
        // note has none.
        if (proc.cStat != 0) {
            cStat = proc.cStat;
            xMotivo = proc.xMotivo;
            protocolo = proc.nProt;
        } else {
            const auto& envio = d->kv.WebServices().Enviar();
            cStat = envio.cStat;
            xMotivo = envio.xMotivo;
            protocolo = envio.Protocolo;
            if (cStat == 0)
                xMotivo = T("Erro ao obter status");
        }
    }
    // Codes 100 and 150, the latter being authorised late, are the ones accepted. Anything else is
    // shown and leaves the row untouched.
    if (cStat != 100 && cStat != 150) {
        d->aviso(T("Atenção"), T("Nota não foi autorizada!\r\ncStat: ") + QString::number(cStat) + T("\r\n")
                                   + T("Motivo: ") + xMotivo);
        return;
    }
    const QDateTime agora = Agora ? Agora() : QDateTime::currentDateTime();
    try {
        auto& nota = d->kv.NotasFiscais().Items(0);
        nota.GravarXML();
        // A note issued in contingency keeps the hours it already has.
        d->gravarFinal(d->chaveDaNota(), d->xmlDaNota(), protocolo, T("2"), !eraContingencia, agora);
        TContingenciaNFe::LimparPendencias(d->dados.Transacao(), d->codigo());
        // Set before the PDF, whose failure is handled on its own: the note is authorised whether
        // or not it prints.
        FAutorizadaGravada = true;
        if (auto* danfe = d->kv.DANFE()) {
            try {
                danfe->Protocolo.clear();
                // A print of this form may have left the DANFE on the other PDF folder.
                const auto& qc = d->dados.qryConfig();
                const db::Campo* pasta = qc.ativo() && !qc.vazio() ? qc.acharCampo(T("PATHPDF_NFE")) : nullptr;
                danfe->SetPathPDF(TModoLocal::PastaDePDFSemServidor(
                    pasta && !pasta->nulo() ? pasta->comoTexto().trimmed() : QString()));
                d->kv.NotasFiscais().ImprimirPDF();
            } catch (const std::exception& e) {
                LogErro(kNFe, T("DANFE em PDF da nota autorizada nao gerado"),
                        T("numero ") + d->numero() + T(" | ") + NomeDaClasse(e) + T(": ") + MensagemDaExcecao(e));
                d->aviso(
                    T("DANFE não gerado"),
                    T("A NF-e número ") + d->numero() + T(" foi autorizada e ")
                        + T("está gravada, mas o PDF do DANFE não foi gerado.") + T("\r\n\r\n") + MensagemDaExcecao(e),
                    T("Confira a impressora padrão do sistema e imprima o DANFE pela lista de NF-e (F7 · Imprimir)."));
            }
        }
        const auto& emp = d->dados.qryEmpresa();
        const db::Campo* envia = emp.ativo() && !emp.vazio() ? emp.acharCampo(T("ENVIAR_EMAIL_NFE")) : nullptr;
        if (envia && !envia->nulo() && envia->comoTexto().trimmed() == QLatin1String("S")) {
            // The hook replaces the standard e-mail route; it does not run in addition to it.
            if (d->g.EnviarEmail)
                d->g.EnviarEmail();
            else
                EnviarEmailDaNota(d->editor);
        }
        if (cStat == 100)
            d->sucesso(T("Pronto"), T("Nota Transmitida com sucesso!"));
        else
            d->sucesso(T("Pronto"), T("Nota Transmitida com sucesso!\r\nATENÇÃO: Autorizada fora do prazo de 7 dias "
                                      "(cStat 150)\r\nProtocolo: ")
                                        + protocolo);
    } catch (const std::exception& e) {
        // Lowered even if it had been raised, so a failure in any step not handled above is
        // reported to EnviarNFe as not stored.
        FAutorizadaGravada = false;
        d->erro(T("Falha"), T("Erro ao processar nota transmitida: ") + MensagemDaExcecao(e));
        try {
            // The operator has already seen the first error, so one raised by the rollback is
            // dropped.
            d->dados.Transacao().rollback();
        } catch (...) {
        }
    }
}

namespace {

// The protocol of a denial: the note's own, else asked of SEFAZ.
QString ProtocoloDaDenegacao(nfe::TKvNFe& kv, const QString& chave)
{
    // An empty result means the query failed or did not confirm the denial. Both cases are logged
    // and the denial is recorded without a protocol.
    LogPasso(kNFe, T("consultando o protocolo da denegacao"));
    try {
        auto& c = kv.WebServices().Consulta();
        c.SetNFeChave(chave);
        c.Executar();
        if (CStatDenegado(c.cStat))
            return c.protNFe().nProt.isEmpty() ? c.Protocolo : c.protNFe().nProt;
        LogAviso(kNFe, T("consulta da denegada sem protocolo"),
                 T("cStat=") + QString::number(c.cStat) + T(" ") + c.XMotivo);
    } catch (const std::exception& e) {
        LogAviso(kNFe, T("consulta do protocolo da denegacao falhou"), MensagemDaExcecao(e));
    }
    return {};
}

} // namespace

// Handles two outcomes that sending again cannot change. A denial is stored with SITUACAO 6; a
// duplicate is first checked for being this very note, and becomes SITUACAO 4 if it is not
// recovered.
void TEnvioNFe::TratarRecusaDefinitiva(int CStat, const QString& XMotivo)
{
    LogAviso(kNFe, T("recusa definitiva da Sefaz"), T("cStat=") + QString::number(CStat) + T(" ") + XMotivo);
    const QDateTime agora = Agora ? Agora() : QDateTime::currentDateTime();
    if (CStatDenegado(CStat)) {
        MostrarRetornoSefaz(CStat, XMotivo, {});
        QString protocolo =
            d->kv.NotasFiscais().Count() > 0 ? d->kv.NotasFiscais().Items(0).NFe().procNFe.nProt : QString();
        // The protocol that came with the answer saves a second request; SEFAZ is asked only when
        // it is missing.
        if (protocolo.isEmpty())
            protocolo = ProtocoloDaDenegacao(d->kv, d->chaveDaNota());
        if (d->kv.NotasFiscais().Count() > 0)
            d->kv.NotasFiscais().Items(0).GravarXML();
        d->gravarFinal(d->chaveDaNota(), d->xmlDaNota(), protocolo, T("6"), true, agora);
        LogInfo(kNFe, T("nota marcada como DENEGADA"), T("numero=") + d->numero() + T(" protocolo=") + protocolo);
        // The form closes after the row is final.
        d->fechar();
        return;
    }
    // A duplicate can be this same note, authorised by an earlier send whose answer was lost. The
    // query settles that before the row is marked.
    if (RecuperarPelaConsulta())
        return;
    // Marked before the attempt for 613 below, so the note stays as a duplicate if that attempt
    // fails.
    d->gravar(T("SITUACAO = '4', HORA_EMISSAO = :H, HORA_SAIDA = :H"),
              [&](db::Consulta& q) { q.param(T("H"), agora.time()); });
    LogInfo(kNFe, T("nota marcada como DUPLICIDADE"),
            T("numero=") + d->numero() + T(" cStat=") + QString::number(CStat));
    if (CStat == 613) {
        // The key differs only by the access code: the note SEFAZ holds is ours, fetched again.
        try {
            d->kv.NotasFiscais().Clear();
            // The list is rebuilt from the XML stored on the row, and the key to query is taken
            // from it.
            d->kv.NotasFiscais().LoadFromString(d->campo("XML"));
            auto& c = d->kv.WebServices().Consulta();
            c.SetNFeChave(d->chaveDaNota());
            c.Executar();
            if (CStatAutorizado(c.cStat)) {
                const QString protocolo = c.protNFe().nProt.isEmpty() ? c.Protocolo : c.protNFe().nProt;
                // A confirmed authorisation replaces the duplicate mark just written.
                d->gravar(T("CHAVE = :K, PROTOCOLO = :P, XML = :X, SITUACAO = '2', FLAG = 'N'"), [&](db::Consulta& q) {
                    q.param(T("K"), d->chaveDaNota().left(44)).param(T("P"), protocolo).param(T("X"), d->xmlDaNota());
                });
                d->kv.NotasFiscais().GravarXML();
            } else {
                d->aviso(T("Atenção"), T("Status:\r") + QString::number(c.cStat) + T("-") + c.XMotivo);
            }
        } catch (const std::exception& e) {
            LogErro(kNFe, T("recuperar NF-e pela consulta"), NomeDaClasse(e) + T(": ") + MensagemDaExcecao(e));
        }
        return;
    }
    // For the other duplicates the number is held under another key, so the operator is sent to a
    // new note.
    d->aviso(T("Duplicidade na Sefaz"), XMotivo,
             T("A nota fica como DUPLICIDADE e não pode ser retransmitida: a Sefaz já tem este número com outra "
               "chave. Emita uma nova NF-e -- ela nasce no número seguinte."));
    d->fechar();
}

// Records a state SEFAZ already has: 101 becomes SITUACAO 3, cancelled, and the other code handled
// by the callers, 563, becomes SITUACAO 5, voided.
void TEnvioNFe::MarcarCanceladaOuInutilizada(int CStat, const QString& XMotivo)
{
    // Failure of this query is logged and does not stop the mark, because the answer to the send
    // already says the note is cancelled.
    if (CStat == 101)
        try {
            auto& cq = d->kv.WebServices().Consulta();
            cq.SetNFeChave(d->chaveDaNota());
            cq.Executar();
        } catch (const std::exception& e) {
            LogAviso(kNFe, T("consulta da nota cancelada falhou"), MensagemDaExcecao(e));
        }
    d->gravar(CStat == 101 ? T("SITUACAO = '3'") : T("SITUACAO = '5'"), [](db::Consulta&) {});
    d->aviso(T("Atenção"), XMotivo);
    d->fechar();
}

// Sends and classifies the answer. Returns 0 for authorised, 1 for a final outcome already
// recorded, 2 for a rejection shown to the operator and 3 when the outcome could not be settled or
// stored. CStat is filled on a rejection and on an authorisation that could not be stored.
int TEnvioNFe::EnviarNFe(int& CStat)
{
    CStat = 0;
    FAutorizadaGravada = false;
    auto& ws = d->kv.WebServices();
    try {
        LogPasso(kNFe, T("enviar a Sefaz"), T("lote=") + d->campo("CODIGO") + T(" sincrono=S"));
        d->kv.Enviar(d->campo("CODIGO").toLongLong(), false, true, false);
        // The return of the batch speaks first; the answer to the send itself is used when there
        // is none. Code and reason are picked by the same test so that they match.
        const int c = ws.Retorno().cStat != 0 ? ws.Retorno().cStat : ws.Enviar().cStat;
        const QString x = ws.Retorno().cStat != 0 ? ws.Retorno().xMotivo : ws.Enviar().xMotivo;
        LogInfo(kNFe, T("retorno Sefaz"),
                T("cStat=") + QString::number(ws.Retorno().cStat) + T(" ") + ws.Retorno().xMotivo + T(" | envio cStat=")
                    + QString::number(ws.Enviar().cStat) + T(" ") + ws.Enviar().xMotivo);
        // The note's own status outranks the batch's: with 104 for the batch processed and 100 for
        // the note, the result is 100.
        const int proc = d->kv.NotasFiscais().Count() > 0 ? d->kv.NotasFiscais().Items(0).NFe().procNFe.cStat : 0;
        const int resposta = proc != 0 ? proc : c;
        if (CStatAutorizado(resposta)) {
            GravarAutorizada();
            if (FAutorizadaGravada)
                return 0;
            // Authorised at SEFAZ but not stored here. It is marked like a send without an answer
            // and not as refused, since the note exists there.
            CStat = resposta;
            d->editor.FTransmissaoRecusada = false;
            TContingenciaNFe::MarcarEnvioSemResposta(d->dados.Transacao(), d->codigo());
            return 3;
        }
        if (CStatDenegado(resposta) || CStatDuplicidade(resposta)) {
            TratarRecusaDefinitiva(resposta, x);
            return 1;
        }
        if (resposta == 101 || resposta == 563) {
            MarcarCanceladaOuInutilizada(resposta, x);
            return 1;
        }
        // An answer without a code or a reason proves nothing, so the key is queried. If that does
        // not recover the note, the case continues as a rejection.
        if (resposta == 0 || x.trimmed().isEmpty()) {
            if (RecuperarPelaConsulta())
                return 0;
        }
        // Tells the editor that SEFAZ refused this note, as opposed to not having answered.
        d->editor.FTransmissaoRecusada = true;
        MostrarRetornoSefaz(resposta, x, {});
        CStat = resposta;
        return 2;
    } catch (const std::exception& e) {
        // Worked out before the recovery steps below, while the note's validation text is still
        // loaded.
        const QString texto = MensagemDaFalha(e);
        const int c = ws.Enviar().cStat;
        LogErro(kNFe, T("transmitir NF-e ") + d->numero(),
                T("cStat=") + QString::number(c) + T(" | ") + NomeDaClasse(e) + T(": ") + texto);
        // The component can raise although SEFAZ answered, so the code of the send is examined
        // here just as after a normal return.
        if (CStatDenegado(c) || CStatDuplicidade(c)) {
            TratarRecusaDefinitiva(c, ws.Enviar().xMotivo);
            return 1;
        }
        // The component raises for these too; they are final all the same.
        if (c == 101 || c == 563) {
            MarcarCanceladaOuInutilizada(c, ws.Enviar().xMotivo);
            return 1;
        }
        // Only a request that never got an answer can have been authorised: a certificate or
        // TLS failure on this computer never reached SEFAZ.
        const bool rede = c == 0 && EhFalhaDeRedeDFe(texto);
        // The query runs only for a network failure with no code; for other failures there is
        // nothing to recover.
        if (rede && RecuperarPelaConsulta())
            return 0;
        if (rede) {
            // The outcome is open, so the note is marked as sent without an answer and not as
            // refused.
            d->editor.FTransmissaoRecusada = false;
            TContingenciaNFe::MarcarEnvioSemResposta(d->dados.Transacao(), d->codigo());
            const int consulta = ws.Consulta().cStat;
            LogAviso(kNFe, T("envio sem resposta da Sefaz"),
                     T("numero ") + d->numero() + T(" | consulta ")
                         + (FConsultaSemResposta ? T("tambem sem resposta")
                                                 : T("respondeu cStat=") + QString::number(consulta)));
            // Two different situations: with both requests unanswered the note may be authorised
            // and must not be deleted; with the query answered it is known not to be on record as
            // authorised.
            if (FConsultaSemResposta)
                d->aviso(T("A Sefaz não respondeu"),
                         T("O envio da NF-e número ") + d->numero()
                             + T(" ficou sem resposta, e a consulta da nota também. Ela pode ter sido autorizada: NÃO "
                                 "exclua esta nota.")
                             + T("\r\n\r\n") + texto.left(300),
                         T("Confira a internet deste computador e transmita de novo. Se a nota já tiver sido "
                           "autorizada, o sistema recupera o protocolo sozinho. Se a Sefaz continuar fora do ar, o "
                           "próximo Transmitir oferece a emissão em contingência."));
            else
                d->aviso(T("A NF-e não chegou à Sefaz"),
                         T("O envio da NF-e número ") + d->numero()
                             + T(" ficou sem resposta, e a consulta respondeu que ela não consta como autorizada.")
                             + T("\r\n\r\n") + texto.left(300),
                         T("Confira a internet deste computador e transmita de novo. Se a Sefaz continuar fora do ar, "
                           "o próximo Transmitir oferece a emissão em contingência."));
            return 3;
        }
        d->editor.FTransmissaoRecusada = true;
        // With a code its reason is translated; without one the exception's text is all there is
        // to show.
        if (c != 0)
            MostrarRetornoSefaz(c, ws.Enviar().xMotivo, {});
        else
            MostrarRetornoSefaz(0, {}, texto);
        CStat = c;
        return 2;
    }
}

namespace {

// One run of "F3 · Transmitir": what its steps share.
struct TTransmissao {
    // References to the send and its shared data: this object lives on the stack of
    // cxTransmitirClick and must not outlast it.
    TEnvioNFe& envio;
    TEnvioNFe::Impl& d;
    // A copy taken at the start, so the opening and closing log lines carry the same number even
    // if the note gets another one on the way.
    const QString numero;
    const TInicioPasso inicio;
    QString empresa = {};
    // Stays normal unless the choice in EscolherForma changes it.
    TKvTipoEmissao forma = TKvTipoEmissao::teNormal;
    TOpcoesMontagemNFe opcoes = {};
};

// Every end of the send, however it ends: back to the normal emission, the closing log line and
// the editor free again.
void Restaurar(TTransmissao& t)
{
    TEnvioNFe& envio = t.envio;
    // The contingency data go back to empty along with the form, or the next note would be
    // assembled with this one's reason and time.
    envio.FFormaEmissao = TKvTipoEmissao::teNormal;
    envio.FDhContingencia = QDateTime();
    envio.FMotivoContingencia.clear();
    t.d.kv.Configuracoes().Geral().FormaEmissao = TKvTipoEmissao::teNormal;
    // Reads SITUACAO from the row as reopened by the last write, so the line shows how the note
    // ended.
    LogFim(kNFe, T("transmitir NF-e ") + t.numero, T("situacao=") + t.d.campo("SITUACAO").trimmed(), t.inicio);
    t.d.editor.FOcupado = false;
    if (t.d.g.ProcessarMensagens)
        t.d.g.ProcessarMensagens();
}

void AbrirItensDaNota(TTransmissao& t)
{
    // Reopened for this note's code, so the steps that walk the items see the stored rows.
    auto& itens = t.d.editor.qryItem();
    itens.fechar();
    itens.param(T("CODIGO"), t.d.codigo());
    itens.abrir();
    // From here the editor counts as busy; Restaurar releases it on the normal end and in both
    // handlers.
    t.d.editor.FOcupado = true;
}

// The company's NF-e parameters; false, the operator told, when it has none.
bool AbrirParametrosDaEmpresa(TTransmissao& t)
{
    t.empresa = t.d.campo("FKEMPRESA");
    const QString& empresa = t.empresa;
    auto& qc = t.d.dados.qryConfig();
    // The parameters are those of the company on the note, read again at each send.
    qc.fechar();
    qc.param(T("ID"), empresa.toInt());
    qc.abrir();
    if (!qc.vazio())
        return true;
    LogAviso(kNFe, T("transmissao abortada"), T("empresa ") + empresa + T(" sem parametros de NF-e cadastrados"));
    t.d.aviso(T("Atenção"), T("Configure os parametros para emissão da NF-e!"));
    return false;
}

// The normal regime with the reform off still sends, with a warning.
void AvisarReformaDesligada(TTransmissao& t)
{
    const QString& empresa = t.empresa;
    const auto& emp = t.d.dados.qryEmpresa();
    const db::Campo* crt = emp.ativo() && !emp.vazio() ? emp.acharCampo(T("CRT")) : nullptr;
    const db::Campo* reforma = emp.ativo() && !emp.vazio() ? emp.acharCampo(T("ATIVAR_REFORMA")) : nullptr;
    // A missing or null ATIVAR_REFORMA counts as switched off; a missing CRT raises no warning.
    if (crt && !crt->nulo() && crt->comoTexto().trimmed() == QLatin1String("3")
        && (!reforma || reforma->nulo() || !reforma->valor().comoLogico())) {
        LogAviso(kNFe, T("reforma desligada no Regime Normal"),
                 T("empresa ") + empresa + T(" e CRT 3 com ATIVAR_REFORMA desligado - grupo IBS/CBS obrigatorio pela ")
                     + T("legislacao (rejeicao 1115 em homologacao; producao sem data)"));
        t.d.aviso(T("Reforma desligada"),
                  T("Esta empresa é do Regime Normal (CRT 3) e a Reforma está desligada na Central de "
                    "Configurações (Tributação e SPED > Reforma).\r\n\r\nNo Regime Normal o grupo de IBS/CBS é "
                    "obrigatório na NF-e pela legislação desde 01/01/2026. Em produção a Sefaz ainda não recusa a "
                    "nota sem ele; em homologação recusa com a rejeição 1115.\r\n\r\nLigue \"Gerar os grupos IBS e "
                    "CBS nas notas\" para a nota sair com o grupo."));
    }
}

void AbrirFaturaDoModelo55(TTransmissao& t)
{
    t.d.editor.AbreFatura();
    // The component also handles other document models, so the model is set before the note is
    // assembled.
    t.d.kv.Configuracoes().Geral().SetModeloDF(nfe::TModeloDF::moNFe);
}

// A note already issued in contingency (situation 7) goes its own way; true when it was one.
bool TransmitidaPelaContingencia(TTransmissao& t)
{
    if (t.d.campo("SITUACAO").trimmed() != QLatin1String("7"))
        return false;
    // Once the situation is 7 the result is true even without a hook: such a note must not be
    // assembled again by the normal path.
    if (t.envio.TransmitirNotaEmContingencia)
        t.envio.TransmitirNotaEmContingencia();
    else
        t.d.aviso(T("Atenção"), T("Esta NF-e foi emitida em contingência e ainda não pode ser transmitida "
                                  "por aqui."));
    return true;
}

// False when the operator gave up on the choice.
bool EscolherForma(TTransmissao& t)
{
    // With no chooser bound the note goes out in the normal form. False from the chooser ends the
    // transmission before any item is changed.
    if (t.envio.EscolherFormaEmissao && !t.envio.EscolherFormaEmissao(t.forma))
        return false;
    t.envio.FFormaEmissao = t.forma;
    TContingenciaNFe::DefinirFormaEmissao(&t.d.kv, t.forma);
    return true;
}

void LogarNotaMontada(const TTransmissao& t)
{
    const nfe::TNFe& n = t.d.kv.NotasFiscais().Items(0).NFe();
    const auto& qc = t.d.dados.qryConfig();
    // The two values printed with 1 added come from enumerations that begin at zero, so the log
    // shows the codes as they stand in the XML: position 0 of idDest is written as 1.
    LogInfo(kNFe, T("nota montada"),
            T("nNF=") + QString::number(n.Ide.nNF) + T(" serie=") + QString::number(n.Ide.serie) + T(" natOp=")
                + n.Ide.natOp + T(" idDest=") + QString::number(int(n.Ide.idDest) + 1) + T(" indFinal=")
                + QString::number(int(n.Ide.indFinal)) + T(" UFemit=") + n.Emit.EnderEmit.UF + T(" UFcfg=")
                + qc.campo(T("UF")).comoTexto() + T(" | dest=") + n.Dest.CNPJCPF + T(" UFdest=")
                + n.Dest.EnderDest.UF + T(" indIEDest=") + QString::number(int(n.Dest.indIEDest) + 1) + T(" IE=")
                + n.Dest.IE + T(" itens=") + QString::number(n.Det.Count()) + T(" autXML=")
                + QString::number(n.autXML.Count()));
}

// The order matters: the header is spread while the kits are still single items, the kits then
// pass their shares on to the components, and the XML is assembled last from the stored rows.
void MontarNota(TTransmissao& t)
{
    TEnvioNFe& envio = t.envio;
    t.d.kv.NotasFiscais().Clear();
    t.d.editor.RatearCabecalhoNosItens();
    // Compositions whose document lists their parts go out as those parts.
    t.d.editor.ExplodirKits();

    LogPasso(kNFe, T("montar XML"),
             T("finalidade=") + t.d.campo("FINALIDADE") + T(" cliente=") + t.d.campo("ID_CLIENTE") + T(" forma=")
                 + SiglaTipoEmissaoNFe(t.forma));
    // One moment is taken for the whole assembly; the date rule for returns compares against this
    // same value.
    t.opcoes.Agora = envio.Agora ? envio.Agora() : QDateTime::currentDateTime();
    t.opcoes.FormaEmissao = t.forma;
    t.opcoes.DhContingencia = envio.FDhContingencia;
    t.opcoes.MotivoContingencia = envio.FMotivoContingencia;
    t.d.dados.GarantirTransacaoLeitura();
    // The choice may have given the note a new number.
    MontarNFe(t.d.dados.TransacaoLeitura(), t.d.kv, t.d.codigo(), t.d.numero(), t.opcoes, envio.FReferencias);
    // Logged before the checks that may still stop the send, so a refusal can be read against the
    // data that caused it.
    LogarNotaMontada(t);
}

// A return whose items do not say where they came from: refused from 03/11/2026 (false, the
// operator told), a warning before.
bool ConferirOrigemDaDevolucao(TTransmissao& t)
{
    // Judges what the assembly found out about the references, so it has to run after MontarNota.
    const TReferenciasDevolucaoNFe& refs = t.envio.FReferencias;
    if (!refs.FDevolSemRefItem)
        return true;
    QString motivo;
    // The item text also serves as the general explanation when neither specific flag is set, so
    // the message is never empty.
    if (refs.FDevolFaltaItem || !refs.FDevolFaltaChave)
        motivo = T("Preencha a coluna \"Item origem\", no fim do grid, em todas as linhas: é o número de ORDEM "
                   "do item na nota devolvida -- 1 para o primeiro item da nota, 2 para o segundo, e assim por "
                   "diante. Não é o código do produto.");
    // When both are missing, the text about the key is added after the one about the items.
    if (refs.FDevolFaltaChave)
        motivo += T("\r\n\r\n")
                  + (refs.FDevolDuasChaves
                         ? T("A aba Referência tem chaves de mais de uma nota: deixe só a da nota devolvida. Com "
                             "duas, não dá para saber de qual delas cada linha veio.")
                         : T("Informe na aba Referência a chave de acesso da nota devolvida (os 44 números)."));
    const auto flag = [](bool b) { return b ? T("True") : T("False"); };
    LogAviso(kNFe, T("devolucao sem item de origem"),
             T("a partir de 03/11/2026 a Sefaz recusa (rejeicao 321) | falta item: ") + flag(refs.FDevolFaltaItem)
                 + T(" | falta chave: ") + flag(refs.FDevolFaltaChave) + T(" | duas chaves: ")
                 + flag(refs.FDevolDuasChaves));
    // The comparison uses the date of the assembly, so the deadline day itself already refuses.
    if (t.opcoes.Agora.date() >= QDate(2026, 11, 3)) {
        t.d.aviso(T("Falta preencher"),
                  T("Esta devolução não diz, em cada linha, de qual item de qual nota ela veio, e desde "
                    "03/11/2026 a SEFAZ recusa por isso (rejeição 321).\r\n\r\n")
                      + motivo + T("\r\n\r\n") + T("Ou gere a devolução pelo módulo de Devolução, que preenche sozinho."));
        return false;
    }
    t.d.aviso(T("Falta preencher"),
              T("Aviso: a partir de 03/11/2026 a SEFAZ passa a recusar devolução que não diga, em cada linha, "
                "de qual item de qual nota ela veio.\r\n\r\n")
                  + motivo + T("\r\n\r\n")
                  + T("Ou gere a devolução pelo módulo de Devolução. Esta nota ainda será aceita."));
    return true;
}

// The key and the XML as assembled are stored before anything goes out, under the sale's lock:
// an NFC-e or CF-e of the sale leaving another terminal now either waits or refuses.
bool GravarChaveEXml(TTransmissao& t)
{
    // False when the sale meanwhile got another document; the operator was told inside the call
    // and the send stops. The unsigned XML is stored, as the note has not been signed for sending
    // yet.
    return t.d.gravarSobTravaDaVenda(T("CHAVE = :K, XML = :X"), [&](db::Consulta& q) {
        q.param(T("K"), t.d.chaveDaNota().left(44)).param(T("X"), t.d.kv.NotasFiscais().Items(0).XMLOriginal());
    });
}

// Offline contingency issues here; otherwise the note goes to SEFAZ once the operator agrees
// (SVC goes without asking), and an authorisation in the normal way settles the pending numbers.
void EnviarOuEmitir(TTransmissao& t)
{
    TEnvioNFe& envio = t.envio;
    if (ContingenciaOfflineNFe(t.forma)) {
        if (envio.EmitirEmContingencia)
            envio.EmitirEmContingencia();
        return;
    }
    // The operator may decline here: the note then stays with its key and XML stored and nothing
    // goes out.
    const bool enviar = ModoSVCNFe(t.forma) || t.d.confirmar({}, T("Deseja Enviar a NFe ?"), T("Não"), T("Sim"));
    if (enviar) {
        int cStat = 0;
        // Pending numbers are settled only after an authorisation in the normal form, which shows
        // that the regular service is answering. Other results and the SVC forms leave them
        // waiting.
        if (envio.EnviarNFe(cStat) == 0 && t.forma == TKvTipoEmissao::teNormal && envio.ResolverNumerosPendentes)
            envio.ResolverNumerosPendentes();
    }
}

// Runs the steps in their fixed order. Each one that returns false has already dealt with the
// operator, so the method just leaves. The checks on company, sale and situation come before
// MontarNota because that step changes the items.
void Transmitir(TTransmissao& t)
{
    AbrirItensDaNota(t);
    if (!AbrirParametrosDaEmpresa(t))
        return;
    AvisarReformaDesligada(t);
    AbrirFaturaDoModelo55(t);
    if (!t.d.documentoUnicoDaVenda(t.envio.Agora))
        return;
    if (TransmitidaPelaContingencia(t))
        return;
    if (!EscolherForma(t))
        return;
    MontarNota(t);
    if (!ConferirOrigemDaDevolucao(t))
        return;
    if (!GravarChaveEXml(t))
        return;
    EnviarOuEmitir(t);
}

} // namespace

void TEnvioNFe::cxTransmitirClick()
{
    // Reset first, so an earlier send's number cannot pass for the result of this one.
    Num_nfe = T("0");
    const QString numero = d->numero();
    TTransmissao t{*this, *d, numero, LogInicio(kNFe, T("transmitir NF-e ") + numero)};
    try {
        Transmitir(t);
        Restaurar(t);
    } catch (const EAbort&) {
        // An EAbort is a stop already explained to the operator: state is restored and it goes on
        // without an error in the log.
        Restaurar(t);
        throw;
    } catch (const std::exception& e) {
        // The text is taken before the state is restored, and the new exception carries the full
        // validation message instead of the piece the component raised.
        const QString texto = MensagemDaFalha(e);
        LogErro(kNFe, T("transmitir NF-e ") + numero, NomeDaClasse(e) + T(": ") + texto);
        Restaurar(t);
        throw Exception(texto);
    }
}

} // namespace kalvo
