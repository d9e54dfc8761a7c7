#pragma once

#include "base/Currency.h"
#include "nfe_form/uRegrasCabecalhoNFe.h"
#include "nfe_form/uRegrasEditorNFe.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kalvo {

class TDados;
namespace db {
class ConsultaDados;
}

// What the editor asks and shows the operator; the screen fills them, tests answer them. Unbound: a
// message is only logged, a question is answered "no" and the screen moves nothing.
struct TDialogosEditorNFe {
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    std::function<bool(const QString& titulo, const QString& texto, const QString& nao, const QString& sim)> Confirmar;
    // The question in the danger style (deleting a refused note); unbound: Confirmar.
    std::function<bool(const QString& titulo, const QString& texto, const QString& nao, const QString& sim)>
        ConfirmarPerigo;
    std::function<void(const QString& titulo, const QString& texto)> MostrarErro;
    std::function<void(const QString& titulo, const QString& texto)> MostrarInfo;
    // The wait pop-up of the stock part of the save.
    std::function<void(const QString& texto)> MostrarEspera;
    std::function<void()> EsconderEspera;
    // What the save moves on screen: the "Itens" page, the quick entry's product box, "F3 · Transmitir".
    std::function<void()> MostrarItens;
    std::function<void()> FocarLancamento;
    std::function<void()> FocarTransmitir;
};

// The product search dialog (F5), bound by the catalogue windows.
struct TProdutoEscolhidoNFe {
    qint64 Codigo = 0;
    Currency Preco;
};
struct TLigacoesEditorNFe {
    // Active products of the company; nothing when the operator left without a choice.
    std::function<std::optional<TProdutoEscolhidoNFe>(int empresa)> PesquisarProduto;
};
TLigacoesEditorNFe& LigacoesEditorNFe();

// The logic of the NF-e editor over its datasets: the header with its rules and numbering, the
// items with their taxes, the totals and the per-item stock. No widgets: the screen binds its
// controls to these datasets and calls these operations from its handlers.
class TEditorNFe {
public:
    explicit TEditorNFe(TDados& dados, TDialogosEditorNFe dialogos = {});
    ~TEditorNFe();
    TEditorNFe(const TEditorNFe&) = delete;
    TEditorNFe& operator=(const TEditorNFe&) = delete;

    db::ConsultaDados& qryVenda() const;      // NFE_MASTER of :COD
    db::ConsultaDados& qryItem() const;       // NFE_DETALHE of the header, by ITEM
    db::ConsultaDados& qrySoma() const;       // sums of the items (:ID, :CRT)
    db::ConsultaDados& QryFatura() const;     // NFE_FATURA of the note
    db::ConsultaDados& qryReferencia() const; // NFE_REFERENCIA of the note
    db::ConsultaDados& qryCR() const;         // CRECEBER of the note
    db::ConsultaDados& qryClientes() const;   // clients and suppliers by name
    db::ConsultaDados& qryTransp() const;     // active carriers by name
    db::ConsultaDados& qryCFOP() const;       // active CFOP codes
    db::ConsultaDados& qryProd() const;       // products of the company (read transaction)
    db::ConsultaDados& qryProduto() const;    // one product with its IBPT rates

    // The caller's opening: the note's code, then the form's creation, show and activation.
    void Abrir(qint64 codigo);
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    void AbreCR();
    void AbreFatura(); // the "Pagamento" page

    bool FPrecisaGravar = true;
    bool FOcupado = false;
    bool AtualizarEstoque = false;
    bool FExplodindoKit = false;
    int FNumeroAlocado = 0;
    QDateTime FGravadaEm;              // the last successful F2
    bool FTransmissaoRecusada = false; // the last send of this opening was refused
    TBaixadoPorChave FSnapshotEstoque; // what F2 wrote off for this note
    QString Caption;
    // The last step of the opening: the form configures its own NF-e component (the send binds it).
    std::function<void()> AoConfigurarNFe;
    // The quick item-entry pane and the "Pagamento" boxes as the screen shows them.
    bool LancamentoHabilitado = false;
    QString TextoDoLancamento;
    QString edtParcela = QStringLiteral("1");
    bool cbxGRECEBER = false;
    // The item when its edit began.
    double QuantidadeAnterior = 0;
    Currency TotalAnterior, BasePisAnterior, BaseCofinsAnterior;
    qint64 ProdutoAnterior = 0, LoteAnterior = 0;

    void MarcarPrecisaGravar();
    TBotoesNFe Botoes() const;
    TEdicaoDaSituacao AplicarSituacao() const;
    TSituacaoNFe Pastilha() const;
    TLinhaDaChave AtualizarPastilha() const;
    bool LinhaDeLancamentoPendente() const;
    // True (and warns) while the program works on the computer's copy.
    bool BoletoSemServidor() const;

    // F2: True when saved; a refusal is shown and answers False; a failure raises, leaving
    // FPrecisaGravar set.
    bool Gravar();
    // Closing: the offers to delete an empty or refused open note (never stops the close).
    void FormCloseQuery();
    void OferecerExclusaoRecusada();

    // Header values over the items: spread on a normal note, the difference on a return.
    void RatearCabecalhoNosItens();
    void ConciliarCabecalhoComItens();

    // The regime of the Gravar, in a transaction of its own or inside the caller's.
    void Atualiza_Estoque();
    void CarregarBaixado();

    // "Pagamento": the invoice parcels, their boletos and the note's receivables.
    void GerarParcelas(); // "Gerar parcelas"
    Currency TotalDasParcelas() const;
    void GerarBoletos(); // "Boletos": every parcel without one
    void GerarBoleto();  // "Gerar Boleto": the current parcel
    void ImprimirBoleto();
    void GerarBoletoDaParcela();
    bool ParcelasComSituacaoAlterada();
    void GerarContasAReceber();

    // Header (lists, client and carrier rules, natureza).
    const std::vector<TOpcaoListaNFeTexto>& ListaClientes() const;
    const std::vector<TNaturezaNFe>& ListaNaturezas() const;
    void CarregarListaClientes();
    void CarregarListaNaturezas();
    bool GarantirCFOPNaLista(int codigo);
    bool DescricaoDoCFOP(int codigo, QString& descricao);
    void cbEmpresaExit();
    void SairDoTransportador();
    void NaturezaPelosItens();
    bool EhDevolucao() const;

    // Items.
    void RenumerarItens();
    void ExplodirKits();
    void PesquisarProduto(); // F5
    void EntrarNosImpostos();
    void SalvarAlteracoesDoItem();
    void VoltarAosItens();
    void SairDaAliquota();
    void TotalizarNota();

    // Item taxes on the current item.
    void ZeraImpostos();
    void CalculaDesoneracaoDoItem(bool produtoEscolhido);
    void Calcula_Icms_Proprio();
    void Calcula_ICMS_Proprio_Reducao();
    void Aplica_Diferimento_ICMS();
    void CalcularSTeFCP();
    void CalcularICMSMonofasico();
    void CalcularDIFAL();
    void CalcularTributosAproximados();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
