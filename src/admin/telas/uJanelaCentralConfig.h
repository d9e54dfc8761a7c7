#pragma once

#include "admin/uCentralConfig.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTime;

namespace kalvo {

namespace db { class Conexao; }

class TBotaoBS;
class TCabecalhoBS;
class TConfiguracoesController;
class TDmConfiguracoes;
class TOpcaoBS;
class TPaginaConfig;
class TPilhaBS;

// Builds the page a subject shows, as a child of the page area.
using TFabricaPaginaConfig = std::function<TPaginaConfig*(QWidget* aPai)>;

// What the window needs of modules above it, bound at start-up.
struct TLigacoesCentralConfig {
    // After a write: the copy role may have changed (central connection, this computer's name).
    std::function<void(db::Conexao& aConexao, const QString& aComputador)> IniciarMarvestoPeloPapel;
};
TLigacoesCentralConfig& LigacoesCentralConfig();

// "Nenhuma alteração por gravar", "1 alteração por gravar (F2)", "3 alterações por gravar (F2)".
QString TextoDasPendencias(int aQuantas);
// "1 alteração gravada às 14:05.", "3 alterações gravadas às 14:05.".
QString TextoDaGravacao(int aQuantas, const QTime& aHora);

// The configuration centre in its "this computer" form: the subject list with the one page,
// the search over its options, the pending-changes line and one F2 that checks and writes
// everything. Modal, main thread only.
class TJanelaCentralConfig : public QDialog {
    Q_OBJECT
public:
    // Builds the window (one timed step); it owns aServidor, a server connection the queries
    // move to, when given. A failure is logged and raised.
    TJanelaCentralConfig(QWidget* aOwner, TPodeAbrir aPode, const TFabricaPaginaConfig& aFabrica,
                         std::unique_ptr<db::Conexao> aServidor = {});
    ~TJanelaCentralConfig() override;

    // Shows the window modally over this computer's row (on the copy, the server's row through
    // a connection of its own); True when something was written.
    static bool AbrirEsteComputador(const TPodeAbrir& aPode, const TFabricaPaginaConfig& aFabrica);
    // A connection to the server, for a program working on the computer's copy. Raises the
    // operator text when the watchdog says the server is gone or the connection fails.
    static std::unique_ptr<db::Conexao> AbrirConexaoNoServidor();

    bool GravarTudo();
    // False when the window must stay (the operator chose "Voltar", or the write failed).
    bool ConfirmarSaida(const QString& aAcao);
    // The page's callback: another computer's row; False leaves the old one.
    bool TrocarComputador(const QString& aNome);
    bool PodeAbrir(const QString& aMenu) const;

    // Highlights the rows that match (two characters at least) and counts them per subject.
    void Buscar(const QString& aTexto);
    // The next highlighted row, cyclically.
    void ProximaAchada();
    void MostrarOpcao(QWidget* aControle);
    // Shows and focuses the control of a field key ("TABELA.CAMPO").
    void FocarCampo(const QString& aChave);

    bool Gravou() const { return FGravou; }
    TPaginaConfig* Pagina() const { return FComputador; }
    TDmConfiguracoes& DadosConfig() const { return *FDados; }
    TConfiguracoesController& Controlador() const { return *FControlador; }
    TPilhaBS* Assuntos() const { return FPilha; }
    QLineEdit* CaixaBusca() const { return FBusca; }
    QLabel* LinhaPendentes() const { return FPendentes; }
    TCabecalhoBS* Cabecalho() const { return FCabecalho; }
    const QList<TOpcaoBS*>& Achadas() const { return FAchadas; }
    QWidget* ControleDoCampo(const QString& aChave) const { return FControles.value(aChave.toUpper()); }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    class Observador;

    void Montar(const TFabricaPaginaConfig& aFabrica);
    void MontarTela();
    void LigarAssunto(TPaginaConfig* aPagina);
    void ContarOpcoes();
    void AtualizarPendentes();
    void LevarCaixas();
    void MostrarAssunto();
    bool Tecla(QObject* alvo, QKeyEvent* e);

    TPodeAbrir FPode;
    bool FGravou = false;
    bool FSoEsteComputador = true;
    std::unique_ptr<db::Conexao> FServidor;
    std::unique_ptr<TDmConfiguracoes> FDados;
    std::unique_ptr<TConfiguracoesController> FControlador;
    std::unique_ptr<Observador> FObservador;
    TPaginaConfig* FComputador = nullptr;
    QList<QPointer<TPaginaConfig>> FAssuntos;
    QHash<QString, QPointer<QWidget>> FControles;
    QList<TOpcaoBS*> FOpcoes;
    QList<TOpcaoBS*> FAchadas;
    int FAchada = -1;
    bool FAgendado = false;

    TCabecalhoBS* FCabecalho = nullptr;
    TPilhaBS* FPilha = nullptr;
    QLabel* FPendentes = nullptr;
    QLineEdit* FBusca = nullptr;
    QWidget* FArea = nullptr;
    TBotaoBS* FBotaoGravar = nullptr;
    TBotaoBS* FBotaoSair = nullptr;
};

} // namespace kalvo
