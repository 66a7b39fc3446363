// The settings window loaded from its QML offscreen over the application's shared services (a
// fresh store, a scripted model engine, a local cloud service): every tab and every sheet shows
// without a QML warning, shows what the user expects, and is written as a screenshot, in the
// light and the dark appearance.
#include "SettingsWindowFixture.h"

#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

// Drives one settings window through its eight tabs, then the persona editor, the erase sheet and
// the duplicates sheet, and last four tabs in the dark appearance. The steps share that window and
// the fixture's store, so each begins from the tab or setting the step before it left. A second
// test lays out persona rows on their own and measures where the name lands. The plugin imports
// come first because QML modules linked statically are not registered otherwise, and the QML
// import of Tanvo.Views.Settings would then fail to resolve.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_SettingsPlugin)

using namespace tanvo;
using namespace tanvo::test;

using SettingsWindowTest = SettingsWindowFixture;

TEST_F(SettingsWindowTest, EveryTabAndSheetLoadsAndIsPhotographed)
{
    // The same defaults object is used at the end to switch the appearance while the window is
    // open.
    UserDefaults& defaults = store.defaults;
    QmlFixture qml(720, 600);
    QQuickItem* view = qml.load("import QtQuick\nimport Tanvo.Views.Settings", "MacSettingsView {}");
    ASSERT_TRUE(view);
    qml.show();
    QList<QQuickItem*> tabButtons = findItems(view, QStringLiteral("settingsTabButton"));
    // An assertion, not an expectation, because the loops below index this list from 0 to 7.
    ASSERT_EQ(tabButtons.size(), 8);
    QStringList titles;
    for (QQuickItem* title : findItems(view, QStringLiteral("settingsTabTitle")))
        titles.append(title->property("text").toString());
    // The order matters as well as the texts: the numbers in the switches below are positions in
    // this list, for example 3 for Personas and 6 for Advanced.
    EXPECT_EQ(titles, (QStringList{"General", "AI Models", "Analysis", "Personas", "Speech", "OpenRouter", "Advanced", "About"}));

    // Each tab, with a look at what it shows.
    const char* names[] = {"general", "ai-models", "analysis", "personas", "speech", "openrouter", "advanced", "about"};
    // Looks the item up afresh on each call and gives an empty string while it does not exist, so
    // it can be polled while a tab is still being built.
    const auto text = [&](const char* name) {
        QQuickItem* item = findItem(view, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    };
    // What each tab shows once it has taken in its services' figures, however slowly.
    const auto filledIn = [&](int tab) {
        // Tabs 2, 4 and 7 have no figure to wait for and count as filled in at once.
        switch (tab) {
        case 0:
            return text("userNameField") == QStringLiteral("Ada Lovelace") && findItems(view, QStringLiteral("sourceRow")).size() == 2
                   && findItem(view, QStringLiteral("sourceCalendarPicker")) && findItem(view, QStringLiteral("sourceCalendarPicker"))->isVisible();
        case 1:
            return text("activeModelName") == QStringLiteral("Gemma 4 E4B (4-bit)") && visibleItems(view, QStringLiteral("memoryWarning")).size() == 2;
        case 3:
            return visibleItems(view, QStringLiteral("personaRow")).size() == 2 && visibleItems(view, QStringLiteral("disabledBadge")).size() == 1
                   && text("personaCount") == QStringLiteral("2 personas");
        case 5:
            return text("connectionStatus") == QStringLiteral("Connected - 3 models available");
        case 6:
            return text("cloudSyncState") == QStringLiteral("Local only");
        default:
            return true;
        }
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(names[i]);
        click(tabButtons[i]);
        QTest::qWait(100);
        // The result is not checked here. After a timeout the screenshot is still written, and the
        // expectations in the switch compare the values one by one.
        waitUntil([&] { return filledIn(i); }, 10000);
        EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-") + QString::fromLatin1(names[i])));
        switch (i) {
        case 0:
            EXPECT_EQ(findItem(view, QStringLiteral("userNameField"))->property("text").toString(), QStringLiteral("Ada Lovelace"));
            EXPECT_EQ(findItems(view, QStringLiteral("sourceRow")).size(), 2);
            EXPECT_TRUE(findItem(view, QStringLiteral("sourceCalendarPicker"))->isVisible());
            break;
        case 1:
            EXPECT_EQ(findItem(view, QStringLiteral("activeModelName"))->property("text").toString(), QStringLiteral("Gemma 4 E4B (4-bit)"));
            EXPECT_EQ(visibleItems(view, QStringLiteral("memoryWarning")).size(), 2) << "16 GB: the two largest models";
            break;
        case 3:
            EXPECT_EQ(visibleItems(view, QStringLiteral("personaRow")).size(), 2);
            EXPECT_EQ(visibleItems(view, QStringLiteral("disabledBadge")).size(), 1);
            EXPECT_EQ(findItem(view, QStringLiteral("personaCount"))->property("text").toString(), QStringLiteral("2 personas"));
            break;
        case 5:
            EXPECT_EQ(findItem(view, QStringLiteral("connectionStatus"))->property("text").toString(),
                      QStringLiteral("Connected - 3 models available"));
            break;
        case 6:
            EXPECT_EQ(findItem(view, QStringLiteral("cloudSyncState"))->property("text").toString(), QStringLiteral("Local only"));
            break;
        default:
            break;
        }
    }

    // The sheets: persona editor, erase, duplicates.
    click(tabButtons[3]);
    // The loop ended on the About tab, so Personas was opened again just above. The editor is then
    // opened through the tab's own function, which needs no selected row.
    EXPECT_FALSE(findItem(view, QStringLiteral("editSelectedPersona"))->isEnabled()) << "nothing is selected";
    QObject* personasTab = findItem(view, QStringLiteral("personasSettingsTab"));
    ASSERT_TRUE(personasTab);
    // An untyped parameter of a QML function is a QVariant to the meta-object system, so the index
    // has to be passed as one for the call to match.
    QMetaObject::invokeMethod(personasTab, "openEditor", Q_ARG(QVariant, 0));
    QTest::qWait(100);
    // Sheets are looked up from the window's content item instead of the view, which finds them
    // wherever in the window they are parented.
    EXPECT_TRUE(waitUntil([&] { return findItem(qml.window.contentItem(), QStringLiteral("personaEditor")) != nullptr; }, 10000));
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-persona-editor")));
    click(findItem(qml.window.contentItem(), QStringLiteral("editorCancel")));
    QTest::qWait(100);

    click(tabButtons[6]);
    click(findItem(view, QStringLiteral("eraseAllButton")));
    QTest::qWait(100);
    waitUntil([&] { return findItem(qml.window.contentItem(), QStringLiteral("confirmationField")) != nullptr; }, 10000);
    QQuickItem* confirmation = findItem(qml.window.contentItem(), QStringLiteral("confirmationField"));
    ASSERT_TRUE(confirmation);
    // Setting the text from code does not emit textEdited, which stands for typing by the user, so
    // the signal is raised by hand on the next line. The lower-case word is enough to enable the
    // erase button.
    confirmation->setProperty("text", QStringLiteral("erase"));
    QMetaObject::invokeMethod(confirmation, "textEdited");
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* erase = findItem(qml.window.contentItem(), QStringLiteral("erasePrimary"));
        return erase && erase->isEnabled();
    }, 10000));
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-erase-sheet")));
    // The sheet is cancelled, not confirmed: the duplicates search that follows still needs the
    // calendar data.
    click(findItem(qml.window.contentItem(), QStringLiteral("eraseCancel")));
    QTest::qWait(100);

    click(findItem(view, QStringLiteral("findDuplicatesButton")));
    // Cards appear when the search has found something. The rows inside a card may come later,
    // hence the separate wait for the two copies.
    ASSERT_TRUE(waitUntil([&] { return !findItems(qml.window.contentItem(), QStringLiteral("clusterCard")).isEmpty(); }));
    QTest::qWait(100);
    waitUntil([&] { return findItems(qml.window.contentItem(), QStringLiteral("copyRow")).size() == 2; }, 10000);
    EXPECT_EQ(findItems(qml.window.contentItem(), QStringLiteral("copyRow")).size(), 2);
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-calendar-duplicates")));
    click(findItem(qml.window.contentItem(), QStringLiteral("duplicatesClose")));

    // The dark appearance.
    defaults.setValue(QStringLiteral("useDarkMode"), true);
    // The setting reaches the shared theme through the application, so the photographs wait until
    // the theme itself reports dark.
    EXPECT_TRUE(waitUntil([&] { return Theme::shared().isDark(); }, 10000));
    // Yields settings-general-dark, settings-ai-models-dark, settings-analysis-dark and
    // settings-speech-dark.
    for (int i : {0, 1, 2, 4}) {
        click(tabButtons[i]);
        QTest::qWait(100);
        EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-") + QString::fromLatin1(names[i]) + QStringLiteral("-dark")));
    }
    // The theme is shared by the whole process; left dark, it would carry over into tests that run
    // later.
    defaults.setValue(QStringLiteral("useDarkMode"), false);

    // Deleted before the warnings are read, so that warnings raised while the view is torn down
    // count too.
    delete view;
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}


// A persona's name keeps to the leading edge of its row, beside the avatar, whether or not the
// persona has a description under it (without one the name stood in the middle of the row).
TEST(PersonaRow, TheNameSitsAtTheLeadingEdgeWithOrWithoutADescription)
{
    QmlFixture qml(520, 200);
    // Declared after the QML fixture and so destroyed before it. The inline component holds the
    // values the three rows have in common; each row adds its name and description, and the last
    // one overrides isEnabled.
    std::unique_ptr<QQuickItem> root(qml.load("import QtQuick\nimport Tanvo.Views.Settings",
                                              "Column { width: 520; spacing: 8\n"
                                              "  component Persona: PersonaRow { width: 520; emoji: \"\\u{1F4CB}\"; avatarColor: \"#6366F1\";"
                                              " hasImage: false; imageSource: \"\"; isEnabled: true }\n"
                                              "  Persona { objectName: \"described\"; nameText: \"Executive Briefer\";"
                                              " descriptionText: \"Turns long meetings into a brief\" }\n"
                                              "  Persona { objectName: \"plain\"; nameText: \"Briefer\"; descriptionText: \"\" }\n"
                                              "  Persona { objectName: \"disabled\"; nameText: \"Briefer\"; descriptionText: \"\"; isEnabled: false } }"));
    ASSERT_TRUE(root);
    qml.show();
    for (const char* name : {"described", "plain", "disabled"}) {
        SCOPED_TRACE(name);
        QQuickItem* row = findItem(root.get(), QString::fromLatin1(name));
        ASSERT_TRUE(row);
        // Qt Quick may put off positioning to the polish step, so pending layout is carried out
        // before any coordinate is read.
        polishWithAncestors(row);
        QQuickItem* label = findItem(row, QStringLiteral("personaName"));
        ASSERT_TRUE(label);
        polishWithAncestors(label);
        // The avatar is 36 wide and the row's items stand 12 apart.
        EXPECT_NEAR(label->mapToItem(row, QPointF(0, 0)).x(), 48, 0.5);
        // The position alone is not enough: a label stretched across the row with centred text
        // would also start at 48 yet show its name in the middle.
        EXPECT_NEAR(label->width(), label->implicitWidth(), 1.5);
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}
