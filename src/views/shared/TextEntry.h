#pragma once

// How a wrapping plain-text field (a TextArea) takes Tab and the characters that break a line,
// for the fields whose text is a single line or a question rather than a document:
//
//   TextArea { TextEntry.mode: TextEntry.OneLine }
//
// - `Lines` (a question to the model, which may run over several lines): Tab and Shift+Tab move
//   the focus to the next and the previous control (the field's nextItemInFocusChain), as they
//   do from a one-line field, instead of typing a tab; a tab that still gets in (pasted, from an
//   input method) becomes a space. Line breaks stay.
// - `OneLine` (a title, a decision, a task): as `Lines`, and no line break stays either. A Return
//   or Enter that the field's own key handlers leave adds nothing and goes on to the controls
//   around the field; in pasted text every run of line breaks and tabs becomes one space.
// - `Free` (the default): the TextArea as Qt Quick makes it (the multi-line editors), where Tab
//   types a tab.
//
// In every text area, whatever its mode, Ctrl+Tab and Ctrl+Shift+Tab move the focus to the next
// and the previous control, as the desktop's editors do, so that a keyboard user can always leave
// a multi-line editor (`installLeavingKeys`, once for the application).
//
// The text is mended inside the edit that brought the characters in, before the field reports
// its new text, so what is bound to the field (the stored title) never holds a tab or a line
// break, not even for a moment; undo takes back the edit and its mending in one step. Only edits
// made while the field has the focus are mended: a text given to the field from outside (a
// stored value shown) shows as it is, and the user's first edit in it mends it whole. Main
// thread.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTextCursor>

#include <optional>

class QQuickItem;
class QTextDocument;

namespace tanvo {

class TextEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(TextEntry)
    QML_UNCREATABLE("TextEntry is an attached property of text areas")

    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)

public:
    enum Mode { Free, Lines, OneLine };
    Q_ENUM(Mode)

    explicit TextEntry(QObject* parent = nullptr);

    static TextEntry* qmlAttachedProperties(QObject* object) { return new TextEntry(object); }

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // Ctrl+Tab and Ctrl+Shift+Tab leave the focused text area, in every window of the
    // application; once per process.
    static void installLeavingKeys();

    // Whether `c` ends a line: a paragraph or line separator, a line feed, a carriage return, a
    // vertical tab, a form feed or a next-line character.
    static bool isLineBreak(QChar c);

signals:
    void modeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void noteChange(int position, int removed, int added);
    void mendPending();
    void moveFocus(bool forward);

    QPointer<QQuickItem> m_item;
    QPointer<QTextDocument> m_document;
    // Kept at the end of the text: every insertion moves it, so the document reports a moved
    // cursor for each edit, after the change is made and before the new text is announced; the
    // mending runs then.
    QTextCursor m_end;
    Mode m_mode = Free;
    // The span [first, second) that edits brought in since the last mending.
    std::optional<std::pair<int, int>> m_pending;
    bool m_isMending = false;
    // The whole text was looked at since the field took the focus.
    bool m_isWholeMended = false;
    // A Return or Enter is being delivered to the field: a line break it types is dropped (and
    // noted in `m_droppedTypedBreak`) rather than turned into a space.
    bool m_isDeliveringReturn = false;
    bool m_droppedTypedBreak = false;
    // Where the key's edit began, while a Return or Enter is being delivered; -1 before it.
    int m_typedBreakAt = -1;
    // The text selected when the Return came, which the line break it types replaces.
    QString m_selectionBeforeReturn;
};

}  // namespace tanvo
