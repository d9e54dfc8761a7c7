/*
 * Takes one sale from its NFCE_MASTER row to a recorded coupon and a closed sale. Emitir reads the
 * row's state and picks one of three paths: just close the sale, recover the coupon of an earlier
 * session, or build and send a new one. The last two meet in GravarCFe, which commits the coupon
 * and closes the sale, and then in ImprimirExtrato. The steps share the SAT component, which holds
 * the last answer and the coupon, and registro_, the code of the row that both updates write to.
 */
#include "checkout/cfe/uEmissaoCFe.h"

#include "base/Excecoes.h"
#include "checkout/cfe/uCFeDaVenda.h"
#include "checkout/nfce/uEmissaoNFCe.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvDFeUtil.h"
#include "fiscal/uDocumentoFiscalDaVenda.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/comp/KvSAT.h"
#include "sat/modulo/uDMSat.h"

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

struct TEstadoDoRegistro {
    qint64 Codigo = 0;
    QString Situacao, Chave;
    std::optional<int> Sessao;
};

// With no row for the sale the defaults come back, so Codigo 0 means "no record". With several
// rows the lowest CODIGO wins, and GravarSessao and GravarCFe then work on that same row.
TEstadoDoRegistro LerEstado(qint64 venda)
{
    db::Consulta q(Dados->Transacao(), T("select first 1 CODIGO, SITUACAO, CHAVE, SAT_SESSAO from NFCE_MASTER "
                                         "where FK_VENDA = :V order by CODIGO"));
    q.param(T("V"), venda);
    q.executar();
    TEstadoDoRegistro e;
    if (q.vazia())
        return e;
    e.Codigo = q.campo(0).comoInteiro();
    e.Situacao = q.campo(1).comoTexto().trimmed();
    e.Chave = q.campo(2).comoTexto().trimmed();
    // A null column leaves Sessao unset, so "no session yet" stays apart from a session numbered
    // 0.
    if (!q.campo(3).nulo())
        e.Sessao = int(q.campo(3).comoInteiro());
    return e;
}

// The handler of the sale-data command's session, set only while that command runs; a session
// chase inside it draws sessions of its own, which are not the sale's.
class SessaoDoEnvio {
public:
    SessaoDoEnvio(TKvSAT& sat, std::function<void(int)> gravar) : sat_(sat)
    {
        // The flag lives inside the mutable lambda and drops before g runs, so later calls are
        // ignored even if the first one threw.
        sat_.OnGetNumeroSessao = [g = std::move(gravar), primeira = true](int& sessao) mutable {
            if (!primeira)
                return;
            primeira = false;
            g(sessao);
        };
    }
    // Runs on an exception too. The handler reaches a TEmissaoCFe through its captured this, while
    // the component lives on after that object, so it must not stay bound.
    ~SessaoDoEnvio() { sat_.OnGetNumeroSessao = nullptr; }
    // A copy's destructor would clear the handler while the first object still needs it.
    SessaoDoEnvio(const SessaoDoEnvio&) = delete;
    SessaoDoEnvio& operator=(const SessaoDoEnvio&) = delete;

private:
    TKvSAT& sat_;
};

} // namespace

TEmissaoCFe::TEmissaoCFe(TFechaVenda& fechamento, qint64 venda, TKvSAT& sat, TChamadasDaEmissaoCFe chamadas)
    : fv_(fechamento), venda_(venda), sat_(sat), ch_(std::move(chamadas))
{
}

// The callback is optional, and calling an empty std::function would throw.
void TEmissaoCFe::Progresso(const QString& texto, int porcento) const
{
    if (ch_.MostrarProgresso)
        ch_.MostrarProgresso(texto, porcento);
}

// Restarts the component and asks for its status before anything else uses the device. It returns
// normally on code 8000 alone; any other code is logged with the sale and raised, which ends
// Emitir before a session is queried or a coupon built.
void TEmissaoCFe::ConferirEquipamento()
{
    sat_.DesInicializar();
    sat_.Inicializar();
    sat_.ConsultarSAT();
    // In operation only on the decoded code: an answer that merely holds "8000" is not.
    if (sat_.Resposta.codigoDeRetorno == 8000)
        return;
    sat_.ConsultarSAT();
    LogAviso(kFiscal, QStringLiteral("SAT fora de operacao"),
             QStringLiteral("venda %1 | %2").arg(venda_).arg(sat_.RespostaComando()));
    throw Exception(sat_.RespostaComando());
}

// Called from the component's session handler during EnviarCFe. An exception here, such as the
// refusal text, travels back through the component, so registro_ must already point at the sale's
// row.
void TEmissaoCFe::GravarSessao(int sessao)
{
    Dados->GravarAtomico(
        QStringLiteral("sessao do CF-e, venda %1").arg(venda_),
        [&] {
            // The session makes the coupon the sale's document: under the sale's lock, against an
            // NF-e of it going out from another terminal at the same moment.
            if (const QString recusa = RecusaDaNFCeSobTrava(Dados->Transacao(), venda_); !recusa.isEmpty())
                throw Exception(recusa);
            db::Consulta u(Dados->Transacao(), T("update NFCE_MASTER set SAT_SESSAO = :S where CODIGO = :C"));
            u.param(T("S"), sessao).param(T("C"), registro_);
            u.executar();
        },
        [&] {
            // Tells whether the write really is in the table: it looks through the connection, not
            // the transaction that did the update, and exactly one row with this code and session
            // means yes.
            return db::LerValor(Dados->Conexao(),
                                T("select count(*) from NFCE_MASTER where CODIGO = :C and SAT_SESSAO = :S"),
                                [&](db::Consulta& q) { q.param(T("C"), registro_).param(T("S"), sessao); })
                       .comoInteiro()
                   == 1;
        });
    LogInfo(kFiscal, QStringLiteral("sessao do CF-e gravada antes do envio"),
            QStringLiteral("venda %1 | sessao %2").arg(venda_).arg(sessao));
}

bool TEmissaoCFe::Emitir()
{
    TEstadoDoRegistro estado = LerEstado(venda_);
    registro_ = estado.Codigo;
    // A coupon already recorded for this sale is never sent again: only the closing is left.
    if (estado.Situacao == QLatin1String("T") && !estado.Chave.isEmpty()) {
        LogAviso(kFiscal, QStringLiteral("CF-e ja gravado, venda so fechada"),
                 QStringLiteral("venda %1 | chave %2").arg(venda_).arg(estado.Chave));
        fv_.FecharVenda(QStringLiteral("S"));
        fv_.ApagarLinhasZeradas();
        return true;
    }

    ConferirEquipamento();

    // A session with no key means a send was started and its coupon never reached the row. The
    // query needs the device running, so it comes after ConferirEquipamento.
    if (estado.Sessao && estado.Chave.isEmpty()) {
        // The answer of an earlier send may have been lost: the device tells what it did.
        sat_.ConsultarNumeroSessao(*estado.Sessao);
        LogInfo(kFiscal, QStringLiteral("sessao anterior do CF-e consultada"),
                QStringLiteral("venda %1 | sessao %2 | retorno %3")
                    .arg(venda_)
                    .arg(*estado.Sessao)
                    .arg(sat_.Resposta.codigoDeRetorno));
        // 6000 is the same success code the normal send must give below. GravarCFe takes the
        // coupon from sat_.CFe(), so nothing may touch the component between this answer and the
        // recording. Any other code goes on to a new coupon, whose session GravarSessao then
        // writes.
        if (sat_.Resposta.codigoDeRetorno == 6000) {
            GravarCFe();
            ImprimirExtrato();
            return true;
        }
    }

    TChamadasDoCFe c;
    c.MostrarInfo = ch_.MostrarInfo;
    c.MostrarProgresso = ch_.MostrarProgresso;
    // The issue wrote the record and its rows from the sale a moment ago.
    if (!MontarCFe(sat_, venda_, c, true))
        return false;
    // Read again after MontarCFe, since the value taken at the start may be 0 or out of date, and
    // the session is about to be written by this code.
    registro_ = LerEstado(venda_).Codigo;
    {
        // Nothing goes to the device unless the record holds this command's session.
        SessaoDoEnvio sessao(sat_, [this](int s) { GravarSessao(s); });
        EnviarCFe(sat_);
    }
    // Raising here leaves the session on the row and the key empty, which is exactly the state the
    // next Emitir looks for before it sends anything.
    if (sat_.Resposta.codigoDeRetorno != 6000)
        throw Exception(QStringLiteral("%1 - %2").arg(sat_.Resposta.codigoDeErro).arg(sat_.Resposta.mensagemRetorno));
    GravarCFe();
    ImprimirExtrato();
    return true;
}

void TEmissaoCFe::ImprimirExtrato()
{
    // The coupon is already the sale's: a printer fault costs the paper, not the coupon.
    try {
        sat_.ImprimirExtrato();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const QString motivo = MensagemDaExcecao(e);
        LogErro(kFiscal, QStringLiteral("extrato do CF-e nao impresso"),
                QStringLiteral("venda %1 | %2").arg(venda_).arg(motivo));
        if (ch_.MostrarAviso)
            ch_.MostrarAviso(QStringLiteral("Atenção"),
                             QStringLiteral("CF-e autorizado e gravado, mas o extrato não foi impresso: ") + motivo);
    }
}

// Used by both the recovered and the fresh path, with the coupon already in the component. The
// order is commit, then close: if FecharVenda raises, the row already has state "T" and its key,
// so a repeated Emitir skips the device and just closes the sale.
void TEmissaoCFe::GravarCFe()
{
    Progresso(QStringLiteral("Gravando o CF-e"), 100);
    cfe::TCFe& c = sat_.CFe();
    // The ID attribute carries letters in front of the number; CHAVE keeps the digits alone, so
    // "CFe3524..." is stored as "3524...".
    const QString chave = ApenasDigitos(c.infCFe.ID);
    // The original text is preferred because a signature covers the exact XML, and a rebuilt one
    // may differ from it; serialising is the fallback when there is none.
    QByteArray xml = c.XMLOriginal();
    if (xml.isEmpty())
        xml = c.AsXMLString();
    const QDateTime emissao = c.ide.dhEmi();
    // The method is public, so it may run without Emitir having set the row's code.
    if (registro_ <= 0)
        registro_ = LerEstado(venda_).Codigo;
    Dados->GravarAtomico(
        QStringLiteral("CF-e da venda %1").arg(venda_),
        [&] {
            db::Consulta u(Dados->Transacao(),
                           T("update NFCE_MASTER set PROTOCOLO = null, XML = :XML, CHAVE = :CHAVE, "
                             "SAT_NUMERO_CFE = :NCFE, SAT_NUMERO_SERIE = :SERIE, FLAG = 'N', ABERTO = 'N', "
                             "SITUACAO = 'T', DATA_EMISSAO = :D1, DATA_SAIDA = :D2, HORA_EMISSAO = :H1, "
                             "HORA_SAIDA = :H2, FK_VENDA = :V where CODIGO = :C"));
            u.param(T("XML"), QString::fromUtf8(xml)).param(T("CHAVE"), chave);
            u.param(T("NCFE"), c.ide.nCFe).param(T("SERIE"), c.ide.nserieSAT);
            u.param(T("D1"), emissao.date()).param(T("D2"), emissao.date());
            u.param(T("H1"), emissao.time()).param(T("H2"), emissao.time());
            u.param(T("V"), venda_).param(T("C"), registro_);
            u.executar();
        },
        [&] {
            // Same check as for the session: the row must be found with this key and state "T"
            // through the connection.
            return db::LerValor(Dados->Conexao(),
                                T("select count(*) from NFCE_MASTER where CODIGO = :C and CHAVE = :K "
                                  "and SITUACAO = 'T'"),
                                [&](db::Consulta& q) { q.param(T("C"), registro_).param(T("K"), chave); })
                       .comoInteiro()
                   == 1;
        });
    LogInfo(kFiscal, QStringLiteral("CF-e gravado"),
            QStringLiteral("venda %1 | chave %2 | numero %3").arg(venda_).arg(chave).arg(c.ide.nCFe));
    fv_.FecharVenda(QStringLiteral("S"));
    fv_.ApagarLinhasZeradas();
}

// The three callbacks are copied now, so replacing them in ch later has no effect here. The
// closing object and the SAT module are held by reference and must outlive ch. Each EmitirCFe call
// builds a new TEmissaoCFe, so no row code is carried from one run to the next.
void LigarEmissaoCFe(TChamadasDaEmissao& ch, TFechaVenda& fechamento, qint64 venda, TDMSat& sat)
{
    TChamadasDaEmissaoCFe c{ch.MostrarInfo, ch.MostrarAviso, ch.MostrarProgresso};
    ch.ConfigurarSAT = [&sat] { sat.ConfiguraSAT(); };
    ch.EmitirCFe = [&fechamento, venda, &sat, c] { return TEmissaoCFe(fechamento, venda, sat.KvSAT1(), c).Emitir(); };
}

} // namespace kalvo
