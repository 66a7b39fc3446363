#pragma once

// Cuts document text into the chunks the document index stores, each opening with its header
// line: "Page N:" for a PDF chunk, "Document <base name>:" for a Word or text chunk.
//
// Every chunk is bounded, whatever the text: at most `maximumChunkCharacters` characters after
// its header line, and a paragraph too long to be one chunk (more than twice the word target, or
// more characters than a chunk holds) is cut into pieces of the word target at word boundaries
// (a word longer than a chunk is cut where the chunk is full).

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tanvo {

struct IndexedChunk {
    std::optional<int> pageNumber;  // 1-based PDF page; absent for Word and text
    int wordCount = 0;
    QString indexedText;  // exactly what is stored in the vector store
};

namespace DocumentChunker {

inline constexpr int chunkWordTarget = 600;
// A chunk of the word target is about 4,000 characters; three times that is room for long words
// while keeping every excerpt of a prompt small.
inline constexpr qsizetype maximumChunkCharacters = 12000;

// Words of each page in order; a chunk is emitted every `wordTarget` words, before a word that
// would make it longer than the maximum, and at the end of every page, so no chunk spans two
// pages. Pages given as nothing are skipped.
QList<IndexedChunk> chunkPdfPages(const std::vector<std::optional<QString>>& pages, int wordTarget = chunkWordTarget);

// Whole paragraphs (split at empty lines, after CR LF and CR become LF) gathered up to
// `wordTarget` words and the maximum of characters; a longer paragraph forms a chunk on its own,
// and one too long for a chunk is cut as said above.
QList<IndexedChunk> chunkPlainText(const QString& text, const QString& baseName, int wordTarget = chunkWordTarget);

// The same cutting, for text that arrives piece by piece (a file read in blocks): holds only the
// paragraph being read (cut as it grows once it is too long) and the chunks made so far.
class PlainTextChunker {
public:
    explicit PlainTextChunker(QString baseName, int wordTarget = chunkWordTarget);

    void append(QStringView text);
    // The chunks of everything appended; the chunker is then empty again.
    QList<IndexedChunk> finish();
    // Drops everything appended so far.
    void reset();
    // Something other than white space was appended since the start or the last reset.
    bool hasText() const { return m_hasText; }

private:
    void put(QChar character);
    void endParagraph();
    // Emits the pieces of the paragraph buffer that are complete; with `final` all of it.
    void cutParagraph(bool final);
    void addPiece(QStringView text, int words);
    void emitChunk();

    QString m_baseName;
    int m_wordTarget;
    bool m_pendingCarriageReturn = false;
    bool m_lastWasLineFeed = false;
    bool m_paragraphIsLong = false;
    bool m_hasText = false;
    QString m_paragraph;
    QStringList m_parts;
    int m_running = 0;
    qsizetype m_runningCharacters = 0;
    QList<IndexedChunk> m_chunks;
};

// Pieces between white-space and line-break characters, empty pieces dropped.
QStringList words(const QString& text);

}  // namespace DocumentChunker

}  // namespace tanvo
