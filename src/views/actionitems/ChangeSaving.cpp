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

// After a failed save: the edit undone, the failure logged, and its text.
QString undoFailedEdit(DataContext::UndoableEdit& edit, const QString& what, const QString& reason)
{
    const QString message =
        QStringLiteral("Couldn't save ") + what + QStringLiteral(": ") + reason + QStringLiteral(". The change was undone.");
    // The message goes with the undo: a quit that waited for this save tells the user of it.
    edit.undo(message);
    Log::write(QStringLiteral("⚠️"), QStringLiteral("ActionItems"),
               QStringLiteral("Saving ") + what + QStringLiteral(" failed, so it was undone: ") + reason);
    return message;
}

// The edit written on the store's writer thread, which waits there for the disk: a commit's
// flush took hundreds of milliseconds while other programs wrote, and a long backlog's list is
// megabytes. On failure the edit alone is undone, as `saveOrUndo` does.
void saveOnWriterOrUndo(DataContext& context, const QString& what, std::shared_ptr<DataContext::UndoableEdit> edit,
                        QPointer<QObject> receiver, const std::function<void(const QString&)>& done)
{
    // A long list's text still to be encoded is made now, as part of this edit.
    edit->completePendingValues();
    context.saveInBackground([edit, what, receiver, done](const QString& failed) {
        const QString failure = failed.isEmpty() ? QString() : undoFailedEdit(*edit, what, failed);
        if (receiver && done)
            done(failure);
    });
}

}  // namespace

QString saveOrUndo(DataContext& context, const QString& what, DataContext::UndoableEdit& edit)
{
    // A long list's text still to be encoded is made now, as part of this edit.
    edit.completePendingValues();
    try {
        context.save();
        return {};
    } catch (const StoreError& error) {
        return undoFailedEdit(edit, what, error.description());
    }
}

void saveActionItemsOrUndo(DataContext& context, const std::shared_ptr<Meeting>& meeting, const QString& what,
                           std::shared_ptr<DataContext::UndoableEdit> edit, QPointer<QObject> receiver,
                           const std::function<void(const QString&)>& done)
{
    edit->close();
    std::optional<QList<ActionItem>> awaiting = meeting ? meeting->actionItemsAwaitingText() : std::nullopt;
    if (!awaiting) {
        saveOnWriterOrUndo(context, what, edit, receiver, done);
        return;
    }
    // Owned by the context: without it there is nothing to save into.
    auto* watcher = new QFutureWatcher<EncodedActionItems>(&context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &context, [watcher, &context, meeting, what, edit, receiver, done] {
        watcher->deleteLater();
        // The text is the edit's change: noted by it, so that a failed save puts the list back.
        edit->reopen();
        const bool stored = meeting->storeEncodedActionItems(watcher->future().takeResult());
        edit->close();
        if (!stored && meeting->actionItemsAwaitingText()) {
            // Edited again while the worker encoded: the newer list is encoded in turn.
            saveActionItemsOrUndo(context, meeting, what, edit, receiver, done);
            return;
        }
        saveOnWriterOrUndo(context, what, edit, receiver, done);
    });
    // A copy that shares the meeting's list: the worker only reads it.
    watcher->setFuture(QtConcurrent::run(WorkerPool::shared(), [items = *std::move(awaiting)] { return Meeting::encodedActionItems(items); }));
}

}  // namespace tanvo
