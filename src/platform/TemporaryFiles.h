#pragma once

#include <QString>

namespace tanvo {

// The application's own folder of temporary files (decoded clip audio, export copies, playback
// copies), in its cache folder and readable by the user alone. Each use makes a QTemporaryDir
// in it and removes it when done; what a killed run left there is removed at the next start,
// which only the process holding the data lock does, so nothing in it belongs to a live run.
namespace TemporaryFiles {

// The folder, made (0700) when missing; empty when it cannot be made.
QString folder();
// A fresh QTemporaryDir template inside the folder: "<folder>/<prefix>-XXXXXX".
QString folderTemplate(const QString& prefix);
// A path for a file of that name inside the folder (the caller makes the name unique).
QString filePath(const QString& name);
// Removes everything in the folder (links are removed, never followed); returns how many
// entries of the folder went. Call only while holding the data lock.
int removeLeftovers();

// Removes the file at `path` (anywhere): its name goes at once, by a rename to a hidden name
// beside it, and the file itself on a worker. Freeing the blocks of a recording of many
// megabytes held the caller for as long as that took. Nothing happens when there is no file.
void removeSoon(const QString& path);

}  // namespace TemporaryFiles

}  // namespace tanvo
