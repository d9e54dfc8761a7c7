/*
 * Sends a generated NFC-e to SEFAZ and takes the sale to its outcome: authorised, settled by
 * another answer, handed to contingency, or closed without a fiscal document. A key left by an
 * earlier attempt is queried first; then the new key and XML are stored and committed, and only
 * after that does the note go out. Failures meet in TratarFalha, which reads the answers kept in
 * the engine's web service objects and may query the key before it decides.
 * FConfirmadaPelaConsulta says whether the send's answer or the query's is the one to record.
 */
#include "checkout/nfce/uEnvioNFCe.h"

#include "base/Excecoes.h"
#include "catalogue/uDMEstoque.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvDFeException.h"
#include "fiscal/contingencia/uContingenciaDFe.h"
#include "fiscal/uDocumentoFiscalDaVenda.h"
#include "fiscal/uTradutorRetornoSEFAZ.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeConsulta.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetRecepcao.h"
#include "nfe/services/KvNFeWebServices.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The engine's own query clears its notes when given a key; the note must stay for the send.
void ConsultarChave(nfe::TKvNFe& kv, const QString& chave)
{
    // The answer stays in the engine's Consulta object, where the callers read its status after
    // this returns.
    auto& c = kv.WebServices().Consulta();
    c.SetNFeChave(chave);
    c.ExtrairEventos = false;
    c.Executar();
}

} // namespace

bool EhFalhaDeRede(const QString& mensagem, bool tempoEsgotado)
{
    // A timeout recognised by its exception type counts as a network failure whatever its text
    // says; other failures are judged by their message.
    return tempoEsgotado || EhFalhaDeRedeDFe(mensagem);
}

QString AnexarRetornoSefaz(const QString& texto, int cStatEnvio, const QString& xMotivoEnvio, int cStatRetorno,
                           const QString& xMotivoRetorno)
{
    // A code of 0 means that there was no answer and adds nothing. The processing line is added
    // only when it says something new: codes 104 and 225 give two lines, 225 and 225 only the
    // first.
    QString r = texto.trimmed();
    if (cStatEnvio != 0)
        r += QStringLiteral("\r\n\r\n") + QStringLiteral("Retorno SEFAZ: %1 - %2").arg(cStatEnvio).arg(xMotivoEnvio.trimmed());
    if (cStatRetorno != 0 && cStatRetorno != cStatEnvio)
        r += QStringLiteral("\r\n")
             + QStringLiteral("Retorno Processamento: %1 - %2").arg(cStatRetorno).arg(xMotivoRetorno.trimmed());
    return r;
}

TEnvioNFCe::TEnvioNFCe(TFechaVenda& fechamento, qint64 venda, nfe::TKvNFe& kv, TChamadasDoEnvio chamadas)
    : fv_(fechamento), venda_(venda), kv_(kv), ch_(std::move(chamadas))
{
}

TEnvioNFCe::Registro TEnvioNFCe::LerRegistro() const
{
    // A sale may have more than one record, and the highest CODIGO, the latest, is the one the
    // send works on. Without a record the fields keep their defaults, which is why GravarTentativa
    // tests the code before it updates.
    db::Consulta q(Dados->Transacao(),
                   T("select first 1 CODIGO, CHAVE, NUMERO from NFCE_MASTER where FK_VENDA = :V order by CODIGO desc"));
    q.param(T("V"), venda_);
    q.executar();
    Registro r;
    if (!q.vazia()) {
        r.codigo = q.campo(0).comoInteiro();
        r.chave = q.campo(1).comoTexto().trimmed();
        r.numero = q.campo(2).comoTexto();
    }
    return r;
}

QString TEnvioNFCe::ChaveDaNota() const
{
    // An access key has 44 characters, so anything beyond them in NumID is cut. With no note in
    // the collection the key is empty.
    if (kv_.NotasFiscais().Count() == 0)
        return {};
    return kv_.NotasFiscais().Items(0).NumID().left(44);
}

void TEnvioNFCe::Mostrar(const std::function<void(const QString&, const QString&)>& f, const QString& titulo,
                         const QString& texto) const
{
    if (f)
        f(titulo, texto);
}

bool TEnvioNFCe::SefazEmOperacao()
{
    // Only cStat 107, service in operation, counts as up. Another status or a failed call gives
    // false and goes to the log with its reason; the failure is not raised, so the caller can turn
    // to the offline issue.
    QString motivo;
    try {
        auto& s = kv_.WebServices().StatusServico();
        s.Executar();
        if (s.cStat == 107)
            return true;
        motivo = QStringLiteral("cStat %1 - %2").arg(s.cStat).arg(s.xMotivo);
    } catch (const std::exception& e) {
        motivo = NomeDaClasse(e) + QStringLiteral(": ") + MensagemDaExcecao(e);
    }
    LogAviso(kFiscal, QStringLiteral("Sefaz sem resposta na consulta de status"),
             QStringLiteral("venda %1 | %2").arg(venda_).arg(motivo));
    return false;
}

void TEnvioNFCe::Trilha(qint64 registro, const QString& chave, const QString& evento, const QString& tipoEmissao,
                        const QVariant& cStat, const QString& xMotivo, const QString& mensagem)
{
    // Inserts without committing: the callers write the rows of one attempt and commit them
    // together.
    db::Consulta q(Dados->Transacao(),
                   T("insert into LOG_NFCE (CODIGO, DATAHORA, FK_NFCE_MASTER, FK_VENDA, CHAVE, EVENTO, TIPO_EMISSAO, "
                     "CSTAT, XMOTIVO, MENSAGEM, ID_TERMINAL) values (GEN_ID(GEN_LOG_NFCE, 1), CURRENT_TIMESTAMP, :M, "
                     ":V, :CH, :E, :TE, :CS, :XM, :MSG, :TER)"));
    // A null text is stored as NULL and an empty one stays empty, so a caller passes {} for a
    // column that does not apply. The cut keeps an overlong answer from failing the insert: a
    // message of 5000 characters is stored as its first 4000.
    const auto textoOuNulo = [](const QString& s, int max) { return s.isNull() ? QVariant() : QVariant(s.left(max)); };
    q.param(T("M"), registro)
        .param(T("V"), venda_)
        .param(T("CH"), textoOuNulo(chave, 44))
        .param(T("E"), evento)
        .param(T("TE"), textoOuNulo(tipoEmissao, 2))
        .param(T("CS"), cStat)
        .param(T("XM"), textoOuNulo(xMotivo, 1024))
        .param(T("MSG"), textoOuNulo(mensagem, 4000))
        .param(T("TER"), TDados::Getcomputer().left(60));
    q.executar();
}

bool TEnvioNFCe::ConsultarAutorizacaoPorChave()
{
    // False means only that no authorisation was confirmed. It covers an empty collection, a query
    // that failed and a note that SEFAZ holds in another state or not at all, so callers must not
    // read it as a rejection.
    if (kv_.NotasFiscais().Count() == 0)
        return false;
    const QString chave = ChaveDaNota();
    LogPasso(kFiscal, QStringLiteral("envio sem resposta - consultando a chave"), chave);
    auto& c = kv_.WebServices().Consulta();
    try {
        ConsultarChave(kv_, chave);
    } catch (const std::exception& e) {
        LogAviso(kFiscal, QStringLiteral("consulta de recuperacao tambem falhou"), MensagemDaExcecao(e));
        return false;
    }
    if (CStatAutorizado(c.cStat)) {
        // From here on RegistrarAutorizacao takes status, reason and protocol from the query,
        // because the send has no usable answer.
        FConfirmadaPelaConsulta = true;
        return true;
    }
    LogInfo(kFiscal, QStringLiteral("consulta de recuperacao sem autorizacao"),
            QStringLiteral("cStat=%1 %2").arg(c.cStat).arg(c.XMotivo));
    return false;
}

QString TEnvioNFCe::Anexar(const QString& texto) const
{
    auto& ws = kv_.WebServices();
    return AnexarRetornoSefaz(texto, ws.Enviar().cStat, ws.Enviar().xMotivo, ws.Retorno().cStat, ws.Retorno().xMotivo);
}

bool TEnvioNFCe::UsaGaveta() const
{
    return db::LerValor(Dados->Transacao(), T("select USAGAVETA from VENDAS_TERMINAIS where NOME = :N"),
                        [](db::Consulta& q) { q.param(T("N"), TDados::Getcomputer()); })
               .comoTexto()
               .trimmed()
           == QLatin1String("S");
}

void TEnvioNFCe::EnviarNFCe()
{
    // An empty collection is raised to the caller. A failure of the send itself goes to
    // TratarFalha, which tells the operator, so a normal return does not mean that the note was
    // authorised.
    if (kv_.NotasFiscais().Count() == 0)
        throw Exception(QStringLiteral("NFCe nao foi gerada (nenhuma nota na colecao)."));
    const Registro reg = LerRegistro();
    const QString chave = ChaveDaNota();
    // Cleared on each send: a confirmation left by an earlier one would make RegistrarAutorizacao
    // record the query's old answer in place of the send's.
    FConfirmadaPelaConsulta = false;

    // A record that already has a key may be authorised already: sending again would only
    // answer duplicate, and closing as if sent would leave the sale open with no note.
    if (!reg.chave.isEmpty()) {
        auto& c = kv_.WebServices().Consulta();
        // Keeps "SEFAZ did not answer" apart from "SEFAZ answered that the key is not authorised".
        // Only the second lets the note go out again below.
        bool semResposta = false;
        try {
            LogPasso(kFiscal, QStringLiteral("registro ja tem chave - consultando antes de enviar"), reg.chave);
            ConsultarChave(kv_, reg.chave);
        } catch (const std::exception& e) {
            semResposta = true;
            LogAviso(kFiscal, QStringLiteral("consulta da chave gravada falhou"), MensagemDaExcecao(e));
        }
        if (!semResposta && CStatAutorizado(c.cStat)) {
            FConfirmadaPelaConsulta = true;
            try {
                RegistrarAutorizacao();
            } catch (const std::exception& e) {
                // The last argument marks the note as authorised, so that a failure to record it
                // is shown as that and does not lead to a rejection or a contingency note.
                TratarFalha(MensagemDaExcecao(e), false, true);
            }
            return;
        }
        // The earlier note may well be authorised, so nothing is sent and the sale stays open.
        // Sending now could give one sale two notes.
        if (semResposta) {
            Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"),
                    QStringLiteral("Esta venda já tem uma NFC-e enviada à Sefaz (chave %1) cuja situação não pôde "
                                   "ser consultada.\r\n\r\nA venda continua aberta: tente concluir de novo quando a "
                                   "conexão voltar.")
                        .arg(reg.chave));
            return;
        }
        // SEFAZ does not hold that key as authorised: the note goes out as a new send.
        LogInfo(kFiscal, QStringLiteral("chave gravada sem autorizacao na Sefaz"),
                QStringLiteral("chave %1 | cStat=%2 %3").arg(reg.chave).arg(c.cStat).arg(c.XMotivo));
    }

    // The key makes the note the sale's document: under the sale's lock, against an NF-e of it
    // going out from another terminal at the same moment.
    if (const QString recusa = RecusaDaNFCeSobTrava(Dados->Transacao(), venda_); !recusa.isEmpty()) {
        Dados->ComitarConexao(); // lets the sale's row go; nothing of the note was written
        Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"), recusa);
        return;
    }

    // Signed before it is stored: the record keeps what goes out, and the send does not write
    // and sign the note a second time. A refused signature still leaves the key and the note.
    QString falhaDaAssinatura;
    try {
        kv_.NotasFiscais().Items(0).Assinar();
    } catch (const std::exception& e) {
        falhaDaAssinatura = MensagemDaExcecao(e);
    }
    {
        auto& nota = kv_.NotasFiscais().Items(0);
        db::Consulta u(Dados->Transacao(), T("update NFCE_MASTER set CHAVE = :CH, XML = :X where CODIGO = :C"));
        // The record keeps the signed text when the signature worked and the unsigned one
        // otherwise, so there is something to correct and sign later.
        u.param(T("CH"), chave)
            .param(T("X"), falhaDaAssinatura.isEmpty() ? nota.XMLAssinadoAtual() : nota.XMLOriginal())
            .param(T("C"), reg.codigo);
        u.executar();
    }
    // Committed before the send, which also ends the lock on the sale's row. If the program stops
    // while waiting for SEFAZ, the next attempt finds the key in the record and queries it before
    // sending again.
    Dados->ComitarConexao();
    if (!falhaDaAssinatura.isEmpty()) {
        // Nothing was sent, so this goes on as an ordinary failure, neither a timeout nor an
        // authorised note.
        TratarFalha(falhaDaAssinatura, false, false);
        return;
    }
    if (ch_.MostrarProgresso)
        ch_.MostrarProgresso(QStringLiteral("Gravando o retorno da Sefaz"), 80);
    if (ch_.ProcessarMensagens)
        ch_.ProcessarMensagens();
    LogPasso(kFiscal, QStringLiteral("enviando a NFC-e para a Sefaz"), QStringLiteral("chave ") + chave);

    // RegistrarAutorizacao runs inside the same try as the send, so the handlers below catch the
    // failures of both. The flag is raised between the two calls and tells them apart.
    bool respostaAutorizada = false;
    try {
        if (kv_.Enviar(QStringLiteral("1"), false, true, false)) {
            respostaAutorizada = true;
            RegistrarAutorizacao();
            return;
        }
        // A false return brings no exception of its own. One is raised here so that a refusal
        // takes the same way as a failed send, with SEFAZ's codes in its text.
        throw Exception(Anexar(QStringLiteral("NFC-e não autorizada.")));
    } catch (const EKvDFeExceptionTimeOut& e) {
        // The timeout has a handler ahead of the general one because its type is what identifies
        // it; the flag passes that on where only the message would be left.
        TratarFalha(MensagemDaExcecao(e), true, respostaAutorizada);
    } catch (const std::exception& e) {
        TratarFalha(MensagemDaExcecao(e), false, respostaAutorizada);
    }
}

// SEFAZ's answer to the failed send, as the operator is told it.
struct TEnvioNFCe::TRespostaDaFalha {
    // The send's code, or the processing's when the send has none. At 0 SEFAZ gave no code, and
    // the translation is made from the error message instead.
    int cStat = 0;
    QString xMotivo;
    TMensagemSEFAZ traducao;
};

void TEnvioNFCe::TratarFalha(const QString& mensagem, bool tempoEsgotado, bool respostaAutorizada)
{
    // The cases go from the most to the least certain that a note exists: authorised but not
    // recorded, authorised by the send's code, settled by another answer, confirmed by the query.
    // Only what is left is treated as a rejection or a network failure. Changing the order could
    // close a sale without a document, or issue a second note, while SEFAZ holds an authorised
    // one.
    auto& ws = kv_.WebServices();
    const int envio = ws.Enviar().cStat;
    const int retorno = ws.Retorno().cStat;

    // Neither closes the sale nor turns to contingency, since either would lose sight of a note
    // that is valid at SEFAZ. The notice tells the operator how to recover it.
    if (respostaAutorizada) {
        LogErro(kFiscal, QStringLiteral("NFC-e AUTORIZADA - falha ao gravar o resultado"), mensagem);
        Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"),
                QStringLiteral("A NFC-e foi AUTORIZADA pela Sefaz, mas a gravação do resultado falhou:\r\n") + mensagem
                    + QStringLiteral("\r\n\r\n")
                    + QStringLiteral("Não emita outra nota para esta venda. No Tarvela, transmita ")
                    + QStringLiteral("esta NFC-e de novo: a Sefaz responde que ela já existe e o ")
                    + QStringLiteral("sistema a recupera como transmitida."));
        return;
    }

    // Set when the send's status says authorised, an error followed and the query could not
    // confirm it. The attempt is then shown and written to the trail, but the return further down
    // keeps SeguirAposFalha from closing the sale without a document or issuing in contingency.
    bool autorizadaSemGravar = false;
    if (CStatAutorizado(envio)) {
        LogErro(kFiscal, QStringLiteral("NFC-e AUTORIZADA - o envio levantou depois"), mensagem);
        if (ConsultarAutorizacaoPorChave()) {
            RegistrarSemLevantar([&] { RegistrarAutorizacao(); });
            return;
        }
        autorizadaSemGravar = true;
    }
    // Not tried on an authorised send, whose error text or processing code could otherwise get the
    // note recorded as a duplicate or as cancelled.
    if (!autorizadaSemGravar && RegistrarPelaResposta(mensagem, envio, retorno))
        return;

    const bool rede = EhFalhaDeRede(mensagem, tempoEsgotado);
    // Two codes of 0 mean that no answer came back, not that SEFAZ received nothing. Without this
    // query a note authorised after the connection dropped would be followed by a second one in
    // contingency.
    if (envio == 0 && retorno == 0 && ConsultarAutorizacaoPorChave()) {
        // The success notice comes after the recording within the same step, so a failure to
        // record shows its own message and not the success.
        RegistrarSemLevantar([&] {
            RegistrarAutorizacao();
            if (ch_.MostrarSucesso)
                ch_.MostrarSucesso(
                    QStringLiteral("Nota transmitida"),
                    QStringLiteral(
                        "O envio caiu no meio do caminho, mas a consulta confirmou: a NFC-e foi autorizada pela Sefaz."),
                    QStringLiteral("Protocolo gravado -- nada precisa ser reenviado."));
        });
        return;
    }

    TRespostaDaFalha resposta;
    resposta.cStat = envio != 0 ? envio : retorno;
    resposta.xMotivo = envio != 0 ? ws.Enviar().xMotivo : ws.Retorno().xMotivo;
    resposta.traducao =
        resposta.cStat != 0 ? TraduzirCStat(resposta.cStat, resposta.xMotivo) : TraduzirErroSchema(mensagem);
    MostrarFalha(mensagem, autorizadaSemGravar, rede, resposta);
    GravarTentativa(mensagem, rede, resposta);
    if (autorizadaSemGravar)
        return;
    SeguirAposFalha(rede);
}

// Each step that records an answer may itself fail; the handling never raises.
void TEnvioNFCe::RegistrarSemLevantar(const std::function<void()>& passo)
{
    try {
        passo();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("falha ao gravar o retorno da Sefaz"), MensagemDaExcecao(e));
        Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"), MensagemDaExcecao(e));
    }
}

// An answer that may hide an authorised note: the key's query decides.
void TEnvioNFCe::RegistrarAutorizadaOu(void (TEnvioNFCe::*outro)())
{
    // A duplicate answer may be about this very note, received by SEFAZ in an attempt whose answer
    // was lost. If the query by its key says authorised, it is recorded as authorised; if not,
    // `outro` records the answer as it came.
    RegistrarSemLevantar([&] {
        if (ConsultarAutorizacaoPorChave())
            RegistrarAutorizacao();
        else
            (this->*outro)();
    });
}

// The answers that settle the note's state (cancelled, denied, duplicate, number voided):
// recorded, and true.
bool TEnvioNFCe::RegistrarPelaResposta(const QString& mensagem, int envio, int retorno)
{
    // The send's code is tried first, and the processing's only when that settles nothing: 104
    // from the send and 101 from the processing record a cancellation. A denial, 110, is accepted
    // from the send's code alone.
    const auto porStatus = [&](int cStat, bool comDenegada) {
        switch (cStat) {
        case 101: RegistrarSemLevantar([&] { RegistrarCancelada(); }); return true;
        case 110:
            if (!comDenegada)
                return false;
            RegistrarSemLevantar([&] { RegistrarDenegada(); });
            return true;
        case 204:
        case 539: RegistrarAutorizadaOu(&TEnvioNFCe::RegistrarDuplicidade); return true;
        case 206:
        case 563: RegistrarSemLevantar([&] { RegistrarNumeroInutilizado(); }); return true;
        default: return false;
        }
    };
    if (porStatus(envio, true) || porStatus(retorno, false))
        return true;
    // When neither code settles it, the message may still name the duplicate. Upper case makes the
    // search independent of how the text was written.
    if (mensagem.toUpper().contains(QLatin1String("DUPLICIDADE"))) {
        RegistrarAutorizadaOu(&TEnvioNFCe::RegistrarDuplicidade);
        return true;
    }
    return false;
}

void TEnvioNFCe::MostrarFalha(const QString& mensagem, bool autorizadaSemGravar, bool rede,
                              const TRespostaDaFalha& resposta) const
{
    const TMensagemSEFAZ& traducao = resposta.traducao;
    // The authorised case comes before the network one, because a timeout may follow an
    // authorisation and must not announce a contingency note. In the last two cases a code means
    // that SEFAZ rejected the note, and no code that the failure brought no answer to show.
    if (autorizadaSemGravar)
        Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"),
                QStringLiteral("A NFC-e foi AUTORIZADA pela Sefaz, mas o sistema não conseguiu gravar a autorização:\r\n")
                    + mensagem + QStringLiteral("\r\n\r\n")
                    + QStringLiteral("Não emita outra nota para esta venda. Ela aparece na aba ")
                    + QStringLiteral("\"Rejeitadas\" do Tarvela só para ser recuperada: ")
                    + QStringLiteral("transmita de novo por lá, a Sefaz responde que ela já ")
                    + QStringLiteral("existe e o sistema a marca como transmitida."));
    else if (rede)
        Mostrar(ch_.MostrarErro, QStringLiteral("Falha"),
                QStringLiteral("A SEFAZ não respondeu ao envio da NFC-e.\r\n\r\nA venda será concluída com uma NFC-e em "
                               "CONTINGÊNCIA, em número novo, transmitida automaticamente quando a conexão voltar. O "
                               "número da tentativa sem resposta é resolvido pelo sistema (inutilizado, ou cancelado se "
                               "a SEFAZ o tiver autorizado).\r\n\r\nAcompanhe na aba \"Contingência\" do Tarvela."));
    else if (resposta.cStat != 0)
        Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"),
                QStringLiteral("NFC-e REJEITADA pela SEFAZ\r\n\r\n") + traducao.Titulo + QStringLiteral("\r\n")
                    + traducao.Descricao + QStringLiteral("\r\n") + traducao.AcaoSugerida + QStringLiteral("\r\n\r\n")
                    + QStringLiteral("cStat ") + QString::number(traducao.cStat) + QStringLiteral("\r\n\r\n")
                    + QStringLiteral("Acompanhe e corrija na aba \"Rejeitadas\" do Tarvela."));
    else
        Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"),
                QStringLiteral("NFC-e NÃO AUTORIZADA\r\n\r\n") + traducao.Titulo + QStringLiteral("\r\n")
                    + traducao.Descricao + QStringLiteral("\r\n") + traducao.AcaoSugerida + QStringLiteral("\r\n\r\n")
                    + QStringLiteral("Acompanhe e corrija na aba \"Rejeitadas\" do Tarvela."));
}

// The attempt's trail; its own failures never stop the handling.
void TEnvioNFCe::GravarTentativa(const QString& mensagem, bool rede, const TRespostaDaFalha& resposta)
{
    const TMensagemSEFAZ& traducao = resposta.traducao;
    const Registro reg = LerRegistro();
    try {
        // A network failure is stored with code 0 and a text about contingency, so that the record
        // does not look like a rejection by SEFAZ.
        const int cStatDaTentativa = rede ? 0 : traducao.cStat;
        const QString titulo = rede ? QStringLiteral("NFCe emitida em contingencia (sem conexao SEFAZ).") : traducao.Titulo;
        const QString acao = rede ? QStringLiteral("Retransmissao automatica quando a conexao voltar.") : traducao.AcaoSugerida;
        // Title and suggested action make up the stored text. Without an action to suggest, the
        // first 200 characters of the raw message say more and take its place.
        QString tentativa = (titulo + QLatin1Char(' ') + acao).trimmed();
        if (acao.trimmed().isEmpty())
            tentativa = mensagem.left(200);
        if (reg.codigo > 0) {
            // Committed on its own, ahead of the situation and the trail, so that a failure in
            // those does not lose the attempt's count and reason. The COALESCE makes a first
            // attempt count as 1 where the column was null.
            db::Consulta u(Dados->Transacao(),
                           T("UPDATE NFCE_MASTER SET   ULTIMO_CSTAT = :C, ULTIMO_XMOTIVO = :M,   ULTIMA_TENTATIVA = "
                             "CURRENT_TIMESTAMP,   TENTATIVAS_TRANSMISSAO =     COALESCE(TENTATIVAS_TRANSMISSAO, 0) + "
                             "1 WHERE CODIGO = :CODIGO"));
            u.param(T("C"), cStatDaTentativa).param(T("M"), tentativa.left(1024)).param(T("CODIGO"), reg.codigo);
            u.executar();
            Dados->ComitarConexao();
            // A network failure leaves SITUACAO alone, since the contingency takes the sale from
            // there. An authorised note that could not be recorded is marked 'R' too, unless the
            // failure was of the network, which is where its notice sends the operator to recover
            // it.
            if (!rede) {
                db::Consulta r(Dados->Transacao(), T("UPDATE NFCE_MASTER SET SITUACAO = 'R' WHERE CODIGO = :CODIGO"));
                r.param(T("CODIGO"), reg.codigo);
                r.executar();
                Dados->ComitarConexao();
            }
        }
        // Each attempt leaves two rows, the send and its outcome. The outcome is EXCECAO with code
        // 0 when the network failed, and RETORNO with SEFAZ's code and reason otherwise.
        Trilha(reg.codigo, reg.chave, QStringLiteral("ENVIO"), QStringLiteral("ON"), {}, {},
               QStringLiteral("Tentativa de envio pelo KALVO"));
        if (rede)
            Trilha(reg.codigo, reg.chave, QStringLiteral("EXCECAO"), {}, 0,
                   QStringLiteral("Sem conexao com SEFAZ - emissao em contingencia"), {});
        else
            Trilha(reg.codigo, reg.chave, QStringLiteral("RETORNO"), {}, resposta.cStat, resposta.xMotivo, tentativa);
        Dados->ComitarConexao();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("nao gravou a trilha LOG_NFCE da rejeicao"), MensagemDaExcecao(e));
    }
}

// No answer: the contingency takes the sale; a refusal closes it without a fiscal document.
void TEnvioNFCe::SeguirAposFalha(bool rede)
{
    if (rede) {
        if (ch_.ContingenciaAposFalhaDeRede)
            ch_.ContingenciaAposFalhaDeRede();
        else
            LogAviso(kFiscal, QStringLiteral("envio sem resposta: venda continua aberta"),
                     QStringLiteral("venda %1 | contingencia nao disponivel").arg(venda_));
        return;
    }
    // The operator has already been told of the refusal, so a failure to close the sale goes to
    // the log without a second notice.
    try {
        FecharAposRecusa();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("nao fechou a venda apos a recusa"), MensagemDaExcecao(e));
    }
}

// The commit of the NFCE_MASTER row divides the method. Up to it a failure is raised, the disk
// copy of the XML excepted. After it the trail, the ECONF event, the fiscal stock, the drawer and
// the coupon have a try block each, so that one failing does not keep the next from running;
// closing the sale has none and still raises.
void TEnvioNFCe::RegistrarAutorizacao()
{
    auto& ws = kv_.WebServices();
    // Without an authorisation from the send or from the query, nothing may be written as
    // transmitted and the sale is not closed here.
    if (!CStatAutorizado(ws.Enviar().cStat) && !FConfirmadaPelaConsulta)
        return;
    nfe::NotaFiscal& nota = kv_.NotasFiscais().Items(0);
    const QString chave = ChaveDaNota();
    // Status, reason and protocol have to come from the same answer. After a query the send's
    // object may be empty, as when the connection dropped, and would store a note without its
    // protocol.
    const int cStat = FConfirmadaPelaConsulta ? ws.Consulta().cStat : ws.Enviar().cStat;
    const QString xMotivo = FConfirmadaPelaConsulta ? ws.Consulta().XMotivo : ws.Enviar().xMotivo;
    const QString protocolo = FConfirmadaPelaConsulta ? ws.Consulta().Protocolo : ws.Enviar().Protocolo;
    try {
        // The file on disk is a second copy: the XML also goes into the record below, so a full or
        // missing folder must not stop the recording.
        nota.GravarXML();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("NFC-e autorizada: nao gravou o XML em disco"), MensagemDaExcecao(e));
    }
    const Registro reg = LerRegistro();
    // Without this row the note is authorised but unknown here: the caller shows it and stops.
    {
        // Situation 'T' marks the note as transmitted. Dates and times are the database server's
        // at the moment of recording, and so may differ from those inside the XML.
        db::Consulta u(Dados->Transacao(),
                       T("update NFCE_MASTER set CHAVE = :CH, PROTOCOLO = :P, XML = :X, FLAG = 'N', ABERTO = 'N', "
                         "SITUACAO = 'T', DATA_EMISSAO = CURRENT_DATE, DATA_SAIDA = CURRENT_DATE, HORA_EMISSAO = "
                         "CURRENT_TIME, HORA_SAIDA = CURRENT_TIME, FK_VENDA = :V where CODIGO = :C"));
        u.param(T("CH"), chave)
            .param(T("P"), protocolo)
            .param(T("X"), nota.XMLOriginal())
            .param(T("V"), venda_)
            .param(T("C"), reg.codigo);
        u.executar();
        Dados->ComitarConexao();
    }
    LogInfo(kFiscal, QStringLiteral("NFC-e AUTORIZADA"),
            QStringLiteral("cStat %1 | %2 | numero %3 | chave %4 | protocolo %5")
                .arg(cStat)
                .arg(xMotivo, reg.numero, chave, protocolo));
    // Kept apart from the update above, which is already committed: a failure in the counters or
    // the trail cannot undo the recorded authorisation.
    try {
        db::Consulta u(Dados->Transacao(),
                       T("UPDATE NFCE_MASTER SET   ULTIMO_CSTAT = :CS,   ULTIMO_XMOTIVO = :XM,   "
                         "TENTATIVAS_TRANSMISSAO =     COALESCE(TENTATIVAS_TRANSMISSAO, 0) + 1,   ULTIMA_TENTATIVA = "
                         "CURRENT_TIMESTAMP WHERE CODIGO = :C"));
        u.param(T("CS"), cStat).param(T("XM"), xMotivo.left(1024)).param(T("C"), reg.codigo);
        u.executar();
        Dados->ComitarConexao();
        Trilha(reg.codigo, chave, QStringLiteral("ENVIO"), QStringLiteral("ON"), {}, {},
               QStringLiteral("Envio sincrono direto pelo KALVO (sucesso)"));
        Trilha(reg.codigo, chave, QStringLiteral("RETORNO"), {}, cStat, xMotivo, {});
        Dados->ComitarConexao();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("nao gravou a trilha LOG_NFCE da autorizacao"), MensagemDaExcecao(e));
    }
    try {
        // The event is sent only where linking the payments is mandatory. An unset callback is
        // raised just to reach the handler below, so that an event not sent leaves an entry in the
        // log.
        if (Dados->VinculacaoPagObrigatoriaCE()) {
            if (!ch_.EnviarECONF)
                throw Exception(QStringLiteral("evento de conciliação não disponível neste caixa"));
            ch_.EnviarECONF();
        }
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("ECONF nao enviado (vinculacao de pagamento CE)"), MensagemDaExcecao(e));
    }
    try {
        // Raised for the handler below: a missing stock module is logged like a failed update and
        // does not stop the sale from closing.
        if (!DMEstoque)
            throw Exception(QStringLiteral("módulo de estoque não carregado"));
        const QString fiscal =
            db::LerValor(Dados->Transacao(),
                         T("select e.EXIBE_ESTOQUE_FISCAL from VENDAS_MASTER v join EMPRESA e on e.CODIGO = v.FKEMPRESA "
                           "where v.CODIGO = :V"),
                         [&](db::Consulta& q) { q.param(T("V"), venda_); })
                .comoTexto()
                .trimmed();
        DMEstoque->AtualizaEstoqueFiscal(QStringLiteral("NFCE"), reg.codigo, QStringLiteral("S"), fiscal);
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("NFC-e autorizada: estoque fiscal nao atualizado"), MensagemDaExcecao(e));
    }
    // "S" closes the sale with a fiscal document, where FecharAposRecusa passes "N". This comes
    // after the record is committed and outside any try of its own, so a failure reaches the
    // caller, which reports the note as authorised.
    fv_.FecharVenda(QStringLiteral("S"));
    fv_.ApagarLinhasZeradas();
    try {
        if (UsaGaveta() && ch_.AbrirGaveta)
            ch_.AbrirGaveta();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("NFC-e autorizada: nao abriu a gaveta"), MensagemDaExcecao(e));
    }
    try {
        // The coupon comes last, when the note is recorded and the sale closed. Its failure gets a
        // notice of its own that first says the note is valid, so that a paper jam does not lead
        // the operator to issue another one.
        EntregarCupom(FDestinoCupom, QStringLiteral("cupom fiscal"), kv_, ch_.ImprimirCupom, ch_.ImprimirPedido,
                      ch_.EnviarPorWhatsApp);
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("NFC-e autorizada: o cupom nao saiu"), MensagemDaExcecao(e));
        Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"),
                QStringLiteral("A NFC-e foi AUTORIZADA pela Sefaz e está gravada. Não emita outra nota para esta "
                               "venda.\r\n\r\nO que falhou foi o cupom:\r\n")
                    + MensagemDaExcecao(e));
    }
}

void TEnvioNFCe::RegistrarResposta(const QString& situacao, bool comProtocolo, bool erro, const QString& log,
                                   const QString& baseDoDetalhe, const QString& texto)
{
    // Records an answer that settled the note and then closes the sale. With `comProtocolo` the
    // row gets key, protocol and XML and the log names the key; without it the row gets the
    // situation and the dates, and the log names the record's number. `erro` chooses between an
    // error and a warning in the log.
    const Registro reg = LerRegistro();
    auto& ws = kv_.WebServices();
    if (comProtocolo) {
        // The send's protocol is preferred; the query's serves when the send brought none.
        const QString protocolo = !ws.Enviar().Protocolo.isEmpty() ? ws.Enviar().Protocolo : ws.Consulta().Protocolo;
        db::Consulta u(Dados->Transacao(),
                       T("update NFCE_MASTER set FLAG = 'N', ABERTO = 'N', SITUACAO = :S, CHAVE = :CH, PROTOCOLO = :P, "
                         "XML = :X, FK_VENDA = :V where CODIGO = :C"));
        u.param(T("S"), situacao)
            .param(T("CH"), ChaveDaNota())
            .param(T("P"), protocolo)
            .param(T("X"), kv_.NotasFiscais().Items(0).XMLOriginal())
            .param(T("V"), venda_)
            .param(T("C"), reg.codigo);
        u.executar();
    } else {
        db::Consulta u(Dados->Transacao(),
                       T("update NFCE_MASTER set FLAG = 'N', ABERTO = 'N', SITUACAO = :S, DATA_EMISSAO = CURRENT_DATE, "
                         "DATA_SAIDA = CURRENT_DATE, HORA_EMISSAO = CURRENT_TIME, HORA_SAIDA = CURRENT_TIME, FK_VENDA "
                         "= :V where CODIGO = :C"));
        u.param(T("S"), situacao).param(T("V"), venda_).param(T("C"), reg.codigo);
        u.executar();
    }
    // Committed before the sale is closed, so that a failure in closing still leaves SEFAZ's
    // decision on the record.
    Dados->ComitarConexao();
    const QString detalhe = Anexar(baseDoDetalhe + (comProtocolo ? ChaveDaNota() : reg.numero));
    if (erro)
        LogErro(kFiscal, log, detalhe);
    else
        LogAviso(kFiscal, log, detalhe);
    fv_.FecharVenda(QStringLiteral("S"));
    fv_.ApagarLinhasZeradas();
    // Shown last, so the operator reads it when the record and the sale are already settled.
    // SEFAZ's codes are added under the text.
    Mostrar(ch_.MostrarAviso, QStringLiteral("Atenção"), Anexar(texto));
}

void TEnvioNFCe::RegistrarCancelada()
{
    // The one situation here that stores key and protocol with it, since a cancelled note did
    // exist at SEFAZ under that key.
    RegistrarResposta(QStringLiteral("C"), true, false, QStringLiteral("NFC-e CANCELADA pela Sefaz"),
                      QStringLiteral("chave "),
                      QStringLiteral("NFC-e CANCELADA pelo SEFAZ.\r\nA nota foi registrada como cancelada e não "
                                     "gerará efeitos fiscais."));
}

void TEnvioNFCe::RegistrarDenegada()
{
    // The update used without a protocol does not touch CHAVE, so the record keeps the key that
    // EnviarNFCe stored before the send.
    RegistrarResposta(QStringLiteral("X"), false, true, QStringLiteral("uso DENEGADO pela Sefaz"),
                      QStringLiteral("numero "),
                      QStringLiteral("Uso DENEGADO pelo SEFAZ.\r\nO CNPJ/CPF do emitente ou destinatário pode estar "
                                     "com pendências fiscais.\r\nVerifique a situação cadastral antes de tentar nova "
                                     "emissão."));
}

void TEnvioNFCe::RegistrarDuplicidade()
{
    // Reached through RegistrarAutorizadaOu only when the query did not confirm this note's key,
    // hence the text about another issue holding the number.
    RegistrarResposta(QStringLiteral("D"), false, true, QStringLiteral("NFC-e em DUPLICIDADE na Sefaz"),
                      QStringLiteral("numero "),
                      QStringLiteral("NFC-e em DUPLICIDADE no SEFAZ.\r\nA numeração já foi utilizada e autorizada em "
                                     "outra emissão.\r\nConsulte a chave da nota no portal da SEFAZ antes de "
                                     "reemitir."));
}

void TEnvioNFCe::RegistrarNumeroInutilizado()
{
    // Shares situation 'D' with the duplicate, so the column alone does not tell the two apart;
    // the log entry and the notice do.
    RegistrarResposta(QStringLiteral("D"), false, true, QStringLiteral("numeracao da NFC-e INUTILIZADA pela Sefaz"),
                      QStringLiteral("numero "),
                      QStringLiteral("Numeração da NFC-e INUTILIZADA pelo SEFAZ.\r\nA venda foi fechada e a "
                                     "numeração não poderá mais ser reaproveitada."));
}

void TEnvioNFCe::FecharAposRecusa()
{
    // On a terminal that is not a cash register the sale is left as it stands after the refusal.
    if (!Dados->TerminalCaixa)
        return;
    LogAviso(kFiscal, QStringLiteral("NFC-e recusada: venda fechada SEM documento fiscal"),
             QStringLiteral("venda %1 | reimporte o pedido para corrigir e reemitir").arg(venda_));
    // "N" closes the sale without a fiscal document. The refused note is not sent again from here:
    // the operator reimports the order, corrects it and issues anew.
    fv_.FecharVenda(QStringLiteral("N"));
    fv_.ApagarLinhasZeradas();
    // The drawer opens under the same terminal setting as after an authorised note. The sale is
    // already closed, so a failure is only logged.
    try {
        if (UsaGaveta() && ch_.AbrirGaveta)
            ch_.AbrirGaveta();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("nao abriu a gaveta apos a recusa"), MensagemDaExcecao(e));
    }
}

} // namespace kalvo
