#include "integrations/search/DocumentTextReaders.h"

#include "platform/ApplicationShutdown.h"
#include "platform/Text.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <pugixml.hpp>
#include <zip.h>

#include <QHash>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace tanvo::DocumentTextReaders {

namespace {

std::optional<QByteArray> readBoundedFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > maximumFileBytes)
        return std::nullopt;
    QByteArray data = file.read(maximumFileBytes + 1);
    if (data.size() > maximumFileBytes)
        return std::nullopt;
    return data;
}

QString fromUstring(const poppler::ustring& text)
{
    const poppler::byte_array utf8 = text.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

void silencePoppler()
{
    // Poppler reports every damaged object on standard error; a bad file is reported by the
    // caller once instead.
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// --- DOCX ---------------------------------------------------------------------------------

struct ZipArchive {
    zip_t* archive = nullptr;
    ~ZipArchive()
    {
        if (archive)
            zip_discard(archive);
    }
};

std::optional<QByteArray> readZipEntry(zip_t* archive, const char* name)
{
    const zip_int64_t index = zip_name_locate(archive, name, ZIP_FL_NOCASE);
    if (index < 0)
        return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0)
        return std::nullopt;
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(maximumDocxPartBytes))
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file)
        return std::nullopt;
    // The stored size may lie: read in pieces and stop past the cap.
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t count = zip_fread(file, buffer, sizeof buffer);
        if (count < 0) {
            zip_fclose(file);
            return std::nullopt;
        }
        if (count == 0)
            break;
        if (data.size() + count > maximumDocxPartBytes) {
            zip_fclose(file);
            return std::nullopt;
        }
        data.append(buffer, qsizetype(count));
    }
    zip_fclose(file);
    return data;
}

bool hasLocalName(const pugi::xml_node& node, const char* localName)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, localName) == 0;
}

// Walks the body without recursion (a deeply nested hostile document cannot overflow the stack).
QString wordprocessingText(const pugi::xml_node& body)
{
    QStringList paragraphs;
    QString current;
    struct Frame {
        pugi::xml_node node;
        bool closing;
    };
    std::vector<Frame> stack{{body, false}};
    std::vector<QString> open;  // paragraphs whose nested paragraphs are being read
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const pugi::xml_node node = frame.node;
        if (frame.closing) {
            paragraphs.append(current);
            current = open.back();
            open.pop_back();
            continue;
        }
        if (node.type() != pugi::node_element)
            continue;
        if (hasLocalName(node, "t")) {
            current += QString::fromUtf8(node.text().get());
            continue;
        }
        if (hasLocalName(node, "tab")) {
            current += QLatin1Char('\t');
            continue;
        }
        if (hasLocalName(node, "br") || hasLocalName(node, "cr")) {
            current += QLatin1Char('\n');
            continue;
        }
        if (hasLocalName(node, "noBreakHyphen")) {
            current += QLatin1Char('-');
            continue;
        }
        // Deleted revisions and field instructions are not part of the visible text.
        if (hasLocalName(node, "delText") || hasLocalName(node, "instrText"))
            continue;
        const bool isParagraph = hasLocalName(node, "p");
        if (isParagraph) {
            open.push_back(current);
            current.clear();
            stack.push_back({node, true});
        }
        std::vector<pugi::xml_node> children;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            children.push_back(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, false});
    }
    if (!current.isEmpty())
        paragraphs.append(current);
    return paragraphs.join(QStringLiteral("\n\n"));
}

// --- RTF ----------------------------------------------------------------------------------

// Windows-1252 in 0x80...0x9F; the rest of the high half is Latin-1.
char16_t windows1252(unsigned char byte)
{
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    if (byte >= 0x80 && byte < 0xA0)
        return high[byte - 0x80];
    return char16_t(byte);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSkippedDestination(const QByteArray& word)
{
    static const char* const names[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                                        "header", "headerl", "headerr", "headerf", "footer", "footerl",
                                        "footerr", "footerf", "themedata", "colorschememapping",
                                        "latentstyles", "datastore", "xmlnstbl", "listtable",
                                        "listoverridetable", "rsidtbl", "generator", "filetbl",
                                        "revtbl", "fldinst", "bkmkstart", "bkmkend"};
    for (const char* name : names)
        if (word == name)
            return true;
    return false;
}

// --- HTML ---------------------------------------------------------------------------------

QString decodeEntity(const QString& entity)
{
    if (entity.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = entity.size() > 1 && (entity[1] == QLatin1Char('x') || entity[1] == QLatin1Char('X'))
            ? entity.mid(2).toUInt(&ok, 16)
            : entity.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString();
        const char32_t character = char32_t(code);
        return QString::fromUcs4(&character, 1);
    }
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QString(QChar(0x00A0))},
        {QStringLiteral("mdash"), QString(QChar(0x2014))}, {QStringLiteral("ndash"), QString(QChar(0x2013))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))}, {QStringLiteral("copy"), QString(QChar(0x00A9))},
        {QStringLiteral("rsquo"), QString(QChar(0x2019))}, {QStringLiteral("lsquo"), QString(QChar(0x2018))},
        {QStringLiteral("rdquo"), QString(QChar(0x201D))}, {QStringLiteral("ldquo"), QString(QChar(0x201C))},
    };
    return named.value(entity);
}

// The longest entity read, "&" to ";" ("&#x10FFFF;" is ten).
constexpr qsizetype maximumEntityLength = 10;

bool looksLikeHtml(const QByteArray& data)
{
    const QByteArray head = data.left(1024).trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html") || head.contains("<html")
        || (head.startsWith("<") && (head.contains("<body") || head.contains("<head")));
}

}  // namespace

std::optional<PdfText> readPdf(const QByteArray& data)
{
    silencePoppler();
    if (data.isEmpty() || data.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(data.constData(), int(data.size())));
    if (!document || document->is_locked())
        return std::nullopt;
    PdfText result;
    const int pageCount = document->pages();
    result.pages.reserve(size_t(std::max(pageCount, 0)));
    for (int index = 0; index < pageCount; ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page) {
            result.pages.push_back(std::nullopt);
            continue;
        }
        result.pages.push_back(fromUstring(page->text()));
    }
    const poppler::ustring title = document->info_key("Title");
    if (!title.empty())
        result.title = fromUstring(title);
    return result;
}

std::optional<QString> readDocx(const QString& path)
{
    const std::optional<QByteArray> file = readBoundedFile(path);
    if (!file || file->isEmpty())
        return std::nullopt;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(file->constData(), zip_uint64_t(file->size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    ZipArchive zip;
    zip.archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!zip.archive) {
        zip_source_free(source);
        return std::nullopt;
    }
    const std::optional<QByteArray> xml = readZipEntry(zip.archive, "word/document.xml");
    if (!xml)
        return std::nullopt;
    pugi::xml_document document;
    // Only the predefined and numeric character references are expanded; no DTD entities.
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml->constData(), size_t(xml->size()), pugi::parse_default & ~pugi::parse_doctype);
    if (!parsed)
        return std::nullopt;
    pugi::xml_node body;
    for (pugi::xml_node child = document.document_element().first_child(); child; child = child.next_sibling())
        if (hasLocalName(child, "body"))
            body = child;
    if (!body || !hasLocalName(document.document_element(), "document"))
        return std::nullopt;
    return wordprocessingText(body);
}

std::optional<QString> rtfToText(const QByteArray& data)
{
    if (!data.startsWith("{\\rtf"))
        return std::nullopt;
    constexpr int maximumDepth = 4096;
    struct Group {
        bool skipped = false;
        int unicodeSkip = 1;
    };
    std::vector<Group> groups;
    groups.push_back({});
    QString text;
    int pendingFallback = 0;  // characters still to skip after a \u character
    qsizetype i = 0;
    const qsizetype size = data.size();
    auto put = [&](QChar character) {
        if (pendingFallback > 0) {
            --pendingFallback;
            return;
        }
        if (!groups.back().skipped)
            text += character;
    };
    while (i < size) {
        const char c = data[i];
        if (c == '{') {
            if (groups.size() >= size_t(maximumDepth))
                return std::nullopt;
            groups.push_back(groups.back());
            pendingFallback = 0;
            ++i;
        } else if (c == '}') {
            if (groups.size() > 1)
                groups.pop_back();
            pendingFallback = 0;
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= size)
                break;
            const char next = data[i];
            if (std::isalpha(static_cast<unsigned char>(next))) {
                const qsizetype start = i;
                while (i < size && std::isalpha(static_cast<unsigned char>(data[i])) && i - start < 32)
                    ++i;
                const QByteArray word = data.mid(start, i - start);
                bool hasParameter = false;
                long parameter = 0;
                bool negative = false;
                if (i < size && data[i] == '-') {
                    negative = true;
                    ++i;
                }
                const qsizetype digitsStart = i;
                while (i < size && std::isdigit(static_cast<unsigned char>(data[i])) && i - digitsStart < 10) {
                    parameter = parameter * 10 + (data[i] - '0');
                    ++i;
                }
                hasParameter = i > digitsStart;
                if (negative)
                    parameter = -parameter;
                if (i < size && data[i] == ' ')
                    ++i;
                if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
                    put(QLatin1Char('\n'));
                } else if (word == "tab" || word == "cell") {
                    put(QLatin1Char('\t'));
                } else if (word == "emdash") {
                    put(QChar(0x2014));
                } else if (word == "endash") {
                    put(QChar(0x2013));
                } else if (word == "bullet") {
                    put(QChar(0x2022));
                } else if (word == "lquote") {
                    put(QChar(0x2018));
                } else if (word == "rquote") {
                    put(QChar(0x2019));
                } else if (word == "ldblquote") {
                    put(QChar(0x201C));
                } else if (word == "rdblquote") {
                    put(QChar(0x201D));
                } else if (word == "uc" && hasParameter) {
                    groups.back().unicodeSkip = int(std::clamp<long>(parameter, 0, 8));
                } else if (word == "u" && hasParameter) {
                    const char16_t unit = char16_t(parameter < 0 ? parameter + 65536 : parameter);
                    pendingFallback = 0;
                    if (!groups.back().skipped)
                        text += QChar(unit);
                    pendingFallback = groups.back().unicodeSkip;
                } else if (isSkippedDestination(word)) {
                    groups.back().skipped = true;
                }
            } else if (next == '\'') {
                const int high = i + 1 < size ? hexValue(data[i + 1]) : -1;
                const int low = i + 2 < size ? hexValue(data[i + 2]) : -1;
                if (high >= 0 && low >= 0) {
                    put(QChar(windows1252(static_cast<unsigned char>(high * 16 + low))));
                    i += 3;
                    continue;
                }
                ++i;
            } else if (next == '*') {
                // An ignorable destination this reader does not know.
                groups.back().skipped = true;
                ++i;
            } else if (next == '~') {
                put(QChar(0x00A0));
                ++i;
            } else if (next == '_') {
                put(QLatin1Char('-'));
                ++i;
            } else if (next == '-') {
                ++i;
            } else if (next == '\n' || next == '\r') {
                put(QLatin1Char('\n'));
                ++i;
            } else {
                put(QLatin1Char(next));
                ++i;
            }
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else {
            put(QChar(windows1252(static_cast<unsigned char>(c))));
            ++i;
        }
    }
    return text;
}

std::optional<QString> htmlToText(const QByteArray& data)
{
    if (!looksLikeHtml(data))
        return std::nullopt;
    const QString html = QString::fromUtf8(data);
    QString text;
    qsizetype i = 0;
    const qsizetype size = html.size();
    static const QStringList blockTags = {QStringLiteral("p"),  QStringLiteral("div"), QStringLiteral("br"),
                                          QStringLiteral("li"), QStringLiteral("tr"),  QStringLiteral("h1"),
                                          QStringLiteral("h2"), QStringLiteral("h3"),  QStringLiteral("h4"),
                                          QStringLiteral("h5"), QStringLiteral("h6"),  QStringLiteral("title"),
                                          QStringLiteral("blockquote"), QStringLiteral("pre")};
    while (i < size) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), i);
            if (end < 0)
                break;
            QString tag = html.mid(i + 1, end - i - 1).trimmed().toLower();
            const bool closing = tag.startsWith(QLatin1Char('/'));
            if (closing)
                tag.remove(0, 1);
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && !tag[nameEnd].isSpace() && tag[nameEnd] != QLatin1Char('/'))
                ++nameEnd;
            const QString name = tag.left(nameEnd);
            i = end + 1;
            if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
                const qsizetype close = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                if (close < 0)
                    break;
                i = close;
                continue;
            }
            if (blockTags.contains(name))
                text += name == QLatin1String("br") ? QStringLiteral("\n") : QStringLiteral("\n\n");
        } else if (c == QLatin1Char('&')) {
            // An entity is at most ten characters up to its ';': look no further, so that a page
            // of '&' without ';' costs one pass.
            const qsizetype semicolon = QStringView(html).mid(i, maximumEntityLength + 1).indexOf(QLatin1Char(';'));
            const qsizetype end = semicolon < 0 ? -1 : i + semicolon;
            if (end > i && end - i <= maximumEntityLength) {
                const QString decoded = decodeEntity(html.mid(i + 1, end - i - 1));
                if (!decoded.isEmpty()) {
                    text += decoded;
                    i = end + 1;
                    continue;
                }
            }
            text += c;
            ++i;
        } else {
            text += c;
            ++i;
        }
    }
    return text;
}

std::optional<QString> readRichText(const QString& path)
{
    const std::optional<QByteArray> data = readBoundedFile(path);
    if (!data)
        return std::nullopt;
    if (std::optional<QString> rtf = rtfToText(*data))
        return rtf;
    return htmlToText(*data);
}

bool looksLikeRichText(const QByteArray& head)
{
    return head.startsWith("{\\rtf") || looksLikeHtml(head);
}

namespace {

constexpr qint64 decodingBlockBytes = 1024 * 1024;

enum class Endianness { little, big };

// Whether bytes that a stateful decoder read without complaint end inside a sequence (which it
// keeps waiting for): the last bytes of the input, at most four.
bool endsInsideUtf8Sequence(const QByteArray& tail)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(4, tail.size()); ++back) {
        const auto byte = static_cast<unsigned char>(tail[tail.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return back < length;
    }
    return false;
}

bool endsInsideUtf16Pair(const QByteArray& tail, Endianness order)
{
    if (tail.size() < 2)
        return false;
    const auto first = static_cast<unsigned char>(tail[tail.size() - 2]);
    const auto second = static_cast<unsigned char>(tail[tail.size() - 1]);
    const char16_t unit = order == Endianness::little ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
    return QChar::isHighSurrogate(unit);
}

struct Attempt {
    QStringConverter::Encoding encoding;
    std::optional<Endianness> utf16;  // the byte order of a UTF-16 attempt
    bool asciiOnly = false;
};

// One reading of the whole device in one encoding; true when every byte decoded.
bool decodePass(QIODevice& device, const Attempt& attempt, TextConsumer& consumer, const CancellationToken& cancel)
{
    if (!device.seek(0))
        return false;
    consumer.begin();
    // Stateful: a sequence may be split between two blocks.
    QStringDecoder decoder(attempt.encoding);
    QByteArray tail;
    while (true) {
        if (cancel.isCancelled() || ApplicationShutdown::isRequested())
            return false;
        const QByteArray block = device.read(decodingBlockBytes);
        if (block.isEmpty())
            return device.atEnd() && !(attempt.utf16 ? endsInsideUtf16Pair(tail, *attempt.utf16) : endsInsideUtf8Sequence(tail));
        if (attempt.asciiOnly && std::any_of(block.begin(), block.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }))
            return false;
        const QString text = decoder.decode(block);
        if (decoder.hasError())
            return false;
        consumer.append(text);
        tail = (tail + block.right(4)).right(4);
    }
}

// Gathers the text of one attempt.
class StringConsumer : public TextConsumer {
public:
    void begin() override { text.clear(); }
    void append(QStringView piece) override { text.append(piece); }
    bool hasText() const override { return !Text::isBlank(text); }
    QString text;
};

}  // namespace

bool decodeText(QIODevice& device, TextConsumer& consumer, const CancellationToken& cancel)
{
    // Bytes that are valid UTF-8 are UTF-8: a blank UTF-8 file is blank, not some other text
    // read as UTF-16 (four spaces would otherwise decode to two CJK characters).
    if (decodePass(device, {QStringConverter::Utf8, std::nullopt}, consumer, cancel))
        return consumer.hasText();
    if (cancel.isCancelled() || ApplicationShutdown::isRequested() || !device.seek(0))
        return false;
    const QByteArray mark = device.peek(2);
    const bool evenSize = device.size() % 2 == 0;
    std::vector<Attempt> attempts;
    if (evenSize && (mark == "\xFF\xFE" || mark == "\xFE\xFF"))
        attempts.push_back({QStringConverter::Utf16, mark == "\xFF\xFE" ? Endianness::little : Endianness::big});
    if (evenSize) {
        attempts.push_back({QStringConverter::Utf16LE, Endianness::little});
        attempts.push_back({QStringConverter::Utf16BE, Endianness::big});
    }
    attempts.push_back({QStringConverter::Latin1, std::nullopt, true});
    for (const Attempt& attempt : attempts) {
        if (decodePass(device, attempt, consumer, cancel) && consumer.hasText())
            return true;
    }
    return false;
}

std::optional<QString> decodeText(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    StringConsumer consumer;
    if (!decodeText(buffer, consumer))
        return std::nullopt;
    return std::move(consumer.text);
}

}  // namespace tanvo::DocumentTextReaders
