#include "views/shared/TextEntry.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QTextDocument>

#include <utility>

namespace tanvo {

namespace {

// Gives the focus to the control after (or before) `from` in the focus chain, as Tab does.
void moveFocusOn(QQuickItem* from, bool forward)
{
    QQuickItem* next = from->nextItemInFocusChain(forward);
    if (next && next != from)
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Ctrl+Tab and Ctrl+Shift+Tab (which arrives as Backtab) with the focus in a text area.
class LeavingKeys : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->inherits("QQuickTextEdit"))
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool isTab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        auto* field = static_cast<QQuickItem*>(watched);
        if (!isTab || others != Qt::ControlModifier || !field->window() || field->window()->activeFocusItem() != field)
            return false;
        moveFocusOn(field, key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        event->accept();
        return true;
    }
};

}  // namespace

void TextEntry::installLeavingKeys()
{
    static LeavingKeys* filter = nullptr;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new LeavingKeys(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

TextEntry::TextEntry(QObject* parent) : QObject(parent), m_item(qobject_cast<QQuickItem*>(parent))
{
    attach();
}

void TextEntry::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged();
}

bool TextEntry::isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

void TextEntry::attach()
{
    if (!m_item)
        return;
    m_item->installEventFilter(this);
    connect(m_item, &QQuickItem::activeFocusChanged, this, [this] { m_isWholeMended = false; });
    auto* quickDocument = m_item->property("textDocument").value<QQuickTextDocument*>();
    m_document = quickDocument ? quickDocument->textDocument() : nullptr;
    if (!m_document)
        return;
    m_end = QTextCursor(m_document);
    m_end.movePosition(QTextCursor::End);
    connect(m_document, &QTextDocument::contentsChange, this, &TextEntry::noteChange);
    // A document edited inside its own change report loses track of the edit, so the mending
    // waits for the moved cursors it reports next, still before the text is announced.
    connect(m_document, &QTextDocument::cursorPositionChanged, this, &TextEntry::mendPending);
    connect(m_document, &QTextDocument::contentsChanged, this, &TextEntry::mendPending);
}

void TextEntry::noteChange(int position, int, int added)
{
    if (m_mode == Free || m_isMending || added <= 0 || !m_item || !m_item->hasActiveFocus())
        return;
    // The first edit since the field took the focus looks at the whole text, so that one given
    // from outside with a tab (a title stored so before) is written back mended; so do two edits
    // before one mending (not seen).
    const bool whole = m_pending || !std::exchange(m_isWholeMended, true);
    m_pending = whole ? std::pair(0, m_document->characterCount()) : std::pair(position, position + added);
    if (m_isDeliveringReturn && m_typedBreakAt < 0)
        m_typedBreakAt = position;
}

void TextEntry::mendPending()
{
    if (!m_pending || m_isMending || !m_document)
        return;
    const auto [from, to] = *std::exchange(m_pending, std::nullopt);
    // The last character is the document's own end of text, never part of an edit.
    int end = std::min(to, m_document->characterCount() - 1);
    const bool oneLine = m_mode == OneLine;
    struct Run {
        int start;
        int length;
        bool hasTab;
    };
    QList<Run> runs;
    // A long span (the whole text) is read at once; a keystroke's few characters one by one.
    const int start = std::max(0, from);
    const QString whole = end - start > 256 ? m_document->toRawText() : QString();
    if (!whole.isEmpty())
        end = std::min(end, int(whole.size()));
    for (int position = start; position < end; ++position) {
        const QChar c = whole.isEmpty() ? m_document->characterAt(position) : whole.at(position);
        const bool isTab = c == u'\t';
        if (!isTab && !(oneLine && isLineBreak(c)))
            continue;
        if (!runs.isEmpty() && runs.last().start + runs.last().length == position) {
            ++runs.last().length;
            runs.last().hasTab |= isTab;
        } else {
            runs.append({position, 1, isTab});
        }
    }
    if (runs.isEmpty())
        return;
    const QScopedValueRollback<bool> mending(m_isMending, true);
    QTextCursor cursor(m_document);
    // One step of the undo history with the edit that brought the characters in.
    cursor.joinPreviousEditBlock();
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        cursor.setPosition(run->start);
        cursor.setPosition(run->start + run->length, QTextCursor::KeepAnchor);
        const bool isTyped = m_isDeliveringReturn && !run->hasTab && run->start <= m_typedBreakAt
                             && m_typedBreakAt < run->start + run->length;
        if (isTyped) {
            // The key typed a line break over the selection: the selected text comes back.
            cursor.insertText(std::exchange(m_selectionBeforeReturn, QString()));
            m_droppedTypedBreak = true;
        } else {
            cursor.insertText(QStringLiteral(" "));
        }
    }
    cursor.endEditBlock();
    m_end.movePosition(QTextCursor::End);
}

void TextEntry::moveFocus(bool forward)
{
    moveFocusOn(m_item, forward);
}

bool TextEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_item || m_mode == Free || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && others == Qt::NoModifier) {
        moveFocus(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        event->accept();
        return true;
    }
    if (m_mode == OneLine && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_isDeliveringReturn) {
        // Delivered here, to the field's key handlers and then the field, so that a line break
        // the field types for it is known to be typed: it is dropped, and the key, which the
        // field did not use, goes on to the controls around it.
        m_droppedTypedBreak = false;
        m_typedBreakAt = -1;
        m_selectionBeforeReturn = m_item->property("selectedText").toString();
        const int selectionStart = m_item->property("selectionStart").toInt();
        const int selectionEnd = m_item->property("selectionEnd").toInt();
        {
            const QScopedValueRollback<bool> delivering(m_isDeliveringReturn, true);
            QCoreApplication::sendEvent(watched, event);
        }
        m_selectionBeforeReturn.clear();
        if (std::exchange(m_droppedTypedBreak, false)) {
            event->ignore();
            if (selectionStart != selectionEnd)
                QMetaObject::invokeMethod(m_item, "select", Q_ARG(int, selectionStart), Q_ARG(int, selectionEnd));
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tanvo
