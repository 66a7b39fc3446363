#include "views/chat/ChatClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>

// The bubbles show a model's reasoning with the disclosure view of Tanvo.AI; its plugin comes
// in with the chat module that uses it.
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

namespace tanvo {

void ChatClipboard::copy(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

}  // namespace tanvo
