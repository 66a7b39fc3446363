/*
 * Keeps one spell checker that a worker builds and the service's thread then uses. load() hands
 * copies of the folders, locale and path to the worker, and its continuation stores the checker
 * and emits dictionaryChanged. Until that has happened the queries give neutral answers: an empty
 * name, no misspelling, no suggestions.
 */
#include "views/shared/SpellingService.h"

#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"

#include <QStandardPaths>
#include <QtConcurrent>

namespace tanvo {

namespace {

const QString component = QStringLiteral("Spelling");

// What the worker hands back: the loaded checker, or why there is none.
struct Loaded {
    // Null exactly when the load failed; `problem` then says why.
    std::shared_ptr<SpellChecker> checker;
    QString problem;
};

}  // namespace

SpellingService& SpellingService::shared()
{
    // Built on the first call and never deleted, so no destructor runs at exit. The default locale
    // and the application's name must be set before that call, since both are read here once.
    static auto* service = new SpellingService(
        SpellChecker::systemDictionaryFolders(), QLocale(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Spelling/UserWords.txt"));
    return *service;
}

SpellingService::SpellingService(QStringList dictionaryFolders, QLocale locale, QString personalWordsPath, QObject* parent)
    : QObject(parent), m_folders(std::move(dictionaryFolders)), m_locale(std::move(locale)),
      m_personalWordsPath(std::move(personalWordsPath))
{
}

SpellingService::~SpellingService() = default;

void SpellingService::load()
{
    if (m_checker || m_isLoading)
        return;
    m_isLoading = true;
    (void)QtConcurrent::run(WorkerPool::shared(), [folders = m_folders, locale = m_locale, path = m_personalWordsPath] {
        Loaded loaded;
        const std::optional<SpellChecker::Dictionary> dictionary = SpellChecker::findDictionary(locale, folders);
        if (!dictionary) {
            loaded.problem = QStringLiteral("No spelling dictionary for %1 or English is installed").arg(locale.name());
            return loaded;
        }
        // Caught on the worker: an exception left in the future would skip the continuation, which
        // takes a plain value, and m_isLoading would stay true.
        try {
            loaded.checker = std::make_shared<SpellChecker>(*dictionary, path);
        } catch (const DomainError& error) {
            loaded.problem = error.description();
        }
        return loaded;
    }).then(this, [this](const Loaded& loaded) {
        // Cleared on failure too, so a later load() tries again.
        m_isLoading = false;
        if (!loaded.checker) {
            Log::write(u"⚠️", component, loaded.problem);
            return;
        }
        // The checker is used on this thread only from now on.
        m_checker = loaded.checker;
        Log::write(u"🔤", component, QStringLiteral("✅ Checking with the %1 dictionary").arg(m_checker->dictionary().name));
        emit dictionaryChanged();
    });
}

QString SpellingService::dictionaryName() const
{
    return m_checker ? m_checker->dictionary().name : QString();
}

bool SpellingService::isMisspelt(QStringView word) const
{
    return m_checker && !m_checker->isCorrect(word);
}

QStringList SpellingService::suggestions(QStringView word) const
{
    return m_checker ? m_checker->suggestions(word) : QStringList();
}

void SpellingService::addToDictionary(const QString& word)
{
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty() || !m_checker)
        return;
    // Accepted in memory first: when the save below fails, the word still counts as right until
    // the process ends.
    m_checker->accept(trimmed);
    emit dictionaryChanged();
    (void)QtConcurrent::run(WorkerPool::shared(), [path = m_personalWordsPath, trimmed] {
        if (!SpellChecker::appendPersonalWord(path, trimmed))
            Log::write(u"⚠️", component, QStringLiteral("Couldn't save a word to %1").arg(path));
    });
}

}  // namespace tanvo
