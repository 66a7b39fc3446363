#include "app/ApplicationExit.h"

#include "platform/ApplicationShutdown.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"

#include <thread>

namespace tanvo::ApplicationExit {

int finish(int status, std::chrono::milliseconds grace)
{
    ApplicationShutdown::request();
    if (!WorkerPool::waitForDone(int(grace.count()))) {
        Log::write(u"⚠️", u"MacApp",
                   QStringLiteral("Background work still running %1 s after quitting; ending without waiting for it")
                       .arg(double(grace.count()) / 1000.0));
        ApplicationShutdown::endProcess(status);
    }
    // Whatever the teardown still waits for (a thread of a library, a device) cannot keep the
    // process alive either.
    std::thread([status, grace] {
        std::this_thread::sleep_for(grace);
        ApplicationShutdown::endProcess(status);
    }).detach();
    return status;
}

}  // namespace tanvo::ApplicationExit
