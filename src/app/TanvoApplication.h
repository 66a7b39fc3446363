#pragma once

#include <QStringList>

class QGuiApplication;

namespace tanvo {

// The program: one instance per user, the application delegate, the scenes and the event loop.
// Returns the process's exit status.
int runTanvo(QGuiApplication& application, const QStringList& arguments);


}  // namespace tanvo
