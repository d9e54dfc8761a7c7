// The NF-e operations of the fiscal data module on its configured engine: recovery by the
// protocol query, voiding, cancelling, the correction letter and the row updates they share.
// Printing goes through whatever DANFE the engine has attached.

#include "fiscal/uDmNFe.h"

#include "data/module/uDados.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "fiscal/uTradutorRetornoSEFAZ.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeConsulta.h"
#include "nfe/services/KvNFeEnvEvento.h"
#include "nfe/services/KvNFeInutilizacao.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeWebServices.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");

// A missing column and a null value both come back as an empty string, so callers need no test of
// their own.
QString Coluna(const db::ConjuntoDados& q, const char* coluna)
{
    const db::Campo* c = q.acharCampo(QString::fromLatin1(coluna));
    return c && !c->nulo() ? c->comoTexto() : QString();
}

QVariant TextoOuNulo(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Rewrites all six columns of one row, so a caller must pass each value it wants to keep: the
// empty xmlCancelamento that RecuperaNFe passes clears an earlier one. The table name goes into
// the text because SQL does not take it as a parameter; the values are bound.
void AtualizarNota(const char* tabela, qint64 codigo, const QString& chave, const QString& protocolo,
                   const QString& xml, const QString& xmlCancelamento, const QString& situacao, const QString& flag)
{
    {
        // The inner block destroys the query before the commit below, so the statement is not held
        // open across it.
        db::Consulta u(Dados->Transacao(),
                       QStringLiteral("UPDATE %1 SET CHAVE=:CHAVE, PROTOCOLO=:PROTOCOLO, XML=:XML, "
                                      "XML_CANCELAMENTO=:XML_CANCELAMENTO, SITUACAO=:SITUACAO, FLAG=:FLAG WHERE "
                                      "CODIGO=:CODIGO")
                           .arg(QString::fromLatin1(tabela)));
        u.param(QStringLiteral("CHAVE"), TextoOuNulo(chave));
        u.param(QStringLiteral("PROTOCOLO"), TextoOuNulo(protocolo));
        u.param(QStringLiteral("XML"), TextoOuNulo(xml));
        u.param(QStringLiteral("XML_CANCELAMENTO"), TextoOuNulo(xmlCancelamento));
        u.param(QStringLiteral("SITUACAO"), situacao);
        u.param(QStringLiteral("FLAG"), flag);
        u.param(QStringLiteral("CODIGO"), codigo);
        u.executar();
    }
    Dados->ComitarConexao();
}

// The note of the text in the engine's list, or false when none loads.
bool CarregarNota(nfe::TKvNFe& kv, const QString& xml)
{
    // The list is emptied first, so after a true result item 0 is the note of this text and not
    // one left by an earlier operation.
    auto& notas = kv.NotasFiscais();
    notas.Clear();
    try {
        return !xml.trimmed().isEmpty() && notas.LoadFromString(xml) && notas.Count() > 0;
    } catch (const std::exception& e) {
        // A stored text that does not parse counts as no note: the cause goes to the log, the list
        // is emptied again and the caller words the error.
        LogAviso(kFiscal, QStringLiteral("XML gravado ilegivel"), MensagemDaExcecao(e));
        notas.Clear();
        return false;
    }
}

} // namespace

void TdmNFe::AtualizarNotaNFe(qint64 Codigo, const QString& Chave, const QString& Protocolo, const QString& XML,
                              const QString& XMLCancelamento, const QString& Situacao, const QString& Flag)
{
    AtualizarNota("NFE_MASTER", Codigo, Chave, Protocolo, XML, XMLCancelamento, Situacao, Flag);
}

void TdmNFe::AtualizarNotaNFCe(qint64 Codigo, const QString& Chave, const QString& Protocolo, const QString& XML,
                               const QString& XMLCancelamento, const QString& Situacao, const QString& Flag)
{
    AtualizarNota("NFCE_MASTER", Codigo, Chave, Protocolo, XML, XMLCancelamento, Situacao, Flag);
}

// Asks SEFAZ for the state of a note whose XML is stored and, when confirmed, writes key, protocol
// and signed XML back to its row. The row is committed before the file is saved and the PDF made,
// so an error in those later steps still raises but leaves the recovery recorded.
bool TdmNFe::RecuperaNFe(qint64 Codigo, const QString& XML, Currency TRIB_FED, Currency TRIB_EST, Currency TRIB_MUN,
                         const QString& Tipo)
{
    ConfiguraNFe(Tipo, QString());
    ImpressoraA4NFe(Tipo);
    nfe::TKvNFe& kv = KvNFe();
    if (!CarregarNota(kv, XML))
        throw Exception(TextoSemXmlGravado());
    kv.Consultar();
    const nfe::TNFeConsulta& c = kv.WebServices().Consulta();
    // A status that is not a confirmed one ends here, before the row is touched.
    if (!nfe::TKvNFe::CstatConfirmada(c.cStat))
        throw Exception(QStringLiteral("Status:\r%1-%2").arg(c.cStat).arg(c.XMotivo));

    nfe::NotaFiscal& nota = kv.NotasFiscais().Items(0);
    const QString chave = RemoverPrefixoChaveAcesso(nota.NFe().infNFe.ID);
    // Tipo is compared exactly: "NFe" stores situation 2 and "NFCe" stores T. Another text updates
    // no row and returns false, though the later steps still run.
    bool resultado = false;
    if (Tipo == QLatin1String("NFe")) {
        AtualizarNotaNFe(Codigo, chave, c.Protocolo, nota.XMLAssinado(), QString(), QStringLiteral("2"),
                         QStringLiteral("N"));
        resultado = true;
    } else if (Tipo == QLatin1String("NFCe")) {
        AtualizarNotaNFCe(Codigo, chave, c.Protocolo, nota.XMLAssinado(), QString(), QStringLiteral("T"),
                          QStringLiteral("N"));
        resultado = true;
    }
    LogInfo(kFiscal, QStringLiteral("nota recuperada na Sefaz"),
            QStringLiteral("%1 %2 | chave %3 | cStat %4").arg(Tipo).arg(Codigo).arg(chave).arg(c.cStat));
    nota.GravarXML();
    TKvDFeDANFeReport* danfe = kv.DANFE();
    if (!danfe)
        throw Exception(QStringLiteral("Componente DANFE não associado."));
    danfe->vTribFed = TRIB_FED;
    danfe->vTribEst = TRIB_EST;
    danfe->vTribMun = TRIB_MUN;
    danfe->SetPathPDF(Coluna(Dados->qryConfig(), Tipo == QLatin1String("NFe") ? "PATHPDF_NFE" : "PATHPDF"));
    kv.NotasFiscais().ImprimirPDF();
    return resultado;
}

// Asks SEFAZ to void the numbers from nInicial to nFinal. True means the range is void there, by
// this request or an earlier one, so repeating a request whose answer was lost also ends in true.
// When the engine raises for another reason, EInutilizacaoNaoHomologada carries the translated
// title and advice.
bool TdmNFe::Inutilizar(const QString& Justificativa, const QString& CNPJ, const QString& Ano, const QString& Modelo,
                        const QString& Serie, int nInicial, int nFinal, const QString& Tipo)
{
    ConfiguraNFe(Tipo, QStringLiteral("INUTILIZACAO"));
    // Counted without the outer blanks: 14 characters raise and 15 pass.
    if (Justificativa.trimmed().size() < 15)
        throw Exception(QStringLiteral("Justificativa de Inutilização deve ter mais de 15 caracteres!"));
    // Ano, Modelo and Serie arrive as text: " 55 " gives 55, while "" or "5A" raises with the text
    // quoted, before the request is made.
    auto inteiro = [](const QString& texto) {
        bool ok = false;
        const int v = texto.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' não é um número válido.").arg(texto));
        return v;
    };
    const int ano = inteiro(Ano);
    const int modelo = inteiro(Modelo);
    const int serie = inteiro(Serie);
    const QString faixa = QStringLiteral("%1 serie %2 de %3 a %4").arg(Tipo, Serie).arg(nInicial).arg(nFinal);
    LogPasso(kFiscal, QStringLiteral("inutilizacao: pedido a Sefaz"), faixa);

    nfe::TKvNFe& kv = KvNFe();
    // A reference into the engine, so the handler below can still read the service's status when
    // Inutiliza leaves by an exception.
    const nfe::TNFeInutilizacao& inut = kv.WebServices().Inutilizacao();
    auto jaInutilizada = [](int cStat) { return cStat == 256 || cStat == 563; };
    try {
        kv.WebServices().Inutiliza(CNPJ, Justificativa, ano, modelo, serie, nInicial, nFinal);
    } catch (const std::exception& e) {
        const QString mensagem = MensagemDaExcecao(e);
        const int cStat = inut.cStat;
        if (jaInutilizada(cStat)) {
            LogInfo(kFiscal, QStringLiteral("inutilizacao: faixa ja inutilizada na Sefaz"),
                    QStringLiteral("%1 - cStat %2").arg(faixa).arg(cStat));
            return true;
        }
        LogErro(kFiscal, QStringLiteral("inutilizacao recusada"),
                QStringLiteral("%1 - cStat %2 - %3").arg(faixa).arg(cStat).arg(mensagem));
        // With a status the translation goes by number; with 0 there is none, and the exception's
        // text has to be interpreted. The trim below drops the blank lines left when there is no
        // suggested action.
        const TMensagemSEFAZ m = cStat != 0 ? TraduzirCStat(cStat, inut.xMotivo) : TraduzirRetornoSEFAZ(mensagem);
        throw EInutilizacaoNaoHomologada(mensagem, cStat, m.Titulo,
                                         (m.Descricao + QStringLiteral("\r\n\r\n") + m.AcaoSugerida).trimmed());
    }
    if (inut.cStat == 102) {
        LogInfo(kFiscal, QStringLiteral("inutilizacao homologada"), faixa);
        return true;
    }
    // The engine takes a range voided already as granted.
    if (jaInutilizada(inut.cStat)) {
        LogInfo(kFiscal, QStringLiteral("inutilizacao: faixa ja inutilizada na Sefaz"),
                QStringLiteral("%1 - cStat %2").arg(faixa).arg(inut.cStat));
        return true;
    }
    return false;
}

// Registers the cancellation event for the note in XML and records it on the row. Situacao is the
// caller's choice of stored state, written only after SEFAZ registers the event; a failure before
// that raises and leaves the row as it was.
bool TdmNFe::CancelaNFe(const QString& XML, const QString& Justificativa, qint64 Codigo, const QString& Tipo,
                        const QString& Situacao)
{
    // Checked outside the try, so this message reaches the caller without the prefix the handler
    // below adds.
    const QString justificativa = Justificativa.trimmed();
    if (justificativa.size() < 15)
        throw Exception(QStringLiteral("A justificativa de cancelamento deve ter no mínimo 15 caracteres."));
    try {
        ConfiguraNFe(Tipo, QStringLiteral("CANCELAMENTO"));
        nfe::TKvNFe& kv = KvNFe();
        if (!CarregarNota(kv, XML))
            throw Exception(QStringLiteral("Não foi possível carregar o XML para cancelamento."));
        nfe::NotaFiscal& nota = kv.NotasFiscais().Items(0);
        const nfe::TNFe& n = nota.NFe();

        auto& eventos = kv.EventoNFe();
        eventos.Evento.Clear();
        eventos.idLote = 1;
        nfe::TInfEvento& ev = eventos.Evento.New().InfEvento;
        // The key from the authorisation protocol is preferred; a note loaded without it falls
        // back to NumID.
        ev.chNFe = n.procNFe.chDFe.isEmpty() ? nota.NumID() : n.procNFe.chDFe;
        ev.CNPJ = n.Emit.CNPJCPF;
        ev.dhEvento = QDateTime::currentDateTime();
        ev.tpEvento = TKvTipoEvento::teCancelamento;
        // The event must name the authorisation protocol, which is read here from the loaded XML
        // and not from the database row.
        ev.detEvento.nProt = n.procNFe.nProt;
        ev.detEvento.xJust = justificativa;
        // A failed send is logged and leaves enviado false, so a raised error, a false result and
        // an answer without events all end in the same communication message below.
        bool enviado = false;
        try {
            enviado = kv.EnviarEvento(1);
        } catch (const std::exception& e) {
            LogErro(kFiscal, QStringLiteral("cancelamento sem resposta da Sefaz"), MensagemDaExcecao(e));
        }
        nfe::TNFeEnvEvento& servico = kv.WebServices().EnvEvento();
        if (!enviado || servico.EventoRetorno().retEvento.Count() == 0)
            throw Exception(QStringLiteral("Erro de Comunicação com a SEFAZ. Tente novamente."));

        const nfe::TRetInfEvento& r = servico.EventoRetorno().retEvento.Items(0).RetInfEvento;
        if (r.cStat == 135 || r.cStat == 155) {
            // The registered event is what a cancelled reprint reads back.
            const QString evento = eventos.Evento.Items(0).RetInfEvento.XML.isEmpty()
                                       ? QString::fromUtf8(r.XML)
                                       : QString::fromUtf8(eventos.Evento.Items(0).RetInfEvento.XML);
            // PROTOCOLO now receives the protocol of the cancellation event in place of the
            // authorisation's, while the signed note stays in XML.
            const QString chave = RemoverPrefixoChaveAcesso(r.chNFe);
            if (Tipo == QLatin1String("NFCe"))
                AtualizarNotaNFCe(Codigo, chave, r.nProt, nota.XMLAssinado(), evento, Situacao, QStringLiteral("N"));
            else
                AtualizarNotaNFe(Codigo, chave, r.nProt, nota.XMLAssinado(), evento, Situacao, QStringLiteral("N"));
            LogInfo(kFiscal, QStringLiteral("nota cancelada na Sefaz"),
                    QStringLiteral("%1 %2 | chave %3 | protocolo %4").arg(Tipo).arg(Codigo).arg(chave, r.nProt));
        } else if (r.cStat == 501) {
            throw Exception(QStringLiteral("O prazo legal para cancelamento de NFCe (30 minutos) expirou.\r\nPara "
                                           "estornar essa venda, realize uma NFe de Devolução."));
        } else {
            throw Exception(QStringLiteral("Rejeição SEFAZ: %1 - %2").arg(r.cStat).arg(r.xMotivo));
        }
    } catch (const std::exception& e) {
        // A SEFAZ rejection raised above also passes through here, so it leaves with the same
        // prefix as a technical failure.
        throw Exception(QStringLiteral("Falha técnica no Cancelamento: ") + MensagemDaExcecao(e));
    }
    return true;
}

// Sends a correction letter and prints it. No row is written here, and Sequencia goes out as
// given, so the caller has to supply the right number for the note. Errors leave as one text
// starting with "Erro:".
bool TdmNFe::CartaCorrecao(const QString& Chave, const QString& CNPJ, int Sequencia, const QString& Texto,
                           const QString& Tipo)
{
    nfe::TKvNFe& kv = KvNFe();
    // Tells the handler whose reason to quote. It is true only from just before the sending until
    // the answer is accepted.
    bool enviou = false;
    try {
        ConfiguraNFe(Tipo, QStringLiteral("CCE"));
        if (Tipo == QLatin1String("NFe"))
            ImpressoraA4NFe(Tipo);
        // The author's number goes out without punctuation: "12.345.678/0001-90" becomes
        // "12345678000190".
        QString cnpj = CNPJ;
        for (const QChar c : {u' ', u'(', u')', u',', u'-', u'.', u'/'})
            cnpj.remove(c);
        // A person's CPF fills the 14 places of the author.
        if (Coluna(Dados->qryEmpresa(), "TIPO").trimmed() == QStringLiteral("FÍSICA"))
            cnpj = QStringLiteral("000") + cnpj;
        // A note left loaded by another operation is not this letter's.
        kv.NotasFiscais().Clear();
        auto& eventos = kv.EventoNFe();
        eventos.Evento.Clear();
        eventos.idLote = 1;
        nfe::TInfEvento& ev = eventos.Evento.New().InfEvento;
        ev.chNFe = Chave;
        ev.CNPJ = cnpj;
        ev.dhEvento = QDateTime::currentDateTime();
        ev.tpEvento = TKvTipoEvento::teCCe;
        ev.nSeqEvento = Sequencia;
        ev.detEvento.xCorrecao = Texto;
        // Set before the call, because EnviarEvento may raise when the service already holds a
        // reason worth showing.
        enviou = true;
        kv.EnviarEvento(1);
        const auto& ret = kv.WebServices().EnvEvento().EventoRetorno().retEvento;
        if (ret.Count() == 0)
            throw Exception(kv.WebServices().EnvEvento().xMotivo);
        const int cStat = ret.Items(0).RetInfEvento.cStat;
        if (cStat != 135 && cStat != 136)
            throw Exception(ret.Items(0).RetInfEvento.xMotivo);
        // The letter is registered by now, so a printing error must be told in its own words and
        // not with the reason SEFAZ gave on accepting it.
        enviou = false;
        kv.ImprimirEvento();
    } catch (const std::exception& e) {
        // The event service's reason once the letter went out; before that, the failure's own.
        QString motivo;
        if (enviou) {
            auto& servico = kv.WebServices().EnvEvento();
            const auto& ret = servico.EventoRetorno().retEvento;
            // The reason of the event comes first; the service's own serves when no event was
            // returned.
            motivo = ret.Count() > 0 ? ret.Items(0).RetInfEvento.xMotivo : servico.xMotivo;
        }
        // A blank reason gives way to the exception's message, so the user is not left with a bare
        // "Erro:".
        if (motivo.trimmed().isEmpty())
            motivo = MensagemDaExcecao(e);
        throw Exception(QStringLiteral("Erro:\r\n") + motivo);
    }
    return true;
}

} // namespace kalvo
