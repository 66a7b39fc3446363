import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// Today's calendar in the tray panel. Without calendar access it says so.
ColumnLayout {
    id: section
    objectName: "panelCalendar"
    property bool authorized: false
    spacing: Theme.spacingCompact

    RowLayout {
        objectName: "calendarAccessPrompt"
        visible: !section.authorized
        Layout.fillWidth: true
        Layout.margins: Theme.spacingLarge
        spacing: Theme.spacingCompact
        Icon {
            name: "calendar.badge.exclamationmark"
            size: Theme.fontBody
            color: Theme.amber
        }
        Text {
            objectName: "calendarAccessText"
            text: "Calendar access not granted"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: Theme.primaryText
        }
        Item { Layout.fillWidth: true }
    }
}
