import QtQuick
import QtQuick.Dialogs
import Tanvo.Views

// Stands in for today's events while no calendar can be read. Calendar access here means a
// readable ICS source: the buttons let the user pick calendar files or a folder of them.
Rectangle {
    id: card
    // The picked files or folder, as local file URLs.
    signal sourcesChosen(var locations)

    implicitWidth: 340
    implicitHeight: content.implicitHeight + 24
    radius: 10
    color: Theme.alpha(Theme.amber, 0.08)
    border.width: 0.5
    border.color: Theme.alpha(Theme.amber, 0.3)

    Column {
        id: content
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8
        Row {
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "calendar.badge.exclamationmark"
                size: Theme.fontSubheadline + 2
                color: Theme.amber
            }
            Text {
                objectName: "permissionTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: "No calendar files yet"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.Medium
                color: Theme.label
            }
        }
        Text {
            objectName: "permissionText"
            width: parent.width
            text: "Add the ICS files, or a folder of them, that your calendar application exports or syncs to see today's events here."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
        Row {
            spacing: 8
            ThemedButton {
                objectName: "addCalendarFiles"
                label: "Add Calendar Files…"
                small: true
                onClicked: filesDialog.open()
            }
            ThemedButton {
                objectName: "addCalendarFolder"
                label: "Add Folder…"
                small: true
                onClicked: folderDialog.open()
            }
        }
    }

    FileDialog {
        id: filesDialog
        objectName: "calendarFilesDialog"
        title: "Choose Calendar Files"
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Calendar files (*.ics)", "All files (*)"]
        onAccepted: card.sourcesChosen(filesDialog.selectedFiles)
    }
    FolderDialog {
        id: folderDialog
        objectName: "calendarFolderDialog"
        title: "Choose a Folder of Calendars"
        onAccepted: card.sourcesChosen([folderDialog.selectedFolder])
    }
}
