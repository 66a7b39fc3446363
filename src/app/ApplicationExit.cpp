#include "app/ApplicationExit.h"

#include "platform/ApplicationShutdown.h"
#include "platform/Log.h"

#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tanvo::ApplicationExit {

namespace {

[[noreturn]] void endNow(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int finish(int status, std::chrono::milliseconds grace)
{
    ApplicationShutdown::request();
    if (!QThreadPool::globalInstance()->waitForDone(int(grace.count()))) {
        Log::write(u"⚠️", u"MacApp",
                   QStringLiteral("Background work still running %1 s after quitting; ending without waiting for it")
                       .arg(double(grace.count()) / 1000.0));
        endNow(status);
    }
    // Whatever the teardown still waits for (a thread of a library, a device) cannot keep the
    // process alive either.
    std::thread([status, grace] {
        std::this_thread::sleep_for(grace);
        endNow(status);
    }).detach();
    return status;
}

}  // namespace tanvo::ApplicationExit
