#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace kalvo {

class TKvDevice;

// Model ordinals, as the configuration centre's scale tab stores them (VENDAS_TERMINAIS.
// BALANCA_MARCA): 0 "Nenhum", 1 "Filizola", 2 "Toledo" ... 28 "Libratek WT3000IR"; the order is
// fixed. The port's ordinals are those of KvDeviceTipos.h, in the centre's order too: handshake
// 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 DTR/DSR; parity 0 N, 1 O, 2 E, 3 M, 4 S; stop bits 0 one,
// 1 one and a half, 2 two. Data bits and speed are plain values.
enum TKvBALModelo : int {
    balNenhum,
    balFilizola,
    balToledo,
    balToledo2090,
    balToledo2180,
    balUrano,
    balLucasTec,
    balMagna,
    balDigitron,
    balMagellan,
    balUranoPOP,
    balLider,
    balRinnert,
    balMuller,
    balSaturno,
    balAFTS,
    balGenerica,
    balLibratek,
    balMicheletti,
    balAlfa,
    balToledo9091,
    balWeightechWT1000,
    balMarelCG62XL,
    balWeightechWT3000ABS,
    balToledo2090N,
    balToledoBCS21,
    balPrecision,
    balDigitronUL,
    balLibratekWT3000IR,
};

// "Toledo", "Genérica"...; empty outside the list.
QString NomeDoModeloBalanca(int modelo);
// Whether Ativar takes that model.
bool ModeloBalancaAtendido(int modelo);

// What a reading gives besides a weight in kilograms.
inline constexpr double kPesoTempoEsgotado = 0; // no whole answer in time
inline constexpr double kPesoInstavel = -1;     // "IIIII"
inline constexpr double kPesoNegativo = -2;     // "NNNNN"
inline constexpr double kPesoSobrecarga = -10;  // "SSSSS"
inline constexpr double kPesoIlegivel = -9;     // any other answer

// The five characters between STX and ETX as a reading: digits are grams.
double PesoDaResposta(const QByteArray& resposta);

// A checkout scale on a serial port (TKvDevice: its port name, speed and the rest). The models
// served speak one exchange: the program sends ENQ (05h), the scale answers STX (02h), five
// characters and ETX (03h). Others are refused at activation, so that a model added to the
// configuration list is never read with the wrong protocol. One owner, one thread.
class TKvBAL {
public:
    // Called by LePeso before it returns: the reading and the raw answer.
    using TLePeso = std::function<void(double peso, const QString& resposta)>;

    TKvBAL();
    ~TKvBAL();
    TKvBAL(const TKvBAL&) = delete;
    TKvBAL& operator=(const TKvBAL&) = delete;

    int Modelo() const;
    void SetModelo(int AModelo); // refused while active
    QString ModeloStr() const;
    TKvDevice& Device() const;

    bool Ativo() const;
    // "Modelo da balança não configurado." for model 0, "Modelo de balança não atendido: ..."
    // for one not served, and the port's own failures.
    void Ativar();
    void Desativar();

    // Asks the scale once and waits up to the time-out (below 1: the device's); a reading
    // that times out is 0, not a failure. Failures of the port itself throw.
    double LePeso(int ATimeOutMilissegundos = 0);
    double UltimoPesoLido() const;
    QString UltimaResposta() const;
    TLePeso OnLePeso;

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

} // namespace kalvo
