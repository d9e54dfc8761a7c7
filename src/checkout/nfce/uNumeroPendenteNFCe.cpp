#include "checkout/nfce/uNumeroPendenteNFCe.h"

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

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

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

// A pending row as the resolver reads it.
struct Pendente {
    qint64 codigo = 0;
    int empresa = 0;
    QString serie;
    int numero = 0;
    QString chave;
    QString xml;
    qint64 venda = 0;
    qint64 master = 0;
    QDateTime registro;
    int tentativas = 0;
    QDateTime ultima;
};

// What one pass makes of a row: the state it moves to ("P" stays), the text, whether the
// attempt counts, and the old number as a note when it is settled at SEFAZ.
struct Desfecho {
    QString situacao = QStringLiteral("P");
    QString motivo;
    bool conta = true;
    QString situacaoDaNota; // empty: no note recorded
    QString chaveDaNota, protocolo, motivoDaNota, xmlCancelamento;
};

constexpr int kMinutosEntreTentativas = 10;
constexpr int kHorasDaSubstituicao = 168;
constexpr int kTentativas = 5;

bool Registrada(int cStat)
{
    return cStat == 135 || cStat == 136 || cStat == 155 || cStat == 573;
}

QString SoLetrasEDigitos(const QString& s)
{
    QString r;
    for (const QChar c : s.toUpper())
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            r += c;
    return r;
}

// "P" below the attempt limit, else a person must act.
QString PendenteOuGente(const Pendente& p)
{
    return p.tentativas + 1 < kTentativas ? QStringLiteral("P") : QStringLiteral("X");
}

// The old number kept as a note of its own, so the series shows no gap; an existing note wins.
void GravarNotaAntiga(db::Transacao& tr, const Pendente& p, const Desfecho& d)
{
    db::Consulta existe(tr, T("SELECT FIRST 1 CODIGO FROM NFCE_MASTER WHERE FKEMPRESA = :E AND MODELO = '65' AND "
                              "SERIE = :S AND NUMERO = :N"));
    existe.param(T("E"), p.empresa).param(T("S"), p.serie).param(T("N"), p.numero);
    existe.executar();
    if (!existe.vazia())
        return;
    db::Consulta i(tr, T("INSERT INTO NFCE_MASTER (CODIGO, NUMERO, CHAVE, MODELO, SERIE, DATA_EMISSAO, DATA_SAIDA, "
                         "HORA_EMISSAO, ID_EMITENTE, FKEMPRESA, ID_CLIENTE, FK_USUARIO, FK_VENDEDOR, SUBTOTAL, TOTAL, "
                         "SITUACAO, FLAG, ABERTO, PROTOCOLO, MOTIVOCANCELAMENTO, XML, XML_CANCELAMENTO) VALUES "
                         "(:COD, :N, :CH, '65', :S, :DT, :DT2, :HR, :E, :E2, 0, :U, 1, 0, 0, "
                         ":SIT, 'N', 'N', :P, :MC, :X, :XC)"));
    // The data module's draw skips codes written past the generator.
    const QVariant codigo = Dados ? QVariant(Dados->CodigoNFCe(QStringLiteral("NFCE_MASTER")))
                                  : db::LerValor(tr, T("SELECT GEN_ID(GEN_NFCE_MASTER, 1) FROM RDB$DATABASE")).comoInteiro();
    i.param(T("COD"), codigo)
        .param(T("N"), p.numero)
        .param(T("CH"), d.chaveDaNota.left(50))
        .param(T("S"), p.serie)
        .param(T("DT"), p.registro.date())
        .param(T("DT2"), p.registro.date())
        .param(T("HR"), p.registro.time())
        .param(T("E"), p.empresa)
        .param(T("E2"), p.empresa)
        .param(T("U"), Dados ? QVariant(Dados->idUsuario) : QVariant())
        .param(T("SIT"), d.situacaoDaNota)
        .param(T("P"), d.protocolo.left(20))
        .param(T("MC"), d.motivoDaNota.left(200))
        .param(T("X"), p.xml.isEmpty() ? QVariant() : QVariant(p.xml))
        .param(T("XC"), d.xmlCancelamento.isEmpty() ? QVariant() : QVariant(d.xmlCancelamento));
    i.executar();
}

// The cancellation by substitution of the old key, pointing at the contingency note.
Desfecho Substituir(nfe::TKvNFe& kv, const Pendente& p, const QString& cnpj, const QString& protocolo,
                    const QString& chaveNova, const QDateTime& agora)
{
    using namespace nfe;
    LogPasso(kFiscal, QStringLiteral("numero pendente: cancelamento por substituicao"),
             QStringLiteral("chave %1 -> substituta %2").arg(p.chave, chaveNova));
    kv.EventoNFe().Evento.Clear();
    TInfEvento& ev = kv.EventoNFe().Evento.New().InfEvento;
    ev.tpEvento = TKvTipoEvento::teCancSubst;
    ev.nSeqEvento = 1;
    ev.chNFe = p.chave;
    ev.CNPJ = cnpj;
    ev.dhEvento = agora;
    ev.detEvento.cOrgaoAutor = p.chave.left(2).toInt();
    ev.detEvento.tpAutor = TTipoAutor::taEmpresaEmitente;
    ev.detEvento.verAplic = QStringLiteral("ERP");
    ev.detEvento.nProt = protocolo;
    ev.detEvento.xJust = QStringLiteral("NFC-e substituida por emissao em contingencia apos falha de comunicacao com "
                                        "a Sefaz");
    ev.detEvento.chNFeRef = chaveNova;
    QString texto;
    try {
        kv.EnviarEvento(1);
    } catch (const std::exception& e) {
        texto = MensagemDaExcecao(e);
    }
    auto& servico = kv.WebServices().EnvEvento();
    const auto& retornos = servico.EventoRetorno().retEvento;
    const int cStat = retornos.Count() > 0 ? retornos.Items(0).RetInfEvento.cStat : servico.cStat;
    const auto& meu = kv.EventoNFe().Evento.Items(0).RetInfEvento;
    if (texto.isEmpty())
        texto = retornos.Count() > 0 ? retornos.Items(0).RetInfEvento.xMotivo : servico.xMotivo;
    Desfecho d;
    if (Registrada(cStat)) {
        const QString protEvento = retornos.Count() > 0 ? retornos.Items(0).RetInfEvento.nProt : meu.nProt;
        d.situacao = QStringLiteral("C");
        d.motivo = QStringLiteral("Cancelada por substituicao (cStat %1, protocolo %2) pela NFC-e %3.")
                       .arg(cStat)
                       .arg(protEvento, chaveNova);
        d.situacaoDaNota = QStringLiteral("C");
        d.chaveDaNota = p.chave;
        d.protocolo = protocolo;
        d.motivoDaNota = QStringLiteral("Cancelada por substituicao pela NFC-e ") + chaveNova;
        d.xmlCancelamento = QString::fromUtf8(meu.XML);
        return d;
    }
    d.situacao = PendenteOuGente(p);
    d.motivo = QStringLiteral("Cancelamento por substituicao nao registrado (cStat %1): %2").arg(cStat).arg(texto.trimmed());
    return d;
}

Desfecho Inutilizar(nfe::TKvNFe& kv, const Pendente& p, const QString& cnpj)
{
    LogPasso(kFiscal, QStringLiteral("numero pendente: inutilizando"),
             QStringLiteral("numero %1 serie %2").arg(p.numero).arg(p.serie));
    QString texto;
    try {
        kv.WebServices().Inutiliza(cnpj,
                                   QStringLiteral("Numero reservado para NFC-e cujo envio ficou sem resposta da Sefaz "
                                                  "e que nao foi autorizada"),
                                   p.registro.date().year() % 100, 65, p.serie.toInt(), p.numero, p.numero);
    } catch (const std::exception& e) {
        texto = MensagemDaExcecao(e);
    }
    const auto& inut = kv.WebServices().Inutilizacao();
    Desfecho d;
    if (inut.cStat == 102 || inut.cStat == 256 || inut.cStat == 563) {
        d.situacao = QStringLiteral("I");
        d.motivo = QStringLiteral("Numero inutilizado (cStat %1): a nota nao constava na Sefaz.").arg(inut.cStat);
        d.situacaoDaNota = QStringLiteral("I");
        d.chaveDaNota = QStringLiteral("INUTILIZADA");
        return d;
    }
    d.situacao = PendenteOuGente(p);
    d.motivo = QStringLiteral("Inutilizacao nao homologada (cStat %1): %2")
                   .arg(inut.cStat)
                   .arg((inut.xMotivo.trimmed() + QLatin1Char(' ') + texto.trimmed()).trimmed());
    return d;
}

// One row: the old key asked at SEFAZ and the answer turned into an outcome.
Desfecho Decidir(db::Transacao& tr, nfe::TKvNFe& kv, const Pendente& p, const QString& cnpj, const QDateTime& agora)
{
    QString situacaoNova, chaveNova;
    bool notaExiste = false;
    {
        db::Consulta q(tr, T("SELECT SITUACAO, CHAVE FROM NFCE_MASTER WHERE CODIGO = :C"));
        q.param(T("C"), p.master);
        q.executar();
        if (!q.vazia()) {
            notaExiste = true;
            situacaoNova = q.campo(T("SITUACAO")).comoTexto().trimmed();
            chaveNova = q.campo(T("CHAVE")).comoTexto().trimmed();
        }
    }
    LogPasso(kFiscal, QStringLiteral("numero pendente: consultando a chave antiga"),
             QStringLiteral("numero %1 serie %2 | chave %3").arg(p.numero).arg(p.serie, p.chave));
    auto& consulta = kv.WebServices().Consulta();
    QString texto;
    int cStat = 0;
    QString protocolo;
    try {
        kv.Consultar(p.chave);
        cStat = consulta.cStat;
        texto = consulta.XMotivo;
        protocolo = consulta.Protocolo;
    } catch (const std::exception& e) {
        texto = MensagemDaExcecao(e);
    }

    Desfecho d;
    switch (cStat) {
    case 100:
    case 150:
        if (!notaExiste) {
            d.situacao = QStringLiteral("X");
            d.motivo = QStringLiteral("A NFC-e %1 foi AUTORIZADA e a nota em contingencia que a substituiria nao "
                                      "existe mais: cancele esta NFC-e pela Sefaz ou procure o contador.")
                           .arg(p.chave);
        } else if (p.registro.secsTo(agora) >= qint64(kHorasDaSubstituicao) * 3600) {
            d.situacao = QStringLiteral("X");
            d.motivo = QStringLiteral("A NFC-e %1 foi AUTORIZADA e o prazo de 168 horas do cancelamento por "
                                      "substituicao venceu: procure o contador.")
                           .arg(p.chave);
        } else if (situacaoNova != QLatin1String("T") || chaveNova.size() != 44) {
            // The substitute must be authorised first; waiting costs no attempt.
            d.conta = false;
            d.motivo = QStringLiteral("Autorizada na Sefaz (protocolo %1); aguardando a transmissao da contingencia "
                                      "para o cancelamento por substituicao.")
                           .arg(protocolo);
        } else {
            d = Substituir(kv, p, cnpj, protocolo, chaveNova, agora);
        }
        break;
    case 101:
    case 135:
    case 151:
    case 155:
        d.situacao = QStringLiteral("C");
        d.motivo = QStringLiteral("A NFC-e ja constava cancelada na Sefaz (cStat %1).").arg(cStat);
        d.situacaoDaNota = QStringLiteral("C");
        d.chaveDaNota = p.chave;
        d.protocolo = protocolo;
        d.motivoDaNota = QStringLiteral("Cancelada na Sefaz");
        break;
    case 110:
    case 301:
    case 302:
    case 303:
        d.situacao = QStringLiteral("X");
        d.motivo = QStringLiteral("A NFC-e %1 consta DENEGADA na Sefaz (cStat %2): procure o contador.")
                       .arg(p.chave)
                       .arg(cStat);
        break;
    case 217:
        d = Inutilizar(kv, p, cnpj);
        break;
    default:
        d.motivo = QStringLiteral("Consulta sem desfecho (cStat %1): %2").arg(cStat).arg(texto.trimmed());
        break;
    }
    return d;
}

} // namespace

bool TNumeroPendenteNFCe::RegistrarERenumerar(db::Transacao& tr, qint64 aFkMaster, qint64 aFkVenda, int aEmpresa,
                                              const QString& aSerie, int aNumeroAntigo, const QString& aChaveAntiga,
                                              const QString& aXmlAntigo, int aNumeroNovo, int aCnfNovo)
{
    const QString chave = aChaveAntiga.trimmed();
    const QString serie = aSerie.trimmed().left(10);
    if (aFkMaster <= 0 || aNumeroAntigo <= 0 || aNumeroNovo <= 0 || aNumeroNovo == aNumeroAntigo
        || chave.size() != 44) {
        LogErro(kFiscal, QStringLiteral("numero pendente: dados insuficientes para registrar"),
                QStringLiteral("nota %1 | antigo %2 | novo %3 | chave \"%4\"")
                    .arg(aFkMaster)
                    .arg(aNumeroAntigo)
                    .arg(aNumeroNovo)
                    .arg(chave));
        return false;
    }
    // Only a transaction started here is committed here; the caller's stays the caller's.
    const bool propria = !tr.ativa();
    try {
        db::EmUmNivel(tr, [&] {
            db::Consulta i(tr, T("INSERT INTO NFCE_NUMERO_PENDENTE (CODIGO, FKEMPRESA, MODELO, SERIE, NUMERO, CHAVE, "
                                 "XML, FK_VENDA, FK_NFCE_MASTER, DATAHORA, SITUACAO, TENTATIVAS) VALUES "
                                 "(GEN_ID(GEN_NFCE_NUMERO_PENDENTE, 1), :E, '65', :S, :N, :CH, :X, :V, :M, "
                                 "CURRENT_TIMESTAMP, 'P', 0)"));
            i.param(T("E"), aEmpresa)
                .param(T("S"), serie)
                .param(T("N"), aNumeroAntigo)
                .param(T("CH"), chave)
                .param(T("X"), aXmlAntigo)
                .param(T("V"), aFkVenda > 0 ? QVariant(aFkVenda) : QVariant())
                .param(T("M"), aFkMaster);
            i.executar();
            db::Consulta u(tr, T("UPDATE NFCE_MASTER SET NUMERO = :N, CNF = :CNF, CHAVE = NULL, XML = NULL, PROTOCOLO "
                                 "= NULL, SITUACAO = 'O', TENTATIVAS_TRANSMISSAO = 0, ULTIMA_TENTATIVA = NULL WHERE "
                                 "CODIGO = :C"));
            u.param(T("N"), aNumeroNovo).param(T("CNF"), aCnfNovo).param(T("C"), aFkMaster);
            u.executar();
            if (u.linhasAfetadas() != 1)
                throw Exception(QStringLiteral("a NFC-e %1 nao foi encontrada para receber o numero novo").arg(aFkMaster));
            Trilha(tr, aFkMaster, aFkVenda, QStringLiteral("NUMERO_PENDENTE"), chave,
                   QStringLiteral("Envio sem resposta da Sefaz: o numero %1 (serie %2) ficou guardado para ser "
                                  "inutilizado ou cancelado por substituicao, e a contingencia sai no numero %3.")
                       .arg(aNumeroAntigo)
                       .arg(serie)
                       .arg(aNumeroNovo));
        });
        if (propria)
            tr.commit();
    } catch (const std::exception& e) {
        if (propria && tr.ativa())
            tr.rollback();
        LogErro(kFiscal, QStringLiteral("numero pendente: nao registrou"), MensagemDaExcecao(e));
        return false;
    }
    LogAviso(kFiscal, QStringLiteral("NFC-e sem resposta: numero guardado para resolver"),
             QStringLiteral("venda %1 | nota %2 | numero %3 (chave %4) -> contingencia no numero %5")
                 .arg(aFkVenda)
                 .arg(aFkMaster)
                 .arg(aNumeroAntigo)
                 .arg(chave)
                 .arg(aNumeroNovo));
    return true;
}

bool TNumeroPendenteNFCe::HaPendentes(db::Transacao& tr)
{
    db::Consulta q(tr, T("SELECT FIRST 1 CODIGO FROM NFCE_NUMERO_PENDENTE WHERE SITUACAO = 'P'"));
    q.executar();
    return !q.vazia();
}

int TNumeroPendenteNFCe::PrecisandoDeGente(db::Transacao& tr)
{
    return int(db::LerValor(tr, T("SELECT COUNT(*) FROM NFCE_NUMERO_PENDENTE WHERE SITUACAO = 'X'"), [](db::Consulta&) {
                   }).comoInteiro());
}

int TNumeroPendenteNFCe::Resolver(db::Transacao& tr, nfe::TKvNFe* AKv, const QString& aCnpjEmitente,
                                  const std::function<QDateTime()>& agora)
{
    if (!AKv)
        return 0;
    const auto relogio = [&] { return agora ? agora() : QDateTime::currentDateTime(); };
    const QString cnpj = SoLetrasEDigitos(aCnpjEmitente);
    const bool propria = !tr.ativa();
    std::vector<Pendente> pendentes;
    try {
        db::Consulta q(tr, T("SELECT CODIGO, FKEMPRESA, SERIE, NUMERO, CHAVE, XML, FK_VENDA, FK_NFCE_MASTER, DATAHORA, "
                             "COALESCE(TENTATIVAS, 0) AS TENT, ULTIMA_TENTATIVA FROM NFCE_NUMERO_PENDENTE WHERE "
                             "SITUACAO = 'P' ORDER BY CODIGO"));
        q.executar();
        for (; !q.eof(); q.proximo()) {
            Pendente p;
            p.codigo = q.campo(T("CODIGO")).comoInteiro();
            p.empresa = int(q.campo(T("FKEMPRESA")).comoInteiro());
            p.serie = q.campo(T("SERIE")).comoTexto().trimmed();
            p.numero = int(q.campo(T("NUMERO")).comoInteiro());
            p.chave = q.campo(T("CHAVE")).comoTexto().trimmed();
            p.xml = q.campo(T("XML")).comoTexto();
            p.venda = q.campo(T("FK_VENDA")).comoInteiro();
            p.master = q.campo(T("FK_NFCE_MASTER")).comoInteiro();
            p.registro = q.campo(T("DATAHORA")).comoDataHora();
            p.tentativas = int(q.campo(T("TENT")).comoInteiro());
            p.ultima = q.campo(T("ULTIMA_TENTATIVA")).nulo() ? QDateTime() : q.campo(T("ULTIMA_TENTATIVA")).comoDataHora();
            pendentes.push_back(p);
        }
        if (propria && tr.ativa())
            tr.commit();
    } catch (const std::exception& e) {
        if (propria && tr.ativa())
            tr.rollback();
        LogErro(kFiscal, QStringLiteral("numero pendente: lista ilegivel"), MensagemDaExcecao(e));
        return 0;
    }

    const qint64 intervalo = qint64(kMinutosEntreTentativas) * 60;
    int resolvidos = 0;
    for (const Pendente& p : pendentes) {
        const QDateTime agoraDaLinha = relogio();
        if (p.registro.secsTo(agoraDaLinha) < intervalo
            || (p.ultima.isValid() && p.ultima.secsTo(agoraDaLinha) < intervalo))
            continue;
        try {
            const Desfecho d = Decidir(tr, *AKv, p, cnpj, agoraDaLinha);
            const bool final = d.situacao != QLatin1String("P");
            bool mudou = false;
            db::EmUmNivel(tr, [&] {
                if (!d.situacaoDaNota.isEmpty())
                    GravarNotaAntiga(tr, p, d);
                db::Consulta u(tr, T("UPDATE NFCE_NUMERO_PENDENTE SET SITUACAO = :S, MOTIVO = :M, ULTIMA_TENTATIVA = "
                                     ":AGORA, TENTATIVAS = COALESCE(TENTATIVAS, 0) + :T, RESOLVIDO_EM = CASE WHEN :S2 "
                                     "IN ('I', 'C') THEN CAST(:AGORA2 AS TIMESTAMP) ELSE RESOLVIDO_EM END WHERE CODIGO "
                                     "= :C AND SITUACAO = 'P'"));
                u.param(T("S"), d.situacao)
                    .param(T("M"), d.motivo.left(500))
                    .param(T("AGORA"), agoraDaLinha)
                    .param(T("T"), d.conta ? 1 : 0)
                    .param(T("S2"), d.situacao)
                    .param(T("AGORA2"), agoraDaLinha)
                    .param(T("C"), p.codigo);
                u.executar();
                mudou = u.linhasAfetadas() == 1;
            });
            if (propria)
                tr.commit();
            if (!final || !mudou)
                continue;
            db::EmUmNivel(tr, [&] {
                Trilha(tr, p.master, p.venda, QStringLiteral("NUMERO_RESOLVIDO"), p.chave,
                       QStringLiteral("Numero %1 (serie %2) -> %3. %4").arg(p.numero).arg(p.serie, d.situacao, d.motivo));
            });
            if (propria)
                tr.commit();
            if (d.situacao == QLatin1String("X")) {
                LogErro(kFiscal, QStringLiteral("numero pendente: precisa de gente"),
                        QStringLiteral("numero %1 serie %2 | chave %3 | %4").arg(p.numero).arg(p.serie, p.chave, d.motivo));
            } else {
                ++resolvidos;
                LogInfo(kFiscal, QStringLiteral("numero pendente: resolvido"),
                        QStringLiteral("numero %1 serie %2 | chave %3 | situacao %4")
                            .arg(p.numero)
                            .arg(p.serie, p.chave, d.situacao));
            }
        } catch (const std::exception& e) {
            // One row's failure leaves it pending for the next pass; the others go on.
            if (propria && tr.ativa())
                tr.rollback();
            LogErro(kFiscal, QStringLiteral("numero pendente: falha ao resolver"),
                    QStringLiteral("numero %1: %2").arg(p.numero).arg(MensagemDaExcecao(e)));
        }
    }
    return resolvidos;
}

} // namespace kalvo
