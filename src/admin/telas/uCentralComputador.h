#pragma once

#include "admin/telas/uPaginaConfig.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;

namespace kalvo {

class TAbasBS;
class TBotaoBS;
class TCampoLista;
class TOpcaoBS;
struct TCertificadoInstalado;

// What the SAT test learnt: whether the device answered its status query in operation, and
// its last answer.
struct TRespostaTesteSat {
    bool Respondeu = false;
    QString Resposta;
};

// The device tests, bound at start-up by the modules that provide them; unset, the page says
// the device is not part of this installation.
struct TLigacoesCentralComputador {
    // Initialises the TEF from this computer's saved settings and, when it did, opens the TEF's
    // administrative menu; False when it did not initialise. Raises the TEF's error.
    std::function<bool()> TesteTef;
    // Configures the SAT from the saved settings, initialises it and asks the device's status.
    std::function<TRespostaTesteSat()> TesteSat;
};
TLigacoesCentralComputador& LigacoesCentralComputador();

// The world the page reaches outside the database: dialogs, the file chooser, the pick-list
// menu, the serial ports and the print queues. Tests give their own.
struct TAmbienteCentralComputador {
    std::function<void(int aTipo, const QString& aTitulo, const QString& aTexto)> Mensagem; // a TTipoDialogo
    std::function<bool(const QString& aTitulo, const QString& aTexto)> Confirmar;            // "Não" / "Sim"
    std::function<QString(const QString& aTitulo, const QString& aFiltro, const QString& aPasta)> AbrirArquivo;
    std::function<QAction*(QMenu& aMenu, const QPoint& aOnde)> EscolherNoMenu;
    std::function<QStringList()> PortasSeriais;
    std::function<QStringList()> Impressoras;
    static TAmbienteCentralComputador Real();
};

// The page of the configuration centre with what belongs to one computer: its VENDAS_TERMINAIS
// row (and a few company switches), in six tabs, with the switch and delete of computers, the
// certificate of this machine and the TEF and SAT tests. It writes nothing itself except a
// deleted computer; F2 of the window writes the rest.
class TfrmCentralComputador : public TPaginaConfig {
    Q_OBJECT
public:
    explicit TfrmCentralComputador(QWidget* aPai = nullptr);
    ~TfrmCentralComputador() override;

    void Preparar(TConfiguracoesController& aControlador, TTrocarTerminal aTrocarTerminal,
                  const QStringList& aTerminais, const QString& aAtual) override;
    void AplicarPermissao(const TPodeAbrir& aPode) override;

    TAmbienteCentralComputador& Ambiente() { return FAmbiente; }

    // Handlers, public for the window's keys and for tests.
    void TerminalTrocou();
    void NFCeCaixaMostrou();
    void InstalarCertificado();
    // Makes the certificate picked on the card the company's (its PIN tried once).
    void UsarCertificado();
    void TestarTef();
    void TestarSat();
    void ExcluirTerminal();
    void EscolherPorta(QWidget* aBotao);
    void EscolherImpressora(QWidget* aBotao);
    void EscolherDll(QWidget* aBotao);

    // The name shown in the computer list.
    QString TerminalEscolhido() const;

    TCampoLista* ListaDeTerminais() const { return FTerminais; }
    TAbasBS* Abas() const { return FAbas; }
    QTabWidget* Paginas() const { return FPaginas; }
    TBotaoBS* BotaoExcluir() const { return FExcluir; }
    TBotaoBS* BotaoTestarTef() const { return FTestarTef; }
    TBotaoBS* BotaoTestarSat() const { return FTestarSat; }
    TBotaoBS* BotaoInstalar() const { return FInstalar; }
    QWidget* BarraInstalar() const { return FBarraInstalar; }
    QLabel* LinhaCertificado() const { return FCertificado; }
    QComboBox* ListaDeCertificados() const { return FListaCertificados; }
    TBotaoBS* BotaoUsarCertificado() const { return FUsarCertificado; }
    // The option row showing the column ("dsTerminal.PORTA"); nullptr when none.
    TOpcaoBS* OpcaoDe(const QString& aFonte, const QString& aColuna) const;
    // The field of a pick-list button's field box (its data-aware edit).
    QWidget* CampoDoBotao(QWidget* aBotao) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Montar();
    QWidget* MontarAba(int aIndice);
    void MontarCertificado(QWidget* aPai);
    TBotaoBS* MontarTeste(QWidget* aPai, const QString& aCaption);
    void AtualizarBotoes();
    void AtualizarCertificado();
    void SelecionarSemAvisar(int aIndice);
    bool TerminalAlterado() const;
    void Mostrar(int aTipo, const QString& aTitulo, const QString& aTexto) const;
    void EscolherEntrada(QWidget* aBotao, const QStringList& aEntradas);
    void GravarNoCampo(QWidget* aCampo, const QString& aTexto, const QString& aTituloFalha);
    bool TestePodeRodar(const QString& aTitulo);

    TConfiguracoesController* FControlador = nullptr;
    TTrocarTerminal FTrocarTerminal;
    int FTerminalAtual = -1;
    bool FMudandoTerminal = false;
    bool FPodeMudar = true;
    QString FEste;
    TAmbienteCentralComputador FAmbiente;

    TCampoLista* FTerminais = nullptr;
    TBotaoBS* FExcluir = nullptr;
    TAbasBS* FAbas = nullptr;
    QTabWidget* FPaginas = nullptr;
    QLabel* FCertificado = nullptr;
    QWidget* FBarraInstalar = nullptr;
    TBotaoBS* FInstalar = nullptr;
    QWidget* FBarraEscolher = nullptr;
    QComboBox* FListaCertificados = nullptr;
    TBotaoBS* FUsarCertificado = nullptr;
    std::vector<TCertificadoInstalado> FCertificados; // as the list shows them
    TBotaoBS* FTestarTef = nullptr;
    TBotaoBS* FTestarSat = nullptr;
    std::vector<TOpcaoBS*> FOpcoes;
    QPointer<QMenu> FMenu;
};

} // namespace kalvo
