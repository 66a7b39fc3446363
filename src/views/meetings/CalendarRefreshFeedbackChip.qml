import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// The outcome of the last calendar refresh, for a few seconds: symbol and text in the outcome's
// colour on a faint capsule of it.
Rectangle {
    id: chip
    property string symbol
    property string text
    property color tint: Theme.secondaryLabel

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Theme.alpha(chip.tint, 0.12)
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 4
        Icon {
            name: chip.symbol
            size: Theme.fontCaption2
            color: chip.tint
        }
        Text {
            objectName: "feedbackText"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: chip.text
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: chip.tint
        }
    }
}
