#include "platform/AddressBook.h"

#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/TextEncoding.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <stdexcept>

namespace tanvo {
namespace {

// vCard text escapes: \n, \, \; \: and \\.
QString unescape(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            out += (next == u'n' || next == u'N') ? QChar(u'\n') : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Splits at separators that are not escaped.
QStringList splitUnescaped(QStringView value, QChar separator)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            current += value[i];
            current += value[++i];
        } else if (value[i] == separator) {
            parts.append(unescape(current));
            current.clear();
        } else {
            current += value[i];
        }
    }
    parts.append(unescape(current));
    return parts;
}

bool isQuotedPrintable(const QByteArray& line);

// The logical lines of a vCard file, as bytes: folded lines (a line break followed by a space
// or tab) are joined before any text is decoded, so a fold inside a multi-byte character is
// mended; so are quoted-printable values broken with a soft line break ("=" at a line's end),
// which vCard 2.1 writes without the leading space of a fold.
QList<QByteArray> logicalLines(const QByteArray& bytes)
{
    QList<QByteArray> physical;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        physical.append(bytes.mid(begin, i - begin));
        if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    QList<QByteArray> lines;
    for (const QByteArray& line : physical) {
        if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.last() += line.mid(1);
            continue;
        }
        if (!lines.isEmpty() && lines.last().endsWith('=') && isQuotedPrintable(lines.last())) {
            lines.last().chop(1);
            lines.last() += line;
            continue;
        }
        lines.append(line);
    }
    return lines;
}

// The index of the first `separator` outside double quotes, or -1.
qsizetype indexOutsideQuotes(QByteArrayView text, char separator, qsizetype from = 0)
{
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted)
            return i;
    }
    return -1;
}

// One content line: NAME (upper case, without a group prefix), its parameters (NAME=VALUE, or
// a vCard 2.1 bare value such as "QUOTED-PRINTABLE" with an empty name), and the raw value.
struct ContentLine {
    QByteArray name;
    QList<std::pair<QByteArray, QByteArray>> parameters;
    QByteArray rawValue;

    QByteArray parameter(QByteArrayView wanted) const
    {
        for (const auto& [key, value] : parameters)
            if (key == wanted)
                return value;
        return {};
    }
    bool hasBareParameter(QByteArrayView wanted) const
    {
        for (const auto& [key, value] : parameters)
            if (key.isEmpty() && value.toUpper() == wanted)
                return true;
        return false;
    }
    bool isQuotedPrintable() const
    {
        return parameter("ENCODING").toUpper() == "QUOTED-PRINTABLE" || hasBareParameter("QUOTED-PRINTABLE");
    }
    // PREF=1 (vCard 4) or a type list holding PREF (vCard 3), or a bare PREF (vCard 2.1).
    bool isPreferred() const
    {
        if (parameter("PREF") == "1" || hasBareParameter("PREF"))
            return true;
        for (const auto& [key, value] : parameters)
            if (key == "TYPE" && value.toUpper().split(',').contains("PREF"))
                return true;
        return false;
    }
    // The value's text: quoted-printable decoded, then read in its CHARSET (UTF-8 when none is
    // named; Windows-1252, which old phones and mail programs write unnamed, when the bytes
    // are not UTF-8).
    QString value() const
    {
        const QByteArray bytes = isQuotedPrintable() ? decodeQuotedPrintable(rawValue) : rawValue;
        const QByteArray charset = parameter("CHARSET");
        if (!charset.isEmpty())
            if (const std::optional<QString> text = TextEncoding::decode(bytes, charset))
                return *text;
        if (TextEncoding::isValidUtf8(bytes))
            return QString::fromUtf8(bytes);
        return TextEncoding::decode(bytes, "windows-1252").value_or(QString::fromLatin1(bytes));
    }
    static QByteArray decodeQuotedPrintable(const QByteArray& encoded)
    {
        QByteArray decoded;
        decoded.reserve(encoded.size());
        for (qsizetype i = 0; i < encoded.size(); ++i) {
            if (encoded[i] == '=' && i + 2 < encoded.size() && isxdigit(uchar(encoded[i + 1])) && isxdigit(uchar(encoded[i + 2]))) {
                decoded += char(QByteArray(encoded.constData() + i + 1, 2).toInt(nullptr, 16));
                i += 2;
            } else {
                decoded += encoded[i];
            }
        }
        return decoded;
    }
};

std::optional<ContentLine> contentLine(const QByteArray& raw)
{
    const QByteArray line = raw.trimmed();
    const qsizetype colon = indexOutsideQuotes(line, ':');
    if (line.isEmpty() || colon < 0)
        return std::nullopt;
    ContentLine parsed;
    parsed.rawValue = line.mid(colon + 1);
    const QByteArray head = line.left(colon);
    qsizetype begin = 0;
    bool first = true;
    while (begin <= head.size()) {
        qsizetype end = indexOutsideQuotes(head, ';', begin);
        if (end < 0)
            end = head.size();
        const QByteArray part = head.mid(begin, end - begin).trimmed();
        if (first) {
            // A group prefix ("item1.EMAIL") names no property of its own.
            const qsizetype dot = part.lastIndexOf('.');
            parsed.name = (dot < 0 ? part : part.mid(dot + 1)).toUpper();
            first = false;
        } else if (!part.isEmpty()) {
            const qsizetype equals = part.indexOf('=');
            QByteArray key = equals < 0 ? QByteArray() : part.left(equals).trimmed().toUpper();
            QByteArray value = equals < 0 ? part : part.mid(equals + 1).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            parsed.parameters.append({key, value});
        }
        begin = end + 1;
    }
    return parsed;
}

bool isQuotedPrintable(const QByteArray& line)
{
    const std::optional<ContentLine> parsed = contentLine(line);
    return parsed && parsed->isQuotedPrintable();
}

}  // namespace

AddressBook::AddressBook(QStringList sources)
    : m_sources(std::move(sources))
{
}

QStringList AddressBook::configuredSources()
{
    return UserDefaults::standard().stringListValue(QStringLiteral("contactsVCardSources"));
}

QStringList AddressBook::vcardFiles() const
{
    QStringList files;
    for (const QString& source : m_sources) {
        const QFileInfo info(source);
        if (info.isDir()) {
            const QDir folder(source);
            for (const QString& name : folder.entryList({QStringLiteral("*.vcf"), QStringLiteral("*.vcard")}, QDir::Files, QDir::Name))
                files.append(folder.filePath(name));
        } else if (info.isFile() && info.isReadable()) {
            files.append(source);
        }
    }
    return files;
}

AddressBook::Authorization AddressBook::authorizationStatus() const
{
    for (const QString& source : m_sources) {
        const QFileInfo info(source);
        if (info.exists() && info.isReadable())
            return Authorization::authorized;
    }
    return Authorization::notDetermined;
}

QList<AddressBook::Person> AddressBook::parse(const QString& text)
{
    return parse(text.toUtf8());
}

QList<AddressBook::Person> AddressBook::parse(const QByteArray& bytes)
{
    QList<Person> people;
    std::optional<Person> current;
    bool fullNameIsPreferred = false;
    // Cards inside a card (a vCard 2.1 AGENT) are skipped whole: their properties are another
    // person's.
    int nestedCards = 0;
    for (const QByteArray& line : logicalLines(bytes)) {
        const std::optional<ContentLine> parsed = contentLine(line);
        if (!parsed)
            continue;
        const QByteArray& property = parsed->name;
        const bool beginsCard = property == "BEGIN" && parsed->rawValue.trimmed().toUpper() == "VCARD";
        const bool endsCard = property == "END" && parsed->rawValue.trimmed().toUpper() == "VCARD";
        if (beginsCard) {
            if (current)
                ++nestedCards;
            else
                current = Person{}, fullNameIsPreferred = false;
            continue;
        }
        if (endsCard && nestedCards > 0) {
            --nestedCards;
            continue;
        }
        if (!current || nestedCards > 0)
            continue;
        if (endsCard) {
            if (current->fullName.isEmpty())
                current->fullName = Text::trimmed(current->givenName + u' ' + current->familyName);
            people.append(*current);
            current.reset();
            continue;
        }
        const QString value = parsed->value();
        if (property == "FN") {
            // The first name wins, unless a later one is marked as the preferred one.
            const bool preferred = parsed->isPreferred();
            if (current->fullName.isEmpty() || (preferred && !fullNameIsPreferred)) {
                current->fullName = unescape(value);
                fullNameIsPreferred = preferred;
            }
        } else if (property == "N") {
            const QStringList parts = splitUnescaped(value, u';');
            current->familyName = parts.value(0);
            current->givenName = parts.value(1);
        } else if (property == "EMAIL") {
            if (!value.trimmed().isEmpty())
                current->emailAddresses.append(unescape(value).trimmed());
        } else if (property == "TEL") {
            QString number = unescape(value).trimmed();
            if (number.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            if (!number.isEmpty())
                current->phoneNumbers.append(number);
        } else if (property == "ORG") {
            current->organizationName = splitUnescaped(value, u';').value(0);
        } else if (property == "UID") {
            current->identifier = unescape(value).trimmed();
        }
    }
    return people;
}

namespace {

// Whether a line is BEGIN:VCARD (1), END:VCARD (-1) or anything else (0). Only short lines can
// be either.
int cardBoundary(QByteArrayView line)
{
    // Continuation lines (a fold) and long ones are never boundaries, and most lines are such.
    if (line.size() > 256 || line.size() < 9 || line.front() == ' ' || line.front() == '\t')
        return 0;
    const std::optional<ContentLine> parsed = contentLine(line.toByteArray());
    if (!parsed || parsed->rawValue.trimmed().toUpper() != "VCARD")
        return 0;
    return parsed->name == "BEGIN" ? 1 : parsed->name == "END" ? -1 : 0;
}

// Reads one vCard file card by card, so that a file of any size costs the memory of its largest
// kept card: a card larger than `maximumCardBytes` (a photo of tens of megabytes) is skipped,
// and of it only its short lines are kept, to name it.
class CardReader {
public:
    CardReader(const QString& path, QList<AddressBook::Person>& people, QStringList& warnings)
        : m_path(path), m_people(people), m_warnings(warnings)
    {
    }

    void read(QIODevice& input)
    {
        QByteArray chunk;
        while (!(chunk = input.read(1 << 20)).isEmpty()) {
            qsizetype begin = 0;
            for (qsizetype i = 0; i < chunk.size(); ++i) {
                if (chunk[i] != '\n' && chunk[i] != '\r')
                    continue;
                addToLine(QByteArrayView(chunk).sliced(begin, i - begin));
                endLine(chunk[i]);
                begin = i + 1;
            }
            addToLine(QByteArrayView(chunk).sliced(begin));
        }
        endLine('\n');
        if (m_depth > 0)
            finishCard();  // a last card without its END is read as far as it goes
    }

private:
    void addToLine(QByteArrayView bytes)
    {
        m_lineBytes += bytes.size();
        // A line longer than a card may be is counted, never held.
        if (m_line.size() + bytes.size() <= AddressBook::maximumCardBytes)
            m_line += bytes;
    }

    void endLine(char terminator)
    {
        // "\r\n" ends one line, not two.
        if (terminator == '\n' && m_afterCarriageReturn && m_lineBytes == 0) {
            m_afterCarriageReturn = false;
            if (m_depth > 0)
                ++m_cardBytes;
            return;
        }
        m_afterCarriageReturn = terminator == '\r';
        const bool isWhole = m_lineBytes == m_line.size();
        line(isWhole ? QByteArrayView(m_line) : QByteArrayView(), m_lineBytes);
        m_line.clear();
        m_lineBytes = 0;
    }

    void line(QByteArrayView text, qint64 length)
    {
        const int boundary = cardBoundary(text);
        if (m_depth == 0) {
            if (boundary != 1)
                return;
            m_card.clear();
            m_cardBytes = 0;
            m_isOversized = false;
        }
        m_depth += boundary;
        m_cardBytes += length + 1;
        if (!m_isOversized && m_cardBytes > AddressBook::maximumCardBytes) {
            m_isOversized = true;
            QByteArray shortLines;
            for (const QByteArray& kept : m_card.split('\n'))
                if (isNamingLine(kept, kept.size()))
                    shortLines += kept + '\n';
            m_card = shortLines;
        }
        if (!m_isOversized || isNamingLine(text, length))
            m_card += text.toByteArray() + '\n';
        if (m_depth <= 0)
            finishCard();
    }

    void finishCard()
    {
        m_depth = 0;
        const QList<AddressBook::Person> found = AddressBook::parse(m_card);
        if (m_isOversized) {
            const QString name = found.isEmpty() ? QString() : Text::trimmed(found.first().fullName);
            const QString who = !name.isEmpty() ? QStringLiteral("the contact “%1”").arg(name)
                                                : QStringLiteral("contact number %1").arg(m_cardNumber + 1);
            m_warnings.append(QStringLiteral("Skipped %1 in %2: its card holds %3 MB, more than the %4 MB a card may have.")
                                  .arg(who, QFileInfo(m_path).fileName(), QString::asprintf("%.1f", double(m_cardBytes) / 1048576.0))
                                  .arg(AddressBook::maximumCardBytes >> 20));
        } else {
            for (AddressBook::Person person : found) {
                if (person.identifier.isEmpty())
                    person.identifier = QFileInfo(m_path).fileName() + u'#' + QString::number(m_people.size());
                m_people.append(person);
            }
        }
        ++m_cardNumber;
        m_card.clear();
    }

    // Lines kept of an oversized card: short ones that are no fold of a longer one (names,
    // addresses and the like, never its photo).
    static constexpr qsizetype shortLineBytes = 1024;
    static bool isNamingLine(QByteArrayView text, qint64 length)
    {
        return text.size() == length && length <= shortLineBytes && !text.startsWith(' ') && !text.startsWith('\t');
    }

    QString m_path;
    QList<AddressBook::Person>& m_people;
    QStringList& m_warnings;
    QByteArray m_line;
    qint64 m_lineBytes = 0;
    bool m_afterCarriageReturn = false;
    int m_depth = 0;
    QByteArray m_card;
    qint64 m_cardBytes = 0;
    bool m_isOversized = false;
    int m_cardNumber = 0;
};

}  // namespace

QList<AddressBook::Person> AddressBook::allPeople(QStringList* warnings) const
{
    const QStringList files = vcardFiles();
    if (files.isEmpty())
        throw std::runtime_error("No readable address book source is configured");
    QList<Person> people;
    QStringList skipped;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        CardReader(path, people, skipped).read(file);
    }
    for (const QString& warning : skipped)
        Log::write(u"⚠️", u"AddressBook", warning);
    if (warnings)
        *warnings = skipped;
    return people;
}

QList<AddressBook::Person> AddressBook::peopleMatchingName(const QString& name) const
{
    const QStringList queryWords = Text::lowercased(name).split(u' ', Qt::SkipEmptyParts);
    QList<Person> matches;
    if (queryWords.isEmpty())
        return matches;
    for (const Person& person : allPeople()) {
        const QStringList nameWords = Text::lowercased(person.fullName + u' ' + person.givenName + u' ' + person.familyName)
                                          .split(u' ', Qt::SkipEmptyParts);
        const bool allFound = std::all_of(queryWords.begin(), queryWords.end(), [&](const QString& queryWord) {
            return std::any_of(nameWords.begin(), nameWords.end(),
                               [&](const QString& nameWord) { return nameWord.startsWith(queryWord); });
        });
        if (allFound)
            matches.append(person);
    }
    return matches;
}

}  // namespace tanvo
