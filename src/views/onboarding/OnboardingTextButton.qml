import QtQuick
import Tanvo.Views

// A borderless text button of the first-run screens ("Back", "Skip", "Decline & Quit"): an
// optional symbol and a title in translucent white; the whole label is clickable.
Item {
    id: button
    property string title
    property string icon
    property real opacityLevel: 0.6
    property int fontSize: Theme.fontBody
    property int fontWeight: Font.Normal
    property int horizontalPadding: 0
    property int verticalPadding: 0
    signal clicked()

    implicitWidth: row.implicitWidth + 2 * horizontalPadding
    implicitHeight: row.implicitHeight + 2 * verticalPadding

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spacingSmall
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon.length > 0
            name: button.icon
            size: Theme.fontCaption + 2
            color: Theme.alpha(Theme.white, button.opacityLevel)
        }
        OnboardingLabel {
            objectName: "textButtonTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            opacityLevel: button.opacityLevel
            font.pixelSize: button.fontSize
            font.weight: button.fontWeight
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
