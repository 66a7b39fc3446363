import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The last chip of a row of chips that shows only its first ones: "+N more" lays out the next
// batch of them (`chips`, the ChipsShown of the row). A Tab stop, pressed with Space or Return as a button.
AbstractButton {
    id: more
    required property ChipsShown chips
    property color tint: Theme.indigo

    objectName: "moreChipsButton"
    visible: more.chips.hiddenCount > 0
    hoverEnabled: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    onClicked: more.chips.showMore()
    contentItem: Text {
        objectName: "moreChipsText"
        text: more.chips.moreText
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.weight: Font.Medium
        color: more.tint
    }
    background: Rectangle {
        radius: height / 2
        color: Theme.alpha(more.tint, more.hovered ? 0.18 : 0.08)
        border.width: 0.5
        border.color: Theme.alpha(more.tint, 0.3)
    }
}
