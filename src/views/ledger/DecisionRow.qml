import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Ledger

// One decision of the ledger as a card: the badge and the decision text (three lines at most),
// the maker and the date, then the meeting, project and client it came from. The whole card takes
// the click that selects it.
Item {
    id: card
    property string decisionText
    property string madeBy
    property string dateText
    property string meetingTitle
    property string projectName
    property string clientName
    property bool isSelected: false
    signal selected()

    implicitHeight: lines.implicitHeight + 24

    Rectangle {
        objectName: "cardFill"
        anchors.fill: parent
        radius: 10
        color: card.isSelected ? Theme.alpha(Theme.sky, 0.15) : Theme.alpha(Theme.cardBackground, 0.6)
        border.width: card.isSelected ? 1 : 0.5
        border.color: card.isSelected ? Theme.alpha(Theme.sky, 0.5) : Theme.alpha(Theme.border, 0.3)
    }

    Column {
        id: lines
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 6

        Row {
            width: parent.width
            spacing: 8
            Item {
                width: 22
                height: 22
                Rectangle {
                    anchors.fill: parent
                    radius: 11
                    color: Theme.alpha(Theme.sky, 0.15)
                }
                Icon {
                    anchors.centerIn: parent
                    name: "scale.3d"
                    size: Theme.fontCaption + 1
                    font.weight: Font.Bold
                    color: Theme.sky
                }
            }
            Text {
                objectName: "cardDescription"
                width: parent.width - 30
                text: card.decisionText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline + 1
                font.weight: Font.Medium
                color: Theme.label
            }
        }

        RowLayout {
            width: parent.width
            spacing: 6
            Row {
                objectName: "cardMaker"
                visible: card.madeBy.length > 0
                Layout.maximumWidth: parent.width - dateLabel.implicitWidth - 12
                clip: true
                spacing: 3
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "person.fill"
                    size: Theme.fontCaption2 - 1
                    color: Theme.secondaryLabel
                }
                Text {
                    objectName: "cardMakerName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.madeBy
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                id: dateLabel
                objectName: "cardDate"
                text: card.dateText
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.tertiaryLabel
            }
        }

        RowLayout {
            width: parent.width
            spacing: 6
            // The meeting takes what the project and client leave; each of those keeps up to a
            // third of the line.
            LedgerCardChip {
                objectName: "cardMeeting"
                Layout.maximumWidth: implicitWidth
                Layout.minimumWidth: 0
                Layout.fillWidth: true
                symbol: "waveform"
                label: card.meetingTitle
                tint: Theme.tertiaryLabel
                emphasized: false
            }
            Text {
                objectName: "cardSeparator"
                visible: card.projectName.length > 0
                text: "·"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.tertiaryLabel
            }
            LedgerCardChip {
                objectName: "cardProject"
                visible: card.projectName.length > 0
                Layout.preferredWidth: Math.min(implicitWidth, lines.width / 3)
                Layout.minimumWidth: Layout.preferredWidth
                symbol: "folder.fill"
                label: card.projectName
                tint: Theme.emerald
            }
            Text {
                objectName: "cardSeparator"
                visible: card.clientName.length > 0
                text: "·"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.tertiaryLabel
            }
            LedgerCardChip {
                objectName: "cardClient"
                visible: card.clientName.length > 0
                Layout.preferredWidth: Math.min(implicitWidth, lines.width / 3)
                Layout.minimumWidth: Layout.preferredWidth
                symbol: "person.crop.rectangle"
                label: card.clientName
                tint: Theme.amber
            }
            Item { Layout.fillWidth: true }
        }
    }

    TapHandler {
        onSingleTapped: card.selected()
    }
}
