// The vCard reader on the kinds of files phones, mail programs and servers export: each row is a
// file's bytes and the people it must give (full name, family name, e-mail addresses). Add a row
// for every new kind of card that reads wrong.
#include "platform/AddressBook.h"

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
