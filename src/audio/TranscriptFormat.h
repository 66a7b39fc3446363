#pragma once

#include "audio/SpeechResults.h"
#include "models/MeetingValueRecords.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace tanvo {

// One stretch of a recording attributed to one speaker by a diarizer. `speakerId` is the
// diarizer's own identifier; it never appears in a transcript.
struct SpeakerSegment {
    QString speakerId;
    double start = 0;  // seconds
    double end = 0;    // seconds
};

// Maps diarizer identifiers to transcript labels in the order they are first met: "Speaker A",
// "Speaker B", ... "Speaker Z", then "Speaker AA", "Speaker AB", ... so every label stays a
// letter label however many speakers a diarizer reports.
class SpeakerLettering {
public:
    // The label of `speakerId`, lettering it when it is new.
    QString labelFor(const QString& speakerId);
    // The label already given to `speakerId`, or an empty text when it has none.
    QString existingLabel(const QString& speakerId) const { return m_labels.value(speakerId); }

    // The label of the speaker met as number `index` (0 gives "Speaker A").
    static QString label(int index);

private:
    QHash<QString, QString> m_labels;
};

// The one shape of every transcript: turns "**Label:** text" separated by one blank line.
namespace TranscriptFormat {

inline const QString youLabel = QStringLiteral("You");
inline const QString remoteLabel = QStringLiteral("Remote");

// One turn as written into a transcript ("**" + label + ":** " + text).
QString turn(const QString& label, const QString& text);

// The text with every speaker label removed and its paragraphs joined into one line.
QString stripSpeakerLabels(const QString& text);

// The transcript re-labelled from speaker segments: the old labels are stripped, the text is cut
// into sentences, and each sentence takes the speaker of the segment covering the start of its
// equal share of `duration` ("Speaker A" when none covers it).
QString formatSpeakerTranscript(const QString& transcript, const std::vector<SpeakerSegment>& segments,
                                double duration);

// The turns as the meeting keeps them with its transcript (a fresh id each, speaker, times and
// trimmed text), in order; turns without text are left out.
QList<TranscriptSegment> segmentsOf(const std::vector<ChannelTurn>& turns);

// A position or length as clock text: "m:ss" under an hour, "h:mm:ss" from an hour on, whole
// seconds truncated (59.9 gives "0:59", 3,600 gives "1:00:00").
QString formatTime(double seconds);

}  // namespace TranscriptFormat
}  // namespace tanvo
