#pragma once

// The global search over a store file, off the main thread: the saved records' searched fields
// (columns, never whole records with their segments and recordings) read on a worker, a large
// type in parts at once on several threads, each into a collector of its own (see
// GlobalSearchResults.h). What the main thread's data context holds unsaved is not seen; its
// next save makes the view search again.

#include "views/search/GlobalSearchResults.h"

#include <QList>
#include <QString>

#include <atomic>

namespace tanvo::GlobalSearchScan {

// The sections for `query` (trimmed) over the saved records of the store at `storePath`. Gives
// nothing once `cancelled` is set (a later query took its place), as soon as the reads see it.
// Call on a worker. Throws StoreError when the store cannot be read.
QList<GlobalSearchSection> run(const QString& storePath, const QString& query, int perSectionLimit,
                               const std::atomic<bool>& cancelled);

}  // namespace tanvo::GlobalSearchScan
