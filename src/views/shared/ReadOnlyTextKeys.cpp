/*
 * Filters the application's events for shortcut offers to read-only text edits, and sorts their
 * keys in two. Keys the text uses pass through untouched; the others are marked ignored and
 * withheld from it. Other events and other items are left alone.
 */
#include "views/shared/ReadOnlyTextKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>

#include <array>

namespace tanvo {

namespace {

// The keys a read-only text acts on itself.
bool textsOwnKey(const QKeyEvent& key, bool selectableByKeys)
{
    if (key.matches(QKeySequence::Copy) || key.matches(QKeySequence::SelectAll))
        return true;
    // A text not selectable by keys has no use for the movement keys, so those are declined too.
    if (!selectableByKeys)
        return false;
    static constexpr std::array moves{
        QKeySequence::MoveToNextChar,      QKeySequence::MoveToPreviousChar,  QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,  QKeySequence::MoveToNextLine,      QKeySequence::MoveToPreviousLine,
        QKeySequence::MoveToStartOfLine,   QKeySequence::MoveToEndOfLine,     QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextChar,      QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord,      QKeySequence::SelectPreviousWord,  QKeySequence::SelectNextLine,
        QKeySequence::SelectPreviousLine,  QKeySequence::SelectStartOfLine,   QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
    };
    for (const QKeySequence::StandardKey move : moves) {
        if (key.matches(move))
            return true;
    }
    return false;
}

}  // namespace

void ReadOnlyTextKeys::install()
{
    static ReadOnlyTextKeys* filter = nullptr;
    // Without an application nothing is stored, so a later call can still install the filter.
    if (filter || !QCoreApplication::instance())
        return;
    // The application is the parent and deletes the filter with itself.
    filter = new ReadOnlyTextKeys(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

bool ReadOnlyTextKeys::eventFilter(QObject* watched, QEvent* event)
{
    // The type comes first as the cheapest test, since the application's events all pass here. The
    // class is matched by name because QQuickTextEdit is not in Qt's public headers.
    if (event->type() != QEvent::ShortcutOverride || !watched->inherits("QQuickTextEdit")
        || !watched->property("readOnly").toBool())
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (textsOwnKey(key, watched->property("selectByKeyboard").toBool()))
        return false;
    // Declined and kept from the text, the offer goes on to the items around it and then to the
    // window's shortcuts.
    event->ignore();
    return true;
}

}  // namespace tanvo
