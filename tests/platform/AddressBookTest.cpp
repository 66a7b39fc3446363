// The vCard reader on the kinds of files phones, mail programs and servers export: each row is a
// file's bytes and the people it must give (full name, family name, e-mail addresses). Add a row
// for every new kind of card that reads wrong. Files are read card by card; an oversized card is
// skipped by name.
#include "platform/AddressBook.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

struct Expected {
    QString fullName;
    QString familyName;
    QStringList emails;
};

struct Case {
    const char* name;
    QByteArray card;
    QList<Expected> people;
};

QByteArray card(const QByteArray& version, const QByteArray& lines)
{
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

const QString jurgen = QStringLiteral("J\u00fcrgen M\u00fcller");

const Case cases[] = {
    {"plain 3.0 card", card("3.0", "FN:Ann Lee\r\nN:Lee;Ann;;;\r\nEMAIL;TYPE=work:ann@example.com\r\n"),
     {{QStringLiteral("Ann Lee"), QStringLiteral("Lee"), {QStringLiteral("ann@example.com")}}}},
    {"2.1 quoted-printable UTF-8",
     card("2.1", "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=91and=C3=BA Ruiz\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ruiz;=C3=91and=C3=BA\r\n"),
     {{QStringLiteral("\u00d1and\u00fa Ruiz"), QStringLiteral("Ruiz"), {}}}},
    {"2.1 quoted-printable soft line break",
     card("2.1", "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:J=C3=BCrgen M=\r\n=C3=BCller\r\nEMAIL;INTERNET:jm@example.com\r\n"),
     {{jurgen, QString(), {QStringLiteral("jm@example.com")}}}},
    {"2.1 bare QUOTED-PRINTABLE with Latin-1",
     card("2.1", "N;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:M=FCller;J=FCrgen\r\nFN;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:J=FCrgen M=FCller\r\n"),
     {{jurgen, QStringLiteral("M\u00fcller"), {}}}},
    {"CHARSET names an 8-bit set", card("2.1", "FN;CHARSET=ISO-8859-1:J\xfcrgen M\xfcller\r\n"), {{jurgen, QString(), {}}}},
    {"unnamed 8-bit bytes read as Windows-1252", card("2.1", "FN:J\xfcrgen M\xfcller\r\n"), {{jurgen, QString(), {}}}},
    {"fold inside a multi-byte character", card("3.0", "FN:J\xc3\xbcrgen M\xc3\r\n \xbcller\r\n"), {{jurgen, QString(), {}}}},
    {"colon inside a quoted parameter", card("4.0", "FN:Ann Lee\r\nEMAIL;TYPE=\"work:main\";PREF=1:ann@example.com\r\n"),
     {{QStringLiteral("Ann Lee"), QString(), {QStringLiteral("ann@example.com")}}}},
    {"several FN lines keep the first", card("3.0", "FN:Robert Smith\r\nFN:Bob\r\n"), {{QStringLiteral("Robert Smith"), QString(), {}}}},
    {"a preferred FN wins", card("4.0", "FN:Bob\r\nFN;PREF=1:Robert Smith\r\n"), {{QStringLiteral("Robert Smith"), QString(), {}}}},
    {"nested AGENT card is skipped",
     card("2.1", "FN:Ann Lee\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Her Assistant\r\nEMAIL:assistant@example.com\r\nEND:VCARD\r\n"
                 "EMAIL:ann@example.com\r\n"),
     {{QStringLiteral("Ann Lee"), QString(), {QStringLiteral("ann@example.com")}}}},
    {"two cards, bare line feeds", QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:A One\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:B Two\nEND:VCARD\n"),
     {{QStringLiteral("A One"), QString(), {}}, {QStringLiteral("B Two"), QString(), {}}}},
};

}  // namespace

TEST(AddressBookParse, ReadsEachKindOfCard)
{
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QList<AddressBook::Person> people = AddressBook::parse(row.card);
        ASSERT_EQ(people.size(), row.people.size());
        for (qsizetype i = 0; i < people.size(); ++i) {
            EXPECT_EQ(people[i].fullName, row.people[i].fullName);
            if (!row.people[i].familyName.isEmpty())
                EXPECT_EQ(people[i].familyName, row.people[i].familyName);
            EXPECT_EQ(people[i].emailAddresses, row.people[i].emails);
        }
    }
}

TEST(AddressBookParse, FileWithLegacyNamesIsFoundByName)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("phone.vcf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(card("2.1", "UID:p1\r\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:J=C3=BCrgen M=\r\n=C3=BCller\r\n"));
    file.close();
    const AddressBook book({path});
    const QList<AddressBook::Person> found = book.peopleMatchingName(QStringLiteral("m\u00fcller"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().identifier, QStringLiteral("p1"));
}

TEST(AddressBookFiles, EveryKindOfCardReadsTheSameFromAFile)
{
    // The file is read card by card in pieces: every row of the table, one after the other in one
    // file, gives the same people as each row's bytes alone.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("all.vcf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QList<Expected> expected;
    for (const Case& row : cases) {
        file.write(row.card);
        expected.append(row.people);
    }
    file.close();
    QStringList warnings;
    const QList<AddressBook::Person> people = AddressBook({path}).allPeople(&warnings);
    EXPECT_TRUE(warnings.isEmpty());
    ASSERT_EQ(people.size(), expected.size());
    for (qsizetype i = 0; i < people.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(people[i].fullName, expected[i].fullName);
        EXPECT_EQ(people[i].emailAddresses, expected[i].emails);
    }
}

TEST(AddressBookFiles, AnOversizedCardIsSkippedByNameAndTheRestOfItsFileIsRead)
{
    // A file of 100 MB: small cards around two cards with a photo of 50 MB, one folded into
    // lines of 75 characters (its name after the photo), one on a single line.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.vcf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const auto smallCard = [](int number) {
        return card("3.0", QStringLiteral("FN:Small %1\r\nEMAIL:small%1@example.com\r\n").arg(number).toUtf8());
    };
    const qint64 photoBytes = qint64(50) << 20;
    file.write(smallCard(1));
    file.write(smallCard(2));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b;TYPE=JPEG:");
    const QByteArray folded = "\r\n " + QByteArray(74, 'A');
    for (qint64 written = 0; written < photoBytes; written += folded.size())
        file.write(folded);
    file.write("\r\nFN:Folded Photo\r\nEMAIL:folded@example.com\r\nEND:VCARD\r\n");
    file.write(smallCard(3));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Long Line\r\nPHOTO;ENCODING=b;TYPE=JPEG:");
    const QByteArray block(1 << 20, 'B');
    for (qint64 written = 0; written < photoBytes; written += block.size())
        file.write(block);
    file.write("\r\nEND:VCARD\r\n");
    file.write(smallCard(4));
    file.close();
    ASSERT_GT(file.size(), qint64(100) << 20);

    LogCapture log;
    QStringList warnings;
    const QList<AddressBook::Person> people = AddressBook({path}).allPeople(&warnings);
    QStringList names;
    for (const AddressBook::Person& person : people)
        names.append(person.fullName);
    EXPECT_EQ(names, QStringList({QStringLiteral("Small 1"), QStringLiteral("Small 2"), QStringLiteral("Small 3"), QStringLiteral("Small 4")}));
    EXPECT_EQ(people.last().emailAddresses, QStringList{QStringLiteral("small4@example.com")});
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Skipped the contact “Folded Photo” in export.vcf: its card holds 50.")))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].endsWith(QStringLiteral("MB, more than the 8 MB a card may have.")));
    EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("Skipped the contact “Long Line” in export.vcf"))) << warnings[1].toStdString();
    EXPECT_TRUE(log.contains(warnings[1]));
}
