import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The search field of a list column: magnifier, plain text field, clear button while not empty.
Rectangle {
    id: field
    property alias text: input.text
    property string placeholder
    property color accent: Theme.indigo
    readonly property bool focused: input.activeFocus
    // Takes the keyboard focus for its text (a popover opening on the field).
    function focusInput() { input.forceActiveFocus() }

    implicitHeight: input.implicitHeight + 14
    implicitWidth: 200
    radius: Theme.radiusMedium
    color: Theme.alpha(Theme.label, field.focused ? 0.08 : 0.05)
    border.width: field.focused ? 1 : 0
    border.color: Theme.alpha(field.accent, 0.5)
    Behavior on color { ColorAnimation { duration: 150 } }

    Row {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingRegular
        anchors.rightMargin: Theme.spacingRegular
        spacing: 7
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "magnifyingglass"
            size: Theme.fontCallout
            color: field.focused ? field.accent : Theme.secondaryLabel
        }
        TextField {
            id: input
            objectName: "searchInput"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 2 * 7 - 2 * Theme.fontCallout
            placeholderText: field.placeholder
            placeholderTextColor: Theme.tertiaryLabel
            color: Theme.label
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            padding: 0
            background: null
        }
        AbstractButton {
            objectName: "clearSearch"
            anchors.verticalCenter: parent.verticalCenter
            visible: input.text.length > 0
            onClicked: input.text = ""
            contentItem: Icon {
                name: "xmark.circle.fill"
                size: Theme.fontCallout
                color: Theme.tertiaryLabel
            }
        }
    }
}
