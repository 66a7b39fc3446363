pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The files and folders one setting lists (calendar files, address cards): each with its name,
// path or problem and a remove button, and buttons that add files or a folder through a dialog.
ColumnLayout {
    id: editor
    property SourceListModel sources
    property string emptyText
    property string addFilesText: "Add Files…"
    property var nameFilters: []

    Layout.fillWidth: true
    spacing: 6

    Text {
        objectName: "sourcesEmpty"
        visible: editor.sources.count === 0
        Layout.fillWidth: true
        textFormat: Text.PlainText
        text: editor.emptyText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.secondaryLabel
    }
    Repeater {
        model: editor.sources
        delegate: RowLayout {
            id: entry
            objectName: "sourceRow"
            required property int index
            required property string name
            required property string detail
            required property bool isFolder
            required property bool isReadable
            Layout.fillWidth: true
            spacing: 8
            Icon {
                name: entry.isFolder ? "folder.fill" : "doc.text"
                color: entry.isReadable ? Theme.secondaryLabel : Theme.warningLabel
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    Layout.fillWidth: true
                    text: entry.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                }
                Text {
                    objectName: "sourceDetail"
                    Layout.fillWidth: true
                    text: entry.detail
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: entry.isReadable ? Theme.tertiaryLabel : Theme.warningLabel
                }
            }
            ThemedButton {
                objectName: "removeSource"
                style: "borderless"
                systemImage: "minus.circle.fill"
                labelColor: Theme.secondaryLabel
                toolTip: "Remove"
                onClicked: editor.sources.remove(entry.index)
            }
        }
    }
    RowLayout {
        spacing: 8
        ThemedButton {
            objectName: "addSourceFiles"
            small: true
            systemImage: "plus"
            label: editor.addFilesText
            onClicked: fileDialog.open()
        }
        ThemedButton {
            objectName: "addSourceFolder"
            small: true
            systemImage: "folder"
            label: "Add Folder…"
            onClicked: folderDialog.open()
        }
    }
    FileDialog {
        id: fileDialog
        fileMode: FileDialog.OpenFiles
        nameFilters: editor.nameFilters
        onAccepted: editor.sources.add(selectedFiles)
    }
    FolderDialog {
        id: folderDialog
        onAccepted: editor.sources.add([selectedFolder])
    }
}
