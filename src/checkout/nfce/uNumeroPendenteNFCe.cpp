/*
 * Settles NFC-e numbers whose transmission brought no answer. RegistrarERenumerar parks the old
 * number, key and XML in NFCE_NUMERO_PENDENTE and gives the NFCE_MASTER row a new number; Resolver
 * later asks SEFAZ about the old key and closes the parked row. The loop and the sending belong to
 * TNumeroPendenteDFe, and this code hands it the NFC-e parts: table names, the decision for a row,
 * the writing of the old note and the trail. A row starts at 'P' and ends at 'I' (voided), 'C'
 * (cancelled) or 'X' (a person must act). Substitution waits for the renumbered note, whose key
 * goes into the event.
 */
#include "checkout/nfce/uNumeroPendenteNFCe.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "fiscal/uNumeroPendenteDFe.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeEventoClasses.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeWebServices.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QVariant>

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Writes one line of the audit table and swallows a failure into the error log, so a trail that
// cannot be written does not stop the renumbering or the outcome it describes. Codes of zero or
// less are stored as null, and the texts are cut before they are bound: 44 is the length of an
// access key. ID_TERMINAL receives a fixed word, not the name of a computer.
void Trilha(db::Transacao& tr, qint64 master, qint64 venda, const QString& evento, const QString& chave,
            const QString& mensagem)
{
    try {
        db::Consulta q(tr, T("INSERT INTO LOG_NFCE (CODIGO, FK_NFCE_MASTER, FK_VENDA, DATAHORA, EVENTO, CHAVE, MENSAGEM, "
                             "ID_TERMINAL) VALUES (GEN_ID(GEN_LOG_NFCE, 1), :M, :V, CURRENT_TIMESTAMP, :EV, :CH, :MSG, "
                             ":TERM)"));
        q.param(T("M"), master > 0 ? QVariant(master) : QVariant())
            .param(T("V"), venda > 0 ? QVariant(venda) : QVariant())
            .param(T("EV"), evento.left(20))
            .param(T("CH"), chave.left(44))
            .param(T("MSG"), mensagem.left(3990))
            .param(T("TERM"), QStringLiteral("NUMERO_PENDENTE"));
        q.executar();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("numero pendente: LOG_NFCE nao gravado"), MensagemDaExcecao(e));
    }
}

// The static is built on the first call and lives until the program ends, so the shared routines
// may hold the reference.
const TTabelaPendenteDFe& Tabela()
{
    static const TTabelaPendenteDFe t{kFiscal, QStringLiteral("NFCE_NUMERO_PENDENTE"), QStringLiteral("FK_NFCE_MASTER"),
                                      QStringLiteral("FK_VENDA")};
    return t;
}

// Compared in seconds by Resolver, as 10 * 60 = 600.
constexpr int kMinutosEntreTentativas = 10;
// Seven days, counted from the row's Registro. The operator's text in Decidir spells out 168 too,
// so the two change together.
constexpr int kHorasDaSubstituicao = 168;

// The old number as a note of its own, so the series shows no gap.
const TNotaAntigaDFe& NotaAntiga()
{
    // The two lists pair by position: FK_VENDEDOR 1, SUBTOTAL 0, TOTAL 0, FLAG 'N', ABERTO 'N'. A
    // column added to the first needs its value in the second. With zero totals the extra note
    // carries no amount of the sale. Without a data module the code comes straight from the
    // generator.
    static const TNotaAntigaDFe n{
        QStringLiteral("NFCE_MASTER"),
        QStringLiteral("65"),
        QStringLiteral("MOTIVOCANCELAMENTO"),
        200,
        QStringLiteral("FK_VENDEDOR, SUBTOTAL, TOTAL, FLAG, ABERTO"),
        QStringLiteral("1, 0, 0, 'N', 'N'"),
        [](db::Transacao& tr) {
            // The data module's draw skips codes written past the generator.
            return Dados ? Dados->CodigoNFCe(QStringLiteral("NFCE_MASTER"))
                         : db::LerValor(tr, T("SELECT GEN_ID(GEN_NFCE_MASTER, 1) FROM RDB$DATABASE")).comoInteiro();
        }};
    return n;
}

// The cancellation by substitution of the old key, pointing at the contingency note.
TDesfechoPendente Substituir(nfe::TKvNFe& kv, const TPendenteDFe& p, const QString& cnpj, const QString& protocolo,
                             const QString& chaveNova, const QDateTime& agora)
{
    using namespace nfe;
    LogPasso(kFiscal, QStringLiteral("numero pendente: cancelamento por substituicao"),
             QStringLiteral("chave %1 -> substituta %2").arg(p.Chave, chaveNova));
    // The protocol sent is the one that authorised the old key. The callback fills in what is
    // particular to a substitution.
    const TRespostaPendente r = TNumeroPendenteDFe::EnviarEvento(
        kv, p, TKvTipoEvento::teCancSubst, cnpj, agora, protocolo,
        QStringLiteral("NFC-e substituida por emissao em contingencia apos falha de comunicacao com a Sefaz"),
        [&](TInfEvento& ev) {
            // The first two digits of an access key are the state's code: a key starting with 35
            // gives 35, São Paulo.
            ev.detEvento.cOrgaoAutor = p.Chave.left(2).toInt();
            ev.detEvento.tpAutor = TTipoAutor::taEmpresaEmitente;
            ev.detEvento.verAplic = QStringLiteral("ERP");
            ev.detEvento.chNFeRef = chaveNova;
        });
    TDesfechoPendente d;
    // The note's fields are filled in on this path alone; a refused event leaves them at their
    // defaults and returns just a situation and a reason.
    if (TNumeroPendenteDFe::EventoRegistrado(r.CStat)) {
        d.Situacao = QStringLiteral("C");
        d.Motivo = QStringLiteral("Cancelada por substituicao (cStat %1, protocolo %2) pela NFC-e %3.")
                       .arg(r.CStat)
                       .arg(r.Protocolo, chaveNova);
        d.SituacaoDaNota = QStringLiteral("C");
        d.ChaveDaNota = p.Chave;
        // This is the authorisation protocol received as an argument. The protocol of the event
        // itself is kept in the text of Motivo.
        d.Protocolo = protocolo;
        d.TextoDaNota = QStringLiteral("Cancelada por substituicao pela NFC-e ") + chaveNova;
        d.XmlCancelamento = r.Xml;
        return d;
    }
    d.Situacao = TNumeroPendenteDFe::PendenteOuGente(p);
    d.Motivo = QStringLiteral("Cancelamento por substituicao nao registrado (cStat %1): %2")
                   .arg(r.CStat)
                   .arg(r.Texto.trimmed());
    return d;
}

// Reached when SEFAZ answers that it does not know the key. The answer becomes 'I', or what
// PendenteOuGente picks for the row when the voiding was not accepted.
TDesfechoPendente Inutilizar(nfe::TKvNFe& kv, const TPendenteDFe& p, const QString& cnpj)
{
    LogPasso(kFiscal, QStringLiteral("numero pendente: inutilizando"),
             QStringLiteral("numero %1 serie %2").arg(p.Numero).arg(p.Serie));
    // The two-digit year comes from the day the row was registered, not from today: a number
    // parked on 31 December 2024 and voided in January still goes out with 2024 % 100 = 24.
    const TRespostaPendente r = TNumeroPendenteDFe::Inutilizar(
        kv, p, cnpj,
        QStringLiteral("Numero reservado para NFC-e cujo envio ficou sem resposta da Sefaz e que nao foi autorizada"),
        p.Registro.date().year() % 100, 65);
    TDesfechoPendente d;
    // 102 is the approval. 256 and 563 say the number was already voided, so repeating a request
    // whose answer was lost also closes the row.
    if (r.CStat == 102 || r.CStat == 256 || r.CStat == 563) {
        d.Situacao = QStringLiteral("I");
        d.Motivo = QStringLiteral("Numero inutilizado (cStat %1): a nota nao constava na Sefaz.").arg(r.CStat);
        d.SituacaoDaNota = QStringLiteral("I");
        // The number did not become a note at SEFAZ, so this word takes the place of the old key.
        d.ChaveDaNota = QStringLiteral("INUTILIZADA");
        return d;
    }
    d.Situacao = TNumeroPendenteDFe::PendenteOuGente(p);
    d.Motivo = QStringLiteral("Inutilizacao nao homologada (cStat %1): %2").arg(r.CStat).arg(r.Texto);
    return d;
}

// One row: the old key asked at SEFAZ and the answer turned into an outcome.
TDesfechoPendente Decidir(db::Transacao& tr, nfe::TKvNFe& kv, const TPendenteDFe& p, const QString& cnpj,
                          const QDateTime& agora)
{
    // The row read here is the renumbered one: its situation and key are those of the contingency
    // note, while p.Chave is still the old key.
    QString situacaoNova, chaveNova;
    bool notaExiste = false;
    {
        db::Consulta q(tr, T("SELECT SITUACAO, CHAVE FROM NFCE_MASTER WHERE CODIGO = :C"));
        q.param(T("C"), p.Nota);
        q.executar();
        if (!q.vazia()) {
            // Kept apart from the situation, so that a deleted note is not mistaken for one that
            // is merely not transmitted yet.
            notaExiste = true;
            situacaoNova = q.campo(T("SITUACAO")).comoTexto().trimmed();
            chaveNova = q.campo(T("CHAVE")).comoTexto().trimmed();
        }
    }
    LogPasso(kFiscal, QStringLiteral("numero pendente: consultando a chave antiga"),
             QStringLiteral("numero %1 serie %2 | chave %3").arg(p.Numero).arg(p.Serie, p.Chave));
    const TRespostaPendente c = TNumeroPendenteDFe::ConsultarChave(kv, p.Chave);

    TDesfechoPendente d;
    // 100 and 150 are authorised; 101, 151 and 155 cancelled, with 135 a registered event; 110 and
    // 301 to 303 denied; 217 is a key absent from SEFAZ's base.
    switch (c.CStat) {
    case 100:
    case 150:
        // The order of the tests matters: a missing note and an expired deadline are settled
        // before the wait for the contingency, otherwise a row whose note is not transmitted would
        // wait without end.
        if (!notaExiste) {
            d.Situacao = QStringLiteral("X");
            d.Motivo = QStringLiteral("A NFC-e %1 foi AUTORIZADA e a nota em contingencia que a substituiria nao "
                                      "existe mais: cancele esta NFC-e pela Sefaz ou procure o contador.")
                           .arg(p.Chave);
        } else if (p.Registro.secsTo(agora) >= qint64(kHorasDaSubstituicao) * 3600) {
            // The limit is inclusive: registered on the 1st at 10:00, the row falls here from the
            // 8th at 10:00, when 604800 seconds have passed.
            d.Situacao = QStringLiteral("X");
            d.Motivo = QStringLiteral("A NFC-e %1 foi AUTORIZADA e o prazo de 168 horas do cancelamento por "
                                      "substituicao venceu: procure o contador.")
                           .arg(p.Chave);
        } else if (situacaoNova != QLatin1String("T") || chaveNova.size() != 44) {
            // The substitute must be authorised first; waiting costs no attempt.
            d.Conta = false;
            d.Motivo = QStringLiteral("Autorizada na Sefaz (protocolo %1); aguardando a transmissao da contingencia "
                                      "para o cancelamento por substituicao.")
                           .arg(c.Protocolo);
        } else {
            d = Substituir(kv, p, cnpj, c.Protocolo, chaveNova, agora);
        }
        break;
    case 101:
    case 135:
    case 151:
    case 155:
        // No event is sent, since the cancellation already stands; the protocol is the one the
        // query returned.
        d.Situacao = QStringLiteral("C");
        d.Motivo = QStringLiteral("A NFC-e ja constava cancelada na Sefaz (cStat %1).").arg(c.CStat);
        d.SituacaoDaNota = QStringLiteral("C");
        d.ChaveDaNota = p.Chave;
        d.Protocolo = c.Protocolo;
        d.TextoDaNota = QStringLiteral("Cancelada na Sefaz");
        break;
    case 110:
    case 301:
    case 302:
    case 303:
        // Neither voiding nor substitution is tried for a denied note, and the fields of the old
        // note stay unset.
        d.Situacao = QStringLiteral("X");
        d.Motivo = QStringLiteral("A NFC-e %1 consta DENEGADA na Sefaz (cStat %2): procure o contador.")
                       .arg(p.Chave)
                       .arg(c.CStat);
        break;
    case 217:
        // Voiding hangs on this one answer. An unclear reply goes to the default case instead, so
        // a number that may be authorised is not voided on a guess.
        d = Inutilizar(kv, p, cnpj);
        break;
    default:
        // Sets the reason alone and leaves the situation at its default, for answers that prove
        // nothing about the old key.
        d.Motivo = QStringLiteral("Consulta sem desfecho (cStat %1): %2").arg(c.CStat).arg(c.Texto.trimmed());
        break;
    }
    return d;
}

} // namespace

// The parked row, the renumbered note and the trail are written inside the callback given to
// Registrar, so that the old number is not parked without the note changing, nor the note changed
// without the old number being kept.
bool TNumeroPendenteNFCe::RegistrarERenumerar(db::Transacao& tr, qint64 aFkMaster, qint64 aFkVenda, int aEmpresa,
                                              const QString& aSerie, int aNumeroAntigo, const QString& aChaveAntiga,
                                              const QString& aXmlAntigo, int aNumeroNovo, int aCnfNovo)
{
    const QString serie = aSerie.trimmed().left(10);
    QString chave;
    const bool ok = TNumeroPendenteDFe::Registrar(
        tr, Tabela(), aFkMaster, aNumeroAntigo, aChaveAntiga, aNumeroNovo, [&](const QString& c) {
            // Copied out for the log line after the callback; it is the same key that the parked
            // row stores.
            chave = c;
            db::Consulta i(tr, T("INSERT INTO NFCE_NUMERO_PENDENTE (CODIGO, FKEMPRESA, MODELO, SERIE, NUMERO, CHAVE, "
                                 "XML, FK_VENDA, FK_NFCE_MASTER, DATAHORA, SITUACAO, TENTATIVAS) VALUES "
                                 "(GEN_ID(GEN_NFCE_NUMERO_PENDENTE, 1), :E, '65', :S, :N, :CH, :X, :V, :M, "
                                 "CURRENT_TIMESTAMP, 'P', 0)"));
            i.param(T("E"), aEmpresa)
                .param(T("S"), serie)
                .param(T("N"), aNumeroAntigo)
                .param(T("CH"), c)
                .param(T("X"), aXmlAntigo)
                .param(T("V"), aFkVenda > 0 ? QVariant(aFkVenda) : QVariant())
                .param(T("M"), aFkMaster);
            i.executar();
            // Key, XML and protocol belong to the old number and must not stay on the new one.
            // Situation 'O' and a zeroed attempt count let the note start over.
            db::Consulta u(tr, T("UPDATE NFCE_MASTER SET NUMERO = :N, CNF = :CNF, CHAVE = NULL, XML = NULL, PROTOCOLO "
                                 "= NULL, SITUACAO = 'O', TENTATIVAS_TRANSMISSAO = 0, ULTIMA_TENTATIVA = NULL WHERE "
                                 "CODIGO = :C"));
            u.param(T("N"), aNumeroNovo).param(T("CNF"), aCnfNovo).param(T("C"), aFkMaster);
            u.executar();
            // Without this check a wrong code would park the old number while no note received the
            // new one.
            if (u.linhasAfetadas() != 1)
                throw Exception(QStringLiteral("a NFC-e %1 nao foi encontrada para receber o numero novo").arg(aFkMaster));
            Trilha(tr, aFkMaster, aFkVenda, QStringLiteral("NUMERO_PENDENTE"), c,
                   QStringLiteral("Envio sem resposta da Sefaz: o numero %1 (serie %2) ficou guardado para ser "
                                  "inutilizado ou cancelado por substituicao, e a contingencia sai no numero %3.")
                       .arg(aNumeroAntigo)
                       .arg(serie)
                       .arg(aNumeroNovo));
        });
    if (ok)
        LogAviso(kFiscal, QStringLiteral("NFC-e sem resposta: numero guardado para resolver"),
                 QStringLiteral("venda %1 | nota %2 | numero %3 (chave %4) -> contingencia no numero %5")
                     .arg(aFkVenda)
                     .arg(aFkMaster)
                     .arg(aNumeroAntigo)
                     .arg(chave)
                     .arg(aNumeroNovo));
    return ok;
}

bool TNumeroPendenteNFCe::HaPendentes(db::Transacao& tr)
{
    // Rows at 'X' do not count here; PrecisandoDeGente counts those.
    db::Consulta q(tr, T("SELECT FIRST 1 CODIGO FROM NFCE_NUMERO_PENDENTE WHERE SITUACAO = 'P'"));
    q.executar();
    return !q.vazia();
}

int TNumeroPendenteNFCe::PrecisandoDeGente(db::Transacao& tr)
{
    return TNumeroPendenteDFe::Contar(tr, Tabela(), QStringLiteral("X"));
}

int TNumeroPendenteNFCe::Resolver(db::Transacao& tr, nfe::TKvNFe* AKv, const QString& aCnpjEmitente,
                                  const std::function<QDateTime()>& agora)
{
    // Without an engine nothing is read or changed.
    if (!AKv)
        return 0;
    const QString cnpj = TNumeroPendenteDFe::SoLetrasEDigitos(aCnpjEmitente);
    TNumeroPendenteDFe::TPasso passo;
    // Ten minutes also between attempts.
    passo.Pronta = [](const TPendenteDFe& p, const QDateTime& quando) {
        // A row without an earlier attempt is ready at once. With the last one at 10:00:00, it is
        // still held at 10:09:59 (599 s) and released at 10:10:00.
        return !p.Ultima.isValid() || p.Ultima.secsTo(quando) >= qint64(kMinutosEntreTentativas) * 60;
    };
    // The captures are references to this call's own variables, which is sound because Resolver
    // below runs before the call returns.
    passo.Decidir = [&](const TPendenteDFe& p, const QDateTime& quando) { return Decidir(tr, *AKv, p, cnpj, quando); };
    passo.GravarNota = [](db::Transacao& t, const TPendenteDFe& p, const TDesfechoPendente& d) {
        TNumeroPendenteDFe::GravarNotaAntiga(t, NotaAntiga(), p, d);
    };
    passo.Depois = [](db::Transacao& t, const TPendenteDFe& p, const TDesfechoPendente& d, bool mudou) {
        // A row that keeps waiting leaves no trail, otherwise a new line would be written on every
        // pass.
        if (!mudou || !d.Final())
            return;
        Trilha(t, p.Nota, p.Venda, QStringLiteral("NUMERO_RESOLVIDO"), p.Chave,
               QStringLiteral("Numero %1 (serie %2) -> %3. %4").arg(p.Numero).arg(p.Serie, d.Situacao, d.Motivo));
        // A row for a person is logged as an error so that it stands out from those settled
        // without help.
        if (d.Situacao == QLatin1String("X"))
            LogErro(kFiscal, QStringLiteral("numero pendente: precisa de gente"),
                    QStringLiteral("numero %1 serie %2 | chave %3 | %4").arg(p.Numero).arg(p.Serie, p.Chave, d.Motivo));
        else
            LogInfo(kFiscal, QStringLiteral("numero pendente: resolvido"),
                    QStringLiteral("numero %1 serie %2 | chave %3 | situacao %4")
                        .arg(p.Numero)
                        .arg(p.Serie, p.Chave, d.Situacao));
    };
    return TNumeroPendenteDFe::Resolver(tr, Tabela(), passo, agora);
}

} // namespace kalvo
