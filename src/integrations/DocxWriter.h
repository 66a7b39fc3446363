#pragma once

// The pieces of a minimal Word document written without any ZIP or word-processing library:
// one WordprocessingML paragraph, the standard CRC-32 and a ZIP container whose entries are all
// stored uncompressed, with no time stamps, extra fields or comments, so that the same input
// always gives the same bytes.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace tanvo::DocxWriter {

// The CRC-32 of ISO 3309 / IEEE 802.3, reflected (polynomial 0xEDB88320); empty data gives 0.
std::uint32_t crc32(const QByteArray& data);

// One entry of a container: its name (stored as UTF-8) and its bytes.
using ZipEntry = std::pair<QString, QByteArray>;

// The container: local header, name and data of each entry in order, then the central
// directory and the end record. Throws std::length_error beyond the plain format's limits
// (names of 65,536 bytes or more, sizes or offsets above 4,294,967,295, 65,536 entries or more),
// which it has no room to express without the 64-bit extension.
QByteArray zipStored(const QList<ZipEntry>& entries);

// One paragraph on one line: "<w:p>", optional paragraph style, one run with optional bold and
// italic marks and the escaped text (& < > " ' only; tabs and line feeds stay raw).
QString paragraph(const QString& text, const std::optional<QString>& styleName, bool bold, bool italic);

// The fixed texts of the package.
QString contentTypesXml();
QString relationshipsXml();
// The document around its paragraphs: the header ends with the four spaces before the first
// paragraph; the footer starts with the line feed after the last one.
QString documentHeader();
QString documentFooter();

// The whole package: "[Content_Types].xml", "_rels/.rels" and "word/document.xml" with the
// given document text, in this order.
QByteArray package(const QString& documentXml);

}  // namespace tanvo::DocxWriter
