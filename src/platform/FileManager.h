#pragma once

#include <QString>

#include <functional>

namespace tanvo::FileManager {

// Opens the desktop's file manager with the file selected (the freedesktop FileManager1
// interface on the session bus); where no file manager answers it, the file's folder is opened
// instead. False when neither worked.
bool revealFile(const QString& path);

// Opens a folder with the desktop's handler: the file manager on the session bus, else the
// application xdg-open chooses for folders. False when the desktop has none: no file manager
// answers, and xdg-mime names no application for "inode/directory" (or xdg-open is missing).
bool openFolder(const QString& path);

// Replaces what revealFile does (tests record the paths instead of opening windows); an empty
// function restores the desktop's.
using Revealer = std::function<bool(const QString& path)>;
void setRevealerForTesting(Revealer revealer);

}  // namespace tanvo::FileManager
