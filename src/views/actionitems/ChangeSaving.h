#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace tanvo {

class DataContext;
class Meeting;

// Saves the changes a view just made. When the save fails, every unsaved change of the context
// is rolled back (so what is shown matches what is stored), the failure is logged, and its text
// is returned for the view to show; on success the empty text. `what` names the change in the
// message ("the task"). Main thread.
QString saveOrRollBack(DataContext& context, const QString& what);

// The same for an edit of `meeting`'s action items, written on the store's writer thread
// (`DataContext::saveInBackground`), so that the edit costs the main thread what it changed and
// not the disk's flush. When the edit left a long list's text to be encoded, the text and its
// UTF-8 are made on a worker first; an edit made meanwhile is encoded in turn and saved with it,
// never overwritten by the earlier text. `done` is given the failure text (empty on success)
// while `receiver` exists, once the save ended (at once when the context also holds inserted or
// deleted records: those are saved on this thread). Without the context the edit stays pending
// in the meeting, for the next save of its context. Main thread.
void saveActionItemsOrRollBack(DataContext& context, const std::shared_ptr<Meeting>& meeting, const QString& what,
                               QPointer<QObject> receiver, const std::function<void(const QString&)>& done);

}  // namespace tanvo
