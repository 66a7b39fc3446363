import QtQuick
import Tanvo.Views

// One block of "Where the time goes": its label, then up to four names with a bar of their
// meeting time against the block's largest, the time and the number of meetings.
Column {
    id: block
    property string label
    property color tint: Theme.sky
    // [{ name, minutesText, count, fraction }]
    property var entries: []
    spacing: 8

    Text {
        text: block.label.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontCaption2
        font.family: Theme.fontFamily
        font.weight: Font.Bold
        font.letterSpacing: 0.8
        color: Theme.secondaryLabel
    }
    Text {
        objectName: "breakdownEmpty"
        visible: block.entries.length === 0
        topPadding: 4
        bottomPadding: 4
        text: qsTr("Nothing tagged yet")
        font.pixelSize: Theme.fontCaption
        font.family: Theme.fontFamily
        color: Theme.secondaryLabel
    }
    Repeater {
        model: block.entries
        delegate: Item {
            id: row
            objectName: "breakdownRow"
            required property var modelData
            width: block.width
            height: 18
            Text {
                id: name
                width: 130
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSubheadline
                font.family: Theme.fontFamily
                color: Theme.label
            }
            Item {
                id: bar
                anchors.left: name.right
                anchors.leftMargin: 10
                anchors.right: minutes.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                height: 8
                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: Theme.alpha(Theme.secondaryLabel, 0.1)
                }
                Rectangle {
                    width: Math.max(bar.width * row.modelData.fraction, 8)
                    height: parent.height
                    radius: 4
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.alpha(block.tint, 0.95) }
                        GradientStop { position: 1; color: Theme.alpha(block.tint, 0.55) }
                    }
                }
            }
            Text {
                id: minutes
                width: 64
                anchors.right: count.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: row.modelData.minutesText
                font.pixelSize: Theme.fontCaption
                font.family: Theme.fontFamily
                font.weight: Font.DemiBold
                color: Theme.secondaryLabel
            }
            Text {
                id: count
                width: 24
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: String(row.modelData.count)
                font.pixelSize: Theme.fontCaption
                font.family: Theme.fontFamily
                color: Theme.tertiaryLabel
            }
        }
    }
}
