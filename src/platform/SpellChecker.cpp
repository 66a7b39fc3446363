/*
 * Checks words and offers corrections with Hunspell, using a dictionary chosen by locale from the
 * system's and the user's folders. Words cross into Hunspell in the dictionary's own character set
 * and suggestions are converted back on the way out. Personal words live in a UTF-8 file, one to a
 * line: the constructor loads them into Hunspell. Accepting a word changes only the running
 * checker, while appending one changes only the file, so a word meant to count now and later needs
 * both calls.
 */
#include "platform/SpellChecker.h"

#include "platform/DomainError.h"
#include "platform/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <hunspell.hxx>

#include <mutex>

namespace tanvo {

namespace {

bool isUtf8(const std::string& encoding)
{
    // A dictionary that reports no encoding is treated as UTF-8.
    return encoding.empty() || QByteArrayView(encoding.data(), qsizetype(encoding.size())).compare("UTF-8", Qt::CaseInsensitive) == 0;
}

// The dictionaries of one folder by name ("en_US" for "en_US.aff" with its "en_US.dic").
QList<SpellChecker::Dictionary> dictionariesIn(const QString& folder)
{
    QList<SpellChecker::Dictionary> found;
    const QDir dir(folder);
    for (const QFileInfo& affix : dir.entryInfoList({QStringLiteral("*.aff")}, QDir::Files | QDir::Readable, QDir::Name)) {
        const QString words = dir.filePath(affix.completeBaseName() + QStringLiteral(".dic"));
        // An affix file without a readable word list beside it is left out.
        if (QFileInfo(words).isReadable())
            found.append({affix.completeBaseName(), affix.absoluteFilePath(), QFileInfo(words).absoluteFilePath()});
    }
    return found;
}

std::optional<SpellChecker::Dictionary> bestFor(const QLocale& locale, const QList<SpellChecker::Dictionary>& all)
{
    const QString language = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    if (language.isEmpty())
        return std::nullopt;
    // For Austrian German the order is "de_AT", "de", "de_DE". The names form the outer loop, so a
    // better name in a later folder beats a weaker one in an earlier folder; for equal names the
    // earlier folder wins.
    const QString wanted[] = {locale.name(), language, QLocale(locale.language()).name()};
    for (const QString& name : wanted)
        for (const SpellChecker::Dictionary& dictionary : all)
            if (dictionary.name == name)
                return dictionary;
    // Last resort, any region of the language, such as "de_CH". The separator keeps "fi" from
    // matching "fil_PH".
    for (const SpellChecker::Dictionary& dictionary : all)
        if (dictionary.name.startsWith(language + u'_') || dictionary.name.startsWith(language + u'-'))
            return dictionary;
    return std::nullopt;
}

// One lock for every personal word file in the process, so a reader here does not meet a line half
// written by another thread.
std::mutex& personalFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

struct SpellChecker::Impl {
    Dictionary dictionary;
    std::unique_ptr<Hunspell> hunspell;
    QByteArray encoding;
    bool utf8 = true;

    // The word as the dictionary's character set writes it.
    std::optional<std::string> toDictionary(QStringView word) const
    {
        if (utf8)
            return word.toUtf8().toStdString();
        // No value means that the character set cannot express the word.
        const std::optional<QByteArray> bytes = TextEncoding::encode(word, encoding);
        if (!bytes)
            return std::nullopt;
        return bytes->toStdString();
    }
    QString fromDictionary(const std::string& bytes) const
    {
        const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
        if (utf8)
            return QString::fromUtf8(view);
        // Text that cannot be decoded becomes empty, and suggestions skips it.
        return TextEncoding::decode(view, encoding).value_or(QString());
    }
};

QStringList SpellChecker::systemDictionaryFolders()
{
    QStringList folders{QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
                        QStringLiteral("/usr/share/myspell/dicts")};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString folder = QDir(data).filePath(QStringLiteral("hunspell"));
        // The data locations often include /usr/share, whose hunspell folder is already listed.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

std::optional<SpellChecker::Dictionary> SpellChecker::findDictionary(const QLocale& locale, const QStringList& folders)
{
    QList<Dictionary> all;
    for (const QString& folder : folders)
        all += dictionariesIn(folder);
    // Without a dictionary for the locale's language, American English is tried, then other
    // English ones; the result is empty only if those are missing too.
    if (std::optional<Dictionary> own = bestFor(locale, all))
        return own;
    return bestFor(QLocale(QLocale::English, QLocale::UnitedStates), all);
}

SpellChecker::SpellChecker(const Dictionary& dictionary, const QString& personalWordsPath) : m_impl(std::make_unique<Impl>())
{
    // Hunspell itself only complains on standard error about a file it cannot open.
    for (const QString& path : {dictionary.affixPath, dictionary.wordsPath}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw DomainError(QStringLiteral("SpellChecker"), 1,
                              QStringLiteral("Couldn't read the spelling dictionary %1: %2").arg(path, file.errorString()));
    }
    m_impl->dictionary = dictionary;
    m_impl->hunspell = std::make_unique<Hunspell>(QFile::encodeName(dictionary.affixPath).constData(),
                                                  QFile::encodeName(dictionary.wordsPath).constData());
    const std::string& encoding = m_impl->hunspell->get_dict_encoding();
    m_impl->utf8 = isUtf8(encoding);
    m_impl->encoding = QByteArray::fromStdString(encoding);
    // Must follow the encoding setup, because accept converts each word with it. A personal file
    // that cannot be opened gives no words and no error.
    for (const QString& word : readPersonalWords(personalWordsPath))
        accept(word);
}

SpellChecker::~SpellChecker() = default;

const SpellChecker::Dictionary& SpellChecker::dictionary() const
{
    return m_impl->dictionary;
}

bool SpellChecker::isCorrect(QStringView word)
{
    const std::optional<std::string> bytes = m_impl->toDictionary(word);
    // A word the dictionary cannot write counts as correct, since Hunspell has no way to judge it.
    return !bytes || bytes->empty() || m_impl->hunspell->spell(*bytes);
}

QStringList SpellChecker::suggestions(QStringView word, int limit)
{
    QStringList list;
    const std::optional<std::string> bytes = m_impl->toDictionary(word);
    if (!bytes || bytes->empty())
        return list;
    for (const std::string& suggestion : m_impl->hunspell->suggest(*bytes)) {
        // The limit counts kept texts, not Hunspell's raw suggestions: empty and repeated ones
        // take no place. A limit of 0 gives an empty list.
        if (list.size() >= limit)
            break;
        const QString text = m_impl->fromDictionary(suggestion);
        if (!text.isEmpty() && !list.contains(text))
            list.append(text);
    }
    return list;
}

void SpellChecker::accept(QStringView word)
{
    if (const std::optional<std::string> bytes = m_impl->toDictionary(word); bytes && !bytes->empty())
        m_impl->hunspell->add(*bytes);
}

bool SpellChecker::appendPersonalWord(const QString& path, const QString& word)
{
    const QString line = word.trimmed();
    // Trimming has already removed a newline at either end. One inside would be read back as two
    // words.
    if (line.isEmpty() || line.contains(u'\n'))
        return false;
    const std::lock_guard lock(personalFileMutex());
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = line.toUtf8() + '\n';
    // The write may only fill QFile's buffer, so the flush is what shows whether the system took
    // the line.
    return file.write(bytes) == bytes.size() && file.flush();
}

QStringList SpellChecker::readPersonalWords(const QString& path)
{
    QStringList words;
    const std::lock_guard lock(personalFileMutex());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return words;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Trimming also removes the carriage return of a file with Windows line ends.
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

}  // namespace tanvo
