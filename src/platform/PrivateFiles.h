#pragma once

#include <QString>
#include <QStringList>

namespace tanvo {

// The user's meetings are private: what the application writes is readable by the user alone,
// files 0600 and folders 0700.
namespace PrivateFiles {

// From now on every file and folder this process makes is for its owner only (the process's
// file-creation mask). Call first thing, before anything is written.
void restrictNewFiles();

// The folders that belong to the application: its data, settings and cache folders and the
// folder of the indexed documents (each may not exist yet).
QStringList applicationFolders();

// Takes group and other access away from `path` and, for a folder, from everything in it,
// without following symbolic links (a link in there may point anywhere). Returns how many
// entries changed; a missing path changes nothing.
int restrict(const QString& path);

}  // namespace PrivateFiles

}  // namespace tanvo
