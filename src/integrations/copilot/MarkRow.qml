import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// One mark: its recording time, its note (every edit is passed on at once) and a delete button.
Rectangle {
    id: row
    required property string rowId
    required property string timeLabel
    required property string note
    signal noteEdited(string text)
    signal deleteRequested()

    implicitHeight: content.implicitHeight + 16
    radius: 8
    color: Theme.alpha(Theme.secondaryLabel, 0.05)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        spacing: 10

        ColumnLayout {
            Layout.preferredWidth: 50
            Layout.alignment: Qt.AlignTop
            spacing: 2
            Icon { Layout.alignment: Qt.AlignHCenter; name: "bookmark.fill"; size: Theme.fontCaption; color: Theme.indigo }
            Text {
                objectName: "markTime"
                Layout.alignment: Qt.AlignHCenter
                textFormat: Text.PlainText
                text: row.timeLabel
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.maximumHeight: 3 * (Theme.fontCaption + 5) + 10
            TextArea {
                id: noteField
                objectName: "markNote"
                // Owned by the row once made: later changes of the mark do not overwrite it.
                Component.onCompleted: text = row.note
                placeholderText: "Note (optional)"
                placeholderTextColor: Theme.placeholderText
                wrapMode: TextEdit.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.label
                leftPadding: 8
                rightPadding: 8
                topPadding: 5
                bottomPadding: 5
                background: Rectangle { radius: 6; color: Theme.alpha(Theme.secondaryLabel, 0.08) }
                onTextChanged: if (text !== row.note) row.noteEdited(text)
                // One line, wrapped.
                TextEntry.mode: TextEntry.OneLine
            }
        }
        Button {
            objectName: "deleteMark"
            Layout.alignment: Qt.AlignTop
            flat: true
            onClicked: row.deleteRequested()
            contentItem: Icon { name: "trash"; size: Theme.fontCaption; color: Theme.secondaryLabel }
            background: Item {}
        }
    }
}
