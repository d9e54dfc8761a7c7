#pragma once

#include "base/Currency.h"
#include "nfe_form/uRegrasCabecalhoNFe.h"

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

// What the editor asks the operator; the screen fills them, tests answer them. Unbound: the
// warning is only logged and a question is answered "no".
struct TDialogosEditorNFe {
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    std::function<bool(const QString& titulo, const QString& texto, const QString& nao, const QString& sim)> Confirmar;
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

    bool FPrecisaGravar = true;
    bool FOcupado = false;
    bool AtualizarEstoque = false;
    bool FExplodindoKit = false;
    int FNumeroAlocado = 0;
    QString Caption;
    // The item when its edit began.
    double QuantidadeAnterior = 0;
    Currency TotalAnterior, BasePisAnterior, BaseCofinsAnterior;
    qint64 ProdutoAnterior = 0, LoteAnterior = 0;

    void MarcarPrecisaGravar();
    TBotoesNFe Botoes() const;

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
