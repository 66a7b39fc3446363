#pragma once

#include "platform/DomainError.h"

namespace tanvo {

// Errors of the object store: opening the container, reading, saving. Domain "ObjectStore".
class StoreError : public DomainError {
public:
    enum Code { OpenFailed = 1, FetchFailed = 2, SaveFailed = 3, InvalidQuery = 4 };
    StoreError(Code code, const QString& description)
        : DomainError(QStringLiteral("ObjectStore"), code, description) {}
};

}  // namespace tanvo
