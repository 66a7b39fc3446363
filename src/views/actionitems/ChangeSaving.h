#pragma once

#include <QString>

namespace tanvo {

class DataContext;

// Saves the changes a view just made. When the save fails, every unsaved change of the context
// is rolled back (so what is shown matches what is stored), the failure is logged, and its text
// is returned for the view to show; on success the empty text. `what` names the change in the
// message ("the task"). Main thread.
QString saveOrRollBack(DataContext& context, const QString& what);

}  // namespace tanvo
