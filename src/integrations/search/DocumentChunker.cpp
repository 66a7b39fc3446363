#include "integrations/search/DocumentChunker.h"

#include "platform/Text.h"

namespace tanvo::DocumentChunker {

QStringList words(const QString& text)
{
    QStringList result;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool space = text[i].isSpace() || text[i] == QChar(0x2028) || text[i] == QChar(0x2029) || text[i] == QChar(0x85);
        if (space) {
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
    int pageNumber = 0;
    auto emitChunk = [&] {
        const QString joined = Text::trimmed(buffer.join(QLatin1Char(' ')));
        if (!joined.isEmpty())
            chunks.append({pageNumber, counter, QStringLiteral("Page ") + QString::number(pageNumber) + QStringLiteral(":\n") + joined});
        buffer.clear();
        counter = 0;
    };
    for (size_t index = 0; index < pages.size(); ++index) {
        if (!pages[index])
            continue;
        pageNumber = int(index) + 1;
        for (const QString& word : words(*pages[index])) {
            buffer.append(word);
            if (++counter >= wordTarget)
                emitChunk();
        }
        emitChunk();
    }
    return chunks;
}

QList<IndexedChunk> chunkPlainText(const QString& text, const QString& baseName, int wordTarget)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normalised = Text::trimmed(normalised);
    QList<IndexedChunk> chunks;
    if (normalised.isEmpty())
        return chunks;
    QStringList buffer;
    int running = 0;
    auto emitChunk = [&] {
        const QString joined = Text::trimmed(buffer.join(QStringLiteral("\n\n")));
        if (!joined.isEmpty())
            chunks.append({std::nullopt, running, QStringLiteral("Document ") + baseName + QStringLiteral(":\n") + joined});
        buffer.clear();
        running = 0;
    };
    for (const QString& piece : normalised.split(QStringLiteral("\n\n"))) {
        const QString paragraph = Text::trimmed(piece);
        if (paragraph.isEmpty())
            continue;
        const int count = int(words(paragraph).size());
        if (running > 0 && running + count > wordTarget)
            emitChunk();
        buffer.append(paragraph);
        running += std::max(count, 1);
    }
    emitChunk();
    return chunks;
}

}  // namespace tanvo::DocumentChunker
