import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// The generator row of the Highlights and Drafts tabs: the tab's symbol on a tinted tile, what a
// run does, and either the shared run's progress or the button in a tinted pill.
Rectangle {
    id: card
    property color tint: Theme.indigo
    property string symbol
    property string title
    property string subtitle
    property bool isGenerating: false
    property string status
    property string buttonSymbol
    property string buttonLabel
    property bool canGenerate: true
    signal generate()

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: Theme.alpha(Theme.cardBackground, 0.6)
    border.width: 0.5
    border.color: Theme.alpha(card.tint, 0.2)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10
        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: 8
            color: Theme.alpha(card.tint, 0.18)
            Icon {
                anchors.centerIn: parent
                name: card.symbol
                size: Theme.fontCaption
                font.weight: Font.DemiBold
                color: card.tint
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 1
            Text {
                objectName: "generatorTitle"
                width: parent.width
                text: card.title
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "generatorSubtitle"
                width: parent.width
                text: card.subtitle
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
        Row {
            objectName: "generatorProgress"
            visible: card.isGenerating
            spacing: 6
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                running: card.isGenerating
                implicitWidth: 16
                implicitHeight: 16
            }
            Text {
                objectName: "generatorStatus"
                anchors.verticalCenter: parent.verticalCenter
                visible: card.status.length > 0
                text: card.status
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
        AbstractButton {
            objectName: "generatorButton"
            visible: !card.isGenerating
            enabled: card.canGenerate
            opacity: enabled ? 1 : 0.45
            leftPadding: 10
            rightPadding: 10
            topPadding: 5
            bottomPadding: 5
            onClicked: card.generate()
            contentItem: Row {
                spacing: 5
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: card.buttonSymbol
                    size: Theme.fontCaption2
                    color: Theme.white
                }
                Text {
                    objectName: "generatorButtonLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.buttonLabel
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Medium
                    color: Theme.white
                }
            }
            background: Rectangle { radius: height / 2; color: card.tint }
        }
    }
}
