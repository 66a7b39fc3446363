#pragma once

// Reminders lists as ICS files of VTODO items: one file per list in a folder (the setting
// "macRemindersFolderPath", else "Reminders" in the application-support folder). A list's
// identifier is its file's absolute path, its title X-WR-CALNAME or the file's base name; a
// reminder's identifier is its UID. Saves are staged in memory and `commit` writes every changed
// list atomically (QSaveFile), keeping the properties other programs wrote. Main thread only.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tanvo {

struct ReminderList {
    QString identifier;
    QString title;
};

struct Reminder {
    QString calendarItemIdentifier;  // empty until first saved
    QString listIdentifier;          // empty: no list
    QString title;
    QString notes;
    int priority = 0;  // 0 none, 1 high ... 9 low
    bool isCompleted = false;
    // Year, month, day, hour and minute in local time (stored as a floating DUE).
    std::optional<QDateTime> dueDateComponents;
};

class RemindersStore {
public:
    explicit RemindersStore(QString folder = configuredFolder());
    ~RemindersStore();

    static QString configuredFolder();
    // "Reminders" in the application-support folder.
    static QString defaultFolder();
    static QString folderKey() { return QStringLiteral("macRemindersFolderPath"); }

    const QString& folder() const { return m_folder; }
    // The folder exists (or can be made) and can be written: the platform's "full access".
    bool hasAccess() const;
    QList<ReminderList> lists();
    // The list named "Reminders", made when the folder holds no list yet; none when the folder
    // cannot be written.
    std::optional<ReminderList> defaultList();
    std::optional<Reminder> reminder(const QString& identifier);
    // Stages the reminder (giving a new one its identifier); throws DomainError
    // ("RemindersStore") when its list does not exist.
    void save(Reminder& reminder);
    // Writes every staged list; throws DomainError when a file cannot be written (lists already
    // written stay written, the others stay staged).
    void commit();

private:
    struct ListFile;
    ListFile* load(const QString& path);

    QString m_folder;
    QHash<QString, ListFile*> m_files;
};

}  // namespace tanvo
