/*
 * Checks and formats the texts PIX works with: keys, transaction and recurrence identifiers,
 * amounts and the CRC that closes a BR Code. The functions keep no state between calls.
 * TipoDaChavePix decides what a key is, and ConferirChavePix only turns its answer into a message.
 * Where a check trims, it trims a copy, so a caller that stores the value has to trim it too, as
 * the BR Code setters do.
 */
#include "payments/pix/api/KvPIXUtil.h"

#include "base/TextoBR.h"
#include "dfe/codes/KvValidador.h"

#include <QUuid>

namespace kalvo::pix {

namespace {

bool EhLetraOuDigito(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || EhDigito(c);
}

QString CaractereDeveSer(const char* ordem, const char* campo, const char* esperado)
{
    return QStringLiteral("O %1 caractere do %2 deve ser %3")
        .arg(QLatin1String(ordem), QLatin1String(campo), QLatin1String(esperado));
}

// The two recurrence identifiers share their shape: 29 characters and two fixed first letters.
QString ConferirIdentificador29(const QString& id, const char* campo, QChar primeiro, const char* segundos)
{
    // The length test comes first because the lines below index characters 0 and 1. The text is
    // not trimmed, so a blank around the identifier counts in the 29.
    if (id.size() != 29)
        return QStringLiteral("Campo %1 deve conter %2 caracteres").arg(QLatin1String(campo)).arg(29);
    if (id[0] != primeiro)
        return CaractereDeveSer("primeiro", campo, QString(primeiro).toLatin1().constData());
    // The same text serves the message and the test: "R/N" is shown as it is, and without the
    // slash it leaves R and N as the accepted letters.
    const QString aceitos = QString::fromLatin1(segundos).remove(QLatin1Char('/'));
    if (!aceitos.contains(id[1]))
        return CaractereDeveSer("segundo", campo, segundos);
    return {};
}

} // namespace

bool EhDigito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString AparadoPIX(const QString& texto)
{
    // The range is half-open and the second loop stops at ini, so a text of blanks alone gives an
    // empty result.
    qsizetype ini = 0, fim = texto.size();
    while (ini < fim && texto[ini].unicode() <= 32)
        ++ini;
    while (fim > ini && texto[fim - 1].unicode() <= 32)
        --fim;
    return texto.mid(ini, fim - ini);
}

bool SoLetrasEDigitos(const QString& texto)
{
    for (QChar c : texto)
        if (!EhLetraOuDigito(c))
            return false;
    // The loop accepts an empty text, having nothing to refuse, so emptiness is decided here.
    return !texto.isEmpty();
}

TKvPIXTipoChave TipoDaChavePix(const QString& Chave)
{
    const QString chave = AparadoPIX(Chave);
    // The branch is final: 11 digits that fail the CPF check are no key, and are not tried as a
    // phone lacking its "+55".
    if (TemSoDigitos(chave)) {
        if (chave.size() == 11)
            return TKvValidador::ValidarCPF(chave).isEmpty() ? tchCPF : tchNenhuma;
        if (chave.size() == 14)
            return TKvValidador::ValidarCNPJ(chave).isEmpty() ? tchCNPJ : tchNenhuma;
        return tchNenhuma;
    }
    if (chave.size() == 14 && chave.startsWith(QLatin1String("+55")) && TemSoDigitos(chave.mid(3)))
        return tchCelular;
    if (chave.contains(QLatin1Char('@')))
        return TKvValidador::ValidarEmail(chave).isEmpty() ? tchEmail : tchNenhuma;
    return ChaveAleatoriaValida(chave) ? tchAleatoria : tchNenhuma;
}

QString ConferirChavePix(const QString& Chave)
{
    if (TipoDaChavePix(Chave) != tchNenhuma)
        return {};
    return QStringLiteral("Chave Inválida: %1").arg(Chave);
}

bool ChaveAleatoriaValida(const QString& Chave)
{
    const QString chave = AparadoPIX(Chave);
    if (chave.size() != 36)
        return false;
    // Zero-based positions of the hyphens between groups of 8, 4, 4, 4 and 12.
    for (int i : {8, 13, 18, 23})
        if (chave[i] != QLatin1Char('-'))
            return false;
    return SoLetrasEDigitos(QString(chave).remove(QLatin1Char('-')));
}

QString ConferirTxId(const QString& TxId, int MaxLength, int MinLength)
{
    const QString txid = AparadoPIX(TxId);
    if (txid.size() < MinLength)
        return QStringLiteral("Chave TxId inferior a %1 Caracteres").arg(MinLength);
    if (txid.size() > MaxLength)
        return QStringLiteral("Chave TxId excede %1 Caracteres").arg(MaxLength);
    // An empty text gets here only when MinLength is 0 or less, meaning the txid is optional;
    // SoLetrasEDigitos alone would refuse it.
    if (!txid.isEmpty() && !SoLetrasEDigitos(txid))
        return QStringLiteral("Caracteres inválidos no TxId");
    return {};
}

QString ConferirIdRec(const QString& IdRec)
{
    return ConferirIdentificador29(IdRec, "idRec", QLatin1Char('R'), "R/N");
}

QString ConferirIdSolicRec(const QString& IdSolicRec)
{
    return ConferirIdentificador29(IdSolicRec, "idSolicRec", QLatin1Char('S'), "C");
}

QString ConferirISPB(qint64 ISPB)
{
    if (ISPB > 99999999)
        return QStringLiteral("Código ISPB fora da Faixa, 0-99999999");
    return {};
}

QString ConferirEndToEndId(const QString& e2eid)
{
    const QString id = AparadoPIX(e2eid);
    // Empty passes as "not given"; the length is that of the trimmed text.
    if (id.isEmpty() || (id.size() == 32 && SoLetrasEDigitos(id)))
        return {};
    return QStringLiteral("EndToEndIdentification deve ser 32 caracteres alfanuméricos");
}

QString NovoTxIdAleatorio()
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        return {};
    // Id128 writes the UUID without braces or hyphens. Its 32 characters fit the 26 to 35 of a
    // dynamic code but not the 25 of a static one.
    return QString::fromLatin1(uuid.toByteArray(QUuid::Id128)).toUpper();
}

QString InserirHifensGUID(const QString& Texto)
{
    // The positions count the hyphens already put in, so they must go in ascending order: after
    // the one at 8, the next four characters fill 9 to 12 and the second goes in at 13.
    QString r = Texto;
    // A short text gets its hyphens at the end, as a plain insertion past the end would.
    for (qsizetype antes : {8, 13, 18, 23})
        r.insert(qMin(antes, r.size()), QLatin1Char('-'));
    return r;
}

QString ValorPixComoTexto(Currency Valor)
{
    return Valor.ToStringPonto(2);
}

QString CRC16DoBRCode(const QString& Texto)
{
    return CRC16DosBytes(Texto.toUtf8());
}

QString CRC16DosBytes(const QByteArray& Bytes)
{
    quint16 crc = 0xFFFF;
    for (const char ch : Bytes) {
        // Each byte enters in the high half; then bit 15, tested before each of eight shifts,
        // decides whether 0x1021 is mixed in.
        crc ^= quint16(quint8(ch)) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    // Padding keeps four digits, as the length in "6304" declares: 0x1A3 gives "01A3".
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace kalvo::pix
