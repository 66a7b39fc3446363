import QtQuick
import Tanvo.Views

// One reason of the headphones advice: a coloured symbol beside the title and its explanation,
// which wraps onto as many lines as it needs. It brightens under the pointer; it has no action.
Item {
    id: row
    property string icon
    property color iconColor: Theme.white
    property string title
    property string subtitle
    readonly property bool isHovering: hover.hovered

    height: Math.max(symbol.height, texts.height) + 28

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.alpha(Theme.white, row.isHovering ? 0.1 : 0.06)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    Icon {
        id: symbol
        x: 14
        y: 14
        width: 28
        name: row.icon
        size: Theme.fontTitle3 + 3
        color: row.iconColor
    }
    Column {
        id: texts
        x: 14 + 28 + 14
        y: 14
        width: row.width - x - 14
        spacing: 4
        OnboardingLabel {
            objectName: "experienceTitle"
            width: parent.width
            text: row.title
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
        OnboardingLabel {
            objectName: "experienceSubtitle"
            width: parent.width
            text: row.subtitle
            opacityLevel: 0.6
            font.pixelSize: Theme.fontCaption + 1
            wrapMode: Text.Wrap
        }
    }
    HoverHandler { id: hover }
}
