// The Action Items section's view model over a store of 2,000 meetings holding 10,000 action
// items (2 KB transcripts, 40 clients, due dates, priorities, assignees and completed items
// mixed): the time from making the view model (it reads the items' fields from every meeting,
// filters, counts and groups them and fills the rows) to its first rows, with the store open and
// with the store opened first; the time to switch to each filter chip; the time per key of a
// typed search; and one item completed and saved, the rows updated. Prints the median, p95 and
// worst of each.
//
// Then one meeting whose analysis answer holds 100,000 action items (5 MB, sectioned), in the
// real Meetings section (its list of meetings with their badges beside the meeting's detail; the
// model service over a scripted engine that streams the answer in pieces, the store, the index,
// the QML views offscreen): the longest main-thread stall while the answer streams, is read and
// stored; while the meeting is indexed; while the section opens and the meeting's row is clicked;
// while its Action Items tab opens; while a task is completed by a click and saved; while two
// more are clicked at once (the second while the first one's list is encoded and written: both
// must land); while Reanalyze runs the chunked analysis over a longer transcript (three chunk
// answers holding the backlog between them, the final one all of it) and the meeting is indexed
// again (its thousands of old chunks replaced by the new text's); while the Action Items page
// opens over that store; and the resident memory each phase added (goal: no stall over 100 ms,
// no memory beyond what the items themselves take). Last, the application's
// start-up over a store of that one meeting, in a process of its own, with a deadline and with
// none (the full form only; it needs generate_workspace and bench_main_window built).
//
// `--quick` makes fewer rounds and a meeting of 10,000 items (the test suite runs it that way,
// so that it keeps working).
#include "BenchSupport.h"
#include "StallBench.h"

#include "ListScrolling.h"
#include "ViewTestSupport.h"
#include "meetingdetail/MeetingDetailFixture.h"
#include "support/TestEnvironment.h"

#include "ai/MLXService.h"
#include "analysis/ActionItemsBackgroundService.h"
#include "analysis/MeetingIntelligenceService.h"
#include "analysis/MeetingTranscriptWorkflow.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "models/VectorDocument.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"
#include "views/actionitems/ActionItemsDerivation.h"
#include "views/actionitems/MacActionItemsViewModel.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ActionItemsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ProjectsPlugin)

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


// The sectioned answer of `count` action items, as a model that lists a whole backlog sends it.
QString backlogAnswer(int count)
{
    QString answer = QStringLiteral("TITLE: Backlog grooming of everything\nSUMMARY: The team read out the whole backlog.\nACTION_ITEMS:\n");
    const QStringList people{QStringLiteral("Ann Lee"), QStringLiteral("Bo Chen"), QStringLiteral("Cy Diaz")};
    for (int i = 0; i < count; ++i)
        answer += QStringLiteral("- Follow up on backlog ticket %1 with the vendor | %2\n").arg(i).arg(people[i % people.size()]);
    answer += QStringLiteral("DECISIONS:\n- Keep the backlog\n");
    return answer;
}

// One chunk's answer of the chunked analysis: the action items `from` to `to` of the backlog and
// the people named.
QString chunkAnswer(int from, int to)
{
    QString answer = QStringLiteral("TOPICS:\n- Backlog\nACTION ITEMS:\n");
    const QStringList people{QStringLiteral("Ann Lee"), QStringLiteral("Bo Chen"), QStringLiteral("Cy Diaz")};
    for (int i = from; i < to; ++i)
        answer += QStringLiteral("- Follow up on backlog ticket %1 with the vendor | %2\n").arg(i).arg(people[i % people.size()]);
    answer += QStringLiteral("DECISIONS:\n- Keep the backlog\nPEOPLE:\n- Ann Lee\n- Bo Chen\n- Cy Diaz\n");
    return answer;
}

// A transcript of some 9,000 characters: three chunks for the chunked analysis.
QString longTranscript()
{
    QString text;
    for (int turn = 0; text.size() < 9000; ++turn)
        text += QStringLiteral("**%1:** We read out ticket %2 of the backlog and agreed to follow it up with the vendor this week.\n")
                    .arg(turn % 2 == 0 ? QStringLiteral("You") : QStringLiteral("Remote"))
                    .arg(turn);
    return text;
}

QStringList shownDescriptions(QQuickItem* view)
{
    QStringList texts;
    for (QQuickItem* text : test::visibleItems(view, QStringLiteral("itemDescription")))
        texts.append(text->property("text").toString());
    return texts;
}

void hostileMeeting(bool quick)
{
    const int itemCount = quick ? 10'000 : 100'000;
    QList<Phase> phases;
    {
        test::MeetingDetailFixture fixture;
        auto meeting = fixture.meeting(QStringLiteral("Backlog grooming"), QStringLiteral("**You:** Let us read out the whole backlog."));
        meeting->setActionItems({ActionItem::make(QStringLiteral("Earlier task one")), ActionItem::make(QStringLiteral("Earlier task two"))});
        fixture.context().save();
        const QString answer = backlogAnswer(itemCount);
        std::printf("\nOne meeting whose analysis answer holds %d action items (%.1f MB)\n", itemCount, megabytes(answer.toUtf8().size()));
        fixture.models.script->push(answer);
        fixture.models.script->push(QStringLiteral("{\"commitments\": []}"));

        // As Reanalyze does: the service saves where the meeting lives.
        MeetingService::shared().setModelContext(&fixture.context());
        std::optional<QCoro::Task<void>> analysis;
        phases.append(measure(
            "answer streamed, read and stored",
            [&] { analysis.emplace(MeetingService::shared().extractMeetingData(meeting, {})); },
            [&] { return analysis->isReady(); }, 600'000));
        if (meeting->actionItems().size() != itemCount)
            std::printf("the meeting holds %lld action items!\n", static_cast<long long>(meeting->actionItems().size()));
        phases.append(measure("meeting indexed", [] {}, [&] { return meeting->isIndexed(); }, 600'000));

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow window;
        window.resize(1400, 900);
        window.show();
        runFor(500);
        // The Meetings section, as the user meets the meeting: its list alive beside the detail,
        // which shows the meeting once its row is clicked.
        QQmlComponent component(&engine);
        component.setData("import Tanvo.Views.Meetings\nMacMeetingListView {}", QUrl(QStringLiteral("qrc:/bench/meetings.qml")));
        std::unique_ptr<QQuickItem> section;
        phases.append(measure(
            "Meetings section opened",
            [&] {
                section.reset(qobject_cast<QQuickItem*>(component.create()));
                if (!section)
                    return;
                section->setParentItem(window.contentItem());
                section->setSize(QSizeF(1400, 900));
            },
            [&] { return !section || !test::visibleItems(section.get(), QStringLiteral("meetingRow")).isEmpty(); }, 600'000));
        if (!section) {
            std::printf("the Meetings section did not load: %s\n", qPrintable(component.errorString()));
            return;
        }
        QQuickItem* detail = section.get();
        phases.append(measure(
            "the meeting's detail opened by its row",
            [&] {
                if (QQuickItem* row = test::visibleItems(section.get(), QStringLiteral("meetingRow")).value(0))
                    test::clickItem(window, row);
            },
            [&] { return test::findItem(detail, QStringLiteral("tab_Action Items")) != nullptr; }, 600'000));
        runFor(500);
        const QString firstTask = QStringLiteral("Follow up on backlog ticket 0 with the vendor");
        phases.append(measure(
            "Action Items tab opened",
            [&] {
                if (QQuickItem* tab = test::visibleItem(detail, QStringLiteral("tab_Action Items")))
                    test::clickItem(window, tab);
            },
            [&] { return shownDescriptions(detail).contains(firstTask); }, 600'000));
        std::printf("rows made in the tab: %lld\n", static_cast<long long>(test::findItems(detail, QStringLiteral("actionItemRow")).size()));
        // Tasks completed by clicks on their rows while the list shows the meeting's badge, and
        // saved: the rows and the badge follow. A phase ends once the meeting holds them so and
        // nothing is left to write; then the store is read (outside the phase) to see that it
        // holds them too.
        const auto completedIn = [](const QList<ActionItem>& items, const QList<QUuid>& ids) {
            return std::all_of(ids.cbegin(), ids.cend(), [&](const QUuid& id) {
                return std::any_of(items.cbegin(), items.cend(), [&](const ActionItem& item) { return item.id == id && item.isCompleted; });
            });
        };
        const auto completedInStore = [&](const QList<QUuid>& ids) {
            DataContext reader(fixture.models.store->container());
            const auto stored = reader.fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), meeting->id()).limitTo(1));
            return !stored.isEmpty() && completedIn(stored.front()->actionItems(), ids);
        };
        const auto written = [&] { return !fixture.context().hasChanges() && !fixture.context().isSavingInBackground(); };
        const auto openRows = [&] {
            QList<QQuickItem*> open;
            for (QQuickItem* row : test::visibleItems(detail, QStringLiteral("actionItemRow"))) {
                if (auto* model = row->property("viewModel").value<QObject*>(); model && !model->property("isCompleted").toBool())
                    open.append(row);
            }
            return open;
        };
        const auto idOf = [](QQuickItem* row) { return uuidFromText(row->property("itemID").toString()).value_or(QUuid()); };
        const QList<QQuickItem*> rows = openRows();
        const QList<QUuid> firstIds = rows.isEmpty() ? QList<QUuid>() : QList<QUuid>{idOf(rows.first())};
        phases.append(measure(
            "a task completed, the Meetings list shown",
            [&] {
                if (QQuickItem* button = rows.isEmpty() ? nullptr : test::findItem(rows.first(), QStringLiteral("completionButton")))
                    test::clickItem(window, button);
            },
            [&] { return firstIds.isEmpty() || (written() && completedIn(meeting->actionItems(), firstIds)); }, 600'000));
        if (!firstIds.isEmpty() && !completedInStore(firstIds))
            std::printf("the completed task was not stored!\n");
        // Two more, the second clicked while the first one's list is still being encoded or
        // written: both are saved, in order, and none is lost.
        const QList<QQuickItem*> next = openRows();
        QList<QUuid> nextIds;
        for (QQuickItem* row : next.mid(0, 2))
            nextIds.append(idOf(row));
        phases.append(measure(
            "two tasks completed at once, the list shown",
            [&] {
                for (QQuickItem* row : next.mid(0, 2)) {
                    if (QQuickItem* button = test::findItem(row, QStringLiteral("completionButton")))
                        test::clickItem(window, button);
                }
            },
            [&] { return nextIds.size() < 2 || (written() && completedIn(meeting->actionItems(), nextIds)); }, 600'000));
        if (nextIds.size() == 2 && !completedInStore(nextIds))
            std::printf("a completed task was lost!\n");

        // Reanalyze over a transcript long enough for the chunked analysis: each chunk's answer
        // holds a share of the backlog, the final pass all of it.
        meeting->setTranscript(longTranscript());
        fixture.context().save();
        runFor(500);
        const QStringList chunks = MeetingTranscriptWorkflow(*fixture.models.mlx, *fixture.models.defaults).chunkTranscript(
            meeting->transcriptWithSpeakerNames());
        const qsizetype share = (itemCount + chunks.size() - 1) / std::max<qsizetype>(1, chunks.size());
        for (qsizetype chunk = 0; chunk < chunks.size(); ++chunk)
            fixture.models.script->push(chunkAnswer(int(chunk * share), int(std::min<qsizetype>(itemCount, (chunk + 1) * share))));
        fixture.models.script->push(QStringLiteral("Ann Lee\nBo Chen\nCy Diaz"));
        const QString reanalysedSummary = QStringLiteral("The team read out the whole backlog once more.");
        fixture.models.script->push(backlogAnswer(itemCount).replace(QStringLiteral("The team read out the whole backlog."), reanalysedSummary));
        fixture.models.script->push(QStringLiteral("{\"commitments\": []}"));
        const auto answered = [&] {
            std::lock_guard lock(fixture.models.script->mutex);
            return fixture.models.script->answers.empty();
        };
        std::printf("Reanalyze: %lld chunks\n", static_cast<long long>(chunks.size()));
        // The re-analysed meeting is indexed again: the phase ends once the store holds its new
        // text's chunks alone (read over a connection of the benchmark's own, a few times a second).
        std::optional<qsizetype> expectedChunks;
        QElapsedTimer sinceRead;
        const auto reindexed = [&] {
            if (!expectedChunks)
                expectedChunks = MeetingIntelligenceService::chunkText(MeetingIntelligenceService::buildIndexText(*meeting),
                                                                       MeetingIntelligenceService::indexChunkLength)
                                     .size();
            if (sinceRead.isValid() && sinceRead.elapsed() < 250)
                return false;
            sinceRead.start();
            // The count through the category's index alone; the texts only once it is right.
            SqliteDatabase reader(fixture.models.store->container().path(), SqliteDatabase::Mode::ReadOnly);
            const QString table = ModelContainer::tableName(VectorDocument::schema());
            auto count = reader.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE category = ?").arg(table));
            count.bindText(1, meeting->vectorSourceID());
            if (!count.step() || count.columnInt(0) != *expectedChunks)
                return false;
            auto renewed = reader.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE category = ? AND instr(text, ?) > 0").arg(table));
            renewed.bindText(1, meeting->vectorSourceID());
            renewed.bindText(2, reanalysedSummary);
            return renewed.step() && renewed.columnInt(0) == 1;
        };
        phases.append(measure(
            "Reanalyze, the Meetings list shown",
            [&] {
                if (QQuickItem* button = test::visibleItem(detail, QStringLiteral("analyzeButton")))
                    test::clickItem(window, button);
            },
            [&] {
                return meeting->summary() == reanalysedSummary && written() && answered()
                       && !fixture.intelligence->isProcessing() && reindexed();
            },
            600'000));
        if (meeting->actionItems().size() < itemCount)
            std::printf("after Reanalyze the meeting holds %lld action items!\n", static_cast<long long>(meeting->actionItems().size()));
        section.reset();
        runFor(200);

        ActionItemsBackgroundService background(MLXService::shared(), *fixture.models.defaults,
                                                [](std::shared_ptr<Meeting>, DataContext*) -> QCoro::Task<void> { co_return; });
        ActionItemsBackgroundService::installShared(&background);
        std::unique_ptr<QQuickItem> page;
        phases.append(measure(
            "Action Items page opened",
            [&] {
                QQmlComponent pageComponent(&engine);
                pageComponent.setData("import Tanvo.Views.ActionItems\nMacActionItemsView {}", QUrl(QStringLiteral("qrc:/bench/page.qml")));
                page.reset(qobject_cast<QQuickItem*>(pageComponent.create()));
                if (!page) {
                    std::printf("the Action Items page did not load: %s\n", qPrintable(pageComponent.errorString()));
                    return;
                }
                page->setParentItem(window.contentItem());
                page->setSize(QSizeF(1100, 900));
            },
            [&] { return !page || !shownDescriptions(page.get()).isEmpty(); }, 600'000));
        page.reset();
        ActionItemsBackgroundService::installShared(nullptr);
        runFor(200);
    }
    printPhases(phases);
}

// The application's start-up over a store of one meeting holding `itemCount` action items, in a
// process of its own as a user's start is: bench_main_window's restart form over a workspace
// from generate_workspace (both built beside this program). Its start-up lines are passed on.
// `withDeadlines` false: the meeting has no deadline, so its open items decide its follow-up.
void startUpOverBacklog(int itemCount, bool withDeadlines)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString generator = folder + QStringLiteral("/generate_workspace");
    const QString mainWindow = folder + QStringLiteral("/bench_main_window");
    std::printf("\nStart-up of the application over a store of one meeting with %d action items%s\n", itemCount,
                withDeadlines ? "" : " and no deadline");
    if (!QFileInfo::exists(generator) || !QFileInfo::exists(mainWindow)) {
        std::printf("not measured: build generate_workspace and bench_main_window beside this program\n");
        return;
    }
    QTemporaryDir home;
    QProcess generate;
    QStringList generating{QStringLiteral("--home"), home.path(), QStringLiteral("--meetings"), QStringLiteral("1"),
                           QStringLiteral("--action-items"), QString::number(itemCount), QStringLiteral("--events"),
                           QStringLiteral("0"), QStringLiteral("--contacts"), QStringLiteral("0")};
    if (!withDeadlines)
        generating.append(QStringLiteral("--no-deadlines"));
    generate.start(generator, generating);
    if (!generate.waitForFinished(600'000) || generate.exitCode() != 0) {
        std::printf("not measured: generate_workspace failed\n");
        return;
    }
    QProcess start;
    start.start(mainWindow, {QStringLiteral("--home"), home.path(), QStringLiteral("--meetings"), QStringLiteral("1"),
                             QStringLiteral("--events"), QStringLiteral("0"), QStringLiteral("--no-calendar-sync"),
                             QStringLiteral("--restart")});
    if (!start.waitForFinished(600'000)) {
        std::printf("not measured: the application did not end\n");
        return;
    }
    for (const QString& line : QString::fromUtf8(start.readAllStandardOutput()).split(u'\n')) {
        if (line.contains(QStringLiteral("Start-up:")))
            std::printf("%s\n", qPrintable(line.trimmed()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    test::prepareEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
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

    // Thousands of meetings are read on a worker: the rows are in once every item is counted.
    const int itemCount = meetingCount * itemsPerMeeting;
    const auto waitForRows = [&](MacActionItemsViewModel& model) {
        if (!runUntil([&] { return model.totalCount() == itemCount && model.rows()->rowCount() > 0; }, 120'000))
            std::printf("only %d items!\n", model.totalCount());
    };
    Figures openedFirst;
    Figures openedFirstStall;
    for (int round = 0; round < rounds; ++round) {
        StallMonitor stalls;
        stalls.start();
        const auto started = Clock::now();
        DataController controller(path, applicationStoreSchema(), defaults);
        DataController::setSharedForTesting(&controller);
        {
            MacActionItemsViewModel model;
            waitForRows(model);
            openedFirst.add(Clock::now() - started);
            openedFirstStall.add(std::chrono::milliseconds(stalls.stop()));
        }
        DataController::setSharedForTesting(nullptr);
        runFor(100);
    }

    DataController controller(path, applicationStoreSchema(), defaults);
    DataController::setSharedForTesting(&controller);
    Figures firstRows;
    Figures firstRowsStall;
    for (int round = 0; round < rounds; ++round) {
        StallMonitor stalls;
        stalls.start();
        const auto started = Clock::now();
        {
            MacActionItemsViewModel model;
            waitForRows(model);
            firstRows.add(Clock::now() - started);
            firstRowsStall.add(std::chrono::milliseconds(stalls.stop()));
        }
        runFor(100);
    }

    MacActionItemsViewModel model;
    waitForRows(model);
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

    // Over thousands of items a key's rows are picked on a worker: a key counts until they are in.
    Figures typed;
    int countsChanges = 0;
    QObject::connect(&model, &MacActionItemsViewModel::countsChanged, [&countsChanges] { ++countsChanges; });
    const QString query = QStringLiteral("forecast revenue");
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype length = 1; length <= query.size(); ++length) {
            const int before = countsChanges;
            const auto started = Clock::now();
            model.setSearchText(query.left(length));
            runUntil([&] { return countsChanges > before; }, 60'000);
            typed.add(Clock::now() - started);
        }
        const int before = countsChanges;
        model.setSearchText(QString());
        runUntil([&] { return countsChanges > before; }, 60'000);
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
    firstRowsStall.print("opening, store open: longest main-thread stall");
    openedFirst.print("opening: first rows, store opened first");
    openedFirstStall.print("opening, store opened first: longest stall");
    chips.print("filter chip changed");
    typed.print("search re-filter per key, \"forecast revenue\"");
    oneSave.print("one item completed and saved, rows updated");

    hostileMeeting(quick);
    if (!quick) {
        startUpOverBacklog(100'000, true);
        startUpOverBacklog(100'000, false);
    }
    return 0;
}
