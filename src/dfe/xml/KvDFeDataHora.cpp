/*
 * Turns the date and time text of fiscal documents into Qt values by two separate routes. One lets
 * a pattern say at which index each group of digits sits; the other cuts the text into date, time
 * and zone offset and takes the order of the date parts from the start of the format. Both gather
 * their numbers in a six-slot array, Y M D h n s, which DataDe and HoraDe check and convert. Text
 * that cannot be read ends in DataInvalida, which throws with the text as the caller gave it.
 */
#include "dfe/xml/KvDFeDataHora.h"

#include "base/Excecoes.h"

#include <QStringList>
#include <optional>
#include <string_view>

namespace kalvo {

namespace {

[[noreturn]] void DataInvalida(const QString& texto)
{
    throw Exception(QStringLiteral("\"%1\" não é uma data ou hora válida.").arg(texto));
}

// Y M D h n s, in this order.
constexpr char Letras[] = "YMDhns";

QDate DataDe(const int campos[6], const QString& texto)
{
    // Three zeros together mean "no date" and give a null QDate; a lone zero, as in 2024-00-10,
    // fails isValid() below and throws.
    if (campos[0] == 0 && campos[1] == 0 && campos[2] == 0)
        return {};
    QDate data(campos[0], campos[1], campos[2]);
    if (!data.isValid())
        DataInvalida(texto);
    return data;
}

QTime HoraDe(const int campos[6], const QString& texto)
{
    QTime hora(campos[3], campos[4], campos[5]);
    if (!hora.isValid())
        DataInvalida(texto);
    return hora;
}

// Seconds east of UTC of a "-03:00", "+0100" or "Z" after the time (a fraction before it is
// skipped); nothing for no offset or anything else.
std::optional<int> OffsetDoFim(QString resto)
{
    if (resto.startsWith(QLatin1Char('.')) || resto.startsWith(QLatin1Char(','))) {
        int i = 1;
        while (i < resto.size() && resto[i].isDigit())
            ++i;
        resto = resto.mid(i);
    }
    resto = resto.trimmed();
    // "Z" is UTC: taken as local time it would move the instant by the zone's hours.
    if (resto.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return 0;
    // "+0100" is the shortest offset taken. A bare "+01" gives nothing, and LerDataHoraDFe then
    // treats the time as local.
    if (resto.size() < 5 || (resto[0] != QLatin1Char('-') && resto[0] != QLatin1Char('+')))
        return std::nullopt;
    QString digitos = resto.mid(1);
    digitos.remove(QLatin1Char(':'));
    bool ok = digitos.size() == 4;
    for (QChar c : digitos)
        ok = ok && c.isDigit();
    if (!ok)
        return std::nullopt;
    const int h = digitos.left(2).toInt(), m = digitos.mid(2).toInt();
    if (h > 14 || m > 59)
        return std::nullopt;
    // "-03:00" gives (3 * 60 + 0) * 60 = 10800, returned as -10800.
    const int segundos = (h * 60 + m) * 60;
    return resto[0] == QLatin1Char('-') ? -segundos : segundos;
}

} // namespace

TKvDataHoraTexto LerDataHoraPorPosicao(const QString& texto, const QString& padrao)
{
    TKvDataHoraTexto r;
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return r;
    int campos[6] = {0, 0, 0, 0, 0, 0};
    bool temData = false, temHora = false;
    // One index serves both pattern and trimmed text, so a group is read exactly where the pattern
    // has it. Separators in the text are not compared with the pattern's.
    for (int i = 0; i < padrao.size();) {
        const int letra = int(std::string_view(Letras).find(padrao[i].toLatin1()));
        if (letra == int(std::string_view::npos)) {
            ++i;
            continue;
        }
        int fim = i;
        while (fim < padrao.size() && padrao[fim] == padrao[i])
            ++fim;
        (letra < 3 ? temData : temHora) = true;
        // With "YYYY-MM-DD hh:nn:ss" and "2024-01-31 10:30", ss starts at 17, past the 16
        // characters, and stays 0. A group that starts inside the text but is cut short throws,
        // even in the time.
        if (i < t.size()) {
            const QString digitos = t.mid(i, fim - i);
            bool ok = digitos.size() == fim - i;
            for (QChar c : digitos)
                ok = ok && c.isDigit();
            if (!ok)
                DataInvalida(texto);
            campos[letra] = digitos.toInt();
        } else if (letra < 3) {
            DataInvalida(texto); // a date cut short
        }
        i = fim;
    }
    if (temData)
        r.Data = DataDe(campos, texto);
    if (temHora)
        r.Hora = HoraDe(campos, texto);
    return r;
}

QDateTime LerDataHoraDFe(const QString& texto, const QString& formato)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    const QString f = formato.toUpper();
    const bool anoPrimeiro = f.startsWith(QLatin1String("YYYY"));
    const bool mesPrimeiro = f.startsWith(QLatin1String("MM"));

    int corte = t.indexOf(QLatin1Char('T'));
    if (corte < 0)
        corte = t.indexOf(QLatin1Char(' '));
    QString parteData = corte < 0 ? t : t.left(corte);
    QString parteHora = corte < 0 ? QString() : t.mid(corte + 1).trimmed();
    if (corte < 0 && t.size() == 14 && anoPrimeiro) { // yyyymmddhhnnss
        parteData = t.left(8);
        parteHora = t.mid(8, 2) + QLatin1Char(':') + t.mid(10, 2) + QLatin1Char(':') + t.mid(12, 2);
    }

    QStringList partes;
    // "1/2/2024" has eight characters too; the separator checks send it to the split below.
    if (parteData.size() == 8 && !parteData.contains(QLatin1Char('-')) && !parteData.contains(QLatin1Char('/'))) {
        partes = anoPrimeiro ? QStringList{parteData.left(4), parteData.mid(4, 2), parteData.mid(6, 2)}
                             : QStringList{parteData.left(2), parteData.mid(2, 2), parteData.mid(4, 4)};
    } else {
        QString d = parteData;
        partes = d.replace(QLatin1Char('-'), QLatin1Char('/')).split(QLatin1Char('/'));
    }
    if (partes.size() != 3)
        DataInvalida(texto);
    int campos[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = partes[i].toInt(&ok);
        if (!ok || partes[i].isEmpty())
            DataInvalida(texto);
        // Where part i goes among Y M D: year first Y M D, day first D M Y, month first M D Y.
        static constexpr int destinos[3][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
        // "31/01/2024" read day first uses the row {2, 1, 0}: 31 goes to slot 2, 1 to slot 1 and
        // 2024 to slot 0.
        const int destino = destinos[anoPrimeiro ? 0 : (mesPrimeiro ? 2 : 1)][i];
        campos[destino] = v;
    }
    // Returns before month, day and time are checked, so they may hold any numbers when the year
    // is 0.
    if (campos[0] == 0)
        return {};
    const QDate data = DataDe(campos, texto);

    // The time as written, its fraction dropped; an offset (or "Z") stays with the moment.
    int fimHora = 0;
    // "10:30:00.123-03:00" stops at the point. The rest, ".123-03:00", must reach OffsetDoFim
    // before the truncate below discards it.
    while (fimHora < parteHora.size() && (parteHora[fimHora].isDigit() || parteHora[fimHora] == QLatin1Char(':')))
        ++fimHora;
    const std::optional<int> offset = OffsetDoFim(parteHora.mid(fimHora));
    parteHora.truncate(fimHora);
    if (!parteHora.isEmpty()) {
        const QStringList h = parteHora.split(QLatin1Char(':'));
        // An hour alone is refused; hour and minute are enough and leave the seconds at 0.
        if (h.size() < 2 || h.size() > 3)
            DataInvalida(texto);
        for (int i = 0; i < h.size(); ++i) {
            bool ok = false;
            campos[3 + i] = h[i].toInt(&ok);
            if (!ok)
                DataInvalida(texto);
        }
    }
    // Without a time part the slots are still 0, so a plain date becomes midnight.
    const QTime hora = HoraDe(campos, texto);
    if (offset)
        return QDateTime(data, hora, Qt::OffsetFromUTC, *offset);
    return QDateTime(data, hora);
}

} // namespace kalvo
