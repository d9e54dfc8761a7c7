#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace kalvo {

// The operator's open cash account as the sale screen reads it.
struct TCaixaAberto {
    int Codigo = 0;
    QString Descricao;
    QDate Abertura;
    int Lote = 0;
};
std::optional<TCaixaAberto> CaixaDoUsuarioAberto(int usuario);
// Opened before today (a cash register left open overnight).
bool CaixaDeOutroDia(const QDate& abertura, const QDate& hoje);

// What the sale screen shows of its cash register: the button, the status and whether selling
// is allowed; an information text to show, when any.
struct TEstadoDoCaixaNaTela {
    int Tag = 1; // 1: opens, 2: closes
    QString Botao;
    QString Status;
    bool Vende = false;
    QString Informacao;
};
TEstadoDoCaixaNaTela EstadoDoCaixaNaTela(bool aberto, bool outroDia, bool travarDeOntem);

// The header: the account and the user when the operator has an open register; a terminal that
// takes payments shows nothing without one, another terminal still shows its sale number.
struct TCabecalhoDoCaixa {
    QString Titulo;
    QString Conta;
    QString Usuario;
    bool NumeroDaVenda = false;
};
TCabecalhoDoCaixa CabecalhoDoCaixa(const std::optional<TCaixaAberto>& caixa, const QString& usuario,
                                   bool terminalCaixa, bool temVenda);

// F9 (withdrawal) and F10 (supply): with EXCLUI_KALVO "S" a supervisor must authorise, unless
// the logged-in user is one. autorizar gets the motive and answers Dados->vAutorizar.
// `autorizadoPor` gets the supervisor who answered (0 when nobody was asked).
bool LiberarLancamentoDaTela(bool sangria, const QString& excluiKalvo,
                             const std::function<bool(const QString& motivo)>& autorizar, int* autorizadoPor = nullptr);

} // namespace kalvo
