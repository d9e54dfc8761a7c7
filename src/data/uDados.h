#pragma once

#include "data/uConfigConexao.h"
#include "data/uGanchosDados.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kalvo {

namespace db {
class Conexao;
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
    db::ConsultaDados& qryUsuarios() const;
    db::ConsultaDados& qryPermissoesBotao() const;
    db::ConsultaDados& qryConsulta() const;  // SQL from each caller
    db::ConsultaDados& qryExecute() const;

    const TGanchosDados& Ganchos() const { return g_; }
    const TConfigConexao& ConfigConexao() const { return FConfig; }
    // The connection's parameters as name=value lines (the watchdog follows them).
    const QStringList& ParametrosDaConexao() const { return FParametros; }

    // Shared services.
    void GarantirTransacaoLeitura();
    // A new query bound to TransacaoLeitura, for lookups that must not touch the write transaction.
    std::unique_ptr<db::ConsultaDados> ConsultaDeCadastro();
    void AbreTerminal();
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
    static QString GetBuildInfo(const QString& Prog);
    bool IsConnectedToInternet() const;
    static QString GetLocalIP();
    // Registers or refreshes this computer's VENDAS_TERMINAIS row; False (logged) on failure.
    bool CriaTerminal();
    void ChecaKalvo();
    void Habilitacoes(const QString& aMenu, const QString& aform);
    void UpdateTela(const QString& aform);

    int Reconexoes() const { return FReconexoes; }

    // Values of the logged-in work.
    int idEmpresa = 0;
    int idUsuario = 0;
    QString vUsuario;
    bool eSupervisor = false;
    bool vAutorizar = false;
    QString Sispath;
    int idCaixa = 0;
    int Lote = 0;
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
    bool fIsDebug = false;
    std::optional<QString> FChaveEmbaralhador;
    QString FProblemaDaChave;
};

// The central data module of the program, created first at start-up.
extern TDados* Dados;

// Class name of a failure without namespaces, for log details.
QString NomeDaClasse(const std::exception& e);
// Message of a failure: the operator text of a kalvo::Exception, else what().
QString MensagemDe(const std::exception& e);

} // namespace kalvo
