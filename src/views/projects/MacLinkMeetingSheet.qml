pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The meetings that are free or this project's, newest first; a tap links or unlinks one at
// once. Done closes.
ProjectSheetScaffold {
    id: sheet
    objectName: "linkMeetingSheet"
    property string projectID
    signal closed()

    MacLinkMeetingSheetViewModel {
        id: linker
        projectID: sheet.projectID
    }
    property alias viewModel: linker
    implicitWidth: 540
    implicitHeight: 620
    contentSpacing: 6
    title: linker.title
    subtitle: "Toggle to attach or detach from this project."
    symbol: "link"
    accent: Theme.fromHex(linker.accentHex)
    onCancelled: sheet.closed()

    header: [
        Item {
            width: parent.width
            implicitHeight: search.implicitHeight + 12
            MacColumnSearchField {
                id: search
                objectName: "meetingSearchField"
                x: 16
                width: parent.width - 32
                placeholder: "Search meetings…"
                text: linker.searchText
                onTextChanged: linker.searchText = text
            }
        }
    ]

    // Only the rows in the sheet's view are made: the store may hold thousands of meetings.
    NestedListView {
        id: meetingList
        objectName: "linkMeetingList"
        width: sheet.width - 40
        spacing: 6
        flickable: sheet.flickable
        model: linker.rows
        delegate: AbstractButton {
            id: meetingRow
            required property string meetingID
            required property string title
            required property string dateText
            required property string clientName
            required property bool isLinked
            objectName: "linkMeetingRow"
            width: meetingList.width
            padding: 10
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(meetingRow)
            onClicked: linker.toggle(meetingRow.meetingID)
            contentItem: RowLayout {
                spacing: 12
                Icon {
                    objectName: "linkStateMark"
                    name: meetingRow.isLinked ? "checkmark.circle.fill" : "circle"
                    size: Theme.fontTitle3 + 2
                    color: meetingRow.isLinked ? sheet.accent : Theme.secondaryLabel
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        width: parent.width
                        text: meetingRow.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        font.weight: Font.Medium
                        color: Theme.label
                    }
                    Text {
                        text: meetingRow.dateText + (meetingRow.clientName.length > 0 ? "  · " + meetingRow.clientName : "")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                }
            }
            background: Rectangle {
                radius: 10
                color: meetingRow.isLinked ? Theme.alpha(sheet.accent, 0.10) : Theme.cardBackground
            }
        }
    }

    footer: [
        Item { Layout.fillWidth: true },
        ThemedButton {
            objectName: "linkDoneButton"
            label: "Done"
            style: "prominent"
            // Every link is stored when it is tapped, so Return, like Done, only closes.
            isDefault: true
            tint: sheet.accent
            onClicked: sheet.closed()
        }
    ]
}
