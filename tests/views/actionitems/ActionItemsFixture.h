#pragma once

// The Action Items and Commitments sections over a store, settings and model service of the
// test's own (the shared ones while it lives): a background scan whose analysis is a test double
// (one found item per meeting, or a failure), the edit-learning service, the current time pinned
// to a clock time of today, and builders of saved meetings and commitments. Also how GoogleTest
// prints a QString, and a trigger that makes the next saves of a table fail as a full disk would.

#include "AnalysisTestSupport.h"

#include "analysis/ActionItemsBackgroundService.h"
#include "analysis/EditLearningService.h"
#include "models/ActionItemEdit.h"
#include "models/Commitment.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"
#include "platform/SqliteDatabase.h"

#include <QSet>
#include <QString>

#include <functional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tanvo::test {

struct ActionItemsFixture : ModelFixture {
    QSet<QString> failingTitles;
    QStringList analysedTitles;
    std::unique_ptr<ActionItemsBackgroundService> background;
    std::unique_ptr<EditLearningService> editLearning;

    // `hour` today in the local zone; a local model counts as downloaded unless told otherwise.
    explicit ActionItemsFixture(int hour = 12, bool withLocalModel = true) : ModelFixture(withLocalModel)
    {
        Dates::setNowForTesting(QDateTime(QDate::currentDate(), QTime(hour, 0), Qt::LocalTime).toUTC());
        context().setAutosaveEnabled(false);
        DataController::setSharedForTesting(store.get());
        background = std::make_unique<ActionItemsBackgroundService>(
            *mlx, *defaults, [this](std::shared_ptr<Meeting> meeting, DataContext* context) -> QCoro::Task<void> {
                analysedTitles.append(meeting->title());
                if (failingTitles.contains(meeting->title()))
                    throw DomainError(QStringLiteral("FocusedAnalysis"), 1, QStringLiteral("model unavailable"));
                meeting->mergeExtractedActionItems({ActionItem::make(QStringLiteral("Found in ") + meeting->title())});
                context->save();
                co_return;
            });
        ActionItemsBackgroundService::installShared(background.get());
        editLearning = std::make_unique<EditLearningService>(*defaults);
        editLearning->setModelContext(&context());
        EditLearningService::installShared(editLearning.get());
    }
    ~ActionItemsFixture()
    {
        EditLearningService::installShared(nullptr);
        ActionItemsBackgroundService::installShared(nullptr);
        DataController::setSharedForTesting(nullptr);
        Dates::setNowForTesting(std::nullopt);
    }

    QDateTime now() const { return Dates::now(); }

    // A meeting edited by `edit`, inserted and saved.
    std::shared_ptr<Meeting> addMeeting(const QString& title, const std::optional<QDateTime>& start,
                                        const std::function<void(Meeting&)>& edit = {})
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::completed, {}, {}, {});
        if (edit)
            edit(*meeting);
        context().insert(meeting);
        context().save();
        return meeting;
    }

    std::shared_ptr<Commitment> addCommitment(const QString& text, const QString& from, const QString& to,
                                              const std::function<void(Commitment&)>& edit = {})
    {
        auto commitment = Commitment::make(QUuid::createUuid(), text, from, to);
        if (edit)
            edit(*commitment);
        context().insert(commitment);
        context().save();
        return commitment;
    }

    template <typename T>
    QList<std::shared_ptr<T>> all()
    {
        return context().fetch<T>();
    }

    // A fresh context's view of what is stored.
    template <typename T>
    QList<std::shared_ptr<T>> storedRecords()
    {
        DataContext reader(store->container());
        return reader.fetch<T>();
    }

    // Saves of `type`'s table fail ("disk full") until `allowSaves`.
    void refuseSaves(const RecordType& type)
    {
        for (const char* event : {"INSERT", "UPDATE"})
            store->container().database().execute(
                QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .arg(type.name, QLatin1String(event), ModelContainer::tableName(type)));
    }
    void allowSaves(const RecordType& type)
    {
        for (const char* event : {"INSERT", "UPDATE"})
            store->container().database().execute(QStringLiteral("DROP TRIGGER refuse_%1_%2").arg(type.name, QLatin1String(event)));
    }
};

// An action item with the given state.
inline ActionItem item(const QString& description, const std::function<void(ActionItem&)>& edit = {})
{
    ActionItem value = ActionItem::make(description);
    if (edit)
        edit(value);
    return value;
}

}  // namespace tanvo::test
