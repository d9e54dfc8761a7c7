#pragma once

#include <QString>
#include <memory>
#include <optional>

// The checkout scale of the sale screen: connected from the terminal's row, read when a weighed
// product is found. The screen gives the entry fields and its dialogs through TTelaBalanca.
namespace kalvo {

class TKvBAL;

namespace db {
class ConjuntoDados;
}

// The scale columns of this computer's VENDAS_TERMINAIS row, as stored: the model, handshake,
// parity and stop bits are the ordinals of printing/device/KvBAL.h (0 when unreadable, refused
// outside the list); data bits and speed plain numbers (5 and 9600 when unreadable). A speed
// the serial driver does not offer (14400, 56000) is refused when the scale is activated.
struct TBalancaDoTerminal {
    bool LerPeso = false; // LER_PESO = "S"
    QString Porta;
    std::optional<QString> Marca; // null: never configured
    QString HandShake;
    QString Paridade;
    QString StopBits;
    QString DataBits;
    QString Velocidade;
};
// From the current row of the terminal's dataset.
TBalancaDoTerminal BalancaDoTerminal(const db::ConjuntoDados& terminal);

class TTelaBalanca {
public:
    virtual ~TTelaBalanca() = default;
    // The quantity field of the page in front.
    virtual void DefinirQuantidade(const QString& texto) = 0;
    virtual void MostrarErro(const QString& titulo, const QString& texto) = 0;
    virtual void MostrarAviso(const QString& titulo, const QString& texto) = 0;
};

class TBalancaKalvo {
public:
    explicit TBalancaKalvo(TTelaBalanca& tela);
    ~TBalancaKalvo();
    TBalancaKalvo(const TBalancaKalvo&) = delete;
    TBalancaKalvo& operator=(const TBalancaKalvo&) = delete;

    // Configures and activates the scale when the terminal reads weights; a failure is logged
    // and shown, and the sale goes on without the scale.
    void LigarBalanca(const TBalancaDoTerminal& terminal);
    // Reads the weight into the quantity field for a weighed product on a terminal that reads
    // weights; a failed reading is shown and leaves the field as it was.
    void LerPesoSeNecessario(bool produtoPesado, bool lerPeso);
    // The scale's reading: a weight fills the quantity, the other readings throw their text.
    void KvBAL1LePeso(double peso, const QString& resposta);

    TKvBAL& KvBAL1() const;
    int TempoLimiteLeitura = 2000; // ms

private:
    TTelaBalanca& tela_;
    std::unique_ptr<TKvBAL> balanca_;
};

} // namespace kalvo
