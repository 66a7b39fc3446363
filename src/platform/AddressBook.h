#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tanvo {

// The address book: people read from vCard files (3.0 and 4.0) or folders of them that the user
// picks. There is no permission system: reading counts as authorized once a readable source is
// configured. The vCard UID is the person's identifier.
class AddressBook {
public:
    // Permission states, by the raw values the contact service expects.
    enum class Authorization { notDetermined = 0, restricted = 1, denied = 2, authorized = 3, limited = 4 };

    struct Person {
        QString identifier;
        QString givenName;
        QString familyName;
        QString fullName;
        QStringList emailAddresses;
        QStringList phoneNumbers;
        QString organizationName;
    };

    // Sources are vCard files or folders (searched for *.vcf, not recursively).
    explicit AddressBook(QStringList sources = {});
    // The sources of the setting "contactsVCardSources" (a list of paths; none by default).
    static QStringList configuredSources();

    void setSources(const QStringList& sources);
    const QStringList& sources() const { return m_sources; }

    Authorization authorizationStatus() const;
    // Access is granted when a readable source is configured.
    bool requestAccess() const { return authorizationStatus() == Authorization::authorized; }

    // The most one card may hold (its folded lines included): a larger one is skipped, with a
    // warning that names it; the others of its file are read.
    static constexpr qint64 maximumCardBytes = 8LL * 1024 * 1024;

    // The most one vCard file may hold: a larger one is left out, and one that grows past it
    // while read is read up to it.
    static constexpr qint64 maximumFileBytes = 1LL << 30;

    // Every person of every readable source, in source and file order, read card by card. Only
    // regular files are read, and never waited on: a source or a folder's entry that is missing,
    // a named pipe, a device (a link to /dev/urandom), a link that leads in a loop or a file over
    // `maximumFileBytes` is left out. What was left out (such a file, a card too large, a file
    // that cannot be opened or holds no card, a folder without vCard files) is named in a logged
    // warning, in the user's words, also put in `warnings` when given. Throws std::runtime_error
    // when no source gives a file to read (`warnings` then names why).
    QList<Person> allPeople(QStringList* warnings = nullptr) const;
    // The people whose names match: every word of the query is the start of a word of the
    // person's name (case-insensitive). The cards are read once and kept for the next look-ups
    // (by this book and its copies, on any thread) until a file of the sources changes: a
    // meeting of thousands of attendees read every file once per attendee.
    QList<Person> peopleMatchingName(const QString& name) const;

    // Parses the cards of one vCard file's bytes (vCard 2.1, 3.0 and 4.0) as `allPeople` reads
    // a file: UTF-16 and UTF-32 files (with a byte-order mark or without) and a UTF-8 mark;
    // folded lines joined before decoding; quoted-printable values and their CHARSET, and the
    // 8-bit text that names none read in the one legacy character set it reads best in (a
    // Cyrillic name written by an old phone, not Windows-1252 mojibake); quoted parameter
    // values. A card nested in a card (an AGENT) is skipped; a BEGIN:VCARD that follows no
    // AGENT inside a card ends that card, so one card without END:VCARD costs no other.
    static QList<Person> parse(const QByteArray& bytes);
    // The same for a text already decoded.
    static QList<Person> parse(const QString& text);

private:
    struct VCardFile {
        QString path;
        // How the user knows it: the path of a file they picked, the name of one of a folder's.
        QString shownName;
    };
    QList<VCardFile> vcardFiles(QStringList& warnings) const;

    QStringList m_sources;
    // The people `peopleMatchingName` read last, with the files they came from.
    struct NameSearch;
    std::shared_ptr<NameSearch> m_nameSearch;
};

}  // namespace tanvo
