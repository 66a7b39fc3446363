import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A bordered text field whose text wraps: it is `minimumLines` lines high, grows with its text
// up to `maximumLines` lines and then scrolls. Its text is one line: Return (or Enter) runs
// `accepted` instead of starting a new line, Tab and Shift+Tab move the focus, and a pasted tab or
// line break becomes a space.
Flickable {
    id: field
    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property alias font: area.font
    property int minimumLines: 1
    property int maximumLines: 3
    readonly property alias textActiveFocus: area.activeFocus
    readonly property real lineHeight: metrics.lineSpacing
    signal accepted()

    function forceTextFocus() { area.forceActiveFocus() }

    implicitWidth: 200
    implicitHeight: Math.min(Math.max(area.implicitHeight, field.linesHeight(field.minimumLines)),
                             field.linesHeight(field.maximumLines))
    function linesHeight(lines) { return area.topPadding + area.bottomPadding + lines * field.lineHeight }
    contentWidth: width
    contentHeight: area.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    opacity: field.enabled ? 1.0 : 0.5
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    FontMetrics {
        id: metrics
        font: area.font
    }

    TextArea.flickable: TextArea {
        id: area
        objectName: field.objectName.length > 0 ? field.objectName + "Text" : ""
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        color: Theme.label
        placeholderTextColor: Theme.tertiaryLabel
        selectionColor: Theme.alpha(Theme.indigo, 0.35)
        selectedTextColor: color
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        leftPadding: 7
        rightPadding: 7
        topPadding: 5
        bottomPadding: 5
        TextEntry.mode: TextEntry.OneLine
        Keys.onReturnPressed: function(event) { field.accepted(); event.accepted = true }
        Keys.onEnterPressed: function(event) { field.accepted(); event.accepted = true }
        background: Rectangle {
            radius: 5
            color: Theme.cardBackground
            border.width: area.activeFocus ? 1.5 : 1
            border.color: area.activeFocus ? Theme.alpha(Theme.indigo, 0.6) : Theme.alpha(Theme.label, 0.15)
        }
    }
}
