import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A bordered one-line text field.
TextField {
    id: control
    opacity: control.enabled ? 1.0 : 0.5
    color: Theme.label
    placeholderTextColor: Theme.tertiaryLabel
    selectionColor: Theme.alpha(Theme.indigo, 0.35)
    selectedTextColor: control.color
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    leftPadding: 7
    rightPadding: 7
    topPadding: 5
    bottomPadding: 5
    background: Rectangle {
        radius: 5
        color: Theme.cardBackground
        border.width: control.activeFocus ? 1.5 : 1
        border.color: control.activeFocus ? Theme.alpha(Theme.indigo, 0.6) : Theme.alpha(Theme.label, 0.15)
    }
}
