/*
 * Makes, undoes and redoes single pieces of a long edit, and prepares the text for them. Line
 * breaks are first reduced to line feeds, overlong lines then get soft breaks, and
 * `insertDocumentText` turns both kinds of break into paragraphs. A step is put into the history
 * before its change is made; `undo` and `redo` both lead to `change`, where `m_isApplied` keeps a
 * change from being made twice.
 */
#include "views/shared/TextPieceStep.h"

#include "platform/Text.h"

#include <QTextCursor>

#include <algorithm>

namespace tanvo {

TextPieceStep::TextPieceStep(QTextDocument& document, Change change, int position, QString text, quint64 edit, Place place,
                             Observer observer)
    : m_document(document), m_change(change), m_position(position), m_text(std::move(text)), m_edit(edit), m_place(place),
      m_observer(std::move(observer))
{
    // A removal needs this length for its first run; an insertion replaces it with the measured
    // one.
    m_length = int(m_text.size());
}

bool TextPieceStep::apply(QTextDocument& document, TextPieceStep* step)
{
    if (!document.isUndoRedoEnabled()) {
        delete step;
        return false;
    }
    // The history takes the step as done before the document shows it: undone at once (which
    // changes nothing, the change not being made yet), then redone, it makes its change inside
    // the document's redo, where nothing else records it.
    document.appendUndoItem(step);
    document.undo();
    document.redo();
    return true;
}

bool TextPieceStep::applyInEditBlock(QTextDocument& document, TextPieceStep* step)
{
    if (!document.isUndoRedoEnabled()) {
        delete step;
        return false;
    }
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    document.appendUndoItem(step);
    cursor.endEditBlock();
    // Nothing is applied yet, so this undo leaves the text alone in `change`, and the redo after
    // it makes the change.
    document.undo();
    document.redo();
    return true;
}

void TextPieceStep::undo()
{
    change(true);
}

void TextPieceStep::redo()
{
    change(false);
}

int TextPieceStep::endAfter(bool undone) const
{
    const bool inserted = (m_change == Change::insertion) != undone;
    // Text is present after an insertion was done or a removal undone; in the other two cases the
    // caret stays at `m_position`.
    return inserted ? m_position + m_length : m_position;
}

void TextPieceStep::change(bool undone)
{
    // A new step has `m_isApplied` false: `change(true)` returns here, while `change(false)` goes
    // on.
    if (m_isApplied != undone)
        return;
    m_isApplied = !undone;
    const bool inserts = (m_change == Change::insertion) != undone;
    QTextCursor cursor(&m_document);
    // The character count includes the final paragraph separator, so the last position a cursor
    // can take is one less.
    const int end = m_document.characterCount() - 1;
    cursor.setPosition(std::clamp(m_position, 0, end));
    if (inserts) {
        insertDocumentText(cursor, m_text);
        // Measured in the document, so that the opposite change takes out what this one put in.
        m_length = cursor.position() - m_position;
    } else {
        cursor.setPosition(std::clamp(m_position + m_length, 0, end), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Called after the state and length are updated, so `endAfter` already gives the new caret
    // position.
    if (m_observer)
        m_observer(*this, undone);
}

bool continuesLine(const QTextBlock& block)
{
    return block.isValid() && block.charFormat().boolProperty(continuesLineProperty);
}

QString withLineFeeds(QString text)
{
    // Pairs go first: replacing lone carriage returns before them would make two line feeds of
    // each CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

QString withSoftLineBreaks(QStringView text, qsizetype& lineCost)
{
    QString marked;
    bool isMarked = false;
    qsizetype copied = 0;  // how much of `text` is in `marked`
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype lineFeed = text.indexOf(u'\n', at);
        const qsizetype lineEnd = lineFeed < 0 ? text.size() : lineFeed;
        while (at < lineEnd) {
            const QStringView rest = text.mid(at, lineEnd - at);
            // Only what the current line has left is allowed, including the cost brought in by the
            // caller through `lineCost`.
            const qsizetype fits = Text::startWithinLayoutCost(rest, std::max<qsizetype>(0, softLineCost - lineCost)).size();
            if (fits == rest.size()) {
                lineCost += Text::layoutCost(rest);
                break;
            }
            qsizetype length = fits;
            // Looks backwards for white space, which stays at the end of the earlier paragraph.
            // With 1,000 units fitting, indexes 999 down to 500 are tried; failing that, the cut
            // is at 1,000.
            for (qsizetype i = fits; i > fits / 2; --i) {
                if (rest.at(i - 1).isSpace()) {
                    length = i;
                    break;
                }
            }
            // One character costing more than a whole line still goes on one.
            if (length == 0 && lineCost == 0)
                length = rest.size() > 1 && rest.at(0).isHighSurrogate() && rest.at(1).isLowSurrogate() ? 2 : 1;
            if (!isMarked)
                marked.reserve(text.size() + text.size() / 1024 + 8);
            isMarked = true;
            marked.append(text.mid(copied, at + length - copied));
            marked.append(softLineBreak);
            copied = at + length;
            at += length;
            lineCost = 0;
        }
        at = lineEnd + 1;
        // Without a line feed the cost is kept, so that the next piece of text can go on with the
        // same line.
        if (lineFeed >= 0)
            lineCost = 0;
    }
    if (!isMarked)
        return text.toString();
    marked.append(text.mid(copied));
    return marked;
}

void insertDocumentText(QTextCursor& cursor, QStringView text)
{
    qsizetype at = 0;
    while (true) {
        // The characters and the line breaks put in carry no mark (at the start of an empty
        // paragraph that goes on with a line, the cursor would give them its mark).
        QTextCharFormat plain = cursor.charFormat();
        // Repeated on each pass, because `insertBlock` below leaves the cursor with the marked
        // format.
        plain.clearProperty(continuesLineProperty);
        cursor.setCharFormat(plain);
        const qsizetype softBreak = text.indexOf(softLineBreak, at);
        const QStringView part = text.mid(at, (softBreak < 0 ? text.size() : softBreak) - at);
        if (!part.isEmpty())
            cursor.insertText(part.toString());
        if (softBreak < 0)
            return;
        QTextCharFormat marked = plain;
        marked.setProperty(continuesLineProperty, true);
        cursor.insertBlock(cursor.blockFormat(), marked);
        at = softBreak + 1;
    }
}

qsizetype textPieceLength(QStringView rest, qsizetype cost)
{
    qsizetype length = Text::startWithinLayoutCost(rest, cost).size();
    // Guarantees progress for a caller that takes piece after piece; only an empty `rest` gives 0.
    if (length == 0 && !rest.isEmpty())
        length = std::min<qsizetype>(rest.size(), rest.at(0).isHighSurrogate() ? 2 : 1);
    if (length >= rest.size())
        return rest.size();
    // For a length of 10, a last line feed at index 5 ends the piece after 6 units; one at index 4
    // is passed over, which keeps pieces from getting too short.
    if (const qsizetype lineEnd = rest.first(length).lastIndexOf(u'\n'); lineEnd >= length / 2)
        return lineEnd + 1;
    // `rest.at(length)` exists here, since a piece reaching the end of `rest` has already
    // returned.
    if (rest.at(length - 1) == u'\r' && rest.at(length) == u'\n')
        ++length;
    return length;
}

}  // namespace tanvo
