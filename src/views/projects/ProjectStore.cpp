/*
 * Puts a plain result between the store and its callers: a StoreError is logged under the caller's
 * component and comes back as an empty list, a null pointer or, from `save`, the error text. A
 * null context is accepted by each function and gives an empty result without a log entry.
 */
#include "views/projects/ProjectStore.h"

#include "models/Client.h"
#include "models/Project.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

#include <QCollator>

#include <algorithm>

namespace tanvo::ProjectStore {

QList<std::shared_ptr<Client>> clientsByName(DataContext* context, const QString& component)
{
    QList<std::shared_ptr<Client>> clients;
    if (!context)
        return clients;
    try {
        clients = context->fetch<Client>();
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
    }
    QCollator collator;
    // Clients whose names compare equal keep the order of the fetch.
    std::stable_sort(clients.begin(), clients.end(), [&](const auto& a, const auto& b) {
        return collator.compare(a->name(), b->name()) < 0;
    });
    return clients;
}

std::shared_ptr<Project> project(DataContext* context, const QString& id, const QString& component)
{
    // Text that is not an identifier ends here, before the store is asked and without a log entry.
    const auto uuid = uuidFromText(id);
    if (!context || !uuid)
        return nullptr;
    try {
        const auto found = context->fetch<Project>(FetchDescriptor().whereEqual(QStringLiteral("id"), *uuid).limitTo(1));
        return found.isEmpty() ? nullptr : found.front();
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
    }
    return nullptr;
}

QString save(DataContext* context, const QString& component, const QString& what)
{
    if (!context)
        return {};
    try {
        context->save();
    } catch (const StoreError& failure) {
        // The prefix is joined as given, so it must bring its own separator: "Could not save: "
        // and "disk full" make "Could not save: disk full".
        const QString error = what + QString::fromUtf8(failure.what());
        Log::write(QStringLiteral("⚠️"), component, error);
        return error;
    }
    return {};
}

}  // namespace tanvo::ProjectStore
