#pragma once

#include "platform/DomainError.h"

namespace tanvo {

// Errors of the object store: opening the container, reading, saving. Domain "ObjectStore".
class StoreError : public DomainError {
public:
    // Damaged: the store file cannot be opened because its content is damaged (garbage,
    // truncated); OpenFailed covers every other reason (permissions, a full disk, a lock).
    enum Code { OpenFailed = 1, FetchFailed = 2, SaveFailed = 3, InvalidQuery = 4, Damaged = 5 };
    StoreError(Code code, const QString& description)
        : DomainError(QStringLiteral("ObjectStore"), code, description) {}
};

}  // namespace tanvo
