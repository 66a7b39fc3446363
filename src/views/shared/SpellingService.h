#pragma once

// The spelling of the writing surfaces: one dictionary for the process, in the user's language
// (the application's locale, English when no dictionary of that language is installed), with
// the words the user added kept in the application's data folder ("Spelling/UserWords.txt").
// The dictionary is loaded on a worker the first time an editor asks; until then no word is
// reported misspelt. Lives on the main thread.

#include "platform/SpellChecker.h"

#include <QLocale>
#include <QObject>
#include <QStringList>

#include <memory>

namespace tanvo {

class SpellingService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isReady READ isReady NOTIFY dictionaryChanged)

public:
    // The application's instance: the system's dictionary folders, the default locale, the
    // user's words under the application's data folder.
    static SpellingService& shared();

    SpellingService(QStringList dictionaryFolders, QLocale locale, QString personalWordsPath, QObject* parent = nullptr);
    ~SpellingService() override;

    // Starts loading the dictionary when it is neither loaded nor loading.
    void load();
    bool isReady() const { return m_checker != nullptr; }
    // The dictionary in use ("en_US"); empty before it is loaded.
    QString dictionaryName() const;
    QString personalWordsPath() const { return m_personalWordsPath; }

    // Whether `word` is misspelt; false before the dictionary is loaded.
    bool isMisspelt(QStringView word) const;
    QStringList suggestions(QStringView word) const;
    // Takes `word` as spelt right in every editor, and appends it to the user's words on a
    // worker.
    void addToDictionary(const QString& word);

signals:
    // The dictionary was loaded or a word was added: the editors check their text again.
    void dictionaryChanged();

private:
    QStringList m_folders;
    QLocale m_locale;
    QString m_personalWordsPath;
    bool m_isLoading = false;
    std::shared_ptr<SpellChecker> m_checker;
};

}  // namespace tanvo
