// The Action Items section's view model over a store of 2,000 meetings holding 10,000 action
// items (2 KB transcripts, 40 clients, due dates, priorities, assignees and completed items
// mixed): the time from making the view model (it reads the items' fields from every meeting,
// filters, counts and groups them and fills the rows) to its first rows, with the store open and
// with the store opened first; the time to switch to each filter chip; the time per key of a
// typed search; and one item completed and saved, the rows updated. Prints the median, p95 and
// worst of each.
//
// `--quick` makes fewer rounds (the test suite runs it that way, so that it keeps working).
#include "BenchSupport.h"

#include "ai/MLXService.h"
#include "analysis/ActionItemsBackgroundService.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "views/actionitems/ActionItemsDerivation.h"
#include "views/actionitems/MacActionItemsViewModel.h"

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

constexpr int meetingCount = 2000;
constexpr int itemsPerMeeting = 5;

void buildStore(DataContext& context)
{
    std::mt19937 random(11);
    QList<std::shared_ptr<Client>> clients;
    for (int i = 0; i < 40; ++i) {
        auto client = Client::create(QStringLiteral("Client %1").arg(i), QString(), QString(), QString());
        context.insert(client);
        clients.append(client);
    }
    const QStringList people{QStringLiteral("Ann Lee"), QStringLiteral("Bo Chen"), QStringLiteral("Cy Diaz")};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::uniform_int_distribution<int> minutesBack(0, 60 * 24 * 365);
    std::uniform_int_distribution<int> dueDays(-20, 20);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int i = 0; i < meetingCount; ++i) {
        const QDateTime start = now.addSecs(-60LL * minutesBack(random));
        auto meeting = Meeting::create(QUuid::createUuid(), words(random, 4), start, start.addSecs(1800),
                                       MeetingStatus::completed, people, QString(), {});
        meeting->setTranscript(transcript(random));
        meeting->setSummary(words(random, 30));
        QList<ActionItem> items;
        for (int k = 0; k < itemsPerMeeting; ++k) {
            ActionItem item = ActionItem::make(words(random, 7));
            if (percent(random) < 50)
                item.assignee = people[k % people.size()];
            if (percent(random) < 40)
                item.dueDate = now.addDays(dueDays(random));
            if (percent(random) < 20)
                item.priorityRaw = percent(random) < 50 ? QStringLiteral("high") : QStringLiteral("low");
            if (percent(random) < 30) {
                item.isCompleted = true;
                item.completedAt = now;
            }
            items.append(item);
        }
        meeting->setActionItems(items);
        // One meeting in eight has no client, so the "Unassigned" group is large too.
        if (i % 8 != 0) {
            const auto& client = clients[i % clients.size()];
            meeting->setClientId(client->id());
            meeting->setClientName(client->name());
        }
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
    // The page asks the background service whether a scan runs; no scan is started here.
    ActionItemsBackgroundService background(MLXService::shared(), defaults,
                                            [](std::shared_ptr<Meeting>, DataContext*) -> QCoro::Task<void> { co_return; });
    ActionItemsBackgroundService::installShared(&background);
    const QString path = folder.filePath(QStringLiteral("Mosswick.store"));
    {
        const auto started = Clock::now();
        DataController controller(path, applicationStoreSchema(), defaults);
        buildStore(controller.mainContext());
        std::printf("store of %d meetings with %d action items built in %.1f s\n", meetingCount,
                    meetingCount * itemsPerMeeting, std::chrono::duration<double>(Clock::now() - started).count());
    }

    Figures openedFirst;
    for (int round = 0; round < rounds; ++round) {
        const auto started = Clock::now();
        DataController controller(path, applicationStoreSchema(), defaults);
        DataController::setSharedForTesting(&controller);
        {
            MacActionItemsViewModel model;
            openedFirst.add(Clock::now() - started);
            if (model.totalCount() != meetingCount * itemsPerMeeting)
                std::printf("only %d items!\n", model.totalCount());
        }
        DataController::setSharedForTesting(nullptr);
    }

    DataController controller(path, applicationStoreSchema(), defaults);
    DataController::setSharedForTesting(&controller);
    Figures firstRows;
    for (int round = 0; round < rounds; ++round) {
        const auto started = Clock::now();
        MacActionItemsViewModel model;
        firstRows.add(Clock::now() - started);
    }

    MacActionItemsViewModel model;
    Figures chips;
    for (int round = 0; round < rounds; ++round) {
        for (const ActionItemsFilter filter : ActionItemsFilters::allCases()) {
            if (filter == model.filter())
                continue;
            const auto started = Clock::now();
            model.setFilter(filter);
            chips.add(Clock::now() - started);
        }
    }
    model.setFilter(ActionItemsFilter::all);
    std::printf("rows under \"All\": %d\n", model.rows()->rowCount());

    Figures typed;
    const QString query = QStringLiteral("forecast revenue");
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype length = 1; length <= query.size(); ++length) {
            const auto started = Clock::now();
            model.setSearchText(query.left(length));
            typed.add(Clock::now() - started);
        }
        model.setSearchText(QString());
    }

    // One item completed through its meeting and saved; the live query updates the rows.
    Figures oneSave;
    const auto meetings = controller.mainContext().fetch<Meeting>(FetchDescriptor().limitTo(rounds * 5));
    for (const auto& meeting : meetings) {
        QList<ActionItem> items = meeting->actionItems();
        items.front().isCompleted = !items.front().isCompleted;
        meeting->setActionItems(items);
        const auto started = Clock::now();
        controller.mainContext().save();
        oneSave.add(Clock::now() - started);
    }
    DataController::setSharedForTesting(nullptr);
    ActionItemsBackgroundService::installShared(nullptr);
    UserDefaults::setStandardForTesting(nullptr);

    std::printf("\nAction Items section over %d meetings with %d action items (goal: opening and a chip change <= 100 ms)\n",
                meetingCount, meetingCount * itemsPerMeeting);
    firstRows.print("opening: first rows, store open");
    openedFirst.print("opening: first rows, store opened first");
    chips.print("filter chip changed");
    typed.print("search re-filter per key, \"forecast revenue\"");
    oneSave.print("one item completed and saved, rows updated");
    return 0;
}
