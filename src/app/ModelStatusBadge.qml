import QtQuick
import Tanvo.App
import Tanvo.Views

// The answering model's name (the cloud model while requests go to it, else the loaded local
// model) with a green dot, or "No model" with an orange one.
Rectangle {
    id: badge
    objectName: "modelStatusBadge"
    implicitWidth: row.implicitWidth + 2 * Theme.spacingMedium
    implicitHeight: row.implicitHeight + 2 * Theme.spacingSmall
    radius: height / 2
    color: hover.hovered ? Theme.alpha(Theme.cardBackground, 0.5) : "transparent"
    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }

    ModelStatusViewModel {
        id: status
    }
    HoverHandler {
        id: hover
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spacingCompact
        Rectangle {
            objectName: "modelDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: status.hasLoadedModel ? Theme.systemGreen : Theme.systemOrange
        }
        Text {
            objectName: "modelStatusText"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: status.badgeText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryText
        }
    }
}
