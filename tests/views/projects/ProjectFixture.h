#pragma once

// A store of the test's own (the shared one while the test runs) with the time pinned, and
// helpers that add saved projects, clients, contacts and meetings. Also how GoogleTest prints
// a QString in a failure.

#include "StoreFixture.h"

#include "ai/MLXService.h"
#include "analysis/reports/MacDeltaDigestService.h"
#include "analysis/reports/MacProjectIntelligenceService.h"
#include "integrations/MultiSourceDraftService.h"
#include "integrations/search/MacPDFIndexService.h"

#include "models/Client.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tanvo::test {

// The value of the role named `role` at `row` of a list model (invalid when there is none).
inline QVariant roleValue(const QAbstractItemModel& model, int row, const char* role)
{
    const int key = model.roleNames().key(role, -1);
    return key < 0 ? QVariant() : model.data(model.index(row, 0), key);
}

// That role of every row, as text, in order.
inline QStringList roleColumn(const QAbstractItemModel& model, const char* role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(roleValue(model, row, role).toString());
    return values;
}

// Every change a list model tells its views, counted.
struct RowSignals {
    explicit RowSignals(QAbstractItemModel* model)
        : changed(model, &QAbstractItemModel::dataChanged), reset(model, &QAbstractItemModel::modelReset),
          inserted(model, &QAbstractItemModel::rowsInserted), removed(model, &QAbstractItemModel::rowsRemoved),
          moved(model, &QAbstractItemModel::rowsMoved)
    {
    }
    // The rows each `dataChanged` named, in order.
    QList<int> changedRows() const
    {
        QList<int> rows;
        for (const QList<QVariant>& signal : changed)
            rows.append(signal.at(0).toModelIndex().row());
        return rows;
    }
    void clear()
    {
        for (QSignalSpy* spy : {&changed, &reset, &inserted, &removed, &moved})
            spy->clear();
    }
    QSignalSpy changed, reset, inserted, removed, moved;
};

struct ProjectFixture : StoreFixture {
    // Noon of a fixed day in the local zone, so whole-day arithmetic does not cross midnight.
    QDateTime now = QDateTime(QDate(2026, 6, 10), QTime(12, 0), Qt::LocalTime).toUTC();

    ProjectFixture()
    {
        bindSharedServices();
        UserDefaults::setStandardForTesting(&defaults);
        Dates::setNowForTesting(now);
    }
    // The workspace reaches the shared report, model, drafting, digest and document-index
    // services (through its overview card and compose sheet too), which keep the settings store
    // they were made with: they are made once over a store that outlives every test.
    static void bindSharedServices()
    {
        static const bool bound = [] {
            static UserDefaults settings(makeTemporaryFolder(QStringLiteral("project-services")) + QStringLiteral("/defaults.sqlite"));
            UserDefaults::setStandardForTesting(&settings);
            MLXService::shared();
            MacProjectIntelligenceService::shared();
            MacPDFIndexService::shared();
            MacDeltaDigestService::shared();
            MultiSourceDraftService::shared();
            return true;
        }();
        (void)bound;
    }
    ~ProjectFixture() { Dates::setNowForTesting(std::nullopt); }

    std::shared_ptr<Project> addProject(const QString& name, const std::function<void(Project&)>& edit = {},
                                        int minutesAgo = 0)
    {
        auto project = Project::make(QUuid::createUuid(), name, std::nullopt, QString(), QStringLiteral("0EA5E9"),
                                     QStringLiteral("folder.fill"));
        project->setCreatedAt(now.addSecs(-60 * minutesAgo));
        if (edit)
            edit(*project);
        project->setUpdatedAt(now.addSecs(-60 * minutesAgo));
        context().insert(project);
        context().save();
        return project;
    }
    std::shared_ptr<Client> addClient(const QString& name, const QString& email = {})
    {
        auto client = Client::create(name, email, QString(), QString());
        context().insert(client);
        context().save();
        return client;
    }
    std::shared_ptr<Contact> addContact(const QString& name)
    {
        auto contact = Contact::create(name, QString(), QString(), QString(), QStringLiteral("manual"));
        context().insert(contact);
        context().save();
        return contact;
    }
    // A completed meeting filed under `project` (none: unfiled) with items "open:" / "done:".
    std::shared_ptr<Meeting> addMeeting(const QString& title, const std::shared_ptr<Project>& project,
                                        const QStringList& items = {}, const std::optional<QDateTime>& start = std::nullopt,
                                        const std::function<void(Meeting&)>& edit = {})
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::completed, {}, {}, {});
        if (project) {
            meeting->setProjectId(project->id());
            meeting->setProjectName(project->name());
        }
        QList<ActionItem> actionItems;
        for (const QString& item : items) {
            ActionItem action = ActionItem::make(item.mid(5));
            action.isCompleted = item.startsWith(QStringLiteral("done:"));
            actionItems.append(action);
        }
        meeting->setActionItems(actionItems);
        if (edit)
            edit(*meeting);
        context().insert(meeting);
        context().save();
        return meeting;
    }
    // `count` completed meetings "Meeting 0", "Meeting 1"…, each `secondsApart` before the one
    // before it (Meeting 0 starts now), filed under `project` (none: unfiled) and edited by
    // `edit` with its number; saved once, as a long list of a real store is.
    QList<std::shared_ptr<Meeting>> addMeetings(int count, const std::shared_ptr<Project>& project, qint64 secondsApart,
                                                const std::function<void(Meeting&, int)>& edit = {})
    {
        QList<std::shared_ptr<Meeting>> meetings;
        for (int i = 0; i < count; ++i) {
            auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), now.addSecs(-secondsApart * i),
                                           std::nullopt, MeetingStatus::completed, {}, {}, {});
            if (project) {
                meeting->setProjectId(project->id());
                meeting->setProjectName(project->name());
            }
            if (edit)
                edit(*meeting, i);
            context().insert(meeting);
            meetings.append(meeting);
        }
        context().save();
        return meetings;
    }
    template <typename T>
    std::shared_ptr<T> stored(const QUuid& id)
    {
        const auto found = context().fetch<T>(FetchDescriptor().whereEqual(QStringLiteral("id"), id));
        return found.isEmpty() ? nullptr : found.front();
    }
    static ProjectActionItem task(const QString& title, bool completed = false)
    {
        ProjectActionItem item;
        item.title = title;
        item.isCompleted = completed;
        return item;
    }
};

}  // namespace tanvo::test

#include <sqlite3.h>

namespace tanvo::test {

// Holds the store's write lock from another connection, as another process could, so that
// every save of the test's context fails until it is released.
struct StoreWriteLock {
    sqlite3* other = nullptr;
    explicit StoreWriteLock(const QString& path)
    {
        sqlite3_open(path.toUtf8().constData(), &other);
        sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    ~StoreWriteLock() { release(); }
    void release()
    {
        if (!other)
            return;
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        other = nullptr;
    }
};

}  // namespace tanvo::test
