// The settings window's coloured texts read at 4.5:1 in both looks, as their pixels are drawn,
// and keep their hue: the red text buttons "Clear Chat History & AI Index" and "Erase All Tanvo
// Data…" on the Advanced tab and "Remove Key" on the OpenRouter tab (the platform's red read at
// 3.1 to 3.6:1 on the light pages), the selected tab's title in the accent (4.05:1 light, 2.01:1
// dark), and the orange warnings of a calendar file that is gone ("Not found: …" and the section's
// notice, 2.0 to 2.2:1). To add a text, add a row.
#include "SettingsWindowFixture.h"

#include "views/Contrast.h"
#include "views/ListScrolling.h"

#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_SettingsPlugin)

using namespace tanvo;
using namespace tanvo::test;

using SettingsContrastTest = SettingsWindowFixture;

TEST_F(SettingsContrastTest, TheColouredTextsReadAtFourAndAHalfInBothLooks)
{
    enum class Text {
        buttonLabel,    // the label of the button of that name
        tabTitle,       // the title of the tab (selected, as the tab is chosen)
        itself,         // the text of that name
    };
    const struct {
        const char* name;
        int tab;
        const char* item;
        Text text;
        QColor hue;
        const char* textStart = "";  // of the item's text, where several have the name
    } cases[] = {
        {"Clear Chat History & AI Index", 6, "clearChatButton", Text::buttonLabel, Theme::systemRed()},
        {"Erase All Tanvo Data…", 6, "eraseAllButton", Text::buttonLabel, Theme::systemRed()},
        {"Remove Key", 5, "removeKeyButton", Text::buttonLabel, Theme::systemRed()},
        {"the selected tab's title", 0, "settingsTabTitle", Text::tabTitle, Theme::indigo()},
        {"Not found: the missing calendar file", 0, "sourceDetail", Text::itself, Theme::systemOrange(), "Not found: "},
        {"the calendar section's notice", 0, "calendarReadNotice", Text::itself, Theme::systemOrange()},
    };
    QmlFixture qml(720, 600);
    QQuickItem* view = qml.load("import QtQuick\nimport Tanvo.Views.Settings", "MacSettingsView {}");
    ASSERT_TRUE(view);
    qml.show();
    const QList<QQuickItem*> tabs = findItems(view, QStringLiteral("settingsTabButton"));
    ASSERT_EQ(tabs.size(), 8);
    const auto sceneBox = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    for (const uint scheme : {0u, 1u}) {
        SCOPED_TRACE(scheme ? "dark" : "light");
        store.defaults.setValue(QStringLiteral("useDarkMode"), scheme == 1);
        ASSERT_TRUE(waitUntil([&] { return Theme::shared().isDark() == (scheme == 1); }));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            clickItem(qml.window, tabs[c.tab]);
            QQuickItem* text = nullptr;
            if (c.text == Text::tabTitle) {
                text = findItem(tabs[c.tab], QString::fromLatin1(c.item));
            } else {
                QQuickItem* item = nullptr;
                ASSERT_TRUE(waitUntil([&] {
                    for (QQuickItem* candidate : visibleItems(view, QString::fromLatin1(c.item)))
                        if (*c.textStart == 0 || textOf(candidate).startsWith(QString::fromUtf8(c.textStart)))
                            item = candidate;
                    return item != nullptr;
                }, 10000));
                // Wheeled into sight on its page.
                QQuickItem* page = item->parentItem();
                while (page && !page->inherits("QQuickFlickable"))
                    page = page->parentItem();
                ASSERT_TRUE(page);
                wheelIntoView(qml.window, page, item, 100);
                ASSERT_TRUE(sceneBox(page).contains(sceneBox(item)));
                text = c.text == Text::buttonLabel ? item->property("contentItem").value<QQuickItem*>() : item;
            }
            ASSERT_TRUE(text);
            DrawnColours drawn;
            EXPECT_TRUE(waitUntil([&] {
                drawn = drawnColours(qml.window.grabWindow(), sceneBox(text).toAlignedRect());
                return drawn.contrast() >= Theme::textContrast;
            }, 3000)) << drawn.mark.name().toStdString() << " on " << drawn.background.name().toStdString() << ": " << drawn.contrast();
            EXPECT_NEAR(drawn.mark.hsvHueF(), c.hue.hsvHueF(), 0.03);
        }
    }
    store.defaults.setValue(QStringLiteral("useDarkMode"), false);
    delete view;
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}
