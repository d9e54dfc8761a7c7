#pragma once

// The UTC offset written after the local date-times of a fiscal document.

#include <QDateTime>
#include <QString>

#include <optional>

namespace kalvo {

enum class TTimeZoneModoDeteccao : unsigned char {
    tzSistema, // the computer's own zone
    tzUF,      // the standard zone of the issuer's state
    tzManual   // the fixed offset of TimeZoneStr
};

class TTimeZoneConf {
public:
    TTimeZoneModoDeteccao ModoDeteccao() const { return FModoDeteccao; }
    void SetModoDeteccao(TTimeZoneModoDeteccao valor) { FModoDeteccao = valor; }

    // "-03:00", "+01:00" or empty; any other text raises EKvDFeException
    // "Fuso horário inválido: <text>. Use o formato -03:00".
    QString TimeZoneStr() const { return FTimeZoneStr; }
    void SetTimeZoneStr(const QString& valor);

    void Assign(const TTimeZoneConf& outra) { *this = outra; }

private:
    TTimeZoneModoDeteccao FModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
    QString FTimeZoneStr;
};

// The standard offset of a state in minutes ("AC" -300, "AM" -240, "SP" -180). An IBGE code
// ("35") is read as its state, 90 and 91 as "DF"; anything unknown gets Brasília's -180.
int MinutosUTCDaUF(const QString& ufOuCodigo);

// The offset, in minutes, for the local moment `quando` of the state, by the mode: the
// computer's zone on that date, the state's standard zone, or the manual text (the computer's
// zone while that text is empty).
int MinutosUTC(const TTimeZoneConf& conf, const QString& ufOuCodigo, const QDateTime& quando);

// Minutes as the documents write them: -180 is "-03:00", 0 is "+00:00".
QString TextoUTC(int minutos);

// The offset a moment carries itself (one read from a document: Qt::OffsetFromUTC, or UTC),
// in minutes; nothing for a local moment.
std::optional<int> MinutosUTCProprios(const QDateTime& quando);

// "yyyy-MM-ddThh:mm:ss" of the local moment followed by its offset (25 characters): the one the
// moment carries, else the one the mode gives for the state.
QString DataHoraComUTC(const TTimeZoneConf& conf, const QString& ufOuCodigo, const QDateTime& quando);

// Now, as a moment at the offset the mode gives for the state (the computer's own clock with
// tzSistema).
QDateTime AgoraNoFuso(const TTimeZoneConf& conf, const QString& ufOuCodigo);

} // namespace kalvo
