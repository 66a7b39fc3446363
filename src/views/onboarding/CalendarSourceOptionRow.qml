import QtQuick
import Tanvo.Views

// One choice of the calendar-source list: a radio mark, the title above its subtitle (one line
// each). A click anywhere on the row runs `tapped`; the caller changes the selection.
Item {
    id: row
    property string title
    property string subtitle
    property bool isSelected
    readonly property bool isHovering: hover.hovered
    signal tapped()

    height: texts.height + 28

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.alpha(Theme.white, row.isHovering || row.isSelected ? 0.12 : 0.06)
        border.width: 1
        border.color: row.isSelected ? Theme.alpha(Theme.systemGreen, 0.6) : Theme.alpha(Theme.white, 0.08)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    Icon {
        id: mark
        objectName: "selectionMark"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: row.isSelected ? "checkmark.circle.fill" : "circle"
        size: Theme.fontTitle3 + 3
        color: row.isSelected ? Theme.systemGreen : Theme.alpha(Theme.white, 0.45)
    }
    Column {
        id: texts
        x: mark.x + mark.width + 14
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - x - 14 - 8
        spacing: 4
        OnboardingLabel {
            objectName: "optionTitle"
            width: parent.width
            text: row.title
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        OnboardingLabel {
            objectName: "optionSubtitle"
            width: parent.width
            text: row.subtitle
            opacityLevel: 0.5
            font.pixelSize: Theme.fontCaption + 1
            elide: Text.ElideRight
        }
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler { onTapped: row.tapped() }
}
