#pragma once

// Builds the vector store's in-memory index from the saved `VectorDocument` rows of a store
// file, without a data context, so that it can run off the main thread: the rows come through
// a `StoreFileReader` (one consistent snapshot of the last save) in natural fetch order, and
// their "embeddingJSON" texts are decoded in parallel, straight from the UTF-8 the store holds.

#include "store/StoreError.h"

#include <QFuture>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace tanvo {

class VectorIndex;

// Reads every saved VectorDocument of the store at `storePath` into a new index. The decoding
// runs on a pool of threads of lower priority than the application's own; the calling thread
// reads the rows and waits. Returns nothing when `cancelled` turns true on the way. Throws
// StoreError when the store cannot be read.
std::unique_ptr<VectorIndex> loadVectorIndex(const QString& storePath, const std::atomic<bool>& cancelled);

struct VectorIndexLoad {
    std::shared_ptr<VectorIndex> index;  // absent when cancelled or failed
    std::optional<StoreError> error;
};

// loadVectorIndex on a background thread of lower priority.
QFuture<VectorIndexLoad> loadVectorIndexInBackground(const QString& storePath, std::shared_ptr<const std::atomic<bool>> cancelled);

// Frees an index on a background thread: a large one takes a while to take apart.
void retireVectorIndex(std::unique_ptr<VectorIndex> index);

}  // namespace tanvo
