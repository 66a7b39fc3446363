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
    // As the document holds it: every line break one paragraph break.
    m_text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text.replace(u'\r', u'\n');
    m_text.replace(QChar::ParagraphSeparator, u'\n');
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
    return inserted ? m_position + m_length : m_position;
}

void TextPieceStep::change(bool undone)
{
    if (m_isApplied != undone)
        return;
    m_isApplied = !undone;
    const bool inserts = (m_change == Change::insertion) != undone;
    QTextCursor cursor(&m_document);
    const int end = m_document.characterCount() - 1;
    cursor.setPosition(std::clamp(m_position, 0, end));
    if (inserts) {
        cursor.insertText(m_text);
        m_length = cursor.position() - m_position;
    } else {
        cursor.setPosition(std::clamp(m_position + m_length, 0, end), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (m_observer)
        m_observer(*this, undone);
}

qsizetype textPieceLength(QStringView rest, qsizetype cost)
{
    qsizetype length = Text::startWithinLayoutCost(rest, cost).size();
    if (length == 0 && !rest.isEmpty())
        length = std::min<qsizetype>(rest.size(), rest.at(0).isHighSurrogate() ? 2 : 1);
    if (length >= rest.size())
        return rest.size();
    if (const qsizetype lineEnd = rest.first(length).lastIndexOf(u'\n'); lineEnd >= length / 2)
        return lineEnd + 1;
    if (rest.at(length - 1) == u'\r' && rest.at(length) == u'\n')
        ++length;
    return length;
}

}  // namespace tanvo
