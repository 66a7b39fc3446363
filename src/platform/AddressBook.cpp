#include "platform/AddressBook.h"

#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

constexpr qint64 maximumCardFileBytes = 32 * 1024 * 1024;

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
    // Unfold continuation lines (a line break followed by a space or tab).
    QString unfolded = text;
    unfolded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unfolded.replace(QStringLiteral("\n "), QString());
    unfolded.replace(QStringLiteral("\n\t"), QString());

    QList<Person> people;
    std::optional<Person> current;
    for (const QString& rawLine : unfolded.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        QString property = line.left(colon);
        const QString value = line.mid(colon + 1);
        // Drop parameters (TYPE=work...) and a group prefix (item1.EMAIL).
        property = property.section(u';', 0, 0);
        if (property.contains(u'.'))
            property = property.section(u'.', -1);
        property = property.toUpper();

        if (property == u"BEGIN" && value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            current = Person{};
        } else if (property == u"END" && current) {
            if (current->fullName.isEmpty())
                current->fullName = Text::trimmed(current->givenName + u' ' + current->familyName);
            people.append(*current);
            current.reset();
        } else if (!current) {
            continue;
        } else if (property == u"FN") {
            current->fullName = unescape(value);
        } else if (property == u"N") {
            const QStringList parts = splitUnescaped(value, u';');
            current->familyName = parts.value(0);
            current->givenName = parts.value(1);
        } else if (property == u"EMAIL") {
            if (!value.trimmed().isEmpty())
                current->emailAddresses.append(unescape(value).trimmed());
        } else if (property == u"TEL") {
            QString number = unescape(value).trimmed();
            if (number.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            if (!number.isEmpty())
                current->phoneNumbers.append(number);
        } else if (property == u"ORG") {
            current->organizationName = splitUnescaped(value, u';').value(0);
        } else if (property == u"UID") {
            current->identifier = unescape(value).trimmed();
        }
    }
    return people;
}

QList<AddressBook::Person> AddressBook::allPeople() const
{
    const QStringList files = vcardFiles();
    if (files.isEmpty())
        throw std::runtime_error("No readable address book source is configured");
    QList<Person> people;
    for (const QString& path : files) {
        QFile file(path);
        if (file.size() > maximumCardFileBytes || !file.open(QIODevice::ReadOnly))
            continue;
        const QList<Person> found = parse(QString::fromUtf8(file.readAll()));
        for (Person person : found) {
            if (person.identifier.isEmpty())
                person.identifier = QFileInfo(path).fileName() + u'#' + QString::number(people.size());
            people.append(person);
        }
    }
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
