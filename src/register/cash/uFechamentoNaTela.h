#pragma once

#include "register/cash/uFechamentoSemServidor.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kalvo {

// What the closing needs of the sale screen; the screen implements it and binds the summary
// form behind it.
class ITelaDoFechamentoDeCaixa {
public:
    virtual ~ITelaDoFechamentoDeCaixa() = default;
    // "Não" / "Sim": true for "Sim".
    virtual bool Confirmar(const QString& titulo, const QString& texto) = 0;
    virtual void MostrarAviso(const QString& titulo, const QString& texto) = 0;
    virtual void MostrarErro(const QString& titulo, const QString& texto) = 0;
    virtual void MostrarInfo(const QString& titulo, const QString& texto) = 0;
    // Two buttons, the first the default: 0 or 1, -1 for Esc.
    virtual int Escolher(const QString& titulo, const QString& texto, const QString& primeiro,
                         const QString& segundo) = 0;
    // The summary form in closing mode, modal; it sets Dados->vPodeFecharCaixa when finalised.
    virtual void MostrarResumoParaFechar() = 0;
    virtual bool VendaDaTelaTemItens() const = 0;
    // The latest open sale of the register, 0 when none (opened on the screen when found).
    virtual qint64 AbrirUltimaVendaAberta() = 0;
    // The wait pop-up's text; empty closes it.
    virtual void Espera(const QString& texto) = 0;
    // Closes the sale screen, with its exit question unless told otherwise.
    virtual void FecharTela(bool semPerguntar) = 0;
};

// The local-mode calls of the closing; unset members take the real ones.
struct TModoLocalDoFechamento {
    std::function<bool()> CopiaPermanente;
    std::function<int()> LoteParaFecharNoServidor;
    std::function<int(int esperaMs, const std::function<void(const QString&)>& aoEsperar, QString& mensagem)>
        EsperarFilaParaFechar;
    std::function<bool(int lote)> ReabrirParaFecharCaixa;
    std::function<bool()> VoltarParaCopia;
    std::function<void(int conta, int lote)> MarcarFechamentoPeloServidor;
    std::function<bool(int conta, int esperaMs, const std::function<void(const QString&)>& aoEsperar)>
        AguardarFechamentoNaCopia;
    std::function<void(int conta)> DesmarcarFechamentoPeloServidor;
    std::function<bool()> NaCopia;
    std::function<bool(int usuario, const std::function<void(const QString&)>& aoEsperar, QString& mensagem)>
        ConferirFechamentosPeloServidor;
};

// The held sales of a register ("ESPERA KALVO"), in code order.
std::vector<qint64> VendasEmEspera(int caixa);
// The question before closing with held sales.
QString TextoDasVendasEmEspera(const std::vector<qint64>& codigos);

// The sale screen's closing side: F2 on an open register, the closing with its clean-up, the
// closing through the server of a terminal on its permanent copy, and the run started to do it.
class TFechamentoNaTela {
public:
    TFechamentoNaTela(ITelaDoFechamentoDeCaixa& tela, TModoLocalDoFechamento modo = {});

    // This run was started only to close a register through the server and has not done it.
    bool FFecharNaVoltaPendente = false;
    bool FSairSemPerguntar = false;

    // Tag 2 of the cash button.
    void FecharPeloBotao();
    void FecharCaixa(bool ASemPerguntar);
    void FecharCaixaPeloServidor();
    // This run was started only to close a register through the server ("/fecharcaixa=" with a
    // lot, local mode on the server) and the screen is not hosted by the back-office program.
    static bool AbertoParaFecharCaixa(bool hospedado, const TModoLocalDoFechamento& modo = {});
    // F2 on a closed register in such a run: the operator is told, and the program goes back to
    // the copy. False (nothing done) in any other run.
    bool RecusarAberturaSoParaFechar(bool hospedado);
    // `caixaAberto`: the operator's register is open on the server (its shift is Dados->Lote).
    void ConcluirFechamentoPeloServidor(bool caixaAberto);
    void EsperarCopiaComOCaixaFechado();
    void VoltarACopia();
    // The sale screen's first showing on a terminal that takes payments: the closings made without
    // the server are completed (each message shown); then, on the copy and not hosted by the
    // back-office program, a closing done through the server must have reached the copy. False:
    // "Caixa fechado no servidor" was shown and the program ends.
    bool ConferirFechamentosAoMostrar(bool hospedado, const TFilaDaConclusao& fila = {});

private:
    ITelaDoFechamentoDeCaixa& FTela;
    TModoLocalDoFechamento FModo;
};

} // namespace kalvo
