pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A capsule segmented control. `segments` is a list of { id, label, icon (optional) };
// `selection` is written only when the user chooses another segment. From the keyboard, Tab
// reaches each segment, Space or Return chooses the focused one and the Left and Right arrows
// choose the segment beside it.
Rectangle {
    id: picker
    property var selection
    property var segments: []
    property color tint: Theme.indigo
    // "compact" or "regular".
    property string density: "regular"
    property var hovering: undefined
    readonly property int horizontalPadding: picker.density === "compact" ? 12 : 14
    readonly property int verticalPadding: picker.density === "compact" ? 5 : 7
    readonly property int labelFontSize: picker.density === "compact" ? 12 : 13
    readonly property int iconFontSize: picker.density === "compact" ? 10 : 11
    signal activated(var value)

    function choose(index) {
        const id = picker.segments[index].id
        if (picker.selection === id)
            return
        picker.selection = id
        picker.activated(id)
    }
    // The arrow keys: the segment `by` places from `index` is chosen and takes the focus.
    function step(index, by) {
        const next = index + by
        if (next < 0 || next >= picker.segments.length)
            return
        picker.choose(next)
        segmentRepeater.itemAt(next).forceActiveFocus(Qt.TabFocusReason)
    }

    implicitWidth: row.implicitWidth + 6
    implicitHeight: Math.max(row.implicitHeight, 0) + 6
    radius: height / 2
    color: Theme.alpha(Theme.cardBackground, 0.7)
    border.width: 0.5
    border.color: Theme.alpha(Theme.label, 0.06)
    clip: true

    Row {
        id: row
        x: 3
        y: 3
        spacing: 2
        Repeater {
            id: segmentRepeater
            model: picker.segments
            delegate: AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool isSelected: picker.selection === segment.modelData.id
                readonly property bool isHovered: !segment.isSelected && picker.hovering === segment.modelData.id
                readonly property bool hasIcon: (segment.modelData.icon || "").length > 0
                objectName: "segment_" + segment.modelData.label
                hoverEnabled: true
                leftPadding: picker.horizontalPadding
                rightPadding: picker.horizontalPadding
                topPadding: picker.verticalPadding
                bottomPadding: picker.verticalPadding
                ToolTip.visible: segment.hovered && Window.window !== null
                ToolTip.text: segment.modelData.label
                onHoveredChanged: {
                    if (segment.hovered)
                        picker.hovering = segment.modelData.id
                    else if (picker.hovering === segment.modelData.id)
                        picker.hovering = undefined
                }
                onClicked: picker.choose(segment.index)
                Keys.onLeftPressed: picker.step(segment.index, -1)
                Keys.onRightPressed: picker.step(segment.index, 1)
                background: Rectangle {
                    radius: height / 2
                    visible: segment.isSelected || segment.isHovered || segment.visualFocus
                    // One gradient in both states (a hovered segment's stops are equal): a
                    // rectangle's gradient switched to null and back stops drawing.
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop {
                            position: 0
                            color: segment.isSelected ? Theme.alpha(picker.tint, 0.95) : Theme.alpha(Theme.label, 0.06)
                        }
                        GradientStop {
                            position: 1
                            color: segment.isSelected ? Theme.alpha(picker.tint, 0.78) : Theme.alpha(Theme.label, 0.06)
                        }
                    }
                    // The keyboard's place: a ring in the tint, or in the label's colour on it.
                    Rectangle {
                        objectName: "segmentFocusRing"
                        anchors.fill: parent
                        visible: segment.visualFocus
                        radius: height / 2
                        color: "transparent"
                        border.width: 2
                        border.color: segment.isSelected ? Theme.alpha(Theme.white, 0.85) : Theme.alpha(picker.tint, 0.9)
                    }
                }
                contentItem: Row {
                    spacing: segment.hasIcon ? 5 : 0
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: segment.hasIcon
                        width: segment.hasIcon ? implicitWidth : 0
                        name: segment.modelData.icon || ""
                        size: picker.iconFontSize
                        color: segment.isSelected ? Theme.white : segment.isHovered ? Theme.label : Theme.secondaryLabel
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: segment.modelData.label
                        font.family: Theme.fontFamily
                        font.pixelSize: picker.labelFontSize
                        font.weight: Font.DemiBold
                        color: segment.isSelected ? Theme.white : segment.isHovered ? Theme.label : Theme.secondaryLabel
                    }
                }
            }
        }
    }
}
