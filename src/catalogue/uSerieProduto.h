#pragma once

#include <QString>
#include <exception>

namespace kalvo {

enum TSituacaoSerie { ssNaoCadastrada, ssDisponivel, ssVendida, ssGarantia };

struct TInfoSerie {
    qint64 Codigo = 0; // 0: not found
    qint64 Produto = 0;
    QString Numero;
    TSituacaoSerie Situacao = ssNaoCadastrada;
    QString DocSaida;
    qint64 Venda = 0; // the sale of the item that holds it now
};

// The serial-number rules of the whole system. The sale-item triggers of the database sell, free
// and take serials again; this registers, deletes, releases and returns them, and turns the
// triggers' errors into operator texts. Every query is new, on the central connection.
class TSerieProduto {
public:
    static constexpr int kTamanhoMaximo = 60;

    // Control characters become blanks, blanks are trimmed and collapsed, letters upper case.
    static QString Normalizar(const QString& aTexto);
    // Empty when valid; otherwise the operator's text.
    static QString Validar(const QString& aTexto);
    static QString TextoSituacao(TSituacaoSerie aSituacao);
    static TSituacaoSerie SituacaoDaLetra(const QString& aLetra);

    static bool ProdutoControlaSerie(qint64 aProduto);
    // Always sets Numero (normalised) and Produto.
    static void Localizar(qint64 aProduto, const QString& aTexto, TInfoSerie& aInfo);
    static void LerPorCodigo(qint64 aCodigo, TInfoSerie& aInfo);
    static int ContarDisponiveis(qint64 aProduto);
    // The serial text sold on that item, read on the read-only transaction; empty when none.
    static QString NumeroDoItemVenda(qint64 aItem);
    static qint64 SerialDoItem(qint64 aItem);

    // Each commits only the transaction it started; inside a caller's it commits nothing.
    static qint64 Cadastrar(qint64 aProduto, const QString& aTexto, qint64 aCompra);
    static void Excluir(qint64 aCodigo);
    static void LiberarDaGarantia(qint64 aCodigo);
    // A return, inside the caller's transaction: to "G" when damaged, else available again.
    static void LiberarDoItem(qint64 aItem, bool aAvariada);
    // Undoes a return: the returned item holds its serial again.
    static void DesfazerDevolucao(qint64 aItem);

    static bool EhErroDeSerie(const std::exception& E);
    static QString MensagemDoErro(const std::exception& E);
};

} // namespace kalvo
