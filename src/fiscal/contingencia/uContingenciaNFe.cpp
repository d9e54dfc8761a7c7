/*
 * Ties the shared contingency routines of TContingenciaDFe to the NF-e: Tabela names the master
 * row's columns, and the state reads and writes go through it, with the EPEC columns handled here
 * on top. EnviarEPEC builds the event from the first note loaded in the engine, sends it and turns
 * the answer into one outcome, which GravarEPEC stores and LerEstado reads back.
 * PrepararDANFEContingencia then prints that stored registration while the note is still
 * untransmitted. CompararXML stands apart: it loads two XML into an engine of its own and lists
 * the fiscal differences. Failures come back as outcomes, flags or text, with a line in the log.
 */
#include "fiscal/contingencia/uContingenciaNFe.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeEnvEvento.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeWebServices.h"
#include "platform/db/Consulta.h"
#include "platform/db/Conexao.h"
#include "printing/danfe/KvDFeDANFeReport.h"

#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("NFe");
// Goes into the event's cOrgao, because the EPEC is answered by the national environment; the
// issuer's own state travels separately in cOrgaoAutor.
constexpr int kOrgaoAmbienteNacional = 91;

// A null date gives an empty string, so a registration without a date leaves a blank in the log
// and in the DANFE text and does not fail.
QString DataHora(const QDateTime& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The order of the tests matters, and cStat is judged before Erro: an answer that arrived counts
// even when the call also raised. For example, 135 with a protocol is deRegistrado, 135 without
// one and 573 are deJaRegistrado, and any other non-zero code is deRecusado. Only a cStat of 0
// lets the error text decide.
TDesfechoEPEC DesfechoDoEPEC(const TResultadoEPEC& r)
{
    if ((r.CStat == 135 || r.CStat == 136) && !r.Protocolo.isEmpty())
        return TDesfechoEPEC::deRegistrado;
    if (r.CStat == 135 || r.CStat == 136 || r.CStat == 573)
        return TDesfechoEPEC::deJaRegistrado;
    if (r.CStat != 0)
        return TDesfechoEPEC::deRecusado;
    // A local failure (a certificate, TLS, the schema) is not a missing answer: sending the
    // same event again would fail the same way.
    return r.Erro.isEmpty() || EhFalhaDeRedeDFe(r.Erro) ? TDesfechoEPEC::deSemResposta : TDesfechoEPEC::deRecusado;
}

// The differences of two notes, each line a label with what it was and what it became.
class Diferencas {
public:
    // Texts are compared exactly, so a change of case or an extra space counts as a difference.
    void Texto(const QString& rotulo, const QString& era, const QString& ficou)
    {
        if (era != ficou)
            FLinhas << QStringLiteral("%1: era \"%2\", ficou \"%3\"").arg(rotulo, era, ficou);
    }
    // Takes the item quantities as well as the money, so the tolerance holds for both: with four
    // decimals kept, 10.0000 against 10.0049 is silent and 10.0000 against 10.0050 gives a line.
    void Valor(const QString& rotulo, Currency era, Currency ficou)
    {
        // Half a cent apart is the same amount.
        if ((era - ficou).Abs() > Currency::FromRaw(49))
            FLinhas << QStringLiteral("%1: era %2, ficou %3").arg(rotulo, era.ToStringPonto(2), ficou.ToStringPonto(2));
    }
    void Linha(const QString& linha) { FLinhas << linha; }
    QString Resultado() const { return FLinhas.join(QLatin1Char('\n')).trimmed(); }

private:
    QStringList FLinhas;
};

// Cut to the minute, so two emission times that differ only in their seconds compare as equal; an
// invalid date is empty and shows as a difference against a filled one.
QString DataCurta(const QDateTime& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

// Joins both identifications so that one comparison covers a change in either, including a
// recipient that moved from a CNPJ or CPF to a foreign id.
QString DocumentoDoDestinatario(const nfe::TNFe& n)
{
    return n.Dest.CNPJCPF + n.Dest.idEstrangeiro;
}

// The first note is the stored one ("era") and the second the rebuilt one ("ficou"); swapping them
// would reverse each line. It goes from header to totals to items, and all differences are
// gathered instead of stopping at the first.
void CompararNotas(Diferencas& d, const nfe::TNFe& a, const nfe::TNFe& b)
{
    d.Texto(QStringLiteral("chave de acesso"), a.infNFe.ID, b.infNFe.ID);
    d.Texto(QStringLiteral("data de emissao"), DataCurta(a.Ide.dEmi), DataCurta(b.Ide.dEmi));
    d.Texto(QStringLiteral("data de saida"), DataCurta(a.Ide.dSaiEnt), DataCurta(b.Ide.dSaiEnt));
    // The direction is printed as the enum's ordinal, not as a word.
    d.Texto(QStringLiteral("entrada/saida"), QString::number(int(a.Ide.tpNF)), QString::number(int(b.Ide.tpNF)));
    d.Texto(QStringLiteral("IE do emitente"), a.Emit.IE, b.Emit.IE);
    d.Texto(QStringLiteral("documento do destinatario"), DocumentoDoDestinatario(a), DocumentoDoDestinatario(b));
    d.Texto(QStringLiteral("IE do destinatario"), a.Dest.IE, b.Dest.IE);
    d.Texto(QStringLiteral("UF do destinatario"), a.Dest.EnderDest.UF, b.Dest.EnderDest.UF);

    const nfe::TICMSTot& x = a.Total.ICMSTot;
    const nfe::TICMSTot& y = b.Total.ICMSTot;
    // Pairs each label with a pointer to the member of the totals, so one loop compares them all;
    // a further total needs only another row here.
    const std::pair<const char*, Currency nfe::TICMSTot::*> totais[] = {
        {"base do ICMS", &nfe::TICMSTot::vBC},
        {"valor do ICMS", &nfe::TICMSTot::vICMS},
        {"base do ICMS ST", &nfe::TICMSTot::vBCST},
        {"valor do ICMS ST", &nfe::TICMSTot::vST},
        {"FCP", &nfe::TICMSTot::vFCP},
        {"FCP ST", &nfe::TICMSTot::vFCPST},
        {"ICMS desonerado", &nfe::TICMSTot::vICMSDeson},
        {"valor dos produtos", &nfe::TICMSTot::vProd},
        {"frete", &nfe::TICMSTot::vFrete},
        {"seguro", &nfe::TICMSTot::vSeg},
        {"desconto", &nfe::TICMSTot::vDesc},
        {"outras despesas", &nfe::TICMSTot::vOutro},
        {"IPI", &nfe::TICMSTot::vIPI},
        {"valor da nota", &nfe::TICMSTot::vNF},
    };
    for (const auto& [rotulo, campo] : totais)
        d.Valor(QString::fromUtf8(rotulo), x.*campo, y.*campo);

    // With different counts the items can no longer be paired by position, and comparing them
    // would report false changes, so only the counts are told.
    if (a.Det.Count() != b.Det.Count()) {
        d.Linha(QStringLiteral("quantidade de itens: era %1, ficou %2").arg(a.Det.Count()).arg(b.Det.Count()));
        return;
    }
    // Descriptions are not compared: the norm lets them be corrected.
    for (int i = 0; i < a.Det.Count(); ++i) {
        // Items are paired by index, so the same items in another order are reported as changed.
        const auto& p = a.Det.Items(i);
        const auto& q = b.Det.Items(i);
        const QString item = QStringLiteral("item %1").arg(i + 1);
        d.Valor(item + QStringLiteral(", quantidade"), p.Prod.qCom, q.Prod.qCom);
        d.Valor(item + QStringLiteral(", valor"), p.Prod.vProd, q.Prod.vProd);
        d.Valor(item + QStringLiteral(", base do ICMS"), p.Imposto.ICMS.vBC, q.Imposto.ICMS.vBC);
        d.Valor(item + QStringLiteral(", ICMS"), p.Imposto.ICMS.vICMS, q.Imposto.ICMS.vICMS);
        d.Valor(item + QStringLiteral(", ICMS ST"), p.Imposto.ICMS.vICMSST, q.Imposto.ICMS.vICMSST);
    }
}

} // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid for the callers.
const TTabelaDFe& TContingenciaNFe::Tabela()
{
    // MOTIVO_CONTIGENCIA is how the NF-e table spells its column.
    static const TTabelaDFe t{TDocumentoFiscal::dfNFe,  QStringLiteral("NFE_MASTER"),
                              QStringLiteral("NUMERO"), QStringLiteral("FKEMPRESA"),
                              QStringLiteral("SERIE"),  QStringLiteral("MOTIVO_CONTIGENCIA"),
                              QStringLiteral("NFe")};
    return t;
}

// The lambda uses the captured NF-e engine and ignores the generic one it is handed, since only
// the NF-e type gives access to this status service.
TStatusAutorizador TContingenciaNFe::ConsultarStatus(nfe::TKvNFe* engine, TKvTipoEmissao modo)
{
    return TContingenciaDFe::ConsultarStatus(engine, TDocumentoFiscal::dfNFe, modo,
                                             [engine](TKvDFe&, int& cStat, QString& xMotivo) {
                                                 auto& s = engine->WebServices().StatusServico();
                                                 // Without this, a call that fails before an answer
                                                 // would hand back the cStat of the previous query.
                                                 s.Clear();
                                                 // The answer is taken also when the service raised.
                                                 try {
                                                     s.Executar();
                                                 } catch (...) {
                                                     // Copied before the exception goes on, since the
                                                     // assignments after the block are skipped; the
                                                     // shared routine then has both the code and the
                                                     // error.
                                                     cStat = s.cStat;
                                                     xMotivo = s.xMotivo;
                                                     throw;
                                                 }
                                                 cStat = s.cStat;
                                                 xMotivo = s.xMotivo;
                                             });
}

void TContingenciaNFe::DefinirFormaEmissao(nfe::TKvNFe* engine, TKvTipoEmissao modo)
{
    TContingenciaDFe::DefinirFormaEmissao(engine, TDocumentoFiscal::dfNFe, modo);
}

// Reads in two steps: the columns common to all kinds through the shared routine, then the two
// EPEC columns with a query of their own.
TEstadoContingenciaNFe TContingenciaNFe::LerEstado(db::Transacao& tr, qint64 aCodigo)
{
    const TEstadoContingenciaDFe d = TContingenciaDFe::LerEstado(tr, Tabela(), aCodigo);
    TEstadoContingenciaNFe e;
    e.Lido = d.Lido;
    e.DhContingencia = d.DhContingencia;
    e.EnvioSemResposta = d.EnvioSemResposta;
    e.UltimaRecusa = d.UltimaRecusa;
    // The shared read has already failed, so the second query is not tried and the EPEC fields
    // stay empty.
    if (!e.Lido)
        return e;
    try {
        db::Consulta q(tr, QStringLiteral("SELECT EPEC_PROTOCOLO, EPEC_DH_REGISTRO FROM NFE_MASTER WHERE CODIGO = :C"));
        q.param(QStringLiteral("C"), aCodigo);
        q.executar();
        // A missing row leaves the protocol empty without turning Lido off; only an exception does
        // that.
        if (!q.eof()) {
            e.EpecProtocolo = q.campo(QStringLiteral("EPEC_PROTOCOLO")).comoTexto().trimmed();
            const auto& dh = q.campo(QStringLiteral("EPEC_DH_REGISTRO"));
            e.EpecRegistro = dh.nulo() ? QDateTime() : dh.comoDataHora();
        }
    } catch (const std::exception& x) {
        // The fields of the first read stay filled, so callers must look at Lido before trusting
        // the rest; a note with an unreadable EPEC must not pass for one without an EPEC.
        e.Lido = false;
        LogErro(kArea, QStringLiteral("contingencia: estado do EPEC ilegivel"), MensagemDaExcecao(x));
    }
    return e;
}

bool TContingenciaNFe::GravarInicio(db::Transacao& tr, qint64 aCodigo, const QString& aMotivo, const QDateTime& aDhCont)
{
    return TContingenciaDFe::GravarInicio(tr, Tabela(), aCodigo, aMotivo, aDhCont);
}

bool TContingenciaNFe::MarcarEnvioSemResposta(db::Transacao& tr, qint64 aCodigo)
{
    return TContingenciaDFe::MarcarEnvioSemResposta(tr, Tabela(), aCodigo);
}

bool TContingenciaNFe::MarcarRecusa(db::Transacao& tr, qint64 aCodigo, int aCStat)
{
    return TContingenciaDFe::MarcarRecusa(tr, Tabela(), aCodigo, aCStat);
}

bool TContingenciaNFe::LimparPendencias(db::Transacao& tr, qint64 aCodigo)
{
    return TContingenciaDFe::LimparPendencias(tr, Tabela(), aCodigo);
}

// Replaces all three columns at once. Empty values are written as NULL, so storing a result
// without a protocol erases one stored before.
bool TContingenciaNFe::GravarEPEC(db::Transacao& tr, qint64 aCodigo, const TResultadoEPEC& aResultado)
{
    // Trimmed and cut to 20 characters before it is bound; the emptiness test below works on this
    // trimmed text, so a protocol of blanks becomes NULL.
    const QString protocolo = aResultado.Protocolo.trimmed().left(20);
    return TContingenciaDFe::GravarLinha(
        tr, Tabela(), aCodigo, QStringLiteral("SET EPEC_PROTOCOLO = :P, EPEC_DH_REGISTRO = :DH, EPEC_XML = :X"),
        QStringLiteral("gravar o EPEC"), [&](db::Consulta& q) {
            q.param(QStringLiteral("P"), protocolo.isEmpty() ? QVariant() : QVariant(protocolo))
                .param(QStringLiteral("DH"), aResultado.Registro.isValid() ? QVariant(aResultado.Registro) : QVariant())
                .param(QStringLiteral("X"),
                       aResultado.XMLEvento.isEmpty() ? QVariant() : QVariant(aResultado.XMLEvento));
        });
}

// Works in four steps: check that a note is loaded, fill the event, send it, and read the answer
// from the service object. Exceptions from the sending are kept as text, so the reading and the
// classification still run after a failure.
TResultadoEPEC TContingenciaNFe::EnviarEPEC(nfe::TKvNFe* engine, const std::function<QDateTime()>& agora)
{
    using namespace nfe;
    TResultadoEPEC r;
    // Set as refused explicitly, because the default outcome is deSemResposta, which would suggest
    // that trying again could help.
    if (!engine || engine->NotasFiscais().Count() <= 0) {
        r.Desfecho = TDesfechoEPEC::deRecusado;
        r.Erro = QStringLiteral("nenhuma nota carregada para o EPEC");
        LogAviso(kArea, QStringLiteral("EPEC recusado"), r.Erro);
        return r;
    }
    const TNFe& nota = engine->NotasFiscais().Items(0).NFe();
    // The event carries the bare key, while the note's ID has a prefix in front of it.
    const QString chave = RemoverPrefixoChaveAcesso(nota.infNFe.ID);
    QString ieDest = nota.Dest.IE.trimmed();
    // The word is a marker for an exempt recipient and not a registration number, so the event
    // gets an empty IE.
    if (ieDest.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        ieDest.clear();
    const TICMSTot& tot = nota.Total.ICMSTot;

    // Drops events left from an earlier use of the engine, which would otherwise go out in the
    // same batch.
    engine->EventoNFe().Evento.Clear();
    TInfEvento& ev = engine->EventoNFe().Evento.New().InfEvento;
    ev.SetcOrgao(kOrgaoAmbienteNacional);
    ev.chNFe = chave;
    ev.CNPJ = nota.Emit.CNPJCPF;
    // An unset std::function tests false and the machine's clock is used.
    ev.dhEvento = agora ? agora() : QDateTime::currentDateTime();
    ev.tpEvento = TKvTipoEvento::teEPECNFe;
    ev.nSeqEvento = 1;
    TDetEvento& d = ev.detEvento;
    d.cOrgaoAutor = nota.Ide.cUF;
    d.tpAutor = TTipoAutor::taEmpresaEmitente;
    d.verAplic = nota.Ide.verProc.left(20);
    d.dhEmi = nota.Ide.dEmi;
    d.tpNF = nota.Ide.tpNF;
    d.IE = nota.Emit.IE;
    // Filled by position: state, CNPJ or CPF, foreign id, IE. A change in the order of that
    // struct's fields would silently mix them up.
    d.dest = {nota.Dest.EnderDest.UF, nota.Dest.CNPJCPF, nota.Dest.idEstrangeiro, ieDest};
    d.vNF = tot.vNF;
    d.vICMS = tot.vICMS;
    d.vST = tot.vST;

    LogPasso(kArea, QStringLiteral("EPEC: enviando ao Ambiente Nacional"),
             QStringLiteral("chave %1 | vNF %2").arg(chave, tot.vNF.ToStringPonto(2)));
    // The error is only noted here. The authoriser may have answered before the exception, so the
    // outcome is decided after the service has been read.
    try {
        engine->EnviarEvento(1);
    } catch (const std::exception& e) {
        r.Erro = MensagemDaExcecao(e);
    } catch (...) {
        r.Erro = QStringLiteral("falha desconhecida");
    }

    TNFeEnvEvento& servico = engine->WebServices().EnvEvento();
    const auto& retornos = servico.EventoRetorno().retEvento;
    // The answer for the event itself is preferred, as the batch's cStat tells only how the batch
    // was received. The batch code is used when no event came back, for example when the whole
    // batch was refused.
    if (retornos.Count() > 0) {
        const TRetInfEvento& primeiro = retornos.Items(0).RetInfEvento;
        r.CStat = primeiro.cStat;
        r.XMotivo = primeiro.xMotivo;
        r.Protocolo = primeiro.nProt.trimmed();
        r.Registro = primeiro.dhRegEvento;
        r.XMLEvento = QString::fromUtf8(primeiro.XML);
        QStringList pendentes;
        for (int i = 0; i < primeiro.chNFePend.Count(); ++i)
            pendentes << primeiro.chNFePend.Items(i).ChavePend.trimmed();
        r.Pendentes = pendentes.join(QLatin1Char('\n'));
    } else {
        r.CStat = servico.cStat;
        r.XMotivo = servico.xMotivo;
    }
    // Needs CStat, Protocolo and Erro already in place, as it looks at nothing else.
    r.Desfecho = DesfechoDoEPEC(r);

    switch (r.Desfecho) {
    case TDesfechoEPEC::deRegistrado:
        LogInfo(kArea, QStringLiteral("EPEC registrado"),
                QStringLiteral("chave %1 | protocolo %2 | %3").arg(chave, r.Protocolo, DataHora(r.Registro)));
        break;
    case TDesfechoEPEC::deJaRegistrado:
        LogAviso(kArea, QStringLiteral("EPEC ja registrado, sem protocolo de volta"),
                 QStringLiteral("chave %1 | cStat %2 | %3").arg(chave).arg(r.CStat).arg(r.XMotivo));
        break;
    case TDesfechoEPEC::deRecusado:
        LogAviso(kArea, QStringLiteral("EPEC recusado"),
                 QStringLiteral("chave %1 | cStat %2 | %3 | %4").arg(chave).arg(r.CStat).arg(r.XMotivo, r.Erro));
        break;
    case TDesfechoEPEC::deSemResposta:
        LogAviso(kArea, QStringLiteral("EPEC sem resposta"), QStringLiteral("chave %1 | %2").arg(chave, r.Erro));
        break;
    }
    return r;
}

void TContingenciaNFe::PrepararDANFEContingencia(TKvDFeDANFeReport* aDANFE, const QString& aChave,
                                                 const QString& aSituacao, int aVias, int aCopiasConfiguradas,
                                                 const TEstadoContingenciaNFe& aEstado)
{
    if (!aDANFE)
        return;
    // Emptied first so that a report object used for several notes does not print the protocol of
    // the previous one.
    aDANFE->Protocolo.clear();
    // The larger of the two settings wins and there is at least one copy: 2 and 1 give 2, 0 and 0
    // give 1.
    aDANFE->SetNumCopias(std::max({aVias, aCopiasConfiguradas, 1}));
    // Until the note is authorised its DANFE shows the EPEC registration.
    if (aSituacao.trimmed() == QLatin1String("7") && TipoEmissaoDaChaveNFe(aChave) == TKvTipoEmissao::teDPEC
        && !aEstado.EpecProtocolo.isEmpty())
        aDANFE->Protocolo = aEstado.EpecProtocolo + QLatin1Char(' ') + DataHora(aEstado.EpecRegistro);
}

QString TContingenciaNFe::CompararXML(const QString& aXmlGuardado, const QString& aXmlRefeito)
{
    try {
        // A separate engine keeps the notes loaded in the caller's engine out of the comparison.
        nfe::TKvNFe kv;
        auto& notas = kv.NotasFiscais();
        // The stored XML goes first because the notes are then taken by index, 0 as the old one
        // and 1 as the rebuilt one.
        notas.LoadFromString(aXmlGuardado);
        notas.LoadFromString(aXmlRefeito);
        // The failure is told as text and not as an empty string, which callers would read as no
        // difference; the same holds for the exception below.
        if (notas.Count() != 2)
            return QStringLiteral("nao foi possivel ler os dois XML para comparar");
        Diferencas d;
        CompararNotas(d, notas.Items(0).NFe(), notas.Items(1).NFe());
        return d.Resultado();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("contingencia: comparar o XML refeito"), MensagemDaExcecao(e));
        return QStringLiteral("nao foi possivel comparar os dois XML: ") + MensagemDaExcecao(e);
    }
}

} // namespace kalvo
