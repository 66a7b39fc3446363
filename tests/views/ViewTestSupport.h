#pragma once

// Loading a view module's QML offscreen for a test: an engine on the application's resource
// imports, a message handler that collects every QML warning (a test fails on any), items found
// by object name, and screenshots written into the build folder.

#include "BoundTheme.h"
#include "ItemPolish.h"
#include "KeyTyping.h"
#include "MarkdownTestSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace tanvo::test {

inline QStringList& qmlWarnings()
{
    static QStringList list;
    return list;
}

// Whether a message comes from QML: a file or type of it, or Qt's component machinery (whose
// "QQmlComponent: Component is not ready" names no file).
inline bool isQmlMessage(const QString& message)
{
    return message.contains(u"qrc:/") || message.contains(u".qml") || message.contains(u"QML")
           || message.startsWith(u"QQmlComponent");
}

inline void collectQmlWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && isQmlMessage(message))
        qmlWarnings().append(message);
}

// As collectQmlWarning, also echoing every message to standard error.
inline void collectQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray category(context.category ? context.category : "");
    const bool fromQml = category.startsWith("qml") || category.startsWith("js") || isQmlMessage(message);
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml)
        qmlWarnings().append(message);
    fprintf(stderr, "%s\n", qPrintable(message));
}

// A left (or other) click at the centre of `item`.
inline void clickItem(QQuickWindow& window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
{
    ASSERT_TRUE(item);
    polishWithAncestors(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, button, {}, centre.toPoint());
}

struct QmlFixture {
    QQmlEngine engine;
    QQuickWindow window;
    QmlFixture(int width = 800, int height = 700)
    {
        qmlWarnings().clear();
        qInstallMessageHandler(collectQmlWarnings);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(width, height);
        window.setColor(Qt::white);
    }
    // The items it made go before the window and the engine: only their visual parent is the
    // window's, so they (and the view models inside them) would otherwise outlive the test and
    // its services, and work still running for them would come back to services already gone.
    ~QmlFixture()
    {
        for (const QPointer<QQuickItem>& item : std::as_const(created))
            delete item.data();
        qInstallMessageHandler(nullptr);
    }
    QList<QPointer<QQuickItem>> created;

    // Creates `source` (after the given imports) inside the window, sized to fill it.
    QQuickItem* load(const QByteArray& imports, const QByteArray& source)
    {
        QQmlComponent component(&engine);
        component.setData(imports + '\n' + source, QUrl(QStringLiteral("qrc:/test.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (item) {
            created.append(item);
            item->setParentItem(window.contentItem());
            item->setSize(window.size());
        }
        return item;
    }
    void show()
    {
        window.show();
        QTest::qWaitForWindowExposed(&window, 2000);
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

inline QList<QQuickItem*> findItems(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    collectItems(root, name, found);
    return found;
}

// The first item named `name` below `root`, through object and visual children (popups and
// their content included).
inline QQuickItem* findItem(QObject* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (auto* item = qobject_cast<QQuickItem*>(root); item && item->objectName() == name)
        return item;
    for (QObject* child : root->children())
        if (QQuickItem* found = findItem(child, name))
            return found;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findItem(child, name))
                return found;
    return nullptr;
}

// The visible items of that name (skipping those hidden themselves or through a parent).
inline QList<QQuickItem*> visibleItems(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> shown;
    for (QQuickItem* item : findItems(root, name)) {
        if (item->isVisible())
            shown.append(item);
    }
    return shown;
}

// The text of an item ("<missing>" without one), of several, and the first visible item of a name.
inline QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

inline QStringList textsOf(const QList<QQuickItem*>& items)
{
    QStringList list;
    for (QQuickItem* item : items)
        list.append(textOf(item));
    return list;
}

inline QQuickItem* visibleItem(QQuickItem* root, const QString& name)
{
    return visibleItems(root, name).value(0);
}

// Grabs the window into <build>/screenshots/<name>.png; true when written.
inline bool writeScreenshot(QQuickWindow& window, const QString& name)
{
    QTest::qWait(50);
    const QImage image = window.grabWindow();
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return !image.isNull() && image.save(folder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace tanvo::test
