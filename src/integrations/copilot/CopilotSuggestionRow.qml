import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// One suggested question with its Ask button.
Rectangle {
    id: row
    required property string rowId
    required property string text
    signal askRequested()

    implicitHeight: content.implicitHeight + 16
    radius: 8
    color: Theme.alpha(Theme.secondaryLabel, 0.05)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        spacing: 10
        Icon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            name: "lightbulb.fill"
            size: Theme.fontCaption
            color: "#F59E0B"
        }
        Text {
            objectName: "suggestionText"
            Layout.fillWidth: true
            text: row.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            color: Theme.label
        }
        Button {
            objectName: "askSuggestion"
            flat: true
            onClicked: row.askRequested()
            contentItem: Text {
                text: "Ask"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.DemiBold
                color: Theme.indigo
                leftPadding: 10
                rightPadding: 10
                topPadding: 4
                bottomPadding: 4
            }
            background: Rectangle { radius: height / 2; color: Theme.alpha(Theme.indigo, 0.18) }
        }
    }
}
