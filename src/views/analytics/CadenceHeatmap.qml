import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// Weeks as columns, Monday to Sunday as rows, each day shaded by its meetings; the legend runs
// from "Less" to "More".
Column {
    id: heatmap
    // The "cadence" section's weeks: { label, days: [{ opacity, help }] }.
    property var weeks: []
    spacing: 10
    // The cells' colours, worked out once for the hundreds of cells.
    readonly property color emptyColor: Theme.alpha(Theme.secondaryLabel, 0.1)
    readonly property color accent: Theme.indigo

    Row {
        spacing: 6
        Column {
            spacing: 4
            // Positioners skip items of no width: the header keeps its 12 points with a width.
            Item {
                width: 12
                height: 12
            }
            Repeater {
                model: ["M", "T", "W", "T", "F", "S", "S"]
                delegate: Text {
                    required property string modelData
                    width: 12
                    height: 14
                    text: modelData
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 9
                    font.family: Theme.fontFamily
                    font.weight: Font.DemiBold
                    color: Theme.secondaryLabel
                }
            }
        }
        Flickable {
            width: Math.min(heatmap.parent ? heatmap.parent.width - 24 : 400, weekRow.width)
            height: weekRow.height
            contentWidth: weekRow.width
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Row {
                id: weekRow
                x: 1
                spacing: 4
                Repeater {
                    model: heatmap.weeks
                    delegate: Column {
                        id: week
                        required property var modelData
                        spacing: 4
                        Text {
                            width: 14
                            height: 12
                            horizontalAlignment: Text.AlignHCenter
                            text: week.modelData.label
                            textFormat: Text.PlainText
                            opacity: week.modelData.label.length > 0 ? 1 : 0
                            font.pixelSize: 9
                            font.family: Theme.fontFamily
                            font.weight: Font.DemiBold
                            color: Theme.secondaryLabel
                        }
                        Repeater {
                            model: week.modelData.days
                            delegate: Rectangle {
                                id: cell
                                objectName: "heatmapCell"
                                required property var modelData
                                width: 14
                                height: 14
                                radius: 3
                                color: cell.modelData.opacity > 0 ? Qt.rgba(heatmap.accent.r, heatmap.accent.g, heatmap.accent.b,
                                                                            heatmap.accent.a * cell.modelData.opacity)
                                                                  : heatmap.emptyColor
                                HoverHandler { id: hover }
                                ToolTip.visible: hover.hovered && Window.window !== null
                                ToolTip.text: cell.modelData.help
                            }
                        }
                    }
                }
            }
        }
    }

    Row {
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Less")
            font.pixelSize: Theme.fontCaption2
            font.family: Theme.fontFamily
            color: Theme.secondaryLabel
        }
        Repeater {
            model: [0, 0.25, 0.5, 0.75, 1.0]
            delegate: Rectangle {
                required property real modelData
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                radius: 3
                color: modelData <= 0.001 ? Theme.alpha(Theme.secondaryLabel, 0.1) : Theme.alpha(Theme.indigo, 0.2 + 0.8 * modelData)
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("More")
            font.pixelSize: Theme.fontCaption2
            font.family: Theme.fontFamily
            color: Theme.secondaryLabel
        }
    }
}
