#include "integrations/search/DocumentChunker.h"

#include "platform/Text.h"

namespace tanvo::DocumentChunker {

namespace {

bool isSeparator(QChar character)
{
    return character.isSpace() || character == QChar(0x2028) || character == QChar(0x2029) || character == QChar(0x85);
}

// Where a hard cut of `text` at `at` leaves no half of a surrogate pair behind.
qsizetype safeCut(QStringView text, qsizetype at)
{
    if (at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate())
        return at - 1;
    return at;
}

}  // namespace

QStringList words(const QString& text)
{
    QStringList result;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isSeparator(text[i])) {
            if (start >= 0)
                result.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    if (start >= 0)
        result.append(text.mid(start));
    return result;
}

QList<IndexedChunk> chunkPdfPages(const std::vector<std::optional<QString>>& pages, int wordTarget)
{
    QList<IndexedChunk> chunks;
    QStringList buffer;
    int counter = 0;
    qsizetype characters = 0;
    int pageNumber = 0;
    auto emitChunk = [&] {
        const QString joined = Text::trimmed(buffer.join(QLatin1Char(' ')));
        if (!joined.isEmpty())
            chunks.append({pageNumber, counter, QStringLiteral("Page ") + QString::number(pageNumber) + QStringLiteral(":\n") + joined});
        buffer.clear();
        counter = 0;
        characters = 0;
    };
    auto addWord = [&](const QString& word) {
        if (counter > 0 && characters + 1 + word.size() > maximumChunkCharacters)
            emitChunk();
        buffer.append(word);
        characters += word.size() + (counter > 0 ? 1 : 0);
        if (++counter >= wordTarget)
            emitChunk();
    };
    for (size_t index = 0; index < pages.size(); ++index) {
        if (!pages[index])
            continue;
        pageNumber = int(index) + 1;
        for (const QString& word : words(*pages[index])) {
            // A word longer than a chunk fills chunks of its own.
            qsizetype start = 0;
            while (word.size() - start > maximumChunkCharacters) {
                const qsizetype cut = safeCut(word, start + maximumChunkCharacters);
                addWord(word.mid(start, cut - start));
                start = cut;
            }
            addWord(start == 0 ? word : word.mid(start));
        }
        emitChunk();
    }
    return chunks;
}

QList<IndexedChunk> chunkPlainText(const QString& text, const QString& baseName, int wordTarget)
{
    PlainTextChunker chunker(baseName, wordTarget);
    chunker.append(text);
    return chunker.finish();
}

PlainTextChunker::PlainTextChunker(QString baseName, int wordTarget) : m_baseName(std::move(baseName)), m_wordTarget(wordTarget) {}

void PlainTextChunker::append(QStringView text)
{
    for (const QChar character : text) {
        // CR LF and a lone CR are line feeds; a CR at the end of a piece waits for the next one.
        if (m_pendingCarriageReturn) {
            m_pendingCarriageReturn = false;
            put(QLatin1Char('\n'));
            if (character == QLatin1Char('\n'))
                continue;
        }
        if (character == QLatin1Char('\r')) {
            m_pendingCarriageReturn = true;
            continue;
        }
        put(character);
    }
}

void PlainTextChunker::put(QChar character)
{
    if (character == QLatin1Char('\n')) {
        // Two line feeds in a row (an empty line) end the paragraph.
        if (m_lastWasLineFeed) {
            if (m_paragraph.endsWith(QLatin1Char('\n')))
                m_paragraph.chop(1);
            m_lastWasLineFeed = false;
            endParagraph();
            return;
        }
        m_lastWasLineFeed = true;
    } else {
        m_lastWasLineFeed = false;
        if (!m_hasText && !isSeparator(character))
            m_hasText = true;
    }
    m_paragraph.append(character);
    // A paragraph of twice a chunk is too long for one: its complete pieces go now.
    if (m_paragraph.size() >= 2 * maximumChunkCharacters) {
        m_paragraphIsLong = true;
        cutParagraph(false);
    }
}

void PlainTextChunker::endParagraph()
{
    if (!m_paragraphIsLong) {
        const QString paragraph = Text::trimmed(m_paragraph);
        const int count = int(words(paragraph).size());
        m_paragraphIsLong = count > 2 * m_wordTarget || paragraph.size() > maximumChunkCharacters;
        if (!m_paragraphIsLong) {
            if (!paragraph.isEmpty())
                addPiece(paragraph, count);
            m_paragraph.clear();
            return;
        }
    }
    cutParagraph(true);
    m_paragraph.clear();
    m_paragraphIsLong = false;
}

void PlainTextChunker::cutParagraph(bool final)
{
    const QStringView text(m_paragraph);
    const qsizetype size = text.size();
    qsizetype pieceStart = -1;  // first word of the piece being gathered
    qsizetype lastWordEnd = 0;
    int pieceWords = 0;
    qsizetype i = 0;
    const auto emitPiece = [&](qsizetype end) {
        addPiece(text.mid(pieceStart, end - pieceStart), pieceWords);
        pieceStart = -1;
        pieceWords = 0;
    };
    while (i < size) {
        while (i < size && isSeparator(text[i]))
            ++i;
        if (i == size)
            break;
        qsizetype wordStart = i;
        while (i < size && !isSeparator(text[i]))
            ++i;
        const bool complete = final || i < size;
        // A word that does not fit a chunk with the words before it starts the next piece.
        if (pieceWords > 0 && (complete ? i : size) - pieceStart > maximumChunkCharacters)
            emitPiece(lastWordEnd);
        // A word longer than a chunk is cut where a chunk is full.
        while ((complete ? i : size) - wordStart > maximumChunkCharacters) {
            const qsizetype cut = safeCut(text, wordStart + maximumChunkCharacters);
            pieceStart = wordStart;
            pieceWords = 1;
            emitPiece(cut);
            wordStart = cut;
        }
        if (!complete) {
            // The word may go on in the next piece of text: it stays with its piece.
            if (pieceStart < 0)
                pieceStart = wordStart;
            break;
        }
        if (pieceStart < 0)
            pieceStart = wordStart;
        ++pieceWords;
        lastWordEnd = i;
        if (pieceWords == m_wordTarget)
            emitPiece(i);
    }
    if (final) {
        if (pieceWords > 0)
            emitPiece(lastWordEnd);
        return;
    }
    // What is not yet a complete piece stays for the text still to come: a word that may go on,
    // or the words of the piece with one separator after them.
    if (pieceStart < 0)
        m_paragraph.clear();
    else if (i < size || !isSeparator(text[size - 1]))
        m_paragraph = m_paragraph.mid(pieceStart);
    else
        m_paragraph = m_paragraph.mid(pieceStart, lastWordEnd - pieceStart + 1);
}

void PlainTextChunker::addPiece(QStringView text, int words)
{
    if (m_running > 0 && (m_running + words > m_wordTarget || m_runningCharacters + 2 + text.size() > maximumChunkCharacters))
        emitChunk();
    m_runningCharacters += text.size() + (m_parts.isEmpty() ? 0 : 2);
    m_parts.append(text.toString());
    m_running += std::max(words, 1);
}

void PlainTextChunker::emitChunk()
{
    const QString joined = Text::trimmed(m_parts.join(QStringLiteral("\n\n")));
    if (!joined.isEmpty())
        m_chunks.append({std::nullopt, m_running, QStringLiteral("Document ") + m_baseName + QStringLiteral(":\n") + joined});
    m_parts.clear();
    m_running = 0;
    m_runningCharacters = 0;
}

QList<IndexedChunk> PlainTextChunker::finish()
{
    if (m_pendingCarriageReturn) {
        m_pendingCarriageReturn = false;
        put(QLatin1Char('\n'));
    }
    endParagraph();
    emitChunk();
    QList<IndexedChunk> chunks = std::move(m_chunks);
    reset();
    return chunks;
}

void PlainTextChunker::reset()
{
    m_pendingCarriageReturn = false;
    m_lastWasLineFeed = false;
    m_paragraphIsLong = false;
    m_hasText = false;
    m_paragraph.clear();
    m_parts.clear();
    m_running = 0;
    m_runningCharacters = 0;
    m_chunks.clear();
}

}  // namespace tanvo::DocumentChunker
