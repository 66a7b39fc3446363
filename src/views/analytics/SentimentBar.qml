import QtQuick
import Tanvo.Views

// One window's sentiment: its label and summary over a capsule split green, slate and red.
Column {
    id: bar
    property string label
    // { summary, positive, neutral, negative, annotated }
    property var bucket: ({})
    spacing: 4

    Item {
        width: bar.width
        height: labelText.implicitHeight
        Text {
            id: labelText
            text: bar.label
            font.pixelSize: Theme.fontCaption2
            font.family: Theme.fontFamily
            font.weight: Font.DemiBold
            color: Theme.secondaryLabel
        }
        Text {
            objectName: "sentimentSummary"
            anchors.right: parent.right
            text: bar.bucket.summary ?? ""
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontCaption2
            font.family: Theme.fontFamily
            color: Theme.tertiaryLabel
        }
    }
    Rectangle {
        width: bar.width
        height: 6
        radius: 3
        clip: true
        color: "transparent"
        Row {
            visible: (bar.bucket.annotated ?? 0) > 0
            Rectangle { width: bar.width * (bar.bucket.positive ?? 0); height: 6; color: Theme.emerald }
            Rectangle { width: bar.width * (bar.bucket.neutral ?? 0); height: 6; color: "#94A3B8" }
            Rectangle { width: bar.width * (bar.bucket.negative ?? 0); height: 6; color: Theme.rose }
        }
    }
}
