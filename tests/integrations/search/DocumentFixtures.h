#pragma once

// Real documents made by the tests: PDFs written with Qt's PDF writer (one written by hand,
// encrypted with a user password), DOCX files written as ZIP archives of WordprocessingML (with
// the package's relationships where a case needs them), compound files (the container of Word
// 97–2003 documents and of encrypted packages) and text in chosen encodings.

#include "support/EncodingSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <zip.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tanvo::test {

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PDF of A4 pages at 72 dots per inch (a dot is a point) with the given margins, drawn by
// `paint`; `title` is the PDF's title attribute.
inline QByteArray paintPdf(const QMarginsF& margins, const std::function<void(QPdfWriter&, QPainter&)>& paint,
                           const QString& title = QString())
{
    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(margins);
        writer.setResolution(72);
        if (!title.isEmpty())
            writer.setTitle(title);
        QPainter painter(&writer);
        paint(writer, painter);
        painter.end();
    }
    return data;
}

// One page per text (an empty text gives a blank page); `title` is the PDF's title attribute.
inline QByteArray makePdf(const QStringList& pages, const QString& title = QString())
{
    return paintPdf(
        QMarginsF(10, 10, 10, 10),
        [&pages](QPdfWriter& writer, QPainter& painter) {
            for (int i = 0; i < pages.size(); ++i) {
                if (i > 0)
                    writer.newPage();
                if (pages[i].isEmpty())
                    continue;
                QTextDocument document;
                QFont font = document.defaultFont();
                font.setPointSizeF(4);
                document.setDefaultFont(font);
                document.setPlainText(pages[i]);
                document.setTextWidth(painter.viewport().width());
                document.drawContents(&painter);
            }
        },
        title);
}

// A ZIP archive of the given entries.
inline QByteArray makeZip(const std::map<std::string, QByteArray>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : entries) {
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    QByteArray result;
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    result.resize(qsizetype(size));
    zip_source_read(target, result.data(), zip_uint64_t(size));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return result;
}

// What a ZIP writer puts in the local header of each entry besides what the central directory
// says of it: an extra field of the header's own (two bytes too short to be a field, as some
// writers pad them), a "version needed" the directory does not give (some writers put their
// "version made by" there).
struct LocalHeaders {
    QByteArray extraField;
    quint16 versionNeeded = 20;
};

inline quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : data) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A ZIP archive of stored (uncompressed) entries, written byte by byte, with the central
// directory's "version needed" 20 and no extra fields there.
inline QByteArray makeStoredZip(const std::vector<std::pair<std::string, QByteArray>>& entries, const LocalHeaders& local = {})
{
    const auto put16 = [](QByteArray& out, quint16 value) {
        out += char(value & 0xFF);
        out += char(value >> 8);
    };
    const auto put32 = [&put16](QByteArray& out, quint32 value) {
        put16(out, quint16(value & 0xFFFF));
        put16(out, quint16(value >> 16));
    };
    QByteArray archive;
    QByteArray directory;
    for (const auto& [name, data] : entries) {
        const quint32 offset = quint32(archive.size());
        const quint32 crc = crc32(data);
        put32(archive, 0x04034B50);
        put16(archive, local.versionNeeded);
        put16(archive, 0);  // flags
        put16(archive, 0);  // stored
        put16(archive, 0);  // time
        put16(archive, 0x21);  // date: 1980-01-01
        put32(archive, crc);
        put32(archive, quint32(data.size()));
        put32(archive, quint32(data.size()));
        put16(archive, quint16(name.size()));
        put16(archive, quint16(local.extraField.size()));
        archive += QByteArray::fromStdString(name) + local.extraField + data;

        put32(directory, 0x02014B50);
        put16(directory, 0x0314);  // made by: Unix, 2.0
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, quint32(data.size()));
        put16(directory, quint16(name.size()));
        put16(directory, 0);  // extra field
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory += QByteArray::fromStdString(name);
    }
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    put32(archive, 0x06054B50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, quint16(entries.size()));
    put16(archive, quint16(entries.size()));
    put32(archive, quint32(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

// A DOCX whose body holds `bodyXml` (WordprocessingML paragraphs).
inline QByteArray makeDocx(const QString& bodyXml)
{
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        + bodyXml.toUtf8() + "</w:body></w:document>";
    return makeZip({{"[Content_Types].xml", QByteArray("<?xml version=\"1.0\"?><Types/>")}, {"word/document.xml", document}});
}

// WordprocessingML of plain paragraphs.
inline QString docxParagraphs(const QStringList& paragraphs)
{
    QString xml;
    for (const QString& paragraph : paragraphs)
        xml += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + paragraph.toHtmlEscaped() + QStringLiteral("</w:t></w:r></w:p>");
    return xml;
}

// A DOCX package of the given parts besides "[Content_Types].xml"; `mainPart` is where the
// package's relationships ("_rels/.rels") say its main document is.
inline QByteArray makeDocxPackage(const std::string& mainPart, std::map<std::string, QByteArray> parts)
{
    parts["[Content_Types].xml"] = "<?xml version=\"1.0\"?><Types/>";
    parts["_rels/.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"" + QByteArray::fromStdString(mainPart) + "\"/></Relationships>";
    return makeZip(parts);
}

// WordprocessingML: a document part holding `bodyXml`, and a part of another kind (`root` is
// "w:hdr", "w:ftr", "w:footnotes", "w:endnotes" or "w:comments") holding `xml`.
inline QByteArray wordDocumentPart(const QByteArray& bodyXml)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
           "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>"
        + bodyXml + "</w:body></w:document>";
}
inline QByteArray wordPart(const char* root, const QByteArray& xml)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + root
        + " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + xml + "</" + root + ">";
}

// The relationships part of a document part, to parts named by relationship type ("header",
// "footnotes"…) and target.
inline QByteArray wordRelationships(const std::vector<std::pair<std::string, std::string>>& typesAndTargets)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 1;
    for (const auto& [type, target] : typesAndTargets)
        xml += "<Relationship Id=\"rId" + QByteArray::number(id++)
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + QByteArray::fromStdString(type)
            + "\" Target=\"" + QByteArray::fromStdString(target) + "\"/>";
    return xml + "</Relationships>";
}

// A compound file (version 3, 512-byte sectors) of a root storage and the given streams, each
// at least 4,096 bytes long (so it lives in regular sectors). The allocation table takes sector
// 0, the directory sectors 1 and 2 (eight entries: more than one sector's worth, so a reader
// must follow the chain), the streams the sectors after.
inline QByteArray makeCompoundFile(const std::vector<std::pair<QString, QByteArray>>& streams)
{
    constexpr int sector = 512;
    constexpr quint32 endOfChain = 0xFFFFFFFE, freeSector = 0xFFFFFFFF, tableSector = 0xFFFFFFFD, noStream = 0xFFFFFFFF;
    const auto put32 = [](QByteArray& bytes, int offset, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
    };
    const auto put16 = [](QByteArray& bytes, int offset, quint16 value) {
        bytes[offset] = char(value & 0xFF);
        bytes[offset + 1] = char(value >> 8);
    };
    std::vector<quint32> table(sector / 4, freeSector);
    table[0] = tableSector;
    table[1] = 2;
    table[2] = endOfChain;
    QByteArray data;
    std::vector<quint32> starts;
    quint32 next = 3;
    for (const auto& [name, bytes] : streams) {
        const quint32 count = quint32((bytes.size() + sector - 1) / sector);
        starts.push_back(next);
        for (quint32 k = 0; k < count; ++k)
            table.at(next + k) = k + 1 < count ? next + k + 1 : endOfChain;
        next += count;
        QByteArray padded = bytes;
        padded.resize(qsizetype(count) * sector, '\0');
        data += padded;
    }
    QByteArray header(sector, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, 1);
    put32(header, 0x30, 1);
    put32(header, 0x38, 4096);
    put32(header, 0x3C, endOfChain);
    put32(header, 0x44, endOfChain);
    put32(header, 0x4C, 0);
    for (int i = 1; i < 109; ++i)
        put32(header, 0x4C + 4 * i, freeSector);
    QByteArray tableBytes(sector, '\0');
    for (int i = 0; i < sector / 4; ++i)
        put32(tableBytes, 4 * i, table[size_t(i)]);
    QByteArray directory(2 * sector, '\0');
    const auto entry = [&](int index, const QString& name, int type, quint32 child, quint32 right, quint32 start, quint32 size) {
        const int at = index * 128;
        for (int i = 0; i < name.size(); ++i)
            put16(directory, at + 2 * i, name[i].unicode());
        put16(directory, at + 0x40, quint16(2 * (name.size() + 1)));
        directory[at + 0x42] = char(type);
        directory[at + 0x43] = 1;  // black
        put32(directory, at + 0x44, noStream);
        put32(directory, at + 0x48, right);
        put32(directory, at + 0x4C, child);
        put32(directory, at + 0x74, start);
        put32(directory, at + 0x78, size);
    };
    // Unused entries: no name, no type, no siblings or child.
    for (int i = 0; i < 8; ++i)
        for (int field : {0x44, 0x48, 0x4C})
            put32(directory, i * 128 + field, noStream);
    entry(0, QStringLiteral("Root Entry"), 5, streams.empty() ? noStream : 1, noStream, endOfChain, 0);
    for (size_t i = 0; i < streams.size() && i < 7; ++i)
        entry(int(i) + 1, streams[i].first, 2, noStream, i + 1 < streams.size() ? quint32(i) + 2 : noStream, starts[i],
              quint32(streams[i].second.size()));
    return header + tableBytes + directory + data;
}

// What an old Word file holds, as a compound file: the WordDocument stream (whose text is
// UTF-16 in its pieces) among the others Word writes; some writers spell its name in another
// case.
inline QByteArray makeLegacyWordDocument(const QString& streamName = QStringLiteral("WordDocument"))
{
    QByteArray wordDocument(4096, '\0');
    wordDocument[0] = char(0xEC);
    wordDocument[1] = char(0xA5);
    const QString text = QStringLiteral("Quarterly plan");
    wordDocument.replace(2048, text.size() * 2, QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    const QByteArray filler(4096, 'x');
    return makeCompoundFile({{QStringLiteral("1Table"), filler},
                             {QStringLiteral("\x05SummaryInformation"), filler},
                             {QStringLiteral("\x05DocumentSummaryInformation"), filler},
                             {QStringLiteral("CompObj"), filler},
                             {streamName, wordDocument}});
}

// What Office writes for a password-protected DOCX: the encrypted ZIP package and the
// description of its encryption, in a compound file (the package's stream under `streamName`).
inline QByteArray makeEncryptedPackage(const QString& streamName = QStringLiteral("EncryptedPackage"))
{
    QByteArray package(8192, '\0');
    for (int i = 8; i < package.size(); ++i)
        package[i] = char((i * 37) & 0x7F);
    const QByteArray filler(4096, '\x11');
    return makeCompoundFile({{QStringLiteral("\x06Primary"), filler},
                             {QStringLiteral("EncryptionInfo"), filler},
                             {streamName, package}});
}

// One A4 page set in two columns, line by line at the same heights, as a paper's are.
inline QByteArray makeTwoColumnPdf(const QStringList& leftLines, const QStringList& rightLines)
{
    return paintPdf(QMarginsF(0, 0, 0, 0), [&](QPdfWriter&, QPainter& painter) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(9);
        painter.setFont(font);
        for (qsizetype i = 0; i < std::max(leftLines.size(), rightLines.size()); ++i) {
            const int baseline = 80 + int(i) * 13;
            if (i < leftLines.size())
                painter.drawText(50, baseline, leftLines[i]);
            if (i < rightLines.size())
                painter.drawText(310, baseline, rightLines[i]);
        }
    });
}

// RC4, the cipher of the PDF standard security handler's revision 2.
inline QByteArray rc4(const QByteArray& key, const QByteArray& data)
{
    std::array<unsigned char, 256> state;
    for (int i = 0; i < 256; ++i)
        state[size_t(i)] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[size_t(i)] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(state[size_t(i)], state[size_t(j)]);
    }
    QByteArray out(data.size(), '\0');
    for (qsizetype k = 0, i = 0, j = 0; k < data.size(); ++k) {
        i = (i + 1) & 0xFF;
        j = (j + state[size_t(i)]) & 0xFF;
        std::swap(state[size_t(i)], state[size_t(j)]);
        out[k] = char(static_cast<unsigned char>(data[k]) ^ state[(state[size_t(i)] + state[size_t(j)]) & 0xFF]);
    }
    return out;
}

// A one-page PDF encrypted with the standard security handler (40-bit RC4, revision 2) under the
// user password `userPassword`: without it nothing of the page can be read.
inline QByteArray makePasswordProtectedPdf(const QByteArray& userPassword, const QByteArray& pageText)
{
    const QByteArray padding = QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
    const auto padded = [&padding](const QByteArray& password) { return (password.left(32) + padding).left(32); };
    const auto md5 = [](const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5); };
    const QByteArray identifier = QByteArray::fromHex("0123456789ABCDEF0123456789ABCDEF");
    const qint32 permissions = -4;
    QByteArray permissionBytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        permissionBytes[i] = char((quint32(permissions) >> (8 * i)) & 0xFF);
    const QByteArray owner = rc4(md5(padded("owner-secret")).left(5), padded(userPassword));
    const QByteArray fileKey = md5(padded(userPassword) + owner + permissionBytes + identifier).left(5);
    const QByteArray user = rc4(fileKey, padding);
    // Each object's strings and streams are encrypted with a key of its own number.
    const auto objectKey = [&fileKey, &md5](int number) {
        return md5(fileKey + QByteArray(1, char(number & 0xFF)) + QByteArray(1, char((number >> 8) & 0xFF)) + QByteArray(1, '\0')
                   + QByteArray(2, '\0'))
            .left(10);
    };
    const QByteArray content = rc4(objectKey(4), "BT /F1 12 Tf 72 720 Td (" + pageText + ") Tj ET");
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Filter /Standard /V 1 /R 2 /O <" + owner.toHex() + "> /U <" + user.toHex() + "> /P " + QByteArray::number(permissions)
            + " >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < 6; ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 7\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 7 /Root 1 0 R /Encrypt 6 0 R /ID [<" + identifier.toHex() + "> <" + identifier.toHex()
        + ">] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// `count` distinct words, "w1 w2 ...", with an optional prefix for each.
inline QString numberedWords(int count, const QString& prefix = QStringLiteral("w"))
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words.append(prefix + QString::number(i));
    return words.join(QLatin1Char(' '));
}

}  // namespace tanvo::test
