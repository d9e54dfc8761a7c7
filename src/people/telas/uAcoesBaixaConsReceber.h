#pragma once

#include <QChar>
#include <QString>
#include <functional>
#include <memory>

namespace kalvo {

class TfrmBaixaReceber;
class TfrmBaixaReceberLote;
class TfrmConsReceber;
struct TAcoesConsReceber;

// The receivables browser's settlement actions: settle one title, settle the marked titles as
// a batch, reverse a receipt, print a receipt again and the aging report. Each ends with the
// browser's list read again when it changed titles; its button is disabled while it runs.
class TAcoesBaixaConsReceber {
public:
    // The boxes shown; the shell's by default, recorded by tests.
    struct TCaixas {
        std::function<void(const QString& titulo, const QString& texto)> info, aviso, sucesso;
        std::function<bool(const QString& titulo, const QString& texto)> confirmar;
        std::function<void(std::exception& e)> erro;
    };
    // The forms and printouts reached; the real ones by default.
    struct TTelas {
        std::function<void(TfrmBaixaReceber& f)> baixa;    // shows the opened form modally
        std::function<void(TfrmBaixaReceberLote& f)> lote; // idem
        std::function<void(qint64 recebimento)> segundaVia;
        std::function<void(qint64 lote, qint64 cliente)> segundaViaLote;
        std::function<void(int empresa)> posicao;
    };

    TAcoesBaixaConsReceber();
    TCaixas caixas;
    TTelas telas;

    void btnBaixarClick(TfrmConsReceber& f);
    void btnLoteClick(TfrmConsReceber& f);
    void btnEstornarClick(TfrmConsReceber& f);
    void SegundaViaClick(TfrmConsReceber& f);
    void PosicaoClick(TfrmConsReceber& f);

    // Binds baixar, lote, estornar, recibo and posicao of `acoes` to `a`.
    static void Ligar(TAcoesConsReceber& acoes,
                      std::shared_ptr<TAcoesBaixaConsReceber> a = std::make_shared<TAcoesBaixaConsReceber>());

private:
    void Falhou(std::exception& e);
};

} // namespace kalvo
