#include "platform/AddressBook.h"

#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"
#include "platform/TextEncoding.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <sys/stat.h>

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

// How a file's card text is to be read.
struct CardEncoding {
    // The character set of the file's 8-bit text that names none and is no UTF-8; empty when
    // it was not told (Windows-1252 then).
    QByteArray undeclaredCharset;
    // The file was UTF-16 or UTF-32, read into UTF-8 before its cards.
    bool isTranscoded = false;
};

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
    // The value's bytes, quoted-printable decoded.
    QByteArray bytes() const { return isQuotedPrintable() ? decodeQuotedPrintable(rawValue) : rawValue; }
    // Whether its bytes name their character set. In a file read from UTF-16 or UTF-32 only a
    // quoted-printable value's do: the others were the file's own text.
    bool namesItsCharset(const CardEncoding& encoding) const
    {
        return !parameter("CHARSET").isEmpty() && (!encoding.isTranscoded || isQuotedPrintable());
    }
    // The value's text: read in its CHARSET, else as UTF-8 when it is, else in the character
    // set of the file's undeclared 8-bit text (Windows-1252 when none was told).
    QString value(const CardEncoding& encoding) const
    {
        const QByteArray bytes = this->bytes();
        if (namesItsCharset(encoding))
            if (const std::optional<QString> text = TextEncoding::decode(bytes, parameter("CHARSET")))
                return *text;
        if (TextEncoding::isValidUtf8(bytes))
            return QString::fromUtf8(bytes);
        const QByteArray charset = encoding.undeclaredCharset.isEmpty() ? QByteArray("windows-1252") : encoding.undeclaredCharset;
        return TextEncoding::decode(bytes, charset).value_or(QString::fromLatin1(bytes));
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

namespace {

// What a file was when its cards were read: a change of any of it reads the cards again.
struct FileStamp {
    QString path;
    bool exists = false;
    qint64 size = 0;
    qint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

}  // namespace

struct AddressBook::NameSearch {
    struct Read {
        QList<Person> people;
        // Each person's name words, lower-cased.
        QList<QStringList> words;
    };
    std::mutex mutex;
    QList<FileStamp> stamps;
    std::shared_ptr<const Read> read;
};

AddressBook::AddressBook(QStringList sources)
    : m_sources(std::move(sources)), m_nameSearch(std::make_shared<NameSearch>())
{
}

void AddressBook::setSources(const QStringList& sources)
{
    m_sources = sources;
    // The copies that still read the old sources keep the old people.
    m_nameSearch = std::make_shared<NameSearch>();
}

QStringList AddressBook::configuredSources()
{
    return UserDefaults::standard().stringListValue(QStringLiteral("contactsVCardSources"));
}

QList<AddressBook::VCardFile> AddressBook::vcardFiles(QStringList& warnings) const
{
    QList<VCardFile> files;
    for (const QString& source : m_sources) {
        const QFileInfo info(source);
        if (!info.isDir()) {
            // Whatever it is, the reading tells: a missing file, a pipe or a device is named there.
            files.append({source, source});
            continue;
        }
        // Pipes, devices and dangling links are listed too (QDir::System), to be named and left
        // out by the reading; folders are not.
        const QDir folder(source);
        const QStringList names = folder.entryList({QStringLiteral("*.vcf"), QStringLiteral("*.vcard")},
                                                   QDir::Files | QDir::System, QDir::Name);
        if (names.isEmpty())
            warnings.append(QStringLiteral("No vCard files (.vcf) were found in %1.").arg(source));
        for (const QString& name : names)
            files.append({folder.filePath(name), name});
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

namespace {

// The people of one card's bytes (and of any card after it): a card inside a card (a vCard 2.1
// AGENT, its BEGIN on the line after "AGENT:" or as that line's value) is skipped whole, its
// properties being another person's; a card without its END is read as far as it goes.
QList<AddressBook::Person> parseCards(const QByteArray& bytes, const CardEncoding& encoding)
{
    QList<AddressBook::Person> people;
    std::optional<AddressBook::Person> current;
    bool fullNameIsPreferred = false;
    int nestedCards = 0;
    const auto finishPerson = [&] {
        if (current->fullName.isEmpty())
            current->fullName = Text::trimmed(current->givenName + u' ' + current->familyName);
        people.append(*current);
        current.reset();
    };
    for (const QByteArray& line : logicalLines(bytes)) {
        const std::optional<ContentLine> parsed = contentLine(line);
        if (!parsed)
            continue;
        const QByteArray& property = parsed->name;
        const QByteArray value = parsed->rawValue.trimmed().toUpper();
        const bool beginsCard = (property == "BEGIN" && value == "VCARD") || (current && property == "AGENT" && value == "BEGIN:VCARD");
        const bool endsCard = property == "END" && value == "VCARD";
        if (beginsCard) {
            if (current)
                ++nestedCards;
            else
                current = AddressBook::Person{}, fullNameIsPreferred = false;
            continue;
        }
        if (endsCard && nestedCards > 0) {
            --nestedCards;
            continue;
        }
        if (!current || nestedCards > 0)
            continue;
        if (endsCard) {
            finishPerson();
            continue;
        }
        const QString text = parsed->value(encoding);
        if (property == "FN") {
            // The first name wins, unless a later one is marked as the preferred one.
            const bool preferred = parsed->isPreferred();
            if (current->fullName.isEmpty() || (preferred && !fullNameIsPreferred)) {
                current->fullName = unescape(text);
                fullNameIsPreferred = preferred;
            }
        } else if (property == "N") {
            const QStringList parts = splitUnescaped(text, u';');
            current->familyName = parts.value(0);
            current->givenName = parts.value(1);
        } else if (property == "EMAIL") {
            if (!text.trimmed().isEmpty())
                current->emailAddresses.append(unescape(text).trimmed());
        } else if (property == "TEL") {
            QString number = unescape(text).trimmed();
            if (number.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            if (!number.isEmpty())
                current->phoneNumbers.append(number);
        } else if (property == "ORG") {
            current->organizationName = splitUnescaped(text, u';').value(0);
        } else if (property == "UID") {
            current->identifier = unescape(text).trimmed();
        }
    }
    if (current)
        finishPerson();
    return people;
}

// The bytes of a card's values that name no character set and are no UTF-8, one value a line:
// what tells the file's legacy character set.
QByteArray undeclaredEightBitText(const QByteArray& card, const CardEncoding& encoding)
{
    // Most cards are ASCII, and their values need no look.
    const bool mayHoldSome = std::any_of(card.begin(), card.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })
                             || card.toUpper().contains("QUOTED-PRINTABLE");
    QByteArray text;
    if (!mayHoldSome)
        return text;
    for (const QByteArray& line : logicalLines(card)) {
        const std::optional<ContentLine> parsed = contentLine(line);
        if (!parsed || parsed->namesItsCharset(encoding))
            continue;
        const QByteArray bytes = parsed->bytes();
        if (!TextEncoding::isValidUtf8(bytes))
            text += bytes + '\n';
    }
    return text;
}

// What a line is to the reading of cards. Only short lines can be any but `other`.
enum class CardLine {
    other,
    begin,          // BEGIN:VCARD
    end,            // END:VCARD
    agent,          // "AGENT:" with nothing after it: the next line begins the agent's card
    agentWithCard,  // "AGENT:BEGIN:VCARD", the agent's card begun on the line itself
};

CardLine cardLine(QByteArrayView line)
{
    // Continuation lines (a fold) and long ones are never boundaries, and most lines are such.
    if (line.size() > 256 || line.size() < 6 || line.front() == ' ' || line.front() == '\t')
        return CardLine::other;
    const std::optional<ContentLine> parsed = contentLine(line.toByteArray());
    if (!parsed)
        return CardLine::other;
    const QByteArray value = parsed->rawValue.trimmed().toUpper();
    if (parsed->name == "AGENT")
        return value.isEmpty() ? CardLine::agent : value == "BEGIN:VCARD" ? CardLine::agentWithCard : CardLine::other;
    if (value != "VCARD")
        return CardLine::other;
    return parsed->name == "BEGIN" ? CardLine::begin : parsed->name == "END" ? CardLine::end : CardLine::other;
}

// Reads one vCard file card by card, so that a file of any size costs the memory of its largest
// kept card: a card larger than `maximumCardBytes` (a photo of tens of megabytes) is skipped,
// and of it only its short lines are kept, to name it.
//
// A file that begins with a byte-order mark of UTF-16 or UTF-32, or reads as either without
// one, is read into UTF-8 first; a UTF-8 mark is dropped. A BEGIN:VCARD inside a card that
// follows no AGENT ends the card before it (a card whose END was lost keeps what it read, and
// the cards after it stay cards). The undeclared 8-bit text of the file's cards (values without
// CHARSET that are no UTF-8) is read in the one character set in which it reads most like text
// (TextEncoding::detectLegacyCharset), decided on its first 64 KB: cards that hold some wait
// for that decision, in file order.
class CardReader {
public:
    // `path` names the file in the warnings and the identifiers of people without a UID; empty
    // for bytes of no file (then the identifiers stay empty).
    CardReader(const QString& path, QList<AddressBook::Person>& people, QStringList& warnings)
        : m_path(path), m_people(people), m_warnings(warnings)
    {
    }

    void read(QIODevice& input)
    {
        QByteArray chunk = input.read(1 << 20);
        // The file's encoding, told by its first bytes.
        qsizetype markLength = 0;
        std::optional<QByteArray> wide;
        if (const std::optional<TextEncoding::ByteOrderMark> mark = TextEncoding::byteOrderMark(chunk)) {
            markLength = mark->length;
            if (mark->charset != "UTF-8")
                wide = mark->charset;
        } else {
            wide = TextEncoding::utf32WithoutMark(chunk);
            if (!wide)
                wide = TextEncoding::utf16WithoutMark(chunk);
        }
        std::unique_ptr<TextEncoding::Decoder> transcoder;
        if (wide)
            transcoder = std::make_unique<TextEncoding::Decoder>(*wide);
        m_encoding.isTranscoded = transcoder != nullptr;
        for (bool isFirst = true; !chunk.isEmpty(); chunk = input.read(1 << 20), isFirst = false) {
            const QByteArrayView bytes = QByteArrayView(chunk).sliced(isFirst ? markLength : 0);
            if (transcoder)
                feed(transcoder->decode(bytes).toUtf8());
            else
                feed(bytes);
        }
        if (transcoder)
            feed(transcoder->finish().toUtf8());
        endLine('\n');
        if (m_depth > 0)
            finishCard();  // a last card without its END is read as far as it goes
        settle();
        if (m_cardNumber == 0 && !m_path.isEmpty())
            m_warnings.append(QStringLiteral("No contact cards were found in %1 (it holds no BEGIN:VCARD line).")
                                  .arg(QFileInfo(m_path).fileName()));
    }

private:
    struct Card {
        QByteArray text;
        bool isOversized = false;
        qint64 bytes = 0;
        int number = 0;
    };

    void feed(QByteArrayView chunk)
    {
        qsizetype begin = 0;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            if (chunk[i] != '\n' && chunk[i] != '\r')
                continue;
            addToLine(chunk.sliced(begin, i - begin));
            endLine(chunk[i]);
            begin = i + 1;
        }
        addToLine(chunk.sliced(begin));
    }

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
        const CardLine kind = cardLine(text);
        if (m_depth > 0 && kind == CardLine::begin && !m_isAgentNext)
            finishCard();  // the card before lost its END
        if (m_depth == 0) {
            if (kind != CardLine::begin)
                return;
            m_card.clear();
            m_cardBytes = 0;
            m_isOversized = false;
        }
        if (kind == CardLine::begin || kind == CardLine::agentWithCard)
            ++m_depth;
        else if (kind == CardLine::end)
            --m_depth;
        // A fold or an empty line keeps what the line before said.
        if (!text.isEmpty() && text.front() != ' ' && text.front() != '\t')
            m_isAgentNext = kind == CardLine::agent;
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
        m_isAgentNext = false;
        Card card{std::move(m_card), m_isOversized, m_cardBytes, m_cardNumber++};
        m_card = QByteArray();
        if (m_isCharsetSettled) {
            take(card);
            return;
        }
        // A card waits for the file's character set when it holds undeclared text, or when one
        // before it waits: the people keep the file's order.
        const QByteArray undeclared = undeclaredEightBitText(card.text, m_encoding);
        if (undeclared.isEmpty() && m_pending.isEmpty()) {
            take(card);
            return;
        }
        m_sample += undeclared;
        m_pendingBytes += card.text.size();
        m_pending.append(std::move(card));
        if (m_sample.size() >= sampleBytes || m_pendingBytes > maximumPendingBytes)
            settle();
    }

    // Decides the character set of the file's undeclared text on what was seen of it, and
    // reads the cards that waited for it.
    void settle()
    {
        if (m_pending.isEmpty())
            return;
        m_encoding.undeclaredCharset = TextEncoding::detectLegacyCharset(m_sample);
        m_isCharsetSettled = true;
        for (const Card& card : std::as_const(m_pending))
            take(card);
        m_pending.clear();
        m_sample.clear();
        m_pendingBytes = 0;
    }

    void take(const Card& card)
    {
        const QList<AddressBook::Person> found = parseCards(card.text, m_encoding);
        if (card.isOversized) {
            const QString name = found.isEmpty() ? QString() : Text::trimmed(found.first().fullName);
            const QString who = !name.isEmpty() ? QStringLiteral("the contact “%1”").arg(name)
                                                : QStringLiteral("contact number %1").arg(card.number + 1);
            m_warnings.append(QStringLiteral("Skipped %1 in %2: its card holds %3 MB, more than the %4 MB a card may have.")
                                  .arg(who, QFileInfo(m_path).fileName(), QString::asprintf("%.1f", double(card.bytes) / 1048576.0))
                                  .arg(AddressBook::maximumCardBytes >> 20));
            return;
        }
        for (AddressBook::Person person : found) {
            if (person.identifier.isEmpty() && !m_path.isEmpty())
                person.identifier = QFileInfo(m_path).fileName() + u'#' + QString::number(m_people.size());
            m_people.append(person);
        }
    }

    // Lines kept of an oversized card: short ones that are no fold of a longer one (names,
    // addresses and the like, never its photo).
    static constexpr qsizetype shortLineBytes = 1024;
    static bool isNamingLine(QByteArrayView text, qint64 length)
    {
        return text.size() == length && length <= shortLineBytes && !text.startsWith(' ') && !text.startsWith('\t');
    }

    // The undeclared text that decides the file's character set, and the most card text that
    // waits for the decision.
    static constexpr qsizetype sampleBytes = 64 * 1024;
    static constexpr qsizetype maximumPendingBytes = 16 * 1024 * 1024;

    QString m_path;
    QList<AddressBook::Person>& m_people;
    QStringList& m_warnings;
    CardEncoding m_encoding;
    QByteArray m_line;
    qint64 m_lineBytes = 0;
    bool m_afterCarriageReturn = false;
    int m_depth = 0;
    bool m_isAgentNext = false;
    QByteArray m_card;
    qint64 m_cardBytes = 0;
    bool m_isOversized = false;
    int m_cardNumber = 0;
    bool m_isCharsetSettled = false;
    QByteArray m_sample;
    QList<Card> m_pending;
    qsizetype m_pendingBytes = 0;
};

}  // namespace

QList<AddressBook::Person> AddressBook::parse(const QString& text)
{
    return parse(text.toUtf8());
}

QList<AddressBook::Person> AddressBook::parse(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<Person> people;
    QStringList warnings;
    CardReader(QString(), people, warnings).read(buffer);
    return people;
}

QList<AddressBook::Person> AddressBook::allPeople(QStringList* warnings) const
{
    QStringList skipped;
    const QList<VCardFile> files = vcardFiles(skipped);
    QList<Person> people;
    bool anyRead = false;
    for (const VCardFile& vcard : files) {
        RegularFile::Failure failure{RegularFile::Refusal::unreadable, {}};
        const std::unique_ptr<RegularFile> file = RegularFile::open(vcard.path, maximumFileBytes, &failure);
        if (!file) {
            skipped.append(QStringLiteral("Couldn't read %1: %2, so its contacts are missing.").arg(vcard.shownName, failure.description));
            continue;
        }
        anyRead = true;
        CardReader(vcard.path, people, skipped).read(*file);
        if (file->hasFailed())
            skipped.append(QStringLiteral("Couldn't read all of %1 (%2), so some of its contacts are missing.")
                               .arg(vcard.shownName, file->errorString()));
        else if (file->isOverLimit())
            skipped.append(QStringLiteral("%1 grew past the %2 GB a vCard file may hold while it was read: only its first %2 GB "
                                          "were read, so the contacts after that are missing.")
                               .arg(vcard.shownName)
                               .arg(maximumFileBytes >> 30));
    }
    for (const QString& warning : skipped)
        Log::write(u"⚠️", u"AddressBook", warning);
    if (warnings)
        *warnings = skipped;
    if (!anyRead)
        throw std::runtime_error("No readable address book source is configured");
    return people;
}

QList<AddressBook::Person> AddressBook::peopleMatchingName(const QString& name) const
{
    const QStringList queryWords = Text::lowercased(name).split(u' ', Qt::SkipEmptyParts);
    QList<Person> matches;
    if (queryWords.isEmpty())
        return matches;
    QStringList ignored;
    QList<FileStamp> stamps;
    for (const VCardFile& file : vcardFiles(ignored)) {
        FileStamp stamp{file.path};
        struct stat status {};
        if (::stat(QFile::encodeName(file.path).constData(), &status) == 0) {
            stamp.exists = true;
            stamp.size = qint64(status.st_size);
            stamp.inode = qint64(status.st_ino);
            stamp.modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
            stamp.changedNs = qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
        }
        stamps.append(stamp);
    }
    std::shared_ptr<const NameSearch::Read> read;
    if (m_nameSearch) {
        const std::lock_guard lock(m_nameSearch->mutex);
        if (m_nameSearch->read && m_nameSearch->stamps == stamps)
            read = m_nameSearch->read;
    }
    if (!read) {
        // Stamped before the read: a file that changes meanwhile is read again next time.
        auto made = std::make_shared<NameSearch::Read>();
        made->people = allPeople();
        made->words.reserve(made->people.size());
        for (const Person& person : std::as_const(made->people))
            made->words.append(Text::lowercased(person.fullName + u' ' + person.givenName + u' ' + person.familyName)
                                   .split(u' ', Qt::SkipEmptyParts));
        read = made;
        // A file written within the last moments may change again within the same tick of the
        // file system's clock, unseen by its stamp: such cards are not kept.
        const qint64 settledBefore = QDateTime::currentMSecsSinceEpoch() * 1'000'000 - 2'000'000'000;
        const bool isSettled = std::all_of(stamps.cbegin(), stamps.cend(), [settledBefore](const FileStamp& stamp) {
            return stamp.modifiedNs < settledBefore;
        });
        if (m_nameSearch && isSettled) {
            const std::lock_guard lock(m_nameSearch->mutex);
            m_nameSearch->stamps = stamps;
            m_nameSearch->read = read;
        }
    }
    for (qsizetype index = 0; index < read->people.size(); ++index) {
        const Person& person = read->people[index];
        const QStringList& nameWords = read->words[index];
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
