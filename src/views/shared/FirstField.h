#pragma once

// Puts the keyboard focus into the first text field of a sheet or composer as it opens, so that
// the first characters the user types land in it instead of being lost. The first field is the
// first visible, enabled, editable text input or text area met walking the sheet's items in
// their order (depth first). Main thread only.

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>

namespace tanvo {

class FirstField : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The first field below `root` (root included), or none.
    static QQuickItem* find(QQuickItem* root);
    // Gives the first field below `root` the active focus; false when there is none.
    Q_INVOKABLE static bool focus(QQuickItem* root);
};

}  // namespace tanvo
