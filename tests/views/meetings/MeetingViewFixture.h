#pragma once

// Loading the Meetings section's QML views offscreen for tests: a shown window, a handler that
// collects every QML warning, lookups by objectName, clicks at an item's centre and screenshots
// into the build folder. The theme is bound once to a settings store that lives as long as the
// test program, so switching it to dark mode never reads a store a finished test removed.

#include "BoundTheme.h"
#include "ItemPolish.h"
#include "KeyTyping.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tanvo::test {

inline QStringList& qmlWarnings()
{
    static QStringList list;
    return list;
}

inline void collectQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray category(context.category ? context.category : "");
    const bool fromQml = category.startsWith("qml") || category.startsWith("js") || message.contains(u"qrc:/")
                      || message.contains(u".qml") || message.contains(u"QML");
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml)
        qmlWarnings().append(message);
}

struct QmlViewFixture {
    QQmlEngine engine;
    QQuickWindow window;

    explicit QmlViewFixture(QSize size = {1100, 720})
    {
        boundTheme().setSystemColorScheme(0);
        qmlWarnings().clear();
        qInstallMessageHandler(collectQmlWarnings);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(size);
        window.show();
    }
    // The items it made go before the window and the engine: only their visual parent is the
    // window's, so they (and the view models inside them) would otherwise outlive the test and its
    // services, and a load still running for them would come back to services already gone.
    ~QmlViewFixture()
    {
        for (const QPointer<QQuickItem>& item : std::as_const(created))
            delete item.data();
        boundTheme().setSystemColorScheme(0);
        qInstallMessageHandler(nullptr);
    }
    QList<QPointer<QQuickItem>> created;

    QQuickItem* load(const QByteArray& source)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.Meetings\n" + source, QUrl(QStringLiteral("qrc:/test.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (item) {
            created.append(item);
            item->setParentItem(window.contentItem());
            item->setSize(window.size());
        }
        return item;
    }

    // Clicks reach items only once the window has laid them out and drawn them.
    void waitForFrame()
    {
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        ASSERT_TRUE(frames.wait(5000));
    }
    // The menu named `name` below `owner` has ended its opening transition and been drawn: its
    // items take clicks where they rest.
    void waitForMenu(QObject* owner, const QString& name)
    {
        ASSERT_TRUE(waitUntil([&] {
            QObject* menu = owner ? owner->findChild<QObject*>(name) : nullptr;
            return menu && menu->property("opened").toBool();
        }));
        waitForFrame();
    }

    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(item);
        polishWithAncestors(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, button, {}, centre.toPoint());
    }

    // Past the entrance animations, then the window as the user sees it.
    void screenshot(const QString& name)
    {
        QTest::qWait(700);
        const QImage image = window.grabWindow();
        ASSERT_FALSE(image.isNull());
        const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + QStringLiteral("/meetings-") + name + QStringLiteral(".png")));
    }
};

inline void collectItems(QQuickItem* root, const QString& name, QList<QQuickItem*>& found)
{
    if (!root)
        return;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem* child : root->childItems())
        collectItems(child, name, found);
}

// Visible items only: hidden ones are not what the user sees.
inline QList<QQuickItem*> visibleItems(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    collectItems(root, name, found);
    QList<QQuickItem*> visible;
    for (QQuickItem* item : found) {
        if (item->isVisible())
            visible.append(item);
    }
    return visible;
}

inline QQuickItem* visibleItem(QQuickItem* root, const QString& name)
{
    return visibleItems(root, name).value(0);
}

inline QStringList texts(const QList<QQuickItem*>& items)
{
    QStringList list;
    for (QQuickItem* item : items)
        list.append(item->property("text").toString());
    return list;
}

}  // namespace tanvo::test
