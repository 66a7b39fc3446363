/*
 * Keeps a single activator for the whole process in a function-local static, which is constructed
 * at its first use, whoever calls first.
 */
#include "app/MainWindowActivation.h"

namespace tanvo {

namespace {
MainWindowActivation::Activator& installed()
{
    static MainWindowActivation::Activator activator;
    return activator;
}
}  // namespace

void MainWindowActivation::setActivator(Activator activator)
{
    installed() = std::move(activator);
}

bool MainWindowActivation::activateMainWindow()
{
    return installed() ? installed()() : false;
}

}  // namespace tanvo
