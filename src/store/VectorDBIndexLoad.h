#pragma once

// For VectorDBService's own files: the state of a background build of its index.

#include "store/DataContext.h"
#include "store/VectorDBService.h"
#include "store/VectorIndexLoader.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace tanvo {

struct VectorDBService::IndexLoad {
    quint64 serial = 0;
    QPointer<DataContext> context;
    QString storePath;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    QFuture<VectorIndexLoad> future;
    // The service's writes saved since the build began.
    std::vector<IndexChange> changes;
    // Another writer saved documents since the build began.
    bool isOutdated = false;
    QElapsedTimer started;
    std::optional<QCoro::Task<void>> task;
};

}  // namespace tanvo
