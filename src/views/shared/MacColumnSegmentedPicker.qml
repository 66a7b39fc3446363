pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// Equal-width segments with a tinted pill behind the selected one. `items` is a list of
// { value, icon, title }; `selection` holds the selected value.
Rectangle {
    id: picker
    property var items: []
    property var selection
    property color accent: Theme.indigo
    signal activated(var value)

    implicitHeight: row.implicitHeight + 6
    implicitWidth: row.implicitWidth + 6
    radius: Theme.radiusMedium
    color: Theme.alpha(Theme.label, 0.05)

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: 3
        Repeater {
            model: picker.items
            delegate: AbstractButton {
                id: segment
                required property var modelData
                readonly property bool isSelected: picker.selection === segment.modelData.value
                objectName: "segment_" + segment.modelData.title
                width: row.width / Math.max(1, picker.items.length)
                topPadding: 5
                bottomPadding: 5
                onClicked: {
                    picker.selection = segment.modelData.value
                    picker.activated(segment.modelData.value)
                }
                background: Rectangle {
                    radius: Theme.radiusSmall
                    visible: segment.isSelected
                    color: Theme.alpha(picker.accent, 0.15)
                    border.width: 0.5
                    border.color: Theme.alpha(picker.accent, 0.25)
                }
                contentItem: Item {
                    implicitWidth: content.implicitWidth
                    implicitHeight: content.implicitHeight
                    Row {
                        id: content
                        anchors.centerIn: parent
                        spacing: Theme.spacingSmall
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: segment.modelData.icon
                            size: 9
                            color: segment.isSelected ? picker.accent : Theme.secondaryLabel
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: segment.modelData.title
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: segment.isSelected ? picker.accent : Theme.secondaryLabel
                        }
                    }
                }
            }
        }
    }
}
