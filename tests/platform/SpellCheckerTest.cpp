// Spelling through Hunspell: which installed dictionary serves a locale, checking and suggesting
// with a small dictionary the test writes (in UTF-8 and in a legacy character set), and the
// user's own words kept in a file that survives the checker.
#include "platform/DomainError.h"
#include "platform/SpellChecker.h"
#include "support/EncodingSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

using namespace tanvo;

namespace {

// Makes the missing parent folders, and closes the file on return so that a checker opened next
// finds its whole content.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A dictionary of `words` in `folder`, its affix file naming `charset` and a TRY line so that
// Hunspell can suggest by swapping and replacing letters.
SpellChecker::Dictionary makeDictionary(const QString& folder, const QString& name, const QStringList& words,
                                        const char* charset = "UTF-8")
{
    // The two files share a base name, and that name is what findDictionary gives back as the
    // dictionary's name.
    const QString affix = folder + u'/' + name + QStringLiteral(".aff");
    const QString list = folder + u'/' + name + QStringLiteral(".dic");
    // Hunspell takes the bytes of both files to be in the set named by the SET line, so the TRY
    // letters and the words must go through the same conversion. In ISO8859-1 the é of "café" is
    // the single byte E9, in UTF-8 it is two bytes.
    const auto encoded = [charset](const QString& text) { return qstrcmp(charset, "UTF-8") == 0 ? text.toUtf8() : test::encodeAs(text, charset); };
    // The TRY letters have to exist in every charset passed in; é and ï do in ISO8859-1.
    writeFile(affix, QByteArray("SET ") + charset + "\nTRY " + encoded(QStringLiteral("esiaéïnrtolcdugmfphbyvkw")) + '\n');
    // A .dic file begins with the number of its words, then has one word on each line.
    QByteArray dic = QByteArray::number(words.size()) + '\n';
    for (const QString& word : words)
        dic += encoded(word) + '\n';
    writeFile(list, dic);
    return {name, affix, list};
}

}  // namespace

TEST(SpellChecker, TheLocalesLanguageFallingBackToEnglish)
{
    const QString system = test::makeTemporaryFolder(QStringLiteral("dictionaries-system"));
    const QString user = test::makeTemporaryFolder(QStringLiteral("dictionaries-user"));
    // One row: the dictionaries installed in each of two folders, and the one the locale must get.
    // No value in expected means that none may be found.
    struct Case {
        const char* name;
        const char* locale;
        QStringList systemNames;
        QStringList userNames;
        std::optional<QString> expected;  // name and folder ("system" or "user")
    };
    // The order of the names in a row is no hint to the answer: de_CH takes de_DE although de_AT
    // is listed before it, and ja_JP takes en_US although en_GB is. For fr_CA the plain "fr" goes
    // before fr_FR. In the last row a French dictionary must not serve German, and with no English
    // one there is nothing to fall back on.
    const Case cases[] = {
        {"the locale's own", "de_DE", {"en_US", "de_AT", "de_DE"}, {}, QStringLiteral("system/de_DE")},
        {"the language's own", "fr_CA", {"en_US", "fr_FR", "fr"}, {}, QStringLiteral("system/fr")},
        {"the language's usual country", "de_CH", {"en_US", "de_AT", "de_DE"}, {}, QStringLiteral("system/de_DE")},
        {"any of the language", "es_MX", {"en_US", "es_AR"}, {}, QStringLiteral("system/es_AR")},
        {"English when the language has none", "ja_JP", {"en_GB", "en_US", "de_DE"}, {}, QStringLiteral("system/en_US")},
        {"any English at last", "ja_JP", {"en_GB", "de_DE"}, {}, QStringLiteral("system/en_GB")},
        {"the C locale names no language", "C", {"de_DE", "en_US"}, {}, QStringLiteral("system/en_US")},
        {"an earlier folder wins", "en_US", {"en_US"}, {"en_US"}, QStringLiteral("system/en_US")},
        {"a later folder adds one", "nl_NL", {"en_US"}, {"nl_NL"}, QStringLiteral("user/nl_NL")},
        {"nothing to use", "de_DE", {"fr"}, {}, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The folders are shared by all rows, so what the previous row installed has to go first,
        // or it could be found in place of this row's.
        for (const QString& folder : {system, user})
            for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
                QFile::remove(file.absoluteFilePath());
        for (const QString& name : row.systemNames)
            makeDictionary(system, name, {QStringLiteral("word")});
        for (const QString& name : row.userNames)
            makeDictionary(user, name, {QStringLiteral("word")});
        // A lone affix file is no dictionary.
        writeFile(system + QStringLiteral("/xx_XX.aff"), "SET UTF-8\n");
        // The folder that does not exist stands between the two real ones: the search must pass
        // over it, or the nl_NL row would never reach the user's folder.
        const std::optional<SpellChecker::Dictionary> found =
            SpellChecker::findDictionary(QLocale(QString::fromLatin1(row.locale)), {system, QStringLiteral("/no/such/folder"), user});
        // Stops the test when only one of the two is there, since both are dereferenced below. The
        // row that expects nothing leaves at the continue.
        ASSERT_EQ(found.has_value(), row.expected.has_value());
        if (!found)
            continue;
        // The folder is told by where the affix file lies; both paths are made absolute so that
        // they compare as text.
        const QString folder = QFileInfo(found->affixPath).absolutePath() == QFileInfo(system).absoluteFilePath() ? QStringLiteral("system")
                                                                                                                   : QStringLiteral("user");
        EXPECT_EQ(folder + u'/' + found->name, *row.expected);
        EXPECT_TRUE(found->wordsPath.endsWith(found->name + QStringLiteral(".dic")));
    }
}

TEST(SpellChecker, ChecksSuggestsAndKeepsTheUsersWords)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("dictionary-utf8"));
    const auto dictionary = makeDictionary(folder, QStringLiteral("en_US"),
                                           {QStringLiteral("receive"), QStringLiteral("letter"), QStringLiteral("the"),
                                            QStringLiteral("naïve")});
    // The test does not make data/Spelling itself, yet the first append below must succeed.
    const QString words = folder + QStringLiteral("/data/Spelling/UserWords.txt");
    {
        // The personal file does not exist yet, which must not keep a checker from being made.
        SpellChecker checker(dictionary, words);
        EXPECT_TRUE(checker.isCorrect(u"receive"));
        EXPECT_TRUE(checker.isCorrect(u"naïve"));
        EXPECT_FALSE(checker.isCorrect(u"recieve"));
        EXPECT_FALSE(checker.isCorrect(u"Tanvo"));
        EXPECT_TRUE(checker.suggestions(u"recieve").contains(QStringLiteral("receive")));
        // The accent is a letter of its own to the checker, and ï is in the TRY line, so it can be
        // tried in place of i.
        EXPECT_TRUE(checker.suggestions(u"naive").contains(QStringLiteral("naïve")));
        // The second argument is an upper limit, so no suggestion at all would pass here too.
        EXPECT_LE(checker.suggestions(u"recieve", 1).size(), 1);
        EXPECT_TRUE(checker.suggestions(u"").isEmpty());

        // accept makes the word correct in this checker at once. Writing it to the file is a
        // separate static call, appendPersonalWord, so a caller that wants both must make both.
        checker.accept(u"Tanvo");
        EXPECT_TRUE(checker.isCorrect(u"Tanvo"));
        EXPECT_TRUE(SpellChecker::appendPersonalWord(words, QStringLiteral("Tanvo")));
        // The blanks around the word are dropped before it is stored, as the list read back below
        // shows.
        EXPECT_TRUE(SpellChecker::appendPersonalWord(words, QStringLiteral("  Mosswick ")));
        // Refused because nothing is left after trimming; the next one because a line break would
        // split it into two entries of a file with one word to a line.
        EXPECT_FALSE(SpellChecker::appendPersonalWord(words, QStringLiteral("   ")));
        EXPECT_FALSE(SpellChecker::appendPersonalWord(words, QStringLiteral("two\nlines")));
    }
    // The words come back in the order they were appended, and the two refused ones left no line
    // behind.
    EXPECT_EQ(SpellChecker::readPersonalWords(words), (QStringList{"Tanvo", "Mosswick"}));
    // A new checker reads them back.
    SpellChecker again(dictionary, words);
    EXPECT_TRUE(again.isCorrect(u"Tanvo"));
    EXPECT_TRUE(again.isCorrect(u"Mosswick"));
    // One letter short of a personal word is still a mistake: those words are matched whole.
    EXPECT_FALSE(again.isCorrect(u"Mosswik"));
    // A user who never added a word has no file, and that reads as an empty list rather than an
    // error.
    EXPECT_TRUE(SpellChecker::readPersonalWords(folder + QStringLiteral("/missing.txt")).isEmpty());
}

// Words appended from several threads at once all arrive, each on its own line.
TEST(SpellChecker, WordsAppendedTogetherAllArrive)
{
    // The file does not exist at the start, so the threads also meet in creating it.
    const QString words = test::makeTemporaryFolder(QStringLiteral("dictionary-threads")) + QStringLiteral("/UserWords.txt");
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run; words can
    // be captured by reference because it outlives them, all being joined below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&words, t] {
            for (int i = 0; i < 25; ++i)
                SpellChecker::appendPersonalWord(words, QStringLiteral("word%1x%2").arg(t).arg(i));
        });
    // All threads must end before the file is read, and destroying a std::thread that was not
    // joined would terminate the program.
    for (std::thread& thread : threads)
        thread.join();
    const QStringList read = SpellChecker::readPersonalWords(words);
    // 4 threads with 25 different words each make 100. A lost word or two words run together on
    // one line would give fewer.
    EXPECT_EQ(read.size(), 100);
    EXPECT_TRUE(read.contains(QStringLiteral("word3x24")));
}

// A dictionary in a legacy character set: words are converted both ways, and a word that set
// cannot write is of another language, so it is not marked.
TEST(SpellChecker, ALegacyCharacterSetDictionary)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("dictionary-latin1"));
    // The charset goes into the SET line and into the encoding of the words, so the files hold é
    // as one byte.
    const auto dictionary = makeDictionary(folder, QStringLiteral("fr"), {QStringLiteral("café"), QStringLiteral("été")}, "ISO8859-1");
    SpellChecker checker(dictionary, folder + QStringLiteral("/UserWords.txt"));
    EXPECT_TRUE(checker.isCorrect(u"café"));
    // Latin-1 can write "cafe", so the word really is looked up and found wrong, unlike the
    // Japanese one below, which passes because the set cannot hold it.
    EXPECT_FALSE(checker.isCorrect(u"cafe"));
    EXPECT_TRUE(checker.suggestions(u"cafe").contains(QStringLiteral("café")));
    EXPECT_TRUE(checker.isCorrect(u"日本"));
    // è is in Latin-1 but "crème" is not in the dictionary, so an accepted word has to be
    // converted in the same way as a checked one.
    checker.accept(u"crème");
    EXPECT_TRUE(checker.isCorrect(u"crème"));
}

TEST(SpellChecker, AMissingDictionaryIsAnError)
{
    const QString folder = test::makeTemporaryFolder(QStringLiteral("dictionary-missing"));
    // The folder exists, but neither of the two files named in it was written.
    const SpellChecker::Dictionary missing{QStringLiteral("en_US"), folder + QStringLiteral("/en_US.aff"), folder + QStringLiteral("/en_US.dic")};
    try {
        // The constructor itself must throw; no word is checked. If it returns, FAIL ends the
        // test.
        SpellChecker checker(missing, folder + QStringLiteral("/UserWords.txt"));
        FAIL() << "a checker without its files";
    } catch (const DomainError& error) {
        // The domain tells who raised the error, and the description must name the affix file so
        // that it can be seen which one was not found.
        EXPECT_EQ(error.domain(), QStringLiteral("SpellChecker"));
        EXPECT_TRUE(error.description().contains(QStringLiteral("en_US.aff")));
    }
}
