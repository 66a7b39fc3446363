#pragma once

// The Copy action of a message bubble: the message's text, unchanged (Markdown source for an
// answer), onto the clipboard as plain text. There is no confirmation.

#include <QObject>
#include <QQmlEngine>

namespace tanvo {

class ChatClipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static void copy(const QString& text);
};

}  // namespace tanvo
