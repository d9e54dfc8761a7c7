#pragma once

#include "base/Currency.h"
#include "data/services/uExclusaoNotaAberta.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace kalvo {

namespace db {
class Conexao;
}

// Where the value of a sale return goes; the ordinals are the return header's.
enum TDestinoFinanceiroDevolucao {
    dfTrocaMercadoria,
    dfDevolveDinheiro,
    dfEstornaParcela,
    dfGeraCredito,
    dfReembolsoCPagar
};

// The TIPO_DEVOLUCAO text of each destination.
QString TextoTipoDevolucao(TDestinoFinanceiroDevolucao aDestino);

// What a finalising or NF-e operation did; every operation starts from a cleared one.
struct TResultadoDevolucao {
    qint64 CodigoNFe = 0; // NFE_MASTER.CODIGO of the note of return, 0 = none
    int NumeroNFe = 0;
    QString SerieNFe;
    Currency ValorDevolucao;
    Currency ValorAbatidoParcelas;
    Currency ValorCredito;
    Currency ValorReembolso;
    Currency ValorCaixa;
    bool SaiuNoCaixaGeral = false;
    int BoletosBaixados = 0;
    int BoletosReemitir = 0;
    QString AvisoBoleto; // each line starts with CR LF
    QString Resumo;      // each line starts with CR LF

    void Clear() { *this = TResultadoDevolucao(); }
};

// The number an NF-e of return drew: kept by the caller so that a failure after it can give it
// back (DevolverNumeroNFe). A number already drawn is used again by the next creation, so a
// redone write does not draw a second one.
struct TNumeroNFeDevolucao {
    int Numero = 0;
    QString Serie;
};

// What the returns reach of the fiscal data module, bound at start-up. Unset, an open note of
// return stays open.
struct TLigacoesDevolucao {
    std::function<TExclusaoNotaAberta(qint64 nota, int empresa, const QString& serie, int numero,
                                      const QDate& emissao)>
        ExcluirNotaAberta;
};
TLigacoesDevolucao& LigacoesDevolucao();

// Returns of sales and purchases: the one class through which a return takes effect. Main
// thread, on the central data module's connection. The blocks run inside the caller's unit
// (an atomic write or a db::EmUmNivel level of the data module's transaction) and raise what
// the database raises; the caller's unit undoes them.
class TDevolucaoController {
public:
    TDevolucaoController();
    ~TDevolucaoController();
    TDevolucaoController(const TDevolucaoController&) = delete;
    TDevolucaoController& operator=(const TDevolucaoController&) = delete;

    // The sale's authorised NF-e ("NF-e 55"), else its newest authorised NFC-e ("NFC-e 65"),
    // each with a 44-character key; both outputs empty when there is none.
    static bool VendaTemDocFiscal(qint64 aVenda, QString& oModelo, QString& oChave);
    // The purchase's trimmed key; true when it has 44 characters.
    static bool CompraTemChave(qint64 aCompra, QString& oChave);

    // Every company's rows of the customer: "G" adds, any other kind subtracts.
    static Currency SaldoCreditoCliente(qint64 aCliente);

    // Writes the "U" row of a sale and returns its code. The customer's PESSOA row is locked
    // before the balance is read, so two terminals cannot both spend the last credit. The
    // commit is ComitarConexao's: inside the caller's unit the row waits for that unit.
    static qint64 UtilizarCreditoCliente(qint64 aCliente, qint64 aVenda, Currency aValor, int aEmpresa);

    // What finished sale (purchase) returns abated from a receivable (payable) title. On the
    // given connection in a transaction of its own, else on the central one (inside its write
    // transaction when one is open). Never raise: 0 below title 1, and 0 with a log line when
    // the read fails, so a settlement is never stopped by it.
    static Currency AbatimentoDeDevolucaoVenda(qint64 aTitulo, db::Conexao* aConexao = nullptr) noexcept;
    static Currency AbatimentoDeDevolucaoCompra(qint64 aTitulo, db::Conexao* aConexao = nullptr) noexcept;

    // Stock of a sale return: back to the saleable stock ("REVENDA") or to the damaged one,
    // with the history and the serial; then the origin items' returned quantities.
    void DevolverEstoqueVenda(qint64 aDevolucao);
    void DesfazerEstoqueVenda(qint64 aDevolucao);
    // Stock of a purchase return: out of stock, grade rows moved, empty grade rows deleted.
    void DevolverEstoqueCompra(qint64 aDevolucao);
    void DesfazerEstoqueCompra(qint64 aDevolucao);
    // QTD_DEVOLVIDA of the origin items the return links to: what its open and finalised
    // returns take back (the database refuses more than the item's quantity).
    void RecalcularDevolvidoVenda(qint64 aDevolucao);
    void RecalcularDevolvidoCompra(qint64 aDevolucao);

    // Abates the value from the sale's open receivables, the last instalment first; gives the
    // plan ("%d=%.2f;" per title, a decimal point in any locale) and returns the total abated.
    Currency AbaterParcelasVenda(qint64 aVenda, qint64 aDevolucao, Currency aValor, QString& oPlano);
    // The same selection and loop without writing: the plan only.
    QString SimularAbatimentoVenda(qint64 aVenda, Currency aValor);
    Currency AbaterParcelasCompra(qint64 aCompra, qint64 aDevolucao, Currency aValor);
    // Gives back what the return abated ('V' receivables, 'C' payables), deletes its trace and
    // returns the sum given back.
    Currency EstornarAbatimentos(QChar aOrigem, qint64 aDevolucao);
    // The "G" row of a return; returns its code.
    qint64 GerarCreditoCliente(qint64 aCliente, int aEmpresa, qint64 aDevolucao, Currency aValor);

    // The NF-e of return, written open (SITUACAO "1") into the NF-e tables inside the caller's
    // unit. The number is drawn in a transaction of its own and stays drawn on a rollback.
    qint64 CriarNFeDevolucao(int aEmpresa, qint64 aPessoa, const QString& aChave, const QString& aObs,
                             const QString& aMovimento, qint64 aVendedor, TNumeroNFeDevolucao& aNumero);
    void ReferenciarNotaOrigem(qint64 aNFe, const QString& aChave);
    qint64 InserirItensNFeDevolucaoVenda(qint64 aDevolucao, qint64 aVenda, qint64 aCliente, int aEmpresa,
                                         qint64 aVendedor, TNumeroNFeDevolucao& aNumero);
    qint64 CriarNFeDevolucaoCompra(qint64 aDevolucao, qint64 aCompra, int aEmpresa, qint64 aFornecedor,
                                   TNumeroNFeDevolucao& aNumero);
    int InserirItensNFeDevolucaoCompra(qint64 aNFe, qint64 aDevolucao, qint64 aCompra, qint64 aFornecedor,
                                       const QString& aChave);
    // The note's CFOP from its first item, refused when not registered.
    void AplicarCfopDaNota(qint64 aNFe);
    void TotalizarNFeDevolucao(qint64 aNFe);

    // The note of a finalised sale return made without one, in a transaction of its own.
    TResultadoDevolucao EmitirNFeDevolucaoVenda(qint64 aDevolucao);
    // After a rollback: the number back to the counter; otherwise the operator's warning.
    QString DevolverNumeroNFe(const TNumeroNFeDevolucao& aNumero, int aEmpresa);
    // A reversal found the return's note still open: deleted, voided or kept; the summary text.
    QString EncerrarRascunhoNFe(qint64 aNFe, int aEmpresa, const QDate& aEmissao, const QString& aSerie,
                                int aNumero);

    // An open sale return finalised: checked against its sale, its stock back, its value settled
    // by the destination and, on request, its NF-e of return, in one atomic write. Boletos of
    // abated titles are written off at the bank before it (and stay so when it fails).
    TResultadoDevolucao FinalizarDevolucaoVenda(qint64 aDevolucao, TDestinoFinanceiroDevolucao aDestino,
                                                bool aEmitirNFe);
    // An open return cancelled at once; a finalised one with every effect reversed. The summary.
    QString CancelarDevolucaoVenda(qint64 aDevolucao);
    // New boletos for the abated titles whose boleto the return wrote off: how many were
    // registered, 0 when none was needed, -1 (with aMsg) when none could be.
    int ReemitirBoletosDaDevolucao(qint64 aDevolucao, QString& aMsg);

    // The cash a sale return pays back: the general ledger's row, and the drawer's movement when
    // the operator has an open one (never twice for one return).
    // The operator's first open cash account with its shift; false when there is none.
    bool CaixaAbertoDoOperador(int& oConta, int& oLote);
    void RegistrarSaidaDinheiro(qint64 aDevolucao, int aEmpresa, qint64 aVenda, Currency aValor);
    // The refund payable to the customer; its code.
    qint64 GerarReembolsoCPagar(qint64 aCliente, int aEmpresa, qint64 aDevolucao, Currency aValor);
    // The three billing hooks bound and online registration on.
    static bool RegistroOnlineDisponivel();
    // Before the write: the boletos of the titles the plan abates written off at the bank; counts
    // and warnings go to the result. Raises on a refused write-off.
    void BaixarBoletosAbatidos(qint64 aDevolucao, const QString& aPlano, TResultadoDevolucao& aResultado);
    // Before a reversal's write: the boletos of the abated titles written off at the bank. Gives
    // the titles' codes and the warnings for boletos it could not ask for.
    QList<qint64> BaixarBoletosAntesDoEstorno(qint64 aDevolucao, QString& oAviso);
    // After a reversal: what each reopened boleto title now needs, one line each.
    QString AvisosParcelasReabertas(const QList<qint64>& aTitulos);

    // A purchase return finalised: stock out, the purchase's payables abated on request with the
    // excess as a receivable from the supplier, the NF-e of return on request; one atomic write.
    TResultadoDevolucao FinalizarDevolucaoCompra(qint64 aDevolucao, bool aAbaterCPagar, bool aEmitirNFe);
    QString CancelarDevolucaoCompra(qint64 aDevolucao);
    // The receivable from the supplier; its code.
    qint64 GerarRessarcimentoFornecedor(qint64 aFornecedor, int aEmpresa, qint64 aDevolucao, Currency aValor);

    bool SaiuNoCaixaGeral() const { return FSaiuNoCaixaGeral; }

    // Runs last inside the finalising and reversing writes, just before their commit (tests cut
    // the commit from here).
    std::function<void()> AntesDoCommit;

    // The queries the controller's units share (uDevolucaoInterno.h).
    struct Impl;

private:
    std::unique_ptr<Impl> d;
    bool FSaiuNoCaixaGeral = false;

    // The steps of a sale return's finalising, in their order.
    struct TFinalizacaoVenda;
    void LerDevolucaoAberta(TFinalizacaoVenda& f);
    void ConferirTitularDoDestino(const TFinalizacaoVenda& f);
    void LerVendaDeOrigem(TFinalizacaoVenda& f);
    Currency ConferirItensDaDevolucaoVenda(const TFinalizacaoVenda& f);
    void ConferirNotaETitular(const TFinalizacaoVenda& f);
    void ConferirTetoEmDinheiro(const TFinalizacaoVenda& f);
    void BaixarBoletosDaFinalizacao(TFinalizacaoVenda& f, TResultadoDevolucao& r);
    void LiquidarPorDestino(const TFinalizacaoVenda& f, TResultadoDevolucao& r, qint64& cred, qint64& cpg);
    void GravarFinalizacaoVenda(TFinalizacaoVenda& f, TResultadoDevolucao& r);
    void ResumirFinalizacaoVenda(const TFinalizacaoVenda& f, TResultadoDevolucao& r) const;
};

} // namespace kalvo
