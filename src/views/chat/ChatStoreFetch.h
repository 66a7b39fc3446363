#pragma once

// A live query's refetch for the chat views: the records as the store holds them now, or, when
// the store cannot answer (a type it does not hold, a failed read), the records kept from the
// last good fetch, so a passing store error never empties a page.

#include "store/DataContext.h"
#include "store/StoreError.h"

#include <memory>

namespace tanvo {

template <typename T>
QList<std::shared_ptr<T>> fetchOrKeep(DataContext& context, const FetchDescriptor& descriptor, const QList<std::shared_ptr<T>>& kept)
{
    try {
        return context.fetch<T>(descriptor);
    } catch (const StoreError&) {
        return kept;
    }
}

}  // namespace tanvo
