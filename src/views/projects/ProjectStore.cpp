#include "views/projects/ProjectStore.h"

#include "models/Client.h"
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
    std::stable_sort(clients.begin(), clients.end(), [&](const auto& a, const auto& b) {
        return collator.compare(a->name(), b->name()) < 0;
    });
    return clients;
}

QString save(DataContext* context, const QString& component, const QString& what)
{
    if (!context)
        return {};
    try {
        context->save();
    } catch (const StoreError& failure) {
        const QString error = what + QString::fromUtf8(failure.what());
        Log::write(QStringLiteral("⚠️"), component, error);
        return error;
    }
    return {};
}

}  // namespace tanvo::ProjectStore
