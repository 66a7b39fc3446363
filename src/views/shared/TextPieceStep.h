#pragma once

// One piece of a long edit of a text document, kept in the document's own undo history as a step
// of its own: a piece of text put in at a position, or taken out there. A text of tens of
// thousands of words put back by one step of undo is laid out in one go (a third of a second
// and more); as a run of pieces, the editor undoes and redoes it a piece a turn of the event loop
// (`MacRichTextEditorModel`), and anything else that undoes or redoes the document step by step
// sees the same text at every step.
//
// A step changes the document itself when it is undone or redone, whoever asks; `apply` puts it
// into the history and makes its change, recorded by the step alone. The steps of one edit carry
// the edit's number, and the first and the last of them (in the order they were made) say so,
// which is where undoing and redoing the edit end.

#include <QString>
#include <QTextBlock>
#include <QTextDocument>

#include <functional>

namespace tanvo {

class TextPieceStep : public QAbstractUndoItem {
public:
    enum class Change { insertion, removal };
    // Where a step of an edit stands in it, in the order the steps were made.
    enum class Place { first = 1, last = 2, only = 3, within = 0 };

    // Told after the step changed the document (undone or redone), inside the document's undo or
    // redo: the step, and whether the change was its undoing.
    using Observer = std::function<void(const TextPieceStep& step, bool undone)>;

    // `text` as the document holds it (see `insertDocumentText`): line feeds for paragraph breaks,
    // `softLineBreak` where a long line goes on in the next paragraph.
    TextPieceStep(QTextDocument& document, Change change, int position, QString text, quint64 edit, Place place,
                  Observer observer);

    // Puts `step` at the top of the document's undo history and makes its change, which no other
    // step of the history records. Inside `joinedWith` (an edit block then joins the step and
    // what the block adds after it, such as the text typed over a selection, into one step of
    // undo). False (nothing changed, the step deleted) when the document keeps no history.
    static bool apply(QTextDocument& document, TextPieceStep* step);
    static bool applyInEditBlock(QTextDocument& document, TextPieceStep* step);

    void undo() override;
    void redo() override;

    quint64 edit() const { return m_edit; }
    bool isFirst() const { return int(m_place) & int(Place::first); }
    bool isLast() const { return int(m_place) & int(Place::last); }
    // Where the caret goes after the step: the end of the text it put in, or where it took text out.
    int endAfter(bool undone) const;

private:
    // Makes the step's change (`undone`: its opposite); nothing when the document already shows it.
    void change(bool undone);

    QTextDocument& m_document;
    Change m_change;
    int m_position;
    QString m_text;
    // How much of the document the text takes.
    int m_length = 0;
    quint64 m_edit;
    Place m_place;
    Observer m_observer;
    // Whether the document shows the step's change. Not yet when it is put into the history.
    bool m_isApplied = false;
};

// A line too long to lay out at once (a paste of megabytes without a line break: the text
// layout of one paragraph takes the whole paragraph again at every change in it) is kept in the
// document as paragraphs of bounded length, each after the first marked as going on with the
// line before (`continuesLineProperty`). The text the editor gives back joins them again; on the
// screen such a break looks as a line wrapped there. The mark is on the paragraph break itself
// (the character format of the break before a paragraph, its block character format), which
// goes and comes back with the break whatever is deleted, typed or undone around it: a block
// format stays with a paragraph, and a deletion from the start of a paragraph into the next one
// leaves the later one's format.
inline constexpr int continuesLineProperty = QTextFormat::UserProperty + 2;
// Such a break in a text given to `insertDocumentText` (and kept in a step): the paragraph
// separator, which a text coming from outside never holds by then (its paragraph separators,
// carriage returns and CR LF pairs are line feeds first: `withLineFeeds`).
inline constexpr QChar softLineBreak = QChar::ParagraphSeparator;
// The layout cost (`Text::layoutCost`) after which a line goes on in a paragraph of its own:
// a few milliseconds of layout for each change in it.
inline constexpr qsizetype softLineCost = 2'000;

// Whether `block` goes on with the line of the paragraph before it.
bool continuesLine(const QTextBlock& block);
// `text` with every paragraph separator, carriage return and CR LF pair as one line feed.
QString withLineFeeds(QString text);
// `text` with a `softLineBreak` wherever one of its lines would cost more than `softLineCost` to
// lay out: after the last white space within the second half of the allowed part when there is
// one, else where the cost runs out (never inside a surrogate pair). `lineCost` is the cost of
// the line the text goes on (before its first line feed); on return, that of the line it ends in.
QString withSoftLineBreaks(QStringView text, qsizetype& lineCost);
// Inserts `text` (with its line feeds and soft breaks) at `cursor`, which ends after it: a line
// feed starts a paragraph of its own, a soft break one that continues the line.
void insertDocumentText(QTextCursor& cursor, QStringView text);

// Where the next piece of `rest` ends: as much as a layout cost of `cost` allows (see
// `Text::layoutCost`), after its last line break when it has one in its second half, never
// between a carriage return and its line feed; at least one character (or surrogate pair).
qsizetype textPieceLength(QStringView rest, qsizetype cost);

}  // namespace tanvo
