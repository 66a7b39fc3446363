#pragma once

#include <QObject>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

namespace tanvo {

class CalendarService;
class DataController;
class UserDefaults;

// The Advanced tab: the calendar duplicates tool, the cloud sync state, resetting the
// onboarding, clearing the chat history and the AI index, erasing everything, and the version.
class AdvancedSettingsTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString cloudSyncText READ cloudSyncText NOTIFY cloudSyncChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(bool isClearing READ isClearing NOTIFY isClearingChanged)

public:
    explicit AdvancedSettingsTabModel(QObject* parent = nullptr);
    AdvancedSettingsTabModel(DataController& store, CalendarService& calendar, UserDefaults& defaults, QObject* parent = nullptr);

    // What the account layer reports: "On" only while a cloud account is available and sync is
    // on; "Off" while sync is off; "Local only" without an account.
    QString cloudSyncText() const;
    // The application's short version, "1.0" when it has none.
    QString versionText() const;
    bool isClearing() const { return m_isClearing; }

    // Hands the store's context to the calendar service before the duplicates sheet opens.
    Q_INVOKABLE void prepareDuplicatesSheet();
    Q_INVOKABLE void resetOnboarding();
    QCoro::Task<void> clearChatHistoryAndIndex();
    Q_INVOKABLE void startClearChatHistoryAndIndex();

    static inline const QString clearMessage = QStringLiteral(
        "This permanently deletes:\n• All AI chat sessions and messages\n• The on-device search index used for RAG\n"
        "• Per-model AI settings\n\nYour meetings, notes, projects, clients, personas, and downloaded models are NOT touched. "
        "There is no cloud copy to restore from. This cannot be undone.");
    Q_PROPERTY(QString clearConfirmationMessage READ clearConfirmationMessage CONSTANT)
    QString clearConfirmationMessage() const { return clearMessage; }

signals:
    void cloudSyncChanged();
    void isClearingChanged();

private:
    DataController& m_store;
    CalendarService& m_calendar;
    UserDefaults& m_defaults;
    bool m_isClearing = false;
};

}  // namespace tanvo
