pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views

// The week's themes, at most the first five, one per line, each after an amber dot.
Column {
    id: chips
    objectName: "flowingTopicChips"
    property var topics: []

    spacing: 6
    Repeater {
        model: chips.topics.slice(0, 5)
        delegate: Item {
            id: line
            required property string modelData
            objectName: "topicLine"
            width: chips.width
            implicitHeight: topic.implicitHeight
            Rectangle {
                id: dot
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: Theme.amber
            }
            Text {
                id: topic
                anchors.left: dot.right
                anchors.leftMargin: 6
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: line.modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.Medium
                color: Theme.label
            }
        }
    }
}
