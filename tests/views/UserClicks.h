#pragma once

// Driving a loaded view as its user does, for the tests that open its sheets and menus: which
// objects show, and clicks on named controls that wait for them, wheel them into sight in their
// page and wait for them to stand still first.

#include "ListScrolling.h"
#include "views/ViewTestSupport.h"
#include "support/AsyncTestSupport.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace tanvo::test {

// Whether `object` shows: a popup that is open (its entrance done), or an item on screen.
inline bool isShown(QObject* object)
{
    if (!object)
        return false;
    if (object->inherits("QQuickPopup"))
        return object->property("opened").toBool();
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item)
        return object->property("visible").toBool();  // a dialog of QtQuick.Dialogs
    if (!item->window())
        return false;
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (!at->isVisible())
            return false;
    return true;
}

// Every object named `name` below `root`, through object and visual children.
inline void collectObjects(QObject* root, const QString& name, QList<QObject*>& found)
{
    if (!root)
        return;
    if (root->objectName() == name && !found.contains(root))
        found.append(root);
    for (QObject* child : root->children())
        collectObjects(child, name, found);
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            collectObjects(child, name, found);
}

// Clicks in the loaded view, the window and its overlay.
struct Clicks {
    QmlFixture& qml;
    QQuickItem* view;

    // The object of that name that shows, else the first of that name (a list holds a dialog
    // a row). "box/popup" names the object that the property `popup` of "box" holds (a combo
    // box's list).
    QObject* named(const char* name) const
    {
        const QStringList path = QString::fromLatin1(name).split(u'/');
        QList<QObject*> found;
        collectObjects(view, path.first(), found);
        collectObjects(qml.window.contentItem(), path.first(), found);
        const auto held = [&](QObject* object) {
            return path.size() > 1 ? object->property(path.at(1).toLatin1()).value<QObject*>() : object;
        };
        for (QObject* object : std::as_const(found))
            if (isShown(object))
                return held(object);
        return found.isEmpty() ? nullptr : held(found.first());
    }
    // Waits for the control named `name` to show, wheels it into sight when it lies in a
    // scrolled page below (or above) the part shown, and clicks it.
    bool click(const char* name, Qt::MouseButton button = Qt::LeftButton) const
    {
        // The first of that name that shows and takes clicks (a row's button of a loaded model
        // does not).
        const auto clickable = [&]() -> QQuickItem* {
            QList<QObject*> found;
            collectObjects(view, QString::fromLatin1(name), found);
            collectObjects(qml.window.contentItem(), QString::fromLatin1(name), found);
            for (QObject* object : std::as_const(found))
                if (auto* item = qobject_cast<QQuickItem*>(object); item && isShown(item) && item->isEnabled())
                    return item;
            return nullptr;
        };
        QQuickItem* control = nullptr;
        if (!waitUntil([&] { return (control = clickable()) != nullptr; }, 10000)) {
            ADD_FAILURE() << "no control " << name;
            return false;
        }
        QQuickItem* page = control->parentItem();
        while (page && !page->inherits("QQuickFlickable"))
            page = page->parentItem();
        if (page)
            wheelIntoView(qml.window, page, control);
        // Where it stands once its page has laid it out and any entrance has ended: the same
        // place for 30 ms on end.
        QRectF last;
        QElapsedTimer still;
        still.start();
        waitUntil([&] {
            polishWithAncestors(control);
            const QRectF now = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
            if (now != last) {
                last = now;
                still.restart();
            }
            return still.elapsed() >= 30;
        }, 3000);
        clickItem(qml.window, control, button);
        return true;
    }
    bool rightClick(const char* name) const { return click(name, Qt::RightButton); }
    // Clicks the control named `name` that holds a text `text` (one chip of a row of them).
    bool clickWithText(const char* name, const QString& text) const
    {
        QQuickItem* control = nullptr;
        const bool found = waitUntil([&] {
            QList<QObject*> controls;
            collectObjects(view, QString::fromLatin1(name), controls);
            collectObjects(qml.window.contentItem(), QString::fromLatin1(name), controls);
            for (QObject* object : std::as_const(controls)) {
                auto* item = qobject_cast<QQuickItem*>(object);
                if (!item || !isShown(item))
                    continue;
                QList<QQuickItem*> labels = item->findChildren<QQuickItem*>();
                labels.prepend(item);
                for (QQuickItem* label : std::as_const(labels))
                    if (label->property("text").toString() == text)
                        control = item;
            }
            return control != nullptr;
        }, 10000);
        if (!found) {
            ADD_FAILURE() << "no control " << name << " with " << text.toStdString();
            return false;
        }
        clickItem(qml.window, control);
        return true;
    }
    // The settings window's tab at `index`.
    bool tab(int index) const
    {
        const QList<QQuickItem*> buttons = findItems(view, QStringLiteral("settingsTabButton"));
        if (buttons.size() <= index)
            return false;
        clickItem(qml.window, buttons[index]);
        return true;
    }
};

}  // namespace tanvo::test
