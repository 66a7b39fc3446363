#pragma once

// Text out of the documents the document index accepts: PDF pages (poppler), DOCX
// (ZIP + WordprocessingML), RTF and HTML (small readers of our own) and plain text in the
// encodings the index tries. Every reader bounds what it reads: a damaged or hostile file gives
// no text, never a hang or an unbounded allocation. Safe to call from any thread.

#include "platform/CancellationToken.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QIODevice;

namespace tanvo::DocumentTextReaders {

// Largest file a reader opens again from disk, and largest uncompressed DOCX part it inflates.
inline constexpr qint64 maximumFileBytes = 512LL * 1024 * 1024;
inline constexpr qint64 maximumDocxPartBytes = 128LL * 1024 * 1024;

struct PdfText {
    // One entry per page index; nothing where the document yields no page for the index.
    std::vector<std::optional<QString>> pages;
    // The document's own title attribute, when it has one.
    std::optional<QString> title;
};

// Nothing when the data is not a PDF poppler can open (also an encrypted one).
std::optional<PdfText> readPdf(const QByteArray& data);

// The text of a DOCX file at `path`: paragraphs separated by an empty line, tabs as tab
// characters, line breaks as line feeds. Nothing when it is not a readable DOCX.
std::optional<QString> readDocx(const QString& path);

// The general reader: the file's format is told from its content (RTF or HTML); nothing for
// other formats or when the file cannot be read.
std::optional<QString> readRichText(const QString& path);

// RTF and HTML from their bytes.
std::optional<QString> rtfToText(const QByteArray& data);
std::optional<QString> htmlToText(const QByteArray& data);

// Whether the first bytes of a file (at least its first kilobyte) show RTF or HTML, the formats
// the general reader reads.
bool looksLikeRichText(const QByteArray& head);

// Decodes the bytes as UTF-8, then UTF-16 with a byte-order mark, UTF-16 little-endian,
// UTF-16 big-endian and ASCII, taking the first strict decoding whose text is not blank. Valid
// UTF-8 is never read as another encoding (blank UTF-8 gives nothing).
std::optional<QString> decodeText(const QByteArray& data);

// Where the text of a streamed decoding goes, piece by piece. `begin` starts an attempt at one
// encoding (whatever an earlier attempt gave is to be dropped), `append` takes the next piece,
// `hasText` says whether the attempt has given text that is not blank.
class TextConsumer {
public:
    virtual ~TextConsumer() = default;
    virtual void begin() = 0;
    virtual void append(QStringView text) = 0;
    virtual bool hasText() const = 0;
};

// The same decoding of a random-access device, read from its start in blocks of a megabyte, so
// that no more than a block of the bytes is held at a time; each encoding tried reads it again.
// True when an encoding read all of it without error and gave text that is not blank. False
// too when `cancel` is set or the application quits meanwhile, or the device cannot be read.
bool decodeText(QIODevice& device, TextConsumer& consumer, const CancellationToken& cancel = {});

}  // namespace tanvo::DocumentTextReaders
