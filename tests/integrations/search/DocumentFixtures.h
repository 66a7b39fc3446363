#pragma once

// Real documents made by the tests: PDFs written with Qt's PDF writer, DOCX files written as ZIP
// archives of WordprocessingML, and text files in chosen encodings.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <zip.h>

#include <map>
#include <string>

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

// One page per text (an empty text gives a blank page); `title` is the PDF's title attribute.
inline QByteArray makePdf(const QStringList& pages, const QString& title = QString())
{
    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10));
        writer.setResolution(72);
        if (!title.isEmpty())
            writer.setTitle(title);
        QPainter painter(&writer);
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
        painter.end();
    }
    return data;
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

// `count` distinct words, "w1 w2 ...", with an optional prefix for each.
inline QString numberedWords(int count, const QString& prefix = QStringLiteral("w"))
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words.append(prefix + QString::number(i));
    return words.join(QLatin1Char(' '));
}

}  // namespace tanvo::test
