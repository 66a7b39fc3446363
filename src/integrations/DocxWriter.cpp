/*
 * Builds a Word document in memory as strings and byte arrays. A caller joins the header, its
 * paragraphs and the footer into one XML text and hands it to `package`, which adds two fixed
 * parts and passes all three to `zipStored`. That function writes the entries one after another
 * while collecting a matching directory, which goes at the end. The file keeps no state between
 * calls except the CRC table, which is built once. Values too large for their ZIP fields end in an
 * exception, not in truncated bytes.
 */
#include "integrations/DocxWriter.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace tanvo::DocxWriter {

namespace {

// Holds the CRC of every single byte value, so `crc32` can take eight bits per step. Entry 128,
// for instance, shifts right seven times to 1, and the eighth step gives 0 ^ 0xEDB88320, so the
// entry is 0xEDB88320.
const std::array<std::uint32_t, 256>& crcTable()
{
    // A function-local static is initialised once, also under concurrent first use.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            entries[i] = value;
        }
        return entries;
    }();
    return table;
}

// Takes 64 bits so that an oversized length arrives whole and is refused here instead of being cut
// silently by the call. 20 is written as the bytes 14 00.
void appendLittleEndian16(QByteArray& out, std::uint64_t value)
{
    if (value > 0xFFFFu)
        throw std::length_error("zip: value does not fit 16 bits");
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Low byte first: the signature 0x04034B50 becomes 50 4B 03 04, the "PK" that readers look for.
void appendLittleEndian32(QByteArray& out, std::uint64_t value)
{
    if (value > 0xFFFFFFFFu)
        throw std::length_error("zip: value does not fit 32 bits");
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

QString escaped(QString text)
{
    // The ampersand must go first; later it would also escape the ampersands of the other
    // replacements, turning "<" into "&amp;lt;".
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    text.replace(u'"', QStringLiteral("&quot;"));
    text.replace(u'\'', QStringLiteral("&apos;"));
    return text;
}

}  // namespace

std::uint32_t crc32(const QByteArray& data)
{
    const auto& table = crcTable();
    // Starting from all ones makes leading zero bytes count. With no data the final inversion
    // cancels the start value, giving 0.
    std::uint32_t reg = 0xFFFFFFFFu;
    for (const char byte : data)
        reg = table[(reg ^ std::uint8_t(byte)) & 0xFFu] ^ (reg >> 8);
    return reg ^ 0xFFFFFFFFu;
}

QByteArray zipStored(const QList<ZipEntry>& entries)
{
    if (entries.size() >= 65536)
        throw std::length_error("zip: too many entries");
    QByteArray out;
    QByteArray central;
    for (const auto& [name, data] : entries) {
        const QByteArray nameBytes = name.toUtf8();
        // Taken before the header is appended, because the directory must point at the header's
        // first byte. The first entry has 0; the second has 30 plus the first one's name and data
        // lengths.
        const std::uint64_t offset = std::uint64_t(out.size());
        const std::uint32_t crc = crc32(data);
        const std::uint64_t size = std::uint64_t(data.size());

        // The CRC and both sizes are known already, so they stand in the header itself. The size
        // appears twice because stored data is as long compressed as uncompressed.
        appendLittleEndian32(out, 0x04034B50u);
        appendLittleEndian16(out, 20);
        appendLittleEndian16(out, 0);
        appendLittleEndian16(out, 0);
        appendLittleEndian16(out, 0);
        appendLittleEndian16(out, 0);
        appendLittleEndian32(out, crc);
        appendLittleEndian32(out, size);
        appendLittleEndian32(out, size);
        appendLittleEndian16(out, std::uint64_t(nameBytes.size()));
        appendLittleEndian16(out, 0);
        out.append(nameBytes);
        out.append(data);

        // Repeats the local header's values, which must agree with it, and ends with the offset
        // where that header starts.
        appendLittleEndian32(central, 0x02014B50u);
        appendLittleEndian16(central, 20);
        appendLittleEndian16(central, 20);
        appendLittleEndian16(central, 0);
        appendLittleEndian16(central, 0);
        appendLittleEndian16(central, 0);
        appendLittleEndian16(central, 0);
        appendLittleEndian32(central, crc);
        appendLittleEndian32(central, size);
        appendLittleEndian32(central, size);
        appendLittleEndian16(central, std::uint64_t(nameBytes.size()));
        appendLittleEndian16(central, 0);
        appendLittleEndian16(central, 0);
        appendLittleEndian16(central, 0);
        appendLittleEndian16(central, 0);
        appendLittleEndian32(central, 0);
        appendLittleEndian32(central, offset);
        central.append(nameBytes);
    }
    // Must be read before the directory is appended, since the end record gives the directory's
    // start.
    const std::uint64_t centralOffset = std::uint64_t(out.size());
    out.append(central);
    appendLittleEndian32(out, 0x06054B50u);
    appendLittleEndian16(out, 0);
    appendLittleEndian16(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // single-file container.
    appendLittleEndian16(out, std::uint64_t(entries.size()));
    appendLittleEndian16(out, std::uint64_t(entries.size()));
    appendLittleEndian32(out, std::uint64_t(central.size()));
    appendLittleEndian32(out, centralOffset);
    appendLittleEndian16(out, 0);
    return out;
}

QString paragraph(const QString& text, const std::optional<QString>& styleName, bool bold, bool italic)
{
    QString xml = QStringLiteral("<w:p>");
    if (styleName)
        xml += QStringLiteral("<w:pPr><w:pStyle w:val=\"") + *styleName + QStringLiteral("\"/></w:pPr>");
    xml += QStringLiteral("<w:r>");
    if (bold || italic) {
        xml += QStringLiteral("<w:rPr>");
        if (bold)
            xml += QStringLiteral("<w:b/>");
        if (italic)
            xml += QStringLiteral("<w:i/>");
        xml += QStringLiteral("</w:rPr>");
    }
    // Without the preserve mark, a reader may drop spaces at either end of the text.
    xml += QStringLiteral("<w:t xml:space=\"preserve\">") + escaped(text) + QStringLiteral("</w:t></w:r></w:p>");
    return xml;
}

QString contentTypesXml()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
        "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
        "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
        "  <Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
        "</Types>");
}

QString relationshipsXml()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
        "  <Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/>\n"
        "</Relationships>");
}

// Leaves the body and document elements open; the text is well formed only once `documentFooter`
// follows.
QString documentHeader()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
        "  <w:body>\n"
        "    ");
}

QString documentFooter()
{
    // Measures are twentieths of a point: 12240 by 15840 is 8.5 by 11 inches, and 1440 is a
    // one-inch margin. The section properties have to be the body's last child.
    return QStringLiteral(
        "\n"
        "    <w:sectPr>\n"
        "      <w:pgSz w:w=\"12240\" w:h=\"15840\"/>\n"
        "      <w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/>\n"
        "    </w:sectPr>\n"
        "  </w:body>\n"
        "</w:document>");
}

QByteArray package(const QString& documentXml)
{
    // The name "word/document.xml" must match the override in `contentTypesXml` and the target in
    // `relationshipsXml`, or a reader cannot find the document.
    return zipStored({
        {QStringLiteral("[Content_Types].xml"), contentTypesXml().toUtf8()},
        {QStringLiteral("_rels/.rels"), relationshipsXml().toUtf8()},
        {QStringLiteral("word/document.xml"), documentXml.toUtf8()},
    });
}

}  // namespace tanvo::DocxWriter
