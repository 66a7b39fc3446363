// The project workspace's long lists in the real QML views (offscreen), driven by clicks and keys
// as a user drives them, over a store of 10,000 meetings and 10,000 contacts beside one project
// of 20,000 meetings (2 KB transcripts, summaries, participants, clients, action items and a
// decision each). For every step it prints the longest main-thread stall, the time until the
// step was done and the resident memory the step added (goal: no stall over 100 ms):
//
//   the workspace of a project with a tenth of the meetings linked opened; its Link Meetings
//   sheet opened (every free or linked meeting listed); rows tapped one after another, each
//   until the meeting is linked or freed and saved; a search typed key by key, each key until
//   its rows are in; Done, and the memory still held after it;
//   the team sheet opened over every contact; membership buttons tapped; a search typed; Done;
//   the workspace of the project of 20,000 meetings opened; its Meetings tab opened; its Tasks
//   tab opened; its task sheet opened and the sheet's assignee picker opened over every contact,
//   a name typed into its search key by key; its Decisions and Insights tabs opened; a task
//   completed on its Tasks tab; the workspace left.
//
//   bench_project_sheets                  the full form above
//   bench_project_sheets --quick          the test suite's form: 1,000 meetings, 1,000
//                                         contacts, a project of 2,000 meetings, fewer taps
//   bench_project_sheets [--meetings N] [--contacts C] [--project-meetings P] [--taps T]
#include "BenchSupport.h"
#include "StallBench.h"

#include "ViewTestSupport.h"
#include "support/TestEnvironment.h"

#include "ai/MLXService.h"
#include "analysis/reports/MacDeltaDigestService.h"
#include "analysis/reports/MacProjectIntelligenceService.h"
#include "integrations/MultiSourceDraftService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "models/Client.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "models/Project.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ProjectsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ComposePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ActionItemsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

using namespace tanvo;
using namespace tanvo::bench;

namespace {

constexpr int phaseTimeoutMs = 600'000;

struct Options {
    int meetings = 10'000;
    int contacts = 10'000;
    int projectMeetings = 20'000;
    int taps = 50;
};

// What the benchmark keeps of each meeting it stored, to know which rows a search must show.
struct StoredMeeting {
    QString title;
    QString summary;
    QString participants;
    bool isCandidate = false;  // free, or linked to the small project
};

struct StoredContact {
    QString name;
    QString email;
};

struct Workspace {
    QUuid smallProject;
    QUuid largeProject;
    QList<StoredMeeting> meetings;
    QList<StoredContact> contacts;
};

Workspace buildStore(DataContext& context, const Options& options)
{
    std::mt19937 random(23);
    Workspace workspace;
    QList<std::shared_ptr<Client>> clients;
    for (int i = 0; i < 40; ++i) {
        auto client = Client::create(QStringLiteral("Client %1").arg(i), QString(), QString(), QString());
        context.insert(client);
        clients.append(client);
    }
    const auto projectOf = [&](const QString& name, const QString& colour) {
        auto project = Project::make(QUuid::createUuid(), name, std::nullopt, QString(), colour, QStringLiteral("folder.fill"));
        QList<ProjectActionItem> tasks;
        for (int t = 0; t < 5; ++t) {
            ProjectActionItem task;
            task.title = words(random, 5);
            tasks.append(task);
        }
        project->setStandaloneActionItems(tasks);
        context.insert(project);
        return project;
    };
    const auto small = projectOf(QStringLiteral("Website relaunch"), QStringLiteral("0EA5E9"));
    const auto large = projectOf(QStringLiteral("Data platform migration"), QStringLiteral("F97316"));
    workspace.smallProject = small->id();
    workspace.largeProject = large->id();

    static const QStringList firstNames{QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy"), QStringLiteral("Dara"),
                                        QStringLiteral("Eli"), QStringLiteral("Fay"), QStringLiteral("Gus"), QStringLiteral("Hana")};
    static const QStringList lastNames{QStringLiteral("Lee"), QStringLiteral("Chen"), QStringLiteral("Diaz"), QStringLiteral("Okafor"),
                                       QStringLiteral("Novak"), QStringLiteral("Silva"), QStringLiteral("Berg")};
    for (int i = 0; i < options.contacts; ++i) {
        const QString name = firstNames[i % firstNames.size()] + u' ' + lastNames[(i / firstNames.size()) % lastNames.size()] + u' '
                             + QString::number(i);
        const QString email = Text::lowercased(name).replace(u' ', u'.') + QStringLiteral("@example.com");
        context.insert(Contact::create(name, email, QString(), QString(), QStringLiteral("manual")));
        workspace.contacts.append({name, email});
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::uniform_int_distribution<int> minutesBack(-60 * 24 * 14, 60 * 24 * 730);
    const int total = options.meetings + options.projectMeetings;
    for (int i = 0; i < total; ++i) {
        const QDateTime start = now.addSecs(-60LL * minutesBack(random));
        const QStringList participants{firstNames[i % firstNames.size()] + QStringLiteral(" Lee"), QStringLiteral("Bo Chen")};
        auto meeting = Meeting::create(QUuid::createUuid(), words(random, 4), start, start.addSecs(1800), MeetingStatus::completed,
                                       participants, QString(), {QStringLiteral("weekly")});
        meeting->setCreatedAt(start.addSecs(-3600));
        meeting->setTranscript(transcript(random));
        meeting->setSummary(words(random, 30));
        ActionItem done = ActionItem::make(words(random, 6));
        done.isCompleted = true;
        meeting->setActionItems({ActionItem::make(words(random, 5), QStringLiteral("Ann Lee")), ActionItem::make(words(random, 6)), done});
        meeting->setDecisions({Decision::make(words(random, 6), false)});
        meeting->setAudioDuration(1700);
        const auto& client = clients[i % clients.size()];
        meeting->setClientId(client->id());
        meeting->setClientName(client->name());
        const bool inLarge = i >= options.meetings;
        const bool inSmall = !inLarge && i % 10 == 0;
        if (inLarge || inSmall) {
            const auto& project = inLarge ? large : small;
            meeting->setProjectId(project->id());
            meeting->setProjectName(project->name());
        }
        if (!inLarge)
            workspace.meetings.append({meeting->title(), meeting->summary(), meeting->participantsString(), true});
        context.insert(meeting);
        // Saved in parts: one transaction of every meeting held them all unsaved at once.
        if (i % 2000 == 1999)
            context.save();
    }
    context.save();
    return workspace;
}

// How many rows a search for `text` lists: the sheets' matching, worked out here.
int linkMatches(const Workspace& workspace, const QString& text)
{
    const QString needle = Text::lowercased(text);
    return int(std::count_if(workspace.meetings.begin(), workspace.meetings.end(), [&](const StoredMeeting& meeting) {
        return meeting.isCandidate
               && (needle.isEmpty() || Text::lowercased(meeting.title).contains(needle) || Text::lowercased(meeting.summary).contains(needle)
                   || Text::lowercased(meeting.participants).contains(needle));
    }));
}

int contactMatches(const Workspace& workspace, const QString& text)
{
    const QString needle = Text::lowercased(text);
    return int(std::count_if(workspace.contacts.begin(), workspace.contacts.end(), [&](const StoredContact& contact) {
        return needle.isEmpty() || Text::lowercased(contact.name).contains(needle) || Text::lowercased(contact.email).contains(needle);
    }));
}

int rowCount(QQuickItem* sheet)
{
    QObject* model = sheet ? sheet->property("viewModel").value<QObject*>() : nullptr;
    auto* rows = model ? model->property("rows").value<QAbstractItemModel*>() : nullptr;
    return rows ? rows->rowCount() : -1;
}

// Prints a step's line as soon as it is measured (a run over a large store takes minutes), and
// for a step of several, how many of them went over the goal.
void report(const Phase& phase, int steps = 0, int overGoal = 0)
{
    printPhase(phase);
    if (steps > 0)
        std::printf("%44s %d of %d over %lld ms\n", "", overGoal, steps, static_cast<long long>(StallMonitor::longStallMs));
    std::fflush(stdout);
}

// Several steps of one kind as one line: the longest stall, the longest a step took, the memory
// they added together.
void reportAll(const char* name, const QList<Phase>& steps)
{
    Phase all{name};
    all.done = !steps.isEmpty();
    int overGoal = 0;
    for (const Phase& step : steps) {
        all.stallMs = std::max(all.stallMs, step.stallMs);
        all.elapsedMs = std::max(all.elapsedMs, step.elapsedMs);
        all.memoryBytes += step.memoryBytes;
        all.done = all.done && step.done;
        overGoal += step.stallMs > StallMonitor::longStallMs ? 1 : 0;
    }
    report(all, int(steps.size()), overGoal);
}

class Road {
public:
    Road(const Workspace& workspace, const Options& options) : m_workspace(workspace), m_options(options)
    {
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window.resize(1400, 900);
        m_window.show();
        runFor(300);
    }

    void run()
    {
        printPhaseHeader();
        openWorkspace("workspace opened (a tenth linked)", m_workspace.smallProject, [] { return true; });
        linkSheet();
        teamSheet();
        openWorkspace("workspace of the large project opened", m_workspace.largeProject, [this] {
            auto* model = m_view->property("viewModel").value<QObject*>();
            return model && !model->property("isDecodingLists").toBool()
                   && model->property("meetingCount").toInt() == m_options.projectMeetings;
        });
        openTab("Meetings tab opened", "tabButton_meetings", "projectMeetingRow");
        openTab("Tasks tab opened", "tabButton_tasks", "meetingTaskRow");
        assigneePicker();
        openTab("Decisions tab opened", "tabButton_decisions", "decisionCard");
        openTab("Insights tab opened", "tabButton_insights", "weeklyDigestText");
        openTab("Tasks tab opened again", "tabButton_tasks", "meetingTaskRow");
        completeTask();
        const qint64 before = residentMemory();
        report(measure("workspace left", [this] { m_view.reset(); }, [] { return true; }, phaseTimeoutMs));
        std::printf("resident memory after the workspace was left: %.1f MB (%.1f MB less)\n", megabytes(residentMemory()),
                    megabytes(before - residentMemory()));
    }

private:
    void openWorkspace(const char* name, const QUuid& project, const std::function<bool()>& counted)
    {
        m_view.reset();
        runFor(300);
        QQmlComponent component(&m_engine);
        component.setData("import Tanvo.Views.Projects\nMacProjectDetailView { projectID: \"" + uuidText(project).toUtf8() + "\" }",
                          QUrl(QStringLiteral("qrc:/bench/workspace.qml")));
        report(measure(
            name,
            [&] {
                m_view.reset(qobject_cast<QQuickItem*>(component.create()));
                if (!m_view) {
                    std::printf("the workspace did not load: %s\n", qPrintable(component.errorString()));
                    return;
                }
                m_view->setParentItem(m_window.contentItem());
                m_view->setSize(QSizeF(1100, 900));
            },
            [&] { return !m_view || (!test::visibleItems(m_view.get(), QStringLiteral("headerName")).isEmpty() && counted()); },
            phaseTimeoutMs));
    }

    // The sheet presented over the window, once made.
    QQuickItem* sheet(const char* name) { return test::findItem(m_window.contentItem(), QString::fromLatin1(name)); }

    void click(QQuickItem* item)
    {
        if (item)
            test::clickItem(m_window, item);
    }

    // Taps `button` of each of the first visible rows, one after another, each until `flipped`
    // tells the row changed and the store holds it.
    void tapRows(const char* name, QQuickItem* list, const char* rowName, const char* buttonName, const char* flagName)
    {
        QList<Phase> taps;
        DataContext& context = DataController::shared().mainContext();
        for (int tap = 0; tap < m_options.taps; ++tap) {
            const QList<QQuickItem*> rows = test::visibleItems(list, QString::fromLatin1(rowName));
            if (rows.isEmpty())
                break;
            // Among the first rows, all of them inside the sheet's scroll area.
            QQuickItem* row = rows[tap % std::min<qsizetype>(rows.size(), 4)];
            QQuickItem* button = buttonName ? test::findItem(row, QString::fromLatin1(buttonName)) : row;
            const bool was = row->property(flagName).toBool();
            QPointer<QQuickItem> tapped(row);
            taps.append(measure(
                "tap", [&] { click(button); },
                [&] { return tapped && tapped->property(flagName).toBool() != was && !context.hasChanges() && !context.isSavingInBackground(); },
                phaseTimeoutMs));
            if (!taps.last().done)
                std::printf("tap %d not taken: %s %d, unsaved %d\n", tap, flagName, int(tapped && tapped->property(flagName).toBool()),
                            int(context.hasChanges()));
        }
        reportAll(name, taps);
    }

    // Types `text` into the focused field key by key, each key until the sheet lists `expected`
    // rows for the text typed so far.
    void typeSearch(const char* name, QQuickItem* field, const QString& text, const std::function<int(const QString&)>& expected,
                    const char* sheetName)
    {
        click(field);
        runFor(200);
        QList<Phase> keys;
        for (qsizetype length = 1; length <= text.size(); ++length) {
            const QString typed = text.left(length);
            const int count = expected(typed);
            keys.append(measure(
                "key", [&] { QTest::keyClick(&m_window, text.at(length - 1).toLatin1()); },
                [&] { return rowCount(sheet(sheetName)) == count; }, phaseTimeoutMs));
        }
        reportAll(name, keys);
        std::printf("\"%s\" lists %d rows\n", qPrintable(text), expected(text));
        // Cleared again with Backspace, each key until the rows are in.
        for (qsizetype length = text.size() - 1; length >= 0; --length) {
            const int count = expected(text.left(length));
            QTest::keyClick(&m_window, Qt::Key_Backspace);
            runUntil([&] { return rowCount(sheet(sheetName)) == count; }, phaseTimeoutMs);
        }
    }

    void closeSheet(const char* name, const char* sheetName, const char* doneName, qint64 beforeOpening)
    {
        report(measure(
            name, [&] { click(test::findItem(sheet(sheetName), QString::fromLatin1(doneName))); },
            [&] { return sheet(sheetName) == nullptr; }, phaseTimeoutMs));
        runFor(500);
        std::printf("memory still held after %s: %.1f MB\n", name, megabytes(residentMemory() - beforeOpening));
    }

    void linkSheet()
    {
        const qint64 before = residentMemory();
        const int listed = linkMatches(m_workspace, QString());
        report(measure(
            "Link Meetings sheet opened", [&] { click(test::visibleItem(m_view.get(), QStringLiteral("linkMeetingsButton"))); },
            [&] {
                QQuickItem* shown = sheet("linkMeetingSheet");
                return shown && rowCount(shown) == listed && !test::visibleItems(shown, QStringLiteral("linkMeetingRow")).isEmpty();
            },
            phaseTimeoutMs));
        std::printf("Link Meetings lists %d meetings\n", listed);
        QQuickItem* shown = sheet("linkMeetingSheet");
        if (!shown)
            return;
        tapRows("rows tapped (linked or freed, saved)", shown, "linkMeetingRow", nullptr, "isLinked");
        typeSearch("search typed, each key until its rows are in", test::findItem(shown, QStringLiteral("meetingSearchField")),
                   QStringLiteral("budget review"), [this](const QString& text) { return linkMatches(m_workspace, text); },
                   "linkMeetingSheet");
        closeSheet("Link Meetings Done", "linkMeetingSheet", "linkDoneButton", before);
    }

    void teamSheet()
    {
        const qint64 before = residentMemory();
        report(measure(
            "team sheet opened", [&] { click(test::visibleItem(m_view.get(), QStringLiteral("manageTeamButton"))); },
            [&] {
                QQuickItem* shown = sheet("teamSheet");
                return shown && rowCount(shown) == m_options.contacts && !test::visibleItems(shown, QStringLiteral("teamContactRow")).isEmpty();
            },
            phaseTimeoutMs));
        QQuickItem* shown = sheet("teamSheet");
        if (!shown)
            return;
        tapRows("membership buttons tapped (saved)", shown, "teamContactRow", "memberButton", "isMember");
        typeSearch("team search typed, each key until its rows are in", test::findItem(shown, QStringLiteral("teamSearchField")),
                   QStringLiteral("hana berg"), [this](const QString& text) { return contactMatches(m_workspace, text); }, "teamSheet");
        closeSheet("team sheet Done", "teamSheet", "teamDoneButton", before);
    }

    // The task sheet of the Tasks tab, its assignee picker opened over every contact and a name
    // typed into its search.
    void assigneePicker()
    {
        report(measure(
            "task sheet opened", [&] { click(test::visibleItem(m_view.get(), QStringLiteral("addTaskButton"))); },
            [&] { return !test::visibleItems(m_window.contentItem(), QStringLiteral("personField")).isEmpty(); }, phaseTimeoutMs));
        QQuickItem* picker = test::visibleItem(m_window.contentItem(), QStringLiteral("personField"));
        if (!picker)
            return;
        // The project has no team: the matching contacts under one header, and the row that
        // creates a contact of the typed name unless one has it.
        const auto pickerRows = [this](const QString& text) {
            const int matches = contactMatches(m_workspace, text);
            const bool named = std::any_of(m_workspace.contacts.begin(), m_workspace.contacts.end(),
                                           [&](const StoredContact& contact) { return contact.name.compare(text.trimmed(), Qt::CaseInsensitive) == 0; });
            const int create = text.trimmed().isEmpty() || named ? 0 : 1;
            return matches + create + (matches > 0 ? 1 : 0) + (matches == 0 && create == 0 ? 1 : 0);
        };
        const auto shownRows = [picker] {
            auto* model = picker->property("viewModel").value<QObject*>();
            auto* rows = model ? model->property("rows").value<QAbstractItemModel*>() : nullptr;
            return rows ? rows->rowCount() : -1;
        };
        report(measure(
            "assignee picker opened", [&] { click(picker); },
            [&] {
                return !test::visibleItems(m_window.contentItem(), QStringLiteral("assigneeRow_contact")).isEmpty()
                       && shownRows() == pickerRows(QString());
            },
            phaseTimeoutMs));
        QList<Phase> keys;
        const QString text = QStringLiteral("hana");
        for (qsizetype length = 1; length <= text.size(); ++length) {
            const int count = pickerRows(text.left(length));
            keys.append(measure(
                "key", [&] { QTest::keyClick(&m_window, text.at(length - 1).toLatin1()); }, [&] { return shownRows() == count; },
                phaseTimeoutMs));
        }
        reportAll("assignee search typed, each key until its rows are in", keys);
        QTest::keyClick(&m_window, Qt::Key_Escape);
        runFor(200);
        QTest::keyClick(&m_window, Qt::Key_Escape);
        runUntil([&] { return test::visibleItems(m_window.contentItem(), QStringLiteral("personField")).isEmpty(); }, phaseTimeoutMs);
    }

    // The first open item of the Tasks tab completed by a click on its row, until it has left the
    // tab and is stored (the Decisions tab read before: its rows follow the save too).
    void completeTask()
    {
        DataContext& context = DataController::shared().mainContext();
        auto* model = m_view ? m_view->property("viewModel").value<QObject*>() : nullptr;
        auto* tasks = model ? model->property("meetingTaskRows").value<QAbstractItemModel*>() : nullptr;
        QQuickItem* row = test::visibleItem(m_view.get(), QStringLiteral("meetingTaskRow"));
        QQuickItem* button = row ? test::findItem(row, QStringLiteral("completionButton")) : nullptr;
        if (!tasks || !button) {
            std::printf("no task to complete\n");
            return;
        }
        const int before = tasks->rowCount();
        report(measure(
            "a meeting's task completed on the Tasks tab", [&] { click(button); },
            [&] { return tasks->rowCount() == before - 1 && !context.hasChanges() && !context.isSavingInBackground(); },
            phaseTimeoutMs));
    }

    void openTab(const char* name, const char* tabName, const char* rowName)
    {
        report(measure(
            name, [&] { click(test::visibleItem(m_view.get(), QString::fromLatin1(tabName))); },
            [&] { return !m_view || !test::visibleItems(m_view.get(), QString::fromLatin1(rowName)).isEmpty(); }, phaseTimeoutMs));
        if (m_view)
            std::printf("%s: %lld rows made\n", name,
                        static_cast<long long>(test::findItems(m_view.get(), QString::fromLatin1(rowName)).size()));
    }

    const Workspace& m_workspace;
    const Options& m_options;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_view;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "0";
        if (std::strcmp(argument, "--quick") == 0) {
            options = {1000, 1000, 2000, 4};
        } else if (std::strcmp(argument, "--meetings") == 0) {
            options.meetings = std::atoi(value);
            ++i;
        } else if (std::strcmp(argument, "--contacts") == 0) {
            options.contacts = std::atoi(value);
            ++i;
        } else if (std::strcmp(argument, "--project-meetings") == 0) {
            options.projectMeetings = std::atoi(value);
            ++i;
        } else if (std::strcmp(argument, "--taps") == 0) {
            options.taps = std::atoi(value);
            ++i;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    test::prepareEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
    const Options options = parse(argc, argv);
    Log::setSink([](const QString&) {});

    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.sqlite")));
    defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
    UserDefaults::setStandardForTesting(&defaults);
    // The workspace reaches these shared services (its overview cards, compose and chat sheets).
    MLXService::shared();
    MacProjectIntelligenceService::shared();
    MacPDFIndexService::shared();
    MacDeltaDigestService::shared();
    MultiSourceDraftService::shared();

    const QString path = folder.filePath(QStringLiteral("Mosswick.store"));
    Workspace workspace;
    {
        const auto started = Clock::now();
        DataController controller(path, applicationStoreSchema(), defaults);
        workspace = buildStore(controller.mainContext(), options);
        std::printf("store of %d meetings and %d contacts, a project of %d meetings besides, built in %.1f s\n", options.meetings,
                    options.contacts, options.projectMeetings, std::chrono::duration<double>(Clock::now() - started).count());
    }
    {
        DataController controller(path, applicationStoreSchema(), defaults);
        DataController::setSharedForTesting(&controller);
        std::printf("resident memory with the store open: %.1f MB\n", megabytes(residentMemory()));
        Road(workspace, options).run();
        DataController::setSharedForTesting(nullptr);
    }
    UserDefaults::setStandardForTesting(nullptr);
    return 0;
}
