#include "views/meetingdetail/TranscriptTurns.h"

#include "models/MeetingValueRecords.h"
#include "platform/Text.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <array>

namespace tanvo::TranscriptTurns {

namespace {

const QString boldMarker = QStringLiteral("**");

// Unicode properties make \s match every white space and line break, as the transcript's
// writers and the user's editor may use any of them.
const QRegularExpression& speakerBlockPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:\\*\\*)?\\s*([^:\\n*][^:\\n]*?)\\s*:\\s*(?:\\*\\*)?\\s*([\\s\\S]*)$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// A random identity for a turn of the editor. Drawn from the process's seeded generator: the
// system's, one call a turn, held "Edit Full" of a transcript of 50,000 turns for a tenth of a
// second.
QUuid freshTurnId()
{
    std::array<quint32, 4> words;
    QRandomGenerator::global()->fillRange(words.data(), qsizetype(words.size()));
    QByteArray bytes(reinterpret_cast<const char*>(words.data()), 16);
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);  // version 4, random
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    return QUuid::fromRfc4122(bytes);
}

}  // namespace

QStringList blocks(const QString& transcript)
{
    // One copy a block, of its trimmed text: a transcript of 50,000 turns is cut often.
    QStringList blocks;
    const QStringView text(transcript);
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u"\n\n", start);
        if (end < 0)
            end = text.size();
        if (const QStringView block = text.mid(start, end - start).trimmed(); !block.isEmpty())
            blocks.append(block.toString());
        start = end + 2;
    }
    return blocks;
}

QList<ShownPiece> shownPieces(const QString& transcript, qsizetype maximumLength)
{
    QList<ShownPiece> pieces;
    for (const QString& block : blocks(transcript)) {
        if (block.size() <= maximumLength) {
            pieces.append({block, false});
            continue;
        }
        // Runs of whole lines: a piece ends before the line that would take it past the bound.
        const auto lineEnd = [&](qsizetype from) {
            const qsizetype at = block.indexOf(u'\n', from);
            return at < 0 ? block.size() : at;
        };
        bool continues = false;
        qsizetype start = 0;
        for (;;) {
            qsizetype end = lineEnd(start);
            while (end < block.size()) {
                const qsizetype next = lineEnd(end + 1);
                if (next - start > maximumLength)
                    break;
                end = next;
            }
            pieces.append({block.mid(start, end - start), continues});
            continues = true;
            if (end >= block.size())
                break;
            start = end + 1;
        }
    }
    return pieces;
}

QList<EditableTranscriptTurn> parse(const QString& transcript)
{
    QList<EditableTranscriptTurn> turns;
    for (const QString& block : blocks(transcript)) {
        EditableTranscriptTurn turn;
        turn.id = freshTurnId();
        const QRegularExpressionMatch match = speakerBlockPattern().match(block);
        if (match.hasMatch()) {
            QString speaker = match.captured(1);
            speaker.remove(boldMarker);
            turn.speaker = Text::trimmed(speaker);
            turn.text = Text::trimmed(match.captured(2));
        } else {
            turn.text = block;
        }
        turns.append(turn);
    }
    return turns;
}

QString serialize(const QList<EditableTranscriptTurn>& turns)
{
    QStringList blocks;
    for (const EditableTranscriptTurn& turn : turns) {
        const QString text = Text::trimmed(turn.text);
        if (text.isEmpty())
            continue;
        const QString speaker = Text::trimmed(turn.speaker);
        blocks.append(speaker.isEmpty() ? text : boldMarker + speaker + QStringLiteral(":** ") + text);
    }
    return blocks.join(QStringLiteral("\n\n"));
}

SavedEdit savedEdit(const QList<EditableTranscriptTurn>& turns, const QString& segmentsJSON)
{
    SavedEdit saved{serialize(turns), std::nullopt};
    if (saved.transcript.isEmpty())
        return saved;
    // When the editor showed other turns than the timed ones, the times stay as they were.
    const std::optional<QList<TranscriptSegment>> segments = decodeJsonList<TranscriptSegment>(segmentsJSON);
    if (!segments || segments->size() != turns.size())
        return saved;
    QList<TranscriptSegment> edited;
    edited.reserve(segments->size());
    for (qsizetype at = 0; at < turns.size(); ++at) {
        if (Text::isBlank(turns[at].text))
            continue;
        TranscriptSegment segment = segments->at(at);
        segment.speaker = turns[at].speaker.isEmpty() ? std::nullopt : std::optional<QString>(turns[at].speaker);
        segment.text = Text::trimmed(turns[at].text);
        edited.append(std::move(segment));
    }
    saved.segmentsJSON = encodeJsonList(edited);
    return saved;
}

QStringList speakerOptions(const QStringList& detectedSpeakerLabels, const QList<EditableTranscriptTurn>& turns)
{
    QStringList names;
    QSet<QString> seen;
    const auto offer = [&](const QString& candidate) {
        const QString name = Text::trimmed(candidate);
        if (name.isEmpty() || seen.contains(name))
            return;
        seen.insert(name);
        names.append(name);
    };
    offer(QStringLiteral("You"));
    offer(QStringLiteral("Remote"));
    for (const QString& label : detectedSpeakerLabels)
        offer(label);
    for (const EditableTranscriptTurn& turn : turns)
        offer(turn.speaker);
    return names;
}

QString plainCopyText(const QString& transcript)
{
    QString text = transcript;
    text.remove(boldMarker);
    return Text::trimmed(text);
}

}  // namespace tanvo::TranscriptTurns
