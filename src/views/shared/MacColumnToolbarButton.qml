import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A labelled toolbar button; `isPrimary` fills it with the tint. `compact` shows the symbol
// alone (a toolbar too narrow for every label); `fullImplicitWidth` is the width with the label
// either way. Given less than its width (a layout shrinking it), the label is shortened at its
// end.
AbstractButton {
    id: control
    property string label
    property string systemImage
    property color tint: Theme.indigo
    property bool isPrimary: false
    property bool compact: false
    // In whole pixels, as a layout places the button: a fraction less would shorten the label.
    readonly property real fullImplicitWidth: Math.ceil(leftPadding + rightPadding + buttonSymbol.implicitWidth
                                              + (control.label.length > 0 ? Theme.spacingCompact + buttonLabel.implicitWidth : 0))

    // From the label's own width, not the shown one, so that a shortened label keeps asking for
    // its whole width.
    implicitWidth: control.compact || control.label.length === 0
                   ? leftPadding + rightPadding + buttonSymbol.implicitWidth : control.fullImplicitWidth
    hoverEnabled: true
    leftPadding: 11
    rightPadding: 11
    topPadding: Theme.spacingCompact
    bottomPadding: Theme.spacingCompact
    scale: control.hovered ? 1.03 : 1.0
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }

    contentItem: Row {
        spacing: Theme.spacingCompact
        Icon {
            id: buttonSymbol
            anchors.verticalCenter: parent.verticalCenter
            name: control.systemImage
            size: Theme.fontCallout
            color: control.isPrimary ? Theme.white : Theme.readableTint(control.tint, Theme.windowBackground)
        }
        Text {
            id: buttonLabel
            objectName: "toolbarButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: !control.compact
            width: Math.max(0, Math.min(implicitWidth, control.availableWidth - buttonSymbol.implicitWidth - parent.spacing))
            text: control.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCallout
            font.weight: Font.DemiBold
            color: control.isPrimary ? Theme.white : Theme.readableTint(control.tint, Theme.windowBackground)
        }
    }
    background: Item {
        // A primary button's tinted shadow, one point down, deeper while hovered.
        Rectangle {
            objectName: "toolbarButtonShadow"
            visible: control.isPrimary
            anchors.fill: parent
            anchors.topMargin: 1
            anchors.bottomMargin: control.hovered ? -3 : -2
            radius: 7
            color: Theme.alpha(control.tint, control.hovered ? 0.4 : 0.2)
        }
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: control.isPrimary ? control.tint : Theme.alpha(control.tint, control.hovered ? 0.15 : 0.1)
            border.width: control.isPrimary ? 0 : 0.5
            border.color: Theme.alpha(control.tint, 0.25)
        }
    }
}
