#pragma once
// The PIX charge service's rules that need no database: the provider codes, the validity
// texts of a provider's settings, the refund offer's texts and the PIX event file's lines.
#include "base/Currency.h"

#include <QDateTime>
#include <QString>

namespace kalvo::pix {

inline constexpr int kPixEstatico = 5;
inline constexpr int kMercadoPago = 6;
inline constexpr int kShipay = 15;
inline constexpr int kUltimoPSP = 15;

// "PSP " and the number for a code outside 0..15.
QString NomePSP(int banco);
// -1 when the trimmed, upper-cased name is none of the sixteen.
int CodigoPSPPorNome(const QString& nome);
// EMPRESA.API_PIX_BANCO as text: 0 when empty or not a number.
int CodigoPSPDaEmpresa(const QString& valor);

// What a configured client holds, as the validity check reads it.
struct TValoresPSP {
    QString clientID, clientSecret, developerKey, chave;
    QString consumerKey, consumerSecret; // Santander
    QString accessToken;                 // Mercado Pago
    QString secretKey, accessKey;        // Shipay
    QString arquivoPFX, arquivoCertificado;
};
// The first failing check of a provider's settings; empty when it can be used. Code 5 is
// checked by its static key elsewhere.
QString PendenciaDaConfiguracao(int banco, const TValoresPSP& v);
// Code 5 with no static key.
QString PendenciaDaChaveEstatica();

// Values read from the database: blanks and control characters off both ends.
QString Aparado(const QString& valor);

QString TextoMercadoPagoSoProducao();
QString TextoApiNaoSuportada(int banco);

QString PerguntaDevolucaoVenda(qint64 venda, Currency total);
QString ResumoDevolucoes(int solicitadas, int falhas);
QString LinhaDevolucaoSolicitada(const QString& e2eid, const QString& id, Currency valor, const QString& status);

// One line of "LogPIX.txt" without its line end; line breaks inside the text become " / ".
QString LinhaLogPix(const QDateTime& quando, const QString& texto);
// Appends one line (CR LF, CP1252); false when the file cannot be written.
bool AcrescentarLogPix(const QString& arquivo, const QString& linha);

} // namespace kalvo::pix
