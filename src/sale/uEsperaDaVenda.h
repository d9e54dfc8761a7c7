#pragma once

#include <QString>

// The hold (F12): a cash register puts the open sale aside as a pre-sale with a marker line in
// its observations, to bring it back later through the import (F5). Main thread, on the central
// data module's connection.
namespace kalvo {

class ITelaDeVenda;
class TPassagemAoPagamento;
class TVendaKalvo;

// The observations without any marker line: a line holding the marker is cut before it and
// kept only when something is left; the whole trimmed.
QString RemoverMarcaDeEspera(const QString& texto);
// The identification after the last marker, up to the end of its line, trimmed; empty when none.
QString IdentificacaoDeEspera(const QString& texto);
// The observations of a sale held under this identification.
QString ObservacoesEmEspera(const QString& observacoes, const QString& identificacao);

// The sale screen shows F12 only once a held sale can be brought back by the import.
inline constexpr bool kEsperaNaTela = false;

// What the hold and the import entry need of the sale screen.
class ITelaDaEspera {
public:
    virtual ~ITelaDaEspera() = default;
    // The one-line input box; false when cancelled.
    virtual bool PedirTexto(const QString& titulo, const QString& pergunta, QString& texto) = 0;
    virtual void MostrarSucesso(const QString& titulo, const QString& texto) = 0;
    // True when the operator chose the button `sim`.
    virtual bool Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao) = 0;
    // The operator's cash register is open; the opening form, modal.
    virtual bool CaixaDoUsuarioAberto() = 0;
    virtual void AbrirCaixa() = 0;
    // The import screen, modal; false while this cash register has none.
    virtual bool AbrirImportacao() { return false; }
    virtual void FecharPesquisaDeProduto() {}
    virtual void RedefinirFotoDoProduto() {}
};

class TEsperaDaVenda {
public:
    TEsperaDaVenda(ITelaDeVenda& tela, ITelaDaEspera& espera, TVendaKalvo& venda, TPassagemAoPagamento& passagem);

    void btnEsperaClick();
    // Throws on a blank identification.
    void ColocarEmEspera(const QString& identificacao);
    void btnImportarClick();

private:
    void Importar();

    ITelaDeVenda& FTela;
    ITelaDaEspera& FEspera;
    TVendaKalvo& FVenda;
    TPassagemAoPagamento& FPassagem;
};

} // namespace kalvo
