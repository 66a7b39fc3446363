#pragma once

// The store reads and saves that the project views share: the clients by name, as the list and
// the form offer them, and a save whose failure comes back as the text the views show.

#include <QList>
#include <QString>

#include <memory>

namespace tanvo {

class Client;
class DataContext;
class Project;

namespace ProjectStore {

// Every client, by name with the locale's comparison; empty when the store cannot be read
// (logged under `component`).
QList<std::shared_ptr<Client>> clientsByName(DataContext* context, const QString& component);
// The project of that identifier text; none when the text names no stored project or the store
// cannot be read (logged under `component`).
std::shared_ptr<Project> project(DataContext* context, const QString& id, const QString& component);
// Saves the context: empty text on success, else "Could not save…" (logged under `component`).
// The unsaved changes stay in the context.
QString save(DataContext* context, const QString& component, const QString& what = QStringLiteral("Could not save: "));

}  // namespace ProjectStore

}  // namespace tanvo
