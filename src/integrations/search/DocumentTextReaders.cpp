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
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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
    // Stream names compare without regard to case, as the format has it.
    if (names->contains(QStringLiteral("EncryptedPackage"), Qt::CaseInsensitive))
        return Unreadable::encrypted;
    if (names->contains(QStringLiteral("WordDocument"), Qt::CaseInsensitive))
        return Unreadable::legacyWord;
    return Unreadable::damaged;
}

// --- RTF ----------------------------------------------------------------------------------

int hexValue(char c)
{
    return Text::hexDigitValue(char16_t(static_cast<unsigned char>(c)));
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

// The Windows code page of a font's character set (\fcharset), 0 for the sets that leave the
// bytes to the document's code page (DEFAULT_CHARSET, SYMBOL_CHARSET, any unknown one).
int codePageOfCharset(long charset)
{
    switch (charset) {
    case 0: return 1252;     // ANSI
    case 77: return 10000;   // Mac Roman
    case 78: return 10001;   // Mac Japanese
    case 79: return 10003;   // Mac Korean
    case 80: return 10008;   // Mac simplified Chinese
    case 81: return 10002;   // Mac traditional Chinese
    case 85: return 10006;   // Mac Greek
    case 86: return 10081;   // Mac Turkish
    case 88: return 10029;   // Mac Central European
    case 89: return 10007;   // Mac Cyrillic
    case 128: return 932;    // Shift-JIS
    case 129: return 949;    // Hangul
    case 130: return 1361;   // Johab
    case 134: return 936;    // GB2312
    case 136: return 950;    // Big5
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 179: return 1256;   // Arabic (traditional)
    case 180: return 1256;   // Arabic (user)
    case 181: return 1255;   // Hebrew (user)
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Russian
    case 222: return 874;    // Thai
    case 238: return 1250;   // Eastern European
    case 254: return 437;    // PC 437
    case 255: return 850;    // OEM
    default: return 0;
    }
}

// The code page that a control word of the document's header sets: \ansicpgN, or the
// character set of \mac, \pc and \pca; 0 for any other word.
int documentCodePageOf(const QByteArray& word, long parameter)
{
    if (word == "ansicpg")
        return int(std::clamp<long>(parameter, 0, 65535));
    if (word == "mac")
        return 10000;
    if (word == "pc")
        return 437;
    if (word == "pca")
        return 850;
    return 0;
}

// The name ICU knows a Windows code page number by ("windows-1251", "ibm-866", "macintosh"…);
// Windows-1252 for a number no converter has.
QByteArray charsetOfCodePage(int codePage)
{
    switch (codePage) {
    case 10000: return "macintosh";
    case 10001: return "Shift_JIS";
    case 10002: return "Big5";
    case 10003: return "EUC-KR";
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10008: return "GB2312";
    case 10029: return "x-mac-centraleurroman";
    case 10081: return "x-mac-turkish";
    case 1361: return "Johab";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 65001: return "UTF-8";
    default: break;
    }
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    for (const char* prefix : {"windows-", "ibm-", "cp"}) {
        const QByteArray name = prefix + QByteArray::number(codePage);
        if (TextEncoding::Decoder(name).isValid())
            return name;
    }
    return "windows-1252";
}

// The text of the bytes an RTF file gives in one code page; a converter per code page, kept for
// the file's length.
class RtfBytes {
public:
    QString decode(int codePage, QByteArrayView bytes)
    {
        std::unique_ptr<TextEncoding::Decoder>& decoder = m_decoders[codePage];
        if (!decoder)
            decoder = std::make_unique<TextEncoding::Decoder>(charsetOfCodePage(codePage));
        QString text = decoder->decode(bytes);
        text += decoder->finish();
        return text;
    }

private:
    std::map<int, std::unique_ptr<TextEncoding::Decoder>> m_decoders;
};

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
    const char32_t character = code >= 0x80 && code < 0xA0 ? TextEncoding::windows1252Character(static_cast<unsigned char>(code)) : char32_t(code);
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
    std::optional<QByteArray> unmarked = TextEncoding::utf32WithoutMark(head);
    if (!unmarked)
        unmarked = TextEncoding::utf16WithoutMark(head);
    if (unmarked)
        return TextEncoding::decode(head, *unmarked).value_or(QString()).toUtf8().toLower();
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

// One code unit of a page's text, as a byte or a UTF-16 unit.
char16_t unitAt(QByteArrayView text, qsizetype i)
{
    return static_cast<unsigned char>(text[i]);
}
char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

bool isHtmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Where the tags of a page end: at their '>', past any '>' inside a quoted attribute value (a
// quote counts only where a value begins, after '='). A value whose quote never closes leaves
// the first '>' as the end. Once a quote was looked for to the end of the page in vain, it is not
// looked for again, so a page of unclosed quotes costs one pass.
template <typename View>
class TagEnds {
public:
    explicit TagEnds(View text) : m_text(text) {}

    // The '>' of the tag opened by the '<' at `start`; -1 when there is none.
    qsizetype after(qsizetype start)
    {
        const qsizetype size = m_text.size();
        for (qsizetype i = start + 1; i < size; ++i) {
            const char16_t c = unitAt(m_text, i);
            if (c == u'>')
                return i;
            if (c != u'=')
                continue;
            qsizetype value = i + 1;
            while (value < size && isHtmlSpace(unitAt(m_text, value)))
                ++value;
            if (value >= size || (unitAt(m_text, value) != u'"' && unitAt(m_text, value) != u'\''))
                continue;
            qsizetype& unclosedFrom = unitAt(m_text, value) == u'"' ? m_noDoubleQuoteFrom : m_noSingleQuoteFrom;
            // No quote of that kind lies from `unclosedFrom` on.
            const qsizetype limit = std::min(size, unclosedFrom);
            qsizetype close = value + 1;
            while (close < limit && unitAt(m_text, close) != unitAt(m_text, value))
                ++close;
            if (close >= limit) {
                unclosedFrom = std::min(unclosedFrom, value + 1);
                for (qsizetype end = i + 1; end < size; ++end)
                    if (unitAt(m_text, end) == u'>')
                        return end;
                return -1;
            }
            i = close;
        }
        return -1;
    }

private:
    View m_text;
    qsizetype m_noDoubleQuoteFrom = std::numeric_limits<qsizetype>::max();
    qsizetype m_noSingleQuoteFrom = std::numeric_limits<qsizetype>::max();
};

// The attributes of a tag's text (between its name and its '>'), names lower-cased.
std::vector<std::pair<QByteArray, QByteArray>> tagAttributes(QByteArrayView tag)
{
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
    qsizetype i = 0;
    const qsizetype size = tag.size();
    while (i < size) {
        while (i < size && (isHtmlSpace(unitAt(tag, i)) || tag[i] == '/'))
            ++i;
        const qsizetype nameStart = i;
        while (i < size && !isHtmlSpace(unitAt(tag, i)) && tag[i] != '=' && tag[i] != '/')
            ++i;
        const QByteArray name = tag.sliced(nameStart, i - nameStart).toByteArray().toLower();
        while (i < size && isHtmlSpace(unitAt(tag, i)))
            ++i;
        QByteArray value;
        if (i < size && tag[i] == '=') {
            ++i;
            while (i < size && isHtmlSpace(unitAt(tag, i)))
                ++i;
            if (i < size && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i++];
                const qsizetype close = tag.indexOf(quote, i);
                const qsizetype valueEnd = close < 0 ? size : close;
                value = tag.sliced(i, valueEnd - i).toByteArray();
                i = valueEnd + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < size && !isHtmlSpace(unitAt(tag, i)))
                    ++i;
                value = tag.sliced(valueStart, i - valueStart).toByteArray();
            }
        }
        if (!name.isEmpty())
            attributes.emplace_back(name, value);
    }
    return attributes;
}

// The character set that "charset=" in a Content-Type value names.
std::optional<QByteArray> charsetParameter(QByteArrayView contentType)
{
    const QByteArray lower = contentType.toByteArray().toLower();
    const qsizetype key = lower.indexOf("charset");
    if (key < 0)
        return std::nullopt;
    qsizetype i = key + 7;
    while (i < lower.size() && isHtmlSpace(unitAt(lower, i)))
        ++i;
    if (i >= lower.size() || lower[i] != '=')
        return std::nullopt;
    ++i;
    while (i < lower.size() && (isHtmlSpace(unitAt(lower, i)) || lower[i] == '"' || lower[i] == '\''))
        ++i;
    const qsizetype start = i;
    while (i < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[i])) || std::strchr("-_.:", lower[i])))
        ++i;
    if (i == start)
        return std::nullopt;
    return lower.mid(start, i - start);
}

// The character set a page's <meta charset> or <meta http-equiv="Content-Type"> names, wherever
// in the head it stands (a browser that finds it late reads the page again in it): the tags
// before the body are walked, past comments and the contents of scripts and styles.
std::optional<QByteArray> metaCharset(QByteArrayView data)
{
    constexpr qsizetype longestHead = 4 * 1024 * 1024;
    const QByteArrayView head = data.first(std::min(data.size(), longestHead));
    TagEnds<QByteArrayView> tagEnds(head);
    qsizetype i = 0;
    while (i < head.size()) {
        const qsizetype open = head.indexOf('<', i);
        if (open < 0)
            break;
        if (head.sliced(open).startsWith("<!--")) {
            const qsizetype close = head.indexOf("-->", open + 4);
            if (close < 0)
                break;
            i = close + 3;
            continue;
        }
        qsizetype nameEnd = open + 1;
        if (nameEnd < head.size() && head[nameEnd] == '/')
            ++nameEnd;
        while (nameEnd < head.size() && std::isalnum(static_cast<unsigned char>(head[nameEnd])))
            ++nameEnd;
        const QByteArray name = head.sliced(open + 1, nameEnd - open - 1).toByteArray().toLower();
        const qsizetype end = tagEnds.after(open);
        if (end < 0)
            break;
        if (name == "body" || name == "/head")
            break;
        i = end + 1;
        if (name == "meta") {
            const auto attributes = tagAttributes(head.sliced(nameEnd, end - nameEnd));
            std::optional<QByteArray> content;
            bool isContentType = false;
            for (const auto& [attribute, value] : attributes) {
                if (attribute == "charset" && !value.trimmed().isEmpty())
                    return value.trimmed().toLower();
                if (attribute == "http-equiv")
                    isContentType = value.trimmed().toLower() == "content-type";
                if (attribute == "content")
                    content = value;
            }
            if (isContentType && content)
                if (std::optional<QByteArray> charset = charsetParameter(*content))
                    return charset;
        } else if (name == "script" || name == "style" || name == "title" || name == "textarea") {
            // Their text is no markup: "<meta" inside a script's string names nothing.
            const QByteArray closing = "</" + name;
            qsizetype close = head.indexOf("</", i);
            while (close >= 0 && qstrnicmp(head.data() + close, std::min(head.size() - close, closing.size()), closing.constData(), closing.size()) != 0)
                close = head.indexOf("</", close + 2);
            if (close < 0)
                break;
            i = close;
        }
    }
    return std::nullopt;
}

// The character set a page's label stands for, as the WHATWG encoding rules read labels: the
// bytes that declared it are ASCII, so a UTF-16 (or UTF-32) label on such a page means UTF-8;
// Latin-1, ASCII and the ISO twins of Windows code pages mean those code pages (whose letters
// pages written as "ISO-8859-1" use in 0x80...0x9F); x-user-defined reads as Windows-1252.
QByteArray whatwgCharset(const QByteArray& label)
{
    static const char* const unicode[] = {"unicode", "unicodefeff", "unicodefffe", "csunicode", "iso-10646-ucs-2", "ucs-2"};
    static const char* const latin1[] = {"ansi_x3.4-1968", "ascii", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100",
                                         "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii",
                                         "x-cp1252", "x-user-defined"};
    static const char* const latin5[] = {"csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
                                         "iso_8859-9:1989", "l5", "latin5", "x-cp1254"};
    static const char* const thai[] = {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620"};
    const auto among = [&label](const auto& labels) {
        return std::any_of(std::begin(labels), std::end(labels), [&label](const char* name) { return label == name; });
    };
    if (label.startsWith("utf-16") || label.startsWith("utf-32") || among(unicode))
        return "utf-8";
    if (among(latin1))
        return "windows-1252";
    if (among(latin5))
        return "windows-1254";
    if (among(thai))
        return "windows-874";
    return label;
}

// The page's text in its character set: the byte-order mark's, else the one its <meta> names,
// else the one its bytes show; nothing for binary bytes that only a name made look like a page.
QString decodeHtml(const QByteArray& data)
{
    if (const std::optional<TextEncoding::ByteOrderMark> mark = TextEncoding::byteOrderMark(data))
        return TextEncoding::decode(QByteArrayView(data).sliced(mark->length), mark->charset).value_or(QString());
    if (const std::optional<QByteArray> label = metaCharset(data))
        if (std::optional<QString> text = TextEncoding::decode(data, whatwgCharset(*label)))
            return *text;
    const std::optional<TextEncoding::Detection> detection = TextEncoding::detect(data);
    if (!detection)
        return QString();
    return TextEncoding::decode(QByteArrayView(data).sliced(detection->byteOrderMarkLength), detection->charset)
        .value_or(QString::fromUtf8(data));
}

// Whether a page is still in the quoted-printable transfer encoding of the mail part it was
// saved from: every '=' begins an escape ("=3D" for '=' itself, "=E9"…) or a soft line break,
// and there are escaped '=' or soft breaks (a page with only "width=100" has neither).
bool isQuotedPrintable(QByteArrayView data)
{
    qsizetype escapes = 0;
    qsizetype strays = 0;
    bool hasMarker = false;
    for (qsizetype at = data.indexOf('='); at >= 0; at = data.indexOf('=', at + 1)) {
        if (at + 1 < data.size() && (data[at + 1] == '\n' || data[at + 1] == '\r')) {
            hasMarker = true;
            ++escapes;
        } else if (at + 2 < data.size() && hexValue(data[at + 1]) >= 0 && hexValue(data[at + 2]) >= 0) {
            hasMarker = hasMarker || data.sliced(at + 1, 2).compare("3D", Qt::CaseInsensitive) == 0;
            ++escapes;
        } else if (at + 1 < data.size()) {
            ++strays;
        }
    }
    return hasMarker && strays * 100 <= escapes;
}

QByteArray fromQuotedPrintable(QByteArrayView data)
{
    QByteArray bytes;
    bytes.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] != '=') {
            bytes += data[i];
            continue;
        }
        if (i + 1 < data.size() && (data[i + 1] == '\r' || data[i + 1] == '\n')) {
            i += data[i + 1] == '\r' && i + 2 < data.size() && data[i + 2] == '\n' ? 2 : 1;
            continue;
        }
        const int high = i + 2 < data.size() ? hexValue(data[i + 1]) : -1;
        const int low = i + 2 < data.size() ? hexValue(data[i + 2]) : -1;
        if (high < 0 || low < 0) {
            bytes += '=';
            continue;
        }
        bytes += char(high * 16 + low);
        i += 2;
    }
    return bytes;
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
    // The central directory is what every reader goes by: local headers that differ from it (an
    // extra field of their own, a higher "version needed") are no reason to refuse the file.
    zip.archive = zip_open_from_source(source, ZIP_RDONLY, &error);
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
        bool inFontTable = false;
        int unicodeSkip = 1;
        int font = -1;            // the \fN the text is set in; -1 for the document's default font
    };
    std::vector<Group> groups;
    groups.push_back({});
    QString text;
    QStringList footnotes;
    int pendingFallback = 0;  // characters still to skip after a \u character
    // The bytes of text are decoded in the code page of their font's character set (else the
    // document's \ansicpg), a run at a time: the two bytes of a double-byte character come as two
    // \'hh or as \'hh and a plain character.
    int documentCodePage = 1252;
    int defaultFont = -1;
    std::map<int, int> fontCodePages;  // by font number; 0 for the document's code page
    int fontBeingDefined = -1;
    RtfBytes decoder;
    QByteArray pendingBytes;
    int pendingCodePage = 0;
    bool atGroupStart = false;  // nothing but the opening brace read of the current group yet
    qsizetype i = 0;
    const qsizetype size = data.size();
    auto emitText = [&](const QString& piece) {
        const Group& group = groups.back();
        if (group.skipped || group.hidden)
            return;
        (group.inFootnote ? footnotes.back() : text) += piece;
    };
    auto flushBytes = [&] {
        if (pendingBytes.isEmpty())
            return;
        emitText(decoder.decode(pendingCodePage, pendingBytes));
        pendingBytes.clear();
    };
    auto currentCodePage = [&] {
        const int font = groups.back().font >= 0 ? groups.back().font : defaultFont;
        const auto found = fontCodePages.find(font);
        return found != fontCodePages.end() && found->second != 0 ? found->second : documentCodePage;
    };
    auto putByte = [&](char byte) {
        if (pendingFallback > 0) {
            --pendingFallback;
            return;
        }
        const Group& group = groups.back();
        if (group.skipped || group.hidden)
            return;
        const int codePage = currentCodePage();
        if (!pendingBytes.isEmpty() && codePage != pendingCodePage)
            flushBytes();
        pendingCodePage = codePage;
        pendingBytes += byte;
    };
    auto put = [&](QChar character) {
        flushBytes();
        if (pendingFallback > 0) {
            --pendingFallback;
            return;
        }
        emitText(QString(character));
    };
    while (i < size) {
        const char c = data[i];
        // "{\*" marks an ignorable destination; a \* anywhere else in a group marks nothing.
        const bool groupJustOpened = atGroupStart;
        atGroupStart = c == '{' || (atGroupStart && (c == '\r' || c == '\n'));
        if (c == '{') {
            flushBytes();
            if (groups.size() >= size_t(maximumDepth))
                return std::nullopt;
            groups.push_back(groups.back());
            pendingFallback = 0;
            ++i;
        } else if (c == '}') {
            flushBytes();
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
                flushBytes();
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
                    emitText(QString(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter))));
                    pendingFallback = groups.back().unicodeSkip;
                } else if (const int codePage = documentCodePageOf(word, hasParameter ? parameter : 0)) {
                    documentCodePage = codePage;
                } else if (word == "deff" && hasParameter) {
                    defaultFont = int(parameter);
                } else if (word == "fonttbl") {
                    groups.back().inFontTable = true;
                    groups.back().skipped = true;
                } else if (word == "f" && hasParameter) {
                    if (groups.back().inFontTable)
                        fontCodePages.emplace(fontBeingDefined = int(parameter), 0);
                    else
                        groups.back().font = int(parameter);
                } else if ((word == "fcharset" || word == "cpg") && hasParameter && groups.back().inFontTable && fontBeingDefined >= 0) {
                    fontCodePages[fontBeingDefined] = word == "cpg" ? int(std::max<long>(parameter, 0)) : codePageOfCharset(parameter);
                } else if (word == "v") {
                    groups.back().hidden = !hasParameter || parameter != 0;
                } else if (word == "plain") {
                    groups.back().hidden = false;
                    groups.back().font = -1;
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
                    putByte(char(high * 16 + low));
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
                if (groupJustOpened && !controlWordAt(data, word, "footnote")) {
                    flushBytes();
                    groups.back().skipped = true;
                }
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
            } else if (next == '\\' || next == '{' || next == '}') {
                putByte(next);
                ++i;
            } else {
                put(QLatin1Char(next));
                ++i;
            }
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else {
            putByte(c);
            ++i;
        }
    }
    flushBytes();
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
    const QString html = decodeHtml(isQuotedPrintable(data) ? fromQuotedPrintable(data) : data);
    TagEnds<QStringView> tagEnds(html);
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
            const qsizetype end = tagEnds.after(i);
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
// How much of the end of the bytes tells their character set when the only fault is there: as
// much as the detection reads.
constexpr qsizetype endSampleBytes = 64 * 1024;

// Where a reading that stops at its first malformed sequence stopped: the block that held it,
// or, when the only fault is a character that the end of the bytes leaves unfinished, the end
// of the bytes.
struct DecodingFailure {
    QByteArray block;
    bool isAtEnd = false;
};

// Whether the reading accepts bytes that end inside a character (the character is left out).
enum class LastCharacter { mustBeWhole, mayBeCut };

// One reading of the whole device from `start` in one character set. True when it read to the
// end (with `OnError::stop`, without a malformed sequence); `failure` then tells where it
// stopped.
bool decodePass(QIODevice& device, qint64 start, QByteArrayView charset, TextEncoding::Decoder::OnError onError,
                TextConsumer& consumer, const CancellationToken& cancel, DecodingFailure* failure = nullptr,
                LastCharacter lastCharacter = LastCharacter::mustBeWhole)
{
    if (!device.seek(start))
        return false;
    consumer.begin();
    // Stateful: a sequence may be split between two blocks.
    TextEncoding::Decoder decoder(charset, onError);
    if (!decoder.isValid())
        return false;
    QByteArray end;  // of the bytes read so far
    while (true) {
        if (cancel.isCancelled() || ApplicationShutdown::isRequested())
            return false;
        const QByteArray block = device.read(decodingBlockBytes);
        if (block.isEmpty()) {
            consumer.append(decoder.finish());
            if (!device.atEnd())
                return false;
            if (!decoder.hasError() || lastCharacter == LastCharacter::mayBeCut)
                return true;
            // The error is seen only now, at the end, whose bytes tell.
            if (failure)
                *failure = {end, true};
            return false;
        }
        consumer.append(decoder.decode(block));
        if (decoder.hasError()) {
            if (failure)
                *failure = {block, false};
            return false;
        }
        // A short last block may hold only the last bytes of the character that the block
        // before began.
        end = block.size() >= endSampleBytes ? block.right(endSampleBytes) : (end + block).right(endSampleBytes);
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
    if (const std::optional<QByteArray> utf32 = TextEncoding::utf32WithoutMark(head))
        return decodePass(device, 0, *utf32, OnError::replace, consumer, cancel) && consumer.hasText();
    if (const std::optional<QByteArray> utf16 = TextEncoding::utf16WithoutMark(head))
        return decodePass(device, 0, *utf16, OnError::replace, consumer, cancel) && consumer.hasText();
    // A zero byte is in no 8-bit or UTF-8 text: a binary file read as text gives only garbage.
    if (TextEncoding::looksBinary(head))
        return false;
    // 7-bit Japanese, Korean or Chinese text would pass as UTF-8, escapes and all.
    if (const std::optional<QByteArray> iso2022 = TextEncoding::iso2022Charset(head))
        return decodePass(device, 0, *iso2022, OnError::replace, consumer, cancel) && consumer.hasText();
    // Bytes that are valid UTF-8 are UTF-8: a blank UTF-8 file is blank, not some other text.
    DecodingFailure failure;
    if (decodePass(device, 0, "UTF-8", OnError::stop, consumer, cancel, &failure))
        return consumer.hasText();
    if (failure.block.isEmpty())
        return false;  // cancelled, or the device failed
    // Legacy text, or UTF-8 with a few stray bytes: the block that broke UTF-8 holds the
    // characters that tell.
    const QByteArray charset = TextEncoding::detectLegacyCharset(failure.block);
    // UTF-8 whose end cuts its last character reads without that character.
    if (failure.isAtEnd && charset == TextEncoding::utf8WithStrayBytes)
        return decodePass(device, 0, "UTF-8", OnError::stop, consumer, cancel, nullptr, LastCharacter::mayBeCut) && consumer.hasText();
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
