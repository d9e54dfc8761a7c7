#pragma once

// "F3 · Transmitir" of the NF-e editor: the note assembled, stored with its key, sent to SEFAZ
// and taken to an end state by the answer, with the recovery of an authorisation whose answer
// was lost and the operator's texts of a refusal.

#include "fiscal/rules/uRegrasContingenciaDFe.h"
#include "nfe_form/uMontagemNFe.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace kalvo {

class TDados;
class TEditorNFe;
namespace nfe {
class TKvNFe;
} // namespace nfe

struct TDialogosEnvioNFe {
    std::function<void(const QString& titulo, const QString& texto, const QString& rodape)> MostrarAviso;
    std::function<void(const QString& titulo, const QString& texto, const QString& rodape)> MostrarSucesso;
    std::function<void(const QString& titulo, const QString& texto, const QString& rodape)> MostrarInfo;
    std::function<void(const QString& titulo, const QString& texto)> MostrarErro;
    // "Não" answers false.
    std::function<bool(const QString& texto, const QString& nao, const QString& sim)> Confirmar;
    // The authorised note's e-mail; unset: EnviarEmailDaNota on the editor.
    std::function<void()> EnviarEmail;
    // The final answers (denied, cancelled, voided, a duplicate other than 613) close the form.
    std::function<void()> FecharFormulario;
    std::function<void(const QString& texto)> MostrarEspera; // the wait pop-up, created once
    std::function<void()> EsconderEspera;
    std::function<void()> ProcessarMensagens;
};


class TEnvioNFe {
public:
    TEnvioNFe(TEditorNFe& editor, TDados& dados, nfe::TKvNFe& kv, TDialogosEnvioNFe dialogos);
    ~TEnvioNFe();
    TEnvioNFe(const TEnvioNFe&) = delete;
    TEnvioNFe& operator=(const TEnvioNFe&) = delete;

    std::function<QDateTime()> Agora; // unset: the clock

    TKvTipoEmissao FFormaEmissao = TKvTipoEmissao::teNormal;
    QDateTime FDhContingencia;
    QString FMotivoContingencia;
    bool FConsultaSemResposta = false;
    TReferenciasDevolucaoNFe FReferencias;

    void ConfigurarNFe();
    void KvNFeStatusChange();
    // The whole send; a failure is logged and raised again after the state is reset.
    void cxTransmitirClick();
    // 0 authorised and stored, 1 a final answer handled, 2 refused with a message, 3 no answer.
    int EnviarNFe(int& CStat);
    bool RecuperarPelaConsulta();
    void GravarAutorizada();
    void TratarRecusaDefinitiva(int CStat, const QString& XMotivo);
    void MarcarCanceladaOuInutilizada(int CStat, const QString& XMotivo); // 101 or 563
    void MostrarRetornoSefaz(int CStat, const QString& XMotivo, const QString& Texto);
    QString MensagemDaFalha(const std::exception& e) const;

    // The next stage of the send, filled by the contingency flow.
    std::function<bool(TKvTipoEmissao& forma)> EscolherFormaEmissao;
    std::function<void()> TransmitirNotaEmContingencia;
    std::function<void()> EmitirEmContingencia;
    std::function<void()> ResolverNumerosPendentes;

    // "0" while a send runs; the note's number once authorised.
    QString Num_nfe;

    // Set when GravarAutorizada stored the note (a 120 or a failed write leaves it clear).
    bool FAutorizadaGravada = false;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

} // namespace kalvo
