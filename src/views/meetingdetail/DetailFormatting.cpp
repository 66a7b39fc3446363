/*
 * Turns plain values into what the meeting screen displays, without keeping state or touching a
 * meeting. Both clocks share one splitter and differ only in their format strings. The microphone
 * notice is chosen once as an enum value, from which text and icon are looked up separately.
 */
#include "views/meetingdetail/DetailFormatting.h"

#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace tanvo::DetailFormatting {

QString formatElapsedTime(double seconds, const char* hoursFormat, const char* minutesFormat)
{
    // Infinity and NaN have no integer value, so they count as zero. 3725.9 becomes 3725 and
    // splits into 1, 2 and 5: "1:02:05" from clock, "01:02:05" from recordingClock.
    const auto whole = std::isfinite(seconds) ? qint64(seconds) : qint64(0);
    if (whole < 3600)
        return QString::asprintf(minutesFormat, int(whole / 60), int(whole % 60));
    return QString::asprintf(hoursFormat, int(whole / 3600), int((whole % 3600) / 60), int(whole % 60));
}

QString recordingClock(double seconds)
{
    return formatElapsedTime(seconds, "%02d:%02d:%02d", "%02d:%02d");
}

QString clock(double seconds)
{
    return formatElapsedTime(seconds, "%d:%02d:%02d", "%d:%02d");
}

QString audioExportBaseName(const QString& title)
{
    QString name = Text::trimmed(title);
    // Tested before the replacement, so a title of "///" becomes "---" and not the default name.
    if (name.isEmpty())
        return QStringLiteral("Meeting Recording");
    for (QChar character : QStringView(u"/:\\*?\"<>|"))
        name.replace(character, QLatin1Char('-'));
    return Text::graphemePrefix(name, 80);
}

QString audioExportExtension(const QString& audioFormat)
{
    return audioFormat.isEmpty() ? QStringLiteral("m4a") : audioFormat;
}

QList<double> micLevelBarHeights(double level)
{
    // Level 0.04 gives 0.6 and bars of 6, 7.8, 9.6, 7.8 and 6; from about 0.067 up the bars stay
    // at full height.
    const double normalized = std::clamp(level * 15.0, 0.0, 1.0);
    QList<double> heights;
    for (double scale : {10.0, 13.0, 16.0, 13.0, 10.0})
        heights.append(std::max(scale * normalized, 4.0));
    return heights;
}

QString percentText(double fraction)
{
    return QString::asprintf("%lld", static_cast<long long>(fraction * 100)) + QLatin1Char('%');
}

MicNotice micNotice(bool usingBuiltInSpeakers, bool isMicActive, bool isMicAECActive)
{
    // The order decides: on speakers with the mic off this notice wins even when echo cancellation
    // is active. Speakers with an active mic and no cancellation fall through to none.
    if (usingBuiltInSpeakers && !isMicActive)
        return MicNotice::disabledToAvoidEcho;
    if (isMicAECActive && usingBuiltInSpeakers)
        return MicNotice::echoCancelledOnSpeakers;
    if (isMicAECActive)
        return MicNotice::echoCancelled;
    return MicNotice::none;
}

QString micNoticeText(MicNotice notice)
{
    switch (notice) {
    case MicNotice::disabledToAvoidEcho:
        return QStringLiteral("Mic disabled to avoid echo. Enable Acoustic Echo Cancellation in Settings or connect headphones.");
    case MicNotice::echoCancelledOnSpeakers:
        return QStringLiteral("Mic active with echo cancellation — use headphones for best voice quality");
    case MicNotice::echoCancelled:
        return QStringLiteral("Mic active with echo cancellation");
    case MicNotice::none:
        break;
    }
    return {};
}

QString micNoticeIcon(MicNotice notice)
{
    switch (notice) {
    case MicNotice::disabledToAvoidEcho: return QStringLiteral("speaker.wave.2");
    case MicNotice::echoCancelledOnSpeakers: return QStringLiteral("headphones");
    case MicNotice::echoCancelled: return QStringLiteral("waveform.badge.mic");
    case MicNotice::none: break;
    }
    return {};
}

}  // namespace tanvo::DetailFormatting
