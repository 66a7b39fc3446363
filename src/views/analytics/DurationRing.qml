import QtQuick
import QtQuick.Shapes
import Tanvo.Views

// The duration mix as a ring: one sector per length range in proportion to its meetings, 2°
// apart, with the total in the centre.
Item {
    id: ring
    // [{ range, count, color }]
    property var buckets: []
    property int total: 0
    implicitWidth: 160
    implicitHeight: 160
    readonly property real outer: Math.min(width, height) / 2
    readonly property real inner: outer * 0.62
    readonly property real gap: ring.buckets.length > 1 ? 2 : 0

    Repeater {
        model: ring.buckets
        delegate: Shape {
            id: sector
            required property var modelData
            required property int index
            readonly property real before: {
                let sum = 0
                for (let i = 0; i < sector.index; ++i)
                    sum += ring.buckets[i].count
                return sum
            }
            readonly property real startAngle: 360 * sector.before / Math.max(1, ring.total) - 90 + ring.gap / 2
            readonly property real sweep: Math.max(0.5, 360 * sector.modelData.count / Math.max(1, ring.total) - ring.gap)
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                fillColor: sector.modelData.color
                strokeColor: "transparent"
                startX: ring.width / 2 + ring.outer * Math.cos(sector.startAngle * Math.PI / 180)
                startY: ring.height / 2 + ring.outer * Math.sin(sector.startAngle * Math.PI / 180)
                PathAngleArc {
                    centerX: ring.width / 2
                    centerY: ring.height / 2
                    radiusX: ring.outer
                    radiusY: ring.outer
                    startAngle: sector.startAngle
                    sweepAngle: Math.min(sector.sweep, 359.9)
                }
                PathAngleArc {
                    centerX: ring.width / 2
                    centerY: ring.height / 2
                    radiusX: ring.inner
                    radiusY: ring.inner
                    startAngle: sector.startAngle + Math.min(sector.sweep, 359.9)
                    sweepAngle: -Math.min(sector.sweep, 359.9)
                    moveToStart: false
                }
            }
        }
    }

    Column {
        anchors.centerIn: parent
        Text {
            objectName: "durationTotal"
            anchors.horizontalCenter: parent.horizontalCenter
            text: String(ring.total)
            font.pixelSize: 22
            font.family: Theme.fontFamily
            font.weight: Font.Bold
            color: Theme.label
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("meetings")
            font.pixelSize: Theme.fontCaption2
            font.family: Theme.fontFamily
            color: Theme.secondaryLabel
        }
    }
}
