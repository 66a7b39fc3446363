#pragma once

// The client and project lists the notes views offer in their menus, read from the store and
// sorted by name in the user's language, and the menu name of a project.

#include <QList>
#include <QString>

#include <memory>

namespace tanvo {

class Client;
class DataContext;
class Project;

namespace NoteQueries {

// Every client (project) of the context, by name ascending; empty when the store cannot be read
// (the failure is logged).
QList<std::shared_ptr<Client>> clientsByName(DataContext* context);
QList<std::shared_ptr<Project>> projectsByName(DataContext* context);
// The project's name, or "Untitled Project" when it is empty.
QString projectMenuName(const Project& project);

}  // namespace NoteQueries

}  // namespace tanvo
