#pragma once

// The small texts and numbers of the meeting detail that are pure functions of their inputs:
// clock texts, the file name of a revealed recording, the microphone meter and the notices of
// the recording bar.

#include <QList>
#include <QString>

namespace tanvo::DetailFormatting {

// Clock text of `seconds` (truncated toward zero): under 3,600 the minutes format with minutes
// and seconds, else the hours format with hours, minutes and seconds; printf-style formats of
// integer conversions. The recording bar passes "%02d:%02d:%02d" / "%02d:%02d", the header and
// playback "%d:%02d:%02d" / "%d:%02d".
QString formatElapsedTime(double seconds, const char* hoursFormat, const char* minutesFormat);
QString recordingClock(double seconds);  // the recording bar's formats
QString clock(double seconds);           // the header's and playback's formats

// The base name of the copy of a recording shown in the file manager: the trimmed title with
// each of / : \ * ? " < > | replaced by "-", cut to 80 characters; "Meeting Recording" when blank.
QString audioExportBaseName(const QString& title);
// The extension of that copy: the audio format, "m4a" when it is empty.
QString audioExportExtension(const QString& audioFormat);

// The five bar heights of the microphone meter, in pixels: the level times 15 limited to 0 ... 1,
// times 10, 13, 16, 13, 10, each at least 4.
QList<double> micLevelBarHeights(double level);

// A fraction 0 ... 1 as a whole percentage, truncated ("42%").
QString percentText(double fraction);

// Which microphone notice the recording bar shows.
enum class MicNotice { none, disabledToAvoidEcho, echoCancelledOnSpeakers, echoCancelled };
MicNotice micNotice(bool usingBuiltInSpeakers, bool isMicActive, bool isMicAECActive);
QString micNoticeText(MicNotice notice);
QString micNoticeIcon(MicNotice notice);

}  // namespace tanvo::DetailFormatting
