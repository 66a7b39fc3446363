/*
 * Builds and takes apart the labelled transcript text. Diarizer identifiers become letter labels
 * through SpeakerLettering, and formatSpeakerTranscript uses those labels after stripping the old
 * ones and cutting the text into sentences. Because sentences carry no times of their own, each
 * gets an equal slice of the duration to find its speaker. The remaining functions turn seconds
 * into clock text and recognized turns into stored segments.
 */
#include "audio/TranscriptFormat.h"

#include "platform/Text.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <cmath>

namespace tanvo {

QString SpeakerLettering::label(int index)
{
    // Bijective base 26: A..Z, AA..AZ, BA..., never a non-letter character.
    QString letters;
    // The n - 1 makes the digits run from A to Z with no zero. Index 26 gives n = 27: the first
    // pass adds "A" and leaves n = 1, the second puts another "A" in front, so the result is "AA".
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return QStringLiteral("Speaker ") + letters;
}

QString SpeakerLettering::labelFor(const QString& speakerId)
{
    const auto found = m_labels.constFind(speakerId);
    if (found != m_labels.constEnd())
        return *found;
    // The number of labels given so far is the next free index, which holds because entries are
    // never removed.
    const QString assigned = label(int(m_labels.size()));
    m_labels.insert(speakerId, assigned);
    return assigned;
}

namespace TranscriptFormat {

QString turn(const QString& label, const QString& text)
{
    return QStringLiteral("**") + label + QStringLiteral(":** ") + text;
}

QString stripSpeakerLabels(const QString& text)
{
    // The bold form has to go first. If the plain "You:" pattern ran before it, "**You:** hi"
    // would leave its asterisks behind. The last pattern takes a single capitalised word with a
    // colon at the start of a line as a label, so "Note: call" becomes "call".
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral(R"(\*\*\s*(?:Speaker[\s_][A-Za-z0-9]+|You|Remote)\s*:\s*\*\*\s*)")),
        QRegularExpression(QStringLiteral(R"(Speaker\s+[A-Z0-9]+\s*:\s*)")),
        QRegularExpression(QStringLiteral(R"(Speaker_\d+\s*:\s*)")),
        QRegularExpression(QStringLiteral(R"((?:You|Remote)\s*:\s*)")),
        QRegularExpression(QStringLiteral(R"((?m)^[A-Z][a-zA-Z]+\s*:\s*)")),
    };
    QString result = text;
    for (const QRegularExpression& pattern : patterns) {
        if (pattern.isValid())
            result.remove(pattern);
    }
    QStringList pieces;
    for (const QString& piece : result.split(QLatin1Char('\n'))) {
        qsizetype first = 0;
        qsizetype last = piece.size();
        while (first < last && (piece[first] == u' ' || piece[first] == u'\t'))
            ++first;
        while (last > first && (piece[last - 1] == u' ' || piece[last - 1] == u'\t'))
            --last;
        // Blank lines vanish here, so "one\n\n two " comes out as "one two".
        if (last > first)
            pieces.append(piece.mid(first, last - first));
    }
    return pieces.join(QLatin1Char(' '));
}

QString formatSpeakerTranscript(const QString& transcript, const std::vector<SpeakerSegment>& segments,
                                double duration)
{
    const QString cleaned = stripSpeakerLabels(transcript);
    // Used when there are no segments or no sentences: the whole cleaned text becomes one turn of
    // "Speaker A".
    const QString fallback = turn(SpeakerLettering::label(0), cleaned);
    if (segments.empty())
        return fallback;

    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?]"));
    QStringList sentences;
    // Splitting removes the end marks. The loop below puts a full stop after each sentence but the
    // last, so "Ready? Yes!" is written as "Ready. Yes".
    for (const QString& piece : cleaned.split(sentenceEnd)) {
        const QString sentence = piece.trimmed();
        if (!sentence.isEmpty())
            sentences.append(sentence);
    }
    if (sentences.isEmpty())
        return fallback;

    SpeakerLettering lettering;
    // Lettering all segments up front makes the letters follow segment order, even for a speaker
    // whom no sentence falls on.
    for (const SpeakerSegment& segment : segments)
        lettering.labelFor(segment.speakerId);

    const qsizetype count = sentences.size();
    // With 10 seconds and 4 sentences, the starts are 0, 2.5, 5 and 7.5. Segments 0 to 4 and 4 to
    // 10 then take two sentences each.
    const float share = float(duration / double(count));
    QString output;
    QString previousLabel;
    for (qsizetype i = 0; i < count; ++i) {
        const float time = share * float(i);
        QString label;
        for (const SpeakerSegment& segment : segments) {
            // A segment includes its start but not its end, so a time on a shared border belongs
            // to the later one. Where segments overlap, the first in the list wins.
            if (float(segment.start) <= time && float(segment.end) > time) {
                label = lettering.existingLabel(segment.speakerId);
                break;
            }
        }
        if (label.isEmpty())
            label = SpeakerLettering::label(0);
        // A label is written only when the speaker changes; further sentences of the same speaker
        // join the open paragraph after a space.
        if (i == 0 || label != previousLabel) {
            if (!output.isEmpty())
                output += QStringLiteral("\n\n");
            output += QStringLiteral("**") + label + QStringLiteral(":** ");
        } else if (!output.isEmpty()) {
            output += QLatin1Char(' ');
        }
        output += sentences[i];
        if (i + 1 < count)
            output += QLatin1Char('.');
        previousLabel = label;
    }
    return output;
}

QString formatTime(double seconds)
{
    // For 3725.9 the whole part is 3725, which gives 1 hour, 2 minutes and 5 seconds: "1:02:05".
    // Below an hour the minutes are not padded, so 75 gives "1:15".
    const auto whole = static_cast<long long>(std::trunc(seconds));
    const long long hours = whole / 3600;
    const long long minutes = (whole % 3600) / 60;
    const long long secs = whole % 60;
    if (hours > 0)
        return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, secs);
    return QString::asprintf("%lld:%02lld", whole / 60, secs);
}

QList<TranscriptSegment> segmentsOf(const std::vector<ChannelTurn>& turns)
{
    QList<TranscriptSegment> segments;
    for (const ChannelTurn& turn : turns) {
        const QString text = Text::trimmed(turn.text);
        // The ids are made anew on each call, so converting the same turns twice gives segments
        // that differ in id.
        if (!text.isEmpty())
            segments.append({QUuid::createUuid(), turn.start, turn.end, turn.speaker, text});
    }
    return segments;
}

}  // namespace TranscriptFormat
}  // namespace tanvo
