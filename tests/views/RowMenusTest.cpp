// Every row and card of the application that has a context menu opens it from the keyboard, on
// the Menu key and on Shift+F10: each row of the table loads the view that shows the row (over
// the application's shared services and a store of the test's own), gives the row the focus as
// the user does (a click on it, or on a control inside it), presses each key and checks that the
// row's menu opened at the row with its first item focused, then closes it with Escape. Before,
// nothing handled either key, so Duplicate, which only the menu offers, could not be reached
// without the pointer. To add a row or card, add a row: the host view, the clicks that bring it
// into sight and focus it, the row and its menu's names and the menu's first item.
#include "settings/SettingsWindowFixture.h"
#include "UserClicks.h"

#include "analysis/ActionItemsBackgroundService.h"
#include "analysis/FollowUpService.h"
#include "models/Client.h"
#include "models/Contact.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "views/shared/ButtonKeys.h"

#include <QQmlExtensionPlugin>
#include <QScopeGuard>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_NotesPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ProjectsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_LedgerPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ComposePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

QRectF sceneBox(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Presses Tab until the focus is in a shown item named `name` (a card, or a control inside it).
bool tabInto(const Clicks& clicks, const char* name)
{
    QQuickWindow& window = clicks.qml.window;
    const auto inside = [&] {
        auto* item = qobject_cast<QQuickItem*>(clicks.named(name));
        QQuickItem* focused = window.activeFocusItem();
        return item && focused && (focused == item || item->isAncestorOf(focused));
    };
    if (!waitUntil([&] { return isShown(clicks.named(name)); }, 10000))
        return false;
    for (int presses = 0; presses < 30 && !inside(); ++presses)
        QTest::keyClick(&window, Qt::Key_Tab);
    return inside();
}

// The follow-ups page's cards as a fresh analysis makes them, once it has ended and the page
// has made its new cards: a later one gives the suggestions new identities and the page new
// cards, so a card focused before they come is gone when the key arrives. The analysis the page
// starts as it first appears ends first, and the card it made is the one that must go.
bool analyseFollowUps(const Clicks& clicks)
{
    FollowUpService& service = FollowUpService::shared();
    if (!waitUntil([&] { return !service.isAnalyzing() && isShown(clicks.named("followUpRow")); }, 10000))
        return false;
    const QPointer<QObject> before = clicks.named("followUpRow");
    QSignalSpy analysed(&service, &FollowUpService::suggestionsChanged);
    return clicks.click("reanalyzeButton") && waitUntil([&] {
               QObject* now = clicks.named("followUpRow");
               return !analysed.isEmpty() && !service.isAnalyzing() && isShown(now) && now != before.data();
           }, 10000);
}

struct MenuCase {
    const char* name;
    const char* imports;
    QByteArray view;
    // Brings the row into sight and gives it (or the list it is the selection of) the focus.
    std::function<bool(const Clicks&)> focus;
    // The row or card, the menu and the menu's first item that can be chosen.
    const char* row;
    const char* menu;
    const char* firstItem;
};

struct MenuKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const MenuKey menuKeys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};

// Opens the row's view in a fresh window, focuses the row and opens its menu with each key.
void openWithEachKey(const MenuCase& each)
{
    QmlFixture qml(1100, 720);
    std::unique_ptr<QQuickItem> view(qml.load(each.imports, each.view));
    ASSERT_TRUE(view);
    qml.show();
    qml.window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&qml.window));
    const Clicks clicks{qml, view.get()};
    for (const MenuKey& key : menuKeys) {
        SCOPED_TRACE(key.name);
        ASSERT_TRUE(each.focus(clicks));
        auto* row = qobject_cast<QQuickItem*>(clicks.named(each.row));
        ASSERT_TRUE(row);
        QTest::keyClick(&qml.window, key.key, key.modifiers);
        QObject* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return isShown(menu = clicks.named(each.menu)); }, 10000)) << "no menu";
        auto* first = qobject_cast<QQuickItem*>(clicks.named(each.firstItem));
        ASSERT_TRUE(first);
        EXPECT_TRUE(waitUntil([&] { return first->hasActiveFocus(); }, 3000)) << "its first item has no focus";
        // At the row: the menu's corner lies on the row, near its leading edge and its foot.
        auto* popup = menu->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(popup);
        const QRectF rowBox = sceneBox(row);
        const QRectF menuBox = sceneBox(popup);
        EXPECT_TRUE(menuBox.left() >= rowBox.left() - 8 && menuBox.left() <= rowBox.left() + 60)
            << "menu at x " << menuBox.left() << ", row from " << rowBox.left() << " to " << rowBox.right();
        EXPECT_TRUE(menuBox.top() >= rowBox.top() - 8 && menuBox.top() <= rowBox.bottom() + 16)
            << "menu at y " << menuBox.top() << ", row from " << rowBox.top() << " to " << rowBox.bottom();
        QTest::keyClick(&qml.window, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }, 5000)) << "Escape left it open";
    }
    view.reset();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

}  // namespace

using RowMenusTest = SettingsWindowFixture;

TEST_F(RowMenusTest, EveryRowMenuOpensAtItsRowOnTheMenuKeyAndShiftF10WithItsFirstItemFocused)
{
    ButtonKeys::install();
    enum Tab { general, aiModels, analysis, personas };
    // A starred, recorded meeting with an attendee, action items (which make follow-ups) and a
    // highlight; a note, a client, a contact and a project.
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Quarterly review"), Dates::now().addDays(-3),
                                   Dates::now().addDays(-3).addSecs(1800), MeetingStatus::completed, {QStringLiteral("Dana Lee")}, {}, {});
    meeting->setTranscript(QStringLiteral("**You:** Let's review the quarter.\n\n**Dana Lee:** I'll send the numbers."));
    meeting->setIsFavorite(true);
    QList<ActionItem> items;
    for (int i = 0; i < 3; ++i)
        items.append(ActionItem::make(QStringLiteral("Item %1").arg(i)));
    meeting->setActionItems(items);
    MeetingHighlight highlight;
    highlight.id = QUuid::createUuid();
    highlight.timestamp = 75;
    highlight.text = QStringLiteral("Dana will send the numbers");
    highlight.highlightType = MeetingHighlight::HighlightType::actionItem;
    highlight.createdAt = Dates::now();
    meeting->setHighlights({highlight});
    store.insert(meeting);
    store.insert(MosswickNote::make(QUuid::createUuid(), QStringLiteral("Launch checklist"), QStringLiteral("Book the venue"),
                                    Dates::now(), Dates::now(), {}, false));
    store.insert(Client::create(QStringLiteral("Acme Corp"), QStringLiteral("hello@acme.example"), QString(), QString()));
    store.insert(Contact::create(QStringLiteral("Bo Lind"), QString(), QString(), QString(), QStringLiteral("manual")));
    store.insert(Project::make(QUuid::createUuid(), QStringLiteral("Launch"), std::nullopt, QString(), QStringLiteral("0EA5E9"),
                               QStringLiteral("folder.fill")));
    store.context().save();
    ActionItemsBackgroundService scanner(*mlx, store.defaults,
                                         [](std::shared_ptr<Meeting>, DataContext*) -> QCoro::Task<void> { co_return; });
    ActionItemsBackgroundService::installShared(&scanner);
    const auto uninstallScanner = qScopeGuard([] { ActionItemsBackgroundService::installShared(nullptr); });
    const QByteArray meetingView = "MacMeetingDetailView { meetingID: \"" + uuidText(meeting->id()).toUtf8() + "\" }";

    const MenuCase cases[] = {
        {"a meeting of the list", "import QtQuick\nimport Tanvo.Views.Meetings", "MacMeetingListView {}",
         [](const Clicks& c) { return c.click("meetingRow"); }, "meetingRow", "meetingRowMenu", "favoriteMenuItem"},
        {"a note of the list", "import QtQuick\nimport Tanvo.Views.Notes", "MacNoteListView {}",
         [](const Clicks& c) { return c.click("noteRow"); }, "noteRow", "noteRowMenu", "favoriteMenuItem"},
        {"a client, with an address to copy", "import QtQuick\nimport Tanvo.Views.People", "MacClientListView {}",
         [](const Clicks& c) { return c.click("personRow"); }, "personRow", "rowMenu", "copyEmailItem"},
        {"a contact, without one", "import QtQuick\nimport Tanvo.Views.People", "MacContactListView {}",
         [](const Clicks& c) { return c.click("personRow"); }, "personRow", "rowMenu", "favoriteItem"},
        {"a favourite meeting", "import QtQuick\nimport Tanvo.Views.Ledger", "MacFavoritesView {}",
         [](const Clicks& c) { return c.click("favoriteRow"); }, "favoriteRow", "favoriteRowMenu", "unfavoriteMenuItem"},
        {"a follow-up card", "import QtQuick\nimport Tanvo.Views.Ledger", "MacFollowUpsView {}",
         [](const Clicks& c) { return analyseFollowUps(c) && tabInto(c, "followUpRow"); }, "followUpRow", "followUpMenu",
         "openMeetingItem"},
        {"a project of the list", "import QtQuick\nimport Tanvo.Views.Projects", "MacProjectListView {}",
         [](const Clicks& c) { return c.click("projectRow"); }, "projectRow", "projectContextMenu", "favoriteAction"},
        {"a persona of the settings", "import QtQuick\nimport Tanvo.Views.Settings", "MacSettingsView {}",
         [](const Clicks& c) { return c.tab(personas) && c.click("personaRow"); }, "personaRow", "personaMenu", "editPersonaItem"},
        {"a highlight of a meeting", "import QtQuick\nimport Tanvo.Views.MeetingDetail", meetingView,
         [](const Clicks& c) { return c.click("tab_Highlights") && c.click("highlightCard"); }, "highlightCard", "highlightMenu",
         "shareClipItem"},
        {"an attendee of a meeting", "import QtQuick\nimport Tanvo.Views.MeetingDetail", meetingView,
         [](const Clicks& c) { return c.click("tab_Attendees") && tabInto(c, "attendeeRow"); }, "attendeeRow", "attendeeMenu",
         "renameAttendeeItem"},
    };
    for (const MenuCase& each : cases) {
        SCOPED_TRACE(each.name);
        openWithEachKey(each);
    }
}
