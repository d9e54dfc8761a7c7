#pragma once

// The fiscal document data module: the NF-e/NFC-e engine and the printers of its documents.
// Every screen that issues, prints, voids or corrects a note calls ConfiguraNFe first, which
// applies the company's settings again, so a change in the configuration centre holds at the
// next document without a restart. No widgets: the wait pop-up is reached through hooks.

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "data/services/uCreditoDocumentos.h"
#include "data/services/uExclusaoNotaAberta.h"
#include "nfe/model/KvNFeTipos.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kalvo {

namespace nfe {
class TKvNFe;
struct TpagCollectionItem;
} // namespace nfe
namespace cfe {
struct TMPCollectionItem;
}
class TKvTEFResp;
class TKvPosPrinter;
class TDANFCeDoModulo;
class TKvNFeDANFeRL;
class TKvNFeDANFCeRL;
class TKvNFeDANFCeRLA4;
class TKvNFeDANFCeRLBobina;
class TKvMail;

// What the module uses of the shell, bound at start-up; an unset member does nothing.
struct TLigacoesNFe {
    std::function<void(const QString& texto)> MostrarEspera; // the wait pop-up, in front, with the text
    std::function<void()> EsconderEspera;                    // only when it exists
    std::function<void()> ProcessarEventos;
};
TLigacoesNFe& LigacoesNFe();

// SEFAZ refused a voiding: the engine's text as the message, the code and the operator's
// translation of it.
class EInutilizacaoNaoHomologada : public Exception {
public:
    EInutilizacaoNaoHomologada(const QString& mensagem, int aCStat, QString aTitulo, QString aTexto)
        : Exception(mensagem), cStat(aCStat), Titulo(std::move(aTitulo)), Texto(std::move(aTexto))
    {
    }
    int cStat;
    QString Titulo;
    QString Texto;
};

// The dialogs of the NF-e operations, bound to the shell's at start-up; unset ones answer
// "no" and show nothing.
struct TLigacoesDialogosNFe {
    std::function<void(const QString& titulo, const QString& texto)> MostrarInfo;
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    std::function<void(const QString& titulo, const QString& texto, const QStringList& detalhes)> MostrarErro;
    // Buttons "Não" and "Sim": true for "Sim".
    std::function<bool(const QString& titulo, const QString& texto)> Confirmar;
    // A justification SEFAZ accepts (at least 15 characters); true when confirmed.
    std::function<bool(const QString& titulo, const QString& destaque, const QString& pergunta, const QString& botaoOk,
                       const QString& nota, int tamanhoMaximo, QString& valor)>
        PedirJustificativa;
};
TLigacoesDialogosNFe& LigacoesDialogosNFe();

class TdmNFe : public IDonoDeRelatorios {
public:
    TdmNFe();
    ~TdmNFe() override;
    TdmNFe(const TdmNFe&) = delete;
    TdmNFe& operator=(const TdmNFe&) = delete;

    nfe::TKvNFe& KvNFe() const;
    TKvPosPrinter& KvPosPrinter1() const;
    TDANFCeDoModulo& KvNFeDANFeESCPOS1() const;
    // The A4 DANFE of the NF-e and its event page.
    TKvNFeDANFeRL& KvNFeDANFeRL1() const;
    // The DANFCE on an A4 report printer and on a graphic roll printer.
    TKvNFeDANFCeRLA4& KvNFeDANFCeFortesA41() const;
    TKvNFeDANFCeRLBobina& DANFCeFortesBobina() const;
    // The engine's mail component.
    TKvMail& KvMail1() const;

    // Tipo "NFe" or "NFCe" (exact); Evento "CANCELAMENTO", "CCE" or any other (without regard
    // to case) picks the event folder. Raises "Configure os parâmetros para emissão do
    // NFe/NFCe!" without the company's VENDAS_PARAMETROS row, the engine untouched.
    void ConfiguraNFe(const QString& Tipo, const QString& Evento);

    // Each attaches one DANFE to the engine and prepares it; Tipo is not used.
    void ImpressoraBobina(const QString& Tipo);
    // The NFC-e printer by the terminal's TIPOIMPRESSORA: "1" A4, "3" graphic roll, anything
    // else the ESC/POS roll.
    void ImpressoraDoTerminal(const QString& Tipo);
    // The sale screen's Ctrl+A: the roll printer prepared for the NFC-e, then, when it is active,
    // its first drawer opened.
    void AbrirGaveta();
    // The DANFCE drawn on the terminal's IMPRESSORA_FORTESREPORT (the system's default when
    // empty), its PDF in PATHPDF, the credit line and site, the company's logo, and the preview
    // when IMPRIME_PREVIEW is "S".
    void ImpressoraA4NFCe(const QString& Tipo);
    void ImpressoraGraficoNFCe(const QString& Tipo);
    // The A4 DANFE: PDF folder PATHPDF_NFE, the credit line and site, the company's logo.
    virtual void ImpressoraA4NFe(const QString& Tipo);

    // Prints a stored document again: "NFCe" on this terminal's printer, any other kind on the
    // A4 printer; the approximate taxes federal, municipal and state go on the receipt. An XML
    // that gives no document is refused. On the receipt printer an NFC-e in Situacao "3" or "C"
    // prints the stored cancellation event (XMLCancelamento); without a readable cancellation of
    // this note nothing prints, since that layout says nothing of its own. The drawn layouts
    // (the A4 DANFE, the A4 and graphic-roll DANFCE) stamp a cancelled note themselves, and an
    // authorised one ("2" or "T") also goes to PDF.
    void ImprimirNFe(const QString& XML, const QString& Situacao, const QString& Tipo, Currency TRIBF, Currency TRIBM,
                     Currency TRIBE, const QString& XMLCancelamento = QString());

    // The NF-e operations on the configured engine; each configures it for Tipo itself.
    // A stored note queried at SEFAZ: authorised updates its row and writes its PDF; any other
    // answer raises "Status:" with it.
    bool RecuperaNFe(qint64 Codigo, const QString& XML, Currency TRIB_FED, Currency TRIB_EST, Currency TRIB_MUN,
                     const QString& Tipo);
    // True when SEFAZ voided the range or had voided it already; a refusal raises
    // EInutilizacaoNaoHomologada.
    bool Inutilizar(const QString& Justificativa, const QString& CNPJ, const QString& Ano, const QString& Modelo,
                    const QString& Serie, int nInicial, int nFinal, const QString& Tipo);
    // Never raises: the dialogs and the log carry the outcome.
    TExclusaoNotaAberta ExcluirNotaAberta(qint64 aCodigo, int aEmpresa, const QString& aSerie, int aNumero,
                                          const QDate& aDataEmissao);
    // True, or raises with "Falha técnica no Cancelamento: " and the reason.
    bool CancelaNFe(const QString& XML, const QString& Justificativa, qint64 Codigo, const QString& Tipo,
                    const QString& Situacao);
    // Sends the correction and prints its event through the attached DANFE; true, or raises.
    bool CartaCorrecao(const QString& Chave, const QString& CNPJ, int Sequencia, const QString& Texto,
                       const QString& Tipo);
    // The taxpayer registry of the state fills the person being edited; empty on success, else
    // the reason. Never raises.
    QString ConsultaIE(const QString& aDocumento, const QString& aUF);
    // The row of the note with its key, protocol, XML texts, state and flag, committed.
    void AtualizarNotaNFe(qint64 Codigo, const QString& Chave, const QString& Protocolo, const QString& XML,
                          const QString& XMLCancelamento, const QString& Situacao, const QString& Flag);
    void AtualizarNotaNFCe(qint64 Codigo, const QString& Chave, const QString& Protocolo, const QString& XML,
                           const QString& XMLCancelamento, const QString& Situacao, const QString& Flag);

    // Mails the note in XML to `email` (the company's own address when empty), the company in
    // copy, plain text with a reading confirmation asked, the DANFE PDF attached and kept. A
    // company without e-mail sends nothing and logs it. The mail component's failure propagates.
    void EnviarEmal(const QString& email, const QString& Numero, const QString& XML, const QString& Cliente);

    // The card network and acquirer of a card payment line; they only compute (the resolved
    // network reads the payment form's default network on the central connection).
    nfe::TBandeiraCartao DeduzirBandeiraNFCe(const QString& ANome) const;
    nfe::TBandeiraCartao BandeiraNFCeResolvida(int AIdForma, const QString& ANome) const;
    QString DeduzirCNPJPorBandeiraNFCe(const QString& ANome) const;
    // The acquirer of a card payment from its TEF answer: the NFC-e group's CNPJ and tpIntegra,
    // the CF-e payment's cAdmC.
    void DeduzirCredenciadoraNFCe(nfe::TpagCollectionItem& APag, const TKvTEFResp& ATEFResp) const;
    void DeduzirCredenciadoraSAT(cfe::TMPCollectionItem& APag, const TKvTEFResp& ATEFResp) const;

    // The engine's status: idle hides the wait pop-up, the others show their text.
    void KvNFeStatusChange();

    // The code page of that name (pcNone ... pc1252), else -1.
    static int StrToPaginaCodigo(const QString& AValor);

    std::vector<TKvDFeReport*> RelatoriosDeDocumento() override;

private:
    void ImprimirNFeA4(bool cancelada, bool autorizada, Currency TRIBF, Currency TRIBM, Currency TRIBE);
    void PrepararDANFCeDesenhado(TKvNFeDANFCeRL& r);
    void ImprimirDesenhado(bool cancelada, bool autorizada, Currency TRIBF, Currency TRIBM, Currency TRIBE);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// "Não há XML gravado para este documento - nada a imprimir." and why that happens.
QString TextoSemXmlGravado();

// The text the wait pop-up shows for an engine status (an ordinal of TStatusKvNFe); empty
// for idle and for the statuses that only let the message loop run.
QString TextoDoStatusNFe(int aStatus);

// Created once at start-up, after the printing service, and freed at exit.
extern TdmNFe* dmNFe;
void CriarDmNFe();
void LiberarDmNFe() noexcept;

} // namespace kalvo
