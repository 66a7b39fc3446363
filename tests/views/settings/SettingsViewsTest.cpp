// The settings window's view models over real parts: the settings keys and their defaults (read
// back through every tab), the tab list, the General tab's reminders, calendar files, address
// cards and reminders folder, the AI tab's models folder moves and response length, the
// Analysis tab's bands and reset, the Speech tab's captions, the Advanced tab with the erase and
// duplicates sheets over a real store, the personas and their editor, the voice enrollment
// through the test sound server, and the About tab's card and the reason of a refused download.
#include "LocalHttpServer.h"
#include "OpenRouterTestSupport.h"
#include "views/ViewTestSupport.h"
#include "ScriptedRuntime.h"
#include "StoreFixture.h"
#include "support/AsyncTestSupport.h"
#include "support/FullStore.h"

#include "ai/HubDownloader.h"
#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageLocation.h"
#include "ai/ModelStorageService.h"
#include "audio/UserVoiceProfile.h"
#include "audio/VoiceEnrollmentRecorder.h"
#include "audio/VoxwellService.h"
#include "integrations/CalendarService.h"
#include "integrations/MacRemindersService.h"
#include "integrations/NotificationService.h"
#include "integrations/UpdateService.h"
#include "integrations/detection/MacCalendarAutoRecordService.h"
#include "integrations/detection/MacConferencingDetectionService.h"
#include "models/CustomPersona.h"
#include "models/Meeting.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "platform/UserNotificationCenter.h"
#include "views/settings/AISettingsTabModel.h"
#include "views/settings/AboutSettingsTabModel.h"
#include "views/settings/AdvancedSettingsTabModel.h"
#include "views/settings/AnalysisSettingsTabModel.h"
#include "views/settings/CalendarDuplicatesSheetModel.h"
#include "views/settings/EraseEverythingSheetModel.h"
#include "views/settings/GeneralSettingsTabModel.h"
#include "views/settings/MacPersonaEditorModel.h"
#include "views/settings/MacPersonasSettingsTabModel.h"
#include "views/settings/MacSettingsViewModel.h"
#include "views/settings/SettingsKeys.h"
#include "views/settings/SourceListModel.h"
#include "views/settings/SpeechSettingsTabModel.h"
#include "views/settings/VoiceEnrollmentModel.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"

#include <QDBusConnection>
#include <QQmlExtensionPlugin>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <atomic>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// Drives the settings tabs' view models directly: a test builds its services over fresh settings
// or a temporary store, calls a setter or an action, then compares what the model shows with what
// was stored. Only the refused-download test loads QML. Asynchronous work is either awaited with
// QCoro::waitFor or polled with waitUntil or qWaitFor, because some results arrive after the call
// returns. Several tests touch state that belongs to the whole process (the standard settings, the
// shared calendar and update services, PATH, files in the standard folders), so what they change
// must be put back or cleared before the next test runs.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_SettingsPlugin)

using namespace tanvo;
using namespace tanvo::test;
using namespace std::chrono_literals;

namespace {

// The LL suffix makes the product 64 bits wide from the first factor on. The tests multiply it
// further: 16 * gib is 17,179,869,184, which a 32-bit int cannot hold.
constexpr qint64 gib = 1024LL * 1024 * 1024;

// The assertion inside leaves this helper and not the calling test, so after a failed open the
// test is marked failed but goes on without the file. The file is closed when the helper returns,
// so its content can be read by path right away.
void writeFile(const QString& path, const QByteArray& content)
{
    // The missing parent folders are made first, since QFile creates a file but no folders. The
    // result is not looked at here: a folder that could not be made shows up as the failed open
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // WriteOnly truncates, so writing to a path a second time replaces the whole content. The test
    // that mends an oversized calendar file depends on it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Builds a calendar of one event with CRLF line ends. The order of its lines matters: SUMMARY is
// the ninth, after four calendar lines, BEGIN:VEVENT, UID, DTSTART and DTEND, and the skipped-line
// test expects exactly that number in its notice. Adding a line above SUMMARY changes that
// expectation.
QByteArray calendarFile(const QString& name)
{
    // The name is put in unescaped, so pass plain words: a line break in it would start a new
    // property line.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:" + name.toUtf8()
           + "\r\nBEGIN:VEVENT\r\nUID:one\r\nDTSTART:20300101T100000Z\r\nDTEND:20300101T110000Z\r\nSUMMARY:Sync\r\nEND:VEVENT\r\n"
             "END:VCALENDAR\r\n";
}

// The standard settings emptied (then given `preset`) before the services below read them.
struct ClearedDefaults {
    // This is a base class and not a member, because a base is constructed before the members of
    // the class derived from it. The settings are therefore emptied and preset before any service
    // of GeneralFixture is built.
    explicit ClearedDefaults(const QVariantMap& preset)
    {
        // Clearing comes before the presets, or the presets would be wiped with the rest. Without
        // the clearing, values another test left in the process-wide settings would be read here.
        UserDefaults::standard().clear();
        for (auto it = preset.begin(); it != preset.end(); ++it)
            UserDefaults::standard().setValue(it.key(), it.value());
    }
};

// The General tab's services over the standard settings (the calendar and reminders stores read
// their folders from there), each a fresh instance of its own; the shared calendar service (which
// the auto-record poll asks) is this one while the fixture lives.
struct GeneralFixture : ClearedDefaults {
    // Members are constructed from top to bottom and destroyed from bottom to top. The settings
    // and the notification centre stand above the services that are handed them, so they exist
    // first and go last; keep that order when adding a service.
    UserDefaults& defaults = UserDefaults::standard();
    UserNotificationCenter center{defaults, QDBusConnection::sessionBus()};
    NotificationService notifications{defaults, &center};
    CalendarService calendar{defaults};
    // The reminders service is handed a temporary folder of its own, so lists kept by one test are
    // not found by the next.
    MacRemindersService reminders{defaults, makeTemporaryFolder(QStringLiteral("reminders"))};
    MacCalendarAutoRecordService autoRecord{defaults, center};
    // The five callbacks stand in for the desktop: no running applications, no window list at all
    // (an empty optional, which differs from an empty list), no audio processes, and false twice.
    // What happens to run on the test machine therefore does not reach the detection.
    MacConferencingDetectionService conferencing{defaults, center, MacConferencingDetectionService::Platform{
                                                                       [] { return std::vector<RunningApplication>{}; },
                                                                       [] { return std::optional<std::vector<WindowInfo>>(); },
                                                                       [] { return std::vector<AudioProcess>{}; },
                                                                       [] { return false; },
                                                                       [] { return false; }},
                                                 nullptr};

    // Smart Prep is stored as off before the services are constructed. The reminders test later
    // checks that showing the tab still finds it off, while the auto-record switches are changed.
    GeneralFixture() : ClearedDefaults({{QStringLiteral("macCalendarProactivePrepEnabled"), false}})
    {
        // The constructor's body runs after every member is built, so the calendar service is
        // complete by the time other code can reach it through the shared pointer.
        CalendarService::setSharedForTesting(&calendar);
    }
    // The body of a destructor runs before the members are destroyed, so all services are still
    // alive during these steps. The order is: stop the poll, let pending events run, withdraw the
    // shared calendar pointer, and empty the settings last.
    ~GeneralFixture()
    {
        autoRecord.stop();
        // qWait runs the event loop for 20 ms, so work already queued by the services is delivered
        // while they still exist, and while the shared calendar is still this one.
        QTest::qWait(20);
        // Left in place, the shared pointer would outlive the calendar member it points to.
        CalendarService::setSharedForTesting(nullptr);
        defaults.clear();
    }
    // Hands out plain pointers to the members, without ownership. A tab model built from them has
    // to be declared after the fixture, so that it is destroyed first.
    GeneralSettingsTabModel::Services services()
    {
        return {&notifications, &calendar, &reminders, &autoRecord, &conferencing};
    }
};

}  // namespace

// --- Keys and defaults ----------------------------------------------------------------------------

TEST(SettingsKeys, EveryDefaultReadsBackAndNothingIsWritten)
{
    StoreFixture store;
    UserDefaults& defaults = store.defaults;
    defaults.remove(QString::fromLatin1(DataController::syncEnabledKey));
    struct Expected {
        const char* key;
        QVariant value;
    };
    // One row for each settings key with the value it must read as while nothing is stored. The
    // rows keep a default in one place for the whole test: the direct reads below go through them,
    // and the same names are used again at the end to show that reading wrote nothing.
    const Expected expected[] = {
        {"useDarkMode", false}, {"userName", QString()}, {"notificationsEnabled", false}, {"meetingReminderMinutes", qint64(15)},
        {"macMenuBarExtraEnabled", true}, {"macAutoEndMeetingsAtScheduledEnd", false}, {"macKeepRunningInBackground", true},
        {"selectedModelID", QString()}, {"maxGenerationTokens", qint64(1024)}, {"analysisDepth", QStringLiteral("standard")},
        {"analysisTone", QStringLiteral("professional")}, {"analysisExtractActionItems", true}, {"analysisExtractDecisions", true},
        {"analysisExtractDeadlines", true}, {"analysisExtractKeyTopics", true}, {"analysisExtractAssignees", true},
        {"analysisExtractInsights", true}, {"analysisExtractRisks", true}, {"analysisInferImplicitTasks", true},
        {"analysisBulletDensity", 0.5}, {"analysisCustomInstructions", QString()}, {"analysisAutoAnalyzeRecordings", false},
        {"diarizationModel", QStringLiteral("channel_plus_sortformer")}, {"aecEnabled", true},
        {"systemAudioCapturePipeline", QStringLiteral("tarvel_style")}, {"micGain", 4.0}, {"micBleedSuppression", true},
        {"liveTranscriptionEngine", QStringLiteral("parakeet")}, {"macScreenRecordingPermissionRequested", false},
        {"hasRequestedSystemAudioOnlyPermission", false},
    };
    // Compares the table with the full list of keys, so a newly added key without a row fails
    // here. The loop alone would not notice it, because it visits only the keys the table names.
    ASSERT_EQ(SettingsKeys::all().size(), qsizetype(std::size(expected)));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(SettingsKeys::read(defaults, QString::fromLatin1(e.key)), e.value);
    }

    // The tabs read the same defaults and write nothing by being made and read.
    GeneralFixture general;
    // The tab reads the settings of the store fixture, while the services it is handed were built
    // over the standard settings.
    GeneralSettingsTabModel generalTab(defaults, general.services());
    EXPECT_FALSE(generalTab.useDarkMode());
    EXPECT_EQ(generalTab.meetingReminderMinutes(), 15);
    EXPECT_TRUE(generalTab.menuBarExtraEnabled());
    EXPECT_TRUE(generalTab.keepRunningInBackground());
    // An index into the list of lead times, counted from zero: the default of 15 minutes is the
    // third choice. The reminders test uses the same list, where index 4 is 60 minutes.
    EXPECT_EQ(generalTab.reminderIndex(), 2);
    CloudFixture cloud;
    OpenRouterService& openRouter = cloud.start(QString());
    // The memory size is handed in as 16 GiB to both the model service and the AI tab, instead of
    // being measured, so the two agree with each other.
    MLXService mlx(defaults, openRouter, std::make_shared<ScriptedRuntime>(), MLXService::Options{16 * gib});
    ModelStorageService storage(defaults);
    ModelStorageLocation location(defaults);
    AISettingsTabModel aiTab({&mlx, &openRouter, &storage, &location, &defaults}, 16 * gib);
    EXPECT_EQ(aiTab.maxGenerationTokens(), 1024);
    EXPECT_EQ(aiTab.tokensText(), QStringLiteral("1,024"));
    EXPECT_DOUBLE_EQ(aiTab.sliderValue(), 1024);
    EXPECT_EQ(aiTab.activeModelIcon(), QStringLiteral("cpu"));
    EXPECT_FALSE(aiTab.hasActiveModel());
    EXPECT_EQ(aiTab.activeModelDetail(), QStringLiteral("Pick a model below to get started"));
    AnalysisSettingsTabModel analysisTab(defaults);
    EXPECT_EQ(analysisTab.depthRaw(), QStringLiteral("standard"));
    EXPECT_EQ(analysisTab.bulletBandText(), QStringLiteral("Balanced"));
    EXPECT_EQ(analysisTab.characterCountText(), QStringLiteral("0 chars"));
    VoxwellService voxwell;
    // The function that finds the sound devices returns an empty result here, so this test needs
    // no sound server.
    SpeechSettingsTabModel speechTab(defaults, voxwell, [] { return CaptureDevices(); });
    EXPECT_DOUBLE_EQ(speechTab.micGain(), 4.0);
    EXPECT_EQ(speechTab.gainText(), QStringLiteral("4.0×"));
    // The indexes are those of the stored defaults in the pickers: "channel_plus_sortformer" is
    // the second diarization choice and "parakeet" the first engine.
    EXPECT_EQ(speechTab.diarizationIndex(), 1);
    EXPECT_EQ(speechTab.engineIndex(), 0);
    // The check comes after all the tabs were built and read, since a default written back by a
    // constructor or a getter would appear only then. One key is left out of it, so the test makes
    // no statement about whether that one is written.
    for (const Expected& e : expected) {
        if (QByteArray(e.key) != "hasRequestedSystemAudioOnlyPermission")
            EXPECT_FALSE(defaults.contains(QString::fromLatin1(e.key))) << e.key << " was written";
    }

    // A stored value of another type reads as the default, as the services read it.
    defaults.setValue(QStringLiteral("analysisExtractRisks"), QStringLiteral("no"));
    EXPECT_TRUE(SettingsKeys::readBool(defaults, QStringLiteral("analysisExtractRisks")));
    // A name outside the list gives an empty result rather than some default, so a caller can tell
    // an unknown key from a known one.
    EXPECT_FALSE(SettingsKeys::find(QStringLiteral("notAKey")));
}

TEST(SettingsWindow, EightTabsInOrder)
{
    using Tab = MacSettingsViewModel::SettingsTab;
    QStringList titles;
    for (Tab tab : MacSettingsViewModel::allTabs())
        titles.append(MacSettingsViewModel::rawValue(tab));
    // The position in this list is the tab's index, and the calls below rely on it: index 5 is
    // OpenRouter and index 6 is Advanced. Moving a tab changes both.
    EXPECT_EQ(titles, (QStringList{"General", "AI Models", "Analysis", "Personas", "Speech", "OpenRouter", "Advanced", "About"}));
    EXPECT_EQ(MacSettingsViewModel::fromRawValue(QStringLiteral("AI Models")), Tab::ai);
    // The lookup by name is exact. A missing last letter finds nothing, and neither does a
    // lower-case first letter.
    EXPECT_FALSE(MacSettingsViewModel::fromRawValue(QStringLiteral("AI Model")));
    EXPECT_FALSE(MacSettingsViewModel::fromRawValue(QStringLiteral("general")));
    MacSettingsViewModel window;
    EXPECT_EQ(window.selectedTab(), Tab::general);
    QSignalSpy changed(&window, &MacSettingsViewModel::selectedTabChanged);
    // Three calls, one signal: going from 0 to 5 is a change, choosing 5 again is none, and 9 lies
    // outside the eight tabs (0 to 7), so it is ignored and OpenRouter stays selected.
    window.setSelectedTabIndex(5);
    window.setSelectedTabIndex(5);
    window.setSelectedTabIndex(9);
    EXPECT_EQ(window.selectedTab(), Tab::openrouter);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(window.tabs()[6].toMap().value(QStringLiteral("symbol")).toString(), QStringLiteral("wrench.and.screwdriver"));
}

// --- General ---------------------------------------------------------------------------------------

TEST(GeneralSettings, NotificationStatusRows)
{
    using Row = GeneralSettingsTabModel::NotificationRow;
    struct Case {
        int status;
        bool alertsOff;
        bool soundsOff;
        const char* label;
        const char* symbol;
        const char* tone;
        bool button;
    };
    // The rows with several flag combinations carry the rules. A permission not yet asked for
    // shows the button only when alerts and sounds are both off. An authorized one reports missing
    // alerts before missing sounds, so with both off it shows the bell symbol and not the speaker.
    // Status 9 is none of the named ones and gives the "Unknown" row without a button.
    const Case cases[] = {
        {UserNotificationCenter::notDetermined, true, true, "Not Requested", "bell.badge", "secondary", true},
        {UserNotificationCenter::notDetermined, false, false, "Not Requested", "bell.badge", "secondary", false},
        {UserNotificationCenter::denied, false, false, "Denied", "exclamationmark.triangle.fill", "orange", true},
        {UserNotificationCenter::authorized, true, true, "Authorized", "bell.slash.fill", "orange", true},
        {UserNotificationCenter::authorized, true, false, "Authorized", "bell.slash.fill", "orange", true},
        {UserNotificationCenter::authorized, false, true, "Authorized", "speaker.slash.fill", "orange", true},
        {UserNotificationCenter::authorized, false, false, "Authorized", "checkmark.seal.fill", "green", false},
        {UserNotificationCenter::provisional, false, false, "Provisional", "speaker.slash.fill", "orange", true},
        {9, false, false, "Unknown", "questionmark.circle", "secondary", false},
    };
    for (const Case& c : cases) {
        // The two flags are part of the trace because "Authorized" appears in four rows; the label
        // alone would not tell which one failed.
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.alertsOff) + std::to_string(c.soundsOff));
        const Row row = GeneralSettingsTabModel::notificationRowFor(c.status, c.alertsOff, c.soundsOff);
        EXPECT_EQ(row.label, QString::fromLatin1(c.label));
        EXPECT_EQ(row.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(row.tone, QString::fromLatin1(c.tone));
        EXPECT_EQ(row.showsOpenSettings, c.button);
    }
    // With both switched off the row still has a single symbol, so it is the message that has to
    // mention banners and sounds together.
    EXPECT_TRUE(GeneralSettingsTabModel::notificationRowFor(UserNotificationCenter::authorized, true, true)
                    .message.contains(QStringLiteral("banners and sounds cannot appear")));
}

// "Open Notification Settings" starts the desktop's notification settings program, or says which
// programs are missing instead of doing nothing.
TEST(GeneralSettings, OpeningTheNotificationSettingsSaysWhichProgramIsMissing)
{
    GeneralFixture fixture;
    GeneralSettingsTabModel tab(fixture.defaults, fixture.services());
    const QString programs = makeTemporaryFolder(QStringLiteral("bin"));
    // A copy of the old value, taken before PATH is replaced. PATH then holds nothing but an empty
    // folder, so neither settings program can be found, whatever desktop the machine has.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", programs.toUtf8());
    // The guard puts PATH back on every way out, also when an ASSERT ends the test early. Later
    // tests in the same process would otherwise look for programs in the temporary folder.
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    QSignalSpy problems(&tab, &GeneralSettingsTabModel::notificationSettingsProblemChanged);
    // With both programs missing, the message has to name both, since either one would do. The
    // text is set once, hence the single signal.
    tab.openNotificationSettings();
    EXPECT_TRUE(tab.notificationSettingsProblem().contains(QStringLiteral("gnome-control-center")));
    EXPECT_TRUE(tab.notificationSettingsProblem().contains(QStringLiteral("systemsettings")));
    EXPECT_EQ(problems.count(), 1);

    const QString started = programs + QStringLiteral("/started");
    writeFile(programs + QStringLiteral("/systemsettings"), "#!/bin/sh\necho \"$@\" > '" + started.toUtf8() + "'\n");
    // A file written by writeFile is not executable, and without the owner's execute right it
    // could not be started as a program.
    QFile::setPermissions(programs + QStringLiteral("/systemsettings"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only one of the two programs exists now. That is enough to start it, and the earlier message
    // is taken away.
    tab.openNotificationSettings();
    EXPECT_TRUE(tab.notificationSettingsProblem().isEmpty());
    // The program runs in a process of its own, so its output comes later. The size is what is
    // awaited, because the shell creates the file empty on redirection before echo fills it;
    // waiting for mere existence could read nothing.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(started).size() > 0; }));
    QFile file(started);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), QByteArray("kcm_notifications"));
}

TEST(GeneralSettings, RemindersLeadTimeMenuBarAndAutoRecord)
{
    StoreFixture store;
    GeneralFixture fixture;
    fixture.notifications.setModelContext(&store.context());
    GeneralSettingsTabModel tab(fixture.defaults, fixture.services());
    EXPECT_EQ(tab.keepRunningHelp(), QStringLiteral("When on, closing the window keeps Tanvo alive in the tray."));
    // The help text follows the tray switch: without a tray icon there is no way back to a closed
    // window, so the text asks for that switch first.
    tab.setMenuBarExtraEnabled(false);
    EXPECT_EQ(tab.keepRunningHelp(),
              QStringLiteral("Turn on “Show in tray” first so you can re-open Tanvo after it goes to the tray."));

    // Picking the lead time already in force reacts to nothing; another one records the choice.
    tab.chooseReminderOption(2);
    EXPECT_FALSE(fixture.defaults.contains(QStringLiteral("meetingReminderMinutesWasSet")));
    tab.chooseReminderOption(4);
    EXPECT_EQ(fixture.defaults.optionalInteger(QStringLiteral("meetingReminderMinutes")), 60);
    EXPECT_EQ(fixture.defaults.optionalBool(QStringLiteral("meetingReminderMinutesWasSet")), true);

    // Turning reminders on asks for the permission (granted here) and keeps them on.
    QSignalSpy switched(&tab, &GeneralSettingsTabModel::notificationsEnabledChanged);
    // The setting is stored first and the model told afterwards, so the handler finds the new
    // value in place while it asks for the permission. A refusal would have to take back a value
    // already stored.
    fixture.defaults.setValue(QStringLiteral("notificationsEnabled"), true);
    QCoro::waitFor(tab.notificationsSwitched(true));
    EXPECT_TRUE(tab.notificationsEnabled());
    EXPECT_EQ(fixture.notifications.authorizationStatus(), UserNotificationCenter::authorized);
    EXPECT_EQ(tab.notificationStatusLabel(), QStringLiteral("Authorized"));
    // At least one signal is expected and not an exact number, as both the stored setting and the
    // answer to the permission may announce a change.
    EXPECT_GE(switched.count(), 1);

    // Showing the tab switches calendar-driven auto-recording off and leaves Smart Prep alone.
    fixture.autoRecord.setIsEnabled(true);
    fixture.autoRecord.setAutoStartOnBegin(true);
    QCoro::waitFor(tab.appear());
    EXPECT_FALSE(fixture.autoRecord.isEnabled());
    EXPECT_FALSE(fixture.autoRecord.autoStartOnBegin());
    EXPECT_FALSE(tab.proactivePrepEnabled());
    EXPECT_EQ(fixture.defaults.optionalBool(QStringLiteral("macCalendarAutoRecordEnabled")), false);
    EXPECT_EQ(fixture.defaults.optionalBool(QStringLiteral("macCalendarProactivePrepEnabled")), false);
    // The current value is read and then inverted, so the check holds whichever way the setting
    // starts.
    const bool prompting = tab.conferencingPromptEnabled();
    tab.setConferencingPromptEnabled(!prompting);
    EXPECT_EQ(fixture.defaults.optionalBool(QStringLiteral("conferencingAutoDetectEnabled")), !prompting);
}

TEST(GeneralSettings, CalendarFilesContactCardsAndTheRemindersFolder)
{
    GeneralFixture fixture;
    GeneralSettingsTabModel tab(fixture.defaults, fixture.services());
    EXPECT_FALSE(tab.hasCalendarAccess());
    EXPECT_EQ(tab.calendarMessage(), QStringLiteral("Add a calendar file or folder to choose a source calendar."));

    const QString folder = makeTemporaryFolder(QStringLiteral("calendars"));
    writeFile(folder + QStringLiteral("/work.ics"), calendarFile(QStringLiteral("Work")));
    writeFile(folder + QStringLiteral("/home.ics"), calendarFile(QStringLiteral("Home")));
    // A folder and one of its files, given twice: each is listed once.
    EXPECT_TRUE(tab.calendarSources()->add({QUrl::fromLocalFile(folder), folder + QStringLiteral("/../") + QFileInfo(folder).fileName()}));
    EXPECT_EQ(tab.calendarSources()->count(), 1);
    EXPECT_EQ(fixture.defaults.stringListValue(QStringLiteral("calendarICSSources")), QStringList{QDir::cleanPath(folder)});
    EXPECT_TRUE(tab.hasCalendarAccess());
    EXPECT_EQ(tab.calendarMessage(), QString());
    QStringList titles;
    for (const QVariant& option : tab.calendarOptions())
        titles.append(option.toMap().value(QStringLiteral("text")).toString());
    // "All calendars" always leads the list in these tests, and the calendars follow by title:
    // Home stands before Work although work.ics was written first. The index chosen below depends
    // on this order.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("All calendars"), QStringLiteral("Home"), QStringLiteral("Work")}));
    EXPECT_EQ(tab.calendarIndex(), 0);
    // Index 2 is Work, and its identifier is the path of its file. Index 0 means no particular
    // calendar, which is kept by removing the setting and not by storing some value for "all".
    tab.chooseCalendar(2);
    EXPECT_EQ(fixture.defaults.optionalString(QStringLiteral("calendarSelectedSourceCalendarID")), folder + QStringLiteral("/work.ics"));
    EXPECT_EQ(tab.calendarIndex(), 2);
    tab.chooseCalendar(0);
    EXPECT_FALSE(fixture.defaults.contains(QStringLiteral("calendarSelectedSourceCalendarID")));

    // A missing file is listed as such; removing every source takes the access away again.
    EXPECT_TRUE(tab.calendarSources()->add({QStringLiteral("/nowhere/at-all.ics")}));
    const QModelIndex missing = tab.calendarSources()->index(1);
    EXPECT_FALSE(tab.calendarSources()->data(missing, SourceListModel::isReadableRole).toBool());
    EXPECT_EQ(tab.calendarSources()->data(missing, SourceListModel::detailRole).toString(), QStringLiteral("Not found: /nowhere/at-all.ics"));
    // Removed from the end: taking row 0 away first would move the missing file up to row 0, and
    // index 1 would then name nothing.
    tab.calendarSources()->remove(1);
    tab.calendarSources()->remove(0);
    // With the last source gone the setting itself disappears, instead of staying behind as an
    // empty list.
    EXPECT_FALSE(fixture.defaults.contains(QStringLiteral("calendarICSSources")));
    EXPECT_FALSE(tab.hasCalendarAccess());
    EXPECT_TRUE(tab.calendarOptions().isEmpty());

    // Address cards go to their own setting.
    EXPECT_TRUE(tab.contactSources()->add({QUrl::fromLocalFile(folder + QStringLiteral("/people.vcf"))}));
    EXPECT_EQ(fixture.defaults.stringListValue(QStringLiteral("contactsVCardSources")), QStringList{folder + QStringLiteral("/people.vcf")});
    EXPECT_FALSE(tab.contactSources()->add({QUrl(QStringLiteral("https://example.com/people.vcf"))})) << "only local files";

    // The reminders folder: a writable folder gives access and its lists.
    const QString remindersFolder = makeTemporaryFolder(QStringLiteral("lists"));
    // The list holds no reminder yet. Its name and its file are enough for it to be offered.
    writeFile(remindersFolder + QStringLiteral("/Errands.ics"), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Errands\r\nEND:VCALENDAR\r\n");
    tab.chooseRemindersFolder(QUrl::fromLocalFile(remindersFolder));
    EXPECT_EQ(tab.remindersFolder(), remindersFolder);
    EXPECT_EQ(fixture.defaults.optionalString(QStringLiteral("macRemindersFolderPath")), remindersFolder);
    EXPECT_TRUE(tab.hasRemindersAccess());
    EXPECT_EQ(tab.remindersTitle(), QStringLiteral("Reminders access granted"));
    // One leading choice for no preferred list, plus Errands. The size is asserted because index 1
    // is used next; index 0 afterwards clears the preference again.
    ASSERT_EQ(tab.reminderListOptions().size(), 2);
    tab.chooseReminderList(1);
    EXPECT_EQ(fixture.reminders.preferredListID(), remindersFolder + QStringLiteral("/Errands.ics"));
    tab.chooseReminderList(0);
    EXPECT_FALSE(fixture.reminders.preferredListID());
}

TEST(GeneralSettings, TheCalendarSectionSaysWhatACalendarFileLeftOut)
{
    // A file with a description of 2 MB on one line: its events are listed, and the section
    // names the line that was skipped.
    GeneralFixture fixture;
    GeneralSettingsTabModel tab(fixture.defaults, fixture.services());
    QSignalSpy changed(&tab, &GeneralSettingsTabModel::calendarsChanged);
    const QString folder = makeTemporaryFolder(QStringLiteral("calendars"));
    QByteArray file = calendarFile(QStringLiteral("Work"));
    file.insert(file.indexOf("SUMMARY:"), "DESCRIPTION:" + QByteArray(2 << 20, 'x') + "\r\n");
    writeFile(folder + QStringLiteral("/work.ics"), file);
    EXPECT_TRUE(tab.calendarReadNotice().isEmpty());
    EXPECT_TRUE(tab.calendarSources()->add({QUrl::fromLocalFile(folder)}));
    // "All calendars" and "Work": the calendar is still offered, so the oversized line cost that
    // line and not the file.
    ASSERT_EQ(tab.calendarOptions().size(), 2);
    const QString notice = QStringLiteral("work.ics: a line longer than 1 MB was skipped (DESCRIPTION at line 9).");
    // The notice is polled, as it may be filled in after the source was added. When the wait runs
    // out, the text that was there instead is printed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab.calendarReadNotice() == notice; })) << tab.calendarReadNotice().toStdString();
    EXPECT_GT(changed.count(), 0);

    // Mended, the file is read whole and the line goes.
    writeFile(folder + QStringLiteral("/work.ics"), calendarFile(QStringLiteral("Work")));
    fixture.calendar.eventStore().reset();
    tab.calendarSources()->add({QUrl::fromLocalFile(folder + QStringLiteral("/work.ics"))});
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab.calendarReadNotice().isEmpty(); })) << tab.calendarReadNotice().toStdString();
}

TEST(GeneralSettings, TheCalendarSectionNamesAFileThatGivesNoEvents)
{
    // A file picked as a calendar that holds none is listed, and the section says why it shows
    // nothing.
    GeneralFixture fixture;
    GeneralSettingsTabModel tab(fixture.defaults, fixture.services());
    const QString folder = makeTemporaryFolder(QStringLiteral("calendars"));
    // The name ends in .ics but the content is plain text. The source is accepted all the same:
    // what is wrong with the content is reported in the notice and does not make adding fail.
    writeFile(folder + QStringLiteral("/notes.ics"), "Agenda for Monday: budget, hiring.\n");
    EXPECT_TRUE(tab.calendarSources()->add({QUrl::fromLocalFile(folder + QStringLiteral("/notes.ics"))}));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return tab.calendarReadNotice()
               == QStringLiteral("notes.ics: holds no calendar data (no BEGIN:VCALENDAR or BEGIN:VEVENT), so it gives no events.");
    })) << tab.calendarReadNotice().toStdString();
}

TEST(GeneralSettings, TheCalendarSectionNamesAChosenFileThatIsGoneOrNoRegularFile)
{
    // A chosen file moved away, alone and beside a good one, and a folder's link to a named pipe:
    // each is named where the section says what a calendar left out.
    GeneralFixture fixture;
    GeneralSettingsTabModel tab(fixture.defaults, fixture.services());
    const QString folder = makeTemporaryFolder(QStringLiteral("calendars"));
    const QString gone = folder + QStringLiteral("/gone.ics");
    // The file has to exist while it is chosen and is removed afterwards, which makes it a source
    // that went missing later. The notice is compared without waiting, so the missing file must be
    // known as soon as the text is asked for.
    writeFile(gone, calendarFile(QStringLiteral("Gone")));
    EXPECT_TRUE(tab.calendarSources()->add({QUrl::fromLocalFile(gone)}));
    QFile::remove(gone);
    const QString goneNotice = QStringLiteral("Couldn't read ") + gone + QStringLiteral(": it does not exist, so none of its events can be shown.");
    EXPECT_EQ(tab.calendarReadNotice(), goneNotice);

    const QString pipe = folder + QStringLiteral("/pipe");
    // Nothing ever writes to this pipe. Opening a pipe for reading normally blocks until a writer
    // comes, so a reader that opened the file before looking at its type would hang here instead
    // of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString more = makeTemporaryFolder(QStringLiteral("more-calendars"));
    // The link gives the pipe a name ending in .ics inside the folder. The notice uses the link's
    // name, "shared.ics", which is the one the user sees there, and not the name of its target.
    ASSERT_EQ(::symlink(QFile::encodeName(pipe).constData(), QFile::encodeName(more + QStringLiteral("/shared.ics")).constData()), 0);
    writeFile(more + QStringLiteral("/work.ics"), calendarFile(QStringLiteral("Work")));
    EXPECT_TRUE(tab.calendarSources()->add({QUrl::fromLocalFile(more)}));
    // "All calendars" and "Work" again: neither the missing file nor the pipe adds a choice, and
    // neither of them keeps the good file beside it from being listed.
    ASSERT_EQ(tab.calendarOptions().size(), 2);
    // One line for each problem, in the order of the sources: the missing file was added first.
    EXPECT_EQ(tab.calendarReadNotice(),
              goneNotice + QStringLiteral("\nCouldn't read shared.ics: it is a named pipe, not a file, so none of its events can be shown."));
}

// --- AI Models -------------------------------------------------------------------------------------

namespace {

// The services of the AI tab over a models folder of their own. They are held by pointer because
// they cannot be built with the fixture: they need the OpenRouter service and settings that
// CloudFixture provides, so start() has to run before any of them is used.
struct AIFixture : CloudFixture {
    QString root = makeTemporaryFolder(QStringLiteral("ai"));
    std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
    std::unique_ptr<MLXService> mlx;
    std::unique_ptr<ModelStorageService> storage;
    std::unique_ptr<ModelStorageLocation> location;

    ModelServices start(qint64 memory = 16 * gib)
    {
        // The folder is stored before the storage and location services are constructed, so they
        // never start out on the default models folder.
        defaults->setValue(ModelStorageLocation::customPathKey, root + QStringLiteral("/Models"));
        CloudFixture::start(QStringLiteral("sk-or-test"));
        mlx = std::make_unique<MLXService>(*defaults, *service, runtime, MLXService::Options{memory});
        storage = std::make_unique<ModelStorageService>(*defaults);
        location = std::make_unique<ModelStorageLocation>(*defaults);
        // The handler uses the storage service through this fixture, so the storage must exist for
        // as long as the location can report a change.
        location->setLayoutChangedHandler([this] { storage->refreshDownloadedModels(); });
        // Plain pointers, still owned by the fixture. A tab model made from them must be destroyed
        // before it.
        return {mlx.get(), service.get(), storage.get(), location.get(), defaults.get()};
    }
    // The location goes first, because its handler calls into the storage. The model service goes
    // last of the three. It was built with the cloud service and the settings of the base class,
    // which are still there, since a base is destroyed after the derived part.
    ~AIFixture()
    {
        location.reset();
        storage.reset();
        mlx.reset();
    }
};

}  // namespace

TEST(AISettings, ResponseLengthFieldSliderAndPresets)
{
    AIFixture fixture;
    AISettingsTabModel tab(fixture.start(), 16 * gib);
    struct Case {
        const char* typed;
        int stored;
    };
    // The cases run in order on the same model. 50 is raised to the minimum of 64 and 200000
    // lowered to the maximum of 131072; a thousands comma is accepted. "lots" is no number and
    // leaves the value alone, so it expects the 2048 of the case before it.
    for (const Case& c : {Case{"50", 64}, Case{"200000", 131072}, Case{"100,000", 100000}, Case{"2048", 2048}, Case{"lots", 2048}}) {
        SCOPED_TRACE(c.typed);
        tab.setTokensText(QString::fromLatin1(c.typed));
        EXPECT_EQ(tab.maxGenerationTokens(), c.stored);
    }
    tab.setTokensText(QStringLiteral("100000"));
    // The slider's range ends at 65536, below what the field accepts. It stands at its end while
    // the stored value stays 100000, and no preset is marked because none has that value.
    EXPECT_DOUBLE_EQ(tab.sliderValue(), 65536);
    for (const QVariant& preset : tab.presets())
        EXPECT_FALSE(preset.toMap().value(QStringLiteral("isSelected")).toBool());
    // The slider delivers fractions and the setting is a whole number, so 1280.4 is stored as
    // 1280.
    tab.setSliderValue(1280.4);
    EXPECT_EQ(tab.maxGenerationTokens(), 1280);
    tab.setMaxGenerationTokens(1536);
    EXPECT_EQ(AISettingsTabModel::formatTokenCount(1536), QStringLiteral("1.5K"));
    // A reset writes 1024 into the settings and does not remove the key, which is why a stored
    // value is found here.
    tab.resetMaxGenerationTokens();
    EXPECT_EQ(fixture.defaults->optionalInteger(QStringLiteral("maxGenerationTokens")), 1024);
    QStringList labels;
    for (const QVariant& preset : tab.presets())
        labels.append(preset.toMap().value(QStringLiteral("label")).toString());
    EXPECT_EQ(labels, (QStringList{"512", "1K", "2K", "4K", "8K", "16K", "32K"}));
    EXPECT_TRUE(tab.presets()[1].toMap().value(QStringLiteral("isSelected")).toBool());
    // Below 1024 the number is shown as it is. Exact multiples lose the decimal (16384 / 1024 is
    // 16, so "16K"); all others get one digit: 1025 / 1024 is about 1.001 and gives "1.0K", 2000 /
    // 1024 is about 1.95 and gives "2.0K". The decimal thus tells a rounded figure from an exact
    // one.
    for (const auto& [count, text] : std::vector<std::pair<qint64, const char*>>{{0, "0"}, {1023, "1023"}, {1024, "1K"}, {1025, "1.0K"},
                                                                                {2000, "2.0K"}, {16384, "16K"}})
        EXPECT_EQ(AISettingsTabModel::formatTokenCount(count), QString::fromLatin1(text));
}

TEST(AISettings, ActiveModelFollowsTheCloudDefaultAndTheLoadedModel)
{
    AIFixture fixture;
    ModelServices services = fixture.start();
    AISettingsTabModel tab(services, 16 * gib);
    // The folder is put where the catalogue's configuration name leads, so the first load finds
    // the model on the disk. The second model loaded below gets no folder, and its load fails.
    makeModelFolder(fixture.root + QStringLiteral("/Models/models/") + catalogueModel(QStringLiteral("qwen3.5-2b-4bit"))->configuration.name);
    // The settings' load records the choice before loading and empties the cloud default.
    fixture.service->setDefaultModelID(QStringLiteral("anthropic/claude"));
    ASSERT_TRUE(QCoro::waitFor(tab.actions()->load(QStringLiteral("qwen3.5-2b-4bit"))));
    EXPECT_EQ(fixture.defaults->optionalString(QStringLiteral("selectedModelID")), QStringLiteral("qwen3.5-2b-4bit"));
    EXPECT_EQ(fixture.service->defaultModelID(), QString());
    EXPECT_EQ(tab.activeModelName(), QStringLiteral("Qwen 3.5 2B (4-bit)"));
    EXPECT_EQ(tab.activeModelIcon(), QStringLiteral("cpu"));
    // A failed load keeps the recorded choice.
    EXPECT_FALSE(QCoro::waitFor(tab.actions()->load(QStringLiteral("gemma4-e4b-4bit"))));
    EXPECT_EQ(fixture.defaults->optionalString(QStringLiteral("selectedModelID")), QStringLiteral("gemma4-e4b-4bit"));

    // An imported cloud default answers instead; one that is not imported does not count.
    fixture.service->setDefaultModelID(QStringLiteral("openai/gpt-4o"));
    EXPECT_EQ(tab.activeModelIcon(), QStringLiteral("cpu"));
    OpenRouterModel gpt;
    gpt.id = QStringLiteral("openai/gpt-4o");
    gpt.name = QStringLiteral("OpenAI: GPT-4o");
    // The fixture's own server is stopped and replaced by one whose model list holds exactly this
    // model.
    fixture.server.stop();
    LocalHttpServer models;
    // The handler refers to gpt by reference and runs when a request arrives, so gpt is declared
    // before the server and outlives it.
    models.get("/api/v1/models", [&](const httplib::Request&, httplib::Response& response) {
        JsonValue body = JsonValue::object();
        body["data"] = JsonValue::array({gpt.toJson()});
        response.set_content(body.dump(), "application/json");
    });
    models.start();
    // The address can be stored only once the server has started. The service reads its base
    // address from the settings, so the next fetch goes to the new server.
    fixture.defaults->setValue(OpenRouterService::baseAddressKey, models.baseAddress());
    // The value that comes back is the failure, if there was one, so false means the list was
    // fetched. The import follows the fetch.
    ASSERT_FALSE(runToEnd(fixture.service->fetchModels()));
    fixture.service->importModels({gpt});
    // The display name leaves out the provider: "OpenAI: GPT-4o" becomes "GPT-4o". From here on
    // the local model is no longer marked as active, though nothing has unloaded it.
    EXPECT_EQ(tab.activeModelName(), QStringLiteral("GPT-4o"));
    EXPECT_EQ(tab.activeModelIcon(), QStringLiteral("cloud.fill"));
    EXPECT_FALSE(tab.models()->value(QStringLiteral("qwen3.5-2b-4bit"), QStringLiteral("isActive")).toBool());
    models.stop();
}

TEST(AISettings, MovingTheModelsFolder)
{
    AIFixture fixture;
    ModelServices services = fixture.start();
    AISettingsTabModel tab(services, 16 * gib);
    const QString old = fixture.root + QStringLiteral("/Models");
    EXPECT_EQ(tab.storageKindText(), QStringLiteral("Custom location"));
    // The folder holds both layouts in which models are stored, nested below "models" and flat as
    // "models--org--two", and a file that belongs to the user and must not be moved.
    makeModelFolder(old + QStringLiteral("/models/org/one"));
    makeModelFolder(old + QStringLiteral("/models--org--two"));
    writeFile(old + QStringLiteral("/notes.txt"), "mine");

    // Into its own subfolder: refused, the folder stays.
    QCoro::waitFor(tab.changeStorageLocation(old + QStringLiteral("/inner")));
    EXPECT_EQ(tab.storagePath(), old);
    EXPECT_EQ(tab.storageErrorMessage(), QStringLiteral("The new models folder can’t be inside the current one, or contain it."));
    tab.dismissStorageError();

    // A folder that cannot be made: the previous folder comes back.
    QCoro::waitFor(tab.changeStorageLocation(QStringLiteral("/proc/tanvo-models")));
    EXPECT_EQ(tab.storagePath(), old);
    EXPECT_EQ(fixture.defaults->optionalString(ModelStorageLocation::customPathKey), old);
    EXPECT_FALSE(tab.storageErrorMessage().isEmpty());
    EXPECT_TRUE(tab.storageStatusMessage().isEmpty());
    tab.dismissStorageError();
    EXPECT_TRUE(tab.storageErrorMessage().isEmpty());

    // While a model loads, the folder cannot change.
    bool release = false;
    fixture.mlx->setModelDownloader([&](LMModel model, auto, CancellationToken) -> QCoro::Task<QString> {
        while (!release)
            co_await QCoro::sleepFor(5ms);
        co_return makeModelFolder(tab.storagePath() + QStringLiteral("/models/") + model.configuration.name);
    });
    tab.actions()->startDownload(QStringLiteral("gemma4-e2b-4bit"));
    // The download starts in the background; the change of folder is tried only once the tab
    // reports that it is busy, otherwise it might be let through.
    ASSERT_TRUE(waitUntil([&] { return !tab.canChangeStorage(); }));
    const QString fresh = fixture.root + QStringLiteral("/Elsewhere");
    QCoro::waitFor(tab.changeStorageLocation(fresh));
    EXPECT_EQ(tab.storagePath(), old);
    // Released only after the refusal was checked. The wait that follows lets the download finish,
    // because the same change of folder is made again next and has to succeed then.
    release = true;
    ASSERT_TRUE(waitUntil([&] { return tab.canChangeStorage(); }));

    // Moving: only the model folders go ("models" with its two, and the hub-layout one), the
    // count is reported, the rows are rebuilt.
    const int tick = tab.models()->refreshTick();
    QCoro::waitFor(tab.changeStorageLocation(fresh));
    EXPECT_EQ(tab.storagePath(), fresh);
    // The 2 equals the number of top-level entries that are moved, "models" and
    // "models--org--two". The model downloaded a moment ago lies inside "models" and does not
    // raise it.
    EXPECT_TRUE(tab.storageStatusMessage().startsWith(QStringLiteral("Moved 2 models ("))) << tab.storageStatusMessage().toStdString();
    EXPECT_TRUE(QFileInfo::exists(fresh + QStringLiteral("/models/org/one/config.json")));
    EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/notes.txt")));
    EXPECT_GT(tab.models()->refreshTick(), tick);
    EXPECT_TRUE(tab.models()->value(QStringLiteral("gemma4-e2b-4bit"), QStringLiteral("isDownloaded")).toBool());

    // Back to the default; then from an empty folder, with nothing to move.
    QCoro::waitFor(tab.resetStorageLocation());
    EXPECT_FALSE(tab.isUsingCustomDirectory());
    EXPECT_EQ(tab.storageSymbol(), QStringLiteral("folder.fill"));
    EXPECT_TRUE(tab.storageStatusMessage().startsWith(QStringLiteral("Moved 2 models (")));
    // The location is changed on the service itself and not through the tab, so the models stay in
    // the default folder and the current folder is one without any. The next change through the
    // tab then has nothing to take along.
    fixture.location->changeLocation(fixture.root + QStringLiteral("/Empty"), false);
    QCoro::waitFor(tab.changeStorageLocation(fixture.root + QStringLiteral("/Other")));
    EXPECT_EQ(tab.storageStatusMessage(), QStringLiteral("Storage location updated. No files needed moving."));
    EXPECT_TRUE(tab.spaceUsedText().endsWith(QStringLiteral(" used")));
    // The models ended up in the default folder, which is not one of this test's temporary
    // folders, so they are deleted by hand. Otherwise later tests would find them.
    QDir(ModelStorageLocation::defaultDirectory()).removeRecursively();
}

// --- Analysis and Speech ----------------------------------------------------------------------------

TEST(AnalysisSettings, BandsSelectionCountAndReset)
{
    StoreFixture store;
    AnalysisSettingsTabModel tab(store.defaults);
    struct Case {
        double value;
        const char* band;
        bool terse;
        bool rich;
    };
    // The values lie on and right beside the two limits. Below 0.35 is terse and above 0.65 is
    // rich; both limits themselves belong to "Balanced", where neither end of the scale is
    // highlighted.
    for (const Case& c : {Case{0, "Terse bullets", true, false}, Case{0.3499, "Terse bullets", true, false}, Case{0.35, "Balanced", false, false},
                          Case{0.65, "Balanced", false, false}, Case{0.6501, "Rich bullets", false, true}, Case{1, "Rich bullets", false, true}}) {
        SCOPED_TRACE(c.value);
        tab.setBulletDensity(c.value);
        EXPECT_EQ(tab.bulletBandText(), QString::fromLatin1(c.band));
        EXPECT_EQ(tab.terseHighlighted(), c.terse);
        EXPECT_EQ(tab.richHighlighted(), c.rich);
    }
    // A single blank counts, so the text is not trimmed before counting, and the word is singular
    // for one.
    tab.setCustomInstructions(QStringLiteral(" "));
    EXPECT_EQ(tab.characterCountText(), QStringLiteral("1 char"));
    // Counted in characters as a reader sees them: "e" with a combining accent is one, and a flag
    // made of two regional letters is one. The string's own length would be 6, two units for the
    // accented letter and four for the flag.
    tab.setCustomInstructions(QStringLiteral("e\u0301🇫🇷"));
    EXPECT_EQ(tab.characterCountText(), QStringLiteral("2 chars"));

    // A stored value that differs only in its capital matches no choice, and so none is marked,
    // instead of the nearest or the default one.
    tab.setDepthRaw(QStringLiteral("Standard"));
    for (const QVariant& option : tab.depthOptions())
        EXPECT_FALSE(option.toMap().value(QStringLiteral("isSelected")).toBool()) << "the case counts";
    tab.setToneRaw(QStringLiteral("technical"));
    EXPECT_TRUE(tab.toneOptions()[3].toMap().value(QStringLiteral("isSelected")).toBool());
    // This key is the first section. The second is checked as well, to show that one switch does
    // not carry the others along.
    tab.setSection(QStringLiteral("analysisExtractKeyTopics"), false);
    tab.setAutoAnalyzeRecordings(true);
    EXPECT_FALSE(tab.sections()[0].toMap().value(QStringLiteral("isOn")).toBool());
    EXPECT_TRUE(tab.sections()[1].toMap().value(QStringLiteral("isOn")).toBool());

    // After the reset each key whose name begins with "analysis" has to be stored and hold its
    // default. A reset that merely removed the keys would read the same through SettingsKeys, so
    // the presence of the key is checked on its own.
    tab.resetToDefaults();
    for (const SettingsKeys::Key& key : SettingsKeys::all()) {
        if (!key.name.startsWith(QStringLiteral("analysis")))
            continue;
        SCOPED_TRACE(key.name.toStdString());
        EXPECT_TRUE(store.defaults.contains(key.name)) << "every analysis key is written";
        EXPECT_EQ(SettingsKeys::read(store.defaults, key.name), key.defaultValue);
    }
    EXPECT_TRUE(tab.depthOptions()[1].toMap().value(QStringLiteral("isSelected")).toBool());
}

TEST(SpeechSettings, CaptionsFollowThePipelineGainAndEngine)
{
    StoreFixture store;
    VoxwellService voxwell;
    SpeechSettingsTabModel tab(store.defaults, voxwell, [] { return CaptureDevices(); });
    // Nothing is stored, so the default pipeline is in force. There the echo canceller cannot be
    // used and the bleed suppression can; choosing Legacy further down turns both round.
    EXPECT_FALSE(tab.isEchoCancellationAvailable());
    EXPECT_TRUE(tab.echoCancellationCaption().startsWith(QStringLiteral("Only used when System Audio Capture is set to Legacy.")));
    EXPECT_TRUE(tab.bleedCaption().startsWith(QStringLiteral("After recording, the mic track")));
    struct GainCase {
        double set;
        double stored;
        const char* captionStart;
    };
    // The gain is kept in steps of a half and ends at 10: 1.4 becomes 1.5 and 12 becomes 10. The
    // captions change between 1.0 and 1.5 and again between 5.5 and 6.0, so the rows stand on both
    // sides of each change.
    for (const GainCase& c : {GainCase{1.0, 1.0, "Raw mic signal"}, GainCase{1.4, 1.5, "Recommended"}, GainCase{5.5, 5.5, "Recommended"},
                              GainCase{6.0, 6.0, "High boost"}, GainCase{12, 10, "High boost"}}) {
        SCOPED_TRACE(c.set);
        tab.setMicGain(c.set);
        EXPECT_DOUBLE_EQ(tab.micGain(), c.stored);
        EXPECT_TRUE(tab.gainCaption().startsWith(QString::fromLatin1(c.captionStart)));
    }
    tab.resetMicGain();
    EXPECT_EQ(tab.gainText(), QStringLiteral("4.0×"));

    // Option 1 is Legacy. The echo canceller is on by default, so from here the gain has no effect
    // and its caption says when it would.
    tab.choosePipeline(1);
    EXPECT_EQ(tab.systemAudioPipelineRaw(), QStringLiteral("legacy"));
    EXPECT_TRUE(tab.isEchoCancellationAvailable());
    EXPECT_FALSE(tab.isBleedSuppressionAvailable());
    EXPECT_TRUE(tab.gainCaption().startsWith(QStringLiteral("Only used when recording without the echo canceller")));
    // With the echo canceller off the caption describes the raw recording. The bleed caption
    // depends on the pipeline and still refers to the canceller.
    tab.setAecEnabled(false);
    EXPECT_EQ(tab.echoCancellationCaption(), QStringLiteral("Microphone is recorded raw. With built-in speakers, the mic will be disabled to avoid echo."));
    EXPECT_EQ(tab.bleedCaption(), QStringLiteral("Not needed in Legacy mode — the echo canceller handles speaker bleed in real time."));

    EXPECT_TRUE(tab.engineDescription().contains(QStringLiteral("<b>You:</b>")));
    tab.chooseEngine(2);
    EXPECT_EQ(tab.modelRowState(), QString()) << "the system recognizer has no model row";
    // The value is written past the model, straight into the settings, as an engine the tab does
    // not know. The model reads the setting when asked: the index becomes -1, so no choice is
    // marked, and the description is empty.
    store.defaults.setValue(QStringLiteral("liveTranscriptionEngine"), QStringLiteral("whisper"));
    EXPECT_EQ(tab.engineDescription(), QString());
    EXPECT_EQ(tab.engineIndex(), -1);

    tab.chooseDiarization(3);
    EXPECT_EQ(tab.diarizationModelRaw(), QStringLiteral("pyannote"));
    EXPECT_EQ(tab.diarizationDescription(), QStringLiteral("pyannote segmentation + WeSpeaker embeddings"));
    // The same rule as for the engine: an unknown stored model selects nothing and is not replaced
    // by the default.
    store.defaults.setValue(QStringLiteral("diarizationModel"), QStringLiteral("other"));
    EXPECT_EQ(tab.diarizationIndex(), -1);
    EXPECT_EQ(tab.diarizationDescription(), QString());
}

// The engine's model row names what really serves: the installed streaming recognizer is
// loaded, not downloaded; the multilingual engine's Parakeet model, when the hub cannot provide
// it, is replaced by the built-in recognizer, and the row says so instead of "ready".
TEST(SpeechSettings, TheEngineRowNamesWhatServes)
{
    StoreFixture store;
    // The download address is a local one where no server is expected, so an attempt fails quickly
    // and without the network. The fresh models folder keeps a model that is already on the
    // machine from being found instead.
    store.defaults.setValue(HubDownloader::baseAddressKey, QStringLiteral("http://127.0.0.1:9"));
    store.defaults.setValue(ModelStorageLocation::customPathKey, makeTemporaryFolder(QStringLiteral("speech-models")));
    VoxwellService voxwell;
    voxwell.setDefaults(&store.defaults);
    voxwell.setWorkerThreads(1);
    SpeechSettingsTabModel tab(store.defaults, voxwell, [] { return CaptureDevices(); });
    tab.setLiveEngineRaw(QStringLiteral("parakeet"));
    // Before the batch recognizer is known, the texts name no recognizer they cannot vouch for.
    EXPECT_TRUE(tab.engineDescription().contains(
        QStringLiteral("The offline pass after recording stops is still the source of truth for the saved transcript.")));
    // The state is "missing" before the recognizer was loaded. As it is installed with the
    // program, the row speaks of loading and the button says "Load Now"; for the engine whose
    // model comes from the hub the button reads "Download Now".
    EXPECT_EQ(tab.modelRowState(), QStringLiteral("missing"));
    EXPECT_EQ(tab.modelStatusText(), QStringLiteral("Live recognizer not loaded yet"));
    EXPECT_EQ(tab.prepareButtonTitle(), QStringLiteral("Load Now"));
    // What comes back is the failure, so false means the recognizer is loaded. The row then names
    // the recognizer that really runs, and not the engine's name in the settings.
    ASSERT_FALSE(runToEnd(voxwell.prepareStreamingASR()));
    EXPECT_EQ(tab.modelRowState(), QStringLiteral("ready"));
    EXPECT_EQ(tab.modelStatusText(), QStringLiteral("Live recognizer ready: pocketsphinx en-us (streaming)"));
    EXPECT_FALSE(tab.modelStatusText().contains(QStringLiteral("Parakeet")));

    // Choosing the multilingual engine prepares its model at once: the hub cannot be reached,
    // so no download ever shows and the built-in recognizer takes its place.
    QStringList states;
    // Connected before the engine is switched, so that no state is missed. A state is noted only
    // when it differs from the last one, since the signal may come several times for the same
    // state. A "downloading" that showed for just a moment would still end up in the list.
    QObject::connect(&tab, &SpeechSettingsTabModel::modelStateChanged, &tab, [&] {
        if (states.isEmpty() || states.last() != tab.modelRowState())
            states.append(tab.modelRowState());
    });
    // Setting the engine starts the preparation by itself. The state is already "preparing" when
    // the call returns, which is why the checks below do not wait.
    tab.setLiveEngineRaw(QStringLiteral("parakeetTdtV3"));
    EXPECT_EQ(tab.prepareButtonTitle(), QStringLiteral("Download Now"));
    EXPECT_EQ(tab.modelRowState(), QStringLiteral("preparing"));
    EXPECT_EQ(tab.modelStatusText(), QStringLiteral("Looking for the Parakeet TDT v3 model…"));
    // This call succeeds although the model cannot be fetched, because the built-in recognizer
    // takes over. The row may learn of it later than the service does, hence the separate wait of
    // up to 30 seconds.
    ASSERT_FALSE(runToEnd(voxwell.prepareASR()));
    ASSERT_TRUE(waitUntil([&] { return tab.modelRowState() != QStringLiteral("preparing"); }, 30000));
    EXPECT_FALSE(states.contains(QStringLiteral("downloading"))) << states.join(u',').toStdString();
    EXPECT_EQ(tab.modelRowState(), QStringLiteral("fallback"));
    EXPECT_EQ(tab.modelStatusText(),
              QStringLiteral("Parakeet TDT v3 is not available: the built-in recognizer (pocketsphinx en-us) transcribes instead"));

    // The streaming engine's description and the diarization picker name it too, with no
    // Parakeet pass that does not run.
    tab.setLiveEngineRaw(QStringLiteral("parakeet"));
    const QString description = tab.engineDescription();
    EXPECT_TRUE(description.contains(QStringLiteral("The offline pass after recording stops, by the built-in recognizer "
                                                    "(pocketsphinx en-us) until Parakeet TDT v3 is downloaded, is still the "
                                                    "source of truth for the saved transcript.")))
        << description.toStdString();
    EXPECT_FALSE(description.contains(QStringLiteral("Parakeet TDT v3 pass")));
    QStringList names;
    for (const QVariant& option : tab.diarizationOptions())
        names.append(option.toMap().value(QStringLiteral("text")).toString());
    // Only the first three choices are compared; they are the ones whose names contain the
    // recognizer in use.
    EXPECT_EQ(names.mid(0, 3), (QStringList{QStringLiteral("PocketSphinx Channels (You vs Remote)"),
                                            QStringLiteral("PocketSphinx + Sortformer (You vs Multiple Remote)"),
                                            QStringLiteral("PocketSphinx + Sortformer + Voice Profile (You vs Multiple Remote)")}));
    EXPECT_FALSE(tab.bleedCaption().contains(QStringLiteral("Parakeet")));
}

TEST(SpeechSettings, ShowingTheTabSettlesThePipelineAndReadsTheSoundDevices)
{
    StoreFixture store;
    // The older yes-or-no setting is the only thing stored about the pipeline. Showing the tab is
    // what turns it into the choice "legacy".
    store.defaults.setValue(QStringLiteral("legacySystemAudioCapture"), true);
    VoxwellService voxwell;
    CaptureDevices devices;
    devices.serverReachable = true;
    devices.microphone = QStringLiteral("Desk Microphone");
    devices.systemOutput = QStringLiteral("Speakers");
    // The devices are captured by value, so the function gives the same answer whenever the tab
    // calls it.
    SpeechSettingsTabModel tab(store.defaults, voxwell, [devices] { return devices; });
    store.defaults.setValue(QStringLiteral("liveTranscriptionEngine"), QStringLiteral("appleSpeech"));
    // Before the devices have been asked for, the line shows an ellipsis and no name. Asking
    // happens in the background after shown(), so the names are checked only once devicesReady()
    // is true.
    EXPECT_EQ(tab.microphoneLine(), QStringLiteral("Microphone: …"));
    tab.shown();
    EXPECT_EQ(tab.systemAudioPipelineRaw(), QStringLiteral("legacy"));
    ASSERT_TRUE(waitUntil([&] { return tab.devicesReady(); }));
    EXPECT_EQ(tab.microphoneLine(), QStringLiteral("Microphone: Desk Microphone"));
    EXPECT_EQ(tab.systemAudioLine(), QStringLiteral("System audio: everything played on Speakers"));
    // The line names the same output for both pipelines but not the same content: option 2 leaves
    // out the sound of Tanvo itself.
    tab.choosePipeline(2);
    EXPECT_EQ(tab.systemAudioLine(), QStringLiteral("System audio: every application's sound on Speakers, except Tanvo's own"));

    // The real sound server of the test run.
    SpeechSettingsTabModel live(store.defaults, voxwell, &CaptureDevices::current);
    QCoro::waitFor(live.refreshDevices());
    EXPECT_TRUE(live.devicesReady()) << live.devicesCaption().toStdString();
}

// --- Advanced, erase and duplicates -----------------------------------------------------------------

TEST(AdvancedSettings, CloudStateOnboardingAndClear)
{
    StoreFixture store;
    // Cuts the controller's final waits to 10 ms, so that the test does not spend their normal
    // length.
    store.controller->setFinalWaitsForTesting(10ms, 10ms);
    CalendarService calendar(store.defaults);
    AdvancedSettingsTabModel tab(*store.controller, calendar, store.defaults);
    EXPECT_EQ(tab.cloudSyncText(), QStringLiteral("Local only")) << "no cloud account on this machine";
    store.controller->setICloudAvailable(true);
    // The expected text is derived from the controller, as the test does not fix whether sync is
    // switched on. What it checks is that an available account replaces "Local only".
    EXPECT_EQ(tab.cloudSyncText(), store.controller->syncEnabled() ? QStringLiteral("On") : QStringLiteral("Off"));
    store.defaults.setValue(QStringLiteral("hasCompletedMacOnboarding"), true);
    // The mark is set to false and not removed, so a stored false is what the next start finds.
    tab.resetOnboarding();
    EXPECT_EQ(store.defaults.optionalBool(QStringLiteral("hasCompletedMacOnboarding")), false);
    EXPECT_EQ(tab.clearConfirmationMessage().count(u'\n'), 5);
    // The calendar service works on the store only after it has been given its context, so the tab
    // hands it over before the duplicates sheet opens.
    tab.prepareDuplicatesSheet();
    EXPECT_EQ(calendar.modelContext(), &store.context());
}

TEST(EraseSheet, ConfirmationWordAndItsTexts)
{
    StoreFixture store;
    EraseEverythingSheetModel sheet(*store.controller);
    struct Case {
        const char* typed;
        bool accepted;
    };
    // Blanks and line breaks around the word are dropped and the case is ignored. Apart from that
    // it has to be the word alone: a missing letter, a full stop, a second word or a blank in the
    // middle is not accepted. The same sheet is used for all cases, so a wrong text also has to
    // take the permission back again.
    for (const Case& c : {Case{"erase", true}, Case{"ERASE", true}, Case{"  Erase \n", true}, Case{"eras", false}, Case{"erase.", false},
                          Case{"erase it", false}, Case{"er ase", false}, Case{"", false}}) {
        SCOPED_TRACE(c.typed);
        sheet.setTypedConfirmation(QString::fromUtf8(c.typed));
        EXPECT_EQ(sheet.canErase(), c.accepted);
        EXPECT_EQ(sheet.isPrimaryEnabled(), c.accepted);
    }
    EXPECT_EQ(sheet.deletedItems().size(), 9);
    // The third line of the preserved items is the one that depends on the switch. It is replaced
    // in its place, so the list keeps its length and the index stays the same.
    EXPECT_EQ(sheet.preservedItems()[2], QStringLiteral("Downloaded AI model files (toggle below to also remove)"));
    sheet.setIncludingModelFiles(true);
    EXPECT_EQ(sheet.preservedItems()[2], QStringLiteral("Nothing else — downloaded model files will also be removed"));
    EXPECT_EQ(sheet.primaryButtonText(), QStringLiteral("Erase Everything"));
}

TEST(EraseSheet, ErasesOnceReportsWhatItRemovedAndDoneCloses)
{
    StoreFixture store;
    store.controller->setFinalWaitsForTesting(10ms, 10ms);
    for (int i = 0; i < 3; ++i)
        store.insert(Meeting::create(QUuid::createUuid(), QStringLiteral("m"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {}));
    store.insert(CustomPersona::make(QStringLiteral("P"), QStringLiteral("P"), QStringLiteral("🎭"), QStringLiteral("#8B5CF6"), {}, QStringLiteral("s"), {}));
    // The rows are saved before the erase, since its report is expected to count what the store
    // holds: three meetings and one persona.
    store.context().save();
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    writeFile(support + QStringLiteral("/Tanvo/voice.bin"), "voice");
    // Two caches that look alike. The one under the generic cache folder is shared by all programs
    // of the user and must survive; the one under the application's own cache folder belongs to
    // Tanvo and is removed, reported as "the model download cache".
    const QString sharedHubCache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/huggingface/models/org/m");
    writeFile(sharedHubCache + QStringLiteral("/config.json"), "{}");
    const QString ownCache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/huggingface");
    writeFile(ownCache + QStringLiteral("/models/org/x/config.json"), "{}");
    int modelSteps = 0;
    // An additional step registered with the controller. It is told whether model files are
    // included, does nothing if they are not, and otherwise returns the lines for the report. The
    // counter shows how many times an erase really ran.
    store.controller->addEraseStep([&](bool withModels) {
        if (!withModels)
            return QStringList();
        ++modelSteps;
        return QStringList{QStringLiteral("2 downloaded models (3.0 GB)")};
    });

    EraseEverythingSheetModel sheet(*store.controller);
    QSignalSpy closing(&sheet, &EraseEverythingSheetModel::closeRequested);
    sheet.setIncludingModelFiles(true);
    sheet.setTypedConfirmation(QStringLiteral("erase"));
    // The call returns while the erase is still running, so the state in between can be checked
    // directly. The typed word still stands in the field, yet canErase() is false, which is what
    // stops a second start.
    sheet.primaryAction();
    EXPECT_TRUE(sheet.isErasing());
    EXPECT_EQ(sheet.primaryButtonText(), QStringLiteral("Erasing…"));
    EXPECT_FALSE(sheet.canErase());
    sheet.submitConfirmation();  // a second Return while it runs does nothing
    ASSERT_TRUE(waitUntil([&] { return sheet.didFinish(); }));
    // One run only, although the confirmation was submitted a second time while the first was
    // going on.
    EXPECT_EQ(modelSteps, 1);
    EXPECT_EQ(sheet.primaryButtonText(), QStringLiteral("Done"));
    EXPECT_TRUE(sheet.isComplete());
    EXPECT_EQ(sheet.completionText(), QStringLiteral("Erase complete. Quit and relaunch Tanvo for a clean state."));
    // The report has a fixed order: the rows of the store, then the files, then the lines returned
    // by the added steps. Singular and plural follow the numbers.
    EXPECT_EQ(sheet.removedItems(), (QStringList{QStringLiteral("3 meetings"), QStringLiteral("1 persona"), QStringLiteral("the voice profile"),
                                                QStringLiteral("the model download cache"), QStringLiteral("2 downloaded models (3.0 GB)")}));
    EXPECT_EQ(sheet.removedSummary(),
              QStringLiteral("Removed: 3 meetings, 1 persona, the voice profile, the model download cache, 2 downloaded models (3.0 GB)."));
    EXPECT_EQ(store.context().fetchCount<Meeting>(), 0);
    EXPECT_TRUE(QFileInfo::exists(sharedHubCache + QStringLiteral("/config.json"))) << "another program's hub cache stays";
    EXPECT_FALSE(QFileInfo::exists(ownCache));

    // "Done" closes the sheet and does not erase again.
    sheet.primaryAction();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(modelSteps, 1);
    EXPECT_FALSE(sheet.isErasing());
}

TEST(DuplicatesSheet, CopySummaries)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Sync"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    EXPECT_EQ(CalendarDuplicatesSheetModel::copySummary(*meeting), QStringLiteral("no recorded data"));
    // A transcript of a single blank is still listed as a transcript: the summary asks whether
    // there is one, not whether it says something.
    meeting->setTranscript(QStringLiteral(" "));
    meeting->setActionItems({ActionItem::make(QStringLiteral("a"))});
    meeting->setDecisions({Decision::make(QStringLiteral("d1"), false), Decision::make(QStringLiteral("d2"), false)});
    meeting->setIsFavorite(true);
    meeting->setAudioData(QByteArray("audio"));
    // The parts come in a fixed order, whatever the order of the setters: the audio was set last
    // and is named first.
    EXPECT_EQ(CalendarDuplicatesSheetModel::copySummary(*meeting),
              QStringLiteral("recording · transcript · 1 action item · 2 decisions · favourite"));
    meeting->setSummary(QStringLiteral("s"));
    // The setter replaces the list, so there are two action items now and not three. Only the
    // middle of the text is compared, where the summary follows the decisions.
    meeting->setActionItems({ActionItem::make(QStringLiteral("a")), ActionItem::make(QStringLiteral("b"))});
    EXPECT_TRUE(CalendarDuplicatesSheetModel::copySummary(*meeting).contains(QStringLiteral("2 action items · 2 decisions · summary")));
}

TEST(DuplicatesSheet, ScansMergesOneClusterAndAll)
{
    StoreFixture store;
    CalendarService calendar(store.defaults);
    const QDateTime start(QDate(2030, 3, 4), QTime(10, 0), Qt::UTC);
    int made = 0;
    // Makes and stores one meeting at an offset in seconds from the common start. The running
    // number gives each copy different notes, and the long transcript-free variant differs from
    // the rich one only by the text added at the end.
    const auto copy = [&](const QString& title, int offsetSeconds, bool imported, bool rich) {
        auto meeting = Meeting::create(QUuid::createUuid(), title, start.addSecs(offsetSeconds), std::nullopt, MeetingStatus::scheduled, {}, {}, {});
        meeting->setIsCalendarImport(imported);
        // Notes of its own keep every copy out of the calendar service's automatic merge.
        meeting->setNotes(QStringLiteral("Notes of copy %1, long enough to count as its own content.").arg(++made));
        if (rich)
            meeting->setTranscript(QStringLiteral("we talked"));
        store.insert(meeting);
        return meeting;
    };
    // Two titles count as the same when they differ only in case and in runs of blanks, and starts
    // up to 90 seconds apart still fall together. This makes a cluster of two, a cluster of three,
    // and one meeting without a partner.
    copy(QStringLiteral("Weekly sync"), 0, true, false);
    // The copy that has to be kept starts later and was inserted second, but it has a transcript
    // and is no calendar import. It is held on to so that it can be looked for after the merge.
    const auto keeper = copy(QStringLiteral("weekly  SYNC"), 60, false, true);
    copy(QStringLiteral("Planning"), 0, true, false);
    copy(QStringLiteral("Planning"), 30, true, false);
    copy(QStringLiteral("Planning"), 90, true, false);
    copy(QStringLiteral("Alone"), 0, true, false);
    store.context().save();

    CalendarDuplicatesSheetModel sheet(calendar, store.context());
    // A new sheet counts as scanning before scan() was called, so it does not claim for a moment
    // that there are no duplicates.
    EXPECT_TRUE(sheet.isScanning());
    QCoro::waitFor(sheet.scan());
    EXPECT_FALSE(sheet.isScanning());
    ASSERT_EQ(sheet.groups().size(), 2);
    // One copy of each cluster stays: 2 - 1 and 3 - 1 make the 3 to be removed. "Alone" forms no
    // cluster.
    EXPECT_EQ(sheet.subtitle(), QStringLiteral("2 clusters · 3 duplicate copies to remove"));
    EXPECT_EQ(sheet.mergeAllText(), QStringLiteral("Merge all (3)"));
    // The weekly cluster is the second row, after "Planning". Within a row the copy to keep comes
    // first.
    const QVariantMap weekly = sheet.groupRows()[1].toMap();
    EXPECT_EQ(weekly.value(QStringLiteral("countText")).toString(), QStringLiteral("2 copies"));
    const QVariantList copies = weekly.value(QStringLiteral("copies")).toList();
    EXPECT_EQ(copies[0].toMap().value(QStringLiteral("mark")).toString(), QStringLiteral("Keep"));
    EXPECT_EQ(copies[0].toMap().value(QStringLiteral("summary")).toString(), QStringLiteral("· transcript"));
    EXPECT_EQ(copies[1].toMap().value(QStringLiteral("mark")).toString(), QStringLiteral("Delete"));

    // Merging one cluster starts in the background and ends with the list being scanned again, so
    // the end of the scan is what is waited for. The other cluster must be untouched.
    sheet.mergeGroup(weekly.value(QStringLiteral("id")).toString());
    ASSERT_TRUE(waitUntil([&] { return !sheet.isScanning(); }));
    EXPECT_EQ(sheet.totalRemoved(), 1);
    ASSERT_EQ(sheet.groups().size(), 1);
    EXPECT_EQ(sheet.subtitle(), QStringLiteral("1 cluster · 2 duplicate copies to remove"));
    EXPECT_FALSE(store.context().isDeleted(*keeper));

    QCoro::waitFor(sheet.mergeAll());
    EXPECT_TRUE(sheet.didFinishAll());
    EXPECT_FALSE(sheet.isMergingAll());
    EXPECT_TRUE(sheet.groups().isEmpty());
    // The total counts the whole time the sheet is open: 1 from the single merge and 2 from
    // merging all.
    EXPECT_EQ(sheet.subtitle(), QStringLiteral("Merged 3 duplicate copies. Database is clean."));
    // Six meetings were made and three removed. The kept weekly copy, one "Planning" and "Alone"
    // remain.
    EXPECT_EQ(store.context().fetchCount<Meeting>(), 3);
}

// A merge that cannot be saved (a full disk) leaves the copies as they were and says so in the
// sheet, with why: when the changes already pending could not be saved first (a note pasted into
// another meeting: the merge is not tried on top of them), and when the merge's own save fails
// (every cluster of a merge of all, which then does not call the store clean). The next merge
// that goes through clears the words.
TEST(DuplicatesSheet, AMergeThatCannotBeSavedSaysWhyAndLeavesTheCopies)
{
    StoreFixture store;
    CalendarService calendar(store.defaults);
    const QDateTime start(QDate(2030, 3, 4), QTime(10, 0), Qt::UTC);
    int made = 0;
    const auto copy = [&](const QString& title, int offsetSeconds) {
        auto meeting = Meeting::create(QUuid::createUuid(), title, start.addSecs(offsetSeconds), std::nullopt, MeetingStatus::scheduled, {}, {}, {});
        meeting->setIsCalendarImport(true);
        // Notes of its own keep every copy out of the calendar service's automatic merge.
        meeting->setNotes(QStringLiteral("Notes of copy %1, long enough to count as its own content.").arg(++made));
        store.insert(meeting);
        return meeting;
    };
    copy(QStringLiteral("Weekly sync"), 0);
    copy(QStringLiteral("Weekly sync"), 60);
    copy(QStringLiteral("Planning"), 0);
    copy(QStringLiteral("Planning"), 30);
    const auto alone = copy(QStringLiteral("Alone"), 0);
    store.context().save();
    CalendarDuplicatesSheetModel sheet(calendar, store.context());
    QCoro::waitFor(sheet.scan());
    ASSERT_EQ(sheet.groups().size(), 2);
    // Reads the identifier afresh on every call, because the rows may be rebuilt by a scan. On an
    // empty list value(0) gives an empty identifier instead of reading past the end.
    const auto firstCluster = [&] { return sheet.groupRows().value(0).toMap().value(QStringLiteral("id")).toString(); };

    // Held in an optional so that the simulated lack of space can be ended in the middle of the
    // test with reset(). The in_place form builds the object directly inside the optional.
    std::optional<FullStore> full(std::in_place, store.controller->container());
    // A pending change in a meeting that belongs to no cluster. 25 characters repeated 4000 times
    // make 100,000, so saving the note needs room that the full store does not have.
    alone->setNotes(QStringLiteral("Pasted from the minutes. ").repeated(4000));
    // The merge stops at the pending note. Both clusters and the removal count stay as they were,
    // and the note is neither saved nor thrown away.
    sheet.mergeGroup(firstCluster());
    ASSERT_TRUE(waitUntil([&] { return !sheet.isScanning(); }));
    EXPECT_EQ(sheet.mergeError(), QStringLiteral("Couldn't merge this cluster: the disk is full. Its copies are as they were."));
    EXPECT_EQ(sheet.groups().size(), 2);
    EXPECT_EQ(sheet.totalRemoved(), 0);
    EXPECT_TRUE(store.context().hasChanges(*alone)) << "the pasted note still waits for room";

    // The room comes back first and the note is saved after that. With no change pending any more,
    // the next failure can come only from the save of the merge itself.
    full.reset();
    store.context().save();
    SqliteDatabase& database = store.controller->container().database();
    // The trigger makes each deletion of a meeting fail with the words of a full disk, while
    // inserting and updating still work. A merge therefore gets as far as removing its copies and
    // fails there.
    database.execute(QStringLiteral("CREATE TRIGGER full_disk BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")
                         .arg(ModelContainer::tableName(Meeting::schema())));
    QCoro::waitFor(sheet.mergeAll());
    // Both clusters are tried and both fail, so the message counts 2. All five meetings are still
    // stored, and didFinishAll() stays false, which keeps the sheet from reporting a finished
    // merge.
    EXPECT_EQ(sheet.mergeError(), QStringLiteral("Couldn't merge 2 clusters: the disk is full. Their copies are as they were."));
    EXPECT_FALSE(sheet.didFinishAll());
    EXPECT_FALSE(sheet.isMergingAll());
    EXPECT_EQ(sheet.subtitle(), QStringLiteral("2 clusters · 2 duplicate copies to remove"));
    EXPECT_EQ(store.context().fetchCount<Meeting>(), 5);

    // With the trigger gone the same merge succeeds. It removes the one surplus copy of the first
    // cluster and empties the error line left by the failure before.
    database.execute(QStringLiteral("DROP TRIGGER full_disk"));
    sheet.mergeGroup(firstCluster());
    ASSERT_TRUE(waitUntil([&] { return !sheet.isScanning(); }));
    EXPECT_EQ(sheet.mergeError(), QString());
    EXPECT_EQ(sheet.totalRemoved(), 1);
    EXPECT_EQ(sheet.groups().size(), 1);
}

// --- Personas ----------------------------------------------------------------------------------------

TEST(PersonasSettings, OrderTemplatesSelectionAndDeletes)
{
    StoreFixture store;
    MacPersonasSettingsTabModel tab(store.context());
    EXPECT_EQ(tab.count(), 0);
    EXPECT_EQ(tab.templateNames().size(), 12);
    // Row -1 stands for no existing persona and opens a blank editor. The caller owns the editor,
    // and it has to be alive still when finishEditing() takes the new persona over from it.
    std::unique_ptr<MacPersonaEditorModel> blank(tab.makeEditor(-1));
    blank->setName(QStringLiteral("Helper"));
    blank->setSystemPrompt(QStringLiteral("You help."));
    ASSERT_TRUE(blank->commit());
    tab.finishEditing(blank.get());
    // Templates are looked up by name, so the test does not depend on their order. The same one is
    // used twice on purpose: equal names are allowed, and the second makes a persona of its own.
    const int closer = int(tab.templateNames().indexOf(QStringLiteral("The Closer")));
    tab.createPersonaFromTemplate(closer);
    tab.createPersonaFromTemplate(closer);
    tab.createPersonaFromTemplate(int(tab.templateNames().indexOf(QStringLiteral("1:1 Coach"))));
    ASSERT_EQ(tab.count(), 4);
    EXPECT_EQ(tab.countText(), QStringLiteral("4 personas"));
    QList<qint64> orders;
    for (const auto& persona : tab.personas())
        orders.append(persona->sortOrder());
    // New personas go to the end, and the numbering starts at 1. The one from the blank editor is
    // numbered like those made from templates.
    EXPECT_EQ(orders, (QList<qint64>{1, 2, 3, 4}));
    // The short name is the first word of the name, even when that is only "The".
    EXPECT_EQ(tab.personas()[1]->shortName(), QStringLiteral("The"));
    EXPECT_EQ(tab.personas()[3]->shortName(), QStringLiteral("1:1"));
    EXPECT_EQ(tab.personas()[1]->name(), tab.personas()[2]->name());

    // Disabling shows the badge and the opposite menu item; it is saved.
    tab.toggleEnabled(0);
    EXPECT_FALSE(tab.data(tab.index(0), MacPersonasSettingsTabModel::isEnabledRole).toBool());
    EXPECT_EQ(tab.data(tab.index(0), MacPersonasSettingsTabModel::toggleTextRole).toString(), QStringLiteral("Enable"));
    // No pending changes are left in the context, so switching a persona on or off saves at once.
    EXPECT_FALSE(store.context().hasChanges());

    // Deleting the selected persona clears the selection; deleting another keeps it.
    tab.setSelectedRow(1);
    tab.deletePersonaAt(3);
    EXPECT_EQ(tab.selectedRow(), 1);
    tab.deleteSelected();
    EXPECT_FALSE(tab.hasSelection());
    tab.setSelectedRow(0);
    tab.deletePersonas({0});
    EXPECT_FALSE(tab.hasSelection()) << "buttons never act on a deleted persona";
    EXPECT_EQ(tab.count(), 1);
    EXPECT_EQ(tab.countText(), QStringLiteral("1 persona"));

    // An empty name shows "Untitled"; a name of blanks is shown as it is.
    tab.personas()[0]->setName(QString());
    EXPECT_EQ(tab.data(tab.index(0), MacPersonasSettingsTabModel::nameTextRole).toString(), QStringLiteral("Untitled"));
    tab.personas()[0]->setName(QStringLiteral("  "));
    EXPECT_EQ(tab.data(tab.index(0), MacPersonasSettingsTabModel::nameTextRole).toString(), QStringLiteral("  "));
    // The bytes are there but cannot be decoded, so the row reports no picture and not an empty
    // one.
    tab.personas()[0]->setImageData(QByteArray("not an image"));
    EXPECT_FALSE(tab.data(tab.index(0), MacPersonasSettingsTabModel::hasImageRole).toBool());
}

TEST(PersonaEditor, SaveAndCreateRules)
{
    MacPersonaEditorModel blank;
    EXPECT_EQ(blank.title(), QStringLiteral("New Persona"));
    EXPECT_EQ(blank.emoji(), QStringLiteral("🎭"));
    EXPECT_TRUE(blank.isEnabled());
    // Counts the marked colours instead of looking for one, as the choice is compared by its hex
    // text and two swatches can share it.
    int ringed = 0;
    for (const QVariant& option : blank.colorOptions())
        ringed += option.toMap().value(QStringLiteral("isSelected")).toBool() ? 1 : 0;
    EXPECT_EQ(ringed, 2) << "Purple and Violet share the hex text";
    EXPECT_FALSE(blank.canSave());
    struct Case {
        const char* name;
        const char* prompt;
        bool canSave;
    };
    // Spaces and tabs alone do not count as content, neither in the name nor in the prompt. Line
    // breaks alone do count in the prompt, so "\n\n" can be saved.
    for (const Case& c : {Case{"A", "  \t", false}, Case{" \t", "p", false}, Case{"A", "\n\n", true}, Case{"A", "p", true}}) {
        blank.setName(QString::fromUtf8(c.name));
        blank.setSystemPrompt(QString::fromUtf8(c.prompt));
        EXPECT_EQ(blank.canSave(), c.canSave) << c.name << "|" << c.prompt;
    }
    blank.setName(QStringLiteral("  Sales   Coach "));
    blank.setSystemPrompt(QStringLiteral("\n\n"));
    // The phrases are split at commas, trimmed, put in lower case, and empty ones are dropped: the
    // doubled comma gives no chip and the line break before "weekly sync" disappears. That is for
    // the preview; the pattern stored further down keeps its capitals and its inner commas.
    blank.setTriggerPattern(QStringLiteral("1:1, One on One,,\nweekly sync  "));
    EXPECT_EQ(blank.previewChips(), (QStringList{QStringLiteral("1:1"), QStringLiteral("one on one"), QStringLiteral("weekly sync")}));
    blank.setIsEnabled(false);
    ASSERT_TRUE(blank.commit());
    const auto created = blank.created();
    ASSERT_TRUE(created);
    // The name is trimmed at its ends and keeps the blanks inside. No short name was typed, so it
    // is taken from the first word. The prompt is stored without any trimming.
    EXPECT_EQ(created->name(), QStringLiteral("Sales   Coach"));
    EXPECT_EQ(created->shortName(), QStringLiteral("Sales"));
    EXPECT_EQ(created->systemPrompt(), QStringLiteral("\n\n"));
    EXPECT_EQ(created->triggerPattern(), QStringLiteral("1:1, One on One,,\nweekly sync"));
    EXPECT_FALSE(created->isEnabled());
    // The editor gives no position of its own. In the personas test the tab numbers the persona
    // when it finishes the editing.
    EXPECT_EQ(created->sortOrder(), 0);

    // Editing keeps id, creation time, order and picture; a colour outside the swatches stays.
    auto record = CustomPersona::make(QStringLiteral("Old"), QStringLiteral("O"), QStringLiteral("🦄"), QStringLiteral("#123456"), {},
                                      QStringLiteral("p"), {}, QByteArray("png"), true, 7);
    // Copied before the edit is committed, because the editor writes into this same record and the
    // values could not be compared afterwards.
    const QUuid id = record->id();
    const QDateTime createdAt = record->createdAt();
    MacPersonaEditorModel editing(record);
    EXPECT_EQ(editing.title(), QStringLiteral("Edit Persona"));
    EXPECT_EQ(editing.primaryButtonText(), QStringLiteral("Save"));
    EXPECT_EQ(editing.triggerPattern(), QString()) << "an absent pattern opens empty";
    for (const QVariant& option : editing.colorOptions())
        EXPECT_FALSE(option.toMap().value(QStringLiteral("isSelected")).toBool());
    editing.setShortName(QStringLiteral("  Sh  "));
    // Nothing but separators: no chips are shown, but the text is kept as typed apart from the
    // blanks at its ends.
    editing.setTriggerPattern(QStringLiteral(" ,, , "));
    EXPECT_TRUE(editing.previewChips().isEmpty());
    ASSERT_TRUE(editing.commit());
    EXPECT_EQ(record->id(), id);
    EXPECT_EQ(record->createdAt(), createdAt);
    EXPECT_EQ(record->sortOrder(), 7);
    EXPECT_EQ(record->imageData(), QByteArray("png"));
    EXPECT_EQ(record->colorHex(), QStringLiteral("#123456"));
    EXPECT_EQ(record->emoji(), QStringLiteral("🦄"));
    EXPECT_EQ(record->shortName(), QStringLiteral("Sh"));
    EXPECT_EQ(record->triggerPattern(), QStringLiteral(",, ,"));

    MacPersonaEditorModel many;
    // Nine phrases show six chips and "+3 more". Exactly six fill the preview, and the additional
    // text is then empty and not "+0 more".
    many.setTriggerPattern(QStringLiteral("a,b,c,d,e,f,g,h,i"));
    EXPECT_EQ(many.previewChips().size(), 6);
    EXPECT_EQ(many.morePhrasesText(), QStringLiteral("+3 more"));
    many.setTriggerPattern(QStringLiteral("a,b,c,d,e,f"));
    EXPECT_EQ(many.morePhrasesText(), QString());
}

// --- Voice enrollment ---------------------------------------------------------------------------------

TEST(VoiceEnrollment, RecordsThroughTheSoundServerAndEnrolsTheSharedKindOfProfile)
{
    // A voice file left by an earlier run would be taken for an enrolled profile, so it is removed
    // before the profile object is made.
    QFile::remove(UserVoiceProfile::voiceFilePath());
    UserVoiceProfile profile;
    // Stands in for the real speaker model with a fixed vector of 192 values. The number comes
    // back in the detail line as the size of the fingerprint.
    profile.setEmbeddingExtractor([](std::vector<float> samples) -> QCoro::Task<std::vector<float>> {
        co_return std::vector<float>(192, samples.empty() ? 0.0f : 0.5f);
    });
    // The model asks this variable for the time. The test can thus let the confirmation run out by
    // adding seconds to it, without waiting for them.
    QDateTime now = QDateTime::currentDateTimeUtc();
    VoiceEnrollmentModel model(profile, std::make_unique<VoiceEnrollmentRecorder>(), [&] { return now; });
    EXPECT_FALSE(model.hasProfile());
    EXPECT_EQ(model.title(), QStringLiteral("No voice profile yet"));
    EXPECT_EQ(model.detail(), QStringLiteral("Record ~10 seconds of natural speech to anchor the “You” label."));
    EXPECT_EQ(model.recordLabel(), QStringLiteral("Record"));
    EXPECT_EQ(VoiceEnrollmentModel::litBarsForLevel(0), 0);
    // The meter has 28 bars and lights them in proportion: 0.5 * 28 is 14.
    EXPECT_EQ(VoiceEnrollmentModel::litBarsForLevel(0.5f), 14);
    EXPECT_EQ(VoiceEnrollmentModel::litBarsForLevel(1.0f), 28);

    // Stopping before anything arrived.
    model.record();
    ASSERT_TRUE(model.isRecording()) << model.errorMessage().toStdString();
    // Stopped right after the start. How much sound has arrived by then depends on the machine, so
    // either of two messages is right, and only the presence of one is checked.
    QCoro::waitFor(model.stopAndSave());
    // Nothing arrived yet ("No audio captured — please try again.") or too little.
    EXPECT_FALSE(model.errorMessage().isEmpty());
    EXPECT_FALSE(model.hasProfile());

    // A recording too short for the service.
    model.record();
    // Waits for a second of received sound, so that the recording is not empty but still far below
    // the 5 seconds needed. This leaves only one possible message.
    ASSERT_TRUE(waitUntil([&] { return model.recorder().capturedSeconds() >= 1.0; }, 20000));
    QCoro::waitFor(model.stopAndSave());
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Recording too short — please record at least 5 seconds of speech."));
    EXPECT_FALSE(model.hasProfile());

    // Long enough: saved, with the confirmation for four seconds.
    model.record();
    EXPECT_TRUE(model.errorMessage().isEmpty()) << "Record clears the error line";
    // Enough by the meter is enough for the profile: the seconds shown are those of the sound
    // received, which a loaded machine delivers behind the clock.
    ASSERT_TRUE(waitUntil([&] { return model.hasEnoughSpeech(); }, 30000));
    EXPECT_EQ(model.elapsedText().back(), u's');
    QCoro::waitFor(model.stopAndSave());
    ASSERT_TRUE(model.hasProfile()) << model.errorMessage().toStdString();
    EXPECT_EQ(model.title(), QStringLiteral("Voice profile saved"));
    EXPECT_EQ(model.recordLabel(), QStringLiteral("Re-record"));
    // The confirmation is shown as long as the clock stands still. Four seconds later the detail
    // line changes to the lasting text with the enrolment and the fingerprint.
    EXPECT_EQ(model.detail(), QStringLiteral("Saved! Your voice will now be labeled as “You” in transcripts."));
    now = now.addSecs(4);
    EXPECT_TRUE(model.detail().startsWith(QStringLiteral("Enrolled ")));
    EXPECT_TRUE(model.detail().endsWith(QStringLiteral(" · 192-dim fingerprint")));
    EXPECT_TRUE(QFileInfo::exists(UserVoiceProfile::voiceFilePath()));

    // Deleting takes away the file as well as the profile in memory; otherwise the next start
    // would find the voice enrolled again.
    model.deleteEnrollment();
    EXPECT_FALSE(model.hasProfile());
    EXPECT_FALSE(QFileInfo::exists(UserVoiceProfile::voiceFilePath()));
    EXPECT_TRUE(model.errorMessage().isEmpty());
}

// --- About ---------------------------------------------------------------------------------------------

TEST(AboutSettings, VersionTextAndCard)
{
    // A missing version or build is replaced by "1.0" and "0", so the line never shows empty
    // brackets.
    EXPECT_EQ(AboutSettingsTabModel::versionText(QString(), QString()), QStringLiteral("Version 1.0 (0)"));
    EXPECT_EQ(AboutSettingsTabModel::versionText(QStringLiteral("2.3.1"), QStringLiteral("57")), QStringLiteral("Version 2.3.1 (57)"));
    UpdateService::Configuration configuration;
    configuration.downloadFolder = makeTemporaryFolder(QStringLiteral("updates"));
    configuration.currentVersion = QStringLiteral("1.0");
    configuration.currentBuild = QStringLiteral("3");
    UpdateService updates(configuration);
    AboutSettingsTabModel tab(updates);
    EXPECT_EQ(tab.card(), QStringLiteral("upToDate"));
    EXPECT_EQ(tab.percentText(), QStringLiteral("0%"));
    // Only the path and the scheme of the two addresses are checked, so the host can change
    // without breaking the test.
    EXPECT_EQ(tab.privacyAddress().path(), QStringLiteral("/privacy"));
    EXPECT_EQ(tab.termsAddress().path(), QStringLiteral("/terms"));
    EXPECT_EQ(tab.privacyAddress().scheme(), QStringLiteral("https"));
}

namespace {

// The updater of version 1.0 (build 3), asking `server`'s "/update.json", over settings of its own.
struct LoopbackUpdates {
    // Declared before the configuration, which keeps a pointer to it. The object must outlive the
    // update service built from the configuration, and must not be copied, since the copy would go
    // on pointing to the settings of the first.
    UserDefaults defaults{makeTemporaryFolder(QStringLiteral("about")) + QStringLiteral("/defaults.sqlite")};
    UpdateService::Configuration configuration;

    explicit LoopbackUpdates(const LocalHttpServer& server)
    {
        // The server has to be started before this object is made, because its address is written
        // into the settings here.
        defaults.setValue(QString::fromLatin1(UpdateService::manifestAddressKey), server.baseAddress() + QStringLiteral("/update.json"));
        configuration.settings = &defaults;
        configuration.downloadFolder = makeTemporaryFolder(QStringLiteral("updates"));
        configuration.currentVersion = QStringLiteral("1.0");
        configuration.currentBuild = QStringLiteral("3");
        configuration.systemVersion = QStringLiteral("12");
        // Lets the updater talk to the test server, whose address is a plain local one without
        // encryption.
        configuration.allowInsecureLoopbackForTesting = true;
    }
};

}  // namespace

// A download refused for its size says why where the user sees the update: under the About
// tab's card the whole reason, wrapped inside a narrow tab, and the same words in the log.
TEST(AboutSettings, ARefusedDownloadSaysWhyInTheTabAndTheLog)
{
    LocalHttpServer server;
    // The manifest offers build 9 to a program that is build 3, so a newer version is found. The
    // download address is filled in for each request, from the server that is running by then.
    server.get("/update.json", [&server](const httplib::Request&, httplib::Response& response) {
        response.set_content(QStringLiteral(R"({"version":"2.0","build":9,"dmgURL":"%1/Tanvo-2.0.tar.gz","releaseNotes":"",)"
                                            R"("minOSVersion":"","sha256":"%2"})")
                                 .arg(server.baseAddress(), QString(64, u'0'))
                                 .toStdString(),
                             "application/json");
    });
    // Ten gigabytes announced, sent until the client lets go.
    server.get("/Tanvo-2.0.tar.gz", [](const httplib::Request&, httplib::Response& response) {
        // The size is announced in full, but the content is produced piece by piece when the
        // connection asks for it, so no ten gigabytes are held in memory. Writing fails once the
        // client has closed the connection; returning that result ends the transfer.
        response.set_content_provider(size_t(10'000'000'000), "application/gzip", [](size_t, size_t length, httplib::DataSink& sink) {
            // A piece of 65,536 bytes, made once and used again for every call. The length is
            // limited to what is still asked for, so the last piece cannot go beyond the announced
            // size.
            static const std::string piece(64 * 1024, 'x');
            return sink.write(piece.data(), std::min(length, piece.size()));
        });
    });
    server.start();
    LoopbackUpdates loopback(server);
    UpdateService updates(loopback.configuration);
    // The QML tab is created without being handed an updater, so the one to show is installed as
    // the shared one before the tab is loaded.
    UpdateService::installShared(&updates);
    // Declared after the updater and before the window. Destruction runs the other way round: the
    // window goes first, then the shared pointer is cleared, and only then does the updater go
    // away.
    const auto restore = qScopeGuard([] { UpdateService::installShared(nullptr); });

    // Narrow on purpose: at 420 wide the reason does not fit on one line, which the check of the
    // line count further down needs.
    QmlFixture qml(420, 560);
    QQuickItem* tab = qml.load("import Tanvo.Views.Settings", "AboutSettingsTab {}");
    ASSERT_TRUE(tab);
    qml.show();
    // Starts collecting before the check for updates, so that the message of the refusal is among
    // the captured lines.
    LogCapture log;
    QCoro::waitFor(updates.fetchManifest());
    ASSERT_TRUE(waitUntil([&] { return !updates.isDownloading(); }, 20000));
    const QString reason = QStringLiteral("Download failed: The update is 10.0 GB, larger than the 1.0 GB an update may be.");
    EXPECT_EQ(updates.errorMessageText(), reason);
    EXPECT_TRUE(log.contains(QStringLiteral("UpdateService: ") + reason)) << log.lines().join(u'\n').toStdString();

    // The error line has only just appeared. Polishing carries out the pending layout, so that its
    // width and number of lines are final when they are measured.
    polishTree(tab);
    QQuickItem* line = visibleItem(tab, QStringLiteral("updateErrorText"));
    ASSERT_TRUE(line);
    EXPECT_EQ(textOf(line), reason);
    // The box is converted into the tab's own coordinates, which lets its edges be compared with 0
    // and the tab's width. More than one line then shows that the text fits because it wraps.
    const QRectF box = line->mapRectToItem(tab, QRectF(0, 0, line->width(), line->height()));
    EXPECT_GE(box.left(), 0);
    EXPECT_LE(box.right(), tab->width());
    EXPECT_GT(line->property("lineCount").toInt(), 1) << "wrapped, not cut at the tab's edges";
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-about-refused-download")));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// "Tanvo is up to date" only after a check that got an answer: while a check runs the card says
// so, and a failed check (the tab's own Check Now included) shows why, keeping Check Now.
TEST(AboutSettings, TheCardShowsARunningOrFailedCheckInsteadOfUpToDate)
{
    LocalHttpServer server;
    // Atomic, because the test changes it while the server's handler reads it on another thread.
    std::atomic<int> status = 503;
    server.get("/update.json", [&](const httplib::Request&, httplib::Response& response) {
        // Holds the answer back for 300 ms, so that the check is still running when the card is
        // looked at.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        response.status = status;
        // The manifest names the version and build that are already installed. With status 200 the
        // answer therefore means "up to date"; with 503 the same body must not be taken for an
        // answer.
        response.set_content(R"({"version":"1.0","build":3,"dmgURL":"https://example.test/a.tar.gz","releaseNotes":"",)"
                             R"("minOSVersion":"","sha256":""})",
                             "application/json");
    });
    server.start();
    LoopbackUpdates loopback(server);
    UpdateService updates(loopback.configuration);
    AboutSettingsTabModel tab(updates);
    QSignalSpy changes(&tab, &AboutSettingsTabModel::updateStateChanged);

    // The card changes to "checking" within the call itself, so it is compared without waiting.
    // From then on any other state means that the check is over.
    tab.checkNow();
    EXPECT_EQ(tab.card(), QStringLiteral("checking"));
    ASSERT_TRUE(waitUntil([&] { return tab.card() != QStringLiteral("checking"); }));
    EXPECT_EQ(tab.card(), QStringLiteral("checkFailed"));
    EXPECT_EQ(tab.checkErrorMessage(), QStringLiteral("Update check failed: the server answered HTTP 503."));
    // At least two changes: one when the check begins and one when it fails.
    EXPECT_GE(changes.count(), 2);

    // The next check clears the failure while it runs and says "up to date" once answered.
    status = 200;
    tab.checkNow();
    EXPECT_EQ(tab.card(), QStringLiteral("checking"));
    ASSERT_TRUE(waitUntil([&] { return tab.card() != QStringLiteral("checking"); }));
    EXPECT_EQ(tab.card(), QStringLiteral("upToDate"));
    EXPECT_TRUE(tab.checkErrorMessage().isEmpty());
}
