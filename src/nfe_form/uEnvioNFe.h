#pragma once

// "F3 · Transmitir" of the NF-e editor: the note assembled, stored with its key, sent to SEFAZ
// and taken to an end state by the answer, with the recovery of an authorisation whose answer
// was lost and the operator's texts of a refusal.

#include "fiscal/rules/uRegrasContingenciaDFe.h"
#include "nfe_form/uMontagemNFe.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo {

class TDados;
class TEditorNFe;
namespace nfe {
class TKvNFe;
} // namespace nfe

// What a choice among buttons shows beside its text.
struct TEscolhaNFe {
    QStringList Detalhes; // monospaced lines under the text
    QString Nota;         // the footnote
    int Padrao = -1;      // the button Enter chooses; -1: none
};

// A one-line answer: the bold line above the prompt, the footnote, the OK legend, the size
// limit and the live check of what is typed (run on every change and once before showing).
struct TPedidoTextoNFe {
    QString Destaque;
    QString Nota;
    QString BotaoOk;
    int TamanhoMaximo = 0;
    std::function<void(const QString& texto, TEstadoMotivo& estado)> Validar;
};

struct TDialogosEnvioNFe {
    std::function<void(const QString& titulo, const QString& texto, const QString& rodape)> MostrarAviso;
    std::function<void(const QString& titulo, const QString& texto, const QString& rodape)> MostrarSucesso;
    std::function<void(const QString& titulo, const QString& texto, const QString& rodape)> MostrarInfo;
    std::function<void(const QString& titulo, const QString& texto, const QStringList& detalhes)> MostrarErro;
    // True only for the yes button; an empty title is the dialogs' own caption.
    std::function<bool(const QString& titulo, const QString& texto, const QString& nao, const QString& sim)> Confirmar;
    // The buttons in order, the first at the left; the chosen one's index, -1 when closed.
    std::function<int(const QString& titulo, const QString& texto, const QStringList& botoes, const TEscolhaNFe& e)>
        Escolher;
    // True when confirmed; then valor holds the trimmed answer.
    std::function<bool(const QString& titulo, const QString& pergunta, QString& valor, const TPedidoTextoNFe& p)>
        PedirTexto;
    // The authorised note's e-mail; unset: EnviarEmailDaNota on the editor.
    std::function<void()> EnviarEmail;
    // The final answers (denied, cancelled, voided, a duplicate other than 613) close the form.
    std::function<void()> FecharFormulario;
    // The note's row changed under the form (back to open): the pill, the buttons, the locks.
    std::function<void()> AtualizarTela;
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
    // The state and helpers the contingency of the send shares.
    Impl& Interno() const { return *d; }

private:
    std::shared_ptr<Impl> d;
};

} // namespace kalvo
