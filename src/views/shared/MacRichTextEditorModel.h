#pragma once

// The writing surface's own logic, over the text document of its text area: the open line
// spacing (6 pixels between lines, kept on every paragraph however the text arrives), the
// spelling (where misspelt words are to be underlined in red, suggestions and "Add to
// Dictionary" for the word under the pointer) and the find bar (matches of the searched text, case-insensitive, with the
// current one, next and previous wrapping around). The QML editor binds to it and selects what
// it names.
//
// A long text (a note of tens of thousands of words) goes into the document a piece a turn of
// the event loop, whether it is set from outside (`setText`) or pasted (`pasteLongText`): laid
// out at once, a 400 KB note holds the main thread for seconds. A long edit the user makes (a
// paste, a long selection typed over, cut or deleted) is kept in the undo history as steps of a
// piece each (`TextPieceStep`); the editor undoes and redoes such an edit whole, as one step,
// a piece a turn (`undo`, `redo`). While a text goes in or an edit is undone or redone,
// `isLoading` is true and the editor takes no typing.
//
// A line longer than a few thousand characters is kept in the document as several paragraphs
// (see `continuesLineProperty`): a paste of megabytes on one line was laid out whole again at
// every piece. The model gives the text back as written (`text`), and Backspace, Delete,
// Return, copy, cut and the find bar treat those breaks as no characters of it.
//
// The text area draws only the lines about its visible part while its text is long (its own
// `setText` would ask for that; the text goes in here by other ways): drawn whole, each piece
// and each change of the selection took as long again as its layout.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QStringList>
#include <QTextBlock>
#include <QTimer>
#include <QVariantList>

#include <optional>

#include "views/shared/TextPieceStep.h"

class QTextDocument;

namespace tanvo {

class SpellingService;

class MacRichTextEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    // The caret, so that the word being typed is not marked before it is finished.
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY cursorPositionChanged)
    Q_PROPERTY(bool isFindBarShown READ isFindBarShown NOTIFY findBarShownChanged)
    Q_PROPERTY(QString findText READ findText WRITE setFindText NOTIFY findTextChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY matchesChanged)
    // The match selected last (0-based), or -1.
    Q_PROPERTY(int currentMatch READ currentMatch NOTIFY matchesChanged)
    // "2 of 5", "5 matches", "Not found", or nothing while the search is empty.
    Q_PROPERTY(QString matchLabel READ matchLabel NOTIFY matchesChanged)
    Q_PROPERTY(bool hasMatches READ hasMatches NOTIFY matchesChanged)
    // Where the misspelt words are marked: one rectangle (x, y, width, height) per word and line,
    // in the document's coordinates (from the text's top-left corner, inside the insets), for
    // the lines about the visible part of the text.
    Q_PROPERTY(QVariantList misspeltMarks READ misspeltMarks NOTIFY misspeltMarksChanged)
    // The visible part of the text, in the document's coordinates.
    Q_PROPERTY(qreal viewportTop READ viewportTop WRITE setViewportTop NOTIFY viewportChanged)
    Q_PROPERTY(qreal viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportChanged)
    // The word of the context menu (see `prepareContextMenu`).
    Q_PROPERTY(QString menuWord READ menuWord NOTIFY contextMenuChanged)
    Q_PROPERTY(bool menuWordIsMisspelt READ menuWordIsMisspelt NOTIFY contextMenuChanged)
    Q_PROPERTY(QStringList menuSuggestions READ menuSuggestions NOTIFY contextMenuChanged)
    Q_PROPERTY(int menuWordStart READ menuWordStart NOTIFY contextMenuChanged)
    Q_PROPERTY(int menuWordEnd READ menuWordEnd NOTIFY contextMenuChanged)
    // True while a long text goes into the document in pieces, and while a long edit is undone
    // or redone.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    // True until the first text set from outside is in whole, and while a text set from outside
    // goes in: the editor then writes nothing of its document back into its bound text (what
    // it holds is not that text yet).
    Q_PROPERTY(bool isReplacing READ isReplacing NOTIFY loadingChanged)

public:
    // Pixels of space added between the lines of the text.
    static constexpr int lineSpacing = 6;
    // A text of more layout (as `Text::layoutCost` counts it) goes in in pieces and its edits are
    // long ones; about 30 ms of text layout. A piece is sized after how fast the last ones went
    // in (a busy machine takes smaller ones), to take `pieceTimeMs`, between `smallestPieceCost`
    // and `largestPieceCost`; the first after this much in 30 ms.
    static constexpr qsizetype pieceCost = 12'000;
    static constexpr qsizetype smallestPieceCost = 2'000;
    static constexpr qsizetype largestPieceCost = 24'000;
    // How long a piece is meant to take to go in, in milliseconds.
    static constexpr double pieceTimeMs = 15;
    // Above this many characters the text area draws only about its visible part.
    static constexpr int longTextLength = 10'000;
    // How long a turn of undoing or redoing a long edit goes on, in milliseconds.
    static constexpr int stepTurnMs = 10;
    // How long a turn of marking the paragraphs again after the dictionary changed goes on.
    static constexpr int rehighlightTurnMs = 8;

    explicit MacRichTextEditorModel(QObject* parent = nullptr);
    // With another spelling service than the application's (tests).
    explicit MacRichTextEditorModel(SpellingService& spelling, QObject* parent = nullptr);
    ~MacRichTextEditorModel() override;

    QQuickTextDocument* textDocument() const { return m_quickDocument; }
    void setTextDocument(QQuickTextDocument* document);
    int cursorPosition() const { return m_cursorPosition; }
    void setCursorPosition(int position);

    bool isFindBarShown() const { return m_isFindBarShown; }
    QString findText() const { return m_findText; }
    void setFindText(const QString& text);
    int matchCount() const { return int(m_matches.size()); }
    int currentMatch() const { return m_currentMatch; }
    QString matchLabel() const;
    bool hasMatches() const { return !m_matches.isEmpty(); }

    // Opens the find bar (the editor then focuses its field).
    Q_INVOKABLE void showFindBar();
    Q_INVOKABLE void closeFindBar();
    // Selects the first match that starts at or after `position` (the next one after the
    // selection when given its end), wrapping to the first; nothing without matches.
    Q_INVOKABLE void findNext(int position);
    // Selects the last match that starts before `position`, wrapping to the last.
    Q_INVOKABLE void findPrevious(int position);

    QVariantList misspeltMarks() const { return m_marks; }
    qreal viewportTop() const { return m_viewportTop; }
    void setViewportTop(qreal top);
    qreal viewportHeight() const { return m_viewportHeight; }
    void setViewportHeight(qreal height);

    QString menuWord() const { return m_menuWord; }
    bool menuWordIsMisspelt() const { return m_menuWordIsMisspelt; }
    QStringList menuSuggestions() const { return m_menuSuggestions; }
    int menuWordStart() const { return m_menuWordStart; }
    int menuWordEnd() const { return m_menuWordEnd; }
    // Finds the word at `position` for the context menu, with its suggestions when misspelt.
    // True when the position is on a misspelt word.
    Q_INVOKABLE bool prepareContextMenu(int position);
    // Puts `replacement` in place of the menu's word, as one step of undo. Nothing when the
    // text there has changed since the menu opened.
    Q_INVOKABLE void replaceMenuWord(const QString& replacement);
    // Adds the menu's word to the user's dictionary.
    Q_INVOKABLE void addMenuWordToDictionary();

    bool isLoading() const { return m_fill.has_value() || m_stepping.has_value(); }
    bool isReplacing() const { return !m_holdsText || (m_fill && !m_fill->isPaste) || m_isQuiet; }
    // The text as written: the document's, less the breaks of the paragraphs a long line is kept
    // in (see `continuesLineProperty`), every other paragraph break a line feed. What the editor
    // writes back into its bound text.
    Q_INVOKABLE QString text() const;
    // Replaces the whole text (no step of undo), then selects `selectionStart` to `selectionEnd`
    // within the new text; a long text in pieces. Stops a text still going in.
    Q_INVOKABLE void setText(const QString& text, int selectionStart = 0, int selectionEnd = 0);
    // Pastes the clipboard's text in place of `selectionStart` to `selectionEnd`, as one long
    // edit, when it or the selection is long (the text goes in a piece a turn); false (nothing
    // done) when both are short enough for the text view's own paste.
    Q_INVOKABLE bool pasteLongText(int selectionStart, int selectionEnd);
    // Cuts a long selection as one long edit; false (nothing done) when it is short enough for the
    // text view's own cut.
    Q_INVOKABLE bool cutLongSelection(int selectionStart, int selectionEnd);
    // Copies a selection across the paragraphs of a long line as the text it holds; false
    // (nothing done) for one the text view's own copy gives as it is.
    Q_INVOKABLE bool copySelection(int selectionStart, int selectionEnd);
    // A key pressed in the text area, before the text area takes it (`key` and `modifiers` as
    // Qt names them, `text` what the key types): undo and redo (see `undo`), and a key that
    // types over, deletes or cuts a long selection (a long edit). True when taken here.
    Q_INVOKABLE bool takeKey(int key, int modifiers, const QString& text, int selectionStart, int selectionEnd);
    // Undoes (redoes) the last step of undo (the next one undone); a long edit whole, a piece a
    // turn, the caret then at the end of its last change. Nothing while a text goes in.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();

    // Whether the word covering `position` is underlined as misspelt now (tests and the menu).
    Q_INVOKABLE bool isMisspeltAt(int position) const;

signals:
    void textDocumentChanged();
    void cursorPositionChanged();
    void findBarShownChanged();
    void findTextChanged();
    void matchesChanged();
    void contextMenuChanged();
    void misspeltMarksChanged();
    void viewportChanged();
    void loadingChanged();
    // The editor selects this range (a match found).
    void selectRequested(int start, int end);
    // Changes made without the text area writing its text back (`isReplacing`) are over: the
    // editor writes it back now.
    void textSettled();

private:
    class Highlighter;
    enum class Direction { undo, redo };
    // What the last step of a long edit that was undone or redone left.
    struct PassedStep {
        quint64 edit = 0;
        bool endsEdit = false;
        int caret = 0;
    };
    struct Word {
        int start = -1;
        int end = -1;
        QString text;
    };

    QTextDocument* document() const;
    void attach();
    void onContentsChange(int position, int removed, int added);
    void keepLineSpacing(int from, int to);
    void observeViewportWhenLong();
    void refreshMatches();
    void selectMatch(int index);
    Word wordAt(int position) const;
    void setTypingWordEnd(int end);
    void detach();
    // Stops listening to the document (before a highlighter leaves it).
    void stopListening();
    // Marks the misspelt words of the paragraphs again from `m_rehighlightNext` on, for
    // `rehighlightTurnMs`, then on the next turn: the dictionary came or took a word, and all at
    // once a note of 48,000 words held the window for half a second.
    void rehighlightStep();
    // Finds the marks again on the next turn of the event loop (once for many changes).
    void scheduleMarks();
    void updateMarks();
    // Puts the next piece of the text going in into the document.
    void fillStep();
    // How a piece goes into the undo history: not at all (a text set from outside), as a new
    // step that replaces the text up to `replacedEnd` (a paste's first piece), or joined to the
    // step before (the paste's other pieces).
    // Inserts the next piece of `m_fill` at its position (a paste's as a step of its edit); true
    // when the whole text is in.
    bool insertPiece();
    void endFill();
    // The text from `start` to `end` as the document holds it: line breaks as line feeds, the
    // breaks of a long line's paragraphs as `softLineBreak` (one position each, as a step keeps it).
    QString documentText(int start, int end) const;
    // The same as written (`text`): no breaks of a long line's paragraphs.
    QString textBetween(int start, int end) const;
    // `text`, with where its long lines' paragraph breaks stand (before the character at each
    // offset).
    QString text(QList<qsizetype>& softBreaks) const;
    // The document's position of `offset` in that text; an end's stays before a break at it.
    static int documentPosition(const QList<qsizetype>& softBreaks, qsizetype offset, bool isEnd);
    // Whether `block` goes on with the line before it (a paragraph the user started in a long
    // line's paragraph does not, though marked until the next turn: `markTypedLineStarts`).
    bool isSoftStart(const QTextBlock& block) const;
    // Backspace (Delete) with the caret at a long line's paragraph break: the character before
    // (after) the break goes, as in the text as written. False away from such a break.
    bool deleteAcrossLineParagraphs(int position, bool backward);
    // Return in a long line's paragraph: the new paragraph begins a line. False elsewhere.
    bool startLineInLongLine(int position);
    // Takes the mark of going on with the line off the paragraphs the user started.
    void markTypedLineStarts();
    // Whether `text` takes more than one piece to put back.
    static bool isLong(QStringView text);
    // The size of the next piece, after the measured speed of the last ones.
    qsizetype nextPieceCost() const;
    // Notes how long a piece of layout cost `cost` took to go in.
    void notePieceTime(qsizetype cost, qint64 nanoseconds);
    // Takes `text` (at `start`) out of the document as steps of a piece each of a new long edit,
    // from its end, then (when given) puts `typed` in its place, joined with its first piece into
    // one step of undo. `isFirst`/`isLast`: whether these steps open and close their edit.
    void removeInPieces(int start, const QString& text, quint64 edit, bool isFirst, bool isLast, const QString& typed = {});
    // Replaces the long selection `start` to `end` by `typed` as one long edit; false when the
    // selection is not long.
    bool replaceLongSelection(int start, int end, const QString& typed);
    TextPieceStep::Observer stepObserver();
    // Takes the first step of an undo (redo): as the text area would, unless it belongs to a long
    // edit, which then goes on a piece a turn.
    void beginSteps(Direction direction);
    // Takes the steps of the long edit being undone or redone for this turn.
    void stepOn();
    // One step of the document's history; what it passed of a long edit.
    std::optional<PassedStep> takeStep(Direction direction, bool asTheTextAreaDoes);
    void endSteps();

    // A long text going into the document.
    struct Fill {
        QString text;
        qsizetype offset = 0;  // how much of it is in
        int position = 0;      // where the next piece goes
        bool isPaste = false;
        // A paste: its long edit, and whether its pieces' steps open it (no selection was
        // taken out before them).
        quint64 edit = 0;
        bool opensEdit = true;
        // A text set from outside: the selection to restore once it is in.
        int selectionStart = 0;
        int selectionEnd = 0;
        // Whether `isLoading` turned true for it.
        bool isAnnounced = false;
        // The layout cost of the line the next piece goes on, so far.
        qsizetype lineCost = 0;
    };
    std::optional<Fill> m_fill;
    // Whether a text set from outside went in whole.
    bool m_holdsText = false;
    QTimer m_fillTimer;
    // A long edit being undone or redone, a piece a turn.
    struct Stepping {
        quint64 edit = 0;
        Direction direction = Direction::undo;
        int caret = 0;
    };
    std::optional<Stepping> m_stepping;
    QTimer m_stepTimer;
    // The last step of a long edit that the document undid or redid.
    std::optional<PassedStep> m_passedStep;
    quint64 m_lastEdit = 0;
    // The measured speed of the pieces going in: layout cost per millisecond.
    double m_costPerMs = double(pieceCost) / 30;
    // Changes are being made without the text area writing its text back.
    bool m_isQuiet = false;
    // A text given before the document was.
    std::optional<QString> m_pendingText;
    // Paragraphs the user started inside a long line's paragraph, marked as going on with it
    // until the next turn.
    QList<QTextBlock> m_typedLineStarts;

    SpellingService& m_spelling;
    QPointer<QQuickTextDocument> m_quickDocument;
    QPointer<QTextDocument> m_document;
    // A child of the document (which may go first); deleted with this model otherwise.
    QPointer<Highlighter> m_highlighter;
    QTimer m_rehighlightTimer;
    int m_rehighlightNext = -1;  // the paragraph marked again next (-1: none)
    int m_cursorPosition = 0;
    // The end of the word being typed, left unmarked until the caret leaves it (-1: none).
    int m_typingWordEnd = -1;
    bool m_isFormatting = false;
    // A piece of a text set or pasted is going in: no word of it is being typed.
    bool m_isInserting = false;
    QVariantList m_marks;
    bool m_marksScheduled = false;
    qreal m_viewportTop = 0;
    qreal m_viewportHeight = 0;
    // The part of the text the marks were found for.
    qreal m_marksTop = 0;
    qreal m_marksBottom = -1;

    bool m_isFindBarShown = false;
    QString m_findText;
    // Start and end of every match, in order.
    QList<std::pair<int, int>> m_matches;
    int m_currentMatch = -1;

    QString m_menuWord;
    bool m_menuWordIsMisspelt = false;
    QStringList m_menuSuggestions;
    int m_menuWordStart = -1;
    int m_menuWordEnd = -1;
};

}  // namespace tanvo
