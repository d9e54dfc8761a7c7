#pragma once
// The one PIX charge service: turns a provider code into a configured client from the database,
// creates, queries, removes and refunds charges, and offers the refund of a cancelled sale's PIX.
// Main thread only, on the central data module's connection.
#include "base/Currency.h"

#include <QString>
#include <functional>
#include <memory>

namespace kalvo {

namespace pix {
class TKvPixCD;
class TKvPSP;
} // namespace pix

// The operator dialogs of the refund offer, bound at start-up.
struct TLigacoesPix {
    std::function<bool(const QString& titulo, const QString& texto)> confirmar; // "Não" / "Sim"
    std::function<void(const QString& titulo, const QString& texto)> avisar;
};
TLigacoesPix& LigacoesPix();

class TDmPix {
public:
    // The component's files go under pasta ("logs/pixkv.log", "LogPIX.txt"); the program's folder
    // when empty.
    explicit TDmPix(const QString& pasta = {});
    ~TDmPix();
    TDmPix(const TDmPix&) = delete;
    TDmPix& operator=(const TDmPix&) = delete;

    pix::TKvPixCD& PixCD() const;
    int ExpiracaoSeg() const { return FExpiracaoSeg; }
    int BancoAtual() const { return FBancoAtual; }
    // The client of a provider code; null for 5 and codes outside 0..15.
    pix::TKvPSP* Cliente(int banco) const;

    // Raises the operator text on failure; the last good code stays.
    void ConfigurarPSP(int banco);
    bool ConfiguracaoValida(int banco, QString& AMsg);
    bool CriarCobranca(Currency AValor, const QString& ADescricao, const QString& ANomeDevedor,
                       const QString& ADocDevedor, QString& ATxId, QString& ABRCode, QString& AErro);
    bool ConsultarCobranca(const QString& ATxId, QString& AStatus, QString& AE2EId, QString& AErro);
    // The receiver removes a charge still payable; never raises.
    bool RemoverCobranca(const QString& ATxId, QString& AErro);
    bool EstornarPix(const QString& AE2EId, Currency AValor, const QString& AIdDevolucao, QString& AErro);
    void OferecerDevolucaoVenda(qint64 AVenda);
    void MarcarPixDevolvido(qint64 ACodigoPix);

    QString NomePSP(int banco) const;
    int CodigoPSPPorNome(const QString& ANome) const;
    QString LerCampoEmpresa(const QString& coluna) const;
    QString ChavePixEstatica() const;
    void GravarLogPix(const QString& ATexto) const;
    QString ArquivoLogPix() const;

private:
    void AplicarCertificados(pix::TKvPSP& cliente, const QString& cert, const QString& chave, const QString& pfx,
                             const QString& senha);

    struct Impl;
    std::unique_ptr<Impl> d;
    int FBancoAtual = -1;
    int FExpiracaoSeg = 3600;
};

// Created on first use, kept until the program ends.
TDmPix& DmPix();

} // namespace kalvo
