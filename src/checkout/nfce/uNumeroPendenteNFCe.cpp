#include "checkout/nfce/uNumeroPendenteNFCe.h"

#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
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

} // namespace kalvo
