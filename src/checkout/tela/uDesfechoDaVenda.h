#pragma once

#include "checkout/nfce/uEmissaoNFCe.h"

#include <QString>
#include <functional>

// The outcome page's actions over one concluded sale: the NFC-e (F4), the order (F5), finishing
// without a document (F6), the NF-e (F7) and the outcome the terminal's FLAG starts by itself.
// Main thread only.
namespace kalvo {

class TFechaVenda;

// What the outcome asks of the screen beyond the issue's own calls. The order's prints are the
// receipts' units; unset, each answers with its text and nothing is printed.
struct TChamadasDoDesfecho {
    TChamadasDaEmissao Emissao;
    std::function<void(bool habilitado)> HabilitarPedido;
    std::function<void(bool habilitado)> HabilitarFinalizar;
    // Unset: the fiscal data module's receipt printer.
    std::function<void()> AbrirGaveta;
    // The payment summary written into VENDAS_MASTER.FORMA_PAGAMENTO before an order report.
    std::function<QString()> ResumoDosPagamentos;
    // Printer kind 1 (A4, preview) or 3 (80 mm); a warning when nothing was printed.
    std::function<QString(TImpressaoNFCe impressao)> RelatorioDoPedido;
    // One copy of the order text receipt (DAV), empty when printed, else the error; then the
    // sale's tickets.
    std::function<QString()> ImprimirDAV;
    std::function<void()> ImprimirTickets;
    // The order's PDF offered over WhatsApp; the NFC-e's, with the document word.
    std::function<void()> EnviarPedidoPorWhatsApp;
    std::function<void(const QString& documento)> EnviarNFCePorWhatsApp;
    // A receipt that could not print (title "Falha"); unset: the warning.
    std::function<void(const QString& texto)> MostrarFalha;
    // The NF-e of the sale: its button, the progress strip hidden, the editor shown modally on
    // the note, the person registry on the customer.
    std::function<void(bool habilitado)> HabilitarNFe;
    std::function<void()> EsconderProgresso;
    std::function<void(qint64 nota)> AbrirNFe;
    std::function<void(qint64 pessoa)> AbrirCadastroCliente;
};

// The order receipts, bound in LigarModulos once their units exist; unbound, the outcome says
// what is missing and closes the sale all the same.
// `endereco`: the outcome page's "Imprimir Endereço do Cliente".
struct TLigacoesDesfecho {
    std::function<QString(qint64 venda)> ResumoDosPagamentos;
    std::function<QString(qint64 venda, TImpressaoNFCe impressao, bool endereco)> RelatorioDoPedido;
    std::function<QString(qint64 venda, bool endereco)> ImprimirDAV;
    std::function<void(qint64 venda)> ImprimirTickets;
    // The customer's document offered over WhatsApp: its PDF (empty when it could not be made)
    // and its word ("pedido", "cupom fiscal", "cupom em contingencia").
    std::function<void(qint64 venda, const QString& anexo, const QString& documento)> EnviarPorWhatsApp;
    // The NF-e editor and the person registry, where they exist.
    std::function<void(qint64 nota)> AbrirNFe;
    std::function<void(qint64 pessoa)> AbrirCadastroCliente;
};
TLigacoesDesfecho& LigacoesDesfecho();
// The bound receipts, editor and registry into the outcome's calls; `endereco` answers, when
// each receipt is made, whether it carries the customer's address (unset: it does not).
void LigarRecibosDoPedido(TChamadasDoDesfecho& ch, qint64 venda, std::function<bool()> endereco = {});

// The terminal's and company's switches of the outcome.
struct TOpcoesDoDesfecho {
    QString Flag;         // "N" NFC-e, "P" order, "F" finish
    QString TipoImpressora;
    bool UsaGaveta = false;
    int Vias = 1;
    bool SemAutomatico = false; // USA_TEF, USA_POS and TRANSMITIR_CARTAO_AUTO all "S"
    bool SegundaVia = false;
};
TOpcoesDoDesfecho OpcoesDoDesfecho();

class TDesfechoDaVenda {
public:
    TDesfechoDaVenda(TFechaVenda& fechamento, qint64 venda, TChamadasDoDesfecho chamadas, nfe::TKvNFe* kv = nullptr);

    bool vFinalizou() const { return emissao_.vFinalizou; }
    TEmissaoNFCe& Emissao() { return emissao_; }
    bool ClicouPedido = false;
    QString vTelaPEDIDO;

    void cxTransmitirClick();
    void cxPedidoClick();
    void cxFinalizarClick();
    // F7: the sale's NF-e written, reviewed in the editor; issued ("2" or "7"), the sale closes.
    void cxNFeClick();
    bool AbrirNFeParaRevisao(qint64 nota);
    // "Sim"/"Não" titled "Confirmação"; "Não" is logged.
    bool ConfirmarDesfecho(const QString& texto);
    void FinalizarSemNota();
    // By the conclusion, before the outcome page shows.
    void DesfechoAutomatico();

private:
    void Progresso(const QString& texto, int porcento) const;
    void Aviso(const QString& texto) const;
    void Falha(const QString& texto) const;
    void ImprimirPedido(const TOpcoesDoDesfecho& op);
    // F4 over an NF-e of the sale that never left: its refusal offers the note; true when
    // it was the answer to F4.
    bool OferecerNFeAberta();
    // The sale closed on its issued NF-e.
    void FecharComNFe(qint64 nota);

    TFechaVenda& fv_;
    qint64 venda_;
    TChamadasDoDesfecho ch_;
    TEmissaoNFCe emissao_;
};

} // namespace kalvo
