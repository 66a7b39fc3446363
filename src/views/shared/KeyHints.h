#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace tanvo {

// The text a hint shows for a keyboard shortcut: the sequence in Qt's native text for this
// desktop ("Ctrl+Shift+M", "Ctrl+Return"), so tooltips, menus and the shortcuts themselves
// name the same keys. Views pass the portable sequence they also give to their Shortcut.
class KeyHints : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The native text of a portable sequence; the empty text for one Qt cannot read.
    Q_INVOKABLE static QString text(const QString& portableSequence);
};

}  // namespace tanvo
