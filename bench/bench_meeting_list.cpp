// The Meetings section's view model over a store of 10,000 meetings with 2 KB transcripts and
// filled lists: the time from making the view model (its live query reads every meeting, it
// derives the sections and fills the rows) to the first screen of rows, with the store open and
// with the store opened first, and where that time goes; the first key of a search typed at
// once; the time for each key of a typed search until its rows are in (the transcripts and
// summaries are searched on a worker; one search finds meetings by their transcripts, one finds
// nothing and scans everything); and the cost of one saved change to one meeting. Prints the
// median, p95 and worst of each.
//
// `--quick` makes fewer rounds (the test suite runs it that way, so that it keeps working).
#include "BenchSupport.h"

#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "views/meetings/MacMeetingListViewModel.h"
#include "views/meetings/MeetingListRecords.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace tanvo;
using namespace tanvo::bench;

namespace {

// Until the search through the transcripts is in and its rows are shown.
void waitForSearch(const MacMeetingListViewModel& model)
{
    while (model.isSearching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Until the first read of the meetings (on a worker for a large store) is in.
void waitForRows(const MacMeetingListViewModel& model)
{
    while (model.listState() == u"loading")
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

constexpr int meetingCount = 10000;

void buildStore(DataContext& context)
{
    std::mt19937 random(7);
    QList<std::shared_ptr<Client>> clients;
    for (int i = 0; i < 40; ++i) {
        auto client = Client::create(QStringLiteral("Client %1").arg(i), QString(), QString(), QString());
        context.insert(client);
        clients.append(client);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::uniform_int_distribution<int> minutesBack(-60 * 24 * 14, 60 * 24 * 730);
    for (int i = 0; i < meetingCount; ++i) {
        const QDateTime start = now.addSecs(-60LL * minutesBack(random));
        auto meeting = Meeting::create(QUuid::createUuid(), words(random, 4), start, start.addSecs(1800),
                                       MeetingStatus::completed, {QStringLiteral("Ann Lee"), QStringLiteral("Bo Chen"), QStringLiteral("Cy")},
                                       QString(), {QStringLiteral("weekly"), QStringLiteral("q3")});
        meeting->setCreatedAt(start.addSecs(-3600));
        meeting->setTranscript(transcript(random));
        meeting->setSummary(words(random, 30));
        meeting->setActionItems({ActionItem::make(words(random, 5), QStringLiteral("Ann Lee")), ActionItem::make(words(random, 6))});
        meeting->setKeyTopics({KeyTopic::make(words(random, 2)), KeyTopic::make(words(random, 2))});
        meeting->setDecisions({Decision::make(words(random, 6), false)});
        meeting->setAudioDuration(1700);
        const auto& client = clients[i % clients.size()];
        meeting->setClientId(client->id());
        meeting->setClientName(client->name());
        context.insert(meeting);
    }
    context.save();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 2 : 10;
    Log::setSink([](const QString&) {});

    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.sqlite")));
    defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
    UserDefaults::setStandardForTesting(&defaults);
    const QString path = folder.filePath(QStringLiteral("Mosswick.store"));
    {
        const auto started = Clock::now();
        DataController controller(path, applicationStoreSchema(), defaults);
        buildStore(controller.mainContext());
        std::printf("store of %d meetings built in %.1f s\n", meetingCount,
                    std::chrono::duration<double>(Clock::now() - started).count());
    }

    Figures openedFirst;
    for (int round = 0; round < rounds; ++round) {
        const auto started = Clock::now();
        DataController controller(path, applicationStoreSchema(), defaults);
        DataController::setSharedForTesting(&controller);
        {
            MacMeetingListViewModel model;
            waitForRows(model);
            openedFirst.add(Clock::now() - started);
            if (model.rows()->rowCount() == 0)
                std::printf("no rows!\n");
        }
        DataController::setSharedForTesting(nullptr);
    }

    DataController controller(path, applicationStoreSchema(), defaults);
    DataController::setSharedForTesting(&controller);
    Figures firstScreen;
    for (int round = 0; round < rounds; ++round) {
        const auto started = Clock::now();
        MacMeetingListViewModel model;
        waitForRows(model);
        firstScreen.add(Clock::now() - started);
    }

    // Where the first screen's time goes.
    Figures readValues, readAndFold, derive, firstSearch;
    for (int round = 0; round < rounds; ++round) {
        auto started = Clock::now();
        const auto rows = controller.mainContext().fetchValues(Meeting::schema(), MeetingListItem::storedFields());
        readValues.add(Clock::now() - started);
        started = Clock::now();
        MeetingListRecords records(controller.mainContext());
        while (records.items().isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        readAndFold.add(Clock::now() - started);
        started = Clock::now();
        const auto sections = MeetingList::groupedSections(records.items(), MeetingListQuery(), QDateTime::currentDateTimeUtc(),
                                                           ListCalendar::current());
        derive.add(Clock::now() - started);
    }
    // A search typed at once, while the first read may still run.
    for (int round = 0; round < rounds; ++round) {
        MacMeetingListViewModel fresh;
        const auto started = Clock::now();
        fresh.setSearchText(QStringLiteral("f"));
        waitForSearch(fresh);
        firstSearch.add(Clock::now() - started);
    }

    MacMeetingListViewModel model;
    waitForRows(model);
    std::printf("sections: %lld, rows: %d\n", qlonglong(model.sections().size()), model.rows()->rowCount());
    Figures typedFinding, typedNothing;
    const QString finding = QStringLiteral("forecast revenue");
    const QString nothing = QStringLiteral("zanzibar");
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [query, figures] : {std::pair{finding, &typedFinding}, std::pair{nothing, &typedNothing}}) {
            for (qsizetype length = 1; length <= query.size(); ++length) {
                const auto started = Clock::now();
                model.setSearchText(query.left(length));
                waitForSearch(model);
                figures->add(Clock::now() - started);
            }
            model.setSearchText(QString());
        }
    }
    model.setSearchText(finding);
    waitForSearch(model);
    const int found = model.rows()->rowCount();
    model.setSearchText(QString());

    Figures oneSave;
    const auto meetings = controller.mainContext().fetch<Meeting>(FetchDescriptor().limitTo(rounds * 5));
    for (const auto& meeting : meetings) {
        meeting->setIsFavorite(!meeting->isFavorite());
        const auto started = Clock::now();
        controller.mainContext().save();
        oneSave.add(Clock::now() - started);
    }
    DataController::setSharedForTesting(nullptr);
    UserDefaults::setStandardForTesting(nullptr);

    std::printf("\nMeetings section over %d meetings with 2 KB transcripts (goal: first rows <= 200 ms, re-filter <= 50 ms)\n",
                meetingCount);
    firstScreen.print("first screen of rows, store open");
    openedFirst.print("first screen of rows, store opened first");
    readValues.print("  of which: reading the list's fields (main thread)");
    readAndFold.print("  of which: the live query's read (on a worker)");
    derive.print("  of which: filters, sort and sections");
    firstSearch.print("first key typed at once, until its rows are in");
    typedFinding.print("per key until its rows are in, \"forecast revenue\"");
    typedNothing.print("per key until its rows are in, \"zanzibar\" (no match, full scan)");
    oneSave.print("one favourite saved, list updated");
    std::printf("(\"forecast revenue\" lists %d rows)\n", found);
    return 0;
}
