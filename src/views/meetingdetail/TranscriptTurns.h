#pragma once

// The stored transcript as a list of speaker turns and back. A transcript is blocks separated
// by a blank line; a speaker's block starts with "**" + name + ":** ". The turn editor of the
// meeting detail reads the stored text into turns, lets the user change speakers and words, and
// writes the turns back in the same form.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tanvo {

struct EditableTranscriptTurn {
    QUuid id;        // a fresh value per parse; identifies the editor row
    QString speaker; // empty for a turn without speaker
    QString text;

    bool operator==(const EditableTranscriptTurn&) const = default;
};

namespace TranscriptTurns {

// The blocks of a transcript: its text split at every "\n\n", each piece trimmed, empty ones
// dropped. The transcript is shown a block (a speaker's turn) at a time.
QStringList blocks(const QString& transcript);

// One piece of a transcript as it is shown: a block, or a run of whole lines of a long one.
struct ShownPiece {
    QString text;
    // The piece goes on from the one before it within the same block (no gap between them).
    bool continuesBlock = false;

    bool operator==(const ShownPiece&) const = default;
};

// The longest piece, in characters, that the transcript is shown in: a text item lays out its
// whole text when it is made, so a piece must be short enough to lay out within a frame.
inline constexpr qsizetype shownPieceLength = 500;

// The transcript as it is shown: its `blocks`, each block longer than `maximumLength` cut at
// line ends into runs of whole lines of at most `maximumLength` characters each (a single
// longer line is a piece of its own). A transcript of one turn per line, with no blank line
// between turns (imported, pasted or edited), is then many small pieces instead of one text of
// hundreds of kilobytes. The pieces of one block joined by "\n" give back the block exactly.
QList<ShownPiece> shownPieces(const QString& transcript, qsizetype maximumLength = shownPieceLength);

// One turn per block (of `blocks`). A block whose
// first line holds a colon gives the speaker before the colon (bold markers removed) and the text
// after it; any other block is a turn without speaker holding the whole block.
QList<EditableTranscriptTurn> parse(const QString& transcript);

// The turns as transcript text: turns whose trimmed text is empty are left out; a turn with a
// (trimmed) speaker is written "**speaker:** text", one without as its text; blocks joined by a
// blank line. No turns give the empty text.
QString serialize(const QList<EditableTranscriptTurn>& turns);

// What saving the edited turns stores: the transcript (`serialize`) and, when the meeting's
// timed segments (`segmentsJSON`, its stored text) are as many as the turns, the segments
// following the edit one for one (a turn emptied here goes, the others take its speaker and
// trimmed text); no segments text when they stay as they were. Touches no record: a long
// transcript's is worked out on a worker.
struct SavedEdit {
    QString transcript;
    std::optional<QString> segmentsJSON;
};
SavedEdit savedEdit(const QList<EditableTranscriptTurn>& turns, const QString& segmentsJSON);

// The names offered in a turn's speaker menu: "You", "Remote", the detected speaker labels, then
// the speakers of the turns, each trimmed, empty and repeated names (exact comparison) skipped.
QStringList speakerOptions(const QStringList& detectedSpeakerLabels, const QList<EditableTranscriptTurn>& turns);

// What "Copy" puts on the clipboard: every "**" removed, then trimmed.
QString plainCopyText(const QString& transcript);

}  // namespace TranscriptTurns
}  // namespace tanvo
