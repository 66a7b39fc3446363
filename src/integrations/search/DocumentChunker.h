#pragma once

// Cuts document text into the chunks the document index stores, each opening with its header
// line: "Page N:" for a PDF chunk, "Document <base name>:" for a Word or text chunk.

#include <QList>
#include <QString>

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

// Words of each page in order; a chunk is emitted every `wordTarget` words and at the end of
// every page, so no chunk spans two pages. Pages given as nothing are skipped.
QList<IndexedChunk> chunkPdfPages(const std::vector<std::optional<QString>>& pages, int wordTarget = chunkWordTarget);

// Whole paragraphs (split at empty lines, after CR LF and CR become LF) gathered up to
// `wordTarget` words; a longer paragraph forms a chunk on its own.
QList<IndexedChunk> chunkPlainText(const QString& text, const QString& baseName, int wordTarget = chunkWordTarget);

// Pieces between white-space and line-break characters, empty pieces dropped.
QStringList words(const QString& text);

}  // namespace DocumentChunker

}  // namespace tanvo
