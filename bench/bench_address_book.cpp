// The import of an address book of 100,000 vCard cards (name, e-mail address, phone, company and
// identifier each, one file of some 20 MB): first into an empty store, then at a later start that
// finds nothing new in the cards, then at a start that finds 100 new cards among them. For each
// it prints the longest main-thread stall (goal: at most 100 ms), measured as the longest gap
// between the turns of a 1 ms timer, how many gaps were longer than 100 ms, how long the import
// took and how many contacts it made. Then, over meetings that name some of the people and
// some new ones, the contacts' rebuild and recount as a start makes them: first, and again at a
// later start that finds nothing new.
//
// `--quick` makes the book 10,000 cards (the test suite runs it that way, so that the benchmark
// keeps working).
#include "AddressBookBench.h"
#include "StallBench.h"

#include "models/Contact.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/UserDefaults.h"
#include "store/ContactService.h"
#include "store/DataContext.h"
#include "store/DataController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using namespace tanvo;

namespace {

// One start's work on the contacts by a service as a start makes it, watched: `work` answers
// what it did, printed after the figures.
void watched(const char* name, DataController& store, UserDefaults& defaults,
             const std::function<QByteArray(ContactService&)>& work)
{
    ContactService service{AddressBook(QStringList())};
    service.setModelContext(&store.mainContext());
    service.followSettings(defaults);
    bench::StallMonitor monitor;
    QElapsedTimer clock;
    monitor.start();
    clock.start();
    const QByteArray done = work(service);
    const qint64 elapsed = clock.elapsed();
    const qint64 longest = monitor.stop();
    std::printf("%-44s longest stall %5lld ms (goal 100)  stalls over 100 ms %3d  took %6lld ms  %s contacts %lld\n", name,
                qint64(longest), monitor.longStalls(), qint64(elapsed), done.constData(),
                qint64(store.mainContext().fetchCount<Contact>()));
    std::fflush(stdout);
}

// An import, as a start makes it.
void importOnce(const char* name, DataController& store, UserDefaults& defaults)
{
    watched(name, store, defaults, [](ContactService& service) {
        return "made " + QByteArray::number(QCoro::waitFor(service.importAddressBook())).rightJustified(6);
    });
}

// What a start does next: the contacts made again from the meetings, then their meeting figures
// counted again.
void rebuildOnce(const char* name, DataController& store, UserDefaults& defaults)
{
    watched(name, store, defaults, [](ContactService& service) {
        QCoro::waitFor(service.rebuildFromMeetings());
        QCoro::waitFor(service.refreshContactStatsInBackground());
        return QByteArray("rebuilt    ");
    });
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int people = quick ? 10'000 : 100'000;
    QTemporaryDir home;
    bench::usePrivateHome(home.path());
    QCoreApplication application(argc, argv);

    bench::BenchStore bench(home.path());
    UserDefaults& defaults = bench.defaults;
    DataController& store = bench.store;
    const QString path = home.path() + QStringLiteral("/people.vcf");
    bench::writeAddressBook(path, people);
    defaults.setValue(QStringLiteral("contactsVCardSources"), QStringList{path});
    const QByteArray count = QByteArray::number(people);
    importOnce(("first import of " + count + " cards").constData(), store, defaults);
    importOnce(("later start, nothing new in " + count).constData(), store, defaults);
    {
        QFile file(path);
        file.open(QIODevice::Append);
        file.write(bench::addressBookCards(people, 100));
    }
    importOnce("later start, 100 new cards", store, defaults);

    // Meetings that name some of the people, a few each, and one new person each.
    for (int i = 0; i < people / 50; ++i) {
        QStringList participants;
        for (int j = 0; j < 4; ++j)
            participants.append(QStringLiteral("Given Person %1").arg((i * 37 + j * 7919) % people));
        participants.append(QStringLiteral("Newcomer %1").arg(i));
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), Dates::now().addSecs(-3600LL * i),
                                       std::nullopt, MeetingStatus::completed, participants, {}, {});
        store.mainContext().insert(meeting);
    }
    store.mainContext().save();
    rebuildOnce(("first rebuild over " + QByteArray::number(people / 50) + " meetings").constData(), store, defaults);
    rebuildOnce("later start's rebuild, nothing new", store, defaults);
    return 0;
}
