#pragma once

// Lets the window's shortcuts work while a read-only text has the keyboard focus. A text that can
// be selected with the mouse (a task's description, a transcript) takes the focus on a click, and
// Qt Quick's TextEdit then claims every shortcut offered to it when it is read-only, because it
// leaves the offer accepted as it came: Ctrl+K, Ctrl+Q and Escape did nothing until the user
// clicked elsewhere. Installed on the application, this filter declines the offer for the keys
// such a text does not use itself, so they reach the window's shortcuts; copying, selecting all
// and (where the text is selectable by keys) moving the selection stay with the text. Main
// thread only.

#include <QObject>

namespace tanvo {

class ReadOnlyTextKeys : public QObject {
public:
    // Filters the shortcut offers of every item of the application; once per process.
    static void install();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace tanvo
