// Every sheet and dialog of the application closes on Escape as soon as it has opened: each row
// opens one as the user does (clicks on the controls that present it, in the view that hosts
// it, over the application's shared services and a store of the test's own), presses Escape at
// once, with no Tab before it, and waits for it to go. A sheet that left the keyboard with the
// control behind it that opened it (the calendar duplicates sheet) stayed until a Tab had put
// the focus inside it. To add a sheet, add a row: the host view, the clicks that open it and
// the object that is shown while it is open.
#include "settings/SettingsWindowFixture.h"
#include "UserClicks.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include "analysis/ActionItemsBackgroundService.h"
#include "models/Client.h"
#include "models/Project.h"
#include "platform/Ids.h"

#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ActionItemsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ProjectsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_TodayPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ComposePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

bool isGone(QObject* object)
{
    if (!object)
        return true;
    if (object->inherits("QQuickPopup"))
        return !object->property("visible").toBool();
    return !isShown(object);
}

struct SheetCase {
    const char* name;
    const char* imports;
    QByteArray view;
    std::function<bool(const Clicks&)> open;
    // What shows while the sheet is open (a popup, or an item of its content).
    const char* shown;
};

const char* const settingsImports = "import QtQuick\nimport Tanvo.Views.Settings";
const char* const modelsImports = "import QtQuick\nimport Tanvo.Views.Models";
const char* const meetingsImports = "import QtQuick\nimport Tanvo.Views.Meetings";
const char* const detailImports = "import QtQuick\nimport Tanvo.Views.MeetingDetail";
const char* const actionItemsImports = "import QtQuick\nimport Tanvo.Views.ActionItems";
const char* const peopleImports = "import QtQuick\nimport Tanvo.Views.People";
const char* const projectsImports = "import QtQuick\nimport Tanvo.Views.Projects";
const char* const todayImports = "import QtQuick\nimport Tanvo.Views.Today";
const char* const chatImports = "import QtQuick\nimport Tanvo.Views.Chat";

// Opens the sheet of `sheet` in a fresh window, presses Escape at once and waits for it to go.
void openAndEscape(const SheetCase& sheet)
{
    QmlFixture qml(1100, 720);
    std::unique_ptr<QQuickItem> view(qml.load(sheet.imports, sheet.view));
    ASSERT_TRUE(view);
    qml.show();
    qml.window.requestActivate();
    const Clicks clicks{qml, view.get()};
    ASSERT_TRUE(sheet.open(clicks));
    ASSERT_TRUE(waitUntil([&] { return isShown(clicks.named(sheet.shown)); }, 10000)) << "it did not open";
    QTest::keyClick(&qml.window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return isGone(clicks.named(sheet.shown)); }, 5000)) << "Escape left it open";
    view.reset();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

}  // namespace

using SheetsEscapeTest = SettingsWindowFixture;

TEST_F(SheetsEscapeTest, EverySheetAndDialogClosesOnEscapeAsSoonAsItHasOpened)
{
    enum Tab { general, aiModels, analysis, personas, speech, openRouter, advanced, about };
    // What the pages of the main window show: a recorded meeting with action items, a project
    // filed with it, a client.
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Quarterly review"), QDateTime::currentDateTimeUtc().addDays(-1),
                                   QDateTime::currentDateTimeUtc().addDays(-1).addSecs(1800), MeetingStatus::completed,
                                   {QStringLiteral("Dana Lee")}, {}, {});
    meeting->setTranscript(QStringLiteral("**You:** Let's review the quarter.\n\n**Dana Lee:** I'll send the numbers."));
    meeting->setActionItems({ActionItem::make(QStringLiteral("Send the numbers")), ActionItem::make(QStringLiteral("Book the venue"))});
    meeting->setDecisions({Decision{QUuid::createUuid(), QStringLiteral("Ship in May"), std::nullopt, std::nullopt,
                                    QDateTime::currentDateTimeUtc(), false}});
    store.insert(meeting);
    auto imported = Meeting::create(QUuid::createUuid(), QStringLiteral("Imported call"), QDateTime::currentDateTimeUtc().addDays(-2),
                                    std::nullopt, MeetingStatus::completed, {}, {}, {});
    imported->setNotes(QStringLiteral("Imported from call.m4a"));
    imported->setAudioData(QByteArray(64, '\0'));
    store.insert(imported);
    auto project = Project::make(QUuid::createUuid(), QStringLiteral("Launch"), std::nullopt, QString(), QStringLiteral("0EA5E9"),
                                 QStringLiteral("folder.fill"));
    store.insert(project);
    auto client = Client::create(QStringLiteral("Acme Corp"), QStringLiteral("hello@acme.example"), QString(), QString());
    store.insert(client);
    store.context().save();
    // The action items page asks the application's background scanner whether a scan runs;
    // this one finds nothing to add.
    ActionItemsBackgroundService scanner(*mlx, store.defaults,
                                         [](std::shared_ptr<Meeting>, DataContext*) -> QCoro::Task<void> { co_return; });
    ActionItemsBackgroundService::installShared(&scanner);
    const auto uninstallScanner = qScopeGuard([] { ActionItemsBackgroundService::installShared(nullptr); });
    const QByteArray meetingView = "MacMeetingDetailView { meetingID: \"" + uuidText(meeting->id()).toUtf8() + "\" }";
    const QByteArray importedView = "MacMeetingDetailView { meetingID: \"" + uuidText(imported->id()).toUtf8() + "\" }";
    const QByteArray projectView = "MacProjectDetailView { projectID: \"" + uuidText(project->id()).toUtf8() + "\" }";
    const QByteArray clientView = "MacClientDetailView { clientID: \"" + uuidText(client->id()).toUtf8() + "\" }";

    const SheetCase cases[] = {
        {"settings: Erase All Tanvo Data…", settingsImports, "MacSettingsView {}",
         [](const Clicks& c) { return c.tab(advanced) && c.click("eraseAllButton"); }, "eraseSheetPopup"},
        {"settings: Find Calendar Duplicates…", settingsImports, "MacSettingsView {}",
         [](const Clicks& c) { return c.tab(advanced) && c.click("findDuplicatesButton"); }, "duplicatesSheetPopup"},
        {"settings: Clear Chat History & AI Index", settingsImports, "MacSettingsView {}",
         [](const Clicks& c) { return c.tab(advanced) && c.click("clearChatButton"); }, "clearChatAlert"},
        {"settings: a blank persona", settingsImports, "MacSettingsView {}",
         [](const Clicks& c) { return c.tab(personas) && c.click("newPersonaMenuButton") && c.click("blankPersonaItem"); },
         "personaEditorSheet"},
        {"settings: Reset analysis preferences", settingsImports, "MacSettingsView {}",
         [](const Clicks& c) { return c.tab(analysis) && c.click("resetAnalysis"); }, "resetAnalysisAlert"},
        {"settings: the cloud model browser", settingsImports, "MacSettingsView {}",
         [](const Clicks& c) { return c.tab(openRouter) && c.click("browseButton"); }, "modelBrowserSheet"},
        {"settings: removing an imported cloud model", settingsImports, "MacSettingsView {}",
         [](const Clicks& c) { return c.tab(openRouter) && c.click("removeImportedButton"); }, "removeModelAlert"},
        {"model manager: deleting a downloaded model", modelsImports, "MacModelManagerView {}",
         [](const Clicks& c) { return c.click("deleteButton"); }, "deleteConfirm"},
        {"model manager: removing a cloud model", modelsImports, "MacModelManagerView {}",
         [](const Clicks& c) { return c.click("removeCloudButton"); }, "removeConfirm"},
        {"chat: the model manager", chatImports, "MacChatView {}", [](const Clicks& c) { return c.click("modelButton"); },
         "modelManagerSheet"},
        {"meetings: the template library", meetingsImports, "MacMeetingListView {}",
         [](const Clicks& c) { return c.click("newMeetingButton"); }, "templatePickerSheet"},
        {"meetings: a template's confirmation", meetingsImports, "MacMeetingListView {}",
         [](const Clicks& c) { return c.click("newMeetingButton") && c.click("useTemplateButton"); }, "templateConfirmation"},
        {"meetings: a new custom template", meetingsImports, "MacMeetingListView {}",
         [](const Clicks& c) { return c.click("newMeetingButton") && c.click("newCustomTemplateButton"); }, "customTemplateEditor"},
        {"meetings: deleting a meeting", meetingsImports, "MacMeetingListView {}",
         [](const Clicks& c) { return c.rightClick("meetingRow") && c.click("deleteMenuItem"); }, "deleteMeetingConfirmation"},
        {"meeting: the chat about it", detailImports, meetingView, [](const Clicks& c) { return c.click("chatButton"); }, "chatSheet"},
        {"meeting: export as Markdown", detailImports, meetingView,
         [](const Clicks& c) { return c.click("exportButton") && c.click("exportMarkdownItem"); }, "savePanelTitle"},
        {"meeting: deleting a decision", detailImports, meetingView,
         [](const Clicks& c) { return c.click("decisionMenuButton") && c.click("decisionDeleteItem"); }, "decisionDeleteConfirmation"},
        {"meeting: an imported recording's date", detailImports, importedView, [](const Clicks& c) { return c.click("dateEditButton"); },
         "meetingDateEditor"},
        {"action items: a new action item", actionItemsImports, "MacActionItemsView {}",
         [](const Clicks& c) { return c.click("addActionItemButton"); }, "composerPopover"},
        {"commitments: a new commitment", actionItemsImports, "MacCommitmentsView {}",
         [](const Clicks& c) { return c.click("addCommitmentButton"); }, "manualCommitmentSheet"},
        {"clients: a new client", peopleImports, "MacClientListView {}", [](const Clicks& c) { return c.click("addClientButton"); },
         "addClientPopup"},
        {"contacts: a new contact", peopleImports, "MacContactListView {}", [](const Clicks& c) { return c.click("addContactButton"); },
         "addContactPopup"},
        {"client: a draft from its meetings", "import QtQuick\nimport Tanvo.Views.People\nimport Tanvo.Views.Compose",
         "MacClientListView { composeSheet: Component { MacComposeSheet { originKind: \"client\" } } }",
         [](const Clicks& c) { return c.click("personRow") && c.click("composeButton"); }, "composeSheetPopup"},
        {"client: deleting it", peopleImports, clientView, [](const Clicks& c) { return c.click("deleteButton"); }, "deleteClientConfirm"},
        {"projects: a new project", projectsImports, "MacProjectListView {}", [](const Clicks& c) { return c.click("newProjectButton"); },
         "createProjectSheet"},
        {"project: editing it", projectsImports, projectView,
         [](const Clicks& c) { return c.click("projectActionsMenuButton") && c.click("editProjectItem"); }, "editProjectSheet"},
        {"project: a new task", projectsImports, projectView,
         [](const Clicks& c) { return c.click("tabButton_tasks") && c.click("addTaskButton"); }, "itemEditorPopup"},
        {"project: the team", projectsImports, projectView, [](const Clicks& c) { return c.click("manageTeamButton"); }, "teamSheetPopup"},
        {"project: linking meetings", projectsImports, projectView, [](const Clicks& c) { return c.click("linkMeetingsButton"); },
         "linkMeetingPopup"},
        {"project: a draft", projectsImports, projectView, [](const Clicks& c) { return c.click("composeButton"); }, "composeSheetPopup"},
        {"project: the chat about it", projectsImports, projectView, [](const Clicks& c) { return c.click("chatButton"); },
         "projectChatSheet"},
        {"today: a draft", todayImports, "MacTodayView {}", [](const Clicks& c) { return c.click("quickActionComposeDraft"); },
         "composeSheetPopup"},
    };
    // With TANVO_TEST_PART=k/n this process opens every n-th sheet from the k-th on: the build
    // with the sanitizers runs the table as several processes (one of them all grew past 5 GB).
    const QStringList part = qEnvironmentVariable("TANVO_TEST_PART").split(u'/');
    const qsizetype parts = part.size() == 2 ? std::max(1, part[1].toInt()) : 1;
    const qsizetype first = part.size() == 2 ? std::clamp<qsizetype>(part[0].toInt() - 1, 0, parts - 1) : 0;
    for (qsizetype row = first; row < qsizetype(std::size(cases)); row += parts) {
        SCOPED_TRACE(cases[row].name);
        openAndEscape(cases[row]);
    }
}
