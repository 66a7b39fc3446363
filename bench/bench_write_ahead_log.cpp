// The store's write-ahead log over a large write: the import of an address book of 400,000 vCard
// cards (some 80 MB, one file) into an empty store, as a start makes it, then a minute of the
// application running idle. It prints the log's largest size during the import (sampled every
// 2 ms on a thread of its own), its size when the import ended and a minute later, the store
// file's size, and the import's longest main-thread stall (the longest gap between the turns of
// a 1 ms timer, goal at most 100 ms) and time.
//
// `--quick` makes the book 40,000 cards and the wait 5 s (the test suite runs it that way, so
// that the benchmark keeps working).
#include "AddressBookBench.h"
#include "StallBench.h"

#include "models/Contact.h"
#include "platform/UserDefaults.h"
#include "store/ContactService.h"
#include "store/DataContext.h"
#include "store/DataController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace tanvo;

namespace {

// The largest size a file reached while watched, read on a thread of its own.
class FileSizeWatch {
public:
    explicit FileSizeWatch(QString path) : m_path(std::move(path))
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                m_largest.store(std::max(m_largest.load(), QFileInfo(m_path).size()));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FileSizeWatch()
    {
        m_stop.store(true);
        m_thread.join();
    }
    qint64 largest() const { return m_largest.load(); }

private:
    QString m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_largest{0};
    std::thread m_thread;
};

qint64 sizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int people = quick ? 40'000 : 400'000;
    const int waitMs = quick ? 5'000 : 60'000;
    QTemporaryDir home;
    bench::usePrivateHome(home.path());
    QCoreApplication application(argc, argv);

    bench::BenchStore bench(home.path());
    UserDefaults& defaults = bench.defaults;
    DataController& store = bench.store;
    const QString storePath = store.container().path();
    const QString logPath = storePath + QStringLiteral("-wal");
    const QString bookPath = home.path() + QStringLiteral("/people.vcf");
    bench::writeAddressBook(bookPath, people);
    defaults.setValue(QStringLiteral("contactsVCardSources"), QStringList{bookPath});

    ContactService service{AddressBook(QStringList())};
    service.setModelContext(&store.mainContext());
    service.followSettings(defaults);
    FileSizeWatch log(logPath);
    bench::StallMonitor monitor;
    QElapsedTimer clock;
    monitor.start();
    clock.start();
    const int made = QCoro::waitFor(service.importAddressBook());
    const qint64 elapsed = clock.elapsed();
    const qint64 longest = monitor.stop();
    const qint64 logAtEnd = sizeOf(logPath);
    bench::runFor(waitMs);
    const qint64 logAfterWait = sizeOf(logPath);

    std::printf("import of %d cards (%.1f MB): made %d contacts in %lld ms, longest stall %lld ms (goal 100), stalls over 100 ms %d\n",
                people, bench::megabytes(sizeOf(bookPath)), made, qint64(elapsed), qint64(longest), monitor.longStalls());
    std::printf("write-ahead log: largest %.1f MB, at the import's end %.1f MB, %d s later %.1f MB   (store file %.1f MB, %lld contacts)\n",
                bench::megabytes(log.largest()), bench::megabytes(logAtEnd), waitMs / 1000, bench::megabytes(logAfterWait),
                bench::megabytes(sizeOf(storePath)), qint64(store.mainContext().fetchCount<Contact>()));
    std::fflush(stdout);
    return 0;
}
