#include "integrations/search/DocumentTextReaders.h"

#include "integrations/search/CompoundFile.h"
#include "integrations/search/HtmlEntities.h"
#include "platform/ApplicationShutdown.h"
#include "platform/Text.h"
#include "platform/TextEncoding.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <array>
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

template <typename T>
Reading<T> unreadable(Unreadable why)
{
    return Reading<T>{std::nullopt, why};
}

// Text that is not blank, or `noText`.
Reading<QString> textReading(QString text)
{
    if (Text::isBlank(text))
        return unreadable<QString>(Unreadable::noText);
    return Reading<QString>{std::move(text), Unreadable::damaged};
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

std::optional<QByteArray> readZipEntry(zip_t* archive, const QString& name)
{
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE);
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

// A part of the package parsed; false when it is missing or no well-formed XML. A run holding
// only a space (`<w:t> </w:t>`) is kept: the space is the text between two words. Only the
// predefined and numeric character references are expanded; no DTD entities.
bool parsePart(zip_t* archive, const QString& name, pugi::xml_document& document)
{
    const std::optional<QByteArray> xml = readZipEntry(archive, name);
    if (!xml)
        return false;
    return bool(document.load_buffer(xml->constData(), size_t(xml->size()), pugi::parse_default | pugi::parse_ws_pcdata_single));
}

// The part a relationship's target names, from the folder of the part that holds it ("word/"):
// percent-decoded, "." and ".." resolved; empty when it would leave the package.
QString resolvePartName(const QString& folder, const QString& target)
{
    const QString path = QUrl::fromPercentEncoding(target.toUtf8());
    const QString joined = path.startsWith(QLatin1Char('/')) ? path.mid(1) : folder + path;
    QStringList segments;
    for (const QString& segment : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (segments.isEmpty())
                return {};
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    return segments.join(QLatin1Char('/'));
}

struct Relationship {
    QString type;  // the last segment of the type URI: "officeDocument", "header", "footnotes"…
    QString partName;
};

// The relationships of the part `partName` (the package's own for an empty name), to parts
// inside the package.
std::vector<Relationship> relationshipsOf(zip_t* archive, const QString& partName)
{
    const qsizetype slash = partName.lastIndexOf(QLatin1Char('/'));
    const QString folder = partName.left(slash + 1);
    const QString relationshipsPart = folder + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
    pugi::xml_document document;
    std::vector<Relationship> relationships;
    if (!parsePart(archive, relationshipsPart, document))
        return relationships;
    for (pugi::xml_node node = document.document_element().first_child(); node; node = node.next_sibling()) {
        if (!hasLocalName(node, "Relationship") || std::strcmp(node.attribute("TargetMode").value(), "External") == 0)
            continue;
        const QString type = QString::fromUtf8(node.attribute("Type").value());
        const QString target = resolvePartName(folder, QString::fromUtf8(node.attribute("Target").value()));
        if (!target.isEmpty())
            relationships.push_back({type.mid(type.lastIndexOf(QLatin1Char('/')) + 1), target});
    }
    return relationships;
}

void appendRunText(const pugi::xml_node& node, QString& text)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += QString::fromUtf8(child.value());
}

// The alternative of markup compatibility content that is read: its first choice (DrawingML, for
// a text box), else its fallback (VML), never both, so a text box is read once.
pugi::xml_node chosenAlternative(const pugi::xml_node& alternateContent)
{
    pugi::xml_node fallback;
    for (pugi::xml_node child = alternateContent.first_child(); child; child = child.next_sibling()) {
        if (hasLocalName(child, "Choice"))
            return child;
        if (!fallback && hasLocalName(child, "Fallback"))
            fallback = child;
    }
    return fallback;
}

// The paragraphs below `root`, walked without recursion (a deeply nested hostile document cannot
// overflow the stack). A paragraph inside another (a text box's) comes before the one holding it.
QString wordprocessingText(const pugi::xml_node& root)
{
    QStringList paragraphs;
    QString current;
    struct Frame {
        pugi::xml_node node;
        bool closing;
    };
    std::vector<Frame> stack{{root, false}};
    std::vector<QString> open;  // paragraphs whose nested paragraphs are being read
    std::vector<pugi::xml_node> children;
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
            appendRunText(node, current);
            continue;
        }
        if (hasLocalName(node, "tab") || hasLocalName(node, "ptab")) {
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
        if (hasLocalName(node, "AlternateContent")) {
            if (const pugi::xml_node chosen = chosenAlternative(node))
                stack.push_back({chosen, false});
            continue;
        }
        if (hasLocalName(node, "p")) {
            open.push_back(current);
            current.clear();
            stack.push_back({node, true});
        }
        children.clear();
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            children.push_back(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, false});
    }
    if (!current.isEmpty())
        paragraphs.append(current);
    return paragraphs.join(QStringLiteral("\n\n"));
}

// The text of a DOCX package: the main part's body, then the parts beside it that hold text of
// the document, in this order; the same text in several parts (a header repeated for each
// section) once.
Reading<QString> packageText(zip_t* archive)
{
    QString mainPart = QStringLiteral("word/document.xml");
    for (const Relationship& relationship : relationshipsOf(archive, QString()))
        if (relationship.type == QLatin1String("officeDocument")) {
            mainPart = relationship.partName;
            break;
        }
    pugi::xml_document document;
    if (!parsePart(archive, mainPart, document) || !hasLocalName(document.document_element(), "document"))
        return unreadable<QString>(Unreadable::damaged);
    pugi::xml_node body;
    for (pugi::xml_node child = document.document_element().first_child(); child; child = child.next_sibling())
        if (hasLocalName(child, "body"))
            body = child;
    if (!body)
        return unreadable<QString>(Unreadable::damaged);
    QStringList texts{wordprocessingText(body)};

    static const char* const besideTheBody[] = {"footnotes", "endnotes", "comments", "header", "footer"};
    const std::vector<Relationship> relationships = relationshipsOf(archive, mainPart);
    for (const char* type : besideTheBody) {
        for (const Relationship& relationship : relationships) {
            if (relationship.type != QLatin1String(type))
                continue;
            pugi::xml_document part;
            if (!parsePart(archive, relationship.partName, part))
                continue;  // a damaged side part leaves the rest readable
            const QString text = Text::trimmed(wordprocessingText(part.document_element()));
            if (!text.isEmpty() && !texts.contains(text))
                texts.append(text);
        }
    }
    return textReading(texts.join(QStringLiteral("\n\n")));
}

// What a compound file holds: an encrypted package (Office's password protection wraps the
// whole ZIP in one), a Word 97–2003 document, or neither.
Unreadable compoundFileFailure(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unreadable::damaged;
    const std::optional<QStringList> names = CompoundFile::entryNames(file);
    if (!names)
        return Unreadable::damaged;
    if (names->contains(QStringLiteral("EncryptedPackage")))
        return Unreadable::encrypted;
    if (names->contains(QStringLiteral("WordDocument")))
        return Unreadable::legacyWord;
    return Unreadable::damaged;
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
    // "nonesttables" holds a copy of nested tables for readers that do not know them; this one
    // reads the nested tables themselves.
    static const char* const names[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                                        "header", "headerl", "headerr", "headerf", "footer", "footerl",
                                        "footerr", "footerf", "themedata", "colorschememapping",
                                        "latentstyles", "datastore", "xmlnstbl", "listtable",
                                        "listoverridetable", "rsidtbl", "generator", "filetbl",
                                        "revtbl", "fldinst", "bkmkstart", "bkmkend", "nonesttables"};
    for (const char* name : names)
        if (word == name)
            return true;
    return false;
}

// Whether the control word at `data[i]` (a backslash) is `word` itself, not a longer word.
bool controlWordAt(const QByteArray& data, qsizetype i, QByteArrayView word)
{
    if (i >= data.size() || data[i] != '\\' || !QByteArrayView(data).sliced(i + 1).startsWith(word))
        return false;
    const qsizetype end = i + 1 + word.size();
    return end >= data.size() || !std::isalpha(static_cast<unsigned char>(data[end]));
}

// --- HTML ---------------------------------------------------------------------------------

// The character a numeric reference stands for (HTML maps 128...159 to Windows-1252, as pages
// written in that code page meant them); empty for none.
QString decodeNumericReference(QStringView digits)
{
    bool ok = false;
    const uint code = !digits.isEmpty() && (digits[0] == QLatin1Char('x') || digits[0] == QLatin1Char('X'))
        ? digits.mid(1).toUInt(&ok, 16)
        : digits.toUInt(&ok, 10);
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString();
    const char32_t character = code >= 0x80 && code < 0xA0 ? windows1252(static_cast<unsigned char>(code)) : char32_t(code);
    return QString::fromUcs4(&character, 1);
}

QString decodeEntity(QStringView entity)
{
    if (entity.startsWith(QLatin1Char('#')))
        return decodeNumericReference(entity.mid(1));
    return HtmlEntities::decodeNamed(entity);
}

// The longest reference read, "&" to ";": a named one of 31 letters.
constexpr qsizetype maximumEntityLength = HtmlEntities::maximumNameLength + 1;

bool hasHtmlName(const QString& fileName)
{
    static const QStringList suffixes = {QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("xhtml"), QStringLiteral("shtml")};
    return !fileName.isEmpty() && suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

// The elements a page fragment (a part of a page saved or pasted without its <html>, <head> and
// <body>) begins with.
bool isHtmlElementName(QByteArrayView name)
{
    static const char* const names[] = {
        "a", "abbr", "address", "article", "aside", "b", "base", "blockquote", "body", "br", "caption", "center",
        "code", "col", "colgroup", "dd", "details", "div", "dl", "dt", "em", "figure", "font", "footer", "form",
        "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hr", "html", "i", "img", "input", "label", "li",
        "link", "main", "meta", "nav", "ol", "p", "pre", "script", "section", "small", "span", "strong", "style",
        "sub", "sup", "table", "tbody", "td", "th", "thead", "title", "tr", "u", "ul"};
    for (const char* candidate : names)
        if (name == candidate)
            return true;
    return false;
}

// The first kilobyte as ASCII-compatible bytes, lower-cased: a UTF-16 or UTF-32 page (told by
// its byte-order mark) is decoded first.
QByteArray headForSniffing(QByteArrayView data)
{
    const QByteArrayView head = data.first(std::min<qsizetype>(data.size(), 1024));
    if (const std::optional<TextEncoding::ByteOrderMark> mark = TextEncoding::byteOrderMark(head))
        return TextEncoding::decode(head.sliced(mark->length), mark->charset).value_or(QString()).toUtf8().toLower();
    return head.toByteArray().toLower();
}

bool looksLikeHtml(QByteArrayView data, const QString& fileName)
{
    if (hasHtmlName(fileName))
        return true;
    const QByteArray head = headForSniffing(data).trimmed();
    if (head.startsWith("<!doctype html") || head.contains("<html")
        || (head.startsWith("<") && (head.contains("<body") || head.contains("<head"))))
        return true;
    // A fragment: its first tag, after any comments and XML declaration, is an HTML element.
    qsizetype i = 0;
    for (;;) {
        while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i])))
            ++i;
        if (head.mid(i).startsWith("<!--")) {
            const qsizetype end = head.indexOf("-->", i + 4);
            if (end < 0)
                return false;
            i = end + 3;
        } else if (head.mid(i).startsWith("<?")) {
            const qsizetype end = head.indexOf("?>", i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else {
            break;
        }
    }
    if (i >= head.size() || head[i] != '<')
        return false;
    ++i;
    if (i < head.size() && head[i] == '/')
        ++i;
    const qsizetype nameStart = i;
    while (i < head.size() && std::isalnum(static_cast<unsigned char>(head[i])))
        ++i;
    const bool delimited = i < head.size() && (head[i] == '>' || head[i] == '/' || std::isspace(static_cast<unsigned char>(head[i])));
    return delimited && isHtmlElementName(QByteArrayView(head).sliced(nameStart, i - nameStart));
}

// The character set a <meta charset> or <meta http-equiv="Content-Type"> of the page's first
// kilobyte names, as the HTML standard's prescan finds it.
std::optional<QByteArray> metaCharset(QByteArrayView data)
{
    const QByteArray head = data.first(std::min<qsizetype>(data.size(), 1024)).toByteArray().toLower();
    for (qsizetype at = head.indexOf("<meta"); at >= 0; at = head.indexOf("<meta", at + 5)) {
        const qsizetype end = head.indexOf('>', at);
        const QByteArray tag = head.mid(at, end < 0 ? -1 : end - at);
        const qsizetype key = tag.indexOf("charset");
        if (key < 0)
            continue;
        qsizetype i = key + 7;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '"' || tag[i] == '\''))
            ++i;
        const qsizetype start = i;
        while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) || std::strchr("-_.:", tag[i])))
            ++i;
        if (i > start)
            return tag.mid(start, i - start);
    }
    return std::nullopt;
}

// The page's text in its character set: the byte-order mark's, else the one its <meta> names,
// else the one its bytes show; nothing for binary bytes that only a name made look like a page.
QString decodeHtml(const QByteArray& data)
{
    if (const std::optional<TextEncoding::ByteOrderMark> mark = TextEncoding::byteOrderMark(data))
        return TextEncoding::decode(QByteArrayView(data).sliced(mark->length), mark->charset).value_or(QString());
    if (std::optional<QByteArray> charset = metaCharset(data)) {
        // The bytes that declared it are ASCII, so a page that names UTF-16 is not UTF-16.
        if (charset->startsWith("utf-16") || charset->startsWith("utf-32"))
            charset = QByteArray("utf-8");
        if (std::optional<QString> text = TextEncoding::decode(data, *charset))
            return *text;
    }
    const std::optional<TextEncoding::Detection> detection = TextEncoding::detect(data);
    if (!detection)
        return QString();
    return TextEncoding::decode(QByteArrayView(data).sliced(detection->byteOrderMarkLength), detection->charset)
        .value_or(QString::fromUtf8(data));
}

}  // namespace

Reading<PdfText> readPdf(const QByteArray& data)
{
    silencePoppler();
    if (data.isEmpty() || data.size() > std::numeric_limits<int>::max())
        return unreadable<PdfText>(Unreadable::damaged);
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(data.constData(), int(data.size())));
    if (!document)
        return unreadable<PdfText>(Unreadable::damaged);
    // Opened without a password: locked means the user password is needed to read anything.
    if (document->is_locked())
        return unreadable<PdfText>(Unreadable::encrypted);
    PdfText result;
    const int pageCount = document->pages();
    result.pages.reserve(size_t(std::max(pageCount, 0)));
    for (int index = 0; index < pageCount; ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page) {
            result.pages.push_back(std::nullopt);
            continue;
        }
        // Reading order, as pdftotext gives it: a two-column page column by column, where the
        // physical layout would interleave the columns line by line.
        result.pages.push_back(fromUstring(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout)));
    }
    const poppler::ustring title = document->info_key("Title");
    if (!title.empty())
        result.title = fromUstring(title);
    return Reading<PdfText>{std::move(result), Unreadable::damaged};
}

Reading<QString> readDocx(const QString& path)
{
    const std::optional<QByteArray> file = readBoundedFile(path);
    if (!file || file->isEmpty())
        return unreadable<QString>(Unreadable::damaged);
    if (CompoundFile::hasSignature(*file))
        return unreadable<QString>(compoundFileFailure(path));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(file->constData(), zip_uint64_t(file->size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return unreadable<QString>(Unreadable::damaged);
    }
    ZipArchive zip;
    zip.archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!zip.archive) {
        zip_source_free(source);
        return unreadable<QString>(Unreadable::damaged);
    }
    return packageText(zip.archive);
}

std::optional<QString> rtfToText(const QByteArray& data)
{
    if (!data.startsWith("{\\rtf"))
        return std::nullopt;
    constexpr int maximumDepth = 4096;
    struct Group {
        bool skipped = false;
        bool hidden = false;      // \v text, which the document does not show
        bool inFootnote = false;  // footnote text, kept apart from the sentence it annotates
        int unicodeSkip = 1;
    };
    std::vector<Group> groups;
    groups.push_back({});
    QString text;
    QStringList footnotes;
    int pendingFallback = 0;  // characters still to skip after a \u character
    qsizetype i = 0;
    const qsizetype size = data.size();
    auto emitCharacter = [&](QChar character) {
        const Group& group = groups.back();
        if (group.skipped || group.hidden)
            return;
        (group.inFootnote ? footnotes.back() : text) += character;
    };
    auto put = [&](QChar character) {
        if (pendingFallback > 0) {
            --pendingFallback;
            return;
        }
        emitCharacter(character);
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
                if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row" || word == "nestrow") {
                    put(QLatin1Char('\n'));
                } else if (word == "tab" || word == "cell" || word == "nestcell") {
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
                    pendingFallback = 0;
                    emitCharacter(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter)));
                    pendingFallback = groups.back().unicodeSkip;
                } else if (word == "v") {
                    groups.back().hidden = !hasParameter || parameter != 0;
                } else if (word == "plain") {
                    groups.back().hidden = false;
                } else if (word == "footnote") {
                    if (!groups.back().inFootnote)
                        footnotes.append(QString());
                    groups.back().inFootnote = true;
                } else if (word == "bin" && hasParameter) {
                    // Raw bytes follow (a picture's data); they may hold braces and backslashes.
                    i += std::clamp<qsizetype>(parameter, 0, size - i);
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
                // An ignorable destination: skipped unless it is one this reader knows (some
                // writers mark footnotes so).
                ++i;
                qsizetype word = i;
                while (word < size && (data[word] == ' ' || data[word] == '\r' || data[word] == '\n'))
                    ++word;
                if (!controlWordAt(data, word, "footnote"))
                    groups.back().skipped = true;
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
    // Footnotes follow the text as paragraphs of their own.
    for (const QString& footnote : footnotes) {
        const QString trimmed = Text::trimmed(footnote);
        if (!trimmed.isEmpty())
            text += QStringLiteral("\n\n") + trimmed;
    }
    return text;
}

std::optional<QString> htmlToText(const QByteArray& data, const QString& fileName)
{
    if (!looksLikeHtml(data, fileName))
        return std::nullopt;
    const QString html = decodeHtml(data);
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
            // A comment may hold '>' (and markup of its own).
            if (QStringView(html).mid(i).startsWith(QLatin1String("<!--"))) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                if (end < 0)
                    break;
                i = end + 3;
                continue;
            }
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
            // A reference is at most 32 characters up to its ';': look no further, so that a
            // page of '&' without ';' costs one pass.
            const qsizetype semicolon = QStringView(html).mid(i, maximumEntityLength + 1).indexOf(QLatin1Char(';'));
            const qsizetype end = semicolon < 0 ? -1 : i + semicolon;
            if (end > i && end - i <= maximumEntityLength) {
                const QString decoded = decodeEntity(QStringView(html).mid(i + 1, end - i - 1));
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

Reading<QString> readRichText(const QString& path)
{
    const std::optional<QByteArray> data = readBoundedFile(path);
    if (!data)
        return unreadable<QString>(Unreadable::damaged);
    if (data->startsWith("{\\rtf")) {
        std::optional<QString> rtf = rtfToText(*data);
        return rtf ? textReading(std::move(*rtf)) : unreadable<QString>(Unreadable::damaged);
    }
    std::optional<QString> html = htmlToText(*data, path);
    return html ? textReading(std::move(*html)) : unreadable<QString>(Unreadable::damaged);
}

bool looksLikeRichText(const QByteArray& head, const QString& fileName)
{
    return head.startsWith("{\\rtf") || looksLikeHtml(head, fileName);
}

namespace {

constexpr qint64 decodingBlockBytes = 1024 * 1024;

// One reading of the whole device from `start` in one character set. True when it read to the
// end (with `OnError::stop`, without a malformed sequence); `failedBlock` then receives the
// block that held the first one.
bool decodePass(QIODevice& device, qint64 start, QByteArrayView charset, TextEncoding::Decoder::OnError onError,
                TextConsumer& consumer, const CancellationToken& cancel, QByteArray* failedBlock = nullptr)
{
    if (!device.seek(start))
        return false;
    consumer.begin();
    // Stateful: a sequence may be split between two blocks.
    TextEncoding::Decoder decoder(charset, onError);
    if (!decoder.isValid())
        return false;
    while (true) {
        if (cancel.isCancelled() || ApplicationShutdown::isRequested())
            return false;
        const QByteArray block = device.read(decodingBlockBytes);
        if (block.isEmpty()) {
            consumer.append(decoder.finish());
            return device.atEnd() && !decoder.hasError();
        }
        consumer.append(decoder.decode(block));
        if (decoder.hasError()) {
            if (failedBlock)
                *failedBlock = block;
            return false;
        }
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
    using OnError = TextEncoding::Decoder::OnError;
    if (!device.seek(0))
        return false;
    const QByteArray head = device.read(decodingBlockBytes);
    if (head.isEmpty())
        return false;
    if (const std::optional<TextEncoding::ByteOrderMark> mark = TextEncoding::byteOrderMark(head))
        return decodePass(device, mark->length, mark->charset, OnError::replace, consumer, cancel) && consumer.hasText();
    if (const std::optional<QByteArray> utf16 = TextEncoding::utf16WithoutMark(head))
        return decodePass(device, 0, *utf16, OnError::replace, consumer, cancel) && consumer.hasText();
    // A zero byte is in no 8-bit or UTF-8 text: a binary file read as text gives only garbage.
    if (TextEncoding::looksBinary(head))
        return false;
    // Bytes that are valid UTF-8 are UTF-8: a blank UTF-8 file is blank, not some other text.
    QByteArray failedBlock;
    if (decodePass(device, 0, "UTF-8", OnError::stop, consumer, cancel, &failedBlock))
        return consumer.hasText();
    if (failedBlock.isEmpty())
        return false;  // cancelled, or the device failed
    // Legacy text: the block that broke UTF-8 holds the characters that tell its character set.
    const QByteArray charset = TextEncoding::detectLegacyCharset(failedBlock);
    return decodePass(device, 0, charset, OnError::replace, consumer, cancel) && consumer.hasText();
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
