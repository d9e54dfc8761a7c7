#pragma once

#include "data/localmode/uModoLocal.h"
#include "data/watchdog/uSentinelaConexao.h"

#include <QDateTime>
#include <QString>
#include <functional>

// The sale screen through a loss of the server: the guard of every server-bound action, the
// offer to sell on this computer's copy, the return to the server, the server pill while on the
// copy and the check of a sale left open on the server during the outage, driven by a
// 1-second timer. Main thread only.
namespace kalvo {

class ITelaDeVenda;
class TCancelamentoDaVenda;
class TVendaKalvo;

// "%d s" below a minute, "%d min" below an hour, else "%d h"; negative values in seconds.
QString TextoDeDuracao(qint64 segundos);

// What the pill shows.
struct TPilula {
    QString Palavra; // the state word logged on a change (permanent copy only)
    QString Cor;     // "#RRGGBB" on a permanent copy, empty otherwise
    QString Texto, Dica;
};

// The pill of an outage copy: state s of the return (0 to 3), seconds missing and the queue.
TPilula PilulaNaCopia(int situacao, int faltamSeg, int fila, const QString& explicacao);

// What the pill of a permanent copy reads.
struct TEstadoDaCopia {
    bool Respondendo = false;
    qint64 ParadoS = 0; // seconds the same transaction has been first in the queue
    int Fila = 0, Paradas = 0;
    QString Erro;
    bool TemPulso = false;
    int EmDiaS = -1, VistoS = -1;
    QString Explicacao;
};
bool MarvestoCalado(const TEstadoDaCopia& e);
TPilula PilulaDaCopiaPermanente(const TEstadoDaCopia& e);

// Local mode as the sale screen uses it; the program's is TModoLocal on the central connection.
class IModoLocalDaTela {
public:
    virtual ~IModoLocalDaTela() = default;
    virtual bool NaCopia() = 0;
    virtual bool CopiaPermanente() = 0;
    virtual bool CopiaDeCaixaDisponivel() = 0;
    virtual bool PodeVenderNaCopia(QString& motivo) = 0;
    // comConexao false: from what is known without asking the copy.
    virtual int SituacaoDaVolta(bool comConexao, int& faltamSeg, int& pendentes) = 0;
    virtual bool ConferirVoltaAoServidor(QString& mensagem) = 0;
    virtual void PedirVoltaAoServidor() = 0;
    virtual bool ReabrirPrograma(bool naCopia) = 0;
    virtual void LerFilaDaCopia(TSincronizacaoLocal& fila) = 0;
};
class TModoLocalDaTela : public IModoLocalDaTela {
public:
    bool NaCopia() override;
    bool CopiaPermanente() override;
    bool CopiaDeCaixaDisponivel() override;
    bool PodeVenderNaCopia(QString& motivo) override;
    int SituacaoDaVolta(bool comConexao, int& faltamSeg, int& pendentes) override;
    bool ConferirVoltaAoServidor(QString& mensagem) override;
    void PedirVoltaAoServidor() override;
    bool ReabrirPrograma(bool naCopia) override;
    void LerFilaDaCopia(TSincronizacaoLocal& fila) override;
};

// What the server side needs of the sale screen beyond the sale-screen interface.
class ITelaDoServidor {
public:
    virtual ~ITelaDoServidor() = default;
    // True when the operator chose the button `sim`.
    virtual bool Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao) = 0;
    // The screen may ask a question: shown, active, no modal window above its own level, the
    // description search hidden, the wait pop-up not holding the input.
    virtual bool JanelaLivre() const = 0;
    // The cash-register entry line's text.
    virtual QString TextoDaEntradaDoCaixa() const = 0;
    virtual bool PilulaExiste() const { return true; }
    virtual void MostrarPilula(const TPilula& pilula, bool mao) = 0;
    // The cash closing this start was asked to finish through the server.
    virtual void ConcluirFechamentoPeloServidor() {}
};

class TServidorNaTela {
public:
    TServidorNaTela(ITelaDeVenda& tela, ITelaDoServidor& servidor, TVendaKalvo& venda, TCancelamentoDaVenda& cancelamento,
                    TSentinela& sentinela, IModoLocalDaTela& modoLocal, std::function<QDateTime()> agora = {});

    // True: the action must not run.
    bool AcaoParadaSemServidor();
    void OferecerVenderNaCopia(const TLeituraServidor& leitura);
    void OferecerVenderNaCopiaAgora();
    void VoltarAoServidor();
    bool PodeVoltarAoServidor();
    void PedirVoltaAoServidor();
    void OferecerVoltaAoServidor();
    void ConferirVendaDaQueda();
    bool TelaLivre() const;
    // The 1-second tick.
    void AcompanharServidor();
    void AtualizarPilulaNaCopia();
    void AtualizarPilulaDaCopiaPermanente();
    void LerSincronizacao();
    void PilulaServidorClick();

    // Fields the screen's other parts set or read.
    TLeituraServidor FLeituraServidor;
    bool FOfertaCopiaFeita = false;
    bool FOfertaCopiaPendente = false;
    bool FFecharNaVoltaPendente = false;
    bool FVendaDaQuedaConferida = false;
    QDateTime FVoltaRecusadaEm;
    bool FVoltaLiberada = false;
    int FTiquesVolta = 0;
    int FFilaVolta = 0;
    QString FAvisoServidor;
    QString FCorSempre;
    QString FEstadoPilula;
    TSincronizacaoLocal FSinc;
    QDateTime FCabecaDesde;

private:
    bool Respondendo() const;
    bool VendaComItens() const;
    TEstadoDaCopia EstadoDaCopia() const;

    ITelaDeVenda& FTela;
    ITelaDoServidor& FServidor;
    TVendaKalvo& FVenda;
    TCancelamentoDaVenda& FCancelamento;
    TSentinela& FSentinela;
    IModoLocalDaTela& FModoLocal;
    std::function<QDateTime()> FAgora;
};

} // namespace kalvo
