#pragma once

// Text out of the documents the document index accepts: PDF pages (poppler, in reading order),
// DOCX (ZIP + WordprocessingML: the body, then footnotes, endnotes, comments, headers and
// footers), RTF and HTML (small readers of our own) and plain text in the encoding its bytes
// show. Every reader bounds what it reads: a damaged or hostile file gives no text, never a hang
// or an unbounded allocation. A file whose format holds no text for the index (blank, images
// only, encrypted, a Word 97–2003 binary document) says so, rather than giving its bytes as text.
// Safe to call from any thread.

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

// Why a reader gave no text.
enum class Unreadable {
    damaged,     // not a file of the reader's format, or too damaged to read
    noText,      // a sound file of the format whose text is blank (only images, empty pages)
    encrypted,   // an encrypted Office document, or a PDF that opens only with its password
    legacyWord,  // a Word 97–2003 binary document (.doc), which no reader here reads
};

// A reader's outcome: what it read, or why there is nothing.
template <typename T>
struct Reading {
    std::optional<T> value;
    Unreadable failure = Unreadable::damaged;  // meaningful when `value` is absent
};

struct PdfText {
    // One entry per page index, in reading order (columns one after the other); nothing where
    // the document yields no page for the index.
    std::vector<std::optional<QString>> pages;
    // The document's own title attribute, when it has one.
    std::optional<QString> title;
};

// The pages of a PDF (their text may be blank); `encrypted` for a PDF that needs its password,
// `damaged` when poppler cannot open the data.
Reading<PdfText> readPdf(const QByteArray& data);

// The text of a DOCX file at `path`, not blank: paragraphs separated by an empty line, tabs as
// tab characters, line breaks as line feeds; the main part found through the package's
// relationships. `noText` for a package without text, `encrypted` for a password-protected one,
// `legacyWord` for a Word 97–2003 document, `damaged` for anything else that is no DOCX.
Reading<QString> readDocx(const QString& path);

// The general reader: RTF or HTML, told from the content (and, for HTML, from the file name);
// the text is not blank. `noText` for a file of the format without text, `damaged` for other
// formats or a file that cannot be read.
Reading<QString> readRichText(const QString& path);

// RTF and HTML from their bytes (the text may be blank); nothing when the bytes are not of the
// format. HTML is recognised by its content, or by `fileName` ending in .html, .htm or .xhtml.
// RTF's 8-bit text is read in the code page of its font's character set (\fcharset, \cpg),
// else of the document (\ansicpg, \mac, \pc, \pca), double-byte ones included; \uN characters
// stand with their \ucN fallbacks skipped. HTML is read in the character set of its byte-order
// mark, else of its <meta> anywhere in the head (labels read as the WHATWG encoding rules read
// them), else the one its bytes show; a page still in the quoted-printable encoding of the mail
// it came from is decoded first.
std::optional<QString> rtfToText(const QByteArray& data);
std::optional<QString> htmlToText(const QByteArray& data, const QString& fileName = {});

// Whether the first bytes of a file (at least its first kilobyte) show RTF or HTML, the formats
// the general reader reads; `fileName` as for `htmlToText`.
bool looksLikeRichText(const QByteArray& head, const QString& fileName = {});

// Decodes the bytes as the text they hold: in the encoding of their byte-order mark; else as
// UTF-32 or UTF-16 without one when their units read as such; else nothing when they hold a zero
// byte (a binary file); else as ISO-2022 when its escapes are there; else as UTF-8 when all of
// them are valid UTF-8; else in the character set in which they read most like text
// (TextEncoding::detectLegacyCharset): a legacy one, or UTF-8 with each stray byte read alone
// in Windows-1252, or, for UTF-8 whose end cuts its last character, UTF-8 without that
// character. Nothing when the text is blank.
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
// that no more than a block of the bytes (and the 64 KB before it) is held at a time: the first
// block decides between a byte-order mark, UTF-32, UTF-16, binary and ISO-2022; UTF-8 is tried
// over the whole device, and when it fails (at a malformed byte, or at the end, within a
// character) the device is read again in the character set the failing block (or the end)
// shows. True when the text is not blank. False too when `cancel` is set or the application
// quits meanwhile, or the device cannot be read.
bool decodeText(QIODevice& device, TextConsumer& consumer, const CancellationToken& cancel = {});

}  // namespace tanvo::DocumentTextReaders
