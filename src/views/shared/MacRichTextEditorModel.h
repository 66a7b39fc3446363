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
// out at once, a 400 KB note holds the main thread for seconds. While it does, `isLoading` is
// true and the editor takes no typing; a pasted text stays one step of undo.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <optional>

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
    // True while a long text goes into the document in pieces.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    // True until the first text set from outside is in whole, and while a text set from outside
    // goes in: the editor then writes nothing of its document back into its bound text (what
    // it holds is not that text yet).
    Q_PROPERTY(bool isReplacing READ isReplacing NOTIFY loadingChanged)

public:
    // Pixels of space added between the lines of the text.
    static constexpr int lineSpacing = 6;
    // How much text goes into the document in one turn of the event loop (layout cost, as
    // `Text::layoutCost` counts it): about 30 ms of text layout.
    static constexpr qsizetype pieceCost = 12'000;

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

    bool isLoading() const { return m_fill.has_value(); }
    bool isReplacing() const { return !m_holdsText || (m_fill && !m_fill->isPaste); }
    // Replaces the whole text (no step of undo), then selects `selectionStart` to `selectionEnd`
    // within the new text; a long text in pieces. Stops a text still going in.
    Q_INVOKABLE void setText(const QString& text, int selectionStart = 0, int selectionEnd = 0);
    // Pastes the clipboard's text in place of `selectionStart` to `selectionEnd` in pieces, as
    // one step of undo, when it is long; false (nothing done) when it is short enough for the
    // text view's own paste.
    Q_INVOKABLE bool pasteLongText(int selectionStart, int selectionEnd);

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

private:
    class Highlighter;
    struct Word {
        int start = -1;
        int end = -1;
        QString text;
    };

    QTextDocument* document() const;
    void attach();
    void onContentsChange(int position, int removed, int added);
    void keepLineSpacing(int from, int to);
    void refreshMatches();
    void selectMatch(int index);
    Word wordAt(int position) const;
    void setTypingWordEnd(int end);
    void detach();
    // Finds the marks again on the next turn of the event loop (once for many changes).
    void scheduleMarks();
    void updateMarks();
    // Puts the next piece of the text going in into the document.
    void fillStep();
    // How a piece goes into the undo history: not at all (a text set from outside), as a new
    // step that replaces the text up to `replacedEnd` (a paste's first piece), or joined to the
    // step before (the paste's other pieces).
    enum class PieceUndo { none, begin, join };
    // Inserts the next piece of `m_fill` at its position; true when the whole text is in.
    bool insertPiece(PieceUndo undo, int replacedEnd = -1);
    void endFill();

    // A long text going into the document.
    struct Fill {
        QString text;
        qsizetype offset = 0;  // how much of it is in
        int position = 0;      // where the next piece goes
        bool isPaste = false;
        // A text set from outside: the selection to restore once it is in.
        int selectionStart = 0;
        int selectionEnd = 0;
        // Whether `isLoading` turned true for it.
        bool isAnnounced = false;
    };
    std::optional<Fill> m_fill;
    // Whether a text set from outside went in whole.
    bool m_holdsText = false;
    QTimer m_fillTimer;
    // A text given before the document was.
    std::optional<QString> m_pendingText;

    SpellingService& m_spelling;
    QPointer<QQuickTextDocument> m_quickDocument;
    QPointer<QTextDocument> m_document;
    // A child of the document (which may go first); deleted with this model otherwise.
    QPointer<Highlighter> m_highlighter;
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
