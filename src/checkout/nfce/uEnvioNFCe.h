#pragma once

#include "checkout/nfce/uEmissaoNFCe.h"

#include <QString>
#include <QVariant>
#include <functional>

// The send of the sale's NFC-e and what each SEFAZ answer makes of its record, its trail
// (LOG_NFCE), the sale and the operator's message; and the status check before any issue.
namespace kalvo {

class TFechaVenda;
namespace nfe {
class TKvNFe;
}

// SEFAZ was not reached: decided by the transport's code (the "Erro Interno: <code>" line), so
// that a local TLS or certificate failure is never taken for a missing answer.
bool EhFalhaDeRede(const QString& mensagem, bool tempoEsgotado = false);

// The text followed by the send's answer and, when it differs, the processing answer.
QString AnexarRetornoSefaz(const QString& texto, int cStatEnvio, const QString& xMotivoEnvio, int cStatRetorno,
                           const QString& xMotivoRetorno);

// What the send asks of the payment screen. Unset messages are not shown.
struct TChamadasDoEnvio {
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    std::function<void(const QString& titulo, const QString& texto)> MostrarErro;
    std::function<void(const QString& titulo, const QString& texto, const QString& detalhe)> MostrarSucesso;
    std::function<void(const QString& texto, int porcento)> MostrarProgresso;
    std::function<void()> ProcessarMensagens;
    // The coupon of an authorised note; unset: the component prints it.
    std::function<void()> ImprimirCupom;
    // After the printed coupon: the order text receipt when it is due; its printer's error,
    // empty when printed or not due. Unset: none.
    std::function<QString()> ImprimirPedido;
    // The note's PDF offered over WhatsApp with the document word; unset: said not available.
    std::function<void(const QString& documento)> EnviarPorWhatsApp;
    std::function<void()> AbrirGaveta;
    // The reconciliation event of a sale whose card payments must be bound; unset: logged as not sent.
    std::function<void()> EnviarECONF;
    // A send without answer, its attempt recorded: the offline issue. Unset: the sale stays open.
    std::function<void()> ContingenciaAposFalhaDeRede;
};

class TEnvioNFCe {
public:
    // The sale's record is read from NFCE_MASTER; the note is the one the engine holds.
    TEnvioNFCe(TFechaVenda& fechamento, qint64 venda, nfe::TKvNFe& kv, TChamadasDoEnvio chamadas);

    TDestinoDocumento FDestinoCupom = TDestinoDocumento::ddImprimir;
    // The authorisation came from the query by key, not from the send's answer.
    bool FConfirmadaPelaConsulta = false;

    // True only when the status service answered 107.
    bool SefazEmOperacao();
    // Never raises once the send was tried: every answer ends in a recorded state and a message.
    void EnviarNFCe();
    bool ConsultarAutorizacaoPorChave();
    // SEFAZ refused the note: the sale closes without a fiscal document.
    void FecharAposRecusa();

private:
    struct Registro {
        qint64 codigo = 0;
        QString chave;
        QString numero;
    };
    Registro LerRegistro() const;
    QString ChaveDaNota() const;
    void Mostrar(const std::function<void(const QString&, const QString&)>& f, const QString& titulo,
                 const QString& texto) const;
    void Trilha(qint64 registro, const QString& chave, const QString& evento, const QString& tipoEmissao,
                const QVariant& cStat, const QString& xMotivo, const QString& mensagem);
    void RegistrarAutorizacao();
    void RegistrarResposta(const QString& situacao, bool comProtocolo, bool erro, const QString& log,
                           const QString& baseDoDetalhe, const QString& texto);
    void RegistrarCancelada();
    void RegistrarDenegada();
    void RegistrarDuplicidade();
    void RegistrarNumeroInutilizado();
    QString Anexar(const QString& texto) const;
    void TratarFalha(const QString& mensagem, bool tempoEsgotado, bool respostaAutorizada);
    // The steps of a failure's handling.
    struct TRespostaDaFalha;
    void RegistrarSemLevantar(const std::function<void()>& passo);
    void RegistrarAutorizadaOu(void (TEnvioNFCe::*outro)());
    bool RegistrarPelaResposta(const QString& mensagem, int envio, int retorno);
    void MostrarFalha(const QString& mensagem, bool autorizadaSemGravar, bool rede,
                      const TRespostaDaFalha& resposta) const;
    void GravarTentativa(const QString& mensagem, bool rede, const TRespostaDaFalha& resposta);
    void SeguirAposFalha(bool rede);
    bool UsaGaveta() const;

    TFechaVenda& fv_;
    qint64 venda_;
    nfe::TKvNFe& kv_;
    TChamadasDoEnvio ch_;
};

} // namespace kalvo
