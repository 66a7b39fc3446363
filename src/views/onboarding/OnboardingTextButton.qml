import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A borderless text button of the first-run screens ("Back", "Skip", "Decline & Quit"): an
// optional symbol and a title in translucent white; the whole label is clickable, and Tab,
// Space, Return and Enter work it as the pointer does.
AbstractButton {
    id: button
    property string title
    property string symbol
    property real opacityLevel: 0.6
    property int fontSize: Theme.fontBody
    property int fontWeight: Font.Normal

    padding: 0

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: Theme.spacingSmall
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.symbol.length > 0
                name: button.symbol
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
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
