#pragma once

#include <functional>

namespace tanvo {

// How views outside the main window bring it up. The application installs the activator; it
// brings the application and its main window to the front, opening a new main window when none
// exists, and returns whether a titled window was already visible before (so a caller knows how
// long the window needs before it listens).
namespace MainWindowActivation {
using Activator = std::function<bool()>;
void setActivator(Activator activator);
// Returns the activator's answer; false when none is installed.
bool activateMainWindow();
}  // namespace MainWindowActivation

}  // namespace tanvo
