// The Clients and Contacts pages and the client picker loaded from their QML files offscreen
// over a real store with no QML warning: what the list column, the landing pane, the detail
// pages and the add sheets show with fixture data and when empty, clicks on rows, headers and
// buttons, the compose sheet a client page opens for its client, and a screenshot of each page
// and sheet in light and dark.
#include "ledger/LedgerFixture.h"
#include "Contrast.h"
#include "ListScrolling.h"
#include "ViewTestSupport.h"
#include "analysis/AnalysisTestSupport.h"

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "integrations/MultiSourceDraftService.h"
#include "platform/Keychain.h"
#include "store/RAGService.h"

#include "models/Client.h"
#include "models/Contact.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "store/ClientService.h"
#include "store/ContactService.h"
#include "views/people/MacClientListViewModel.h"
#include "views/people/MacContactListViewModel.h"
#include "views/shared/Theme.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QQmlExtensionPlugin>
#include <QTest>

#include <gtest/gtest.h>

// Loads QML pages into an offscreen window over a real store and drives them with synthetic mouse
// and key events, reading results back from items found by object name. Each test builds a
// ViewFixture, fills the store, opens one QML snippet, polls with waitFor until the bindings and
// animations catch up, and ends by checking that no QML warning was logged. The services, the
// theme and the clock are process-wide, so the fixture sets them on construction and resets them
// on destruction, and two fixtures must not overlap. The QML modules are static plugins, so they
// have to be named here for the engine to resolve the imports.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ComposePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Handed to the loader ahead of a test's own source. It ends in a newline, so a source can start
// with one more import before its root object, as the compose test does.
const QByteArray imports = "import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.People\n";

// Runs the event loop while polling, so timers, animations and queued signals go on. The condition
// is called many times; several callers use it to store the item they found in a captured
// variable, which holds the last lookup when the wait ends.
bool waitFor(const std::function<bool()>& condition)
{
    // Five seconds is the ceiling, not a delay: the wait returns as soon as the condition holds,
    // and returns false if it still does not hold at the end.
    return QTest::qWaitFor(condition, 5000);
}

// Ties one store, one window and one page together. The window is a member and the store a base,
// so both still exist while the destructor body deletes the page and detaches the services.
struct ViewFixture : LedgerStore {
    QmlFixture qml{1180, 760};
    ViewFixture()
    {
        // Scheme 0 is light and 1 is dark. Starting from light keeps a test independent of the
        // scheme an earlier one ended with.
        boundTheme().setSystemColorScheme(0);
        // The clock stands at 20 March 2025, 15:00 UTC, so relative wording is stable: a meeting
        // on 19 March reads as "yesterday" whatever day the test runs.
        Dates::setNowForTesting(utc(2025, 3, 20, 15));
        // The pages reach their records through these shared services, so both must point at this
        // fixture's store before a page is opened.
        ClientService::shared().setModelContext(&context());
        ContactService::shared().setModelContext(&context());
    }
    ~ViewFixture()
    {
        // The page goes with its window, so none of its animations outlives the test.
        delete root;
        // Done after the page is gone and before the base class is destroyed, so the shared
        // services do not keep a pointer to this fixture's context into the next test.
        ClientService::shared().setModelContext(nullptr);
        ContactService::shared().setModelContext(nullptr);
        boundTheme().setSystemColorScheme(0);
        Dates::setNowForTesting(std::nullopt);
    }
    // Returns null when the source gives no item, which is why callers assert on the result before
    // using it. Meant for one call per fixture: root remembers just the latest page, and the
    // destructor deletes just that one.
    QQuickItem* open(const QByteArray& source)
    {
        root = qml.load(imports, source);
        qml.show();
        return root;
    }
    // A guarded pointer: it turns null if the page is destroyed by other means, and deleting null
    // does nothing.
    QPointer<QQuickItem> root;
    // Left click only; the tests that open a row menu call clickItem themselves to pass the right
    // button.
    void click(QQuickItem* item) { clickItem(qml.window, item); }
    // Keys go to the window and so to whichever item has focus. The add sheets rely on this: the
    // tests type a name without first clicking a field, so the field must take focus when the
    // sheet opens. Text must be Latin-1, since toLatin1 gives 0 for other characters.
    void type(const QString& text)
    {
        for (const QChar character : text)
            QTest::keyClick(&qml.window, character.toLatin1());
    }
    // Past the entrance animations, in light and dark.
    void screenshots(const QString& name)
    {
        QTest::qWait(700);
        EXPECT_TRUE(writeScreenshot(qml.window, name));
        // The switch is given 100 ms to repaint before the second picture is taken.
        boundTheme().setSystemColorScheme(1);
        QTest::qWait(100);
        EXPECT_TRUE(writeScreenshot(qml.window, name + QStringLiteral("-dark")));
        // Back to light, so that a screenshot taken in the middle of a test leaves the later steps
        // in the scheme they started with.
        boundTheme().setSystemColorScheme(0);
    }
    // Saves at once, so the record is in the store before the page opens. The returned pointer is
    // the record itself, which tests go on to edit or delete.
    std::shared_ptr<Client> client(const QString& name, const QString& company = {}, const QString& email = {})
    {
        // Client::create takes the address before the company, the reverse of this helper's own
        // parameter order.
        auto record = insert(Client::create(name, email, company, {}));
        context().save();
        return record;
    }
    // The optional arguments come as address, then company, unlike the client helper above, where
    // the company comes first. Swapping them compiles, as both are strings.
    std::shared_ptr<Contact> contact(const QString& name, const QString& email = {}, const QString& company = {},
                                     const QString& source = QStringLiteral("manual"))
    {
        auto record = insert(Contact::create(name, email, {}, company, source));
        context().save();
        return record;
    }
};

}  // namespace

TEST(PeopleViews, ClientsPageListLandingDetailAndEmptyState)
{
    ViewFixture fixture;
    auto acme = fixture.client(QStringLiteral("Acme Corporation"), QStringLiteral("Road Runner Supplies"), QStringLiteral("ops@acme.io"));
    fixture.client(QStringLiteral("Bravo Logistics"), {}, QStringLiteral("hello@bravo.io"));
    // Lower case on purpose of the order checked below: it has to share the B section with Bravo
    // and come before it, at row 1. A case-sensitive sort would put it after the W name.
    fixture.client(QStringLiteral("beta"));
    fixture.client(QStringLiteral("Wonderfully Long Client Name That Keeps Going Incorporated"), QStringLiteral("Holding"));
    acme->setIsFavorite(true);
    // The meeting is tied to the client by id, with the name stored alongside. Its one action item
    // feeds the figures on the client's page.
    fixture.addMeeting(QStringLiteral("Quarterly business review"), utc(2025, 3, 19, 10), {}, [&](Meeting& m) {
        m.setClientId(acme->id());
        m.setClientName(acme->name());
        ActionItem item;
        item.id = QUuid::createUuid();
        item.description = QStringLiteral("Send the deck");
        item.createdAt = utc(2025, 3, 19);
        m.setActionItems({item});
    });
    // The empty title is the case behind the "Untitled meeting" row expected on the detail page.
    // Being older, this meeting must also come second there.
    fixture.addMeeting(QString(), utc(2025, 3, 4, 16), {}, [&](Meeting& m) {
        m.setClientId(acme->id());
        m.setClientName(acme->name());
    });

    QQuickItem* view = fixture.open("MacClientListView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return visibleItems(view, "personRow").size() == 4; }));
    EXPECT_EQ(textOf(visibleItem(view, "columnCount")), QStringLiteral("4"));
    // Four clients give three letters, because beta and Bravo share B whatever their case.
    EXPECT_EQ(textsOf(visibleItems(view, "sectionLetter")), (QStringList{"A", "B", "W"}));
    QQuickItem* acmeRow = visibleItems(view, "personRow").value(0);
    EXPECT_EQ(textOf(visibleItem(acmeRow, "rowName")), QStringLiteral("Acme Corporation"));
    // The later of the two meetings, 19 March, is one day before the fixed clock, hence
    // "yesterday".
    EXPECT_EQ(textOf(visibleItem(acmeRow, "rowThirdLine")), QStringLiteral("Last yesterday"));
    EXPECT_EQ(textOf(visibleItem(acmeRow, "badgeCount")), QStringLiteral("2"));
    EXPECT_EQ(textOf(visibleItem(acmeRow, "badgeUnit")), QStringLiteral("mtgs"));
    EXPECT_TRUE(visibleItem(acmeRow, "rowFavoriteStar"));
    QQuickItem* landing = visibleItem(view, "clientsLanding");
    ASSERT_TRUE(landing);
    EXPECT_EQ(textsOf(visibleItems(landing, "statFigure")), (QStringList{"4", "1"}));
    fixture.screenshots(QStringLiteral("clients-landing"));

    // A section header collapses its rows and keeps its count.
    fixture.click(visibleItems(view, "sectionHeader").value(1));
    ASSERT_TRUE(waitFor([&] { return visibleItems(view, "personRow").size() == 2; }));
    fixture.click(visibleItems(view, "sectionHeader").value(1));
    ASSERT_TRUE(waitFor([&] { return visibleItems(view, "personRow").size() == 4; }));

    // The row menu: Copy Email is enabled for an address, Favorite flips the star.
    QQuickItem* betaRow = visibleItems(view, "personRow").value(1);
    // The right button opens the row's menu. Its entries are then looked up from the window's
    // content item, because a popup is shown in the window's overlay and not inside the page.
    clickItem(fixture.qml.window, betaRow, Qt::RightButton);
    QQuickItem* copyItem = nullptr;
    ASSERT_TRUE(waitFor([&] { return (copyItem = visibleItem(fixture.qml.window.contentItem(), "copyEmailItem")) != nullptr; }));
    EXPECT_FALSE(copyItem->isEnabled());  // beta has no address
    QQuickItem* favoriteItem = visibleItem(fixture.qml.window.contentItem(), "favoriteItem");
    EXPECT_EQ(textOf(favoriteItem), QStringLiteral("Favorite"));
    fixture.click(favoriteItem);
    // The row is looked up again on each poll, since the list may give the client a new row item
    // once the record changes.
    ASSERT_TRUE(waitFor([&] { return visibleItem(visibleItems(view, "personRow").value(1), "rowFavoriteStar") != nullptr; }));

    fixture.click(acmeRow);
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "clientDetailView") != nullptr; }));
    QQuickItem* detail = visibleItem(view, "clientDetailView");
    // The detail view can be visible before its fields are filled, so the name is awaited before
    // anything else on the page is read.
    ASSERT_TRUE(waitFor([&] { return textOf(visibleItem(detail, "clientNameField")) == QStringLiteral("Acme Corporation"); }));
    EXPECT_EQ(textOf(visibleItem(detail, "clientSubtitle")), QStringLiteral("Road Runner Supplies · ops@acme.io"));
    // Two meetings, the date of the later one, and the single action item added above.
    EXPECT_EQ(textsOf(visibleItems(detail, "tileValue")), (QStringList{"2", "Mar 19, 2025", "1"}));
    // Newest first, with the placeholder standing in for the empty title.
    EXPECT_EQ(textsOf(visibleItems(detail, "meetingTitle")), (QStringList{"Quarterly business review", "Untitled meeting"}));
    // The button draws no text of its own; the words are in its label property. They name what a
    // click would do, so a client already starred gives "Unfavorite".
    EXPECT_EQ(textOf(visibleItem(detail, "favoriteButton")), QString());
    EXPECT_EQ(visibleItem(detail, "favoriteButton")->property("label").toString(), QStringLiteral("Unfavorite"));
    // This page was opened without a composeSheet component, so it offers no compose button. The
    // next test supplies one and waits for the button to appear.
    EXPECT_FALSE(visibleItem(detail, "composeButton"));
    EXPECT_FALSE(visibleItem(detail, "clientMeetingsEmpty"));
    fixture.screenshots(QStringLiteral("clients-detail"));

    // Deleting the selected client from its own page brings the landing back.
    auto* model = qvariant_cast<MacClientListViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(model);
    // Removed through the service, not a button, so the page has to notice the change by itself:
    // the landing returns and the model drops its selection.
    ClientService::shared().deleteClient(acme);
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "clientsLanding") != nullptr; }));
    EXPECT_FALSE(model->hasSelection());

    model->setSearchText(QStringLiteral("nothing like it"));
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "columnNoMatches") != nullptr; }));
    // The badge counts the clients in the store and not the rows that match: 4 less the deleted
    // one is 3, though the search leaves no row.
    EXPECT_EQ(textOf(visibleItem(view, "columnCount")), QStringLiteral("3"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(PeopleViews, AClientPageOpensTheComposeSheetForItsClient)
{
    ViewFixture fixture;
    // The drafting service over the test's own settings, in place of the shared one; nothing
    // here generates a draft.
    Keychain keychain(QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Built from the bottom up, as each service takes the one before it: keychain, cloud, mlx,
    // then drafts. All use the fixture's settings, so the fixture is declared first.
    OpenRouterService cloud(fixture.defaults, keychain);
    MLXService mlx(fixture.defaults, cloud, std::make_shared<ScriptedRuntime>(std::make_shared<ScriptedAnswers>()));
    MultiSourceDraftService drafts(mlx, RAGService::shared(), fixture.defaults);
    MLXService::installShared(&mlx);
    MultiSourceDraftService::installShared(&drafts);
    // Declared after the services, so it runs before they are destroyed and the shared pointers do
    // not outlive them. A guard is needed because a failed ASSERT returns from the test early.
    const auto restore = qScopeGuard([] {
        MultiSourceDraftService::installShared(nullptr);
        MLXService::installShared(nullptr);
    });
    const auto acme = fixture.client(QStringLiteral("Acme Corporation"), QStringLiteral("Road Runner Supplies"));

    // The extra import has to come before the root object. The snippet sets only the kind of
    // origin; the client's id is filled in by the page, which is what the originID check below
    // proves.
    QQuickItem* view = fixture.open("import Tanvo.Views.Compose\n"
                                    "MacClientListView { composeSheet: Component { MacComposeSheet { originKind: \"client\" } } }");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return visibleItems(view, "personRow").size() == 1; }));
    fixture.click(visibleItems(view, "personRow").first());
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "clientDetailView") != nullptr; }));
    QQuickItem* detail = visibleItem(view, "clientDetailView");
    ASSERT_TRUE(waitFor([&] { return visibleItem(detail, "composeButton") != nullptr; }));

    // Opened twice: each opening makes a sheet for this client, and its close request hides it.
    QQuickItem* overlay = fixture.qml.window.contentItem();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        fixture.click(visibleItem(detail, "composeButton"));
        // Reset on each pass, so the second opening is judged by a fresh lookup and not by the
        // first sheet.
        QQuickItem* sheet = nullptr;
        ASSERT_TRUE(waitFor([&] { return (sheet = visibleItem(overlay, "composeSheet")) != nullptr; }));
        EXPECT_EQ(sheet->property("originKind").toString(), QStringLiteral("client"));
        EXPECT_EQ(sheet->property("originID").toString(), uuidText(acme->id()));
        EXPECT_EQ(textOf(visibleItem(sheet, "scopeName")), QStringLiteral("Acme Corporation"));
        EXPECT_GE(sheet->width(), 700) << "the sheet fills its popup";
        if (opening == 0)
            fixture.screenshots(QStringLiteral("clients-compose"));
        // Called by name through the meta-object, as the sheet is known here only as an item and
        // not as a C++ type.
        QMetaObject::invokeMethod(sheet, "close");
        // The sheet must be out of sight before the next pass, or the next wait would find the old
        // one at once and prove nothing. Hidden and destroyed both count.
        ASSERT_TRUE(waitFor([&] { return visibleItem(overlay, "composeSheet") == nullptr; }));
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(PeopleViews, ClientsEmptyStateAndTheAddSheetSelectsTheNewClient)
{
    ViewFixture fixture;
    QQuickItem* view = fixture.open("MacClientListView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "columnEmptyState") != nullptr; }));
    // With no clients the badge is left out altogether instead of showing 0.
    EXPECT_FALSE(visibleItem(view, "columnCountBadge"));
    fixture.screenshots(QStringLiteral("clients-empty"));

    fixture.click(visibleItem(view, "addClientButton"));
    QQuickItem* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sheet = findItem(&fixture.qml.window, "addClientSheet")) && sheet->isVisible(); }));
    QQuickItem* add = findItem(sheet, "addButton");
    // Add stays disabled while no name has been entered.
    EXPECT_FALSE(add->isEnabled());
    // The spaces around the name check trimming: the page that opens must show "Initech" with
    // none.
    fixture.type(QStringLiteral("  Initech  "));
    ASSERT_TRUE(waitFor([&] { return add->isEnabled(); }));
    fixture.screenshots(QStringLiteral("clients-add-sheet"));
    fixture.click(add);
    // Adding also selects: the new client's page replaces the landing without a click on its row.
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "clientDetailView") != nullptr; }));
    QQuickItem* detail = visibleItem(view, "clientDetailView");
    ASSERT_TRUE(waitFor([&] { return textOf(visibleItem(detail, "clientNameField")) == QStringLiteral("Initech"); }));
    EXPECT_TRUE(visibleItem(detail, "clientMeetingsEmpty"));
    // With no meetings the date tile shows a dash, while the two counts show 0.
    EXPECT_EQ(textsOf(visibleItems(detail, "tileValue")), (QStringList{"0", "—", "0"}));
    EXPECT_EQ(textOf(visibleItem(view, "columnCount")), QStringLiteral("1"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(PeopleViews, ContactsPageListLandingAndDetail)
{
    ViewFixture fixture;
    // The "calendar" source is what the detail page later words as "From Calendar"; the helper's
    // default, "manual", reads as "Manual".
    auto grace = fixture.contact(QStringLiteral("Grace Hopper"), QStringLiteral("grace@navy.mil"), QStringLiteral("US Navy"),
                                 QStringLiteral("calendar"));
    fixture.contact(QStringLiteral("Alan Turing"), {}, QStringLiteral("Bletchley Park"));
    fixture.contact(QStringLiteral("\u00c9milie du Ch\u00e2telet"));
    fixture.contact(QStringLiteral("42 Crew"), QStringLiteral("crew@42.io"));
    // Contacts are matched to meetings by participant name, not by id. This is the one meeting
    // with a transcript, so exactly one history row may carry the transcript mark.
    fixture.addMeeting(QStringLiteral("Compiler design review"), utc(2025, 3, 18, 14), {}, [](Meeting& m) {
        m.setParticipantsString(QStringLiteral("Grace Hopper, Alan Turing"));
        m.setTranscript(QStringLiteral("You: hello"));
    });
    // The name is in lower case here and must still match Grace Hopper, which brings her count to
    // 2. Were the match case-sensitive, it would stay at 1.
    fixture.addMeeting(QStringLiteral("A meeting with a very long title that should be cut off at the end of its row in the history"),
                       utc(2025, 2, 2, 9), {}, [](Meeting& m) { m.setParticipantsString(QStringLiteral("grace hopper")); });

    QQuickItem* view = fixture.open("MacContactListView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return visibleItems(view, "personRow").size() == 4; }));
    // A name that starts with a digit goes under "#", ahead of the letters. An accented initial
    // keeps its own section, here after G, and is not filed under E.
    EXPECT_EQ(textsOf(visibleItems(view, "sectionLetter")), (QStringList{"#", "A", "G", "\u00c9"}));
    QQuickItem* landing = visibleItem(view, "contactsLanding");
    ASSERT_TRUE(landing);
    EXPECT_EQ(textsOf(visibleItems(landing, "statFigure")), (QStringList{"4", "2"}));
    // Each appearance recounts: Grace met twice.
    ASSERT_TRUE(waitFor([&] { return grace->meetingCount() == 2; }));
    fixture.screenshots(QStringLiteral("contacts-landing"));

    // One context menu serves every row (a menu in each would be built with every row the list
    // creates while it scrolls), opened for the row clicked.
    qsizetype menus = view->findChildren<QObject*>(QStringLiteral("rowMenu")).size();
    // The rows are searched one by one as well, because findChildren follows QObject ownership and
    // a row's visual parent need not own it. A menu built inside a row could escape the search
    // from the page.
    for (QQuickItem* row : visibleItems(view, "personRow"))
        menus += row->findChildren<QObject*>(QStringLiteral("rowMenu")).size();
    EXPECT_EQ(menus, 1);
    // Row 1 is Alan Turing and row 0 is 42 Crew. Going from the contact without an address to the
    // one with it shows that the shared menu updates its entry for the row just clicked.
    for (const auto& [row, hasEmail] : {std::pair{1, false}, std::pair{0, true}}) {
        SCOPED_TRACE(row);
        clickItem(fixture.qml.window, visibleItems(view, "personRow").value(row), Qt::RightButton);
        QQuickItem* copyItem = nullptr;
        ASSERT_TRUE(waitFor([&] { return (copyItem = visibleItem(fixture.qml.window.contentItem(), "copyEmailItem")) != nullptr; }));
        EXPECT_EQ(copyItem->isEnabled(), hasEmail);  // Alan has no address, 42 Crew has one
        QTest::keyClick(&fixture.qml.window, Qt::Key_Escape);
        // The menu has to be gone before the next pass, or the next wait would pick up the entry
        // still showing for the previous row.
        ASSERT_TRUE(waitFor([&] { return visibleItem(fixture.qml.window.contentItem(), "copyEmailItem") == nullptr; }));
    }

    auto* model = qvariant_cast<MacContactListViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(model);
    // Selected through the model by id text, so the test does not depend on Grace's position in
    // the list.
    model->select(uuidText(grace->id()));
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "contactDetailView") != nullptr; }));
    QQuickItem* detail = visibleItem(view, "contactDetailView");
    ASSERT_TRUE(waitFor([&] { return visibleItems(detail, "meetingHistoryRow").size() == 2; }));
    EXPECT_EQ(textOf(visibleItem(detail, "contactName")), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(textOf(visibleItem(detail, "sourceLabel")), QStringLiteral("From Calendar"));
    EXPECT_TRUE(visibleItem(detail, "emailButton"));
    EXPECT_EQ(textsOf(visibleItems(detail, "tileValue")).value(0), QStringLiteral("2"));
    // "Linked" goes with having an address; the contact added without one in a later test reads
    // "Email needed" in the same tile.
    EXPECT_EQ(textsOf(visibleItems(detail, "tileValue")).value(2), QStringLiteral("Linked"));
    EXPECT_EQ(visibleItems(detail, "transcriptMark").size(), 1);
    // Dividers stand between rows, so two rows have one.
    EXPECT_EQ(visibleItems(detail, "historyDivider").size(), 1);
    fixture.screenshots(QStringLiteral("contacts-detail"));

    fixture.click(visibleItem(detail, "copyButton"));
    // Both waits are needed: first for the confirmation to appear, then for it to go away by
    // itself. Without the first, the second would pass before anything was shown.
    ASSERT_TRUE(waitFor([&] { return visibleItem(detail, "copyConfirmation") != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return visibleItem(detail, "copyConfirmation") == nullptr; }));

    // A contact deleted from its own page empties the detail and the landing comes back.
    ContactService::shared().deleteContact(grace);
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "contactsLanding") != nullptr; }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The contact page's "•••" actions button stands clear of the e-mail quick actions at every
// width of the page: the main window at its 1024 wide less the sidebar put it on "Email".
TEST(PeopleViews, TheContactActionsButtonStandsClearOfTheQuickActions)
{
    ViewFixture fixture;
    auto grace = fixture.contact(QStringLiteral("Grace Hopper"), QStringLiteral("grace@navy.mil"), QStringLiteral("US Navy"));
    QQuickItem* view = fixture.open("MacContactListView {}");
    ASSERT_TRUE(view);
    auto* model = qvariant_cast<MacContactListViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(model);
    model->select(uuidText(grace->id()));
    QQuickItem* detail = nullptr;
    ASSERT_TRUE(waitFor([&] { return (detail = visibleItem(view, "contactDetailView")) != nullptr; }));
    // Scene coordinates make the boxes comparable although the buttons may have different parents.
    const auto sceneBox = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    // The main window's content less the 220-wide sidebar: at 1024, at 1366 and wider.
    for (const int width : {804, 900, 1146, 1500}) {
        SCOPED_TRACE(width);
        // The page is sized along with the window, so that its own layout works at the width under
        // test.
        fixture.qml.window.resize(width, 760);
        view->setSize(QSizeF(width, 760));
        QQuickItem* actions = visibleItem(detail, "contactActionsButton");
        QQuickItem* email = visibleItem(detail, "emailButton");
        QQuickItem* copy = visibleItem(detail, "copyButton");
        ASSERT_TRUE(actions && email && copy);
        // Once the page has laid itself out at this width.
        ASSERT_TRUE(waitFor([&] {
            // Layout is done in the polish phase, so it is forced on each poll instead of waiting
            // for a frame. The page is ready when its right edge meets the new width.
            polishWithAncestors(email);
            return sceneBox(detail).right() == width;
        }));
        polishWithAncestors(email);
        for (QQuickItem* button : {email, copy}) {
            EXPECT_FALSE(sceneBox(button).intersects(sceneBox(actions)))
                << button->objectName().toStdString() << " at " << sceneBox(button).x() << "," << sceneBox(button).y() << " under the actions at "
                << sceneBox(actions).x() << "," << sceneBox(actions).y();
            // Keeps a button from passing the overlap check by running off the right edge of the
            // page.
            EXPECT_LE(sceneBox(button).right(), width);
        }
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A vCard file the address book could not read is named on the Contacts page, above the
// footer, and the words go once the file gives its cards.
TEST(PeopleViews, ContactsPageNamesTheCardsItCouldNotRead)
{
    ViewFixture fixture;
    const QString cards = fixture.folder + QStringLiteral("/phone.vcf");
    // Truncates on opening, so the second call replaces the contents under the same path and the
    // setting need not change.
    const auto writeCards = [&](const QByteArray& bytes) {
        QFile file(cards);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    };
    // Plain text with no BEGIN:VCARD line: the file can be opened but yields no card, which is the
    // case the notice describes.
    writeCards("Ann Lee, +1 555 0100\n");
    ContactService& service = ContactService::shared();
    // Points the shared service at this fixture's settings, where the next line lists the file,
    // before the page is opened.
    service.followSettings(fixture.defaults);
    fixture.defaults.setValue(QStringLiteral("contactsVCardSources"), QStringList{cards});
    // Clears the list on any way out of the test, including a failed ASSERT. It is declared after
    // the fixture, so it runs while the settings still exist.
    const auto forgetTheCards = qScopeGuard([&] { fixture.defaults.setValue(QStringLiteral("contactsVCardSources"), QStringList()); });

    QQuickItem* view = fixture.open("MacContactListView {}");
    ASSERT_TRUE(view);
    const QString notice = QStringLiteral("No contact cards were found in phone.vcf (it holds no BEGIN:VCARD line).");
    // The lookup comes first in the condition, so no text is read until the notice is there.
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "columnNotice") && textOf(visibleItem(view, "columnNotice")) == notice; }));
    fixture.screenshots(QStringLiteral("contacts-notice"));
    // The notice reads at 4.5:1 in both looks as its pixels are drawn, still orange.
    for (const int scheme : {0, 1}) {
        SCOPED_TRACE(scheme ? "dark" : "light");
        boundTheme().setSystemColorScheme(scheme);
        // The colours are measured only once the theme itself reports the new scheme.
        ASSERT_TRUE(waitFor([&] { return Theme::shared().isDark() == (scheme == 1); }));
        QQuickItem* text = visibleItem(view, "columnNotice");
        // Rounded outwards to whole pixels, so the sampled area covers all of the text.
        const QRect box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).toAlignedRect();
        DrawnColours drawn;
        // The window is grabbed again on each poll, for up to three seconds, as the colours may
        // still be changing after the switch. The last measurement is kept outside the lambda so
        // that a failure can print it.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            drawn = drawnColours(fixture.qml.window.grabWindow(), box);
            return drawn.contrast() >= Theme::textContrast;
        }, 3000)) << drawn.mark.name().toStdString() << " on " << drawn.background.name().toStdString() << ": " << drawn.contrast();
        // Contrast alone could be met by plain black or white. Hue runs from 0 to 1, so 0.04
        // allows about 14 degrees either way; a colour without hue reports -1 and fails.
        EXPECT_NEAR(drawn.mark.hsvHueF(), Theme::systemOrange().hsvHueF(), 0.04);
    }
    boundTheme().setSystemColorScheme(0);

    // A minimal card with the CRLF line ends of the format. Its FN line supplies the one person
    // expected in the list.
    writeCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
    // The click comes after the file is rewritten, so that the reading it sets off finds the new
    // card.
    fixture.click(visibleItem(view, "addressBookButton"));
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "columnNotice") == nullptr; }));
    ASSERT_TRUE(waitFor([&] { return visibleItems(view, "personRow").size() == 1; }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(PeopleViews, ContactsEmptyStateAndTheAddSheet)
{
    ViewFixture fixture;
    QQuickItem* view = fixture.open("MacContactListView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "columnEmptyState") != nullptr; }));
    fixture.screenshots(QStringLiteral("contacts-empty"));

    fixture.click(visibleItem(view, "addContactButton"));
    QQuickItem* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sheet = findItem(&fixture.qml.window, "addContactSheet")) && sheet->isVisible(); }));
    fixture.type(QStringLiteral("Ada Lovelace"));
    fixture.screenshots(QStringLiteral("contacts-add-sheet"));
    fixture.click(findItem(sheet, "addButton"));
    ASSERT_TRUE(waitFor([&] { return visibleItem(view, "contactDetailView") != nullptr; }));
    QQuickItem* detail = visibleItem(view, "contactDetailView");
    EXPECT_EQ(textOf(visibleItem(detail, "contactName")), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(textOf(visibleItem(detail, "sourceLabel")), QStringLiteral("Manual"));
    // Without an address there is nothing to mail, so the button is left out, as is the history
    // card of a contact without meetings.
    EXPECT_FALSE(visibleItem(detail, "emailButton"));
    EXPECT_FALSE(visibleItem(detail, "meetingHistoryCard"));
    EXPECT_EQ(textsOf(visibleItems(detail, "tileValue")), (QStringList{"0", "Never", "Email needed"}));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// Both people lists move their selection with Up, Down, Page Up, Page Down, Home and End once a
// row is clicked, passing over the letter headers, and scroll the row selected into view below
// the pinned header: six sections of four people, more than a screen of rows. The list is one
// stop of Tab, its letter headers none.
TEST(PeopleViews, TheListKeysMoveTheSelectionPastTheHeadersAndKeepItInView)
{
    for (const bool contacts : {false, true}) {
        SCOPED_TRACE(contacts ? "contacts" : "clients");
        ViewFixture fixture;
        // Iterating a QByteArray stops before the terminating zero. A plain string literal would
        // also yield that zero as a seventh letter.
        for (const char letter : QByteArrayLiteral("ABCDEF")) {
            for (int n = 1; n <= 4; ++n) {
                const QString name = QStringLiteral("%1 person %2").arg(QChar::fromLatin1(letter)).arg(n);
                // The two helpers return different pointer types, so both branches are cast to
                // void to give the conditional one type.
                contacts ? void(fixture.contact(name)) : void(fixture.client(name));
            }
        }
        QQuickItem* view = fixture.open(contacts ? "MacContactListView {}" : "MacClientListView {}");
        ASSERT_TRUE(view);
        QQuickItem* list = visibleItem(view, "columnList");
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitFor([&] { return !visibleItems(list, "personRow").isEmpty(); }));
        // The selected row's name, once it lies whole inside the list and below the pinned header.
        const auto selectedInView = [&]() -> QString {
            for (QQuickItem* row : visibleItems(list, "personRow")) {
                if (!row->property("isSelected").toBool())
                    continue;
                QQuickItem* pinned = visibleItem(view, "pinnedSectionHeader");
                // Measured against the list's visible area and not its scrolled content, so 0 is
                // the top edge on screen whatever the scroll position.
                const qreal top = row->mapToItem(list, QPointF(0, 0)).y();
                // The pinned header covers the top of the list, so a row beneath it does not count
                // as in view. Half a point of slack at the bottom absorbs fractional scroll
                // positions. The text returned cannot equal a bare name, so waits go on while it
                // scrolls and a failure says where it stopped.
                if (top < (pinned ? pinned->height() : 0) || top + row->height() > list->height() + 0.5)
                    return QStringLiteral("out of view: ") + textOf(visibleItem(row, "rowName"));
                return textOf(visibleItem(row, "rowName"));
            }
            return QStringLiteral("none");
        };
        // Tells a name from the two other answers of selectedInView: "none" lacks " person ", and
        // "out of view: C person 1" has it but starts with a small o, while the real names start
        // with a capital from A to F.
        const auto isPerson = [](const QString& name) { return name.contains(QStringLiteral(" person ")) && !name.startsWith(u'o'); };
        fixture.click(visibleItems(list, "personRow").value(0));
        ASSERT_TRUE(waitFor([&] { return selectedInView() == QStringLiteral("A person 1"); }));
        // The click on the row must leave the focus on the list, or the keys below would not reach
        // it.
        EXPECT_TRUE(list->hasActiveFocus());

        struct Step {
            Qt::Key key;
            const char* selected;
        };
        // Down from A person 4 lands on B person 1, past the B header, and Up goes back. At both
        // ends the selection stays put instead of wrapping. Such a step passes on its first poll,
        // so it is the step after it that proves the point: Up from F person 4 must give F person
        // 3.
        for (const Step& step : {Step{Qt::Key_Down, "A person 2"}, Step{Qt::Key_Down, "A person 3"}, Step{Qt::Key_Down, "A person 4"},
                                 Step{Qt::Key_Down, "B person 1"}, Step{Qt::Key_Up, "A person 4"}, Step{Qt::Key_End, "F person 4"},
                                 Step{Qt::Key_Down, "F person 4"}, Step{Qt::Key_Up, "F person 3"}, Step{Qt::Key_Home, "A person 1"},
                                 Step{Qt::Key_Up, "A person 1"}}) {
            SCOPED_TRACE(step.selected);
            QTest::keyClick(&fixture.qml.window, step.key);
            EXPECT_TRUE(waitFor([&] { return selectedInView() == QLatin1String(step.selected); })) << selectedInView().toStdString();
        }
        // A page down moves by the rows in view, several people at a time, and a page up comes back.
        QTest::keyClick(&fixture.qml.window, Qt::Key_PageDown);
        QString paged;
        // Names of this form sort as text in list order. B person 2 is the sixth person, so the
        // first page must reach at least the seventh, B person 3. The condition also stores the
        // name, which the next page is compared with.
        ASSERT_TRUE(waitFor([&] { return isPerson(paged = selectedInView()) && paged > QStringLiteral("B person 2"); }))
            << paged.toStdString();
        QTest::keyClick(&fixture.qml.window, Qt::Key_PageDown);
        QString further;
        EXPECT_TRUE(waitFor([&] { return isPerson(further = selectedInView()) && further > paged; })) << further.toStdString();
        QTest::keyClick(&fixture.qml.window, Qt::Key_PageUp);
        // A page up need not land on the earlier row exactly; it only has to move back.
        EXPECT_TRUE(waitFor([&] {
            const QString back = selectedInView();
            return isPerson(back) && back < further;
        })) << selectedInView().toStdString();

        // The list is one stop of Tab: Tab goes on past its six letter headers (the pinned one
        // too) to the controls under it, and Shift+Tab comes back to the list.
        ASSERT_TRUE(list->hasActiveFocus());
        QTest::keyClick(&fixture.qml.window, Qt::Key_Tab);
        QQuickItem* next = fixture.qml.window.activeFocusItem();
        ASSERT_TRUE(next);
        EXPECT_FALSE(list->isAncestorOf(next)) << next->objectName().toStdString();
        // Checked by name as well, because the pinned header is looked up from the page and may
        // lie outside the list, where the ancestor check would not catch it.
        EXPECT_NE(next->objectName(), QStringLiteral("pinnedSectionHeader"));
        QTest::keyClick(&fixture.qml.window, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(list->hasActiveFocus());
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    }
}

TEST(PeopleViews, ClientPickerLabelAndMenu)
{
    ViewFixture fixture;
    auto acme = fixture.client(QStringLiteral("Acme"));
    fixture.client(QStringLiteral("Bravo"));
    acme->setIsFavorite(true);
    fixture.context().save();
    auto meeting = fixture.addMeeting(QStringLiteral("Standup"), utc(2025, 3, 19));
    // The picker is the root here, with no toolbar around it to size it, so it gets a width and
    // height of its own. The meeting's id is written into the source as text.
    QQuickItem* picker = fixture.open("MacClientPicker { meetingID: \"" + uuidText(meeting->id()).toLatin1() + "\"; width: 160; height: 30 }");
    ASSERT_TRUE(picker);
    EXPECT_EQ(textOf(findItem(picker, "clientPickerLabel")), QStringLiteral("No client"));
    // The menu and its entries are made when it first opens, not with every meeting's toolbar.
    EXPECT_FALSE(picker->findChild<QObject*>(QStringLiteral("clientPickerMenu")));
    EXPECT_TRUE(picker->findChildren<QObject*>(QStringLiteral("clientChoice")).isEmpty());
    fixture.click(picker);
    QQuickItem* menu = fixture.qml.window.contentItem();
    ASSERT_TRUE(waitFor([&] { return visibleItems(menu, "clientChoice").size() == 2; }));
    EXPECT_EQ(textsOf(visibleItems(menu, "clientChoice")), (QStringList{"Acme", "Bravo"}));
    QObject* clientMenu = picker->findChild<QObject*>(QStringLiteral("clientPickerMenu"));
    ASSERT_TRUE(clientMenu);
    // The menu's content model holds its entries whether shown or not. Walking it counts the
    // choices that were made, so a hidden duplicate, such as the favourite listed a second time,
    // would be found, which the visible items alone could not show.
    QObject* entries = clientMenu->property("contentModel").value<QObject*>();
    ASSERT_TRUE(entries);
    int madeChoices = 0;
    for (int i = 0; i < entries->property("count").toInt(); ++i) {
        QObject* entry = nullptr;
        QMetaObject::invokeMethod(entries, "get", Q_RETURN_ARG(QObject*, entry), Q_ARG(int, i));
        madeChoices += entry && entry->objectName() == QLatin1String("clientChoice") ? 1 : 0;
    }
    EXPECT_EQ(madeChoices, 2);
    EXPECT_EQ(textOf(visibleItem(menu, "otherSectionTitle")), QStringLiteral("All Clients"));
    // The meeting has no client yet, so there is nothing to remove.
    EXPECT_FALSE(visibleItem(menu, "removeClientItem"));
    fixture.screenshots(QStringLiteral("client-picker-menu"));
    // Index 1 is Bravo. The choice must reach both the label and the meeting record held by the
    // test.
    fixture.click(visibleItems(menu, "clientChoice").value(1));
    ASSERT_TRUE(waitFor([&] { return textOf(findItem(picker, "clientPickerLabel")) == QStringLiteral("Bravo"); }));
    EXPECT_EQ(meeting->clientName(), QStringLiteral("Bravo"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A contact who met thousands of times and a client with thousands of meetings: each page makes
// only the meeting rows near its view, the wheel brings later ones in, and a click on a row
// scrolled into view changes nothing (the rows carry no action).
TEST(PeopleViews, DetailPagesOfThousandsOfMeetingsMakeTheRowsInView)
{
    constexpr int meetings = 3000;
    // The rows a page may make for a window of 760 points (those in view and a margin).
    constexpr int madeRowsBound = 200;
    // The object names that differ between the two pages, so one body can check both.
    struct Page {
        const char* name;
        const char* list;
        const char* row;
        const char* title;
    };
    const Page pages[] = {{"contact", "meetingHistoryList", "meetingHistoryRow", "historyTitle"},
                          {"client", "clientMeetingList", "clientMeetingRow", "meetingTitle"}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        ViewFixture fixture;
        // Wrapped in a QByteArray to compare the characters; two plain char pointers would be
        // compared by address.
        const bool isContact = QByteArray(page.name) == "contact";
        const auto grace = fixture.contact(QStringLiteral("Grace Hopper"), QStringLiteral("grace@navy.mil"));
        const auto acme = fixture.client(QStringLiteral("Acme Corporation"));
        // Newest first: "Meeting 0" at the top.
        for (int i = 0; i < meetings; ++i) {
            // One hour apart going back in time, so the number in the title is also the position
            // in the list: Meeting 30 lies 30 hours before the first.
            auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), utc(2025, 3, 19).addSecs(-3600LL * i),
                                           std::nullopt, MeetingStatus::completed, {}, {}, {});
            // Contacts match by participant name and clients by id, so setting both lets the same
            // meetings fill either page.
            meeting->setParticipantsString(QStringLiteral("Grace Hopper,Alan Turing"));
            meeting->setClientId(acme->id());
            meeting->setClientName(acme->name());
            fixture.context().insert(meeting);
        }
        // One save for all 3000 records, instead of one for each as the fixture's helpers do.
        fixture.context().save();

        QQuickItem* view = fixture.open(isContact ? "MacContactDetailView { contactID: \"" + uuidText(grace->id()).toUtf8() + "\" }"
                                                  : "MacClientDetailView { clientID: \"" + uuidText(acme->id()).toUtf8() + "\" }");
        ASSERT_TRUE(view);
        QQuickItem* list = findItem(view, QString::fromLatin1(page.list));
        ASSERT_TRUE(list);
        auto* scroller = list->property("flickable").value<QQuickItem*>();
        ASSERT_TRUE(scroller);
        // Finds a row by title, but only if its centre lies within the scroller's visible area.
        // Rows made in the margin above or below do not count as seen.
        const auto titled = [&](const QString& title) -> QQuickItem* {
            const QRectF shown = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
            for (QQuickItem* row : visibleItems(view, QString::fromLatin1(page.row))) {
                const QRectF at = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
                if (textOf(visibleItem(row, QString::fromLatin1(page.title))) == title && shown.contains(at.center()))
                    return row;
            }
            return nullptr;
        };
        ASSERT_TRUE(waitFor([&] { return titled(QStringLiteral("Meeting 0")) != nullptr; }));
        // The contact's meetings of a store this large come from a worker: the page takes its
        // full height a turn or two after the rows.
        ASSERT_TRUE(waitFor([&] { return scroller->property("contentHeight").toReal() > 10 * scroller->height(); }));
        // Takes in rows outside the view too, unlike the lookup above, since the point is how many
        // were made and not how many show.
        const QList<QQuickItem*> made = findItems(view, QString::fromLatin1(page.row));
        EXPECT_FALSE(std::any_of(made.cbegin(), made.cend(), [&](QQuickItem* row) {
            return textOf(findItem(row, QString::fromLatin1(page.title))) == QStringLiteral("Meeting 30");
        })) << "a row far below the view was made";
        EXPECT_LT(made.size(), madeRowsBound);

        QQuickItem* target = nullptr;
        // Looks before each notch, so the wheel stops as soon as the row is in view. The limit of
        // 300 ends the loop if it never gets there, leaving target null for the assertion below.
        for (int notch = 0; notch < 300 && !(target = titled(QStringLiteral("Meeting 30"))); ++notch) {
            wheelStep(fixture.qml.window, scroller, true);
            // Lets the movement settle before the next look. The result is not used: a slow notch
            // only means that the next lookup happens while the list is still moving.
            QTest::qWaitFor([&] { return !scroller->property("moving").toBool(); }, 2000);
        }
        ASSERT_TRUE(target) << "Meeting 30 never came into view";
        // The same bound after scrolling shows that rows left behind do not pile up.
        EXPECT_LT(findItems(view, QString::fromLatin1(page.row)).size(), madeRowsBound);
        EXPECT_GT(scroller->property("contentY").toReal(), 0);

        const qreal scrolledTo = scroller->property("contentY").toReal();
        fixture.click(target);
        // Gives queued handlers a turn, so that a reaction to the click would show in the checks
        // that follow.
        QCoreApplication::processEvents();
        EXPECT_EQ(scroller->property("contentY").toReal(), scrolledTo);
        // Compares the item itself and not just its title: the row must be neither rebuilt nor
        // scrolled away.
        EXPECT_EQ(titled(QStringLiteral("Meeting 30")), target);
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    }
}
