#pragma once

#include "sale/tela/uTelaKalvo.h"
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPainter;
class QTimer;

namespace kalvo {

namespace db {
class ConjuntoDados;
}
namespace os {
class IFonteDeOcio;
}
class IModoLocalDaTela;
class TBloqueioPorOcio;
class TMenuBS;
enum class TOpcaoDoMenu : int;
struct TCamposDoCaixa;
class TAbasBS;
class TBalancaKalvo;
class TBotaoBS;
class TBotaoKalvo;
class TGradeBS;
class TPainelBS;
class TRodapeKalvo;
class TSentinela;
class TServidorNaTela;
struct TLeituraServidor;
struct TPilula;

// What the sale screen is built for: the terminal's mode and flags, the datasets it shows and
// the watchdog it listens to (the program's when none is given).
struct TConfigTelaKalvo {
    QString modo = QStringLiteral("KALVO");
    bool kalvo = true, restaurante = false, delivery = false;
    bool caixaRapido = false;
    bool descontoNoItem = true;
    db::ConjuntoDados* venda = nullptr; // qryVenda: DESCONTO, ACRESCIMO, TOTAL
    db::ConjuntoDados* itens = nullptr; // qryItem
    db::ConjuntoDados* pesquisa = nullptr; // qryPesqProd
    TSentinela* sentinela = nullptr;
    IModoLocalDaTela* modoLocal = nullptr;
    db::ConjuntoDados* mesas = nullptr; // qryMesas: CODIGO, NOME
    // The delivery phone search, with the phone field's text, once typing pauses.
    std::function<void(const QString& fone)> aoBuscarFone;
    // Called at each step of the build (a test fails the build there).
    std::function<void(const QString& passo)> aoMontar;

    // The screen works as the program's cash register: each showing reads the terminal row, the
    // company and the register on the central data module, and closing asks first (off: only
    // the look and the displays, as the layout's tests want them).
    bool comoCaixa = false;
    // A held sale can come back on this screen (the import window): only then is F12 offered.
    bool retomaEspera = true;
    // This run was started to close a register through the server: the sale fields stay off,
    // and the server timer runs `concluirFechamento` once the screen is idle.
    bool fecharNaVoltaPendente = false;
    std::function<void()> concluirFechamento;
    // The cash side's part of the showing (the register's state into the screen): true when the
    // operator's register is open. Unbound: the form reads the open register itself.
    std::function<bool()> conferirCaixa;
    // The sale of the page in front, found or opened, after the register's state.
    std::function<void()> abrirVenda;
    // The showing's closing steps (the register's identity, the scale).
    std::function<void()> depoisDeMostrar;
    // The idle source (the program's input filter when none is given).
    os::IFonteDeOcio* ocio = nullptr;
    // The operator's re-login after the idle lock, modal.
    std::function<void()> reLogin;
    // A row chosen in the options menu (each row runs the part of the program that owns it).
    std::function<void(TOpcaoDoMenu)> aoEscolherOpcao;
    // After the exit question was answered yes: the update and the guaranteed exit.
    std::function<void()> aoFechar;
    // The updater at the end of the creation and after the datasets closed at closing; the
    // screen skips both when the back office hosts it.
    std::function<void()> atualizarAoAbrir;
    std::function<void()> atualizarAoFechar;
};

// The sale screen as a form: its controls, its look and its live displays. The keys, the
// timers and the wiring to the sale logic are the shell's.
class TFrmKalvo : public ITelaKalvo {
    Q_OBJECT
public:
    explicit TFrmKalvo(const TConfigTelaKalvo& config, QWidget* pai = nullptr);
    ~TFrmKalvo() override;

    // ITelaDeVenda: the fields and displays the form owns.
    TPaginaVenda PaginaAtiva() const override;
    QString TextoDoCampo(TCampoEntrada campo) const override;
    void DefinirCampo(TCampoEntrada campo, const QString& texto) override;
    bool PainelHabilitado() const override;
    void FocarProduto() override;
    void MostrarNumeroDaVenda(qint64 venda) override;
    void AtualizarItensETotais() override;
    void DefinirTextoDeStatus(int painel, const QString& texto) override;
    void MostrarTotaisLaterais(const QString& acrescimo, const QString& subtotal, const QString& desconto,
                               const QString& cliente) override;
    void MostrarAviso(const QString& titulo, const QString& texto) override;
    void MostrarErro(const QString& titulo, const QString& texto) override;
    // The customer and supplier search comes later: the operator is told so.
    int EscolherCliente() override;
    int EscolherSerie(int produto, const QString& descricao) override;
    int EscolherGrade(int produto) override;
    void EscolherVendedor(int& vendedor, QString& nome) override;
    // The server guard, once the screen's server side is bound.
    bool AcaoParadaSemServidor() override;
    // The checkout scale (KvBAL1) from this computer's terminal row, when the row reads weights.
    void LigarBalanca() override;
    void LerPesoSeNecessario(bool produtoPesado) override;

    // Live displays.
    void AoMudarServidor(const TLeituraServidor& leitura);
    void MostrarPilula(const TPilula& pilula, bool mao) override;
    void DefinirServidorNaTela(TServidorNaTela* servidor) override { FServidorNaTela = servidor; }
    IModoLocalDaTela* ModoLocal() const override { return FConfig.modoLocal; }
    bool FecharNaVoltaPendente() const override { return FConfig.fecharNaVoltaPendente; }
    void ConcluirFechamentoPeloServidor() const override
    {
        if (FConfig.concluirFechamento)
            FConfig.concluirFechamento();
    }
    TSentinela& Sentinela() const override { return *FConfig.sentinela; }
    void DefinirStatusCaixa(const QString& texto);
    void AtualizarSubtituloDoCabecalho(const QString& computador, const QString& usuario, const QString& conta);
    void AtualizarVendedor();
    void AtualizarAvisoTeclado();
    void AtualizarAvisoTeclado(bool caps, bool num);
    void AtualizarBarraDoItem();
    void ArrumarBarraDoItem();
    void ArrumarCabecalho();
    void ArrumarCartaoTotais();
    void PosicionarPilulaServidor();
    void AjustarCaixaRapido(bool rapido) override;
    void timerBuscaFoneTimer();
    void DefinirBuscaDoFone(std::function<void(const QString& fone)> buscar) override
    {
        FConfig.aoBuscarFone = std::move(buscar);
    }
    // The sale's item lines: the items dataset when it holds that sale, else the database.
    int ContarItensDaVenda(qint64 venda) const;
    void LigarBarraDoItem(TAcoesDaBarraDoItem acoes) override;
    bool BotaoDeUnidadeSegurado() const override;

    // The shell: the showing, the tabs, the options menu, the clock, the idle lock and closing.
    void FormShow();
    void habilitacampos(bool campos);
    void PageControl2Change();
    void OpcoesClick() override;
    void btnTefClick() override;
    // "Configurar este computador": the configuration centre on this computer's page; saved
    // settings build the screen again.
    void ConfigurarEsteComputadorClick();
    TMenuBS* MenuOpcoes() const { return FMenuOpcoes; }
    void Timer1Timer();
    void DefinirBotaoCaixa(const QString& legenda, int tag);
    int TagDoBotaoCaixa() const { return FTagCaixa; }
    void FocarEntrada();
    // The field a closing window gives the keyboard back to: the entry of the page in front;
    // with its panel off, the window itself (its keys still answer).
    Q_INVOKABLE void FocarCampoDeVolta();
    bool CaixaAberto() const { return FCaixaAberto; }
    bool RetomaEspera() const override { return FConfig.retomaEspera; }
    int ModalLevelBase() const override { return FModalLevelBase; }
    bool AcoesDoCaixaLiberadas() const override { return FAcoesDoCaixaLiberadas; }
    const TBandeirasDosAtalhos& Bandeiras() const override { return FBandeiras; }
    void DefinirBandeiras(const TBandeirasDosAtalhos& b) { FBandeiras = b; }
    void DefinirAcoesDoCaixaLiberadas(bool liberadas) { FAcoesDoCaixaLiberadas = liberadas; }
    // The idle lock's timer (TimerInatividade) and the clock's (Timer1).
    QTimer* TimerInatividade() const;
    os::IFonteDeOcio& FonteDeOcio() const override;
    bool AbaVisivel(const QWidget* aba) const override;
    QTimer* Timer1 = nullptr;
    // Close without the exit question (the close-through-the-server flow).
    bool FSairSemPerguntar = false;
    // The exit was asked for with PEDIR_LOGIN_OPERADOR = "S" (the operator logs in again).
    bool KalvoFechado() const { return FKalvoFechado; }
    // The exit question; true to leave.
    virtual bool PerguntarSaida();


protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void CriarControlesDeProjeto();
    void VestirTela();
    void Guardar(QWidget* controle);
    QLabel* CriarRotulo(QWidget* pai, int left, int top, int width, const QString& texto, int altura,
                        const QColor& cor, bool negrito, Qt::Alignment alinhamento);
    void MontarCabecalho();
    void MontarRodape();
    void NeutralizarBotao(TBotaoBS* botao);
    void MontarFaixaBase();
    void MontarLateral();
    TPainelBS* CriarCartaoLateral(const QString& nome, int topo, int altura, int alinhamento);
    void PorValorNoCartaoTotais(QLabel* valor, int topo);
    void MontarCentro();
    void MontarLinhaDeEntrada();
    TPainelBS* CriarCelula(QWidget* pai, const QString& nome, const QString& legenda, int ordem, int largura,
                           int alinhamento);
    void HospedarCampo(QWidget* celula, QLineEdit* campo, int altura);
    TPainelBS* CriarVisorDeTotal(QWidget* celula, QLabel* valor, int altura, const QString& sufixo);
    void MontarBarraDoItem();
    TBotaoKalvo* CriarBotaoDeItem(QWidget* pai, const QString& nome, const QString& glifo, const QString& alternativo,
                                  const QColor& cor, const QString& dica);
    void MontarAbaMesas();
    void MontarAbaDelivery();
    void MontarLinhasDeItem(QWidget* linhaProduto, QWidget* linhaItem, const QString& sufixo, QLineEdit* produto,
                            QLineEdit* obs, QLineEdit* qtd, QLineEdit* preco, QLabel* total);
    void MontarAbasDeModo();
    // Each search grid at the left of its panel, just under it, as wide as it.
    void PosicionarGradesDeBusca();
    void EncostarGrade(TGradeBS* grade, const QWidget* painel, int altura);
    void AncorarGradesDeBusca();
    void AoTrocarAba();
    void VestirGrades();
    void VestirGrade(TGradeBS* grade, int altura);
    void GradeDesenha(TGradeBS* grade, QPainter* p, const QRect& r, const QModelIndex& indice, int estado);
    bool DesenharCelulaComObservacao(TGradeBS* grade, QPainter& p, const QRect& r, const QModelIndex& indice,
                                     bool atual);
    void PintarStatusCaixa(QPainter* p);
    void PintarPilulaServidor(QPainter* p);
    QLineEdit* CampoDe(TCampoEntrada campo) const;

    TConfigTelaKalvo FConfig;
    QString FStatus[4];
    QString FTextoPilula;
    QColor FCorPilula;
    TAcoesDaBarraDoItem FAcoesDaBarra;
    bool FDestruindo = false;
    bool FCapsLigado = false, FNumLigado = true;
    TServidorNaTela* FServidorNaTela = nullptr;
    QWidget* FRaiz = nullptr;
    QWidget* FCliente = nullptr; // Panel6
    QWidget* FDeposito = nullptr;
    TPainelBS* FCabecalho = nullptr;
    QLabel *FCabTitulo = nullptr, *FCabSub = nullptr, *FRelogio = nullptr, *FAvisoTeclado = nullptr;
    QLabel* FGlifoCaixa = nullptr;
    TPainelBS* FPilulaServidor = nullptr;
    QWidget *FBtMin = nullptr, *FBtFec = nullptr; // header icons
    TRodapeKalvo* FRodape = nullptr;
    TBotaoKalvo* FBtOpcoes = nullptr;
    TPainelBS* FFaixaBase = nullptr;
    QWidget* FLateral = nullptr;
    TPainelBS *FCartaoVenda = nullptr, *FCartaoFoto = nullptr, *FCartaoTotais = nullptr;
    QLabel* FVendedor = nullptr;
    QLabel *FRotSubtotal = nullptr, *FRotDesconto = nullptr, *FRotAcrescimo = nullptr, *FRotTotalAPagar = nullptr,
           *FItensVenda = nullptr, *FRotuloRS = nullptr;
    TPainelBS* FCartaoCentro = nullptr;
    QWidget* PanelKalvo = nullptr;
    QWidget* pn_prod = nullptr;
    TPainelBS *FCampoProduto = nullptr, *FCampoQtd = nullptr, *FCampoPreco = nullptr, *FCampoTotalItem = nullptr,
              *FCampoCandidato = nullptr;
    QLabel* FRotProduto = nullptr;
    TPainelBS* FBarraItem = nullptr;
    QLabel *FItemNumero = nullptr, *FItemDescricao = nullptr, *FItemConta = nullptr, *FItemTotal = nullptr;
    TBotaoKalvo *FBtMaisItem = nullptr, *FBtMenosItem = nullptr, *FBtExcluirItem = nullptr,
                *FBtDescontoItem = nullptr;
    TAbasBS* FAbas = nullptr;
    // The panels the search grids hang from: the counter's entry line, the tables' and the
    // delivery's product lines, the delivery's customer line.
    QWidget *FAncoraBuscaP = nullptr, *FAncoraBuscaR = nullptr, *FAncoraBuscaD = nullptr, *FAncoraClie = nullptr;
    QWidget* FAbaPaginas[3] = {nullptr, nullptr, nullptr};

    // The shell's state.
    void MostrarModoPreVenda();
    void AjustarBotaoEspera();
    bool ConferirTerminal(QString& usaTef);
    bool LerCaixaAberto();
    void MontarMenuOpcoes();
    void EscolherOpcao(TOpcaoDoMenu opcao);
    void BloquearPorInatividade(qint64 segundos, qint64 minutos);
    void CriarTimersDoShell();
    bool FAcoesDoCaixaLiberadas = true;
    bool FCaixaAberto = false;
    bool FModalBaseDefinida = false;
    int FModalLevelBase = 0;
    bool FKalvoFechado = false;
    bool FMostrando = false;
    bool FJaMostrada = false;
    int FTagCaixa = 1;
    QString FModo;
    TBandeirasDosAtalhos FBandeiras;
    // DESCONTO_ITEM_KALVO and EXIBE_RESUMO_CAIXA as the showing read them.
    bool FDescontoNoRodape = true, FResumoNoRodape = true;
    TMenuBS* FMenuOpcoes = nullptr;
    struct TTelaDaBalanca;
    std::unique_ptr<TTelaDaBalanca> FTelaDaBalanca;
    std::unique_ptr<TBalancaKalvo> FBalanca;
    std::unique_ptr<os::IFonteDeOcio> FOcioProprio;
    TBloqueioPorOcio* FBloqueio = nullptr;
};

} // namespace kalvo
