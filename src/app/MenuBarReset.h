#pragma once

// A menu bar whose menu was closed by Escape is left as a press outside leaves it: no menu open,
// no title highlighted, the focus back in the window's content. Qt's bar stays in its open state
// when Escape closes a menu while the pointer rests on the menu's title: the next title the
// pointer crosses then opened by itself, a click on it closed it again (the first click on another
// title opened nothing), and a click on the same title only took the bar out of that state, so
// Right from there moved the highlight without opening the next menu. Once none of its menus is
// open any more, the bar is told to close as its own keys do (Up closes the open menu and keeps
// the title, Escape leaves the bar); a bar already closed ignores both.
//
//   MenuBarReset { menuBar: window.menuBar }
//
// Main thread.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class QQuickItem;

namespace tanvo {

class MenuBarReset : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* menuBar READ menuBar WRITE setMenuBar NOTIFY menuBarChanged)

public:
    explicit MenuBarReset(QObject* parent = nullptr);

    QQuickItem* menuBar() const { return m_menuBar; }
    void setMenuBar(QQuickItem* menuBar);

signals:
    void menuBarChanged();

private slots:
    void watchMenus();
    void menuClosed();

private:
    bool isAnyMenuOpen() const;
    QList<QObject*> menus() const;

    QPointer<QQuickItem> m_menuBar;
    QList<QMetaObject::Connection> m_connections;
};

}  // namespace tanvo
