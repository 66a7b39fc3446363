import QtQuick
import Tanvo.Views

// A tile's small bar chart of its series, bars scaled to the largest value (at least 1).
Item {
    id: spark
    property var values: []
    property color color: Theme.indigo
    readonly property real scale: Math.max(1, ...(spark.values.length ? spark.values : [1]))

    Row {
        anchors.bottom: parent.bottom
        height: spark.height
        spacing: 2
        Repeater {
            model: spark.values
            delegate: Rectangle {
                required property var modelData
                width: Math.max(1, (spark.width - 2 * (spark.values.length - 1)) / Math.max(1, spark.values.length))
                height: Math.max(2, spark.height * Math.max(0, modelData) / spark.scale)
                anchors.bottom: parent.bottom
                radius: 1.5
                color: Theme.alpha(spark.color, modelData > 0 ? 0.85 : 0.25)
            }
        }
    }
}
