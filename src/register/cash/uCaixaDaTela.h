#pragma once

#include "register/cash/uCaixaNaTela.h"

#include <QString>
#include <memory>
#include <optional>

namespace kalvo {

namespace db {
class ConjuntoDados;
class ConsultaDados;
class Transacao;
} // namespace db

// What the cash side needs of the sale screen; the screen implements it, and binds the forms
// (the opening and the supply/withdrawal forms, the supervisor window) behind it.
class ITelaDoCaixa {
public:
    virtual ~ITelaDoCaixa() = default;

    // The server guard: true stops the action.
    virtual bool AcaoParadaSemServidor() { return false; }
    // The opening form, modal: true when an account was opened.
    virtual bool MostrarAberturaDoCaixa() = 0;
    // The supply ("2") or withdrawal ("1") form, modal; `autorizadoPor` is the supervisor who
    // already let this withdrawal go on (0: none), so the form does not ask again.
    virtual void MostrarSuprimentoSangria(const QString& tipo, int autorizadoPor) = 0;
    // The supervisor window with the motive; answers Dados->vAutorizar.
    virtual bool Autorizar(const QString& motivo) = 0;
    // Finds or creates the open sale of the page in front.
    virtual void VendaExiste() = 0;
    // The code of the sale in front, 0 when none.
    virtual qint64 VendaEmFrente() const = 0;
    // F2 on an open register; the closing is the summary's.
    virtual void FecharCaixa() {}
    // F2 on a closed register in a run started only to close one through the server: true when
    // the opening was refused (the operator told, the program on its way back to the copy).
    virtual bool RecusarAberturaSoParaFechar() { return false; }

    virtual void DefinirTitulo(const QString& titulo) = 0;
    virtual void DefinirTextoDeStatus(int painel, const QString& texto) = 0;
    virtual void MostrarNumeroDaVenda(qint64 venda) = 0;
    virtual void AtualizarSubtituloDoCabecalho() = 0;
    // The cash button: its caption and tag (1 opens, 2 closes); repainted neutral afterwards.
    virtual void DefinirBotaoCaixa(const QString& legenda, int tag) = 0;
    virtual int TagDoBotaoCaixa() const = 0;
    virtual void RestaurarBotaoCaixa() = 0;
    virtual void DefinirStatusDoCaixa(const QString& texto) = 0;
    // The entry fields of the three pages.
    virtual void HabilitarCampos(bool habilitar) = 0;
    // A register of another day: the pages and every button but F2 off.
    virtual void BloquearVenda() = 0;
    // The product field, the tables grid or the phone field, by the page in front.
    virtual void FocarEntrada() = 0;
    virtual void IniciarInatividade() = 0;
    virtual void MostrarInfo(const QString& titulo, const QString& texto) = 0;
};

// The sale screen's cash-register side: F2 on a closed register, F9, F10, the header and the day
// check. Main thread, on the central data module.
class TCaixaDaTela {
public:
    explicit TCaixaDaTela(ITelaDoCaixa& tela);

    // The operator's register is open (refreshed by the opening and at every showing).
    bool CaixaAberto = false;

    void btnCaixaClick();
    void btnSangriaClick();
    void BtnSuprimentoClick();
    void AbrirCaixa();
    void MostraCaixa();
    void ConferirDiaDoCaixa();
    // The screen's showing: the register's state into the fields, the button and the status.
    void ConferirCaixaAoMostrar();
    // The operator's open register, kept for CaixaDeOutroDia.
    bool CaixaDoUsuarioAberto();
    bool CaixaDeOutroDia() const;
    const std::optional<TCaixaAberto>& Caixa() const { return FCaixa; }

private:
    void Lancamento(bool sangria);
    void PorEmAberto();

    ITelaDoCaixa& FTela;
    std::optional<TCaixaAberto> FCaixa;
};

// The sale screen's movement dataset of one shift and account ("lote", "id"), with its code
// given on insertion.
std::unique_ptr<db::ConsultaDados> CriarMovimentosDoCaixa(db::Transacao& tr);
// Its before-post rule: a row being inserted takes the next movement code.
void qryConta_MovimentoBeforePost(db::ConjuntoDados& ds);

} // namespace kalvo
