// The settings window's red text buttons read at 4.5:1 in both looks, as their pixels are drawn:
// "Clear Chat History & AI Index" and "Erase All Tanvo Data…" on the Advanced tab, "Remove Key"
// on the OpenRouter tab (the platform's red read at 3.1 to 3.6:1 on the light pages). To add a
// button, add a row: its tab and its object name.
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

TEST_F(SettingsContrastTest, TheRedTextButtonsReadAtFourAndAHalfInBothLooks)
{
    const struct {
        const char* name;
        int tab;
        const char* button;
    } cases[] = {
        {"Clear Chat History & AI Index", 6, "clearChatButton"},
        {"Erase All Tanvo Data…", 6, "eraseAllButton"},
        {"Remove Key", 5, "removeKeyButton"},
    };
    QmlFixture qml(720, 600);
    QQuickItem* view = qml.load("import QtQuick\nimport Tanvo.Views.Settings", "MacSettingsView {}");
    ASSERT_TRUE(view);
    qml.show();
    const QList<QQuickItem*> tabs = findItems(view, QStringLiteral("settingsTabButton"));
    ASSERT_EQ(tabs.size(), 8);
    for (const uint scheme : {0u, 1u}) {
        SCOPED_TRACE(scheme ? "dark" : "light");
        store.defaults.setValue(QStringLiteral("useDarkMode"), scheme == 1);
        ASSERT_TRUE(waitUntil([&] { return Theme::shared().isDark() == (scheme == 1); }));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            clickItem(qml.window, tabs[c.tab]);
            QQuickItem* button = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (button = visibleItem(view, QString::fromLatin1(c.button))) != nullptr; }, 10000));
            // Wheeled into sight on its page.
            QQuickItem* page = button->parentItem();
            while (page && !page->inherits("QQuickFlickable"))
                page = page->parentItem();
            ASSERT_TRUE(page);
            const auto sceneBox = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
            wheelIntoView(qml.window, page, button, 100);
            ASSERT_TRUE(sceneBox(page).contains(sceneBox(button)));
            QQuickItem* label = button->property("contentItem").value<QQuickItem*>();
            ASSERT_TRUE(label);
            DrawnColours drawn;
            EXPECT_TRUE(waitUntil([&] {
                drawn = drawnColours(qml.window.grabWindow(), sceneBox(label).toAlignedRect());
                return drawn.contrast() >= Theme::textContrast;
            }, 3000)) << drawn.mark.name().toStdString() << " on " << drawn.background.name().toStdString() << ": " << drawn.contrast();
            // Still red: the hue of the platform's red.
            EXPECT_NEAR(drawn.mark.hsvHueF(), Theme::systemRed().hsvHueF(), 0.03);
        }
    }
    store.defaults.setValue(QStringLiteral("useDarkMode"), false);
    delete view;
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}
