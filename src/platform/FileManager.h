#pragma once

#include <QString>

#include <functional>

namespace tanvo::FileManager {

// Opens the desktop's file manager with the file selected (the freedesktop FileManager1
// interface on the session bus); where no file manager answers it, the file's folder is opened
// with the application the desktop opens folders with. False when neither worked: no file
// manager answers and no installed application opens folders.
bool revealFile(const QString& path);

// Opens a folder with the desktop's handler: the file manager on the session bus, else the
// application the desktop opens folders with. False when the desktop has none: no file manager
// answers and no installed application opens "inode/directory".
bool openFolder(const QString& path);

// Replaces what revealFile does (tests record the paths instead of opening windows); an empty
// function restores the desktop's.
using Revealer = std::function<bool(const QString& path)>;
void setRevealerForTesting(Revealer revealer);

}  // namespace tanvo::FileManager
