#pragma once

#include "base/Currency.h"
#include "base/Excecoes.h"

#include "data/connection/uConfigConexao.h"
#include "data/module/uGanchosDados.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace kalvo {

struct TConjuntosDados;
struct TItemKitFiscal;
using TItensKitFiscal = std::vector<TItemKitFiscal>;

namespace db {
class TabelaMemoria; // the label selection
class Campo;
class Conexao;
class Consulta;
class ConsultaDados;
class ErroBanco;
class Transacao;
} // namespace db

// The application's handler of failures that reach the message loop; the shell binds it, and the
// central data module puts its own filter in front while it exists.
using TTratadorDeExcecao = std::function<void(std::exception&)>;
TTratadorDeExcecao& TratadorDeExcecaoDaAplicacao();

// The central data module: the one connection to the store database (or this computer's copy),
// its two transactions, the shared datasets and the values of the logged-in work. Main thread only.
class TDados {
public:
    explicit TDados(TGanchosDados ganchos = {});
    ~TDados();
    TDados(const TDados&) = delete;
    TDados& operator=(const TDados&) = delete;

    // The opening: reads the connection description, decides between the server and the copy,
    // connects, prepares the session and starts the watchdog. Never throws; a failure shows one
    // dialog and sets vFechaPrograma.
    void DataModuleCreate();

    db::Conexao& Conexao() const;
    db::Transacao& Transacao() const;        // read/write
    db::Transacao& TransacaoLeitura() const; // read committed, read only

    db::ConsultaDados& qryEmpresa() const;   // EMPRESA with VIRTUAL_ID_UF / VIRTUAL_UF
    db::ConsultaDados& qryConfig() const;    // VENDAS_PARAMETROS of :ID
    db::ConsultaDados& qryParametro() const; // CONFIG
    db::ConsultaDados& qryTerminal() const;  // VENDAS_TERMINAIS of :nome
    db::ConsultaDados& qryRespTecnico() const; // RESPONSAVEL_TECNICO
    db::ConsultaDados& qryUsuarios() const;
    db::ConsultaDados& qryPermissoesBotao() const;
    db::ConsultaDados& qryConsulta() const;  // SQL from each caller
    db::ConsultaDados& qryExecute() const;

    const TGanchosDados& Ganchos() const { return g_; }
    const TConfigConexao& ConfigConexao() const { return FConfig; }
    // The connection's parameters as name=value lines (the watchdog follows them).
    const QStringList& ParametrosDaConexao() const { return FParametros; }
    // While disconnected after a loss: the parameters, and with them the connection and what the
    // screen guard publishes, follow the store's connection description in force. True when they
    // changed.
    bool SeguirConexaoVigente();

    // Shared services.
    void GarantirTransacaoLeitura();
    // A new query bound to TransacaoLeitura, for lookups that must not touch the write transaction.
    std::unique_ptr<db::ConsultaDados> ConsultaDeCadastro();
    // A statement on Transacao() prepared once per text and run again while the module lives:
    // the short writes and one-row reads every sale step repeats skip a prepare each time. Its
    // rows are those of its last run, so a caller reads them before running the same text again.
    db::Consulta& Preparada(const QString& sql);
    // The same for a read that must see what the write transaction would: on the open read-only
    // transaction while nothing of ours is pending there, else inside that work (Preparada).
    db::Consulta& PreparadaParaLer(const QString& sql);
    void AbreTerminal();
    // Before qryConfig is read after the login: the company's VENDAS_PARAMETROS row is opened
    // again when it is closed, empty or of another company (logged in "Kalvo"); nothing while
    // it is being edited or before a company is chosen. A failure is logged, never raised.
    void ReabrirConfiguracaoDoCaixa() noexcept;
    // qryConfig opened afresh on the loaded company's row (qryEmpresa's CODIGO, else idEmpresa),
    // as the fiscal modules do before each configuration.
    void AbrirConfiguracaoDaEmpresa();
    void AplicaNomeDoSistema();
    // The picture of a screen: the CONFIG column when it names an existing file, else
    // Img/logo-<tela>.png|jpg|jpeg|bmp of the program folder (stored when the column was empty).
    QString LogoDaTela(const QString& aColuna, const QString& aTela);
    void OferecerModoLocal();
    void ArmarCopia();
    void GarantirMotorDaCopia();
    bool VoltarNaAbertura(const QStringList& texto);

    // Connection events.
    void ConexaoBeforeConnect();
    void ConexaoAfterConnect();
    void ConexaoLost();
    void ConexaoRestored();
    void ConexaoError(const QString& AInitiator, db::ErroBanco& AException);
    // The application's failure event while the module exists.
    void TratarExcecao(std::exception& E);
    // Operator text for a failure that means the server or the copy is gone; empty otherwise.
    QString TextoDaQueda(const std::exception& E) const;
    QString TextoServidorSemResposta() const;
    void RegistrarTextoDoBanco(const std::exception& E);
    void PrepararSessao(const QString& motivo);
    void MarcarSessaoDeConsulta();
    void CifrarSenhasDeUsuarios();

    // The reversible scrambler of stored passwords ("C" scrambles, "D" unscrambles) with this
    // installation's key. Throws when the installation has no valid key.
    QString Crypt(const QString& Action, const QString& Src);
    bool TemChaveDoEmbaralhador();

    // Computer identity and terminal registration.
    static QString Getcomputer();
    QString GetMacAddress() const;
    // The version of an executable ("a.b.c.d"), read from its file once and kept.
    static QString GetBuildInfo(const QString& Prog);
    bool IsConnectedToInternet() const;
    static QString GetLocalIP();
    // Registers or refreshes this computer's VENDAS_TERMINAIS row; False (logged) on failure.
    bool CriaTerminal();
    void ChecaKalvo();
    void Habilitacoes(const QString& aMenu, const QString& aform);
    void UpdateTela(const QString& aform);

    int Reconexoes() const { return FReconexoes; }

    // Atomic write (uGravacaoAtomica.cpp): AGravar runs in one transaction of Conexao (a savepoint
    // when already inside one); AConferir, asked only after a commit that got no answer, says
    // whether the server kept the write. Returns when the write entered; raises otherwise.
    void GravarAtomico(const QString& AAssunto, const std::function<void()>& AGravar,
                       const std::function<bool()>& AConferir = {});

    // Record numbering (uNumeracao.cpp), in the caller's transaction.
    qint64 Numerador(const QString& Tabela, const QString& Campo, const QString& filtra = QStringLiteral("N"),
                     const QString& where = {}, const QString& Valor = {});
    qint64 CodigoNaFaixaDaCopia(int posicao);
    qint64 ProximoCodigoGerador(const QString& aTabela, const QString& aCampo, const QString& aGerador);
    qint64 CodigoNFCe(const QString& aTabela);
    qint64 CodigoNFe(const QString& aTabela);
    qint64 CodigoContasMovimento();

    // Shared datasets of registries, finance and sales, with their rules (uDadosRegras.cpp).
    TConjuntosDados& Conjuntos() const;
    // Commits the connection's read/write transaction when it is open.
    void ComitarConexao();
    int vCodGrupo = 0; // group of the last imported line edited
    // The product search's answer: 0 when nothing was picked.
    qint64 vCodProduto = 0;
    Currency vPrecoProduto;

    // Small services (uServicosDados.cpp).
    static bool ValidaGTIN(const QString& texto);
    static Currency TBRound(int Decimals, Currency Value);
    static double TBRound(int Decimals, double Value); // rates and quantities
    static bool EhSoNumero(const QString& fField);

    // Financial reversal and cash entries (uEstornoFinanceiro.cpp).
    void EstornaFinanceiro(qint64 Codigo);
    // The reversal for a caller that holds it in a unit of work of its own, where a rollback or
    // a redo must reach nothing outside the database: inside the unit, the database part, which
    // keeps the receivables whose boletos stand registered at the bank; once the unit was kept,
    // the bank's write-off of those boletos (their rows go when the bank confirmed) and the
    // remittance file, once. The second answers the bank's refusal, empty when none.
    struct TEstornoForaDoBanco {
        qint64 Venda = 0;
        QString ArquivoDaRemessa;
    };
    TEstornoForaDoBanco EstornaFinanceiroNaGravacao(qint64 Codigo);
    QString ConcluirEstornoFinanceiro(const TEstornoForaDoBanco& AEstorno);
    bool VendaTemDevolucaoAtiva(qint64 aVenda);
    void LimpaReservadasVazias(qint64 ACaixa, qint64 ACodigoCorrente);
    void limpaFlagCR(qint64 Codigo);

    // Stock increment and price history, in the caller's transaction (uEstoque.cpp).
    void AtualizaEstoque(double Qtd, qint64 IdProduto);
    bool GravaUltimoPreco(qint64 IdProduto, Currency UltimoPreco);
    bool DeletarUltimoPreco(qint64 IdProduto);

    // Fiscal kits and grade texts (uKitFiscal.cpp).
    bool DeveExplodirKitFiscal(qint64 aIdProduto);
    TItensKitFiscal ExplodirKitFiscal(qint64 aFkVendaDetalhe, qint64 aIdKit, Currency aValorItem, Currency aDesconto,
                                      Currency aAcrescimo);
    TItensKitFiscal ExplodirKitFiscalPorReceita(qint64 aIdKit, double aQtdKit, Currency aValorItem, Currency aDesconto,
                                                Currency aAcrescimo);
    QString SufixoGrade(qint64 aProduto, qint64 aGrade);
    void GradeGetText(const db::Campo& Sender, QString& Text, bool DisplayText);

    // NFC-e lock of a sale and fiscal lookups (uConsultasFiscais.cpp).
    bool checanfce(qint64 Codigo);
    bool NFCeQueTravaVenda(qint64 aVenda, int& aNumero, QString& aSerie, QString& aSituacao);
    static QString DescricaoSituacaoNFCe(const QString& aSituacao);
    double BuscaIcms(const QString& tipo, const QString& UFOrigem, const QString& UFDestino);
    int BuscaCodigoIbge(const QString& cidade, const QString& uf);
    bool VinculacaoPagObrigatoriaCE();
    int buscafpg(const QString& tipo);

    // The WhatsApp queue (uMensagemZap.cpp).
    void InsereMensagemZap(const QString& anexo, const QString& fone, const QString& Mensagem,
                           const QString& MensagemPadrao, const QString& Pessoa, const QString& Empresa,
                           const QString& Origem);
    void GravarAnexoMensagemZap(qint64 aCodigo, const QString& aArquivo) noexcept;

    // Receivable, bank-slip and help services (uServicosFinanceiros.cpp).
    static int DiasAtraso(const QDate& DataVencimento, const QDate& DataAtual, int Carencia);
    double CalculaJuros(); // a percentage
    static Currency Truncar(Currency Valor, int casas);
    static double Truncar(double Valor, int casas); // quantities
    QString GetParcelas(qint64 Codigo);
    void LimpaCaixa(qint64 Codigo);
    int RetornoNumeroBoleto();
    void UpdateTipoBoleto(qint64 Codigo);
    void DeletaRemessa(const QString& Caminho, const QString& Arquivo);
    QString PegaNomePessoa(qint64 id);
    static bool EhNumero(const QString& S);
    QString GptGestor(const QString& Pergunta);
    // The customer lookup, modal: 0 and empty texts when nothing was chosen (or without it).
    void ConsultaCliente(int& Codigo, QString& Razao, QString& Fantasia);
    // This terminal's TEF made ready (uInicializaTef.cpp): True when it is or already was.
    // Never raises; a failure is shown and answers False.
    bool InicializaTef();

    // The label selection (uSelecaoEtiquetas.cpp): the product registry appends one row per
    // label and the label forms take the rows, empty it and close it. Closed until opened.
    db::TabelaMemoria& cdsProduto() const;

    // Fiscal numbering (uNumeracaoFiscal.cpp), each in a transaction of its own.
    int ProximoNumeroFiscal(const QString& aModelo, int aEmpresa, const QString& aSerie, int aNumeroInicial = 0,
                            bool aForcarReinicio = false);
    bool DevolverNumeroFiscal(const QString& aModelo, int aEmpresa, const QString& aSerie, int aNumero,
                              qint64 aCodigoNota);
    bool DevolverNumeroFiscalSemNota(const QString& aModelo, int aEmpresa, const QString& aSerie, int aNumero);
    bool DevolverNumeroNFCeDaVenda(qint64 aVenda);

    // Values of the logged-in work.
    int idEmpresa = 0;
    int idUsuario = 0;
    QString vUsuario;
    bool eSupervisor = false;
    // The logged user may register people and products (the login reads the rights).
    bool vLiberaPessoa = false;
    bool vLiberaProduto = false;
    bool vAutorizar = false;
    // False after an instalment or deposit dialog of the conclusion was cancelled.
    bool vChamaImpressao = true;
    QString Sispath;
    int idCaixa = 0;
    int Lote = 0;
    QString vConta;            // description of the open cash account, for headers and slips
    bool vPodeFecharCaixa = false; // the summary finalised the closing; the sale screen frees the account
    QObject* vForm = nullptr;  // the window in front that works on the module (not owned)
    QString tela;
    bool TerminalCaixa = false;
    QString FTIpoKalvo;
    int idSupervisorAutorizou = 0;
    QString vEnviarSefa;
    bool vLancamentoCaixa = false;
    int vidLote = 0;
    QString aMenu;
    QDateTime FDataSistema;
    bool IsGlobalOffline = false;
    bool vFechaPrograma = false;
    QString nometerminal;
    QString MAC;
    QString VersaoServidorFB;
    QString VersaoClienteFB;
    bool vTarvela = false;
    QString TituloDoSistema;
    // Called after an outage message was shown or suppressed.
    std::function<void()> AoAvisarQueda;
    // Connect time-out of the central connection in seconds (0: the client's default).
    int TempoLimiteConexaoSeg = 0;

private:
    void AplicarParametros();
    void FaseDeConexao();
    void ConectarComTroca();
    void FalhaDaConexao(const std::exception& E, const QString& cliente);
    void PassosFinais();
    void MostrarErro(const QString& titulo, const QString& texto) const;
    void MostrarAviso(const QString& titulo, const QString& texto) const;
    bool Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao) const;
    void ChamarAoAvisarQueda();
    void PedirEncerramento();
    void PararProcesso();
    qint64 Agora() const;
    const QString& ChaveDoEmbaralhador();

    TGanchosDados g_;
    struct Impl;
    std::unique_ptr<Impl> d;
    // After d: the shared datasets go first (uDadosRegras.cpp).
    void InstalarRegrasDosConjuntos();
    void CancelarRemessaNaTransacao(const QString& Arquivo);
    QString EstornarFinanceiroNoBanco(qint64 Codigo, bool manterRegistrados);
    void ApagarRemessaDoEstorno(const QString& Arquivo);
    struct ApagarConjuntos {
        void operator()(TConjuntosDados* c) const noexcept;
    };
    std::unique_ptr<TConjuntosDados, ApagarConjuntos> FConjuntos;

    TConfigConexao FConfig;
    QStringList FParametros;
    TTratadorDeExcecao FTratadorDoTema;
    bool FTratadorInstalado = false;
    std::optional<qint64> FQuedaAvisadaEm;
    QString FTextoDoBanco;
    std::optional<qint64> FTextoDoBancoEm;
    std::optional<qint64> FRecusaLogadaEm;
    int FReconexoes = 0;
    int FBlocoAtomico = 0;

    // Atomic write, numbering and fiscal numbering (their own units).
    bool CommitVigiado();
    void ErroNoCommit(db::Conexao& ASender, const QString& AInitiator, db::ErroBanco& AException);
    bool ConferirCommit(const QString& AAssunto, const std::function<bool()>& AConferir, int tentativa);
    void ConferirEsperaDoServidor();
    static bool ErroDeTrava(const std::exception& E);
    QString TextoDaSerieDeOutroComputador(const QString& aModelo, int aEmpresa, const QString& aSerie);
    QString DesligarVinculosDaNota(db::Transacao& tr, qint64 aCodigoNota, int aNumero, const QString& aSerie);
    static void RegistrarErro(const QString& area, const QString& texto) noexcept;
    void Dormir(int ms) const;
    int Sortear(int limite) const;
    bool FCommitSemResposta = false;
    std::function<void(db::Conexao&, const QString&, db::ErroBanco&)> FOnErrorForaDoCommit;
    bool fIsDebug = false;
    std::optional<QString> FChaveEmbaralhador;
    QString FProblemaDaChave;
    mutable std::shared_ptr<db::TabelaMemoria> FcdsProduto; // the label selection
};

// The central data module of the program, created first at start-up.
extern TDados* Dados;


} // namespace kalvo
