#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace kalvo {

namespace db {
class Campo;
}

// Hooks of optional modules that the data module's services call. Each module assigns its own
// at start-up; an empty hook means the module is absent.

// Boletos (the billing module). Write-off hooks answer True when the caller may go on.
using TGanchoBaixarBoletosDaVenda = std::function<bool(qint64 venda, QString& motivo)>;
using TGanchoBaixarBoletosDaNFe = std::function<bool(qint64 nfe, const QString& documento, QString& motivo, int& baixados)>;
using TGanchoBaixarBoletosDaOS = std::function<bool(qint64 os, QString& motivo, QString& parcelasEmRemessa)>;
using TGanchoRegistroOnlineAtivo = std::function<bool()>;
using TGanchoBaixarBoletoDoTitulo = std::function<bool(qint64 titulo, const QString& modulo, const QString& documento, QString& motivo)>;
using TGanchoRegistrarBoletosNovos = std::function<int(const QList<qint64>& titulos, QString& motivo)>;

extern TGanchoBaixarBoletosDaVenda GanchoBaixarBoletosDaVenda;
extern TGanchoBaixarBoletosDaNFe GanchoBaixarBoletosDaNFe;
extern TGanchoBaixarBoletosDaOS GanchoBaixarBoletosDaOS;
extern TGanchoRegistroOnlineAtivo GanchoRegistroOnlineAtivo;
extern TGanchoBaixarBoletoDoTitulo GanchoBaixarBoletoDoTitulo;
extern TGanchoRegistrarBoletosNovos GanchoRegistrarBoletosNovos;

inline constexpr const char* kBoletoNaoCarregado = "O módulo de boleto não está carregado.";

// The hooks as callers use them: without the billing module the write-offs let the caller go
// on (nothing to write off), online registration is off, and the last two refuse with
// kBoletoNaoCarregado.
bool BaixarBoletosDaVenda(qint64 venda, QString& motivo);
bool BaixarBoletosDaNFe(qint64 nfe, const QString& documento, QString& motivo, int& baixados);
bool BaixarBoletosDaOS(qint64 os, QString& motivo, QString& parcelasEmRemessa);
bool RegistroOnlineAtivo();
bool BaixarBoletoDoTitulo(qint64 titulo, const QString& modulo, const QString& documento, QString& motivo);
int RegistrarBoletosNovos(const QList<qint64>& titulos, QString& motivo);

// The audit trail's record of a financial reversal (sale, operator, payment-form text).
using TGanchoRegistrarEstornoFinanceiro = std::function<void(qint64 venda, int operador, const QString& formaPagamento)>;
extern TGanchoRegistrarEstornoFinanceiro GanchoRegistrarEstornoFinanceiro;

// The person registry's picture check before a person is posted (shrinks large pictures).
using TGanchoNormalizarFoto = std::function<void(db::Campo& foto)>;
extern TGanchoNormalizarFoto GanchoNormalizarFotoDoCampo;
void NormalizarFotoDoCampo(db::Campo& foto);

// Local mode's test of a path on the network. Without it: a UNC path ("//" or "\\") or a
// folder on a network file system.
using TGanchoPastaNaRede = std::function<bool(const QString& caminho)>;
extern TGanchoPastaNaRede GanchoPastaNaRede;
bool PastaNaRede(const QString& caminho);

} // namespace kalvo
