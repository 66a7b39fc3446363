/*
 * Loads clients and projects through one template, so both lists share their sorting and failure
 * handling. A null context or a StoreError from the fetch gives an empty list, which a menu can
 * show without a special case.
 */
#include "views/notes/NoteQueries.h"

#include "models/Client.h"
#include "models/Project.h"
#include "platform/Log.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

#include <QCollator>

#include <algorithm>

namespace tanvo::NoteQueries {

namespace {

template <typename T>
QList<std::shared_ptr<T>> fetchByName(DataContext* context)
{
    QList<std::shared_ptr<T>> records;
    if (!context)
        return records;
    try {
        records = context->fetch<T>();
    } catch (const StoreError& error) {
        Log::write(u"⚠️", u"Notes", error.description());
    }
    // Numeric mode compares runs of digits by value, so "Project 2" comes before "Project 10".
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // Stable, because names differing only in case compare equal: "acme" and "Acme" keep the order
    // the fetch gave them.
    std::stable_sort(records.begin(), records.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a->name(), b->name()) < 0; });
    return records;
}

}  // namespace

QList<std::shared_ptr<Client>> clientsByName(DataContext* context)
{
    return fetchByName<Client>(context);
}

QList<std::shared_ptr<Project>> projectsByName(DataContext* context)
{
    return fetchByName<Project>(context);
}

QString projectMenuName(const Project& project)
{
    return project.name().isEmpty() ? QStringLiteral("Untitled Project") : project.name();
}

}  // namespace tanvo::NoteQueries
