#pragma once

#include "sale/uTelaDeVenda.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>

// The live search while the operator types: one pending search, run a moment after the last
// change, dropped when the page changed, skipped while the server is gone; and the photo cache.
namespace kalvo {

// The debounce timer, injected so that tests fire it themselves.
class ITemporizadorDaBusca {
public:
    virtual ~ITemporizadorDaBusca() = default;
    virtual void Reiniciar() = 0; // from zero again
    virtual void Parar() = 0;
    virtual bool Ativo() const = 0;
};

struct TPassosDaBusca {
    std::function<TPaginaVenda()> pagina;
    // The watchdog reads the server gone and the program works on the server.
    std::function<bool()> semServidor;
    std::function<void(const QString& entrada)> prever;
    std::function<void(const QString& texto)> buscarDescricao;
    std::function<void(bool mostrar)> gradeDeBusca; // the page's drop-down grid
    std::function<void(bool padrao)> atualizarImagem;
    std::function<void()> quantidadeDaMesaEmUm;
};

class TBuscaAoDigitar {
public:
    TBuscaAoDigitar(ITemporizadorDaBusca& timer, TPassosDaBusca passos);

    // A product field changed to this text.
    void Mudou(const QString& texto);
    // The timer fired.
    void Disparou();
    // Enter: a waiting description search runs now (no preview).
    void Adiantar();

private:
    void Agendar(const QString& previa, const QString& busca);

    ITemporizadorDaBusca& FTimer;
    TPassosDaBusca FPassos;
    QString FPrevia, FBusca;
    TPaginaVenda FPagina = TPaginaVenda::Caixa;
};

// Product photos of the loaded sale (empty bytes: the product has none), read once each.
class TCacheDeFotos {
public:
    static constexpr int kLimite = 30;
    QByteArray Foto(qint64 venda, int produto, const std::function<QByteArray(int produto)>& ler);
    int Tamanho() const { return int(FFotos.size()); }

private:
    QHash<int, QByteArray> FFotos;
    qint64 FVenda = -1;
};

} // namespace kalvo
