#include "views/actionitems/ChangeSaving.h"

#include "models/Meeting.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace tanvo {

namespace {

// After a failed save: every unsaved change rolled back, the failure logged, and its text.
QString rollBackFailedSave(DataContext& context, const QString& what, const QString& description)
{
    context.rollback();
    Log::write(QStringLiteral("⚠️"), QStringLiteral("ActionItems"), QStringLiteral("Saving ") + what + QStringLiteral(" failed: ") + description);
    return QStringLiteral("Couldn't save ") + what + QStringLiteral(": ") + description;
}

// The edit written on the store's writer thread, which waits there for the disk: a commit's
// flush took hundreds of milliseconds while other programs wrote, and a long backlog's list is
// megabytes. On failure every unsaved change is rolled back, as `saveOrRollBack` does.
void saveOnWriterOrRollBack(DataContext& context, const QString& what, QPointer<QObject> receiver,
                            const std::function<void(const QString&)>& done)
{
    context.saveInBackground([&context, what, receiver, done](const QString& failed) {
        const QString failure = failed.isEmpty() ? QString() : rollBackFailedSave(context, what, failed);
        if (receiver && done)
            done(failure);
    });
}

}  // namespace

QString saveOrRollBack(DataContext& context, const QString& what)
{
    try {
        context.save();
        return {};
    } catch (const StoreError& error) {
        return rollBackFailedSave(context, what, error.description());
    }
}

void saveActionItemsOrRollBack(DataContext& context, const std::shared_ptr<Meeting>& meeting, const QString& what,
                               QPointer<QObject> receiver, const std::function<void(const QString&)>& done)
{
    std::optional<QList<ActionItem>> awaiting = meeting ? meeting->actionItemsAwaitingText() : std::nullopt;
    if (!awaiting) {
        saveOnWriterOrRollBack(context, what, receiver, done);
        return;
    }
    // Owned by the context: without it there is nothing to save into.
    auto* watcher = new QFutureWatcher<EncodedActionItems>(&context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &context, [watcher, &context, meeting, what, receiver, done] {
        watcher->deleteLater();
        if (!meeting->storeEncodedActionItems(watcher->future().takeResult()) && meeting->actionItemsAwaitingText()) {
            // Edited again while the worker encoded: the newer list is encoded in turn.
            saveActionItemsOrRollBack(context, meeting, what, receiver, done);
            return;
        }
        saveOnWriterOrRollBack(context, what, receiver, done);
    });
    // A copy that shares the meeting's list: the worker only reads it.
    watcher->setFuture(QtConcurrent::run(WorkerPool::shared(), [items = *std::move(awaiting)] { return Meeting::encodedActionItems(items); }));
}

}  // namespace tanvo
