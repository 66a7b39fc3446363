import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A small push button on the dark first-run backdrop (the permission rows' requests), shown as
// `text`; Tab, Space, Return and Enter work it as the pointer does.
AbstractButton {
    id: button

    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    hoverEnabled: true

    background: Rectangle {
        radius: 5
        color: Theme.alpha(Theme.white, button.pressed ? 0.24 : button.hovered ? 0.18 : 0.12)
        border.width: 1
        border.color: Theme.alpha(Theme.white, 0.16)
    }
    contentItem: OnboardingLabel {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: button.text
        opacityLevel: 0.9
        font.pixelSize: Theme.fontCaption + 1
        font.weight: Font.Medium
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
