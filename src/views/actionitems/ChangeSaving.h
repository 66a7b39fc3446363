#pragma once

#include "store/DataContext.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace tanvo {

class Meeting;

// Saves an edit a view just made, noted by `edit` (made before the edit). When the save fails,
// that edit alone is undone (so what the view shows is what is stored) and every other unsaved
// change of the context stays pending for a later save, which the context's autosave tries until
// there is room; the failure is logged, and its text is returned for the view to show; on success
// the empty text. `what` names the change in the message ("the task"). Main thread.
QString saveOrUndo(DataContext& context, const QString& what, DataContext::UndoableEdit& edit);

// The same for an edit of `meeting`'s action items, written on the store's writer thread
// (`DataContext::saveInBackground`), so that the edit costs the main thread what it changed and
// not the disk's flush. When the edit left a long list's text to be encoded, the text and its
// UTF-8 are made on a worker first (noted by `edit` too); an edit made meanwhile is encoded in
// turn and saved with it, never overwritten by the earlier text. `done` is given the failure
// text (empty on success) while `receiver` exists, once the save ended (at once when the context
// also holds inserted or deleted records: those are saved on this thread). Without the context
// the edit stays pending in the meeting, for the next save of its context. Main thread.
void saveActionItemsOrUndo(DataContext& context, const std::shared_ptr<Meeting>& meeting, const QString& what,
                           std::shared_ptr<DataContext::UndoableEdit> edit, QPointer<QObject> receiver,
                           const std::function<void(const QString&)>& done);

}  // namespace tanvo
