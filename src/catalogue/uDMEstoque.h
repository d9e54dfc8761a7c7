#pragma once

#include <QChar>
#include <QString>
#include <optional>
#include <vector>

namespace kalvo {

class Currency;
namespace db {
class Consulta;
}

// The movement a balance takes for a new and an old quantity: the difference, with the letter
// reversed when it is negative. Only "E" and "S" move; any other letter gives nothing.
struct TMovimentoDeSaldo {
    QChar Letra; // 'E' adds, 'S' subtracts
    double Quantidade = 0;
};
std::optional<TMovimentoDeSaldo> MovimentoDaDiferenca(double aQuantidade, double aQuantidade_Anterior,
                                                      const QString& aMovimento);

// How the NF-e moves stock, from VENDAS_PARAMETROS.GERA_FI_ES and EMPRESA.BAIXAR_ESTOQUE_NFE.
enum TRegimeEstoqueNFe {
    reNenhum,   // the note moves nothing and gives nothing back
    reGravar,   // the editor's save moves the difference against the note's record
    reGeraFiES, // each item moves when it is posted in the editor
};
TRegimeEstoqueNFe RegimeEstoqueNFe(const QString& aGeraFiES, const QString& aBaixarEstoqueNFe);

// A kit (COMPOSICAO "S") that is not manufactured moves its components, never itself.
bool EhKitQueNaoMove(const QString& aComposicao, const QString& aFabricado);

// One stock movement of an NF-e: what it moved, or what it must give back.
struct TItemEstornoNFe {
    qint64 Produto = 0;
    qint64 Grade = 0; // 0: no size/colour
    double Qtd = 0;   // in the direction of the note's movement
    QString EVenda;   // "S": the item's stock belongs to the document it came from
    QString GeraESNota;
    qint64 Nota = 0;
    qint64 Lote = 0; // 0: no lot
};
using TItensEstornoNFe = std::vector<TItemEstornoNFe>;

// True when the item came from another document (a return, a service order) that owns its stock.
bool ItemNFeComEstoqueDaOrigem(const QString& aEVenda, const QString& aGeraES);

// The one service that moves stock: the physical and fiscal balances of products, size/colour
// rows and lots, for sales, NF-e, purchases, returns, service orders and manufacturing. Works on
// the central connection, main thread only. aSemCommit True runs inside the caller's unit of
// work; False commits through the data module (which defers to an enclosing atomic write).
class TDMEstoque {
public:
    // Product balance: aTipo "R" physical, "F" fiscal.
    void AtualizaEstoque(qint64 aProduto, double aQuantidade, double aQuantidade_Anterior, const QString& aMovimento,
                         const QString& aTipo, bool aSemCommit);
    // The components of a kit (one level deep); nothing for anything else.
    void AtualizaComposicao(qint64 aProduto, double aQuantidade, double aQuantidade_Anterior, const QString& aMovimento,
                            const QString& aTipo, bool aSemCommit);
    // A size/colour balance by the quantity itself; its price when aPreco > 0.
    void AtualizaGrade(qint64 aProduto, qint64 aGrade, double aQuantidade, const QString& aMovimento, Currency aPreco,
                       bool aSemCommit);
    void AtualizaLote(qint64 aProduto, qint64 aLote, double aQuantidade, const QString& aMovimento, bool aSemCommit);
    // Signed lot movement inside the caller's transaction.
    void MoverLoteComoEstoque(qint64 aProduto, qint64 aLote, double aQtdEstoque);
    // First expiring first; lots without expiry come first. 0 when none.
    qint64 LoteFEFO(qint64 aProduto, bool aSomenteValidos);

    // Every item of an NFC-e ("NFCE") or NF-e ("NFE") in one unit of work: all move or none.
    void AtualizaEstoqueFiscal(const QString& aTabela, qint64 aCodigo, const QString& aMovimento,
                               const QString& aFiscal);
    // The physical balance of a document that did not come from a sale (Fk_venda < 1).
    void AtualizaEstoqueReal(const QString& aTabela, qint64 aCodigo, const QString& aMovimento, qint64 Fk_venda);
    void IniciarSaldoFiscal(qint64 aProduto);

    // Purchases, returns to suppliers, service orders and manufacturing.
    void AddEstoqueCompra(qint64 aCompra, const QString& aFiscal);
    void RemoveEstoqueCompra(qint64 aCompra, const QString& aFiscal);
    void AddEstoqueGRadeCompra(qint64 aCompra);
    void RemoveEstoqueGRadeCompra(qint64 aCompra);
    void ApagaCompra_GRade(qint64 aCompra);
    void EstoqueDevCompra(qint64 aCompra);
    void EstoqueGRadeDevCompra(qint64 aDevolucao);
    void ApagaDevolucao_GRade(qint64 aDevolucao);
    void EstoqueGradeOS(qint64 aDevolucao, const QString& Operacao);
    void CancelaOS(qint64 aDevolucao);
    void InsereProdutoFabricado(qint64 aProduto, const QString& aSituacao, double aQtd_A, double aQtd_F,
                                const QString& aTransacao, qint64 aFabrica);

    // The NF-e stock record and its reversal.
    TItensEstornoNFe BaixadoDaNFe(qint64 aNota);
    void GravarBaixadoNFe(qint64 aNota, const TItensEstornoNFe& aBaixado);
    TItensEstornoNFe LotesBaixadosDaNFe(qint64 aNota);
    void GravarLotesBaixadosNFe(qint64 aNota, const TItensEstornoNFe& aBaixado);
    // What the note must give back in the regime in force (call it while its items exist).
    TItensEstornoNFe ItensNFeParaEstorno(qint64 aNota);
    // Gives the list back; a failure undoes all of this call and raises again.
    void EstornarItensNFe(const TItensEstornoNFe& aItens, const QString& aMovimentoDaNota, qint64 aFkVenda);

private:
    // The product-balance update, retried on a locked row while on this computer's copy.
    void ExecutarComRetentativa(db::Consulta& aComando, qint64 aProduto);
    void ExigirTabelaEstoqueBaixado();
    void ExigirTabelaLoteBaixado();
    void EstornarGeraFiES(const TItensEstornoNFe& aItens, const QString& aMovimentoDaNota);
    void EstornarDoGravar(const TItensEstornoNFe& aItens, const QString& aMovimentoDaNota);
    void MoverCompra(qint64 aCompra, const QString& aFiscal, const QString& aMovimento);

    // Set the first time each record table is found; the run never checks again.
    bool FTemEstoqueBaixado = false;
    bool FTemLoteBaixado = false;
};

// The program's stock module, created at start-up and kept until exit.
extern TDMEstoque* DMEstoque;
void CriarDMEstoque();
void LiberarDMEstoque() noexcept;

} // namespace kalvo
