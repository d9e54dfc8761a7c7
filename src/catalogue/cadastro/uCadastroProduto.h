#pragma once

#include "base/Currency.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The product registry's record and its datasets, without a window: opening on a product or a
// new one, the new product's defaults, the save with its checks in order, the normalisation and
// the writes after it, leaving, cancelling and the quick registrations' list reload. The form
// shows what this decides; every question goes through the boxes below.
namespace kalvo {

class TDados;
namespace db {
class ConjuntoDados;
class ConsultaDados;
} // namespace db

// The boxes of the registry, replaceable by tests; the form binds the shell's.
struct TCaixasCadastroProduto {
    std::function<void(const QString&titulo, const QString&texto)> aviso, erro, pronto, informacao;
    // True for the second button (`sim`).
    std::function<bool(const QString& titulo, const QString& texto, const QString& nao, const QString& sim)> confirmar;
    // The serial numbers of a saved product.
    std::function<void(qint64 produto)> abrirSeries;
    // The price-table panel's pending edit, when the panel exists.
    std::function<void()> postarPainelDePrecos;
    // The kit's "Total Custo" text changed.
    std::function<void(const QString& texto)> totalCustoKit;
};

// A new entry row of the stock journal (ACERTA_ESTOQUE) for the product, on the data module's
// dataset and not yet written: the caller adds what else it records and calls gravar().
db::ConsultaDados& NovaEntradaNoDiario(TDados& dados, qint64 produto, double quantidade, const QString& transacao);

// Sums of the kit's components: sale total, cost total (cost x quantity) and quantity.
struct TTotaisComposicao {
    Currency TVenda, TCusto;
    double TQtd = 0;
};

class TCadastroProduto {
public:
    explicit TCadastroProduto(TDados& dados);
    ~TCadastroProduto();
    TCadastroProduto(const TCadastroProduto&) = delete;
    TCadastroProduto& operator=(const TCadastroProduto&) = delete;

    TCaixasCadastroProduto caixas;

    db::ConsultaDados& qryProdutos() const;
    db::ConsultaDados& qryComposicao() const;
    db::ConsultaDados& qryProd() const;
    db::ConsultaDados& qryGrade() const;
    db::ConsultaDados& qryLote() const;
    db::ConsultaDados& qryUltPrecos() const;
    db::ConsultaDados& Qryreferencia() const;
    db::ConsultaDados& qryCSTE() const;
    db::ConsultaDados& qryCSTIPI() const;
    db::ConsultaDados& qryIBPT() const;
    db::ConsultaDados& qryFPG() const;
    TDados& Dados() const;

    // The caller's steps: the product (-1: no row), then Edit or Insert (the defaults run).
    void Abrir(qint64 codigo);
    void Editar();
    void Inserir();
    bool Editando() const; // edit or insert
    bool Inserindo() const;
    qint64 Codigo() const; // the code shown in the header

    // The lists a product picks from, opened afresh (showing the form).
    void ReabrirListas();
    // The satellites of the current product: price history, grade, lots (false when the lot
    // query failed), same reference, composition.
    bool ReabrirDetalhes();
    void ReabrirReferencias();
    TTotaisComposicao TotaisDaComposicao() const;

    // The sale price remembered for the price history (set when the form shows).
    Currency UltimoPreco() const;
    void DefinirUltimoPreco(Currency preco);

    bool ValidarTributacao(QString& mensagem);
    // The NCM field left with this text: the reason it is refused, or empty. A blank field and
    // "00000000" stand for an NCM still to find, which the save asks for.
    QString ProblemaDoNCMDigitado(const QString& ncm);

    // Leaving a price field recomputes the links that follow from it (while editing).
    void SairDoCampoDePreco(int campo);
    // "Validade indefinida": from today, for 600 months.
    void ValidadeIndefinida();
    // "Limpar promoção": asks, clears the dates and prices and posts the product.
    void LimparPromocao();
    // The sum of the components' purchase prices, one per row: "R$ 3,50".
    QString AtualizarTotalCustoKit();
    // Posts the product through its save path and keeps it in edit (the form stays open).
    void PostarProduto();
    // "Replicar tributação": the taxation of the product `escolher` picks (it answers in the
    // data module's vCodProduto) copied into this one, unsaved. True when something was copied.
    bool ReplicarTributacao(const std::function<void()>& escolher);
    // The save button and F5: true when saved (the form then closes).
    bool Gravar();
    // The leave button and Esc: true when the form may close.
    bool Sair();
    // The form closing: a record still being edited is cancelled.
    void Fechar();

    // Leaving the fields: a blank reference takes the code; the opening stock of a new product
    // is its balance; a gift-card description (answers whether it is one).
    void SairDaReferencia();
    void SairDoEstoqueInicial();
    static bool EhValePresente(const QString& descricao);
    // The "Serviço" click on a record being edited: the type follows.
    void ClicarServico(bool marcado);

    // A list reloaded after a quick registration: the source's current code when it is not among
    // the list's keys is the new row, located in the dataset and answered in `codigo`.
    static bool RecarregarLista(db::ConsultaDados& lista, const QString& sql, db::ConjuntoDados* fonte,
                                const QStringList& chavesDaLista, const std::function<void()>& recarregarListas,
                                const QString& nomeDoControle, qint64& codigo);
    // The new group copied into the product; a weighed group makes the product weighed with a
    // scale code. The new brand, unit or principle: only its key.
    void UsarGrupoNovo(qint64 codigo);
    void UsarChaveNova(const QString& coluna, const QVariant& chave);
    // The quick supplier: a new person row with its defaults in the shared people dataset.
    void IncluirFornecedorRapido();

    // The scale code of the current product, when it is weighed and has none: false with the
    // warning shown when the code cannot be stored.
    bool GerarCodigoBalanca();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
