#pragma once

// Spelling through Hunspell: the one owner of the Hunspell library. A checker holds one
// dictionary (an ".aff" and a ".dic" file, the layout Debian's hunspell-* packages install)
// and the user's own words, a UTF-8 text file of one word a line that "Add to Dictionary"
// appends to. Loading reads both files and takes tens of milliseconds for a large dictionary:
// do it off the main thread. A checker is used from one thread at a time.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace tanvo {

class SpellChecker {
public:
    struct Dictionary {
        QString name;        // the dictionary's file name without its extension: "en_US", "fr"
        QString affixPath;   // the ".aff" file
        QString wordsPath;   // the ".dic" file beside it
        bool operator==(const Dictionary&) const = default;
    };

    // Where Debian's dictionary packages put their files, then the "hunspell" folder of each
    // of the desktop's data folders (where a user may add one), in that order.
    static QStringList systemDictionaryFolders();

    // The dictionary for `locale`'s language among those in `folders` (earlier folders first):
    // the one named for the locale ("de_DE"), else the language's own ("fr"), else its most
    // common country ("fr_FR", "en_US"), else any of the language; failing all of these the
    // same search for English. Absent when not even an English dictionary is there.
    static std::optional<Dictionary> findDictionary(const QLocale& locale, const QStringList& folders);

    // Loads the dictionary and the user's words at `personalWordsPath` (which need not exist
    // yet). Throws `DomainError` ("SpellChecker", 1) when the dictionary cannot be read.
    SpellChecker(const Dictionary& dictionary, const QString& personalWordsPath);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    const Dictionary& dictionary() const;

    // Whether `word` (one word, without surrounding spaces or punctuation) is spelt right. A
    // word the dictionary's character set cannot write is taken as right: it is not of this
    // language.
    bool isCorrect(QStringView word);
    // Up to `limit` spellings the dictionary proposes for `word`, best first (none for a word
    // it cannot write).
    QStringList suggestions(QStringView word, int limit = 8);
    // Takes `word` as spelt right from now on, in this checker. Persisting it is
    // `appendPersonalWord`'s.
    void accept(QStringView word);

    // Appends `word` as a line to the user's word file at `path`, making its folder when
    // needed; several threads may append at once. False when the file cannot be written.
    static bool appendPersonalWord(const QString& path, const QString& word);
    // The words of the file at `path` (none when it is missing); blank lines are skipped.
    static QStringList readPersonalWords(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tanvo
