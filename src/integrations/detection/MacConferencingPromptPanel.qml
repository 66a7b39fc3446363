import QtQuick
import QtQuick.Window
import Tanvo.Detection

// The floating prompt's window: frameless, above other windows, never taking the keyboard focus
// from the call, with a clear background around the card.
Window {
    id: panel
    objectName: "conferencingPromptPanel"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: "transparent"
    width: 448
    height: 108

    property alias view: promptView

    MacFloatingConferencingPromptView {
        id: promptView
        anchors.centerIn: parent
    }
}
