// The vCard reader on the kinds of files phones, mail programs and servers export: each row is a
// file's bytes and the people it must give (full name, family name, e-mail addresses). Add a row
// for every new kind of card that reads wrong. Files are read card by card; an oversized card is
// skipped by name, and a file that gives no card says so.
#include "platform/AddressBook.h"
#include "platform/Log.h"
#include "support/EncodingSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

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
    // A file in itself (a mark, an encoding, a character set of its own), not a card that may
    // stand among others of a file.
    bool isWholeFile = false;
};

QByteArray card(const QByteArray& version, const QByteArray& lines)
{
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

const QString jurgen = QStringLiteral("J\u00fcrgen M\u00fcller");
const QString ivan = QStringLiteral("\u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432");  // Иван Петров
const QString petrov = QStringLiteral("\u041f\u0435\u0442\u0440\u043e\u0432");
const QString zoe = QStringLiteral("Zo\u00eb M\u00fcller-\u0141\u0105ka");

QByteArray utf16(const QByteArray& utf8, const char* charset) { return test::encodeAs(QString::fromUtf8(utf8), charset); }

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
    {"nested AGENT card begun on the AGENT line",
     card("2.1", "FN:Ann Lee\r\nAGENT:BEGIN:VCARD\r\nFN:Her Assistant\r\nEND:VCARD\r\nEMAIL:ann@example.com\r\n"),
     {{QStringLiteral("Ann Lee"), QString(), {QStringLiteral("ann@example.com")}}}},
    // A card whose END:VCARD was lost ends where the next one begins; no other card is lost.
    {"a card without END:VCARD before others",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Lost End\r\nEMAIL:lost@example.com\r\n" + card("3.0", "FN:Next One\r\n")
         + card("3.0", "FN:Third\r\nEMAIL:third@example.com\r\n"),
     {{QStringLiteral("Lost End"), QString(), {QStringLiteral("lost@example.com")}},
      {QStringLiteral("Next One"), QString(), {}},
      {QStringLiteral("Third"), QString(), {QStringLiteral("third@example.com")}}}},
    // Notepad and .NET writers begin a file with a byte-order mark.
    {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + card("3.0", "FN:Ann Lee\r\n") + card("3.0", "FN:Bo Ek\r\n"),
     {{QStringLiteral("Ann Lee"), QString(), {}}, {QStringLiteral("Bo Ek"), QString(), {}}}, true},
    {"UTF-16LE with its mark", "\xFF\xFE" + utf16(card("3.0", "FN:" + zoe.toUtf8() + "\r\nEMAIL:zoe@example.com\r\n"), "UTF-16LE"),
     {{zoe, QString(), {QStringLiteral("zoe@example.com")}}}, true},
    {"UTF-16BE with its mark", "\xFE\xFF" + utf16(card("4.0", "FN:" + zoe.toUtf8() + "\r\n") + card("4.0", "FN:Bo Ek\r\n"), "UTF-16BE"),
     {{zoe, QString(), {}}, {QStringLiteral("Bo Ek"), QString(), {}}}, true},
    {"UTF-16LE without a mark", utf16(card("3.0", "FN:Ann Lee\r\n"), "UTF-16LE"), {{QStringLiteral("Ann Lee"), QString(), {}}}, true},
    // A name pasted from a Windows program into a UTF-8 card: each stray byte reads alone.
    {"UTF-8 with one byte of Windows-1252", card("3.0", "FN:Ren\xE9 M\xC3\xBCller\r\nN:M\xC3\xBCller;Ren\xE9;;;\r\n"),
     {{QStringLiteral("Ren\u00e9 M\u00fcller"), QStringLiteral("M\u00fcller"), {}}}, true},
    // Old phones write their own code page and name none: Cyrillic is no Windows-1252.
    {"unnamed 8-bit Cyrillic",
     card("2.1", "N:" + test::encodeAs(petrov + QStringLiteral(";\u0418\u0432\u0430\u043d"), "windows-1251") + "\r\nFN:"
                     + test::encodeAs(ivan, "windows-1251") + "\r\n"),
     {{ivan, petrov, {}}}, true},
};

}  // namespace

TEST(AddressBookParse, ReadsEachKindOfCard)
{
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QList<AddressBook::Person> people = AddressBook::parse(row.card);
        EXPECT_EQ(people.size(), row.people.size());
        if (people.size() != row.people.size())
            continue;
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

// The cards a name search read are kept for the next searches, by the book and its copies (the
// look-ups run on workers, each with a copy), and read again once a file changed, a file of a
// folder came or went, or the sources changed.
TEST(AddressBookParse, ANameSearchReadsTheCardsAgainOnceAFileChanged)
{
    Log::setSink([](const QString&) {});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("people.vcf"));
    const QString second = folder.filePath(QStringLiteral("more.vcf"));
    // Written an hour (and some seconds) ago, as an address book usually was: cards just
    // written are not kept, as they may change again within a tick of the file's clock.
    int written = 0;
    const auto write = [&written](const QString& at, const QByteArray& bytes) {
        QFile file(at);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600 - ++written), QFileDevice::FileModificationTime));
    };
    const auto identifiers = [](const QList<AddressBook::Person>& people) {
        QStringList ids;
        for (const auto& person : people)
            ids.append(person.identifier);
        return ids;
    };
    write(path, card("3.0", "UID:a1\r\nFN:Ada Lovelace\r\n"));
    write(second, card("3.0", "UID:a3\r\nFN:Adam Smith\r\n"));
    AddressBook book({folder.path()});
    EXPECT_EQ(identifiers(book.peopleMatchingName(QStringLiteral("ada"))), (QStringList{QStringLiteral("a3"), QStringLiteral("a1")}));
    const AddressBook copy = book;
    EXPECT_EQ(identifiers(copy.peopleMatchingName(QStringLiteral("love"))), QStringList{QStringLiteral("a1")});

    // A file of the folder goes, another comes and goes again.
    ASSERT_TRUE(QFile::remove(second));
    EXPECT_EQ(identifiers(copy.peopleMatchingName(QStringLiteral("ada"))), QStringList{QStringLiteral("a1")});
    const QString third = folder.filePath(QStringLiteral("other.vcf"));
    write(third, card("3.0", "UID:a4\r\nFN:Adair Jones\r\n"));
    EXPECT_EQ(identifiers(book.peopleMatchingName(QStringLiteral("ada"))), (QStringList{QStringLiteral("a4"), QStringLiteral("a1")}));
    ASSERT_TRUE(QFile::remove(third));
    EXPECT_EQ(identifiers(book.peopleMatchingName(QStringLiteral("ada"))), QStringList{QStringLiteral("a1")});

    // Rewritten in place with as many bytes.
    write(path, card("3.0", "UID:a2\r\nFN:Ada Byronace\r\n"));
    EXPECT_EQ(identifiers(copy.peopleMatchingName(QStringLiteral("ada"))), QStringList{QStringLiteral("a2")});
    EXPECT_EQ(identifiers(book.peopleMatchingName(QStringLiteral("ada"))), QStringList{QStringLiteral("a2")});

    book.setSources({second});
    EXPECT_THROW(book.peopleMatchingName(QStringLiteral("ada")), std::runtime_error);
    EXPECT_EQ(identifiers(copy.peopleMatchingName(QStringLiteral("ada"))), QStringList{QStringLiteral("a2")});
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
        if (row.isWholeFile)
            continue;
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

TEST(AddressBookFiles, UndeclaredTextIsReadInTheFilesOwnCharacterSet)
{
    // One code page for the whole file, told by all its unnamed 8-bit text: the two letters of
    // "Ян" alone would tell nothing. The cards keep their order around the ones that waited for
    // the decision, and a named CHARSET still wins.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("phone.vcf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString yan = QStringLiteral("\u042f\u043d \u041b\u0438");  // Ян Ли
    file.write(card("2.1", "FN:Ann Lee\r\n"));
    file.write(card("2.1", "FN:" + test::encodeAs(yan, "windows-1251") + "\r\n"));
    file.write(card("2.1", "FN:Bob Smith\r\n"));
    file.write(card("2.1", "FN:" + test::encodeAs(ivan, "windows-1251") + "\r\nORG:" +
                               test::encodeAs(QStringLiteral("\u0417\u0430\u0432\u043e\u0434 \u00ab\u0421\u0432\u0435\u0442\u00bb"), "windows-1251") + "\r\n"));
    file.write(card("2.1", "FN;CHARSET=ISO-8859-1:J\xfcrgen M\xfcller\r\n"));
    file.close();
    QStringList warnings;
    const QList<AddressBook::Person> people = AddressBook({path}).allPeople(&warnings);
    QStringList names;
    for (const AddressBook::Person& person : people)
        names.append(person.fullName);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ann Lee"), yan, QStringLiteral("Bob Smith"), ivan, jurgen}));
    EXPECT_TRUE(warnings.isEmpty());
    // Identifiers of cards without a UID follow the file order too.
    ASSERT_EQ(people.size(), 5);
    EXPECT_EQ(people[1].identifier, QStringLiteral("phone.vcf#1"));
    EXPECT_EQ(people[3].identifier, QStringLiteral("phone.vcf#3"));
}

// Address books of phones and mail programs in Asia and Eastern Europe name no character set:
// each row is a file of cards whose names are in one set, and the names it must give to a user
// of the row's locale. A file's names are read together, so two cards are as good as sixty; the
// other sets' names stay what they are.
TEST(AddressBookFiles, UndeclaredNamesAreReadInTheirOwnScript)
{
    struct Name {
        QString family;
        QString given;
        QString full;
    };
    const auto chineseNames = [](int count) {
        static const QString surnames = QStringLiteral("陈王李张刘杨黄赵吴周徐孙马朱胡郭何高林罗");
        static const QStringList given = {QStringLiteral("秀兰"), QStringLiteral("小明"), QStringLiteral("建国"), QStringLiteral("伟"),
                                          QStringLiteral("芳"),  QStringLiteral("静"),  QStringLiteral("丽华"), QStringLiteral("志强"),
                                          QStringLiteral("海燕"), QStringLiteral("晓东"), QStringLiteral("玉梅"), QStringLiteral("俊杰")};
        QList<Name> names;
        for (int i = 0; i < count; ++i) {
            const QString family = surnames.mid(i % surnames.size(), 1);
            const QString first = given[(i * 7 + i / surnames.size()) % given.size()];
            names.append({family, first, family + first});
        }
        return names;
    };
    struct Case {
        const char* name;
        const char* charset;
        QList<Name> names;
        const char* locale = "en_US";  // of the user whose address book it is
    };
    const Case cases[] = {
        {"GBK, two cards", "GBK", {{QStringLiteral("王"), QStringLiteral("小明"), QStringLiteral("王小明")}, {QStringLiteral("张"), QStringLiteral("伟"), QStringLiteral("张伟")}}},
        {"GBK, one card", "GBK", {{QStringLiteral("陈"), QStringLiteral("秀兰"), QStringLiteral("陈秀兰")}}},
        {"GBK, sixty cards", "GBK", chineseNames(60)},
        {"Shift_JIS kanji", "Shift_JIS",
         {{QStringLiteral("田中"), QStringLiteral("太郎"), QStringLiteral("田中太郎")}, {QStringLiteral("鈴木"), QStringLiteral("花子"), QStringLiteral("鈴木花子")}}},
        {"Shift_JIS kana", "Shift_JIS",
         {{QStringLiteral("たなか"), QStringLiteral("ゆうこ"), QStringLiteral("たなか ゆうこ")}, {QStringLiteral("サトウ"), QStringLiteral("ケンジ"), QStringLiteral("サトウ ケンジ")}}},
        {"Big5", "Big5", {{QStringLiteral("陳"), QStringLiteral("志明"), QStringLiteral("陳志明")}, {QStringLiteral("林"), QStringLiteral("美玲"), QStringLiteral("林美玲")}}},
        {"EUC-KR", "EUC-KR", {{QStringLiteral("김"), QStringLiteral("민수"), QStringLiteral("김민수")}, {QStringLiteral("이"), QStringLiteral("영희"), QStringLiteral("이영희")}}},
        {"EUC-KR, one card", "EUC-KR", {{QStringLiteral("박"), QStringLiteral("지현"), QStringLiteral("박지현")}}},
        {"Thai", "windows-874",
         {{QStringLiteral("ใจดี"), QStringLiteral("สมชาย"), QStringLiteral("สมชาย ใจดี")}, {QStringLiteral("ศรีสุข"), QStringLiteral("วิไลวรรณ"), QStringLiteral("วิไลวรรณ ศรีสุข")}}},
        {"Russian", "windows-1251",
         {{petrov, QStringLiteral("Иван"), ivan}, {QStringLiteral("Смирнова"), QStringLiteral("Ольга"), QStringLiteral("Ольга Смирнова")}}},
        {"German and French", "windows-1252",
         {{QStringLiteral("Müller"), QStringLiteral("Jürgen"), jurgen}, {QStringLiteral("Dubois"), QStringLiteral("Françoise"), QStringLiteral("Françoise Dubois")}}},
        {"Lithuanian", "windows-1257",
         {{QStringLiteral("Žukauskas"), QStringLiteral("Jonas"), QStringLiteral("Jonas Žukauskas")},
          {QStringLiteral("Kazlauskienė"), QStringLiteral("Rūta"), QStringLiteral("Rūta Kazlauskienė")}}},
        {"Hebrew, one card", "windows-1255", {{QStringLiteral("כהן"), QStringLiteral("דוד"), QStringLiteral("דוד כהן")}}},
        {"Arabic, one card", "windows-1256", {{QStringLiteral("أحمد"), QStringLiteral("محمد"), QStringLiteral("محمد أحمد")}}},
        // A name that reads as well in the Western page is one of the user's own language.
        {"Lithuanian, one card, in Lithuania", "windows-1257", {{QStringLiteral("Žukauskas"), QStringLiteral("Jonas"), QStringLiteral("Jonas Žukauskas")}},
         "lt_LT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::DefaultLocale locale(c.locale);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("contacts.vcf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QStringList expected;
        for (const Name& name : c.names) {
            file.write(card("2.1", "N:" + test::encodeAs(name.family + u';' + name.given + QStringLiteral(";;;"), c.charset) + "\r\nFN:"
                                       + test::encodeAs(name.full, c.charset) + "\r\nTEL;CELL:+1 555 0100\r\n"));
            expected.append(name.full);
        }
        file.close();
        QStringList warnings;
        QStringList names;
        for (const AddressBook::Person& person : AddressBook({path}).allPeople(&warnings))
            names.append(person.fullName);
        EXPECT_EQ(names, expected);
        EXPECT_TRUE(warnings.isEmpty());
    }
}

TEST(AddressBookFiles, AFileThatGivesNoContactSaysSo)
{
    QTemporaryDir folder;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    const QString notes = write(QStringLiteral("notes.vcf"), "Phone numbers to add later\n");
    const QString people = write(QStringLiteral("people.vcf"), card("3.0", "FN:Ann Lee\r\n"));
    LogCapture log;
    QStringList warnings;
    const QList<AddressBook::Person> found = AddressBook({notes, people}).allPeople(&warnings);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(warnings, QStringList{QStringLiteral("No contact cards were found in notes.vcf (it holds no BEGIN:VCARD line).")});
    EXPECT_TRUE(log.contains(warnings.value(0)));
}

TEST(AddressBookFiles, WhatIsNoFileIsLeftOutByNameAndTheGoodCardsAllArrive)
{
    // A folder beside good cards holds a named pipe, links to one, to /dev/zero and to
    // /dev/urandom, a link loop and a link to nothing; a configured file is missing. Reading
    // any of them would wait for ever or never end: each is named, and the good cards arrive.
    QTemporaryDir home;
    const QDir folder(home.filePath(QStringLiteral("cards")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto link = [&](const QString& target, const QString& name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(folder.filePath(name)).constData()), 0);
    };
    write(QStringLiteral("a-ann.vcf"), card("3.0", "FN:Ann Lee\r\n"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("b-pipe.vcf"))).constData(), 0600), 0);
    link(folder.filePath(QStringLiteral("b-pipe.vcf")), QStringLiteral("c-pipe-link.vcf"));
    link(QStringLiteral("/dev/zero"), QStringLiteral("d-zero.vcf"));
    link(QStringLiteral("/dev/urandom"), QStringLiteral("e-random.vcf"));
    link(folder.filePath(QStringLiteral("f-loop.vcf")), QStringLiteral("f-loop.vcf"));
    link(folder.filePath(QStringLiteral("gone.vcf")), QStringLiteral("g-dangling.vcf"));
    write(QStringLiteral("h-bob.vcard"), card("4.0", "FN:Bob Smith\r\n"));
    const QString missing = home.filePath(QStringLiteral("old-phone.vcf"));
    const QString emptyFolder = home.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(emptyFolder));

    LogCapture log;
    QStringList warnings;
    const QList<AddressBook::Person> people = AddressBook({folder.path(), missing, emptyFolder}).allPeople(&warnings);
    QStringList names;
    for (const AddressBook::Person& person : people)
        names.append(person.fullName);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Bob Smith")}));
    const QStringList expected{
        QStringLiteral("No vCard files (.vcf) were found in %1.").arg(emptyFolder),
        QStringLiteral("Couldn't read b-pipe.vcf: it is a named pipe, not a file, so its contacts are missing."),
        QStringLiteral("Couldn't read c-pipe-link.vcf: it is a named pipe, not a file, so its contacts are missing."),
        QStringLiteral("Couldn't read d-zero.vcf: it is a device, not a file, so its contacts are missing."),
        QStringLiteral("Couldn't read e-random.vcf: it is a device, not a file, so its contacts are missing."),
        QStringLiteral("Couldn't read f-loop.vcf: its links lead round in a loop, so its contacts are missing."),
        QStringLiteral("Couldn't read g-dangling.vcf: it is a link to something that does not exist, so its contacts are missing."),
        QStringLiteral("Couldn't read %1: it does not exist, so its contacts are missing.").arg(missing),
    };
    EXPECT_EQ(warnings, expected);
    EXPECT_TRUE(log.contains(expected.last()));

    // With nothing readable left, reading fails, and still says why.
    warnings.clear();
    EXPECT_THROW(AddressBook({missing}).allPeople(&warnings), std::runtime_error);
    EXPECT_EQ(warnings, QStringList{expected.last()});
}
