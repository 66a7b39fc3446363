#pragma once

// What the view tests share: a message handler that collects every QML warning (a test fails
// on any), and finding an item of a loaded view by its objectName.

#include <QQuickItem>
#include <QString>
#include <QStringList>

namespace tanvo::test {

inline QStringList& qmlWarnings()
{
    static QStringList list;
    return list;
}

inline void collectQmlWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && (message.contains(u"qrc:/") || message.contains(u"QML")))
        qmlWarnings().append(message);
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

}  // namespace tanvo::test
