#include "app/MenuBarReset.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace tanvo {

namespace {

void sendKey(QQuickItem* item, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(item, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(item, &release);
}

}  // namespace

MenuBarReset::MenuBarReset(QObject* parent) : QObject(parent) {}

void MenuBarReset::setMenuBar(QQuickItem* menuBar)
{
    if (menuBar == m_menuBar)
        return;
    if (m_menuBar)
        disconnect(m_menuBar, nullptr, this, nullptr);
    m_menuBar = menuBar;
    if (m_menuBar)
        connect(m_menuBar, SIGNAL(menusChanged()), this, SLOT(watchMenus()));
    watchMenus();
    emit menuBarChanged();
}

QList<QObject*> MenuBarReset::menus() const
{
    QList<QObject*> found;
    if (!m_menuBar)
        return found;
    const QQmlListReference list(m_menuBar, "menus");
    for (qsizetype i = 0; i < list.count(); ++i) {
        if (QObject* menu = list.at(i))
            found.append(menu);
    }
    return found;
}

void MenuBarReset::watchMenus()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Queued: when the bar moves from one menu to the next (Left, Right, the pointer), the one
    // closes before the next opens.
    for (QObject* menu : menus())
        m_connections.append(connect(menu, SIGNAL(closed()), this, SLOT(menuClosed()), Qt::QueuedConnection));
}

bool MenuBarReset::isAnyMenuOpen() const
{
    const QList<QObject*> all = menus();
    return std::any_of(all.begin(), all.end(), [](const QObject* menu) { return menu->property("visible").toBool(); });
}

void MenuBarReset::menuClosed()
{
    if (!m_menuBar || !m_menuBar->window() || isAnyMenuOpen())
        return;
    QQuickWindow* window = m_menuBar->window();
    const QPointer<QQuickItem> focused = window->activeFocusItem();
    const bool barHadFocus = m_menuBar->hasActiveFocus();
    // A bar still open closes its (already hidden) menu and takes the focus onto its title.
    sendKey(m_menuBar, Qt::Key_Up);
    if (barHadFocus || !m_menuBar->hasActiveFocus())
        return;
    // Then it leaves the bar, and the focus goes back to where it was.
    sendKey(m_menuBar, Qt::Key_Escape);
    if (focused && focused->window() == window && focused->isVisible())
        focused->forceActiveFocus(Qt::OtherFocusReason);
    else if (auto* content = window->property("contentItem").value<QQuickItem*>())
        content->setFocus(true);
}

}  // namespace tanvo
