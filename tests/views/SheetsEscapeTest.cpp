// Every sheet and dialog of the application closes on Escape as soon as it has opened: each row
// opens one as the user does (clicks on the controls that present it, in the view that hosts
// it, over the application's shared services and a store of the test's own), presses Escape at
// once, with no Tab before it, and waits for it to go. A sheet that left the keyboard with the
// control behind it that opened it (the calendar duplicates sheet) stayed until a Tab had put
// the focus inside it. To add a sheet, add a row: the host view, the clicks that open it and
// the object that is shown while it is open.
// A popup opened from a sheet or from another popup (a date calendar, a menu, a list, a
// confirmation) closes alone on Escape: the sheet under it stays open with what was typed into
// it and takes the keyboard back, so that a second Escape closes it. A calendar that left the
// keyboard with the sheet let the sheet take the Escape and lose what was typed. To add one, add
// a row to the second table: the outer sheet, a field of it to type into, and the inner popup.
#include "settings/SettingsWindowFixture.h"
#include "KeyTyping.h"
#include "UserClicks.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include "analysis/ActionItemsBackgroundService.h"
#include "integrations/MultiSourceDraftService.h"
#include "models/Client.h"
#include "models/MeetingTemplate.h"
#include "models/Project.h"
#include "platform/Ids.h"
#include "store/RAGService.h"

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

// Loads `source` in a fresh window, opens a sheet with `open`, waits for `shown` to show and
// runs `then` over it; no QML warning comes of any of it.
void withSheetOpen(const char* imports, const QByteArray& source, const std::function<bool(const Clicks&)>& open, const char* shown,
                   const std::function<void(const Clicks&)>& then)
{
    QmlFixture qml(1100, 720);
    std::unique_ptr<QQuickItem> view(qml.load(imports, source));
    ASSERT_TRUE(view);
    qml.show();
    qml.window.requestActivate();
    const Clicks clicks{qml, view.get()};
    ASSERT_TRUE(open(clicks));
    ASSERT_TRUE(waitUntil([&] { return isShown(clicks.named(shown)); }, 10000)) << "it did not open";
    then(clicks);
    view.reset();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// Opens the sheet of `sheet` in a fresh window, presses Escape at once and waits for it to go.
void openAndEscape(const SheetCase& sheet)
{
    withSheetOpen(sheet.imports, sheet.view, sheet.open, sheet.shown, [&](const Clicks& clicks) {
        QTest::keyClick(&clicks.qml.window, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return isGone(clicks.named(sheet.shown)); }, 5000)) << "Escape left it open";
    });
}

// A sheet, or a popover, that opens popups of its own: the view that hosts it, the clicks that
// open it, what shows while it is open, and a text field of it with what a row types into it
// (none where it has no field: a popover of buttons, a finished draft).
struct OuterSheet {
    const char* imports;
    QByteArray view;
    std::function<bool(const Clicks&)> open;
    const char* shown;
    const char* field;
    const char* typed;
};

// A popup opened from a sheet or another popup: a date calendar, a menu, a list, a confirmation.
struct InnerCase {
    const char* name;
    const OuterSheet& outer;
    // The clicks in the outer sheet that open the popup, and what shows while it is open.
    std::function<bool(const Clicks&)> open;
    const char* shown;
};

// The clicks of a control named `name`.
std::function<bool(const Clicks&)> clickOn(const char* name)
{
    return [name](const Clicks& c) { return c.click(name); };
}

// The text of the field named `name`, as its `text` property gives it.
QString fieldText(const Clicks& clicks, const char* name)
{
    QObject* field = clicks.named(name);
    return field ? field->property("text").toString() : QString();
}

// Opens the outer sheet, types into its field, opens the inner popup and presses Escape: the
// inner popup goes, the outer sheet stays with its text and takes the keyboard back, so a
// second Escape closes it.
void openInnerAndEscape(const InnerCase& inner)
{
    const OuterSheet& outer = inner.outer;
    withSheetOpen(outer.imports, outer.view, outer.open, outer.shown, [&](const Clicks& clicks) {
        QQuickWindow& window = clicks.qml.window;
        const QString typed = QString::fromLatin1(outer.typed);
        if (outer.field) {
            ASSERT_TRUE(clicks.click(outer.field));
            typeText(window, typed);
            ASSERT_EQ(fieldText(clicks, outer.field), typed);
        }
        ASSERT_TRUE(inner.open(clicks));
        ASSERT_TRUE(waitUntil([&] { return isShown(clicks.named(inner.shown)); }, 10000)) << "the inner popup did not open";
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return isGone(clicks.named(inner.shown)); }, 5000)) << "Escape left the inner popup open";
        EXPECT_TRUE(isShown(clicks.named(outer.shown))) << "Escape closed the outer sheet too";
        if (outer.field) {
            EXPECT_EQ(fieldText(clicks, outer.field), typed);
        }
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return isGone(clicks.named(outer.shown)); }, 5000)) << "a second Escape left the outer sheet open";
    });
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
    meeting->setProjectId(project->id());
    auto client = Client::create(QStringLiteral("Acme Corp"), QStringLiteral("hello@acme.example"), QString(), QString());
    store.insert(client);
    // A template of the user's own, found by the library's search for "stand".
    store.insert(CustomMeetingTemplate::make(QStringLiteral("Standup notes"), QStringLiteral("Mine"), QStringLiteral("star.fill"),
                                             QStringLiteral("34C759"), 15, {QStringLiteral("Yesterday")}, {}));
    store.context().save();
    // The action items page asks the application's background scanner whether a scan runs;
    // this one finds nothing to add.
    ActionItemsBackgroundService scanner(*mlx, store.defaults,
                                         [](std::shared_ptr<Meeting>, DataContext*) -> QCoro::Task<void> { co_return; });
    ActionItemsBackgroundService::installShared(&scanner);
    const auto uninstallScanner = qScopeGuard([] { ActionItemsBackgroundService::installShared(nullptr); });
    // Drafts are made over the test's store, as the application's are over its own.
    MultiSourceDraftService drafts(*mlx, RAGService::shared(), store.defaults);
    drafts.setModelContext(&store.context());
    MultiSourceDraftService::installShared(&drafts);
    const auto uninstallDrafts = qScopeGuard([] { MultiSourceDraftService::installShared(nullptr); });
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
    // The sheets and popovers that open popups of their own.
    const OuterSheet rangePopover{meetingsImports, "MacMeetingListView {}",
                                  [](const Clicks& c) {
                                      return c.click("dateRangeChip") && c.clickWithText("dateRangeMenuItem", QStringLiteral("Custom\u2026"));
                                  },
                                  "customRangePopover", nullptr, nullptr};
    const OuterSheet library{meetingsImports, "MacMeetingListView {}", clickOn("newMeetingButton"), "templatePickerSheet",
                             "templateSearchField", "stand"};
    const OuterSheet templateEditor{meetingsImports, "MacMeetingListView {}",
                                    [](const Clicks& c) { return c.click("newMeetingButton") && c.click("newCustomTemplateButton"); },
                                    "customTemplateEditor", "templateNameField", "Board prep"};
    const OuterSheet commitment{actionItemsImports, "MacCommitmentsView {}", clickOn("addCommitmentButton"), "manualCommitmentSheet",
                                "promiseEditor", "Send the deck"};
    const OuterSheet actionItem{actionItemsImports, "MacActionItemsView {}", clickOn("addActionItemButton"), "composerPopover",
                                "descriptionField", "Book the room"};
    const OuterSheet newProject{projectsImports, "MacProjectListView {}", clickOn("newProjectButton"), "createProjectSheet",
                                "nameField", "Apollo"};
    const OuterSheet task{projectsImports, projectView, [](const Clicks& c) { return c.click("tabButton_tasks") && c.click("addTaskButton"); },
                          "itemEditorPopup", "itemTitleField", "Ship it"};
    const OuterSheet document{projectsImports, projectView,
                              [](const Clicks& c) { return c.click("tabButton_documents") && c.click("tabAddButton"); },
                              "itemEditorPopup", "itemTitleField", "Brief"};
    const OuterSheet projectDraft{projectsImports, projectView, clickOn("composeButton"), "composeSheetPopup", "instructionsEditor",
                                  "Keep it short"};
    const OuterSheet quickProject{detailImports, meetingView,
                                  [](const Clicks& c) { return c.click("projectPicker") && c.click("newProjectItem"); },
                                  "quickCreatorPopup", "quickNameField", "Apollo"};
    const OuterSheet meetingChat{detailImports, meetingView, clickOn("chatButton"), "chatSheet", "composerField", "What was agreed"};
    const OuterSheet draft{todayImports, "MacTodayView {}", clickOn("quickActionComposeDraft"), "composeSheetPopup",
                           "instructionsEditor", "Keep it short"};
    // The model answers every request with a short text: the draft.
    const OuterSheet finishedDraft{todayImports, "MacTodayView {}",
                                   [](const Clicks& c) { return c.click("quickActionComposeDraft") && c.click("generateDraftButton"); },
                                   "composeSheetPopup", nullptr, nullptr};
    const OuterSheet localModels{chatImports, "MacChatView {}", clickOn("modelButton"), "modelManagerSheet", "managerSearch", "qwen"};
    const OuterSheet cloudModels{chatImports, "MacChatView {}", clickOn("modelButton"), "modelManagerSheet", "managerSearch", "claude"};
    const OuterSheet personaEditor{settingsImports, "MacSettingsView {}",
                                   [](const Clicks& c) {
                                       return c.tab(personas) && c.click("newPersonaMenuButton") && c.click("blankPersonaItem");
                                   },
                                   "personaEditorSheet", "personaNameField", "Coach"};
    const OuterSheet modelBrowser{settingsImports, "MacSettingsView {}",
                                  [](const Clicks& c) { return c.tab(openRouter) && c.click("browseButton"); }, "modelBrowserSheet",
                                  "browserSearch", "gpt"};
    const auto customRange = [](const Clicks& c) {
        return c.clickWithText("dateRangeChip", QStringLiteral("Custom")) && c.click("dateButton");
    };
    const InnerCase inner[] = {
        {"meetings: a custom date range's calendar", rangePopover, clickOn("dateButton"), "calendarPopup"},
        {"template library: a template's confirmation", library, clickOn("useTemplateButton"), "templateConfirmation"},
        {"template library: a new custom template", library, clickOn("newCustomTemplateButton"), "customTemplateEditor"},
        {"template library: a custom template's menu", library, clickOn("templateMenuButton"), "templateMenu"},
        {"custom template: the icon list", templateEditor, clickOn("iconPicker"), "iconPicker/popup"},
        {"custom template: the colour list", templateEditor, clickOn("colorPicker"), "colorPicker/popup"},
        {"new commitment: the due date's calendar", commitment, clickOn("dueDateButton"), "dueDatePopup"},
        {"new commitment: the project menu", commitment, clickOn("projectMenuButton"), "projectMenu"},
        {"new action item: the due date's calendar", actionItem, clickOn("duePickerButton"), "duePickerPopup"},
        {"new action item: the meeting menu", actionItem, clickOn("attachToMenuButton"), "attachToMenu"},
        {"new action item: the priority menu", actionItem, clickOn("priorityMenuButton"), "composerPriorityMenu"},
        {"new action item: the assignee menu", actionItem,
         [](const Clicks& c) {
             return c.click("attachToMenuButton") && c.clickWithText("attachToMenuItem", QStringLiteral("Quarterly review"))
                    && c.click("assignMenuButton");
         },
         "assignMenu"},
        {"new project: the client menu", newProject, clickOn("clientMenuButton"), "formClientMenu"},
        {"new project: the status list", newProject, clickOn("statusPicker"), "statusPicker/popup"},
        {"new project: the start date's calendar", newProject,
         [](const Clicks& c) { return c.click("startDateToggle") && c.click("dateButton"); }, "calendarPopup"},
        {"new task: the assignee", task, clickOn("personField"), "assigneePopover"},
        {"new task: the priority list", task, clickOn("priorityPicker"), "priorityPicker/popup"},
        {"new task: the due date's calendar", task, [](const Clicks& c) { return c.click("dueDateToggle") && c.click("dateButton"); },
         "calendarPopup"},
        {"new document: the file dialog", document, clickOn("chooseFileButton"), "documentFileDialog"},
        {"project draft: the date range's calendar", projectDraft, customRange, "calendarPopup"},
        {"meeting: a new project's client menu", quickProject, clickOn("quickClientButton"), "quickClientMenu"},
        {"meeting chat: the persona menu", meetingChat, clickOn("personaSwitcher"), "personaMenu"},
        {"draft: the scope menu", draft, clickOn("scopeRow"), "scopeMenu"},
        {"draft: the date range's calendar", draft, customRange, "calendarPopup"},
        {"draft: its export menu", finishedDraft, clickOn("draftExportButton"), "draftExportMenu"},
        {"draft: saving it", finishedDraft, [](const Clicks& c) { return c.click("draftExportButton") && c.click("draftExportItem"); },
         "exportDialog"},
        {"chat's model manager: deleting a downloaded model", localModels, clickOn("deleteButton"), "deleteConfirm"},
        {"chat's model manager: removing a cloud model", cloudModels, clickOn("removeCloudButton"), "removeConfirm"},
        {"persona editor: the emoji menu", personaEditor, clickOn("emojiMenuButton"), "emojiMenu"},
        {"cloud model browser: the provider list", modelBrowser, clickOn("providerPicker"), "providerPicker/popup"},
        {"cloud model browser: the sort list", modelBrowser, clickOn("sortPicker"), "sortPicker/popup"},
    };
    // With TANVO_TEST_PART=k/n this process opens every n-th sheet from the k-th on (the rows of
    // both tables counted in turn): the build with the sanitizers runs the tables as several
    // processes (one of them all grew past 5 GB).
    const QStringList part = qEnvironmentVariable("TANVO_TEST_PART").split(u'/');
    const qsizetype parts = part.size() == 2 ? std::max(1, part[1].toInt()) : 1;
    const qsizetype first = part.size() == 2 ? std::clamp<qsizetype>(part[0].toInt() - 1, 0, parts - 1) : 0;
    const qsizetype sheets = qsizetype(std::size(cases));
    for (qsizetype row = first; row < sheets + qsizetype(std::size(inner)); row += parts) {
        if (row < sheets) {
            SCOPED_TRACE(cases[row].name);
            openAndEscape(cases[row]);
        } else {
            SCOPED_TRACE(inner[row - sheets].name);
            openInnerAndEscape(inner[row - sheets]);
        }
    }
}
