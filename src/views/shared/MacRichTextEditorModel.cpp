#include "views/shared/MacRichTextEditorModel.h"

#include "views/shared/SpellingService.h"

#include "platform/Text.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickItem>
#include <QScopedValueRollback>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace tanvo {

namespace {

struct WordRange {
    int start;
    int length;
};

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019';
}

// Addresses are no words to check: a run of text without spaces that holds "://" or "@" or
// begins "www." (a link, an e-mail address).
bool isInsideAddress(QStringView text, int start, int end)
{
    int from = start;
    while (from > 0 && !text.at(from - 1).isSpace())
        --from;
    int to = end;
    while (to < text.size() && !text.at(to).isSpace())
        ++to;
    const QStringView run = text.mid(from, to - from);
    return run.contains(u"://") || run.contains(u'@') || run.startsWith(u"www.", Qt::CaseInsensitive);
}

// The words of `text` worth checking: runs of letters (with their inner apostrophes) of two or
// more characters, holding no digit and standing outside addresses.
QList<WordRange> checkableWords(QStringView text)
{
    QList<WordRange> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.data(), int(text.size()));
    int start = -1;
    finder.toStart();
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary()) {
        const int position = int(at);
        const QTextBoundaryFinder::BoundaryReasons reasons = finder.boundaryReasons();
        if (reasons & QTextBoundaryFinder::EndOfItem && start >= 0) {
            int from = start;
            int to = position;
            while (from < to && isApostrophe(text.at(from)))
                ++from;
            while (to > from && isApostrophe(text.at(to - 1)))
                --to;
            const QStringView word = text.mid(from, to - from);
            const bool hasLetter = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
            const bool hasDigit = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
            if (word.size() >= 2 && hasLetter && !hasDigit && !isInsideAddress(text, from, to))
                words.append({from, int(word.size())});
            start = -1;
        }
        if (reasons & QTextBoundaryFinder::StartOfItem)
            start = position;
    }
    return words;
}

}  // namespace

// The mark the highlighter gives a misspelt word in its paragraph's layout. It changes nothing
// the text view draws (which would underline in the text's own colour); the editor draws the
// red underline where `misspeltMarks` says.
constexpr int misspeltProperty = QTextFormat::UserProperty + 1;

// Marks the misspelt words of each paragraph as the text document lays it out.
class MacRichTextEditorModel::Highlighter : public QSyntaxHighlighter {
public:
    Highlighter(MacRichTextEditorModel& model, QTextDocument* document) : QSyntaxHighlighter(document), m_model(&model)
    {
        m_misspelt.setProperty(misspeltProperty, true);
    }

    // The model is going: from now on the highlighter marks nothing.
    void release() { m_model = nullptr; }

protected:
    void highlightBlock(const QString& text) override
    {
        if (!m_model || !m_model->m_spelling.isReady())
            return;
        const int blockStart = currentBlock().position();
        for (const WordRange& word : checkableWords(text)) {
            // The word still being typed is left alone until the caret moves on.
            if (blockStart + word.start + word.length == m_model->m_typingWordEnd)
                continue;
            if (m_model->m_spelling.isMisspelt(QStringView(text).mid(word.start, word.length)))
                setFormat(word.start, word.length, m_misspelt);
        }
        m_model->scheduleMarks();
    }

private:
    MacRichTextEditorModel* m_model;
    QTextCharFormat m_misspelt;
};

MacRichTextEditorModel::MacRichTextEditorModel(QObject* parent) : MacRichTextEditorModel(SpellingService::shared(), parent) {}

MacRichTextEditorModel::MacRichTextEditorModel(SpellingService& spelling, QObject* parent) : QObject(parent), m_spelling(spelling)
{
    m_fillTimer.setSingleShot(true);
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, &MacRichTextEditorModel::fillStep);
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &MacRichTextEditorModel::stepOn);
    m_rehighlightTimer.setSingleShot(true);
    m_rehighlightTimer.setInterval(0);
    connect(&m_rehighlightTimer, &QTimer::timeout, this, &MacRichTextEditorModel::rehighlightStep);
    connect(&m_spelling, &SpellingService::dictionaryChanged, this, [this] {
        m_rehighlightNext = 0;
        rehighlightStep();
    });
    m_spelling.load();
}

MacRichTextEditorModel::~MacRichTextEditorModel()
{
    // The editor is going, and its text area's document with it. A highlighter leaving its
    // document takes the marks off every paragraph, and the whole text is laid out once more
    // (a fifth of a second for a note of 50,000 words) just before the document goes: it stays
    // with the document instead, marking nothing, and goes with it, or on the next turn should
    // the document stay.
    stopListening();
    if (Highlighter* highlighter = std::exchange(m_highlighter, nullptr)) {
        highlighter->release();
        highlighter->deleteLater();
    }
}

void MacRichTextEditorModel::rehighlightStep()
{
    m_rehighlightTimer.stop();
    if (!m_highlighter || !m_document || m_rehighlightNext < 0) {
        m_rehighlightNext = -1;
        return;
    }
    QElapsedTimer clock;
    clock.start();
    for (QTextBlock block = m_document->findBlockByNumber(m_rehighlightNext); block.isValid(); block = block.next()) {
        m_highlighter->rehighlightBlock(block);
        m_rehighlightNext = block.blockNumber() + 1;
        if (clock.elapsed() >= rehighlightTurnMs && block.next().isValid()) {
            m_rehighlightTimer.start();
            return;
        }
    }
    m_rehighlightNext = -1;
}

void MacRichTextEditorModel::stopListening()
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    if (QAbstractTextDocumentLayout* layout = m_document ? m_document->documentLayout() : nullptr)
        disconnect(layout, nullptr, this, nullptr);
}

void MacRichTextEditorModel::detach()
{
    // A highlighter leaving its document clears its formats, which changes the document's
    // contents: this model stops listening first, so that it never sees that change while the
    // highlighter is half destroyed.
    stopListening();
    delete std::exchange(m_highlighter, nullptr).data();
}

QTextDocument* MacRichTextEditorModel::document() const
{
    return m_document;
}

void MacRichTextEditorModel::setTextDocument(QQuickTextDocument* document)
{
    if (document == m_quickDocument)
        return;
    detach();
    endFill();
    endSteps();
    m_quickDocument = document;
    m_document = document ? document->textDocument() : nullptr;
    attach();
    emit textDocumentChanged();
}

void MacRichTextEditorModel::attach()
{
    if (!m_document)
        return;
    // Connected before the highlighter, so that it sees the word being typed already noted.
    connect(m_document, &QTextDocument::contentsChange, this, &MacRichTextEditorModel::onContentsChange);
    connect(m_document, &QTextDocument::contentsChanged, this, [this] {
        if (m_isFindBarShown && !m_isQuiet)
            refreshMatches();
    });
    m_highlighter = new Highlighter(*this, m_document);
    // The marks follow the lines wherever the text is laid out anew (typing, a new width).
    if (QAbstractTextDocumentLayout* layout = m_document->documentLayout()) {
        connect(layout, &QAbstractTextDocumentLayout::update, this, &MacRichTextEditorModel::scheduleMarks);
        connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, &MacRichTextEditorModel::scheduleMarks);
    }
    keepLineSpacing(0, m_document->characterCount());
    observeViewportWhenLong();
    if (m_pendingText) {
        const QString text = *std::exchange(m_pendingText, std::nullopt);
        setText(text);
    }
}

void MacRichTextEditorModel::setText(const QString& text, int selectionStart, int selectionEnd)
{
    QTextDocument* doc = document();
    if (!doc) {
        m_pendingText = text;
        return;
    }
    endFill();
    endSteps();
    // Set first: the editor writes back no text of the document while it is replaced, not even
    // the empty one it starts from.
    m_fill = Fill{withLineFeeds(text), 0, 0, false, 0, true, selectionStart, selectionEnd};
    // Outside the undo history; the first paragraph takes the line spacing before any text, and
    // every paragraph after it takes it from the one it is split from.
    doc->setUndoRedoEnabled(false);
    {
        const QScopedValueRollback<bool> inserting(m_isInserting, true);
        QTextCursor cursor(doc);
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        QTextBlockFormat spacing;
        spacing.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.setBlockFormat(spacing);
    }
    if (insertPiece()) {
        endFill();
        return;
    }
    m_fill->isAnnounced = true;
    emit loadingChanged();
    m_fillTimer.start();
}

bool MacRichTextEditorModel::pasteLongText(int selectionStart, int selectionEnd)
{
    QTextDocument* doc = document();
    // The editor takes no typing while a text goes in.
    if (isLoading())
        return true;
    const QString text = withLineFeeds(QGuiApplication::clipboard()->text());
    if (!doc || text.isEmpty())
        return false;
    const int length = doc->characterCount() - 1;
    const int start = std::clamp(std::min(selectionStart, selectionEnd), 0, length);
    const int end = std::clamp(std::max(selectionStart, selectionEnd), 0, length);
    if (!isLong(text)) {
        if (replaceLongSelection(start, end, text))
            return true;
        // Lines pasted into a long line's paragraph begin paragraphs of their own.
        if (!text.contains(u'\n') || !continuesLine(doc->findBlock(start)))
            return false;
        QTextCursor cursor(doc);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        insertDocumentText(cursor, text);
        cursor.endEditBlock();
        emit selectRequested(cursor.position(), cursor.position());
        return true;
    }
    // The selection goes first (a piece a step when it is long), then the text a piece a turn,
    // each piece a step of the same edit.
    const quint64 edit = ++m_lastEdit;
    const QString replaced = documentText(start, end);
    {
        const QScopedValueRollback<bool> quiet(m_isQuiet, true);
        if (isLong(replaced))
            removeInPieces(start, replaced, edit, true, false);
        else if (!replaced.isEmpty())
            TextPieceStep::apply(*doc, new TextPieceStep(*doc, TextPieceStep::Change::removal, start, replaced, edit,
                                                         TextPieceStep::Place::first, stepObserver()));
    }
    m_fill = Fill{text, 0, start, true, edit, replaced.isEmpty(), 0, 0, true};
    // The paste goes on the line it starts in.
    const QTextBlock block = doc->findBlock(start);
    m_fill->lineCost = Text::layoutCost(block.text().first(std::clamp(start - block.position(), 0, int(block.text().size()))));
    if (insertPiece()) {
        endFill();
        return true;
    }
    emit loadingChanged();
    m_fillTimer.start();
    return true;
}

bool MacRichTextEditorModel::cutLongSelection(int selectionStart, int selectionEnd)
{
    if (isLoading())
        return true;
    const int start = std::min(selectionStart, selectionEnd);
    const int end = std::max(selectionStart, selectionEnd);
    const QString selected = documentText(start, end);
    if (!isLong(selected)) {
        if (!selected.contains(softLineBreak))
            return false;
        // A short selection across a line kept in paragraphs: what it holds of the text, not
        // the paragraph breaks, goes to the clipboard.
        QGuiApplication::clipboard()->setText(textBetween(start, end));
        QTextCursor cursor(document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        emit selectRequested(start, start);
        return true;
    }
    QGuiApplication::clipboard()->setText(textBetween(start, end));
    return replaceLongSelection(start, end, QString());
}

bool MacRichTextEditorModel::takeKey(int key, int modifiers, const QString& text, int selectionStart, int selectionEnd)
{
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    if (event.matches(QKeySequence::Undo)) {
        undo();
        return true;
    }
    if (event.matches(QKeySequence::Redo)) {
        redo();
        return true;
    }
    if (event.matches(QKeySequence::Paste))
        return pasteLongText(selectionStart, selectionEnd);
    if (event.matches(QKeySequence::Cut))
        return cutLongSelection(selectionStart, selectionEnd);
    if (event.matches(QKeySequence::Copy))
        return copySelection(selectionStart, selectionEnd);
    const bool withCommand = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    if (!isLoading() && selectionStart == selectionEnd && !withCommand) {
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
            return deleteAcrossLineParagraphs(selectionStart, key == Qt::Key_Backspace);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(event.modifiers() & Qt::ShiftModifier))
            return startLineInLongLine(selectionStart);
    }
    if (isLoading() || selectionStart == selectionEnd)
        return false;
    // What the key types over the selection, as the text area would type it; or nothing for a
    // key that only takes the selection out.
    QString typed;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        typed = QString();
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !withCommand)
        typed = event.modifiers() & Qt::ShiftModifier ? QString(QChar::LineSeparator) : QStringLiteral("\n");
    else if (!withCommand && !text.isEmpty() && text.at(0).isPrint())
        typed = text;
    else
        return false;
    return replaceLongSelection(std::min(selectionStart, selectionEnd), std::max(selectionStart, selectionEnd), typed);
}

bool MacRichTextEditorModel::copySelection(int selectionStart, int selectionEnd)
{
    const int start = std::min(selectionStart, selectionEnd);
    const int end = std::max(selectionStart, selectionEnd);
    if (!documentText(start, end).contains(softLineBreak))
        return false;
    QGuiApplication::clipboard()->setText(textBetween(start, end));
    return true;
}

bool MacRichTextEditorModel::deleteAcrossLineParagraphs(int position, bool backward)
{
    QTextDocument* doc = document();
    if (!doc)
        return false;
    // Past the breaks of a long line (no characters of the text) to the character the key
    // takes out, which may be a line break.
    int at = position;
    if (backward) {
        for (QTextBlock block = doc->findBlock(at); at > 0 && block.position() == at && isSoftStart(block); block = doc->findBlock(at))
            at = block.position() - 1;
    } else {
        for (QTextBlock block = doc->findBlock(at); at == block.position() + block.length() - 1 && isSoftStart(block.next());
             block = block.next())
            at = block.next().position();
    }
    if (at == position)
        return false;
    QTextCursor cursor(doc);
    cursor.setPosition(at);
    backward ? cursor.deletePreviousChar() : cursor.deleteChar();
    return true;
}

bool MacRichTextEditorModel::startLineInLongLine(int position)
{
    QTextDocument* doc = document();
    if (!doc || !continuesLine(doc->findBlock(position)))
        return false;
    // The new paragraph begins a line: it does not take the mark of the one it is split from.
    QTextCursor cursor(doc);
    cursor.setPosition(position);
    QTextCharFormat format = cursor.charFormat();
    format.clearProperty(continuesLineProperty);
    cursor.insertBlock(cursor.blockFormat(), format);
    cursor.setCharFormat(format);
    emit selectRequested(cursor.position(), cursor.position());
    return true;
}

void MacRichTextEditorModel::markTypedLineStarts()
{
    QTextDocument* doc = document();
    const QList<QTextBlock> blocks = std::exchange(m_typedLineStarts, {});
    if (!doc)
        return;
    const QScopedValueRollback<bool> formatting(m_isFormatting, true);
    for (const QTextBlock& block : blocks) {
        if (!block.isValid() || !continuesLine(block))
            continue;
        // Joined to the edit that started the paragraph: undone with it.
        QTextCursor cursor(block);
        cursor.joinPreviousEditBlock();
        QTextCharFormat format = block.charFormat();
        format.clearProperty(continuesLineProperty);
        cursor.setBlockCharFormat(format);
        cursor.endEditBlock();
    }
}

bool MacRichTextEditorModel::replaceLongSelection(int start, int end, const QString& typed)
{
    QTextDocument* doc = document();
    if (!doc || !doc->isUndoRedoEnabled())
        return false;
    const QString selected = documentText(start, end);
    if (!isLong(selected))
        return false;
    {
        const QScopedValueRollback<bool> quiet(m_isQuiet, true);
        removeInPieces(start, selected, ++m_lastEdit, true, true, typed);
    }
    emit textSettled();
    if (m_isFindBarShown)
        refreshMatches();
    const int caret = start + int(typed.size());
    emit selectRequested(caret, caret);
    return true;
}

void MacRichTextEditorModel::removeInPieces(int start, const QString& text, quint64 edit, bool isFirst, bool isLast,
                                            const QString& typed)
{
    QTextDocument* doc = document();
    if (!doc)
        return;
    // Where each piece begins in `text`; undoing the edit then puts them back from the first.
    QList<qsizetype> starts;
    const qsizetype cost = nextPieceCost();
    for (qsizetype at = 0; at < text.size(); at += textPieceLength(QStringView(text).mid(at), cost))
        starts.append(at);
    const QScopedValueRollback<bool> inserting(m_isInserting, true);
    for (qsizetype i = starts.size() - 1; i >= 0; --i) {
        const qsizetype from = starts.at(i);
        const qsizetype to = i + 1 < starts.size() ? starts.at(i + 1) : text.size();
        const bool first = isFirst && i == starts.size() - 1;
        const bool last = isLast && i == 0;
        const auto place = TextPieceStep::Place(int(first ? TextPieceStep::Place::first : TextPieceStep::Place::within)
                                                | int(last ? TextPieceStep::Place::last : TextPieceStep::Place::within));
        auto* step = new TextPieceStep(*doc, TextPieceStep::Change::removal, start + int(from), text.mid(from, to - from), edit,
                                       place, stepObserver());
        if (i > 0 || typed.isEmpty()) {
            TextPieceStep::apply(*doc, step);
            continue;
        }
        // The text typed over the selection and the first piece undo together, as the text area
        // undoes a selection typed over; what is typed right after it joins them.
        TextPieceStep::applyInEditBlock(*doc, step);
        const QScopedValueRollback<bool> typing(m_isInserting, false);
        QTextCursor cursor(doc);
        cursor.setPosition(start);
        cursor.joinPreviousEditBlock();
        cursor.insertText(typed);
        cursor.endEditBlock();
    }
}

TextPieceStep::Observer MacRichTextEditorModel::stepObserver()
{
    return [model = QPointer<MacRichTextEditorModel>(this)](const TextPieceStep& step, bool undone) {
        if (model)
            model->m_passedStep = PassedStep{step.edit(), undone ? step.isFirst() : step.isLast(), step.endAfter(undone)};
    };
}

QString MacRichTextEditorModel::documentText(int start, int end) const
{
    QTextDocument* doc = document();
    if (!doc || start >= end)
        return QString();
    QTextCursor cursor(doc);
    const int length = doc->characterCount() - 1;
    const int from = std::clamp(start, 0, length);
    cursor.setPosition(from);
    cursor.setPosition(std::clamp(end, 0, length), QTextCursor::KeepAnchor);
    // Every paragraph break is a paragraph separator here: those that start a line are line feeds.
    QString text = cursor.selectedText();
    for (QTextBlock block = doc->findBlock(from).next(); block.isValid() && block.position() - 1 - from < text.size();
         block = block.next()) {
        if (!isSoftStart(block))
            text[block.position() - 1 - from] = u'\n';
    }
    return text;
}

QString MacRichTextEditorModel::textBetween(int start, int end) const
{
    return documentText(start, end).remove(softLineBreak);
}

bool MacRichTextEditorModel::isSoftStart(const QTextBlock& block) const
{
    return continuesLine(block) && !m_typedLineStarts.contains(block);
}

QString MacRichTextEditorModel::text() const
{
    QList<qsizetype> softBreaks;
    return text(softBreaks);
}

QString MacRichTextEditorModel::text(QList<qsizetype>& softBreaks) const
{
    // Made at every look, not kept: the text area reads it back as soon as its document
    // changed, which may be before this model hears of the change.
    softBreaks.clear();
    QTextDocument* doc = document();
    if (!doc)
        return QString();
    // The document's text as the text area gives it (every paragraph break a line feed), less
    // the breaks of long lines.
    const QString whole = doc->toPlainText();
    for (QTextBlock block = doc->begin().next(); block.isValid(); block = block.next()) {
        if (isSoftStart(block))
            softBreaks.append(block.position() - 1);
    }
    if (softBreaks.isEmpty())
        return whole;
    QString text;
    text.reserve(whole.size() - softBreaks.size());
    qsizetype from = 0;
    for (qsizetype& at : softBreaks) {
        text.append(QStringView(whole).mid(from, at - from));
        from = at + 1;
        // From here on: where the break stands in the text (before the character it went before).
        at = text.size();
    }
    text.append(QStringView(whole).mid(from));
    return text;
}

int MacRichTextEditorModel::documentPosition(const QList<qsizetype>& softBreaks, qsizetype offset, bool isEnd)
{
    // The breaks before the character at `offset` (for an end, those before the one that ends it).
    const auto breaks = isEnd ? std::lower_bound(softBreaks.cbegin(), softBreaks.cend(), offset)
                              : std::upper_bound(softBreaks.cbegin(), softBreaks.cend(), offset);
    return int(offset + (breaks - softBreaks.cbegin()));
}

bool MacRichTextEditorModel::isLong(QStringView text)
{
    return Text::startWithinLayoutCost(text, pieceCost).size() < text.size();
}

qsizetype MacRichTextEditorModel::nextPieceCost() const
{
    return std::clamp(qsizetype(m_costPerMs * pieceTimeMs), smallestPieceCost, largestPieceCost);
}

void MacRichTextEditorModel::notePieceTime(qsizetype cost, qint64 nanoseconds)
{
    // Half the last piece's speed, half the speed before it: one slow piece (another program
    // busy for a moment) does not make the rest tiny.
    const double ms = std::max(0.5, double(nanoseconds) / 1e6);
    m_costPerMs = (m_costPerMs + double(cost) / ms) / 2;
}

bool MacRichTextEditorModel::insertPiece()
{
    QTextDocument* doc = document();
    if (!doc || !m_fill)
        return true;
    const QStringView rest = QStringView(m_fill->text).mid(m_fill->offset);
    const qsizetype length = textPieceLength(rest, nextPieceCost());
    const QStringView piece = rest.first(length);
    // A long line is kept in paragraphs of bounded length: laid out whole, a line of megabytes
    // takes seconds at every piece that goes on it.
    const QString marked = withSoftLineBreaks(piece, m_fill->lineCost);
    const bool isLastPiece = m_fill->offset + length >= m_fill->text.size();
    const int position = std::min(m_fill->position, doc->characterCount() - 1);
    const QScopedValueRollback<bool> inserting(m_isInserting, true);
    QElapsedTimer clock;
    clock.start();
    if (m_fill->isPaste) {
        const bool opens = m_fill->opensEdit && m_fill->offset == 0;
        const auto place = TextPieceStep::Place(int(opens ? TextPieceStep::Place::first : TextPieceStep::Place::within)
                                                | int(isLastPiece ? TextPieceStep::Place::last : TextPieceStep::Place::within));
        auto* step = new TextPieceStep(*doc, TextPieceStep::Change::insertion, position, marked, m_fill->edit, place, stepObserver());
        TextPieceStep::apply(*doc, step);
        m_fill->position = step->endAfter(false);
    } else {
        QTextCursor cursor(doc);
        cursor.setPosition(position);
        insertDocumentText(cursor, marked);
        m_fill->position = cursor.position();
    }
    notePieceTime(Text::layoutCost(piece), clock.nsecsElapsed());
    m_fill->offset += length;
    return isLastPiece;
}

void MacRichTextEditorModel::fillStep()
{
    if (!m_fill)
        return;
    if (!insertPiece()) {
        m_fillTimer.start();
        return;
    }
    endFill();
}

void MacRichTextEditorModel::undo()
{
    beginSteps(Direction::undo);
}

void MacRichTextEditorModel::redo()
{
    beginSteps(Direction::redo);
}

void MacRichTextEditorModel::beginSteps(Direction direction)
{
    QTextDocument* doc = document();
    if (isLoading() || !doc || !(direction == Direction::undo ? doc->isUndoAvailable() : doc->isRedoAvailable()))
        return;
    const std::optional<PassedStep> passed = takeStep(direction, true);
    if (!passed || passed->endsEdit)
        return;
    m_stepping = Stepping{passed->edit, direction, passed->caret};
    emit loadingChanged();
    m_stepTimer.start();
}

void MacRichTextEditorModel::stepOn()
{
    if (!m_stepping)
        return;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    {
        const QScopedValueRollback<bool> quiet(m_isQuiet, true);
        while (!done && clock.elapsed() < stepTurnMs) {
            const std::optional<PassedStep> passed = takeStep(m_stepping->direction, false);
            // Nothing more of the edit (a history cut short): what was undone or redone stays.
            done = !passed || passed->edit != m_stepping->edit || passed->endsEdit;
            if (passed && passed->edit == m_stepping->edit)
                m_stepping->caret = passed->caret;
        }
    }
    emit textSettled();
    if (!done) {
        m_stepTimer.start();
        return;
    }
    const int caret = m_stepping->caret;
    endSteps();
    if (m_isFindBarShown)
        refreshMatches();
    if (QTextDocument* doc = document()) {
        const int at = std::clamp(caret, 0, doc->characterCount() - 1);
        emit selectRequested(at, at);
    }
}

std::optional<MacRichTextEditorModel::PassedStep> MacRichTextEditorModel::takeStep(Direction direction, bool asTheTextAreaDoes)
{
    QTextDocument* doc = document();
    if (!doc)
        return std::nullopt;
    m_passedStep.reset();
    const QScopedValueRollback<bool> inserting(m_isInserting, true);
    QObject* area = m_quickDocument ? m_quickDocument->parent() : nullptr;
    const char* method = direction == Direction::undo ? "undo" : "redo";
    // The text area's own undo puts the caret where the step ended and shows it.
    if (!asTheTextAreaDoes || !area || !QMetaObject::invokeMethod(area, method))
        direction == Direction::undo ? doc->undo() : doc->redo();
    return std::exchange(m_passedStep, std::nullopt);
}

void MacRichTextEditorModel::endSteps()
{
    m_stepTimer.stop();
    if (!std::exchange(m_stepping, std::nullopt))
        return;
    emit loadingChanged();
}

void MacRichTextEditorModel::endFill()
{
    m_fillTimer.stop();
    if (!m_fill)
        return;
    const bool wasReplacing = isReplacing();
    const Fill fill = *std::exchange(m_fill, std::nullopt);
    QTextDocument* doc = document();
    if (doc && !fill.isPaste) {
        // A text set from outside starts its own undo history.
        doc->setUndoRedoEnabled(true);
        m_holdsText = fill.offset >= fill.text.size();
    }
    if (fill.isAnnounced || wasReplacing != isReplacing())
        emit loadingChanged();
    if (!doc)
        return;
    const int length = doc->characterCount() - 1;
    if (fill.isPaste)
        emit selectRequested(std::min(fill.position, length), std::min(fill.position, length));
    else
        emit selectRequested(std::clamp(fill.selectionStart, 0, length), std::clamp(fill.selectionEnd, 0, length));
}

void MacRichTextEditorModel::setViewportTop(qreal top)
{
    if (qFuzzyCompare(top, m_viewportTop))
        return;
    m_viewportTop = top;
    emit viewportChanged();
    if (top < m_marksTop || top + m_viewportHeight > m_marksBottom)
        scheduleMarks();
}

void MacRichTextEditorModel::setViewportHeight(qreal height)
{
    if (qFuzzyCompare(height, m_viewportHeight))
        return;
    m_viewportHeight = height;
    emit viewportChanged();
    if (m_viewportTop + height > m_marksBottom)
        scheduleMarks();
}

void MacRichTextEditorModel::scheduleMarks()
{
    if (m_marksScheduled)
        return;
    m_marksScheduled = true;
    QMetaObject::invokeMethod(this, &MacRichTextEditorModel::updateMarks, Qt::QueuedConnection);
}

void MacRichTextEditorModel::updateMarks()
{
    m_marksScheduled = false;
    QVariantList marks;
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc ? doc->documentLayout() : nullptr;
    // A viewport's height above and below the visible part, so that a short scroll needs none.
    const qreal reach = std::max<qreal>(m_viewportHeight, 200);
    const qreal top = m_viewportTop - reach;
    const qreal bottom = m_viewportTop + m_viewportHeight + reach;
    if (layout) {
        const int first = std::max(0, layout->hitTest(QPointF(0, std::max<qreal>(0, top)), Qt::FuzzyHit));
        for (QTextBlock block = doc->findBlock(first); block.isValid(); block = block.next()) {
            const QRectF blockRect = layout->blockBoundingRect(block);
            if (blockRect.top() > bottom)
                break;
            const QTextLayout* lines = block.layout();
            if (!lines || blockRect.bottom() < top)
                continue;
            for (const QTextLayout::FormatRange& range : lines->formats()) {
                if (!range.format.boolProperty(misspeltProperty))
                    continue;
                const int end = range.start + range.length;
                for (int i = 0; i < lines->lineCount(); ++i) {
                    const QTextLine line = lines->lineAt(i);
                    const int from = std::max(range.start, line.textStart());
                    const int to = std::min(end, line.textStart() + line.textLength());
                    if (from >= to)
                        continue;
                    const qreal left = line.cursorToX(from);
                    const qreal right = line.cursorToX(to);
                    marks.append(QRectF(blockRect.left() + std::min(left, right), blockRect.top() + line.y() + line.ascent() + 1,
                                        std::abs(right - left), 3));
                }
            }
        }
    }
    m_marksTop = top;
    m_marksBottom = bottom;
    if (marks == m_marks)
        return;
    m_marks = std::move(marks);
    emit misspeltMarksChanged();
}

void MacRichTextEditorModel::onContentsChange(int position, int removed, int added)
{
    if (m_isFormatting)
        return;
    // A paragraph started by the user (Return, a short paste) inside a long line's paragraph took
    // its format: it begins a line of its own, and is marked so on the next turn.
    if (!m_isInserting && added > 0 && m_document) {
        bool found = false;
        for (QTextBlock block = m_document->findBlock(position).next(); block.isValid() && block.position() <= position + added;
             block = block.next()) {
            if (continuesLine(block) && !m_typedLineStarts.contains(block)) {
                m_typedLineStarts.append(block);
                found = true;
            }
        }
        if (found)
            QMetaObject::invokeMethod(this, &MacRichTextEditorModel::markTypedLineStarts, Qt::QueuedConnection);
    }
    observeViewportWhenLong();
    // A character or two typed at the caret (not a piece of a text set or pasted): the word it
    // ends is still being written.
    const int typedEnd = position + added;
    const bool typed = !m_isInserting && removed == 0 && added > 0 && added <= 2;
    const QChar last = typed ? m_document->characterAt(typedEnd - 1) : QChar();
    setTypingWordEnd(typed && (last.isLetterOrNumber() || isApostrophe(last)) ? typedEnd : -1);
    // New paragraphs (pasted, typed or set from outside) take the line spacing on the next turn,
    // outside the document's own change notification.
    QMetaObject::invokeMethod(
        this, [this, position, added] { keepLineSpacing(position, position + added); }, Qt::QueuedConnection);
}

void MacRichTextEditorModel::observeViewportWhenLong()
{
    // The text area (the document's owner) asks for this itself when its own `text` is long,
    // with the same length.
    auto* area = m_quickDocument ? qobject_cast<QQuickItem*>(m_quickDocument->parent()) : nullptr;
    if (!area || !m_document)
        return;
    const bool isLong = m_document->characterCount() > longTextLength;
    if (area->flags().testFlag(QQuickItem::ItemObservesViewport) != isLong)
        area->setFlag(QQuickItem::ItemObservesViewport, isLong);
}

void MacRichTextEditorModel::keepLineSpacing(int from, int to)
{
    QTextDocument* doc = document();
    if (!doc)
        return;
    const QTextBlock first = doc->findBlock(std::max(0, from));
    const QTextBlock last = doc->findBlock(std::min(to, doc->characterCount() - 1));
    if (!first.isValid())
        return;
    bool needed = false;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() != QTextBlockFormat::LineDistanceHeight || format.lineHeight() != lineSpacing)
            needed = true;
        if (needed || (last.isValid() && block == last))
            break;
    }
    if (!needed)
        return;
    const QScopedValueRollback<bool> formatting(m_isFormatting, true);
    QTextBlockFormat spacing;
    spacing.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    QTextCursor cursor(doc);
    // A text just set from outside has no undo history: the spacing must not become its first
    // step. After an edit the spacing joins that edit's step.
    const bool fresh = doc->availableUndoSteps() == 0 && doc->availableRedoSteps() == 0;
    if (fresh)
        doc->setUndoRedoEnabled(false);
    else
        cursor.joinPreviousEditBlock();
    cursor.setPosition(first.position());
    cursor.setPosition(last.isValid() ? last.position() + last.length() - 1 : doc->characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.mergeBlockFormat(spacing);
    if (fresh)
        doc->setUndoRedoEnabled(true);
    else
        cursor.endEditBlock();
}

void MacRichTextEditorModel::setCursorPosition(int position)
{
    if (position == m_cursorPosition)
        return;
    m_cursorPosition = position;
    emit cursorPositionChanged();
    if (m_typingWordEnd >= 0 && position != m_typingWordEnd)
        setTypingWordEnd(-1);
}

void MacRichTextEditorModel::setTypingWordEnd(int end)
{
    if (end == m_typingWordEnd)
        return;
    const int before = m_typingWordEnd;
    m_typingWordEnd = end;
    // The word that was being typed is checked now that the caret left it.
    if (before >= 0 && m_highlighter && m_document) {
        const QTextBlock block = m_document->findBlock(std::min(before, m_document->characterCount() - 1));
        if (block.isValid())
            QMetaObject::invokeMethod(
                this,
                [this, position = block.position()] {
                    if (m_highlighter && m_document)
                        if (const QTextBlock again = m_document->findBlock(position); again.isValid())
                            m_highlighter->rehighlightBlock(again);
                },
                Qt::QueuedConnection);
    }
}

// Find bar.

void MacRichTextEditorModel::showFindBar()
{
    if (!m_isFindBarShown) {
        m_isFindBarShown = true;
        emit findBarShownChanged();
    }
    refreshMatches();
}

void MacRichTextEditorModel::closeFindBar()
{
    if (!m_isFindBarShown)
        return;
    m_isFindBarShown = false;
    emit findBarShownChanged();
}

void MacRichTextEditorModel::setFindText(const QString& text)
{
    if (text == m_findText)
        return;
    m_findText = text;
    emit findTextChanged();
    m_currentMatch = -1;
    refreshMatches();
}

QString MacRichTextEditorModel::matchLabel() const
{
    if (m_findText.isEmpty())
        return QString();
    if (m_matches.isEmpty())
        return QStringLiteral("Not found");
    if (m_currentMatch >= 0)
        return QStringLiteral("%1 of %2").arg(QLocale().toString(m_currentMatch + 1), QLocale().toString(m_matches.size()));
    return m_matches.size() == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(QLocale().toString(m_matches.size()));
}

void MacRichTextEditorModel::refreshMatches()
{
    const std::optional<std::pair<int, int>> current =
        m_currentMatch >= 0 && m_currentMatch < m_matches.size() ? std::optional(m_matches.at(m_currentMatch)) : std::nullopt;
    QList<std::pair<int, int>> matches;
    if (m_document && !m_findText.isEmpty()) {
        // In the text as written, a match across the paragraphs of a long line included.
        QList<qsizetype> softBreaks;
        const QString whole = text(softBreaks);
        for (qsizetype at = whole.indexOf(m_findText, 0, Qt::CaseInsensitive); at >= 0;
             at = whole.indexOf(m_findText, at + m_findText.size(), Qt::CaseInsensitive))
            matches.append({documentPosition(softBreaks, at, false), documentPosition(softBreaks, at + m_findText.size(), true)});
    }
    const int index = current ? int(matches.indexOf(*current)) : -1;
    if (matches == m_matches && index == m_currentMatch)
        return;
    m_matches = std::move(matches);
    m_currentMatch = index;
    emit matchesChanged();
}

void MacRichTextEditorModel::selectMatch(int index)
{
    if (index < 0 || index >= m_matches.size())
        return;
    m_currentMatch = index;
    emit matchesChanged();
    emit selectRequested(m_matches.at(index).first, m_matches.at(index).second);
}

void MacRichTextEditorModel::findNext(int position)
{
    refreshMatches();
    if (m_matches.isEmpty())
        return;
    const auto next = std::find_if(m_matches.cbegin(), m_matches.cend(), [position](const auto& match) { return match.first >= position; });
    selectMatch(next == m_matches.cend() ? 0 : int(next - m_matches.cbegin()));
}

void MacRichTextEditorModel::findPrevious(int position)
{
    refreshMatches();
    if (m_matches.isEmpty())
        return;
    int index = int(m_matches.size()) - 1;
    for (int i = int(m_matches.size()) - 1; i >= 0; --i) {
        if (m_matches.at(i).first < position) {
            index = i;
            break;
        }
    }
    selectMatch(index);
}

// Spelling.

MacRichTextEditorModel::Word MacRichTextEditorModel::wordAt(int position) const
{
    if (!m_document)
        return {};
    const QTextBlock block = m_document->findBlock(position);
    if (!block.isValid())
        return {};
    const QString text = block.text();
    const int offset = position - block.position();
    for (const WordRange& word : checkableWords(text)) {
        if (offset >= word.start && offset <= word.start + word.length)
            return {block.position() + word.start, block.position() + word.start + word.length, text.mid(word.start, word.length)};
    }
    return {};
}

bool MacRichTextEditorModel::isMisspeltAt(int position) const
{
    const Word word = wordAt(position);
    return word.start >= 0 && word.end != m_typingWordEnd && m_spelling.isMisspelt(word.text);
}

bool MacRichTextEditorModel::prepareContextMenu(int position)
{
    const Word word = wordAt(position);
    const bool misspelt = word.start >= 0 && m_spelling.isMisspelt(word.text);
    m_menuWord = misspelt ? word.text : QString();
    m_menuWordIsMisspelt = misspelt;
    m_menuWordStart = misspelt ? word.start : -1;
    m_menuWordEnd = misspelt ? word.end : -1;
    m_menuSuggestions = misspelt ? m_spelling.suggestions(word.text) : QStringList();
    emit contextMenuChanged();
    return misspelt;
}

void MacRichTextEditorModel::replaceMenuWord(const QString& replacement)
{
    if (!m_document || m_menuWordStart < 0)
        return;
    QTextCursor cursor(m_document);
    cursor.setPosition(m_menuWordStart);
    cursor.setPosition(m_menuWordEnd, QTextCursor::KeepAnchor);
    if (cursor.selectedText() != m_menuWord)
        return;
    cursor.insertText(replacement);
}

void MacRichTextEditorModel::addMenuWordToDictionary()
{
    if (m_menuWordIsMisspelt)
        m_spelling.addToDictionary(m_menuWord);
}

}  // namespace tanvo
