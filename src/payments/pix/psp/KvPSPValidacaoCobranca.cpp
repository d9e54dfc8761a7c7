/*
 * Checks that the answer to a created charge is consistent with what was asked and configured.
 * ValidarRespostaCobranca first runs ConferirCopiaECola on the code alone, then fetches the URL
 * found there and compares the key in the returned token with chavePIX_. Contradictions are raised
 * as exceptions, while receiver differences and a failed or non-2xx fetch are only logged.
 * CompletarCopiaECola can build a missing code from the location, which gives the checks something
 * to work on.
 */
#include "payments/pix/psp/KvPSPValidacaoCobranca.h"

#include "base/JsonDeFora.h"
#include "payments/pix/api/EKvPixException.h"
#include "payments/pix/api/KvPIXUtil.h"
#include "payments/pix/brcode/KvPIXBRCode.h"
#include "payments/pix/psp/KvPSP.h"
#include "payments/pix/psp/KvPixCD.h"
#include "payments/pix/psp/KvPixHttp.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

namespace {

const QChar Q = QLatin1Char('"');

QString Aspas(const QString& t)
{
    return Q + t + Q;
}

// Changes only a to z, by the fixed distance of 32 ("a" is 97, "A" is 65). Other letters stay as
// they are, and the length never changes, unlike with QString's full Unicode upper-casing.
QString MaiusculasASCII(const QString& t)
{
    QString r = t;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

void TirarPrimeira(QString& t, QLatin1String esquema)
{
    const qsizetype p = t.indexOf(esquema, 0, Qt::CaseInsensitive);
    if (p >= 0)
        t.remove(p, esquema.size());
}

[[noreturn]] void Falha(const QString& mensagem)
{
    throw EKvPixException(QStringLiteral("Falha de seguranca: ") + mensagem);
}

} // namespace

QString EnderecoSemEsquemaPIX(const QString& endereco)
{
    QString t = endereco.trimmed();
    TirarPrimeira(t, QLatin1String("https://"));
    TirarPrimeira(t, QLatin1String("http://"));
    return t;
}

// Accents go first, because the upper-casing leaves accented letters untouched: "São Paulo " and
// "SAO PAULO" both end up as "SAO PAULO".
QString FormaNormalPIX(const QString& texto)
{
    return MaiusculasASCII(SemAcentosBRCode(texto).trimmed());
}

bool IguaisSemCaixaASCII(const QString& a, const QString& b)
{
    return MaiusculasASCII(a) == MaiusculasASCII(b);
}

QString ChaveDoTokenPIX(const QByteArray& token, bool& temPontos)
{
    const qsizetype p1 = token.indexOf('.');
    const qsizetype p2 = p1 < 0 ? -1 : token.indexOf('.', p1 + 1);
    // Needs a second dot and at least one character before it. In "a.b.c" the dots are at 1 and 3,
    // and 3 > 2 holds; ".." gives 1 > 1 and fails. With no dot or just one, p2 is -1, which fails
    // too.
    temPontos = p2 > p1 + 1;
    if (!temPontos)
        return {};
    QByteArray payload = token.mid(p1 + 1, p2 - p1 - 1);
    // The default decoder expects the standard Base64 alphabet, so the two URL-safe characters are
    // mapped back. Compact tokens also omit the padding, which is restored up to a multiple of
    // four: 6 characters get two "=".
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload += '=';
    const QByteArray json = QByteArray::fromBase64(payload);
    const auto o = LerJsonDeFora<nlohmann::ordered_json, EKvPixException>(json, QStringLiteral("da location do PSP"));
    // The presence test must come first, as reading a missing name from a const JSON object is
    // undefined behaviour.
    if (!o.is_object() || !o.contains("chave"))
        return {};
    const auto& v = o["chave"];
    // A key sent as a JSON number is taken by its digits, so it can still be compared with the
    // configured text.
    const std::string texto = v.is_string() ? v.get<std::string>() : v.dump();
    return QString::fromStdString(texto).trimmed();
}

QString ConferirCopiaECola(const QString& CopiaECola, const QString& Location, const QString& TxId,
                           const TKvPixRecebedor* Recebedor, const std::function<void(const QString&)>& aviso,
                           const std::function<void(const QString&)>& registro)
{
    if (CopiaECola.trimmed().isEmpty())
        return {};
    TKvPIXQRCodeDinamico qr;
    qr.SetAsString(CopiaECola);

    // The manual's CRC is over UTF-8; codes in use with accented names carry one over CP1252.
    const TKvCRCDoBRCode crc = CRCDoBRCode(CopiaECola);
    // The whole code is covered by the CRC, so this comes before any single field is compared.
    if (crc == TKvCRCDoBRCode::crcNenhum)
        Falha(QStringLiteral("CRC16 CopiaECola invalido. A resposta do PSP pode ter sido adulterada"));
    if (crc == TKvCRCDoBRCode::crcCP1252 && registro)
        registro(QStringLiteral("seguranca: CRC16 do CopiaECola confere sobre os bytes CP1252, nao sobre UTF-8"));

    const QString url = qr.URL();
    // Both without their scheme: a plain-HTTP location is the HTTPS check's to refuse.
    if (!Location.isEmpty() && !url.isEmpty()
        && FormaNormalPIX(EnderecoSemEsquemaPIX(url)) != FormaNormalPIX(EnderecoSemEsquemaPIX(Location)))
        Falha(QStringLiteral("location ") + Aspas(url) + QStringLiteral(" difere da location do PSP ") + Aspas(Location));

    // Sub-field 1 of the merchant account holds a static key. A charge with a location is paid
    // through its URL, so a key beside it could direct the payment elsewhere.
    const QString chave = qr.MerchantAccountInformation.GetValueID(1);
    if (!Location.isEmpty() && !chave.isEmpty())
        Falha(QStringLiteral("QR dinamico com chave estatica(") + Aspas(chave) + QStringLiteral("). Possivel substituicao."));

    const QString txidCodigo = qr.TxId();
    // "***" is the BR Code placeholder for no txid, so on either side it means there is nothing to
    // compare, just like an empty value. Real txids are compared without regard to ASCII case.
    if (!TxId.isEmpty() && TxId.trimmed() != QLatin1String("***") && !txidCodigo.isEmpty()
        && txidCodigo != QLatin1String("***") && !IguaisSemCaixaASCII(txidCodigo, TxId.trimmed()))
        Falha(QStringLiteral("txid ") + Aspas(txidCodigo) + QStringLiteral(" difere do esperado ") + Aspas(TxId));

    // Differences here only warn. Both sides go through the same normal form, so accents and case
    // alone do not trigger a warning.
    if (Recebedor && aviso) {
        const QString nome = qr.MerchantName(), cidade = qr.MerchantCity();
        if (!nome.isEmpty() && !Recebedor->Nome().isEmpty() && FormaNormalPIX(nome) != FormaNormalPIX(Recebedor->Nome()))
            aviso(QStringLiteral("seguranca: nome do recebedor ") + Aspas(nome) + QStringLiteral(" difere do configurado ")
                  + Aspas(Recebedor->Nome()));
        if (!cidade.isEmpty() && !Recebedor->Cidade().isEmpty()
            && FormaNormalPIX(cidade) != FormaNormalPIX(Recebedor->Cidade()))
            aviso(QStringLiteral("seguranca: cidade do recebedor ") + Aspas(cidade)
                  + QStringLiteral(" difere da configurada ") + Aspas(Recebedor->Cidade()));
    }

    if (!url.isEmpty() && url.left(7).compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0)
        Falha(QStringLiteral("location usa HTTP(nao HTTPS): ") + url);
    return url;
}

bool TKvPSP::ValidarCobrancas() const
{
    return fpIsBacen && pixCD_ && pixCD_->ValidarCopiaECola;
}

void TKvPSP::CompletarCopiaECola(QString& CopiaECola, const QString& Location) const
{
    // Fills only a blank code. Name and city are tested beforehand because GerarQRCodeDinamico
    // logs an error and raises when either is missing.
    if (!CopiaECola.trimmed().isEmpty() || !pixCD_ || Location.trimmed().isEmpty()
        || pixCD_->Recebedor().Nome().isEmpty() || pixCD_->Recebedor().Cidade().isEmpty())
        return;
    try {
        CopiaECola = pixCD_->GerarQRCodeDinamico(Location);
    } catch (const std::exception&) {
        CopiaECola.clear(); // the checks then end at the blank code
    }
}

void TKvPSP::ValidarRespostaCobranca(const QString& CopiaECola, const QString& Location, const QString& TxId)
{
    QString url;
    try {
        // Without a linked component there is no receiver to compare, so a null pointer skips that
        // step. Receiver warnings are logged at level 3, the CP1252 note at level 1.
        url = ConferirCopiaECola(
            CopiaECola, Location, TxId, pixCD_ ? &pixCD_->Recebedor() : nullptr,
            [this](const QString& linha) { RegistrarLog(linha, 3); },
            [this](const QString& linha) { RegistrarLog(linha, 1); });
    } catch (const EKvPixException& e) {
        LevantarExcecao(e);
    }
    // The token check needs both a URL to fetch and a configured key to compare with; without
    // either, the checks on the code are the last word.
    if (url.isEmpty() || chavePIX_.trimmed().isEmpty())
        return;

    // A client of its own: no certificate, no token, no redirect; the PSP's request stays as it is.
    TKvPixHttp h;
    if (pixCD_) {
        const TKvHttpProxy& p = pixCD_->Proxy();
        h.ProxyHost = p.Host;
        h.ProxyPort = p.Port;
        h.ProxyUser = p.User;
        h.ProxyPass = p.Pass;
        // Zero or a negative value keeps the client's own default timeout.
        if (pixCD_->TimeOut > 0)
            h.Timeout = pixCD_->TimeOut;
        h.ArquivoCA = pixCD_->ArquivoCA.trimmed();
    }
    RegistrarLog(QStringLiteral("- HTTPMethod(GET): Consultando location"), 1);
    if (!h.HTTPMethod(QStringLiteral("GET"), QStringLiteral("https://") + EnderecoSemEsquemaPIX(url))) {
        RegistrarLog(QStringLiteral("ALERTA seguranca: falha no GET da location: ") + h.LastError, 1);
        // An unreachable location does not reject the charge: the alert is logged and the result
        // of the earlier checks stands.
        return;
    }
    if (h.ResultCode < 200 || h.ResultCode > 299) {
        RegistrarLog(QStringLiteral("ALERTA seguranca: GET na location retornou HTTP ") + QString::number(h.ResultCode), 1);
        return;
    }
    const QByteArray corpo = h.ResponseBody.trimmed();
    if (corpo.isEmpty())
        return;
    bool temPontos = false;
    const QString chave = ChaveDoTokenPIX(corpo, temPontos);
    if (!temPontos) {
        RegistrarLog(QStringLiteral("ALERTA seguranca: location nao retornou um JWT valido (sem pontos)"), 1);
        return;
    }
    // A token without a key passes; only a key that is present and different raises.
    if (!chave.isEmpty() && !IguaisSemCaixaASCII(chave, chavePIX_.trimmed()))
        LevantarExcecao(EKvPixException(QStringLiteral("Falha de seguranca: chave no JWT da location ") + Aspas(chave)
                                        + QStringLiteral(" difere da chave configurada ") + Aspas(chavePIX_)));
}

} // namespace kalvo::pix
